/*
** cycle.h: the per-cycle driver.
*/
#pragma once
#include <cstdint>

namespace tvx {

void RunCycle();

/* Send QP milestone qp at once and write its log line.  One the card has
** no time for in this call goes at the start of the next cycle; false
** then. */
bool sendMilestone(int32_t qp);


/* Refresh record i through the panel function table (and its substitute
** host word). */
void refreshVariable(int index);

/* The value pass walks a plan made from the configuration alone: the
** active records in table order and how each is read.  The initialisation
** makes it once the configuration is read and the dependencies enabled;
** whatever changes which records are active, or how a record is read,
** after that must call it again. */
void buildCyclePlan();

void cycleResetState();

}  // namespace tvx
