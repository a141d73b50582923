/*
** formats.h: how a value definition turns its value into a message.
**
** The format is a column of every head row of the ValueDefTable.  Each
** format has one row in kFormatTable below, which says all that the
** module, the emulated programs and the tools ask of it: which message it
** sends, whether the common conversion makes its bytes, how a lamp or a
** display shows it, and its words for people.  Code asks the table
** (formatInfo) rather than testing numbers, and switches on the enum where
** each format needs code of its own (the sender's encoders), so that a
** format added here is either described by its row or flagged by -Wswitch.
**
** A number here never moves: the value table and the cockpit programs
** built against it name formats by number.
*/
#pragma once
#include <cstdint>

namespace tvx {

enum ValueFormat : int32_t {
  kFormatNone = 0,                 /* continuations and log-only rows */

  kFormatComFrequency = 1,         /* four BCD digits */
  kFormatAdfFrequency = 2,         /* BCD, the continuation adds tenths and thousands */
  kFormatTransponder = 3,          /* four octal digits */
  kFormatNumber = 4,               /* a negative number shows no digits */
  kFormatSignedNumber = 5,         /* digits of the magnitude, the sign in bit 15 */
  kFormatDirection = 6,            /* brought into 0..360, 0 shown as 360 */
  kFormatPressureAltitude = 7,     /* computed; moves in hundreds unless asked for */
  kFormatLatitude = 8,
  kFormatLongitude = 9,
  kFormatHourMinute = 10,          /* the continuation holds the minute */
  kFormatQpLever = 11,             /* QP: off or on, on not repeated while it moves */
  kFormatIdentity = 12,            /* four characters of a text */
  kFormatWord = 13,                /* the 16-bit word, twice */
  kFormatFlagWord = 14,            /* the same, for a word of flag bits */
  kFormatDme1Time = 15,            /* computed */
  kFormatDme2Time = 16,            /* computed */
  kFormatAltitudeAboveGround = 17, /* computed */
  kFormatEngineRpm = 18,           /* computed */
  kFormatSignedAngle = 19,         /* beyond 180 shown as a negative magnitude */
  kFormatVor1Signal = 20,          /* a radio's signal strength, which gates ... */
  kFormatVor2Signal = 21,          /* ... the digits of the rows with gate -1, -2 ... */
  kFormatAdfSignal = 22,           /* ... and -3 */
  kFormatRawNumber = 23,           /* digits of the number, negative ones too */
  kFormatFuelCenter = 24,          /* computed fuel percentages */
  kFormatFuelLeft = 25,
  kFormatFuelRight = 26,
  kFormatFuelLeftCenter = 27,
  kFormatFuelRightCenter = 28,
  kFormatBarometricPressure = 29,  /* computed in every read */

  kFormatQpIsTwo = 101,            /* on while the value is 2 */
  kFormatQpThreeState = 102,       /* up, moving, down */
  kFormatQpCount = 103,            /* the value itself */
  kFormatQpFlag = 104,             /* off or on */
  kFormatObiCourseOk = 105,        /* computed intercept indicators */
  kFormatGsInterceptOk = 106,
  kFormatLocInterceptOk = 107,
  kFormatBcInterceptOk = 108,

  kFormatHostWordOnly = 109,       /* a matched host word, decoded and not computed */
};

/* The message a format sends: none (continuations, log-only rows), a PH
** message of four data bytes, or a QP number that carries a state. */
enum class FormatMessage : uint8_t { None, Ph, Qp };

struct FormatInfo {
  ValueFormat format;
  FormatMessage message;
  /* PH: the common conversion (a scaled, rounded whole number as two digit
  ** pairs and a 16-bit word) makes the bytes; otherwise the format has an
  ** encoder of its own. */
  bool common;
  /* The word carries sign and magnitude (bit 15), and a display shows the
  ** sign. */
  bool signedWord;
  /* A negative number shows blank digits; the word still carries it. */
  bool blanksNegative;
  /* In Varnel MCP mode a row with a host word sends that word, not the
  ** conversion of its variable. */
  bool takesHostWord;
  /* The radio (0 NAV 1, 1 NAV 2, 2 ADF) whose signal strength the number
  ** is, which gates the digits of other rows; -1. */
  int8_t radio;
  /* QP: how many QP numbers from the row's own the states take. */
  uint8_t lampSpan;
  /* The continuation row carries part of the value, so the pair is one
  ** example and one encoder call. */
  bool paired;
  /* The words the reference and the configuration check print: a title
  ** ("Whole number", "Flag"), and how the value becomes the message.
  ** nullptr for a format that sends nothing. */
  const char* title;
  const char* meaning;
};

namespace formatrow {

constexpr FormatInfo none(ValueFormat f) {
  return {f, FormatMessage::None, false, false, false, false, -1, 0, false, nullptr, nullptr};
}
constexpr FormatInfo own(ValueFormat f, const char* title, const char* meaning) {
  return {f, FormatMessage::Ph, false, false, false, false, -1, 0, false, title, meaning};
}
constexpr FormatInfo common(ValueFormat f, const char* title, const char* meaning) {
  return {f, FormatMessage::Ph, true, false, false, false, -1, 0, false, title, meaning};
}
constexpr FormatInfo qp(ValueFormat f, uint8_t span, const char* title, const char* meaning) {
  return {f, FormatMessage::Qp, false, false, false, false, -1, span, false, title, meaning};
}
constexpr FormatInfo paired(FormatInfo r) { r.paired = true; return r; }
constexpr FormatInfo signedWord(FormatInfo r) { r.signedWord = true; return r; }
constexpr FormatInfo blanksNegative(FormatInfo r) { r.blanksNegative = true; return r; }
constexpr FormatInfo hostWord(FormatInfo r) { r.takesHostWord = true; return r; }
constexpr FormatInfo radio(FormatInfo r, int8_t which) { r.radio = which; return r; }

}  // namespace formatrow

/* One row per format, in the order of their numbers. */
inline constexpr FormatInfo kFormatTable[] = {
    formatrow::none(kFormatNone),
    formatrow::own(kFormatComFrequency, "COM or NAV frequency",
        "Four BCD digits in the value's low 16 bits; the display shows them as they are "
        "(0x1830 shows 1830, for 118.30 MHz). An invalid digit or the word 0xFFFF sends nothing."),
    formatrow::paired(formatrow::own(kFormatAdfFrequency, "ADF frequency",
        "The frequency and its extended part (the next record): the display shows the "
        "frequency in tenths of a kHz, its last two digits and the rest (above 99 the "
        "card shows two question marks); the word is the whole number.")),
    formatrow::own(kFormatTransponder, "Transponder code",
        "Four octal digits, one per nibble of the value's low 16 bits; each goes to a byte "
        "of its own, so the card shows the code digit by digit."),
    formatrow::hostWord(formatrow::blanksNegative(formatrow::common(kFormatNumber, "Whole number",
        "The common conversion. A negative number shows blank digits; the word still "
        "carries it (two's complement). Can take its value from a Varnel MCP host word."))),
    formatrow::hostWord(formatrow::signedWord(formatrow::common(kFormatSignedNumber, "Signed number",
        "The common conversion; the digits show the magnitude, and the word has bit 15 set "
        "for a negative number (sign and magnitude). Can take a Varnel MCP host word."))),
    formatrow::hostWord(formatrow::common(kFormatDirection, "Direction",
        "Degrees. Without a factor the value is brought into 0 to 360 and exactly 0 shows "
        "as 360; with a factor (a radial) it is converted as it is. Can take a Varnel MCP "
        "host word (brought into 0 to 359).")),
    formatrow::blanksNegative(formatrow::common(kFormatPressureAltitude, "Whole number, coarse",
        "As format 4, but unless the variable is switched on by its own key, a change is "
        "sent only when the word moves into another hundred.")),
    formatrow::own(kFormatLatitude, "Latitude",
        "Metres north of the equator (10001750 m = 90 degrees) into degrees, minutes, "
        "seconds and hundredths, one per byte; bit 7 of the last byte is set for south."),
    formatrow::own(kFormatLongitude, "Longitude",
        "A full turn is 2^48 in the value: degrees, minutes, seconds and hundredths, one "
        "per byte; bit 7 of the last byte is set for west."),
    formatrow::paired(formatrow::own(kFormatHourMinute, "Hours and minutes",
        "The hour (this record) and the minute (the next record), whole numbers: the "
        "display shows hhmm; the word is 0.")),
    formatrow::qp(kFormatQpLever, 2, "Flag",
        "QP number + 1 while the value is not 0, else the QP number itself. A change from "
        "one non-zero value to another is not sent."),
    formatrow::own(kFormatIdentity, "Identity text",
        "The first four characters of a text (a station identity) go to the four bytes, "
        "and blanks where the text is shorter; no text, or an empty one, shows blank digits."),
    formatrow::own(kFormatWord, "Flag word",
        "The value's low 16 bits: the low byte to bytes 0 and 2, the high byte to bytes 1 "
        "and 3."),
    formatrow::own(kFormatFlagWord, "Flag word", "As format 13."),
    formatrow::blanksNegative(formatrow::common(kFormatDme1Time, "Whole number (DME 1 time)",
        "As format 4: negative numbers show blank digits.")),
    formatrow::blanksNegative(formatrow::common(kFormatDme2Time, "Whole number (DME 2 time)",
        "As format 4: negative numbers show blank digits.")),
    formatrow::common(kFormatAltitudeAboveGround, "Whole number",
        "The common conversion; a negative number shows the low 8 bits "
        "of its digits and its word in two's complement."),
    formatrow::common(kFormatEngineRpm, "Whole number", "As format 17."),
    formatrow::signedWord(formatrow::common(kFormatSignedAngle, "Angle, -180 to 180",
        "Degrees brought into 0 to 360; above 180 the display shows 360 minus the value as "
        "a negative number (the word has bit 15 set).")),
    formatrow::radio(formatrow::common(kFormatVor1Signal, "NAV 1 signal strength",
        "As format 17; the number is also the NAV 1 signal strength: below 50 the displays "
        "gated on NAV 1 show blank digits. Sending it makes the four records after it be "
        "read and sent again."), 0),
    formatrow::radio(formatrow::common(kFormatVor2Signal, "NAV 2 signal strength",
        "As format 20, for NAV 2."), 1),
    formatrow::radio(formatrow::common(kFormatAdfSignal, "ADF signal strength",
        "As format 20, for the ADF."), 2),
    formatrow::hostWord(formatrow::common(kFormatRawNumber, "Whole number",
        "As format 17. Can take its value from a Varnel MCP host word.")),
    formatrow::common(kFormatFuelCenter, "Whole number", "As format 17."),
    formatrow::common(kFormatFuelLeft, "Whole number", "As format 17."),
    formatrow::common(kFormatFuelRight, "Whole number", "As format 17."),
    formatrow::common(kFormatFuelLeftCenter, "Whole number", "As format 17."),
    formatrow::common(kFormatFuelRightCenter, "Whole number", "As format 17."),
    formatrow::hostWord(formatrow::blanksNegative(formatrow::common(kFormatBarometricPressure,
        "Whole number",
        "As format 4: negative numbers show blank digits. Can take a Varnel MCP host word."))),
    formatrow::qp(kFormatQpIsTwo, 2, "Integer state",
        "QP number + 1 when the value's low 32 bits are 2, else the QP number itself."),
    formatrow::qp(kFormatQpThreeState, 3, "Three states",
        "The QP number at 16383 (fully down), + 2 at 0 (up), + 1 in between (in transit); "
        "a move within the middle state is not sent again."),
    formatrow::qp(kFormatQpCount, 4, "Counter",
        "QP number + the value (truncated): one QP number per state."),
    formatrow::qp(kFormatQpFlag, 2, "Flag",
        "QP number + 1 while the value is not 0, else the QP number itself. In Varnel MCP "
        "mode a definition with a host word takes the flag from it."),
    formatrow::qp(kFormatObiCourseOk, 2, "Flag (course within the zone)", "As format 104."),
    formatrow::qp(kFormatGsInterceptOk, 2, "Flag (glideslope intercept)", "As format 104."),
    formatrow::qp(kFormatLocInterceptOk, 2, "Flag (localiser intercept)", "As format 104."),
    formatrow::qp(kFormatBcInterceptOk, 2, "Flag (back course intercept)", "As format 104."),
    formatrow::none(kFormatHostWordOnly),
};

/* ---- checks of the table ------------------------------------------------ */

/* Every name of the enum.  No default: -Wswitch names a format added to the
** enum and left out here, and the check below then asks for its row. */
constexpr bool isFormatName(int32_t n) {
  switch (static_cast<ValueFormat>(n)) {
    case kFormatNone: case kFormatComFrequency: case kFormatAdfFrequency:
    case kFormatTransponder: case kFormatNumber: case kFormatSignedNumber:
    case kFormatDirection: case kFormatPressureAltitude: case kFormatLatitude:
    case kFormatLongitude: case kFormatHourMinute: case kFormatQpLever: case kFormatIdentity:
    case kFormatWord: case kFormatFlagWord: case kFormatDme1Time: case kFormatDme2Time:
    case kFormatAltitudeAboveGround: case kFormatEngineRpm: case kFormatSignedAngle:
    case kFormatVor1Signal: case kFormatVor2Signal: case kFormatAdfSignal:
    case kFormatRawNumber: case kFormatFuelCenter: case kFormatFuelLeft: case kFormatFuelRight:
    case kFormatFuelLeftCenter: case kFormatFuelRightCenter: case kFormatBarometricPressure:
    case kFormatQpIsTwo: case kFormatQpThreeState: case kFormatQpCount: case kFormatQpFlag:
    case kFormatObiCourseOk: case kFormatGsInterceptOk: case kFormatLocInterceptOk:
    case kFormatBcInterceptOk: case kFormatHostWordOnly:
      return true;
  }
  return false;
}

/* Format numbers are below this; the lookup indexes by them. */
inline constexpr int32_t kFormatNumbers = 128;
inline constexpr int kFormatRows = sizeof kFormatTable / sizeof kFormatTable[0];

/* Each number: the position of its row, or 0 (the row of kFormatNone) for
** a number that is no format. */
struct FormatRowIndex {
  uint8_t row[kFormatNumbers];
  constexpr FormatRowIndex() : row() {
    for (int i = 0; i < kFormatRows; i++) row[kFormatTable[i].format] = static_cast<uint8_t>(i);
  }
};
inline constexpr FormatRowIndex kFormatRowIndex;

/* The row of a format; a number that is no format reads as kFormatNone,
** which sends nothing. */
constexpr const FormatInfo& formatInfo(int32_t f) {
  return kFormatTable[f >= 0 && f < kFormatNumbers ? kFormatRowIndex.row[f] : 0];
}

namespace formatrow {

/* Rows in increasing order of number (so no number has two) and exactly one
** for each name of the enum. */
constexpr bool rowsMatchEnum() {
  if (kFormatTable[0].format != kFormatNone) return false;
  for (int i = 0; i < kFormatRows; i++) {
    int32_t f = kFormatTable[i].format;
    if (f < 0 || f >= kFormatNumbers || !isFormatName(f)) return false;
    if (i > 0 && f <= kFormatTable[i - 1].format) return false;
  }
  int names = 0;
  for (int32_t n = 0; n < kFormatNumbers; n++) names += isFormatName(n) ? 1 : 0;
  return names == kFormatRows;
}

/* Each row's fields agree with its message ... */
constexpr bool rowConsistent(const FormatInfo& r) {
  bool sends = r.message != FormatMessage::None;
  bool commonOnly = r.signedWord || r.blanksNegative || r.takesHostWord || r.radio >= 0;
  if (sends != (r.title != nullptr && r.title[0] != '\0')) return false;
  if (sends != (r.meaning != nullptr && r.meaning[0] != '\0')) return false;
  if (r.common && r.message != FormatMessage::Ph) return false;
  if (commonOnly && !r.common) return false;
  if (r.paired && r.message != FormatMessage::Ph) return false;
  if ((r.lampSpan >= 2) != (r.message == FormatMessage::Qp)) return false;
  if (r.message != FormatMessage::Qp && r.lampSpan != 0) return false;
  return r.radio >= -1 && r.radio <= 2;
}

/* ... and each radio's signal strength is the number of exactly one format. */
constexpr bool rowsConsistent() {
  int radios[3] = {0, 0, 0};
  for (const FormatInfo& r : kFormatTable) {
    if (!rowConsistent(r)) return false;
    if (r.radio >= 0) radios[r.radio]++;
  }
  return radios[0] == 1 && radios[1] == 1 && radios[2] == 1;
}

}  // namespace formatrow

static_assert(formatrow::rowsMatchEnum(), "one row per format, in the order of the numbers");
static_assert(formatrow::rowsConsistent(), "a row's fields agree with its message");
static_assert(kFormatRows <= 255, "row positions fit the index");

}  // namespace tvx
