/*
** program_posix.cpp: the parts of loader.h every host program on POSIX
** shares, whatever runs the module: where the program lies, and the
** joysticks of WINMM.so, which the program links.
*/
#include <limits.h>
#include <unistd.h>

#include "emu/host/loader.h"
#include "emu/host/winmm.h"

namespace tvxhost {

std::string programFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "" : p.substr(0, slash);
}

/* WINMM.so is linked into the host program, so the module finds it. */
JoystickControl joystickControl() {
  JoystickControl c;
  c.reset = WinmmReset;
  c.setField = WinmmSetField;
  c.setResult = WinmmSetResult;
  c.callCount = WinmmCallCount;
  return c;
}

}  // namespace tvxhost
