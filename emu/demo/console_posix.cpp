/*
** console_posix.cpp: console.h on POSIX systems.
*/
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "emu/demo/console.h"

namespace tvxdemo {
namespace {

// A volatile sig_atomic_t is what a signal handler may set.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

}  // namespace

bool canRedraw(std::FILE* out) {
  const char* term = std::getenv("TERM");
  // Redraw needs a terminal and a TERM that is set, not empty and not "dumb".
  return isatty(fileno(out)) && term && *term && std::strcmp(term, "dumb") != 0;
}

size_t terminalRows(std::FILE* out) {
  struct winsize size;
  // When the output is not a terminal or its size is unknown, the result is 0.
  if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

void catchInterrupts() {
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
}

bool interruptRequested() { return stopRequested != 0; }

}  // namespace tvxdemo
