/*
** files_test.cpp: what the module does to the files at the names it uses.
**
** The module reads TARVEX5.cfg beside itself and writes TARVEX5.log there.
** Whatever lies at those names must neither hold the simulator nor be
** spoilt: a pipe, a socket, a device or a folder there is no configuration
** (or no log).  Each test flies the module through its entry points with the
** in-process host; where something at a name could make it wait, the
** flight runs first in a child process that an alarm ends (comesBack).
*/
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "tests/faults/faultkit.h"
#include "tests/filekit.h"
#include "tests/testkit.h"

namespace {

namespace fs = std::filesystem;
using tvxtest::Occupant;
using tvxtest::TestHost;

const std::string kConfigName = "TARVEX5.cfg";
const std::string kLogName = "TARVEX5.log";

/* Keys that show in the log and on the card when they are read, and an
** obsolete key whose deletion rewrites the file. */
const std::string kConfig = "[All]\r\nLog=2\r\nSets=NAV\r\nPanelId=7\r\nMouse5=1\r\n";
const std::string kConfigAfter = "[All]\r\nLog=2\r\nSets=NAV\r\nPanelId=7\r\n";

void fly(TestHost& h) {
  h.setTitle("Trainer");
  h.start();
  for (int step = 0; step < 3; step++) {
    tvxfault::setAllVariables(h, step);
    h.cycle();
  }
  h.stop();
}

/* What a flight did that a user sees: the card's calls and the log, with
** the host's folder shown as "#". */
struct Flight {
  std::vector<std::string> card;
  std::vector<std::string> log;
};

Flight flightOf(const TestHost& h) {
  Flight f{tvxfault::cardCallTexts(h), tvxfault::maskedLines(h)};
  for (std::string& line : f.log) {
    for (size_t at; (at = line.find(h.dir)) != std::string::npos;) line.replace(at, h.dir.size(), "#");
  }
  return f;
}

int sends(const Flight& f) {
  int n = 0;
  for (const std::string& call : f.card) n += call.rfind("SendPH", 0) == 0;
  return n;
}

/* ---- not a file ---------------------------------------------------------- */

/* Anything but a regular file at the configuration's name is no
** configuration: the flight is the one without a configuration, but for
** the log line that says why, and the thing stays as it was.  A pipe that
** holds a valid configuration is no exception: its kind keeps it out. */
TEST(NotAFile, ConfigurationIsNotReadAndTheCardIsDriven) {
  Flight without;
  {
    TestHost h;
    fly(h);
    without = flightOf(h);
  }
  ASSERT_GT(sends(without), 0);
  const auto reading = std::find(without.log.begin(), without.log.end(), "CFG: Reading #/" + kConfigName);
  ASSERT_NE(reading, without.log.end());
  std::vector<std::string> expectedLog(without.log.begin(), reading + 1);
  expectedLog.push_back("CFG: The configuration is not a regular file and is not read");
  expectedLog.insert(expectedLog.end(), reading + 1, without.log.end());

  for (Occupant what : tvxtest::everyOccupant()) {
    SCOPED_TRACE(tvxtest::occupantName(what));
    TestHost h;
    tvxtest::Placed placed(h.configPath(), what, kConfig);
    ASSERT_TRUE(placed.ok());
    ASSERT_TRUE(tvxtest::comesBack([&] { fly(h); }));
    fly(h);
    Flight got = flightOf(h);
    EXPECT_EQ(got.card, without.card);
    EXPECT_EQ(got.log, expectedLog);
    EXPECT_EQ(tvx::PanelId, -1);
    EXPECT_TRUE(placed.stillThere());
    if (what == Occupant::PipeWithPeer) {
      EXPECT_EQ(placed.waiting(), kConfig);
    }
    std::vector<std::string> folder = {kConfigName, kLogName};
    if (what == Occupant::LinkToPipe) folder.insert(folder.begin() + 1, kConfigName + ".pipe");
    EXPECT_EQ(tvxfault::folderOf(h.dir), folder);
  }
}

/* Anything but a regular file at the log's name is no log: the
** configuration is read and rewritten and the card driven as with a log,
** and nothing is written into the thing or read from it. */
TEST(NotAFile, LogIsNotWrittenAndTheFlightGoesOn) {
  Flight withLog;
  {
    TestHost h;
    h.writeConfig(kConfig);
    fly(h);
    withLog = flightOf(h);
    ASSERT_EQ(h.readConfig(), kConfigAfter);
  }
  ASSERT_GT(sends(withLog), 0);

  for (Occupant what : tvxtest::everyOccupant()) {
    SCOPED_TRACE(tvxtest::occupantName(what));
    TestHost h;
    tvxtest::Placed placed(h.logPath(), what, "what waits in the pipe\n");
    ASSERT_TRUE(placed.ok());
    h.writeConfig(kConfig);
    ASSERT_TRUE(tvxtest::comesBack([&] { fly(h); }));
    h.writeConfig(kConfig);
    fly(h);
    EXPECT_EQ(tvxfault::cardCallTexts(h), withLog.card);
    EXPECT_EQ(h.readConfig(), kConfigAfter);
    EXPECT_EQ(tvx::PanelId, 7);
    EXPECT_TRUE(placed.stillThere());
    if (what == Occupant::PipeWithPeer) {
      EXPECT_EQ(placed.waiting(), "what waits in the pipe\n");
    }
  }
}

}  // namespace
