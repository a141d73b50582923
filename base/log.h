/*
** log.h: the module's one log file and its shared line buffer.
**
** Every line is formatted into one buffer (512 bytes) and written at once with
** one write.  A line that does not fit is cut to 510 bytes of text followed
** by "\r\n", so two lines never run together.  Nothing is written while the
** log is closed.
*/
#pragma once
#include <cstdint>

#include "platform/os.h"

namespace tvx {

struct LogState {
  OsFile file = nullptr;
  /* Set once an open log was closed at stop; creation is refused from then
  ** on.  A stop before the first start closes nothing, so it leaves the
  ** creation to that start. */
  int32_t closedForGood = 0;
  char line[512] = {};        /* every line is formatted here */
  uint32_t timeBase = 0;      /* tick count of the first stamp */
  uint32_t timeStamp = 0;     /* ticks from timeBase to the last stamp */
};
extern LogState Logging;

bool logIsOpen();

/* Create the log anew at path, take the first time stamp and write the
** banner.  Returns false (and leaves the log closed) when it cannot. */
bool logCreate(const char* path);

/* Write the closing line and close the log for good. */
void logClose();

/* Refresh the time stamp from the tick count. */
void takeTimeStamp();

/* Format and write one line (or piece of a line) as given. */
void logWrite(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* "% 9lu " with a fresh time stamp, then the formatted text. */
void logStamped(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* "% 9lu " with the current time stamp (not refreshed), then the text. */
void logAtStamp(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void logEcho(const char* key, const char* value);   /* "CFG: %s=%s\r\n" */
void logQp(int qp, const char* text);   /* stamped "QP%03d = %s\r\n" */
void logSeparator();                     /* 48 asterisks and "\r\n" */

void logResetState();

}  // namespace tvx
