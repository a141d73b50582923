/*
** format.cpp: printf into a std::string (see format.h).
*/
#include "tools/format.h"

#include <cstdarg>
#include <cstdio>

namespace tvxtools {

/* Longer texts are cut: every text of the tools is a line or a phrase. */
std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

}  // namespace tvxtools
