/*
** check_test.cpp: the configuration check, run on configuration files of
** the tests' own.
**
** The check is driven through its command (checkMain) with the report
** written to a temporary file; the tests read the report as a person
** would: the verdict word and the explanation of each key, the section
** lines, the lists of settings, numbers driven and assignments, the
** result line and the exit status.  One test runs the built program to
** see the exit status the shell sees.
*/
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tests/testkit.h"
#include "tools/check/check.h"

namespace {

using tvxtest::TestHost;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string readBack(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

Outcome check(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = tvxcheck::checkMain(args, out, err);
  Outcome r{status, readBack(out), readBack(err)};
  std::fclose(out);
  std::fclose(err);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

/* One row of the report: its first word (a verdict, "PH", ...) and the
** rest with its wrapped continuation lines joined, blanks collapsed. */
struct Entry {
  std::string label;
  std::string text;
};

std::string collapse(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<Entry> entries(const std::string& report) {
  std::vector<Entry> out;
  bool inRow = false;
  for (const std::string& l : lines(report)) {
    size_t first = l.find_first_not_of(' ');
    if (first == std::string::npos || first == 0) {   /* blank or heading */
      inRow = false;
    } else if (first == 2) {
      std::string body = collapse(l.substr(2));
      size_t blank = body.find(' ');
      out.push_back({body.substr(0, blank), blank == std::string::npos ? "" : body.substr(blank + 1)});
      inRow = true;
    } else if (inRow) {
      out.back().text += " " + collapse(l.substr(first));
    } else {
      out.push_back({"", collapse(l.substr(first))});   /* text under a heading */
      inRow = true;
    }
  }
  return out;
}

/* The rows whose text begins with head (a key=value, a name). */
std::vector<Entry> rowsFor(const std::vector<Entry>& all, const std::string& head) {
  std::vector<Entry> out;
  for (const Entry& e : all) {
    if (e.text.rfind(head, 0) == 0) out.push_back(e);
  }
  return out;
}


std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* ---- a configuration with deliberate mistakes ------------------------------ */

const char kTitle[] = "Trainer 172 Sport";

const char kMistakes[] =
    "; trainer cockpit\r\n"
    "[All]\r\n"
    "EPIC=ALL\r\n"
    "Log=1\r\n"
    "Sets=MCP NAV GPSX\r\n"
    "AIRSPEED=0\r\n"
    "AIRSPED=1\r\n"
    "Mouse12=3\r\n"
    "NOTE=This cockpit was wired by the club in the winter of 2009: ask before changing it\r\n"
    "[Trainer]\r\n"
    "EPIC=2\r\n"
    "[Trainer 172]\r\n"
    "Sets=CP FUEL\r\n"
    "LogVMCP=yes\r\n"
    "STROBE_FLASH=1\r\n"
    "VERTICAL_SPEED=scale 100,400,0\r\n"
    "FLAPS_SET=Q1\r\n"
    "GEAR_SET=Y16\r\n"
    "KOVREL_WRITE_3=Z3,5,3BC0\r\n"
    "KOVREL_READ_7=45,2,12345\r\n"
    "KOVREL_READ_64=45,2,0BC8\r\n"
    "MCP_IAS_VAR=3\r\n"
    "GsInterceptZone=0,90\r\n"
    "PanelId=\r\n"
    "Log=2\r\n"
    "Log=3\r\n"
    "[trainer 172 sport]\r\n"
    "Log=4\r\n";

struct Expected {
  const char* head;     /* key=value as the report shows it */
  const char* label;
  const char* phrase;   /* part of the explanation */
};

/* Each mistake, the verdict it gets and the words that explain it. */
const Expected kMistakeRows[] = {
    {"Sets=MCP NAV GPSX", "warning", "not group words, skipped: GPSX"},
    {"AIRSPED=1", "ignored", "did you mean AIRSPEED?"},
    {"Mouse12=3", "ignored", "obsolete key, the module deletes it"},
    {"NOTE=This cockpit", "ignored", "unknown key"},
    {"Sets=CP FUEL", "warning", "does not reach AIRSPEED, switched off for good by [All] AIRSPEED=0"},
    {"LogVMCP=yes", "warning", "not a number and reads as 0"},
    {"STROBE_FLASH=1", "ignored", "no value definition"},
    {"VERTICAL_SPEED=scale 100,400,0", "warning", "range rejected"},
    {"FLAPS_SET=Q1", "ignored", "axis letter"},
    {"GEAR_SET=Y16", "ignored", "above 15"},
    {"KOVREL_WRITE_3=Z3,5,3BC0", "ignored", "size"},
    {"KOVREL_READ_7=45,2,12345", "ignored", "0x10000"},
    {"KOVREL_READ_64=45,2,0BC8", "ignored", "KOVREL_READ_0 to KOVREL_READ_63"},
    {"MCP_IAS_VAR=3", "ignored", "axis number"},
    {"GsInterceptZone=0,90", "ignored", "below 1"},
    {"PanelId=", "ignored", "empty value"},
    {"Log=3", "ignored", "repeated key"},
    {"[trainer 172 sport]", "warning", "never processed for this title"},
};

/* The nearest known name within two edits (and within a third of the
** name's length) is suggested; of equally near names the first in sorted
** order; nothing when none is that near. */
TEST(ConfigCheck, SuggestsTheNearestKnownName) {
  struct Case {
    const char* key;
    const char* suggestion;   /* nullptr: none */
  } cases[] = {
      {"AIRSPED", "AIRSPEED"},          /* a letter left out */
      {"AIRSSPEED", "AIRSPEED"},        /* one too many */
      {"AIRSPEAD", "AIRSPEED"},         /* one replaced */
      {"AIRPSEED", "AIRSPEED"},         /* two neighbours swapped: one edit */
      {"RESNED", "RESEND"},             /* the same, where two edits are too many */
      {"LOGBUTTON", "LOGBUTTONS"},      /* settings too, in upper case */
      {"PLANE_ALTITUDEXX", "PLANE_ALTITUDE"},
      {"AIRSXXXED", nullptr},           /* three edits */
      {"LOX", nullptr},                 /* too short for any edit to count */
      {"UNKNOWN_KEY_0001234", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TestHost h;
    h.writeConfig(std::string("[Default]\r\n") + c.key + "=1\r\n");
    Outcome r = check({h.configPath(), kTitle});
    std::vector<Entry> rows = rowsFor(entries(r.out), std::string(c.key) + "=1");
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_NE(rows[0].text.find("unknown key"), std::string::npos) << rows[0].text;
    if (c.suggestion) {
      EXPECT_NE(rows[0].text.find(std::string("did you mean ") + c.suggestion + "?"), std::string::npos)
          << rows[0].text;
    } else {
      EXPECT_EQ(rows[0].text.find("did you mean"), std::string::npos) << rows[0].text;
    }
  }
}

TEST(ConfigCheck, ExplainsEachMistakeOnItsOwnRowAndExitsOne) {
  TestHost h;
  h.writeConfig(kMistakes);
  Outcome r = check({h.configPath(), kTitle});
  EXPECT_EQ(r.status, tvxcheck::kExitIgnored);
  std::vector<Entry> all = entries(r.out);
  for (const Expected& e : kMistakeRows) {
    std::vector<Entry> rows = rowsFor(all, e.head);
    ASSERT_EQ(rows.size(), 1u) << e.head << "\n" << r.out;
    EXPECT_EQ(rows[0].label, e.label) << e.head;
    EXPECT_NE(rows[0].text.find(e.phrase), std::string::npos) << rows[0].text;
  }
  /* Nothing else counts as a problem, and the total says so. */
  size_t problems = 0;
  for (const Entry& e : all) problems += (e.label == "warning" || e.label == "ignored");
  EXPECT_EQ(problems, sizeof kMistakeRows / sizeof kMistakeRows[0]) << r.out;
  EXPECT_NE(r.out.find("Result: 18 problems"), std::string::npos) << r.out;
  /* What worked is still explained. */
  for (const Expected& e : {Expected{"EPIC=ALL", "ok", "all EPIC devices"},
                            Expected{"AIRSPEED=0", "ok", "switched off for good (PH 10"},
                            Expected{"Log=1", "note", "replaced by [Trainer 172]"},
                            Expected{"Log=2", "ok", "log level 2"}}) {
    std::vector<Entry> rows = rowsFor(all, e.head);
    ASSERT_EQ(rows.size(), 1u) << e.head;
    EXPECT_EQ(rows[0].label, e.label) << e.head;
    EXPECT_NE(rows[0].text.find(e.phrase), std::string::npos) << rows[0].text;
  }
}

/* A configuration of the one key c.head in [Default]: its row must have
** c's verdict and phrase, and the exit status must follow the verdict.
** Returns the row. */
Entry expectOneKey(const Expected& c) {
  TestHost h;
  h.writeConfig(std::string("[Default]\r\n") + c.head + "\r\n");
  Outcome r = check({h.configPath(), kTitle});
  std::vector<Entry> rows = rowsFor(entries(r.out), c.head);
  EXPECT_FALSE(rows.empty()) << r.out;
  if (rows.empty()) return {};
  EXPECT_EQ(rows[0].label, c.label) << rows[0].text;
  EXPECT_NE(rows[0].text.find(c.phrase), std::string::npos) << rows[0].text;
  bool problem = std::string(c.label) == "warning" || std::string(c.label) == "ignored";
  EXPECT_EQ(r.status, problem ? tvxcheck::kExitIgnored : tvxcheck::kExitClean);
  return rows[0];
}

/* A scale the module does not use leaves the variable on: the key is
** "ignored" for its scale, and the configuration is not clean; a scale
** used only in part is a warning; one used whole is ok. */
TEST(ConfigCheck, JudgesEachScaleByWhatTheModuleUsesOfIt) {
  const Expected cases[] = {
      {"AIRSPEED=scale *0", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale /0", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale /abc", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale *", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale x", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale 5", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale 0,0,0", "ignored", "the scale is ignored"},
      {"AIRSPEED=scale *99999999999", "warning", "beyond the 32-bit range"},
      {"AIRSPEED=scale 99999999999,0,10", "warning", "beyond the 32-bit range"},
      {"AIRSPEED=scale *-3", "warning", "sign is dropped"},
      {"AIRSPEED=scale *3,x", "warning", "that part is not read"},
      {"AIRSPEED=scale 100,400,0", "warning", "range rejected"},
      {"AIRSPEED=scale *3", "ok", "times 3"},
      {"AIRSPEED=scale *2147483647", "ok", "times 2147483647"},
      {"AIRSPEED=scale *0,/5", "ok", "no factor, divided by 5"},
      {"AIRSPEED=scale /-2", "ok", "divided by -2"},
      {"AIRSPEED=scale 10,0,400", "ok", "0..399 mapped to 0..9"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.head);
    Entry row = expectOneKey(c);
    EXPECT_NE(row.text.find("on by its own key"), std::string::npos) << row.text;
  }
}

/* Where the module quietly takes less than was written: text after a
** number, a number beyond the 32-bit range, an engine word that a later
** one replaces, a button number past the last button.  Each is a warning;
** where nothing is lost the key stays ok.  What a setting's value does is
** said in full. */
TEST(ConfigCheck, WarnsWhereTheModuleTakesLessThanWritten) {
  const Expected cases[] = {
      {"Log=2x", "warning", "reads as 2: \"x\" is not read; log level 2"},
      {"AIRSPEED=1x", "warning", "reads as 1: \"x\" is not read; on by its own key"},
      {"RESEND=37,1x", "warning", "reads as 37,1: \"x\" is not read"},
      {"NavInterceptRadial=4.5,6.5", "warning",
       "reads as 4,6: \".5\" and \".5\" are not read; thresholds 4 (while off) and 6"},
      {"PanelId=99999999999", "warning",
       "99999999999 is too big and counts as 2147483647, the largest number the module "
       "reads; panel id 2147483647 sent to the card"},
      {"Log=-99999999999", "warning", "-99999999999 is too small and counts as -2147483648"},
      {"Sets=CP 1PROP 1JET", "warning",
       "1PROP is dropped: of the engine words only the last, 1JET, counts; groups on now: CP 1JET"},
      {"Sets=2PROP NAV 1JET 4JET", "warning",
       "2PROP and 1JET are dropped: of the engine words only the last, 4JET, counts"},
      {"RESEND=600", "warning",
       "button numbers are 0 to 511, 32 for each of the 16 joysticks (511 is joystick 15 "
       "button 31); 600 is above 511, and the module counts round from 0 again to 88; "
       "joystick 2 button 24 (88), on press"},
      {"RESEND=-5", "warning",
       "-5 is below 0, and the module counts back round from 511 to 507; joystick 15 button 27"},
      /* Nothing lost. */
      {"Sets=1JET 2JET", "ok", "groups on now: 2JET"},   /* 2JET holds 1JET */
      {"Sets=1PROP ALL", "ok", "groups on now: ALL"},
      {"LogVMCP=99999999999", "ok", "VMCP log lines on"},
      {"RESEND=37,1", "ok", "joystick 1 button 5 (37), on release"},
      {"Log=2", "ok", "log level 2"},
      {"KOVREL_WRITE_3=Z3,-2,3BC0", "ok",
       "writes 2 bytes to offset 0x3BC0, a position above 32767 written as a negative number"},
      {"MaxScanFrequency=-1", "note",
       "every value is read in every cycle: the read periods have no effect"},
      {"MaxScanFrequency=1", "ok", "every value is read in every cycle"},
      {"MaxScanFrequency=5", "ok",
       "each value is read at its own read period, or every 5 cycles where that is sooner"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.head);
    expectOneKey(c);
  }
}

TEST(ConfigCheck, ReportFitsEightyColumnsWithoutColour) {
  TestHost h;
  h.writeConfig(kMistakes);
  Outcome r = check({h.configPath(), kTitle});
  for (const std::string& l : lines(r.out)) {
    EXPECT_LE(l.size(), 80u) << l;
    EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
  }
}

TEST(ConfigCheck, QuietShowsOnlyTheProblems) {
  TestHost h;
  h.writeConfig(kMistakes);
  Outcome full = check({h.configPath(), kTitle});
  Outcome quiet = check({"--quiet", h.configPath(), kTitle});
  EXPECT_EQ(quiet.status, full.status);
  std::vector<Entry> all = entries(quiet.out);
  EXPECT_EQ(all.size(), sizeof kMistakeRows / sizeof kMistakeRows[0]) << quiet.out;
  for (const Entry& e : all) EXPECT_TRUE(e.label == "warning" || e.label == "ignored") << e.text;
  EXPECT_EQ(quiet.out.find("Resulting settings"), std::string::npos);
  EXPECT_NE(quiet.out.find("Result: 18 problems"), std::string::npos);
}

/* ---- a clean configuration ------------------------------------------------- */

const char kClean[] =
    "[All]\n"
    "EPIC=ALL\n"
    "Log=1\n"
    "Sets=MCP NAV\n"
    "[Trainer 172]\n"
    "Sets=CP\n"
    "AIRSPEED=1\n"
    "VERTICAL_SPEED=scale 100,0,400\n"
    "FLAPS_SET=Z0\n"
    "KOVREL_WRITE_3=Z3,D2,3BC0\n"
    "RESEND=37\n"
    "MCP_IAS_VAR=1,2\n"
    "KOVREL_READ_7=99,-2,0BC8\n"
    "LocInterceptZone=80,200\n";

TEST(ConfigCheck, CleanConfigurationExitsZeroAndListsWhatItDrives) {
  TestHost h;
  h.writeConfig(kClean);
  Outcome r = check({h.configPath(), kTitle});
  EXPECT_EQ(r.status, tvxcheck::kExitClean) << r.out;
  EXPECT_NE(r.out.find("Result: clean"), std::string::npos);
  EXPECT_NE(r.out.find("Groups switched on\n    CP MCP NAV\n"), std::string::npos) << r.out;
  std::vector<Entry> all = entries(r.out);
  for (const Entry& e : all) EXPECT_TRUE(e.label != "warning" && e.label != "ignored") << e.text;
  /* Rows of the lists: settings, numbers driven, assignments. */
  const Expected kRows[] = {
      {"[Trainer 172]", "read", "longest section name"},
      {"[All]", "read", "present and not empty"},
      {"CP MCP NAV", "", ""},
      {"LocInterceptZone 80, 200", "", "LOC_INTERCEPT_OK"},
      {"EPIC -1", "", "all EPIC devices"},
      {"10 AIRSPEED", "PH", "whole number, own key"},
      {"12 PLANE_HEADING_DEGREES_MAGNETIC", "PH", "direction, CP"},
      {"150 VMCP Windshear", "QP", "flag, MCP; Varnel MCP panel lamp"},
      {"11 VERTICAL_SPEED", "PH", "scale: 0..399 mapped to 0..99"},
      {"18 AUTOPILOT_ACTIVE", "QP", "MCP"},
      {"FLAPS_SET", "", "joystick 0 axis Z: its position goes to the simulator as FLAPS_SET"},
      {"KOVREL_WRITE_3", "", "joystick 3 axis Z, writes a double divided by 2 to offset 0x3BC0"},
      {"RESEND", "", "joystick 1 button 5 (37), on press"},
      {"MCP_IAS_VAR", "", "joystick 1 axis Y"},
      {"KOVREL_READ_7", "", "offset 0x0BC8, 2-byte signed integer, to PH 99"},
  };
  for (const Expected& e : kRows) {
    bool found = false;
    for (const Entry& row : all) {
      /* Unlabelled rows start with their name, which reads as the label. */
      std::string whole = collapse(row.label + " " + row.text);
      std::string want = e.label[0] ? std::string(e.label) + " " + e.head : e.head;
      if (whole.rfind(want, 0) == 0 && whole.find(e.phrase) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << e.head << " / " << e.phrase << "\n" << r.out;
  }
  std::string flat = r.out;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_NE(collapse(flat).find("The VMCP rows are the lamps and displays of a Varnel MCP panel: only "
                                  "the host's data sets them, and only in Varnel MCP mode. Varnel MCP "
                                  "mode is not configured (VMCP), so they keep what they first showed: "
                                  "the lamps stay off."),
            std::string::npos)
      << r.out;
  /* Records not named by any active group stay off the list. */
  EXPECT_EQ(r.out.find("ENGINE1_N1_RPM"), std::string::npos);
}

TEST(ConfigCheck, NamesOutputsThatShareANumber) {
  TestHost h;
  /* The propeller group's engine-1 RPM and the jet N1 both drive PH 100. */
  h.writeConfig("[Default]\nSets=2PROP\nENGINE1_N1_RPM=1\n");
  Outcome r = check({h.configPath(), kTitle});
  EXPECT_EQ(r.status, tvxcheck::kExitIgnored);
  std::vector<Entry> all = entries(r.out);
  const Expected kRows[] = {
      {"100 ENGINE1_N1_RPM", "PH", "own key; shares the number with ENGINE1_RPM"},
      {"100 ENGINE1_RPM", "PH", "2PROP; shares the number with ENGINE1_N1_RPM"},
      {"PH 100", "warning", "ENGINE1_N1_RPM (own key) and ENGINE1_RPM both send to it"},
  };
  for (const Expected& e : kRows) {
    std::vector<Entry> rows = rowsFor(all, e.head);
    ASSERT_EQ(rows.size(), 1u) << e.head << "\n" << r.out;
    EXPECT_EQ(rows[0].label, e.label);
    EXPECT_NE(rows[0].text.find(e.phrase), std::string::npos) << rows[0].text;
  }
}

/* Two keys of the user on one output or one input clash in a flight; rows
** of the table that share a number by design, chosen by group words, do
** not. */
TEST(ConfigCheck, ReportsOutputsAndInputsTiedTwice) {
  struct Case {
    const char* cfg;
    const char* head;     /* the conflict row, "" for none */
    const char* phrase;
  };
  const Case cases[] = {
      {"[All]\nAIRSPEED=1\nKOVREL_READ_1=10,2,0BC8\n", "PH 10", "AIRSPEED (own key) and KOVREL_READ_1 both"},
      {"[All]\nKOVREL_READ_1=45,2,0BC8\nKOVREL_READ_2=45,-2,0BCA\n", "PH 45", "KOVREL_READ_1 and KOVREL_READ_2 both"},
      {"[All]\nRESEND=3\nMCP_SPDBTN=3\n", "joystick 0 button 3 (3)", "RESEND and MCP_SPDBTN both act on it"},
      {"[All]\nRESEND=35\nMCP_SPDBTN=35,2\n", "joystick 1 button 3 (35)", "RESEND and MCP_SPDBTN both"},
      {"[All]\nFLAPS_SET=Z0\nGEAR_SET=Z0\n", "joystick 0 axis Z", "FLAPS_SET and GEAR_SET both follow it"},
      {"[All]\nFLAPS_SET=Z0\nMCP_IAS_VAR=0,4\n", "joystick 0 axis Z", "FLAPS_SET and MCP_IAS_VAR both"},
      {"[All]\nSets=ALL\n", "", ""},
      {"[All]\nRESEND=3\nMCP_SPDBTN=3,1\n", "", ""},
      {"[All]\nFLAPS_SET=Z0\nGEAR_SET=Z1\n", "", ""},
  };
  for (const Case& c : cases) {
    TestHost h;
    h.writeConfig(c.cfg);
    Outcome r = check({h.configPath(), kTitle});
    size_t conflicts = r.out.find("\nConflicts\n");
    if (!*c.head) {
      EXPECT_EQ(conflicts, std::string::npos) << c.cfg << "\n" << r.out;
      EXPECT_EQ(r.status, tvxcheck::kExitClean) << c.cfg << "\n" << r.out;
      continue;
    }
    ASSERT_NE(conflicts, std::string::npos) << c.cfg << "\n" << r.out;
    std::vector<Entry> rows = rowsFor(entries(r.out.substr(conflicts)), std::string(c.head) + " ");
    ASSERT_FALSE(rows.empty()) << c.cfg << "\n" << r.out;
    EXPECT_EQ(rows[0].label, "warning");
    EXPECT_NE(rows[0].text.find(c.phrase), std::string::npos) << rows[0].text;
    EXPECT_EQ(r.status, tvxcheck::kExitIgnored) << c.cfg;
    EXPECT_NE(check({"--quiet", h.configPath(), kTitle}).out.find("Conflicts"), std::string::npos);
  }
}

/* ---- the sections ------------------------------------------------------------ */

const char kSections[] =
    "[All]\nLog=1\n"
    "[172]\nLog=2\n"
    "[172-800]\nLog=3\n"
    "[Trainer]\nLog=4\n"
    "[Default]\nLog=5\n"
    "[sport]\nLog=6\n";

TEST(ConfigCheck, SaysWhichSectionsAreReadAndWhyOthersAreNot) {
  struct Case {
    const char* title;
    const char* section;
    const char* label;
    const char* phrase;
  };
  const Case cases[] = {
      {"Trainer 172-800 Sport", "[All]", "read", "present and not empty"},
      {"Trainer 172-800 Sport", "[172-800]", "read", "longest"},
      {"Trainer 172-800 Sport", "[172]", "skipped", "[172-800] is longer"},
      {"Trainer 172-800 Sport", "[Trainer]", "skipped", "[172-800] is as long and comes first"},
      {"Trainer 172-800 Sport", "[Default]", "skipped", "[172-800] matched"},
      {"Trainer 172-800 Sport", "[sport]", "skipped", "letter case"},
      {"Cessna", "[Default]", "read", "no aircraft section matched"},
      {"Cessna", "[172]", "skipped", "not part of the title"},
  };
  for (const Case& c : cases) {
    TestHost h;
    h.writeConfig(kSections);
    Outcome r = check({h.configPath(), c.title});
    std::vector<Entry> rows = rowsFor(entries(r.out), std::string(c.section) + " ");
    ASSERT_EQ(rows.size(), 1u) << c.title << " " << c.section << "\n" << r.out;
    EXPECT_EQ(rows[0].label, c.label) << c.title << " " << c.section;
    EXPECT_NE(rows[0].text.find(c.phrase), std::string::npos) << rows[0].text;
  }
  /* Keys of a section that is not read are not listed. */
  TestHost h;
  h.writeConfig(kSections);
  Outcome r = check({h.configPath(), "Trainer 172-800 Sport"});
  EXPECT_NE(r.out.find("Keys of [172-800]"), std::string::npos);
  EXPECT_EQ(r.out.find("Keys of [172]"), std::string::npos);
  EXPECT_EQ(r.out.find("Keys of [Default]"), std::string::npos);
}

/* A section that was meant for the aircraft but can never be chosen, and
** a file that is not what the module can read, are problems even in quiet
** mode. */
TEST(ConfigCheck, FlagsSectionsThatCanNeverBeChosenAndFilesThatAreNotText) {
  struct Case {
    std::string cfg;
    const char* title;
    const char* head;
    const char* label;
    const char* phrase;
    int status;
  };
  std::string many;
  for (int i = 0; i < 5000; i++) many += "[Sect" + std::to_string(10000 + i) + "]\nLog=1\n";
  const Case cases[] = {
      {"[cessna 172]\nLog=1\n[Piper]\nLog=2\n", "Cessna 172 Skyhawk", "[cessna 172]", "warning",
       "never processed for this title: part of the title only if letter case is ignored", 1},
      {"[cessna 172]\nLog=1\n", "Cessna 172 Skyhawk", "[Default]", "warning", "--title-from-log", 1},
      {"[Cessna172]\nLog=1\n[Cessna]\nLog=2\n", "Cessna 172 Skyhawk", "[Cessna172]", "warning",
       "only if blanks are ignored", 1},
      {"[Cessna]\nLog=2\n[172 skyhawk]\nLog=1\n", "Cessna 172 Skyhawk", "[172 skyhawk]", "warning",
       "letter case", 1},
      {"[Cessna 172 Sky]\nLog=2\n[skyhawk]\nLog=1\n", "Cessna 172 Skyhawk", "[skyhawk]", "skipped",
       "not processed: part of the title only if letter case", 0},
      {"[All]\nLog=1\n", "Cessna", "[Default]", "absent", "nothing beyond [All] applies", 0},
      {many, "Sect14999", "[Sect14999]", "warning", "never seen by the module", 1},
      {"", "Cessna", "", "warning", "the file is empty", 1},
      {" \r\n\r\n", "Cessna", "", "warning", "the file is empty", 1},
      {std::string("\xFF\xFE[\0A\0l\0l\0]\0\r\0\n\0", 14), "Cessna", "", "warning", "UTF-16", 1},
      {std::string("[\0A\0l\0l\0]\0\r\0\n\0L\0o\0g\0", 18), "Cessna", "", "warning", "UTF-16", 1},
      {std::string("[All]\nLog=1\n\x1b[2J\0\x01\x02=\x07\n", 21), "Cessna", "", "warning", "not text", 1},
  };
  for (const Case& c : cases) {
    TestHost h;
    h.writeConfig(c.cfg);
    for (bool quiet : {false, true}) {
      if (quiet && c.status == 0) continue;
      std::vector<std::string> args = {h.configPath(), c.title};
      if (quiet) args.insert(args.begin(), "--quiet");
      Outcome r = check(args);
      std::vector<Entry> rows = rowsFor(entries(r.out), *c.head ? std::string(c.head) + " " : "");
      bool found = false;
      for (const Entry& e : rows) found = found || (e.label == c.label && e.text.find(c.phrase) != std::string::npos);
      EXPECT_TRUE(found) << c.head << " " << c.phrase << "\n" << r.out;
      EXPECT_EQ(r.status, c.status) << c.head << " " << c.phrase;
      /* Control bytes of the file never reach the terminal. */
      bool clean = true;
      for (char b : r.out) clean = clean && !((b >= 0 && b < 0x20 && b != '\n') || b == 0x7F);
      EXPECT_TRUE(clean) << c.phrase;
    }
  }
}

TEST(ConfigCheck, ClassifiesTheKindOfFile) {
  using tvxcheck::FileKind;
  const std::pair<std::string, FileKind> cases[] = {
      {"[All]\r\nLog=1\r\n", FileKind::Text},
      {"\xEF\xBB\xBF[All]\nLog=1\n", FileKind::Text},
      {"[All]\nNOTE=caf\xE9\t\x1A\n", FileKind::Text},
      {"", FileKind::Empty},
      {"\n \t\r\n", FileKind::Empty},
      {std::string("\xFE\xFF\0[\0A", 6), FileKind::Utf16},
      {std::string("[\0A\0]\0", 6), FileKind::Utf16},
      {std::string("[All]\n\0", 7), FileKind::Binary},
      {"\x01\x02\x03\x04[All]\nLog=1\n", FileKind::Binary},
  };
  for (const auto& [bytes, kind] : cases) {
    EXPECT_EQ(static_cast<int>(tvxcheck::fileKindOf(bytes)), static_cast<int>(kind)) << bytes;
  }
  EXPECT_EQ(tvxcheck::printable(std::string("a\x1b[0m\0\x7F\xE9", 8)), "a\\x1B[0m\\x00\\x7F\xE9");
}

/* The title the module saw, taken from its log; every section checked as
** the aircraft it names. */
TEST(ConfigCheck, TakesTheTitleFromTheLogOrChecksEverySection) {
  TestHost h;
  h.writeConfig("[Cessna 172]\nLog=1\n[Piper Cub]\nAIRSPED=1\n");
  const std::string log = h.dir + "/TARVEX5.log";
  std::ofstream(log, std::ios::binary)
      << "\r\nCFG: Current aircraft = \"Piper Cub \"Yellow\"\"\r\nCFG: Reading x\r\n"
      << "\r\nCFG: Current aircraft = \"Cessna 172 \"Skyhawk\"\"\r\nCFG: Reading x\r\n";
  Outcome r = check({"--title-from-log", log, h.configPath()});
  EXPECT_NE(r.out.find("Aircraft title \"Cessna 172 \"Skyhawk\"\""), std::string::npos) << r.out;
  EXPECT_EQ(r.status, tvxcheck::kExitClean) << r.out;

  std::ofstream(log, std::ios::binary) << "\r\nSYS: nothing else\r\n";
  r = check({"--title-from-log", log, h.configPath()});
  EXPECT_EQ(r.status, tvxcheck::kExitUsage);
  EXPECT_NE(r.err.find("names no aircraft"), std::string::npos) << r.err;
  r = check({"--title-from-log", h.dir + "/none.log", h.configPath()});
  EXPECT_EQ(r.status, tvxcheck::kExitUsage);
  EXPECT_NE(r.err.find("cannot open the log file"), std::string::npos) << r.err;

  r = check({"--all-sections", h.configPath()});
  EXPECT_EQ(r.status, tvxcheck::kExitIgnored);
  EXPECT_NE(r.out.find("Aircraft title \"Cessna 172\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Aircraft title \"Piper Cub\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("All sections: 1 of 2 aircraft titles checked has problems."), std::string::npos)
      << r.out;
  EXPECT_EQ(check({"--all-sections", h.configPath(), "Piper"}).status, tvxcheck::kExitUsage);
}

/* ---- the user's file ---------------------------------------------------------- */

TEST(ConfigCheck, LeavesTheFileAsItWasWhereTheModuleWouldDeleteKeys) {
  TestHost h;
  const std::string cfg =
      "[All]\r\nMouse1=2\r\nMouseScale=3\r\nLog=1\r\n"
      "[Default]\r\nMouse63=1\r\n"
      "[Other]\r\nMouse5=1\r\n";
  h.writeConfig(cfg);
  Outcome r = check({h.configPath(), "Cessna"});
  EXPECT_EQ(fileBytes(h.configPath()), cfg);
  std::vector<Entry> all = entries(r.out);
  for (const char* head : {"Mouse1=2", "MouseScale=3", "Mouse63=1"}) {
    std::vector<Entry> rows = rowsFor(all, head);
    ASSERT_EQ(rows.size(), 1u) << head;
    EXPECT_EQ(rows[0].text, std::string(head) + " obsolete key, the module deletes it");
  }
  EXPECT_EQ(r.status, tvxcheck::kExitIgnored);
  /* The module itself does delete them: the file was worth protecting. */
  h.cardPresent = false;
  h.start();
  EXPECT_EQ(h.readConfig(), "[All]\r\nLog=1\r\n[Default]\r\n[Other]\r\nMouse5=1\r\n");
}

/* ---- bad command lines and files ------------------------------------------------ */

/* What lies at the log's name decides whether the module writes a log:
** a link or a folder there means none, and the report says so. */
TEST(ConfigCheck, NamesWhatKeepsTheModuleFromALog) {
  struct Case {
    const char* what;
    void (*place)(const std::string& log);
    const char* note;     /* "" for none */
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, ""},
      {"a plain file", [](const std::string& log) { std::ofstream(log) << "old\n"; }, ""},
      {"a link", [](const std::string& log) { ASSERT_EQ(symlink("TARVEX5.cfg", log.c_str()), 0); },
       "is a link:"},
      {"a folder", [](const std::string& log) { ASSERT_EQ(mkdir(log.c_str(), 0755), 0); },
       "is not a regular file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.writeConfig(kClean);
    c.place(h.logPath());
    Outcome r = check({h.configPath(), kTitle});
    if (c.note[0]) {
      EXPECT_NE(r.out.find(c.note), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("no log"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out.find("Log\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.status, tvxcheck::kExitClean) << r.out;
    }
  }
}

TEST(ConfigCheck, UsageErrorsAndUnreadableFilesExitTwoWithAMessage) {
  TestHost h;
  const std::string missing = h.dir + "/no-such.cfg";
  /* A pipe would never answer a reader: refused before it is opened. */
  const std::string fifo = h.dir + "/pipe.cfg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  /* A file the module would not read at all (a sparse one). */
  const std::string huge = h.dir + "/huge.cfg";
  std::ofstream(huge) << "[All]\nLog=1\n";
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(tvx::kConfigSizeLimit) + 1), 0);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{missing, kTitle}, "cannot open the configuration file"},
      {{h.dir, kTitle}, "it is a folder"},
      {{fifo, kTitle}, "it is not a regular file"},
      {{huge, kTitle}, "is larger than 16 MB: the module does not read it"},
      {{}, "usage:"},
      {{missing}, "usage:"},
      {{missing, kTitle, "extra"}, "usage:"},
      {{"--colours", missing, kTitle}, "unknown option --colours"},
      {{std::string(300, 'a'), kTitle}, "cannot open"},
  };
  for (const Case& c : cases) {
    Outcome r = check(c.args);
    EXPECT_EQ(r.status, tvxcheck::kExitUsage) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.message;
  }
  /* The path is named so that a mistyped one can be seen. */
  EXPECT_NE(check({missing, kTitle}).err.find("\"" + missing + "\""), std::string::npos);
  /* A path the module could not hold is refused rather than cut. */
  std::string deep = h.dir;
  while (deep.size() < 300) deep += "/folder";
  std::string command = "mkdir -p " + deep;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ofstream(deep + "/TARVEX5.cfg") << "[All]\nLog=1\n";
  Outcome r = check({deep + "/TARVEX5.cfg", kTitle});
  EXPECT_EQ(r.status, tvxcheck::kExitUsage);
  EXPECT_NE(r.err.find("longer than the module's 255 characters"), std::string::npos) << r.err;
}

TEST(ConfigCheck, ProgramExitStatusReachesTheShell) {
  const char* bin = std::getenv("TARVEX_BIN");
  ASSERT_NE(bin, nullptr);
  TestHost h;
  h.writeConfig(kClean);
  struct Case {
    std::string file;
    int status;
  };
  const Case cases[] = {
      {h.configPath(), tvxcheck::kExitClean},
      {h.dir + "/no-such.cfg", tvxcheck::kExitUsage},
  };
  for (const Case& c : cases) {
    std::string command = std::string(bin) + "/tarvex-check '" + c.file + "' '" + kTitle + "' >/dev/null 2>&1";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << command;
  }
  h.writeConfig(kMistakes);
  std::string command = std::string(bin) + "/tarvex-check '" + h.configPath() + "' '" + kTitle + "' >/dev/null 2>&1";
  int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), tvxcheck::kExitIgnored);
}

}  // namespace
