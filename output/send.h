/*
** send.h: the conversion of value definitions into EPIC messages.
*/
#pragma once
#include <cstdint>

namespace tvx {

extern double SharedValues[44];
extern uint32_t SharedChangeBits[2];
extern int32_t RadioSignal[3];

/* Encode, queue and log one definition (head record index, its kind).
** 1 = handled, 0 = nothing sent. */
int sendValue(int index, int32_t kind);

/* Degrees into four PH data bytes; byte 3 keeps its bit 7. */
void packDms(double degrees, uint8_t bytes[4]);

/* Double to a 32-bit integer as the x86 conversion does: NaN and values
** outside the range give 0x80000000. */
int32_t truncToInt32(double d);

/* The low 32 bits of a double's whole part (taken as a 64-bit integer);
** NaN and values beyond the 64-bit range give 0. */
uint32_t wholeLow32(double d);

void sendResetState();

}  // namespace tvx
