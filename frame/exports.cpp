/*
** exports.cpp: the module's three exported entry points and, on Windows,
** the library entry.
**
** The host finds the entry points by their plain names, so they have C
** linkage and the C calling convention (no decoration); on Windows the
** module-definition file exports them, elsewhere they are the only symbols
** made visible.  Each one only hands over to the lifecycle in module.cpp.
*/
#include "frame/module.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/os.h"
#define TVX_EXPORT extern "C"
#define TVX_CDECL __cdecl
#else
#define TVX_EXPORT extern "C" __attribute__((visibility("default")))
#define TVX_CDECL
#endif

TVX_EXPORT void TVX_CDECL TarvexStart(void* hostBlock) {
  tvx::startModule(hostBlock);
}

TVX_EXPORT void TVX_CDECL TarvexChainYY(void) { tvx::chainModule(); }

TVX_EXPORT void TVX_CDECL TarvexStop(void) { tvx::stopModule(); }

#ifdef _WIN32
/* The handle is kept on every call so that the module can find its own
** file name; the module has no use for thread notifications. */
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  tvx::osSetModuleHandle(instance);
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
