/*
** cycle_test.cpp: the cycle driver, driven through the module's entry
** points with the in-process host and its fake EPIC card (device USB0,
** handle 101).
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/cycle.h"
#include "frame/module.h"
#include "host/host.h"
#include "host/layout.h"
#include "output/compute.h"
#include "tests/rowkit.h"
#include "tests/testkit.h"

using namespace tvx;

namespace {

constexpr int32_t kHandle = 101;
using Data = std::array<int32_t, 4>;
using DataList = std::vector<Data>;
using Lines = std::vector<std::string>;

/* Rows of the built-in table used below. */
constexpr int kComRow = 67;          /* COM_FREQUENCY, PH 1 */
constexpr int kAirspeedHoldRow = 109; /* AUTOPILOT_AIRSPEED_HOLD_VAR, PH 17, 0x04E0 */

uint64_t bcd(int n) { return static_cast<uint64_t>(((n / 10) << 4) | (n % 10)); }

class CycleTest : public ::testing::Test {
 protected:
  tvxtest::TestHost host;
  size_t seenLines = 0;

  void start(const std::string& settings) {
    host.writeConfig("[Default]\r\n" + settings);
    host.start();
    seenLines = host.logLines().size();
  }
  void runCycle() {
    host.cardCalls.clear();
    host.cycle();
  }
  /* Data bytes of every PH message with this number sent in the last cycle. */
  DataList ph(int32_t number) const {
    DataList out;
    for (const auto& c : host.cardCallsOf("SendPH")) {
      if (c.args[0] == kHandle && c.args[1] == number) {
        out.push_back({c.args[2], c.args[3], c.args[4], c.args[5]});
      }
    }
    return out;
  }
  std::vector<int32_t> qps() const { return host.qpsSent(kHandle); }
  /* Log lines written since the last look, time stamps masked. */
  Lines newLines() {
    Lines all = host.logLines();
    Lines out;
    for (size_t i = seenLines; i < all.size(); i++) out.push_back(tvxtest::maskStamps(all[i]));
    seenLines = all.size();
    return out;
  }
  static bool has(const Lines& lines, const std::string& line) {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
};

TEST_F(CycleTest, ComFrequencyReachesTheCard) {
  host.setSimRaw(23, 0x2345);
  start("");
  runCycle();
  EXPECT_EQ(ph(1), (DataList{{45, 23, 0x29, 0x09}}));
}

TEST_F(CycleTest, OnlyChangedValuesGoOutAgain) {
  host.setSimRaw(23, 0x2345);
  host.setSim(103, 0.0);               /* AUTOPILOT_ACTIVE, QP 18 */
  start("");
  runCycle();
  runCycle();
  EXPECT_TRUE(host.cardCalls.empty());

  host.setSimRaw(23, 0x2350);
  host.setSim(103, -0.0);              /* a change of bits only */
  runCycle();
  EXPECT_EQ(ph(1), (DataList{{50, 23, 0x2E, 0x09}}));
  EXPECT_EQ(qps(), (std::vector<int32_t>{18}));
}

TEST_F(CycleTest, ContinuationChangeSendsTheDefinition) {
  host.setSimRaw(16, 0x0234);          /* ADF 234 */
  host.setSimRaw(18, 0x0105);          /* thousands 1, tenths 5 */
  start("");
  runCycle();
  EXPECT_EQ(ph(4), (DataList{{45, 123, 0x39, 0x30}}));
  runCycle();
  EXPECT_TRUE(ph(4).empty());
  host.setSimRaw(18, 0x0005);
  runCycle();
  EXPECT_EQ(ph(4), (DataList{{45, 23, 0x29, 0x09}}));
}

TEST_F(CycleTest, ComputedValueFromItsInputs) {
  host.setSim(49, 80.0);               /* VOR1 signal strong enough for digits */
  host.setSim(31, 12.0);               /* DME1 distance */
  host.setSim(32, 120.0);              /* DME1 speed */
  start("");
  runCycle();
  EXPECT_EQ(ph(88), (DataList{{6, 0, 6, 0}}));
  host.setSim(32, 240.0);
  runCycle();
  EXPECT_EQ(ph(88), (DataList{{3, 0, 3, 0}}));
}

/* A computed value is worked out again in the cycle whose reads changed
** one of its inputs, whichever input that is; the barometric pressure in
** every cycle, since its inputs are host words. */
TEST(CycleComputed, FollowTheirInputs) {
  enum Where { kSim, kOffsetWord, kPrimaryWord };
  struct Input {
    Where where;
    uint32_t at;            /* token id or host offset */
    double value;
  };
  struct Case {
    const char* what;
    const char* settings;
    std::vector<Input> inputs;
    int32_t ph;
    int32_t before;
    Input change;
    int32_t after;
  };
  const Case cases[] = {
      {"center tank percent", "Sets=FUEL\r\n", {{kSim, 290, 200.0}, {kSim, 305, 50.0}}, 93, 25,
       {kSim, 305, 100.0}, 50},
      {"left tanks percent", "Sets=FUEL\r\n",
       {{kSim, 292, 100.0}, {kSim, 294, 60.0}, {kSim, 296, 40.0}, {kSim, 304, 50.0}}, 91, 25,
       {kSim, 304, 150.0}, 75},
      {"engine RPM from scaler and N2", "Sets=1PROP\r\n",
       {{kSim, 154, 16384.0}, {kPrimaryWord, 0x0898, 100}}, 100, 25, {kSim, 154, 32768.0}, 50},
      {"barometric pressure", "Sets=WEA\r\n", {{kOffsetWord, 0x0330, 16208}}, 26, 1013,
       {kOffsetWord, 0x0330, 16224}, 1014},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TestHost host;
    auto set = [&](const Input& in) {
      if (in.where == kSim) host.setSim(in.at, in.value);
      if (in.where == kOffsetWord) host.setOffsetWord(in.at, static_cast<uint16_t>(in.value));
      if (in.where == kPrimaryWord) host.setPrimaryWord(in.at, static_cast<uint16_t>(in.value));
    };
    auto shown = [](int32_t x) { return DataList{{x % 100, x / 100 % 100, x & 0xFF, x >> 8}}; };
    auto sent = [&]() {
      DataList out;
      for (const auto& call : host.cardCallsOf("SendPH")) {
        if (call.args[1] == c.ph) out.push_back({call.args[2], call.args[3], call.args[4], call.args[5]});
      }
      host.cardCalls.clear();
      return out;
    };
    for (const Input& in : c.inputs) set(in);
    host.writeConfig(std::string("[Default]\r\n") + c.settings);
    host.start();
    host.cycle();
    EXPECT_EQ(sent(), shown(c.before));
    host.cycle();
    EXPECT_TRUE(sent().empty());
    set(c.change);
    host.cycle();
    EXPECT_EQ(sent(), shown(c.after));
  }
}

/* PLANE_ALTITUDE feeds ALTITUDE_ABOVE_GROUND, and ENGINE1_RPM_SCALER feeds
** ENGINE1_RPM.  A change of one input must reach its own value whichever of
** the two computed values is read first after the store, so each record is
** read at its own period (MaxScanFrequency above them all): after the
** settling cycles below, the engine value is read between the altitude's
** store and the height's next read, and the height between the scaler's
** store and the engine value's next read. */
TEST(CycleComputed, ChangeReachesItsValueWhicheverIsReadFirst) {
  struct Case {
    const char* what;
    uint32_t token;         /* the one input that changes */
    double to;
    int32_t ph;
    int32_t before, after;  /* shown on the card */
  };
  const Case cases[] = {
      {"engine 1 scaler alone", 154, 32768.0, 100, 25, 50},
      {"plane altitude alone", 73, 1600.0, 90, 3281, 4921},
  };
  constexpr int kSettle = 22;   /* cycles after the full pass */
  constexpr int kWindow = 32;   /* a scaler read (every 11 cycles), then an engine read (every 21) */
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TestHost host;
    host.setSim(154, 16384.0);
    host.setPrimaryWord(0x0898, 100);   /* ENGINE1_N2_RPM */
    host.setSim(73, 1100.0);
    host.setSim(2, 25600.0);            /* GROUND_ALTITUDE: 100 m */
    host.writeConfig("[Default]\r\nSets=GPS,1PROP\r\nMaxScanFrequency=100\r\n");
    host.start();
    auto run = [&](int cycles) {
      std::vector<int32_t> words;
      for (int k = 0; k < cycles; k++) {
        host.cardCalls.clear();
        host.cycle();
        for (const auto& call : host.cardCallsOf("SendPH")) {
          if (call.args[1] == c.ph) words.push_back(call.args[4] | call.args[5] << 8);
        }
      }
      return words;
    };
    EXPECT_EQ(run(1), std::vector<int32_t>{c.before});
    EXPECT_TRUE(run(kSettle).empty());
    host.setSim(c.token, c.to);
    EXPECT_EQ(run(kWindow), std::vector<int32_t>{c.after});
  }
}

TEST_F(CycleTest, SubstituteHostWordReplacesTheVariable) {
  host.setSim(136, 999.0);             /* ENGINE1_N1_RPM, not used */
  host.setPrimaryWord(0x0896, 8192);
  start("Sets=1JET\r\n");
  runCycle();
  EXPECT_EQ(ph(100), (DataList{{50, 0, 50, 0}}));
}

TEST(CycleMilestone, FirstSetOfValues) {
  struct Case {
    int resendAt;      /* cycle that starts a new full pass, 0 = none */
    int expectedAt;
  };
  for (const Case& c : {Case{0, 11}, Case{5, 15}}) {
    SCOPED_TRACE(c.resendAt);
    tvxtest::TestHost local;
    local.writeConfig("[Default]\r\nLog=1\r\n");
    local.start();
    std::vector<int> at;
    for (int k = 1; k <= 30; k++) {
      if (k == c.resendAt) Frame.resendAll = 1;
      local.cardCalls.clear();
      local.cycle();
      for (int32_t q : local.qpsSent(kHandle)) {
        if (q == 102) at.push_back(k);
      }
    }
    EXPECT_EQ(at, (std::vector<int>{c.expectedAt}));
    int lines = 0;
    for (const auto& l : local.logLines()) lines += tvxtest::maskStamps(l) == "T QP102 = First set of values sent";
    EXPECT_EQ(lines, 1);
  }
}

/* ---- read schedule ------------------------------------------------------------ */

TEST(CycleSchedule, ReadSchedule) {
  struct Case {
    const char* what;
    int32_t maxScan, period, count;
    std::vector<int> reads;   /* cycles, counted after the full pass */
  };
  const std::vector<int> every = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Case cases[] = {
      {"default reads every cycle", -1, 10, 0, every},
      {"zero reads every cycle", 0, 10, 3, every},
      {"period 10 capped at 5", 5, 10, 0, {5, 10}},
      {"period 2 sooner than 5", 5, 2, 0, {3, 6, 9, 12}},
      {"period 10 under a cap of 20", 20, 10, 0, {11}},
      {"period 0 only in a full pass", -1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tvxtest::TestHost local;
    /* The cycle plan takes each row's period at the initialisation. */
    tvxtest::OwnRows rows;
    tvxtest::Row com = tvxtest::row(rows, kComRow);
    com.scanPeriod = c.period;
    local.setSimRaw(23, 0x2300);
    local.start();
    local.cycle();                       /* the full pass */
    Cfg.maxScanFrequency = c.maxScan;
    com.scanCount = c.count;
    std::vector<int> reads;
    for (int k = 1; k <= 12; k++) {
      local.setSimRaw(23, 0x2300 + bcd(k));
      local.cardCalls.clear();
      local.cycle();
      for (const auto& call : local.cardCallsOf("SendPH")) {
        if (call.args[1] == 1) reads.push_back(k);
      }
    }
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(CycleTest, FullPassReadsUnscheduledRecords) {
  tvxtest::OwnRows rows;
  tvxtest::Row com = tvxtest::row(rows, kComRow);
  com.scanPeriod = 0;
  host.setSimRaw(23, 0x2345);
  start("");
  runCycle();
  int32_t count = com.scanCount;
  host.setSimRaw(23, 0x2346);
  runCycle();
  EXPECT_TRUE(ph(1).empty());
  Frame.resendAll = 1;
  runCycle();
  EXPECT_EQ(ph(1), (DataList{{46, 23, 0x2A, 0x09}}));
  EXPECT_EQ(com.scanCount, count) << "a full pass leaves the schedule alone";
}

/* ---- Varnel MCP mode -------------------------------------------------------- */

TEST_F(CycleTest, VmcpModeSwitch) {
  host.setSimRaw(23, 0x2345);
  start("VMCP=1\r\nLog=1\r\n");
  runCycle();
  newLines();

  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  runCycle();
  auto sent = host.cardCallsOf("SendPH");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].args, (std::vector<int32_t>{kHandle, 0, 254, 0, 0, 0}));
  EXPECT_EQ(ph(1), (DataList{{45, 23, 0x29, 0x09}})) << "everything is sent again";
  Lines lines = newLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "T PH000 = 054 002, 00254 : Panel Id");
  EXPECT_EQ(lines[1], std::string(48, '*'));
  EXPECT_EQ(lines[2], "CFG: Varnel MCP mode enabled");

  runCycle();
  EXPECT_TRUE(ph(0).empty());
  EXPECT_TRUE(ph(1).empty());

  host.setOffsetWord(tvx::kOffsetVmcpMode, 0);
  runCycle();
  EXPECT_EQ(ph(0), (DataList{{255, 0, 0, 0}}));
  EXPECT_TRUE(has(newLines(), "CFG: Varnel MCP mode disabled"));
}

TEST_F(CycleTest, VmcpModeWordIgnoredWhenNotConfigured) {
  host.setSimRaw(23, 0x2345);
  start("Log=1\r\n");
  runCycle();
  newLines();
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  runCycle();
  EXPECT_TRUE(host.cardCalls.empty());
  EXPECT_TRUE(newLines().empty());
  EXPECT_EQ(Frame.vmcpMode, 0);
}

TEST_F(CycleTest, VmcpSwitchWithConfiguredPanelIdSendsNoCode) {
  start("VMCP=1\r\nPanelId=1234\r\nLog=1\r\n");
  runCycle();
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  runCycle();
  EXPECT_TRUE(ph(0).empty());
  EXPECT_TRUE(has(newLines(), "CFG: Varnel MCP mode enabled"));
}

TEST_F(CycleTest, VmcpModeComesBackAfterAnAircraftChange) {
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  start("VMCP=1\r\nLog=1\r\n");
  runCycle();
  EXPECT_EQ(ph(0), (DataList{{254, 0, 0, 0}}));
  host.setTitle("Another aircraft");
  runCycle();
  EXPECT_EQ(ph(0), (DataList{{254, 0, 0, 0}}));
  Lines lines = newLines();
  int enabled = 0;
  for (const auto& l : lines) enabled += l == "CFG: Varnel MCP mode enabled";
  EXPECT_EQ(enabled, 2);
}

struct HostWordCase {
  const char* what;
  int32_t format;
  uint16_t offset;
  uint16_t mul;
  int16_t div;
  uint16_t mask, match;
  uint16_t word;
  uint8_t flags;
  uint32_t expected;
};

const HostWordCase kHostWords[] = {
    {"plain word", 4, 0x04E0, 0, 0, 0, 0, 250, 0, 250},
    {"multiplied", 4, 0x04E0, 3, 0, 0, 0, 250, 0, 750},
    {"divided, rounding up", 4, 0x04E0, 0, 4, 0, 0, 10, 0, 3},
    {"divided, rounding down", 4, 0x04E0, 0, 4, 0, 0, 9, 0, 2},
    {"shifted", 4, 0x04E0, 0, -4, 0, 0, 0x00F0, 0, 0x0F},
    {"shifted by 32 or more", 4, 0x04E0, 0, -40, 0, 0, 0x00F0, 0, 0},
    {"masked", 4, 0x04E0, 0, 0, 0x000F, 0, 0x1234, 0, 4},
    {"matched", 4, 0x04E0, 0, 0, 0x000F, 3, 0x0013, 0, 1},
    {"not matched", 4, 0x04E0, 0, 0, 0x000F, 3, 0x0012, 0, 0},
    {"multiply, divide, then mask", 4, 0x04E0, 10, 4, 0x000F, 0, 5, 0, 13},
    {"odd offset reads the word below", 4, 0x04E1, 0, 0, 0, 0, 77, 0, 77},
    {"signed for format 5", 5, 0x04E0, 0, 0, 0, 0, 0xFFF6, 0, 0xFFFFFFF6},
    {"0xFFFF is not decoded", 4, 0x04E0, 3, 0, 0x000F, 0, 0xFFFF, 0, 0xFFFF},
    {"0xFFFF signed is not decoded", 5, 0x04E0, 0, 0, 0x000F, 0, 0xFFFF, 0, 0xFFFFFFFF},
    {"speed flagged unavailable", 4, 0x04E0, 0, 0, 0, 0, 250, 0x02, 0xFFFF},
    {"speed ignores the other flag", 4, 0x04E0, 0, 0, 0, 0, 250, 0x01, 250},
    {"vertical speed flagged unavailable", 5, 0x04E6, 0, 0, 0, 0, 250, 0x01, 0xFFFF},
    {"vertical speed ignores the other flag", 5, 0x04E6, 0, 0, 0, 0, 250, 0x02, 250},
    {"mach flagged unavailable", 4, 0x04E8, 0, 0, 0, 0, 250, 0x02, 0xFFFF},
};

TEST(CycleHostWords, Decoding) {
  for (const HostWordCase& c : kHostWords) {
    SCOPED_TRACE(c.what);
    tvxtest::TestHost host;
    host.writeConfig("[Default]\r\nSets=MCP\r\nVMCP=1\r\n");
    host.start();
    tvxtest::OwnRows rows;
    tvxtest::Row r = tvxtest::row(rows, kAirspeedHoldRow);
    r.format = static_cast<ValueFormat>(c.format);
    r.hostOffset = c.offset;
    r.hostMul = c.mul;
    r.hostDiv = c.div;
    r.hostMask = c.mask;
    r.hostMatch = c.match;
    host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
    host.setOffsetWord(c.offset & ~1u, c.word);
    host.offsets[0x051C] = c.flags;
    host.cycle();
    EXPECT_EQ(r.hostValue, c.expected);
  }
}

TEST_F(CycleTest, HostWordsDecideInVmcpMode) {
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  host.setOffsetWord(0x04E4, 350);     /* selected altitude in hundreds */
  host.setOffsetWord(0x04E0, 250);
  host.setSim(116, 180.0);
  start("Sets=MCP\r\nVMCP=1\r\n");
  runCycle();
  EXPECT_EQ(ph(16), (DataList{{0, 99, 0xB8, 0x88}}));
  EXPECT_EQ(ph(17), (DataList{{50, 2, 0xFA, 0x00}}));

  host.setSim(116, 190.0);             /* the simulator's own value is not used */
  runCycle();
  EXPECT_TRUE(ph(17).empty());
  host.setOffsetWord(0x04E0, 251);
  runCycle();
  EXPECT_EQ(ph(17), (DataList{{51, 2, 0xFB, 0x00}}));
}

/* The intercept indicators have a computed value, but in Varnel MCP mode
** they show the panel's own lamps: bits of the word at 0x0504 (VOR lock in
** the low nibble matching 3, GS lock in the next nibble matching 1, LOC lock
** in the low nibble matching 4). */
TEST(CycleIndicators, HostWordReplacesTheComputationInVmcpMode) {
  struct Case {
    const char* settings;
    uint16_t lamps;
    std::vector<int32_t> qps;     /* QP 124 to 129 sent by the first cycle */
  };
  const Case cases[] = {
      {"", 0x0013, {124, 126, 128}},
      {"VMCP=1\r\n", 0x0013, {125, 127, 128}},
      {"VMCP=1\r\n", 0x0004, {124, 126, 129}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + std::to_string(c.lamps));
    tvxtest::TestHost host;
    host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
    host.setOffsetWord(0x0504, c.lamps);
    host.writeConfig(std::string("[Default]\r\nLog=1\r\n") + c.settings);
    host.start();
    host.cycle();
    std::vector<int32_t> sent;
    for (int32_t q : host.qpsSent(kHandle)) {
      if (q >= 124 && q <= 129) sent.push_back(q);
    }
    EXPECT_EQ(sent, c.qps);
  }
}

TEST_F(CycleTest, IndicatorLampsChangeOnlyWhatMoved) {
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  host.setOffsetWord(0x0504, 0x0013);
  start("VMCP=1\r\nLog=1\r\n");
  runCycle();
  EXPECT_TRUE(has(newLines(), "T QP125 sent, vmcp val=1 [0x0001] VMCP VOR Lock"));
  host.setOffsetWord(0x0504, 0x0014);  /* VOR lock off, LOC lock on, GS unchanged */
  runCycle();
  EXPECT_EQ(qps(), (std::vector<int32_t>{124, 129}));
  runCycle();
  EXPECT_TRUE(qps().empty());
}

/* ---- radio-gated displays ------------------------------------------------------ */

TEST_F(CycleTest, GatedDisplaysFollowTheSignalStrength) {
  host.setSim(49, 30.0);               /* VOR1 signal too weak for digits */
  host.setSim(31, 12.0);               /* DME1 distance: 120 tenths */
  start("Sets=NAV\r\n");
  runCycle();
  EXPECT_EQ(ph(6), (DataList{{0xFF, 0, 120, 0}}));
  runCycle();
  EXPECT_TRUE(ph(6).empty());

  host.setSim(49, 80.0);               /* the distance itself does not change */
  runCycle();
  EXPECT_EQ(ph(40), (DataList{{80, 0, 80, 0}}));
  EXPECT_EQ(ph(6), (DataList{{20, 1, 120, 0}}));
  runCycle();
  EXPECT_TRUE(ph(6).empty());
}

/* ---- log levels --------------------------------------------------------------- */

TEST_F(CycleTest, LogZeroWritesNoCycleLines) {
  host.setSimRaw(23, 0x2345);
  host.setOffsetWord(0x3000, 77);
  start("RESEND=5\r\nPanelId=1234\r\nKOVREL_READ_3=45,2,3000\r\n");
  host.cardCalls.clear();
  host.cycle(2);
  host.buttons[0] = 1u << 5;
  host.cycle(12);                      /* QP 102 ten cycles after the Resend */
  EXPECT_EQ(ph(0), (DataList{{34, 12, 0xD2, 0x04}}));
  EXPECT_EQ(ph(1).size(), 2u) << "the first pass and the Resend";
  EXPECT_EQ(ph(45), (DataList{{77, 0, 77, 0}}));
  std::vector<int32_t> all = qps();
  EXPECT_EQ(std::count(all.begin(), all.end(), 102), 1);
  EXPECT_EQ(newLines(), Lines{}) << "no value, Resend, panel, host-read or QP 102 lines";
}

TEST_F(CycleTest, ButtonTraceScansWithoutAssignments) {
  start("LogButtons=1\r\n");
  runCycle();
  host.buttons[0] = 1u << 3;
  runCycle();
  EXPECT_TRUE(has(newLines(), "T Joy 0 Buttons = 00000008 [Btns: 3 ]"));
}

/* ---- KOVREL_READ_nn slots ------------------------------------------------------ */

TEST_F(CycleTest, HostReadSlotsGoOutOnChange) {
  host.setOffsetWord(0x3000, 12345);
  double alt = 1.234;
  std::memcpy(&host.offsets[0x3008], &alt, 8);
  start("KOVREL_READ_3=45,2,3000\r\nKOVREL_READ_4=46,D100,3008\r\nLog=1\r\n");
  runCycle();
  EXPECT_EQ(ph(45), (DataList{{45, 99, 0x39, 0x30}}));
  EXPECT_EQ(ph(46), (DataList{{23, 1, 0x7B, 0x00}}));
  Lines lines = newLines();
  EXPECT_TRUE(has(lines, "T PH045 = 045 099, 12345 [Hex 2D 63, 39 30], orig 12345.00, "
                         "KOVREL_READ_3 offset 3000  2"));
  EXPECT_TRUE(has(lines, "T PH046 = 023 001, 00123 [Hex 17 01, 7B 00], orig 1.23, "
                         "KOVREL_READ_4 offset 3008 D100"));

  runCycle();
  EXPECT_TRUE(ph(45).empty());
  EXPECT_TRUE(ph(46).empty());

  host.setOffsetWord(0x3000, 12346);
  runCycle();
  EXPECT_EQ(ph(45), (DataList{{46, 99, 0x3A, 0x30}}));
  EXPECT_TRUE(ph(46).empty());

  host.setTitle("Another aircraft");   /* every slot again after a new reading */
  runCycle();
  EXPECT_EQ(ph(45).size(), 1u);
  EXPECT_EQ(ph(46).size(), 1u);
}

TEST_F(CycleTest, HostReadSlotsNeedTheHostsReadFunction) {
  host.hostPresent = false;   /* no host module: nothing bound */
  start("KOVREL_READ_3=45,2,3000\r\nLog=1\r\n");
  runCycle();
  runCycle();
  EXPECT_TRUE(ph(45).empty());
  for (const auto& line : newLines()) EXPECT_EQ(line.find("KOVREL_READ_3"), std::string::npos) << line;
}

/* ---- Resend action -------------------------------------------------------------- */

TEST(CycleResend, PanelIdentificationAfterResend) {
  struct Case {
    const char* settings;
    uint16_t modeWord;
    Data panel;
  };
  const Case cases[] = {
      {"PanelId=1234\r\n", 0, {34, 12, 0xD2, 0x04}},
      {"PanelId=1234\r\nVMCP=1\r\n", 1, {34, 12, 0xD2, 0x04}},
      {"", 0, {255, 0, 0, 0}},
      {"VMCP=1\r\n", 0, {255, 0, 0, 0}},
      {"VMCP=1\r\n", 1, {254, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.modeWord ? "mode on" : "mode off"));
    tvxtest::TestHost host;
    host.setSimRaw(23, 0x2345);
    host.setOffsetWord(tvx::kOffsetVmcpMode, c.modeWord);
    host.writeConfig(std::string("[Default]\r\nRESEND=5\r\nLog=1\r\n") + c.settings);
    host.start();
    host.cycle(2);
    host.cardCalls.clear();
    host.buttons[0] = 1u << 5;
    host.cycle();
    auto sent = host.cardCallsOf("SendPH");
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].args, (std::vector<int32_t>{kHandle, 0, c.panel[0], c.panel[1],
                                                  c.panel[2], c.panel[3]}));
    bool comAgain = false;
    for (const auto& call : sent) {
      comAgain |= call.args == std::vector<int32_t>{kHandle, 1, 45, 23, 0x29, 0x09};
    }
    EXPECT_TRUE(comAgain) << "everything is sent again";
    int resendLines = 0;
    for (const auto& l : host.logLines()) {
      resendLines += tvxtest::maskStamps(l) == "T Resend button used: Re-sending all!";
    }
    EXPECT_EQ(resendLines, 1);
  }
}

TEST_F(CycleTest, ResendDuringAFullPassDoesNothingMore) {
  start("RESEND=5\r\nPanelId=1234\r\nLog=1\r\n");
  host.buttons[0] = 1u << 5;
  runCycle();                          /* the pass after start is a full one */
  EXPECT_TRUE(ph(0).empty());
  for (const auto& l : newLines()) EXPECT_EQ(l.find("Resend button used"), std::string::npos);
}

/* ---- axes ------------------------------------------------------------------------- */

TEST(CycleAxes, EpicEventsArePolledWhenAxesAreInUse) {
  struct Case {
    const char* settings;
    bool polled;
  };
  const Case cases[] = {
      {"ADF_CARD_SET=P5\r\n", true},
      {"ADF_CARD_SET=X5\r\n", true},
      {"ADF_CARD_SET=P5\r\nAxisReads=Joystick\r\n", false},
      {"ADF_CARD_SET=P5\r\nAxisReads=Enquire\r\n", true},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    tvxtest::TestHost host;
    host.writeConfig(std::string("[Default]\r\n") + c.settings);
    host.start();
    host.cardEvents[kHandle].push_back({0, 0xA3, 0x05, 45, 0, 0, 0, 0});   /* joystick 5 hat */
    host.cycle();
    EXPECT_EQ(Epic.axes[5][6], c.polled ? 4500 : 0);
  }
}

/* ---- what a cycle reads, and in which order ---------------------------------- */

/* The panel refresh of the test host, recording each variable it is asked
** for before handing the call on. */
std::vector<uint32_t> Refreshed;
PanelFn HostRefresh = nullptr;

void TVX_PANELCALL recordingRefresh(void* block) {
  Refreshed.push_back(static_cast<VarBlock*>(block)->tokenId);
  HostRefresh(block);
}

void recordRefreshes(tvxtest::TestHost& host) {
  if (host.panel[tvx::kPanelSlotRefresh] != reinterpret_cast<void*>(&recordingRefresh)) {
    HostRefresh = reinterpret_cast<PanelFn>(host.panel[tvx::kPanelSlotRefresh]);
    host.panel[tvx::kPanelSlotRefresh] = reinterpret_cast<void*>(&recordingRefresh);
  }
  Refreshed.clear();
}

/* The variables a pass refreshes, worked out from the table and the
** configuration as they stand, record by record: in table order every
** active head that is due and neither computed nor taken from its host
** word, and after it each of its continuations with a variable.  While
** MaxScanFrequency keeps its default every record is due in every cycle,
** except those with a period of 0, which only a full pass reads. */
std::vector<uint32_t> expectedRefreshes(bool hostMode, bool fullPass) {
  std::vector<uint32_t> out;
  for (int i = 0; i < kValueDefCount && Defs[i].kind != kKindEnd; i++) {
    tvxtest::BuiltInRow r = tvxtest::row(i);
    if (r.kind == kKindContinuation || !(r.groups & Cfg.activeGroups)) continue;
    if (!fullPass && r.scanPeriod == 0) continue;
    bool fromHost = hostMode && r.hostOffset != 0 && r.vmcpName != kNoVmcpName;
    int32_t format = fromHost && r.hostMatch != 0 ? 109 : r.format;
    if (!isComputedFormat(format) && !fromHost && r.tokenId != 0) {
      out.push_back(r.tokenId);
    }
    for (int j = i + 1; Defs[j].kind == kKindContinuation; j++) {
      if (Defs[j].tokenId != 0) out.push_back(Defs[j].tokenId);
    }
  }
  return out;
}

TEST(CycleReads, FollowTheTableAndTheConfiguration) {
  struct Case {
    const char* settings;
    uint16_t modeWord;    /* VMCP mode word at start */
    bool hostMode;        /* the host words decide */
  };
  const Case cases[] = {
      {"", 0, false},
      {"Sets=ALL\r\n", 0, false},
      {"Sets=NAV\r\nCOM_FREQUENCY=0\r\nAIRSPEED=1\r\n", 0, false},   /* one off, one by key */
      {"Sets=1JET,FUEL\r\n", 0, false},        /* substitutes, computed values, dependencies */
      {"Sets=MCP\r\nVMCP=1\r\n", 1, true},
      {"Sets=ALL\r\nVMCP=1\r\n", 1, true},
      {"Sets=ALL\r\nVMCP=1\r\n", 0, false},  /* configured, but the mode is off */
      {"Sets=ALL\r\n", 1, false},              /* the mode word alone does nothing */
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.modeWord ? "mode on" : "mode off"));
    tvxtest::TestHost host;
    host.setOffsetWord(tvx::kOffsetVmcpMode, c.modeWord);
    host.writeConfig(std::string("[Default]\r\n") + c.settings);
    host.start();
    for (bool full : {true, false}) {
      SCOPED_TRACE(full ? "full pass" : "steady cycle");
      recordRefreshes(host);
      host.cycle();
      ASSERT_EQ(Frame.vmcpMode < 0, c.hostMode);
      std::vector<uint32_t> expected = expectedRefreshes(c.hostMode, full);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(Refreshed, expected);
    }
  }
}

TEST(CycleReads, FollowTheVmcpModeAsItChanges) {
  tvxtest::TestHost host;
  host.writeConfig("[Default]\r\nSets=ALL\r\nVMCP=1\r\n");
  host.start();
  ASSERT_NE(expectedRefreshes(false, false), expectedRefreshes(true, false));
  struct Step {
    uint16_t word;
    bool full;          /* the start and every switch send everything again */
  };
  const Step steps[] = {{0, true}, {1, true}, {1, false}, {0, true}, {0, false}, {1, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.word);
    host.setOffsetWord(tvx::kOffsetVmcpMode, step.word);
    recordRefreshes(host);
    host.cycle();
    EXPECT_EQ(Refreshed, expectedRefreshes(step.word != 0, step.full));
  }
}

TEST(CycleReads, FollowAConfigurationReadAgain) {
  tvxtest::TestHost host;
  host.setTitle("Other aircraft");
  host.writeConfig("[Default]\r\nSets=ALL\r\n[Trainer]\r\nSets=NAV\r\n");
  host.start();
  host.cycle();
  host.setTitle("Trainer 172");        /* the [Trainer] section now */
  recordRefreshes(host);
  host.cycle();                        /* a full pass: read again */
  std::vector<uint32_t> expected = expectedRefreshes(false, true);
  EXPECT_EQ(Refreshed, expected);
  EXPECT_LT(expected.size(), 300u) << "no longer every record";
}

/* The reset puts the driver back as it was loaded: a cycle run straight
** after it reads what the built-in configuration selects, not what the
** configuration read before selected. */
TEST(CycleReads, ResetForgetsTheConfiguration) {
  tvxtest::TestHost host;
  host.writeConfig("[Default]\r\nSets=ALL\r\n");
  host.start();
  host.cycle();
  resetModuleState();
  osInstall(&host.methods);
  setHostBlock(host.block);
  recordRefreshes(host);
  RunCycle();
  std::vector<uint32_t> expected = expectedRefreshes(false, true);
  EXPECT_EQ(Refreshed, expected);
  EXPECT_LT(expected.size(), 300u);
}

}  // namespace
