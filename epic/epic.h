/*
** epic.h: the EPIC vendor library and the device link built on it.
*/
#pragma once
#include <cstdint>

namespace tvx {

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
