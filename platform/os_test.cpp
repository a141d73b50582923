/*
** os_test.cpp: the POSIX OS methods and the switch between the platform's
** methods and a test's own.
*/
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os.h"
#include "platform/os_posix.h"
#include "tests/filekit.h"

namespace {

uint32_t fixedTick() { return 42; }

TEST(OsMethods, InstallReplacesAndNullRestores) {
  const tvx::OsMethods& platform = tvx::osPlatform();
  EXPECT_EQ(&tvx::os(), &platform);
  tvx::OsMethods mine = platform;
  mine.tickCount = fixedTick;
  tvx::osInstall(&mine);
  EXPECT_EQ(&tvx::os(), &mine);
  EXPECT_EQ(tvx::os().tickCount(), 42u);
  EXPECT_EQ(tvx::os().sleep, platform.sleep);
  tvx::osInstall(nullptr);
  EXPECT_EQ(&tvx::os(), &platform);
  EXPECT_NE(tvx::os().tickCount, fixedTick);
}

TEST(OsMethods, PlatformTableIsComplete) {
  const tvx::OsMethods& m = tvx::osPlatform();
  const void* const entries[] = {
      reinterpret_cast<const void*>(m.moduleFileName), reinterpret_cast<const void*>(m.findLoadedModule),
      reinterpret_cast<const void*>(m.fileCreate),     reinterpret_cast<const void*>(m.fileWrite),
      reinterpret_cast<const void*>(m.fileClose),      reinterpret_cast<const void*>(m.tickCount),
      reinterpret_cast<const void*>(m.sleep),          reinterpret_cast<const void*>(m.libraryLoad),
      reinterpret_cast<const void*>(m.librarySymbol),  reinterpret_cast<const void*>(m.libraryFree),
      reinterpret_cast<const void*>(m.profileString),  reinterpret_cast<const void*>(m.profileSection),
      reinterpret_cast<const void*>(m.profileSectionNames),
      reinterpret_cast<const void*>(m.profileDeleteKey), reinterpret_cast<const void*>(m.joyGetPosEx),
      reinterpret_cast<const void*>(m.setErrorMode),
      reinterpret_cast<const void*>(m.profileReadSection),
      reinterpret_cast<const void*>(m.profileDeleteKeys),
      reinterpret_cast<const void*>(m.fileKind),
      reinterpret_cast<const void*>(m.nameKind),
      reinterpret_cast<const void*>(m.fileProblem),
      reinterpret_cast<const void*>(m.pageMake),
      reinterpret_cast<const void*>(m.pageDrop),
  };
  static_assert(sizeof entries / sizeof entries[0] * sizeof(void*) == sizeof(tvx::OsMethods),
                "every method is listed");
  for (const void* e : entries) EXPECT_NE(e, nullptr);
}

/* The live page: shared memory named after the process, for its user
** alone, zero-filled; one at a time; dropping it removes its name. */
TEST(OsLivePage, MadeForTheUserAloneAndDroppedWithItsName) {
  const tvx::OsMethods& m = tvx::osPlatform();
  uint32_t pid = 0;
  void* page = m.pageMake(8192, &pid);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(pid, static_cast<uint32_t>(getpid()));
  const std::string name = "/dev/shm/tarvex-live-" + std::to_string(pid);
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 8192);
  const uint8_t* bytes = static_cast<const uint8_t*>(page);
  EXPECT_EQ(bytes[0] | bytes[8191], 0);
  static_cast<uint8_t*>(page)[8191] = 7;
  EXPECT_EQ(m.pageMake(8192, &pid), nullptr);
  m.pageDrop(page, 8192);
  EXPECT_NE(stat(name.c_str(), &st), 0);
}

/* Milliseconds of the monotonic clock, modulo 2^32 like GetTickCount, so
** that a difference across the wrap is still right in u32 arithmetic. */
TEST(OsTicks, WrapAt32Bits) {
  struct {
    uint64_t s, ns;
    uint32_t ticks;
  } cases[] = {
      {0, 0, 0},
      {1, 999999, 1000},
      {4294967, 295000000, 0xFFFFFFFFu},
      {4294967, 296000000, 0},
      {4294967, 297999999, 1},
      {8589934, 592000000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tvx::osTicksOfClock(c.s, c.ns), c.ticks) << c.s;
  uint32_t before = tvx::osTicksOfClock(4294967, 290000000);
  uint32_t after = tvx::osTicksOfClock(4294967, 302000000);
  EXPECT_EQ(after - before, 12u);
}

TEST(OsTicks, ClockAdvancesWithSleep) {
  const tvx::OsMethods& m = tvx::osPlatform();
  uint32_t start = m.tickCount();
  m.sleep(20);
  EXPECT_GE(m.tickCount() - start, 20u);
}

class OsFiles : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/tarvex-os-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

TEST_F(OsFiles, LogFileIsCreatedAnewAndWrittenPieceByPiece) {
  const tvx::OsMethods& m = tvx::osPlatform();
  std::string path = dir + "/TARVEX5.log";
  std::ofstream(path) << "the previous run's log, longer than the new one\r\n";
  tvx::OsFile f = m.fileCreate(path.c_str());
  ASSERT_NE(f, nullptr);
  std::string big(100000, 'x');
  EXPECT_EQ(m.fileWrite(f, "line 1\r\n", 8), 1);
  EXPECT_EQ(m.fileWrite(f, big.data(), static_cast<uint32_t>(big.size())), 1);
  EXPECT_EQ(m.fileWrite(f, "", 0), 1);
  m.fileClose(f);
  EXPECT_EQ(read(path), "line 1\r\n" + big);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(OsFiles, LogFileThatCannotBeCreatedIsNone) {
  const tvx::OsMethods& m = tvx::osPlatform();
  EXPECT_EQ(m.fileCreate((dir + "/missing/TARVEX5.log").c_str()), nullptr);
  EXPECT_EQ(m.fileCreate(dir.c_str()), nullptr);
  EXPECT_EQ(m.fileCreate(""), nullptr);
  EXPECT_EQ(m.fileWrite(nullptr, "x", 1), 0);
  m.fileClose(nullptr);
}

/* A log in place of anything but a regular file would hang the simulator
** (a pipe without a reader) or write into whatever it is: the log is made
** only as a regular file at its own name, and nothing else at its name,
** a link above all, is touched or waited on. */
TEST_F(OsFiles, LogIsMadeOnlyAsARegularFile) {
  const tvx::OsMethods& m = tvx::osPlatform();
  const std::string text = "what waits in the pipe\n";
  for (tvxtest::Occupant what : tvxtest::everyOccupant()) {
    SCOPED_TRACE(tvxtest::occupantName(what));
    std::string path = dir + "/" + std::to_string(static_cast<int>(what)) + ".log";
    tvxtest::Placed placed(path, what, text);
    ASSERT_TRUE(placed.ok());
    ASSERT_TRUE(tvxtest::comesBack([&] { m.fileClose(m.fileCreate(path.c_str())); }));
    tvx::OsFile f = m.fileCreate(path.c_str());
    EXPECT_EQ(f, nullptr);
    m.fileClose(f);
    EXPECT_TRUE(placed.stillThere());
    if (what == tvxtest::Occupant::PipeWithPeer) {
      EXPECT_EQ(placed.waiting(), text);
    }
  }

  /* A link is never written through: the file it names (the
  ** configuration, or any file of the user's) keeps its text. */
  std::string target = dir + "/kept.log", link = dir + "/linked.log";
  std::ofstream(target) << "the previous run's log\r\n";
  ASSERT_EQ(symlink("kept.log", link.c_str()), 0);
  EXPECT_EQ(m.fileCreate(link.c_str()), nullptr);
  EXPECT_EQ(read(target), "the previous run's log\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  /* A link to nowhere is no log: no file is made where it points. */
  std::string dangling = dir + "/dangling.log";
  ASSERT_EQ(symlink("nowhere.log", dangling.c_str()), 0);
  EXPECT_EQ(m.fileCreate(dangling.c_str()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere.log"));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
}

TEST_F(OsFiles, KindOfWhatIsAtAName) {
  const tvx::OsMethods& m = tvx::osPlatform();
  std::ofstream(dir + "/file") << "x";
  ASSERT_EQ(symlink("file", (dir + "/link").c_str()), 0);
  ASSERT_EQ(symlink("none", (dir + "/dangling").c_str()), 0);
  struct {
    std::string name;
    uint32_t kind;
  } cases[] = {
      {"file", tvx::kFileRegular}, {"link", tvx::kFileRegular}, {"none", tvx::kFileMissing},
      {"dangling", tvx::kFileMissing}, {".", tvx::kFileOther},
  };
  for (const auto& c : cases) EXPECT_EQ(m.fileKind((dir + "/" + c.name).c_str()), c.kind) << c.name;
  EXPECT_EQ(m.fileKind(""), tvx::kFileMissing);
  for (tvxtest::Occupant what : tvxtest::everyOccupant()) {
    std::string path = dir + "/" + std::to_string(static_cast<int>(what));
    tvxtest::Placed placed(path, what);
    ASSERT_TRUE(placed.ok());
    EXPECT_EQ(m.fileKind(path.c_str()), tvx::kFileOther) << tvxtest::occupantName(what);
  }
}

TEST(OsFileHandles, DescriptorZeroIsAFile) {
  EXPECT_NE(tvx::osFileFromDescriptor(0), nullptr);
  EXPECT_EQ(tvx::osDescriptorOfFile(tvx::osFileFromDescriptor(0)), 0);
  EXPECT_EQ(tvx::osDescriptorOfFile(tvx::osFileFromDescriptor(17)), 17);
  EXPECT_EQ(tvx::osDescriptorOfFile(nullptr), -1);
}

TEST(OsPaths, OnlyARootedNameIsFull) {
  EXPECT_TRUE(tvx::isFullPath("/opt/fs/TARVEX5.so"));
  EXPECT_TRUE(tvx::isFullPath("/"));
  for (const char* relative : {"", "TARVEX5.so", "./TARVEX5.so", "run/TARVEX5.so", "C:\\FS\\TARVEX5.DLL"}) {
    EXPECT_FALSE(tvx::isFullPath(relative)) << relative;
  }
}

/* The test program is the module here: its own file, as a whole path. */
TEST(OsModule, OwnFileName) {
  const tvx::OsMethods& m = tvx::osPlatform();
  char out[4096];
  uint32_t n = m.moduleFileName(out, sizeof out);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(n, strlen(out));
  EXPECT_EQ(out[0], '/');
  struct stat mine, self;
  ASSERT_EQ(stat(out, &mine), 0);
  ASSERT_EQ(stat("/proc/self/exe", &self), 0);
  EXPECT_EQ(mine.st_ino, self.st_ino);
  char small[8];
  memset(small, '#', sizeof small);
  EXPECT_EQ(m.moduleFileName(small, sizeof small), 0u);
  EXPECT_EQ(small[0], 0);
}

TEST(OsModule, LoadedModulesAreFoundButNeverLoaded) {
  const tvx::OsMethods& m = tvx::osPlatform();
  EXPECT_NE(m.findLoadedModule("libc.so.6"), nullptr);
  EXPECT_EQ(m.findLoadedModule(TVX_HOST_MODULE_1), nullptr);
  EXPECT_EQ(m.findLoadedModule("libz.so.1"), nullptr);
  EXPECT_EQ(dlopen("libz.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr) << "a lookup loaded it";
}

TEST(OsModule, Libraries) {
  const tvx::OsMethods& m = tvx::osPlatform();
  EXPECT_EQ(m.libraryLoad("/nonexistent/EPICIO.so"), nullptr);
  tvx::OsLibrary lib = m.libraryLoad("libm.so.6");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(m.librarySymbol(lib, "cos"), nullptr);
  EXPECT_EQ(m.librarySymbol(lib, "__SendPH@24"), nullptr);
  m.libraryFree(lib);
  EXPECT_EQ(m.setErrorMode(0x8003), 0u);
}

/* Readings come from a WINMM.so that is already in the process; without
** one every reading fails with JOYERR_PARMS. */
TEST(OsJoystick, ReadingsFromTheLoadedWinmm) {
  const tvx::OsMethods& m = tvx::osPlatform();
  tvx::osResetState();
  tvx::JoyInfoEx info = {};
  info.dwSize = sizeof info;
  EXPECT_EQ(m.joyGetPosEx(0, &info), tvx::kJoyErrParms);

  void* winmm = dlopen(TVX_TEST_WINMM, RTLD_NOW);
  ASSERT_NE(winmm, nullptr) << dlerror();
  EXPECT_EQ(m.joyGetPosEx(3, &info), 0u);
  EXPECT_EQ(info.dwXpos, 3000u);
  EXPECT_EQ(m.joyGetPosEx(16, &info), tvx::kJoyErrParms);
  /* The entry found stays usable while the layer holds it... */
  dlclose(winmm);
  EXPECT_EQ(m.joyGetPosEx(4, &info), 0u);
  EXPECT_EQ(info.dwXpos, 4000u);
  /* ...and is let go by the reset, after which nothing is loaded. */
  tvx::osResetState();
  EXPECT_EQ(dlopen(TVX_TEST_WINMM, RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(m.joyGetPosEx(3, &info), tvx::kJoyErrParms);
}

}  // namespace
