/*
** scenario_test.cpp: the emulated host's scenario parser.
**
** Good lines are checked for the step they make (the bytes that will reach
** the host's areas, the simulator or the card); bad lines for a refusal that
** names what is wrong.  Names resolve through a small fake catalogue so that
** the parser is tested on its own.
*/
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "emu/host/scenario.h"
#include "host/layout.h"

namespace {

using tvxhost::CardChoice;
using tvxhost::Op;
using tvxhost::Scenario;
using tvxhost::Step;

// The lookup ignores letter case and knows only two names; any other name gives -1, which the
// parser reports as an unknown simulator variable.
int32_t fakeLookup(const char* name) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "PLANE_ALTITUDE") return 73;
  if (n == "COM_FREQUENCY") return 23;
  return -1;
}

// The fixed file name "s.txt" is the one every error message must start with, as "s.txt:<line>:".
bool parse(const std::string& text, Scenario& s, std::string& error) {
  return tvxhost::parseScenario(text, "s.txt", fakeLookup, s, error);
}

/* The one step a single line makes. */
Step stepOf(const std::string& line) {
  // If the line made no step, an empty Step is returned, so the checks that follow fail instead of
  // reading past the vector.
  Scenario s;
  std::string error;
  EXPECT_TRUE(parse(line, s, error)) << error;
  EXPECT_EQ(s.steps.size(), 1u) << line;
  return s.steps.empty() ? Step{} : s.steps[0];
}

// Writes upper-case hex bytes with one space between them: {0x45, 0x23} gives "45 23", and zero
// bytes give "". b has 4 bytes, room for " XX" plus its NUL.
std::string hexOf(const uint8_t* data, uint32_t n) {
  std::string out;
  char b[4];
  for (uint32_t i = 0; i < n; i++) {
    std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", data[i]);
    out += b;
  }
  return out;
}

// The bytes the step must carry for a double, in host byte order, so the case table never spells
// them out by hand.
std::string doubleBytes(double d) {
  uint8_t b[8];
  std::memcpy(b, &d, 8);
  return hexOf(b, 8);
}

std::string floatBytes(float f) {
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  return hexOf(b, 4);
}

// Shows the expected step for one line: its op, the three numbers a, b and c, its data as hexOf
// text, and its text.
struct GoodLine {
  const char* line;
  Op op;
  uint32_t a, b, c;
  std::string bytes; /* the step's data, "" when it has none */
  const char* text;
};

TEST(ScenarioParser, GoodLinesMakeTheirSteps) {
  // Some worked values: "offset 3364 1" is a word by default, giving "01 00". "primary 540A 350"
  // gives 0x15E, so "5E 01". For the epic event, 45 becomes 2D after a leading 00, and the bytes
  // are padded to eight. For simraw, 0x8000000000000000 ends in 80 when stored little-endian. POV
  // is axis 8, R is 3 and Z is 2. "cycle" alone counts 1. "title" is trimmed, "sim" drops its "#
  // climbing" comment, while simtext and config keep their '#' text.
  const GoodLine cases[] = {
      {"title  Boeing 737 #2  ", Op::Title, 0, 0, 0, "", "Boeing 737 #2"},
      {"title", Op::Title, 0, 0, 0, "", ""},
      {"sim PLANE_ALTITUDE 1500.5", Op::Sim, 73, 0, 0, doubleBytes(1500.5), ""},
      {"sim plane_altitude -2e3   # climbing", Op::Sim, 73, 0, 0, doubleBytes(-2000), ""},
      {"sim 1023 0", Op::Sim, 1023, 0, 0, doubleBytes(0), ""},
      {"simint COM_FREQUENCY 0x2345", Op::Sim, 23, 0, 0, "45 23 00 00 00 00 00 00", ""},
      {"simint 23 -1", Op::Sim, 23, 0, 0, "FF FF FF FF FF FF FF FF", ""},
      {"simraw 23 8000000000000000", Op::Sim, 23, 0, 0, "00 00 00 00 00 00 00 80", ""},
      {"simraw 23 0x1", Op::Sim, 23, 0, 0, "01 00 00 00 00 00 00 00", ""},
      {"simtext 19 ABC  D #1", Op::SimText, 19, 0, 0, "", "ABC  D #1"},
      {"offset 3364 1", Op::Offset, tvx::kOffsetCycleGate, 0, 0, "01 00", ""},
      {"offset 0x0D0C -2 dword", Op::Offset, 0x0D0C, 0, 0, "FE FF FF FF", ""},
      {"offset FFFF 255 byte", Op::Offset, 0xFFFF, 0, 0, "FF", ""},
      {"offset fff8 2.5 double", Op::Offset, 0xFFF8, 0, 0, doubleBytes(2.5), ""},
      {"offset 0330 1013.25 float", Op::Offset, 0x0330, 0, 0, floatBytes(1013.25f), ""},
      {"primary 540A 350", Op::Primary, 0x540A, 0, 0, "5E 01", ""},
      {"primary 5410 4294967295 dword", Op::Primary, 0x5410, 0, 0, "FF FF FF FF", ""},
      {"button 15 31 down", Op::Button, 15, 31, 1, "", ""},
      {"button 0 0 up", Op::Button, 0, 0, 0, "", ""},
      {"buttoncheck -1", Op::ButtonCheck, 0, 0, 0xFFFFFFFF, "", ""},
      {"axis 1 POV 4500", Op::Axis, 1, 8, 4500, "", ""},
      {"axis 0 r 0xFFFF", Op::Axis, 0, 3, 0xFFFF, "", ""},
      {"axis 15 Z 2", Op::Axis, 15, 2, 2, "", ""},
      {"joyerror 3 165", Op::JoyError, 3, 0, 165, "", ""},
      {"epic device 2 on", Op::EpicDevice, 2, 0, 1, "", ""},
      {"epic device 0 off", Op::EpicDevice, 0, 0, 0, "", ""},
      {"epic event 1 0xA3 0x05 45", Op::EpicEvent, 1, 0, 0, "00 A3 05 2D 00 00 00 00", ""},
      {"epic event 4 1 2 3 4 5 6 7", Op::EpicEvent, 4, 0, 0, "00 01 02 03 04 05 06 07", ""},
      {"epic delay 600", Op::EpicDelay, 0, 0, 600, "", ""},
      {"config [All]", Op::Config, 0, 0, 0, "", "[All]"},
      {"config Log=1  # kept", Op::Config, 0, 0, 0, "", "Log=1  # kept"},
      {"start", Op::Start, 0, 0, 0, "", ""},
      {"stop", Op::Stop, 0, 0, 0, "", ""},
      {"cycle", Op::Cycles, 0, 0, 1, "", ""},
      {"cycle 5", Op::Cycles, 0, 0, 5, "", ""},
      {"after 3", Op::Cycles, 0, 0, 3, "", ""},
      {"at 7", Op::Cycles, 0, 0, 7, "", ""},
  };
  for (const GoodLine& g : cases) {
    SCOPED_TRACE(g.line);
    Step s = stepOf(g.line);
    EXPECT_EQ(s.op, g.op);
    EXPECT_EQ(s.a, g.a);
    EXPECT_EQ(s.b, g.b);
    EXPECT_EQ(s.c, g.c);
    EXPECT_EQ(hexOf(s.data, s.size), g.bytes);
    EXPECT_EQ(s.text, g.text);
    EXPECT_EQ(s.line, 1);
  }
}

TEST(ScenarioParser, BadLinesAreRefusedWithTheReason) {
  // Offsets are limited by the type's size: a word may start at most at 0xFFFE and a dword at
  // 0xFFFC, so 0xFFFF and 0xFFFD fail. A byte takes -128..255 and a word -32768..65535. sim
  // accepts decimal only, and command names are case-sensitive.
  const std::pair<const char*, const char*> cases[] = {
      {"fly away", "unknown command 'fly'"},
      {"Sim 73 1", "unknown command 'Sim'"},
      {"sim NOPE 1", "unknown simulator variable 'NOPE'"},
      {"sim 1024 1", "a token id must be a whole number 0..1023"},
      {"sim 73 0x10", "'0x10' is not a decimal number"},
      {"sim 73 12abc", "'12abc' is not a decimal number"},
      {"sim 73", "usage: sim <variable> <decimal number>"},
      {"sim 73 1 2", "usage: sim"},
      {"simint 73 18446744073709551616", "the value must be a whole number"},
      {"simint 73 -9223372036854775809", "the value must be a whole number"},
      {"simraw 73 12345678901234567", "1 to 16 hexadecimal digits"},
      {"simraw 73 0x", "1 to 16 hexadecimal digits"},
      {"offset 10000 1", "host offset must be hexadecimal 0..0xFFFE"},
      {"offset FFFF 1", "host offset must be hexadecimal"},
      {"offset FFFD 1 dword", "host offset must be hexadecimal 0..0xFFFC"},
      {"offset 33G4 1", "host offset must be hexadecimal"},
      {"offset 3364 65536", "the value must be a whole number -32768..65535"},
      {"offset 3364 -32769", "the value must be a whole number"},
      {"offset 3364 256 byte", "the value must be a whole number -128..255"},
      {"offset 3364 1 quad", "the type must be byte, word, dword, float or double"},
      {"offset 3364 x float", "'x' is not a decimal number"},
      {"primary 3364", "usage: primary"},
      {"button 16 0 down", "the joystick must be a whole number 0..15"},
      {"button 0 32 down", "the button must be a whole number 0..31"},
      {"button 0 1 pressed", "expected 'down' or 'up'"},
      {"buttoncheck 4294967296", "the result must be a whole number"},
      {"axis 0 W 5", "the axis must be X, Y, Z, R, U, V or POV"},
      {"axis 0 X 4294967296", "the axis value must be a whole number"},
      {"axis 0 X", "usage: axis"},
      {"joyerror 0", "usage: joyerror"},
      {"epic", "expected epic device, event, delay or library"},
      {"epic bogus 1", "expected epic device, event, delay or library"},
      {"epic device 5 on", "the device number must be a whole number 0..4"},
      {"epic device 1 yes", "expected 'on' or 'off'"},
      {"epic event 1", "usage: epic event"},
      {"epic event 1 256", "an event byte must be a whole number 0..255"},
      {"epic event 1 1 2 3 4 5 6 7 8", "usage: epic event"},
      {"epic delay 10001", "the delay in ms must be a whole number 0..10000"},
      {"epic library no-Foo", "the library must be normal, none or no-<export>"},
      {"epic library No-GetEvent", "the library must be normal"},
      {"start now", "usage: start"},
      {"cycle -1", "the cycle count must be a whole number 0..1000000"},
      {"cycle 1000001", "the cycle count must be a whole number"},
      {"after", "usage: after <n>"},
      {"at x", "the cycle must be a whole number"},
  };
  // Only part of each reason is matched, so each case lists the part it cares about. The error
  // must begin with "s.txt:1:" and end with the whole offending line.
  for (const auto& [line, reason] : cases) {
    SCOPED_TRACE(line);
    Scenario s;
    std::string error;
    EXPECT_FALSE(parse(line, s, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(error.substr(0, 8), "s.txt:1:") << error;
    EXPECT_EQ(error.substr(error.size() - std::strlen(line)), line) << error;
  }
}

TEST(ScenarioParser, ErrorNamesTheLineAmongCommentsAndBlankLines) {
  Scenario s;
  std::string error;
  EXPECT_FALSE(parse("# a flight\r\n\r\n   \tstart\r\nfly away\r\nstop\r\n", s, error));
  EXPECT_EQ(error, "s.txt:4: unknown command 'fly': fly away");
}

TEST(ScenarioParser, AtAndAfterBecomeCyclesToRun) {
  Scenario s;
  std::string error;
  // "at N" becomes the cycles still needed to reach N. at 10 gives 10; after 5 gives 5 (15 run);
  // at 15 gives 0; cycle gives 1 (16); at 16 gives 0. That makes totalCycles 16.
  ASSERT_TRUE(parse("start\nat 10\nafter 5\nat 15\ncycle\nat 16\n", s, error)) << error;
  std::vector<uint32_t> counts;
  for (const Step& step : s.steps) {
    if (step.op == Op::Cycles) counts.push_back(step.c);
  }
  EXPECT_EQ(counts, (std::vector<uint32_t>{10, 5, 0, 1, 0}));
  EXPECT_EQ(s.totalCycles, 16u);

  // A cycle already passed is refused, and the error names how many cycles have run.
  EXPECT_FALSE(parse("at 10\nat 9\n", s, error));
  EXPECT_EQ(error, "s.txt:2: cycle 9 has passed: 10 cycles have run by this line: at 9");
}

TEST(ScenarioParser, CyclesAreCappedForTheWholeScenario) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(parse("at 1000000\n", s, error)) << error;
  // 999999 plus 2 goes past the 1000000-cycle cap for the whole scenario, so the second line is
  // refused.
  EXPECT_FALSE(parse("at 999999\ncycle 2\n", s, error));
  EXPECT_EQ(error, "s.txt:2: a scenario runs at most 1000000 cycles: cycle 2");
}

TEST(ScenarioParser, CardLibraryIsChosenBeforeTheModuleRuns) {
  Scenario s;
  std::string error;
  // The library choice sets s.card and s.without instead of making a step, leaving only "epic
  // device" and "start" as steps.
  ASSERT_TRUE(parse("epic device 2 on\nepic library no-GetEvent\nstart\n", s, error)) << error;
  EXPECT_EQ(s.card, CardChoice::Without);
  EXPECT_EQ(s.without, "GetEvent");
  ASSERT_EQ(s.steps.size(), 2u);  /* the choice is no step of its own */

  // A later choice replaces an earlier one: none followed by normal ends as Normal.
  ASSERT_TRUE(parse("epic library none\nepic library normal\n", s, error)) << error;
  EXPECT_EQ(s.card, CardChoice::Normal);

  // Any line that runs or stops the module makes a following library choice too late.
  for (const char* late : {"start\n", "cycle\n", "at 0\n", "stop\n"}) {
    EXPECT_FALSE(parse(std::string(late) + "epic library none\n", s, error)) << late;
    EXPECT_EQ(error, "s.txt:2: the card library is chosen before the module is started: "
                     "epic library none");
  }
}

TEST(ScenarioParser, NoCardLeavesNothingToSetUpOnIt) {
  Scenario s;
  std::string error;
  EXPECT_FALSE(parse("title x\nepic delay 5\nepic library none\nstart\n", s, error));
  EXPECT_EQ(error, "s.txt:2: no card is loaded (epic library none, line 3): epic delay 5");
  EXPECT_TRUE(parse("epic library none\nstart\ncycle 3\n", s, error)) << error;
  EXPECT_EQ(s.card, CardChoice::None);
}

TEST(ScenarioParser, TextsFitTheSimulator) {
  Scenario s;
  std::string error;
  std::string text;
  for (int token = 0; token < 64; token++) text += "simtext " + std::to_string(token) + " x\n";
  text += "simtext 0 again\n";  /* a variable keeps its room */
  ASSERT_TRUE(parse(text, s, error)) << error;
  EXPECT_FALSE(parse(text + "simtext 64 y\n", s, error));
  EXPECT_EQ(error, "s.txt:66: at most 64 variables can hold a text: simtext 64 y");

  // A text may have 255 characters; 256 are refused.
  EXPECT_TRUE(parse("simtext 1 " + std::string(255, 'A'), s, error)) << error;
  EXPECT_FALSE(parse("simtext 1 " + std::string(256, 'A'), s, error));
  EXPECT_NE(error.find("a text has at most 255 characters"), std::string::npos);
}

TEST(ScenarioParser, FirstTitleNamesTheScenario) {
  Scenario s;
  std::string error;
  // Only the first title names the scenario; later titles are kept as steps but do not rename it.
  ASSERT_TRUE(parse("title Trainer 172\nstart\ntitle Other\n", s, error)) << error;
  EXPECT_EQ(s.title, "Trainer 172");

  // 0x10000 - 0x3D00 - 1 = 49919, one byte short of the area from 0x3D00 to 0x10000.
  std::string longest(0x10000 - 0x3D00 - 1, 'A');
  EXPECT_TRUE(parse("title " + longest, s, error)) << error;
  EXPECT_FALSE(parse("title " + longest + "A", s, error));
  EXPECT_NE(error.find("a title has at most 49919 characters"), std::string::npos);
}

}  // namespace
