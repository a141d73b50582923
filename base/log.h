/*
** log.h: the module's one log file and its shared line buffer.
**
** Every line is formatted into LogLine (512 bytes) and written at once with
** one write.  A line that does not fit is cut to 510 bytes of text followed
** by "\r\n", so two lines never run together.  Nothing is written while the
** log is closed.
*/
#pragma once
#include <cstdint>

namespace tvx {

extern char LogLine[512];
extern uint32_t TimeBase;
extern uint32_t TimeStamp;

bool logIsOpen();

/* Create the log anew at path, take the first time stamp and write the
** banner.  Returns false (and leaves the log closed) when it cannot. */
bool logCreate(const char* path);

/* Write the closing line and close the log for good. */
void logClose();

/* Refresh TimeStamp from the tick count. */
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

/* "% 9lu " with the current TimeStamp (not refreshed), then the text. */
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
