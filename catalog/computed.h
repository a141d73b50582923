/*
** computed.h: the values the module works out from other values.
**
** Each computed value is one row below: the token it stands for, the
** computation that gives it, and the variables it is made from, by name.
** Everything else is derived from these rows at compile time:
**   - the shared slots: every variable a row reads (or wakes on) gets a
**     slot, and the table row that holds that variable stores its value
**     there whenever the sender handles it (sharedSlotOf, used by
**     catalog/valuedefs_table.h);
**   - the change bits: each computation has a bit of its own, which every
**     store into one of its slots sets (output/slots.h);
**   - the dependencies: the dependency pass enables a computed value's
**     inputs and needs (config/valuedefs.cpp).
** The function of each computation is in output/compute.cpp.
**
** A new computed value is one row here, a row of the value table with its
** token, and (for a new computation) its function.
*/
#pragma once
#include <cstdint>

#include "catalog/catalog.h"

namespace tvx {

/* The variables the computed values are made from, by their token ids. */
enum InputToken : uint16_t {
  kGroundAltitude = 2,
  kNav1VorRadial = 25,
  kDme1Distance = 31,
  kDme1Speed = 32,
  kDme2Distance = 35,
  kDme2Speed = 36,
  kVor1Needle = 40,
  kVor1GsNeedle = 41,
  kVor1BackCourseFlags = 42,
  kVor1GsFlag = 44,
  kVor1Obi = 45,
  kVor1Code = 46,
  kVor1SignalStrength = 49,
  kVor2SignalStrength = 58,
  kPlaneAltitude = 73,
  kAltFromBarometricPressure = 74,
  kPlaneHeadingDegreesMagnetic = 81,
  kAutopilotNav1Lock = 105,
  kAutopilotApproachHold = 112,
  kAutopilotBackcourseHold = 113,
  kEngine1N2Rpm = 135,
  kEngine1RpmScaler = 154,
  kEngine2N2Rpm = 170,
  kEngine2RpmScaler = 189,
  kEngine3N2Rpm = 205,
  kEngine3RpmScaler = 224,
  kEngine4N2Rpm = 240,
  kEngine4RpmScaler = 259,
  kFuelTankCenterCapacity = 290,
  kFuelTankLeftMainCapacity = 292,
  kFuelTankLeftAuxCapacity = 294,
  kFuelTankLeftTipCapacity = 296,
  kFuelTankRightMainCapacity = 298,
  kFuelTankRightAuxCapacity = 300,
  kFuelTankRightTipCapacity = 302,
  kFuelQuantityRight = 303,
  kFuelQuantityLeft = 304,
  kFuelQuantityCenter = 305,
  kBarometricPressure = 348,
};

/* How a computed value is worked out (the functions in output/compute.cpp). */
enum class Computation : uint8_t {
  kPressureAltitude,
  kMinutesToStation,
  kAltitudeAboveGround,
  kEngineRpm,
  kFuelPercent,
  kBarometricPressure,
  kObiCourseOk,
  kGsInterceptOk,
  kLocInterceptOk,
  kBcInterceptOk,
};
inline constexpr int kComputationCount = 10;

inline constexpr int kMaxReads = 6;   /* the dependency list of a token holds 6 */

struct ComputedValue {
  uint16_t token;                  /* the value worked out */
  Computation computation;
  bool everyRead = false;          /* worked out in every read, not on news of its inputs */
  bool internalInputs = false;     /* its inputs are the internal rows (EPIC number < 0) */
  uint16_t reads[kMaxReads] = {};  /* in the order its computation names them; 0 ends */
  uint16_t wakes[1] = {};          /* also worked out again after a store of these */
  uint16_t needs[1] = {};          /* also enabled by the dependency pass */
  uint8_t quantities = 0;          /* fuel: reads before this are quantities, the rest capacities */
  uint8_t halved = 0;              /* fuel: reads (as bits by position) counted half */
};

/* A fuel percentage: the first quantity and capacity are the center tank's,
** which counts half beside a side's tanks. */
constexpr ComputedValue fuelPercent(uint16_t token, bool center, int side) {
  ComputedValue c{token, Computation::kFuelPercent};
  const uint16_t quantity[2] = {kFuelQuantityLeft, kFuelQuantityRight};
  const uint16_t capacity[2][3] = {
      {kFuelTankLeftMainCapacity, kFuelTankLeftAuxCapacity, kFuelTankLeftTipCapacity},
      {kFuelTankRightMainCapacity, kFuelTankRightAuxCapacity, kFuelTankRightTipCapacity}};
  int n = 0;
  if (center) c.reads[n++] = kFuelQuantityCenter;
  if (side >= 0) c.reads[n++] = quantity[side];
  c.quantities = static_cast<uint8_t>(n);
  if (center) c.reads[n++] = kFuelTankCenterCapacity;
  if (side >= 0) {
    for (uint16_t t : capacity[side]) c.reads[n++] = t;
  }
  if (center && side >= 0) c.halved = static_cast<uint8_t>(1u | (1u << c.quantities));
  return c;
}
inline constexpr int kNoSide = -1, kLeftSide = 0, kRightSide = 1;

inline constexpr ComputedValue kComputedValues[] = {
    {.token = 348, .computation = Computation::kBarometricPressure, .everyRead = true,
     .reads = {kAltFromBarometricPressure}},
    /* Ground altitude wakes it without being read. */
    {.token = 863, .computation = Computation::kPressureAltitude,
     .reads = {kBarometricPressure, kPlaneAltitude}, .wakes = {kGroundAltitude},
     .needs = {kAltFromBarometricPressure}},
    /* Their displays are gated on the signal strength, which is read too. */
    {.token = 864, .computation = Computation::kMinutesToStation,
     .reads = {kDme1Distance, kDme1Speed}, .needs = {kVor1SignalStrength}},
    {.token = 865, .computation = Computation::kMinutesToStation,
     .reads = {kDme2Distance, kDme2Speed}, .needs = {kVor2SignalStrength}},
    {.token = 866, .computation = Computation::kAltitudeAboveGround,
     .reads = {kPlaneAltitude, kGroundAltitude}},
    {.token = 867, .computation = Computation::kEngineRpm, .internalInputs = true,
     .reads = {kEngine1RpmScaler, kEngine1N2Rpm}},
    {.token = 868, .computation = Computation::kEngineRpm, .internalInputs = true,
     .reads = {kEngine2RpmScaler, kEngine2N2Rpm}},
    {.token = 869, .computation = Computation::kEngineRpm, .internalInputs = true,
     .reads = {kEngine3RpmScaler, kEngine3N2Rpm}},
    {.token = 870, .computation = Computation::kEngineRpm, .internalInputs = true,
     .reads = {kEngine4RpmScaler, kEngine4N2Rpm}},
    {.token = 871, .computation = Computation::kObiCourseOk,
     .reads = {kNav1VorRadial, kPlaneHeadingDegreesMagnetic, kVor1Obi, kAutopilotNav1Lock}},
    {.token = 872, .computation = Computation::kGsInterceptOk,
     .reads = {kAutopilotApproachHold, kVor1GsFlag, kVor1GsNeedle}},
    {.token = 873, .computation = Computation::kLocInterceptOk,
     .reads = {kAutopilotApproachHold, kVor1Code, kVor1Needle}},
    {.token = 874, .computation = Computation::kBcInterceptOk,
     .reads = {kAutopilotBackcourseHold, kVor1BackCourseFlags, kVor1Needle}},
    fuelPercent(875, false, kLeftSide),
    fuelPercent(876, false, kRightSide),
    fuelPercent(877, true, kNoSide),
    fuelPercent(878, true, kLeftSide),
    fuelPercent(879, true, kRightSide),
};
inline constexpr int kComputedCount = sizeof kComputedValues / sizeof kComputedValues[0];

/* ---- derived ------------------------------------------------------------ */

/* Token -> computed row + 1, and token -> shared slot (0: none), with the
** kind of row that stores it.  Slots are numbered from 1 in the order the
** rows above first name their inputs. */
struct ComputedIndex {
  uint8_t row[kTokenCount + 1] = {};
  uint8_t slot[kTokenCount + 1] = {};
  bool internal[kTokenCount + 1] = {};
  int slots = 1;
  bool consistent = true;   /* no token is both an internal and a sent input */

  constexpr void addInput(uint16_t t, bool internalRow) {
    if (t == 0) return;
    if (slot[t] != 0) {
      consistent = consistent && internal[t] == internalRow;
      return;
    }
    slot[t] = static_cast<uint8_t>(slots++);
    internal[t] = internalRow;
  }
  constexpr ComputedIndex() {
    for (int c = 0; c < kComputedCount; c++) {
      const ComputedValue& v = kComputedValues[c];
      consistent = consistent && row[v.token] == 0;
      row[v.token] = static_cast<uint8_t>(c + 1);
      for (uint16_t t : v.reads) addInput(t, v.internalInputs);
      for (uint16_t t : v.wakes) addInput(t, v.internalInputs);
    }
  }
};
inline constexpr ComputedIndex kComputedIndex{};
static_assert(kComputedIndex.consistent, "one row per token, one kind of row per input");

/* Slots 1 .. kSharedSlots - 1; 0 is none. */
inline constexpr int kSharedSlots = kComputedIndex.slots;

/* The slot a table row stores into: its token's, when the row is of the
** kind the dependency pass enables for that input. */
constexpr uint32_t sharedSlotOf(uint32_t token, bool internalRow) {
  if (token > static_cast<uint32_t>(kTokenCount)) return 0;
  return kComputedIndex.internal[token] == internalRow ? kComputedIndex.slot[token] : 0;
}

/* The computed row of a token, or nullptr. */
constexpr const ComputedValue* computedValueOf(uint32_t token) {
  if (token > static_cast<uint32_t>(kTokenCount) || kComputedIndex.row[token] == 0) return nullptr;
  return &kComputedValues[kComputedIndex.row[token] - 1];
}

/* The shared slot of a computed row's input. */
constexpr int inputSlot(uint16_t token) { return kComputedIndex.slot[token]; }

}  // namespace tvx
