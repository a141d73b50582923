/*
** process.cpp: the 32-bit Windows process around TARVEX5.DLL, and loader.h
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
**   - files and the private profile: the host's files, the module's
**     folder seen as a Windows path on drive Z:, the profile read with
**     the platform layer's POSIX reader, which answers as Windows does.
**
** The image is loaded away from its preferred base, so every relocation is
** applied; its TLS callbacks and DllMain run on load and unload.
*/
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emu/host/kovrel.h"
#include "emu/host/loader.h"
#include "emu/win32/machine.h"
#include "emu/win32/system.h"
#include "platform/ini.h"

/* What KOVREL4 and WINMM.so export for the module (kovrel.cpp,
** winmm.cpp), reached here by the native side of each stub. */
extern "C" {
// Native entry points that the stubs below forward to, after copying guest memory in or out.
int32_t ExSendEvent(int32_t eventId, int32_t value, int32_t zero);
int32_t ExReadStateData(uint32_t offset, int32_t size, void* buffer);
int32_t ExWriteStateData(uint32_t offset, int32_t size, void* data);
int32_t ExButtonCheck(uint32_t* words16, uint8_t* mask16);
uint32_t joyGetPosEx(uint32_t joystick, void* info);
}

namespace tvxhost {

// Names the shared host program reads. kCardBaseName also names the card as the guest sees it
// (with .DLL), and together with kLibrarySuffix it names the POSIX library that loadLibrary opens.
const char* const kModuleFileName = "TARVEX5.DLL";
const char* const kCardBaseName = "EPICIO";
const char* const kLibrarySuffix = ".so";

}  // namespace tvxhost

namespace w32 {
namespace {

using tvxhost::Library;

// Windows error codes handed to setLastError. kInvalidHandle is what CreateFileA and
// GetFileAttributesA return on failure.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorBadFormat = 193;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;
/* The one mutex handle: below the files' (from 0x100). */
constexpr uint32_t kMutexHandle = 0x50;

// Returned by GetModuleHandle with no name, whatever the image's real base is.
constexpr uint32_t kProgramHandle = 0x00400000;
constexpr uint32_t kHostModuleHandle = 0x00700000;
// System DLLs get handles 0x10000 apart from here, and card modules from kCardHandleBase, so the
// system range holds seven handles. getProcAddress uses this range to tell system modules apart.
constexpr uint32_t kSystemHandleBase = 0x00710000;
constexpr uint32_t kCardHandleBase = 0x00780000;

/* The host block's layout in the guest: 8 slots, the panel table of 48
** slots at +0x100, then a text slot of 256 bytes per text variable. */
constexpr uint32_t kPanelTable = kHostBase + 0x100;
// Text slots start 0x1000 into the host block; each holds KOVREL_TEXT_LENGTH characters plus the
// NUL.
constexpr uint32_t kTextSlots = kHostBase + 0x1000;
constexpr uint32_t kTextSlotSize = KOVREL_TEXT_LENGTH + 1;
// The panel functions' variable block: carryText reads the token from bytes 0 to 3 and writes the
// value into bytes 12 to 19.
constexpr uint32_t kVariableBlockSize = 20;
// Size of the joystick info that joyGetPosEx copies both ways.
constexpr uint32_t kJoyInfoSize = 52;

/* The card's vendor names: decorated (32-bit Windows) = plain (POSIX),
** from the card's 32-bit module-definition file. */
struct CardName {
  std::string decorated;
  std::string plain;
  // Argument count: the byte count after the @ divided by 4.
  uint32_t args;
};

// Splits TVX_CARD_EXPORTS at commas into decorated=plain pairs. For __OpenDevice@4=OpenDevice, eq
// and sign locate the = and the @, the text between them is 4, and args becomes 1. An empty list
// yields no names.
std::vector<CardName> cardNames() {
  std::vector<CardName> out;
  std::string list = TVX_CARD_EXPORTS; /* "__OpenDevice@4=OpenDevice,..." */
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    size_t eq = item.find('='), sign = item.find('@');
    out.push_back({item.substr(0, eq), item.substr(eq + 1),
                   static_cast<uint32_t>(std::stoul(item.substr(sign + 1, eq - sign - 1))) / 4});
    at = end + 1;
  }
  return out;
}

struct GuestModule {
  std::string name; /* as Windows knows it: upper-case file name */
  // Key in Process::modules, and the value that LoadLibraryA and GetModuleHandleA give the guest.
  uint32_t handle = 0;
  bool card = false;
  void* native = nullptr;     /* the card's library */
  bool ownsNative = false;    /* loaded by the module itself: closed with it */
  // Only card modules are counted down, by freeLibrary; the rest keep 1 for the life of the
  // process.
  int refs = 0;
  std::map<std::string, uint32_t> exports; /* name -> guest address */
};

struct Process {
  // startProcess runs once; both load functions call it, whichever comes first.
  bool started = false;
  Image image;
  std::string moduleGuestPath;
  // Filled by addSystem under upper-case DLL names. loadModuleLibrary binds imports from it, and
  // addSystemModules turns each DLL into a module.
  std::map<std::string, std::map<std::string, uint32_t>> system; /* DLL -> name -> address */
  std::map<uint32_t, GuestModule> modules;                         /* by handle */
  uint32_t nextCard = kCardHandleBase;
  // Descriptors opened by CreateFileA and closed by CloseHandle.
  std::map<uint32_t, int> files; /* handle -> descriptor */
  uint32_t nextFile = 0x100;
  uint32_t errorMode = 0;
  // Guest addresses of the C runtime data that addMsvcrt sets up; the matching stubs return them
  // unchanged.
  uint32_t errnoAt = 0, iobAt = 0, lconvAt = 0, localeAt = 0, strerrorAt = 0;
  // Slots are assigned in order of first sight, so a text variable keeps its slot for the life of
  // the process.
  std::map<uint32_t, uint32_t> textSlotOf; /* token -> slot index */
  void* hostCard = nullptr;                /* the card the host loaded */
  // Guest addresses of the module's three entry points. librarySymbol records them before
  // enterStart, enterChain or enterStop can call them.
  uint32_t entryStart = 0, entryChain = 0, entryStop = 0;
};

// All of the process's state; every stub reaches it through this one object.
Process P;

// ASCII only; other bytes pass through unchanged.
std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

/* Windows names a module by its file name, ".DLL" when it has none. */
std::string moduleNameOf(const std::string& path) {
  // Either kind of separator ends the folder part: "Z:\dir\epicio" gives EPICIO.DLL, while a name
  // with a dot anywhere, such as card.v2, becomes CARD.V2 with no suffix.
  size_t slash = path.find_last_of("\\/");
  std::string name = upper(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name.find('.') == std::string::npos) name += ".DLL";
  return name;
}

// Puts a native absolute path on drive Z: with backslashes, so /opt/m/x.dll becomes
// Z:\opt\m\x.dll.
std::string guestPathOf(const std::string& native) {
  std::string p = "Z:" + native;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

// Inverse of guestPathOf. Any other drive letter maps to a folder that does not exist, so stat and
// open fail with ENOENT and the guest sees file-not-found. A path with no drive stays relative to
// the host's working directory.
std::string nativePathOf(std::string guest) {
  if (guest.size() >= 2 && guest[1] == ':') {
    if (guest[0] != 'Z' && guest[0] != 'z') return "/nonexistent-drive-" + guest.substr(0, 1) + "/";
    guest = guest.substr(2);
  }
  for (char& c : guest) {
    if (c == '\\') c = '/';
  }
  return guest;
}

// Missing paths map to file-not-found, and every other errno maps to access-denied.
uint32_t windowsError(int error) {
  return error == ENOENT || error == ENOTDIR ? kErrorFileNotFound : kErrorAccessDenied;
}

/* ---- the card ------------------------------------------------------------------ */

uint32_t cardStub(const CardName& n, void* native) {
  // Returns 0 when the native library lacks the plain name, so addCardModule leaves that decorated
  // name out.
  void* fn = dlsym(native, n.plain.c_str());
  if (!fn) return 0;
  std::string label = n.decorated;
  // GetEvent's second argument points to an 8-byte event. It is copied in, passed as a native
  // pointer and copied back; a null guest pointer stays null.
  if (n.plain == "GetEvent") {
    auto call = reinterpret_cast<int32_t (*)(int32_t, uint8_t*)>(fn);
    return addStub(label, Convention::Stdcall, n.args, [call] {
      uint32_t at = arg(1);
      uint8_t event[8] = {};
      if (at) readGuest(at, event, 8);
      int32_t r = call(static_cast<int32_t>(arg(0)), at ? event : nullptr);
      if (at) writeGuest(at, event, 8);
      return static_cast<uint32_t>(r);
    });
  }
  // Every other function takes up to six 32-bit values read from its arguments. Only one, two and
  // six arguments have a native call shape, and any other count fails when the guest calls the
  // function, not when the stub is made.
  return addStub(label, Convention::Stdcall, n.args, [fn, n] {
    int32_t a[6] = {};
    for (uint32_t i = 0; i < n.args && i < 6; i++) a[i] = static_cast<int32_t>(arg(i));
    switch (n.args) {
      case 1: return static_cast<uint32_t>(reinterpret_cast<int32_t (*)(int32_t)>(fn)(a[0]));
      case 2:
        return static_cast<uint32_t>(reinterpret_cast<int32_t (*)(int32_t, int32_t)>(fn)(a[0], a[1]));
      case 6:
        return static_cast<uint32_t>(
            reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(fn)(
                a[0], a[1], a[2], a[3], a[4], a[5]));
    }
    fail("the card function " + n.plain + " takes " + std::to_string(n.args) + " arguments");
  });
}

/* The card as the guest knows it: EPICIO.DLL with the decorated names of
** what the native library has, or of what the PE file offers. */
uint32_t addCardModule(void* native, bool ownsNative, const std::vector<std::string>* offered) {
  // Each call adds a fresh module with the next card handle, even for a library already known;
  // refs starts at 1.
  GuestModule m;
  m.name = std::string(tvxhost::kCardBaseName) + ".DLL";
  m.handle = P.nextCard;
  P.nextCard += 0x10000;
  m.card = true;
  m.native = native;
  m.ownsNative = ownsNative;
  m.refs = 1;
  for (const CardName& n : cardNames()) {
    // With a list, only the names that the guest's PE file exports are served. Without one (the
    // host's own card), every name the native library resolves is served.
    if (offered && std::find(offered->begin(), offered->end(), n.decorated) == offered->end()) {
      continue;
    }
    if (uint32_t at = cardStub(n, native)) m.exports[n.decorated] = at;
  }
  P.modules[m.handle] = m;
  return m.handle;
}

/* ---- the host module and the panel ------------------------------------------- */

void addHostModule() {
  // Stands for KOVREL4.DLL at a fixed handle; these Cdecl stubs translate guest pointers and copy
  // memory around each native call.
  GuestModule m;
  m.name = "KOVREL4.DLL";
  m.handle = kHostModuleHandle;
  m.refs = 1;
  m.exports["ExSendEvent"] = addStub("ExSendEvent", Convention::Cdecl, 3, [] {
    return static_cast<uint32_t>(ExSendEvent(static_cast<int32_t>(arg(0)),
                                             static_cast<int32_t>(arg(1)),
                                             static_cast<int32_t>(arg(2))));
  });
  m.exports["ExReadStateData"] = addStub("ExReadStateData", Convention::Cdecl, 3, [] {
    int32_t size = static_cast<int32_t>(arg(1));
    uint32_t at = arg(2);
    // For a null pointer or a non-positive size nothing is copied. The native call gets a one-byte
    // dummy when the guest pointer was set and null when it was not, so it sees the same
    // null-ness.
    if (!at || size <= 0) {
      uint8_t none = 0;
      return static_cast<uint32_t>(ExReadStateData(arg(0), size, at ? &none : nullptr));
    }
    // Sizes above 1 MiB stop the run instead of allocating.
    if (size > 0x100000) fail("ExReadStateData of " + std::to_string(size) + " bytes");
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    int32_t r = ExReadStateData(arg(0), size, buffer.data());
    writeGuest(at, buffer.data(), buffer.size());
    return static_cast<uint32_t>(r);
  });
  m.exports["ExWriteStateData"] = addStub("ExWriteStateData", Convention::Cdecl, 3, [] {
    int32_t size = static_cast<int32_t>(arg(1));
    uint32_t at = arg(2);
    if (size > 0x100000) fail("ExWriteStateData of " + std::to_string(size) + " bytes");
    // At least one byte, so data() is valid for the native call when size is zero or negative.
    std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 1);
    if (at && size > 0) readGuest(at, data.data(), static_cast<size_t>(size));
    return static_cast<uint32_t>(ExWriteStateData(arg(0), size, at ? data.data() : nullptr));
  });
  m.exports["ExButtonCheck"] = addStub("ExButtonCheck", Convention::Cdecl, 2, [] {
    uint32_t wordsAt = arg(0), maskAt = arg(1);
    uint32_t words[16] = {};
    uint8_t mask[16] = {};
    // Both arrays are copied in, but only the words are copied back out.
    if (wordsAt) readGuest(wordsAt, words, sizeof words);
    if (maskAt) readGuest(maskAt, mask, sizeof mask);
    int32_t r = ExButtonCheck(wordsAt ? words : nullptr, maskAt ? mask : nullptr);
    if (wordsAt) writeGuest(wordsAt, words, sizeof words);
    return static_cast<uint32_t>(r);
  });
  P.modules[m.handle] = m;
}

using PanelFunction = void (*)(void*);

// Reads the panel function from the native host block, not the guest's; the slot numbers are the
// same in both tables.
PanelFunction nativePanel(int slot) {
  void** block = static_cast<void**>(KovrelHostBlock());
  void** table = static_cast<void**>(block[tvx::kBlockSlotPanelTable]);
  return reinterpret_cast<PanelFunction>(table[slot]);
}

/* A text variable's value is the address of its text: the guest gets the
** address of a copy in its own memory, as a 32-bit simulator gives it. */
void carryText(uint8_t* block) {
  // The first four bytes of the block are the variable's token. A null text from
  // KovrelVariableText leaves the block as the native call left it.
  uint32_t token;
  std::memcpy(&token, block, 4);
  const char* text = KovrelVariableText(token);
  if (!text) return;
  auto it = P.textSlotOf.find(token);
  if (it == P.textSlotOf.end()) {
    // New tokens take the next slot: the first text variable seen gets 0 and the second gets 1, up
    // to KOVREL_TEXTS.
    uint32_t slot = static_cast<uint32_t>(P.textSlotOf.size());
    if (slot >= KOVREL_TEXTS) fail("more text variables than the host holds");
    it = P.textSlotOf.emplace(token, slot).first;
  }
  // The current text is copied into the slot on every refresh; for slot 2 it lands at kTextSlots +
  // 2 * kTextSlotSize.
  uint32_t at = kTextSlots + it->second * kTextSlotSize;
  writeGuest(at, text, std::strlen(text) + 1);
  // The value field becomes the slot's guest address as a little-endian 32-bit word, with the
  // upper four bytes cleared.
  uint8_t value[8] = {static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8),
                      static_cast<uint8_t>(at >> 16), static_cast<uint8_t>(at >> 24), 0, 0, 0, 0};
  std::memcpy(block + 12, value, 8);
}

// Wraps a native panel function as a one-argument Stdcall stub that passes a copy of the 20-byte
// block and copies it back; a null block goes through as null. Only the refresh stub carries text.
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

// Points the guest host block's slots at guest addresses, fills the panel table's register and
// refresh slots with stubs, and maps the two data areas onto KOVREL4's native memory.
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

/* ---- modules as the module's system calls see them --------------------------- */

GuestModule* moduleByName(const std::string& name) {
  // Names are compared after moduleNameOf, so case, folders and a missing .DLL do not matter. The
  // search covers system, host and card modules.
  std::string wanted = moduleNameOf(name);
  for (auto& [handle, m] : P.modules) {
    if (m.name == wanted) return &m;
  }
  return nullptr;
}

// A bare name succeeds only for a module already present, and it takes another reference. A path
// must name an existing regular file that parses as a PE DLL and whose file name is the card's.
// The guest's file only supplies the list of offered names; what runs is the POSIX card in the
// host program's folder.
uint32_t loadLibrary(const std::string& name) {
  bool bare = name.find_first_of("\\/") == std::string::npos;
  if (bare) {
    if (GuestModule* m = moduleByName(name)) {
      m->refs++;
      return m->handle;
    }
    /* The host narrows the search to the system folder, as the Windows
    ** host does: a bare name is found only when already loaded. */
    setLastError(kErrorModNotFound);
    return 0;
  }
  std::string native = nativePathOf(name);
  struct stat st;
  // Missing paths and non-regular paths are both reported as module-not-found.
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    setLastError(kErrorModNotFound);
    return 0;
  }
  std::vector<std::string> offered;
  std::string cardName = std::string(tvxhost::kCardBaseName) + ".DLL";
  if (!peExportNames(native, offered) || moduleNameOf(name) != cardName) {
    std::fprintf(stderr, "tarvex-host: the module loads %s, which this host does not run\n",
                 name.c_str());
    setLastError(kErrorBadFormat);
    return 0;
  }
  std::string posixCard = tvxhost::programFolder() + "/" + tvxhost::kCardBaseName +
                          tvxhost::kLibrarySuffix;
  void* lib = dlopen(posixCard.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Unlike a refused file, a card library that will not open stops the run.
  if (!lib) fail("cannot load " + posixCard + " for " + name);
  return addCardModule(lib, true, &offered);
}

uint32_t getProcAddress(uint32_t handle, uint32_t nameAt) {
  // Values below 0x10000 are ordinals rather than string pointers; lookup by ordinal is not
  // served, so it reports proc-not-found.
  if (nameAt < 0x10000) {
    setLastError(kErrorProcNotFound);
    return 0;
  }
  std::string name = readString(nameAt);
  // The module's own handle is its base, resolved from its export list.
  if (handle == P.image.base) {
    if (uint32_t at = imageExport(P.image, name)) return at;
  } else if (auto it = P.modules.find(handle); it != P.modules.end()) {
    auto e = it->second.exports.find(name);
    if (e != it->second.exports.end()) return e->second;
    // A name missing from a system DLL stops the run, so an unserved system function shows at
    // once. For the host module or a card module the guest gets proc-not-found.
    if (!it->second.card && handle >= kSystemHandleBase && handle < kCardHandleBase) {
      fail("GetProcAddress(" + it->second.name + ", " + name + "): not served by this host");
    }
  }
  setLastError(kErrorProcNotFound);
  return 0;
}

uint32_t moduleHandle(const std::string& name) {
  // The module's own file name, normalized the same way, gives its base before any other module is
  // searched.
  if (moduleNameOf(name) == moduleNameOf(P.moduleGuestPath)) return P.image.base;
  if (GuestModule* m = moduleByName(name)) return m->handle;
  setLastError(kErrorModNotFound);
  return 0;
}

// Only card modules are released. On the last reference a library that the module loaded itself is
// closed and the entry removed; other handles are ignored.
void freeLibrary(uint32_t handle) {
  auto it = P.modules.find(handle);
  if (it == P.modules.end() || !it->second.card) return;
  if (--it->second.refs > 0) return;
  if (it->second.ownsNative) dlclose(it->second.native);
  P.modules.erase(it);
}

/* ---- files ----------------------------------------------------------------------- */

uint64_t fileTime(const struct timespec& t) {
  // Shifts the epoch by 11644473600 seconds and counts 100-nanosecond units, so tv_sec 0 with
  // tv_nsec 500 gives 116444736000000005.
  return (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
         static_cast<uint64_t>(t.tv_nsec) / 100;
}

// Serves two dispositions: create-always with write access creates or truncates, and open-existing
// opens; anything else stops the run. Read plus write access asks for O_RDWR and write alone for
// O_WRONLY. A directory is refused with access-denied before open is tried.
uint32_t createFile(const std::string& path, uint32_t access, uint32_t disposition) {
  constexpr uint32_t kGenericWrite = 0x40000000, kGenericRead = 0x80000000;
  constexpr uint32_t kCreateAlways = 2, kOpenExisting = 3;
  int flags;
  if (disposition == kCreateAlways && (access & kGenericWrite)) {
    flags = O_CREAT | O_TRUNC | ((access & kGenericRead) ? O_RDWR : O_WRONLY);
  } else if (disposition == kOpenExisting) {
    flags = (access & kGenericWrite) ? ((access & kGenericRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
  } else {
    fail("CreateFileA with access " + std::to_string(access) + " and disposition " +
         std::to_string(disposition) + ": not served by this host");
  }
  std::string native = nativePathOf(path);
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    setLastError(kErrorAccessDenied);
    return kInvalidHandle;
  }
  int fd = open(native.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    setLastError(windowsError(errno));
    return kInvalidHandle;
  }
  // Handles go 0x100, 0x104 and so on, above kMutexHandle, and are never reused.
  uint32_t handle = P.nextFile;
  P.nextFile += 4;
  P.files[handle] = fd;
  setLastError(0);
  return handle;
}

// Returns the attribute bits when infoAt is 0, and 1 after filling a 36-byte record otherwise.
// When stat fails it returns 0 with the last error set. A directory gets 0x10 and anything else
// 0x20, so a success is never 0.
uint32_t fileAttributes(const std::string& path, uint32_t infoAt) {
  struct stat st;
  if (stat(nativePathOf(path).c_str(), &st) != 0) {
    setLastError(windowsError(errno));
    return 0;
  }
  uint32_t attributes = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if (!infoAt) return attributes;
  // Record layout: the attributes; then creation, access and write times as 64-bit counts; then
  // the size's high and low words. The creation time comes from the status-change time.
  uint8_t info[36] = {};
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(info + at, &v, 4); };
  auto put64 = [&](size_t at, uint64_t v) { std::memcpy(info + at, &v, 8); };
  put32(0, attributes);
  put64(4, fileTime(st.st_ctim));
  put64(12, fileTime(st.st_atim));
  put64(20, fileTime(st.st_mtim));
  put32(28, static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32));
  put32(32, static_cast<uint32_t>(st.st_size));
  writeGuest(infoAt, info, sizeof info);
  return 1;
}

/* ---- the private profile -------------------------------------------------------- */

std::string optionalString(uint32_t at) { return at ? readString(at) : std::string(); }

/* The profile functions fill a buffer of the caller's size; it is read
** first so that bytes a call leaves alone stay as they were. */
template <typename Fill>
uint32_t intoGuestBuffer(uint32_t at, uint32_t size, Fill fill) {
  // A null buffer or a zero size calls fill with no buffer, leaving guest memory untouched.
  if (!at || size == 0) return fill(nullptr, 0u);
  if (size > 0x1000000) fail("a profile buffer of " + std::to_string(size) + " bytes");
  std::vector<char> buffer(size);
  readGuest(at, buffer.data(), size);
  uint32_t n = fill(buffer.data(), size);
  // The whole buffer goes back, not just what fill reported.
  writeGuest(at, buffer.data(), size);
  return n;
}

/* ---- the system DLLs ------------------------------------------------------------ */

uint32_t heapBlock(uint32_t size) {
  // Prefixes each block with 16 bytes whose first word is the requested size, which blockSize
  // reads back for realloc. malloc(10) takes 26 bytes at A, stores 10 at A and returns A + 16.
  uint32_t at = guestHeap(size + 16);
  write32(at, size);
  return at + 16;
}

uint32_t blockSize(uint32_t at) { return read32(at - 16); }

std::vector<uint8_t> guestBytes(uint32_t at, uint32_t n) {
  std::vector<uint8_t> b(n);
  readGuest(at, b.data(), n);
  return b;
}

/* msvcrt's standard streams: _iob[1] and _iob[2], 32 bytes each. */
FILE* nativeStream(uint32_t file) {
  // Streams are matched by address, so a guest FILE* must point exactly at _iob[1] or _iob[2].
  if (file == P.iobAt + 32) return stdout;
  if (file == P.iobAt + 64) return stderr;
  fail("a C stream other than stdout and stderr: " + std::to_string(file));
}

// The DLL name is upper-cased for the table, because the import resolver and addSystemModules look
// it up upper-cased; the stub label keeps the given spelling.
void addSystem(const std::string& dll, const std::string& name, Convention c, uint32_t args,
               StubFunction fn) {
  P.system[upper(dll)][name] = addStub(dll + "!" + name, c, args, std::move(fn));
}

void addKernel32() {
  const std::string k = "KERNEL32.dll";
  const Convention s = Convention::Stdcall;
  addSystem(k, "CloseHandle", s, 1, [] {
    // Only file handles close; the mutex handle and unknown values return 0.
    auto it = P.files.find(arg(0));
    if (it == P.files.end()) return 0u;
    close(it->second);
    P.files.erase(it);
    return 1u;
  });
  addSystem(k, "CompareFileTime", s, 2, [] {
    // Joins the low and high words into one 64-bit count and answers -1, 0 or 1.
    auto time = [](uint32_t at) { return read32(at) | (static_cast<uint64_t>(read32(at + 4)) << 32); };
    uint64_t a = time(arg(0)), b = time(arg(1));
    return a < b ? 0xFFFFFFFFu : a > b ? 1u : 0u;
  });
  // Only the name, access and disposition arguments count; share mode, security, flags and
  // template are ignored.
  addSystem(k, "CreateFileA", s, 7, [] { return createFile(readString(arg(0)), arg(1), arg(4)); });
  for (const char* name : {"DeleteCriticalSection", "EnterCriticalSection",
                           "InitializeCriticalSection", "LeaveCriticalSection"}) {
    addSystem(k, name, s, 1, [] { return 0u; }); /* one thread */
  }
  addSystem(k, "DisableThreadLibraryCalls", s, 1, [] { return 1u; });
  /* One process, one thread: a mutex is always there to be had. */
  addSystem(k, "CreateMutexA", s, 3, [] { return kMutexHandle; });
  addSystem(k, "WaitForSingleObject", s, 2, [] { return 0u; /* WAIT_OBJECT_0 */ });
  addSystem(k, "ReleaseMutex", s, 1, [] { return 1u; });
  addSystem(k, "FreeLibrary", s, 1, [] {
    freeLibrary(arg(0));
    return 1u;
  });
  addSystem(k, "GetFileAttributesA", s, 1, [] {
    uint32_t r = fileAttributes(readString(arg(0)), 0);
    return r ? r : kInvalidHandle;
  });
  addSystem(k, "GetFileAttributesExA", s, 3, [] {
    if (arg(1) != 0) fail("GetFileAttributesExA with level " + std::to_string(arg(1)));
    return fileAttributes(readString(arg(0)), arg(2));
  });
  addSystem(k, "GetLastError", s, 0, [] { return lastError(); });
  addSystem(k, "GetModuleFileNameA", s, 3, [] {
    // The module's own handle gives its Z: path and a null handle gives the host program's path;
    // any other handle gets module-not-found.
    uint32_t handle = arg(0), out = arg(1), size = arg(2);
    std::string name = handle == P.image.base
                           ? P.moduleGuestPath
                           : !handle ? guestPathOf(tvxhost::programFolder() + "/tarvex-host.exe")
                                     : std::string();
    if (name.empty()) {
      setLastError(kErrorModNotFound);
      return 0u;
    }
    if (size == 0) return 0u;
    if (name.size() + 1 > size) { /* cut to size - 1 characters and a NUL */
      writeGuest(out, name.data(), size - 1);
      writeGuest(out + size - 1, "", 1);
      setLastError(kErrorInsufficientBuffer);
      // With a 12-character name and size 8, this writes seven characters and a NUL, returns 8 and
      // sets insufficient-buffer.
      return size;
    }
    writeGuest(out, name.c_str(), name.size() + 1);
    return static_cast<uint32_t>(name.size());
  });
  addSystem(k, "GetModuleHandleA", s, 1, [] {
    return arg(0) ? moduleHandle(readString(arg(0))) : kProgramHandle;
  });
  addSystem(k, "GetModuleHandleW", s, 1, [] {
    if (!arg(0)) return kProgramHandle;
    // Each UTF-16 unit is cast to one char before the lookup.
    std::u16string w = readWideString(arg(0));
    return moduleHandle(std::string(w.begin(), w.end()));
  });
  addSystem(k, "GetPrivateProfileSectionA", s, 4, [] {
    // The profile is read from the native form of the guest path, through a copy of the guest
    // buffer.
    std::string section = readString(arg(0)), path = nativePathOf(readString(arg(3)));
    return intoGuestBuffer(arg(1), arg(2), [&](char* out, uint32_t size) {
      return tvx::iniGetSection(section.c_str(), out, size, path.c_str());
    });
  });
  addSystem(k, "GetPrivateProfileSectionNamesA", s, 3, [] {
    std::string path = nativePathOf(readString(arg(2)));
    return intoGuestBuffer(arg(0), arg(1), [&](char* out, uint32_t size) {
      return tvx::iniGetSectionNames(out, size, path.c_str());
    });
  });
  addSystem(k, "GetPrivateProfileStringA", s, 6, [] {
    // Only a plain key lookup with no default is served; listing calls and defaults stop the run.
    if (!arg(0) || !arg(1)) fail("GetPrivateProfileStringA listing names: not served by this host");
    if (!optionalString(arg(2)).empty()) {
      fail("GetPrivateProfileStringA with a default: not served by this host");
    }
    std::string section = readString(arg(0)), key = readString(arg(1));
    std::string path = nativePathOf(readString(arg(5)));
    return intoGuestBuffer(arg(3), arg(4), [&](char* out, uint32_t size) {
      return tvx::iniGetString(section.c_str(), key.c_str(), out, size, path.c_str());
    });
  });
  addSystem(k, "GetProcAddress", s, 2, [] { return getProcAddress(arg(0), arg(1)); });
  addSystem(k, "GetTickCount", s, 0, [] {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Monotonic milliseconds cut to 32 bits, so the count wraps after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u +
                                 static_cast<uint64_t>(t.tv_nsec) / 1000000u);
  });
  addSystem(k, "IsDBCSLeadByteEx", s, 2, [] { return 0u; });
  addSystem(k, "LoadLibraryA", s, 1, [] { return loadLibrary(readString(arg(0))); });
  addSystem(k, "MultiByteToWideChar", s, 6, [] {
    // Widens each byte to one UTF-16 unit by zero extension, with no code page. A negative count
    // reads to the NUL and counts it, so "ab" gives 3 units. A room of 0 asks for the needed
    // count, and too little room writes nothing and returns 0.
    uint32_t from = arg(2), out = arg(4), room = arg(5);
    int32_t n = static_cast<int32_t>(arg(3));
    std::string text = n < 0 ? readString(from) + std::string(1, '\0')
                             : [&] { auto b = guestBytes(from, static_cast<uint32_t>(n));
                                     return std::string(b.begin(), b.end()); }();
    if (room == 0) return static_cast<uint32_t>(text.size());
    if (text.size() > room) {
      setLastError(kErrorInsufficientBuffer);
      return 0u;
    }
    for (size_t i = 0; i < text.size(); i++) {
      uint8_t w[2] = {static_cast<uint8_t>(text[i]), 0};
      writeGuest(out + 2 * static_cast<uint32_t>(i), w, 2);
    }
    return static_cast<uint32_t>(text.size());
  });
  addSystem(k, "SetErrorMode", s, 1, [] {
    uint32_t old = P.errorMode;
    P.errorMode = arg(0);
    return old;
  });
  addSystem(k, "Sleep", s, 1, [] {
    uint32_t ms = arg(0);
    struct timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // When interrupted, nanosleep leaves the remaining time in t, so the loop sleeps out the full
    // span.
    while (nanosleep(&t, &t) != 0) {
    }
    return 0u;
  });
  addSystem(k, "TlsGetValue", s, 1, [] {
    // Clearing the last error marks the 0 as a stored value rather than a failure.
    setLastError(0);
    return 0u;
  });
  addSystem(k, "VirtualProtect", s, 4, [] {
    if (arg(3)) write32(arg(3), 0x40); /* PAGE_EXECUTE_READWRITE: all of it is */
    return 1u;
  });
  addSystem(k, "VirtualQuery", s, 3, [] {
    if (arg(2) < 28) return 0u;
    uint32_t page = arg(0) & ~0xFFFu;
    bool inImage = page >= P.image.base && page < P.image.base + P.image.size;
    // Fields follow MEMORY_BASIC_INFORMATION order. Inside the image the region runs from the
    // queried page to the image's end: base B, size 0x20000 and address B + 0x1234 give page B +
    // 0x1000 and region size 0x1F000. Outside the image the region is one page.
    uint32_t info[7] = {page, inImage ? P.image.base : page, 0x40,
                        inImage ? P.image.base + P.image.size - page : 0x1000, 0x1000, 0x40,
                        inImage ? 0x1000000u : 0x20000u};
    writeGuest(arg(1), info, sizeof info);
    return 28u;
  });
  addSystem(k, "WideCharToMultiByte", s, 8, [] {
    uint32_t from = arg(2), out = arg(4), room = arg(5), usedDefault = arg(7);
    int32_t n = static_cast<int32_t>(arg(3));
    // A negative count reads to the NUL and includes it; otherwise the units are assembled
    // little-endian from guest bytes.
    std::u16string w = n < 0 ? readWideString(from) + u'\0' : [&] {
      std::u16string t;
      for (int32_t i = 0; i < n; i++) {
        uint8_t b[2];
        readGuest(from + 2 * static_cast<uint32_t>(i), b, 2);
        t += static_cast<char16_t>(b[0] | (b[1] << 8));
      }
      return t;
    }();
    bool replaced = false;
    std::string text;
    for (char16_t c : w) {
      // Any unit above 0xFF becomes ? and sets the used-default flag.
      replaced |= c > 0xFF;
      text += c > 0xFF ? '?' : static_cast<char>(c);
    }
    if (usedDefault) write32(usedDefault, replaced ? 1 : 0);
    if (room == 0) return static_cast<uint32_t>(text.size());
    if (text.size() > room) {
      setLastError(kErrorInsufficientBuffer);
      return 0u;
    }
    writeGuest(out, text.data(), text.size());
    return static_cast<uint32_t>(text.size());
  });
  addSystem(k, "WriteFile", s, 5, [] {
    auto it = P.files.find(arg(0));
    if (it == P.files.end()) {
      setLastError(6); /* ERROR_INVALID_HANDLE */
      return 0u;
    }
    std::vector<uint8_t> data = guestBytes(arg(1), arg(2));
    // A zero-length write skips the system call and reports 0 bytes.
    ssize_t n = data.empty() ? 0 : write(it->second, data.data(), data.size());
    if (arg(3)) write32(arg(3), n < 0 ? 0 : static_cast<uint32_t>(n));
    if (n < 0) setLastError(windowsError(errno));
    return n < 0 ? 0u : 1u;
  });
  addSystem(k, "WritePrivateProfileStringA", s, 4, [] {
    // Only a delete is served: a null value with both section and key given.
    if (!arg(0) || !arg(1) || arg(2)) {
      fail("WritePrivateProfileStringA other than deleting a key: not served by this host");
    }
    std::string section = readString(arg(0)), key = readString(arg(1));
    tvx::iniDeleteKey(section.c_str(), key.c_str(), nativePathOf(readString(arg(3))).c_str());
    return 1u;
  });
}

/* String functions read what they need of the guest's strings. */
void addStrings(const std::string& m) {
  const Convention c = Convention::Cdecl;
  addSystem(m, "memcpy", c, 3, [] {
    // The source is read into a host buffer in full before the destination is written.
    writeGuest(arg(0), guestBytes(arg(1), arg(2)).data(), arg(2));
    return arg(0);
  });
  addSystem(m, "memset", c, 3, [] {
    std::vector<uint8_t> b(arg(2), static_cast<uint8_t>(arg(1)));
    writeGuest(arg(0), b.data(), b.size());
    return arg(0);
  });
  addSystem(m, "strlen", c, 1, [] { return static_cast<uint32_t>(readString(arg(0)).size()); });
  addSystem(m, "wcslen", c, 1, [] { return static_cast<uint32_t>(readWideString(arg(0)).size()); });
  addSystem(m, "strchr", c, 2, [] {
    std::string s = readString(arg(0));
    char ch = static_cast<char>(arg(1));
    // A NUL search returns the terminator's address, as the C functions do.
    if (ch == 0) return arg(0) + static_cast<uint32_t>(s.size());
    size_t at = s.find(ch);
    return at == std::string::npos ? 0u : arg(0) + static_cast<uint32_t>(at);
  });
  addSystem(m, "strrchr", c, 2, [] {
    std::string s = readString(arg(0));
    char ch = static_cast<char>(arg(1));
    if (ch == 0) return arg(0) + static_cast<uint32_t>(s.size());
    size_t at = s.rfind(ch);
    return at == std::string::npos ? 0u : arg(0) + static_cast<uint32_t>(at);
  });
  addSystem(m, "strcmp", c, 2, [] {
    int r = std::strcmp(readString(arg(0)).c_str(), readString(arg(1)).c_str());
    // Results are folded to -1, 0 or 1.
    return static_cast<uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  addSystem(m, "strncmp", c, 3, [] {
    int r = std::strncmp(readString(arg(0), arg(2)).c_str(), readString(arg(1), arg(2)).c_str(),
                         arg(2));
    return static_cast<uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  addSystem(m, "strcspn", c, 2, [] {
    return static_cast<uint32_t>(std::strcspn(readString(arg(0)).c_str(), readString(arg(1)).c_str()));
  });
  addSystem(m, "strstr", c, 2, [] {
    std::string s = readString(arg(0));
    size_t at = s.find(readString(arg(1)));
    return at == std::string::npos ? 0u : arg(0) + static_cast<uint32_t>(at);
  });
  addSystem(m, "atoi", c, 1, [] { return static_cast<uint32_t>(std::atoi(readString(arg(0)).c_str())); });
}

void addMsvcrt() {
  const std::string m = "msvcrt.dll";
  const Convention c = Convention::Cdecl;
  addStrings(m);
  /* Data the DLL imports by address. */
  uint32_t mbCurMax = guestData(4);
  // __mb_cur_max is 1: characters are single bytes.
  write32(mbCurMax, 1);
  P.system[upper(m)]["__mb_cur_max"] = mbCurMax;
  // Twenty 32-byte FILE slots, of which nativeStream recognizes only the second and third.
  P.iobAt = guestData(20 * 32);
  P.system[upper(m)]["_iob"] = P.iobAt;
  P.errnoAt = guestData(4);
  P.localeAt = guestString("C");
  P.strerrorAt = guestString("Unknown error");
  /* struct lconv: eight strings, then eight chars of CHAR_MAX. */
  P.lconvAt = guestData(48);
  uint32_t point = guestString("."), empty = guestString("");
  write32(P.lconvAt, point);
  for (uint32_t i = 1; i < 8; i++) write32(P.lconvAt + 4 * i, empty);
  std::vector<uint8_t> charMax(8, 127);
  writeGuest(P.lconvAt + 32, charMax.data(), charMax.size());

  /* Asked for by name by the C runtime's character conversions; the
  ** "C" locale has code page 0. */
  addSystem(m, "___lc_codepage_func", c, 0, [] { return 0u; });
  addSystem(m, "_errno", c, 0, [] { return P.errnoAt; });
  addSystem(m, "localeconv", c, 0, [] { return P.lconvAt; });
  // Every locale request answers with the same "C" string, whatever its arguments.
  addSystem(m, "setlocale", c, 2, [] { return P.localeAt; });
  addSystem(m, "strerror", c, 1, [] { return P.strerrorAt; });
  addSystem(m, "_lock", c, 1, [] { return 0u; });
  addSystem(m, "_unlock", c, 1, [] { return 0u; });
  addSystem(m, "_amsg_exit", c, 1, []() -> uint32_t {
    fail("the C runtime gave up (_amsg_exit " + std::to_string(arg(0)) + ")");
  });
  addSystem(m, "abort", c, 0, []() -> uint32_t { fail("abort called"); });
  addSystem(m, "malloc", c, 1, [] { return heapBlock(arg(0)); });
  addSystem(m, "calloc", c, 2, [] {
    // The product is formed in 64 bits so an overflowing request is caught: 0x10000 times 0x10000
    // is 2^32, which is refused if it exceeds kHeapSize rather than being cut to 0.
    uint64_t n = static_cast<uint64_t>(arg(0)) * arg(1);
    if (n > kHeapSize) return 0u;
    return heapBlock(static_cast<uint32_t>(n)); /* the heap is never reused: zeroed */
  });
  // Always allocates a new block and copies the smaller of the old and new sizes, so growing 10
  // bytes to 40 copies 10. The old block stays allocated, as free does nothing.
  addSystem(m, "realloc", c, 2, [] {
    uint32_t old = arg(0), size = arg(1);
    uint32_t at = heapBlock(size);
    if (old) {
      uint32_t keep = blockSize(old) < size ? blockSize(old) : size;
      writeGuest(at, guestBytes(old, keep).data(), keep);
    }
    return at;
  });
  addSystem(m, "free", c, 1, [] { return 0u; });
  addSystem(m, "fputc", c, 2, [] {
    std::fputc(static_cast<int>(arg(0) & 0xFF), nativeStream(arg(1)));
    return arg(0) & 0xFF;
  });
  addSystem(m, "fwrite", c, 4, [] {
    std::vector<uint8_t> b = guestBytes(arg(0), arg(1) * arg(2));
    std::fwrite(b.data(), 1, b.size(), nativeStream(arg(3)));
    // Returns the requested item count, not what fwrite reported.
    return arg(2);
  });
  addSystem(m, "vfprintf", c, 3, [] {
    std::string text = formatGuest(readString(arg(1)), arg(2));
    std::fwrite(text.data(), 1, text.size(), nativeStream(arg(0)));
    return static_cast<uint32_t>(text.size());
  });
  /* _initterm calls guest functions: it is guest code.
  **   push esi; push edi; mov esi,[esp+12]; mov edi,[esp+16]
  **   L: cmp esi,edi; jae done; mov eax,[esi]; test eax,eax; jz next; call eax
  **   next: add esi,4; jmp L;  done: pop edi; pop esi; ret */
  P.system[upper(m)]["_initterm"] = addCode(
      "_initterm", {0x56, 0x57, 0x8B, 0x74, 0x24, 0x0C, 0x8B, 0x7C, 0x24, 0x10, 0x39, 0xFE,
                    0x73, 0x0D, 0x8B, 0x06, 0x85, 0xC0, 0x74, 0x02, 0xFF, 0xD0, 0x83, 0xC6,
                    0x04, 0xEB, 0xEF, 0x5F, 0x5E, 0xC3});
}

void addWinmm() {
  // Copies the guest's 52-byte joystick info in and back around the POSIX host's joyGetPosEx; a
  // null pointer stays null.
  addSystem("WINMM.DLL", "joyGetPosEx", Convention::Stdcall, 2, [] {
    uint32_t at = arg(1);
    uint8_t info[kJoyInfoSize] = {};
    if (at) readGuest(at, info, sizeof info);
    uint32_t r = joyGetPosEx(arg(0), at ? info : nullptr);
    if (at) writeGuest(at, info, sizeof info);
    return r;
  });
}

// Must run after every addSystem, since it copies each DLL's export map. The map's order sets the
// handles: KERNEL32.DLL 0x710000, MSVCRT.DLL 0x720000, WINMM.DLL 0x730000.
void addSystemModules() {
  uint32_t handle = kSystemHandleBase;
  for (const auto& [dll, names] : P.system) {
    GuestModule m;
    m.name = dll;
    m.handle = handle;
    handle += 0x10000;
    m.refs = 1;
    m.exports = names;
    P.modules[m.handle] = m;
  }
}

/* A test of the convention checks: TARVEX_WIN32_PLANT names stubs (comma
** separated) that pop as the other convention would. */
void plantFromEnvironment() {
  // Empty items are skipped: "a,,b" plants a and b, and an unset variable plants nothing.
  const char* names = std::getenv("TARVEX_WIN32_PLANT");
  std::string list = names ? names : "";
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) plantConventionFault(list.substr(at, end - at));
    at = end + 1;
  }
}

// Order: the machine first, then the system stubs, then addSystemModules over the finished table,
// then the host module and its block.
void startProcess() {
  if (P.started) return;
  machineStart();
  P.started = true;
  plantFromEnvironment();
  addKernel32();
  addMsvcrt();
  addWinmm();
  addSystemModules();
  addHostModule();
  buildHostBlock();
}

/* ---- the module's entry points, called by the runner ------------------------------ */

void enterStart(void* hostBlock) {
  // The runner's pointer is checked against KOVREL4's native block, but the guest receives the
  // guest-side block at kHostBase.
  if (hostBlock != KovrelHostBlock()) fail("TarvexStart given another host block than KOVREL4's");
  callGuest("TarvexStart", P.entryStart, Convention::Cdecl, {kHostBase});
}
void enterChain() { callGuest("TarvexChainYY", P.entryChain, Convention::Cdecl, {}); }
void enterStop() { callGuest("TarvexStop", P.entryStop, Convention::Cdecl, {}); }

constexpr uint32_t kProcessAttach = 1, kProcessDetach = 0;

/* As Windows does it: the TLS callbacks, then the entry point. */
bool notify(uint32_t reason) {
  // Each callback and DllMain get the image base, the reason and 0. The result is whether DllMain
  // answered nonzero, or true when there is no entry point.
  for (uint32_t fn : P.image.tlsCallbacks) {
    callGuest("TLS callback", fn, Convention::Stdcall, {P.image.base, reason, 0});
  }
  if (!P.image.entry) return true;
  return callGuest(reason == kProcessAttach ? "DllMain(DLL_PROCESS_ATTACH)" : "DllMain(DLL_PROCESS_DETACH)",
                   P.image.entry, Convention::Stdcall, {P.image.base, reason, 0}) != 0;
}

int moduleToken;  /* the module's Library handle is this object's address */

}  // namespace

}  // namespace w32

namespace tvxhost {

// The host's card stays owned by the host (ownsNative false) and offers every name the library
// resolves; unloadLibrary removes it.
Library loadCardLibrary(const std::string& path, std::string& error) {
  w32::startProcess();
  Library lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
    return nullptr;
  }
  w32::P.hostCard = lib;
  w32::addCardModule(lib, false, nullptr);
  return lib;
}

Library loadModuleLibrary(const std::string& path, std::string& error) {
  w32::startProcess();
  w32::P.moduleGuestPath = w32::guestPathOf(path);
  // The resolver consults only the system DLL table; an unknown DLL or name yields 0, which
  // bindImports gathers into its failure.
  w32::P.image = w32::loadImage(path, [](const std::string& dll, const std::string& name) {
    auto d = w32::P.system.find(w32::upper(dll));
    if (d == w32::P.system.end()) return 0u;
    auto f = d->second.find(name);
    return f == d->second.end() ? 0u : f->second;
  });
  // TLS callbacks and DllMain run before the runner gets the handle; a refusal returns null with
  // error set.
  if (!w32::notify(w32::kProcessAttach)) {
    error = path + ": DllMain refused DLL_PROCESS_ATTACH";
    return nullptr;
  }
  return &w32::moduleToken;
}

// For the module, only the three entry names give a native function: a trampoline that calls the
// recorded guest address. Other exports return null, and any other library goes to dlsym.
void* librarySymbol(Library lib, const char* name) {
  if (lib != &w32::moduleToken) return lib ? dlsym(lib, name) : nullptr;
  uint32_t at = w32::imageExport(w32::P.image, name);
  if (!at) return nullptr;
  std::string n = name;
  if (n == "TarvexStart") return (w32::P.entryStart = at, reinterpret_cast<void*>(&w32::enterStart));
  if (n == "TarvexChainYY") return (w32::P.entryChain = at, reinterpret_cast<void*>(&w32::enterChain));
  if (n == "TarvexStop") return (w32::P.entryStop = at, reinterpret_cast<void*>(&w32::enterStop));
  return nullptr;
}

// The module only gets DLL_PROCESS_DETACH, and its answer is ignored. For a card, the host's own
// entry is removed before dlclose, while entries the module loaded itself remain.
void unloadLibrary(Library lib) {
  if (!lib) return;
  if (lib == &w32::moduleToken) {
    w32::notify(w32::kProcessDetach);
    return;
  }
  /* The guest may still hold the card: the module frees its own
  ** reference when it stops. */
  for (auto it = w32::P.modules.begin(); it != w32::P.modules.end(); ++it) {
    if (it->second.native == lib && !it->second.ownsNative) {
      w32::P.modules.erase(it);
      break;
    }
  }
  dlclose(lib);
}

}  // namespace tvxhost
