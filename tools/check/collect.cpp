/*
** collect.cpp: run the module's configuration reader and gather what it
** did: the hooks (hooks.cpp) record the keys, judge.cpp and suggest.cpp
** judge them, sections.cpp reports the sections; here the file is checked
** before the reader runs, and the settings, the values driven and the
** assignments that result are gathered into the CheckResult.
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
#include "tools/check/collect.h"
#include "tools/check/describe.h"

namespace tvxcheck {
namespace {

using tvx::Defs;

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
bool panelRow(const tvx::ValueDef& r) { return r.tokenId == 0 && tvx::hasHostWord(r); }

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
  std::string source = (tvx::choiceOf(r).groups & tvx::kGroupOwnKey)
                           ? "own key"
                           : groupWords(sendable & 0x5FFFFFFFu, tvx::Cfg.activeGroups);
  if (panelRow(r)) source += r.kind == tvx::kKindQp ? "; Varnel MCP panel lamp" : "; Varnel MCP panel display";
  std::string scale = scaleText(tvx::choiceOf(r));
  if (!scale.empty()) source += "; " + scale;
  return source;
}

void drivenValues(CheckResult* result) {
  /* A continuation record follows the output it belongs to; its name is
  ** listed with that output when both are active. */
  int parentSlot = -1;
  for (int i = 0; i < tvx::kValueDefCount && Defs[i].kind != tvx::kKindEnd; i++) {
    const tvx::ValueDef& r = Defs[i];
    uint32_t active = tvx::Choices.row[i].groups & tvx::Cfg.activeGroups;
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
    if (tvx::Assign.axisEvents[i].axisCode) result->axes.push_back({tvx::eventName(row, buf), axisText(i)});
  }
  for (int i = 0; i < tvx::kButtonActionCount && tvx::ButtonActionTable[i].name; i++) {
    const tvx::ButtonDef& row = tvx::ButtonActionTable[i];
    if (tvx::Assign.buttonAssignments[i] > 0) result->buttons.push_back({row.name, buttonText(i)});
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
  tvx::OsMethods methods = recordingMethods(*recorder.previous);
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
