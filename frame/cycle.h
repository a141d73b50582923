/*
** cycle.h: the per-cycle driver and the values the module computes.
*/
#pragma once
#include <cstdint>

namespace tvx {

void RunCycle();

/* Refresh record i through the panel function table (and its substitute
** host word). */
void refreshVariable(int index);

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

/* The value pass walks a plan made from the configuration alone: the
** active records in table order and how each is read.  The initialisation
** makes it once the configuration is read and the dependencies enabled;
** whatever changes which records are active, or how a record is read,
** after that must call it again. */
void buildCyclePlan();

void cycleResetState();

}  // namespace tvx
