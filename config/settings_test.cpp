/*
** settings_test.cpp: the configuration reader: numbers, the scalar keys
** and their echo lines, the choice of sections, what survives a re-read,
** the removal of the obsolete mouse keys, the key observer and files that
** are damaged or huge.
**
** The module is started through the in-process host with a configuration
** of the test's own and without an EPIC library; the tests look at the
** settings and at the log.
*/
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "config/settingkeys.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "frame/module.h"
#include "host/layout.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

// Cycles are gated off, so each test sees only what the initialisation left in Cfg, Frame and the
// log. cardPresent false means no EPIC is opened, and the title decides which aircraft section the
// reader picks.
void startWith(TestHost& h, const std::string& title, const std::string& cfg) {
  h.cardPresent = false;
  h.setOffsetWord(tvx::kOffsetCycleGate, 1);   /* initialisations only, no cycles */
  h.setTitle(title);
  h.writeConfig(cfg);
  h.start();
}

// Compares whole log lines, so an echo that was cut, reworded or given extra text does not count.
bool hasLine(const TestHost& h, const std::string& line) {
  for (const std::string& l : h.logLines()) {
    if (l == line) return true;
  }
  return false;
}

int countLinesStartingWith(const TestHost& h, const std::string& prefix) {
  int n = 0;
  // rfind(prefix, 0) == 0 is a prefix test, and the bool adds 0 or 1 to the count.
  for (const std::string& l : h.logLines()) n += l.rfind(prefix, 0) == 0;
  return n;
}

// Turns each "CFG: Processing section [name]" line into name by dropping the prefix and the
// closing bracket. For example, "CFG: Processing section [All]" gives "All".
std::vector<std::string> processedSections(const TestHost& h) {
  const std::string prefix = "CFG: Processing section [";
  std::vector<std::string> out;
  for (const std::string& l : h.logLines()) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size(), l.size() - prefix.size() - 1));
  }
  return out;
}

TEST(ParseNumber, ReadsA32BitDecimal) {
  struct Case {
    const char* text;
    int32_t value;
    int used;   /* characters up to *end */
  };
  // When no digit follows, *end stays at the text itself, so "--7" and "- 7" use 0 characters,
  // while "  \t42" uses 5 because the blanks are consumed. Saturated numbers still consume every
  // digit: "2147483648" reads as INT32_MAX with all 10 characters used.
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {"-", 0, 0},
      {"42", 42, 2},
      {"  \t42", 42, 5},
      {"+7", 7, 2},
      {"-7", -7, 2},
      {"--7", 0, 0},
      {"+-7", 0, 0},
      {"- 7", 0, 0},
      {"12abc", 12, 2},
      {"3 4", 3, 1},
      {"0012", 12, 4},
      {"2147483647", 2147483647, 10},
      {"2147483648", INT32_MAX, 10},
      {"-2147483648", INT32_MIN, 11},
      {"-2147483649", INT32_MIN, 11},
      {"99999999999999999999999", INT32_MAX, 23},
      {"-99999999999999999999999x", INT32_MIN, 24},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    // end starts as nullptr so that a parseNumber that never wrote it shows up as a wrong length.
    EXPECT_EQ(tvx::parseNumber(c.text, &end), c.value) << '"' << c.text << '"';
    EXPECT_EQ(end - c.text, c.used) << '"' << c.text << '"';
  }
}

/* Each scalar key in a Default section: the setting it leaves and whether
** the key is echoed as read. */
TEST(ScalarKeys, ValueAndEcho) {
  // setting points into Cfg or Frame, so one loop can check keys whose variables live in different
  // structures.
  struct Case {
    const char* key;
    const char* value;
    int32_t* setting;
    int32_t expected;
    bool echoed;
  };
  // ALL matches as a prefix in any case, so "ALLx" gives -1. An EPIC number outside the key's
  // range ("5") gives -1, and "USB" gives 0. "JO" is too short to mean joystick and falls to -1.
  // Nonzero LogVMCP and VMCP values read as 1. PanelId and MaxScanFrequency below 1 are taken but
  // not echoed.
  const Case cases[] = {
      {"EPIC", "all", &tvx::Cfg.epic, -1, true},
      {"EPIC", "ALLx", &tvx::Cfg.epic, -1, true},
      {"EPIC", "3", &tvx::Cfg.epic, 3, true},
      {"EPIC", "0", &tvx::Cfg.epic, 0, true},
      {"EPIC", "5", &tvx::Cfg.epic, -1, true},
      {"EPIC", "-1", &tvx::Cfg.epic, -1, true},
      {"EPIC", "USB", &tvx::Cfg.epic, 0, true},
      {"AxisReads", "joystick", &tvx::Cfg.axisReads, 1, true},
      {"AxisReads", "Enquire", &tvx::Cfg.axisReads, 0, true},
      {"AxisReads", "both", &tvx::Cfg.axisReads, -1, true},
      {"AxisReads", "JO", &tvx::Cfg.axisReads, -1, true},
      {"Log", "2", &tvx::Cfg.log, 2, true},
      {"Log", "-3", &tvx::Cfg.log, -3, true},
      {"Log", "lots", &tvx::Cfg.log, 0, true},
      {"LogVMCP", "5", &tvx::Cfg.logVmcp, 1, true},
      {"LogVMCP", "no", &tvx::Cfg.logVmcp, 0, true},
      {"VMCP", "-2", &tvx::Frame.vmcpMode, 1, true},
      {"VMCP", "0", &tvx::Frame.vmcpMode, 0, true},
      {"LogButtons", "1", &tvx::Cfg.logButtons, 1, true},
      {"LogButtons", "0", &tvx::Cfg.logButtons, 0, true},
      {"PanelId", "1234", &tvx::Cfg.panelId, 1234, true},
      {"PanelId", "1", &tvx::Cfg.panelId, 1, true},
      {"PanelId", "0", &tvx::Cfg.panelId, 0, false},
      {"PanelId", "-5", &tvx::Cfg.panelId, -5, false},
      {"MaxScanFrequency", "5", &tvx::Cfg.maxScanFrequency, 5, true},
      {"MaxScanFrequency", "0", &tvx::Cfg.maxScanFrequency, 0, false},
  };
  for (const Case& c : cases) {
    // A fresh host per case keeps one case's settings from leaking into the next.
    TestHost h;
    std::string line = std::string(c.key) + "=" + c.value;
    startWith(h, "", "[Default]\r\n" + line + "\r\n");
    EXPECT_EQ(*c.setting, c.expected) << line;
    EXPECT_EQ(hasLine(h, "CFG: " + line), c.echoed) << line;
  }
}

TEST(ScalarKeys, InterceptZones) {
  struct Case {
    const char* key;
    const char* value;
    double* pair;
    double first;
    double second;
    bool echoed;
  };
  // One number sets only the first half and the second reads 0. A first number below 1, or one
  // that is not a number, keeps the whole default pair and suppresses the echo. Only a comma
  // separates fields: "3;9" gives 3,0, and "20, -7,9" reads -7 with its third field ignored.
  const Case cases[] = {
      {"LocInterceptZone", "80", tvx::Cfg.locInterceptZone, 80.0, 0.0, true},
      {"LocInterceptZone", "0,300", tvx::Cfg.locInterceptZone, 100.0, 250.0, false},
      {"LocInterceptZone", "-4,300", tvx::Cfg.locInterceptZone, 100.0, 250.0, false},
      {"GsInterceptZone", "20,300", tvx::Cfg.gsInterceptZone, 20.0, 300.0, true},
      {"GsInterceptZone", "20, -7,9", tvx::Cfg.gsInterceptZone, 20.0, -7.0, true},
      {"NavInterceptRadial", "3;9", tvx::Cfg.navInterceptRadial, 3.0, 0.0, true},
      {"NavInterceptRadial", "1,", tvx::Cfg.navInterceptRadial, 1.0, 0.0, true},
      {"NavInterceptCourse", "7,x", tvx::Cfg.navInterceptCourse, 7.0, 0.0, true},
      {"NavInterceptCourse", "x,7", tvx::Cfg.navInterceptCourse, 4.5, 6.5, false},
  };
  for (const Case& c : cases) {
    TestHost h;
    std::string line = std::string(c.key) + "=" + c.value;
    startWith(h, "", "[Default]\r\n" + line + "\r\n");
    EXPECT_EQ(c.pair[0], c.first) << line;
    EXPECT_EQ(c.pair[1], c.second) << line;
    EXPECT_EQ(hasLine(h, "CFG: " + line), c.echoed) << line;
  }
}

/* An empty value reads as a missing key: the setting keeps its value and
** nothing is echoed. */
TEST(ScalarKeys, EmptyValuesAreMissingKeys) {
  TestHost h;
  // All sets EPIC and PanelId. Default then gives them an empty and an all-blank value, which must
  // leave both untouched.
  startWith(h, "", "[All]\r\nEPIC=2\r\nPanelId=8\r\n[Default]\r\nEPIC=\r\nPanelId=   \r\nLog=\r\n");
  EXPECT_EQ(tvx::Cfg.epic, 2);
  EXPECT_EQ(tvx::Cfg.panelId, 8);
  EXPECT_EQ(tvx::Cfg.log, 0);
  // Only the All line echoes EPIC; the empty Default value adds no second echo.
  EXPECT_EQ(countLinesStartingWith(h, "CFG: EPIC="), 1);
  EXPECT_EQ(countLinesStartingWith(h, "CFG: Log="), 0);
}

/* Keys are read in a fixed order, whatever the order in the file. */
TEST(ScalarKeys, EchoOrder) {
  TestHost h;
  // The keys are written in the reverse of the reading order, so the echoes prove the order comes
  // from the reader and not from the file.
  startWith(h, "",
            "[Default]\r\nNavInterceptCourse=9\r\nGsInterceptZone=2\r\nMaxScanFrequency=4\r\n"
            "PanelId=3\r\nLogButtons=1\r\nVMCP=1\r\nLogVMCP=1\r\nLog=1\r\nAxisReads=enq\r\n"
            "EPIC=1\r\n");
  std::vector<std::string> echoes;
  for (const std::string& l : h.logLines()) {
    // Section lines carry no '=' and drop out here; the current-aircraft line is filtered
    // separately, so only key echoes remain.
    bool echo = l.rfind("CFG: ", 0) == 0 && l.find('=') != std::string::npos;
    if (echo && l.rfind("CFG: Current aircraft", 0) != 0) echoes.push_back(l);
  }
  EXPECT_EQ(echoes, (std::vector<std::string>{
                        "CFG: EPIC=1", "CFG: AxisReads=enq", "CFG: Log=1",
                        "CFG: LogVMCP=1", "CFG: VMCP=1", "CFG: LogButtons=1",
                        "CFG: PanelId=3", "CFG: MaxScanFrequency=4",
                        "CFG: GsInterceptZone=2", "CFG: NavInterceptCourse=9"}));
}

/* The load-time values are taken from the rows by SettingRow: each row
** must be the one that writes the variable named after it, and the
** variable must start with that row's default. */
TEST(ScalarKeys, EachSettingRowWritesItsVariable) {
  struct Case {
    tvx::SettingRow row;
    int32_t* number;
    double* pair;
  };
  const Case cases[] = {
      {tvx::kRowEpic, &tvx::Cfg.epic, nullptr},
      {tvx::kRowAxisReads, &tvx::Cfg.axisReads, nullptr},
      {tvx::kRowLog, &tvx::Cfg.log, nullptr},
      {tvx::kRowLogVmcp, &tvx::Cfg.logVmcp, nullptr},
      {tvx::kRowVmcp, &tvx::Frame.vmcpMode, nullptr},
      {tvx::kRowLogButtons, &tvx::Cfg.logButtons, nullptr},
      {tvx::kRowPanelId, &tvx::Cfg.panelId, nullptr},
      {tvx::kRowMaxScanFrequency, &tvx::Cfg.maxScanFrequency, nullptr},
      {tvx::kRowLocInterceptZone, nullptr, tvx::Cfg.locInterceptZone},
      {tvx::kRowGsInterceptZone, nullptr, tvx::Cfg.gsInterceptZone},
      {tvx::kRowNavInterceptRadial, nullptr, tvx::Cfg.navInterceptRadial},
      {tvx::kRowNavInterceptCourse, nullptr, tvx::Cfg.navInterceptCourse},
  };
  // A row added to kSettingKeys without a case here fails at once instead of going unchecked.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(tvx::kSettingRows));
  for (const Case& c : cases) {
    const tvx::SettingKey& k = tvx::kSettingKeys[c.row];
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.number, c.number);
    EXPECT_EQ(k.pair, c.pair);
  }
  // The 12345 markers make sure the reset writes every variable rather than relying on values that
  // happen to match.
  for (const Case& c : cases) {
    if (c.number) *c.number = 12345;
    if (c.pair) c.pair[0] = c.pair[1] = 12345.0;
  }
  tvx::resetModuleState();
  for (const Case& c : cases) {
    const tvx::SettingKey& k = tvx::kSettingKeys[c.row];
    SCOPED_TRACE(k.name);
    // Number rows keep their default in defaults[0]; pair rows use defaults[0] and defaults[1].
    if (c.number) EXPECT_EQ(*c.number, static_cast<int32_t>(k.defaults[0]));
    if (c.pair) {
      EXPECT_EQ(c.pair[0], k.defaults[0]);
      EXPECT_EQ(c.pair[1], k.defaults[1]);
    }
  }
}

/* EPIC and LogVMCP carry over into the next read; everything else starts
** from its default again.  The devices are re-opened only when EPIC
** changed. */
TEST(Reread, EpicAndLogVmcpSurviveAnAircraftChange) {
  TestHost h;
  startWith(h, "Alpha",
            "[Alpha]\r\nEPIC=2\r\nLogVMCP=1\r\nLog=1\r\nAxisReads=joy\r\nLogButtons=1\r\n"
            "VMCP=1\r\nMaxScanFrequency=5\r\nPanelId=6\r\nLocInterceptZone=80,90\r\n"
            "GsInterceptZone=3\r\nNavInterceptRadial=2\r\nNavInterceptCourse=2\r\n"
            "[Beta]\r\nMaxScanFrequency=7\r\n"
            "[Gamma]\r\nEPIC=3\r\n");
  EXPECT_EQ(tvx::Cfg.epic, 2);
  EXPECT_EQ(tvx::Cfg.logVmcp, 1);
  // No card is present, so opening the EPIC fails once and logs this line once.
  EXPECT_EQ(countLinesStartingWith(h, "Cannot operate: no EPIC found!"), 1);

  h.setTitle("Beta");
  // After the title change, the cycle re-reads the file and Beta is processed. Beta sets only
  // MaxScanFrequency, so every other value shows what survives a re-read.
  h.cycle();
  EXPECT_EQ(tvx::Cfg.epic, 2);
  EXPECT_EQ(tvx::Cfg.logVmcp, 1);
  EXPECT_EQ(tvx::Cfg.log, 0);
  EXPECT_EQ(tvx::Cfg.axisReads, -1);
  EXPECT_EQ(tvx::Cfg.logButtons, 0);
  EXPECT_EQ(tvx::Frame.vmcpMode, 0);
  EXPECT_EQ(tvx::Cfg.panelId, -1);
  EXPECT_EQ(tvx::Cfg.maxScanFrequency, 7);
  EXPECT_EQ(tvx::Cfg.locInterceptZone[0], 100.0);
  EXPECT_EQ(tvx::Cfg.locInterceptZone[1], 250.0);
  EXPECT_EQ(tvx::Cfg.gsInterceptZone[0], 12.0);
  EXPECT_EQ(tvx::Cfg.navInterceptRadial[0], 4.5);
  EXPECT_EQ(tvx::Cfg.navInterceptCourse[1], 6.5);
  // The count is still 1 because EPIC stayed 2, so the devices were not re-opened.
  EXPECT_EQ(countLinesStartingWith(h, "Cannot operate: no EPIC found!"), 1);

  h.setTitle("Gamma");
  h.cycle();
  EXPECT_EQ(tvx::Cfg.epic, 3);
  EXPECT_EQ(tvx::Frame.installedEpicSetting, 3);
  // Gamma changes EPIC to 3, which re-opens the devices and logs the failure a second time.
  EXPECT_EQ(countLinesStartingWith(h, "Cannot operate: no EPIC found!"), 2);
}

TEST(Sections, ChoiceAndOrder) {
  struct Case {
    const char* title;
    const char* cfg;   /* nullptr: no file */
    std::vector<std::string> processed;
  };
  // Default is processed even when there is no file. All is listed only when it has keys. [ALL] is
  // matched in any case and logged as All. An aircraft section replaces Default: "172-800" beats
  // the shorter "172" and "Trainer", while "Sport" and "172-8" tie at five characters and file
  // order decides. "[trainer]" fails the case-sensitive match. All and Default never count as
  // aircraft sections, even when the title contains their names.
  const Case cases[] = {
      {"Trainer 172", nullptr, {"Default"}},
      {"Trainer 172", "", {"Default"}},
      {"Trainer 172", "[All]\r\nLog=1\r\n[Default]\r\nLog=2\r\n", {"All", "Default"}},
      {"Trainer 172", "[All]\r\n[Default]\r\nLog=2\r\n", {"Default"}},
      {"Trainer 172", "[ALL]\r\nLog=1\r\n", {"All", "Default"}},
      {"Trainer 172", "[All]\r\nLog=1\r\n[Trainer]\r\nLog=2\r\n[Default]\r\nLog=3\r\n",
       {"All", "Trainer"}},
      {"Trainer 172-800 Sport",
       "[172]\r\nLog=1\r\n[172-800]\r\nLog=2\r\n[Trainer]\r\nLog=3\r\n[Default]\r\nLog=4\r\n",
       {"172-800"}},
      {"Trainer 172-800 Sport", "[Sport]\r\nLog=1\r\n[172-8]\r\nLog=2\r\n", {"Sport"}},
      {"Trainer 172-800 Sport", "[172-8]\r\nLog=1\r\n[Sport]\r\nLog=2\r\n", {"172-8"}},
      {"Trainer 172", "[trainer]\r\nLog=1\r\n", {"Default"}},
      {"all default", "[all]\r\nLog=1\r\n[default]\r\nLog=2\r\n", {"All", "Default"}},
      {"Fly DEFAULT", "[DEFAULT]\r\nLog=1\r\n[Fly]\r\nLog=2\r\n", {"Fly"}},
  };
  for (const Case& c : cases) {
    TestHost h;
    // startWith is not used because a case may need no file at all, which writeConfig would always
    // create.
    h.cardPresent = false;
    h.setTitle(c.title);
    if (c.cfg) h.writeConfig(c.cfg);
    h.start();
    EXPECT_EQ(processedSections(h), c.processed) << (c.cfg ? c.cfg : "(no file)");
  }
}

/* The first flag reaches Sets: a first section's Sets starts from the
** bare state bits, a second one adds to what the first gave. */
TEST(Sections, FirstFlag) {
  struct Case {
    const char* cfg;
    uint32_t groups;
  };
  // "zzz" is no group word, so the result shows only where Sets started. In the first processed
  // section it starts from 0xA0000000. The empty All is not processed, so Default is still first.
  // With Log=0 in All, Default comes second and keeps the reset value 0xA0000001.
  const Case cases[] = {
      {"[Default]\r\nSets=zzz\r\n", 0xA0000000u},
      {"[All]\r\n[Default]\r\nSets=zzz\r\n", 0xA0000000u},
      {"[All]\r\nLog=0\r\n[Default]\r\nSets=zzz\r\n", 0xA0000001u},
  };
  for (const Case& c : cases) {
    TestHost h;
    startWith(h, "", c.cfg);
    EXPECT_EQ(tvx::Cfg.activeGroups, c.groups) << c.cfg;
  }
}

/* MouseScale and Mouse1 to Mouse63 go from every processed section, and
** only from those. */
TEST(Sections, ObsoleteMouseKeysAreDeleted) {
  struct Case {
    const char* title;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
  };
  const std::string cfg =
      "[All]\r\nMouse1=1\r\nLog=1\r\n"
      "[Default]\r\nMouse2=1\r\n"
      "[Trainer]\r\nMouse12=3\r\nMouseScale=2\r\nMouse63=1\r\nMouse64=1\r\nMouse0=1\r\n"
      "PanelId=4\r\n";
  // "Trainer 172" processes All and Trainer, so Default's Mouse2 stays, and Mouse0 and Mouse64 lie
  // outside 1 to 63. For "Boeing", All and Default are processed and the Trainer section is left
  // untouched.
  const Case cases[] = {
      {"Trainer 172", {"Mouse1=", "Mouse12=", "MouseScale=", "Mouse63="},
       {"[Default]\r\nMouse2=1\r\n", "Mouse64=1\r\n", "Mouse0=1\r\n", "PanelId=4\r\n",
        "Log=1\r\n"}},
      {"Boeing", {"Mouse1=", "Mouse2="},
       {"Mouse12=3\r\nMouseScale=2\r\nMouse63=1\r\nMouse64=1\r\n"}},
  };
  for (const Case& c : cases) {
    TestHost h;
    startWith(h, c.title, cfg);
    // Reads the file back after start, since the deletion is written to the file itself.
    std::string after = h.readConfig();
    for (const std::string& s : c.gone) EXPECT_EQ(after.find(s), std::string::npos) << s;
    for (const std::string& s : c.kept) EXPECT_NE(after.find(s), std::string::npos) << s;
  }
}

/* ---- the key observer -------------------------------------------------- */

struct Seen {
  std::string section, key, value;
  // verdict is 1 when keyApplied holds for the note; the test judges by the note and never by the
  // reason's wording.
  int verdict;
  bool reason;
};
// The observer is a plain function pointer with no context, so the collected keys go to this
// global.
std::vector<Seen> Observed;

void collect(const char* section, const char* key, const char* value, tvx::KeyNote note,
             const char* reason) {
  Observed.push_back({section, key, value, tvx::keyApplied(note) ? 1 : 0, reason != nullptr});
}

TEST(KeyObserver, SeesEveryPresentKeyWithItsVerdict) {
  TestHost h;
  Observed.clear();
  tvx::keyObserver = collect;
  startWith(h, "",
            "[All]\r\nLog=1\r\n"
            "[Default]\r\nEPIC=7\r\nPanelId=0\r\nGsInterceptZone=0,5\r\nMouse3=1\r\n"
            "LocInterceptZone=9\r\n");
  std::vector<std::string> got;
  for (const Seen& s : Observed) {
    got.push_back(s.section + " " + s.key + "=" + s.value + " " + std::to_string(s.verdict) +
                  (s.reason ? " why" : ""));
  }
  // Within a section, keys arrive in the reader's fixed order, and absent keys are not reported.
  // EPIC=7 is applied to its default with a reason. The obsolete Mouse3 is reported ignored with
  // an empty value. PanelId=0 is applied but not echoed. GsInterceptZone=0,5 is refused.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "All Log=1 1",
                     "Default EPIC=7 1 why",
                     "Default Mouse3= 0 why",
                     "Default PanelId=0 1 why",
                     "Default LocInterceptZone=9 1",
                     "Default GsInterceptZone=0,5 0 why",
                 }));
  // Clearing the observer keeps later tests from writing to Observed. observeKey must then do
  // nothing.
  tvx::keyObserver = nullptr;
  tvx::observeKey("Default", "Log", "1", tvx::KeyNote::Applied, nullptr);   /* no observer: nothing */
}

/* ---- damaged and huge files -------------------------------------------- */

TEST(BadInput, LongValuesAreCutAt254) {
  TestHost h;
  // A 401-character value overflows the 255-byte value buffer. readKey keeps 254 characters plus
  // the terminator, and the digits stop at the first x, so Log still reads 7.
  std::string value = "7" + std::string(400, 'x');
  startWith(h, "", "[Default]\r\nLog=" + value + "\r\n");
  EXPECT_EQ(tvx::Cfg.log, 7);
  EXPECT_TRUE(hasLine(h, "CFG: Log=" + value.substr(0, 254)));
}

TEST(BadInput, BinaryFileIsReadWithoutHarm) {
  TestHost h;
  std::string junk;
  uint32_t x = 12345;
  // A fixed-seed linear congruential generator gives the same bytes on every run. "\n[" and "]="
  // are mixed in so the junk holds section-like and key-like fragments.
  for (int i = 0; i < 20000; i++) {
    x = x * 1103515245u + 12345u;
    junk += static_cast<char>(x >> 24);
    if (i % 97 == 0) junk += "\n[";
    if (i % 89 == 0) junk += "]=";
  }
  startWith(h, "Trainer", junk);
  // initialising back at 0 shows the initialisation ran to its end despite the junk.
  EXPECT_EQ(tvx::Frame.initialising, 0);
  EXPECT_FALSE(processedSections(h).empty());
}

/* Names past the 31999-character list are not considered; the ones before
** are.  A section name too long to hand on whole is never cut to fit. */
TEST(BadInput, ManySectionsAndLongNames) {
  std::string many;
  char name[32];
  for (int i = 0; i < 5000; i++) {
    // Each entry is at most 25 characters, which fits name[32]. The 5000 nine-character names
    // alone exceed the 31999-character section list.
    snprintf(name, sizeof name, "[Sect%05d]\r\nLog=%d\r\n", i, i);
    many += name;
  }
  // 255 characters is one more than a value buffer holds. A section of this name cannot be handed
  // on whole, so it must lose to the 254-character one instead of being cut and matched.
  const std::string longTitle(255, 'S');
  struct Case {
    std::string title;
    std::string cfg;
    std::vector<std::string> processed;
  };
  const Case cases[] = {
      {"Sect00100", many, {"Sect00100"}},
      {"Sect04999", many, {"Default"}},
      {longTitle, "[" + longTitle + "]\r\nLog=1\r\n[" + longTitle.substr(1) + "]\r\nLog=2\r\n",
       {longTitle.substr(1)}},
      {"Trainer", "[" + std::string(600, 'T') + "]\r\nLog=1\r\n", {"Default"}},
  };
  for (const Case& c : cases) {
    TestHost h;
    startWith(h, c.title, c.cfg);
    EXPECT_EQ(processedSections(h), c.processed) << c.title.substr(0, 20);
  }
}

}  // namespace
