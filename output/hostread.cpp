/*
** hostread.cpp: KOVREL_READ_nn host reads and the panel identification.
**
** Both turn one number into the four data bytes of a PH message, the way
** value definitions are shown: two decimal digit pairs for digit displays
** and the number as a 16-bit word, with bit 7 of byte 3 as the sign.
** Large integer reads (3 and 4 bytes) are passed on as they are instead.
*/
#include "output/hostread.h"

#include <cstring>

#include "base/log.h"
#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "host/host.h"
#include "output/send.h"

namespace tvx {

namespace {

enum : uint8_t { kReadInteger = 0, kReadFloat = 1, kReadDouble = 2 };

/* Digits and word of v, unsigned throughout. */
void digitsOf(uint32_t v, uint8_t d[4]) {
  putDigitPairs(v, d);
  putWord(v, d);
}

/* A float or double read, scaled by the slot's multiplier: its magnitude,
** rounded, as digits and word.  Returns the magnitude. */
uint32_t packReal(const HostReadSlot& slot, const uint8_t buf[8], double* orig, uint8_t d[4],
                  bool* negative) {
  double x;
  if (slot.valueType == kReadFloat) {
    float f;
    std::memcpy(&f, buf, 4);
    x = f;
  } else {
    std::memcpy(&x, buf, 8);
  }
  *orig = x;
  double y = slot.size != 0 ? x * slot.size : x;
  if (y < 0.0) {
    y = -y;
    *negative = true;
  }
  uint32_t v = wholeLow32(y + 0.5);
  digitsOf(v, d);
  return v;
}

/* An integer read of m bytes: its magnitude, as digits and word for one
** or two bytes, as itself for three or four.  Returns the magnitude. */
uint32_t packInteger(const HostReadSlot& slot, uint32_t m, const uint8_t buf[8], uint8_t d[4],
                     bool* negative) {
  uint32_t v = littleEndian32(buf);
  uint32_t signBit = m >= 1 && m <= 4 ? 1u << (8 * m - 1) : 0;
  if (slot.size < 0 && (v & signBit)) {
    uint32_t extended = v | ~((signBit << 1) - 1);
    v = 0u - extended;
    *negative = true;
  }
  if (m >= 3) {
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
    d[2] = static_cast<uint8_t>(v >> 16);
    d[3] = static_cast<uint8_t>(v >> 24);
  } else {
    digitsOf(v, d);
  }
  return v;
}

}  // namespace

uint32_t ReadHostSlot(int n, double* orig) {
  *orig = 0.0;
  if (n < 0 || n >= kHostReadSlots) return 0;
  const HostReadSlot& slot = Assign.hostReadSlots[n];
  bool real = slot.valueType == kReadFloat || slot.valueType == kReadDouble;
  uint32_t m = slot.size < 0 ? 0u - static_cast<uint32_t>(slot.size)
                             : static_cast<uint32_t>(slot.size);
  uint32_t count = slot.valueType == kReadFloat ? 4 : slot.valueType == kReadDouble ? 8 : m;
  uint8_t buf[8] = {};
  if (count > sizeof buf) count = sizeof buf;   /* never past the buffer */
  if (Host.readStateData != nullptr) {
    Host.readStateData(slot.offset, static_cast<int32_t>(count), buf);
  }
  uint8_t d[4];
  bool negative = false;
  uint32_t v;
  if (real) {
    v = packReal(slot, buf, orig, d, &negative);
  } else {
    v = packInteger(slot, m, buf, d, &negative);
    *orig = v;
  }
  /* A magnitude of 0 carries no sign. */
  if (negative && v != 0) d[3] |= kPhSignByte3;
  return littleEndian32(d);
}

bool SendPanelId(int32_t code) {
  int32_t p = code < 0 ? Cfg.panelId : code;
  uint8_t d[4];
  if (code < 0) {
    putIdPairs(p, d);
    putWord(p, d);
  } else {
    d[0] = static_cast<uint8_t>(code & 0xFF);
    d[1] = d[2] = d[3] = 0;
  }
  /* It is the last record queued, so a flush that took anything back took
  ** it back too. */
  if (!queuePh(0, d) || !flushOutput()) return false;
  if (Cfg.log) {
    logAtStamp("PH%03d = %03u %03u, %05d : Panel Id\r\n", 0, static_cast<unsigned>(p % kPhPairBase),
               static_cast<unsigned>(p / kPhPairBase), static_cast<int>(p));
  }
  return true;
}

}  // namespace tvx
