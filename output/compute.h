/*
** compute.h: the values the module computes from the shared slots.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* Recompute a computed record's value when its trigger bits are set. */
void ComputeValue(int index, int32_t format);

/* Whether records of this format take their value from ComputeValue. */
bool isComputedFormat(int32_t format);

/* When ComputeValue(index, format) works its value out again: on every
** call, or when one of these shared change bits is set.  False when the
** format is not computed. */
struct ComputeTrigger {
  uint32_t bits[2];
  bool everyRead;
};
bool computeTrigger(int index, int32_t format, ComputeTrigger* out);

}  // namespace tvx
