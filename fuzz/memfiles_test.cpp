/*
** memfiles_test.cpp: the reader over files in memory answers and rewrites
** as over files on disk.
**
** fuzz_reader runs the reader over memfiles.cpp, so a difference between
** the two would make that target check something other than what the
** module meets.  Each file of its seed corpus is put both in memory and in
** a folder on disk, with the memory table in force for both (a disk path
** goes through it to the system), and every question and deletion the
** target asks of one is asked of the other.
*/
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzzhost.h"
#include "fuzz/memfiles.h"
#include "platform/os.h"
#include "platform/os_posix.h"
#include "tests/textkit.h"

namespace {

namespace fs = std::filesystem;

void diskWrite(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/* Section names from a NUL-separated list ending in two NULs. */
std::vector<std::string> listed(const char* list) {
  std::vector<std::string> out;
  for (const char* p = list; *p; p += strlen(p) + 1) out.push_back(p);
  return out;
}

class MemoryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarvex-memfiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    disk = pattern;
    tvxfuzz::memFilesInstall(disk + "/in-memory");
    diskPath = disk + "/file.cfg";
    memPath = disk + "/in-memory/file.cfg";
  }
  void TearDown() override {
    tvxfuzz::memFilesRemove();
    std::error_code ec;
    fs::remove_all(disk, ec);
  }

  void put(const std::string& bytes) {
    diskWrite(diskPath, bytes);
    tvxfuzz::memFilesWrite(memPath, bytes);
    tvx::osResetState();
  }

  std::string disk, diskPath, memPath;
};

TEST_F(MemoryFiles, ReaderAnswersAndDeletesAsOnDisk) {
  const tvx::OsMethods& m = tvx::osPlatform();
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(fs::path(TVX_FUZZ_DIR) / "corpus" / "fuzz_reader")) {
    std::string bytes = tvxtest::readAll(e.path().string());
    files.emplace_back(e.path().filename().string(), bytes.size() > 4 ? bytes.substr(4) : "");
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  /* The seeds are short: one file of several of the reader's windows. */
  std::string windows;
  for (int i = 0; i < 400; i++) {
    if (i % 150 == 0) windows += "[Part" + std::to_string(i / 150) + "]\r\n";
    windows += "Key" + std::to_string(i) + " = value of key " + std::to_string(i) + "\n";
  }
  files.emplace_back("several windows", windows);
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    put(bytes);

    static char a[32000], b[32000];
    uint32_t na = m.profileSectionNames(a, sizeof a, diskPath.c_str());
    uint32_t nb = m.profileSectionNames(b, sizeof b, memPath.c_str());
    ASSERT_EQ(std::string(a, na), std::string(b, nb));
    std::vector<std::string> sections = listed(a);
    sections.push_back("Nowhere");
    for (const std::string& section : sections) {
      na = m.profileSection(section.c_str(), a, sizeof a, diskPath.c_str());
      nb = m.profileSection(section.c_str(), b, sizeof b, memPath.c_str());
      ASSERT_EQ(std::string(a, na), std::string(b, nb)) << section;
      /* Every key of the section, and one that is not there, asked and
      ** then deleted one by one: the same answers, the same files. */
      std::vector<std::string> keys;
      for (const std::string& line : listed(a)) keys.push_back(line.substr(0, line.find('=')));
      keys.push_back("NoSuchKey");
      for (const std::string& key : keys) {
        char va[256], vb[256];
        na = m.profileString(section.c_str(), key.c_str(), va, sizeof va, diskPath.c_str());
        nb = m.profileString(section.c_str(), key.c_str(), vb, sizeof vb, memPath.c_str());
        ASSERT_EQ(std::string(va, na), std::string(vb, nb)) << section << " / " << key;
        ASSERT_EQ(m.profileDeleteKey(section.c_str(), key.c_str(), diskPath.c_str()),
                  m.profileDeleteKey(section.c_str(), key.c_str(), memPath.c_str()))
            << section << " / " << key;
        ASSERT_EQ(tvxtest::readAll(diskPath), tvxfuzz::memFilesRead(memPath))
            << section << " / " << key;
      }
    }
  }
}

/* What the reader's cache of the section position rests on: a rewrite
** gives the name another file, and the reader sees a change made behind
** its back; the file's permissions survive the rewrite. */
TEST_F(MemoryFiles, RewritesAndChangesShowAsOnDisk) {
  const tvx::OsMethods& m = tvx::osPlatform();
  put("[A]\nx=1\ny=2\n");
  ASSERT_EQ(chmod(diskPath.c_str(), 0640), 0);
  struct stat before, after;
  const tvx::PosixFileCalls& sys = tvx::osFileCalls();
  for (const std::string& path : {diskPath, memPath}) {
    SCOPED_TRACE(path);
    if (path == memPath) {
      int fd = sys.open(path.c_str(), O_RDONLY, 0);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(sys.fchmod(fd, 0640), 0);
      sys.close(fd);
    }
    ASSERT_EQ(sys.stat(path.c_str(), &before), 0);
    int fd = sys.open(path.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(m.profileDeleteKey("A", "x", path.c_str()), 1);
    ASSERT_EQ(sys.stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    /* The descriptor opened before still reads the old file. */
    char old[16] = {};
    EXPECT_EQ(sys.pread(fd, old, sizeof old - 1, 0), 12);
    EXPECT_STREQ(old, "[A]\nx=1\ny=2\n");
    sys.close(fd);
  }
  char v[16];
  EXPECT_EQ(m.profileString("A", "y", v, sizeof v, memPath.c_str()), 1u);
  /* Of the same size and inode: only the times tell that section A is
  ** gone. */
  tvxfuzz::memFilesWrite(memPath, "[B]\ny=2\n");
  EXPECT_EQ(m.profileString("A", "y", v, sizeof v, memPath.c_str()), 0u)
      << "a change behind the reader's back is seen without a reset";
}

}  // namespace
