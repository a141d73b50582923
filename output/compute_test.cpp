/*
** compute_test.cpp: the values the module computes from the shared slots.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "config/settings.h"
#include "host/host.h"
#include "output/compute.h"
#include "output/send.h"
#include "tests/testkit.h"

using namespace tvx;

namespace {

constexpr uint32_t B(int n) { return 1u << n; }
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnset = -12345.0;   /* the record's value before the call */

class Compute : public ::testing::Test {
 protected:
  static constexpr int kRow = 600;
  tvxtest::TestHost host;

  void SetUp() override { Reset(); }
  void Reset() {
    std::memset(Shared.values, 0, sizeof Shared.values);
    Shared.changeBits[0] = Shared.changeBits[1] = 0;
    ValueDefTable[kRow] = ValueDef{};
    setValueDouble(ValueDefTable[kRow].var.value, kUnset);
  }
  double compute(int32_t format, int32_t gate = 0) {
    ValueDefTable[kRow].format = static_cast<ValueFormat>(format);
    ValueDefTable[kRow].gate = gate;
    ComputeValue(kRow, format);
    return valueDouble(ValueDefTable[kRow].var.value);
  }
  void slots(const std::vector<std::pair<int, double>>& values) {
    for (const auto& [slot, v] : values) Shared.values[slot] = v;
  }
  void flags(int slot, uint8_t lowByte) {
    Shared.values[slot] = 0.0;
    std::memcpy(&Shared.values[slot], &lowByte, 1);
  }
};

struct FormulaCase {
  const char* what;
  int32_t format;
  int32_t gate;
  std::vector<std::pair<int, double>> slots;
  uint32_t word0, word1;    /* the trigger bits set before the call */
  double expected;
};

const FormulaCase kFormulas[] = {
    {"DME1 time", 15, 0, {{3, 12.0}, {4, 120.0}}, B(3), 0, 6.0},
    {"DME1 time without speed", 15, 0, {{3, 12.0}, {4, 0.0}}, B(4), 0, -1.0},
    {"DME1 time, negative distance", 15, 0, {{3, -1.0}, {4, 120.0}}, B(3), 0, -1.0},
    {"DME2 time", 16, 0, {{5, 30.0}, {6, 180.0}}, B(6), 0, 10.0},
    {"altitude above ground", 17, 0, {{2, 1000.0}, {7, 25600.0}}, B(7), 0, 900.0},
    {"altitude above ground on the shared bit", 17, 0, {{2, 1000.0}, {7, 256.0}}, B(8), 0,
     999.0},
    {"engine 1 RPM", 18, 7, {{8, 16384.0}, {9, 100.0}}, B(8), 0, 25.0},
    {"engine RPM, scaler reduced to 16 bits", 18, 7, {{8, 70000.0}, {9, 65536.0}}, B(9), 0,
     4464.0},
    {"engine RPM, reduction keeps the sign", 18, 7, {{8, -70000.9}, {9, 65536.0}}, B(9), 0,
     -4464.0},
    {"engine 4 RPM", 18, 13, {{14, 32768.0}, {15, 50.0}}, B(15), 0, 25.0},
    {"engine RPM, a negative gate counts as 0", 18, -1, {{1, 16384.0}, {2, 100.0}}, B(1), 0,
     25.0},
    {"center fuel on quantity", 24, 0, {{33, 200.0}, {40, 50.0}}, 0, B(22), 25.0},
    {"center fuel on capacity", 24, 0, {{33, 400.0}, {40, 50.0}}, 0, B(0), 12.5},
    {"center fuel, no capacity", 24, 0, {{33, 0.0}, {40, 50.0}}, 0, B(0), kInf},
    {"left fuel", 25, 0, {{41, 50.0}, {34, 60.0}, {35, 30.0}, {36, 10.0}}, 0, B(9), 50.0},
    {"right fuel", 26, 0, {{42, 20.0}, {37, 10.0}, {38, 20.0}, {39, 10.0}}, 0, B(5), 50.0},
    {"left and center fuel", 27, 0,
     {{40, 100.0}, {41, 50.0}, {33, 200.0}, {34, 60.0}, {35, 30.0}, {36, 10.0}}, 0, B(13),
     50.0},
    {"right and center fuel", 28, 0,
     {{40, 100.0}, {42, 25.0}, {33, 200.0}, {37, 50.0}, {38, 25.0}, {39, 25.0}}, 0, B(12),
     37.5},
    {"pressure altitude", 7, 0, {{1, 16000.0}, {2, 1000.0}}, B(1), 0, 3670.24},
};

TEST_F(Compute, Formulas) {
  for (const FormulaCase& c : kFormulas) {
    SCOPED_TRACE(c.what);
    Reset();
    slots(c.slots);
    Shared.changeBits[0] = c.word0;
    Shared.changeBits[1] = c.word1;
    double v = compute(c.format, c.gate);
    if (std::isinf(c.expected)) {
      EXPECT_EQ(v, c.expected);
    } else {
      EXPECT_NEAR(v, c.expected, 1e-9);
    }
    EXPECT_EQ(Shared.changeBits[0], 0u);
    EXPECT_EQ(Shared.changeBits[1], 0u);
  }
}

TEST_F(Compute, ZeroOverZeroIsNotANumber) {
  Shared.changeBits[1] = B(22);
  EXPECT_TRUE(std::isnan(compute(24)));
}

TEST_F(Compute, OnlyItsOwnBitsTriggerAndAreCleared) {
  slots({{3, 12.0}, {4, 120.0}, {8, 16384.0}, {9, 100.0}});
  Shared.changeBits[0] = B(5) | B(8) | B(9);
  Shared.changeBits[1] = 0xFFFFFFFF;
  EXPECT_EQ(compute(15), kUnset) << "DME2 and engine bits do not trigger DME1";
  EXPECT_EQ(Shared.changeBits[0], B(5) | B(8) | B(9));

  Shared.changeBits[0] |= B(4);
  EXPECT_EQ(compute(15), 6.0);
  EXPECT_EQ(Shared.changeBits[0], B(5) | B(8) | B(9));
  EXPECT_EQ(Shared.changeBits[1], 0xFFFFFFFF);

  Reset();
  slots({{10, 16384.0}, {11, 100.0}});
  Shared.changeBits[0] = B(8) | B(9);
  EXPECT_EQ(compute(18, 9), kUnset) << "engine 2 listens to its own pair";
  Shared.changeBits[0] |= B(11);
  EXPECT_EQ(compute(18, 9), 25.0);
  EXPECT_EQ(Shared.changeBits[0], B(8) | B(9));
}

/* Each computation runs on any one of its own trigger bits, clears just
** those, and ignores every other bit. */
TEST_F(Compute, TriggerBits) {
  struct Case {
    int32_t format;
    int32_t gate;
    uint32_t word0, word1;
  };
  const Case cases[] = {
      {7, 0, B(1) | B(2), B(11)},
      {15, 0, B(3) | B(4), 0},
      {16, 0, B(5) | B(6), 0},
      {17, 0, B(7) | B(8), 0},
      {18, 7, B(8) | B(9), 0},
      {18, 13, B(14) | B(15), 0},
      {24, 0, 0, B(0) | B(22)},
      {25, 0, 0, B(2) | B(3) | B(4) | B(9)},
      {26, 0, 0, B(5) | B(6) | B(7) | B(10)},
      {27, 0, 0, B(1) | B(13) | B(14) | B(15) | B(19) | B(20)},
      {28, 0, 0, B(8) | B(12) | B(16) | B(17) | B(18) | B(21)},
      {105, 0, B(16) | B(17) | B(18) | B(26), 0},
      {106, 0, B(21) | B(22) | B(24), 0},
      {107, 0, B(19) | B(20) | B(25), 0},
      {108, 0, B(23) | B(27) | B(28), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " gate " << c.gate);
    for (int word = 0; word < 2; word++) {
      uint32_t own = word == 0 ? c.word0 : c.word1;
      for (int bit = 0; bit < 32; bit++) {
        SCOPED_TRACE(testing::Message() << "word " << word << " bit " << bit);
        Reset();
        for (int slot = 1; slot <= 43; slot++) Shared.values[slot] = 2.0;
        Shared.changeBits[word] = B(bit);
        bool ran = compute(c.format, c.gate) != kUnset;
        EXPECT_EQ(ran, (own & B(bit)) != 0);
        EXPECT_EQ(Shared.changeBits[word], ran ? 0u : B(bit));
      }
    }
  }
}

TEST_F(Compute, PressureAltitudeWaitsForThePressure) {
  slots({{2, 1000.0}});
  Shared.changeBits[0] = B(2);
  EXPECT_EQ(compute(7), kUnset);
  EXPECT_EQ(Shared.changeBits[0], B(2)) << "its bits stay set meanwhile";
  Shared.values[1] = 16000.0;
  EXPECT_NEAR(compute(7), 3670.24, 1e-9);
  EXPECT_EQ(Shared.changeBits[0], 0u);
}

TEST_F(Compute, BarometricPressureOnEveryRead) {
  setHostBlock(host.block);
  uint32_t high = 1000, low = 0x80000000u;   /* 1000.5 as 32.32 fixed point */
  std::memcpy(&host.primary[0x0574], &high, 4);
  std::memcpy(&host.primary[0x0570], &low, 4);
  host.setOffsetWord(0x0330, 16208);
  Shared.values[43] = 3000.0;
  EXPECT_NEAR(compute(29), 16208 + (1000.5 * 3.28084 - 3000.0) * 16.0 / 29.5, 1e-9);
  Shared.values[43] = 3282.48042;
  EXPECT_NEAR(compute(29), 16208.0, 1e-6);
}

/* ---- intercept indicators ----------------------------------------------------- */

TEST_F(Compute, GlideSlopeInterceptHysteresis) {
  slots({{24, 1.0}, {21, 1.0}});
  const std::pair<double, double> steps[] = {
      {20.0, 0.0}, {12.0, 1.0}, {50.0, 1.0}, {90.0, 1.0}, {91.0, 0.0},
      {50.0, 0.0}, {-12.0, 1.0}, {-90.5, 0.0},
  };
  setValueDouble(ValueDefTable[kRow].var.value, 0.0);
  ValueDefTable[kRow].format = static_cast<ValueFormat>(106);
  for (const auto& [needle, on] : steps) {
    Shared.values[22] = needle;
    Shared.changeBits[0] = B(22);
    ComputeValue(kRow, 106);
    EXPECT_EQ(valueDouble(ValueDefTable[kRow].var.value), on) << needle;
  }
}

struct IndicatorCase {
  const char* what;
  int32_t format;
  std::vector<std::pair<int, double>> slots;
  int flagSlot;
  uint8_t flagByte;
  bool on;
};

const IndicatorCase kIndicators[] = {
    {"GS without approach hold", 106, {{24, 0.0}, {21, 1.0}, {22, 0.0}}, 0, 0, false},
    {"GS without its flag", 106, {{24, 1.0}, {21, 0.0}, {22, 0.0}}, 0, 0, false},
    {"LOC", 107, {{24, 1.0}, {20, -99.0}}, 19, 0x80, true},
    {"LOC, other flag bits ignored", 107, {{24, 1.0}, {20, 0.0}}, 19, 0x77 | 0x80, true},
    {"LOC, flag 0x08 set", 107, {{24, 1.0}, {20, 0.0}}, 19, 0x88, false},
    {"LOC outside the zone", 107, {{24, 1.0}, {20, 101.0}}, 19, 0x80, false},
    {"back course", 108, {{27, 1.0}, {20, 0.0}}, 23, 0x87, true},
    {"back course, flags incomplete", 108, {{27, 1.0}, {20, 0.0}}, 23, 0x86, false},
    {"back course without its hold", 108, {{27, 0.0}, {20, 0.0}}, 23, 0x87, false},
    /* NAV1 radial 284 degrees (as 65536ths) against course 100: 184 away,
    ** which is 4 once the reciprocal is taken off. */
    {"OBI on the reciprocal", 105, {{26, 1.0}, {16, 284.0 * 65536 / 360}, {18, 100.0}, {17, 100.0}},
     0, 0, true},
    {"OBI heading too far off", 105, {{26, 1.0}, {16, 284.0 * 65536 / 360}, {18, 100.0}, {17, 95.0}},
     0, 0, false},
    {"OBI course past a full turn", 105,
     {{26, 1.0}, {16, 374.0 * 65536 / 360}, {18, 370.0}, {17, 6.0}}, 0, 0, true},
    {"OBI course exactly a full turn off", 105,
     {{26, 1.0}, {16, 374.0 * 65536 / 360}, {18, 370.0}, {17, 10.0}}, 0, 0, false},
    {"OBI on both zone edges", 105, {{26, 1.0}, {16, 0.0}, {18, 4.5}, {17, 0.0}}, 0, 0, true},
    {"OBI radial a full turn off is 180 away", 105,
     {{26, 1.0}, {16, 65536.0}, {18, 0.0}, {17, 0.0}}, 0, 0, false},
    {"OBI without NAV1 hold", 105, {{26, 0.0}, {16, 0.0}, {18, 0.0}, {17, 0.0}}, 0, 0, false},
    {"OBI, infinite radial", 105, {{26, 1.0}, {16, kInf}, {18, 0.0}, {17, 0.0}}, 0, 0, false},
};

TEST_F(Compute, Indicators) {
  for (const IndicatorCase& c : kIndicators) {
    SCOPED_TRACE(c.what);
    Reset();
    slots(c.slots);
    if (c.flagSlot) flags(c.flagSlot, c.flagByte);
    setValueDouble(ValueDefTable[kRow].var.value, 0.0);
    Shared.changeBits[0] = 0xFFFFFFFF;
    EXPECT_EQ(compute(c.format), c.on ? 1.0 : 0.0);
  }
}

TEST_F(Compute, IndicatorWidensOnceOn) {
  /* Course 6 degrees off: outside 4.5 while off, inside 6.5 while on. */
  slots({{26, 1.0}, {16, 100.0 * 65536 / 360}, {18, 100.0}, {17, 106.0}});
  for (double before : {0.0, 1.0}) {
    setValueDouble(ValueDefTable[kRow].var.value, before);
    Shared.changeBits[0] = B(17);
    EXPECT_EQ(compute(105), before);
  }
}

TEST_F(Compute, ZonesOfZeroOrLessSwitchTheirTestOff) {
  for (double* zone : {Cfg.locInterceptZone, Cfg.gsInterceptZone, Cfg.navInterceptRadial, Cfg.navInterceptCourse}) {
    zone[0] = 0.0;
    zone[1] = -1.0;
  }
  slots({{24, 1.0}, {21, 1.0}, {22, 5000.0}, {20, -5000.0}, {27, 1.0}, {26, 1.0},
         {16, 12345.0}, {18, 3.0}, {17, 200.0}});
  flags(19, 0x80);
  flags(23, 0x87);
  for (int32_t format : {105, 106, 107, 108}) {
    SCOPED_TRACE(format);
    for (double before : {0.0, 1.0}) {
      setValueDouble(ValueDefTable[kRow].var.value, before);
      Shared.changeBits[0] = 0xFFFFFFFF;
      EXPECT_EQ(compute(format), 1.0);
    }
  }
}

/* The cycle skips ComputeValue unless a trigger bit is set, so the bits
** computeTrigger names must be exactly those ComputeValue answers to: the
** ones it clears when it works a value out. */
TEST_F(Compute, TriggerNamesTheBitsTheComputationAnswersTo) {
  for (int32_t format = 0; format < 128; format++) {
    for (int32_t gate : {-1, 7, 13, 40}) {
      SCOPED_TRACE(std::to_string(format) + " gate " + std::to_string(gate));
      Reset();
      ValueDefTable[kRow].format = static_cast<ValueFormat>(format);
      ValueDefTable[kRow].gate = gate;
      ComputeTrigger t{{0xDEAD, 0xBEEF}, true};
      bool computed = computeTrigger(kRow, format, &t);
      ASSERT_EQ(computed, isComputedFormat(format));
      if (!computed) continue;
      Shared.values[1] = 1.0;            /* pressure altitude needs a pressure */
      Shared.changeBits[0] = Shared.changeBits[1] = 0xFFFFFFFF;
      ComputeValue(kRow, format);
      bool worked = valueDouble(ValueDefTable[kRow].var.value) != kUnset;
      uint32_t cleared[2] = {~Shared.changeBits[0], ~Shared.changeBits[1]};
      if (worked) {
        EXPECT_EQ(cleared[0], t.bits[0]);
        EXPECT_EQ(cleared[1], t.bits[1]);
      }
      EXPECT_EQ(t.everyRead, format == 29);
      if (t.everyRead) continue;
      /* None of its bits set: nothing is worked out. */
      Reset();
      ValueDefTable[kRow].format = static_cast<ValueFormat>(format);
      ValueDefTable[kRow].gate = gate;
      Shared.values[1] = 1.0;
      Shared.changeBits[0] = ~t.bits[0];
      Shared.changeBits[1] = ~t.bits[1];
      ComputeValue(kRow, format);
      EXPECT_EQ(valueDouble(ValueDefTable[kRow].var.value), kUnset);
    }
  }
}

TEST(ComputedFormats, AreTheTableOnes) {
  for (int32_t f = -1; f < 200; f++) {
    bool expected = f == 7 || (f >= 15 && f <= 18) || (f >= 24 && f <= 29) ||
                    (f >= 105 && f <= 108);
    EXPECT_EQ(isComputedFormat(f), expected) << f;
  }
}

}  // namespace
