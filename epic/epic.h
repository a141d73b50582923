/*
** epic.h: the EPIC vendor library and the device link built on it.
*/
#pragma once
#include <cstdint>

#include "catalog/assignment.h"
#include "platform/os.h"

namespace tvx {

/* The vendor library's functions.  It uses __stdcall on 32-bit Windows;
** everywhere else the platform's one C convention applies. */
#if defined(_WIN32) && !defined(_WIN64)
#define TVX_EPICCALL __stdcall
#else
#define TVX_EPICCALL
#endif

using OpenDeviceFn = int32_t(TVX_EPICCALL*)(int32_t number);
using CloseDeviceFn = int32_t(TVX_EPICCALL*)(int32_t handle);
using SendQpFn = int32_t(TVX_EPICCALL*)(int32_t handle, int32_t qp);
using SendPhFn = int32_t(TVX_EPICCALL*)(int32_t handle, int32_t ph, int32_t b0,
                                         int32_t b1, int32_t b2, int32_t b3);
using GetDataFn = int32_t(TVX_EPICCALL*)(int32_t handle);
using GetEventFn = int32_t(TVX_EPICCALL*)(int32_t handle, uint8_t* event8);

inline constexpr int kDeviceSlots = 5;
/* The six exports under this platform's names, in the order they are
** bound: OpenDevice, CloseDevice, SendQP, SendPH, GetData, GetEvent. */
inline constexpr int kEpicExportCount = 6;
extern const char* const EpicExportNames[kEpicExportCount];
/* Closing a device: the card gets this many GetData calls, each followed by
** a pause of this many ms, to drain what it still holds. */
inline constexpr int kCloseDrainCalls = 50;
inline constexpr uint32_t kCloseDrainPauseMs = 1;
inline constexpr uint32_t kOutputSize = 32;
inline constexpr uint32_t kQpSize = 2;   /* bytes of a QP record */
inline constexpr uint32_t kPhSize = 6;   /* bytes of a PH record */
/* The most records the buffer holds: sixteen QP records. */
inline constexpr uint32_t kOutputRecords = kOutputSize / kQpSize;

/* The card's time in one call of the host (openCardBudget): once its send
** calls took this long, nothing more goes to the card in that call.  The
** tick count of Windows moves in steps of 10 to 16 ms, and a call is
** charged a whole step whenever one falls inside it; a budget of a few
** steps keeps a fast card from ever looking slow. */
inline constexpr uint32_t kCardBudgetMs = 50;

/* What a record in the output buffer stands for, so that one the card had
** no time for can be queued again later; its meaning is the writer's.
** kNoOrigin: a record whose writer learns at once whether it went out. */
using RecordOrigin = uint16_t;
inline constexpr RecordOrigin kNoOrigin = 0xFFFF;

/* The card's account of one call of the host. */
struct CardBudget {
  bool limited = false;     /* a call is under way: sends stop once spent */
  bool sentAny = false;     /* a record went out in this call */
  uint32_t spentMs = 0;     /* time in the card's send calls so far */
  uint32_t refused = 0;     /* records not queued: the time was spent */
  uint32_t takenBack = 0;   /* records queued but taken back unsent */
  uint32_t namedBack = 0;   /* of those, the ones the log named as sent */
  /* The origins of the records taken back and not yet handed over, in the
  ** order queued.  Once the time is spent nothing more is queued, so one
  ** buffer's worth at most. */
  RecordOrigin putOff[kOutputRecords] = {};
  uint32_t waiting = 0;
};

struct EpicState {
  int32_t deviceHandles[kDeviceSlots] = {-1, -1, -1, -1, -1};
  uint8_t output[kOutputSize] = {};    /* queued QP and PH records */
  uint32_t outputFill = 0;             /* bytes of output queued */
  /* The origin of each record queued, in order, and which of them the log
  ** named (bit k for record k). */
  RecordOrigin origins[kOutputRecords] = {};
  uint32_t named = 0;
  uint32_t records = 0;
  CardBudget budget;
  /* Axis values reported by the card: joystick 0..15, fields X Y R Z U V
  ** POV; and the same as they were before the last read. */
  int32_t axes[kJoystickCount][kAxisSlots] = {};
  int32_t axesPrevious[kJoystickCount][kAxisSlots] = {};
};
extern EpicState Epic;

/* The vendor library as openEpic finds it: the system's search for its
** name, then the folder of besidePath (the configuration file, for the
** module), with the error boxes off.  nullptr when neither loads. */
OsLibrary loadEpicLibrary(const char* besidePath);
/* Look up the six exports of lib, in EpicExportNames order, into exports
** (null where missing); 1 when every one is there. */
int bindEpicExports(OsLibrary lib, void* exports[kEpicExportCount]);

bool epicLoaded();
/* Load the vendor library (by its name, then from the folder of
** configPath) and open the devices selection names: 1 success. */
int openEpic(int32_t selection, const char* configPath);
void closeEpic();
void makeRoom(uint32_t n);
/* Hand the queued records to every open device and empty the buffer.
** false when the card's time ran out first: the records it had no time
** for are taken back (cardPutOff), the last queued among them. */
bool flushOutput();
void readEpicEvents();

/* The card's time per call of the host.  openCardBudget starts the
** account of a call: from then on a flush stops, and nothing more is
** queued, once the send calls took kCardBudgetMs, except that the call's
** first record goes to every device whatever it costs (so every call gets
** something through).  closeCardBudget ends it: it writes the log line
** that says what was put off, and the sends are unlimited again until the
** next call (the stop's milestone must reach the card whatever it costs).
** Only whole calls of the vendor library are measured, by the tick count;
** a call that never returns is beyond any budget. */
void openCardBudget();
bool cardBudgetSpent();
/* Records refused so far in this call (reserveQp, reservePh, queueQp and
** queuePh gave nothing). */
uint32_t cardRefusals();
/* Hand over the origins of the records taken back unsent in this call
** since the last time, in the order they were queued; returns their
** number. */
uint32_t takeCardPutOff(RecordOrigin out[kOutputRecords]);
void closeCardBudget();

/* The bytes of the next record in the output buffer, its marker (and PH
** number) already written; null when it does not fit (makeRoom first) or
** when the card's time in this call is spent.  A record counts only once
** committed, with its origin: one given up is simply overwritten by the
** next.  A QP record takes its number in byte 1, a PH record its four data
** bytes in bytes 2 to 5.  named: the log already names it as sent (so the
** line that says what was put off can tell how many of those did not go
** out after all). */
uint8_t* reserveQp();
uint8_t* reservePh(uint8_t ph);
void commitQp(RecordOrigin origin = kNoOrigin, bool named = false);
void commitPh(RecordOrigin origin = kNoOrigin, bool named = false);

/* Queue a QP record (makeRoom(2) and append); false when refused. */
bool queueQp(int32_t qp, RecordOrigin origin = kNoOrigin, bool named = false);
/* Queue a PH record (makeRoom(6) and append); false when refused. */
bool queuePh(uint8_t ph, const uint8_t data[4], RecordOrigin origin = kNoOrigin,
             bool named = false);

/* Decode one 8-byte event into the axis table. */
void decodeEpicEvent(const uint8_t event[8]);

void epicResetState();

}  // namespace tvx
