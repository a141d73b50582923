/*
** winmm.cpp: the emulated joystick library (see winmm.h).
**
** joyGetPosEx follows the multimedia call: the structure must be given,
** joystick ids 0..15 exist, a failing joystick leaves the structure as it
** was, and a successful reading fills the nine position fields.
*/
#include "emu/host/winmm.h"

#include <string.h>

namespace {

constexpr uint32_t kJoysticks = 16;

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

struct Loader {
  Loader() { WinmmReset(); }
} gLoader;

}  // namespace

WINMM_API uint32_t joyGetPosEx(uint32_t joystick, JoyInfoEx* info) {
  gCalls[joystick < kJoysticks ? joystick : kJoysticks]++;
  if (joystick >= kJoysticks || !info) return WINMM_NOT_CONNECTED;
  if (gResult[joystick] != 0) return gResult[joystick];
  memcpy(info->pos, gFields[joystick], sizeof info->pos);
  info->dwReserved1 = 0;
  info->dwReserved2 = 0;
  return 0;
}

WINMM_API void WinmmReset(void) {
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
