/*
** winmm.cpp: the emulated joystick library (see winmm.h).
**
** joyGetPosEx follows the multimedia call: the structure must be given,
** joystick ids 0..15 exist, a failing joystick leaves the structure as it
** was, and a successful reading fills the nine position fields.
*/
#include "emu/host/winmm.h"
#include "catalog/assignment.h"
#include "emu/setupfile.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr uint32_t kJoysticks = tvx::kJoystickCount;

/* The multimedia joystick structure: thirteen u32 fields, 52 bytes. */
struct JoyInfoEx {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t pos[WINMM_FIELDS]; /* dwXpos .. dwPOV */
  uint32_t dwReserved1;
  uint32_t dwReserved2;
};
static_assert(sizeof(JoyInfoEx) == 52, "JOYINFOEX is 52 bytes");

uint32_t gFields[kJoysticks][WINMM_FIELDS];
uint32_t gResult[kJoysticks];
int32_t gCalls[kJoysticks + 1]; /* the last counts ids out of range */

/* Changes the set-up file holds back until a joystick's n-th reading. */
struct Pending {
  uint32_t joystick, call, field, value;
  bool isResult;
};
constexpr int kPendingMax = 256;
Pending gPending[kPendingMax];
int gPendingCount;

void applyChange(const Pending& p) {
  if (p.isResult) {
    WinmmSetResult(p.joystick, p.value);
  } else {
    WinmmSetField(p.joystick, p.field, p.value);
  }
}

void applyPending(uint32_t joystick, uint32_t call) {
  for (int i = 0; i < gPendingCount; i++) {
    if (gPending[i].joystick == joystick && gPending[i].call == call) applyChange(gPending[i]);
  }
}

/* ---- set-up from a file (emu/setupfile.h), WINMM_SETUP --------------------
**   [at <n>] result <joystick> <code>           WinmmSetResult
**   [at <n>] field <joystick> <field> <value>   WinmmSetField
** <field> is X Y Z R U V, buttons, number or pov.  With "at n" the change
** waits for the joystick's n-th reading (counted from 1) and is made just
** before it. */
int fieldOf(const char* word) {
  static const char* const kNames[WINMM_FIELDS] = {"X", "Y", "Z", "R", "U", "V",
                                                   "buttons", "number", "pov"};
  for (int i = 0; i < WINMM_FIELDS; i++) {
    if (!strcmp(word, kNames[i])) return i;
  }
  return -1;
}

bool takeSetupLine(char** words, int n) {
  Pending p = {0, 0, 0, 0, false};
  long long v = 0, j = 0, call = 0;
  int first = 0;
  if (!strcmp(words[0], "at")) {
    if (n < 2 || !emusetup::number(words[1], 1, INT32_MAX, &call)) return false;
    first = 2;
  }
  int rest = n - first;
  if (rest < 3 || !emusetup::number(words[first + 1], 0, kJoysticks - 1, &j)) return false;
  if (!strcmp(words[first], "result") && rest == 3 &&
      emusetup::number(words[first + 2], 0, UINT32_MAX, &v)) {
    p.isResult = true;
  } else if (!strcmp(words[first], "field") && rest == 4 && fieldOf(words[first + 2]) >= 0 &&
             emusetup::number(words[first + 3], 0, UINT32_MAX, &v)) {
    p.field = static_cast<uint32_t>(fieldOf(words[first + 2]));
  } else {
    return false;
  }
  p.joystick = static_cast<uint32_t>(j);
  p.value = static_cast<uint32_t>(v);
  p.call = static_cast<uint32_t>(call);
  if (p.call == 0) {
    applyChange(p);
    return true;
  }
  if (gPendingCount == kPendingMax) return false;
  gPending[gPendingCount++] = p;
  return true;
}

struct Loader {
  Loader() {
    WinmmReset();
    emusetup::readFile("WINMM_SETUP", "emulated joysticks", takeSetupLine);
  }
} gLoader;

}  // namespace

WINMM_API uint32_t joyGetPosEx(uint32_t joystick, JoyInfoEx* info) {
  gCalls[joystick < kJoysticks ? joystick : kJoysticks]++;
  if (joystick < kJoysticks && gPendingCount) {
    applyPending(joystick, static_cast<uint32_t>(gCalls[joystick]));
  }
  if (joystick >= kJoysticks || !info) return WINMM_NOT_CONNECTED;
  if (gResult[joystick] != 0) return gResult[joystick];
  memcpy(info->pos, gFields[joystick], sizeof info->pos);
  info->dwReserved1 = 0;
  info->dwReserved2 = 0;
  return 0;
}

WINMM_API void WinmmReset(void) {
  gPendingCount = 0;
  memset(gFields, 0, sizeof gFields);
  memset(gCalls, 0, sizeof gCalls);
  for (uint32_t& r : gResult) r = WINMM_NOT_CONNECTED;
}

WINMM_API void WinmmSetField(uint32_t joystick, uint32_t field, uint32_t value) {
  if (joystick < kJoysticks && field < WINMM_FIELDS) gFields[joystick][field] = value;
}

WINMM_API void WinmmSetResult(uint32_t joystick, uint32_t result) {
  if (joystick < kJoysticks) gResult[joystick] = result;
}

WINMM_API int32_t WinmmCallCount(uint32_t joystick) {
  return gCalls[joystick < kJoysticks ? joystick : kJoysticks];
}
