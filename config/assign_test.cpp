/*
** Tests of the input assignment keys: axis keys of the simulator events
** and of the KOVREL_WRITE_n rows, the KOVREL_READ_n host reads and the
** button and axis actions, with their flags, echo lines and resets.
*/
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/cfgtest.h"
#include "joystick/joytest.h"
#include "tests/testkit.h"

namespace {

using cfgtest::changeAircraft;
using cfgtest::hasLine;
using cfgtest::startWith;
using tvxtest::TestHost;

// Looks up the rows by name, so each case can read the axis code, joystick and field that the key
// left in the tables.
joytest::EventRow eventRow(const std::string& name) { return joytest::event(name); }
joytest::ActionRow buttonRow(const std::string& name) { return joytest::action(name.c_str()); }

// Counts the marks equal to 0xFF, which the tests take as kJoystickInUse. Each case expects a
// count of 0 or 1, so a key that marked a second joystick, or left a mark from an earlier case,
// shows up even where the marked index is right.
int usedJoysticks(const uint8_t joysticks[16]) {
  int n = 0;
  for (int j = 0; j < 16; j++) n += joysticks[j] == 0xFF;
  return n;
}

/* ---- axis keys of the simulator events ------------------------------------ */

TEST(AxisKeys, LetterAndJoystickGiveCodeAndField) {
  // X, Y, R and Z are letters 0..3, so Z15 gives 3 + 4*15 + 1 = 64 and R1 gives 2 + 4 + 1 = 7. U
  // and V use letter + 2*joystick + 61, so V15 gives 5 + 30 + 61 = 96. The hat gives -(joystick +
  // 1), so P3 is -4. A code of 0 means the key was refused.
  const struct {
    const char* value;
    int32_t code;     /* 0: ignored */
    int16_t joystick;
    int16_t field;
  } cases[] = {
      {"X0", 1, 0, 0},     {"Z15", 64, 15, 2},  {"U0", 65, 0, 4},
      {"V15", 96, 15, 5},  {"P3", -4, 3, 8},    {"P0", -1, 0, 8},
      {"R1", 7, 1, 3},     {"Z1", 8, 1, 2},     {"y 2", 10, 2, 1},
      {"x1,junk", 5, 1, 0}, /* the rest of the value is for host writes */
      {"Y16", 0, 0, 0},    {"Q1", 0, 0, 0},     {"1Y", 0, 0, 0},
      {"X", 0, 0, 0},      {"X99999999999", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TestHost h;
    startWith(h, std::string("[Default]\nADF_CARD_SET=") + c.value + "\n");
    const joytest::EventRow row = eventRow("ADF_CARD_SET");
    EXPECT_EQ(row.axisCode, c.code);
    // Only an accepted key is echoed, because logEcho runs after every check has passed. A refused
    // key leaves the row at 0, as the read clears it beforehand.
    bool accepted = c.code != 0;
    EXPECT_EQ(hasLine(h, std::string("CFG: ADF_CARD_SET=") + c.value), accepted);
    // Bit 1 is raised for the axis letters and bit 2 for the hat, and a hat code is the only
    // negative one.
    EXPECT_EQ(tvx::Assign.axisEventsInUse, !accepted ? 0u : c.code < 0 ? 2u : 1u);
    EXPECT_EQ(usedJoysticks(tvx::Assign.axisEventJoysticks), accepted ? 1 : 0);
    if (!accepted) continue;
    EXPECT_EQ(row.joystick, c.joystick);
    EXPECT_EQ(row.axisField, c.field);
    EXPECT_EQ(tvx::Assign.axisEventJoysticks[c.joystick], 0xFF);
  }
}

// Rows with a negative eventId also parse the tail after the first comma. With F or D any size is
// taken, and a bare letter reads as size 0. A tail of "zz" reads offset 0. Leading zeros never
// reach 0x10000, but twelve F digits stop at the limit before the number could overflow.
TEST(AxisKeys, KovrelWriteRowsAlsoTakeTypeSizeAndOffset) {
  const struct {
    const char* value;
    int32_t code;     /* 0: the row stays unassigned */
    uint8_t type;
    int32_t size;
    uint16_t offset;
  } cases[] = {
      {"X1,4,0D0C", 5, 0, 4, 0x0D0C},
      {"X1,-2,12", 5, 0, -2, 0x0012},
      {"X1,d3,0D0C", 5, 2, 3, 0x0D0C},
      {"Z3,F,3BC0", 16, 1, 0, 0x3BC0},
      {"Z3,f2,3bc0", 16, 1, 2, 0x3BC0},
      {"X1,F-7,100", 5, 1, -7, 0x0100},
      {"P0,2,4D2", -1, 0, 2, 0x04D2},
      {"X1,4,FFFF", 5, 0, 4, 0xFFFF},
      {"X1,4,0000FFFF", 5, 0, 4, 0xFFFF},
      {"X1,4,zz", 5, 0, 4, 0},
      {"X1,5,0D0C", 0, 0, 0, 0},
      {"X1,0,0D0C", 0, 0, 0, 0},
      {"X1,4", 0, 0, 0, 0},
      {"X1 4 0D0C", 0, 0, 0, 0},
      {"X1,4,10000", 0, 0, 0, 0},
      {"X1,4,FFFFFFFFFFFF", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TestHost h;
    startWith(h, std::string("[Default]\nKOVREL_WRITE_1=") + c.value + "\n");
    const joytest::EventRow row = eventRow("KOVREL_WRITE_1");
    // The negative eventId is what sends applyAxisKey on to readWriteSpec.
    EXPECT_EQ(row.eventId, -1);
    EXPECT_EQ(row.axisCode, c.code);
    EXPECT_EQ(hasLine(h, std::string("CFG: KOVREL_WRITE_1=") + c.value), c.code != 0);
    EXPECT_EQ(usedJoysticks(tvx::Assign.axisEventJoysticks), c.code != 0 ? 1 : 0);
    /* The letter and joystick were fine, so the in-use bit is raised even
    ** when the write part then leaves the row unassigned. */
    EXPECT_EQ(tvx::Assign.axisEventsInUse, c.value[0] == 'P' ? 2u : 1u);
    if (c.code == 0) continue;
    EXPECT_EQ(row.writeType, c.type);
    EXPECT_EQ(row.writeSize, c.size);
    EXPECT_EQ(row.writeOffset, c.offset);
  }
}

// Y2 gives 1 + 8 + 1 = 10. KOVREL_WRITE_0 has no row, so it is neither echoed nor does it mark a
// joystick.
TEST(AxisKeys, NumbersOfTheWriteRowsRunFromOneToSixtyFour) {
  TestHost h;
  startWith(h, "[Default]\nKOVREL_WRITE_64=Y2,1,66C0\nKOVREL_WRITE_0=X0,1,66C0\n");
  const joytest::EventRow row = eventRow("KOVREL_WRITE_64");
  EXPECT_EQ(row.eventId, -64);
  EXPECT_EQ(row.axisCode, 10);
  EXPECT_TRUE(hasLine(h, "CFG: KOVREL_WRITE_64=Y2,1,66C0"));
  EXPECT_FALSE(hasLine(h, "CFG: KOVREL_WRITE_0=X0,1,66C0"));
  EXPECT_EQ(usedJoysticks(tvx::Assign.axisEventJoysticks), 1);
}

// Q1 is refused before the row is touched, so X0 from [All] stays. P2 replaces Y1 with -(2 + 1).
// For the write row, the axis code is first set and then cleared when the tail lacks an offset.
// The value 3 is the axis bit from [All] together with the hat bit, since the bits are never
// lowered within one read.
TEST(AxisKeys, SecondSectionReplacesOnlyWhatItAccepts) {
  TestHost h;
  startWith(h,
            "[All]\nADF_CARD_SET=X0\nGEAR_SET=Y1\nKOVREL_WRITE_2=X1,4,0D0C\n"
            "[Default]\nADF_CARD_SET=Q1\nGEAR_SET=P2\nKOVREL_WRITE_2=X1,4\n");
  EXPECT_EQ(eventRow("ADF_CARD_SET").axisCode, 1);    /* ignored key: kept */
  EXPECT_EQ(eventRow("GEAR_SET").axisCode, -3);       /* replaced */
  EXPECT_EQ(eventRow("KOVREL_WRITE_2").axisCode, 0);  /* the write part is refused */
  EXPECT_EQ(tvx::Assign.axisEventsInUse, 3u);
}

/* ---- host reads ------------------------------------------------------------ */

TEST(HostReadKeys, PhNumberTypeSizeAndOffset) {
  const struct {
    const char* value;
    uint32_t target;   /* 0: the slot stays free */
    int32_t size;
    uint16_t offset;
    uint8_t type;
  } cases[] = {
      {"45,2,0BC8", 46, 2, 0x0BC8, 0},
      {"46,-2,0BC8", 47, -2, 0x0BC8, 0},
      {"47,D,2B00", 48, 0, 0x2B00, 2},
      {"12,F100,66C0", 13, 100, 0x66C0, 1},
      {"12,f-3,1234", 13, 0, 0x1234, 1},
      {"0,4,0", 1, 4, 0, 0},
      {"255,-1,ffff", 256, -1, 0xFFFF, 0},
      {"256,2,1234", 0, 0, 0, 0},
      {"-1,2,10", 0, 0, 0, 0},
      {"12,2,12345", 0, 0, 0, 0},
      {"12,5,10", 0, 0, 0, 0},
      {"12,2", 0, 0, 0, 0},
      {"12", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TestHost h;
    // This is set before the start. The expected values show that only an accepted key clears it,
    // and that a refused key leaves it as it was.
    tvx::Assign.hostReadSlots[7].sentOnce = 1;   /* as after an earlier send */
    startWith(h, std::string("[Default]\nKOVREL_READ_7=") + c.value + "\n");
    const tvx::HostReadSlot& s = tvx::Assign.hostReadSlots[7];
    bool accepted = c.target != 0;
    EXPECT_EQ(s.target, c.target);
    EXPECT_EQ(tvx::Assign.hostReadsInUse != 0, accepted);
    EXPECT_EQ(hasLine(h, std::string("CFG: KOVREL_READ_7=") + c.value), accepted);
    EXPECT_EQ(s.sentOnce, accepted ? 0 : 1);
    if (!accepted) continue;
    EXPECT_EQ(s.size, c.size);
    EXPECT_EQ(s.offset, c.offset);
    EXPECT_EQ(s.valueType, c.type);
  }
}

// Slot 5 keeps 46 because a PH number of 300 is refused before target is written. Slot 6 is freed
// because its target was set and then cleared when the tail failed. KOVREL_READ_64 names no slot.
TEST(HostReadKeys, SlotsRunFromZeroToSixtyThreeAndSecondSectionRules) {
  TestHost h;
  startWith(h,
            "[All]\nKOVREL_READ_0=1,1,10\nKOVREL_READ_5=45,2,0BC8\nKOVREL_READ_6=45,2,0BC8\n"
            "[Default]\nKOVREL_READ_5=300,2,0BC8\nKOVREL_READ_6=12,2\n"
            "KOVREL_READ_63=9,1,20\nKOVREL_READ_64=9,1,20\n");
  EXPECT_EQ(tvx::Assign.hostReadSlots[0].target, 2u);
  EXPECT_EQ(tvx::Assign.hostReadSlots[5].target, 46u);   /* ignored key: kept */
  EXPECT_EQ(tvx::Assign.hostReadSlots[6].target, 0u);    /* failed key: freed */
  EXPECT_EQ(tvx::Assign.hostReadSlots[63].target, 10u);
  EXPECT_FALSE(hasLine(h, "CFG: KOVREL_READ_64=9,1,20"));
}

/* ---- button and axis actions ---------------------------------------------- */

TEST(ButtonKeys, ButtonAndAxisAssignments) {
  // A button number keeps only its low 9 bits: 600 becomes 88, and -1 becomes 511. A text value
  // reads as 0 but still assigns button 0, because assignButton raises buttonsInUse
  // unconditionally. Rows with a negative code take an axis action instead, and one without a
  // usable axis after a comma is reset to 0.
  const struct {
    const char* key;
    const char* value;
    int32_t assignment;
    int buttonJoystick;   /* -1: none */
    int axisJoystick;     /* -1: none */
  } cases[] = {
      {"RESEND", "37", 37, 1, -1},
      {"RESEND", "37,1", 37 | 0x2000, 1, -1},
      {"RESEND", "5,2", 5 | 0x4000, 0, -1},
      {"RESEND", "5,7", 5 | 0x6000, 0, -1},
      {"MCP_SPDBTN", "600", 88, 2, -1},
      {"MCP_SPDBTN", "-1", 511, 15, -1},
      {"MCP_SPDBTN", "0", 0, 0, -1},
      {"MCP_SPDBTN", "text", 0, 0, -1},
      {"MCP_HDG_VAR", "1,2", 0x102, -1, 1},
      {"MCP_HDG_VAR", "20,9", 0x401, -1, 4},
      {"MCP_ALT_VAR", "3", 0, -1, -1},
      {"MCP_VS_VAR", "3,8", 0, -1, -1},
      {"MCP_VS_VAR", "3,x", 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    TestHost h;
    startWith(h, std::string("[Default]\n") + c.key + "=" + c.value + "\n");
    EXPECT_EQ(buttonRow(c.key).assignment, c.assignment);
    // Every case is echoed, refused axis actions included, because applyButtonKey logs before it
    // decides.
    EXPECT_TRUE(hasLine(h, std::string("CFG: ") + c.key + "=" + c.value));
    EXPECT_EQ(tvx::Assign.buttonsInUse != 0, c.buttonJoystick >= 0);
    EXPECT_EQ(tvx::Assign.axesInUse != 0, c.axisJoystick >= 0);
    EXPECT_EQ(usedJoysticks(tvx::Assign.buttonJoysticks), c.buttonJoystick >= 0 ? 1 : 0);
    EXPECT_EQ(usedJoysticks(tvx::Assign.axisActionJoysticks), c.axisJoystick >= 0 ? 1 : 0);
    if (c.buttonJoystick >= 0) EXPECT_EQ(tvx::Assign.buttonJoysticks[c.buttonJoystick], 0xFF);
    if (c.axisJoystick >= 0) EXPECT_EQ(tvx::Assign.axisActionJoysticks[c.axisJoystick], 0xFF);
  }
}

// Which rows count depends on bits 15 and 14 of their code. RESEND carries those bits but is
// excluded by its code, and every row still raises buttonsInUse.
TEST(ButtonKeys, SwitchActionsOnlyForSwitchCodes) {
  const struct {
    const char* key;
    bool switchAction;
  } cases[] = {
      {"EICAS_SVO1_ON", true},
      {"EICAS_SVO4_OFF", true},
      {"EICAS_OFB1_ON", false},
      {"EICAS_LOP4_OFF", false},
      {"MCP_SPDBTN", false},
      {"RESEND", false},   /* the reset action is no switch, whatever its code */
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TestHost h;
    startWith(h, std::string("[Default]\n") + c.key + "=10\n");
    EXPECT_EQ(tvx::Assign.switchActionsInUse != 0, c.switchAction);
    EXPECT_NE(tvx::Assign.buttonsInUse, 0);
  }
}

/* ---- what the configuration check is told ------------------------------ */

TEST(AssignmentKeys, CheckToolHearsVerdictAndReason) {
  const struct {
    const char* key;
    const char* value;
    int verdict;
    const char* reason;
  } cases[] = {
      {"FLAPS_SET", "X0", 1, ""},
      {"ADF_CARD_SET", "Y16", 0, "joystick number above 15"},
      {"ADF_SET", "Q1", 0, "axis letter must be one of X Y R Z U V P"},
      {"GEAR_SET", "X", 0, "no joystick number"},
      {"KOVREL_WRITE_1", "X1,4", 0, "no second comma before the offset"},
      {"KOVREL_WRITE_2", "X1", 0, "no comma"},
      {"KOVREL_WRITE_3", "X1,9,10", 0, "size must be -4..-1 or 1..4"},
      {"KOVREL_WRITE_4", "X1,4,10000", 0, "offset 0x10000 or more"},
      {"KOVREL_READ_1", "300,2,10", 0, "PH number must be 0..255"},
      {"KOVREL_READ_2", "45,2,0BC8", 1, ""},
      {"MCP_ALT_VAR", "3", 0, "no axis number 1..7 after a comma"},
      {"MCP_HDG_VAR", "1,3", 1, ""},
      {"RESEND", "600", 1, "number outside 0..511: only its low 9 bits are used"},
  };
  std::string cfg = "[Default]\n";
  for (const auto& c : cases) cfg += std::string(c.key) + "=" + c.value + "\n";
  TestHost h;
  cfgtest::listenToCheck();
  startWith(h, cfg);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto it = cfgtest::verdicts().find(c.key);
    ASSERT_NE(it, cfgtest::verdicts().end());
    EXPECT_EQ(it->second.first, c.verdict);
    EXPECT_EQ(it->second.second, c.reason);
  }
}

/* ---- resets ----------------------------------------------------------------- */

TEST(Assignments, ClearedBeforeEveryRead) {
  // [Default] assigns a hat (bit 2), a write row on X (bit 1), a host read, a flagged switch
  // action and an axis action. The Cessna section assigns nothing.
  TestHost h;
  h.writeConfig(
      "[Default]\nADF_CARD_SET=P1\nKOVREL_WRITE_3=X2,4,0D0C\nKOVREL_READ_9=45,2,0BC8\n"
      "EICAS_SVO1_ON=40\nMCP_ALT_VAR=2,3\n"
      "[Cessna]\nLog=0\n");
  h.start();
  ASSERT_EQ(tvx::Assign.axisEventsInUse, 3u);
  ASSERT_NE(tvx::Assign.switchActionsInUse, 0);
  ASSERT_NE(tvx::Assign.axesInUse, 0);
  ASSERT_NE(tvx::Assign.hostReadsInUse, 0);
  // After the change every flag, joystick mark and table column must be back to 0. This shows that
  // resetAssignments runs before the new read, rather than the earlier assignments surviving it.
  changeAircraft(h, "Cessna");
  EXPECT_EQ(tvx::Assign.axisEventsInUse, 0u);
  EXPECT_EQ(tvx::Assign.buttonsInUse, 0);
  EXPECT_EQ(tvx::Assign.switchActionsInUse, 0);
  EXPECT_EQ(tvx::Assign.axesInUse, 0);
  EXPECT_EQ(tvx::Assign.hostReadsInUse, 0);
  EXPECT_EQ(usedJoysticks(tvx::Assign.axisEventJoysticks), 0);
  EXPECT_EQ(usedJoysticks(tvx::Assign.buttonJoysticks), 0);
  EXPECT_EQ(usedJoysticks(tvx::Assign.axisActionJoysticks), 0);
  EXPECT_EQ(eventRow("ADF_CARD_SET").axisCode, 0);
  EXPECT_EQ(eventRow("KOVREL_WRITE_3").axisCode, 0);
  EXPECT_EQ(tvx::Assign.hostReadSlots[9].target, 0u);
  EXPECT_EQ(buttonRow("EICAS_SVO1_ON").assignment, 0);
  EXPECT_EQ(buttonRow("MCP_ALT_VAR").assignment, 0);
}

}  // namespace
