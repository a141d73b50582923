/*
** send.h: the conversion of value definitions into EPIC messages.
*/
#pragma once
#include <cstdint>

#include "catalog/phlayout.h"
#include "epic/epic.h"
#include "output/slots.h"

namespace tvx {

struct ValueDef;

/* What the sender keeps for the computed values and the gated displays. */
struct SharedState {
  double values[kSharedSlots] = {};   /* the shared slots (slots.h) */
  ChangeBits changeBits = 0;          /* set by stores, cleared by computations */
  int32_t radioSignal[3] = {-1, -1, -1};   /* VOR1, VOR2, ADF; -1 not known yet */
};
extern SharedState Shared;

/* Encode, queue and log one definition (head record index, its kind).
** again: send it as a full resend would, whatever was sent before (the
** card had no time for it earlier).  origin: what its record stands for in
** the output buffer, should the card have no time for it now.
** 1 = handled, 0 = nothing sent (nor queued: also when the card's time in
** this call is spent, cardRefusals). */
int sendValue(int index, int32_t kind, bool again = false, RecordOrigin origin = kNoOrigin);

/* The PH data bytes are put together with catalog/phlayout.h. */

/* Whether an identity text (its address in the value bytes) now shows
** other characters than the ones last encoded for record r. */
bool identityTextChanged(const ValueDef& r);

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
