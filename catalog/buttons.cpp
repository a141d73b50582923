/*
** buttons.cpp: the actions a joystick button or axis can trigger.
**
** code classes: 0xFFFF asks for a full resend; 0x0A to 0x91 with param 0
** press one MCP, AB or ND button by its bit number; 0x40 to 0xA7 with param
** -1 step a setting; 0xC000 to 0xC018 and 0x8001 to 0x801A with param 0 or
** 1 switch an EICAS item off or on; -1 marks the five axis actions, whose
** param selects the MCP value the axis sets.  Several names share a code;
** each is a configuration key of its own.  The assignment of each row
** lives in config/assign.h, the last axis value acted on in
** joystick/joystick.h.
*/
#include "catalog/catalog.h"

namespace tvx {
namespace {

// Builds one table row from a name, an action code and a parameter. It is constexpr so that the
// whole table below can be built at compile time. The row starts from ButtonDef{}, so any member
// not set here keeps its default or zero value.
constexpr ButtonDef action(const char* name, int32_t code, int32_t param) {
  ButtonDef row{};
  row.code = code;
  row.param = param;
  row.name = name;
  return row;
}

}  // namespace

// One row per action, numbered as the trailing comments show, then an end row with a null name at
// index kButtonActionCount. The codes decode with catalog/assignment.h. EICAS_SVO2_ON, 0xC008, has
// bit 15, so it is a switch action: byte (0xC008 >> 3) & 31 = 1, bit 0x0008 & 7 = 0. It also has
// bit 14, so the host is told. EICAS_LOP4_ON, 0x801A, gives byte 3, bit 2, and lacks bit 14.
// MCP_AP1, 0x20, has no bit 15, so it is command bit 0x20: byte 4, bit 0. RESEND's 0xFFFF is
// kResendActionCode, not a switch. The axis rows' code -1 is not above 0, so only their param, 0
// to 4, picks the MCP value. Where names share a code, such as MCP_ATOFF and MCP_ATFF, both rows
// trigger the same action under separate keys.
constexpr ButtonDef ButtonActionTable[kButtonActionCount + 1] = {
  action("RESEND", 0xFFFF, 0), /* 0 */
  action("MCP_SPDBTN", 0xA, 0), /* 1 */
  action("MCP_HDGBTN", 0xB, 0), /* 2 */
  action("MCP_ALTBTN", 0xC, 0), /* 3 */
  action("MCP_ATON", 0x13, 0), /* 4 */
  action("MCP_ATOFF", 0x14, 0), /* 5 */
  action("MCP_ATFF", 0x14, 0), /* 6 */
  action("MCP_THR", 0x15, 0), /* 7 */
  action("MCP_SPD", 0x16, 0), /* 8 */
  action("MCP_MACH", 0x17, 0), /* 9 */
  action("MCP_SEL", 0x17, 0), /* 10 */
  action("MCP_FLCH", 0x18, 0), /* 11 */
  action("MCP_HDG", 0x19, 0), /* 12 */
  action("MCP_VNAV", 0x1A, 0), /* 13 */
  action("MCP_LNAV", 0x1B, 0), /* 14 */
  action("MCP_LOC", 0x1C, 0), /* 15 */
  action("MCP_APP", 0x1D, 0), /* 16 */
  action("MCP_ALT", 0x1E, 0), /* 17 */
  action("MCP_VS", 0x2B, 0), /* 18 */
  action("MCP_AP1", 0x20, 0), /* 19 */
  action("MCP_APL", 0x20, 0), /* 20 */
  action("MCP_AP2", 0x21, 0), /* 21 */
  action("MCP_APC", 0x21, 0), /* 22 */
  action("MCP_AP3", 0x24, 0), /* 23 */
  action("MCP_APR", 0x24, 0), /* 24 */
  action("MCP_FDON", 0x25, 0), /* 25 */
  action("MCP_FDFF", 0x26, 0), /* 26 */
  action("MCP_FDOFF", 0x26, 0), /* 27 */
  action("MCP_APDI", 0x28, 0), /* 28 */
  action("MCP_APDIS", 0x28, 0), /* 29 */
  action("MCP_APDIS2", 0x28, 0), /* 30 */
  action("MCP_APEN", 0x29, 0), /* 31 */
  action("MCP_APENG", 0x29, 0), /* 32 */
  action("AB_LS", 0x31, 0), /* 33 */
  action("AB_QNH_PUSH", 0x32, 0), /* 34 */
  action("AB_QNH_PULL", 0x33, 0), /* 35 */
  action("AB_SPD_PUSH", 0x34, 0), /* 36 */
  action("AB_SPD_PULL", 0x35, 0), /* 37 */
  action("AB_HDG_PUSH", 0x36, 0), /* 38 */
  action("AB_HDG_PULL", 0x37, 0), /* 39 */
  action("AB_ALT_PUSH", 0x38, 0), /* 40 */
  action("AB_ALT_PULL", 0x39, 0), /* 41 */
  action("AB_VS_PUSH", 0x3A, 0), /* 42 */
  action("AB_VS_PULL", 0x3B, 0), /* 43 */
  action("AB_ND_ILS", 0x60, 0), /* 44 */
  action("ND_MAP", 0x61, 0), /* 45 */
  action("ND_CTR", 0x62, 0), /* 46 */
  action("ND_ROSE", 0x63, 0), /* 47 */
  action("ND_PLAN", 0x64, 0), /* 48 */
  action("ND_R10", 0x65, 0), /* 49 */
  action("ND_R20", 0x66, 0), /* 50 */
  action("ND_R40", 0x67, 0), /* 51 */
  action("ND_R80", 0x68, 0), /* 52 */
  action("ND_R160", 0x69, 0), /* 53 */
  action("ND_R320", 0x6A, 0), /* 54 */
  action("ND_R640", 0x6B, 0), /* 55 */
  action("ND_VOR", 0x6C, 0), /* 56 */
  action("ND_NDB", 0x6D, 0), /* 57 */
  action("ND_WPT", 0x6E, 0), /* 58 */
  action("ND_ARPT", 0x6F, 0), /* 59 */
  action("ND_DATA", 0x70, 0), /* 60 */
  action("ND_POS", 0x71, 0), /* 61 */
  action("AB_ND_VOR1_ON", 0x72, 0), /* 62 */
  action("AB_ND_ADF1_ON", 0x73, 0), /* 63 */
  action("AB_ND_VORADF1_OFF", 0x74, 0), /* 64 */
  action("AB_ND_VOR2_ON", 0x75, 0), /* 65 */
  action("AB_ND_ADF2_ON", 0x76, 0), /* 66 */
  action("AB_ND_VORADF2_OFF", 0x77, 0), /* 67 */
  action("AB_ND_METRIC", 0x79, 0), /* 68 */
  action("AB_ND_HDGVS_TRKFPA", 0x7A, 0), /* 69 */
  action("AB_ND2_ILS", 0x80, 0), /* 70 */
  action("ND2_MAP", 0x81, 0), /* 71 */
  action("ND2_CTR", 0x82, 0), /* 72 */
  action("ND2_ROSE", 0x83, 0), /* 73 */
  action("ND2_PLAN", 0x84, 0), /* 74 */
  action("ND2_R10", 0x85, 0), /* 75 */
  action("ND2_R20", 0x86, 0), /* 76 */
  action("ND2_R40", 0x87, 0), /* 77 */
  action("ND2_R80", 0x88, 0), /* 78 */
  action("ND2_R160", 0x89, 0), /* 79 */
  action("ND2_R320", 0x8A, 0), /* 80 */
  action("ND2_R640", 0x8B, 0), /* 81 */
  action("ND2_VOR", 0x8C, 0), /* 82 */
  action("ND2_NDB", 0x8D, 0), /* 83 */
  action("ND2_WPT", 0x8E, 0), /* 84 */
  action("ND2_ARPT", 0x8F, 0), /* 85 */
  action("ND2_DATA", 0x90, 0), /* 86 */
  action("ND2_POS", 0x91, 0), /* 87 */
  action("PFD_DH-10", 0x40, -1), /* 88 */
  action("PFD_DH+10", 0x41, -1), /* 89 */
  action("MCP_HDG-1", 0x42, -1), /* 90 */
  action("MCP_HDG+1", 0x43, -1), /* 91 */
  action("MCP_HDG-10", 0x44, -1), /* 92 */
  action("MCP_HDG+10", 0x45, -1), /* 93 */
  action("MCP_ALT-100", 0x46, -1), /* 94 */
  action("MCP_ALT+100", 0x47, -1), /* 95 */
  action("MCP_ALT-1000", 0x48, -1), /* 96 */
  action("MCP_ALT+1000", 0x49, -1), /* 97 */
  action("MCP_SPD-1", 0x4A, -1), /* 98 */
  action("MCP_SPD+1", 0x4B, -1), /* 99 */
  action("MCP_SPD-10", 0x4C, -1), /* 100 */
  action("MCP_SPD+10", 0x4D, -1), /* 101 */
  action("MCP_VS-100", 0x4E, -1), /* 102 */
  action("MCP_VS+100", 0x4F, -1), /* 103 */
  action("MCP_CRS-1", 0x50, -1), /* 104 */
  action("MCP_CRS+1", 0x51, -1), /* 105 */
  action("AB_QNH-", 0x52, -1), /* 106 */
  action("AB_QNH+", 0x53, -1), /* 107 */
  action("ND_RANGE-", 0x54, -1), /* 108 */
  action("ND_RANGE+", 0x55, -1), /* 109 */
  action("ND_MODE-", 0x56, -1), /* 110 */
  action("ND_MODE+", 0x57, -1), /* 111 */
  action("ND2_RANGE-", 0x58, -1), /* 112 */
  action("ND2_RANGE+", 0x59, -1), /* 113 */
  action("ND2_MODE-", 0x5A, -1), /* 114 */
  action("ND2_MODE+", 0x5B, -1), /* 115 */
  action("EICAS_CTLS", 0xA0, -1), /* 116 */
  action("EICAS_STBY", 0xA1, -1), /* 117 */
  action("EICAS_ENGPAGE-", 0xA2, -1), /* 118 */
  action("EICAS_ENGPAGE+", 0xA3, -1), /* 119 */
  action("EICAS_SYNPAGE-", 0xA4, -1), /* 120 */
  action("EICAS_SYNPAGE+", 0xA5, -1), /* 121 */
  action("ND_MAPWPT-", 0xA6, -1), /* 122 */
  action("ND_MAPWPT+", 0xA7, -1), /* 123 */
  action("EICAS_SVO1_OFF", 0xC000, 0), /* 124 */
  action("EICAS_SVO1_ON", 0xC000, 1), /* 125 */
  action("EICAS_SVO2_OFF", 0xC008, 0), /* 126 */
  action("EICAS_SVO2_ON", 0xC008, 1), /* 127 */
  action("EICAS_SVO3_OFF", 0xC010, 0), /* 128 */
  action("EICAS_SVO3_ON", 0xC010, 1), /* 129 */
  action("EICAS_SVO4_OFF", 0xC018, 0), /* 130 */
  action("EICAS_SVO4_ON", 0xC018, 1), /* 131 */
  action("EICAS_OFB1_OFF", 0x8001, 0), /* 132 */
  action("EICAS_OFB1_ON", 0x8001, 1), /* 133 */
  action("EICAS_OFB2_OFF", 0x8009, 0), /* 134 */
  action("EICAS_OFB2_ON", 0x8009, 1), /* 135 */
  action("EICAS_OFB3_OFF", 0x8011, 0), /* 136 */
  action("EICAS_OFB3_ON", 0x8011, 1), /* 137 */
  action("EICAS_OFB4_OFF", 0x8019, 0), /* 138 */
  action("EICAS_OFB4_ON", 0x8019, 1), /* 139 */
  action("EICAS_LOP1_OFF", 0x8002, 0), /* 140 */
  action("EICAS_LOP1_ON", 0x8002, 1), /* 141 */
  action("EICAS_LOP2_OFF", 0x800A, 0), /* 142 */
  action("EICAS_LOP2_ON", 0x800A, 1), /* 143 */
  action("EICAS_LOP3_OFF", 0x8012, 0), /* 144 */
  action("EICAS_LOP3_ON", 0x8012, 1), /* 145 */
  action("EICAS_LOP4_OFF", 0x801A, 0), /* 146 */
  action("EICAS_LOP4_ON", 0x801A, 1), /* 147 */
  action("MCP_IAS_VAR", -1, 0), /* 148 */
  action("MCP_HDG_VAR", -1, 1), /* 149 */
  action("MCP_ALT_VAR", -1, 2), /* 150 */
  action("MCP_VS_VAR", -1, 3), /* 151 */
  action("MCP_MACH_VAR", -1, 4), /* 152 */
  action(nullptr, 0, 0), /* end */
};
// Together with the array size, this pins the row count. The table lists 153 action rows plus the
// end row, 154 initialisers in all. If kButtonActionCount were below 153, the array of
// kButtonActionCount + 1 elements would have too many initialisers and fail to compile. If
// kButtonActionCount were 154 or more, the null-named end row would sit at or before index
// kButtonActionCount - 1. At exactly 154 it lands there and this assert fails. Adding or removing
// an action row therefore needs kButtonActionCount changed to match.
static_assert(ButtonActionTable[kButtonActionCount - 1].name != nullptr,
              "every action row is present");

}  // namespace tvx
