/*
** Inputs as the independent host sees them: the Resend button with its
** trigger modes and the panel identification, the host's button check,
** an axis action written into the primary area, axis events sent to the
** simulator or written through the host, joystick errors, and the
** KOVREL_READ_nn host reads sent on the first cycle and then on change.
*/
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace indep {
namespace {

bool contains(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

std::vector<std::string> startingWith(const std::vector<std::string> &lines, const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

/* RESEND on joystick 0 button 5, on press ("5"), on release ("5,1") or on
** both ("5,2"): the action line, the resend line, PanelId 1234 in PH 0 at
** once, then every active value again. */
TEST(IndependentButtons, ResendOnPressReleaseOrBothWithPanelId) {
  struct Case {
    const char *value;
    bool onPress, onRelease;
  };
  const Case cases[] = {{"5", true, false}, {"5,1", false, true}, {"5,2", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("RESEND=") + c.value);
    RunOptions options;
    options.world.setDouble(61, 61.0);
    ModuleRun run = runModule(std::string("[All]\nLog=1\nSets=NONE\nAIRSPEED=1\nPanelId=1234\nRESEND=") +
                            c.value + "\n",
                        [](Session &s) {
                          s.primaryByte(0x330C, 0xFF);
                          s.start();
                          s.cycle();
                          s.mark("idle");
                          s.note("flag", s.primaryByteAt(0x330C));
                          s.buttons(0, 1u << 5);
                          s.cycle();
                          s.mark("pressed");
                          s.buttons(0, 0);
                          s.cycle();
                          s.mark("released");
                        },
                        options);
    ASSERT_TRUE(run.exitedCleanly());
    /* Bit 0 of host byte 0x330C is cleared on every scan when no switch
    ** action is assigned; the other bits stay. */
    EXPECT_EQ(run.note("flag"), 0xFE);
    std::vector<std::string> resent = {"PH 0 34 12 210 4", "PH 10 61 0 61 0"};
    std::vector<std::string> lines = {"@ ButtonAction 'RESEND' (RESET) actioned",
                                      "@ Resend button used: Re-sending all!",
                                      "@ PH000 = 034 012, 01234 : Panel Id"};
    struct Phase {
      const char *from, *to;
      bool fires;
    };
    for (const Phase &p : {Phase{"idle", "pressed", c.onPress}, Phase{"pressed", "released", c.onRelease}}) {
      SCOPED_TRACE(p.to);
      EXPECT_EQ(run.messages(101, p.from, p.to), p.fires ? resent : std::vector<std::string>{});
      std::vector<std::string> log = run.logLines(p.from, p.to);
      if (p.fires) {
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), lines);
        EXPECT_EQ(log[3].rfind("@ PH010 = 061 000, 00061 [Hex 3D 00, 3D 00], orig val=61 ", 0), 0u)
            << log[3];
      } else {
        EXPECT_EQ(log, std::vector<std::string>{});
      }
      std::vector<std::string> checks = run.calls("BUTTONS", p.from, p.to);
      ASSERT_EQ(checks.size(), 1u);
      EXPECT_EQ(checks[0], "BUTTONS FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    }
  }
}

/* A press the host does not report (its check returns 0) is seen on the
** next scan that succeeds. */
TEST(IndependentButtons, PressSeenOnceTheHostCheckSucceeds) {
  ModuleRun run = runModule("[All]\nSets=NONE\nRESEND=5\n", [](Session &s) {
    s.start();
    s.cycle();
    s.mark("idle");
    s.buttonResult(0);
    s.buttons(0, 1u << 5);
    s.cycle(2);
    s.mark("unreported");
    s.buttonResult(1);
    s.cycle();
    s.mark("reported");
    s.cycle();
    s.mark("held");
  });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.calls("BUTTONS", "idle", "unreported").size(), 2u);
  EXPECT_EQ(run.messages(101, "idle", "unreported"), std::vector<std::string>{});
  /* PanelId not set and no Varnel MCP mode: PH 0 carries the mode code 255. */
  EXPECT_EQ(run.messages(101, "unreported", "reported"), std::vector<std::string>{"PH 0 255 0 0 0"});
  EXPECT_EQ(run.messages(101, "reported", "held"), std::vector<std::string>{});
}

/* A button held across an aircraft change does not fire again. */
TEST(IndependentButtons, HeldButtonDoesNotFireAfterAircraftChange) {
  ModuleRun run = runModule("[All]\nLog=1\nSets=NONE\nRESEND=5\n", [](Session &s) {
    s.start();
    s.cycle();
    s.buttons(0, 1u << 5);
    s.cycle();
    s.mark("pressed");
    s.title("Another Aircraft");
    s.cycle(2);
    s.mark("changed");
  });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_TRUE(contains(run.logLines("", "pressed"), "@ ButtonAction 'RESEND' (RESET) actioned"));
  EXPECT_EQ(run.calls("BUTTONS", "pressed", "changed").size(), 2u);
  EXPECT_EQ(startingWith(run.logLines("pressed", "changed"), "@ ButtonAction"), std::vector<std::string>{});
  EXPECT_EQ(run.messages(101, "pressed", "changed"), std::vector<std::string>{"QP 103"});
}

/* Command and switch bits act only in Varnel MCP mode, which the host's
** word 0x0500 switches: the mode lines, PH 0 with 254 and 255, a toggled
** and a set command bit, a switch bit set and cleared, and bit 0 of host
** byte 0x330C set on every scan while a switch action is assigned. */
TEST(IndependentButtons, CommandAndSwitchBitsOnlyInVarnelMode) {
  ModuleRun run = runModule("[All]\nLog=1\nLogVMCP=1\nVMCP=1\nSets=NONE\nMCP_SPDBTN=1\n"
                            "MCP_HDG+1=2\nEICAS_SVO2_ON=3\nEICAS_SVO2_OFF=4\n",
                            [](Session &s) {
                              auto press = [&](int button) {
                                s.buttons(0, 1u << button);
                                s.cycle();
                                s.buttons(0, 0);
                                s.cycle();
                              };
                              auto notes = [&](const std::string &when) {
                                s.note(when + ".5410", s.primaryWordAt(0x5410));
                                s.note(when + ".5418", s.primaryWordAt(0x5418));
                                s.note(when + ".0507", s.primaryByteAt(0x0507));
                                s.note(when + ".330C", s.primaryByteAt(0x330C));
                              };
                              s.start();
                              s.cycle();
                              for (int b = 1; b <= 3; b++) press(b);
                              s.mark("off");
                              notes("off");
                              s.offsetWord(0x0500, 1);
                              s.cycle();
                              s.mark("switched");
                              press(1);
                              notes("once");
                              press(1);
                              press(2);
                              press(2);
                              press(3);
                              notes("twice");
                              s.mark("on");
                              press(4);
                              notes("cleared");
                              s.offsetWord(0x0500, 0);
                              s.cycle();
                              s.mark("back");
                            });
  ASSERT_TRUE(run.exitedCleanly());
  for (const char *when : {"off", "once", "twice", "cleared"}) EXPECT_EQ(run.note(std::string(when) + ".330C"), 1) << when;
  EXPECT_EQ(run.note("off.5410"), 0);
  EXPECT_EQ(run.note("off.5418"), 0);
  EXPECT_EQ(run.note("off.0507"), 0);
  EXPECT_EQ(startingWith(run.logLines("", "off"), "@ ButtonAction"), std::vector<std::string>{});
  EXPECT_EQ(run.messages(101, "off", "switched"), std::vector<std::string>{"PH 0 254 0 0 0"});
  EXPECT_EQ(run.logLines("off", "switched"),
            (std::vector<std::string>{"@ PH000 = 054 002, 00254 : Panel Id", std::string(48, '*'),
                                      "CFG: Varnel MCP mode enabled"}));
  EXPECT_EQ(run.note("once.5410"), 1 << 10);
  EXPECT_EQ(run.note("twice.5410"), 0);
  EXPECT_EQ(run.note("twice.5418"), 1 << 3);
  EXPECT_EQ(run.note("twice.0507"), 1);
  EXPECT_EQ(run.note("cleared.0507"), 0);
  EXPECT_EQ(startingWith(run.logLines("switched", "on"), "@ ButtonAction"),
            (std::vector<std::string>{"@ ButtonAction 'MCP_SPDBTN' (MCP) actioned",
                                      "@ ButtonAction 'MCP_SPDBTN' (MCP) actioned",
                                      "@ ButtonAction 'MCP_HDG+1' (MCP) actioned",
                                      "@ ButtonAction 'MCP_HDG+1' (MCP) actioned",
                                      "@ ButtonAction 'EICAS_SVO2_ON' (MCP) actioned"}));
  EXPECT_EQ(run.messages(101, "on", "back"), std::vector<std::string>{"PH 0 255 0 0 0"});
  EXPECT_TRUE(contains(run.logLines("on", "back"), "CFG: Varnel MCP mode disabled"));
}

/* MCP_ALT_VAR on joystick 1, axis 1 (X): nothing while the host's word
** 0x0500 is 0; then X = 35000 writes 350 at 0x540A of the primary area
** once, and the same reading later writes nothing. */
TEST(IndependentAxes, AltitudeAxisActionWritesThePrimaryArea) {
  ModuleRun run = runModule("[All]\nLog=1\nSets=NONE\nMCP_ALT_VAR=1,1\n", [](Session &s) {
    s.joystick(1, 0);
    s.axis(1, 0, 35000);
    s.start();
    s.cycle(2);
    s.mark("gated");
    s.note("gated", s.primaryWordAt(0x540A));
    s.offsetWord(0x0500, 1);
    s.cycle();
    s.mark("written");
    s.note("written", s.primaryWordAt(0x540A));
    s.primaryWord(0x540A, 0);
    s.cycle(2);
    s.mark("again");
    s.note("again", s.primaryWordAt(0x540A));
  });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.note("gated"), 0);
  EXPECT_EQ(run.calls("JOY", "", "gated"), std::vector<std::string>{});
  EXPECT_EQ(run.note("written"), 350);
  EXPECT_EQ(run.calls("JOY", "gated", "written"), std::vector<std::string>{"JOY 1 52 140 0"});
  EXPECT_EQ(run.logLines("gated", "written"),
            std::vector<std::string>{"@ AxisAction 'MCP_ALT_VAR' actioned: J1,0, was=FFFFFFFF, now=015E"});
  EXPECT_EQ(run.note("again"), 0);
  EXPECT_EQ(run.logLines("written", "again"), std::vector<std::string>{});
  EXPECT_EQ(run.calls("WRITE").size(), 0u);
}

/* Axis events of joystick 1: a simulator event on Z, a float host write
** with divisor 2 on X, and two integer host writes on Y (sign-extended
** and not).  The first cycle only takes the readings; the next one passes
** every change on, in table order. */
TEST(IndependentAxes, AxisEventsReachEventsAndHostWrites) {
  ModuleRun run = runModule("[All]\nLog=1\nSets=NONE\nAP_ALT_VAR_SET_ENGLISH=Z1\n"
                      "KOVREL_WRITE_1=X1,F2,0D0C\nKOVREL_WRITE_2=Y1,-4,0D10\n"
                      "KOVREL_WRITE_3=Y1,4,0d14\n",
                      [](Session &s) {
                        s.joystick(1, 0);
                        s.start();
                        s.cycle();
                        s.mark("first");
                        s.axis(1, 0, 5);
                        s.axis(1, 1, 0xFFF0);
                        s.axis(1, 2, 1234);
                        s.cycle();
                        s.mark("moved");
                        s.cycle();
                        s.mark("still");
                      });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.calls("SEND", "", "first").size() + run.calls("WRITE", "", "first").size(), 0u);
  std::vector<std::string> passed;
  for (const std::string &l : run.traceLines("first", "moved"))
    if (l.rfind("SEND ", 0) == 0 || l.rfind("WRITE ", 0) == 0) passed.push_back(l);
  EXPECT_EQ(passed, (std::vector<std::string>{"SEND 1024C 1234 0", "WRITE 0D0C 4 00 00 40 40",
                                              "WRITE 0D10 4 F0 FF FF FF", "WRITE 0D14 4 F0 FF 00 00"}));
  EXPECT_EQ(startingWith(run.logLines("first", "moved"), "@ Joy 1 Axis"),
            (std::vector<std::string>{"@ Joy 1 Axis Z: AP_ALT_VAR_SET_ENGLISH = 0000 -> 04D2",
                                      "@ Joy 1 Axis X: KOVREL_WRITE_1 = 0000 -> 0005",
                                      "@ Joy 1 Axis Y: KOVREL_WRITE_2 = 0000 -> FFF0",
                                      "@ Joy 1 Axis Y: KOVREL_WRITE_3 = 0000 -> FFF0"}));
  EXPECT_EQ(run.calls("SEND", "moved", "still").size() + run.calls("WRITE", "moved", "still").size(), 0u);
}

/* A joystick failing with 165 is logged once and not read again; one
** failing with another error is logged once, read every cycle, and its
** recovery is logged. */
TEST(IndependentAxes, LastingAndPassingJoystickErrors) {
  ModuleRun run = runModule("[All]\nLog=1\nSets=NONE\nFLAPS_SET=X2\nGEAR_SET=X3\n", [](Session &s) {
    s.joystick(3, 6);
    s.start();
    s.cycle(3);
    s.mark("failing");
    s.joystick(3, 0);
    s.cycle(2);
    s.mark("recovered");
  });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.calls("JOY", "", "failing"),
            (std::vector<std::string>{"JOY 2 52 140 165", "JOY 3 52 140 6", "JOY 3 52 140 6",
                                      "JOY 3 52 140 6"}));
  EXPECT_EQ(startingWith(run.logLines("", "failing"), "@ Joy"),
            (std::vector<std::string>{"@ Joy 2 for DisAxes got error 165!",
                                      "@ Joy 3 for DisAxes got error 6!"}));
  EXPECT_EQ(run.calls("JOY", "failing", "recovered"),
            (std::vector<std::string>{"JOY 3 52 140 0", "JOY 3 52 140 0"}));
  EXPECT_EQ(startingWith(run.logLines("failing", "recovered"), "@ Joy"),
            std::vector<std::string>{"@ Joy 3 for DisAxes okay now"});
}

/* Host reads of each type and size: sent on the first cycle after the
** start, then only when the packed payload changes. */
TEST(IndependentHostReads, SentFirstThenOnlyOnChange) {
  struct Slot {
    const char *key;
    uint32_t offset;
    std::vector<uint8_t> bytes;
    const char *read;
    const char *message;
    const char *line;
  };
  auto f32 = [](float f) {
    std::vector<uint8_t> b(4);
    memcpy(b.data(), &f, 4);
    return b;
  };
  auto f64 = [](double d) {
    std::vector<uint8_t> b(8);
    memcpy(b.data(), &d, 8);
    return b;
  };
  const Slot slots[] = {
      {"KOVREL_READ_0=45,2,0BC8", 0x0BC8, {0x39, 0x30}, "READ 0BC8 2", "PH 45 45 99 57 48",
       "@ PH045 = 045 099, 12345 [Hex 2D 63, 39 30], orig 12345.00, KOVREL_READ_0 offset 0BC8  2"},
      {"KOVREL_READ_1=46,-2,0BCA", 0x0BCA, {0xF6, 0xFF}, "READ 0BCA 2", "PH 46 10 0 10 128",
       "@ PH046 = 010 000, 32778 [Hex 0A 00, 0A 80], orig 10.00, KOVREL_READ_1 offset 0BCA  -2"},
      {"KOVREL_READ_2=47,4,0BD0", 0x0BD0, {0x70, 0x11, 0x01, 0x00}, "READ 0BD0 4", "PH 47 112 17 1 0",
       "@ PH047 = 112 017, 00001 [Hex 70 11, 01 00], orig 70000.00, KOVREL_READ_2 offset 0BD0  4"},
      {"KOVREL_READ_3=48,-3,0BD4", 0x0BD4, {0xFE, 0xFF, 0xFF}, "READ 0BD4 3", "PH 48 2 0 0 128",
       "@ PH048 = 002 000, 32768 [Hex 02 00, 00 80], orig 2.00, KOVREL_READ_3 offset 0BD4  -3"},
      {"KOVREL_READ_4=49,D100,0BE0", 0x0BE0, f64(1.234), "READ 0BE0 8", "PH 49 23 1 123 0",
       "@ PH049 = 023 001, 00123 [Hex 17 01, 7B 00], orig 1.23, KOVREL_READ_4 offset 0BE0 D100"},
      {"KOVREL_READ_5=50,F,0BF0", 0x0BF0, f32(-2.6f), "READ 0BF0 4", "PH 50 3 0 3 128",
       "@ PH050 = 003 000, 32771 [Hex 03 00, 03 80], orig -2.60, KOVREL_READ_5 offset 0BF0 F0"},
      {"KOVREL_READ_6=51,f,0BF8", 0x0BF8, f32(-0.2f), "READ 0BF8 4", "PH 51 0 0 0 0",
       "@ PH051 = 000 000, 00000 [Hex 00 00, 00 00], orig -0.20, KOVREL_READ_6 offset 0BF8 F0"},
  };
  std::string cfg = "[All]\nLog=1\nSets=NONE\n";
  for (const Slot &s : slots) cfg += std::string(s.key) + "\n";
  ModuleRun run = runModule(cfg, [&](Session &s) {
    for (const Slot &slot : slots) s.offsetBytes(slot.offset, slot.bytes.data(), slot.bytes.size());
    s.start();
    s.mark("started");
    s.cycle();
    s.mark("first");
    s.cycle();
    s.mark("same");
    s.offsetWord(0x0BC8, 12346);
    s.cycle();
    s.mark("changed");
  });
  ASSERT_TRUE(run.exitedCleanly());
  std::vector<std::string> reads, messages, lines;
  for (const Slot &s : slots) {
    reads.push_back(s.read);
    messages.push_back(s.message);
    lines.push_back(s.line);
    EXPECT_TRUE(contains(run.logLines("", "started"), std::string("CFG: ") + s.key)) << s.key;
  }
  EXPECT_EQ(run.calls("READ", "started", "first"), reads);
  EXPECT_EQ(run.messages(101, "started", "first"), messages);
  EXPECT_EQ(run.logLines("started", "first"), lines);
  EXPECT_EQ(run.calls("READ", "first", "same"), reads);
  EXPECT_EQ(run.messages(101, "first", "same"), std::vector<std::string>{});
  EXPECT_EQ(run.messages(101, "same", "changed"), std::vector<std::string>{"PH 45 46 99 58 48"});
  EXPECT_EQ(run.logLines("same", "changed"),
            std::vector<std::string>{
                "@ PH045 = 046 099, 12346 [Hex 2E 63, 3A 30], orig 12346.00, KOVREL_READ_0 offset 0BC8  2"});
}

} // namespace
} // namespace indep
