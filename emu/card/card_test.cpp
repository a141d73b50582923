/*
** card_test.cpp: the emulated EPIC card as a host and the module meet it.
**
** The built libraries are loaded from the build's bin folder ($TARVEX_BIN)
** with dlopen, exactly as a host does, and driven through their exports:
** the trace lines, the state the card keeps, the per-device events, the
** variants lacking one export, and the device link of the module binding
** the real card through the ordinary library search.
*/
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "tests/testkit.h"

namespace {

// The TARVEX_BIN variable wins. Otherwise the result is the folder of the running test binary,
// read from /proc/self/exe. readlink does not terminate its text, so only its n bytes are used.
// When it fails, n is -1 and the path and the result are both empty, so libraries are then looked
// for under "/".
std::string binDir() {
  if (const char* env = std::getenv("TARVEX_BIN")) return env;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// These are the six functions the module needs from the card. For each one the tests expect a
// variant named EPICIO-no-<name>.so in the same folder that lacks just that function.
const char* const kVendorExports[] = {"OpenDevice", "CloseDevice", "SendQP",
                                      "SendPH",     "GetData",     "GetEvent"};

/* One loaded copy of a card library and its functions. */
struct Card {
  // Stays null when loading fails, and the function pointers are then never bound, so every test
  // checks lib before any call.
  void* lib = nullptr;
  int32_t (*OpenDevice)(int32_t);
  int32_t (*CloseDevice)(int32_t);
  int32_t (*SendQP)(int32_t, int32_t);
  int32_t (*SendPH)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  int32_t (*GetData)(int32_t);
  int32_t (*GetEvent)(int32_t, uint8_t*);
  void (*Reset)();
  void (*SetDevicePresent)(int32_t, int32_t);
  void (*QueueEvent)(int32_t, const uint8_t*);
  void (*SetTrace)(const char*);
  int32_t (*Ph)(int32_t, uint8_t*);
  int32_t (*PhDigits)(int32_t, char*);
  int32_t (*Qps)(int32_t*, int32_t);
  int32_t (*OpenCount)();

  // RTLD_NOW resolves every symbol at load and RTLD_LOCAL keeps them out of the global scope. A
  // failed load records a non-fatal expectation with the loader's message and stops here. The
  // final Reset matters because the same library may still be loaded from an earlier test, and its
  // devices, events and trace would otherwise carry over.
  explicit Card(const std::string& file) {
    lib = dlopen((binDir() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (!lib) return;
    bind(OpenDevice, "OpenDevice");
    bind(CloseDevice, "CloseDevice");
    bind(SendQP, "SendQP");
    bind(SendPH, "SendPH");
    bind(GetData, "GetData");
    bind(GetEvent, "GetEvent");
    bind(Reset, "EmuCardReset");
    bind(SetDevicePresent, "EmuCardSetDevicePresent");
    bind(QueueEvent, "EmuCardQueueEvent");
    bind(SetTrace, "EmuCardSetTrace");
    bind(Ph, "EmuCardPh");
    bind(PhDigits, "EmuCardPhDigits");
    bind(Qps, "EmuCardQps");
    bind(OpenCount, "EmuCardOpenCount");
    Reset();
  }
  ~Card() {
    if (lib) dlclose(lib);
  }
  // A copy would close the same handle twice in the two destructors.
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  template <typename F>
  void bind(F& fn, const char* name) {
    // dlsym gives a void pointer, cast here to the member's own function type; an absent export
    // leaves the member null.
    fn = reinterpret_cast<F>(dlsym(lib, name));
  }

  std::vector<int32_t> qps() {
    // The first call passes no buffer and only asks for the count; the second fills a vector of
    // that size. This relies on Qps returning the total count whatever max is.
    std::vector<int32_t> out(static_cast<size_t>(Qps(nullptr, 0)));
    Qps(out.data(), static_cast<int32_t>(out.size()));
    return out;
  }
  std::string digits(int32_t ph) {
    // The prefill makes the result read "xxxx" if PhDigits writes nothing; d[4] is the terminator
    // either way.
    char d[5] = "xxxx";
    PhDigits(ph, d);
    return d;
  }
};

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

/* A fresh trace file in a fresh folder. */
struct TraceFile {
  std::string dir, path;
  TraceFile() {
    // mkdtemp replaces the X's in tmpl itself and returns null on failure, in which case the trace
    // goes straight into /tmp.
    char tmpl[] = "/tmp/tarvex-card-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    path = dir + "/trace.txt";
  }
  ~TraceFile() {
    // The file goes first, since rmdir only removes an empty folder.
    std::remove(path.c_str());
    rmdir(dir.c_str());
  }
};

// Only the six vendor calls are traced; SetDevicePresent and QueueEvent leave no line. A call that
// returns a value adds "-> value", and a GetEvent that delivers also lists its eight bytes in hex.
// A call on a handle that is not open ends in "!closed": 18 was never opened because device 2 is
// absent, and 17 was closed just before its SendPH.
TEST(EmuCard, TracesEveryCallOnOneLine) {
  Card card("EPICIO.so");
  ASSERT_NE(card.lib, nullptr);
  TraceFile trace;
  card.SetTrace(trace.path.c_str());
  card.SetDevicePresent(1, 1);
  const uint8_t event[8] = {0, 0xA3, 0x05, 0x2D, 0, 0, 0, 0xFE};
  card.QueueEvent(1, event);

  EXPECT_EQ(card.OpenDevice(1), 17);
  EXPECT_EQ(card.OpenDevice(2), -1);
  card.SendQP(17, 100);
  card.SendPH(17, 1, 45, 23, 41, 9);
  card.GetData(17);
  uint8_t got[8] = {};
  EXPECT_EQ(card.GetEvent(17, got), 0);
  EXPECT_EQ(std::memcmp(got, event, 8), 0);
  EXPECT_EQ(card.GetEvent(17, got), 1);
  card.SendQP(18, 5);
  card.CloseDevice(17);
  card.SendPH(17, 2, 0, 0, 0, 0);
  card.SetTrace("");
  card.SendQP(17, 9);   /* tracing stopped */

  EXPECT_EQ(readFile(trace.path),
            "OpenDevice 1 -> 17\n"
            "OpenDevice 2 -> -1\n"
            "SendQP 17 100\n"
            "SendPH 17 1 45 23 41 9\n"
            "GetData 17\n"
            "GetEvent 17 -> 0 00 A3 05 2D 00 00 00 FE\n"
            "GetEvent 17 -> 1\n"
            "SendQP 18 5 !closed\n"
            "CloseDevice 17\n"
            "SendPH 17 2 0 0 0 0 !closed\n");
}

// Devices 1 and 4 open as 17 and 20, which is 16 plus the device number in these expectations.
TEST(EmuCard, KeepsWhatTheDisplaysShow) {
  Card card("EPICIO.so");
  ASSERT_NE(card.lib, nullptr);
  card.SetDevicePresent(1, 1);
  card.SetDevicePresent(4, 1);
  ASSERT_EQ(card.OpenDevice(1), 17);
  ASSERT_EQ(card.OpenDevice(4), 20);
  EXPECT_EQ(card.OpenCount(), 2);

  struct Case {
    int32_t ph;
    uint8_t bytes[4];
    const char* digits;
  } cases[] = {
      {1, {45, 23, 0x29, 0x09}, "2345"},
      {2, {0xFF, 0x00, 0xFF, 0xFF}, "    "},   /* blank digits */
      {3, {7, 0, 7, 0}, "0007"},
      {4, {5, 100, 0, 0}, "??05"},             /* no digit pair shows 100 */
      {255, {99, 99, 0x0F, 0x27}, "9999"},
  };
  // PH data is kept per PH number, not per device, so the write through handle 20 is replaced by
  // the one through 17. Digits are byte 1 then byte 0: {45, 23} gives "23" then "45", so "2345",
  // and {7, 0} gives "0007". Bytes 2 and 3 are kept but never change the digits.
  for (const Case& c : cases) {
    card.SendPH(20, c.ph, 1, 1, 1, 1);   /* overwritten by the next */
    card.SendPH(17, c.ph, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    uint8_t kept[4] = {};
    EXPECT_EQ(card.Ph(c.ph, kept), 1);
    EXPECT_EQ(std::memcmp(kept, c.bytes, 4), 0) << c.ph;
    EXPECT_EQ(card.digits(c.ph), c.digits) << c.ph;
  }
  uint8_t kept[4] = {9, 9, 9, 9};
  // PH 10 was never sent, so the call returns 0, zeroes the bytes it was given and the digits are
  // blanks. PH 255 is accepted above, while 256 is refused.
  EXPECT_EQ(card.Ph(10, kept), 0);
  EXPECT_EQ(kept[0], 0);
  EXPECT_EQ(card.digits(10), "    ");
  EXPECT_EQ(card.Ph(256, kept), 0);

  // Only QPs sent to an open handle are recorded, in arrival order. Qps with a two-slot buffer
  // still returns the total of 3 and fills only the first two.
  card.SendQP(17, 100);
  card.SendQP(20, 103);
  card.SendQP(21, 7);   /* never opened: not shown */
  card.SendQP(17, 1023);
  EXPECT_EQ(card.qps(), (std::vector<int32_t>{100, 103, 1023}));
  int32_t first[2] = {};
  EXPECT_EQ(card.Qps(first, 2), 3);
  EXPECT_EQ(first[1], 103);

  // After closing, sends on 17 change nothing: the QP list stays at three entries and PH 1 keeps
  // its earlier digits.
  card.CloseDevice(17);
  card.SendQP(17, 5);   /* closed: not shown */
  card.SendPH(17, 1, 0, 0, 0, 0);
  EXPECT_EQ(card.qps().size(), 3u);
  EXPECT_EQ(card.digits(1), "2345");
  EXPECT_EQ(card.OpenCount(), 1);

  // Reset also forgets which devices are present, so device 4 can no longer be opened.
  card.Reset();
  EXPECT_EQ(card.OpenCount(), 0);
  EXPECT_TRUE(card.qps().empty());
  EXPECT_EQ(card.Ph(1, kept), 0);
  EXPECT_EQ(card.OpenDevice(4), -1);
}

// Events queued before a device opens wait in that device's own queue and come out in the order
// queued. Handle 18 reports nothing until device 2 is open. Negative or far out-of-range handles
// report 1, the empty result, rather than failing.
TEST(EmuCard, EventsComeFromTheirOwnDeviceInOrder) {
  Card card("EPICIO.so");
  ASSERT_NE(card.lib, nullptr);
  card.SetDevicePresent(1, 1);
  card.SetDevicePresent(2, 1);
  for (uint8_t i = 1; i <= 3; i++) {
    const uint8_t ev[8] = {0, 0xA0, i, 0, 0, 0, 0, 0};
    card.QueueEvent(2, ev);
  }
  const uint8_t early[8] = {0, 0xA1, 0x30, 1, 0, 0, 0, 0};
  card.QueueEvent(1, early);
  uint8_t ev[8];
  EXPECT_EQ(card.GetEvent(18, ev), 1);   /* not open yet */
  ASSERT_EQ(card.OpenDevice(1), 17);
  ASSERT_EQ(card.OpenDevice(2), 18);
  for (uint8_t i = 1; i <= 3; i++) {
    ASSERT_EQ(card.GetEvent(18, ev), 0);
    EXPECT_EQ(ev[2], i);
  }
  EXPECT_EQ(card.GetEvent(18, ev), 1);
  ASSERT_EQ(card.GetEvent(17, ev), 0);
  EXPECT_EQ(ev[1], 0xA1);
  EXPECT_EQ(card.GetEvent(17, ev), 1);
  EXPECT_EQ(card.GetEvent(-1, ev), 1);
  EXPECT_EQ(card.GetEvent(1 << 30, ev), 1);
}

// A variant loaded first must answer to the name EPICIO.so, so that a later lookup by that bare
// name, as the module makes, matches it. RTLD_NOLOAD only returns an object that is already
// loaded. The extra reference it takes is released before the variant itself is closed.
TEST(EmuCard, EachVariantLacksExactlyItsExportAndKeepsTheName) {
  for (const char* missing : kVendorExports) {
    SCOPED_TRACE(missing);
    void* lib = dlopen((binDir() + "/EPICIO-no-" + missing + ".so").c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : kVendorExports) {
      EXPECT_EQ(dlsym(lib, name) == nullptr, std::strcmp(name, missing) == 0) << name;
    }
    /* A module that asks for the library by its name gets this copy. */
    void* byName = dlopen("EPICIO.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(byName, lib);
    if (byName) dlclose(byName);
    dlclose(lib);
  }
}

/* ---- the module's device link on the real card ------------------------- */

/* The in-process host with the module's library calls going to the
** system's loader, so that the link finds the card the host loaded. */
struct RealCardHost {
  tvxtest::TestHost host;
  RealCardHost() {
    // The host's loader methods are replaced by the real platform's before the table is installed.
    // The module's library loads then go through the system loader and find the card this process
    // already loaded.
    host.methods.libraryLoad = tvx::osPlatform().libraryLoad;
    host.methods.librarySymbol = tvx::osPlatform().librarySymbol;
    host.methods.libraryFree = tvx::osPlatform().libraryFree;
    tvx::osInstall(&host.methods);
    EXPECT_TRUE(tvx::logCreate(host.logPath().c_str()));
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> all = host.logLines();
    // The log's first line is left out of every comparison; an empty log stays empty.
    return std::vector<std::string>(all.begin() + (all.empty() ? 0 : 1), all.end());
  }
};

// Devices 1 and 3 are present and the link opens both; the log names them USB0 and USB2. A single
// queueQp reaches every open device, so the card records 100 twice. The data bytes {45, 23, ...}
// show "2345" on PH 12, and the event queued on device 3 is read back into the module's axes.
// closeEpic leaves no device open.
TEST(EmuCard, TheLinkDrivesEveryOpenDevice) {
  Card card("EPICIO.so");
  ASSERT_NE(card.lib, nullptr);
  RealCardHost k;
  card.SetDevicePresent(1, 1);
  card.SetDevicePresent(3, 1);
  const uint8_t ev[8] = {0, 0xA3, 0x52, 0x39, 0x30, 0, 0, 0};   /* 12345 */
  card.QueueEvent(3, ev);

  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  const uint8_t data[4] = {45, 23, 0x29, 0x09};
  tvx::queueQp(100);
  tvx::queuePh(12, data);
  tvx::flushOutput();
  tvx::readEpicEvents();
  EXPECT_EQ(tvx::Epic.axes[2][6], 0x2345);
  EXPECT_EQ(card.qps(), (std::vector<int32_t>{100, 100}));
  EXPECT_EQ(card.digits(12), "2345");
  tvx::closeEpic();
  EXPECT_EQ(card.OpenCount(), 0);
  EXPECT_EQ(k.lines(), (std::vector<std::string>{"EPICIO.DLL found: linking to it now ...",
                                                 "EPIC device USB0 Opened",
                                                 "EPIC device USB2 Opened"}));
}

// No full card is loaded in this test. Each variant is loaded before the host, so the module's
// search by name finds the variant, refuses it for the missing export, logs the two lines and
// stays unlinked.
TEST(EmuCard, TheLinkRefusesAnIncompleteCard) {
  for (const char* missing : kVendorExports) {
    SCOPED_TRACE(missing);
    void* lib = dlopen((binDir() + "/EPICIO-no-" + missing + ".so").c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    RealCardHost k;
    EXPECT_EQ(tvx::openEpic(-1, ""), 0);
    EXPECT_FALSE(tvx::epicLoaded());
    EXPECT_EQ(k.lines(), (std::vector<std::string>{
                             "EPICIO.DLL found: linking to it now ...",
                             "...  but EPICIO not complete with required exports!"}));
    dlclose(lib);
  }
}

}  // namespace
