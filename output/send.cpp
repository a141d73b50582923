/*
** send.cpp: turning one value definition into one EPIC message.
**
** A definition is a head record of the ValueDefTable and the continuation
** records (kind -1) that follow it.  The head decides the encoding: a QP
** message whose number carries a state, or a PH message whose four data
** bytes carry a number both as two decimal digit pairs (bytes 0 and 1, for
** digit displays) and as a 16-bit word (bytes 2 and 3).  The encoded record
** is written straight into the output buffer (reserveQp, reservePh) and
** only counted (commitQp, commitPh) when it is really to go out, so a
** suppressed record is simply overwritten by the next one.
**
** Besides encoding, sendValue feeds the shared derived-value slots that the
** computed values read, remembers what was sent so that an unchanged
** message is not repeated, and writes one log line per value sent.
*/
#include "output/send.h"

#include <cmath>
#include <cstring>

#include "base/log.h"
#include "base/runstate.h"
#include "catalog/catalog.h"
#include "catalog/formats.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "host/layout.h"
#include "output/live.h"

namespace tvx {

constinit SharedState Shared;

int32_t truncToInt32(double d) {
  /* The negated test also catches NaN. */
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

uint32_t wholeLow32(double d) {
  /* Beyond 2^63 a 64-bit conversion gives 0x8000000000000000, whose low
  ** 32 bits are 0; NaN likewise. */
  if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

void packDms(double degrees, uint8_t bytes[4]) {
  int32_t whole = truncToInt32(degrees);
  double m = (degrees - whole) * 60.0;
  int32_t minutes = truncToInt32(m);
  double s = (m - minutes) * 60.0;
  int32_t seconds = truncToInt32(s);
  int32_t hundredths = truncToInt32((s - seconds) * 100.0 + 0.5);
  bytes[0] = static_cast<uint8_t>(whole);
  bytes[1] = static_cast<uint8_t>(minutes);
  bytes[2] = static_cast<uint8_t>(seconds);
  bytes[3] = static_cast<uint8_t>(bytes[3] | (hundredths & kPhByte3Rest));
}

namespace {

/* ---- shared slots (output/slots.h) -------------------------------------- */
struct SlotBitTable {
  ChangeBits slot[kSharedSlots];
  constexpr SlotBitTable() : slot() {
    for (int s = 0; s < kSharedSlots; s++) slot[s] = storeBits(s);
  }
};
constexpr SlotBitTable kSlotBits;

void storeShared(const ValueDef& r) {
  uint32_t s = r.sharedSlot;
  if (s == 0 || s >= static_cast<uint32_t>(kSharedSlots)) return;
  std::memcpy(&Shared.values[s], r.var.value, 8);   /* bytes, not a number */
  Shared.changeBits |= kSlotBits.slot[s];
}

/* ---- record helpers ------------------------------------------------------ */
bool isContinuation(int index) {
  return index <= kValueDefCount && ValueDefTable[index].kind == kKindContinuation;
}

double valueOf(const ValueDef& r) { return valueDouble(r.var.value); }
double lastValueOf(const ValueDef& r) { return valueDouble(r.lastValue); }

uint16_t low16(const ValueDef& r) {
  return static_cast<uint16_t>(r.var.value[0] | (r.var.value[1] << 8));
}

void rememberValue(ValueDef& r) { std::memcpy(r.lastValue, r.var.value, 8); }

bool sendable(const ValueDef& r) {
  return (r.groups & Cfg.activeGroups & ~kGroupDependency) != 0;
}

bool hostSourced(const ValueDef& r) { return vmcpOn() && hasHostWord(r); }

/* Host values are logged in their own form in VMCP mode, and always by the
** records that have no simulator variable at all. */
bool vmcpLogged(const ValueDef& r) {
  return (vmcpOn() || r.var.tokenId == 0) && hasHostWord(r);
}

const char* sourceLabel(const ValueDef& r) {
  return (r.vmcpName == kNoVmcpName && r.hostMatch != 0) ? "sim1" : "orig";
}

/* ---- QP encoding --------------------------------------------------------- */

/* The QP number for the state of r, or -1 when nothing is to be sent: the
** state did not really change (flags and three-state values that move
** within one state) or the format has no QP encoding. */
int32_t qpNumber(const ValueDef& r, bool resend) {
  uint32_t ep = static_cast<uint32_t>(r.epicNumber);
  double v = valueOf(r);
  double last = lastValueOf(r);
  uint32_t q;
  bool repeat = false;
  switch (r.format) {
    case kFormatQpLever:
      q = ep + (v != 0.0 ? 1u : 0u);
      repeat = q == ep + 1 && last != 0.0;
      break;
    case kFormatQpIsTwo:
      q = ep + (valueLow32(r.var.value) == 2 ? 1u : 0u);
      break;
    case kFormatQpThreeState:
      q = v == 16383.0 ? ep : v == 0.0 ? ep + 2 : ep + 1;
      repeat = q == ep + 1 && last != 16383.0 && last != 0.0;
      break;
    case kFormatQpCount:
      q = ep + static_cast<uint32_t>(truncToInt32(v));
      break;
    case kFormatQpFlag: case kFormatObiCourseOk: case kFormatGsInterceptOk:
    case kFormatLocInterceptOk: case kFormatBcInterceptOk:
      if (hostSourced(r)) {
        q = ep + (r.hostValue != 0 ? 1u : 0u);
      } else {
        q = ep + (v != 0.0 ? 1u : 0u);
      }
      break;
    default:   /* a format of the PH message, or a number that is no format */
      return -1;
  }
  if (repeat && !resend) return -1;
  return static_cast<int32_t>(q & 0xFF);
}

/* Whether the log names a message of r as it is queued: host values in
** their own form with LogVMCP too. */
bool namedInLog(const ValueDef& r) {
  return vmcpLogged(r) ? (Cfg.log || Cfg.logVmcp) : Cfg.log != 0;
}

void logQpSent(const ValueDef& r, int32_t q) {
  if (!namedInLog(r)) return;
  if (vmcpLogged(r)) {
    logStamped("QP%03d sent, vmcp val=%d [0x%04X] %s\r\n", q,
               static_cast<int>(r.hostValue), r.hostValue & 0xFFFFu,
               vmcpNameText(r.vmcpName));
  } else {
    logStamped("QP%03d sent, %s val=%g [0x%08lX%08lX] %s\r\n", q, sourceLabel(r),
               valueOf(r), static_cast<unsigned long>(valueHigh32(r.var.value)),
               static_cast<unsigned long>(valueLow32(r.var.value)),
               tokenName(r.var.tokenId));
  }
}

/* 1 = go on to finish the call, 0 = return 0 at once. */
int encodeQp(const ValueDef& r, bool resend, RecordOrigin origin) {
  uint8_t* rec = reserveQp();
  if (rec == nullptr) return 0;
  int32_t q = qpNumber(r, resend);
  if (q < 0) return 0;
  rec[1] = static_cast<uint8_t>(q);
  if (!sendable(r)) return 1;
  logQpSent(r, q);
  commitQp(origin, namedInLog(r));
  liveSent(static_cast<int>(&r - ValueDefTable), static_cast<uint32_t>(q));
  return 1;
}

/* ---- PH formats with an encoding of their own ---------------------------- */

/* The simulator hands an identity text by address, in the low bytes of the
** value (as wide as a pointer of this platform).  It writes a new text into
** the buffer that held the last one, so whatever follows the terminator is
** left over from a longer text: nothing past the terminator is read, and
** those positions go out as blanks.  No text, or an empty one, shows blank
** digits. */
void identityText(const ValueDef& r, uint8_t d[4]) {
  uintptr_t address = 0;
  std::memcpy(&address, r.var.value, sizeof address);
  const char* text = reinterpret_cast<const char*>(address);
  if (text == nullptr || text[0] == '\0') {
    blankDigits(d);
    d[2] = 0x00;
    d[3] = 0x00;
    return;
  }
  bool ended = false;
  for (int k = 0; k < 4; k++) {
    ended = ended || text[k] == '\0';
    d[k] = ended ? static_cast<uint8_t>(' ') : static_cast<uint8_t>(text[k]);
  }
}

}  // namespace

bool identityTextChanged(const ValueDef& r) {
  uint8_t d[4];
  identityText(r, d);
  return littleEndian32(d) != r.lastSentBytes;
}

namespace {

bool bcdPair(uint32_t b) { return b <= 0x99 && (b & 0x0F) <= 9; }
uint32_t bcdValue(uint32_t b) { return (b >> 4) * 10 + (b & 0x0F); }

int encodeComFrequency(const ValueDef& r, uint8_t d[4]) {
  uint16_t w = low16(r);
  uint32_t lo = w & 0xFF, hi = w >> 8;
  if (w == kNoValueWord || !bcdPair(lo) || !bcdPair(hi)) return 0;
  digitsAndWord(bcdValue(hi), bcdValue(lo), d);
  return 1;
}

/* ADF: tens and units in BCD, hundreds; the continuation holds tenths and
** thousands. */
int encodeAdfFrequency(int index, uint8_t d[4]) {
  const ValueDef& r = ValueDefTable[index];
  ValueDef& ext = ValueDefTable[index + 1];
  uint16_t w = low16(r), x = low16(ext);
  uint32_t tensUnits = w & 0xFF, hundreds = w >> 8;
  uint32_t tenths = x & 0xFF, thousands = x >> 8;
  if (w == kNoValueWord || x == kNoValueWord || !bcdPair(tensUnits) || hundreds > 9 ||
      tenths > 9 || thousands > 1) {
    return 0;
  }
  uint32_t low = (tensUnits & 0x0F) * 10 + tenths;
  uint32_t high = thousands * 100 + hundreds * 10 + (tensUnits >> 4);
  digitsAndWord(high, low, d);
  rememberValue(ext);
  return 1;
}

int encodeTransponder(const ValueDef& r, uint8_t d[4]) {
  uint16_t w = low16(r);
  uint32_t lo = w & 0xFF, hi = w >> 8;
  auto octalPair = [](uint32_t b) { return b <= 0x77 && (b & 0x0F) <= 7; };
  if (w == kNoValueWord || !octalPair(lo) || !octalPair(hi)) return 0;
  d[0] = static_cast<uint8_t>(lo & 0x0F);
  d[1] = static_cast<uint8_t>(lo >> 4);
  d[2] = static_cast<uint8_t>(hi & 0x0F);
  d[3] = static_cast<uint8_t>(hi >> 4);
  return 1;
}

int encodeHourMinute(int index, uint8_t d[4]) {
  const ValueDef& r = ValueDefTable[index];
  ValueDef& minute = ValueDefTable[index + 1];
  d[0] = static_cast<uint8_t>(truncToInt32(valueOf(minute)));
  d[1] = static_cast<uint8_t>(truncToInt32(valueOf(r)));
  d[2] = 0;
  d[3] = 0;
  rememberValue(minute);
  return 1;
}

int encodeIdentity(ValueDef& r, uint8_t d[4]) {
  identityText(r, d);
  /* What the cycle compares the text with (identityTextChanged): its
  ** address alone stays the same when the simulator writes a new text. */
  r.lastSentBytes = littleEndian32(d);
  return 1;
}

int encodeWord(const ValueDef& r, uint8_t d[4]) {
  uint16_t w = low16(r);
  d[0] = d[2] = static_cast<uint8_t>(w & 0xFF);
  d[1] = d[3] = static_cast<uint8_t>(w >> 8);
  return 1;
}

int encodeLatitude(const ValueDef& r, uint8_t d[4]) {
  double v = valueOf(r);
  d[3] = v < 0.0 ? kPhSignByte3 : 0x00;
  double a = std::fabs(v) * 90.0 / 10001750.0;
  if (!(a <= 90.0)) {
    blankDigits(d);
  } else {
    packDms(a, d);
  }
  return 1;
}

int encodeLongitude(const ValueDef& r, uint8_t d[4]) {
  double x = valueOf(r) * 360.0 * 0x1p-48;
  if (x < 0.0) x += 360.0;
  double y = x;
  d[3] = 0x00;
  if (x > 180.0) {
    d[3] = kPhSignByte3;
    y = 360.0 - x;
  }
  if (!(y > 0.0)) {
    blankDigits(d);
  } else {
    packDms(y, d);
  }
  return 1;
}

/* 1 = d is ready, 0 = nothing may be sent, -1 = not one of these formats. */
int encodeOwnFormat(int index, uint8_t d[4]) {
  ValueDef& r = ValueDefTable[index];
  switch (r.format) {
    case kFormatComFrequency: return encodeComFrequency(r, d);
    case kFormatAdfFrequency: return encodeAdfFrequency(index, d);
    case kFormatTransponder: return encodeTransponder(r, d);
    case kFormatLatitude: return encodeLatitude(r, d);
    case kFormatLongitude: return encodeLongitude(r, d);
    case kFormatHourMinute: return encodeHourMinute(index, d);
    case kFormatIdentity: return encodeIdentity(r, d);
    case kFormatWord: case kFormatFlagWord: return encodeWord(r, d);
    case kFormatNone: case kFormatHostWordOnly:
    case kFormatNumber: case kFormatSignedNumber: case kFormatDirection:
    case kFormatPressureAltitude: case kFormatDme1Time: case kFormatDme2Time:
    case kFormatAltitudeAboveGround: case kFormatEngineRpm: case kFormatSignedAngle:
    case kFormatVor1Signal: case kFormatVor2Signal: case kFormatAdfSignal:
    case kFormatRawNumber: case kFormatFuelCenter: case kFormatFuelLeft: case kFormatFuelRight:
    case kFormatFuelLeftCenter: case kFormatFuelRightCenter: case kFormatBarometricPressure:
    case kFormatQpLever: case kFormatQpIsTwo: case kFormatQpThreeState: case kFormatQpCount:
    case kFormatQpFlag: case kFormatObiCourseOk: case kFormatGsInterceptOk:
    case kFormatLocInterceptOk: case kFormatBcInterceptOk:
      return -1;
  }
  return -1;   /* a number that is no format */
}

/* ---- the common conversion ----------------------------------------------- */

bool isCommonFormat(ValueFormat f) { return formatInfo(f).common; }
bool takesHostWord(ValueFormat f) { return formatInfo(f).takesHostWord; }
bool isRadioSignal(ValueFormat f) { return formatInfo(f).radio >= 0; }

/* A display gated on a radio's signal strength shows no digits while that
** signal is weak. */
bool digitsGated(const ValueDef& r) {
  if (r.gate >= 0 || r.gate < -3) return false;
  return Shared.radioSignal[-r.gate - 1] < 50;
}

bool blanksNegative(ValueFormat f) { return formatInfo(f).blanksNegative; }

/* Directions: brought into 0..360; a signed angle shows the other side of 180
** as a negative magnitude; other directions show exactly 0 as 360. */
double applyAngleRule(double v, ValueFormat headFormat, bool* negative) {
  /* fmod is the exact result of subtracting 360 repeatedly, and also ends
  ** for values too large for that to make progress. */
  if (v >= 360.0 || v <= -360.0) v = std::fmod(v, 360.0);
  if (v < 0.0) v += 360.0;
  if (headFormat == kFormatSignedAngle) {
    if (v > 180.0) {
      v = 360.0 - v;
      *negative = true;
    }
  } else if (v == 0.0) {
    v = 360.0;
  }
  return v;
}

/* The configured factor scale takes the place of the built-in factor and
** divisor. */
double scaleRecord(const ValueDef& r, double v) {
  double f = r.factor, d = r.divisor;
  if (r.scaleRange == 0 && (r.scaleMul != 0 || r.scaleDiv != 0)) {
    f = r.scaleMul;
    d = r.scaleDiv;
  }
  if (f != 0.0) v *= std::fabs(f);
  if (d != 0.0) v /= d;
  return v;
}

/* The radio signals make the four records after them be read and sent again
** in the next cycle: the displays they gate change with the signal. */
void forceRereadAfter(int index) {
  for (int j = index + 1; j <= index + 4 && j <= kValueDefCount; j++) {
    ValueDef& r = ValueDefTable[j];
    r.scanCount = r.scanPeriod;
    setValueDouble(r.lastValue, lastValueOf(r) + 1001.0);
  }
}

/* Sum of the scaled values of the definition, rounded half away from zero. */
int32_t convertDoubles(int index, bool* negative) {
  ValueDef& head = ValueDefTable[index];
  if (isRadioSignal(head.format)) forceRereadAfter(index);
  double sum = 0.0;
  for (int j = index; j == index || isContinuation(j); j++) {
    ValueDef& r = ValueDefTable[j];
    double v = valueOf(r);
    if (r.format == kFormatSignedAngle || (r.format == kFormatDirection && r.factor == 0.0)) {
      v = applyAngleRule(v, head.format, negative);
    }
    sum += scaleRecord(r, v);
    rememberValue(r);
  }
  return truncToInt32(sum >= 0.0 ? sum + 0.5 : sum - 0.5);
}

/* The configured range scale: x within [low, high) mapped onto steps. */
int64_t applyRangeScale(const ValueDef& r, int64_t x) {
  int64_t steps = r.scaleRange, low = r.scaleMul, high = r.scaleDiv;
  if (x < low) x = low;
  if (x >= high) x = high - 1;
  x = high > low ? (x - low) * steps / (high - low) : 0;
  if (x >= steps) x = steps - 1;
  if (x < 0) x = 0;
  return x;
}

/* The whole number x into digits and word. */
void encodeWhole(const ValueDef& r, int64_t x, bool negative, uint8_t d[4]) {
  blankDigits(d);
  /* 0x80000000 marks a value that could not be converted; it must reach
  ** the range test below rather than be clamped into a plausible number. */
  if (r.limit != 0 && x != INT32_MIN) {
    int64_t limit = r.limit < 0 ? -static_cast<int64_t>(r.limit) : r.limit;
    if (x > limit) x = limit;
    if (x < -limit) x = -limit;
  }
  if (r.scaleRange != 0) {
    if (negative) x = -x;
    x = applyRangeScale(r, x);
    negative = false;
  }
  if (x < -32768 || x > 65535) {
    allBlank(d);
    return;
  }
  if (isRadioSignal(r.format)) {
    Shared.radioSignal[formatInfo(r.format).radio] = static_cast<int32_t>(x);
  }
  if (r.format == kFormatSignedNumber && x < 0) {
    x = -x;
    negative = true;
  }
  if (!digitsGated(r) && !(x < 0 && blanksNegative(r.format))) putDigitPairs(x, d);
  if (negative && x != 0) x |= kPhSignBit;
  putWord(x, d);
}

void encodeCommon(int index, uint8_t d[4]) {
  const ValueDef& r = ValueDefTable[index];
  bool negative = false;
  if (hostSourced(r) && takesHostWord(r.format)) {
    int32_t x = static_cast<int32_t>(r.hostValue);
    if (x == -1 || x == static_cast<int32_t>(kNoValueWord)) {
      allBlank(d);
      return;
    }
    if (r.format == kFormatDirection) x = (x % 360 + 360) % 360;
    encodeWhole(r, x, false, d);
    return;
  }
  int32_t x = convertDoubles(index, &negative);
  encodeWhole(r, x, negative, d);
}

/* 1 = send, 0 = unchanged.  A full pass skips the test but still takes the
** bytes as the reference for the next one. */
int changeCheck(ValueDef& r, const uint8_t d[4], bool resend) {
  uint32_t bytes = littleEndian32(d);
  if (!resend) {
    if (bytes == r.lastSentBytes) return 0;
    /* Pressure altitude that is not asked for by its own key only moves in
    ** steps of a hundred. */
    if (r.format == kFormatPressureAltitude && !(r.groups & kGroupOwnKey) &&
        (bytes >> 16) / 100 == (r.lastSentBytes >> 16) / 100) {
      r.lastSentBytes = bytes;
      return 0;
    }
  }
  r.lastSentBytes = bytes;
  return 1;
}

void logPhSent(int index, const uint8_t d[4]) {
  const ValueDef& r = ValueDefTable[index];
  int ph = r.epicNumber & 0xFF;
  unsigned b0 = d[0], b1 = d[1], b2 = d[2], b3 = d[3];
  int w = static_cast<int>(b2 + b3 * 256);
  if (!namedInLog(r)) return;
  if (vmcpLogged(r)) {
    logStamped("PH%03d = %03u %03u, %05d [Hex %02X %02X, %02X %02X], vmcp val=%d [0x%04x] %s\r\n",
               ph, b0, b1, w, b0, b1, b2, b3, static_cast<int>(r.hostValue),
               r.hostValue & 0xFFFFu, vmcpNameText(r.vmcpName));
    return;
  }
  const char* label = sourceLabel(r);
  logStamped("PH%03d = %03u %03u, %05d [Hex %02X %02X, %02X %02X], %s val=%g [0x%08lX%08lX] %s\r\n",
             ph, b0, b1, w, b0, b1, b2, b3, label, valueOf(r),
             static_cast<unsigned long>(valueHigh32(r.var.value)),
             static_cast<unsigned long>(valueLow32(r.var.value)), tokenName(r.var.tokenId));
  for (int j = index + 1; isContinuation(j); j++) {
    const ValueDef& c = ValueDefTable[j];
    logAtStamp("                                     %s val=%g [0x%08lX%08lX] %s\r\n", label,
               valueOf(c), static_cast<unsigned long>(valueHigh32(c.var.value)),
               static_cast<unsigned long>(valueLow32(c.var.value)), tokenName(c.var.tokenId));
  }
}

int encodePh(int index, bool resend, RecordOrigin origin) {
  ValueDef& r = ValueDefTable[index];
  uint8_t* rec = reservePh(static_cast<uint8_t>(r.epicNumber));
  if (rec == nullptr) return 0;
  uint8_t* d = rec + 2;
  std::memset(d, 0, 4);
  int own = encodeOwnFormat(index, d);
  if (own == 0) return 0;
  if (own < 0) {
    if (!isCommonFormat(r.format)) return 0;
    encodeCommon(index, d);
    if (!changeCheck(r, d, resend)) return 0;
  }
  if (!sendable(r)) return 1;
  logPhSent(index, d);
  commitPh(origin, namedInLog(r));
  liveSent(index, littleEndian32(d));
  return 1;
}

/* ---- log-only kinds ------------------------------------------------------ */

bool logOnlyWanted(const ValueDef& r, int32_t kind) {
  switch (kind) {
    case kKindLog: return Cfg.log != 0;
    case kKindLogVmcp: return Cfg.logVmcp != 0;
    case kKindLogSmall: return Cfg.log != 0 && std::fabs(valueOf(r)) >= 0.01;
    default: return false;
  }
}

void logOnly(const ValueDef& r, int32_t kind) {
  if (!sendable(r) || !logOnlyWanted(r, kind)) return;
  if (vmcpLogged(r)) {
    logStamped("Log only: vmcp val=%d [0x%04X] %s\r\n", static_cast<int>(r.hostValue),
               r.hostValue & 0xFFFFu, vmcpNameText(r.vmcpName));
  } else {
    logStamped("Log only: %s val=%g [0x%08lX%08lX] %s\r\n", sourceLabel(r), valueOf(r),
               static_cast<unsigned long>(valueHigh32(r.var.value)),
               static_cast<unsigned long>(valueLow32(r.var.value)), tokenName(r.var.tokenId));
  }
}

void finish(ValueDef& r) {
  rememberValue(r);
  r.hostLastValue = r.hostValue;
}

}  // namespace

int sendValue(int index, int32_t kind, bool again, RecordOrigin origin) {
  if (index < 0 || index >= kValueDefCount) return 0;
  ValueDef& head = ValueDefTable[index];
  const bool resend = Frame.resendAll || again;
  makeRoom(kind == kKindQp ? kQpSize : kPhSize);
  for (int j = index; j == index || isContinuation(j); j++) storeShared(ValueDefTable[j]);
  if (head.epicNumber < 0) {
    finish(head);
    return 0;
  }
  switch (kind) {
    case kKindQp:
      if (!encodeQp(head, resend, origin)) return 0;
      break;
    case kKindPh:
      if (!encodePh(index, resend, origin)) return 0;
      break;
    case kKindLog: case kKindLogVmcp: case kKindLogSmall:
      logOnly(head, kind);
      break;
    default:
      return 0;
  }
  finish(head);
  return 1;
}

void sendResetState() { Shared = SharedState{}; }

}  // namespace tvx
