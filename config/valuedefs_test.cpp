/*
** Tests of the value-definition selection: the Sets key, the
** simulator-variable keys with their scales, the dependency pass and the
** registration of the active variables, all driven through the module's
** start and aircraft change.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/valuedefs_table.h"
#include "config/cfgtest.h"
#include "config/valuedefs.h"
#include "tests/rowkit.h"
#include "tests/testkit.h"

namespace {

using cfgtest::changeAircraft;
using cfgtest::hasLine;
using cfgtest::linesStartingWith;
using cfgtest::startWith;
using tvxtest::TestHost;

// Token ids of the two records that the Sets tests switch between. The airspeed record is also the
// one the AIRSPEED key reaches, so the variable-key and scale tests use it too.
constexpr uint32_t kAirspeed = 61;        /* CP group */
constexpr uint32_t kPanelLights = 10;     /* CPEXTRA group */

/* The first record of a token: the one a key reaches, or the internal one. */
tvxtest::BuiltInRow recordOf(uint32_t token, bool internal = false) {
  // Walks Defs up to the kKindEnd row. A token can have both a record that a key reaches and an
  // internal one, marked by a negative epicNumber, so the flag picks which of the two is wanted.
  for (int i = 0; tvx::Defs[i].kind != tvx::kKindEnd; i++) {
    const tvx::ValueDef& r = tvx::Defs[i];
    if (r.tokenId == token && (r.epicNumber < 0) == internal) return tvxtest::row(i);
  }
  // Reached when the token has no record of the wanted kind. ADD_FAILURE fails the test without
  // stopping it, and the row at kValueDefCount is returned so that the caller's own checks still
  // run.
  ADD_FAILURE() << "no record for token " << token;
  return tvxtest::row(tvx::kValueDefCount);
}

// A record is active when any of its bits, state bits included, is in the active mask. Every mask
// in these tests keeps 0x80000000 and 0x20000000, even 0xA0000000 after NONE, so records switched
// on by their own key or by the dependency pass count as active whatever Sets names.
bool isActive(const tvxtest::BuiltInRow& r) { return (r.groups & tvx::Cfg.activeGroups) != 0; }
// Leaves out the dependency bit: a record that is active only because another record needs it is
// read but not sent.
bool isSendable(const tvxtest::BuiltInRow& r) {
  return (r.groups & tvx::Cfg.activeGroups & ~tvx::kGroupDependency) != 0;
}
bool registered(const TestHost& h, uint32_t token) {
  return std::find(h.registered.begin(), h.registered.end(), token) != h.registered.end();
}

/* ---- Sets ---------------------------------------------------------------- */

struct SetsCase {
  const char* what;
  const char* cfg;
  uint32_t groups;
  // Every "CFG: Sets=" line in log order, one for each section whose Sets value is read.
  std::vector<std::string> echoes;
};

// Each case starts a fresh host, so the mask and the echoes come from one config only. Traced: MCP
// is 0x20, NAV 0x400 and FUEL 0x200, so [All] MCP NAV and then [Default] FUEL give 0xA0000000 |
// 0x620. A non-empty Sets value starts from 0xA0000000, which drops the TR1 bit 0x1 of the reset
// value.
TEST(SetsKey, GroupWordsBuildTheActiveMask) {
  const SetsCase cases[] = {
      {"no Sets: TR1 only", "[Default]\nLog=0\n", 0xA0000001, {}},
      {"an empty value counts as absent", "[Default]\nSets=\n", 0xA0000001, {}},
      {"All starts from the state bits, the aircraft section adds",
       "[All]\nSets=MCP, NAV\n[Default]\nSets=FUEL\n", 0xA0000620,
       {"CFG: Sets=MCP NAV ", "CFG: Sets=FUEL "}},
      {"the aircraft section alone starts from the state bits",
       "[Default]\nSets=FUEL\n", 0xA0000200, {"CFG: Sets=FUEL "}},
      {"the last engine word wins", "[Default]\nSets=2JET 4PROP\n", 0xA00F0000,
       {"CFG: Sets=2JET 4PROP "}},
      {"engine words leave the other groups", "[Default]\nSets=MCP 1JET 2PROP NAV\n",
       0xA0C30420, {"CFG: Sets=MCP 1JET 2PROP NAV "}},
      {"NONE drops the words before it and ends the list", "[Default]\nSets=MCP NONE GPS\n",
       0xA0000000, {"CFG: Sets=MCP NONE "}},
      {"NONE in a second section keeps what the first gave",
       "[All]\nSets=MCP\n[Default]\nSets=NAV none GPS\n", 0xA0000020,
       {"CFG: Sets=MCP ", "CFG: Sets=NAV NONE "}},
      {"ALL sets every bit and ends the list", "[Default]\nSets=GPS ALL 1JET\n", 0xFFFFFFFF,
       {"CFG: Sets=GPS ALL "}},
      {"CPX is not CP", "[Default]\nSets=CPX\n", 0xA0000080, {"CFG: Sets=CPX "}},
      {"CP in lower case, echoed as the table writes it", "[Default]\nSets=cp cpextra\n",
       0xA0000084, {"CFG: Sets=CP CPEXTRA "}},
      {"a word must end where the group word ends", "[Default]\nSets=CPU GPS2 WEA\n",
       0xA0000040, {"CFG: Sets=WEA "}},
      {"unknown words are skipped and not echoed", "[Default]\nSets=FOO,MCP BAR2\n",
       0xA0000020, {"CFG: Sets=MCP "}},
      {"separators of any kind", "[Default]\nSets=mcp|nav/fuel...cfg+++wea\n", 0xA0000760,
       {"CFG: Sets=MCP NAV FUEL CFG WEA "}},
      {"KR1, LOG and OTHER", "[Default]\nSets=KR1 LOG OTHER\n", 0xE3000003,
       {"CFG: Sets=KR1 LOG OTHER "}},
      {"LogVMCP adds its group", "[Default]\nLogVMCP=1\nSets=MCP\n", 0xA4000020,
       {"CFG: Sets=MCP "}},
      {"LogVMCP adds its group even for unknown words", "[Default]\nLogVMCP=1\nSets=XYZ\n",
       0xA4000000, {"CFG: Sets="}},
  };
  for (const SetsCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    startWith(h, c.cfg);
    EXPECT_EQ(tvx::Cfg.activeGroups, c.groups);
    // Only recognised words are echoed, in the table's spelling and each followed by a space.
    // Words after NONE or ALL are not echoed because those two end the list.
    EXPECT_EQ(linesStartingWith(h, "CFG: Sets="), c.echoes);
  }
}

// CP (0x4) and CPX (0x80) are separate bits, so each word must register only the records of its
// own group.
TEST(SetsKey, OnlyRecordsOfTheNamedGroupsAreRegistered) {
  struct {
    const char* sets;
    bool airspeed;
    bool panelLights;
  } cases[] = {
      {"CP", true, false},
      {"CPX", false, true},
      {"CP CPX", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    TestHost h;
    startWith(h, std::string("[Default]\nSets=") + c.sets + "\n");
    EXPECT_EQ(registered(h, kAirspeed), c.airspeed);
    EXPECT_EQ(registered(h, kPanelLights), c.panelLights);
  }
}

/* ---- registration -------------------------------------------------------- */

TEST(Registration, WithAllEveryVariableIsRegisteredInTableOrder) {
  TestHost h;
  startWith(h, "[Default]\nSets=ALL\n");
  std::vector<uint32_t> expected;
  // With ALL the mask is 0xFFFFFFFF, so every row whose token lies in 1..kLastSimToken must
  // appear, one entry per such row, in table order.
  for (int i = 0; tvx::ValueDefTable[i].kind != tvx::kKindEnd; i++) {
    uint32_t token = tvx::ValueDefTable[i].tokenId;
    if (token >= 1 && token <= tvx::kLastSimToken) expected.push_back(token);
  }
  // Keeps an empty or cut-short table from making the comparison pass with nothing to compare.
  ASSERT_GT(expected.size(), 800u);
  EXPECT_EQ(h.registered, expected);
  /* Rows without groups are reached only as dependencies: read, never sent. */
  for (int i = 0; tvx::Defs[i].kind != tvx::kKindEnd; i++) {
    tvxtest::BuiltInRow r = tvxtest::row(i);
    // ValueDefTable keeps each row's built-in groups. Rows with none are active only through the
    // dependency bit and must not be sendable, while every grouped row must be.
    EXPECT_EQ(isSendable(r), tvx::ValueDefTable[i].groups != 0) << "row " << i;
  }
}

TEST(Registration, DefaultGroupRegistersItsVariablesButNoComputedValue) {
  TestHost h;
  // No Sets key is read, so the mask stays at the reset value 0xA0000001: only TR1 records and
  // what they depend on are registered.
  startWith(h, "[Default]\nLog=0\n");
  std::vector<uint32_t> expected;
  for (int i = 0; tvx::Defs[i].kind != tvx::kKindEnd; i++) {
    tvxtest::BuiltInRow r = tvxtest::row(i);
    if (isActive(r) && r.tokenId >= 1 && r.tokenId <= tvx::kLastSimToken) {
      expected.push_back(r.tokenId);
    }
  }
  EXPECT_EQ(h.registered, expected);
  EXPECT_TRUE(registered(h, 354));     /* MARKER_BEACON_STATE, TR1 */
  EXPECT_FALSE(registered(h, kAirspeed));
  /* DME1_TIME is computed; what it is made from is registered instead. */
  EXPECT_TRUE(isActive(recordOf(864)));
  // Token 864 is active yet not registered, because registration skips computed values. The
  // dependency pass has instead enabled what it is built from, such as token 49.
  EXPECT_FALSE(registered(h, 864));
  EXPECT_TRUE(registered(h, 49));      /* VOR1_SIGNAL_STRENGTH, a dependency */
  for (uint32_t t : h.registered) EXPECT_TRUE(t >= 1 && t <= tvx::kLastSimToken) << t;
}

/* ---- dependency pass ------------------------------------------------------ */

struct Need {
  uint32_t token;
  bool internal;
};

// Sets=NONE removes every group bit, so a record can be active here only through its key
// (0x80000000) or the dependency pass (0x20000000). Each needed record must carry
// kGroupDependency, be active and registered, and still not be sendable.
TEST(DependencyPass, ActiveRecordsEnableWhatTheyNeed) {
  struct {
    const char* key;
    std::vector<Need> enabled;
    std::vector<Need> untouched;
  } cases[] = {
      /* NAV1_VOR_RADIAL is enabled further down the table and then brings
      ** in VOR1_SIGNAL_STRENGTH itself. */
      {"OBI1_COURSE_OK=1", {{81, false}, {25, false}, {45, false}, {105, false}, {49, false}},
       {{58, false}}},
      {"ENGINE1_RPM=1", {{154, true}, {135, true}}, {{135, false}, {136, false}}},
      {"ENGINE1_N1_RPM=1", {{135, true}}, {{135, false}}},
      {"ENGINE3_N1_RPM=1", {{205, true}}, {{205, false}}},
      {"FUEL_TANK_LEFT_PERCENT=1", {{304, false}, {292, false}, {294, false}, {296, false}},
       {{298, false}}},
      {"PRESSURE_ALTITUDE=1", {{73, false}, {348, false}, {74, false}}, {{2, false}}},
      {"ADF_CARD_RADIAL=1", {{20, false}}, {{16, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TestHost h;
    startWith(h, std::string("[Default]\nSets=NONE\n") + c.key + "\n");
    for (const Need& n : c.enabled) {
      tvxtest::BuiltInRow r = recordOf(n.token, n.internal);
      EXPECT_TRUE(r.groups & tvx::kGroupDependency) << "token " << n.token;
      EXPECT_TRUE(isActive(r)) << "token " << n.token;
      EXPECT_FALSE(isSendable(r)) << "token " << n.token;
      EXPECT_TRUE(registered(h, n.token)) << "token " << n.token;
    }
    for (const Need& n : c.untouched) {
      // A dependency reaches only the record it names. For ENGINE1_RPM the internal record of 135
      // is enabled while the key-reachable record of 135 stays off.
      EXPECT_FALSE(isActive(recordOf(n.token, n.internal))) << "token " << n.token;
    }
  }
}

// The aircraft change clears the state bits before the next read. Records then go back to their
// built-in groups (0x200 for both tokens here), and with Sets=NONE and no key nothing is
// registered.
TEST(DependencyPass, StateBitsAreClearedBeforeTheNextRead) {
  TestHost h;
  h.writeConfig("[Default]\nSets=NONE\nFUEL_TANK_LEFT_PERCENT=1\n[Cessna]\nSets=NONE\n");
  h.start();
  ASSERT_TRUE(recordOf(292).groups & tvx::kGroupDependency);
  changeAircraft(h, "Cessna 172");
  EXPECT_EQ(recordOf(875).groups, 0x200u);
  EXPECT_EQ(recordOf(292).groups, 0x200u);
  EXPECT_TRUE(h.registered.empty());
}

/* ---- simulator-variable keys ---------------------------------------------- */

TEST(VariableKeys, ValueSwitchesTheRecordOnOrOff) {
  // A nonzero number, or a value starting with the scale word in any case, switches the record on:
  // 0x80000000 plus its CP bit 0x4. "0", "+0" and other text switch it off with groups 0, which
  // also drops the CP bit, so Sets=CP no longer registers it. Every value is echoed as written.
  struct {
    const char* value;
    uint32_t groups;
  } cases[] = {
      {"0", 0},
      {"+0", 0},
      {"abc", 0},
      {"1", 0x80000004},
      {"-3", 0x80000004},
      {"99999999999", 0x80000004},
      {"scale *2", 0x80000004},
      {"Scale", 0x80000004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TestHost h;
    startWith(h, std::string("[Default]\nSets=CP\nAIRSPEED=") + c.value + "\n");
    EXPECT_EQ(recordOf(kAirspeed).groups, c.groups);
    EXPECT_EQ(registered(h, kAirspeed), c.groups != 0);
    EXPECT_TRUE(hasLine(h, std::string("CFG: AIRSPEED=") + c.value));
  }
}

// A key is echoed only when its token has a record that a key can reach. The internal record of
// 154 keeps its built-in groups 0x11000, and neither token is registered.
TEST(VariableKeys, KeysWithoutARecordChangeNothingAndAreNotEchoed) {
  TestHost h;
  /* STROBE_FLASH has no record; ENGINE1_RPM_SCALER only an internal one. */
  startWith(h, "[Default]\nSTROBE_FLASH=1\nENGINE1_RPM_SCALER=1\nPANEL_LIGHTS=1\n");
  EXPECT_FALSE(hasLine(h, "CFG: STROBE_FLASH=1"));
  EXPECT_FALSE(hasLine(h, "CFG: ENGINE1_RPM_SCALER=1"));
  EXPECT_TRUE(hasLine(h, "CFG: PANEL_LIGHTS=1"));
  EXPECT_EQ(recordOf(154, true).groups, 0x11000u);
  EXPECT_FALSE(registered(h, 12));
  EXPECT_FALSE(registered(h, 154));
}

// The switch-off read at start survives the change to Cessna, whose section names CP again; the
// other CP records, such as token 60, still register. Only Piper's own AIRSPEED=1 brings the
// record back.
TEST(VariableKeys, SwitchedOffStaysOffAcrossAircraftChanges) {
  TestHost h;
  h.writeConfig(
      "[Default]\nSets=CP\nAIRSPEED=0\n"
      "[Cessna]\nSets=CP\n"
      "[Piper]\nAIRSPEED=1\n");
  h.start();
  EXPECT_EQ(recordOf(kAirspeed).groups, 0u);
  EXPECT_FALSE(registered(h, kAirspeed));

  changeAircraft(h, "Cessna 172");
  // Cessna's Sets value replaces the reset value 0xA0000001, leaving the state bits plus CP 0x4.
  EXPECT_EQ(tvx::Cfg.activeGroups, 0xA0000004u);
  EXPECT_EQ(recordOf(kAirspeed).groups, 0u);
  EXPECT_FALSE(registered(h, kAirspeed));
  EXPECT_TRUE(registered(h, 60));    /* AIRCRAFT_ON_GROUND, also CP */

  changeAircraft(h, "Piper Cub");
  EXPECT_EQ(recordOf(kAirspeed).groups, tvx::kGroupOwnKey);
  EXPECT_TRUE(registered(h, kAirspeed));
}

// Each key read leaves one verdict. 0 means the key has no definition; 1 means it was accepted,
// with a reason when part of the value was dropped, such as the word FOO or a rejected range.
TEST(VariableKeys, CheckToolHearsVerdictAndReason) {
  TestHost h;
  cfgtest::listenToCheck();
  startWith(h,
            "[Default]\nSets=CP FOO\nSTROBE_FLASH=1\nAIRSPEED=scale 100,400,0\n"
            "MACH=scale 100,0,400\nVERTICAL_SPEED=scale 0,1,2\nPLANE_ALTITUDE=0\n");
  const cfgtest::Verdicts expected = {
      {"Sets", {1, "words that are not group names were skipped"}},
      {"STROBE_FLASH", {0, "no value definition for this variable"}},
      {"AIRSPEED", {1, "range rejected: low bound not below high bound"}},
      {"MACH", {1, ""}},
      {"VERTICAL_SPEED", {1, "range rejected: step count not above 0"}},
      {"PLANE_ALTITUDE", {1, ""}},
  };
  for (const auto& [key, verdict] : expected) {
    SCOPED_TRACE(key);
    auto it = cfgtest::verdicts().find(key);
    ASSERT_NE(it, cfgtest::verdicts().end());
    EXPECT_EQ(it->second, verdict);
  }
}

/* ---- scales ---------------------------------------------------------------- */

struct ScaleCase {
  const char* value;
  int32_t range, mul, div;
};

// The range form steps,low,high is stored as range, mul and div. It is kept only when steps is
// above 0 and low is below high; otherwise range becomes 0 while the bounds stay, so 100,400,0
// gives 0,400,0. The factor forms *n and /n set mul and div in either order. Every case still
// switches the record on (0x80000004).
TEST(Scales, FactorAndRangeForms) {
  const ScaleCase cases[] = {
      {"scale 100,0,400", 100, 0, 400},
      {"scale 100,400,0", 0, 400, 0},     /* rejected: the bounds act as a factor */
      {"scale 100,5,5", 0, 5, 5},
      {"scale 0,0,400", 0, 0, 400},       /* no steps */
      {"scale -5,0,10", 0, 0, 10},
      {"scale 8, -20 , 20", 8, -20, 20},
      {"scale *10", 0, 10, 0},
      {"scale /4", 0, 0, 4},
      {"scale *3,/2", 0, 3, 2},
      {"scale /2, *3", 0, 3, 2},
      {"scale *3,x", 0, 3, 0},
      {"scale * -7", 0, -7, 0},
      {"SCALE   *10", 0, 10, 0},
      {"scale", 0, 0, 0},
      {"scale *", 0, 0, 0},
      {"scale 100,", 0, 0, 0},
      {"scale 100,0", 0, 0, 0},
      {"scale ,,", 0, 0, 0},
      {"scale x,y,z", 0, 0, 0},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.value);
    TestHost h;
    startWith(h, std::string("[Default]\nAIRSPEED=") + c.value + "\n");
    tvxtest::BuiltInRow r = recordOf(kAirspeed);
    EXPECT_EQ(r.scaleRange, c.range);
    EXPECT_EQ(r.scaleMul, c.mul);
    EXPECT_EQ(r.scaleDiv, c.div);
    EXPECT_EQ(r.groups, 0x80000004u);
    EXPECT_TRUE(hasLine(h, std::string("CFG: AIRSPEED=") + c.value));
  }
}

// A field that the second section leaves out keeps the first section's value, and the range check
// runs on the merged triple. Traced: after "scale *3" the fields are 0,3,0; "scale 100" then gives
// 100 steps with low 3 and high 0, so the range is rejected and 0,3,0 remains. A factor form
// clears the fields it does not set, and a plain 1 leaves the scale alone.
TEST(Scales, FieldsNotGivenKeepTheFirstSectionsValues) {
  const struct {
    const char* all;
    const char* aircraft;
    ScaleCase result;
  } cases[] = {
      {"scale 10,0,50", "scale 20,5", {"", 20, 5, 50}},
      {"scale *3", "scale 100", {"", 0, 3, 0}},
      {"scale 10,0,50", "scale *2", {"", 0, 2, 0}},
      {"scale 10,0,50", "1", {"", 10, 0, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.all) + " then " + c.aircraft);
    TestHost h;
    startWith(h, std::string("[All]\nAIRSPEED=") + c.all + "\n[Default]\nAIRSPEED=" +
                     c.aircraft + "\n");
    tvxtest::BuiltInRow r = recordOf(kAirspeed);
    EXPECT_EQ(r.scaleRange, c.result.range);
    EXPECT_EQ(r.scaleMul, c.result.mul);
    EXPECT_EQ(r.scaleDiv, c.result.div);
  }
}

// The aircraft change clears the scales along with the state bits. A section with no AIRSPEED key
// therefore leaves 0,0,0 and only the built-in CP bit 0x4.
TEST(Scales, ClearedBeforeTheNextRead) {
  TestHost h;
  h.writeConfig("[Default]\nAIRSPEED=scale 100,0,400\n[Cessna]\nLog=0\n");
  h.start();
  ASSERT_EQ(recordOf(kAirspeed).scaleRange, 100);
  changeAircraft(h, "Cessna");
  tvxtest::BuiltInRow r = recordOf(kAirspeed);
  EXPECT_EQ(r.scaleRange, 0);
  EXPECT_EQ(r.scaleMul, 0);
  EXPECT_EQ(r.scaleDiv, 0);
  EXPECT_EQ(r.groups, 0x4u);
}

}  // namespace
