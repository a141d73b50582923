/*
** callconv.cpp: the calling convention of every function the module calls
** outside itself, as its own declarations give it, checked by the 32-bit
** Windows compiler (the build a simulator loads).  Compiling this file is
** the check: a declaration with the wrong convention fails a static_assert.
**
**   host functions (KOVREL4)   C convention (__cdecl)
**   panel function table       __stdcall, the simulator's panel callbacks
**   EPIC vendor library        __stdcall (the names end in @<bytes>)
**   joyGetPosEx                WINAPI, from the system's own header
**
** The exports' undecorated names are checked on the built DLLs (dllcheck).
*/
#include <type_traits>

#include "epic/epic.h"
#include "host/host.h"

#if !defined(_WIN32) || defined(_WIN64)
#error "compile this check with the 32-bit Windows compiler"
#endif

using namespace tvx;

static_assert(std::is_same_v<ExSendEventFn, int32_t(__cdecl*)(int32_t, int32_t, int32_t)>);
static_assert(std::is_same_v<ExReadStateDataFn, int32_t(__cdecl*)(uint32_t, int32_t, void*)>);
static_assert(std::is_same_v<ExWriteStateDataFn, int32_t(__cdecl*)(uint32_t, int32_t, void*)>);
static_assert(std::is_same_v<ExButtonCheckFn, int32_t(__cdecl*)(uint32_t*, uint8_t*)>);

static_assert(std::is_same_v<PanelFn, void(__stdcall*)(void*)>);

static_assert(std::is_same_v<OpenDeviceFn, int32_t(__stdcall*)(int32_t)>);
static_assert(std::is_same_v<CloseDeviceFn, int32_t(__stdcall*)(int32_t)>);
static_assert(std::is_same_v<SendQpFn, int32_t(__stdcall*)(int32_t, int32_t)>);
static_assert(std::is_same_v<SendPhFn, int32_t(__stdcall*)(int32_t, int32_t, int32_t, int32_t,
                                                           int32_t, int32_t)>);
static_assert(std::is_same_v<GetDataFn, int32_t(__stdcall*)(int32_t)>);
static_assert(std::is_same_v<GetEventFn, int32_t(__stdcall*)(int32_t, uint8_t*)>);

