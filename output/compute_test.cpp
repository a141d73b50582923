/*
** compute_test.cpp: the values the module computes from the shared slots.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/computed.h"
#include "config/settings.h"
#include "host/host.h"
#include "output/compute.h"
#include "output/send.h"
#include "tests/testkit.h"

using namespace tvx;

namespace {

// The expected result where a fuel percentage divides by a zero capacity: no division is guarded,
// so 100 × 50 / 0 gives positive infinity. The loop below compares it with EXPECT_EQ, because
// EXPECT_NEAR would take inf − inf, which is NaN, and fail.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Tests tell whether ComputeValue wrote anything by comparing with this value. A skipped call, or
// a computation that returns false, leaves it in place; the tests rely on no formula producing it.
constexpr double kUnset = -12345.0;   /* the record's value before the call */

/* The bits a store of the variable token sets. */
ChangeBits news(uint16_t token) { return storeBits(inputSlot(token)); }

// Every test works on a single scratch record of the global ValueDefTable: compute() and own()
// point its token at the computed value under test, and the inputs are the global Shared slots.
class Compute : public ::testing::Test {
 protected:
  // Must stay below kValueDefCount; otherwise computedRowOf returns null, computeTrigger fails and
  // ComputeValue does nothing.
  static constexpr int kRow = 600;
  tvxtest::TestHost host;

  void SetUp() override { Reset(); }
  // Shared and ValueDefTable are globals that outlive each case, so the table-driven loops call
  // this before every case, not only in SetUp.
  void Reset() {
    std::memset(Shared.values, 0, sizeof Shared.values);
    Shared.changeBits = 0;
    ValueDefTable[kRow] = ValueDef{};
    // This must come after the record is replaced, because ValueDef{} would reset the value along
    // with the token.
    setValueDouble(ValueDefTable[kRow].var.value, kUnset);
  }
  /* The bits the computed value of token listens on. */
  ChangeBits own(uint32_t token) {
    // computeTrigger finds the computed row through this token.
    ValueDefTable[kRow].var.tokenId = token;
    // Zero-initialised, so a token that is not computed yields no bits after the failed EXPECT and
    // the test goes on.
    ComputeTrigger t{};
    EXPECT_TRUE(computeTrigger(kRow, &t)) << token;
    return t.bits;
  }
  // This does not touch the change bits, so whether anything is worked out depends on the bits the
  // caller set beforehand.
  double compute(uint32_t token) {
    ValueDefTable[kRow].var.tokenId = token;
    ComputeValue(kRow);
    return valueDouble(ValueDefTable[kRow].var.value);
  }
  void slots(const std::vector<std::pair<uint16_t, double>>& values) {
    for (const auto& [token, v] : values) Shared.values[inputSlot(token)] = v;
  }
  // The whole slot is zeroed first so that only the first byte carries the flag word, the same
  // byte flagByte copies out.
  void flags(uint16_t token, uint8_t lowByte) {
    Shared.values[inputSlot(token)] = 0.0;
    std::memcpy(&Shared.values[inputSlot(token)], &lowByte, 1);
  }
};

struct FormulaCase {
  const char* what;
  uint32_t token;           /* the computed value */
  std::vector<std::pair<uint16_t, double>> slots;
  // Only this input's store bits are set before the call, so it must be one of the inputs the
  // computed value listens on.
  uint16_t stored;          /* the input whose store is news before the call */
  double expected;
};

const FormulaCase kFormulas[] = {
    {"DME1 time", 864, {{31, 12.0}, {32, 120.0}}, 31, 6.0},
    {"DME1 time without speed", 864, {{31, 12.0}, {32, 0.0}}, 32, -1.0},
    {"DME1 time, negative distance", 864, {{31, -1.0}, {32, 120.0}}, 31, -1.0},
    {"DME2 time", 865, {{35, 30.0}, {36, 180.0}}, 36, 10.0},
    {"altitude above ground", 866, {{73, 1000.0}, {2, 25600.0}}, 2, 900.0},
    {"altitude above ground on the shared altitude", 866, {{73, 1000.0}, {2, 256.0}}, 73,
     999.0},
    {"engine 1 RPM", 867, {{154, 16384.0}, {135, 100.0}}, 154, 25.0},
    {"engine RPM, scaler reduced to 16 bits", 867, {{154, 70000.0}, {135, 65536.0}}, 135,
     4464.0},
    {"engine RPM, reduction keeps the sign", 867, {{154, -70000.9}, {135, 65536.0}}, 135,
     -4464.0},
    {"engine 4 RPM", 870, {{259, 32768.0}, {240, 50.0}}, 240, 25.0},
    {"center fuel on quantity", 877, {{290, 200.0}, {305, 50.0}}, 305, 25.0},
    {"center fuel on capacity", 877, {{290, 400.0}, {305, 50.0}}, 290, 12.5},
    {"center fuel, no capacity", 877, {{290, 0.0}, {305, 50.0}}, 290, kInf},
    {"left fuel", 875, {{304, 50.0}, {292, 60.0}, {294, 30.0}, {296, 10.0}}, 304, 50.0},
    {"right fuel", 876, {{303, 20.0}, {298, 10.0}, {300, 20.0}, {302, 10.0}}, 298, 50.0},
    {"left and center fuel", 878,
     {{305, 100.0}, {304, 50.0}, {290, 200.0}, {292, 60.0}, {294, 30.0}, {296, 10.0}}, 292,
     50.0},
    {"right and center fuel", 879,
     {{305, 100.0}, {303, 25.0}, {290, 200.0}, {298, 50.0}, {300, 25.0}, {302, 25.0}}, 290,
     37.5},
    {"pressure altitude", 863, {{348, 16000.0}, {73, 1000.0}}, 348, 3670.24},
};

/* Worked out on the news of one input, which clears its own bit and leaves
** the bits of the other values that read that input. */
TEST_F(Compute, Formulas) {
  for (const FormulaCase& c : kFormulas) {
    SCOPED_TRACE(c.what);
    Reset();
    slots(c.slots);
    Shared.changeBits = news(c.stored);
    double v = compute(c.token);
    // Infinity needs an exact comparison, since EXPECT_NEAR would subtract inf from inf.
    if (std::isinf(c.expected)) {
      EXPECT_EQ(v, c.expected);
    } else {
      EXPECT_NEAR(v, c.expected, 1e-9);
    }
    // Only the computed value's own bits are cleared. A store of 73 wakes both pressure altitude
    // and altitude above ground, and the other value's bit must survive.
    EXPECT_EQ(Shared.changeBits, news(c.stored) & ~own(c.token));
  }
}

/* The sums of tank values are added up from left to right, the center
** counted half, as one expression would: the order shows in the last bit. */
TEST_F(Compute, FuelSumsKeepTheirOrder) {
  // The spacing between doubles near 1e16 is 2. Added one at a time, each 1.0 rounds back to 1e16
  // (ties to even), whereas adding the two 1.0 first would give 1e16 + 2, so only left-to-right
  // order matches.
  slots({{305, 0.1}, {304, 0.2}, {290, 0.3}, {292, 1e16}, {294, 1.0}, {296, 1.0}});
  Shared.changeBits = news(292);
  EXPECT_EQ(compute(878), 100.0 * (0.5 * 0.1 + 0.2) / (0.5 * 0.3 + 1e16 + 1.0 + 1.0));
  Reset();
  slots({{304, 0.2}, {292, 1e16}, {294, 1.0}, {296, 1.0}});
  Shared.changeBits = news(292);
  // A single quantity input: tankSum starts from its first term, so the numerator is exactly 0.2.
  EXPECT_EQ(compute(875), 100.0 * 0.2 / (1e16 + 1.0 + 1.0));
}

TEST_F(Compute, ZeroOverZeroIsNotANumber) {
  // After Reset every slot is 0, so center fuel works out 100 × 0 / 0, which is NaN.
  Shared.changeBits = news(305);
  EXPECT_TRUE(std::isnan(compute(877)));
}

TEST_F(Compute, OnlyItsOwnBitsTriggerAndAreCleared) {
  slots({{31, 12.0}, {32, 120.0}, {154, 16384.0}, {135, 100.0}});
  // Every bit except DME1's own, so ComputeValue returns early and leaves both the value and the
  // bits alone.
  const ChangeBits others = ~own(864);
  Shared.changeBits = others;
  EXPECT_EQ(compute(864), kUnset) << "no other value's bits trigger DME1";
  EXPECT_EQ(Shared.changeBits, others);

  // The check after the call is exact because others already holds every bit outside DME1's own,
  // and the call clears only those: 12 × 60 / 120 = 6.
  Shared.changeBits |= news(32);
  EXPECT_EQ(compute(864), 6.0);
  EXPECT_EQ(Shared.changeBits, others);

  Reset();
  slots({{189, 16384.0}, {170, 100.0}});
  // Engine 1's store bits, which engine 2 (868) must not answer to; engine 2 reads 189 and 170.
  Shared.changeBits = news(154) | news(135);
  EXPECT_EQ(compute(868), kUnset) << "engine 2 listens to its own pair";
  Shared.changeBits |= news(170);
  EXPECT_EQ(compute(868), 25.0);
  // Engine 1's bits survive engine 2's run, so the two engines share no bits.
  EXPECT_EQ(Shared.changeBits, news(154) | news(135));
}

/* Which variables' stores wake which computed value, against the slots and
** change bits of the table the derivation replaced: (computed value, slot)
** pairs, the engine values listening on the two slots after their gate,
** and the variable each slot held. */
TEST_F(Compute, StoresWakeTheValuesThatReadThem) {
  // Slot number to the variable it holds. Its 37 entries, plus the unused slot 0, make up the
  // kSharedSlots the size check below expects.
  const std::map<int, uint16_t> oldSlotToken = {
      {1, 348}, {2, 73}, {3, 31}, {4, 32}, {5, 35}, {6, 36}, {7, 2}, {8, 154}, {9, 135},
      {10, 189}, {11, 170}, {12, 224}, {13, 205}, {14, 259}, {15, 240}, {16, 25}, {17, 81},
      {18, 45}, {19, 46}, {20, 40}, {21, 44}, {22, 41}, {23, 42}, {24, 112}, {26, 105},
      {27, 113}, {33, 290}, {34, 292}, {35, 294}, {36, 296}, {37, 298}, {38, 300}, {39, 302},
      {40, 305}, {41, 304}, {42, 303}, {43, 74}};
  const std::map<int, uint32_t> oldFormatToken = {
      {7, 863}, {15, 864}, {16, 865}, {17, 866}, {24, 877}, {25, 875}, {26, 876},
      {27, 878}, {28, 879}, {105, 871}, {106, 872}, {107, 873}, {108, 874}};
  // Pairs of (format, slot). The repeated {28, 40} simply collapses in the set.
  const std::pair<int, int> oldListens[] = {
      {7, 1}, {7, 2}, {7, 7}, {15, 3}, {15, 4}, {16, 5}, {16, 6}, {17, 7}, {17, 2},
      {24, 33}, {24, 40}, {25, 34}, {25, 35}, {25, 36}, {25, 41}, {26, 37}, {26, 38},
      {26, 39}, {26, 42}, {27, 33}, {27, 34}, {27, 35}, {27, 36}, {27, 40}, {27, 41},
      {28, 40}, {28, 33}, {28, 37}, {28, 38}, {28, 39}, {28, 42}, {28, 40},
      {105, 16}, {105, 17}, {105, 18}, {105, 26}, {106, 21}, {106, 22}, {106, 24},
      {107, 19}, {107, 20}, {107, 24}, {108, 23}, {108, 27}, {108, 20}};
  std::set<std::pair<uint32_t, uint16_t>> wakes;   /* (computed value, variable) */
  for (const auto& [format, slot] : oldListens) wakes.insert({oldFormatToken.at(format), oldSlotToken.at(slot)});
  // Each engine listens on the two slots after its gate: 867 gets slots 8 and 9, which hold 154
  // and 135, the scaler and N2 of the engine 1 formula.
  const std::pair<uint32_t, int> engineGates[] = {{867, 7}, {868, 9}, {869, 11}, {870, 13}};
  for (const auto& [token, gate] : engineGates) {
    wakes.insert({token, oldSlotToken.at(gate + 1)});
    wakes.insert({token, oldSlotToken.at(gate + 2)});
  }

  /* The same variables have slots, each its own. */
  std::set<int> slotsSeen;
  for (const auto& [oldSlot, token] : oldSlotToken) {
    SCOPED_TRACE(token);
    // insert reports false on a duplicate, so two variables sharing a slot fail here.
    EXPECT_TRUE(slotsSeen.insert(inputSlot(token)).second);
    EXPECT_NE(inputSlot(token), 0);
  }
  EXPECT_EQ(slotsSeen.size() + 1, static_cast<size_t>(kSharedSlots));

  // 348 is worked out on every read, so it must run whichever input's bit is set.
  std::vector<uint32_t> computed = {348};
  for (const auto& [format, token] : oldFormatToken) computed.push_back(token);
  for (const auto& [token, gate] : engineGates) computed.push_back(token);
  for (uint32_t c : computed) {
    for (const auto& [oldSlot, input] : oldSlotToken) {
      SCOPED_TRACE(testing::Message() << "computed " << c << " input " << input);
      Reset();
      // Every input is 2.0, so pressure altitude has a nonzero pressure and no formula divides by
      // zero.
      for (int slot = 1; slot < kSharedSlots; slot++) Shared.values[slot] = 2.0;
      Shared.changeBits = news(input);
      bool woken = c != 348 && wakes.count({c, input}) != 0;
      bool ran = compute(c) != kUnset;
      EXPECT_EQ(ran, woken || c == 348);
      // Holds whether the bits were cleared by a run or were never set by this input's store.
      EXPECT_EQ((Shared.changeBits & own(c)) != 0, false) << "its bits are cleared or never set";
    }
  }
}

TEST_F(Compute, PressureAltitudeWaitsForThePressure) {
  slots({{73, 1000.0}});
  Shared.changeBits = own(863);
  // The pressure slot is still 0, so the computation returns false and the value stays unset.
  EXPECT_EQ(compute(863), kUnset);
  EXPECT_EQ(Shared.changeBits, own(863)) << "its bits stay set meanwhile";
  Shared.values[inputSlot(348)] = 16000.0;
  // No new store bits are needed: the bits left set from the failed attempt still trigger it, and
  // they are now cleared.
  EXPECT_NEAR(compute(863), 3670.24, 1e-9);
  EXPECT_EQ(Shared.changeBits, 0u);
}

TEST_F(Compute, BarometricPressureOnEveryRead) {
  // Points primaryDword and offsetWord at the test host's block.
  setHostBlock(host.block);
  uint32_t high = 1000, low = 0x80000000u;   /* 1000.5 as 32.32 fixed point */
  std::memcpy(&host.primary[0x0574], &high, 4);
  std::memcpy(&host.primary[0x0570], &low, 4);
  host.setOffsetWord(0x0330, 16208);
  Shared.values[inputSlot(74)] = 3000.0;
  // 1000.5 m is 3282.48042 ft, 282.48042 ft above the derived 3000, which adds 282.48042 × 16 /
  // 29.5 ≈ 153.21 to the pressure word. No change bit is set, because this value is worked out on
  // every read.
  EXPECT_NEAR(compute(348), 16208 + (1000.5 * 3.28084 - 3000.0) * 16.0 / 29.5, 1e-9);
  Shared.values[inputSlot(74)] = 3282.48042;
  // A derived altitude equal to the converted one leaves the pressure word itself.
  EXPECT_NEAR(compute(348), 16208.0, 1e-6);
}

/* ---- intercept indicators ----------------------------------------------------- */

TEST_F(Compute, GlideSlopeInterceptHysteresis) {
  slots({{112, 1.0}, {44, 1.0}});
  // 20 does not turn it on, but 12 does. Once on, 50 and 90 keep it on and 91 turns it off. While
  // off, 50 stays off, −12 turns it on and −90.5 lies outside on the negative side.
  const std::pair<double, double> steps[] = {
      {20.0, 0.0}, {12.0, 1.0}, {50.0, 1.0}, {90.0, 1.0}, {91.0, 0.0},
      {50.0, 0.0}, {-12.0, 1.0}, {-90.5, 0.0},
  };
  // Starting off matters, because zoneFor picks the pair half from the current value, and a
  // nonzero kUnset would count as on.
  setValueDouble(ValueDefTable[kRow].var.value, 0.0);
  for (const auto& [needle, on] : steps) {
    Shared.values[inputSlot(41)] = needle;
    Shared.changeBits = news(41);
    EXPECT_EQ(compute(872), on) << needle;
  }
}

struct IndicatorCase {
  const char* what;
  uint32_t token;
  std::vector<std::pair<uint16_t, double>> slots;
  // 0 means no flag slot is written.
  uint16_t flagToken;
  uint8_t flagByte;
  bool on;
};

// LOC needs 0x80 set with 0x08 clear, and the back course needs 0x80 and 0x07 all set. On the OBI,
// radial 374° against course 370 is 4 away. Course 370 against heading 6 is 364, which folds to 4,
// but against heading 10 it is exactly 360, which stays 360. Radial 65536 is 360°, which fmod
// folds to 180. An infinite radial gives fmod(inf) = NaN, which fails atMost.
const IndicatorCase kIndicators[] = {
    {"GS without approach hold", 872, {{112, 0.0}, {44, 1.0}, {41, 0.0}}, 0, 0, false},
    {"GS without its flag", 872, {{112, 1.0}, {44, 0.0}, {41, 0.0}}, 0, 0, false},
    {"LOC", 873, {{112, 1.0}, {40, -99.0}}, 46, 0x80, true},
    {"LOC, other flag bits ignored", 873, {{112, 1.0}, {40, 0.0}}, 46, 0x77 | 0x80, true},
    {"LOC, flag 0x08 set", 873, {{112, 1.0}, {40, 0.0}}, 46, 0x88, false},
    {"LOC outside the zone", 873, {{112, 1.0}, {40, 101.0}}, 46, 0x80, false},
    {"back course", 874, {{113, 1.0}, {40, 0.0}}, 42, 0x87, true},
    {"back course, flags incomplete", 874, {{113, 1.0}, {40, 0.0}}, 42, 0x86, false},
    {"back course without its hold", 874, {{113, 0.0}, {40, 0.0}}, 42, 0x87, false},
    /* NAV1 radial 284 degrees (as 65536ths) against course 100: 184 away,
    ** which is 4 once the reciprocal is taken off. */
    {"OBI on the reciprocal", 871, {{105, 1.0}, {25, 284.0 * 65536 / 360}, {45, 100.0}, {81, 100.0}},
     0, 0, true},
    {"OBI heading too far off", 871, {{105, 1.0}, {25, 284.0 * 65536 / 360}, {45, 100.0}, {81, 95.0}},
     0, 0, false},
    {"OBI course past a full turn", 871,
     {{105, 1.0}, {25, 374.0 * 65536 / 360}, {45, 370.0}, {81, 6.0}}, 0, 0, true},
    {"OBI course exactly a full turn off", 871,
     {{105, 1.0}, {25, 374.0 * 65536 / 360}, {45, 370.0}, {81, 10.0}}, 0, 0, false},
    {"OBI on both zone edges", 871, {{105, 1.0}, {25, 0.0}, {45, 4.5}, {81, 0.0}}, 0, 0, true},
    {"OBI radial a full turn off is 180 away", 871,
     {{105, 1.0}, {25, 65536.0}, {45, 0.0}, {81, 0.0}}, 0, 0, false},
    {"OBI without NAV1 hold", 871, {{105, 0.0}, {25, 0.0}, {45, 0.0}, {81, 0.0}}, 0, 0, false},
    {"OBI, infinite radial", 871, {{105, 1.0}, {25, kInf}, {45, 0.0}, {81, 0.0}}, 0, 0, false},
};

TEST_F(Compute, Indicators) {
  for (const IndicatorCase& c : kIndicators) {
    SCOPED_TRACE(c.what);
    Reset();
    slots(c.slots);
    if (c.flagToken) flags(c.flagToken, c.flagByte);
    setValueDouble(ValueDefTable[kRow].var.value, 0.0);
    // All bits are set, so the computation runs whichever inputs it listens on.
    Shared.changeBits = 0xFFFFFFFF;
    EXPECT_EQ(compute(c.token), c.on ? 1.0 : 0.0);
  }
}

TEST_F(Compute, IndicatorWidensOnceOn) {
  /* Course 6 degrees off: outside 4.5 while off, inside 6.5 while on. */
  slots({{105, 1.0}, {25, 100.0 * 65536 / 360}, {45, 100.0}, {81, 106.0}});
  for (double before : {0.0, 1.0}) {
    setValueDouble(ValueDefTable[kRow].var.value, before);
    Shared.changeBits = news(81);
    // The result equals the previous state: off stays off and on stays on.
    EXPECT_EQ(compute(871), before);
  }
}

TEST_F(Compute, ZonesOfZeroOrLessSwitchTheirTestOff) {
  for (double* zone : {Cfg.locInterceptZone, Cfg.gsInterceptZone, Cfg.navInterceptRadial, Cfg.navInterceptCourse}) {
    // Both halves of every pair are switched off, so the test passes whichever half zoneFor picks.
    zone[0] = 0.0;
    zone[1] = -1.0;
  }
  // Needles at ±5000, a stray radial and a heading 197° off the course would fail any zone; only
  // the holds and flags still decide.
  slots({{112, 1.0}, {44, 1.0}, {41, 5000.0}, {40, -5000.0}, {113, 1.0}, {105, 1.0},
         {25, 12345.0}, {45, 3.0}, {81, 200.0}});
  flags(46, 0x80);
  flags(42, 0x87);
  for (uint32_t token : {871u, 872u, 873u, 874u}) {
    SCOPED_TRACE(token);
    for (double before : {0.0, 1.0}) {
      setValueDouble(ValueDefTable[kRow].var.value, before);
      Shared.changeBits = 0xFFFFFFFF;
      EXPECT_EQ(compute(token), 1.0);
    }
  }
}

/* The cycle skips ComputeValue unless a trigger bit is set, so the bits
** computeTrigger names must be exactly those ComputeValue answers to: the
** ones it clears when it works a value out.  The computed values are the
** tokens of the rows with a computed format. */
TEST_F(Compute, TriggerNamesTheBitsTheComputationAnswersTo) {
  std::set<uint32_t> computedTokens;
  for (int i = 0; i < kValueDefCount; i++) {
    const ValueDef& r = ValueDefTableOriginal[i];
    if (r.kind != kKindContinuation && isComputedFormat(r.format)) computedTokens.insert(r.var.tokenId);
  }
  // This runs one past kTokenCount as well, so tokens without a row must report false.
  for (uint32_t token = 0; token <= static_cast<uint32_t>(kTokenCount) + 1; token++) {
    SCOPED_TRACE(token);
    Reset();
    ValueDefTable[kRow].var.tokenId = token;
    // Junk values, so a true return has to overwrite both fields.
    ComputeTrigger t{0xDEAD, true};
    bool computed = computeTrigger(kRow, &t);
    ASSERT_EQ(computed, computedTokens.count(token) != 0);
    if (!computed) continue;
    Shared.values[inputSlot(348)] = 1.0;   /* pressure altitude needs a pressure */
    Shared.changeBits = 0xFFFFFFFF;
    ComputeValue(kRow);
    bool worked = valueDouble(ValueDefTable[kRow].var.value) != kUnset;
    EXPECT_TRUE(worked);
    // All bits were set and the run clears exactly the bits it answers to, so their complement
    // must equal the trigger bits.
    EXPECT_EQ(~Shared.changeBits, t.bits);
    EXPECT_EQ(t.everyRead, token == 348);
    if (t.everyRead) continue;
    /* None of its bits set: nothing is worked out. */
    Reset();
    ValueDefTable[kRow].var.tokenId = token;
    Shared.values[inputSlot(348)] = 1.0;
    // Every bit except its own: the value must be skipped.
    Shared.changeBits = ~t.bits;
    ComputeValue(kRow);
    EXPECT_EQ(valueDouble(ValueDefTable[kRow].var.value), kUnset);
  }
}

TEST(ComputedFormats, AreTheTableOnes) {
  for (int32_t f = -1; f < 200; f++) {
    // The formats the computed records use: 7, 15–18, 24–29 and 105–108. −1 and all others are not
    // computed.
    bool expected = f == 7 || (f >= 15 && f <= 18) || (f >= 24 && f <= 29) ||
                    (f >= 105 && f <= 108);
    EXPECT_EQ(isComputedFormat(f), expected) << f;
  }
}

}  // namespace
