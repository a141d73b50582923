/*
** fake_winmm.cpp: a WINMM.so with one joystick reading per joystick
** number, for the platform tests: joystick j reads X = 1000 * j.
*/
#include <cstdint>

#include "platform/os.h"

extern "C" __attribute__((visibility("default"))) uint32_t joyGetPosEx(uint32_t joystick,
                                                                       tvx::JoyInfoEx* info) {
  if (joystick >= 16) return tvx::kJoyErrParms;
  info->dwXpos = 1000u * joystick;
  return 0;
}
