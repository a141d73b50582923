/*
** send.h: the conversion of value definitions into EPIC messages.
*/
#pragma once
#include <cstdint>

#include "epic/epic.h"
#include "output/slots.h"

namespace tvx {

struct ValueDef;

/* What the sender keeps for the computed values and the gated displays. */
struct SharedState {
  double values[kSharedSlots] = {};   /* the shared slots (slots.h) */
  uint32_t changeBits[2] = {};        /* set by stores, cleared by computations */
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

/* A number as a display shows it: two decimal digit pairs in bytes 0 and 1
** (the high pair held at 99) ... */
inline void putDigitPairs(int64_t v, uint8_t d[4]) {
  d[0] = static_cast<uint8_t>(v % 100);
  d[1] = static_cast<uint8_t>(v > 9999 ? 99 : (v / 100) % 100);
}

/* ... and its low 16 bits as the word in bytes 2 and 3. */
inline void putWord(int64_t v, uint8_t d[4]) {
  d[2] = static_cast<uint8_t>(v & 0xFF);
  d[3] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

/* PH data bytes: blank digits (the word left as it is), everything blank,
** and two digit pairs (high, low: 0..99 each) with the same number as a
** 16-bit word. */
void blankDigits(uint8_t d[4]);
void allBlank(uint8_t d[4]);
void digitsAndWord(uint32_t high, uint32_t low, uint8_t d[4]);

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
