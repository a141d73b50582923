/*
** compute.cpp: the values the module computes itself.
**
** A few of the values offered to the card are not simulator variables but
** are derived from others: times to a DME station, pressure altitude,
** height above ground, engine RPM, fuel percentages, the barometric
** pressure, and four "ready to intercept" indicators for the autopilot.
** Their inputs are the shared slots that the value sender fills whenever it
** handles a record with a sharedSlot; each store sets change bits, and a
** computed value is worked out again only when one of its own trigger bits
** is set (then exactly those bits are cleared, leaving the others for the
** other computations).  The result goes into the record's own value, which
** the cycle driver then tests and sends like any other.
**
** Divisions are not guarded: a zero divisor gives an IEEE infinity or NaN,
** which the sender blanks like any other value it cannot show.
*/
#include "output/compute.h"

#include <cmath>
#include <cstring>

#include "catalog/catalog.h"
#include "catalog/formats.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "host/host.h"
#include "output/send.h"

namespace tvx {

namespace {

double s(int slot) { return Shared.values[slot]; }

/* Flag variables keep a flag word in the first bytes of their slot. */
uint8_t flagByte(int slot) {
  uint8_t b;
  std::memcpy(&b, &Shared.values[slot], 1);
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

/* ---- the computations: false = not worked out (bits stay set) ---------- */
using Computation = bool (*)(const ValueDef& r, double* v);

bool pressureAltitude(const ValueDef&, double* v) {
  if (s(1) == 0.0) return false;      /* barometric pressure not known yet */
  *v = s(2) * 3.28084 + (1013.2 - s(1) * 0.0625) * 29.5;
  return true;
}

double minutesToStation(double distance, double speed) {
  return speed > 0.0 && distance >= 0.0 ? distance * 60.0 / speed : -1.0;
}

bool dme1Time(const ValueDef&, double* v) {
  *v = minutesToStation(s(3), s(4));
  return true;
}

bool dme2Time(const ValueDef&, double* v) {
  *v = minutesToStation(s(5), s(6));
  return true;
}

bool altitudeAboveGround(const ValueDef&, double* v) {
  *v = s(2) - s(7) * 0.00390625;
  return true;
}

/* The gate names the slot pair: scaler in gate + 1, N2 in gate + 2.  The
** scaler is a 16-bit quantity; whatever lies above is dropped. */
int engineGate(const ValueDef& r) { return r.gate > 0 ? r.gate : 0; }

bool engineRpm(const ValueDef& r, double* v) {
  int g = engineGate(r);
  if (g + 2 > kSharedSlots - 1) return false;
  int32_t scaler = truncToInt32(s(g + 1)) % 65536;
  *v = scaler * s(g + 2) / 65536.0;
  return true;
}

bool centerPercent(const ValueDef&, double* v) {
  *v = 100.0 * s(40) / s(33);
  return true;
}

bool leftPercent(const ValueDef&, double* v) {
  *v = 100.0 * s(41) / (s(34) + s(35) + s(36));
  return true;
}

bool rightPercent(const ValueDef&, double* v) {
  *v = 100.0 * s(42) / (s(37) + s(38) + s(39));
  return true;
}

bool leftCenterPercent(const ValueDef&, double* v) {
  *v = 100.0 * (0.5 * s(40) + s(41)) / (0.5 * s(33) + s(34) + s(35) + s(36));
  return true;
}

bool rightCenterPercent(const ValueDef&, double* v) {
  *v = 100.0 * (0.5 * s(40) + s(42)) / (0.5 * s(33) + s(37) + s(38) + s(39));
  return true;
}

/* Barometric pressure from the host's altitude (a 32.32 fixed-point number)
** and pressure word, against the altitude the simulator derives from it. */
bool barometricPressure(const ValueDef&, double* v) {
  double altitude = primaryDword(kAltitudeWhole) + primaryDword(kAltitudeFraction) / 4294967296.0;
  double k = offsetWord(kOffsetPressure);
  *v = k + (altitude * 3.28084 - s(43)) * 16.0 / 29.5;
  return true;
}

/* ---- intercept indicators -------------------------------------------------
** The first number of a zone pair applies while the indicator is off, the
** second while it is on, so a wider zone keeps it on than turns it on.  A
** threshold of 0 or less switches its own test off. */
double zoneFor(const double pair[2], double current) { return pair[current == 0.0 ? 0 : 1]; }

bool atMost(double x, double t) { return t <= 0.0 || x <= t; }
bool inside(double x, double t) { return t <= 0.0 || (-t <= x && x <= t); }

bool obiCourseOk(const ValueDef&, double* v) {
  double radial = zoneFor(Cfg.navInterceptRadial, *v), course = zoneFor(Cfg.navInterceptCourse, *v);
  double d = foldAbove(std::fabs(s(16) * 360.0 / 65536.0 - s(18)), 180.0);
  double e = foldAbove(std::fabs(s(18) - s(17)), 360.0);
  *v = (s(26) != 0.0 && atMost(d, radial) && atMost(e, course)) ? 1.0 : 0.0;
  return true;
}

bool gsInterceptOk(const ValueDef&, double* v) {
  double t = zoneFor(Cfg.gsInterceptZone, *v);
  *v = (s(24) != 0.0 && s(21) != 0.0 && inside(s(22), t)) ? 1.0 : 0.0;
  return true;
}

bool locInterceptOk(const ValueDef&, double* v) {
  double t = zoneFor(Cfg.locInterceptZone, *v);
  *v = (s(24) != 0.0 && (flagByte(19) & 0x88) == 0x80 && inside(s(20), t)) ? 1.0 : 0.0;
  return true;
}

bool bcInterceptOk(const ValueDef&, double* v) {
  double t = zoneFor(Cfg.locInterceptZone, *v);
  *v = (s(27) != 0.0 && (flagByte(23) & 0x87) == 0x87 && inside(s(20), t)) ? 1.0 : 0.0;
  return true;
}

/* ---- the table ------------------------------------------------------------ */
enum Trigger : uint8_t { kBits, kGateBits, kEveryRead };

/* kBits: the bits of the format's rows in output/slots.h. */
struct ComputedFormat {
  ValueFormat format;
  Trigger trigger;
  Computation compute;
};

constexpr uint32_t B(int n) { return 1u << n; }

constexpr ComputedFormat kComputed[] = {
    {kFormatPressureAltitude, kBits, pressureAltitude},
    {kFormatDme1Time, kBits, dme1Time},
    {kFormatDme2Time, kBits, dme2Time},
    {kFormatAltitudeAboveGround, kBits, altitudeAboveGround},
    {kFormatEngineRpm, kGateBits, engineRpm},
    {kFormatFuelCenter, kBits, centerPercent},
    {kFormatFuelLeft, kBits, leftPercent},
    {kFormatFuelRight, kBits, rightPercent},
    {kFormatFuelLeftCenter, kBits, leftCenterPercent},
    {kFormatFuelRightCenter, kBits, rightCenterPercent},
    {kFormatBarometricPressure, kEveryRead, barometricPressure},
    {kFormatObiCourseOk, kBits, obiCourseOk},
    {kFormatGsInterceptOk, kBits, gsInterceptOk},
    {kFormatLocInterceptOk, kBits, locInterceptOk},
    {kFormatBcInterceptOk, kBits, bcInterceptOk},
};
constexpr int kComputedCount = sizeof kComputed / sizeof kComputed[0];

/* Format -> row + 1 (0 = not computed), so that the cycle's test per
** record is one look-up, and each row's bits, worked out once. */
constexpr int kFormatLimit = 128;
struct FormatIndex {
  uint8_t row[kFormatLimit];
  SlotBits bits[kComputedCount];
  constexpr FormatIndex() : row(), bits() {
    for (int i = 0; i < kComputedCount; i++) {
      row[kComputed[i].format] = static_cast<uint8_t>(i + 1);
      bits[i] = listenBits(kComputed[i].format);
    }
  }
};
constexpr FormatIndex kFormatIndex;

/* A slot row for a format that computes nothing would wake nothing. */
constexpr bool listensAreComputed() {
  for (const SlotListen& l : kSlotListens) {
    if (l.format >= kFormatLimit || kFormatIndex.row[l.format] == 0) return false;
    if (kComputed[kFormatIndex.row[l.format] - 1].trigger != kBits) return false;
  }
  return true;
}
static_assert(listensAreComputed(), "every slot row belongs to a computed value");

const ComputedFormat* computedRow(int32_t format) {
  if (format < 0 || format >= kFormatLimit) return nullptr;
  int row = kFormatIndex.row[format];
  return row ? &kComputed[row - 1] : nullptr;
}

void triggerBits(const ComputedFormat& row, const ValueDef& r, uint32_t bits[2]) {
  const SlotBits& own = kFormatIndex.bits[&row - kComputed];
  bits[0] = own.word[0];
  bits[1] = own.word[1];
  if (row.trigger == kGateBits) {
    int g = engineGate(r);
    bits[0] = (g + 1 < 32 ? B(g + 1) : 0) | (g + 2 < 32 ? B(g + 2) : 0);
  }
}

}  // namespace

bool isComputedFormat(int32_t format) { return computedRow(format) != nullptr; }

bool computeTrigger(int index, int32_t format, ComputeTrigger* out) {
  const ComputedFormat* row = computedRow(format);
  if (row == nullptr || index < 0 || index >= kValueDefCount) return false;
  triggerBits(*row, Defs[index], out->bits);
  out->everyRead = row->trigger == kEveryRead;
  return true;
}

void ComputeValue(int index, int32_t format) {
  const ComputedFormat* row = computedRow(format);
  if (row == nullptr || index < 0 || index >= kValueDefCount) return;
  const ValueDef& r = Defs[index];
  uint32_t bits[2];
  triggerBits(*row, r, bits);
  bool triggered = (Shared.changeBits[0] & bits[0]) || (Shared.changeBits[1] & bits[1]);
  if (row->trigger != kEveryRead && !triggered) return;
  double v = valueDouble(varOf(r).value);
  if (!row->compute(r, &v)) return;
  setValueDouble(varOf(r).value, v);
  Shared.changeBits[0] &= ~bits[0];
  Shared.changeBits[1] &= ~bits[1];
}

}  // namespace tvx
