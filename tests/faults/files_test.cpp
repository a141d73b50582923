/*
** files_test.cpp: what the module does to the files at the names it uses.
**
** The module reads TARVEX5.cfg beside itself, writes TARVEX5.log there and
** deletes the obsolete keys from the configuration through a temporary
** file renamed over it.  Whatever lies at those names, and whatever else
** lies beside them, must neither hold the simulator nor be spoilt: a pipe,
** a socket, a device or a folder there is no configuration (or no log), a
** symbolic link is followed and stays, and a user's own files are never
** touched.  Each test flies the module through its entry points with the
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
    EXPECT_EQ(tvx::Cfg.panelId, -1);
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
    EXPECT_EQ(tvx::Cfg.panelId, 7);
    EXPECT_TRUE(placed.stillThere());
    if (what == Occupant::PipeWithPeer) {
      EXPECT_EQ(placed.waiting(), "what waits in the pipe\n");
    }
  }
}

/* ---- links ------------------------------------------------------------------- */

struct Link {
  std::string name;     /* in the host's folder */
  std::string to;       /* what it holds; "@" stands for the host's folder */
};

std::string linkText(const TestHost& h, const std::string& to) {
  return to[0] == '@' ? h.dir + to.substr(1) : to;
}

/* The configuration reached through links: the keys are read from the file
** at the end, the obsolete one is deleted there, and each link still holds
** what it held.  A link that leads nowhere is no configuration, and
** nothing is made where it points. */
TEST(Links, ConfigurationThroughLinks) {
  struct Case {
    const char* what;
    std::vector<Link> links;
    std::string file;     /* the file at the end, "" for none */
  };
  const Case cases[] = {
      {"a link", {{kConfigName, "cockpit.ini"}}, "cockpit.ini"},
      {"a chain of links",
       {{kConfigName, "@/links/first.cfg"}, {"links/first.cfg", "../links/second.cfg"},
        {"links/second.cfg", "../configs/cockpit.ini"}},
       "configs/cockpit.ini"},
      {"a link that leads nowhere", {{kConfigName, "configs/cockpit.ini"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    ASSERT_EQ(mkdir((h.dir + "/links").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((h.dir + "/configs").c_str(), 0755), 0);
    if (!c.file.empty()) tvxfault::writeFile(h.dir + "/" + c.file, kConfig);
    for (const Link& link : c.links) {
      ASSERT_EQ(symlink(linkText(h, link.to).c_str(), (h.dir + "/" + link.name).c_str()), 0);
    }
    fly(h);
    for (const Link& link : c.links) {
      std::error_code ec;
      EXPECT_EQ(fs::read_symlink(h.dir + "/" + link.name, ec).string(), linkText(h, link.to)) << link.name;
    }
    std::vector<std::string> configs = tvxfault::folderOf(h.dir + "/configs");
    if (c.file.empty()) {
      EXPECT_EQ(tvx::Cfg.panelId, -1);
      EXPECT_TRUE(configs.empty());
      EXPECT_EQ(tvxfault::countLines(h.logLines(), "CFG: The configuration is not"), 0);
    } else {
      EXPECT_EQ(tvx::Cfg.panelId, 7);
      EXPECT_EQ(tvxfault::readFile(h.dir + "/" + c.file), kConfigAfter);
      EXPECT_EQ(configs.size(), c.file == "cockpit.ini" ? 0u : 1u) << "a temporary file stayed";
    }
    std::vector<std::string> top = {kConfigName, kLogName, "configs", "links"};
    if (c.file == "cockpit.ini") top.insert(top.begin() + 2, c.file);
    EXPECT_EQ(tvxfault::folderOf(h.dir), top);
  }
}

/* Another hard link to the configuration keeps the text it had: the
** deletion gives the configuration's name a new file, which is what makes
** it atomic. */
TEST(Links, HardLinkKeepsTheOldText) {
  TestHost h;
  h.writeConfig(kConfig);
  ASSERT_EQ(link(h.configPath().c_str(), (h.dir + "/copy.cfg").c_str()), 0);
  fly(h);
  EXPECT_EQ(h.readConfig(), kConfigAfter);
  EXPECT_EQ(tvxfault::readFile(h.dir + "/copy.cfg"), kConfig);
}

/* ---- the user's files ------------------------------------------------------------- */

/* A rewrite removes the temporary files of rewrites that were killed
** before their rename, and nothing else: only regular files whose names
** are of the module's temporary form, ".TARVEX5.cfg.tarvex-rewrite." and
** six letters or digits.  Backups and notes of the user, whatever their
** names, stay as they were. */
TEST(UserFiles, KeptBesideTheConfiguration) {
  const std::vector<std::string> userFiles = {
      "TARVEX5.cfg~backup", "TARVEX5.cfg~1",     "TARVEX5.cfg~",
      "TARVEX5.cfg.bak",    "TARVEX5.cfg~abc123", "TARVEX5.cfg~ABC123",
      ".TARVEX5.cfg~abc123", "TARVEX5.cfg.tarvex-rewrite.abc123",
      ".TARVEX5.cfg.tarvex-rewrite.abc12", ".TARVEX5.cfg.tarvex-rewrite.abc1234",
      ".TARVEX5.cfg.tarvex-rewrite.ab-123", ".TARVEX5.cfg.tarvex-rewrite.",
      ".cockpit.ini.tarvex-rewrite.abc123", ".tarvex5.cfg.tarvex-rewrite.abc123",
  };
  /* Named as the module's, but a link and a folder: the user's too. */
  const std::string userLink = ".TARVEX5.cfg.tarvex-rewrite.Lnk123";
  const std::string userFolder = ".TARVEX5.cfg.tarvex-rewrite.Dir123";
  const std::vector<std::string> stale = {".TARVEX5.cfg.tarvex-rewrite.Zq9x2A",
                                          ".TARVEX5.cfg.tarvex-rewrite.000000"};
  TestHost h;
  h.writeConfig(kConfig);
  for (const std::string& name : userFiles) tvxfault::writeFile(h.dir + "/" + name, "mine: " + name);
  tvxfault::writeFile(h.dir + "/precious.txt", "mine");
  ASSERT_EQ(symlink("precious.txt", (h.dir + "/" + userLink).c_str()), 0);
  ASSERT_EQ(mkdir((h.dir + "/" + userFolder).c_str(), 0755), 0);
  tvxfault::writeFile(h.dir + "/" + userFolder + "/inside", "mine");
  for (const std::string& name : stale) tvxfault::writeFile(h.dir + "/" + name, kConfig);

  fly(h);
  EXPECT_EQ(h.readConfig(), kConfigAfter);
  for (const std::string& name : userFiles) {
    EXPECT_EQ(tvxfault::readFile(h.dir + "/" + name), "mine: " + name) << name;
  }
  EXPECT_TRUE(fs::is_symlink(h.dir + "/" + userLink));
  EXPECT_EQ(tvxfault::readFile(h.dir + "/precious.txt"), "mine");
  EXPECT_EQ(tvxfault::readFile(h.dir + "/" + userFolder + "/inside"), "mine");
  std::vector<std::string> expected = userFiles;
  for (const std::string& name : {kConfigName, kLogName, userLink, userFolder, std::string("precious.txt")}) {
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tvxfault::folderOf(h.dir), expected);
}

/* Through a link, the clean-up looks beside the file the link leads to,
** where that file's rewrites leave their temporary files. */
TEST(UserFiles, TemporariesBesideTheLinkedFileAreTheOnesRemoved) {
  TestHost h;
  ASSERT_EQ(mkdir((h.dir + "/configs").c_str(), 0755), 0);
  tvxfault::writeFile(h.dir + "/configs/cockpit.ini", kConfig);
  tvxfault::writeFile(h.dir + "/configs/.cockpit.ini.tarvex-rewrite.a1B2c3", kConfig);
  tvxfault::writeFile(h.dir + "/configs/cockpit.ini~", "mine");
  ASSERT_EQ(symlink("configs/cockpit.ini", h.configPath().c_str()), 0);
  fly(h);
  EXPECT_EQ(tvxfault::readFile(h.dir + "/configs/cockpit.ini"), kConfigAfter);
  EXPECT_EQ(tvxfault::folderOf(h.dir + "/configs"), (std::vector<std::string>{"cockpit.ini", "cockpit.ini~"}));
}

}  // namespace
