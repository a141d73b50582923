/*
** slots.h: the shared slots that feed the computed values.
**
** A value definition with a sharedSlot stores its value there whenever the
** sender handles it (output/send.cpp); the computed values read the slots
** (compute.cpp).  A store sets change bits, and a computed value is
** worked out again only when one of its own bits is set.  It then clears
** exactly those, so a slot that two computations read carries a bit for
** each, and the one that runs first does not swallow the other's news.
**
** The bits are numbered 0..63 over two words (bit b is bit b % 32 of word
** b / 32).  A store into slot s always sets bit s; each row below adds the
** bit a computation listens on for a slot.  The bits a store sets and the
** bits a computation listens on are both derived from this one table.
*/
#pragma once
#include <cstdint>

#include "catalog/formats.h"

namespace tvx {

inline constexpr int kSharedSlots = 44;   /* slots 1..43; 0 is none */

struct SlotBits {
  uint32_t word[2];
};

struct SlotListen {
  ValueFormat format;   /* the computed value ... */
  uint8_t slot;         /* ... is worked out again after a store here ... */
  uint8_t bit;          /* ... through this bit */
};

inline constexpr SlotListen kSlotListens[] = {
    {kFormatPressureAltitude, 1, 1}, {kFormatPressureAltitude, 2, 2},
    {kFormatPressureAltitude, 7, 43},
    {kFormatDme1Time, 3, 3}, {kFormatDme1Time, 4, 4},
    {kFormatDme2Time, 5, 5}, {kFormatDme2Time, 6, 6},
    {kFormatAltitudeAboveGround, 7, 7}, {kFormatAltitudeAboveGround, 2, 8},
    {kFormatFuelCenter, 33, 32}, {kFormatFuelCenter, 40, 54},
    {kFormatFuelLeft, 34, 34}, {kFormatFuelLeft, 35, 35}, {kFormatFuelLeft, 36, 36},
    {kFormatFuelLeft, 41, 41},
    {kFormatFuelRight, 37, 37}, {kFormatFuelRight, 38, 38}, {kFormatFuelRight, 39, 39},
    {kFormatFuelRight, 42, 42},
    {kFormatFuelLeftCenter, 33, 33}, {kFormatFuelLeftCenter, 34, 45},
    {kFormatFuelLeftCenter, 35, 46}, {kFormatFuelLeftCenter, 36, 47},
    {kFormatFuelLeftCenter, 40, 51}, {kFormatFuelLeftCenter, 41, 52},
    {kFormatFuelRightCenter, 40, 40}, {kFormatFuelRightCenter, 33, 44},
    {kFormatFuelRightCenter, 37, 48}, {kFormatFuelRightCenter, 38, 49},
    {kFormatFuelRightCenter, 39, 50}, {kFormatFuelRightCenter, 42, 53},
    {kFormatFuelRightCenter, 40, 53},
    {kFormatObiCourseOk, 16, 16}, {kFormatObiCourseOk, 17, 17}, {kFormatObiCourseOk, 18, 18},
    {kFormatObiCourseOk, 26, 26},
    {kFormatGsInterceptOk, 21, 21}, {kFormatGsInterceptOk, 22, 22},
    {kFormatGsInterceptOk, 24, 24},
    {kFormatLocInterceptOk, 19, 19}, {kFormatLocInterceptOk, 20, 20},
    {kFormatLocInterceptOk, 24, 25},
    {kFormatBcInterceptOk, 23, 23}, {kFormatBcInterceptOk, 27, 27},
    {kFormatBcInterceptOk, 20, 28},
};

constexpr void addBit(SlotBits& b, int bit) { b.word[bit / 32] |= 1u << (bit % 32); }

/* The bits a store into slot sets. */
constexpr SlotBits storeBits(int slot) {
  SlotBits b{{0, 0}};
  if (slot < 1 || slot >= kSharedSlots) return b;
  addBit(b, slot);
  for (const SlotListen& l : kSlotListens) {
    if (l.slot == slot) addBit(b, l.bit);
  }
  return b;
}

/* The bits the computed value of format listens on (none for a format
** that has no rows here). */
constexpr SlotBits listenBits(int32_t format) {
  SlotBits b{{0, 0}};
  for (const SlotListen& l : kSlotListens) {
    if (l.format == format) addBit(b, l.bit);
  }
  return b;
}

}  // namespace tvx
