/*
** console_posix.cpp: console.h on POSIX systems.
*/
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/card/console.h"

namespace tvxcard {
namespace {

// A volatile sig_atomic_t is the type a signal handler may set; interruptRequested reads it from
// normal code.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

}  // namespace

void catchInterrupts() {
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
}

bool interruptRequested() { return stopRequested != 0; }

bool canRedraw(std::FILE* out) {
  const char* term = std::getenv("TERM");
  // Redrawing needs out to be a terminal and TERM to be set, not empty and not 'dumb'.
  return isatty(fileno(out)) && term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace tvxcard
