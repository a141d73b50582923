/*
** panel_test.cpp: the virtual panel's reading of the card, its text form
** and the report page's data, without a module run.
**
** The card states here are built by hand, the way the module fills a
** card: PH data bytes as its value encoding makes them and QP numbers in
** the order sent.  Names come from the module's catalogue.
*/
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "emu/demo/html.h"
#include "emu/demo/panel.h"
#include "emu/demo/terminal.h"

namespace {

using tvxdemo::CardState;
using tvxdemo::Panel;

// One row per display format: the four data bytes a PH carries and the text the panel should print
// for them, with what naming the row in failure messages.
struct TextCase {
  const char* what;
  int32_t format;
  uint8_t bytes[4];
  const char* text;
};

// Digit formats read byte 1 as the leading pair and byte 0 as the trailing pair, so {10, 19}
// prints "1910"; format 3 takes one digit per byte from the last byte back, so {1, 2, 5, 4} prints
// "4521". For the signed formats the top bit of the little-endian word in bytes 2–3 sets the sign
// (0x81F4 gives "-0500"), and a leading 0xFF blanks the digits.
TEST(DemoPanel, DisplaysShowTheDigitsAsACockpitDisplayReadsThem) {
  const TextCase kCases[] = {
      {"a BCD frequency", 1, {10, 19, 0x76, 0x07}, "1910"},
      {"a transponder code, one octal digit per byte", 3, {1, 2, 5, 4}, "4521"},
      {"VFR code", 3, {0, 0, 2, 1}, "1200"},
      {"a negative vertical speed: sign and magnitude", 5, {0, 5, 0xF4, 0x81}, "-0500"},
      {"a positive vertical speed", 5, {0, 7, 0xBC, 0x02}, " 0700"},
      {"vertical speed out of range: all blank", 5, {0xFF, 0, 0xFF, 0xFF}, "     "},
      {"an angle past 180 degrees", 19, {10, 0, 0x0A, 0x80}, "-0010"},
      {"a gated display: blank digits, the word still there", 4, {0xFF, 0, 0x7B, 0}, "    "},
      {"above 9999 the high pair saturates", 23, {45, 99, 0x39, 0x30}, "9945"},
      {"a digit byte above 99", 23, {0xFB, 0xFF, 0xFB, 0xFF}, "????"},
      {"an identity text", 12, {'I', 'B', 'O', 'S'}, "IBOS"},
      {"no identity text", 12, {0xFF, 0, 0, 0}, "    "},
      {"a PH number without a row", 0, {5, 0, 5, 0}, "0005"},
  };
  for (const TextCase& c : kCases) {
    EXPECT_EQ(tvxdemo::displayText(c.format, c.bytes), c.text) << c.what;
  }
}

// shown is whether displayValue should report a number at all; value is checked only when it
// should.
struct ValueCase {
  const char* what;
  int32_t format;
  uint8_t bytes[4];
  bool shown;
  double value;
};

// The altitude row takes the word in bytes 2–3, 0x3039 = 12345, where the text for the same bytes
// saturates at "9945"; the other rows take the digits shown, so {30, 14} in format 10 gives 1430.
TEST(DemoPanel, PlotsTakeTheNumberTheDisplayShows) {
  const ValueCase kCases[] = {
      {"altitude as its word, above 9999", 23, {45, 99, 0x39, 0x30}, true, 12345},
      {"negative vertical speed", 5, {0, 5, 0xF4, 0x81}, true, -500},
      {"transponder code", 3, {1, 2, 5, 4}, true, 4521},
      {"frequency", 1, {10, 19, 0x76, 0x07}, true, 1910},
      {"hour and minute", 10, {30, 14, 0, 0}, true, 1430},
      {"gated: blank digits are no value", 4, {0xFF, 0, 0x7B, 0}, false, 0},
      {"all blank", 5, {0xFF, 0, 0xFF, 0xFF}, false, 0},
      {"text", 12, {'I', 'B', 'O', 'S'}, false, 0},
  };
  for (const ValueCase& c : kCases) {
    // The -1 is never compared: rows that show no number leave the output unchecked.
    double v = -1;
    EXPECT_EQ(tvxdemo::displayValue(c.format, c.bytes, v), c.shown) << c.what;
    if (c.shown) EXPECT_EQ(v, c.value) << c.what;
  }
}

// Builds a card as the module would leave it: each listed PH is marked received and its first four
// bytes copied, so every byte vector needs four bytes; the QP numbers keep their send order and
// qpTotal is their count.
CardState cardWith(std::vector<std::pair<int, std::vector<uint8_t>>> phs, std::vector<int32_t> qps) {
  CardState card;
  for (auto& [ph, bytes] : phs) {
    card.received[ph] = true;
    std::memcpy(card.bytes[ph], bytes.data(), 4);
  }
  card.qps = qps;
  card.qpTotal = static_cast<int32_t>(qps.size());
  return card;
}

// Returns nullptr when no lamp has that QP, which the caller turns into a failed assertion.
const tvxdemo::Lamp* lampAt(const Panel& p, int32_t qp) {
  for (const tvxdemo::Lamp& l : p.lamps) {
    if (l.qp == qp) return &l;
  }
  return nullptr;
}

// The last QP in each lamp's range sets its state: gear left ends on 5 (up, "off"), the
// autopilot's 18, 19, 18 ends on 18 ("off"), the marker's 14, 15, 14, 16, 14 ends on 14, and 127
// is one past the base 126, giving "on".
TEST(DemoPanel, LampsTakeTheirStateFromTheLastQpNumberInTheirRange) {
  /* Gear left (QP 3: down, 4: between, 5: up) goes up; the nose gear
  ** stays down; the autopilot goes on and off again; the marker beacon
  ** (QP 14 + state) passes outer and middle; the milestones are not lamps. */
  CardState card = cardWith({}, {100, 103, 3, 6, 18, 4, 5, 19, 14, 15, 14, 16, 14, 18, 127, 102});
  Panel p;
  tvxdemo::buildPanel(card, {}, p);
  struct Expect {
    int32_t qp;
    const char* name;
    const char* state;
    bool lit;
  };
  const Expect kExpected[] = {
      {3, "GEAR_POS_LEFT", "off", false},
      {6, "GEAR_POS_NOSE", "on", true},
      {14, "MARKER_BEACON_STATE", "off", false},
      {18, "AUTOPILOT_ACTIVE", "off", false},
      {126, "GS_INTERCEPT_OK", "on", true},
  };
  // Exactly five lamps: the milestone numbers 100, 103 and 102 add no lamp.
  ASSERT_EQ(p.lamps.size(), sizeof kExpected / sizeof kExpected[0]);
  for (const Expect& e : kExpected) {
    const tvxdemo::Lamp* l = lampAt(p, e.qp);
    ASSERT_NE(l, nullptr) << e.name;
    EXPECT_EQ(l->name, e.name);
    EXPECT_EQ(l->stateText, e.state) << e.name;
    EXPECT_EQ(l->lit, e.lit) << e.name;
  }
  // The milestone text comes from the milestone numbers in the QP list, not from a lamp.
  EXPECT_EQ(p.milestone, "First set of values sent");
}

TEST(DemoPanel, ThreeStateAndCountedLampsNameTheirMiddleStates) {
  EXPECT_EQ(tvxdemo::lampStateText(102, 1), "middle");
  EXPECT_EQ(tvxdemo::lampStateText(103, 1), "state 1");
  EXPECT_EQ(tvxdemo::lampStateText(103, 3), "state 3");
  EXPECT_EQ(tvxdemo::lampSpan(102), 3);
  EXPECT_EQ(tvxdemo::lampSpan(104), 2);
}

// One card, two registered variable lists: PH 100 takes the name of whichever variable was
// registered for it. Displays come out in PH order 0, 12, 100, 200, and PH 12's bytes {70, 2}
// print "0270".
TEST(DemoPanel, SharedPhNumbersAreNamedAfterTheVariableTheModuleRegistered) {
  CardState card = cardWith({{0, {0xFF, 0, 0, 0}}, {12, {70, 2, 0x0E, 0x01}},
                             {100, {50, 0, 50, 0}}, {200, {7, 0, 7, 0}}},
                            {});
  Panel jet, prop;
  tvxdemo::buildPanel(card, {136 /* ENGINE1_N1_RPM */}, jet);
  tvxdemo::buildPanel(card, {154 /* ENGINE1_RPM_SCALER */}, prop);
  ASSERT_EQ(jet.displays.size(), 4u);
  EXPECT_EQ(jet.displays[0].name, "(panel identification)");
  EXPECT_EQ(jet.displays[1].name, "PLANE_HEADING_DEGREES_MAGNETIC");
  EXPECT_EQ(jet.displays[1].text, "0270");
  EXPECT_EQ(jet.displays[2].name, "ENGINE1_N1_RPM");
  EXPECT_EQ(prop.displays[2].name, "ENGINE1_RPM"); /* computed from the scaler */
  EXPECT_EQ(jet.displays[3].name, "(host read)");
}

// Five displays beside seven lamps give one header line, seven rows (the longer column) and the
// milestone line, each within kColumns and with no escape codes.
TEST(DemoPanel, TextPanelFitsEightyColumnsWithTheLongestNames) {
  Panel p;
  for (int i = 0; i < 5; i++) {
    tvxdemo::Display d;
    d.ph = 200 + i;
    d.name = "AIRCRAFT_ENGINE_MIXTURE_AVAILABLE_AND_MORE";
    d.text = "-1234";
    p.displays.push_back(d);
  }
  for (int i = 0; i < 7; i++) {
    tvxdemo::Lamp l;
    l.qp = 10 + 2 * i;
    l.name = "AUTOPILOT_ALTITUDE_MANUALLY_TUNABLE";
    l.stateText = i % 2 ? "on" : "state 3";
    l.lit = true;
    p.lamps.push_back(l);
  }
  p.milestone = "Initialisation Done";
  std::vector<std::string> lines = tvxdemo::panelLines(p);
  ASSERT_EQ(lines.size(), 1u + 7u + 1u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), tvxdemo::kColumns) << line;
    EXPECT_EQ(line.find('\033'), std::string::npos);
  }
  /* Cut names say so; numbers, digits and states are never cut. */
  EXPECT_NE(lines[1].find(" 200 AIRCRAFT_ENGINE"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("~ [-1234]"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("*010 AUTOPILOT_"), std::string::npos) << lines[1];
  // The lamp state sits at the end of the line, uncut, even with the longest name beside it.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 7), "state 3") << lines[1];
  /* Lamps below the last display keep their column. */
  EXPECT_EQ(lines[6].find('*'), lines[1].find('*'));
  EXPECT_EQ(lines[6].find_first_not_of(' '), lines[1].find('|')) << lines[6];
  EXPECT_EQ(lines.back(), " module: Initialisation Done");
}

// 600 of 1200 cycles fills half of the 40-wide bar, 20 '#' then 20 '.'; a 200-character phase name
// is cut so that the full line is exactly kColumns wide.
TEST(DemoPanel, ProgressBarFillsInProportionWithinTheWidth) {
  std::string half = tvxdemo::progressLine(600, 1200, "cruise");
  EXPECT_EQ(half.rfind("[" + std::string(20, '#') + std::string(20, '.') + "]", 0), 0u) << half;
  EXPECT_NE(half.find("600/1200  cruise"), std::string::npos) << half;
  std::string full = tvxdemo::progressLine(1200, 1200, std::string(200, 'x'));
  EXPECT_EQ(full.size(), tvxdemo::kColumns);
  EXPECT_EQ(full.find('.'), std::string::npos);
}

TEST(DemoReport, JsonStringsCannotEndTheScriptThatHoldsThem) {
  EXPECT_EQ(tvxdemo::jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(tvxdemo::jsonString("</script>"), "\"\\u003c/script\\u003e\"");
  EXPECT_EQ(tvxdemo::jsonString("tab\there"), "\"tab\\u0009here\"");
  EXPECT_EQ(tvxdemo::jsonString("Caf\xE9"), "\"Caf\\u00e9\"");
}

// The aircraft name carries "</script><b>" and must never appear raw; a NaN in a series must be
// written as null.
TEST(DemoReport, PageCarriesThePanelAndThePlotsAsData) {
  tvxdemo::ReportData d;
  d.aircraft = "Trainer </script><b>";
  d.cycles = 3;
  d.plannedCycles = 3;
  tvxdemo::Display disp;
  disp.ph = 37;
  disp.name = "PLANE_ALTITUDE";
  disp.text = "0400";
  disp.units = "metres, shown in feet";
  d.panel.displays.push_back(disp);
  tvxdemo::Series s;
  s.ph = 37;
  s.title = "Altitude";
  s.values = {400.0f, std::numeric_limits<float>::quiet_NaN(), 410.5f};
  d.plots.push_back(s);
  std::string page = tvxdemo::reportHtml(d);
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  EXPECT_NE(page.find("\"values\":[400,null,410.5]"), std::string::npos);
  EXPECT_NE(page.find("{\"ph\":37,\"name\":\"PLANE_ALTITUDE\",\"text\":\"0400\","
                      "\"units\":\"metres, shown in feet\"}"),
            std::string::npos);
  /* Without script the page still shows the card, as plain tables, with
  ** the user's texts escaped. */
  size_t plain = page.find("<noscript>");
  // The noscript tables must come before the first script tag, and the PH prints as three digits,
  // 037.
  ASSERT_NE(plain, std::string::npos);
  EXPECT_NE(page.find("<tr><td>037</td><td>PLANE_ALTITUDE</td><td>[0400]</td>"
                      "<td>metres, shown in feet</td></tr>", plain),
            std::string::npos)
      << page.substr(plain, 600);
  EXPECT_LT(plain, page.find("<script"));
  /* Self-contained: nothing is fetched. */
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  // find returns the first match, so this only checks that the first "http:" is the SVG namespace.
  EXPECT_EQ(page.find("http:"), page.find("http://www.w3.org/2000/svg"));
}

}  // namespace
