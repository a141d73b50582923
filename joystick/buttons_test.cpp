/*
** buttons_test.cpp: the button scan and its actions, on a started module
** whose assignments are set directly (as the configuration reader would).
*/
#include <cstdint>
#include <cstring>
#include <ostream>

#include "config/assign.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "joystick/joytest.h"

using joytest::action;
using joytest::ActionRow;
using joytest::count;
using joytest::linesStarting;

namespace {

/* Assign a row as the configuration does for value n[,m]. */
void assign(const char* name, int32_t assignment) {
  // The returned row holds a reference into Assign.buttonAssignments, so setting its assignment
  // stores the value where ScanButtons reads it.
  ActionRow row = action(name);
  row.assignment = assignment;
  tvx::Assign.buttonsInUse = 1;
  // A code with both top bits set (0xC000) marks a switch action, and only those rows turn on
  // switchActionsInUse.
  if ((row.code & 0xC000) == 0xC000) tvx::Assign.switchActionsInUse = 1;
  // Bits 5 to 8 of an assignment give the joystick, so this scans that joystick; for example, 37
  // gives 37 >> 5 = 1, and 5 | 0x2000 gives 0, because the mode bits fall outside the mask.
  tvx::Assign.buttonJoysticks[(assignment >> 5) & 15] = 0xFF;
}

// Reads four bytes of the primary area, least significant first. The top byte is cast before
// shifting it by 24, because a promoted int could not hold bit 31.
uint32_t dwordAt(const tvxtest::TestHost& h, uint32_t offset) {
  return static_cast<uint32_t>(h.primary[offset]) | (h.primary[offset + 1] << 8) |
         (h.primary[offset + 2] << 16) | (static_cast<uint32_t>(h.primary[offset + 3]) << 24);
}

// Writes v least significant byte first, matching dwordAt.
void setDword(tvxtest::TestHost& h, uint32_t offset, uint32_t v) {
  for (int i = 0; i < 4; i++) h.primary[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

class ButtonScan : public ::testing::Test {
 protected:
  tvxtest::TestHost host;
  void SetUp() override { host.start(); }

  // Only bit b of joystick j's word changes, so each helper makes exactly one edge for the
  // following scan.
  int press(int j, int b) {
    host.buttons[j] |= 1u << b;
    return tvx::ScanButtons();
  }
  int release(int j, int b) {
    host.buttons[j] &= ~(1u << b);
    return tvx::ScanButtons();
  }
};

/* ---- RESEND and the trigger modes ---------------------------------------- */

struct TriggerCase {
  // The test messages print this value, so a failing case names the configuration it stands for.
  const char* value;     /* the configuration value it stands for */
  int32_t assignment;
  int button;
  // The number of RESEND firings expected on the press and on the release; the sum must equal the
  // count of log lines.
  int onPress;
  int onRelease;
};
std::ostream& operator<<(std::ostream& o, const TriggerCase& c) { return o << '"' << c.value << '"'; }

class ResendTrigger : public ButtonScan, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(ResendTrigger, FiresOnTheChosenEdgesOnly) {
  const TriggerCase& c = GetParam();
  tvx::Cfg.log = 1;
  assign("RESEND", c.assignment);
  EXPECT_EQ(press(0, c.button), c.onPress) << c.value;
  // A second scan with no change fires nothing, so actions follow edges and not held buttons.
  EXPECT_EQ(tvx::ScanButtons(), 0) << c.value << ": held, nothing new";
  EXPECT_EQ(release(0, c.button), c.onRelease) << c.value;
  EXPECT_EQ(count(host, "T ButtonAction 'RESEND' (RESET) actioned"), c.onPress + c.onRelease)
      << c.value;
}

// Mode 0x2000 fires on release only, 0x4000 on both edges, and 0x6000 also on both. An assignment
// of 0 with no mode bit never fires, even for button 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, ResendTrigger,
    ::testing::Values(TriggerCase{"5", 5, 5, 1, 0}, TriggerCase{"5,1", 5 | 0x2000, 5, 0, 1},
                      TriggerCase{"5,2", 5 | 0x4000, 5, 1, 1},
                      TriggerCase{"5,3", 5 | 0x6000, 5, 1, 1},
                      /* 0 is "unassigned": button 0 only works with a mode bit */
                      TriggerCase{"0", 0, 0, 0, 0}, TriggerCase{"0,1", 0x2000, 0, 0, 1},
                      TriggerCase{"0,2", 0x4000, 0, 1, 1}));

TEST_F(ButtonScan, OtherButtonsAndJoysticksDoNotFireARow) {
  assign("RESEND", 37);              /* joystick 1, button 5 */
  // Joystick 0 is scanned as well, so the first press fails on the joystick number and not because
  // nobody asked for that joystick.
  tvx::Assign.buttonJoysticks[0] = 0xFF;
  EXPECT_EQ(press(0, 5), 0);         /* same button, other joystick */
  EXPECT_EQ(press(1, 4), 0);         /* same joystick, other button */
  EXPECT_EQ(press(1, 5), 1);
}

/* ---- MCP command and switch bits ---------------------------------------- */

struct BitCase {
  const char* name;
  // The number of press-and-release pairs; two toggles must give back the value from before.
  int fires;            /* presses */
  uint32_t offset;      /* dword checked in the primary area */
  uint32_t before;
  uint32_t after;       /* with Varnel MCP mode on */
};
std::ostream& operator<<(std::ostream& o, const BitCase& c) {
  return o << c.name << " x" << c.fires;
}

class McpBits : public ButtonScan, public ::testing::WithParamInterface<BitCase> {
 protected:
  // Joystick 2, button 7 matches the assignment 2 * 32 + 7 = 71 used by the test.
  void fire(int times) {
    for (int i = 0; i < times; i++) {
      press(2, 7);
      release(2, 7);
    }
  }
};

TEST_P(McpBits, WrittenOnlyInVarnelMode) {
  const BitCase& c = GetParam();
  tvx::Cfg.logVmcp = 1;
  assign(c.name, 2 * 32 + 7);
  setDword(host, c.offset, c.before);
  const std::string line = std::string("T ButtonAction '") + c.name + "' (MCP) actioned";

  // Mode 1 means Varnel mode is configured but off: the edges are consumed, with no write and no
  // log line.
  tvx::Frame.vmcpMode = 1;    /* configured, off: dropped silently */
  fire(c.fires);
  EXPECT_EQ(dwordAt(host, c.offset), c.before);
  EXPECT_EQ(count(host, line), 0);

  // Mode -1 turns the mode on.
  tvx::Frame.vmcpMode = -1;
  // The button was already released while the mode was off, so this scan finds no edge left to
  // replay.
  EXPECT_EQ(tvx::ScanButtons(), 0) << "presses made while off do not fire later";
  EXPECT_EQ(dwordAt(host, c.offset), c.before);
  fire(c.fires);
  EXPECT_EQ(dwordAt(host, c.offset), c.after) << std::hex << dwordAt(host, c.offset);
  EXPECT_EQ(count(host, line), c.fires);
}

// One toggle takes 0x80000001 to 0x80000401 (bit 10), and a second toggle restores it; the other
// bits are kept. The switch rows set or clear a single bit of one byte and leave the other three
// bytes of the dword as they were.
INSTANTIATE_TEST_SUITE_P(
    Rows, McpBits,
    ::testing::Values(
        /* toggle: bit 10 of the word at 0x5410, other bits kept */
        BitCase{"MCP_SPDBTN", 1, 0x5410, 0x80000001u, 0x80000401u},
        BitCase{"MCP_SPDBTN", 2, 0x5410, 0x80000001u, 0x80000001u},
        /* set (code 0x43): word 2, bit 3, stays set */
        BitCase{"MCP_HDG+1", 2, 0x5418, 0x00000000u, 0x00000008u},
        /* switch bits: bit 0 of 0x0507, bit 2 of 0x0508 */
        BitCase{"EICAS_SVO2_ON", 1, 0x0507, 0xFFFFFF00u, 0xFFFFFF01u},
        BitCase{"EICAS_SVO2_OFF", 1, 0x0507, 0x000000FFu, 0x000000FEu},
        BitCase{"EICAS_LOP3_ON", 1, 0x0508, 0x00000000u, 0x00000004u}));

// Both rows share joystick 0, button 5. RESEND still fires, while the MCP row, with the mode off,
// leaves its word at zero.
TEST_F(ButtonScan, ResendActsWithVarnelModeOff) {
  tvx::Frame.vmcpMode = 1;
  assign("RESEND", 5);
  assign("MCP_SPDBTN", 5);
  EXPECT_EQ(press(0, 5), 1);
  EXPECT_EQ(dwordAt(host, 0x5410), 0u);
}

/* ---- host flag bit 0 of 0x330C ------------------------------------------- */

TEST_F(ButtonScan, HostFlagFollowsSwitchActionsOnEveryGoodScan) {
  // 0xA6 has bit 0 clear, so 0xA7 shows that only the flag bit moved.
  host.primary[0x330C] = 0xA6;
  tvx::Assign.switchActionsInUse = 1;
  tvx::ScanButtons();
  EXPECT_EQ(host.primary[0x330C], 0xA7) << "set without any button change";

  tvx::Assign.switchActionsInUse = 0;
  // A check result of 0 makes the scan leave the flag byte and the button words as they were.
  host.buttonCheckResult = 0;
  tvx::ScanButtons();
  EXPECT_EQ(host.primary[0x330C], 0xA7) << "a failed check touches nothing";

  host.buttonCheckResult = 1;
  tvx::ScanButtons();
  EXPECT_EQ(host.primary[0x330C], 0xA6);
}

/* ---- previous words -------------------------------------------------------- */

TEST_F(ButtonScan, FailedCheckKeepsThePreviousWords) {
  assign("RESEND", 5);
  // After the failed check, prevButtons still shows the button as up, so the next good scan sees
  // the press as a new edge.
  host.buttonCheckResult = 0;
  EXPECT_EQ(press(0, 5), 0);
  EXPECT_EQ(tvx::Joy.prevButtons[0], 0u);
  host.buttonCheckResult = 1;
  EXPECT_EQ(tvx::ScanButtons(), 1) << "the press is seen by the next good scan";
}

TEST_F(ButtonScan, UnscannedJoystickKeepsItsWord) {
  // Release-only mode, so the press itself fires nothing.
  assign("RESEND", 5 | 0x2000);     /* on release */
  // Assigning joystick 1 keeps buttonsInUse set and the scan running once joystick 0 is dropped.
  assign("MCP_SPDBTN", 32);         /* scan joystick 1 as well */
  EXPECT_EQ(press(0, 5), 0);
  tvx::Assign.buttonJoysticks[0] = 0;      /* no longer asked for */
  EXPECT_EQ(release(0, 5), 0);
  // 0x20 is bit 5, the press still recorded, because an unscanned joystick's word is not
  // refreshed.
  EXPECT_EQ(tvx::Joy.prevButtons[0], 0x20u);
}

TEST_F(ButtonScan, ButtonHeldAcrossReinitialisationDoesNotFireAgain) {
  assign("RESEND", 5);
  EXPECT_EQ(press(0, 5), 1);
  // After initialise, a button already held must count as down, so it fires again only after it is
  // released and pressed anew.
  tvx::initialise();
  assign("RESEND", 5);
  EXPECT_EQ(tvx::ScanButtons(), 0);
  EXPECT_EQ(release(0, 5), 0);
  EXPECT_EQ(press(0, 5), 1);
}

/* ---- log lines -------------------------------------------------------------- */

TEST_F(ButtonScan, TraceShowsEveryChangedJoystickOnce) {
  // Button logging makes the scan take all 16 joysticks, which the loop below checks.
  tvx::Cfg.logButtons = 1;
  host.buttons[1] = 0x21;
  host.buttons[15] = 0x80000000u;
  tvx::ScanButtons();
  for (int j = 0; j < 16; j++) EXPECT_EQ(tvx::Assign.buttonJoysticks[j], 0xFF) << j;
  tvx::ScanButtons();
  host.buttons[1] = 0;
  tvx::ScanButtons();
  // Buttons are numbered joystick * 32 + bit: 0x21 on joystick 1 gives 32 and 37, and bit 31 of
  // joystick 15 gives 511. The unchanged second scan writes no line.
  EXPECT_EQ(linesStarting(host, "T Joy "),
            (std::vector<std::string>{"T Joy 1 Buttons = 00000021 [Btns: 32 37 ]",
                                      "T Joy 15 Buttons = 80000000 [Btns: 511 ]",
                                      "T Joy 1 Buttons = 00000000 "}));
}

TEST_F(ButtonScan, LogMinusThreeLinesEveryChangedJoystick) {
  tvx::Assign.buttonJoysticks[0] = tvx::Assign.buttonJoysticks[2] = 0xFF;
  // With log 3 this scan only records J0 = 4, so the next line shows the change to 1.
  tvx::Cfg.log = 3;                  /* only -3 asks for these lines */
  host.buttons[0] = 4;
  tvx::ScanButtons();
  tvx::Cfg.log = -3;
  host.buttons[0] = 1;
  host.buttons[2] = 3;
  tvx::ScanButtons();
  tvx::ScanButtons();
  host.buttons[2] = 0;
  tvx::ScanButtons();
  EXPECT_EQ(linesStarting(host, "T Button change"),
            (std::vector<std::string>{"T Button change detected: J0 now=00000001",
                                      "T Button change detected: J2 now=00000003",
                                      "T Button change detected: J2 now=00000000"}));
}

/* Which action lines each pair of log settings lets through: the reset and
** the axis actions log with either setting, the MCP bits with LogVMCP only. */
TEST_F(ButtonScan, ActionLinesFollowLogAndLogVmcp) {
  struct Case {
    int32_t log, logVmcp;
    int reset, mcp, axis;
  } cases[] = {{0, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {0, 1, 1, 1, 1}, {2, 1, 1, 1, 1}};
  tvx::Frame.vmcpMode = -1;
  tvx::Cfg.axisReads = 0;
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  assign("RESEND", 5);
  assign("MCP_SPDBTN", 5);
  // Assignment 0x001 ties this axis action to joystick 0's X axis, and it writes the word at
  // 0x5406.
  action("MCP_IAS_VAR").assignment = 0x001;     /* joystick 0, X */
  int32_t speed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Log " << c.log << " LogVMCP " << c.logVmcp);
    tvx::Cfg.log = c.log;
    tvx::Cfg.logVmcp = c.logVmcp;
    // Counts taken before each case, so every case is judged only by the lines it added.
    int before[3] = {count(host, "T ButtonAction 'RESEND' (RESET) actioned"),
                     count(host, "T ButtonAction 'MCP_SPDBTN' (MCP) actioned"),
                     static_cast<int>(linesStarting(host, "T AxisAction 'MCP_IAS_VAR'").size())};
    EXPECT_EQ(press(0, 5), 1);
    release(0, 5);
    // Copying the current readings into axesPrevious before changing X guarantees that exactly one
    // axis differs in each round.
    std::memcpy(tvx::Epic.axesPrevious, tvx::Epic.axes, sizeof tvx::Epic.axes);
    tvx::Epic.axes[0][0] = ++speed;
    tvx::ReadAxisActions();
    EXPECT_EQ(host.primaryWordAt(0x5406), speed);
    EXPECT_EQ(count(host, "T ButtonAction 'RESEND' (RESET) actioned") - before[0], c.reset);
    EXPECT_EQ(count(host, "T ButtonAction 'MCP_SPDBTN' (MCP) actioned") - before[1], c.mcp);
    EXPECT_EQ(static_cast<int>(linesStarting(host, "T AxisAction 'MCP_IAS_VAR'").size()) -
                  before[2], c.axis);
  }
}

/* ---- missing host pieces -------------------------------------------------- */

TEST(ButtonScanUnbound, NoButtonCheckMeansNoScan) {
  tvxtest::TestHost host;
  // With no host, buttonCheck stays null, and the scan must then do nothing at all.
  host.hostPresent = false;
  host.start();
  ASSERT_EQ(tvx::Host.buttonCheck, nullptr);
  host.primary[0x330C] = 0x10;
  tvx::Assign.switchActionsInUse = 1;
  tvx::Cfg.logButtons = 1;
  action("RESEND").assignment = 5;
  host.buttons[0] = 0x20;
  EXPECT_EQ(tvx::ScanButtons(), 0);
  EXPECT_EQ(host.primary[0x330C], 0x10);
  // Even with button logging on, joystick 3 is not marked for scanning, because the scan stops
  // before that step.
  EXPECT_EQ(tvx::Assign.buttonJoysticks[3], 0);
}

TEST(ButtonScanNoArea, ActionsAndLogGoOnWithoutThePrimaryArea) {
  tvxtest::TestHost host;
  // With no primary area the pointers stay null, so the MCP row writes nothing, yet both actions
  // still fire and log.
  host.block[0] = nullptr;
  host.start();
  tvx::Cfg.log = 1;
  tvx::Cfg.logVmcp = 1;
  tvx::Frame.vmcpMode = -1;
  tvx::Assign.switchActionsInUse = 1;
  assign("MCP_SPDBTN", 5);
  assign("RESEND", 5);
  host.buttons[0] = 0x20;
  EXPECT_EQ(tvx::ScanButtons(), 1);
  EXPECT_EQ(count(host, "T ButtonAction 'MCP_SPDBTN' (MCP) actioned"), 1);
  EXPECT_EQ(count(host, "T ButtonAction 'RESEND' (RESET) actioned"), 1);
}

}  // namespace
