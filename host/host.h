/*
** host.h: what the module receives from and calls in the host.
**
** The host block is an array of pointer-sized slots: slot 0 the primary
** data area, slot 1 the offset area, slot 6 the simulator's panel function
** table.  The four host functions are bound by name, at start, from the
** host module that is already loaded (KOVREL4, else KOVRES); a function
** that is not bound stays null and its callers skip the call.
*/
#pragma once
#include <cstdint>

#include "host/layout.h"

namespace tvx {

#if defined(_WIN32) && !defined(_WIN64)
#define TVX_PANELCALL __stdcall
#else
#define TVX_PANELCALL
#endif

using ExSendEventFn = int32_t (*)(int32_t eventId, int32_t value, int32_t zero);
using ExReadStateDataFn = int32_t (*)(uint32_t offset, int32_t size, void* buffer);
using ExWriteStateDataFn = int32_t (*)(uint32_t offset, int32_t size, void* data);
using ExButtonCheckFn = int32_t (*)(uint32_t* words16, uint8_t* mask16);
using PanelFn = void(TVX_PANELCALL*)(void* variableBlock);

/* The four host functions; null while not bound. */
struct HostFunctions {
  ExSendEventFn sendEvent = nullptr;
  ExReadStateDataFn readStateData = nullptr;
  ExWriteStateDataFn writeStateData = nullptr;
  ExButtonCheckFn buttonCheck = nullptr;
};
extern HostFunctions Host;

/* Find the host module and bind the four functions, the first work of a
** start.  When no host module is found the pointers keep their values. */
void bindHostFunctions();
void setHostBlock(void* block);
void* hostBlock();

/* Base of the primary data area / offset area; nullptr when unknown. */
uint8_t* hostPrimary();
uint8_t* hostOffsets();

/* n bytes (1 to 4) little-endian at offset of an area that hostPrimary()
** or hostOffsets() returned: 0 when the area is unknown, and bytes past the
** end of the area read 0.  Inline, for a caller that reads many words of
** an area it found once; the reads below are this. */
inline uint32_t areaRead(const uint8_t* area, uint32_t offset, int n) {
  uint32_t v = 0;
  if (!area) return 0;
  for (int i = 0; i < n; i++) {
    uint32_t at = offset + static_cast<uint32_t>(i);
    if (at < offset || at >= kAreaSize) break;
    v |= static_cast<uint32_t>(area[at]) << (8 * i);
  }
  return v;
}

/* Little-endian reads at a host offset; 0 when the area is unknown.  A
** read that would pass the end of the 0x10000-byte area reads 0 there. */
uint16_t primaryWord(uint32_t offset);
uint32_t primaryDword(uint32_t offset);
uint8_t offsetByte(uint32_t offset);
uint16_t offsetWord(uint32_t offset);

/* Copy the NUL-terminated title at 0x3D00 (at most 255 characters). */
void copyAircraftTitle(char out[256]);

/* The panel function table's two entries; no call when not available. */
void panelRegister(void* variableBlock);
void panelRefresh(void* variableBlock);

/* The refresh entry itself (nullptr when not available), for a caller that
** refreshes many variables in a row and need not find it for each. */
PanelFn panelRefreshEntry();

void hostResetState();

}  // namespace tvx
