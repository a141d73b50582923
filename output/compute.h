/*
** compute.h: the values the module computes from the shared slots.
*/
#pragma once
#include <cstdint>

#include "output/slots.h"

namespace tvx {

/* Recompute a computed record's value when its change bit is set (or in
** every call, for those worked out in every read). */
void ComputeValue(int index);

/* When ComputeValue(index) works its value out again: on every call, or
** when one of these shared change bits is set.  False when the record is
** not a computed value. */
struct ComputeTrigger {
  ChangeBits bits;
  bool everyRead;
};
bool computeTrigger(int index, ComputeTrigger* out);

/* Whether the built-in records of this format are computed values. */
bool isComputedFormat(int32_t format);

}  // namespace tvx
