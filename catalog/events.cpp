/*
** events.cpp: the simulator events a joystick axis can drive.
**
** Rows 0 to 76 carry the simulator's own event numbers.  The 64 rows after
** them are the pseudo events KOVREL_WRITE_1 to KOVREL_WRITE_64, which write
** the axis value into the host's offset area instead; their event id is -n
** and they share one name template, into which eventName() writes n.  The
** configuration keeps what it assigns to each row in config/assign.h.
*/
#include "catalog/catalog.h"

#include <cstdio>
#include <cstring>

namespace tvx {
namespace {

// The two letters nn are the slot that eventName() finds with strstr and replaces with the row's
// number, so every pseudo row can point at this one string.
constexpr const char* kKovrelWriteTemplate = "KOVREL_WRITE_nn";
// The pseudo rows are whatever kEventCount leaves after the named rows; the static_asserts below
// tie this count to the table's last real row.
constexpr int kKovrelWriteCount = kEventCount - kNamedEventCount;

// The row starts value-initialised, so any EventDef field other than the id and the name is zero;
// being constexpr, the whole table is built at compile time.
constexpr EventDef event(int32_t eventId, const char* name) {
  EventDef row{};
  row.eventId = eventId;
  row.name = name;
  return row;
}

/* The pseudo event KOVREL_WRITE_n, n = 1 .. 64. */
constexpr EventDef kovrelWrite(int n) { return event(-n, kKovrelWriteTemplate); }

}  // namespace

// Index = row number, plus one terminator row with id 0 and no name, for which eventName() gives
// an empty string. Named rows have positive ids and pseudo rows negative ones, so the sign of
// eventId alone tells eventName() which kind a row is.
constexpr EventDef EventTable[kEventCount + 1] = {
  event(0x101F7, "ADF_CARD_SET"), /* 0 */
  event(0x103AF, "ADF_COMPLETE_SET"), /* 1 */
  event(0x1024A, "ADF_LOWRANGE_SET"), /* 2 */
  event(0x1024B, "ADF_HIGHRANGE_SET"), /* 3 */
  event(0x103B1, "ADF_NEEDLE_SET"), /* 4 */
  event(0x100B2, "ADF_SET"), /* 5 */
  event(0x103AC, "ADF_SOUND_SET"), /* 6 */
  event(0x1024C, "AP_ALT_VAR_SET_ENGLISH"), /* 7 */
  event(0x101F3, "AP_ALT_VAR_SET_METRIC"), /* 8 */
  event(0x101F6, "AP_MACH_VAR_SET"), /* 9 */
  event(0x101F5, "AP_SPD_VAR_SET"), /* 10 */
  event(0x101F4, "AP_VS_VAR_SET_ENGLISH"), /* 11 */
  event(0x1024D, "AP_VS_VAR_SET_METRIC"), /* 12 */
  event(0x101A2, "AUTOCOORD_SET"), /* 13 */
  event(0x100A6, "AXIS_IND_SET"), /* 14 */
  event(0x101FC, "CLOCK_HOURS_SET"), /* 15 */
  event(0x101FD, "CLOCK_MINUTES_SET"), /* 16 */
  event(0x100AB, "COM_RADIO_SET"), /* 17 */
  event(0x10344, "COM_RADIO_SWAP"), /* 18 */
  event(0x103A2, "COM_RECEIVE_ALL_SET"), /* 19 */
  event(0x10343, "COM_STBY_RADIO_SET"), /* 20 */
  event(0x10344, "COM_STBY_RADIO_SWITCH_TO"), /* 21 */
  event(0x1038A, "COM2_RADIO_SET"), /* 22 */
  event(0x1038C, "COM2_RADIO_SWAP"), /* 23 */
  event(0x1038B, "COM2_STBY_RADIO_SET"), /* 24 */
  event(0x10272, "COWLFLAP1_SET"), /* 25 */
  event(0x10273, "COWLFLAP2_SET"), /* 26 */
  event(0x10274, "COWLFLAP3_SET"), /* 27 */
  event(0x10275, "COWLFLAP4_SET"), /* 28 */
  event(0x103AA, "DME_SOUND_SET"), /* 29 */
  event(0x103A6, "DME1_SOUND_SET"), /* 30 */
  event(0x100E0, "FLAPS_DETENTS_SET"), /* 31 */
  event(0x100A2, "FLAPS_SET"), /* 32 */
  event(0x101AA, "FUEL_SELECTOR_SET"), /* 33 */
  event(0x103DB, "FUEL_SELECTOR_2_SET"), /* 34 */
  event(0x100A4, "GEAR_SET"), /* 35 */
  event(0x101FE, "GYRO_DRIFT_SET"), /* 36 */
  event(0x101FA, "HEADING_BUG_SET"), /* 37 */
  event(0x10020, "HEADING_GYRO_SET"), /* 38 */
  event(0x101F8, "KOHLSMAN_SET"), /* 39 */
  event(0x1035F, "MAGNETO_SET"), /* 40 */
  event(0x10360, "MAGNETO1_SET"), /* 41 */
  event(0x10361, "MAGNETO2_SET"), /* 42 */
  event(0x10362, "MAGNETO3_SET"), /* 43 */
  event(0x10363, "MAGNETO4_SET"), /* 44 */
  event(0x100B1, "MAP_ZOOM_SET"), /* 45 */
  event(0x103AE, "MARKER_SOUND_SET"), /* 46 */
  event(0x100AC, "NAV1_RADIO_SET"), /* 47 */
  event(0x10390, "NAV1_RADIO_SWAP"), /* 48 */
  event(0x103A4, "NAV1_SOUND_SET"), /* 49 */
  event(0x1038F, "NAV1_STBY_SET"), /* 50 */
  event(0x100AD, "NAV2_RADIO_SET"), /* 51 */
  event(0x10394, "NAV2_RADIO_SWAP"), /* 52 */
  event(0x103A8, "NAV2_SOUND_SET"), /* 53 */
  event(0x10393, "NAV2_STBY_SET"), /* 54 */
  event(0x101F9, "SIM_RATE_SET"), /* 55 */
  event(0x1009C, "SOUND_SET"), /* 56 */
  event(0x101EC, "STARTER_SET"), /* 57 */
  event(0x1018C, "STARTER1_SET"), /* 58 */
  event(0x10192, "STARTER2_SET"), /* 59 */
  event(0x10198, "STARTER3_SET"), /* 60 */
  event(0x1019E, "STARTER4_SET"), /* 61 */
  event(0x101FB, "TRUE_AIRSPEED_CAL_SET"), /* 62 */
  event(0x10127, "VIEW_TYPE_SET"), /* 63 */
  event(0x1009D, "VIEW1_DIRECTION_SET"), /* 64 */
  event(0x1009B, "VIEW1_MODE_SET"), /* 65 */
  event(0x100A5, "VIEW1_ZOOM_SET"), /* 66 */
  event(0x100AF, "VIEW2_DIRECTION_SET"), /* 67 */
  event(0x100AE, "VIEW2_MODE_SET"), /* 68 */
  event(0x100B0, "VIEW2_ZOOM_SET"), /* 69 */
  event(0x100B4, "VOR1_SET"), /* 70 */
  event(0x100B5, "VOR2_SET"), /* 71 */
  event(0x100B3, "XPNDR_SET"), /* 72 */
  event(0x1021D, "ZULU_DAY_SET"), /* 73 */
  event(0x1021B, "ZULU_HOURS_SET"), /* 74 */
  event(0x1021C, "ZULU_MINUTES_SET"), /* 75 */
  event(0x1021E, "ZULU_YEAR_SET"), /* 76 */
  kovrelWrite(1), kovrelWrite(2), kovrelWrite(3), kovrelWrite(4), /* 77 .. 80 */
  kovrelWrite(5), kovrelWrite(6), kovrelWrite(7), kovrelWrite(8), /* 81 .. 84 */
  kovrelWrite(9), kovrelWrite(10), kovrelWrite(11), kovrelWrite(12), /* 85 .. 88 */
  kovrelWrite(13), kovrelWrite(14), kovrelWrite(15), kovrelWrite(16), /* 89 .. 92 */
  kovrelWrite(17), kovrelWrite(18), kovrelWrite(19), kovrelWrite(20), /* 93 .. 96 */
  kovrelWrite(21), kovrelWrite(22), kovrelWrite(23), kovrelWrite(24), /* 97 .. 100 */
  kovrelWrite(25), kovrelWrite(26), kovrelWrite(27), kovrelWrite(28), /* 101 .. 104 */
  kovrelWrite(29), kovrelWrite(30), kovrelWrite(31), kovrelWrite(32), /* 105 .. 108 */
  kovrelWrite(33), kovrelWrite(34), kovrelWrite(35), kovrelWrite(36), /* 109 .. 112 */
  kovrelWrite(37), kovrelWrite(38), kovrelWrite(39), kovrelWrite(40), /* 113 .. 116 */
  kovrelWrite(41), kovrelWrite(42), kovrelWrite(43), kovrelWrite(44), /* 117 .. 120 */
  kovrelWrite(45), kovrelWrite(46), kovrelWrite(47), kovrelWrite(48), /* 121 .. 124 */
  kovrelWrite(49), kovrelWrite(50), kovrelWrite(51), kovrelWrite(52), /* 125 .. 128 */
  kovrelWrite(53), kovrelWrite(54), kovrelWrite(55), kovrelWrite(56), /* 129 .. 132 */
  kovrelWrite(57), kovrelWrite(58), kovrelWrite(59), kovrelWrite(60), /* 133 .. 136 */
  kovrelWrite(61), kovrelWrite(62), kovrelWrite(63), kovrelWrite(64), /* 137 .. 140 */
  event(0, nullptr), /* end */
};
// Fails the build if a named row is added or removed without kNamedEventCount following it,
// because KOVREL_WRITE_1 would then no longer sit at that index.
static_assert(EventTable[kNamedEventCount].eventId == -1, "KOVREL_WRITE_1 follows the named rows");
// Together with the check above, this pins the pseudo block to the end of the table, just before
// the terminator, so kEventCount and the written rows agree.
static_assert(EventTable[kEventCount - 1].eventId == -kKovrelWriteCount,
              "the last pseudo event is KOVREL_WRITE_64");

// Returns either the row's own static name or buf, which must hold at least 24 bytes; a result
// taken from buf stays valid only until buf is written again.
const char* eventName(const EventDef& row, char* buf) {
  if (row.name == nullptr) return "";
  if (row.eventId >= 0) return row.name;
  // Only the first nn is replaced; a negative row whose name has no slot is returned as it stands.
  const char* slot = std::strstr(row.name, "nn");
  if (slot == nullptr) return row.name;
  /* Negated unsigned, so that no id can overflow; 10 digits at most fit
  ** the 24 bytes with the rest of the template. */
  uint32_t n = 0u - static_cast<uint32_t>(row.eventId);
  // %.*s prints only the part of the name before the slot, then the number, then what follows the
  // slot. For eventId -12, n is 12, the prefix KOVREL_WRITE_ is 13 characters and the suffix is
  // empty, so buf holds KOVREL_WRITE_12. snprintf cuts anything longer to 23 characters and a
  // terminating zero.
  std::snprintf(buf, 24, "%.*s%lu%s", static_cast<int>(slot - row.name), row.name,
                static_cast<unsigned long>(n), slot + 2);
  // The caller gets buf back, not a copy, so buf must live as long as the name is used.
  return buf;
}

}  // namespace tvx
