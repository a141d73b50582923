/*
** vmcp.cpp: names of the Varnel MCP values, used in the VMCP log lines.
**
** A value definition refers to its name by index (its vmcpName); 0x8000
** means it has none.  Index 13 is unused by the panel and named "spare".
*/
#include "catalog/catalog.h"

namespace tvx {

const char* const VmcpNameTable[kVmcpNameCount] = {
  "VMCP CMD L/C/R", /* 0 */
  "VMCP FLAGS", /* 1 */
  "VMCP V/S", /* 2 */
  "VMCP ALT", /* 3 */
  "VMCP APP", /* 4 */
  "VMCP VOR", /* 5 */
  "VMCP LNAV", /* 6 */
  "VMCP HDG", /* 7 */
  "VMCP FLCH", /* 8 */
  "VMCP SPD", /* 9 */
  "VMCP THR", /* 10 */
  "VMCP A/T", /* 11 */
  "VMCP F/D", /* 12 */
  "spare", /* 13 */
  "VMCP VNAV", /* 14 */
  "VMCP MACH", /* 15 */
  "VMCP Set SPEED", /* 16 */
  "VMCP Set HEADING", /* 17 */
  "VMCP Set ALTITUDE", /* 18 */
  "VMCP Set VERTICAL SPEED", /* 19 */
  "VMCP Set MACH", /* 20 */
  "VMCP GS Lock", /* 21 */
  "VMCP ALT Lock", /* 22 */
  "VMCP VOR Lock", /* 23 */
  "VMCP Annunc SPD", /* 24 */
  "VMCP Annunc HDG", /* 25 */
  "VMCP Annunc ALT", /* 26 */
  "VMCP Annunc CMD", /* 27 */
  "VMCP MCP Running", /* 28 */
  "VMCP Annunciators", /* 29 */
  "VMCP Windshear", /* 30 */
  "VMCP Below GS", /* 31 */
  "VMCP Caution", /* 32 */
  "VMCP Warning", /* 33 */
  "VMCP Flags2 Bit4", /* 34 */
  "VMCP Flags2 Bit5", /* 35 */
  "VMCP VOR1 needle", /* 36 */
  "VMCP VOR2 needle", /* 37 */
  "VMCP Flags2 Bit8", /* 38 */
  "VMCP Flags2 Bit9", /* 39 */
  "VMCP Flags2 Bit10", /* 40 */
  "VMCP Flags2 Bit11", /* 41 */
  "VMCP Flags2 Bit12", /* 42 */
  "VMCP Flags2 Bit13", /* 43 */
  "VMCP Flags2 Bit14", /* 44 */
  "VMCP Flags2 Bit15", /* 45 */
  "VMCP FLAGS2", /* 46 */
  "VMCP CMD L", /* 47 */
  "VMCP CMD C", /* 48 */
  "VMCP CMD R", /* 49 */
  "VMCP ND Mode", /* 50 */
  "VMCP ND Overlays", /* 51 */
  "VMCP ND Range", /* 52 */
  "VMCP Flags3 Bit0", /* 53 */
  "VMCP Flags3 Bit1", /* 54 */
  "VMCP Flags3 Bit2", /* 55 */
  "VMCP Flags3 Bit3", /* 56 */
  "VMCP FLAGS3", /* 57 */
  "VMCP EngWarning12", /* 58 */
  "VMCP EngWarning34", /* 59 */
};

const char* vmcpNameText(uint16_t index) {
  if (index >= kVmcpNameCount) return "";
  return VmcpNameTable[index];
}

}  // namespace tvx
