/*
** assign.h: joystick axis, button and host-read assignments.
*/
#pragma once
#include <cstdint>

#include "catalog/assignment.h"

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
/* The key of host-read slot n, KOVREL_READ_n, into out (24 bytes). */
inline constexpr int kHostReadKeySize = 24;
const char* hostReadKey(int n, char out[kHostReadKeySize]);

/* What the assignment keys set up.  The joystick marks start as
** kJoystickInUse for every joystick an assignment names; the joystick
** layer then keeps in them how reading that joystick goes. */
struct Assignments {
  HostReadSlot hostReadSlots[kHostReadSlots] = {};
  int32_t buttonsInUse = 0;
  int32_t axesInUse = 0;
  int32_t hostReadsInUse = 0;
  int32_t switchActionsInUse = 0;
  uint32_t axisEventsInUse = 0;
  uint8_t buttonJoysticks[kJoystickCount] = {};
  uint8_t axisActionJoysticks[kJoystickCount] = {};
  uint8_t axisEventJoysticks[kJoystickCount] = {};
};
extern Assignments Assign;

/* The handlers of the axis, host-write, host-read and button key
** families (keyfamilies.h): index is the EventTable row, the host-read
** slot or the ButtonActionTable row. */
void readAxisKey(const char* section, int32_t index, const char* name, const char* value, int first);
void readHostReadKey(const char* section, int32_t index, const char* name, const char* value,
                     int first);
void readButtonKey(const char* section, int32_t index, const char* name, const char* value, int first);

void resetAssignments();        /* before every read */
void assignResetState();        /* load-time values */

}  // namespace tvx
