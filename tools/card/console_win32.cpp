/*
** console_win32.cpp: console.h on Windows.
*/
#include <windows.h>
#include <io.h>

#include "tools/card/console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace tvxcard {
namespace {

volatile LONG stopRequested = 0;

BOOL WINAPI onConsoleControl(DWORD kind) {
  if (kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT || kind == CTRL_CLOSE_EVENT) {
    InterlockedExchange(&stopRequested, 1);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void catchInterrupts() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

bool interruptRequested() { return InterlockedCompareExchange(&stopRequested, 0, 0) != 0; }

/* Cursor movement needs the console's terminal mode, which Windows 10 and
** later grant on request; older consoles get the plain lines. */
bool canRedraw(std::FILE* out) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
  return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace tvxcard
