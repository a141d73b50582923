/*
** valuedefs_table.cpp: the built-in value definitions.
**
** Each row says which simulator variable (or host word) goes to which PH or
** QP number of the EPIC card, in which format, with which factors, how
** often it is read and which group switches it on.  The programs on the
** card side rely on these numbers: a row that moves sends a value to the
** wrong display.
**
**   rows   0 .. 305  outputs (kind 1 PH, 2 QP, -1 continuation of the row
**                    above it)
**   rows 306 .. 310  log-only rows of the VMCP host words (kind 4)
**   rows 311 .. 405  log-only rows (kind 3), group 0x1000000
**   rows 406 .. 909  log-only rows (kind 5), group 0x2000000, one for each
**                    token id of a range, made by rule; row 836 among them
**                    is an output
**   row  910         the end row (kind 0)
**
** out() takes the columns every output row has; the other fields are named
** after it, so a row reads as the list of its non-zero fields.  Fields not
** named are 0, the run-time and configuration fields included.  A row
** whose variable feeds a computed value (catalog/computed.h) stores it in
** that value's shared slot: out() gives it the slot.  The
** scan phase (scanCount) spreads the reads of rows with the same period
** over different cycles.
*/
#include "catalog/catalog.h"

#include "catalog/computed.h"
#include "catalog/formats.h"
#include "catalog/rows.h"

namespace tvx {
namespace {

// Builder around one ValueDef that lets a table row read as out(...) followed by a chain of
// setters naming only its extra non-zero fields, e.g. out(61, 1, 10, kFormatNumber, 0x4, 2,
// 0).limit(999) for row 35. Every member is constexpr and works by value, so the whole table stays
// a constant initialiser. A Row lives only inside the expression that builds its row and becomes a
// plain ValueDef where the array element is initialised.
struct Row {
  // The row being built. out() value-initialises it, so any field that no setter touches stays
  // zero.
  ValueDef d;

  // Each setter copies the row, sets one field of the copy and returns the copy, leaving the
  // receiver as it was; that is what lets calls chain inside a constant expression. Calling the
  // same setter twice keeps the last value. The setters below follow this same pattern and differ
  // only in the field and its type, which limits the values a row can pass: factor and divisor
  // take doubles such as 3.28084 or -2, and the host fields take 16-bit values.
  constexpr Row factor(double v) const { Row r = *this; r.d.factor = v; return r; }
  constexpr Row divisor(double v) const { Row r = *this; r.d.divisor = v; return r; }
  constexpr Row limit(int32_t v) const { Row r = *this; r.d.limit = v; return r; }
  constexpr Row vmcpName(uint16_t v) const { Row r = *this; r.d.vmcpName = v; return r; }
  constexpr Row hostOffset(uint16_t v) const { Row r = *this; r.d.hostOffset = v; return r; }
  constexpr Row hostMul(uint16_t v) const { Row r = *this; r.d.hostMul = v; return r; }
  // hostDiv is the only signed host field, and the table passes it negative values such as -4, -8
  // and -12 as well as positive ones such as 5, so its type must stay signed for those rows to
  // keep their values.
  constexpr Row hostDiv(int16_t v) const { Row r = *this; r.d.hostDiv = v; return r; }
  constexpr Row hostMask(uint16_t v) const { Row r = *this; r.d.hostMask = v; return r; }
  constexpr Row hostMatch(uint16_t v) const { Row r = *this; r.d.hostMatch = v; return r; }
  constexpr Row gate(int32_t v) const { Row r = *this; r.d.gate = v; return r; }
  constexpr Row substituteOffset(uint32_t v) const { Row r = *this; r.d.substituteOffset = v; return r; }

  // Implicit conversion used by the table's initialiser. Each out(...) chain is a Row, and this
  // hands back the finished ValueDef, so hand-written Row chains and the ValueDef results of
  // logSmallRow() can sit side by side in one ValueDef array.
  constexpr operator ValueDef() const { return d; }
};

// Builds a row from the seven columns every row carries. In the table kind is 1 for PH, 2 for QP,
// -1 for a continuation, 4 for host-word log rows, 3 and 5 for log rows and 0 for the end row.
// scanPeriod and scanPhase decide which cycles read the row. For example, rows 35 and 36 both have
// period 2 but phases 0 and 1, so their reads fall on different cycles. epicNumber -1 marks a row
// with no PH or QP of its own.
constexpr Row out(uint32_t tokenId, int32_t kind, int32_t epicNumber, ValueFormat format,
                  uint32_t groups, int32_t scanPeriod, int32_t scanPhase) {
  // Value-initialised, so the numeric fields, both 8-byte value arrays, the host fields and the
  // run-time fields all start at zero, and the setters only override them.
  Row r{};
  // The phase is stored in scanCount, which is also the column name the transcription file checks
  // it under.
  r.d.scanCount = scanPhase;
  r.d.scanPeriod = scanPeriod;
  r.d.groups = groups;
  r.d.kind = kind;
  r.d.epicNumber = epicNumber;
  r.d.format = format;
  r.d.var.tokenId = tokenId;
  // The slot comes from the token, plus a flag that is set when the row has no EPIC number, as in
  // the RPM scaler rows 60 .. 63 and the N2 rows 160, 172, 184 and 196. Only rows whose slot is
  // non-zero are counted by slotsStoredOnce(), which starts at slot 1.
  r.d.sharedSlot = sharedSlotOf(tokenId, epicNumber < 0);
  return r;
}

/* Log-only rows are read every 30 cycles. */
constexpr int32_t kLogPeriod = 30;
// Group bit of the 95 kind 3 rows (311 .. 405); it decides whether these rows are switched on as a
// block.
constexpr uint32_t kLogGroup = 0x1000000u;
// A separate group bit for the kind 5 rows, so the 503 generated rows are switched on apart from
// the hand-written log rows.
constexpr uint32_t kLogSmallGroup = 0x2000000u;

// A kind 3 row differs from the others only in its token and its phase. The table gives these rows
// phases from 1 to 29 and never 0, which spreads them over the 30-cycle period.
constexpr Row logRow(uint32_t tokenId, int32_t scanPhase) {
  return out(tokenId, kKindLog, 0, kFormatNone, kLogGroup, kLogPeriod, scanPhase);
}

/* The kind 5 rows: one for each token id from 356 to 861 in increasing
** order, but for the three ids of the range that have an output row of
** their own (MASTER_ALTERNATOR and MASTER_BATTERY above, PROPSYNC_ACTIVE at
** row 836, which sits among these rows and is skipped by them).  Their
** phases cycle through 1 .. 29, except that of token 539, which is 0. */
constexpr uint32_t kLogSmallFirstToken = 356;
// Last token of the range, inclusive. The static_assert on row kValueDefCount - 1 checks that the
// generated block ends exactly on it.
constexpr uint32_t kLogSmallLastToken = 861;
// First generated row. It also marks the end of the kind 3 block, which the static_assert on row
// kLogSmallFirstRow - 1 keeps in step with the table.
constexpr int kLogSmallFirstRow = 406;
// Row of the one output inside the generated block. logSmallToken() takes one off the position of
// every row after it, so that no token is skipped or repeated around it.
constexpr int kPropSyncRow = 836;

// Tokens in 356 .. 861 that already have an output row, so the generated block leaves them out.
// Adding or removing a token here changes the number of generated tokens from 503. The rows would
// then stop matching the table's layout, and the static_asserts below fail until the table is laid
// out again.
constexpr bool hasOutputRow(uint32_t tokenId) {
  return tokenId == 363 || tokenId == 364 || tokenId == 788;
}

// Maps a row number to its token by counting. position is the row's index inside the generated
// block, less one past row 836, and the loop walks the tokens, passing over output-row tokens,
// until that many have gone by. Examples: row 412 has position 6 and gets 362; row 413 has
// position 7, passes 363 and 364 and gets 365; row 837 has position 430 and gets 789, since 788 is
// passed over. Each call walks up to 506 tokens, and all calls shown run in constant evaluation.
constexpr uint32_t logSmallToken(int row) {
  // Row 836 would get position 430, the same as row 837. It never arrives here, because the table
  // holds its own out() at that row and logSmallRowsInPlace() skips it.
  int position = row - kLogSmallFirstRow - (row > kPropSyncRow ? 1 : 0);
  uint32_t tokenId = kLogSmallFirstToken;
  // The bound is inclusive. A position past the last eligible token lets the loop run out and
  // leaves tokenId at 862.
  for (; tokenId <= kLogSmallLastToken; tokenId++) {
    // A passed-over token does not use up a position, so the tokens after it move one row earlier.
    if (hasOutputRow(tokenId)) continue;
    // Post-decrement: the test sees the old value, so position 0 stops on the first eligible token
    // and position n stops on the (n+1)th.
    if (position-- == 0) break;
  }
  return tokenId;   /* past the range for a row past the table: caught below */
}

// Phase of a generated row, taken from the token rather than the row, so the phase stays with the
// token wherever its row stands. Examples: token 356 gives 1, 384 gives 29 and 385 wraps back to
// 1. The formula never yields 0. The unsigned subtraction is fine because logSmallToken() yields
// no token below 356.
constexpr int32_t logSmallPhase(uint32_t tokenId) {
  // By the formula token 539 would get 10 (539 - 356 = 183, 183 % 29 = 9, plus 1); it is given
  // phase 0 instead.
  if (tokenId == 539) return 0;
  return static_cast<int32_t>(1 + (tokenId - kLogSmallFirstToken) % 29);
}

// The f that the TVX_ROWS macros call for the generated block. The row number alone decides the
// token and the phase, and out() fixes every other field: no EPIC number, no format, group
// kLogSmallGroup and period 30. The result reaches ValueDef through Row's conversion.
constexpr ValueDef logSmallRow(int row) {
  uint32_t tokenId = logSmallToken(row);
  return out(tokenId, kKindLogSmall, 0, kFormatNone, kLogSmallGroup, kLogPeriod,
             logSmallPhase(tokenId));
}

}  // namespace

// constexpr, so the rows exist from load and the static_asserts below can read them. Each trailing
// comment gives the row number. A kind -1 row repeats the epicNumber of the row above, as rows 19
// and 20 do with PH 80 of row 18. A row with token 0 names no simulator variable; its source is
// set by vmcpName and hostOffset. The generated block is written in runs of 1, 10 and 100 whose
// bases are their first row numbers, and logSmallRowsInPlace() checks every one of them.
constexpr ValueDef ValueDefTableOriginal[kValueDefCount + 1] = {
  out(17, 2, 62, kFormatQpFlag, 0x100, 0, 0), /* 0 ADF_500_HZ_TUNABLE */
  out(87, 2, 200, kFormatQpFlag, 0x100, 0, 0), /* 1 AIRCRAFT_AUTOPILOT_AVAILABLE */
  out(88, 2, 202, kFormatQpFlag, 0x100, 0, 0), /* 2 AIRCRAFT_FLAPS_AVAILABLE */
  out(89, 2, 204, kFormatQpFlag, 0x100, 0, 0), /* 3 AIRCRAFT_STALL_HORN_AVAILABLE */
  out(90, 2, 206, kFormatQpFlag, 0x100, 0, 0), /* 4 AIRCRAFT_ENGINE_MIXTURE_AVAILABLE */
  out(91, 2, 208, kFormatQpFlag, 0x100, 0, 0), /* 5 AIRCRAFT_CARB_HEAT_AVAILABLE */
  out(92, 2, 210, kFormatQpFlag, 0x100, 0, 0), /* 6 AIRCRAFT_SPOILER_AVAILABLE */
  out(93, 2, 212, kFormatQpFlag, 0x100, 0, 0), /* 7 AIRCRAFT_IS_TAIL_DRAGGER */
  out(94, 2, 214, kFormatQpFlag, 0x100, 0, 0), /* 8 AIRCRAFT_STROBES_AVAILABLE */
  out(96, 2, 216, kFormatQpFlag, 0x100, 0, 0), /* 9 AIRCRAFT_TOE_BRAKES_AVAILABLE */
  out(97, 2, 218, kFormatQpFlag, 0x100, 0, 0), /* 10 AIRCRAFT_NAV1_AVAILABLE */
  out(98, 2, 220, kFormatQpFlag, 0x100, 0, 0), /* 11 AIRCRAFT_NAV2_AVAILABLE */
  out(99, 2, 222, kFormatQpFlag, 0x100, 0, 0), /* 12 AIRCRAFT_NAV1_OBS_AVAILABLE */
  out(100, 2, 224, kFormatQpFlag, 0x100, 0, 0), /* 13 AIRCRAFT_NAV2_OBS_AVAILABLE */
  out(101, 2, 226, kFormatQpFlag, 0x100, 0, 0), /* 14 AIRCRAFT_VOR2_GAUGE_AVAILABLE */
  out(102, 2, 228, kFormatQpFlag, 0x100, 0, 0), /* 15 AIRCRAFT_GYRO_DRIFT_AVAILABLE */
  out(121, 2, 230, kFormatQpFlag, 0x100, 0, 0), /* 16 AUTOPILOT_ALTITUDE_MANUALLY_TUNABLE */
  out(122, 2, 232, kFormatQpFlag, 0x100, 0, 0), /* 17 AUTOPILOT_HEADING_MANUALLY_TUNABLE */
  out(292, 1, 80, kFormatNumber, 0x200, 0, 0), /* 18 FUEL_TANK_LEFT_MAIN_CAPACITY */
  out(294, -1, 80, kFormatNone, 0x200, 0, 0), /* 19 FUEL_TANK_LEFT_AUX_CAPACITY */
  out(296, -1, 80, kFormatNone, 0x200, 0, 0), /* 20 FUEL_TANK_LEFT_TIP_CAPACITY */
  out(290, 1, 81, kFormatNumber, 0x200, 0, 0), /* 21 FUEL_TANK_CENTER_CAPACITY */
  out(298, 1, 82, kFormatNumber, 0x200, 0, 0), /* 22 FUEL_TANK_RIGHT_MAIN_CAPACITY */
  out(300, -1, 82, kFormatNone, 0x200, 0, 0), /* 23 FUEL_TANK_RIGHT_AUX_CAPACITY */
  out(302, -1, 82, kFormatNone, 0x200, 0, 0), /* 24 FUEL_TANK_RIGHT_TIP_CAPACITY */
  out(103, 2, 18, kFormatQpFlag, 0x21, 2, 0).vmcpName(0).hostOffset(0x04F0).hostMask(0x2003), /* 25 AUTOPILOT_ACTIVE */
  out(354, 2, 14, kFormatQpCount, 0x1, 2, 1), /* 26 MARKER_BEACON_STATE */
  out(106, 2, 22, kFormatQpFlag, 0x21, 2, 0).vmcpName(7).hostOffset(0x04F0).hostMask(0x0080), /* 27 AUTOPILOT_HEADING_LOCK */
  out(355, 2, 1, kFormatQpIsTwo, 0x1, 2, 1), /* 28 CURRENT_DME */
  out(108, 2, 20, kFormatQpFlag, 0x21, 2, 0).vmcpName(3).hostOffset(0x04F0).hostMask(0x0008), /* 29 AUTOPILOT_ALTITUDE_LOCK */
  out(105, 2, 24, kFormatQpFlag, 0x21, 2, 1).vmcpName(5).hostOffset(0x04F0).hostMask(0x0020), /* 30 AUTOPILOT_NAV1_LOCK */
  out(871, 2, 124, kFormatObiCourseOk, 0x21, 2, 0).vmcpName(23).hostOffset(0x0504).hostMask(0x000F).hostMatch(3), /* 31 OBI1_COURSE_OK */
  out(872, 2, 126, kFormatGsInterceptOk, 0x21, 2, 1).vmcpName(21).hostOffset(0x0504).hostDiv(-4).hostMask(0x000F).hostMatch(1), /* 32 GS_INTERCEPT_OK */
  out(873, 2, 128, kFormatLocInterceptOk, 0x21, 2, 0).vmcpName(22).hostOffset(0x0504).hostMask(0x000F).hostMatch(4), /* 33 LOC_INTERCEPT_OK */
  out(874, 2, 130, kFormatBcInterceptOk, 0x21, 2, 1), /* 34 BC_INTERCEPT_OK */
  out(61, 1, 10, kFormatNumber, 0x4, 2, 0).limit(999), /* 35 AIRSPEED */
  out(81, 1, 12, kFormatDirection, 0xC, 2, 1), /* 36 PLANE_HEADING_DEGREES_MAGNETIC */
  out(79, 1, 13, kFormatSignedAngle, 0x10, 2, 0), /* 37 PLANE_BANK_DEGREES */
  out(77, 1, 14, kFormatSignedAngle, 0x10, 2, 1), /* 38 PLANE_PITCH_DEGREES */
  out(64, 1, 28, kFormatNumber, 0x4, 5, 4).factor(10).divisor(2048).limit(999), /* 39 MACH */
  out(65, 1, 11, kFormatSignedNumber, 0x4, 5, 0).factor(196.8504).divisor(256), /* 40 VERTICAL_SPEED */
  out(45, 1, 47, kFormatNumber, 0x400, 5, 2).gate(-1), /* 41 VOR1_OBI */
  out(74, 1, 27, kFormatRawNumber, 0x4, 5, 0), /* 42 ALT_FROM_BAROMETRIC_PRESSURE */
  out(73, 1, 37, kFormatRawNumber, 0xC, 5, 1).factor(3.28084), /* 43 PLANE_ALTITUDE */
  out(49, 1, 40, kFormatVor1Signal, 0x400, 5, 1), /* 44 VOR1_SIGNAL_STRENGTH */
  out(25, 1, 29, kFormatDirection, 0x402, 5, 1).factor(360).divisor(65536).gate(-1), /* 45 NAV1_VOR_RADIAL */
  out(31, 1, 6, kFormatNumber, 0x401, 5, 1).factor(10).limit(999).gate(-1), /* 46 DME1_DISTANCE */
  out(32, 1, 7, kFormatNumber, 0x401, 5, 1).limit(999).gate(-1), /* 47 DME1_SPEED */
  out(864, 1, 88, kFormatDme1Time, 0x401, 5, 1).limit(99).gate(-1), /* 48 DME1_TIME */
  out(58, 1, 41, kFormatVor2Signal, 0x400, 5, 2), /* 49 VOR2_SIGNAL_STRENGTH */
  out(28, 1, 30, kFormatDirection, 0x402, 5, 2).factor(360).divisor(65536).gate(-2), /* 50 NAV2_VOR_RADIAL */
  out(35, 1, 8, kFormatNumber, 0x401, 5, 2).factor(10).limit(3899).gate(-2), /* 51 DME2_DISTANCE */
  out(36, 1, 9, kFormatNumber, 0x401, 5, 2).limit(999).gate(-2), /* 52 DME2_SPEED */
  out(865, 1, 89, kFormatDme2Time, 0x401, 5, 2).limit(99).gate(-2), /* 53 DME2_TIME */
  out(20, 1, 43, kFormatAdfSignal, 0x400, 5, 3), /* 54 ADF_SIGNAL_STRENGTH */
  out(22, 1, 44, kFormatDirection, 0x402, 5, 3).factor(360).divisor(65536).gate(-3), /* 55 ADF_CARD_RADIAL */
  out(67, 2, 26, kFormatQpFlag, 0x4, 5, 4), /* 56 STALL_WARNING */
  out(68, 2, 28, kFormatQpFlag, 0x4, 5, 0), /* 57 OVERSPEED_WARNING */
  out(44, 2, 54, kFormatQpFlag, 0x402, 5, 1), /* 58 VOR1_GS_FLAG */
  out(53, 2, 56, kFormatQpFlag, 0x402, 5, 2), /* 59 VOR2_GS_FLAG */
  out(154, 1, -1, kFormatNumber, 0x11000, 10, 0), /* 60 ENGINE1_RPM_SCALER */
  out(189, 1, -1, kFormatNumber, 0x11000, 10, 0), /* 61 ENGINE2_RPM_SCALER */
  out(224, 1, -1, kFormatNumber, 0x11000, 10, 0), /* 62 ENGINE3_RPM_SCALER */
  out(259, 1, -1, kFormatNumber, 0x11000, 10, 0), /* 63 ENGINE4_RPM_SCALER */
  out(332, 2, 6, kFormatQpThreeState, 0x1, 10, 0), /* 64 GEAR_POS_NOSE */
  out(333, 2, 3, kFormatQpThreeState, 0x1, 10, 1), /* 65 GEAR_POS_LEFT */
  out(334, 2, 9, kFormatQpThreeState, 0x1, 10, 2), /* 66 GEAR_POS_RIGHT */
  out(23, 1, 1, kFormatComFrequency, 0x401, 10, 3), /* 67 COM_FREQUENCY */
  out(24, 1, 2, kFormatComFrequency, 0x401, 10, 4), /* 68 NAV1_FREQUENCY */
  out(27, 1, 3, kFormatComFrequency, 0x401, 10, 5), /* 69 NAV2_FREQUENCY */
  out(16, 1, 4, kFormatAdfFrequency, 0x401, 10, 6), /* 70 ADF_FREQUENCY */
  out(18, -1, 4, kFormatNone, 0x401, 10, 7), /* 71 ADF_EXTENDED_FREQUENCY */
  out(38, 1, 5, kFormatTransponder, 0x1, 10, 8), /* 72 TRANSPONDER_CODE */
  out(60, 2, 12, kFormatQpFlag, 0x4, 10, 9), /* 73 AIRCRAFT_ON_GROUND */
  out(104, 2, 30, kFormatQpFlag, 0x2, 10, 0), /* 74 AUTOPILOT_WING_LEVELER */
  out(110, 2, 32, kFormatQpFlag, 0x2, 10, 1), /* 75 AUTOPILOT_ATTITUDE_HOLD */
  out(124, 2, 34, kFormatQpFlag, 0x4, 10, 2), /* 76 AUTOPILOT_TAKEOFF_POWER_ACTIVE */
  out(324, 2, 36, kFormatQpFlag, 0x4, 10, 3), /* 77 SPOILERS_ARMED */
  out(111, 2, 38, kFormatQpFlag, 0x2, 10, 4), /* 78 AUTOPILOT_GLIDESLOPE_HOLD */
  out(112, 2, 40, kFormatQpFlag, 0x22, 10, 5).vmcpName(4).hostOffset(0x04F0).hostMask(0x0010), /* 79 AUTOPILOT_APROACH_HOLD */
  out(113, 2, 42, kFormatQpFlag, 0x2, 10, 6), /* 80 AUTOPILOT_BACKCOURSE_HOLD */
  out(114, 2, 44, kFormatQpFlag, 0x4, 10, 7), /* 81 AUTOPILOT_YAW_DAMPER */
  out(115, 2, 46, kFormatQpFlag, 0x20, 10, 8).vmcpName(9).hostOffset(0x04F0).hostMask(0x0200), /* 82 AUTOPILOT_AIRSPEED_HOLD */
  out(117, 2, 48, kFormatQpFlag, 0x20, 10, 9).vmcpName(15).hostOffset(0x04F0).hostMask(0x8000), /* 83 AUTOPILOT_MACH_HOLD */
  out(792, 2, 116, kFormatQpFlag, 0x40000000, 10, 3), /* 84 FLIGHT_DIRECTOR_ACTIVE */
  out(363, 2, 118, kFormatQpFlag, 0x40000000, 10, 0), /* 85 MASTER_ALTERNATOR */
  out(364, 2, 120, kFormatQpFlag, 0x40000000, 10, 1), /* 86 MASTER_BATTERY */
  out(740, 2, 122, kFormatQpFlag, 0x40000000, 10, 2), /* 87 AVIONICS_MASTER_SWITCH */
  out(0, 1, 69, kFormatNumber, 0x20, 10, 0).vmcpName(24).hostOffset(0x0504).hostDiv(-8).hostMask(0x000F), /* 88 */
  out(0, 1, 70, kFormatNumber, 0x20, 10, 1).vmcpName(25).hostOffset(0x0504).hostMask(0x000F), /* 89 */
  out(0, 1, 71, kFormatNumber, 0x20, 10, 2).vmcpName(26).hostOffset(0x0504).hostDiv(-4).hostMask(0x000F), /* 90 */
  out(0, 1, 72, kFormatNumber, 0x20, 10, 3).vmcpName(27).hostOffset(0x0504).hostDiv(-12).hostMask(0x000F), /* 91 */
  out(0, 1, 73, kFormatNumber, 0x20, 10, 4).vmcpName(50).hostOffset(0x04F4), /* 92 */
  out(0, 1, 74, kFormatNumber, 0x20, 10, 5).vmcpName(51).hostOffset(0x04F6), /* 93 */
  out(0, 1, 75, kFormatNumber, 0x20, 10, 6).vmcpName(52).hostOffset(0x04F8), /* 94 */
  out(0, 1, 152, kFormatNumber, 0x20, 10, 7).vmcpName(58).hostOffset(0x0506), /* 95 */
  out(0, 1, 153, kFormatNumber, 0x20, 10, 8).vmcpName(59).hostOffset(0x0508), /* 96 */
  out(0, 2, 132, kFormatQpFlag, 0x20, 10, 0).vmcpName(6).hostOffset(0x04F0).hostMask(0x0040), /* 97 */
  out(0, 2, 134, kFormatQpFlag, 0x20, 10, 1).vmcpName(14).hostOffset(0x04F0).hostMask(0x4000), /* 98 */
  out(0, 2, 136, kFormatQpFlag, 0x20, 10, 2).vmcpName(8).hostOffset(0x04F0).hostMask(0x0100), /* 99 */
  out(0, 2, 138, kFormatQpFlag, 0x20, 10, 3).vmcpName(10).hostOffset(0x04F0).hostMask(0x0400), /* 100 */
  out(0, 2, 140, kFormatQpFlag, 0x20, 10, 4).vmcpName(12).hostOffset(0x04F0).hostMask(0x1000), /* 101 */
  out(0, 2, 142, kFormatQpFlag, 0x20, 10, 5).vmcpName(47).hostOffset(0x04F0).hostMask(0x0001), /* 102 */
  out(0, 2, 144, kFormatQpFlag, 0x20, 10, 6).vmcpName(48).hostOffset(0x04F0).hostMask(0x0002), /* 103 */
  out(0, 2, 146, kFormatQpFlag, 0x20, 10, 7).vmcpName(49).hostOffset(0x04F0).hostMask(0x2000), /* 104 */
  out(119, 2, 50, kFormatQpFlag, 0x20, 10, 0).vmcpName(2).hostOffset(0x04F0).hostMask(0x0004), /* 105 AUTOPILOT_VERTICAL_HOLD */
  out(123, 2, 52, kFormatQpFlag, 0x20, 10, 1).vmcpName(11).hostOffset(0x04F0).hostMask(0x0800), /* 106 AUTOPILOT_AUTO_THROTTLE_ARM */
  out(107, 1, 15, kFormatDirection, 0x20, 10, 2).vmcpName(17).hostOffset(0x04E2), /* 107 AUTOPILOT_HEADING_LOCK_DIR */
  out(109, 1, 16, kFormatRawNumber, 0x22, 10, 3).vmcpName(18).hostOffset(0x04E4).hostMul(100), /* 108 AUTOPILOT_ALTITUDE_LOCK_VAR */
  out(116, 1, 17, kFormatNumber, 0x20, 10, 4).limit(999).vmcpName(16).hostOffset(0x04E0), /* 109 AUTOPILOT_AIRSPEED_HOLD_VAR */
  out(118, 1, 18, kFormatNumber, 0x20, 10, 5).factor(100).limit(999).vmcpName(20).hostOffset(0x04E8), /* 110 AUTOPILOT_MACH_HOLD_VAR */
  out(120, 1, 19, kFormatSignedNumber, 0x20, 10, 6).vmcpName(19).hostOffset(0x04E6), /* 111 AUTOPILOT_VERTICAL_HOLD_VAR */
  out(71, 1, 32, kFormatLatitude, 0x8, 10, 7), /* 112 PLANE_LATITUDE */
  out(72, 1, 33, kFormatLongitude, 0x8, 10, 8), /* 113 PLANE_LONGITUDE */
  out(86, 1, 34, kFormatDirection, 0x8, 10, 9), /* 114 PLANE_HEADING_DEGREES_TRUE */
  out(348, 1, 26, kFormatBarometricPressure, 0x40, 10, 0).divisor(16), /* 115 BAROMETRIC_PRESSURE */
  out(863, 1, 31, kFormatPressureAltitude, 0x2, 10, 1), /* 116 PRESSURE_ALTITUDE */
  out(2, 1, 38, kFormatRawNumber, 0x8, 10, 2).factor(3.28084).divisor(256), /* 117 GROUND_ALTITUDE */
  out(866, 1, 90, kFormatAltitudeAboveGround, 0xC, 10, 5).factor(3.28084), /* 118 ALTITUDE_ABOVE_GROUND */
  out(318, 1, 39, kFormatRawNumber, 0x10, 10, 3), /* 119 ELEVATOR_TRIM_POS */
  out(323, 2, 96, kFormatQpLever, 0x4, 10, 4), /* 120 PARKING_BRAKE_POS */
  out(0, 2, 150, kFormatQpFlag, 0x21, 10, 0).vmcpName(30).hostOffset(0x04FE).hostMask(0x0001), /* 121 */
  out(0, 2, 152, kFormatQpFlag, 0x21, 10, 1).vmcpName(31).hostOffset(0x04FE).hostMask(0x0002), /* 122 */
  out(0, 2, 154, kFormatQpFlag, 0x21, 10, 2).vmcpName(32).hostOffset(0x04FE).hostMask(0x0004), /* 123 */
  out(0, 2, 156, kFormatQpFlag, 0x21, 10, 3).vmcpName(33).hostOffset(0x04FE).hostMask(0x0008), /* 124 */
  out(0, 2, 158, kFormatQpFlag, 0x21, 10, 4).vmcpName(34).hostOffset(0x04FE).hostMask(0x0010), /* 125 */
  out(0, 2, 160, kFormatQpFlag, 0x21, 10, 5).vmcpName(35).hostOffset(0x04FE).hostMask(0x0020), /* 126 */
  out(0, 2, 162, kFormatQpFlag, 0x21, 10, 6).vmcpName(36).hostOffset(0x04FE).hostMask(0x0040), /* 127 */
  out(0, 2, 164, kFormatQpFlag, 0x21, 10, 7).vmcpName(37).hostOffset(0x04FE).hostMask(0x0080), /* 128 */
  out(0, 2, 166, kFormatQpFlag, 0x21, 10, 8).vmcpName(38).hostOffset(0x04FE).hostMask(0x0100), /* 129 */
  out(0, 2, 168, kFormatQpFlag, 0x21, 10, 9).vmcpName(39).hostOffset(0x04FE).hostMask(0x0200), /* 130 */
  out(0, 2, 170, kFormatQpFlag, 0x21, 10, 0).vmcpName(40).hostOffset(0x04FE).hostMask(0x0400), /* 131 */
  out(0, 2, 172, kFormatQpFlag, 0x21, 10, 1).vmcpName(41).hostOffset(0x04FE).hostMask(0x0800), /* 132 */
  out(0, 2, 174, kFormatQpFlag, 0x21, 10, 2).vmcpName(42).hostOffset(0x04FE).hostMask(0x1000), /* 133 */
  out(0, 2, 176, kFormatQpFlag, 0x21, 10, 3).vmcpName(43).hostOffset(0x04FE).hostMask(0x2000), /* 134 */
  out(0, 2, 178, kFormatQpFlag, 0x21, 10, 4).vmcpName(44).hostOffset(0x04FE).hostMask(0x4000), /* 135 */
  out(0, 2, 180, kFormatQpFlag, 0x21, 10, 5).vmcpName(45).hostOffset(0x04FE).hostMask(0x8000), /* 136 */
  out(0, 2, 182, kFormatQpFlag, 0x21, 10, 6).vmcpName(53).hostOffset(0x052C).hostMask(0x0001), /* 137 */
  out(0, 2, 184, kFormatQpFlag, 0x21, 10, 7).vmcpName(54).hostOffset(0x052C).hostMask(0x0002), /* 138 */
  out(0, 2, 186, kFormatQpFlag, 0x21, 10, 8).vmcpName(55).hostOffset(0x052C).hostMask(0x0004), /* 139 */
  out(0, 2, 188, kFormatQpFlag, 0x21, 10, 9).vmcpName(56).hostOffset(0x052C).hostMask(0x0008), /* 140 */
  out(351, 1, 68, kFormatSignedNumber, 0x40000000, 20, 19).divisor(6.38), /* 141 G_FORCE */
  out(341, 1, 23, kFormatSignedNumber, 0x40, 20, 0), /* 142 AMBIENT_TEMP_DEGREES_C */
  out(342, 1, 25, kFormatNumber, 0x40, 20, 1).divisor(16), /* 143 AMBIENT_PRES_MBAR */
  out(343, 1, 35, kFormatNumber, 0x48, 20, 2).factor(-2).limit(999), /* 144 AMBIENT_WIND_VEL */
  out(344, 1, 36, kFormatDirection, 0x48, 20, 3), /* 145 AMBIENT_WIND_DIR */
  out(350, 1, 24, kFormatSignedNumber, 0x44, 20, 4).factor(256), /* 146 TOTAL_AIR_TEMP */
  out(303, 1, 20, kFormatNumber, 0x204, 20, 5), /* 147 FUEL_QUANTITY_RIGHT */
  out(304, 1, 21, kFormatNumber, 0x204, 20, 6), /* 148 FUEL_QUANTITY_LEFT */
  out(305, 1, 22, kFormatNumber, 0x204, 20, 7), /* 149 FUEL_QUANTITY_CENTER */
  out(877, 1, 93, kFormatFuelCenter, 0x200, 20, 6), /* 150 FUEL_TANK_CENTER_PERCENT */
  out(875, 1, 91, kFormatFuelLeft, 0x200, 20, 7), /* 151 FUEL_TANK_LEFT_PERCENT */
  out(876, 1, 95, kFormatFuelRight, 0x200, 20, 10), /* 152 FUEL_TANK_RIGHT_PERCENT */
  out(878, 1, 92, kFormatFuelLeftCenter, 0x200, 20, 13), /* 153 FUEL_TANK_LEFTCEN_PERCENT */
  out(879, 1, 94, kFormatFuelRightCenter, 0x200, 20, 14), /* 154 FUEL_TANK_RIGHTCEN_PERCENT */
  out(349, 1, 79, kFormatRawNumber, 0x10, 20, 8), /* 155 ANGLE_OF_ATTACK_INDICATOR */
  out(270, 1, 85, kFormatNumber, 0x80, 20, 9).factor(800).divisor(32768), /* 156 OIL_QUANTITY_TOTAL */
  out(352, 1, 86, kFormatNumber, 0x80, 20, 10).factor(100).divisor(65536), /* 157 CHARGING_AMPS */
  out(353, 1, 87, kFormatNumber, 0x80, 20, 11).factor(100), /* 158 SUCTION_PRESSURE */
  out(136, 1, 100, kFormatNumber, 0x1000, 20, 12).factor(100).divisor(16384).substituteOffset(0x0896), /* 159 ENGINE1_N1_RPM */
  out(135, 1, -1, kFormatNumber, 0x0, 20, 17).substituteOffset(0x0898), /* 160 ENGINE1_N2_RPM */
  out(867, 1, 100, kFormatEngineRpm, 0x10000, 20, 17), /* 161 ENGINE1_RPM */
  out(135, 1, 101, kFormatNumber, 0x1000, 20, 14).factor(100).divisor(16384).substituteOffset(0x0898), /* 162 ENGINE1_N2_RPM */
  out(146, 1, 101, kFormatNumber, 0x10000, 20, 15), /* 163 ENGINE1_CHT */
  out(138, 1, 102, kFormatNumber, 0x1000, 20, 16).vmcpName(kNoVmcpName).hostOffset(0x006C).hostMask(0x0060), /* 164 ENGINE1_FF_PPH */
  out(137, 1, 102, kFormatNumber, 0x10000, 20, 19), /* 165 ENGINE1_FF_GPH */
  out(142, 1, 103, kFormatNumber, 0x1000, 20, 18).factor(640).divisor(65536).vmcpName(kNoVmcpName).hostOffset(0x006C).hostMul(100).hostMask(0x0030), /* 166 ENGINE1_PRESSURE_RATIO */
  out(152, 1, 103, kFormatNumber, 0x10000, 20, 13).factor(6400).divisor(65536), /* 167 ENGINE1_MANIFOLD_PRESSURE */
  out(144, 1, 104, kFormatNumber, 0x11000, 20, 0).factor(860).divisor(16384).vmcpName(kNoVmcpName).hostOffset(0x006C).hostMul(5).hostMask(0x006C), /* 168 ENGINE1_EGT */
  out(148, 1, 105, kFormatNumber, 0x11000, 20, 1).factor(5500).divisor(16384), /* 169 ENGINE1_OIL_PRESSURE */
  out(149, 1, 106, kFormatNumber, 0x11000, 20, 2).factor(100).divisor(16384), /* 170 ENGINE1_OIL_QUANTITY */
  out(171, 1, 114, kFormatNumber, 0x2000, 20, 3).factor(100).divisor(16384).substituteOffset(0x092E), /* 171 ENGINE2_N1_RPM */
  out(170, 1, -1, kFormatNumber, 0x0, 20, 8).substituteOffset(0x0930), /* 172 ENGINE2_N2_RPM */
  out(868, 1, 114, kFormatEngineRpm, 0x20000, 20, 8), /* 173 ENGINE2_RPM */
  out(170, 1, 115, kFormatNumber, 0x2000, 20, 5).factor(100).divisor(16384).substituteOffset(0x0930), /* 174 ENGINE2_N2_RPM */
  out(181, 1, 115, kFormatNumber, 0x20000, 20, 6), /* 175 ENGINE2_CHT */
  out(173, 1, 116, kFormatNumber, 0x2000, 20, 7).vmcpName(kNoVmcpName).hostOffset(0x0070).hostMask(0x0060), /* 176 ENGINE2_FF_PPH */
  out(172, 1, 116, kFormatNumber, 0x20000, 20, 10), /* 177 ENGINE2_FF_GPH */
  out(177, 1, 117, kFormatNumber, 0x2000, 20, 9).factor(640).divisor(65536).vmcpName(kNoVmcpName).hostOffset(0x0070).hostMul(100).hostMask(0x0030), /* 178 ENGINE2_PRESSURE_RATIO */
  out(187, 1, 117, kFormatNumber, 0x20000, 20, 4).factor(6400).divisor(65536), /* 179 ENGINE2_MANIFOLD_PRESSURE */
  out(179, 1, 118, kFormatNumber, 0x22000, 20, 11).factor(860).divisor(16384).vmcpName(kNoVmcpName).hostOffset(0x0070).hostMul(5).hostMask(0x006C), /* 180 ENGINE2_EGT */
  out(183, 1, 119, kFormatNumber, 0x22000, 20, 12).factor(5500).divisor(16384), /* 181 ENGINE2_OIL_PRESSURE */
  out(184, 1, 120, kFormatNumber, 0x22000, 20, 13).factor(100).divisor(16384), /* 182 ENGINE2_OIL_QUANTITY */
  out(206, 1, 107, kFormatNumber, 0x4000, 20, 14).factor(100).divisor(16384).substituteOffset(0x09C6), /* 183 ENGINE3_N1_RPM */
  out(205, 1, -1, kFormatNumber, 0x0, 20, 19).substituteOffset(0x09C8), /* 184 ENGINE3_N2_RPM */
  out(869, 1, 107, kFormatEngineRpm, 0x40000, 20, 19), /* 185 ENGINE3_RPM */
  out(205, 1, 108, kFormatNumber, 0x4000, 20, 16).factor(100).divisor(16384).substituteOffset(0x09C8), /* 186 ENGINE3_N2_RPM */
  out(216, 1, 108, kFormatNumber, 0x40000, 20, 17), /* 187 ENGINE3_CHT */
  out(208, 1, 109, kFormatNumber, 0x4000, 20, 18).vmcpName(kNoVmcpName).hostOffset(0x0074).hostMask(0x0060), /* 188 ENGINE3_FF_PPH */
  out(207, 1, 109, kFormatNumber, 0x40000, 20, 1), /* 189 ENGINE3_FF_GPH */
  out(212, 1, 110, kFormatNumber, 0x4000, 20, 0).factor(640).divisor(65536).vmcpName(kNoVmcpName).hostOffset(0x0074).hostMul(100).hostMask(0x0030), /* 190 ENGINE3_PRESSURE_RATIO */
  out(222, 1, 110, kFormatNumber, 0x40000, 20, 15).factor(6400).divisor(65536), /* 191 ENGINE3_MANIFOLD_PRESSURE */
  out(214, 1, 111, kFormatNumber, 0x44000, 20, 2).factor(860).divisor(16384).vmcpName(kNoVmcpName).hostOffset(0x0074).hostMul(5).hostMask(0x006C), /* 192 ENGINE3_EGT */
  out(218, 1, 112, kFormatNumber, 0x44000, 20, 3).factor(5500).divisor(16384), /* 193 ENGINE3_OIL_PRESSURE */
  out(219, 1, 113, kFormatNumber, 0x44000, 20, 4).factor(100).divisor(16384), /* 194 ENGINE3_OIL_QUANTITY */
  out(241, 1, 121, kFormatNumber, 0x8000, 20, 5).factor(100).divisor(16384).substituteOffset(0x0A5E), /* 195 ENGINE4_N1_RPM */
  out(240, 1, -1, kFormatNumber, 0x0, 20, 10).substituteOffset(0x0A60), /* 196 ENGINE4_N2_RPM */
  out(870, 1, 121, kFormatEngineRpm, 0x80000, 20, 10), /* 197 ENGINE4_RPM */
  out(240, 1, 122, kFormatNumber, 0x8000, 20, 7).factor(100).divisor(16384).substituteOffset(0x0A60), /* 198 ENGINE4_N2_RPM */
  out(251, 1, 122, kFormatNumber, 0x80000, 20, 8), /* 199 ENGINE4_CHT */
  out(243, 1, 123, kFormatNumber, 0x8000, 20, 9).vmcpName(kNoVmcpName).hostOffset(0x0078).hostMask(0x0060), /* 200 ENGINE4_FF_PPH */
  out(242, 1, 123, kFormatNumber, 0x80000, 20, 12), /* 201 ENGINE4_FF_GPH */
  out(247, 1, 124, kFormatNumber, 0x8000, 20, 11).factor(640).divisor(65536).vmcpName(kNoVmcpName).hostOffset(0x0078).hostMul(100).hostMask(0x0030), /* 202 ENGINE4_PRESSURE_RATIO */
  out(257, 1, 124, kFormatNumber, 0x80000, 20, 6).factor(6400).divisor(65536), /* 203 ENGINE4_MANIFOLD_PRESSURE */
  out(249, 1, 125, kFormatNumber, 0x88000, 20, 13).factor(860).divisor(16384).vmcpName(kNoVmcpName).hostOffset(0x0078).hostMul(5).hostMask(0x006C), /* 204 ENGINE4_EGT */
  out(253, 1, 126, kFormatNumber, 0x88000, 20, 14).factor(5500).divisor(16384), /* 205 ENGINE4_OIL_PRESSURE */
  out(254, 1, 127, kFormatNumber, 0x88000, 20, 15).factor(100).divisor(16384), /* 206 ENGINE4_OIL_QUANTITY */
  out(39, 1, 64, kFormatNumber, 0x40000000, 20, 3), /* 207 ADF_NEEDLE */
  out(40, 1, 65, kFormatNumber, 0x40000000, 20, 4).gate(-1), /* 208 VOR1_NEEDLE */
  out(41, 1, 66, kFormatNumber, 0x40000000, 20, 5), /* 209 VOR1_GS_NEEDLE */
  out(50, 1, 67, kFormatNumber, 0x40000000, 20, 6), /* 210 VOR2_NEEDLE */
  out(128, 1, 129, kFormatNumber, 0x40000000, 20, 7), /* 211 ENGINE1_THROTTLE_LEVER_POS */
  out(163, 1, 130, kFormatNumber, 0x40000000, 20, 8), /* 212 ENGINE2_THROTTLE_LEVER_POS */
  out(198, 1, 131, kFormatNumber, 0x40000000, 20, 9), /* 213 ENGINE3_THROTTLE_LEVER_POS */
  out(233, 1, 132, kFormatNumber, 0x40000000, 20, 10), /* 214 ENGINE4_THROTTLE_LEVER_POS */
  out(129, 1, 133, kFormatNumber, 0x40000000, 20, 11), /* 215 ENGINE1_PROPELLER_LEVER_POS */
  out(164, 1, 134, kFormatNumber, 0x40000000, 20, 12), /* 216 ENGINE2_PROPELLER_LEVER_POS */
  out(199, 1, 135, kFormatNumber, 0x40000000, 20, 13), /* 217 ENGINE3_PROPELLER_LEVER_POS */
  out(234, 1, 136, kFormatNumber, 0x40000000, 20, 14), /* 218 ENGINE4_PROPELLER_LEVER_POS */
  out(130, 1, 137, kFormatNumber, 0x40000000, 20, 15), /* 219 ENGINE1_MIXTURE_LEVER_POS */
  out(165, 1, 138, kFormatNumber, 0x40000000, 20, 16), /* 220 ENGINE2_MIXTURE_LEVER_POS */
  out(200, 1, 139, kFormatNumber, 0x40000000, 20, 17), /* 221 ENGINE3_MIXTURE_LEVER_POS */
  out(235, 1, 140, kFormatNumber, 0x40000000, 20, 18), /* 222 ENGINE4_MIXTURE_LEVER_POS */
  out(132, 1, 141, kFormatNumber, 0x40000000, 20, 19), /* 223 ENGINE1_STARTER_SWITCH_POS */
  out(167, 1, 142, kFormatNumber, 0x40000000, 20, 1), /* 224 ENGINE2_STARTER_SWITCH_POS */
  out(202, 1, 143, kFormatNumber, 0x40000000, 20, 2), /* 225 ENGINE3_STARTER_SWITCH_POS */
  out(237, 1, 144, kFormatNumber, 0x40000000, 20, 3), /* 226 ENGINE4_STARTER_SWITCH_POS */
  out(329, 1, 145, kFormatRawNumber, 0x40000000, 20, 1), /* 227 FLAPS_POS_LEFT */
  out(330, 1, 146, kFormatRawNumber, 0x40000000, 20, 2), /* 228 FLAPS_POS_RIGHT */
  out(313, 1, 147, kFormatRawNumber, 0x40000000, 20, 3), /* 229 AILERON_POS */
  out(316, 1, 148, kFormatRawNumber, 0x40000000, 20, 4), /* 230 RUDDER_POS */
  out(317, 1, 149, kFormatRawNumber, 0x40000000, 20, 5), /* 231 ELEVATOR_POS */
  out(785, 1, 150, kFormatRawNumber, 0x40000000, 20, 6), /* 232 AILERON_TRIM */
  out(787, 1, 151, kFormatRawNumber, 0x40000000, 20, 7), /* 233 RUDDER_TRIM */
  out(6, 1, 78, kFormatHourMinute, 0x8, 30, 0), /* 234 ZULU_HOUR */
  out(7, -1, 78, kFormatNone, 0x8, 30, 0), /* 235 ZULU_MINUTE */
  out(147, 1, 107, kFormatNumber, 0x500000, 30, 1).factor(140).divisor(16384), /* 236 ENGINE1_OIL_TEMPERATURE */
  out(157, 1, 108, kFormatNumber, 0x500000, 30, 2).divisor(16384), /* 237 ENGINE1_FUEL_PRESSURE */
  out(158, 1, 109, kFormatNumber, 0x500000, 30, 3).divisor(16384), /* 238 ENGINE1_ELECTRICAL_LOAD */
  out(155, 1, 110, kFormatNumber, 0x100000, 30, 4).divisor(16384), /* 239 ENGINE1_TURBINE_TEMPERATURE */
  out(156, 1, 110, kFormatNumber, 0x400000, 30, 5).factor(100).divisor(16384), /* 240 ENGINE1_TORQUE_PERCENT */
  out(150, 1, 111, kFormatNumber, 0x100000, 30, 6).factor(400).divisor(16384), /* 241 ENGINE1_HYDRAULIC_PRESSURE */
  out(161, 1, 111, kFormatNumber, 0x400000, 30, 7).factor(16384).divisor(100), /* 242 ENGINE1_ROTOR_RPM */
  out(151, 1, 112, kFormatNumber, 0x100000, 30, 8).factor(100).divisor(16384), /* 243 ENGINE1_HYDRAULIC_QUANTITY */
  out(140, 1, 112, kFormatNumber, 0x400000, 30, 9), /* 244 ENGINE1_TORQUE */
  out(153, 1, 113, kFormatNumber, 0x500000, 30, 10).vmcpName(kNoVmcpName).hostOffset(0x006C).hostMul(16384).hostDiv(5).hostMask(0x0084), /* 245 ENGINE1_ENGINE_VIBRATION */
  out(182, 1, 121, kFormatNumber, 0xA00000, 30, 11).factor(140).divisor(16384), /* 246 ENGINE2_OIL_TEMPERATURE */
  out(192, 1, 122, kFormatNumber, 0xA00000, 30, 12).divisor(16384), /* 247 ENGINE2_FUEL_PRESSURE */
  out(193, 1, 123, kFormatNumber, 0xA00000, 30, 13).divisor(16384), /* 248 ENGINE2_ELECTRICAL_LOAD */
  out(190, 1, 124, kFormatNumber, 0x200000, 30, 14).divisor(16384), /* 249 ENGINE2_TURBINE_TEMPERATURE */
  out(191, 1, 124, kFormatNumber, 0x800000, 30, 15).factor(100).divisor(16384), /* 250 ENGINE2_TORQUE_PERCENT */
  out(185, 1, 125, kFormatNumber, 0x200000, 30, 16).factor(400).divisor(16384), /* 251 ENGINE2_HYDRAULIC_PRESSURE */
  out(196, 1, 125, kFormatNumber, 0x800000, 30, 17).factor(16384).divisor(100), /* 252 ENGINE2_ROTOR_RPM */
  out(186, 1, 126, kFormatNumber, 0x200000, 30, 18).factor(100).divisor(16384), /* 253 ENGINE2_HYDRAULIC_QUANTITY */
  out(175, 1, 126, kFormatNumber, 0x800000, 30, 19), /* 254 ENGINE2_TORQUE */
  out(188, 1, 127, kFormatNumber, 0xA00000, 30, 20).vmcpName(kNoVmcpName).hostOffset(0x0070).hostMul(16384).hostDiv(5).hostMask(0x0084), /* 255 ENGINE2_ENGINE_VIBRATION */
  out(133, 2, 72, kFormatQpFlag, 0x10000, 30, 21), /* 256 ENGINE1_MAGNETO_LEFT */
  out(134, 2, 74, kFormatQpFlag, 0x10000, 30, 22), /* 257 ENGINE1_MAGNETO_RIGHT */
  out(141, 2, 76, kFormatQpFlag, 0x11000, 30, 23), /* 258 ENGINE1_ANTI_ICE_SWITCH */
  out(168, 2, 78, kFormatQpFlag, 0x20000, 30, 24), /* 259 ENGINE2_MAGNETO_LEFT */
  out(169, 2, 80, kFormatQpFlag, 0x20000, 30, 25), /* 260 ENGINE2_MAGNETO_RIGHT */
  out(176, 2, 82, kFormatQpFlag, 0x22000, 30, 26), /* 261 ENGINE2_ANTI_ICE_SWITCH */
  out(203, 2, 84, kFormatQpFlag, 0x40000, 30, 27), /* 262 ENGINE3_MAGNETO_LEFT */
  out(204, 2, 86, kFormatQpFlag, 0x40000, 30, 28), /* 263 ENGINE3_MAGNETO_RIGHT */
  out(211, 2, 88, kFormatQpFlag, 0x44000, 30, 29), /* 264 ENGINE3_ANTI_ICE_SWITCH */
  out(238, 2, 90, kFormatQpFlag, 0x80000, 30, 0), /* 265 ENGINE4_MAGNETO_LEFT */
  out(239, 2, 92, kFormatQpFlag, 0x80000, 30, 1), /* 266 ENGINE4_MAGNETO_RIGHT */
  out(246, 2, 94, kFormatQpFlag, 0x88000, 30, 2), /* 267 ENGINE4_ANTI_ICE_SWITCH */
  out(10, 2, 58, kFormatQpFlag, 0x80, 30, 3), /* 268 PANEL_LIGHTS */
  out(11, 2, 60, kFormatQpFlag, 0x80, 30, 4), /* 269 STROBE_LIGHTS */
  out(13, 2, 64, kFormatQpFlag, 0x80, 30, 6), /* 270 PITOT_HEAT */
  out(14, 2, 66, kFormatQpFlag, 0x80, 30, 7), /* 271 LANDING_LIGHTS */
  out(30, 2, 68, kFormatQpFlag, 0x80, 30, 8), /* 272 DME1_DISPLAY_TYPE */
  out(34, 2, 70, kFormatQpFlag, 0x80, 30, 9), /* 273 DME2_DISPLAY_TYPE */
  out(131, 2, 234, kFormatQpFlag, 0x11000, 30, 28), /* 274 ENGINE1_COMBUSTION */
  out(166, 2, 236, kFormatQpFlag, 0x22000, 30, 29), /* 275 ENGINE2_COMBUSTION */
  out(201, 2, 238, kFormatQpFlag, 0x44000, 30, 0), /* 276 ENGINE3_COMBUSTION */
  out(236, 2, 240, kFormatQpFlag, 0x88000, 30, 1), /* 277 ENGINE4_COMBUSTION */
  out(59, 1, 42, kFormatDirection, 0x400, 30, 11), /* 278 VOR2_BEARING_DEGREES */
  out(21, 2, 242, kFormatQpFlag, 0x400, 30, 13), /* 279 ADF_MORSE_IDENT */
  out(26, 2, 244, kFormatQpFlag, 0x400, 30, 15), /* 280 NAV1_MORSE_IDENT */
  out(29, 2, 246, kFormatQpFlag, 0x400, 30, 16), /* 281 NAV2_MORSE_IDENT */
  out(33, 2, 248, kFormatQpFlag, 0x400, 30, 17), /* 282 DME1_MORSE_IDENT */
  out(37, 2, 250, kFormatQpFlag, 0x400, 30, 18), /* 283 DME2_MORSE_IDENT */
  out(42, 1, 45, kFormatFlagWord, 0x400, 30, 22), /* 284 VOR1_BACK_COURSE_FLAGS */
  out(43, 1, 46, kFormatWord, 0x400, 30, 23), /* 285 VOR1_TF_FLAG */
  out(51, 1, 48, kFormatFlagWord, 0x400, 30, 26), /* 286 VOR2_BACK_COURSE_FLAGS */
  out(52, 1, 49, kFormatWord, 0x400, 30, 27), /* 287 VOR2_TF_FLAG */
  out(54, 1, 50, kFormatNumber, 0x400, 30, 28), /* 288 VOR2_OBI */
  out(62, 1, 51, kFormatRawNumber, 0x80, 30, 29), /* 289 AIRSPEED_TRUE_CALIBRATE */
  out(63, 1, 52, kFormatNumber, 0x80, 30, 0).divisor(128), /* 290 BARBER_POLE_ASPD */
  out(66, 1, 53, kFormatNumber, 0x100, 30, 1).factor(10).divisor(2048).limit(999), /* 291 MACH_MAX_OPERATE */
  out(69, 1, 54, kFormatNumber, 0x80, 30, 2), /* 292 TURN_COORDINATOR_BALL_POS */
  out(75, 1, 55, kFormatNumber, 0x80, 30, 3), /* 293 KOHLSMAN_SETTING_MB */
  out(76, 1, 76, kFormatNumber, 0x80, 30, 3).factor(100), /* 294 KOHLSMAN_SETTING_HG */
  out(78, 1, 56, kFormatSignedAngle, 0x80, 30, 4), /* 295 ATTITUDE_INDICATOR_PITCH_DEGREES */
  out(80, 1, 57, kFormatSignedAngle, 0x80, 30, 5), /* 296 ATTITUDE_INDICATOR_BANK_DEGREES */
  out(82, 1, 58, kFormatRawNumber, 0x8, 30, 6).factor(100), /* 297 MAGNETIC_VAR */
  out(83, 1, 59, kFormatDirection, 0x80, 30, 7), /* 298 WHISKEY_COMPASS_DEGREES */
  out(84, 1, 60, kFormatDirection, 0x80, 30, 8), /* 299 PLANE_HEADING_DEGREES_GYRO */
  out(19, 1, 61, kFormatIdentity, 0x408, 30, 9), /* 300 ADF_IDENTITY */
  out(47, 1, 62, kFormatIdentity, 0x408, 30, 10), /* 301 VOR1_IDENTITY */
  out(56, 1, 63, kFormatIdentity, 0x408, 30, 11), /* 302 VOR2_IDENTITY */
  out(307, 1, 83, kFormatWord, 0x200, 30, 15), /* 303 FUEL_TANK_SELECTOR */
  out(308, 1, 84, kFormatWord, 0x200, 30, 16), /* 304 CROSS_FEED_SELECTOR */
  out(336, 1, 77, kFormatNumber, 0x40000000, 30, 27), /* 305 SIM_SPEED */
  out(0, 4, 0, kFormatNone, 0x4000000, 30, 1).vmcpName(1).hostOffset(0x04F0), /* 306 */
  out(0, 4, 0, kFormatNone, 0x4000000, 30, 2).vmcpName(46).hostOffset(0x04FE), /* 307 */
  out(0, 4, 0, kFormatNone, 0x4000000, 30, 3).vmcpName(57).hostOffset(0x052C), /* 308 */
  out(0, 4, 0, kFormatNone, 0x4000000, 30, 12).vmcpName(29).hostOffset(0x0504), /* 309 */
  out(0, 4, 0, kFormatNone, 0x4000000, 30, 11).vmcpName(28).hostOffset(0x0500), /* 310 */
  logRow(267, 1), /* 311 NUMBER_OF_ENGINES */
  logRow(95, 2), /* 312 AIRCRAFT_PROP_TYPE_AVAILABLE */
  logRow(125, 7), /* 313 ENGINE_RPM_HOLD */
  logRow(48, 8), /* 314 VOR1_MAG_VAR */
  logRow(46, 9), /* 315 VOR1_CODE */
  logRow(57, 10), /* 316 VOR2_MAG_VAR */
  logRow(55, 11), /* 317 VOR2_CODE */
  logRow(139, 12), /* 318 ENGINE1_FF_PPH_SSL */
  logRow(174, 13), /* 319 ENGINE2_FF_PPH_SSL */
  logRow(209, 14), /* 320 ENGINE3_FF_PPH_SSL */
  logRow(244, 15), /* 321 ENGINE4_FF_PPH_SSL */
  logRow(143, 16), /* 322 ENGINE1_PRESSURE_BUG_POS */
  logRow(178, 16), /* 323 ENGINE2_PRESSURE_BUG_POS */
  logRow(213, 16), /* 324 ENGINE3_PRESSURE_BUG_POS */
  logRow(248, 16), /* 325 ENGINE4_PRESSURE_BUG_POS */
  logRow(145, 18), /* 326 ENGINE1_EGT_BUG_POS */
  logRow(180, 17), /* 327 ENGINE2_EGT_BUG_POS */
  logRow(215, 18), /* 328 ENGINE3_EGT_BUG_POS */
  logRow(250, 19), /* 329 ENGINE4_EGT_BUG_POS */
  logRow(153, 20), /* 330 ENGINE1_ENGINE_VIBRATION */
  logRow(188, 20), /* 331 ENGINE2_ENGINE_VIBRATION */
  logRow(223, 20), /* 332 ENGINE3_ENGINE_VIBRATION */
  logRow(258, 21), /* 333 ENGINE4_ENGINE_VIBRATION */
  logRow(159, 22), /* 334 ENGINE1_TRANSMISSION_PRESSURE */
  logRow(194, 23), /* 335 ENGINE2_TRANSMISSION_PRESSURE */
  logRow(229, 24), /* 336 ENGINE3_TRANSMISSION_PRESSURE */
  logRow(264, 25), /* 337 ENGINE4_TRANSMISSION_PRESSURE */
  logRow(160, 26), /* 338 ENGINE1_TRANSMISSION_TEMPERATURE */
  logRow(195, 27), /* 339 ENGINE2_TRANSMISSION_TEMPERATURE */
  logRow(230, 28), /* 340 ENGINE3_TRANSMISSION_TEMPERATURE */
  logRow(265, 29), /* 341 ENGINE4_TRANSMISSION_TEMPERATURE */
  logRow(306, 1), /* 342 FUEL_WEGHT_PER_GALLON */
  logRow(268, 2), /* 343 PROP_ADVANCE_SELECTION */
  logRow(269, 3), /* 344 THROTTLE_LOWER_LIMIT */
  logRow(271, 4), /* 345 SYSTEMS_AVAILABLE */
  logRow(272, 5), /* 346 INSTRUMENTS_AVAILABLE */
  logRow(309, 6), /* 347 YOKE_POS_Y */
  logRow(310, 7), /* 348 YOKE_IND_Y */
  logRow(311, 8), /* 349 YOKE_POS_X */
  logRow(312, 9), /* 350 YOKE_IND_X */
  logRow(314, 11), /* 351 RUDDER_PEDAL_POS */
  logRow(315, 12), /* 352 RUDDER_PEDAL_IND */
  logRow(319, 15), /* 353 ELEVATOR_TRIM_IND */
  logRow(320, 16), /* 354 BRAKES_LEFT_POS */
  logRow(321, 17), /* 355 BRAKES_RIGHT_POS */
  logRow(322, 18), /* 356 BRAKE_IND */
  logRow(325, 19), /* 357 SPOILERS_HANDLE_POS */
  logRow(326, 20), /* 358 SPOILERS_POS_LEFT */
  logRow(327, 21), /* 359 SPOILERS_POS_RIGHT */
  logRow(328, 22), /* 360 FLAPS_HANDLE_POS */
  logRow(331, 25), /* 361 GEAR_HANDLE_POS */
  logRow(335, 26), /* 362 DISPLAY_UNITS */
  logRow(337, 28), /* 363 ZOOM_FACTOR */
  logRow(338, 29), /* 364 REALISM_SENSE */
  logRow(339, 1), /* 365 REALISM_SYSTEMS */
  logRow(340, 2), /* 366 RELIABILITY_SENSE */
  logRow(345, 3), /* 367 AMBIENT_WINDE */
  logRow(346, 4), /* 368 AMBIENT_WINDN */
  logRow(347, 5), /* 369 AMBIENT_WINDA */
  logRow(70, 11), /* 370 DELTA_HEADING_RATE */
  logRow(85, 13), /* 371 GYRO_DRIFT_ERROR */
  logRow(126, 14), /* 372 ENGINE_CONTROL_SELECT */
  logRow(127, 15), /* 373 ENGINE1 */
  logRow(162, 16), /* 374 ENGINE2 */
  logRow(197, 17), /* 375 ENGINE3 */
  logRow(232, 18), /* 376 ENGINE4 */
  logRow(273, 19), /* 377 PP_ADF */
  logRow(274, 20), /* 378 PP_AIR */
  logRow(275, 21), /* 379 PP_ALTIM */
  logRow(276, 22), /* 380 PP_ATTITUDE */
  logRow(277, 23), /* 381 PP_COM */
  logRow(278, 24), /* 382 PP_COMPASS */
  logRow(279, 25), /* 383 PP_ELECT */
  logRow(280, 26), /* 384 PP_ENGINE */
  logRow(281, 27), /* 385 PP_FUEL_IND */
  logRow(282, 28), /* 386 PP_HEADING */
  logRow(283, 29), /* 387 PP_VERT_VEL */
  logRow(284, 1), /* 388 PP_XPNDR */
  logRow(285, 2), /* 389 PP_NAV */
  logRow(286, 3), /* 390 PP_PITOT */
  logRow(287, 4), /* 391 PP_TURN_COORD */
  logRow(288, 5), /* 392 PP_VACUUM */
  logRow(3, 13), /* 393 CLOCK_HOUR */
  logRow(4, 14), /* 394 CLOCK_MINUTE */
  logRow(5, 15), /* 395 CLOCK_SECOND */
  logRow(8, 16), /* 396 ZULU_DAY */
  logRow(9, 17), /* 397 ZULU_YEAR */
  logRow(15, 18), /* 398 SMOKE_ENABLE */
  logRow(289, 6), /* 399 FUEL_TANK_CENTER_LEVEL */
  logRow(291, 7), /* 400 FUEL_TANK_LEFT_MAIN_LEVEL */
  logRow(293, 8), /* 401 FUEL_TANK_LEFT_AUX_LEVEL */
  logRow(295, 9), /* 402 FUEL_TANK_LEFT_TIP_LEVEL */
  logRow(297, 10), /* 403 FUEL_TANK_RIGHT_MAIN_LEVEL */
  logRow(299, 11), /* 404 FUEL_TANK_RIGHT_AUX_LEVEL */
  logRow(301, 12), /* 405 FUEL_TANK_RIGHT_TIP_LEVEL */
  logSmallRow(406), logSmallRow(407), logSmallRow(408), logSmallRow(409),
  TVX_ROWS10(logSmallRow, 410), TVX_ROWS10(logSmallRow, 420), TVX_ROWS10(logSmallRow, 430),
  TVX_ROWS10(logSmallRow, 440), TVX_ROWS10(logSmallRow, 450), TVX_ROWS10(logSmallRow, 460),
  TVX_ROWS10(logSmallRow, 470), TVX_ROWS10(logSmallRow, 480), TVX_ROWS10(logSmallRow, 490),
  TVX_ROWS100(logSmallRow, 500), TVX_ROWS100(logSmallRow, 600), TVX_ROWS100(logSmallRow, 700),
  TVX_ROWS10(logSmallRow, 800), TVX_ROWS10(logSmallRow, 810), TVX_ROWS10(logSmallRow, 820),
  logSmallRow(830), logSmallRow(831), logSmallRow(832), logSmallRow(833), logSmallRow(834),
  logSmallRow(835),
  out(788, 2, 98, kFormatQpFlag, 0x40000000, 10, 0), /* 836 PROPSYNC_ACTIVE */
  logSmallRow(837), logSmallRow(838), logSmallRow(839),
  TVX_ROWS10(logSmallRow, 840), TVX_ROWS10(logSmallRow, 850), TVX_ROWS10(logSmallRow, 860),
  TVX_ROWS10(logSmallRow, 870), TVX_ROWS10(logSmallRow, 880), TVX_ROWS10(logSmallRow, 890),
  TVX_ROWS10(logSmallRow, 900),
  out(0, kKindEnd, 0, kFormatNone, 0, 0, 0), /* 910 end */
};

namespace {

/* The generated rows must stand where their row numbers say. */
constexpr bool logSmallRowsInPlace() {
  // Walks the generated rows and compares each token with logSmallToken(row). Because that token
  // rises with the row, a run written at the wrong base fails here. For example,
  // TVX_ROWS10(logSmallRow, 840) placed where rows 830 .. 839 stand would give row 830 the token
  // of row 840.
  for (int row = kLogSmallFirstRow; row < kValueDefCount; row++) {
    // Row 836 is the hand-written PROPSYNC_ACTIVE output, which has its own static_assert.
    if (row == kPropSyncRow) continue;
    // Only the token is compared. For a row made by logSmallRow(), every other field follows from
    // that token.
    if (ValueDefTableOriginal[row].var.tokenId != logSmallToken(row)) return false;
  }
  return true;
}

/* Each shared slot is stored by exactly one row, and each computed value
** has exactly one row. */
constexpr int rowsStoring(uint32_t slot) {
  // Counts the rows whose sharedSlot equals slot; the comparison adds 0 or 1 to the count. Rows
  // from 0 to kValueDefCount - 1 are scanned, so the end row is not.
  int rows = 0;
  for (int row = 0; row < kValueDefCount; row++) rows += ValueDefTableOriginal[row].sharedSlot == slot;
  return rows;
}
// Counts the rows whose var.tokenId equals tokenId, with the end row left out as above.
constexpr int rowsOf(uint32_t tokenId) {
  int rows = 0;
  for (int row = 0; row < kValueDefCount; row++) rows += ValueDefTableOriginal[row].var.tokenId == tokenId;
  return rows;
}
// Every slot from 1 to kSharedSlots - 1 must be stored by exactly one row. A slot that no row
// stores, or that two rows store, fails the build. Slot 0 is not checked, since rows with no
// shared slot hold 0 there.
constexpr bool slotsStoredOnce() {
  // The cost is kSharedSlots times a full pass over the table, paid only during the static_assert.
  for (int slot = 1; slot < kSharedSlots; slot++) {
    if (rowsStoring(static_cast<uint32_t>(slot)) != 1) return false;
  }
  return true;
}
// Each entry of kComputedValues must have its token in exactly one row of the table. A missing row
// or a doubled row fails the build. Tokens outside the list may appear any number of times, as
// token 135 does in rows 160 and 162.
constexpr bool computedRowsOnce() {
  for (const ComputedValue& c : kComputedValues) {
    if (rowsOf(c.token) != 1) return false;
  }
  return true;
}

}  // namespace

// Row 405 must still be a kind 3 row. If a hand-written row were removed, every later row would
// move up one and the first generated row would land at 405 and trip this. If a row were added,
// the fixed array size would reject the extra initialiser.
static_assert(ValueDefTableOriginal[kLogSmallFirstRow - 1].kind == kKindLog, "95 kind 3 rows");
// The only output inside the generated block must stay at row 836, the row that logSmallToken()
// and logSmallRowsInPlace() treat specially.
static_assert(ValueDefTableOriginal[kPropSyncRow].var.tokenId == 788, "PROPSYNC_ACTIVE at 836");
// Every generated row must carry the token its row number gives, so each run of the block must
// start at its own base.
static_assert(logSmallRowsInPlace(), "kind 5 rows in place");
// Each shared slot is stored by exactly one row, so a computed value gets each of its inputs from
// exactly one place.
static_assert(slotsStoredOnce(), "one row stores each shared slot");
// Each computed value's token has exactly one row, neither none nor two.
static_assert(computedRowsOnce(), "one row for each computed value");
// The generated block must end on token 861 at row 909. With one row too few, the end row would
// move here and bring token 0. With one more token in hasOutputRow() this row would get 862, and
// with one fewer it would get 860.
static_assert(ValueDefTableOriginal[kValueDefCount - 1].var.tokenId == kLogSmallLastToken,
              "the last row is token 861");

// The list of row numbers for this table, written once as a macro of f: nine runs of a hundred (0
// .. 899), one run of ten (900 .. 909) and the end row 910, which makes 911 entries. It is
// expanded twice below, once to check it and once to fill the working copy, so the check covers
// exactly the list that builds the copy.
#define VALUE_DEF_ROWS(f) \
  TVX_ROWS100(f, 0), TVX_ROWS100(f, 100), TVX_ROWS100(f, 200), TVX_ROWS100(f, 300), \
      TVX_ROWS100(f, 400), TVX_ROWS100(f, 500), TVX_ROWS100(f, 600), TVX_ROWS100(f, 700), \
      TVX_ROWS100(f, 800), TVX_ROWS10(f, 900), f(910)
// Expanding with TVX_ROW_NUMBER gives the braced list 0, 1, ..., 910, which binds to an array of
// kValueDefCount + 1 ints. A list that runs short is padded with zeros and fails; one that runs
// long does not compile; a skipped or repeated number breaks the order. For example, leaving out
// f(910) makes the last element 0 where 910 is expected. With the array sizes, this also pins
// kValueDefCount at 910.
static_assert(rowsInOrder<kValueDefCount + 1>({VALUE_DEF_ROWS(TVX_ROW_NUMBER)}));
// Turns a row number into the matching row of the constant original; it is the f used to fill the
// working copy.
#define ORIGINAL_VALUE_DEF(i) ValueDefTableOriginal[i]
// The working copy that configuration and run time change. constinit makes the compiler reject any
// initialiser that is not a constant expression, so every row, the end row included, is already in
// place when the module is loaded, before any code runs. Row i starts equal to row i of
// ValueDefTableOriginal, because both come from the same checked list.
constinit ValueDef ValueDefTable[kValueDefCount + 1] = {VALUE_DEF_ROWS(ORIGINAL_VALUE_DEF)};

}  // namespace tvx
