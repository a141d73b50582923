/*
** epic.h: the EPIC vendor library and the device link built on it.
*/
#pragma once
#include <cstdint>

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
inline constexpr uint32_t kOutputTimeoutMs = 500;
inline constexpr uint32_t kQpSize = 2;   /* bytes of a QP record */
inline constexpr uint32_t kPhSize = 6;   /* bytes of a PH record */

struct EpicState {
  int32_t deviceHandles[kDeviceSlots] = {-1, -1, -1, -1, -1};
  uint8_t output[kOutputSize] = {};    /* queued QP and PH records */
  uint32_t outputFill = 0;             /* bytes of output queued */
  /* Axis values reported by the card: joystick 0..15, fields X Y R Z U V
  ** POV; and the same as they were before the last read. */
  int32_t axes[16][7] = {};
  int32_t axesPrevious[16][7] = {};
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
void flushOutput();
void readEpicEvents();

/* The bytes of the next record in the output buffer, its marker (and PH
** number) already written; null when it does not fit (makeRoom first).  A
** record counts only once committed: one given up is simply overwritten
** by the next.  A QP record takes its number in byte 1, a PH record its
** four data bytes in bytes 2 to 5. */
uint8_t* reserveQp();
uint8_t* reservePh(uint8_t ph);
void commitQp();
void commitPh();

/* Queue a QP record (makeRoom(2) and append). */
void queueQp(int32_t qp);
/* Queue a PH record (makeRoom(6) and append). */
void queuePh(uint8_t ph, const uint8_t data[4]);

/* Decode one 8-byte event into the axis table. */
void decodeEpicEvent(const uint8_t event[8]);

void epicResetState();

}  // namespace tvx
