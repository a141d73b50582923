/*
** EPICIO.so of the independent harness: an EPIC card with up to four USB
** devices.  Device n (1 to 4), when present, opens with the handle 100 + n;
** every call is traced with its arguments, and a call on a handle that is
** not open is marked "STALE".  Events queued by the test are handed out
** one per GetEvent call on the device's handle.
**
** Built twice: complete, and without GetEvent (INDEP_CARD_NO_GETEVENT) to
** stand for a library that lacks a required export.
*/
#include "hostlib.h"

#include <dlfcn.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

namespace {

uint32_t presentMask;
bool isOpen[5];
std::deque<std::array<uint8_t, 8>> pending[5];

void record(const char *fmt, ...) {
  static auto fn = (void (*)(const char *))dlsym(RTLD_DEFAULT, INDEP_RECORD);
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (fn) fn(line);
}

/* The device number behind a handle, or 0 when the handle is not open. */
int openDevice(int32_t handle) {
  int n = handle - 100;
  return n >= 1 && n <= 4 && isOpen[n] ? n : 0;
}

const char *stale(int32_t handle) { return openDevice(handle) ? "" : " STALE"; }

} // namespace

INDEP_EXPORT int32_t OpenDevice(int32_t number) {
  int32_t handle = -1;
  if (number >= 1 && number <= 4 && (presentMask >> number & 1)) {
    handle = 100 + number;
    isOpen[number] = true;
  }
  record("OPEN %d %d", number, handle);
  return handle;
}

INDEP_EXPORT int32_t CloseDevice(int32_t handle) {
  record("CLOSE %d%s", handle, stale(handle));
  if (int n = openDevice(handle)) isOpen[n] = false;
  return 0;
}

INDEP_EXPORT int32_t SendQP(int32_t handle, int32_t qp) {
  record("QP %d %d%s", handle, qp, stale(handle));
  return 0;
}

INDEP_EXPORT int32_t SendPH(int32_t handle, int32_t ph, int32_t b0, int32_t b1, int32_t b2,
                            int32_t b3) {
  record("PH %d %d %d %d %d %d%s", handle, ph, b0, b1, b2, b3, stale(handle));
  return 0;
}

INDEP_EXPORT int32_t GetData(int32_t handle) {
  record("GETDATA %d%s", handle, stale(handle));
  return 0;
}

#ifndef INDEP_CARD_NO_GETEVENT
INDEP_EXPORT int32_t GetEvent(int32_t handle, uint8_t *event8) {
  int n = openDevice(handle);
  if (!n || pending[n].empty()) {
    record("GETEVENT %d 1%s", handle, stale(handle));
    return 1;
  }
  memcpy(event8, pending[n].front().data(), 8);
  pending[n].pop_front();
  record("GETEVENT %d 0", handle);
  return 0;
}
#endif

INDEP_EXPORT void indepcard_present(uint32_t deviceMask) { presentMask = deviceMask; }

INDEP_EXPORT void indepcard_event(int device, const uint8_t *event8) {
  if (device < 1 || device > 4) return;
  std::array<uint8_t, 8> e;
  memcpy(e.data(), event8, 8);
  pending[device].push_back(e);
}
