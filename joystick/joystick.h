/*
** joystick.h: button scanning, axis reading and their actions.
*/
#pragma once
#include <cstdint>

#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "platform/os.h"

namespace tvx {

struct AxisEventChoice;

int ScanButtons();
void ReadAxisActions();
void ReadAxisEvents();
void WriteHostValue(const AxisEventChoice& c, uint32_t x);

/* ---- axis state ----------------------------------------------------------
** The axis slots, their letters and position indexes: catalog/assignment.h. */

/* One Windows reading of joystick j, as both axis jobs take it, and
** whether an error of it makes them give the joystick up. */
uint32_t readJoystick(int j, JoyInfoEx* info);
int isLastingError(uint32_t err);

struct AxisSlots {
  uint16_t axis[6];     /* X Y R Z U V */
  uint32_t pov;
};


/* ---- the host's primary data area ----------------------------------------
** The places the joystick jobs write.  Each pointer is computed once, from
** the area's base, at first use and kept; null while the host has given no
** primary area, and then nothing is written. */
enum HostAreaPointer : int {
  kFlagByte = 0,        /* 0x330C, bit 0: switch actions in use */
  kCommandWords,        /* 0x5410, 32-bit words of MCP command bits */
  kSwitchBytes,         /* 0x0506, bytes of MCP switch bits */
  kAxisWords,           /* 0x5406, the five MCP axis values */
  kHostAreaPointerCount
};
uint8_t* hostAreaPointer(int which);

/* The value an axis action last acted on, by ButtonActionTable row: -1
** while it has acted on none; 0 in the rows of the other actions, which
** have no axis. */
struct AxisActionValues {
  int32_t row[kButtonActionCount + 1];
  constexpr AxisActionValues() : row() {
    for (int i = kFirstAxisActionRow; i < kButtonActionCount; i++) row[i] = -1;
  }
};

/* What the scans keep between cycles. */
struct JoystickState {
  uint32_t prevButtons[kJoystickCount] = {};                 /* the button words of the last scan */
  AxisSlots axisSlots[kJoystickCount] = {};                  /* the axis values last taken */
  JoyInfoEx lastActionRead[kJoystickCount] = {};             /* readings of the action path */
  uint32_t lastEventRead[kJoystickCount][kPositions] = {};   /* readings of the event path */
  int32_t lastSentAxis[kJoystickCount][kPositions] = {};     /* the values last sent as events */
  int32_t firstActionRead = 1;
  int32_t firstEventRead = 1;
  uint8_t* hostAreaPointers[kHostAreaPointerCount] = {};
  AxisActionValues lastAxisValue;
};
extern JoystickState Joy;

void joystickResetState();

}  // namespace tvx
