/*
** files_test.cpp: what the module does to the files at the names it uses.
**
** The module reads TARVEX5.cfg beside itself, writes TARVEX5.log there and
** deletes the obsolete keys from the configuration through a temporary
** file renamed over it.  Whatever lies at those names, and whatever else
** lies beside them, must neither hold the simulator nor be spoilt: a pipe,
** a socket, a device or a folder there is no configuration (or no log), a
** symbolic link to the configuration is followed and stays, a link at the
** log's name is never written through, a read-only or locked configuration
** is never rewritten, and a user's own files are never touched.  Each test flies the module through its entry points with the
** in-process host; where something at a name could make it wait, the
** flight runs first in a child process that an alarm ends (comesBack).
*/
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/os.h"
#include "platform/os_posix.h"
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

/* ---- what a flight leaves in the folder -------------------------------- */

/* The file calls of the platform layer, with one of them spoilt for a row. */
tvx::PosixFileCalls Spoilt;

ssize_t attributesOverflow(int, char*, size_t) {
  errno = ERANGE;
  return -1;
}
int renameRefused(const char*, const char*) {
  errno = EACCES;
  return -1;
}
/* As a file without read permission answers (root reads any file, so the
** mode alone would not do). */
int openRefused(const char* path, int flags, mode_t mode) {
  if (std::string(path).ends_with("/" + kConfigName) && (flags & O_ACCMODE) == O_RDONLY) {
    errno = EACCES;
    return -1;
  }
  return tvx::osSystemFileCalls().open(path, flags, mode);
}

/* A descriptor held for the length of a row: a second module's hold on a
** file, taken with the lock the module itself takes. */
struct Held {
  int fd = -1;
  ~Held() {
    if (fd >= 0) close(fd);
  }
  bool lock(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
};

/* One arrangement of files at and beside the module's names, the state
** the flight must leave them in, and the log line that says so ("" for
** none: a row whose log is not written names no line). */
struct Arrangement {
  const char* what;
  /* Arranges the folder; returns "" or the reason the row cannot run here. */
  std::string (*arrange)(TestHost& h, Held& held);
  std::string configAfter;      /* the configuration's text after the flight */
  int32_t panelId;              /* what the module read from it */
  bool logWritten;
  std::string logLine;
  /* Anything else the row must find after the flight ("" when all is well). */
  std::string (*after)(TestHost& h);
};

std::string linkTarget(const std::string& path) {
  std::error_code ec;
  return fs::read_symlink(path, ec).string();
}

const Arrangement kArrangements[] = {
    {"nothing odd: the obsolete key is deleted and the log says so",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       return std::string();
     },
     kConfigAfter, 7, true, "CFG: Obsolete keys deleted from section [All]: 1", nullptr},
    {"a link to the configuration at the log's name",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       return std::string(symlink(kConfigName.c_str(), h.logPath().c_str()) == 0 ? "" : "no link");
     },
     kConfigAfter, 7, false, "",
     [](TestHost& h) {
       return linkTarget(h.logPath()) == kConfigName ? std::string() : "the link is gone";
     }},
    {"a link to a file of the user's at the log's name",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       tvxfault::writeFile(h.dir + "/notes.txt", "mine\n");
       return std::string(symlink("notes.txt", h.logPath().c_str()) == 0 ? "" : "no link");
     },
     kConfigAfter, 7, false, "",
     [](TestHost& h) {
       if (tvxfault::readFile(h.dir + "/notes.txt") != "mine\n") return std::string("notes.txt was written");
       return linkTarget(h.logPath()) == "notes.txt" ? std::string() : "the link is gone";
     }},
    {"a hard link to the configuration at the log's name",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       return std::string(link(h.configPath().c_str(), h.logPath().c_str()) == 0 ? "" : "no link");
     },
     kConfigAfter, 7, false, "",
     [](TestHost& h) {
       /* The rename gave the configuration's name a new file; the log's
       ** name keeps the old one, whole. */
       return tvxfault::readFile(h.logPath()) == kConfig ? std::string() : "the old file was written";
     }},
    {"a log held by a second module",
     [](TestHost& h, Held& held) {
       h.writeConfig(kConfig);
       tvxfault::writeFile(h.logPath(), "the first module's log\r\n");
       return std::string(held.lock(h.logPath()) ? "" : "no lock");
     },
     kConfigAfter, 7, false, "",
     [](TestHost& h) {
       return tvxfault::readFile(h.logPath()) == "the first module's log\r\n" ? std::string()
                                                                             : "the first log was touched";
     }},
    {"a read-only configuration",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       return std::string(chmod(h.configPath().c_str(), 0444) == 0 ? "" : "no chmod");
     },
     kConfig, 7, true, "CFG: Obsolete keys kept: the configuration is read-only",
     [](TestHost& h) {
       struct stat st;
       if (stat(h.configPath().c_str(), &st) != 0 || (st.st_mode & 07777) != 0444) {
         return std::string("the mode changed");
       }
       return std::string();
     }},
    {"a configuration another module is rewriting",
     [](TestHost& h, Held& held) {
       h.writeConfig(kConfig);
       return std::string(held.lock(h.configPath()) ? "" : "no lock");
     },
     kConfig, 7, true, "CFG: Obsolete keys kept: another program is rewriting the configuration", nullptr},
    {"a configuration with extended attributes",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       if (setxattr(h.configPath().c_str(), "user.tarvex.note", "kept", 4, 0) != 0) {
         return std::string("the test folder's file system keeps no user attributes: ") + strerror(errno);
       }
       return std::string();
     },
     kConfigAfter, 7, true, "CFG: Obsolete keys deleted from section [All]: 1",
     [](TestHost& h) {
       char value[16] = {};
       ssize_t n = getxattr(h.configPath().c_str(), "user.tarvex.note", value, sizeof value);
       return n == 4 && std::string(value, 4) == "kept" ? std::string() : "the attribute is gone";
     }},
    {"extended attributes that do not fit the module's buffers",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       Spoilt.flistxattr = attributesOverflow;
       return std::string();
     },
     kConfig, 7, true,
     "CFG: Obsolete keys kept: the configuration's extended attributes do not fit the module's buffers",
     nullptr},
    {"a rewrite whose rename is refused",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       Spoilt.rename = renameRefused;
       return std::string();
     },
     kConfig, 7, true, "CFG: Obsolete keys kept: the rewrite of the configuration failed (Permission denied)",
     [](TestHost& h) {
       return tvxfault::folderOf(h.dir) == std::vector<std::string>{kConfigName, kLogName}
                  ? std::string()
                  : "a temporary file stayed";
     }},
    {"a configuration over the size limit (sparse)",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       return std::string(truncate(h.configPath().c_str(), static_cast<off_t>(tvx::kConfigSizeLimit) + 1) == 0
                              ? ""
                              : "no truncate");
     },
     "", -1, true, "CFG: The configuration is larger than 16 MB and is not read: the defaults apply",
     [](TestHost& h) {
       struct stat st;
       if (stat(h.configPath().c_str(), &st) != 0 ||
           static_cast<uint64_t>(st.st_size) != tvx::kConfigSizeLimit + 1) {
         return std::string("the file changed");
       }
       return tvxfault::countLines(h.logLines(), "CFG: Obsolete") == 0 ? std::string() : "it was rewritten";
     }},
    {"a configuration the module may not read",
     [](TestHost& h, Held&) {
       h.writeConfig(kConfig);
       Spoilt.open = openRefused;
       return std::string();
     },
     "", -1, true, "CFG: The configuration cannot be read (Permission denied) and is not read", nullptr},
    {"a configuration in UTF-16",
     [](TestHost& h, Held&) {
       std::string wide = "\xFF\xFE";
       for (char c : kConfig) wide += std::string(1, c) + '\0';
       h.writeConfig(wide);
       return std::string();
     },
     "", -1, true,
     "CFG: The configuration is UTF-16 text, in which this system finds no key: save it as ANSI or UTF-8 text",
     nullptr},
    {"a configuration in a loop of links",
     [](TestHost& h, Held&) {
       bool made = symlink("other.cfg", h.configPath().c_str()) == 0 &&
                   symlink(kConfigName.c_str(), (h.dir + "/other.cfg").c_str()) == 0;
       return std::string(made ? "" : "no links");
     },
     "", -1, true, "CFG: The configuration is a link in a loop of links and is not read", nullptr},
};

/* Each arrangement flown once: the files are as the row says, the log
** line that explains it is there once (or the log is not written), and
** a rewrite that was not made left no temporary file behind. */
TEST(Arrangements, EachLeavesItsFilesAsTheyShouldBe) {
  for (const Arrangement& row : kArrangements) {
    SCOPED_TRACE(row.what);
    TestHost h;
    Held held;
    Spoilt = tvx::osSystemFileCalls();
    std::string cannot = row.arrange(h, held);
    if (!cannot.empty()) {
      std::printf("note: row not run here: %s: %s\n", row.what, cannot.c_str());
      continue;
    }
    tvx::osInstallFileCalls(&Spoilt);
    fly(h);
    tvx::osInstallFileCalls(nullptr);
    if (!row.configAfter.empty()) EXPECT_EQ(tvxfault::readFile(h.configPath()), row.configAfter);
    EXPECT_EQ(tvx::Cfg.panelId, row.panelId);
    EXPECT_GT(sends(Flight{tvxfault::cardCallTexts(h), {}}), 0);
    if (row.logWritten) {
      std::vector<std::string> lines = h.logLines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(std::count(lines.begin(), lines.end(), row.logLine), 1) << h.log();
    }
    if (row.after) EXPECT_EQ(row.after(h), "");
    chmod(h.configPath().c_str(), 0644);
  }
}

}  // namespace
