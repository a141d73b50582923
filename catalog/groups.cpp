/*
** groups.cpp: the group words of the Sets key and the group bits they set.
**
** The words are tried in this order and the first that matches wins; a word
** is echoed to the log as written here.  Several words share a mask (CONFIG
** and CFG, CPEXTRA and CPX).  The engine words carry, besides the bits of
** each engine, the bits of the single-engine and twin-engine groups.
*/
#include "catalog/catalog.h"

namespace tvx {

const GroupWord GroupTable[kGroupWordCount + 1] = {
  {"NONE", 0x00000000u}, /* 0 */
  {"ALL", 0xFFFFFFFFu}, /* 1 */
  {"TR1", 0x00000001u}, /* 2 */
  {"KR1", 0x00000003u}, /* 3 */
  {"CP", 0x00000004u}, /* 4 */
  {"GPS", 0x00000008u}, /* 5 */
  {"ADV", 0x00000010u}, /* 6 */
  {"MCP", 0x00000020u}, /* 7 */
  {"WEA", 0x00000040u}, /* 8 */
  {"OTHER", 0x40000000u}, /* 9 */
  {"CONFIG", 0x00000100u}, /* 10 */
  {"NAV", 0x00000400u}, /* 11 */
  {"CPEXTRA", 0x00000080u}, /* 12 */
  {"CFG", 0x00000100u}, /* 13 */
  {"CPX", 0x00000080u}, /* 14 */
  {"LOG", 0x03000000u}, /* 15 */
  {"1JET", 0x00101000u}, /* 16 */
  {"2JET", 0x00303000u}, /* 17 */
  {"3JET", 0x00007000u}, /* 18 */
  {"4JET", 0x0000F000u}, /* 19 */
  {"1PROP", 0x00410000u}, /* 20 */
  {"2PROP", 0x00C30000u}, /* 21 */
  {"3PROP", 0x00070000u}, /* 22 */
  {"4PROP", 0x000F0000u}, /* 23 */
  {"FUEL", 0x00000200u}, /* 24 */
  {nullptr, 0}, /* end */
};

}  // namespace tvx
