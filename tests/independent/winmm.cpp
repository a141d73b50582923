/*
** WINMM.so of the independent harness: joyGetPosEx over sixteen simulated
** joysticks.  A joystick answers with its configured result (165, "no
** such joystick", until a test gives it another) and, on success, fills
** the nine position fields from dwXpos to dwPOV.  Each reading is traced
** with the size and flags the caller put in the structure.
*/
#include "hostlib.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

/* The trace is the host library's, whichever edition of it is loaded. */
void record(const char *line) {
  static auto fn = (void (*)(const char *))dlsym(RTLD_DEFAULT, INDEP_RECORD);
  if (fn) fn(line);
}

struct Joystick {
  uint32_t result = 165;
  uint32_t position[9] = {};   /* X, Y, Z, R, U, V, buttons, number, POV */
};

Joystick joysticks[16];

} // namespace

INDEP_EXPORT uint32_t joyGetPosEx(uint32_t joystick, void *info) {
  uint32_t f[13];
  memcpy(f, info, sizeof f);
  uint32_t result = joystick < 16 ? joysticks[joystick].result : 165u;
  char line[96];
  snprintf(line, sizeof line, "JOY %u %u %X %u", joystick, f[0], f[1], result);
  record(line);
  if (result == 0) {
    memcpy(f + 2, joysticks[joystick].position, sizeof joysticks[0].position);
    memcpy(info, f, sizeof f);
  }
  return result;
}

INDEP_EXPORT void indep_joy_result(uint32_t joystick, uint32_t result) {
  if (joystick < 16) joysticks[joystick].result = result;
}

INDEP_EXPORT void indep_joy_position(uint32_t joystick, int index, uint32_t value) {
  if (joystick < 16 && index >= 0 && index < 9) joysticks[joystick].position[index] = value;
}
