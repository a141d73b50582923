/*
** catalog.cpp: access to the 8 value bytes of a variable block, and the
** pointer through which the module reads the value definitions.
**
** The simulator fills the 8 bytes as a double for most variables and as
** integers for some; the bytes are read with memcpy and explicit byte order
** because the block is packed (value sits at offset 12, not 8-aligned) and
** the simulator's data is little-endian on every platform we run on.
*/
#include "catalog/catalog.h"
#include "catalog/valuedefs_table.h"

#include <cstring>

namespace tvx {

double valueDouble(const uint8_t v[8]) {
  double d;
  std::memcpy(&d, v, sizeof d);
  return d;
}

void setValueDouble(uint8_t v[8], double d) { std::memcpy(v, &d, sizeof d); }

uint32_t littleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t valueLow32(const uint8_t v[8]) { return littleEndian32(v); }
uint32_t valueHigh32(const uint8_t v[8]) { return littleEndian32(v + 4); }

const ValueDef* Defs = ValueDefTable;

void valueDefsInstall(const ValueDef* table) { Defs = table ? table : ValueDefTable; }

}  // namespace tvx
