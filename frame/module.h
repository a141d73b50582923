/*
** module.h: run-time flags of the module frame and its lifecycle.
*/
#pragma once
#include <cstdint>

namespace tvx {

extern int32_t FirstStart;
extern int32_t Initialising;
extern int32_t ResendAll;
extern int32_t FirstSetCounter;
extern int32_t VmcpMode;              /* 0 off, 1 configured and off, -1 on */
extern int32_t InstalledEpicSetting;
extern char CurrentAircraft[256];
/* The log line of every initialisation that names the aircraft; the
** configuration check reads the title back from it. */
inline constexpr char kAircraftLogLine[] = "\r\nCFG: Current aircraft = \"%s\"\r\n";
extern char LogPath[256];
extern char ConfigPath[256];

/* The initialisation, run at start and on every aircraft change. */
void initialise();

/* Close and reopen the EPIC devices, send QP 100 or log the failure. */
void install();

/* Entry points' bodies (the exports wrap these). */
void startModule(void* hostBlock);
void chainModule();
void stopModule();

/* Build LogPath and ConfigPath from a module file name.  Builds nothing
** (both stay empty) when the result would not fit the 256-byte buffers. */
void buildPaths(const char* moduleFileName);

/* Put every piece of mutable module state back to its load-time value. */
void resetModuleState();

}  // namespace tvx
