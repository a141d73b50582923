/*
** axes_test.cpp: axis actions, axis events and host writes, on a started
** module whose assignments are set directly (as the configuration reader
** would).
*/
#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "config/assign.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "joystick/joytest.h"

using joytest::action;
using joytest::count;
using joytest::event;
using joytest::EventRow;
using joytest::JoyCounter;
using joytest::linesStarting;
using joytest::writeRow;

namespace {

/* A reading whose fields are all 7777 but one: picking the wrong field shows. */
tvx::JoyInfoEx readingWith(int slot, uint32_t v) {
  tvx::JoyInfoEx r;
  // Zeroing first leaves every field not set below at 0, so only the seven position fields carry
  // data.
  std::memset(&r, 0, sizeof r);
  r.dwXpos = r.dwYpos = r.dwZpos = r.dwRpos = r.dwUpos = r.dwVpos = r.dwPOV = 7777;
  // Slots follow the action order X Y R Z U V P, so slot 3 is R and 4 is Z, and any slot outside
  // 1..6 lands on the hat. For example, readingWith(3, 1000) gives dwRpos 1000 and 7777 in every
  // other position field.
  switch (slot) {      /* slots X Y R Z U V P */
    case 1: r.dwXpos = v; break;
    case 2: r.dwYpos = v; break;
    case 3: r.dwRpos = v; break;
    case 4: r.dwZpos = v; break;
    case 5: r.dwUpos = v; break;
    case 6: r.dwVpos = v; break;
    default: r.dwPOV = v; break;
  }
  return r;
}

class Axes : public ::testing::Test {
 protected:
  // Each test gets a fresh host. SetUp starts it, and the helpers below then set assignments
  // directly on the started module.
  tvxtest::TestHost host;
  void SetUp() override {
    host.start();
    host.setOffsetWord(tvx::kOffsetVmcpMode, 1);      /* the panel is on: actions run */
    // Installed after start so tests can count joystick reads per joystick in calls and check that
    // badHeaders stays 0.
    JoyCounter::install(host);
  }

  /* An axis action on joystick j, slot s (1..7), as value "j,s". */
  void assignAction(const char* name, int j, int s) {
    // The joystick goes in the high byte and the slot in the low byte, so joystick 1 slot 1 gives
    // 0x101.
    action(name).assignment = (j << 8) | s;
    // Both flags are set. 0xFF is the state of a joystick that is read; the error tests show 0xF0
    // after a passing failure and 0x00 once the joystick is given up.
    tvx::Assign.axesInUse = 1;
    tvx::Assign.axisActionJoysticks[j] = 0xFF;
  }
  /* An axis event on joystick j, position index f, as the letter keys do. */
  void assignEvent(const EventRow& row, int j, int f) {
    row.axisCode = 1;     /* any non-zero code */
    // The position index counts from X at 0. The tests below use Y 1, Z 2, R 3 and P 8.
    row.joystick = static_cast<int16_t>(j);
    row.axisField = static_cast<int16_t>(f);
    tvx::Assign.axisEventsInUse = 1;
    tvx::Assign.axisEventJoysticks[j] = 0xFF;
  }
  void joystick(int j, const tvx::JoyInfoEx& r) {
    host.joy[j] = r;
    // A result of 0 lets the read succeed. A non-zero result is reported as that joystick's error,
    // which the error tests rely on.
    host.joyResult[j] = 0;
  }
  /* A value the card reported since the last event read. */
  void epicValue(int j, int slot, int32_t v) {
    // Copying current to previous before setting one slot makes that slot the only difference, and
    // the readers take that difference as a new card value.
    std::memcpy(tvx::Epic.axesPrevious, tvx::Epic.axes, sizeof tvx::Epic.axes);
    tvx::Epic.axes[j][slot] = v;
  }
  /* The card reported nothing new. */
  void epicQuiet() {
    // Previous now equals current, so no slot counts as changed.
    std::memcpy(tvx::Epic.axesPrevious, tvx::Epic.axes, sizeof tvx::Epic.axes);
  }
};

/* ---- axis actions ------------------------------------------------------------ */

TEST_F(Axes, AltitudeActionWritesHundredsOnceWithItsLogLine) {
  tvx::Cfg.log = 1;
  // Log 1 gives the action's own line. A reading of 35000 on X of joystick 1 becomes 350 at
  // 0x540A, so altitude is written in hundreds.
  assignAction("MCP_ALT_VAR", 1, 1);
  joystick(1, readingWith(1, 35000));
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x540A), 350);
  // was=FFFFFFFF is the remembered value before any write, and now=015E is 350.
  EXPECT_EQ(linesStarting(host, "T AxisAction"),
            (std::vector<std::string>{
                "T AxisAction 'MCP_ALT_VAR' actioned: J1,0, was=FFFFFFFF, now=015E"}));
  EXPECT_TRUE(linesStarting(host, "T JOY").empty()) << "raw readings only above Log 2";

  // 0xBEEF is a marker: if the second read wrote again, 350 would replace it.
  host.setPrimaryWord(0x540A, 0xBEEF);
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x540A), 0xBEEF) << "unchanged value written again";
  EXPECT_EQ(linesStarting(host, "T AxisAction").size(), 1u);
}

struct ActionCase {
  // Each case holds a row name, the slot read on joystick 3, the raw reading, and the expected
  // word, or -1 when the reading is rejected and the word keeps its marker.
  const char* row;
  int slot;
  uint32_t reading;
  int32_t written;      /* -1: nothing */
};
std::ostream& operator<<(std::ostream& o, const ActionCase& c) {
  return o << c.row << " slot " << c.slot << " = " << c.reading;
}

class AxisActionValues : public Axes, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(AxisActionValues, ValidValuesReachTheirWord) {
  const ActionCase& c = GetParam();
  // AxisReads 1 reads only the joystick, so card values cannot interfere.
  tvx::Cfg.axisReads = 1;
  assignAction(c.row, 3, c.slot);
  // Each action word sits at 0x5406 plus two bytes per param.
  uint32_t offset = 0x5406 + 2 * action(c.row).param;
  host.setPrimaryWord(offset, 0xBEEF);
  joystick(3, readingWith(c.slot, c.reading));
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(offset), c.written < 0 ? 0xBEEF : c.written)
      << c.row << " slot " << c.slot << " reading " << c.reading;
  // A rejected reading leaves lastAxisValue at -1, the same value the log shows as was=FFFFFFFF.
  EXPECT_EQ(action(c.row).lastAxisValue, c.written) << "an invalid value is not remembered";
}

// The cases pin the ranges. IAS rejects 0 but takes 250 and 65535. HDG takes 0 through 360 and
// rejects 361. ALT writes 99 as 0 because hundreds are truncated, and rejects 0x10000. The hat's
// 0x1002D keeps its low 16 bits, 0x2D, which is 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisActionValues,
    ::testing::Values(ActionCase{"MCP_IAS_VAR", 1, 0, -1}, ActionCase{"MCP_IAS_VAR", 1, 250, 250},
                      ActionCase{"MCP_IAS_VAR", 6, 65535, 65535},
                      ActionCase{"MCP_HDG_VAR", 1, 0, 0}, ActionCase{"MCP_HDG_VAR", 1, 360, 360},
                      ActionCase{"MCP_HDG_VAR", 1, 361, -1},
                      /* the hat counts by its low 16 bits */
                      ActionCase{"MCP_HDG_VAR", 7, 0x1002D, 45},
                      ActionCase{"MCP_ALT_VAR", 1, 99, 0},
                      ActionCase{"MCP_ALT_VAR", 2, 0x10000, -1},
                      /* R is slot 3 and Z slot 4, though Z comes first in a reading */
                      ActionCase{"MCP_VS_VAR", 3, 1200, 1200},
                      ActionCase{"MCP_MACH_VAR", 4, 80, 80}));

TEST_F(Axes, FirstReadingTracesEveryAxisThenOnlyMoves) {
  // Log 3 traces raw readings. The first read traces all seven axes in X Y Z R U V P order, unlike
  // the slot numbering. The second read traces only Z, the one field that changed from 5 to 9.
  tvx::Cfg.log = 3;
  assignAction("MCP_IAS_VAR", 0, 1);
  // A value-initialised reading, so untouched axes trace as 0000.
  tvx::JoyInfoEx r{};
  r.dwXpos = 0x1234;
  r.dwZpos = 5;
  r.dwRpos = 6;
  r.dwPOV = 0xFFFF;
  joystick(0, r);
  tvx::ReadAxisActions();
  host.joy[0].dwZpos = 9;
  tvx::ReadAxisActions();
  EXPECT_EQ(linesStarting(host, "T JOY"),
            (std::vector<std::string>{"T JOY 0 Axis X: Windows Value Read = 1234",
                                      "T JOY 0 Axis Y: Windows Value Read = 0000",
                                      "T JOY 0 Axis Z: Windows Value Read = 0005",
                                      "T JOY 0 Axis R: Windows Value Read = 0006",
                                      "T JOY 0 Axis U: Windows Value Read = 0000",
                                      "T JOY 0 Axis V: Windows Value Read = 0000",
                                      "T JOY 0 Axis P: Windows Value Read = FFFF",
                                      "T JOY 0 Axis Z: Windows Value Read = 0009"}));
  EXPECT_EQ(JoyCounter::badHeaders, 0);
}

TEST_F(Axes, GateWordHoldsTheActionsBack) {
  assignAction("MCP_IAS_VAR", 0, 1);
  joystick(0, readingWith(1, 250));
  // With the mode word at 0, no joystick is read and nothing is written. The non-zero 0x8000 then
  // lets the action run.
  host.setOffsetWord(tvx::kOffsetVmcpMode, 0);
  tvx::ReadAxisActions();
  EXPECT_EQ(JoyCounter::calls[0], 0);
  EXPECT_EQ(host.primaryWordAt(0x5406), 0);
  host.setOffsetWord(tvx::kOffsetVmcpMode, 0x8000);
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 250);
}

TEST_F(Axes, WindowsOnlyIgnoresTheCard) {
  // With AxisReads 1, the card's 500 is ignored and the joystick's 300 is written.
  tvx::Cfg.axisReads = 1;
  assignAction("MCP_IAS_VAR", 0, 1);
  joystick(0, readingWith(1, 300));
  epicValue(0, 0, 500);
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 300);
}

TEST_F(Axes, CardOnlyReadsNoJoystick) {
  // With AxisReads 0, the card's 500 is written and joystick 0 is never read.
  tvx::Cfg.axisReads = 0;
  assignAction("MCP_IAS_VAR", 0, 1);
  joystick(0, readingWith(1, 300));
  epicValue(0, 0, 500);
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 500);
  EXPECT_EQ(JoyCounter::calls[0], 0);
}

TEST_F(Axes, BothSourcesKeepTheCardValueAgainstAnUnmovedJoystick) {
  // AxisReads -1 takes both sources. A joystick value is written only when it moved, so the card's
  // 500 survives the quiet cycle. When both change in one cycle the card's 520 is kept, and a
  // later lone joystick move to 320 wins.
  tvx::Cfg.axisReads = -1;
  assignAction("MCP_IAS_VAR", 0, 1);
  joystick(0, readingWith(1, 300));
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 300);

  epicValue(0, 0, 500);
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 500);
  epicQuiet();
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 500) << "unmoved joystick overwrote the card";

  host.joy[0].dwXpos = 310;       /* both move in one cycle: the card wins */
  epicValue(0, 0, 520);
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 520);

  host.joy[0].dwXpos = 320;
  epicQuiet();
  tvx::ReadAxisActions();
  EXPECT_EQ(host.primaryWordAt(0x5406), 320);
}

/* ---- joystick errors, both paths ----------------------------------------------- */

struct ErrorPath {
  const char* name;
  // This is the reader under test, called directly. states is the per-joystick state array that
  // reader consults before reading.
  void (*job)();
  uint8_t* states;
  const char* errorLine;    /* for joystick 2, without the number */
  const char* okayLine;
};

// Each path pairs a reader with its own state array and log texts, so one parameterised test
// covers both readers.
const ErrorPath kActionPath{"actions", tvx::ReadAxisActions, tvx::Assign.axisActionJoysticks,
                            "T Joy 2 for Axes got error ", "T Joy 2 Axes okay now 0!"};
const ErrorPath kEventPath{"events", tvx::ReadAxisEvents, tvx::Assign.axisEventJoysticks,
                           "T Joy 2 for DisAxes got error ", "T Joy 2 for DisAxes okay now"};

struct ErrorCase {
  const ErrorPath* path;
  uint32_t error;
  // Non-zero for a code that stops the joystick being read, zero for one that is retried on every
  // call.
  int lasting;
};
std::ostream& operator<<(std::ostream& o, const ErrorCase& c) {
  return o << c.path->name << " error " << c.error;
}

class JoystickErrors : public Axes, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(JoystickErrors, LoggedOnceThenGivenUpOrRetried) {
  const ErrorCase& c = GetParam();
  const ErrorPath& p = *c.path;
  // The expected line, for example "T Joy 2 for Axes got error 165!".
  const std::string error = p.errorLine + std::to_string(c.error) + "!";
  tvx::Cfg.log = 1;
  tvx::Cfg.axisReads = 1;
  // Marks joystick 2 as read without assigning any row to it.
  p.states[2] = 0xFF;
  host.joyResult[2] = c.error;
  // Three calls with the same failure must log the line once. A lasting code reads the joystick
  // once and sets state 0x00; a passing one reads it every call and leaves 0xF0.
  for (int i = 0; i < 3; i++) p.job();
  EXPECT_EQ(count(host, error), 1) << p.name;
  EXPECT_EQ(JoyCounter::calls[2], c.lasting ? 1 : 3) << p.name;
  EXPECT_EQ(p.states[2], c.lasting ? 0x00 : 0xF0) << p.name;

  // A success restores a retried joystick to 0xFF and logs the okay line once. A given-up joystick
  // is not read, so nothing changes.
  host.joyResult[2] = 0;
  p.job();
  EXPECT_EQ(count(host, p.okayLine), c.lasting ? 0 : 1) << p.name;
  EXPECT_EQ(p.states[2], c.lasting ? 0x00 : 0xFF) << p.name;

  host.joyResult[2] = c.error;     /* a new failure after a success is logged again */
  p.job();
  // Only the retried case logs a second time, because the given-up joystick is still not read.
  EXPECT_EQ(count(host, error), c.lasting ? 1 : 2) << p.name;
  EXPECT_EQ(JoyCounter::badHeaders, 0);
}

// Codes 165 and 2 are tested as lasting and 6 as passing, on both paths.
INSTANTIATE_TEST_SUITE_P(
    Codes, JoystickErrors,
    ::testing::Values(ErrorCase{&kActionPath, 165, 1}, ErrorCase{&kActionPath, 2, 1},
                      ErrorCase{&kActionPath, 6, 0}, ErrorCase{&kEventPath, 165, 1},
                      ErrorCase{&kEventPath, 2, 1}, ErrorCase{&kEventPath, 6, 0}));

/* ---- axis events ------------------------------------------------------------------ */

TEST_F(Axes, JoystickEventsAreSentOnMovesInTableOrder) {
  // Log 3 adds a raw-read line per row alongside each send line.
  tvx::Cfg.log = 3;
  /* joystick 3, R (position index 3), two rows; AxisReads at its default */
  EventRow first = event("ADF_CARD_SET");
  EventRow second = event("HEADING_BUG_SET");
  // Rows are assigned in reverse, yet the sends below follow table order with ADF_CARD_SET first.
  assignEvent(second, 3, 3);
  assignEvent(first, 3, 3);
  tvx::JoyInfoEx r = readingWith(3, 1000);
  // Z also differs from the 7777 fill, so a later change on this unassigned axis must send
  // nothing.
  r.dwZpos = 999;
  joystick(3, r);
  tvx::ReadAxisEvents();
  EXPECT_TRUE(host.events.empty()) << "the first call only records";

  tvx::ReadAxisEvents();
  EXPECT_TRUE(host.events.empty()) << "nothing moved";

  // 1234 is 0x04D2. Each row gets its own raw-read line before its send line, and both show 0000
  // as the old value.
  host.joy[3].dwRpos = 1234;
  host.joy[3].dwZpos = 4321;     /* not assigned */
  tvx::ReadAxisEvents();
  EXPECT_EQ(host.events, (std::vector<std::pair<int32_t, int32_t>>{{first.eventId, 1234},
                                                                   {second.eventId, 1234}}));
  EXPECT_EQ(linesStarting(host, "T Joy 3 Axis"),
            (std::vector<std::string>{"T Joy 3 Axis R: Windows Value Read = 04D2",
                                      "T Joy 3 Axis R: ADF_CARD_SET = 0000 -> 04D2",
                                      "T Joy 3 Axis R: Windows Value Read = 04D2",
                                      "T Joy 3 Axis R: HEADING_BUG_SET = 0000 -> 04D2"}));
}

TEST_F(Axes, CardHatValueReachesItsEvent) {
  tvx::Cfg.log = 1;
  EventRow row = event("HEADING_BUG_SET");
  assignEvent(row, 5, 8);          /* P5 */
  row.axisCode = -6;
  tvx::Assign.axisEventJoysticks[5] = 0;  /* only the card supplies joystick 5 */
  epicQuiet();
  const uint8_t ev[8] = {0, 0xA3, 0x05, 45, 0, 0, 0, 0};   /* code 0x305, data 45 */
  tvx::decodeEpicEvent(ev);
  tvx::ReadAxisEvents();
  // The card's hat data of 45 reaches the event as 4500, which the log shows as 1194.
  EXPECT_EQ(host.events, (std::vector<std::pair<int32_t, int32_t>>{{0x101FA, 4500}}));
  EXPECT_EQ(count(host, "T SetJoy 5 Axis P: HEADING_BUG_SET = 0000 -> 1194"), 1);

  // With the card quiet, the event is not sent a second time.
  epicQuiet();
  tvx::ReadAxisEvents();
  EXPECT_EQ(host.events.size(), 1u) << "sent again without a change";
}

// One card value feeds both rows on Z4 in table order, and lastSentAxis records it under position
// index 2.
TEST_F(Axes, CardValueReachesEveryRowOfItsAxis) {
  tvx::Cfg.log = 1;
  EventRow first = event("COM_RADIO_SET");
  EventRow second = event("NAV1_RADIO_SET");
  assignEvent(second, 4, 2);       /* Z4 */
  assignEvent(first, 4, 2);
  tvx::Assign.axisEventJoysticks[4] = 0;
  // Card slot 3 feeds position index 2; both are Z.
  epicValue(4, 3, 0x1234);         /* slot Z */
  tvx::ReadAxisEvents();
  EXPECT_EQ(host.events, (std::vector<std::pair<int32_t, int32_t>>{{first.eventId, 0x1234},
                                                                   {second.eventId, 0x1234}}));
  EXPECT_EQ(linesStarting(host, "T SetJoy"),
            (std::vector<std::string>{"T SetJoy 4 Axis Z: COM_RADIO_SET = 0000 -> 1234",
                                      "T SetJoy 4 Axis Z: NAV1_RADIO_SET = 0000 -> 1234"}));
  EXPECT_EQ(tvx::Joy.lastSentAxis[4][2], 0x1234);
}

TEST_F(Axes, CardValueToAHostWriteUsesTheKeyName) {
  tvx::Cfg.log = 1;
  // A host-write row; its log line names it KOVREL_WRITE_3 where an event row shows its event
  // name.
  EventRow row = writeRow(3);
  assignEvent(row, 0, 1);          /* Y0 */
  tvx::Assign.axisEventJoysticks[0] = 0;
  // Type 1 is float with n = 2, so the card's 5 becomes (5 + 1) / 2 = 3.0, written as 4 bytes at
  // 0x0BC8.
  row.writeType = 1;
  row.writeSize = 2;
  row.writeOffset = 0x0BC8;
  epicValue(0, 1, 5);
  tvx::ReadAxisEvents();
  ASSERT_EQ(host.writes.size(), 1u);
  float f;
  ASSERT_EQ(host.writes[0].bytes.size(), 4u);
  std::memcpy(&f, host.writes[0].bytes.data(), 4);
  EXPECT_EQ(host.writes[0].offset, 0x0BC8u);
  EXPECT_EQ(f, 3.0f);
  EXPECT_EQ(count(host, "T SetJoy 0 Axis Y: KOVREL_WRITE_3 = 0000 -> 0005"), 1);
}

TEST_F(Axes, WindowsOnlyEventsIgnoreTheCard) {
  tvx::Cfg.axisReads = 1;
  // With AxisReads 1 and joystick 0 unmarked, the card's 77 sends nothing.
  assignEvent(event("GEAR_SET"), 0, 0);
  tvx::Assign.axisEventJoysticks[0] = 0;
  epicValue(0, 0, 77);
  tvx::ReadAxisEvents();
  EXPECT_TRUE(host.events.empty());
}

/* One axis fed by both sources over three calls: the joystick moves in
** every call, the card reports a value in the second only. */
struct SourceCase {
  int32_t axisReads;
  // Expected JoyCounter calls for joystick 0 over the three calls.
  int joystickReads;
  std::vector<int32_t> sent;
  const char* lastLine;     /* the last line about the axis */
};
std::ostream& operator<<(std::ostream& o, const SourceCase& c) {
  return o << "AxisReads " << c.axisReads;
}

class EventSources : public Axes, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(EventSources, FollowAxisReads) {
  const SourceCase& c = GetParam();
  tvx::Cfg.log = 1;
  tvx::Cfg.axisReads = c.axisReads;
  EventRow row = event("GEAR_SET");
  assignEvent(row, 0, 0);          /* X0 */
  joystick(0, readingWith(1, 100));
  epicQuiet();
  // The first call records 100 and sends nothing, so joystick sends start at 200.
  tvx::ReadAxisEvents();
  host.joy[0].dwXpos = 200;
  epicValue(0, 0, 77);
  tvx::ReadAxisEvents();
  host.joy[0].dwXpos = 300;
  epicQuiet();
  tvx::ReadAxisEvents();

  std::vector<int32_t> sent;
  for (const auto& e : host.events) {
    EXPECT_EQ(e.first, row.eventId);
    sent.push_back(e.second);
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(JoyCounter::calls[0], c.joystickReads);
  ASSERT_FALSE(joytest::lines(host).empty());
  EXPECT_EQ(joytest::lines(host).back(), c.lastLine);
}

// AxisReads 1 sends 200, then 300, shown as 012C. AxisReads 0 reads no joystick and sends only the
// card's 77, shown as 004D. AxisReads -1 sends all three values in call order.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventSources,
    ::testing::Values(
        SourceCase{1, 3, {200, 300}, "T Joy 0 Axis X: GEAR_SET = 0000 -> 012C"},
        SourceCase{0, 0, {77}, "T SetJoy 0 Axis X: GEAR_SET = 0000 -> 004D"},
        /* the joystick's line shows as old value what the card's pass sent */
        SourceCase{-1, 3, {200, 77, 300}, "T Joy 0 Axis X: GEAR_SET = 004D -> 012C"}));

/* ---- host writes ------------------------------------------------------------------ */

struct WriteCase {
  // As the cases show, 0 is an integer, 1 a float and 2 a double.
  uint8_t type;
  // A negative size takes the value as signed 16 bits; its magnitude is the byte count for
  // integers and the divisor for floats and doubles.
  int32_t size;
  uint32_t value;
  std::vector<uint8_t> bytes;
};
std::ostream& operator<<(std::ostream& o, const WriteCase& c) {
  return o << "type " << int(c.type) << " size " << c.size << " value " << c.value;
}

// The native byte image of the value, compared byte for byte with what the host write carries.
std::vector<uint8_t> floatBytes(float f) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &f, 4);
  return b;
}
std::vector<uint8_t> doubleBytes(double d) {
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), &d, 8);
  return b;
}

class HostWrites : public Axes, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(HostWrites, EncodeAsTypedAndSized) {
  const WriteCase& c = GetParam();
  tvx::AxisEventChoice row{};
  row.writeType = c.type;
  row.writeSize = c.size;
  // A high offset that must reach the write unchanged.
  row.writeOffset = 0xFFFE;
  tvx::WriteHostValue(row, c.value);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0].offset, 0xFFFEu);
  EXPECT_EQ(host.writes[0].bytes, c.bytes)
      << "type " << int(c.type) << " size " << c.size << " value " << c.value;
}

// Integers keep the low bytes: 0x12345 at size 2 gives 45 23. At -4, 0xFFF0 sign-extends to F0 FF
// FF FF, while 4 pads with zeros. For floats, 10 over 3 gives (10 + 1) / 3; 0xFFFF at -2 is -1, so
// (-1 + 1) / 2 is 0. For doubles, 0xFFF0 at -4 is -16, so (-16 + 2) / 4 is -3.5. Size 0 writes the
// value unscaled.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostWrites,
    ::testing::Values(
        WriteCase{0, -4, 0xFFF0, {0xF0, 0xFF, 0xFF, 0xFF}},
        WriteCase{0, 4, 0xFFF0, {0xF0, 0xFF, 0x00, 0x00}},
        WriteCase{0, 2, 0x12345, {0x45, 0x23}},
        WriteCase{0, -1, 0x7F80, {0x80}},
        WriteCase{0, -2, 0x7FFF, {0xFF, 0x7F}},
        /* float and double: (x + n / 2) / n, n / 2 an integer */
        WriteCase{1, 2, 5, floatBytes(3.0f)},
        WriteCase{1, 0, 7, floatBytes(7.0f)},
        WriteCase{1, 3, 10, floatBytes(11.0f / 3.0f)},
        WriteCase{1, -2, 0xFFFF, floatBytes(0.0f)},
        WriteCase{1, INT32_MIN, 0, floatBytes(0.5f)},
        WriteCase{2, 3, 10, doubleBytes(11.0 / 3.0)},
        WriteCase{2, -4, 0xFFF0, doubleBytes(-3.5)},
        WriteCase{2, 0, 65535, doubleBytes(65535.0)}));

/* ---- missing host pieces ------------------------------------------------------- */

TEST(AxesUnbound, NothingUnboundIsCalled) {
  tvxtest::TestHost host;
  // With no host present, the event and write entries stay null, as the asserts confirm.
  host.hostPresent = false;
  host.start();
  ASSERT_EQ(tvx::Host.sendEvent, nullptr);
  ASSERT_EQ(tvx::Host.writeStateData, nullptr);
  event("GEAR_SET").axisCode = 1;
  writeRow(1).axisCode = 1;
  writeRow(1).writeSize = 4;
  // Previous is zeroed, so 9 counts as a new card value on X0.
  std::memset(tvx::Epic.axesPrevious, 0, sizeof tvx::Epic.axesPrevious);
  tvx::Epic.axes[0][0] = 9;
  tvx::ReadAxisEvents();
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.writes.empty());
  EXPECT_EQ(tvx::Joy.lastSentAxis[0][0], 9) << "the pass itself goes on";
}

TEST(AxesNoArea, ActionStillLogsAndRemembers) {
  tvxtest::TestHost host;
  // With no primary area, the action has nowhere to write, yet it still logs and remembers the
  // value.
  host.block[0] = nullptr;
  host.start();
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  tvx::Cfg.log = 1;
  tvx::Cfg.axisReads = 0;
  // Joystick 1 slot 1, set by hand without the in-use flags that assignAction sets. The card's 250
  // is 0xFA in the log.
  action("MCP_IAS_VAR").assignment = 0x101;
  std::memset(tvx::Epic.axesPrevious, 0, sizeof tvx::Epic.axesPrevious);
  tvx::Epic.axes[1][0] = 250;
  tvx::ReadAxisActions();
  EXPECT_EQ(action("MCP_IAS_VAR").lastAxisValue, 250);
  EXPECT_EQ(count(host, "T AxisAction 'MCP_IAS_VAR' actioned: J1,0, was=FFFFFFFF, now=00FA"), 1);
}

}  // namespace

/* ---- through the entry points ------------------------------------------------ */

namespace {

TEST(JoystickCycle, ConfiguredInputsActThroughTheCycle) {
  tvxtest::TestHost host;
  // The configuration assigns an event to X0, a size-2 float write at 0x0BC8 to Y0, a resend to a
  // button, and the altitude action to X of joystick 1.
  host.writeConfig(
      "[All]\r\nLog=1\r\nGEAR_SET=X0\r\nKOVREL_WRITE_2=Y0,F2,0BC8\r\n"
      "RESEND=5,1\r\nMCP_ALT_VAR=1,1\r\n");
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  host.joyResult[0] = host.joyResult[1] = 0;
  host.joy[0].dwXpos = 100;
  host.joy[0].dwYpos = 5;
  host.joy[1].dwXpos = 35000;
  // Readings are set before start so the first cycle already sees them.
  host.start();
  // The first cycle writes the altitude and performs the first event read, which only records 100
  // and 5.
  host.cycle();
  EXPECT_EQ(host.primaryWordAt(0x540A), 350);
  EXPECT_TRUE(host.events.empty()) << "the first event read only records";

  host.joy[0].dwXpos = 200;
  host.joy[0].dwYpos = 9;
  // Bit 5 of joystick 0 is held for one cycle and released in the next.
  host.buttons[0] = 0x20;
  host.cycle();
  host.buttons[0] = 0;
  host.cycle();
  // Only GEAR_SET's 200 is sent, once. Y's 9 becomes (9 + 1) / 2 = 5.0 at 0x0BC8.
  EXPECT_EQ(host.events, (std::vector<std::pair<int32_t, int32_t>>{{0x100A4, 200}}));
  ASSERT_EQ(host.writes.size(), 1u);
  float f;
  std::memcpy(&f, host.writes[0].bytes.data(), 4);
  EXPECT_EQ(host.writes[0].offset, 0x0BC8u);
  EXPECT_EQ(f, 5.0f);
  EXPECT_EQ(count(host, "T ButtonAction 'RESEND' (RESET) actioned"), 1);
  EXPECT_EQ(count(host, "T Resend button used: Re-sending all!"), 1);
  EXPECT_EQ(count(host, "T Joy 0 Axis Y: KOVREL_WRITE_2 = 0000 -> 0009"), 1);
}

}  // namespace
