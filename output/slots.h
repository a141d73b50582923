/*
** slots.h: the change bits of the shared slots that feed the computed
** values.
**
** A table row that holds an input of a computed value stores its value in
** that input's shared slot whenever the sender handles it (output/send.cpp);
** the computed values read the slots (compute.cpp).  The slots and who
** reads them follow from the rows of catalog/computed.h.
**
** Each computation has a bit of its own, the bit of its row there.  A store
** sets the bit of every computation that reads (or wakes on) the slot, and
** a computed value is worked out again only when its bit is set, which it
** then clears: a slot that two computations read carries a bit for each,
** and the one that runs first does not swallow the other's news.
*/
#pragma once
#include <cstdint>

#include "catalog/computed.h"

namespace tvx {

using ChangeBits = uint32_t;
static_assert(kComputedCount <= 32, "one change bit per computed value");

/* The bit a computed row listens on (none for one worked out in every read). */
constexpr ChangeBits listenBits(int computedRow) {
  if (computedRow < 0 || computedRow >= kComputedCount) return 0;
  return kComputedValues[computedRow].everyRead ? 0 : ChangeBits{1} << computedRow;
}

constexpr bool namesSlot(const ComputedValue& v, int slot) {
  for (uint16_t t : v.reads) {
    if (t != 0 && inputSlot(t) == slot) return true;
  }
  for (uint16_t t : v.wakes) {
    if (t != 0 && inputSlot(t) == slot) return true;
  }
  return false;
}

/* The bits a store into slot sets. */
constexpr ChangeBits storeBits(int slot) {
  ChangeBits b = 0;
  if (slot < 1 || slot >= kSharedSlots) return b;
  for (int c = 0; c < kComputedCount; c++) {
    if (namesSlot(kComputedValues[c], slot)) b |= listenBits(c);
  }
  return b;
}

}  // namespace tvx
