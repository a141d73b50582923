/*
** card.cpp: the emulated EPIC card, a stand-in for the vendor library.
**
** It exports the six vendor functions (OpenDevice, CloseDevice, SendQP,
** SendPH, GetData, GetEvent) and the EmuCard* control functions of
** emucard.h.  Device number n (0..4) opens as handle 16 + n when the host
** has made it present.  The card keeps what a real card would show (the
** last data bytes of each PH number and the QP numbers in the order
** received), hands out queued events per device, can block inside the send
** calls, and appends one trace line per vendor call (format in README.md).
**
** Variants that lack one export are built from this file with
** EMUCARD_WITHOUT_<Name> defined, so that a host can load an incomplete
** library under the same name.
**
** All state is static and fixed in size; the card is called from one
** thread only, as the vendor library is.
*/
#include "emu/card/emucard.h"
#include "catalog/phlayout.h"
#include "emu/setupfile.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

/* The vendor functions: __stdcall on 32-bit Windows, where the module
** definition file exports them under their decorated names; plain C
** elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define CARD_CALL __stdcall
#else
#define CARD_CALL
#endif
#ifdef _WIN32
#define CARD_EXPORT extern "C"
#else
#define CARD_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int32_t kDevices = 5;
constexpr int32_t kHandleBase = 16;
constexpr int32_t kPhNumbers = 256;
constexpr int32_t kQpKept = 4096;
constexpr int32_t kEventsKept = 256;
constexpr size_t kTracePathSize = 1024;

struct EventQueue {
  uint8_t events[kEventsKept][8];
  int32_t head, count;
};

struct CardState {
  bool present[kDevices];
  bool open[kDevices];
  EventQueue queues[kDevices];
  uint32_t sendDelayMs;
  char tracePath[kTracePathSize];
  bool phReceived[kPhNumbers];
  uint8_t phBytes[kPhNumbers][4];
  int32_t qps[kQpKept];
  int32_t qpCount;
};

CardState Card;

/* The device number behind an open handle, or -1. */
int32_t openDeviceOf(int32_t handle) {
  int32_t number = handle - kHandleBase;
  if (number < 0 || number >= kDevices || !Card.open[number]) return -1;
  return number;
}

void trace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* The trace file, open from the first line traced until the path changes
** or the card is reset: opening it for every call made the card cost more
** than the module it serves (under Wine most of all). */
FILE* TraceFile = nullptr;

void closeTrace() {
  if (TraceFile) fclose(TraceFile);
  TraceFile = nullptr;
}

/* One line per call, appended and flushed at once so that a host can read
** the file at any time. */
void trace(const char* format, ...) {
  if (!Card.tracePath[0]) return;
  if (!TraceFile) TraceFile = fopen(Card.tracePath, "ab");
  if (!TraceFile) return;
  va_list args;
  va_start(args, format);
  vfprintf(TraceFile, format, args);
  va_end(args);
  fputc('\n', TraceFile);
  fflush(TraceFile);
}

/* Sends to a handle that is not open are traced with this mark and change
** nothing: a host can see that the module sent to a closed device. */
const char* closedMark(int32_t handle) { return openDeviceOf(handle) < 0 ? " !closed" : ""; }

void sleepMs(uint32_t ms) {
  if (ms == 0) return;
#ifdef _WIN32
  Sleep(ms);
#else
  struct timespec t;
  t.tv_sec = ms / 1000;
  t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&t, &t) != 0) {
  }
#endif
}

/* A pair of display digits: 00..99, "??" for a byte no digit pair shows. */
void digitPair(uint8_t b, char out[2]) {
  if (!tvx::phPairValid(b)) {
    out[0] = out[1] = '?';
    return;
  }
  out[0] = static_cast<char>('0' + b / 10);
  out[1] = static_cast<char>('0' + b % 10);
}

}  // namespace

#ifndef EMUCARD_WITHOUT_OpenDevice
CARD_EXPORT int32_t CARD_CALL OpenDevice(int32_t number) {
  int32_t handle = -1;
  if (number >= 0 && number < kDevices && Card.present[number]) {
    Card.open[number] = true;
    handle = kHandleBase + number;
  }
  trace("OpenDevice %d -> %d", static_cast<int>(number), static_cast<int>(handle));
  return handle;
}
#endif

#ifndef EMUCARD_WITHOUT_CloseDevice
CARD_EXPORT int32_t CARD_CALL CloseDevice(int32_t handle) {
  trace("CloseDevice %d%s", static_cast<int>(handle), closedMark(handle));
  int32_t number = openDeviceOf(handle);
  if (number >= 0) Card.open[number] = false;
  return 0;
}
#endif

#ifndef EMUCARD_WITHOUT_SendQP
CARD_EXPORT int32_t CARD_CALL SendQP(int32_t handle, int32_t qp) {
  trace("SendQP %d %d%s", static_cast<int>(handle), static_cast<int>(qp), closedMark(handle));
  sleepMs(Card.sendDelayMs);
  if (openDeviceOf(handle) < 0) return 0;
  if (Card.qpCount < kQpKept) Card.qps[Card.qpCount] = qp;
  if (Card.qpCount < INT32_MAX) Card.qpCount++;
  return 0;
}
#endif

#ifndef EMUCARD_WITHOUT_SendPH
CARD_EXPORT int32_t CARD_CALL SendPH(int32_t handle, int32_t ph, int32_t b0, int32_t b1,
                                     int32_t b2, int32_t b3) {
  trace("SendPH %d %d %d %d %d %d%s", static_cast<int>(handle), static_cast<int>(ph),
        static_cast<int>(b0), static_cast<int>(b1), static_cast<int>(b2), static_cast<int>(b3),
        closedMark(handle));
  sleepMs(Card.sendDelayMs);
  if (openDeviceOf(handle) < 0 || ph < 0 || ph >= kPhNumbers) return 0;
  Card.phReceived[ph] = true;
  Card.phBytes[ph][0] = static_cast<uint8_t>(b0);
  Card.phBytes[ph][1] = static_cast<uint8_t>(b1);
  Card.phBytes[ph][2] = static_cast<uint8_t>(b2);
  Card.phBytes[ph][3] = static_cast<uint8_t>(b3);
  return 0;
}
#endif

#ifndef EMUCARD_WITHOUT_GetData
CARD_EXPORT int32_t CARD_CALL GetData(int32_t handle) {
  trace("GetData %d%s", static_cast<int>(handle), closedMark(handle));
  return 0;
}
#endif

#ifndef EMUCARD_WITHOUT_GetEvent
CARD_EXPORT int32_t CARD_CALL GetEvent(int32_t handle, uint8_t* event8) {
  int32_t number = openDeviceOf(handle);
  EventQueue* q = number >= 0 ? &Card.queues[number] : nullptr;
  if (!q || q->count == 0 || !event8) {
    trace("GetEvent %d -> 1%s", static_cast<int>(handle), closedMark(handle));
    return 1;
  }
  memcpy(event8, q->events[q->head], 8);
  q->head = (q->head + 1) % kEventsKept;
  q->count--;
  trace("GetEvent %d -> 0 %02X %02X %02X %02X %02X %02X %02X %02X", static_cast<int>(handle),
        event8[0], event8[1], event8[2], event8[3], event8[4], event8[5], event8[6], event8[7]);
  return 0;
}
#endif

EMUCARD_API void EmuCardReset(void) {
  closeTrace();
  memset(&Card, 0, sizeof Card);
}

EMUCARD_API void EmuCardSetDevicePresent(int32_t number, int32_t present) {
  if (number < 0 || number >= kDevices) return;
  Card.present[number] = present != 0;
}

EMUCARD_API void EmuCardQueueEvent(int32_t number, const uint8_t event[8]) {
  if (number < 0 || number >= kDevices || !event) return;
  EventQueue& q = Card.queues[number];
  if (q.count == kEventsKept) return;
  memcpy(q.events[(q.head + q.count) % kEventsKept], event, 8);
  q.count++;
}

EMUCARD_API void EmuCardSetSendDelay(uint32_t ms) { Card.sendDelayMs = ms; }

EMUCARD_API void EmuCardSetTrace(const char* path) {
  closeTrace();
  Card.tracePath[0] = 0;
  if (!path || strlen(path) >= kTracePathSize) return;
  strcpy(Card.tracePath, path);
}

EMUCARD_API int32_t EmuCardPh(int32_t ph, uint8_t bytes[4]) {
  if (ph < 0 || ph >= kPhNumbers || !Card.phReceived[ph]) {
    if (bytes) memset(bytes, 0, 4);
    return 0;
  }
  if (bytes) memcpy(bytes, Card.phBytes[ph], 4);
  return 1;
}

EMUCARD_API int32_t EmuCardPhDigits(int32_t ph, char out[5]) {
  uint8_t b[4];
  int32_t received = EmuCardPh(ph, b);
  if (!out) return received;
  if (!received || tvx::phShowsBlank(b)) {
    memcpy(out, "    ", 5);
    return received;
  }
  digitPair(b[1], out);
  digitPair(b[0], out + 2);
  out[4] = 0;
  return received;
}

EMUCARD_API int32_t EmuCardQps(int32_t* out, int32_t max) {
  int32_t kept = Card.qpCount < kQpKept ? Card.qpCount : kQpKept;
  for (int32_t i = 0; out && i < kept && i < max; i++) out[i] = Card.qps[i];
  return Card.qpCount;
}

EMUCARD_API int32_t EmuCardOpenCount(void) {
  int32_t n = 0;
  for (int32_t i = 0; i < kDevices; i++) n += Card.open[i] ? 1 : 0;
  return n;
}

/* ---- set-up from a file (emu/setupfile.h), EMUCARD_SETUP ------------------
**   device <n> on|off              EmuCardSetDevicePresent
**   event <n> <cmd> [<b2> .. <b7>] EmuCardQueueEvent (byte 0 is 0)
**   delay <ms>                     EmuCardSetSendDelay
**   trace <path>                   EmuCardSetTrace */
namespace {

bool takeSetupLine(char** words, int n) {
  long long a = 0, b = 0;
  if (!strcmp(words[0], "device") && n == 3 && emusetup::number(words[1], 0, kDevices - 1, &a)) {
    if (strcmp(words[2], "on") && strcmp(words[2], "off")) return false;
    EmuCardSetDevicePresent(static_cast<int32_t>(a), !strcmp(words[2], "on"));
    return true;
  }
  if (!strcmp(words[0], "event") && n >= 3 && n <= 9 &&
      emusetup::number(words[1], 0, kDevices - 1, &a)) {
    uint8_t event[8] = {0};
    for (int i = 2; i < n; i++) {
      if (!emusetup::number(words[i], 0, 255, &b)) return false;
      event[i - 1] = static_cast<uint8_t>(b);
    }
    EmuCardQueueEvent(static_cast<int32_t>(a), event);
    return true;
  }
  if (!strcmp(words[0], "delay") && n == 2 && emusetup::number(words[1], 0, 10000, &a)) {
    EmuCardSetSendDelay(static_cast<uint32_t>(a));
    return true;
  }
  if (!strcmp(words[0], "trace") && n == 2) {
    EmuCardSetTrace(words[1]);
    return true;
  }
  return false;
}

struct SetupAtLoad {
  SetupAtLoad() { emusetup::readFile("EMUCARD_SETUP", "emulated card", takeSetupLine); }
} SetupFromFile;

}  // namespace
