/*
** fuzzhost.cpp: the in-process host of the fuzz targets (see fuzzhost.h).
*/
#include "fuzz/fuzzhost.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "catalog/catalog.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "host/host.h"
#include "platform/os.h"

namespace tvxfuzz {

FuzzHost H;

// Aborts rather than returning, so the fuzzer records the input that broke a promise as a crash,
// with the promise printed on stderr first.
void fuzzCheck(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "tarvex fuzz host: broken promise: %s\n", what);
  abort();
}

namespace {

/* ---- folders ------------------------------------------------------------ */

std::string Scratch;
// One folder per configuration variant, each holding the module path and its configuration side by
// side; fuzzHostReset picks which one the module sees.
std::string Folders[kFolders];
std::string ModulePaths[kFolders];
std::string ConfigPaths[kFolders];
// Read by timedInitialisation, which takes no finding from a configuration of kSlowInitFileLimit
// bytes or more.
size_t ConfigSize[kFolders];        /* as the host last wrote it */
int CurrentFolder = 0;

// Registered with atexit; the error_code overload of remove_all keeps a failure from throwing
// while the process exits.
void removeScratch() {
  std::error_code ec;
  if (!Scratch.empty()) std::filesystem::remove_all(Scratch, ec);
}

// Tries the memory-backed /dev/shm before /tmp; mkdtemp rewrites the XXXXXX in place, hence the
// writable copy in buf. When neither root works, the host aborts.
std::string makeScratch(const char* tag) {
  const char* roots[] = {"/dev/shm", "/tmp"};
  for (const char* root : roots) {
    std::string pattern = std::string(root) + "/tarvex-fuzz-" + tag + "-XXXXXX";
    char buf[256];
    snprintf(buf, sizeof buf, "%s", pattern.c_str());
    if (mkdtemp(buf)) return buf;
  }
  fuzzCheck(false, "no scratch folder can be made");
  return "";
}

/* ---- the simulator's panel functions ------------------------------------- */

void panelRegister(void* p) {
  auto* b = static_cast<tvx::VarBlock*>(p);
  // Registration only counts and checks the token; values are handed over later by panelRefresh.
  fuzzCheck(b->tokenId >= 1 && b->tokenId <= tvx::kLastSimToken,
            "only the simulator's own variables (1..861) are registered");
  H.registrations++;
}

// Tokens at or past kTokens get eight zero bytes. Text tokens get the address of their four bytes
// in the first pointer-sized bytes of the value, or 0 when textNull is set; every other token gets
// its eight bytes from H.sim.
void panelRefresh(void* p) {
  auto* b = static_cast<tvx::VarBlock*>(p);
  H.refreshes++;
  uint32_t t = b->tokenId;
  if (t >= kTokens) {
    memset(b->value, 0, 8);
    return;
  }
  if (H.isTextToken[t]) {
    /* The simulator hands a text by its address. */
    uintptr_t address = H.textNull[t] ? 0 : reinterpret_cast<uintptr_t>(H.text[t]);
    memset(b->value, 0, 8);
    memcpy(b->value, &address, sizeof address);
    return;
  }
  memcpy(b->value, H.sim[t], 8);
}

/* ---- host functions ------------------------------------------------------ */

char HostModule;
char CardLibrary;

// Only the start offset is checked against the area; the readers and writers mask each byte index
// to 16 bits.
void checkHostRange(uint32_t offset, int32_t size, const char* what) {
  fuzzCheck(offset < kAreaSize, what);
  fuzzCheck(size >= 1 && size <= 8, what);
}

int32_t hostSendEvent(int32_t id, int32_t, int32_t zero) {
  fuzzCheck(id > 0, "ExSendEvent gets a positive event id");
  fuzzCheck(zero == 0, "ExSendEvent's third argument is 0");
  H.events++;
  return 0;
}

int32_t hostReadStateData(uint32_t offset, int32_t size, void* buffer) {
  checkHostRange(offset, size, "ExReadStateData: a host offset and 1..8 bytes");
  auto* out = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < size; i++) out[i] = H.offsets[(offset + i) & 0xFFFF];
  H.reads++;
  return 0;
}

int32_t hostWriteStateData(uint32_t offset, int32_t size, void* data) {
  checkHostRange(offset, size, "ExWriteStateData: a host offset and 1..8 bytes");
  auto* in = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < size; i++) H.offsets[(offset + i) & 0xFFFF] = in[i];
  H.writes++;
  return 0;
}

// Both arrays are copied first, so all kJoysticks entries of each are read even when the result is
// 0. A result of 0 leaves the words as they were; otherwise each joystick whose mask byte is
// nonzero gets H.buttons.
int32_t hostButtonCheck(uint32_t* words, uint8_t* mask) {
  uint8_t m[kJoysticks];
  memcpy(m, mask, sizeof m);
  uint32_t previous[kJoysticks];
  memcpy(previous, words, sizeof previous);
  if (!H.buttonCheckResult) return 0;
  for (int j = 0; j < kJoysticks; j++) {
    if (m[j]) words[j] = H.buttons[j];
  }
  return H.buttonCheckResult;
}

/* ---- the card --------------------------------------------------------------- */

/* The device number of an open handle; aborts for any other handle. */
int openDeviceOf(int32_t handle, const char* what) {
  fuzzCheck(H.libraryLoads > 0, "no card call without the library loaded");
  for (int n = 0; n < kDevices; n++) {
    if (H.handleOpen[n] && H.deviceHandle[n] == handle) return n;
  }
  fuzzCheck(false, what);
  return -1;
}

// An absent device returns -1 without being marked open; a present one returns its configured
// handle, which may be 0.
int32_t cardOpen(int32_t n) {
  fuzzCheck(H.libraryLoads > 0, "no card call without the library loaded");
  fuzzCheck(n >= 1 && n <= 4, "OpenDevice tries device numbers 1..4 only");
  fuzzCheck(!H.handleOpen[n], "a device is opened again only after it was closed");
  if (!H.devicePresent[n]) return -1;
  H.handleOpen[n] = true;
  return H.deviceHandle[n];
}

int32_t cardClose(int32_t h) {
  H.handleOpen[openDeviceOf(h, "CloseDevice on a handle that is not open")] = false;
  return 0;
}

// Blocking sends are modelled as elapsed host time, so a delay set by a target pushes the module's
// clock forward by that many milliseconds per send.
void sendTakesTime() {
  H.clock += H.sendDelayMs;
  H.sends++;
}

int32_t cardSendQp(int32_t h, int32_t qp) {
  openDeviceOf(h, "SendQP on a handle that is not open");
  fuzzCheck(qp >= 0 && qp <= 1023, "a QP number is 0..1023");
  sendTakesTime();
  return 0;
}

int32_t cardSendPh(int32_t h, int32_t ph, int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
  openDeviceOf(h, "SendPH on a handle that is not open");
  fuzzCheck(ph >= 0 && ph <= 255, "a PH number is 0..255");
  fuzzCheck(b0 >= 0 && b0 <= 255 && b1 >= 0 && b1 <= 255 && b2 >= 0 && b2 <= 255 &&
                b3 >= 0 && b3 <= 255,
            "PH data bytes are 0..255");
  sendTakesTime();
  return 0;
}

int32_t cardGetData(int32_t h) {
  openDeviceOf(h, "GetData on a handle that is not open");
  return 0;
}

// Returns 1 when the device's queue is drained and 0 with the next event otherwise. The head only
// moves forward until fuzzHostReset, so each queued event is delivered once per run.
int32_t cardGetEvent(int32_t h, uint8_t* ev) {
  int n = openDeviceOf(h, "GetEvent on a handle that is not open");
  uint8_t buffer[8];
  memcpy(buffer, ev, 8);
  for (uint8_t b : buffer) fuzzCheck(b == 0, "the event buffer is zeroed before every call");
  if (H.queueHead[n] == H.queueTail[n]) return 1;
  memcpy(ev, H.queue[n][H.queueHead[n]++], 8);
  return 0;
}

struct Export {
  const char* name;
  void* fn;
};

const Export kCardExports[] = {
    {"OpenDevice", reinterpret_cast<void*>(&cardOpen)},
    {"CloseDevice", reinterpret_cast<void*>(&cardClose)},
    {"SendQP", reinterpret_cast<void*>(&cardSendQp)},
    {"SendPH", reinterpret_cast<void*>(&cardSendPh)},
    {"GetData", reinterpret_cast<void*>(&cardGetData)},
    {"GetEvent", reinterpret_cast<void*>(&cardGetEvent)},
};

const Export kHostExports[] = {
    {"ExSendEvent", reinterpret_cast<void*>(&hostSendEvent)},
    {"ExReadStateData", reinterpret_cast<void*>(&hostReadStateData)},
    {"ExWriteStateData", reinterpret_cast<void*>(&hostWriteStateData)},
    {"ExButtonCheck", reinterpret_cast<void*>(&hostButtonCheck)},
};

// A linear strcmp over the table; an unknown name gives nullptr, as a real lookup of a missing
// symbol would.
template <size_t N>
void* findExport(const Export (&table)[N], const char* name) {
  for (const Export& e : table) {
    if (strcmp(e.name, name) == 0) return e.fn;
  }
  return nullptr;
}

/* ---- OS methods ----------------------------------------------------------- */

uint32_t osModuleFileName(char* out, uint32_t size) {
  // Returns 0 when the buffer cannot hold the path and its NUL, else the length without the NUL;
  // e.g. a 40-byte path needs size 41.
  const std::string& p = ModulePaths[CurrentFolder];
  if (p.size() + 1 > size) return 0;
  memcpy(out, p.c_str(), p.size() + 1);
  return static_cast<uint32_t>(p.size());
}

// Only the host's own module is ever found, and only while hostPresent is set.
tvx::OsLibrary osFindLoadedModule(const char* name) {
  if (H.hostPresent && strcmp(name, TVX_HOST_MODULE_1) == 0) return &HostModule;
  return nullptr;
}

char LogSink;

// The address of LogSink serves as the only file handle; a second create within one run aborts.
tvx::OsFile osFileCreate(const char* path) {
  fuzzCheck(path && path[0], "the log has a path");
  fuzzCheck(!H.logOpen, "the log is created once");
  H.logOpen = true;
  return &LogSink;
}

// The checks mirror the module's 512-byte line buffer: a full buffer must be a line cut to end in
// CR LF. Returning 1 reports success.
int osFileWrite(tvx::OsFile file, const void* data, uint32_t size) {
  fuzzCheck(file == &LogSink && H.logOpen, "log lines go to the open log only");
  fuzzCheck(size <= 512, "a log write fits the 512-byte line buffer");
  const auto* p = static_cast<const uint8_t*>(data);
  fuzzCheck(memchr(p, 0, size) == nullptr, "a log line holds no NUL byte");
  if (size == 512) fuzzCheck(p[510] == '\r' && p[511] == '\n', "a cut log line ends in CR LF");
  H.logBytes += size;
  return 1;
}

void osFileClose(tvx::OsFile file) {
  fuzzCheck(file == &LogSink && H.logOpen, "only the open log is closed");
  H.logOpen = false;
}

// The clock is entirely virtual, so sleeping advances it without waiting and timing loops in the
// module finish at once.
uint32_t osTick() { return H.clock; }
void osSleep(uint32_t ms) { H.clock += ms; }

// Matches by suffix, so any folder followed by TVX_EPIC_LIBRARY loads the card while cardPresent
// holds. Each load is counted and must be balanced by osLibraryFree before fuzzHostCheckStopped.
tvx::OsLibrary osLibraryLoad(const char* path) {
  size_t n = strlen(path), m = strlen(TVX_EPIC_LIBRARY);
  /* Nothing else is ever loaded into the fuzzing process. */
  if (n < m || strcmp(path + n - m, TVX_EPIC_LIBRARY) != 0 || !H.cardPresent) return nullptr;
  H.libraryLoads++;
  return &CardLibrary;
}

void* osLibrarySymbol(tvx::OsLibrary lib, const char* name) {
  if (lib == &HostModule) return findExport(kHostExports, name);
  fuzzCheck(lib == &CardLibrary && H.libraryLoads > 0, "symbols only of a loaded library");
  // Lets a target drop one card export by name to exercise the module's handling of an incomplete
  // library.
  if (H.cardMissingExport && strcmp(name, H.cardMissingExport) == 0) return nullptr;
  return findExport(kCardExports, name);
}

void osLibraryFree(tvx::OsLibrary lib) {
  fuzzCheck(lib == &CardLibrary && H.libraryLoads > 0, "only a loaded library is freed");
  H.libraryLoads--;
}

uint32_t osJoy(uint32_t j, tvx::JoyInfoEx* info) {
  fuzzCheck(j < kJoysticks, "joysticks are 0..15");
  // The exact size and flags value must be set by the caller before every reading.
  fuzzCheck(info->dwSize == sizeof(tvx::JoyInfoEx) && info->dwFlags == 0x140,
            "dwSize and dwFlags are set before each reading");
  const JoystickState& s = H.joy[j];
  if (s.result != 0) return s.result;
  // The nine fields from dwXpos on are filled as one array, in the order of JoystickState::fields.
  uint32_t* fields = &info->dwXpos;
  for (int i = 0; i < 9; i++) fields[i] = s.fields[i];
  return 0;
}

// Returns the previous mode so the module can put it back; fuzzHostCheckStopped expects 0 again
// after stop.
uint32_t osErrorMode(uint32_t mode) {
  uint32_t previous = H.errorMode;
  H.errorMode = mode;
  return previous;
}

tvx::OsMethods Methods;

/* The built-in table's identity texts: PH records of format 12. */
int TextTokenCount = 0;
uint32_t TextTokens[kTokens];

// Scans the original table, so text tokens stay fixed however the module's working table is
// changed. A token already marked is skipped, which keeps one buffer and one list entry per token.
void findTextTokens() {
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const tvx::ValueDef& r = tvx::ValueDefTableOriginal[i];
    uint32_t t = r.var.tokenId;
    if (r.kind != tvx::kKindPh || r.format != tvx::kFormatIdentity || t >= kTokens || H.isTextToken[t]) continue;
    H.isTextToken[t] = true;
    H.text[t] = new uint8_t[4];   /* exactly the four bytes the module may read */
    TextTokens[TextTokenCount++] = t;
  }
}

// Guards the one-time setup in fuzzHostInit, since targets may call it once per process or more.
bool Made = false;

/* ---- initialisations against the clock ---------------------------------------
**
** The module initialises inside the simulator's frame: one that takes long
** freezes the picture.  Under libFuzzer (fuzzRunTimed) each start and each
** cycle that meets a new title is timed with the monotonic clock.  A
** fuzzing machine is often busy with other work, so one slow reading
** proves nothing: the input is played once more from its start, and only
** when the same initialisation is slow again is it a finding.  Waiting for
** a core is not the module's time either: the processor time the thread
** spent in the initialisation must be over the limit as well (the module
** never blocks here, the host's clock and sleep being its own). */
struct InitClock {
  bool on;
  bool again;       /* the second playing of a slow input */
  int count;        /* initialisations of the input so far */
  // Holds the index of the first slow initialisation of the first playing; the second playing
  // reports only that same index.
  int slow;         /* the first slow one, or -1 */
  double firstMs;
  double firstCpuMs;
};
InitClock Clock = {false, false, 0, -1, 0.0, 0.0};

// Converts a clock reading to milliseconds as a double, e.g. 2 s and 500000 ns give 2000.5.
double clockMs(clockid_t id) {
  timespec t;
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <typename Init>
void timedInitialisation(Init init) {
  if (!Clock.on) {
    init();
    return;
  }
  double started = clockMs(CLOCK_MONOTONIC);
  double cpuStarted = clockMs(CLOCK_THREAD_CPUTIME_ID);
  init();
  double ms = clockMs(CLOCK_MONOTONIC) - started;
  double cpuMs = clockMs(CLOCK_THREAD_CPUTIME_ID) - cpuStarted;
  int index = Clock.count++;
  size_t file = ConfigSize[CurrentFolder];
  const double limit = kSlowInitMs * kInstrumentedSlowdown;
  if (ms <= limit || cpuMs <= limit || file >= kSlowInitFileLimit) return;
  if (!Clock.again) {
    if (Clock.slow < 0) {
      Clock.slow = index;
      Clock.firstMs = ms;
      Clock.firstCpuMs = cpuMs;
    }
    return;
  }
  if (index != Clock.slow) return;
  fprintf(stderr,
          "tarvex fuzz host: slow initialisation: initialisation %d of the input took "
          "%.1f ms (%.1f ms of processor time), and %.1f ms (%.1f ms) when the input was "
          "played again (limit %.0f ms here, %.0f ms in the module's own build; "
          "configuration of %zu bytes): the simulator would freeze\n",
          index + 1, Clock.firstMs, Clock.firstCpuMs, ms, cpuMs, limit, kSlowInitMs, file);
  abort();
}

}  // namespace

void fuzzHostInit(const char* tag) {
  if (Made) return;
  Made = true;
  // The scratch folder lives until exit; every run reuses it, so only fuzzHostReset and the
  // configuration writes change what a run sees.
  Scratch = makeScratch(tag);
  atexit(removeScratch);
  for (int i = 0; i < kFolders; i++) {
    Folders[i] = Scratch + "/" + std::to_string(i);
    ModulePaths[i] = Folders[i] + "/TARVEX5.so";
    ConfigPaths[i] = Folders[i] + "/TARVEX5.cfg";
    mkdir(Folders[i].c_str(), 0700);
  }
  H.primary = new uint8_t[kAreaSize];
  H.offsets = new uint8_t[kAreaSize];
  findTextTokens();

  // Starts from the platform's methods and replaces only those touching files, time, libraries,
  // joysticks and the error mode.
  Methods = tvx::osPlatform();
  Methods.moduleFileName = osModuleFileName;
  Methods.findLoadedModule = osFindLoadedModule;
  Methods.fileCreate = osFileCreate;
  Methods.fileWrite = osFileWrite;
  Methods.fileClose = osFileClose;
  Methods.tickCount = osTick;
  Methods.sleep = osSleep;
  Methods.libraryLoad = osLibraryLoad;
  Methods.librarySymbol = osLibrarySymbol;
  Methods.libraryFree = osLibraryFree;
  /* The profile methods stay the platform's: every question the module
  ** asks goes to the reader over the file written for the input. */
  Methods.joyGetPosEx = osJoy;
  Methods.setErrorMode = osErrorMode;
}

// Installs the methods before resetting module and reader state, so both resets already run
// against this host. A folder out of range falls back to 0.
void fuzzHostReset(int folder) {
  fuzzCheck(Made, "fuzzHostInit first");
  CurrentFolder = folder >= 0 && folder < kFolders ? folder : 0;
  tvx::osInstall(&Methods);
  tvx::resetModuleState();
  tvx::osResetState();

  memset(H.primary, 0, kAreaSize);
  memset(H.offsets, 0, kAreaSize);
  memset(H.block, 0, sizeof H.block);
  memset(H.panel, 0, sizeof H.panel);
  // The block table points the module at the two data areas and the panel table, whose two slots
  // hold the simulator's callbacks.
  H.block[tvx::kBlockSlotPrimary] = H.primary;
  H.block[tvx::kBlockSlotOffsets] = H.offsets;
  H.block[tvx::kBlockSlotPanelTable] = H.panel;
  H.panel[tvx::kPanelSlotRegister] = reinterpret_cast<void*>(&panelRegister);
  H.panel[tvx::kPanelSlotRefresh] = reinterpret_cast<void*>(&panelRefresh);

  memset(H.sim, 0, sizeof H.sim);
  // Every text token starts with a null address and zero bytes until a target sets it.
  for (int i = 0; i < TextTokenCount; i++) {
    memset(H.text[TextTokens[i]], 0, 4);
    H.textNull[TextTokens[i]] = true;
  }
  H.registrations = H.refreshes = 0;

  H.hostPresent = true;
  memset(H.buttons, 0, sizeof H.buttons);
  H.buttonCheckResult = 1;
  H.events = H.writes = H.reads = 0;

  H.cardPresent = true;
  H.cardMissingExport = nullptr;
  // Only devices 1 and 2 are present, so only their queues can reach the module; handle 0x7FFFFFFF
  // tests the largest positive value.
  const bool present[kDevices] = {false, true, true, false, false};
  /* Handles a card may well give: 0 is a valid one. */
  const int32_t handles[kDevices] = {5, 0, 0x7FFFFFFF, 3, 4};
  for (int n = 0; n < kDevices; n++) {
    H.devicePresent[n] = present[n];
    H.deviceHandle[n] = handles[n];
    H.handleOpen[n] = false;
    H.queueHead[n] = H.queueTail[n] = 0;
  }
  H.sendDelayMs = 0;
  H.libraryLoads = 0;
  H.sends = 0;

  for (JoystickState& s : H.joy) {
    // Every joystick starts failing with kJoyErrParms until a target gives it a reading.
    s.result = tvx::kJoyErrParms;
    memset(s.fields, 0, sizeof s.fields);
  }
  // A nonzero start keeps a wrap of the tick count reachable by adding the clock jumps the targets
  // make.
  H.clock = 1000;
  H.logOpen = false;
  H.logBytes = 0;
  H.errorMode = 0;
}

void fuzzHostWriteConfig(int folder, const uint8_t* data, size_t size) {
  fuzzCheck(folder >= 0 && folder < kFolders, "a folder of the host");
  const std::string& path = ConfigPaths[folder];
  // The size is recorded before writing; the loop repeats short writes until every byte is written
  // and aborts on an error or a zero return.
  ConfigSize[folder] = size;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  fuzzCheck(fd >= 0, "the configuration can be written");
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    fuzzCheck(n > 0, "the configuration can be written");
    done += static_cast<size_t>(n);
  }
  close(fd);
  /* The reader's remembered section position belongs to the old file. */
  tvx::osResetState();
}

void fuzzHostWriteConfigText(int folder, const char* text) {
  fuzzHostWriteConfig(folder, reinterpret_cast<const uint8_t*>(text), strlen(text));
}

const char* fuzzHostScratch() { return Scratch.c_str(); }

void fuzzHostSetTitle(const uint8_t* title, size_t size) {
  /* Room up to 0x3FF bytes: a title of 256 or more has no NUL where the
  ** module stops reading, as a host might leave it. */
  memset(H.primary + tvx::kTitleOffset, 0, 0x400);
  // A title longer than 0x3FF bytes is cut to 0x3FF, e.g. 0x500 bytes copy 0x3FF, so the last byte
  // of the 0x400 cleared always stays zero.
  memcpy(H.primary + tvx::kTitleOffset, title, size < 0x3FF ? size : 0x3FF);
}

// Writes little-endian and wraps at 16 bits: offset 0xFFFF puts the low byte at 0xFFFF and the
// high byte at 0x0000.
void fuzzHostSetOffsetWord(uint32_t offset, uint16_t v) {
  H.offsets[offset & 0xFFFF] = static_cast<uint8_t>(v);
  H.offsets[(offset + 1) & 0xFFFF] = static_cast<uint8_t>(v >> 8);
}

void fuzzHostSetPrimaryWord(uint32_t offset, uint16_t v) {
  H.primary[offset & 0xFFFF] = static_cast<uint8_t>(v);
  H.primary[(offset + 1) & 0xFFFF] = static_cast<uint8_t>(v >> 8);
}

// The token is taken modulo kTokens, so any id a target reads from the input lands in the table.
void fuzzHostSetSim(uint32_t token, const uint8_t value[8]) {
  memcpy(H.sim[token % kTokens], value, 8);
}

void fuzzHostSetSimDouble(uint32_t token, double v) {
  uint8_t b[8];
  memcpy(b, &v, 8);
  fuzzHostSetSim(token, b);
}

// Tokens that are not text are ignored. A null pointer only marks the address null, leaving the
// previous four bytes in place for a later non-null set.
void fuzzHostSetText(uint32_t token, const uint8_t* four) {
  if (token >= kTokens || !H.isTextToken[token]) return;
  H.textNull[token] = four == nullptr;
  if (four) memcpy(H.text[token], four, 4);
}

// Plays the input once timed; only when some initialisation was slow is it played again from the
// start with the count reset, so the indices line up between the two playings.
void fuzzRunTimed(void (*run)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  Clock = {true, false, 0, -1, 0.0, 0.0};
  run(data, size);
  if (Clock.slow >= 0) {
    Clock.again = true;
    Clock.count = 0;
    run(data, size);
  }
  Clock.on = false;
}

int fuzzHostTextTokenCount() { return TextTokenCount; }
// The index is taken modulo the count, so any input byte selects a text token.
uint32_t fuzzHostTextToken(int i) { return TextTokens[i % TextTokenCount]; }

// Events for a device out of range, or beyond kMaxQueuedEvents in one run, are dropped silently.
void fuzzHostQueueEvent(int device, const uint8_t event[8]) {
  if (device < 0 || device >= kDevices) return;
  if (H.queueTail[device] >= kMaxQueuedEvents) return;
  memcpy(H.queue[device][H.queueTail[device]++], event, 8);
}

void fuzzHostStart() {
  timedInitialisation([] { tvx::startModule(H.block); });
}

void fuzzHostCycles(int n) {
  for (int i = 0; i < n; i++) {
    /* The module initialises again in the cycle that meets a new title. */
    char title[256];
    // A cycle whose title equals the current aircraft, ignoring case, runs untimed; only a cycle
    // that meets a new title initialises and is timed.
    tvx::copyAircraftTitle(title);
    if (tvx::equalsNoCase(title, tvx::Frame.aircraft)) {
      tvx::chainModule();
    } else {
      timedInitialisation([] { tvx::chainModule(); });
    }
    // Checked after every cycle, so an overfilled output buffer is caught in the cycle that filled
    // it.
    fuzzCheck(tvx::Epic.outputFill <= tvx::kOutputSize, "the output buffer holds at most 32 bytes");
  }
}

void fuzzHostStop() { tvx::stopModule(); }

void fuzzHostCheckStopped() {
  // Run after fuzzHostStop: every device closed, the library freed as often as loaded, the log
  // closed and the error mode restored.
  for (int n = 0; n < kDevices; n++) fuzzCheck(!H.handleOpen[n], "stop closes every device");
  fuzzCheck(H.libraryLoads == 0, "stop frees the card library");
  fuzzCheck(!H.logOpen, "stop closes the log");
  fuzzCheck(H.errorMode == 0, "the error mode is put back");
}

}  // namespace tvxfuzz
