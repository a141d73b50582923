/*
** testkit.cpp: the in-process host of tests (see testkit.h).
*/
#include "tests/testkit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/catalog.h"
#include "frame/module.h"
#include "host/layout.h"

namespace tvxtest {

// Every fake below reaches the running test's state through this pointer; the constructor sets it
// and the destructor clears it, so only one TestHost can be live at a time.
TestHost* TestHost::current = nullptr;

namespace {

// These two bytes are never read: their addresses serve as library handles, so only their identity
// matters, and fakeLibraryFree keeps them away from the real platform.
char hostSentinel;
char cardSentinel;

// The fakes may be called only while a TestHost lives, since this dereferences current.
TestHost& H() { return *TestHost::current; }

/* ---- host functions ---- */
int32_t fakeSendEvent(int32_t id, int32_t value, int32_t) {
  // Each event is recorded as (id, value), the third argument is ignored, and the call always
  // succeeds.
  H().events.emplace_back(id, value);
  return 0;
}
int32_t fakeReadStateData(uint32_t offset, int32_t size, void* buffer) {
  for (int32_t i = 0; i < size; i++) {
    // The offset wraps at 16 bits, so a 2-byte read at 0xFFFF returns bytes 0xFFFF and 0x0000 of
    // the 64 KiB area.
    static_cast<uint8_t*>(buffer)[i] = H().offsets[(offset + i) & 0xFFFF];
  }
  return 0;
}
int32_t fakeWriteStateData(uint32_t offset, int32_t size, void* data) {
  // A write is both logged with its bytes and applied to the area, so later reads by the module
  // see it.
  HostWrite w{offset, {}};
  for (int32_t i = 0; i < size; i++) {
    uint8_t b = static_cast<uint8_t*>(data)[i];
    w.bytes.push_back(b);
    H().offsets[(offset + i) & 0xFFFF] = b;
  }
  H().writes.push_back(w);
  return 0;
}
int32_t fakeButtonCheck(uint32_t* words, uint8_t* mask) {
  // A zero result means nothing to report, and the words are left untouched.
  if (!H().buttonCheckResult) return 0;
  for (int j = 0; j < 16; j++) {
    // Only words whose mask byte is nonzero are filled from the test's buttons.
    if (mask[j]) words[j] = H().buttons[j];
  }
  return H().buttonCheckResult;
}

/* ---- panel functions ---- */
void fakeRegister(void* blockPtr) {
  auto* b = static_cast<tvx::VarBlock*>(blockPtr);
  // Token ids are kept in the order the module registers them.
  H().registered.push_back(b->tokenId);
}
void fakeRefresh(void* blockPtr) {
  auto* b = static_cast<tvx::VarBlock*>(blockPtr);
  auto it = H().sim.find(b->tokenId);
  // A token the test never set reads as eight zero bytes.
  if (it == H().sim.end()) {
    std::memset(b->value, 0, 8);
  } else {
    std::memcpy(b->value, it->second.data(), 8);
  }
}

/* ---- EPIC card ---- */
void record(const char* fn, std::vector<int32_t> args) {
  H().cardCalls.push_back({fn, std::move(args)});
}
int32_t cardOpen(int32_t n) {
  record("OpenDevice", {n});
  // Present devices 0 to 4 get handle 100 + n, so device 1 is 101; anything else fails with -1.
  if (n >= 0 && n < 5 && H().devicePresent[n]) return 100 + n;
  return -1;
}
int32_t cardClose(int32_t h) { record("CloseDevice", {h}); return 0; }
int32_t cardSendQp(int32_t h, int32_t qp) {
  record("SendQP", {h, qp});
  // Each send advances the fake clock by sendDelayMs, so the module's timing sees sends taking
  // time.
  H().clock += H().sendDelayMs;
  return 0;
}
int32_t cardSendPh(int32_t h, int32_t ph, int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
  record("SendPH", {h, ph, b0, b1, b2, b3});
  H().clock += H().sendDelayMs;
  return 0;
}
int32_t cardGetData(int32_t h) { record("GetData", {h}); return 0; }
int32_t cardGetEvent(int32_t h, uint8_t* ev) {
  // Events queue per handle in arrival order; 1 means none, and 0 means the front 8 bytes were
  // copied out and removed.
  auto& q = H().cardEvents[h];
  if (q.empty()) return 1;
  std::memcpy(ev, q.front().data(), 8);
  q.erase(q.begin());
  return 0;
}

/* ---- OS methods ---- */
uint32_t fakeModuleFileName(char* out, uint32_t size) {
  std::string p = H().modulePath();
  // Returns 0 when the path and its NUL do not fit, else the length without the NUL.
  if (p.size() + 1 > size) return 0;
  std::memcpy(out, p.c_str(), p.size() + 1);
  return static_cast<uint32_t>(p.size());
}
tvx::OsLibrary fakeFindLoadedModule(const char* name) {
  // Only the first host module name resolves, and only while hostPresent is set.
  if (H().hostPresent && std::strcmp(name, TVX_HOST_MODULE_1) == 0) return &hostSentinel;
  return nullptr;
}
tvx::OsLibrary fakeLibraryLoad(const char* path) {
  size_t n = std::strlen(path), m = std::strlen(TVX_EPIC_LIBRARY);
  // Any path ending in the card library's name is the fake card, and all other paths load for
  // real.
  if (n >= m && std::strcmp(path + n - m, TVX_EPIC_LIBRARY) == 0) {
    return H().cardPresent ? &cardSentinel : nullptr;
  }
  return tvx::osPlatform().libraryLoad(path);
}
void* fakeLibrarySymbol(tvx::OsLibrary lib, const char* name) {
  if (lib == &hostSentinel) {
    if (!std::strcmp(name, "ExSendEvent")) return reinterpret_cast<void*>(&fakeSendEvent);
    if (!std::strcmp(name, "ExReadStateData")) return reinterpret_cast<void*>(&fakeReadStateData);
    if (!std::strcmp(name, "ExWriteStateData")) return reinterpret_cast<void*>(&fakeWriteStateData);
    if (!std::strcmp(name, "ExButtonCheck")) return reinterpret_cast<void*>(&fakeButtonCheck);
    return nullptr;
  }
  if (lib == &cardSentinel) {
    std::string n = name;
    // A test names one export in cardMissingExport to make it absent; it is checked before the
    // known names.
    if (n == H().cardMissingExport) return nullptr;
    if (n == "OpenDevice") return reinterpret_cast<void*>(&cardOpen);
    if (n == "CloseDevice") return reinterpret_cast<void*>(&cardClose);
    if (n == "SendQP") return reinterpret_cast<void*>(&cardSendQp);
    if (n == "SendPH") return reinterpret_cast<void*>(&cardSendPh);
    if (n == "GetData") return reinterpret_cast<void*>(&cardGetData);
    if (n == "GetEvent") return reinterpret_cast<void*>(&cardGetEvent);
    return nullptr;
  }
  // Handles from the real loader go back to the real platform.
  return tvx::osPlatform().librarySymbol(lib, name);
}
void fakeLibraryFree(tvx::OsLibrary lib) {
  if (lib == &cardSentinel || lib == &hostSentinel) return;
  tvx::osPlatform().libraryFree(lib);
}
// Time moves only through sleeps, card sends and whatever a test sets in clock.
uint32_t fakeTick() { return H().clock; }
void fakeSleep(uint32_t ms) { H().clock += ms; }
uint32_t fakeJoy(uint32_t j, tvx::JoyInfoEx* info) {
  // Only joysticks 0 to 15 exist; beyond them the parameter error is returned.
  if (j >= 16) return tvx::kJoyErrParms;
  if (H().joyResult[j] != 0) return H().joyResult[j];
  // The caller's size and flags are put back after copying the stored structure, so only the other
  // fields come from the test.
  uint32_t size = info->dwSize, flags = info->dwFlags;
  *info = H().joy[j];
  info->dwSize = size;
  info->dwFlags = flags;
  return 0;
}
uint32_t fakeErrorMode(uint32_t) { return 0; }

}  // namespace

// Both data areas start as 64 KiB of zeros.
TestHost::TestHost() : primary(0x10000, 0), offsets(0x10000, 0) {
  current = this;
  // Every joystick answers with the parameter error until a test gives it a result of 0.
  for (auto& r : joyResult) r = tvx::kJoyErrParms;
  char tmpl[] = "/tmp/tarvex-test-XXXXXX";
  // mkdtemp fills in the template; on failure the folder falls back to /tmp.
  char* d = mkdtemp(tmpl);
  dir = d ? d : "/tmp";
  // The block handed to startModule points at both areas and at the panel table with its two
  // fakes.
  block[tvx::kBlockSlotPrimary] = primary.data();
  block[tvx::kBlockSlotOffsets] = offsets.data();
  panel[tvx::kPanelSlotRegister] = reinterpret_cast<void*>(&fakeRegister);
  panel[tvx::kPanelSlotRefresh] = reinterpret_cast<void*>(&fakeRefresh);
  block[tvx::kBlockSlotPanelTable] = panel;
  // Start from the real platform and replace only module lookup, library loading, time, joystick
  // and error mode.
  methods = tvx::osPlatform();
  methods.moduleFileName = fakeModuleFileName;
  methods.findLoadedModule = fakeFindLoadedModule;
  methods.libraryLoad = fakeLibraryLoad;
  methods.librarySymbol = fakeLibrarySymbol;
  methods.libraryFree = fakeLibraryFree;
  methods.tickCount = fakeTick;
  methods.sleep = fakeSleep;
  methods.joyGetPosEx = fakeJoy;
  methods.setErrorMode = fakeErrorMode;
  // State is reset before installing, so nothing carries over from an earlier test.
  tvx::resetModuleState();
  tvx::osInstall(&methods);
}

TestHost::~TestHost() {
  tvx::resetModuleState();
  tvx::osInstall(nullptr);
  std::error_code ec;
  // Only a folder this constructor made is removed, never the /tmp fallback.
  if (dir.rfind("/tmp/tarvex-test-", 0) == 0) std::filesystem::remove_all(dir, ec);
  current = nullptr;
}

void TestHost::setTitle(const std::string& title) {
  /* Raw bytes: a title of 256 or more characters has no NUL in the first
  ** 256 bytes, as a host might leave it. */
  std::memset(&primary[tvx::kTitleOffset], 0, 0x400);
  // At most 0x3FF bytes go into a zeroed 0x400-byte field, so the field's last byte stays NUL.
  std::memcpy(&primary[tvx::kTitleOffset], title.data(), std::min<size_t>(title.size(), 0x3FF));
}

void TestHost::setOffsetWord(uint32_t offset, uint16_t v) {
  // Words are little-endian: 0x1234 becomes 0x34 then 0x12; the offset must leave room for both
  // bytes.
  offsets[offset] = v & 0xFF;
  offsets[offset + 1] = v >> 8;
}
void TestHost::setPrimaryWord(uint32_t offset, uint16_t v) {
  primary[offset] = v & 0xFF;
  primary[offset + 1] = v >> 8;
}
uint16_t TestHost::primaryWordAt(uint32_t offset) const {
  return static_cast<uint16_t>(primary[offset] | (primary[offset + 1] << 8));
}

void TestHost::setSim(uint32_t token, double v) {
  std::array<uint8_t, 8> b;
  std::memcpy(b.data(), &v, 8);
  sim[token] = b;
}
void TestHost::setSimRaw(uint32_t token, uint64_t raw) {
  std::array<uint8_t, 8> b;
  // Little-endian order: raw 0x2345 becomes bytes 0x45, 0x23, then six zeros, the eight bytes
  // fakeRefresh hands the module.
  for (int i = 0; i < 8; i++) b[i] = static_cast<uint8_t>(raw >> (8 * i));
  sim[token] = b;
}

std::vector<CardCall> TestHost::cardCallsOf(const std::string& fn) const {
  std::vector<CardCall> out;
  for (const auto& c : cardCalls) {
    if (c.fn == fn) out.push_back(c);
  }
  return out;
}
std::vector<int32_t> TestHost::qpsSent(int32_t handle) const {
  std::vector<int32_t> out;
  for (const auto& c : cardCalls) {
    // A negative handle collects QP numbers sent to any handle.
    if (c.fn == "SendQP" && (handle < 0 || c.args[0] == handle)) out.push_back(c.args[1]);
  }
  return out;
}

std::string TestHost::modulePath() const { return dir + "/TARVEX5.so"; }
std::string TestHost::configPath() const { return dir + "/TARVEX5.cfg"; }
std::string TestHost::logPath() const { return dir + "/TARVEX5.log"; }

void TestHost::writeConfig(const std::string& text) {
  std::ofstream f(configPath(), std::ios::binary | std::ios::trunc);
  f << text;
}
static std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
std::string TestHost::readConfig() const { return slurp(configPath()); }
std::string TestHost::log() const { return slurp(logPath()); }
std::vector<std::string> TestHost::logLines() const {
  std::vector<std::string> out;
  std::string s = log();
  size_t pos = 0;
  while (pos < s.size()) {
    // The log splits on CRLF; a trailing CRLF adds no empty line, and an unterminated tail is
    // kept.
    size_t e = s.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(s.substr(pos));
      break;
    }
    out.push_back(s.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

void TestHost::start() { tvx::startModule(block); }
void TestHost::cycle(int n) {
  for (int i = 0; i < n; i++) tvx::chainModule();
}
void TestHost::stop() { tvx::stopModule(); }

std::string maskStamps(const std::string& log) {
  /* A stamped line starts with 9 columns (spaces and digits) and a space. */
  std::string out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t e = log.find('\n', pos);
    std::string line = log.substr(pos, e == std::string::npos ? std::string::npos : e - pos + 1);
    // A stamp is nine columns of spaces or digits, ending in a digit, then a space: "     1234
    // QP100 = Install Done" becomes "T QP100 = Install Done".
    bool stamped = line.size() >= 10 && line[9] == ' ' && line[8] >= '0' && line[8] <= '9';
    for (int i = 0; stamped && i < 9; i++) {
      if (line[i] != ' ' && (line[i] < '0' || line[i] > '9')) stamped = false;
    }
    // Lines are kept with their newline, so only the first ten characters change.
    out += stamped ? "T " + line.substr(10) : line;
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  return out;
}

}  // namespace tvxtest
