/*
** formats.h: how a value definition turns its value into a message.
**
** The format is a column of every head row of the ValueDefTable; the
** sender (output/) and the cycle's read plan branch on it.  ORDER: the
** sender tests some groups as ranges (the common conversion 4..7 and
** 15..29, the radio signals 20..22, the QP formats 101..108), so a number
** here never moves.
*/
#pragma once
#include <cstdint>

namespace tvx {

enum ValueFormat : int32_t {
  kFormatNone = 0,                 /* continuations and log-only rows */

  /* PH: an encoding of their own */
  kFormatComFrequency = 1,         /* four BCD digits */
  kFormatAdfFrequency = 2,         /* BCD, the continuation adds tenths and thousands */
  kFormatTransponder = 3,          /* four octal digits */

  /* PH: the common conversion (two digit pairs and a 16-bit word) */
  kFormatNumber = 4,               /* a negative number shows no digits */
  kFormatSignedNumber = 5,         /* digits of the magnitude, the sign in bit 15 */
  kFormatDirection = 6,            /* brought into 0..360, 0 shown as 360 */
  kFormatPressureAltitude = 7,     /* computed; moves in hundreds unless asked for */

  /* PH: an encoding of their own */
  kFormatLatitude = 8,
  kFormatLongitude = 9,
  kFormatHourMinute = 10,          /* the continuation holds the minute */
  kFormatQpLever = 11,             /* QP: off or on, on not repeated while it moves */
  kFormatIdentity = 12,            /* four characters of a text */
  kFormatWord = 13,                /* the 16-bit word, twice */
  kFormatFlagWord = 14,            /* the same, for a word of flag bits */

  /* PH: the common conversion */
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

  /* QP: the state is added to the row's QP number */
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

}  // namespace tvx
