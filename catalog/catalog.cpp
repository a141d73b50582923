/*
** catalog.cpp: access to the 8 value bytes of a variable block, and the
** restoring of the catalogues' working copies.
**
** The simulator fills the 8 bytes as a double for most variables and as
** integers for some; the bytes are read with memcpy and explicit byte order
** because the block is packed (value sits at offset 12, not 8-aligned) and
** the simulator's data is little-endian on every platform we run on.
*/
#include "catalog/catalog.h"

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

void catalogResetState() {
  std::memcpy(ValueDefTable, ValueDefTableOriginal, sizeof ValueDefTable);
  std::memcpy(EventTable, EventTableOriginal, sizeof EventTable);
  std::memcpy(ButtonActionTable, ButtonActionTableOriginal, sizeof ButtonActionTable);
}

}  // namespace tvx
