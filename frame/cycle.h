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

void cycleResetState();

}  // namespace tvx
