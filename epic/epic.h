/*
** epic.h: the EPIC vendor library and the device link built on it.
*/
#pragma once
#include <cstdint>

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
inline constexpr uint32_t kOutputSize = 32;
inline constexpr uint32_t kOutputTimeoutMs = 500;

extern int32_t DeviceHandles[kDeviceSlots];
extern uint8_t OutputBuffer[kOutputSize];
extern uint32_t OutputFill;

/* Axis values reported by the card: joystick 0..15, fields X Y R Z U V POV. */
extern int32_t EpicAxisTable[16][7];
extern int32_t EpicAxisPrevious[16][7];

bool epicLoaded();
int openEpic(int32_t selection);     /* 1 success */
void closeEpic();
void makeRoom(uint32_t n);
void flushOutput();
void readEpicEvents();

/* Queue a QP record (makeRoom(2) and append). */
void queueQp(int32_t qp);
/* Queue a PH record (makeRoom(6) and append). */
void queuePh(uint8_t ph, const uint8_t data[4]);

/* Decode one 8-byte event into the axis table. */
void decodeEpicEvent(const uint8_t event[8]);

void epicResetState();

}  // namespace tvx
