/*
** console_posix.cpp: console.h on POSIX systems.
*/
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"
#include "tools/card/console.h"

namespace tvxcard {
namespace {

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
  return isatty(fileno(out)) && term && *term && std::strcmp(term, "dumb") != 0;
}

/* The running program, not the name it was started by: a name found
** through PATH says nothing of the folder. */
std::string ownPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return std::string(path, static_cast<size_t>(n));
  uint32_t m = tvx::os().moduleFileName(path, sizeof path);
  return std::string(path, m);
}

}  // namespace tvxcard
