/*
** axes.cpp: joystick axes and what they drive.
**
** Axis values come from two sources, chosen by AxisReads: Windows readings
** (joyGetPosEx, per joystick) and values the EPIC card reports, which the
** event reader keeps in Epic.axes.  Two jobs run each cycle:
**
**   ReadAxisActions  the five MCP axis rows of ButtonActionTable; a changed,
**                    valid value becomes a 16-bit word from 0x5406.
**   ReadAxisEvents   EventTable rows assigned to an axis; a changed value is
**                    sent as a simulator event or written to a host offset
**                    (the KOVREL_WRITE_nn rows, WriteHostValue).
**
** Each job keeps a state per joystick (0xFF reading, 0xF0 failing, 0 given
** up) so that a failing joystick is logged once and a vanished one is no
** longer asked.  The readings remembered here outlive re-initialisation, so
** an axis that did not move sends nothing after an aircraft change.
*/
#include <cstring>

#include "base/log.h"
#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "catalog/loglevels.h"
#include "config/assign.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "host/host.h"
#include "joystick/joystick.h"

namespace tvx {

constinit JoystickState Joy;

/* ---- positions and slots ------------------------------------------------ */

/* The nine position fields of a reading, by position index. */
static uint32_t JoyInfoEx::* const kPositionFields[kPositions] = {
    &JoyInfoEx::dwXpos, &JoyInfoEx::dwYpos,   &JoyInfoEx::dwZpos,
    &JoyInfoEx::dwRpos, &JoyInfoEx::dwUpos,   &JoyInfoEx::dwVpos,
    &JoyInfoEx::dwButtons, &JoyInfoEx::dwButtonNumber, &JoyInfoEx::dwPOV};

/* Log letter of each position index. */
static const char kPositionLetters[] = "XYZRUVBNP";

/* Slot of each position index (the way back from kSlotPosition); -1 where
** a position has no slot. */
static constexpr int kPositionSlot[kPositions] = {0, 1, 3, 2, 4, 5, -1, -1, 6};
static constexpr bool positionSlotsMatch() {
  for (int s = 0; s < kAxisSlots; s++) {
    if (kPositionSlot[kSlotPosition[s]] != s) return false;
  }
  return true;
}
static_assert(positionSlotsMatch(), "kPositionSlot leads back from kSlotPosition");

/* Positions the action path traces, in log order. */
static const int kTracedPositions[] = {0, 1, 2, 3, 4, 5, 8};

/* The joystick states of both jobs. */
inline constexpr uint8_t kJoyFailing = 0xF0;
inline constexpr uint8_t kJoyGivenUp = 0;

static uint32_t positionOf(const JoyInfoEx& r, int pos) { return r.*kPositionFields[pos]; }

static void setSlot(int j, int slot, uint32_t value) {
  if (slot == kPovSlot) {
    Joy.axisSlots[j].pov = value;
  } else {
    Joy.axisSlots[j].axis[slot] = static_cast<uint16_t>(value);
  }
}

/* A slot as the axis actions read it: 0 to 65535 (the hat's low half). */
static int32_t slotValue(int j, int slot) {
  if (slot == kPovSlot) return static_cast<int32_t>(Joy.axisSlots[j].pov & 0xFFFF);
  return Joy.axisSlots[j].axis[slot];
}

/* AxisReads: 1 Windows only, 0 EPIC only, anything else both. */
static int readsWindows() { return Cfg.axisReads != 0; }
static int readsEpic() { return Cfg.axisReads != 1; }

int isLastingError(uint32_t err) {
  return err == kJoyErrParms || err == kJoyErrBadDevice;
}

/* One Windows reading into info (cleared by the caller once per job). */
uint32_t readJoystick(int j, JoyInfoEx* info) {
  info->dwSize = sizeof(JoyInfoEx);
  info->dwFlags = 0x140;     /* JOY_RETURNPOV | JOY_RETURNRAWDATA */
  return os().joyGetPosEx(static_cast<uint32_t>(j), info);
}

/* The state a joystick falls to after a failed reading. */
static uint8_t stateAfterError(uint32_t err) {
  return isLastingError(err) ? kJoyGivenUp : kJoyFailing;
}

/* ---- axis actions ------------------------------------------------------- */

static void traceActionReading(int j, const JoyInfoEx& info) {
  for (int pos : kTracedPositions) {
    uint32_t v = positionOf(info, pos);
    if (Joy.firstActionRead || v != positionOf(Joy.lastActionRead[j], pos)) {
      logAtStamp("JOY %d Axis %c: Windows Value Read = %04X\r\n", j,
                 kPositionLetters[pos], static_cast<unsigned>(v));
    }
  }
}

/* With both sources on, only moved axes are taken, so that an unmoved
** joystick does not overwrite a value the card supplied. */
static void storeActionReading(int j, const JoyInfoEx& info) {
  int all = Joy.firstActionRead || Cfg.axisReads == 1;
  for (int s = 0; s < kAxisSlots; s++) {
    int pos = kSlotPosition[s];
    uint32_t v = positionOf(info, pos);
    if (all || v != positionOf(Joy.lastActionRead[j], pos)) setSlot(j, s, v);
  }
}

static void readActionJoystick(int j, JoyInfoEx* info) {
  uint32_t err = readJoystick(j, info);
  if (err) {
    if (Cfg.log && Assign.axisActionJoysticks[j] == kJoystickInUse) {
      logAtStamp("Joy %d for Axes got error %d!\r\n", j, static_cast<int>(err));
    }
    Assign.axisActionJoysticks[j] = stateAfterError(err);
    return;
  }
  if (logsJoystickReadings(Cfg.log)) traceActionReading(j, *info);
  storeActionReading(j, *info);
  if (Cfg.log && Assign.axisActionJoysticks[j] != kJoystickInUse) {
    logAtStamp("Joy %d Axes okay now %d!\r\n", j, 0);
  }
  Joy.firstActionRead = 0;
  Assign.axisActionJoysticks[j] = kJoystickInUse;
  Joy.lastActionRead[j] = *info;
}

static void takeEpicSlots(int j) {
  for (int s = 0; s < kAxisSlots; s++) {
    if (Epic.axes[j][s] != Epic.axesPrevious[j][s]) {
      setSlot(j, s, static_cast<uint32_t>(Epic.axes[j][s]));
    }
  }
}

/* A valid value for the row's MCP word, or -1: the heading takes 0 to 360,
** the others refuse 0, and the altitude is set in hundreds of feet. */
static int32_t actionValue(const ButtonDef& row, int32_t value) {
  if (row.param == 1) return value > 360 ? -1 : value;
  if (value == 0) return -1;
  return row.param == 2 ? value / 100 : value;
}

static void runAxisAction(int i) {
  const ButtonDef& row = ButtonActionTable[i];
  const int32_t assignment = Assign.buttonAssignments[i];
  int32_t& last = Joy.lastAxisValue.row[i];
  int j = static_cast<int>(axisActionJoystick(assignment));
  int slot = static_cast<int>(axisActionAxis(assignment));
  if (slot == 0) return;       /* no axis: not an assignment */
  int32_t value = actionValue(row, slotValue(j, slot - 1));
  if (value < 0 || value == last) return;
  uint8_t* words = hostAreaPointer(kAxisWords);
  if (words && row.param >= 0 && row.param <= 4) {
    uint8_t* w = words + 2 * row.param;
    w[0] = static_cast<uint8_t>(value);
    w[1] = static_cast<uint8_t>(value >> 8);
  }
  if (Cfg.log || Cfg.logVmcp) {
    logAtStamp("AxisAction '%s' actioned: J%d,%d, was=%04X, now=%04X\r\n", row.name, j,
               slot - 1, static_cast<unsigned>(last), static_cast<unsigned>(value));
  }
  last = value;
}

void ReadAxisActions() {
  if (offsetWord(kOffsetVmcpMode) == 0) return;
  JoyInfoEx info;
  std::memset(&info, 0, sizeof info);
  takeTimeStamp();
  for (int j = 0; j < kJoystickCount; j++) {
    if (readsWindows() && Assign.axisActionJoysticks[j] != kJoyGivenUp) {
      readActionJoystick(j, &info);
    }
    if (readsEpic()) takeEpicSlots(j);
  }
  for (int i = 0; ButtonActionTable[i].name; i++) {
    if (Assign.buttonAssignments[i] > 0 && ButtonActionTable[i].code < 0) runAxisAction(i);
  }
}

/* ---- axis events ---------------------------------------------------------- */

/* The slot of a row's position index, or -1 when the row's fields cannot
** name one (the configuration gives 0 to 5 or 8, joystick 0 to 15). */
static int rowSlot(const AxisEventChoice& c) {
  if (c.joystick < 0 || c.joystick >= kJoystickCount) return -1;
  if (c.axisField < 0 || c.axisField >= kPositions) return -1;
  return kPositionSlot[c.axisField];
}

/* A simulator event, or for a KOVREL_WRITE_nn row a host write. */
static void passOn(int i, uint32_t value) {
  const int32_t eventId = EventTable[i].eventId;
  if (eventId > 0) {
    if (Host.sendEvent) Host.sendEvent(eventId, static_cast<int32_t>(value), 0);
  } else {
    WriteHostValue(Assign.axisEvents[i], value);
  }
}

/* Send every row of joystick j whose axis moved since the last reading. */
static void sendMovedAxes(int j, const JoyInfoEx& info) {
  char name[24];
  for (int i = 0; EventTable[i].name; i++) {
    const AxisEventChoice& c = Assign.axisEvents[i];
    if (!c.axisCode || c.joystick != j || rowSlot(c) < 0) continue;
    int f = c.axisField;
    uint32_t value = positionOf(info, f);
    if (value == Joy.lastEventRead[j][f]) continue;
    if (logsJoystickReadings(Cfg.log)) {
      logAtStamp("Joy %d Axis %c: Windows Value Read = %04X\r\n", j, kPositionLetters[f],
                 static_cast<unsigned>(value));
    }
    if (Cfg.log) {
      logAtStamp("Joy %d Axis %c: %s = %04X -> %04X\r\n", j, kPositionLetters[f],
                 eventName(EventTable[i], name), static_cast<unsigned>(Joy.lastSentAxis[j][f]),
                 static_cast<unsigned>(value));
    }
    passOn(i, value);
  }
}

static void readEventJoystick(int j, JoyInfoEx* info) {
  uint32_t err = readJoystick(j, info);
  if (err) {
    if (Cfg.log && Assign.axisEventJoysticks[j] == kJoystickInUse) {
      logAtStamp("Joy %d for DisAxes got error %d!\r\n", j, static_cast<int>(err));
    }
    Assign.axisEventJoysticks[j] = stateAfterError(err);
    return;
  }
  if (!Joy.firstEventRead) sendMovedAxes(j, *info);
  for (int pos = 0; pos < kPositions; pos++) Joy.lastEventRead[j][pos] = positionOf(*info, pos);
  if (Cfg.log && Assign.axisEventJoysticks[j] != kJoystickInUse) {
    logAtStamp("Joy %d for DisAxes okay now\r\n", j);
  }
  Assign.axisEventJoysticks[j] = kJoystickInUse;
}

/* Values the card reported since the last event read, once per change and
** row, in table order.  Every row compares with what was sent before this
** pass: comparing with the value the row above just sent would starve the
** second row of an axis that two rows share. */
static void sendEpicAxes() {
  int32_t sentBefore[kJoystickCount][kPositions];
  std::memcpy(sentBefore, Joy.lastSentAxis, sizeof sentBefore);
  char name[24];
  for (int i = 0; EventTable[i].name; i++) {
    const AxisEventChoice& c = Assign.axisEvents[i];
    if (!c.axisCode) continue;
    int s = rowSlot(c);
    if (s < 0) continue;
    int J = c.joystick, f = c.axisField;
    int32_t value = Epic.axes[J][s];
    if (value == Epic.axesPrevious[J][s] || value == sentBefore[J][f]) continue;
    if (Cfg.log) {
      logAtStamp("SetJoy %d Axis %c: %s = %04X -> %04X\r\n", J, kPositionLetters[f],
                 eventName(EventTable[i], name), static_cast<unsigned>(sentBefore[J][f]),
                 static_cast<unsigned>(value));
    }
    passOn(i, static_cast<uint32_t>(value));
    Joy.lastSentAxis[J][f] = value;
  }
}

void ReadAxisEvents() {
  JoyInfoEx info;
  std::memset(&info, 0, sizeof info);
  takeTimeStamp();
  if (readsWindows()) {
    for (int j = 0; j < kJoystickCount; j++) {
      if (Assign.axisEventJoysticks[j] != kJoyGivenUp) readEventJoystick(j, &info);
    }
  }
  if (readsEpic()) sendEpicAxes();
  Joy.firstEventRead = 0;
}

/* ---- host writes ------------------------------------------------------------ */

void WriteHostValue(const AxisEventChoice& row, uint32_t x) {
  if (!Host.writeStateData) return;
  /* 64 bits: a size of INT32_MIN must still turn positive. */
  int64_t n = row.writeSize;
  if (n < 0) {
    if (x & 0x8000) x |= 0xFFFF0000u;
    n = -n;
  }
  uint8_t bytes[8] = {};
  int32_t count;
  if (row.writeType == 1) {
    float f = static_cast<float>(static_cast<int32_t>(x));
    if (n) f = (f + static_cast<float>(n / 2)) / static_cast<float>(n);
    std::memcpy(bytes, &f, sizeof f);
    count = 4;
  } else if (row.writeType == 2) {
    double d = static_cast<double>(static_cast<int32_t>(x));
    if (n) d = (d + static_cast<double>(n / 2)) / static_cast<double>(n);
    std::memcpy(bytes, &d, sizeof d);
    count = 8;
  } else {
    for (int i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(x >> (8 * i));
    count = static_cast<int32_t>(n > 4 ? 4 : n);
  }
  Host.writeStateData(row.writeOffset, count, bytes);
}

void joystickResetState() { Joy = JoystickState{}; }

}  // namespace tvx
