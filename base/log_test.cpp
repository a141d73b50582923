/*
** log_test.cpp: the log file on its own: creation, time stamps, the line
** buffer's limit, failed writes, closing and the reset between tests.
**
** The log is driven directly (logCreate, logWrite, logQp, ...) in the
** folder of the in-process host, whose clock the tests set.
*/
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "base/log.h"
#include "frame/module.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

const std::string kBanner =
    "********* TARVEX5 Module, Version 4.941 (19DEC10) by Tolvaine *********\r\n";
const std::string kClosing = "********* TARVEX Log file closed *********\r\n";

TEST(LogFile, CreationTruncatesAndStartsWithTheBanner) {
  TestHost h;
  {
    std::ofstream old(h.logPath(), std::ios::binary);
    old << "the log of an earlier run\r\n";
  }
  ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
  EXPECT_TRUE(tvx::logIsOpen());
  EXPECT_EQ(h.log(), kBanner);
}

/* The log's zero time is its creation; stamps wrap with the tick count and
** widen past nine digits rather than being cut. */
TEST(LogFile, StampsCountFromCreation) {
  struct Case {
    uint32_t createdAt;
    uint32_t writtenAt;
    const char* line;
  };
  const Case cases[] = {
      {5000, 5000, "        0 QP100 = Install Done\r\n"},
      {5000, 5012, "       12 QP100 = Install Done\r\n"},
      {0xFFFFFFF0u, 0x0000000Au, "       26 QP100 = Install Done\r\n"},
      {1, 1000000001u, "1000000000 QP100 = Install Done\r\n"},
  };
  for (const Case& c : cases) {
    TestHost h;
    h.clock = c.createdAt;
    ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
    h.clock = c.writtenAt;
    tvx::logQp(100, "Install Done");
    EXPECT_EQ(h.log(), kBanner + c.line) << c.writtenAt;
  }
}

TEST(LogFile, StampedFormsShareThePrefix) {
  TestHost h;
  h.clock = 100;
  ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
  h.clock = 107;
  tvx::logStamped("Resend button used: %s\r\n", "Re-sending all!");
  h.clock = 200;   /* not taken: the stamp of the line before is reused */
  tvx::logAtStamp("again\r\n");
  tvx::logEcho("EPIC", "ALL");
  tvx::logSeparator();
  EXPECT_EQ(h.log(), kBanner +
                         "        7 Resend button used: Re-sending all!\r\n"
                         "        7 again\r\n"
                         "CFG: EPIC=ALL\r\n" +
                         std::string(48, '*') + "\r\n");
}

/* A line that does not fit the 512-byte buffer keeps 510 bytes and its
** line end; what fits (511 bytes and the NUL) is written as given. */
TEST(LogFile, OverlongLinesAreCutAndStillEndTheLine) {
  struct Case {
    size_t textLength;
    bool stamped;
    std::string written;
  };
  const Case cases[] = {
      {509, false, std::string(509, 'x') + "\r\n"},
      {510, false, std::string(510, 'x') + "\r\n"},
      {511, false, std::string(510, 'x') + "\r\n"},
      {2000, false, std::string(510, 'x') + "\r\n"},
      {600, true, "        0 " + std::string(500, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    TestHost h;
    ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
    std::string text(c.textLength, 'x');
    if (c.stamped) {
      tvx::logStamped("%s\r\n", text.c_str());
    } else {
      tvx::logWrite("%s\r\n", text.c_str());
    }
    tvx::logWrite("next\r\n");
    EXPECT_EQ(h.log(), kBanner + c.written + "next\r\n") << c.textLength;
  }
}

/* The second write fails; the third goes out as usual. */
int WriteCalls = 0;
int failSecondWrite(tvx::OsFile file, const void* data, uint32_t size) {
  if (++WriteCalls == 2) return 0;
  return tvx::osPlatform().fileWrite(file, data, size);
}

TEST(LogFile, FailedWriteIsIgnored) {
  TestHost h;
  WriteCalls = 0;
  h.methods.fileWrite = failSecondWrite;
  tvx::osInstall(&h.methods);
  ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
  tvx::logWrite("lost\r\n");
  tvx::logWrite("kept\r\n");
  EXPECT_EQ(h.log(), kBanner + "kept\r\n");
  EXPECT_TRUE(tvx::logIsOpen());
}

TEST(LogFile, NothingIsWrittenOnceClosed) {
  TestHost h;
  ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
  tvx::logClose();
  EXPECT_FALSE(tvx::logIsOpen());
  tvx::logWrite("late\r\n");
  tvx::logQp(101, "Kill Done");
  tvx::logEcho("Log", "1");
  tvx::logSeparator();
  tvx::logClose();
  EXPECT_FALSE(tvx::logCreate(h.logPath().c_str()));
  EXPECT_EQ(h.log(), kBanner + kClosing);
}

TEST(LogFile, NoFileMeansNoLines) {
  TestHost h;
  EXPECT_FALSE(tvx::logCreate((h.dir + "/missing/TARVEX5.log").c_str()));
  EXPECT_FALSE(tvx::logCreate(""));
  EXPECT_FALSE(tvx::logIsOpen());
  tvx::logWrite("nowhere\r\n");
  tvx::logQp(103, "Initialisation Done");
  tvx::logClose();
  EXPECT_FALSE(std::ifstream(h.logPath()).good());
}

/* The reset between two runs of the module's state closes the file without
** the closing line (this is no stop) and allows a new log. */
TEST(LogFile, ResetClosesSilentlyAndAllowsANewLog) {
  {
    TestHost h;
    ASSERT_TRUE(tvx::logCreate(h.logPath().c_str()));
    tvx::resetModuleState();
    EXPECT_FALSE(tvx::logIsOpen());
    EXPECT_EQ(h.log(), kBanner);
    EXPECT_EQ(tvx::Logging.timeBase, 0u);
  }
  TestHost h;
  EXPECT_TRUE(tvx::logCreate(h.logPath().c_str()));
}

}  // namespace
