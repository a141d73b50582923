/*
** kovrel.h: control side of the emulated host library (KOVREL4).
**
** The library plays the host module a simulator loads the module beside:
** it exports the four host functions the module binds by name
** (ExSendEvent, ExReadStateData, ExWriteStateData, ExButtonCheck) and owns
** what the module reaches through the host block: the primary data area,
** the offset area and the simulator's panel function table, whose two
** entries are backed by a small simulated simulator (variables by token
** id).
**
** The host program links the library, so it is in the process before the
** module is loaded and the module's own look-up by name finds it.  The
** functions below let the host program set the simulator's variables, the
** button words and the button check's result, and read back what the
** module did: the events it sent and the writes it made, in order, and the
** variables it registered.
*/
#pragma once
#include <stdint.h>

#include "host/layout.h"

#ifdef _WIN32
#define KOVREL_API extern "C" __declspec(dllexport)
#else
#define KOVREL_API extern "C" __attribute__((visibility("default")))
#endif

/* Token ids the simulator can hold (0..1023); the block, its areas and the
** panel table are laid out as host/layout.h says. */
#define KOVREL_VARIABLES 1024
/* Text variables the simulator can hold, and their longest text. */
#define KOVREL_TEXTS 64
#define KOVREL_TEXT_LENGTH 255

/* What a record holds. */
#define KOVREL_RECORD_EVENT 1 /* ExSendEvent: a = event id, b = value, c = third argument */
#define KOVREL_RECORD_WRITE 2 /* ExWriteStateData: a = offset, b = size, bytes = data */

/* Phase of the module call during which a record was made. */
#define KOVREL_PHASE_START 1
#define KOVREL_PHASE_CYCLE 2
#define KOVREL_PHASE_STOP 3

/* At most this many bytes of a write are kept in its record. */
#define KOVREL_RECORD_BYTES 16

struct KovrelRecord {
  int32_t kind;
  int32_t cycle; /* the stamp set by the host program when it was made */
  int32_t phase;
  int32_t a;
  int32_t b;
  int32_t c;
  uint8_t bytes[KOVREL_RECORD_BYTES];
};

struct KovrelCounts {
  int32_t sendEvent;
  int32_t readStateData;
  int32_t writeStateData;
  int32_t buttonCheck;
  int32_t registerVariable;
  int32_t refreshVariable;
};

/* Back to the load-time state: zeroed areas, no variables, no records, all
** buttons up, the button check succeeding (result 1). */
KOVREL_API void KovrelReset(void);

/* The block to pass to TarvexStart, and the two data areas. */
KOVREL_API void* KovrelHostBlock(void);
KOVREL_API uint8_t* KovrelPrimary(void);
KOVREL_API uint8_t* KovrelOffsets(void);

/* A simulator variable's 8 value bytes (a double for most variables).
** Returns 0 when the token id is out of range. */
KOVREL_API int32_t KovrelSetVariable(uint32_t token, const uint8_t value[8]);
/* A text variable: the value bytes hold the address of a copy of text
** (at most KOVREL_TEXT_LENGTH characters are kept).  Returns 0 when all
** KOVREL_TEXTS texts are in use by other variables. */
KOVREL_API int32_t KovrelSetVariableText(uint32_t token, const char* text);
/* The text of a text variable; null for any other variable.  A host whose
** module has pointers of another size hands the text over itself. */
KOVREL_API const char* KovrelVariableText(uint32_t token);

/* Button words handed out by ExButtonCheck, and its result. */
KOVREL_API void KovrelSetButtons(uint32_t joystick, uint32_t word);
KOVREL_API uint32_t KovrelButtons(uint32_t joystick);
KOVREL_API void KovrelSetButtonCheckResult(int32_t result);

/* Stamp every record made from now on with this cycle and phase. */
KOVREL_API void KovrelSetStamp(int32_t cycle, int32_t phase);

/* Events and writes, in the order the module made them. */
KOVREL_API int32_t KovrelRecordCount(void);
KOVREL_API int32_t KovrelRecordAt(int32_t index, struct KovrelRecord* out);
KOVREL_API int32_t KovrelRecordsDropped(void);

/* Token ids passed to the register entry, in call order. */
KOVREL_API int32_t KovrelRegisteredCount(void);
KOVREL_API uint32_t KovrelRegisteredAt(int32_t index);

KOVREL_API void KovrelGetCounts(struct KovrelCounts* out);
