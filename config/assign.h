/*
** assign.h: joystick axis, button and host-read assignments.
*/
#pragma once
#include <cstdint>

namespace tvx {

struct HostReadSlot {
  uint32_t target;      /* PH number + 1; 0 = free */
  int32_t size;
  uint16_t offset;
  uint8_t valueType;    /* 0 integer, 1 float, 2 double */
  uint8_t sentOnce;
  uint32_t lastSent;
};
inline constexpr int kHostReadSlots = 64;
extern HostReadSlot HostReadSlots[kHostReadSlots];

extern int32_t ButtonsInUse;
extern int32_t AxesInUse;
extern int32_t HostReadsInUse;
extern int32_t SwitchActionsInUse;
extern uint32_t AxisEventsInUse;
extern uint8_t ButtonJoysticks[16];
extern uint8_t AxisActionJoysticks[16];
extern uint8_t AxisEventJoysticks[16];

void readAxisKeys(const char* section);
void readHostReadKeys(const char* section);
void readButtonKeys(const char* section);

void resetAssignments();        /* before every read */
void assignResetState();        /* load-time values */

}  // namespace tvx
