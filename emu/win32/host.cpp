/*
** host.cpp: the 32-bit Windows process around TARVEX5.DLL, and loader.h
** for the host program that runs it (tarvex-host-win32).
**
** The host program is tarvex-host with this file as its loader: the same
** scenario runner, report and card drive the module, and only the module
** runs in the emulated machine (machine.h).  What the module reaches
** outside itself is served here, by the same native code the POSIX host
** uses:
**
**   - the host functions and the panel functions: KOVREL4, linked into the
**     program; the guest sees the host block at kHostBase and the two data
**     areas mapped at kPrimaryBase and kOffsetsBase over KOVREL4's own, so
**     the runner sees every byte the module writes;
**   - the card: the POSIX card library (EPICIO.so or a variant), loaded
**     by the host as on POSIX and known to the guest as EPICIO.DLL, whose
**     decorated __stdcall names lead to it; the trace is therefore written
**     by the card's own code;
**   - joysticks: the POSIX host's WINMM, so axis lines work here too;
**   - files and the private profile (system.cpp): the host's files, the
**     module's folder seen as a Windows path on drive Z:, the profile read
**     with the platform layer's POSIX reader, which answers as Windows does.
**
** The image is loaded away from its preferred base, so every relocation is
** applied; its TLS callbacks and DllMain run on load and unload.  The
** system DLLs, files, profile and card library are system.cpp's, shared
** with the runner of the 32-bit tools.
*/
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "emu/host/kovrel.h"
#include "emu/host/loader.h"
#include "emu/win32/machine.h"
#include "emu/win32/system.h"

/* What KOVREL4 exports for the module (kovrel.cpp), reached here by the
** native side of each stub. */
extern "C" {
int32_t ExSendEvent(int32_t eventId, int32_t value, int32_t zero);
int32_t ExReadStateData(uint32_t offset, int32_t size, void* buffer);
int32_t ExWriteStateData(uint32_t offset, int32_t size, void* data);
int32_t ExButtonCheck(uint32_t* words16, uint8_t* mask16);
}

namespace tvxhost {

const char* const kModuleFileName = "TARVEX5.DLL";
const char* const kCardBaseName = "EPICIO";
const char* const kLibrarySuffix = ".so";

}  // namespace tvxhost

namespace w32 {
namespace {

using tvxhost::Library;

constexpr uint32_t kProgramHandle = 0x00400000;
constexpr uint32_t kHostModuleHandle = 0x00700000;

/* The host block's layout in the guest: 8 slots, the panel table of 48
** slots at +0x100, then a text slot of 256 bytes per text variable. */
constexpr uint32_t kPanelTable = kHostBase + 0x100;
constexpr uint32_t kTextSlots = kHostBase + 0x1000;
constexpr uint32_t kTextSlotSize = KOVREL_TEXT_LENGTH + 1;
constexpr uint32_t kVariableBlockSize = 20;

struct Host {
  bool started = false;
  std::map<uint32_t, uint32_t> textSlotOf; /* token -> slot index */
  uint32_t entryStart = 0, entryChain = 0, entryStop = 0;
};

Host H;

/* ---- the host module and the panel ------------------------------------------- */

void addHostModule() {
  std::map<std::string, uint32_t> exports;
  exports["ExSendEvent"] = addStub("ExSendEvent", Convention::Cdecl, 3, [] {
    return static_cast<uint32_t>(ExSendEvent(static_cast<int32_t>(arg(0)),
                                             static_cast<int32_t>(arg(1)),
                                             static_cast<int32_t>(arg(2))));
  });
  exports["ExReadStateData"] = addStub("ExReadStateData", Convention::Cdecl, 3, [] {
    int32_t size = static_cast<int32_t>(arg(1));
    uint32_t at = arg(2);
    if (!at || size <= 0) {
      uint8_t none = 0;
      return static_cast<uint32_t>(ExReadStateData(arg(0), size, at ? &none : nullptr));
    }
    if (size > 0x100000) fail("ExReadStateData of " + std::to_string(size) + " bytes");
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    int32_t r = ExReadStateData(arg(0), size, buffer.data());
    writeGuest(at, buffer.data(), buffer.size());
    return static_cast<uint32_t>(r);
  });
  exports["ExWriteStateData"] = addStub("ExWriteStateData", Convention::Cdecl, 3, [] {
    int32_t size = static_cast<int32_t>(arg(1));
    uint32_t at = arg(2);
    if (size > 0x100000) fail("ExWriteStateData of " + std::to_string(size) + " bytes");
    std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 1);
    if (at && size > 0) readGuest(at, data.data(), static_cast<size_t>(size));
    return static_cast<uint32_t>(ExWriteStateData(arg(0), size, at ? data.data() : nullptr));
  });
  exports["ExButtonCheck"] = addStub("ExButtonCheck", Convention::Cdecl, 2, [] {
    uint32_t wordsAt = arg(0), maskAt = arg(1);
    uint32_t words[16] = {};
    uint8_t mask[16] = {};
    if (wordsAt) readGuest(wordsAt, words, sizeof words);
    if (maskAt) readGuest(maskAt, mask, sizeof mask);
    int32_t r = ExButtonCheck(wordsAt ? words : nullptr, maskAt ? mask : nullptr);
    if (wordsAt) writeGuest(wordsAt, words, sizeof words);
    return static_cast<uint32_t>(r);
  });
  addModule("KOVREL4.DLL", kHostModuleHandle, exports);
}

using PanelFunction = void (*)(void*);

PanelFunction nativePanel(int slot) {
  void** block = static_cast<void**>(KovrelHostBlock());
  void** table = static_cast<void**>(block[tvx::kBlockSlotPanelTable]);
  return reinterpret_cast<PanelFunction>(table[slot]);
}

/* A text variable's value is the address of its text: the guest gets the
** address of a copy in its own memory, as a 32-bit simulator gives it.  A
** new text goes into the variable's same slot with its terminator and no
** more, so the address stays and a longer text's tail is left behind it,
** as the native host leaves it. */
void carryText(uint8_t* block) {
  uint32_t token;
  std::memcpy(&token, block, 4);
  const char* text = KovrelVariableText(token);
  if (!text) return;
  auto it = H.textSlotOf.find(token);
  if (it == H.textSlotOf.end()) {
    uint32_t slot = static_cast<uint32_t>(H.textSlotOf.size());
    if (slot >= KOVREL_TEXTS) fail("more text variables than the host holds");
    it = H.textSlotOf.emplace(token, slot).first;
  }
  uint32_t at = kTextSlots + it->second * kTextSlotSize;
  writeGuest(at, text, std::strlen(text) + 1);
  uint8_t value[8] = {static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8),
                      static_cast<uint8_t>(at >> 16), static_cast<uint8_t>(at >> 24), 0, 0, 0, 0};
  std::memcpy(block + 12, value, 8);
}

uint32_t panelStub(const char* name, int slot, bool refresh) {
  return addStub(name, Convention::Stdcall, 1, [slot, refresh] {
    uint32_t at = arg(0);
    if (!at) {
      nativePanel(slot)(nullptr);
      return 0u;
    }
    uint8_t block[kVariableBlockSize];
    readGuest(at, block, sizeof block);
    nativePanel(slot)(block);
    if (refresh) carryText(block);
    writeGuest(at, block, sizeof block);
    return 0u;
  });
}

void buildHostBlock() {
  write32(kHostBase + 4 * tvx::kBlockSlotPrimary, kPrimaryBase);
  write32(kHostBase + 4 * tvx::kBlockSlotOffsets, kOffsetsBase);
  write32(kHostBase + 4 * tvx::kBlockSlotPanelTable, kPanelTable);
  write32(kPanelTable + 4 * tvx::kPanelSlotRegister,
          panelStub("panel register (slot 38)", tvx::kPanelSlotRegister, false));
  write32(kPanelTable + 4 * tvx::kPanelSlotRefresh,
          panelStub("panel refresh (slot 40)", tvx::kPanelSlotRefresh, true));
  mapNative(kPrimaryBase, tvx::kAreaSize, KovrelPrimary());
  mapNative(kOffsetsBase, tvx::kAreaSize, KovrelOffsets());
}

void startProcess() {
  if (H.started) return;
  SystemSetup setup;
  setup.programName = "tarvex-host";
  setup.self = "host";
  setup.guest = "module";
  startSystem(setup);
  setProgram(kProgramHandle, guestPathOf(tvxhost::programFolder() + "/tarvex-host.exe"));
  H.started = true;
  addHostModule();
  buildHostBlock();
}

/* ---- the module's entry points, called by the runner ------------------------------ */

void enterStart(void* hostBlock) {
  if (hostBlock != KovrelHostBlock()) fail("TarvexStart given another host block than KOVREL4's");
  callGuest("TarvexStart", H.entryStart, Convention::Cdecl, {kHostBase});
}
void enterChain() { callGuest("TarvexChainYY", H.entryChain, Convention::Cdecl, {}); }
void enterStop() { callGuest("TarvexStop", H.entryStop, Convention::Cdecl, {}); }

constexpr uint32_t kProcessAttach = 1, kProcessDetach = 0;

/* As Windows does it: the TLS callbacks, then the entry point. */
bool notify(uint32_t reason) {
  runTlsCallbacks(reason);
  if (!image().entry) return true;
  return callGuest(reason == kProcessAttach ? "DllMain(DLL_PROCESS_ATTACH)" : "DllMain(DLL_PROCESS_DETACH)",
                   image().entry, Convention::Stdcall, {image().base, reason, 0}) != 0;
}

int moduleToken;  /* the module's Library handle is this object's address */

}  // namespace

}  // namespace w32

namespace tvxhost {

Library loadCardLibrary(const std::string& path, std::string& error) {
  w32::startProcess();
  Library lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
    return nullptr;
  }
  w32::addCardModule(lib, false, nullptr);
  return lib;
}

Library loadModuleLibrary(const std::string& path, std::string& error) {
  w32::startProcess();
  w32::setImage(w32::loadImage(path, w32::systemImport), w32::guestPathOf(path));
  if (!w32::notify(w32::kProcessAttach)) {
    error = path + ": DllMain refused DLL_PROCESS_ATTACH";
    return nullptr;
  }
  return &w32::moduleToken;
}

void* librarySymbol(Library lib, const char* name) {
  if (lib != &w32::moduleToken) return lib ? dlsym(lib, name) : nullptr;
  uint32_t at = w32::imageExport(w32::image(), name);
  if (!at) return nullptr;
  std::string n = name;
  if (n == "TarvexStart") return (w32::H.entryStart = at, reinterpret_cast<void*>(&w32::enterStart));
  if (n == "TarvexChainYY") return (w32::H.entryChain = at, reinterpret_cast<void*>(&w32::enterChain));
  if (n == "TarvexStop") return (w32::H.entryStop = at, reinterpret_cast<void*>(&w32::enterStop));
  return nullptr;
}

void unloadLibrary(Library lib) {
  if (!lib) return;
  if (lib == &w32::moduleToken) {
    w32::notify(w32::kProcessDetach);
    return;
  }
  /* The guest may still hold the card: the module frees its own
  ** reference when it stops. */
  w32::dropCardModule(lib);
  dlclose(lib);
}

}  // namespace tvxhost
