/*
** collect.h: what the parts of the check's collection share (inside the
** check only; check.h is the check's interface).
**
** hooks.cpp runs the module's reader with the recording hooks and keeps
** what they saw in the Recorder; judge.cpp judges each key the reader
** reported, suggest.cpp explains the keys it never asked for, sections.cpp
** reports the sections of the file, and collect.cpp adds the state that
** results and fills the CheckResult.
*/
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/keyfamilies.h"
#include "config/settingkeys.h"
#include "config/settings.h"
#include "platform/os.h"
#include "tools/check/check.h"

namespace tvxcheck {

/* ---- the keys the module knows ------------------------------------------ */

/* The family of a key the module does not read. */
inline constexpr tvx::KeyFamilyRow kUnknownKey = tvx::kKeyFamilyCount;

struct KeyKind {
  tvx::KeyFamilyRow family = kUnknownKey;   /* a row of tvx::kKeyFamilies */
  int index = 0;   /* the key's index in its family: setting row, table row, slot or token id */
};

inline const tvx::SettingKey& settingOf(const KeyKind& kind) { return tvx::kSettingKeys[kind.index]; }

/* What the key's value holds (Own for a key the module does not read). */
inline tvx::ValueForm formOf(const KeyKind& kind) {
  if (kind.family == kUnknownKey) return tvx::ValueForm::Own;
  return tvx::valueForm(tvx::kKeyFamilies[kind.family], kind.index);
}

/* Upper-case key name to what it is, for every key of every family. */
std::map<std::string, KeyKind> buildKeyKinds();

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

/* The recorder of the check running now (collectCheck sets it). */
extern Recorder* Rec;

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

/* The keys of a section as the platform lists them, and the same kept
** once read. */
std::vector<Listed> listSection(const std::string& section);
const std::vector<Listed>& listingOf(const std::string& section);

/* The platform's methods with the recording hooks in place of the
** profile reads and the key deletion. */
tvx::OsMethods recordingMethods(const tvx::OsMethods& previous);

/* What a setting's value means, in the words of its row. */
std::string settingMeaning(const tvx::SettingKey& k);

/* A fresh module, as at load, reads the file once for the title. */
void runReader(const std::string& path, const std::string& title);

/* ---- judging the keys (judge.cpp) ----------------------------------------- */

bool sameNoCase(const std::string& a, const std::string& b);

/* The place of a section in the order the reader processed them; past
** the last for a section it never processed. */
size_t rankOf(const std::string& section);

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

Judged judge(const Observation& o, size_t sectionRank);

/* ---- unknown keys (suggest.cpp) -------------------------------------------- */

/* Why the module does not read a key, with the nearest name it reads. */
std::string unknownKeyText(const std::string& name);

/* ---- the sections (sections.cpp) ------------------------------------------- */

/* Every section of the file, and the keys of those processed. */
std::vector<SectionReport> sectionReports(const std::string& title);

}  // namespace tvxcheck
