/*
** judge.cpp: the verdict on each key the reader reported: what is wrong
** with it first, then what it does, then remarks that change nothing.
*/
#include <cstring>

#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "config/valuedefs.h"
#include "tools/check/collect.h"
#include "tools/check/describe.h"

namespace tvxcheck {

using tvx::ValueDefTable;

bool sameNoCase(const std::string& a, const std::string& b) { return upperCase(a) == upperCase(b); }

size_t rankOf(const std::string& section) {
  size_t r = 0;
  while (r < Rec->sections.size() && Rec->sections[r] != section) r++;
  return r;
}

namespace {

/* Keys whose value is read as a number, where text without digits
** silently reads as 0. */
bool takesNumber(const KeyKind& kind) { return formOf(kind) != tvx::ValueForm::Own; }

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
  switch (formOf(kind)) {
    case tvx::ValueForm::NumberPair:
      return 2;
    case tvx::ValueForm::Number:
    case tvx::ValueForm::Switch:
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
  bool sizeMatters = formOf(o.kind) != tvx::ValueForm::Switch;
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
      if (o.kind.family == tvx::kFamilySetting &&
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

}  // namespace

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
  bool isScale = o.kind.family == tvx::kFamilyVariable && text != std::string::npos &&
                 tvx::beginsWithNoCase(o.value.c_str() + text, "SCALE");
  bool word = false;
  if (o.kind.family == tvx::kFamilySetting) {
    for (const tvx::SettingWord& w : settingOf(o.kind).words) {
      word = word || (w.word && tvx::beginsWithNoCase(o.value.c_str(), w.word));
    }
  }
  if (takesNumber(o.kind) && !isScale && !word && !isNumberText(o.value)) {
    j.problem("the value is not a number and reads as 0");
  } else if (!isScale && !word) {
    judgeNumbers(o, j);
  }
  if (o.kind.family == tvx::kFamilySets) {
    judgeSets(o, j, sectionRank);
  } else {
    std::string later = laterSection(o, sectionRank);
    if (!later.empty()) {
      j.note((o.kind.family == tvx::kFamilyVariable ? "changed again by [" : "replaced by [") + later + "]");
    }
  }
  return j;
}

}  // namespace tvxcheck
