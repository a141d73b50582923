/*
** buttons.cpp: the per-cycle button scan and the button actions.
**
** The host reports one 32-bit button word per joystick through
** ExButtonCheck.  A scan compares the words with those of the last good scan
** (Joy.prevButtons), traces the changes in the log, and fires the rows of
** ButtonActionTable whose button changed: a full resend, or, in Varnel MCP
** mode, one command or switch bit in the host's primary data area.
**
** Joy.prevButtons survives re-initialisation on purpose: a button held while
** the aircraft changes must not fire again when the new assignments arrive.
*/
#include <cstring>

#include "base/log.h"
#include "base/runstate.h"
#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "catalog/loglevels.h"
#include "config/assign.h"
#include "config/settings.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "output/live.h"

namespace tvx {

/* ---- host-area pointers ------------------------------------------------ */

/* Host offsets of the pointers, indexed by HostAreaPointer. */
static const uint32_t kHostAreaOffsets[kHostAreaPointerCount] = {
    0x330C, 0x5410, 0x0506, 0x5406};

uint8_t* hostAreaPointer(int which) {
  /* With no primary area there is nothing to point into: stay null (no
  ** write) rather than keep an address made from a null base, and look
  ** again next time. */
  if (!Joy.hostAreaPointers[which]) {
    uint8_t* base = hostPrimary();
    if (base) Joy.hostAreaPointers[which] = base + kHostAreaOffsets[which];
  }
  return Joy.hostAreaPointers[which];
}

/* ---- action kinds ------------------------------------------------------- */

enum ActionKind { kActionNone, kActionReset, kActionSwitchBit, kActionCommandBit };


/* Decided in this order: the reset code, codes below 1 (axis rows and
** unused), bit 15 of the low half (switch bits), the rest command bits. */
static int actionKind(int32_t code) {
  if (code == kResendActionCode) return kActionReset;
  if (code < 1) return kActionNone;
  if (isSwitchAction(code)) return kActionSwitchBit;
  return kActionCommandBit;
}

/* Switch bit: byte (code >> 3) & 31 from 0x0506, bit code & 7; set when
** param is non-zero, cleared when it is zero. */
static void applySwitchBit(const ButtonDef& row) {
  uint8_t* bytes = hostAreaPointer(kSwitchBytes);
  if (!bytes) return;
  uint8_t* byte = bytes + switchActionByte(row.code);
  uint8_t bit = static_cast<uint8_t>(1u << actionBitInByte(row.code));
  if (row.param) {
    *byte |= bit;
  } else {
    *byte &= static_cast<uint8_t>(~bit);
  }
}

/* Command bit: bit code & 31 of the 32-bit word code >> 5 from 0x5410; set
** when param is negative, toggled otherwise.  The words are little-endian,
** so the bit lives in byte (code >> 3) of the array, at bit code & 7. */
static void applyCommandBit(const ButtonDef& row) {
  uint8_t* words = hostAreaPointer(kCommandWords);
  if (!words) return;
  uint8_t* byte = words + commandBitByte(row.code);
  uint8_t bit = static_cast<uint8_t>(1u << actionBitInByte(row.code));
  if (row.param < 0) {
    *byte |= bit;
  } else {
    *byte ^= bit;
  }
}

/* ---- scan steps ---------------------------------------------------------- */

/* Bit 0 of 0x330C tells the host whether switch actions are assigned; the
** other seven bits are the host's. */
static void updateHostFlag() {
  uint8_t* flag = hostAreaPointer(kFlagByte);
  if (!flag) return;
  *flag = static_cast<uint8_t>((*flag & 0xFE) | (Assign.switchActionsInUse ? 1 : 0));
}

/* One trace line, written in pieces: the word, then the number of every
** held button, then the closing bracket. */
static void traceJoystick(int j, uint32_t word) {
  logAtStamp("Joy %d Buttons = %08X %s", j, static_cast<unsigned>(word),
             word ? "[Btns: " : "\r\n");
  if (!word) return;
  for (int b = 0; b < 32; b++) {
    if (word & (1u << b)) logWrite("%d ", j * 32 + b);
  }
  logWrite("]\r\n");
}

static void traceButtons(const uint32_t current[kJoystickCount]) {
  for (int j = 0; j < kJoystickCount; j++) {
    if (current[j] != Joy.prevButtons[j]) traceJoystick(j, current[j]);
  }
}

/* Fill the change words, take the current words as the new previous ones;
** 1 when anything changed. */
static int detectChanges(const uint32_t current[kJoystickCount], uint32_t changes[kJoystickCount]) {
  int changed = 0;
  for (int j = 0; j < kJoystickCount; j++) {
    changes[j] = Joy.prevButtons[j] ^ current[j];
    Joy.prevButtons[j] = current[j];
    if (!changes[j]) continue;
    changed = 1;
    if (logsButtonChanges(Cfg.log)) {
      logAtStamp("Button change detected: J%d now=%08lX\r\n", j,
                 static_cast<unsigned long>(current[j]));
    }
  }
  return changed;
}

/* Whether a row fires on this change of its button. */
static int rowFires(int32_t assignment, uint32_t bit, uint32_t now) {
  if (assignment & kOnBoth) return 1;
  if (assignment & kOnRelease) return (now & bit) == 0;
  return (now & bit) != 0;
}

/* Perform one fired row; 1 when it asks for a full resend. */
static int performAction(const ButtonDef& row) {
  int kind = actionKind(row.code);
  if (kind == kActionReset) {
    if (Cfg.log || Cfg.logVmcp) logAtStamp("ButtonAction '%s' (RESET) actioned\r\n", row.name);
    return 1;
  }
  if (kind == kActionNone || Frame.vmcpMode != -1) return 0;
  if (kind == kActionSwitchBit) {
    applySwitchBit(row);
  } else {
    applyCommandBit(row);
  }
  if (Cfg.logVmcp) logAtStamp("ButtonAction '%s' (MCP) %s\r\n", row.name, "actioned");
  return 0;
}

static int runActions(const uint32_t current[kJoystickCount], const uint32_t changes[kJoystickCount]) {
  int result = 0;
  for (const ButtonDef* row = ButtonActionTable; row->name; row++) {
    if (row->assignment <= 0 || row->code < 0) continue;
    uint32_t bit = 1u << buttonOfJoystick(row->assignment);
    uint32_t j = buttonJoystick(row->assignment);
    if (!(changes[j] & bit)) continue;
    if (!rowFires(row->assignment, bit, current[j])) continue;
    if (performAction(*row)) result = 1;
  }
  return result;
}

int ScanButtons() {
  if (!Host.buttonCheck) return 0;
  if (Cfg.logButtons) {
    std::memset(Assign.buttonJoysticks, kJoystickInUse, sizeof Assign.buttonJoysticks);
  }
  uint32_t current[kJoystickCount];
  std::memcpy(current, Joy.prevButtons, sizeof current);
  if (!Host.buttonCheck(current, Assign.buttonJoysticks)) return 0;
  takeTimeStamp();
  updateHostFlag();
  if (logIsOpen() && Cfg.logButtons) traceButtons(current);
  uint32_t changes[kJoystickCount];
  if (!detectChanges(current, changes)) return 0;
  liveButtons(current, changes);
  return runActions(current, changes);
}


}  // namespace tvx
