/*
** host.cpp: the host block, the host functions and the panel function
** table.
**
** The host passes one block of pointer-sized slots at start; the module
** reads slot 0 (primary data area), slot 1 (offset area) and slot 6 (the
** simulator's panel function table).  Every read here tolerates a missing
** block, a null slot and an offset near the end of an area, because a host
** that calls the module too early or a damaged block must not bring the
** simulator down.
**
** The four host functions are looked up by name in the host module that is
** already loaded, so the module loads under either host edition and has no
** load-time dependency on the host.
*/
#include "host/host.h"

#include "platform/os.h"

namespace tvx {

constinit HostFunctions Host;

static void* HostBlock = nullptr;

template <typename Fn>
static void bindSymbol(OsLibrary lib, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(os().librarySymbol(lib, name));
}

void bindHostFunctions() {
  OsLibrary lib = os().findLoadedModule(TVX_HOST_MODULE_1);
  if (!lib) lib = os().findLoadedModule(TVX_HOST_MODULE_2);
  if (!lib) return;   /* keep whatever was bound before */
  bindSymbol(lib, "ExSendEvent", &Host.sendEvent);
  bindSymbol(lib, "ExReadStateData", &Host.readStateData);
  bindSymbol(lib, "ExWriteStateData", &Host.writeStateData);
  bindSymbol(lib, "ExButtonCheck", &Host.buttonCheck);
}

void setHostBlock(void* block) { HostBlock = block; }
void* hostBlock() { return HostBlock; }

static void* blockSlot(int slot) {
  if (!HostBlock) return nullptr;
  return static_cast<void**>(HostBlock)[slot];
}

uint8_t* hostPrimary() { return static_cast<uint8_t*>(blockSlot(kBlockSlotPrimary)); }
uint8_t* hostOffsets() { return static_cast<uint8_t*>(blockSlot(kBlockSlotOffsets)); }

uint16_t primaryWord(uint32_t offset) {
  return static_cast<uint16_t>(areaRead(hostPrimary(), offset, 2));
}
uint32_t primaryDword(uint32_t offset) {
  return areaRead(hostPrimary(), offset, 4);
}
uint8_t offsetByte(uint32_t offset) {
  return static_cast<uint8_t>(areaRead(hostOffsets(), offset, 1));
}
uint16_t offsetWord(uint32_t offset) {
  return static_cast<uint16_t>(areaRead(hostOffsets(), offset, 2));
}

/* A host may leave the title without a NUL; at most 255 characters are
** taken and the copy always ends in one. */
void copyAircraftTitle(char out[256]) {
  const uint8_t* area = hostPrimary();
  uint32_t n = 0;
  if (area) {
    while (n < 255 && area[kTitleOffset + n]) {
      out[n] = static_cast<char>(area[kTitleOffset + n]);
      n++;
    }
  }
  out[n] = 0;
}

static PanelFn panelEntry(int slot) {
  void** table = static_cast<void**>(blockSlot(kBlockSlotPanelTable));
  if (!table) return nullptr;
  return reinterpret_cast<PanelFn>(table[slot]);
}

void panelRegister(void* variableBlock) {
  PanelFn fn = panelEntry(kPanelSlotRegister);
  if (fn) fn(variableBlock);
}

void panelRefresh(void* variableBlock) {
  PanelFn fn = panelEntry(kPanelSlotRefresh);
  if (fn) fn(variableBlock);
}

PanelFn panelRefreshEntry() { return panelEntry(kPanelSlotRefresh); }

void hostResetState() {
  Host = HostFunctions{};
  HostBlock = nullptr;
}

}  // namespace tvx
