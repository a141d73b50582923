/*
** collect.cpp: run the module's configuration reader and gather what it
** did, key by key.
**
** Nothing here parses the configuration.  The module's own reader runs
** (readConfiguration, then the dependency pass) with three things watching
** it:
**   - the key observer, which the reader calls for every key it finds, with
**     a code saying what the reader made of it and a reason text; the
**     check judges by the code alone, the text only explains;
**   - an OS method table whose profile read records every key the reader
**     asks for, so that keys in the file that nobody asks for stand out;
**   - a key deletion that only records: the module deletes the obsolete
**     Mouse keys from every section it processes, and the check must never
**     change the user's file.
** What a key did is read from the module's state after the reader is done
** with it, that is when the next key is reported or the read ends: some
** keys are reported before their value is stored.
*/
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "base/runstate.h"
#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/settingkeys.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "frame/module.h"
#include "platform/os.h"
#include "tools/check/check.h"
#include "tools/check/describe.h"

namespace tvxcheck {
namespace {

using tvx::ValueDefTable;

/* ---- the keys the module knows ------------------------------------------ */

enum class Family {
  Unknown,
  Setting,
  Axis,
  HostRead,
  Button,
  Sets,
  Variable,
};

struct KeyKind {
  Family family = Family::Unknown;
  int index = 0;   /* setting row, table row, slot or token id */
};

const tvx::SettingKey& settingOf(const KeyKind& kind) { return tvx::kSettingKeys[kind.index]; }

/* Families whose value is read as a number, where text without digits
** silently reads as 0. */
bool takesNumber(const KeyKind& kind) {
  switch (kind.family) {
    case Family::Setting:
      return tvx::settingTakesNumber(settingOf(kind));
    case Family::Button:
    case Family::Variable:
      return true;
    default:
      return false;
  }
}

/* Upper-case key name to what it is, for every key the module reads. */
std::map<std::string, KeyKind> buildKeyKinds() {
  std::map<std::string, KeyKind> kinds;
  auto add = [&kinds](const std::string& name, Family f, int index) {
    kinds.emplace(upperCase(name), KeyKind{f, index});
  };
  int row = 0;
  for (const tvx::SettingKey& k : tvx::kSettingKeys) add(k.name, Family::Setting, row++);
  char buf[24];
  for (int i = 0; i < tvx::kEventCount && tvx::EventTable[i].name; i++) {
    add(tvx::eventName(tvx::EventTable[i], buf), Family::Axis, i);
  }
  char key[tvx::kHostReadKeySize];
  for (int n = 0; n < tvx::kHostReadSlots; n++) {
    add(tvx::hostReadKey(n, key), Family::HostRead, n);
  }
  for (int i = 0; i < tvx::kButtonActionCount && tvx::ButtonActionTable[i].name; i++) {
    add(tvx::ButtonActionTable[i].name, Family::Button, i);
  }
  add(tvx::kSetsKey, Family::Sets, 0);
  for (uint32_t id = 1; id < static_cast<uint32_t>(tvx::kTokenCount); id++) {
    const char* name = tvx::tokenName(id);
    if (name && *name) add(name, Family::Variable, static_cast<int>(id));
  }
  return kinds;
}

/* ---- what the hooks record ----------------------------------------------- */

struct Observation {
  std::string section;
  std::string key;
  std::string value;
  int verdict;             /* applied */
  tvx::KeyNote note;
  std::string reason;
  KeyKind kind;
  std::string effect;      /* filled once the reader is done with the key */
  int record = -1;         /* variable keys: the record reached */
  bool switchedOff = false;
  uint32_t groupsAfter = 0;   /* Sets: Cfg.activeGroups after it */
};

/* A key name the module reads, with the set of characters it holds (one
** bit per letter, digit or other byte class), to pass over names too far
** from an unknown key at a glance. */
struct KnownName {
  const std::string* name;
  uint64_t characters;
};

uint64_t characterSet(const std::string& name) {
  uint64_t set = 0;
  for (unsigned char c : name) {
    int bit = c >= 'A' && c <= 'Z' ? c - 'A' : c >= '0' && c <= '9' ? 26 + c - '0' : c == '_' ? 36 : 37 + c % 27;
    set |= uint64_t{1} << bit;
  }
  return set;
}

struct Listed {
  std::string name;
  std::string value;
  bool hasValue;
};

struct Recorder {
  const tvx::OsMethods* previous = nullptr;   /* the table the hooks call on */
  std::string path;
  std::map<std::string, KeyKind> kinds;
  std::vector<std::string> sections;   /* as the reader named them, in order */
  std::map<std::string, std::set<std::string>> asked;     /* upper-case keys */
  std::map<std::string, std::set<std::string>> deleted;   /* upper-case keys */
  std::map<std::string, std::vector<Listed>> listings;
  std::vector<Observation> observations;
  int pending = -1;
  std::vector<std::vector<KnownName>> kindsByLength;   /* built when first needed */
};

Recorder* Rec = nullptr;

/* Private-profile lists come back cut when the buffer is too small (the
** length is then size - 2); ask again with more room. */
template <typename Fetch>
std::vector<std::string> fetchList(Fetch fetch) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    uint32_t n = fetch(buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (n + 2 < buffer.size() || buffer.size() >= (1u << 26)) break;
    buffer.resize(buffer.size() * 4);
  }
  std::vector<std::string> items;
  for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) items.emplace_back(p);
  return items;
}

std::vector<Listed> listSection(const std::string& section) {
  std::vector<std::string> lines = fetchList([&section](char* out, uint32_t size) {
    return Rec->previous->profileSection(section.c_str(), out, size, Rec->path.c_str());
  });
  std::vector<Listed> keys;
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      keys.push_back({line, "", false});
    } else {
      keys.push_back({line.substr(0, eq), line.substr(eq + 1), true});
    }
  }
  return keys;
}

const std::vector<Listed>& listingOf(const std::string& section) {
  auto found = Rec->listings.find(section);
  if (found == Rec->listings.end()) {
    found = Rec->listings.emplace(section, listSection(section)).first;
  }
  return found->second;
}

void noteSection(const std::string& section) {
  for (const std::string& s : Rec->sections) {
    if (s == section) return;
  }
  Rec->sections.push_back(section);
}

uint32_t recordingProfileString(const char* section, const char* key, char* out, uint32_t size,
                                const char* path) {
  noteSection(section);
  Rec->asked[section].insert(upperCase(key));
  return Rec->previous->profileString(section, key, out, size, path);
}

/* The module reads a section at once: the names the platform offers it
** and it takes are the keys it asks for. */
struct ReadingSection {
  const tvx::ProfileKeys* module;
  std::string section;
};

int32_t recordingSlotOf(void* context, const char* name, uint32_t length) {
  auto* r = static_cast<ReadingSection*>(context);
  int32_t slot = r->module->slotOf(r->module->context, name, length);
  if (slot >= 0) Rec->asked[r->section].insert(upperCase(std::string(name, length)));
  return slot;
}

void recordingTake(void* context, int32_t slot, const char* value, uint32_t length, int inFirst) {
  auto* r = static_cast<ReadingSection*>(context);
  r->module->take(r->module->context, slot, value, length, inFirst);
}

int recordingReadSection(const char* section, const tvx::ProfileKeys* keys, const char* path) {
  noteSection(section);
  ReadingSection reading = {keys, section};
  tvx::ProfileKeys hooked = *keys;
  hooked.context = &reading;
  hooked.slotOf = recordingSlotOf;
  hooked.take = recordingTake;
  return Rec->previous->profileReadSection(section, &hooked, path);
}

/* The module would remove the key from the file; the check only notes
** that it is there and says so, as the real deletion would. */
int recordingDeleteKey(const char* section, const char* key, const char* /*path*/) {
  std::string wanted = upperCase(key);
  Rec->asked[section].insert(wanted);
  for (const Listed& k : listingOf(section)) {
    if (upperCase(k.name) == wanted) {
      Rec->deleted[section].insert(wanted);
      return 1;
    }
  }
  return 0;
}

/* ---- what a key did ------------------------------------------------------- */

/* What a setting's value means, in the words of its row. */
std::string settingMeaning(const tvx::SettingKey& k) {
  if (k.kind == tvx::SettingKind::Zone) {
    return format("thresholds %g (while off) and %g (while on) for ", k.pair[0], k.pair[1]) +
           tvx::settingMeaning(k, 0);
  }
  return format(tvx::settingMeaning(k, *k.number), *k.number);
}

std::string variableEffect(Observation& o) {
  o.record = keyRecord(static_cast<uint32_t>(o.kind.index));
  if (o.record < 0) return "";
  const tvx::ValueDef& r = ValueDefTable[o.record];
  if (r.groups == 0) {
    o.switchedOff = true;
    return "switched off for good (" + recordTarget(o.record) +
           "): no Sets word can switch it on again while the module runs";
  }
  std::string text = "on by its own key: " + recordTarget(o.record);
  std::string scale = scaleText(r);
  if (!scale.empty()) text += "; " + scale;
  return text;
}

std::string effectOf(Observation& o) {
  switch (o.kind.family) {
    case Family::Setting:
      return settingMeaning(settingOf(o.kind));
    case Family::Axis:
      return axisText(tvx::EventTable[o.kind.index]);
    case Family::HostRead:
      return hostReadText(o.kind.index);
    case Family::Button:
      return buttonText(tvx::ButtonActionTable[o.kind.index]);
    case Family::Sets:
      o.groupsAfter = tvx::Cfg.activeGroups;
      return "groups on now: " + groupWords(tvx::Cfg.activeGroups & 0x5FFFFFFFu, tvx::Cfg.activeGroups);
    case Family::Variable:
      return variableEffect(o);
    default:
      return "";
  }
}

void finishPending() {
  if (Rec->pending < 0) return;
  Observation& o = Rec->observations[static_cast<size_t>(Rec->pending)];
  if (o.verdict) o.effect = effectOf(o);
  Rec->pending = -1;
}

void recordKey(const char* section, const char* key, const char* value, tvx::KeyNote note,
               const char* reason) {
  finishPending();
  Observation o;
  o.section = section;
  o.key = key;
  o.value = value ? value : "";
  o.verdict = tvx::keyApplied(note) ? 1 : 0;
  o.note = note;
  o.reason = reason ? reason : "";
  auto kind = Rec->kinds.find(upperCase(o.key));
  if (kind != Rec->kinds.end()) o.kind = kind->second;
  Rec->observations.push_back(o);
  Rec->pending = static_cast<int>(Rec->observations.size()) - 1;
}

/* ---- running the reader ---------------------------------------------------- */

/* A fresh module, as at load, reads the file once for the title. */
void runReader(const std::string& path, const std::string& title) {
  tvx::resetModuleState();
  tvx::keyObserver = recordKey;
  std::memcpy(tvx::Frame.configPath, path.c_str(), path.size() + 1);
  size_t n = title.size() < 255 ? title.size() : 255;
  std::memcpy(tvx::Frame.aircraft, title.data(), n);
  tvx::Frame.aircraft[n] = 0;
  tvx::resetValueDefConfig();
  tvx::resetSettings();
  tvx::resetAssignments();
  tvx::readConfiguration();
  finishPending();
  tvx::dependencyPass();
  tvx::keyObserver = nullptr;
}

/* ---- judging the keys ---------------------------------------------------- */

bool sameNoCase(const std::string& a, const std::string& b) { return upperCase(a) == upperCase(b); }

bool isNumberText(const std::string& value) {
  const char* end = nullptr;
  tvx::parseNumber(value.c_str(), &end);
  return end != value.c_str();
}

/* An engine word of a Sets value, as written, and its groups. */
struct EngineWord {
  std::string word;
  uint32_t mask;
};

/* The words of a Sets value the module skipped, found with its own word
** parser, whether NONE or ALL cut the list short, and the engine words in
** their order. */

void setsWords(const std::string& value, std::string* unknown, std::string* ender,
               bool* wordsAfter, std::vector<EngineWord>* engines) {
  auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  const char* p = value.c_str();
  *wordsAfter = false;
  for (;;) {
    while (*p && !alnum(*p)) p++;
    if (!*p) break;
    const char* start = p;
    int ends = 0;
    uint32_t mask = tvx::parseGroupWord(&p, &ends);
    if (ends) {
      *ender = std::string(start, static_cast<size_t>(p - start));
      while (*p && !alnum(*p)) p++;
      *wordsAfter = *p != 0;
      break;
    }
    if (mask == 0) {
      if (!unknown->empty()) *unknown += ", ";
      *unknown += std::string(start, static_cast<size_t>(p - start));
    }
    if (mask & tvx::kEngineWordBits) {
      engines->push_back({std::string(start, static_cast<size_t>(p - start)), mask});
    }
  }
}

size_t rankOf(const std::string& section) {
  size_t r = 0;
  while (r < Rec->sections.size() && Rec->sections[r] != section) r++;
  return r;
}

/* A key's verdict and its text: what is wrong first, then what the key
** does, then remarks that change nothing. */
struct Judged {
  Verdict verdict = Verdict::Ok;
  std::vector<std::string> problems;
  std::string effect;
  std::vector<std::string> notes;

  void problem(const std::string& text) {
    problems.push_back(text);
    if (verdict != Verdict::Ignored) verdict = Verdict::Warning;
  }
  void ignored(const std::string& text) {
    problems.push_back(text);
    verdict = Verdict::Ignored;
  }
  void note(const std::string& text) {
    notes.push_back(text);
    if (verdict == Verdict::Ok) verdict = Verdict::Note;
  }
  std::string text() const {
    std::string out;
    for (const std::string& p : problems) out += p + "; ";
    out += effect;
    for (size_t i = 0; i < notes.size(); i++) out += (i ? "; " : " (") + notes[i];
    return notes.empty() ? out : out + ")";
  }
};

/* Each engine word clears the engines of the ones before it: a word that
** named an engine group the last one lacks is lost. */
void judgeEngineWords(const std::vector<EngineWord>& engines, Judged& j) {
  if (engines.size() < 2) return;
  const EngineWord& last = engines.back();
  std::vector<std::string> dropped;
  for (size_t i = 0; i + 1 < engines.size(); i++) {
    if (engines[i].mask & tvx::kEngineBits & ~last.mask) dropped.push_back(engines[i].word);
  }
  if (dropped.empty()) return;
  std::string words;
  for (size_t i = 0; i < dropped.size(); i++) {
    words += (i == 0 ? "" : i + 1 == dropped.size() ? " and " : ", ") + dropped[i];
  }
  j.problem(words + (dropped.size() == 1 ? " is" : " are") +
            " dropped: of the engine words only the last, " + last.word + ", counts");
}

void judgeSets(const Observation& o, Judged& j, size_t sectionRank) {
  std::string unknown, ender;
  bool wordsAfter = false;
  std::vector<EngineWord> engines;
  setsWords(o.value, &unknown, &ender, &wordsAfter, &engines);
  if (!unknown.empty()) j.problem("not group words, skipped: " + unknown);
  /* NONE drops every word before it and ALL switches every group on. */
  if (ender.empty()) judgeEngineWords(engines, j);
  if (!ender.empty() && upperCase(ender) == "NONE") j.note("NONE drops the words before it");
  if (wordsAfter) j.note("the words after " + upperCase(ender) + " are not read");
  /* A record switched off by a key of an earlier section has no groups
  ** left: naming its group here does not bring it back. */
  for (const Observation& off : Rec->observations) {
    if (!off.switchedOff || off.record < 0 || rankOf(off.section) >= sectionRank) continue;
    if (ValueDefTable[off.record].groups != 0) continue;   /* switched on again later */
    uint32_t builtIn = tvx::ValueDefTableOriginal[off.record].groups;
    if ((builtIn & o.groupsAfter & 0x5FFFFFFFu) == 0) continue;
    j.problem("does not reach " + recordName(ValueDefTable[off.record]) +
              ", switched off for good by [" + off.section + "] " + off.key + "=" + off.value);
  }
}

/* Where a later processed section has the same key, that one counts. */
std::string laterSection(const Observation& o, size_t sectionRank) {
  for (const Observation& later : Rec->observations) {
    if (later.verdict && sameNoCase(later.key, o.key) && rankOf(later.section) > sectionRank &&
        rankOf(later.section) < Rec->sections.size()) {
      return later.section;
    }
  }
  return "";
}

/* A button number past the last button: the module counts round from
** the first again, as many times as it takes. */
std::string buttonBeyondText(const std::string& value) {
  const uint32_t last = tvx::kButtonNumberMask;
  int32_t n = tvx::parseNumber(value.c_str());
  int32_t taken = static_cast<int32_t>(static_cast<uint32_t>(n) & last);
  std::string why = n < 0 ? format("%d is below 0, and the module counts back round from %u", n, last)
                          : format("%d is above %u, and the module counts round from 0 again", n, last);
  return format("button numbers are 0 to %u, 32 for each of the 16 joysticks (%u is joystick "
                "15 button 31); ",
                last, last) +
         why + format(" to %d", taken);
}

/* What the module reads of a number key's value: one number, or for keys
** of two ("37,1", "100,250") a second one after the first comma.  It stops
** at the first character that is not part of a number and holds a number
** beyond the 32-bit range at the nearest limit. */
struct NumbersRead {
  std::string readAs;                  /* the numbers as the module takes them */
  std::vector<std::string> unread;     /* text it passes over */
  std::vector<std::string> saturated;  /* numbers as written that it holds at a limit */
  std::vector<int32_t> limits;         /* and the limits they read as */
};

std::string blanksTrimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/* One number at text: its value, where it ends, and the findings. */
int32_t readOneNumber(const char* text, const char** end, NumbersRead* n) {
  int32_t v = tvx::parseNumber(text, end);
  if (*end != text && tvx::numberSaturates(text)) {
    n->saturated.push_back(blanksTrimmed(std::string(text, *end)));
    n->limits.push_back(v);
  }
  return v;
}

NumbersRead numbersRead(const std::string& value, bool two) {
  NumbersRead n;
  const char* v = value.c_str();
  const char* end = v;
  int32_t first = readOneNumber(v, &end, &n);
  if (end == v) return n;   /* no number: it reads as 0, said elsewhere */
  n.readAs = format("%d", first);
  const char* comma = two ? std::strchr(end, ',') : nullptr;
  std::string between = blanksTrimmed(comma ? std::string(end, comma) : std::string(end));
  if (!between.empty()) n.unread.push_back(between);
  if (comma) {
    const char* second = comma + 1;
    n.readAs += format(",%d", readOneNumber(second, &end, &n));
    std::string rest = blanksTrimmed(std::string(end == second ? second : end));
    if (!rest.empty()) n.unread.push_back(rest);
  }
  return n;
}

/* How many numbers a key's value holds for the module: 0 for keys of
** words or of a syntax of their own. */
int numbersOf(const KeyKind& kind) {
  switch (kind.family) {
    case Family::Setting:
      if (settingOf(kind).kind == tvx::SettingKind::Zone) return 2;
      return tvx::settingTakesNumber(settingOf(kind)) ? 1 : 0;
    case Family::Button:
      return 2;
    case Family::Variable:
      return 1;
    default:
      return 0;
  }
}

std::string quotedList(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); i++) {
    out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + ("\"" + parts[i] + "\"");
  }
  return out;
}

/* Text the module passes over, and numbers it cannot hold.  A number held
** at the limit matters only where its size does: a flag or a variable key
** is on whatever number it is. */
void judgeNumbers(const Observation& o, Judged& j) {
  int count = numbersOf(o.kind);
  if (count == 0) return;
  NumbersRead n = numbersRead(o.value, count == 2);
  bool sizeMatters = o.kind.family != Family::Variable &&
                     !(o.kind.family == Family::Setting && settingOf(o.kind).kind == tvx::SettingKind::Flag);
  for (size_t i = 0; sizeMatters && i < n.saturated.size(); i++) {
    bool low = n.limits[i] < 0;
    j.problem(format("%s is too %s and counts as %d, the %s number the module reads",
                     n.saturated[i].c_str(), low ? "small" : "big", n.limits[i],
                     low ? "smallest" : "largest"));
  }
  if (!n.unread.empty()) {
    j.problem("reads as " + n.readAs + ": " + quotedList(n.unread) +
              (n.unread.size() == 1 ? " is" : " are") + " not read");
  }
}

/* What the reader's code for an applied key makes of it. */
void judgeNote(const Observation& o, Judged& j) {
  switch (o.note) {
    case tvx::KeyNote::Applied:
    case tvx::KeyNote::WordsSkipped:   /* the check names the lost words itself (judgeSets) */
      break;
    case tvx::KeyNote::NotEchoed:
    case tvx::KeyNote::OtherMeansDefault:
      j.note(o.reason);
      break;
    case tvx::KeyNote::OutOfRangeDefault:
      /* The default written as its number is how the setting itself
      ** writes it ("EPIC=-1" for all devices). */
      if (o.kind.family == Family::Setting &&
          tvx::parseNumber(o.value.c_str()) == static_cast<int32_t>(settingOf(o.kind).defaults[0])) {
        break;
      }
      j.problem(o.reason);
      break;
    case tvx::KeyNote::LowBitsOnly:
      j.problem(buttonBeyondText(o.value));
      break;
    case tvx::KeyNote::RangeRejected:
    case tvx::KeyNote::NumberSaturated:
    case tvx::KeyNote::SignIgnored:
    case tvx::KeyNote::PartIgnored:
      j.problem(o.reason);
      break;
    case tvx::KeyNote::ScaleIgnored:
      j.ignored("the scale is ignored (" + o.reason + ")");
      break;
    case tvx::KeyNote::Unusable:
    case tvx::KeyNote::NoValueDefinition:
    case tvx::KeyNote::ObsoleteDeleted:
      j.ignored(o.reason);
      break;
  }
}

Judged judge(const Observation& o, size_t sectionRank) {
  Judged j;
  if (Rec->deleted[o.section].count(upperCase(o.key))) {
    j.verdict = Verdict::Ignored;
    j.effect = "obsolete key, the module deletes it";
    return j;
  }
  if (!o.verdict) {
    j.verdict = Verdict::Ignored;
    j.effect = o.reason.empty() ? "ignored" : o.reason;
    return j;
  }
  j.effect = o.effect;
  judgeNote(o, j);
  size_t text = o.value.find_first_not_of(" \t");
  bool isScale = o.kind.family == Family::Variable && text != std::string::npos &&
                 tvx::beginsWithNoCase(o.value.c_str() + text, "SCALE");
  bool word = false;
  if (o.kind.family == Family::Setting) {
    for (const tvx::SettingWord& w : settingOf(o.kind).words) {
      word = word || (w.word && tvx::beginsWithNoCase(o.value.c_str(), w.word));
    }
  }
  if (takesNumber(o.kind) && !isScale && !word && !isNumberText(o.value)) {
    j.problem("the value is not a number and reads as 0");
  } else if (!isScale && !word) {
    judgeNumbers(o, j);
  }
  if (o.kind.family == Family::Sets) {
    judgeSets(o, j, sectionRank);
  } else {
    std::string later = laterSection(o, sectionRank);
    if (!later.empty()) {
      j.note((o.kind.family == Family::Variable ? "changed again by [" : "replaced by [") + later + "]");
    }
  }
  return j;
}

/* ---- unknown keys ---------------------------------------------------------- */

/* The edit distance of a and b when it is at most limit, else limit + 1:
** a letter left out, one too many, one replaced, and two neighbours
** swapped (RESNED for RESEND) count one edit each.  A file may hold a
** great many unknown keys, each compared with every known name of about
** its length, so only the band of the table within limit of its diagonal
** is worked out, and the work stops as soon as a row is over the limit. */
size_t boundedDistance(const std::string& a, const std::string& b, size_t limit) {
  const size_t over = limit + 1;
  size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return over;
  /* Three rows: the one before the last for a swap, the last, this one. */
  static std::vector<size_t> rows[3];
  for (std::vector<size_t>& r : rows) {
    if (r.size() < b.size() + 2) r.resize(b.size() + 2);
  }
  std::vector<size_t>* twoBack = &rows[0];
  std::vector<size_t>* last = &rows[1];
  std::vector<size_t>* row = &rows[2];
  for (size_t j = 0; j <= b.size() + 1; j++) (*last)[j] = j <= limit ? j : over;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t from = i > limit ? i - limit : 1;
    size_t to = std::min(b.size(), i + limit);
    std::vector<size_t>& r = *row;
    const std::vector<size_t>& up = *last;
    r[from - 1] = from == 1 && i <= limit ? i : over;
    size_t rowBest = r[from - 1];
    for (size_t j = from; j <= to; j++) {
      size_t best = std::min(up[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), std::min(up[j], r[j - 1]) + 1);
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, (*twoBack)[j - 2] + 1);
      }
      r[j] = std::min(best, over);
      rowBest = std::min(rowBest, r[j]);
    }
    if (to < b.size()) r[to + 1] = over;
    if (rowBest > limit) return over;
    std::vector<size_t>* done = twoBack;
    twoBack = last;
    last = row;
    row = done;
  }
  return std::min((*last)[b.size()], over);
}

/* Numbered keys out of their range read as near misses of a valid one;
** saying the range helps more than a guess.  The names come from the
** module: its host-read slots and its pseudo events. */
struct NumberedKey {
  std::string prefix;   /* the name without its number */
  std::string range;
};

std::string withoutNumber(const std::string& name) {
  size_t end = name.find_last_not_of("0123456789");
  return name.substr(0, end + 1);
}

NumberedKey numberedKey(const char* what, const std::string& first, const std::string& last) {
  return {withoutNumber(first), std::string("the ") + what + " keys are " + first + " to " + last};
}

std::vector<NumberedKey> numberedKeys() {
  char a[tvx::kHostReadKeySize], b[tvx::kHostReadKeySize];
  std::vector<NumberedKey> out = {
      numberedKey("host-read", tvx::hostReadKey(0, a), tvx::hostReadKey(tvx::kHostReadSlots - 1, b))};
  std::string first, last;
  char buf[24];
  for (int i = 0; i < tvx::kEventCount && tvx::EventTable[i].name; i++) {
    if (tvx::EventTable[i].eventId >= 0) continue;
    last = tvx::eventName(tvx::EventTable[i], buf);
    if (first.empty()) first = last;
  }
  if (!first.empty()) out.push_back(numberedKey("host-write", first, last));
  return out;
}

std::string unknownKeyText(const std::string& name) {
  std::string text = "unknown key: the module does not read it";
  std::string wanted = upperCase(name);
  static const std::vector<NumberedKey> kNumbered = numberedKeys();
  for (const NumberedKey& k : kNumbered) {
    if (wanted.rfind(k.prefix, 0) == 0) return text + "; " + k.range;
  }
  size_t best = 3;
  std::string suggestion;
  if (Rec->kindsByLength.empty()) {
    for (const auto& known : Rec->kinds) {
      size_t n = known.first.size();
      if (Rec->kindsByLength.size() <= n) Rec->kindsByLength.resize(n + 1);
      Rec->kindsByLength[n].push_back({&known.first, characterSet(known.first)});
    }
  }
  /* The nearest name within two edits and within a third of the name's
  ** length; of equally near names the first in sorted order. */
  if (!wanted.empty()) {
    const size_t cap = std::min<size_t>(best - 1, (wanted.size() + 2) / 3 - 1);
    const uint64_t wantedSet = characterSet(wanted);
    const std::string* nearest = nullptr;
    size_t nearestDistance = cap;
    for (size_t n = wanted.size() > cap ? wanted.size() - cap : 0;
         n <= wanted.size() + cap && n < Rec->kindsByLength.size(); n++) {
      for (const KnownName& k : Rec->kindsByLength[n]) {
        /* An edit changes at most two characters of the set. */
        if (static_cast<size_t>(__builtin_popcountll(k.characters ^ wantedSet)) > 2 * nearestDistance) continue;
        const std::string* known = k.name;
        size_t d = boundedDistance(wanted, *known, nearestDistance);
        if (d > nearestDistance) continue;
        if (!nearest || d < nearestDistance || *known < *nearest) {
          nearest = known;
          nearestDistance = d;
        }
      }
    }
    if (nearest) suggestion = *nearest;
  }
  if (!suggestion.empty()) text += "; did you mean " + suggestion + "?";
  return text;
}

/* ---- the sections ----------------------------------------------------------- */

bool processedName(const std::string& name) {
  for (const std::string& s : Rec->sections) {
    if (s == name) return true;
  }
  return false;
}


/* The keys of one processed section, in file order. */
std::vector<KeyReport> keyReports(const std::string& section) {
  std::vector<KeyReport> out;
  std::set<std::string> seen;
  std::set<size_t> used;
  size_t rank = rankOf(section);
  const std::set<std::string>& asked = Rec->asked[section];
  /* The observations of this section by key, in the order they were made:
  ** a file may list a great many keys. */
  std::map<std::string, std::vector<size_t>> observed;
  for (size_t i = 0; i < Rec->observations.size(); i++) {
    const Observation& o = Rec->observations[i];
    if (o.section == section) observed[upperCase(o.key)].push_back(i);
  }
  for (const Listed& k : listingOf(section)) {
    if (!k.name.empty() && k.name[0] == '#') continue;   /* a comment to the reader of the file */
    std::string wanted = upperCase(k.name);
    if (!seen.insert(wanted).second) {
      out.push_back({k.name, k.value, Verdict::Ignored,
                     "repeated key: the first " + k.name + " of the section is the one read"});
      continue;
    }
    bool reported = false;
    for (size_t i : observed[wanted]) {
      const Observation& o = Rec->observations[i];
      if (used.count(i)) continue;
      used.insert(i);
      Judged j = judge(o, rank);
      /* The reader sees 254 characters of a value at most. */
      if (k.value.size() >= tvx::kValueSize) {
        j.problem(format("the value is cut to its first %u characters", tvx::kValueSize - 1));
      }
      out.push_back({k.name, o.value.empty() ? k.value : o.value, j.verdict, j.text()});
      reported = true;
      break;
    }
    if (reported) continue;
    if (!asked.count(wanted)) {
      out.push_back({k.name, k.value, Verdict::Ignored, unknownKeyText(k.name), k.hasValue});
    } else if (k.value.empty()) {
      out.push_back({k.name, k.value, Verdict::Ignored,
                     "no value: an empty value reads as if the key were not there"});
    } else {
      out.push_back({k.name, k.value, Verdict::Note, "read, no effect reported"});
    }
  }
  /* Anything the reader reported that the listing did not show. */
  for (size_t i = 0; i < Rec->observations.size(); i++) {
    const Observation& o = Rec->observations[i];
    if (o.section != section || used.count(i)) continue;
    Judged j = judge(o, rank);
    out.push_back({o.key, o.value, j.verdict, j.text()});
  }
  return out;
}

/* A section name with letter case and blanks taken out: what a user
** sees as the same name. */
std::string blankless(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

std::string squashed(const std::string& text) { return upperCase(blankless(text)); }

/* Why an aircraft section that is not the winner was not processed.  A
** name that would match but for letter case or blanks was most likely
** meant for this aircraft: where it would have been chosen, it is a
** problem. */
SectionReport otherSection(const std::string& name, const std::string& title,
                           const std::string& winner) {
  SectionReport s{name, true, false, Verdict::Ok, "", {}};
  if (name.size() >= tvx::kValueSize) {
    s.verdict = Verdict::Note;
    s.why = "not processed: the name is too long to be used";
    return s;
  }
  if (title.find(name) != std::string::npos) {
    s.verdict = Verdict::Note;
    s.why = name.size() < winner.size()
                ? "matched the title, but [" + winner + "] is longer"
                : "matched the title, but [" + winner + "] is as long and comes first";
    return s;
  }
  /* What the name lacks to match: the right letter case, blanks where
  ** the title has them, or both. */
  const char* lacking = nullptr;
  if (upperCase(title).find(upperCase(name)) != std::string::npos) {
    lacking = "letter case is ignored, and case matters";
  } else if (blankless(title).find(blankless(name)) != std::string::npos) {
    lacking = "blanks are ignored, and blanks matter";
  } else if (squashed(title).find(squashed(name)) != std::string::npos) {
    lacking = "blanks and letter case are ignored, and both matter";
  } else {
    s.why = "not processed: not part of the title";
    return s;
  }
  bool wouldWin = winner.empty() || name.size() > winner.size();
  s.verdict = wouldWin ? Verdict::Warning : Verdict::Note;
  s.why = std::string(wouldWin ? "never processed for this title" : "not processed") +
          ": part of the title only if " + lacking;
  return s;
}

/* The names of the file as the module lists them: the list stops at
** kSectionListSize characters, and a name cut by its end is dropped. */
std::set<size_t> visibleSections(const std::vector<std::string>& names) {
  std::vector<char> list(tvx::kSectionListSize);
  uint32_t n = Rec->previous->profileSectionNames(list.data(), tvx::kSectionListSize, Rec->path.c_str());
  if (n > tvx::kSectionListSize - 2) n = tvx::kSectionListSize - 2;
  std::set<size_t> visible;
  size_t start = 0;
  for (size_t i = 0; i < names.size(); i++) {
    size_t end = start + names[i].size() + 1;
    if (end > n) break;
    visible.insert(i);
    start = end;
  }
  return visible;
}

SectionReport aircraftSection(const std::string& name, bool visible, const std::string& title,
                              const std::string& winner) {
  if (!visible) {
    return {name, true, false, Verdict::Warning,
            format("never seen by the module: it lists the section names into %u "
                   "characters, and this name does not fit whole",
                   tvx::kSectionListSize),
            {}};
  }
  if (!winner.empty() && name == winner) {
    return {name, true, true, Verdict::Ok, "processed: the longest section name found in the title",
            keyReports(name)};
  }
  return otherSection(name, title, winner);
}

/* Where the title the user gave matches nothing, the likeliest reason is
** a title typed from memory. */
const char kExactTitleHint[] =
    "; the exact title is in the module's log, on the line CFG: Current aircraft, "
    "and --title-from-log takes it from there";

std::vector<SectionReport> sectionReports(const std::string& title) {
  std::vector<std::string> names = fetchList([](char* out, uint32_t size) {
    return Rec->previous->profileSectionNames(out, size, Rec->path.c_str());
  });
  char winnerBuf[tvx::kValueSize];
  std::string winner;
  if (tvx::findAircraftSection(tvx::Frame.aircraft, winnerBuf)) winner = winnerBuf;

  std::set<size_t> visible = visibleSections(names);
  std::vector<SectionReport> out;
  std::map<std::string, std::string> seen;   /* upper-case name to the first */
  bool allInFile = false, defaultInFile = false, aircraftInFile = false;
  for (size_t index = 0; index < names.size(); index++) {
    const std::string& name = names[index];
    std::string wanted = upperCase(name);
    /* The reader of the file knows only the first section of a name. */
    auto first = seen.emplace(wanted, name);
    if (!first.second) {
      bool read = false;
      for (const std::string& s : Rec->sections) read = read || sameNoCase(s, name);
      out.push_back({name, true, false, read ? Verdict::Warning : Verdict::Note,
                     "repeated section: only the first [" + first.first->second +
                         "] is read; the keys here never are",
                     {}});
      continue;
    }
    if (wanted == "ALL") {
      allInFile = true;
      bool read = processedName("All");
      out.push_back({name, true, read, Verdict::Ok,
                     read ? "processed first: present and not empty"
                          : "not processed: holds no keys",
                     read ? keyReports("All") : std::vector<KeyReport>{}});
    } else if (wanted == "DEFAULT") {
      defaultInFile = true;
      bool read = processedName("Default");
      out.push_back({name, true, read, Verdict::Ok,
                     read ? "processed: no aircraft section matched the title"
                          : "not processed: [" + winner + "] matched the title",
                     read ? keyReports("Default") : std::vector<KeyReport>{}});
    } else {
      aircraftInFile = true;
      out.push_back(aircraftSection(name, visible.count(index) != 0, title, winner));
    }
  }
  if (!allInFile) {
    out.push_back({"All", false, false, Verdict::Ok, "not in the file", {}});
  }
  if (!defaultInFile && winner.empty()) {
    /* With aircraft sections in the file, one of them was surely meant. */
    out.push_back({"Default", false, false, aircraftInFile ? Verdict::Warning : Verdict::Note,
                   "not in the file, and no aircraft section matched the title: "
                   "nothing beyond [All] applies" +
                       std::string(aircraftInFile ? kExactTitleHint : ""),
                   {}});
  }
  /* Keys above the first section line belong to no section. */
  std::vector<KeyReport> loose;
  for (const Listed& k : listSection("")) {
    if (!k.name.empty() && k.name[0] == '#') continue;
    loose.push_back({k.name, k.value, Verdict::Ignored,
                     "before the first [section] line: never read", k.hasValue});
  }
  if (!loose.empty()) {
    out.insert(out.begin(), SectionReport{"", true, false, Verdict::Ok,
                                          "lines before the first section", loose});
  }
  return out;
}

/* ---- the resulting state -------------------------------------------------- */

std::vector<Setting> settings() {
  std::vector<Setting> out;
  for (const tvx::SettingKey& k : tvx::kSettingKeys) {
    if (k.kind == tvx::SettingKind::Zone) {
      out.push_back({k.name, format("%g, %g", k.pair[0], k.pair[1]),
                     std::string("for ") + tvx::settingMeaning(k, 0)});
    } else {
      out.push_back({k.name, format("%d", *k.number), settingMeaning(k)});
    }
  }
  return out;
}

/* A row of the Varnel MCP panel has no simulator variable: only its host
** word, read in Varnel MCP mode, sets it. */
bool panelRow(const tvx::ValueDef& r) { return r.var.tokenId == 0 && tvx::hasHostWord(r); }

std::string panelRowsNote() {
  std::string note =
      "The VMCP rows are the lamps and displays of a Varnel MCP panel: only the host's "
      "data sets them, and only in Varnel MCP mode.";
  if (tvx::Frame.vmcpMode == 0) {
    note += " Varnel MCP mode is not configured (VMCP), so they keep what they first showed: "
            "the lamps stay off.";
  }
  return note;
}

std::string drivenSource(const tvx::ValueDef& r, uint32_t sendable) {
  std::string source = (r.groups & tvx::kGroupOwnKey)
                           ? "own key"
                           : groupWords(sendable & 0x5FFFFFFFu, tvx::Cfg.activeGroups);
  if (panelRow(r)) source += r.kind == tvx::kKindQp ? "; Varnel MCP panel lamp" : "; Varnel MCP panel display";
  std::string scale = scaleText(r);
  if (!scale.empty()) source += "; " + scale;
  return source;
}

void drivenValues(CheckResult* result) {
  /* A continuation record follows the output it belongs to; its name is
  ** listed with that output when both are active. */
  int parentSlot = -1;
  for (int i = 0; i < tvx::kValueDefCount && ValueDefTable[i].kind != tvx::kKindEnd; i++) {
    const tvx::ValueDef& r = ValueDefTable[i];
    uint32_t active = r.groups & tvx::Cfg.activeGroups;
    uint32_t sendable = active & ~tvx::kGroupDependency;
    if (r.kind == tvx::kKindContinuation) {
      if (active && parentSlot >= 0) {
        result->driven[static_cast<size_t>(parentSlot)].parts.push_back(recordName(r));
      }
      continue;
    }
    parentSlot = -1;
    if (!sendable || r.epicNumber < 0) continue;
    if (r.kind == tvx::kKindPh || r.kind == tvx::kKindQp) {
      result->driven.push_back({r.kind == tvx::kKindPh ? 'P' : 'Q', r.epicNumber, recordName(r),
                                r.format, drivenSource(r, sendable), {},
                                (sendable & 0x5FFFFFFFu) != 0});
      parentSlot = static_cast<int>(result->driven.size()) - 1;
      if (panelRow(r)) result->drivenNote = panelRowsNote();
    } else {
      result->logOnlyRecords++;
    }
  }
  std::stable_sort(result->driven.begin(), result->driven.end(),
                   [](const DrivenValue& a, const DrivenValue& b) {
                     if (a.kind != b.kind) return a.kind == 'P';
                     return a.number < b.number;
                   });
  /* Jet and propeller records share numbers: with both kinds of group
  ** active, or an own key across them, one display shows two values. */
  std::vector<DrivenValue>& d = result->driven;
  for (size_t i = 0; i < d.size(); i++) {
    for (size_t k = 0; k < d.size(); k++) {
      if (k != i && d[k].kind == d[i].kind && d[k].number == d[i].number) {
        d[i].source += "; shares the number with " + d[k].name;
      }
    }
  }
}

void assignments(CheckResult* result) {
  char buf[24];
  for (int i = 0; i < tvx::kEventCount && tvx::EventTable[i].name; i++) {
    const tvx::EventDef& row = tvx::EventTable[i];
    if (row.axisCode) result->axes.push_back({tvx::eventName(row, buf), axisText(row)});
  }
  for (int i = 0; i < tvx::kButtonActionCount && tvx::ButtonActionTable[i].name; i++) {
    const tvx::ButtonDef& row = tvx::ButtonActionTable[i];
    if (row.assignment > 0) result->buttons.push_back({row.name, buttonText(row)});
  }
  char key[tvx::kHostReadKeySize];
  for (int n = 0; n < tvx::kHostReadSlots; n++) {
    if (tvx::Assign.hostReadSlots[n].target) {
      result->hostReads.push_back({tvx::hostReadKey(n, key), hostReadText(n)});
    }
  }
}

int countProblems(const std::vector<SectionReport>& sections, const CheckResult& result) {
  int n = static_cast<int>(result.conflicts.size()) + (result.fileKind == FileKind::Text ? 0 : 1) +
          (result.logNote.empty() ? 0 : 1);
  auto bad = [](Verdict v) { return v == Verdict::Warning || v == Verdict::Ignored; };
  for (const SectionReport& s : sections) {
    if (bad(s.verdict)) n++;
    for (const KeyReport& k : s.keys) n += bad(k.verdict) ? 1 : 0;
  }
  return n;
}

/* The file must be a readable file of its own: a missing file would read
** as an empty configuration, which explains nothing, and a pipe of the
** name would never answer.  Its first bytes tell what kind of file it is.
** path is full; shown is the name the user typed. */
bool usableFile(const std::string& path, const std::string& shown, std::string* head, std::string* error) {
  const std::string named = format("cannot open the configuration file \"%s\"", shown.c_str());
  /* The module could not name a longer one: judged before anything is opened. */
  if (path.size() >= sizeof tvx::Frame.configPath) {
    *error = named + format(": its full path is longer than the module's %d characters",
                            static_cast<int>(sizeof tvx::Frame.configPath) - 1);
    return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = named + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = named + ": it is a folder";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = named + ": it is not a regular file";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > tvx::kConfigSizeLimit) {
    *error = format("the configuration file \"%s\" is larger than %u MB: the module does not read "
                    "it and runs with its defaults",
                    path.c_str(), static_cast<unsigned>(tvx::kConfigSizeLimit >> 20));
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = named + ": " + std::strerror(errno);
    return false;
  }
  char buffer[kSniffBytes];
  size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  head->assign(buffer, n);
  return true;
}

/* The log lies beside the configuration, under the module's name: what
** the module finds at that name decides whether it writes a log at all.
** It never writes through a link, nor into anything but a plain file. */
std::string logNote(const std::string& configPath) {
  std::string logPath = configPath.substr(0, configPath.rfind('.')) + ".log";
  switch (tvx::os().nameKind ? tvx::os().nameKind(logPath.c_str()) : tvx::kFileMissing) {
    case tvx::kFileLink:
      return format("\"%s\" is a link: the module never writes its log through a link, and runs "
                    "without a log",
                    logPath.c_str());
    case tvx::kFileOther:
      return format("\"%s\" is not a regular file: the module runs without a log", logPath.c_str());
    default:
      return "";
  }
}

}  // namespace

std::vector<std::string> aircraftSectionNames(const std::string& path) {
  std::vector<std::string> names = fetchList([&path](char* out, uint32_t size) {
    return tvx::os().profileSectionNames(out, size, path.c_str());
  });
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& name : names) {
    std::string wanted = upperCase(name);
    if (wanted == "ALL" || wanted == "DEFAULT" || !seen.insert(wanted).second) continue;
    out.push_back(name);
  }
  return out;
}

int collectCheck(const std::string& path, const std::string& shown, const std::string& title,
                 CheckResult* result, std::string* error) {
  std::string head;
  if (!usableFile(path, shown, &head, error)) return -1;
  result->configPath = shown;
  result->logNote = logNote(path);
  result->fileKind = fileKindOf(head);
  /* The check reads bytes; in UTF-16 it would see no section at all and
  ** explain nothing true.  An empty file has nothing to explain. */
  if (result->fileKind == FileKind::Utf16 || result->fileKind == FileKind::Empty) {
    result->title = title.substr(0, 255);
    result->titleCut = title.size() > result->title.size();
    result->problems = 1 + (result->logNote.empty() ? 0 : 1);
    return 0;
  }
  Recorder recorder;
  recorder.previous = &tvx::os();
  recorder.path = path;
  recorder.kinds = buildKeyKinds();
  Rec = &recorder;
  tvx::OsMethods methods = *recorder.previous;
  methods.profileString = recordingProfileString;
  methods.profileDeleteKey = recordingDeleteKey;
  /* Deleting several keys at once goes through recordingDeleteKey, one by
  ** one, so that the check never changes the file. */
  methods.profileDeleteKeys = nullptr;
  if (methods.profileReadSection) methods.profileReadSection = recordingReadSection;
  tvx::osInstall(&methods);

  runReader(path, title);

  result->title = tvx::Frame.aircraft;
  result->titleCut = title.size() > result->title.size();
  result->sections = sectionReports(result->title);
  result->settings = settings();
  result->activeGroups = tvx::Cfg.activeGroups;
  result->activeGroupWords = groupWords(tvx::Cfg.activeGroups & 0x5FFFFFFFu, tvx::Cfg.activeGroups);
  drivenValues(result);
  assignments(result);
  findConflicts(result);
  result->problems = countProblems(result->sections, *result);

  tvx::osInstall(recorder.previous == &tvx::osPlatform() ? nullptr : recorder.previous);
  Rec = nullptr;
  return 0;
}

}  // namespace tvxcheck
