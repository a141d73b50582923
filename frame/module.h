/*
** module.h: the module's lifecycle.  Its flags, paths and aircraft are the
** run state (base/runstate.h).
*/
#pragma once
#include <cstdint>

#include "base/runstate.h"

namespace tvx {

/* The log line of every initialisation that names the aircraft; the
** configuration check reads the title back from it. */
inline constexpr char kAircraftLogLine[] = "\r\nCFG: Current aircraft = \"%s\"\r\n";

/* The initialisation, run at start and on every aircraft change. */
void initialise();

/* Close and reopen the EPIC devices, send QP 100 or log the failure. */
void install();

/* Entry points' bodies (the exports wrap these). */
void startModule(void* hostBlock);
void chainModule();
void stopModule();

/* Build the log and configuration paths from a module file name.  Builds nothing
** (both stay empty) when the result would not fit the 256-byte buffers. */
void buildPaths(const char* moduleFileName);

/* Put every piece of mutable module state back to its load-time value. */
void resetModuleState();

}  // namespace tvx
