/*
** fuzzhost.h: the in-process host the fuzz targets drive the module with.
**
** It plays everything outside the module, as the simulator, the host module,
** the EPIC card, the joystick interface and the clock would, and checks at
** every call that the module keeps its side of each interface: a device
** handle it was given and has not closed, QP and PH numbers and data bytes
** in range, a zeroed event buffer, a joystick structure with its size and
** flags set, host offsets and sizes that exist, log writes that fit the line
** buffer and go to the open log only.  A broken promise aborts the process,
** which the fuzzer reports like a crash.
**
** Everything is made once (fuzzHostInit) and put back before each input
** (fuzzHostReset), so that an input never sees what the previous one left:
** the module's state (resetModuleState), the two host data areas, the
** simulator's variables, the card, the joysticks and the clock.
**
** The module's files lie in folders of a scratch directory, one folder per
** configuration a target uses (RAM-backed where the system has /dev/shm).
** Every profile question goes to the platform's own methods over those
** files, as in a cockpit: the section reads, the key questions of the
** fallback and the deletions of obsolete keys, one or several at a time.
**
** Under libFuzzer each initialisation is timed (fuzzRunTimed): one that
** is slower than the simulator can wait on a configuration of less than
** kSlowInitFileLimit bytes, twice in a row, aborts as a freeze.
**
** The log goes to memory: nothing is kept but its size and the checks.
*/
#pragma once
#include <cstddef>
#include <cstdint>

#include "catalog/assignment.h"

namespace tvxfuzz {

inline constexpr uint32_t kAreaSize = 0x10000;
inline constexpr uint32_t kTokens = 1024;
inline constexpr int kJoysticks = tvx::kJoystickCount;
inline constexpr int kDevices = 5;          /* device numbers 0..4 */
inline constexpr uint32_t kMaxQueuedEvents = 4096;
inline constexpr int kFolders = 4;          /* configurations a target keeps */
/* An initialisation may hold the simulator for kSlowInitMs.  The fuzz
** build runs the module with coverage counters and both sanitizers, which
** makes a reading of the configuration about ten times slower than the
** module's own build (a 978 KB file: 10-11 ms natively, 120-189 ms here),
** so the fuzz targets allow that much more. */
inline constexpr double kSlowInitMs = 50.0;
inline constexpr double kInstrumentedSlowdown = 10.0;
inline constexpr size_t kSlowInitFileLimit = 1u << 20;

/* Input bytes, taken from the front; 0 once they are used up. */
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;

  bool more() const { return pos < size; }
  uint8_t u8() { return pos < size ? data[pos++] : 0; }
  uint16_t u16() {
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | (u8() << 8));
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
  /* Up to n bytes into out; the number copied. */
  size_t bytes(uint8_t* out, size_t n) {
    size_t k = 0;
    while (k < n && pos < size) out[k++] = data[pos++];
    return k;
  }
};

struct JoystickState {
  uint32_t result;          /* what joyGetPosEx returns; 0 = connected */
  uint32_t fields[9];       /* dwXpos .. dwPOV */
};

struct FuzzHost {
  /* ---- host data (exactly 0x10000 bytes each, so that the sanitizer
  ** sees a read past the end) ---------------------------------------------- */
  uint8_t* primary;
  uint8_t* offsets;
  void* block[8];
  void* panel[48];

  /* ---- the simulator --------------------------------------------------- */
  uint8_t sim[kTokens][8];
  /* Token ids the built-in table reads as the address of a text; the
  ** simulator hands them the address of text[] or null. */
  bool isTextToken[kTokens];
  uint8_t* text[kTokens];           /* 4 bytes each */
  bool textNull[kTokens];           /* hand the address 0 instead */
  uint32_t registrations;
  uint32_t refreshes;

  /* ---- the host module ------------------------------------------------- */
  bool hostPresent;
  uint32_t buttons[kJoysticks];
  int32_t buttonCheckResult;
  uint32_t events;                  /* ExSendEvent calls */
  uint32_t writes;                  /* ExWriteStateData calls */
  uint32_t reads;                   /* ExReadStateData calls */

  /* ---- the card ---------------------------------------------------------- */
  bool cardPresent;
  const char* cardMissingExport;    /* nullptr: every export is there */
  bool devicePresent[kDevices];
  int32_t deviceHandle[kDevices];   /* what OpenDevice returns when present */
  bool handleOpen[kDevices];
  uint32_t sendDelayMs;
  uint8_t queue[kDevices][kMaxQueuedEvents][8];
  uint32_t queueHead[kDevices];
  uint32_t queueTail[kDevices];
  uint32_t libraryLoads;            /* loaded and not yet freed */
  uint32_t sends;

  /* ---- joysticks --------------------------------------------------------- */
  JoystickState joy[kJoysticks];

  /* ---- the clock ---------------------------------------------------------- */
  uint32_t clock;

  /* ---- the log (in memory) ---------------------------------------------- */
  bool logOpen;
  uint64_t logBytes;

  /* ---- error mode ---------------------------------------------------------- */
  uint32_t errorMode;
};

extern FuzzHost H;

/* Make the host once: the areas and kFolders scratch folders, in a
** scratch directory named after tag.  Safe to call again. */
void fuzzHostInit(const char* tag);

/* Back to a fresh host and a module in its load-time state; the module
** will run from folder n.  Present: the host module, the card library,
** devices 1 and 2; every joystick fails with 165; clock at 1000 ms. */
void fuzzHostReset(int folder);

/* Write the configuration file of folder n. */
void fuzzHostWriteConfig(int folder, const uint8_t* data, size_t size);
void fuzzHostWriteConfigText(int folder, const char* text);
/* The scratch directory (for targets that keep files of their own). */
const char* fuzzHostScratch();

/* Host data. */
void fuzzHostSetTitle(const uint8_t* title, size_t size);
void fuzzHostSetOffsetWord(uint32_t offset, uint16_t v);
void fuzzHostSetPrimaryWord(uint32_t offset, uint16_t v);
void fuzzHostSetSim(uint32_t token, const uint8_t value[8]);
void fuzzHostSetSimDouble(uint32_t token, double v);
/* A text token's text: null, or the 4 bytes given. */
void fuzzHostSetText(uint32_t token, const uint8_t* four);

/* Queue an event that device number n reports (dropped when full). */
void fuzzHostQueueEvent(int device, const uint8_t event[8]);

/* Drive the module. */
void fuzzHostStart();
void fuzzHostCycles(int n);
void fuzzHostStop();

/* After stop: every device closed, the library freed, the log closed, the
** error mode as it was.  Aborts otherwise. */
void fuzzHostCheckStopped();

/* The text tokens, in table order (for targets that pick one by index). */
int fuzzHostTextTokenCount();
uint32_t fuzzHostTextToken(int i);

/* Abort with a message when a promise is broken. */
void fuzzCheck(bool ok, const char* what);

/* One input of a target as libFuzzer hands it over, with every
** initialisation timed; an input with a slow one is played a second time,
** and the process aborts when the same initialisation is slow again. */
void fuzzRunTimed(void (*run)(const uint8_t*, size_t), const uint8_t* data, size_t size);

}  // namespace tvxfuzz
