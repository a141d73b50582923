/*
** sections.cpp: the sections of the file: which were processed and why,
** and the report of every key of those processed.
*/
#include "base/runstate.h"
#include "config/settings.h"
#include "tools/check/collect.h"
#include "tools/check/describe.h"

namespace tvxcheck {
namespace {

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

}  // namespace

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

}  // namespace tvxcheck
