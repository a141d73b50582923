/*
** log.cpp: the module's log file, its shared line buffer and time stamp.
**
** The log is created anew at the first start, beside the module, and every
** line goes through one buffer and out with one write, so the file can be read
** while the simulator runs.  Once closed at stop it is never opened again in
** the same process: a host that keeps calling after stop gets no lines.
**
** A line longer than the buffer is cut to 510 bytes and still ends in
** "\r\n", so two lines never run together.  A write that fails is ignored;
** the next line is written as usual.
*/
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os.h"

namespace tvx {

constinit LogState Logging;

static constexpr uint32_t kLineSize = sizeof(Logging.line);
static const char kVersion[] = "4.941 (19DEC10)";

bool logIsOpen() { return Logging.file != nullptr; }

void takeTimeStamp() {
  uint32_t now = os().tickCount();
  if (Logging.timeBase == 0) Logging.timeBase = now;
  Logging.timeStamp = now - Logging.timeBase;   /* wraps together with the tick count */
}

/* Write the line whose text vsnprintf reported as total bytes long (from
** the start of the line buffer).  A line that overflowed keeps 510 bytes and gets
** its line end back. */
static void writeFormatted(int total) {
  if (total < 0) return;
  uint32_t length = static_cast<uint32_t>(total);
  if (length >= kLineSize) {
    length = kLineSize;
    Logging.line[kLineSize - 2] = '\r';
    Logging.line[kLineSize - 1] = '\n';
  }
  (void)os().fileWrite(Logging.file, Logging.line, length);
}

/* Format into the line buffer from byte `at` on (after a prefix of that length). */
static void formatAndWrite(uint32_t at, const char* format, va_list args) {
  int n = vsnprintf(Logging.line + at, kLineSize - at, format, args);
  writeFormatted(n < 0 ? n : n + static_cast<int>(at));
}

/* The stamp prefix of the current time stamp: right-aligned in 9 columns
** and a space.  The log's documented form is "% 9lu "; the blank flag has no
** effect on an unsigned conversion (and some compilers call it undefined),
** so it is left out here with the same bytes as result.  A stamp past
** 999999999 ms (11.6 days) widens the field, hence the real length. */
static uint32_t formatStamp() {
  int n = snprintf(Logging.line, kLineSize, "%9lu ", (unsigned long)Logging.timeStamp);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

void logWrite(const char* format, ...) {
  if (!logIsOpen()) return;
  va_list args;
  va_start(args, format);
  formatAndWrite(0, format, args);
  va_end(args);
}

void logStamped(const char* format, ...) {
  if (!logIsOpen()) return;
  takeTimeStamp();
  uint32_t at = formatStamp();
  va_list args;
  va_start(args, format);
  formatAndWrite(at, format, args);
  va_end(args);
}

void logAtStamp(const char* format, ...) {
  if (!logIsOpen()) return;
  uint32_t at = formatStamp();
  va_list args;
  va_start(args, format);
  formatAndWrite(at, format, args);
  va_end(args);
}

void logEcho(const char* key, const char* value) {
  logWrite("CFG: %s=%s\r\n", key, value);
}

void logQp(int qp, const char* text) {
  logStamped("QP%03d = %s\r\n", qp, text);
}

void logSeparator() {
  logWrite("************************************************\r\n");
}

bool logCreate(const char* path) {
  if (Logging.closedForGood || logIsOpen() || !path || !path[0]) return false;
  Logging.file = os().fileCreate(path);
  if (!Logging.file) return false;
  takeTimeStamp();   /* the log's zero time is its creation */
  logWrite("********* TARVEX5 Module, Version %s by Tolvaine *********\r\n",
           kVersion);
  return true;
}

void logClose() {
  if (!logIsOpen()) return;
  logWrite("********* TARVEX Log file closed *********\r\n");
  os().fileClose(Logging.file);
  Logging.file = nullptr;
  Logging.closedForGood = 1;
}

/* Back to the load-time state.  An open file is closed without the closing
** line: this is not a stop, only the end of one run of the module's state. */
void logResetState() {
  if (Logging.file) os().fileClose(Logging.file);
  Logging = LogState{};
}

}  // namespace tvx
