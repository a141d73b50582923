/*
** compute.cpp: the values the module computes itself.
**
** A few of the values offered to the card are not simulator variables but
** are derived from others: times to a DME station, pressure altitude,
** height above ground, engine RPM, fuel percentages, the barometric
** pressure, and four "ready to intercept" indicators for the autopilot.
** Each is a row of catalog/computed.h that names its inputs and its
** computation; a computation here reads the inputs of its row, in the order
** the row names them, from the shared slots that the value sender fills.
** Each store sets change bits, and a computed value is worked out again
** only when its own bit is set (then just that bit is cleared, leaving the
** others for the other computations).  The result goes into the record's
** own value, which the cycle driver then tests and sends like any other.
**
** Divisions are not guarded: a zero divisor gives an IEEE infinity or NaN,
** which the sender blanks like any other value it cannot show.
*/
#include "output/compute.h"

#include <cmath>
#include <cstring>

#include "catalog/catalog.h"
#include "catalog/computed.h"
#include "config/settings.h"
#include "host/host.h"
#include "output/send.h"

namespace tvx {

namespace {

/* Input k of a computed row, as its slot holds it. */
double in(const ComputedValue& c, int k) { return Shared.values[inputSlot(c.reads[k])]; }

/* Flag variables keep a flag word in the first bytes of their slot. */
uint8_t flagByte(const ComputedValue& c, int k) {
  uint8_t b;
  std::memcpy(&b, &Shared.values[inputSlot(c.reads[k])], 1);
  return b;
}

/* "While v > period, subtract period", in one step: fmod is exact, and it
** also ends for values (infinite, huge) where subtracting makes no
** progress.  The loop would stop at period itself, never at 0. */
double foldAbove(double v, double period) {
  if (!(v > period)) return v;
  double r = std::fmod(v, period);
  return r == 0.0 ? period : r;
}

/* ---- the computations: false = not worked out (its bit stays set) -------
** Each names the positions of its row's inputs. */
using Function = bool (*)(const ComputedValue& c, double* v);

bool pressureAltitude(const ComputedValue& c, double* v) {
  enum { kPressure, kAltitude };
  if (in(c, kPressure) == 0.0) return false;      /* barometric pressure not known yet */
  *v = in(c, kAltitude) * 3.28084 + (1013.2 - in(c, kPressure) * 0.0625) * 29.5;
  return true;
}

bool minutesToStation(const ComputedValue& c, double* v) {
  enum { kDistance, kSpeed };
  double distance = in(c, kDistance), speed = in(c, kSpeed);
  *v = speed > 0.0 && distance >= 0.0 ? distance * 60.0 / speed : -1.0;
  return true;
}

bool altitudeAboveGround(const ComputedValue& c, double* v) {
  enum { kAltitude, kGround };
  *v = in(c, kAltitude) - in(c, kGround) * 0.00390625;
  return true;
}

/* The scaler is a 16-bit quantity; whatever lies above is dropped. */
bool engineRpm(const ComputedValue& c, double* v) {
  enum { kScaler, kN2 };
  int32_t scaler = truncToInt32(in(c, kScaler)) % 65536;
  *v = scaler * in(c, kN2) / 65536.0;
  return true;
}

/* The inputs from..to - 1 added up in order, those the row halves counted
** half.  The first term starts the sum, so that a single input is itself. */
double tankSum(const ComputedValue& c, int from, int to) {
  auto term = [&c](int k) { return (c.halved >> k) & 1 ? 0.5 * in(c, k) : in(c, k); };
  double sum = term(from);
  for (int k = from + 1; k < to; k++) sum = sum + term(k);
  return sum;
}

int readCount(const ComputedValue& c) {
  int n = 0;
  while (n < kMaxReads && c.reads[n] != 0) n++;
  return n;
}

bool fuelPercent(const ComputedValue& c, double* v) {
  *v = 100.0 * tankSum(c, 0, c.quantities) / tankSum(c, c.quantities, readCount(c));
  return true;
}

/* Barometric pressure from the host's altitude (a 32.32 fixed-point number)
** and pressure word, against the altitude the simulator derives from it. */
bool barometricPressure(const ComputedValue& c, double* v) {
  enum { kDerivedAltitude };
  double altitude = primaryDword(kAltitudeWhole) + primaryDword(kAltitudeFraction) / 4294967296.0;
  double k = offsetWord(kOffsetPressure);
  *v = k + (altitude * 3.28084 - in(c, kDerivedAltitude)) * 16.0 / 29.5;
  return true;
}

/* ---- intercept indicators -------------------------------------------------
** The first number of a zone pair applies while the indicator is off, the
** second while it is on, so a wider zone keeps it on than turns it on.  A
** threshold of 0 or less switches its own test off. */
double zoneFor(const double pair[2], double current) { return pair[current == 0.0 ? 0 : 1]; }

bool atMost(double x, double t) { return t <= 0.0 || x <= t; }
bool inside(double x, double t) { return t <= 0.0 || (-t <= x && x <= t); }

bool obiCourseOk(const ComputedValue& c, double* v) {
  enum { kRadial, kHeading, kCourse, kHold };
  double radial = zoneFor(Cfg.navInterceptRadial, *v), course = zoneFor(Cfg.navInterceptCourse, *v);
  double d = foldAbove(std::fabs(in(c, kRadial) * 360.0 / 65536.0 - in(c, kCourse)), 180.0);
  double e = foldAbove(std::fabs(in(c, kCourse) - in(c, kHeading)), 360.0);
  *v = (in(c, kHold) != 0.0 && atMost(d, radial) && atMost(e, course)) ? 1.0 : 0.0;
  return true;
}

bool gsInterceptOk(const ComputedValue& c, double* v) {
  enum { kHold, kFlag, kNeedle };
  double t = zoneFor(Cfg.gsInterceptZone, *v);
  *v = (in(c, kHold) != 0.0 && in(c, kFlag) != 0.0 && inside(in(c, kNeedle), t)) ? 1.0 : 0.0;
  return true;
}

bool locInterceptOk(const ComputedValue& c, double* v) {
  enum { kHold, kFlags, kNeedle };
  double t = zoneFor(Cfg.locInterceptZone, *v);
  *v = (in(c, kHold) != 0.0 && (flagByte(c, kFlags) & 0x88) == 0x80 && inside(in(c, kNeedle), t))
           ? 1.0 : 0.0;
  return true;
}

bool bcInterceptOk(const ComputedValue& c, double* v) {
  enum { kHold, kFlags, kNeedle };
  double t = zoneFor(Cfg.locInterceptZone, *v);
  *v = (in(c, kHold) != 0.0 && (flagByte(c, kFlags) & 0x87) == 0x87 && inside(in(c, kNeedle), t))
           ? 1.0 : 0.0;
  return true;
}

/* By Computation. */
constexpr Function kFunctions[] = {
    pressureAltitude, minutesToStation, altitudeAboveGround, engineRpm, fuelPercent,
    barometricPressure, obiCourseOk, gsInterceptOk, locInterceptOk, bcInterceptOk,
};
static_assert(sizeof kFunctions / sizeof kFunctions[0] == kComputationCount,
              "a function for every computation");

/* The computed row of a table record, with its index among them. */
const ComputedValue* computedRowOf(int index) {
  if (index < 0 || index >= kValueDefCount) return nullptr;
  return computedValueOf(ValueDefTable[index].var.tokenId);
}

ChangeBits bitsOf(const ComputedValue& c) { return listenBits(static_cast<int>(&c - kComputedValues)); }

}  // namespace

bool computeTrigger(int index, ComputeTrigger* out) {
  const ComputedValue* c = computedRowOf(index);
  if (c == nullptr) return false;
  out->bits = bitsOf(*c);
  out->everyRead = c->everyRead;
  return true;
}

void ComputeValue(int index) {
  const ComputedValue* c = computedRowOf(index);
  if (c == nullptr) return;
  ChangeBits bits = bitsOf(*c);
  if (!c->everyRead && (Shared.changeBits & bits) == 0) return;
  ValueDef& r = ValueDefTable[index];
  double v = valueDouble(r.var.value);
  if (!kFunctions[static_cast<int>(c->computation)](*c, &v)) return;
  setValueDouble(r.var.value, v);
  Shared.changeBits &= ~bits;
}

bool isComputedFormat(int32_t format) {
  for (int i = 0; i < kValueDefCount; i++) {
    const ValueDef& r = ValueDefTableOriginal[i];
    if (r.format == format && r.kind != kKindContinuation && computedValueOf(r.var.tokenId)) return true;
  }
  return false;
}

}  // namespace tvx
