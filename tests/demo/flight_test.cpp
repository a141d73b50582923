/*
** flight_test.cpp: the built-in demo flight, read back from its scenario
** text as the host would play it.
**
** The flight is generated from keyframes, so what can go wrong is the
** generator: a value that jumps, overshoots its level, runs out of its
** range or never reaches the state the flight ends in.  The tests replay
** the parsed steps and look at every value the simulator would hold.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "emu/host/builtin.h"
#include "emu/host/names.h"
#include "emu/host/scenario.h"

namespace {

using tvxhost::Op;

struct Setting {
  uint32_t cycle; /* set before this cycle runs (1-based) */
  uint64_t raw;
  double value;
};

/* Every value each variable was set to, in order, by cycle. */
struct Replay {
  tvxhost::Scenario scenario;
  std::map<int32_t, std::vector<Setting>> byToken;

  Replay() {
    std::string error;
    EXPECT_TRUE(tvxhost::parseScenario(tvxhost::builtinScenarioText(), "built-in",
                                       tvxhost::tokenIdOf, scenario, error))
        << error;
    uint32_t ran = 0;
    for (const tvxhost::Step& s : scenario.steps) {
      if (s.op == Op::Cycles) ran += s.c;
      if (s.op != Op::Sim) continue;
      Setting set{ran + 1, 0, 0.0};
      std::memcpy(&set.raw, s.data, 8);
      std::memcpy(&set.value, s.data, 8);
      byToken[static_cast<int32_t>(s.a)].push_back(set);
    }
  }

  const std::vector<Setting>& of(const char* name) {
    int32_t token = tvxhost::tokenIdOf(name);
    EXPECT_GE(token, 0) << name;
    return byToken[token];
  }
  double last(const char* name) { return of(name).back().value; }
  uint64_t lastRaw(const char* name) { return of(name).back().raw; }
};

Replay& flight() {
  static Replay replay;
  return replay;
}

constexpr double kFieldMetres = 400.0 / 3.28084;
constexpr double kCruiseMetres = 3500.0 / 3.28084;

TEST(DemoFlight, IsAScenarioOfItsOwnLengthThatEndsStopped) {
  const tvxhost::Scenario& s = flight().scenario;
  EXPECT_EQ(s.totalCycles, tvxhost::kBuiltinCycles);
  EXPECT_EQ(s.title, "Cessna Cutlass RG");
  ASSERT_FALSE(s.steps.empty());
  EXPECT_EQ(s.steps.back().op, Op::Stop);
  EXPECT_STREQ(tvxhost::kBuiltinScenario, tvxhost::builtinScenarioText().c_str());
}

/* Each continuous value stays in its range and moves by a small step per
** cycle: no jumps, no overshoot past a level. */
struct Smooth {
  const char* variable;
  double low, high;
  double maxStep;
};

TEST(DemoFlight, ContinuousValuesMoveSmoothlyWithinTheirRange) {
  const Smooth kCases[] = {
      {"PLANE_ALTITUDE", kFieldMetres - 0.1, kCruiseMetres + 0.1, 4.0},
      {"ALT_FROM_BAROMETRIC_PRESSURE", 400, 3500, 12.0},
      {"AIRSPEED", 0, 110.1, 3.0},
      {"VERTICAL_SPEED", -1000 / 196.8504 * 256, 1000 / 196.8504 * 256, 100.0},
      {"FUEL_QUANTITY_LEFT", 25, 30, 0.02},
      {"VOR1_NEEDLE", -127, 127, 6.0},
      {"VOR1_GS_NEEDLE", -119, 119, 8.0},
  };
  for (const Smooth& c : kCases) {
    const std::vector<Setting>& sets = flight().of(c.variable);
    ASSERT_GT(sets.size(), 10u) << c.variable;
    for (size_t i = 0; i < sets.size(); i++) {
      EXPECT_GE(sets[i].value, c.low) << c.variable << " at cycle " << sets[i].cycle;
      EXPECT_LE(sets[i].value, c.high) << c.variable << " at cycle " << sets[i].cycle;
      if (i == 0) continue;
      double perCycle = std::fabs(sets[i].value - sets[i - 1].value) /
                        static_cast<double>(sets[i].cycle - sets[i - 1].cycle);
      EXPECT_LE(perCycle, c.maxStep) << c.variable << " at cycle " << sets[i].cycle;
    }
  }
}

TEST(DemoFlight, HeadingTurnsSmoothlyAndStaysACompassHeading) {
  const std::vector<Setting>& sets = flight().of("PLANE_HEADING_DEGREES_MAGNETIC");
  for (size_t i = 1; i < sets.size(); i++) {
    EXPECT_GE(sets[i].value, 0.0);
    EXPECT_LT(sets[i].value, 360.0);
    double turn = std::fabs(sets[i].value - sets[i - 1].value);
    EXPECT_LE(std::min(turn, 360.0 - turn), 8.0) << "cycle " << sets[i].cycle;
  }
}

TEST(DemoFlight, ClimbsToCruiseAndLandsWhereItStarted) {
  double highest = 0;
  for (const Setting& s : flight().of("PLANE_ALTITUDE")) highest = std::max(highest, s.value);
  EXPECT_NEAR(highest, kCruiseMetres, 0.1);
  EXPECT_NEAR(flight().of("PLANE_ALTITUDE").front().value, kFieldMetres, 0.1);
  EXPECT_NEAR(flight().last("PLANE_ALTITUDE"), kFieldMetres, 0.1);
}

TEST(DemoFlight, DmeCountsDownOnTheApproachAndTheMarkersPassInOrder) {
  std::vector<double> approach;
  for (const Setting& s : flight().of("DME1_DISTANCE")) {
    if (s.cycle > 560 && s.cycle <= 1060) approach.push_back(s.value);
  }
  ASSERT_GT(approach.size(), 100u);
  EXPECT_GT(approach.front(), 10.0);
  EXPECT_LT(approach.back(), 1.0);
  for (size_t i = 1; i < approach.size(); i++) EXPECT_LE(approach[i], approach[i - 1]);

  std::vector<double> markers;
  for (const Setting& s : flight().of("MARKER_BEACON_STATE")) {
    if (s.value != 0) markers.push_back(s.value);
  }
  EXPECT_EQ(markers, (std::vector<double>{1, 2}));
}

TEST(DemoFlight, EndsParkedWithTheRadiosSet) {
  Replay& f = flight();
  EXPECT_EQ(f.lastRaw("COM_FREQUENCY") & 0xFFFF, 0x1910u);
  EXPECT_EQ(f.lastRaw("NAV1_FREQUENCY") & 0xFFFF, 0x0990u);
  EXPECT_EQ(f.lastRaw("TRANSPONDER_CODE") & 0xFFFF, 0x1200u);
  EXPECT_EQ(f.last("AIRSPEED"), 0.0);
  EXPECT_EQ(f.last("VERTICAL_SPEED"), 0.0);
  EXPECT_FALSE(std::signbit(f.last("VERTICAL_SPEED")));
  EXPECT_EQ(f.last("GEAR_POS_NOSE"), 16383.0);
  EXPECT_EQ(f.last("AIRCRAFT_ON_GROUND"), 1.0);
  EXPECT_NE(f.last("PARKING_BRAKE_POS"), 0.0);
  EXPECT_EQ(f.last("AUTOPILOT_ACTIVE"), 0.0);
  EXPECT_EQ(f.last("AUTOPILOT_APROACH_HOLD"), 0.0);
  /* The gear went up after take-off and came down again. */
  double lowest = 16383;
  for (const Setting& s : f.of("GEAR_POS_LEFT")) lowest = std::min(lowest, s.value);
  EXPECT_EQ(lowest, 0.0);
}

TEST(DemoFlight, PhasesFollowTheCycles) {
  ASSERT_GT(tvxhost::kBuiltinPhaseCount, 1u);
  EXPECT_EQ(tvxhost::kBuiltinPhases[0].firstCycle, 0u);
  for (size_t i = 1; i < tvxhost::kBuiltinPhaseCount; i++) {
    EXPECT_GT(tvxhost::kBuiltinPhases[i].firstCycle, tvxhost::kBuiltinPhases[i - 1].firstCycle);
    EXPECT_STREQ(tvxhost::builtinPhaseAt(tvxhost::kBuiltinPhases[i].firstCycle),
                 tvxhost::kBuiltinPhases[i].name);
    EXPECT_STREQ(tvxhost::builtinPhaseAt(tvxhost::kBuiltinPhases[i].firstCycle - 1),
                 tvxhost::kBuiltinPhases[i - 1].name);
  }
  EXPECT_STREQ(tvxhost::builtinPhaseAt(tvxhost::kBuiltinCycles), "parked");
}

}  // namespace
