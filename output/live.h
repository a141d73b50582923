/*
** live.h: the module's side of the live page (live/page.h): it makes the
** page at start, describes every record that may reach the card, and notes
** what each cycle sends and why a record sends nothing.
**
** Every note is a few stores into the page, never a system call, and does
** nothing when there is no page.  Nothing is ever read back from the page:
** the writer keeps its counters in its own memory.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* At start, before the initialisation: make the page unless it is there. */
void liveOpen();
/* Before the configuration is read: its path; the sections and the keys
** ignored follow as the reader looks at them. */
void liveConfigBegin(const char* configPath);
/* After the configuration is read: the record table as it now stands. */
void liveDescribe();
/* At the end of start: one log line when the page could not be made, else
** the module is marked running. */
void liveStarted();
/* At the beginning of each cycle. */
void liveCycle();
/* Where the value pass notes the cycle each row is read in (null without
** a page), and the cycle's number: read inline, as the pass reads most
** records in every cycle. */
extern uint32_t* LiveReads;
extern uint32_t LiveCycleNumber;
inline void liveRead(int row) {
  if (uint32_t* reads = LiveReads) reads[row] = LiveCycleNumber;
}
/* Where a pass notes the cycle of each row it reads: the page, or a
** scratch row when there is no page, so that the walk need not test. */
uint32_t* liveReads();

/* The sender queued row's message: its four data bytes as one
** little-endian word (a QP number in the low byte). */
void liveSent(int row, uint32_t bytes);
/* The value pass handed row to the sender: notes why nothing went out when
** liveSent did not follow. */
void liveHanded(int row);
/* A button scan found the words of the joysticks in changes changed. */
void liveButtons(const uint32_t current[], const uint32_t changes[]);
/* At stop: mark the module stopped and drop the page. */
void liveClose();
void liveResetState();

}  // namespace tvx
