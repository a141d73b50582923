/*
** faults_test.cpp: the module inside a failing world.
**
** Each test flies the module through its entry points while one part
** around it fails: the log file, the configuration file, the rewrite that
** removes obsolete keys, the EPIC library, or the clock.  The module must
** keep running as it would otherwise, write nothing it should not, and
** leave the configuration file as it was or correctly rewritten.  Where a
** failure cannot change what the module does (a log that cannot be
** written), a run without the failure is the reference.
**
** The file faults are real: libc_faults.cpp makes the C library calls of
** the platform layer fail for the files a test names.
*/
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "tests/faults/faultkit.h"
#include "tests/faults/libc_faults.h"
#include "tests/livepages.h"
#include "tests/testkit.h"

namespace {

using tvxfault::Action;
using tvxfault::Call;
using tvxfault::Fault;
using tvxtest::TestHost;

const std::string kLogName = "TARVEX5.log";
const std::string kConfigName = "TARVEX5.cfg";
/* The name every temporary file of a rewrite of TARVEX5.cfg begins with. */
const std::string kTempPart = ".TARVEX5.cfg.tarvex-rewrite.";

/* Disarms whatever a test armed, also when an assertion ends it early. */
struct Armed {
  explicit Armed(const std::vector<Fault>& faults) { tvxfault::arm(faults); }
  ~Armed() { tvxfault::disarm(); }
};

/* ---- a busy flight --------------------------------------------------------- */

/* Obsolete keys in the sections a flight processes, a host read, a device
** selection that changes with the aircraft (a second install) and every
** detail line of the log. */
const std::string kFlightConfig =
    "[All]\r\nLog=2\r\nSets=NAV,FUEL,MCP\r\nKOVREL_READ_3=45,2,0BC8\r\nMouse5=1\r\n"
    "[Trainer]\r\nPanelId=7\r\nMouseScale=2\r\nMouse63=1\r\n"
    "[Boeing]\r\nEPIC=1\r\nMouse2=1\r\n";
const std::string kFlightConfigAfter =
    "[All]\r\nLog=2\r\nSets=NAV,FUEL,MCP\r\nKOVREL_READ_3=45,2,0BC8\r\n"
    "[Trainer]\r\nPanelId=7\r\n"
    "[Boeing]\r\nEPIC=1\r\n";

/* Start, cycles in which every value changes, an aircraft change, stop. */
void fly(TestHost& h) {
  h.setTitle("Trainer 172");
  h.start();
  for (int step = 0; step < 8; step++) {
    if (step == 5) h.setTitle("Boeing 747");
    tvxfault::setAllVariables(h, step);
    h.setOffsetWord(0x0BC8, static_cast<uint16_t>(step * 111));
    h.clock += 17;
    h.cycle();
  }
  h.stop();
}

struct Outcome {
  std::string log;          /* the folder's name masked, its length kept */
  std::vector<std::string> card;
  std::string config;
  std::vector<std::string> folder;
};

Outcome outcomeOf(const TestHost& h) {
  std::string log = h.log();
  for (size_t at; (at = log.find(h.dir)) != std::string::npos;) {
    log.replace(at, h.dir.size(), std::string(h.dir.size(), '#'));
  }
  return {log, tvxfault::cardCallTexts(h), h.readConfig(), tvxfault::folderOf(h.dir)};
}

/* ---- the log ------------------------------------------------------------------ */

enum class LogFault { CreateFails, EveryWriteFails, ShortWrites, FailsHalfWay, FullFromTheMiddle };

/* Whatever happens to the log, the card gets the same messages and the
** configuration is rewritten the same; the log holds what was written
** before the failure and what could be written after it. */
TEST(LogFaults, CardAndConfigurationDoNotDependOnTheLog) {
  Outcome reference;
  std::vector<uint32_t> pieces;
  {
    TestHost h;
    h.writeConfig(kFlightConfig);
    Armed watch({{Call::Write, kLogName, 0, -1, Action::Observe}});
    fly(h);
    reference = outcomeOf(h);
    pieces = tvxfault::sizes(0);
  }
  ASSERT_EQ(reference.config, kFlightConfigAfter);
  ASSERT_EQ(reference.folder, (std::vector<std::string>{kConfigName, kLogName}));
  ASSERT_GT(pieces.size(), 100u);
  const size_t middle = pieces.size() / 2;
  size_t middleAt = 0;
  for (size_t i = 0; i < middle; i++) middleAt += pieces[i];
  const size_t middleSize = pieces[middle];

  struct Case {
    const char* what;
    LogFault fault;
    std::vector<Fault> faults;
    std::string log;
  };
  const std::string& full = reference.log;
  const Case cases[] = {
      {"log cannot be created", LogFault::CreateFails, {}, ""},
      {"every write fails", LogFault::EveryWriteFails, {{Call::Write, kLogName, 0, -1, Action::Fail, ENOSPC}}, ""},
      {"the system takes every write in halves", LogFault::ShortWrites,
       {{Call::Write, kLogName, 0, -1, Action::Short}}, full},
      {"one write fails half-way", LogFault::FailsHalfWay,
       {{Call::Write, kLogName, static_cast<int>(middle), 1, Action::Short},
        {Call::Write, kLogName, static_cast<int>(middle) + 1, 1, Action::Fail, EIO}},
       full.substr(0, middleAt + middleSize / 2) + full.substr(middleAt + middleSize)},
      {"the disk fills up in the middle", LogFault::FullFromTheMiddle,
       {{Call::Write, kLogName, static_cast<int>(middle), -1, Action::Fail, ENOSPC}},
       full.substr(0, middleAt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.writeConfig(kFlightConfig);
    if (c.fault == LogFault::CreateFails) {
      h.methods.fileCreate = [](const char*) -> tvx::OsFile { return nullptr; };
      tvx::osInstall(&h.methods);
    }
    Armed faults(c.faults);
    fly(h);
    if (!c.faults.empty()) EXPECT_GT(tvxfault::matched(0), 0);
    Outcome got = outcomeOf(h);
    EXPECT_EQ(got.card, reference.card);
    EXPECT_EQ(got.config, reference.config);
    if (c.fault == LogFault::CreateFails) {
      EXPECT_EQ(got.folder, std::vector<std::string>{kConfigName});
    } else {
      EXPECT_EQ(got.folder, reference.folder);
      EXPECT_EQ(got.log, c.log);
    }
  }
}

/* ---- reading the configuration ---------------------------------------------- */

const std::string kReadConfig =
    "[All]\r\nLog=1\r\nPanelId=7\r\nMouse5=1\r\n[Default]\r\nMaxScanFrequency=3\r\nMouse6=1\r\n"
    ";end of the file\r\n";
/* The same length, with All further down: a reader that took its place in
** the old file for the new one would read the keys of Top. */
const std::string kReplacementConfig =
    "[Top]\r\nLogVMCP=1\r\n[All]\r\nLog=1\r\nPanelId=8\r\nMouse5=1\r\n"
    "[Default]\r\nMaxScanFrequency=4\r\nMouse6=1\r\n";
const std::string kReplacementAfter =
    "[Top]\r\nLogVMCP=1\r\n[All]\r\nLog=1\r\nPanelId=8\r\n[Default]\r\nMaxScanFrequency=4\r\n";

enum class ReadFault { Missing, Directory, EveryReadFails, GoneAfterTheProbe, GoneAfterAll, ReplacedAfterAll };

ReadFault CurrentReadFault;
std::string ReplacementPath;

/* The file goes away (or is replaced) right after the module read the
** probe of section All, or the keys of section All. */
void afterRead(const char* path) {
  if (CurrentReadFault == ReadFault::ReplacedAfterAll) {
    rename(ReplacementPath.c_str(), path);
  } else {
    unlink(path);
  }
}
uint32_t sectionThenFault(const char* section, char* out, uint32_t size, const char* path) {
  uint32_t n = tvx::osPlatform().profileSection(section, out, size, path);
  if (CurrentReadFault == ReadFault::GoneAfterTheProbe && !strcmp(section, "All")) afterRead(path);
  return n;
}
int sectionKeysThenFault(const char* section, const tvx::ProfileKeys* keys, const char* path) {
  int complete = tvx::osPlatform().profileReadSection(section, keys, path);
  if ((CurrentReadFault == ReadFault::GoneAfterAll || CurrentReadFault == ReadFault::ReplacedAfterAll) &&
      !strcmp(section, "All")) {
    afterRead(path);
  }
  return complete;
}

/* A configuration that cannot be read gives the defaults and is never
** created or written; one that is read in part gives what was read (a
** section is read whole or not at all); one replaced between two reads is
** read on from the new file. */
TEST(ConfigurationReadFaults, DefaultsOrWhatWasReadAndNothingWritten) {
  struct Case {
    const char* what;
    ReadFault fault;
    int32_t panelId, maxScan;
    std::vector<std::string> echoes;
    std::vector<std::string> sections;
    const char* fileAfter;   /* nullptr: no file */
  };
  const std::vector<std::string> defaultOnly = {"Default"};
  const std::vector<std::string> both = {"All", "Default"};
  const Case cases[] = {
      {"no file", ReadFault::Missing, -1, -1, {}, defaultOnly, nullptr},
      {"a folder of that name", ReadFault::Directory, -1, -1, {}, defaultOnly, nullptr},
      {"every read fails", ReadFault::EveryReadFails, -1, -1, {}, defaultOnly, kReadConfig.c_str()},
      {"gone after the probe of All", ReadFault::GoneAfterTheProbe, -1, -1, {}, both, nullptr},
      {"gone after All was read", ReadFault::GoneAfterAll, 7, -1, {"CFG: Log=1", "CFG: PanelId=7"},
       both, nullptr},
      {"replaced after All was read", ReadFault::ReplacedAfterAll, 7, 4,
       {"CFG: Log=1", "CFG: PanelId=7", "CFG: MaxScanFrequency=4"}, both, kReplacementAfter.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.cardPresent = false;
    CurrentReadFault = c.fault;
    ReplacementPath = h.dir + "/replacement";
    std::vector<Fault> faults;
    switch (c.fault) {
      case ReadFault::Missing:
        break;
      case ReadFault::Directory:
        ASSERT_EQ(mkdir(h.configPath().c_str(), 0755), 0);
        break;
      case ReadFault::EveryReadFails:
        h.writeConfig(kReadConfig);
        faults.push_back({Call::Pread, kConfigName, 0, -1, Action::Fail, EIO});
        break;
      case ReadFault::ReplacedAfterAll:
        ASSERT_EQ(kReplacementConfig.size(), kReadConfig.size());
        tvxfault::writeFile(ReplacementPath, kReplacementConfig);
        [[fallthrough]];
      default:
        h.writeConfig(kReadConfig);
        h.methods.profileSection = sectionThenFault;
        h.methods.profileReadSection = sectionKeysThenFault;
        tvx::osInstall(&h.methods);
    }
    const uint64_t inode = tvxfault::inodeOf(h.configPath());
    {
      Armed armed(faults);
      h.start();
      h.cycle(3);
      if (!faults.empty()) EXPECT_GT(tvxfault::matched(0), 0);
    }
    EXPECT_EQ(tvx::Frame.initialising, 0);
    EXPECT_EQ(tvx::Cfg.panelId, c.panelId);
    EXPECT_EQ(tvx::Cfg.maxScanFrequency, c.maxScan);
    std::vector<std::string> echoes;
    for (const std::string& line : h.logLines()) {
      if (line.rfind("CFG: ", 0) == 0 && line.find('=') != std::string::npos &&
          line.rfind("CFG: Current aircraft", 0) != 0) {
        echoes.push_back(line);
      }
    }
    EXPECT_EQ(echoes, c.echoes);
    EXPECT_EQ(tvxfault::processedSections(h), c.sections);
    EXPECT_EQ(tvx::Frame.firstSetCounter, 3);   /* the three cycles ran */
    if (c.fault == ReadFault::Directory) {
      EXPECT_TRUE(tvxfault::folderOf(h.configPath()).empty());
      EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{kConfigName, kLogName}));
    } else if (c.fileAfter) {
      EXPECT_EQ(h.readConfig(), c.fileAfter);
      if (c.fault == ReadFault::EveryReadFails) EXPECT_EQ(tvxfault::inodeOf(h.configPath()), inode);
      EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{kConfigName, kLogName}));
    } else {
      EXPECT_EQ(tvxfault::folderOf(h.dir), std::vector<std::string>{kLogName});
    }
  }
}

/* ---- removing the obsolete keys --------------------------------------------------- */

std::string fillerSections() {
  std::string text;
  for (int i = 0; i < 200; i++) {
    text += "[Filler" + std::to_string(i) + "]\r\nKey=" + std::string(80, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  return text;
}

/* Every step of the rewrite that can fail: the file is left exactly as it
** was, no temporary file stays behind, and the module reads on.  Once the
** fault is gone the next initialisation removes the keys. */
TEST(KeyDeletionFaults, FileStaysWholeAndNoTemporaryFileIsLeft) {
  const std::string before = "[All]\r\nLog=1\r\nPanelId=7\r\nMouse5=1\r\n" + fillerSections() +
                             "[Default]\r\nMaxScanFrequency=3\r\nMouseScale=4\r\n[Other]\r\nMouse7=1\r\n";
  const std::string after = "[All]\r\nLog=1\r\nPanelId=7\r\n" + fillerSections() +
                            "[Default]\r\nMaxScanFrequency=3\r\n[Other]\r\nMouse7=1\r\n";
  struct Case {
    const char* what;
    std::vector<Fault> faults;
  };
  const Case cases[] = {
      {"no temporary file can be made", {{Call::Mkostemp, kTempPart, 0, -1, Action::Fail, EMFILE}}},
      {"the first write fails", {{Call::Write, kTempPart, 0, -1, Action::Fail, ENOSPC}}},
      {"a write fails half-way",
       {{Call::Write, kTempPart, 1, 1, Action::Short}, {Call::Write, kTempPart, 2, -1, Action::Fail, ENOSPC}}},
      {"the data cannot be flushed", {{Call::Fsync, kTempPart, 0, -1, Action::Fail, EIO}}},
      {"closing reports an error", {{Call::Close, kTempPart, 0, -1, Action::Fail, EIO}}},
      {"the rename is refused", {{Call::Rename, kTempPart, 0, -1, Action::Fail, EACCES}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.cardPresent = false;
    h.setTitle("Trainer");
    h.writeConfig(before);
    const uint64_t inode = tvxfault::inodeOf(h.configPath());
    {
      Armed armed(c.faults);
      h.start();
      h.cycle(2);
      EXPECT_GT(tvxfault::matched(c.faults.size() - 1), 0);
    }
    EXPECT_EQ(h.readConfig(), before);
    EXPECT_EQ(tvxfault::inodeOf(h.configPath()), inode);
    EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{kConfigName, kLogName}));
    EXPECT_EQ(tvx::Cfg.panelId, 7);
    EXPECT_EQ(tvx::Cfg.maxScanFrequency, 3);
    EXPECT_EQ(tvx::Frame.initialising, 0);

    h.setTitle("Boeing");
    h.cycle();
    EXPECT_EQ(h.readConfig(), after);
    EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{kConfigName, kLogName}));
  }
}

int temporaryFiles(const std::string& dir) {
  int n = 0;
  for (const std::string& name : tvxfault::folderOf(dir)) n += name.rfind(kTempPart, 0) == 0;
  return n;
}

/* A process killed in the middle of a rewrite (here: held at the rename)
** leaves its temporary file.  However often that happened, once a start
** completes the folder holds the configuration and the log only.  This
** fails as long as nothing removes the files of earlier rewrites. */
TEST(KeyDeletionFaults, KilledRewritesLeaveNothingOnceAStartCompletes) {
  const std::string before = "[All]\r\nPanelId=7\r\nMouse5=1\r\n" + fillerSections();
  const std::string after = "[All]\r\nPanelId=7\r\n" + fillerSections();
  TestHost h;
  h.cardPresent = false;
  h.writeConfig(before);
  for (int kill = 1; kill <= 3; kill++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      tvxfault::arm({{Call::Rename, kTempPart, 0, -1, Action::Hang}});
      h.start();
      _exit(0);
    }
    /* The child holds at the rename; its temporary file is there by then. */
    for (int wait = 0; wait < 500 && temporaryFiles(h.dir) < kill; wait++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    tvxtest::removeLivePagesOf(pid);
  }
  EXPECT_EQ(h.readConfig(), before);
  ASSERT_GE(temporaryFiles(h.dir), 1);

  h.start();
  h.cycle();
  EXPECT_EQ(h.readConfig(), after);
  EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{kConfigName, kLogName}));
}

/* ---- durability of the rewrite ---------------------------------------------------- */

/* A journal entry with the six characters mkostemp chose shown as XXXXXX. */
std::string withoutRandomPart(std::string entry) {
  size_t at = entry.find(".tarvex-rewrite.");
  if (at != std::string::npos && entry.size() >= at + 22) entry.replace(at + 16, 6, "XXXXXX");
  return entry;
}

/* The new text must be on the disk before the rename makes it the
** configuration, and the rename on the disk before the module goes on: a
** power cut must leave the old text or the new one.  No kill can show
** that (the system's cache outlives the process), so the calls are
** watched: the temporary file is flushed, then renamed over the file,
** then the folder that holds the file is flushed.  Through a link, that
** is the folder of the file the link leads to. */
TEST(KeyDeletionDurability, FlushedThenRenamedThenTheFolderFlushed) {
  struct Case {
    const char* what;
    bool linked;
  };
  for (const Case& c : {Case{"the configuration", false}, Case{"a link to a file in another folder", true}}) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.cardPresent = false;
    std::string folder = h.dir, file = h.configPath();
    if (c.linked) {
      folder = h.dir + "/configs";
      file = folder + "/cockpit.ini";
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(symlink(file.c_str(), h.configPath().c_str()), 0);
    }
    tvxfault::writeFile(file, "[All]\r\nPanelId=7\r\nMouse5=1\r\n");
    std::vector<std::string> journal;
    {
      Armed watch({{Call::Fsync, h.dir, 0, -1, Action::Observe},
                   {Call::Rename, h.dir, 0, -1, Action::Observe}});
      h.start();
      journal = tvxfault::journal();
    }
    for (std::string& entry : journal) entry = withoutRandomPart(entry);
    const std::string temporary = folder + "/." + file.substr(folder.size() + 1) + ".tarvex-rewrite.XXXXXX";
    EXPECT_EQ(journal, (std::vector<std::string>{"fsync " + temporary, "rename " + temporary, "fsync " + folder}));
    EXPECT_EQ(tvxfault::readFile(file), "[All]\r\nPanelId=7\r\n");
  }
}

/* A flush that fails: of the temporary file, before the rename, and the
** file keeps its old text (the case above among the rewrite's steps); of
** the folder, after the rename, which cannot be undone: the new text
** stands, no temporary file is left, and the module goes on. */
TEST(KeyDeletionDurability, FolderThatCannotBeFlushed) {
  TestHost h;
  h.cardPresent = false;
  h.writeConfig("[All]\r\nPanelId=7\r\nMouse5=1\r\n");
  {
    Armed armed({{Call::Fsync, h.dir, 1, 1, Action::Fail, EIO}});
    h.start();
    h.cycle();
    EXPECT_EQ(tvxfault::journal().size(), 2u);
    EXPECT_EQ(tvxfault::journal().back(), "fsync " + h.dir);
  }
  EXPECT_EQ(h.readConfig(), "[All]\r\nPanelId=7\r\n");
  EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{kConfigName, kLogName}));
  EXPECT_EQ(tvx::Cfg.panelId, 7);
  EXPECT_EQ(tvx::Frame.initialising, 0);
}

/* ---- the EPIC library ------------------------------------------------------------------- */

/* A library that is missing, incomplete or finds no device leaves the
** module running without a card: the install lines say why, no function
** of an incomplete library is ever called, every library loaded is freed
** again, and a changed EPIC setting tries once more. */
TEST(LibraryFaults, ModuleRunsWithoutACard) {
  struct Case {
    std::string what;
    bool library;
    std::string missingExport;
    bool devices;
    int foundLines, incompleteLines, noDeviceLines;
    std::vector<std::string> card;
  };
  std::vector<Case> cases = {
      {"no library", false, "", true, 0, 0, 0, {}},
      {"no device", true, "", false, 2, 0, 2,
       {"OpenDevice 1", "OpenDevice 2", "OpenDevice 3", "OpenDevice 4", "OpenDevice 1"}},
  };
  for (const char* name : {"OpenDevice", "CloseDevice", "SendQP", "SendPH", "GetData", "GetEvent"}) {
    cases.push_back({std::string("no ") + name, true, name, true, 2, 2, 0, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.cardPresent = c.library;
    h.cardMissingExport = c.missingExport;
    if (!c.devices) h.devicePresent[1] = false;
    tvxfault::watchLibraries(h);
    h.writeConfig("[All]\r\nLog=1\r\nSets=NAV\r\n[Boeing]\r\nEPIC=1\r\n");
    h.setTitle("Trainer");
    h.start();
    for (int step = 0; step < 4; step++) {
      if (step == 2) h.setTitle("Boeing");
      tvxfault::setAllVariables(h, step);
      h.cycle();
    }
    h.stop();
    std::vector<std::string> lines = tvxfault::maskedLines(h);
    EXPECT_EQ(tvxfault::countLines(lines, "EPICIO.DLL found: linking to it now ..."), c.foundLines);
    EXPECT_EQ(tvxfault::countLines(lines, "...  but EPICIO not complete with required exports!"), c.incompleteLines);
    EXPECT_EQ(tvxfault::countLines(lines, "...  but no devices found!"), c.noDeviceLines);
    EXPECT_EQ(tvxfault::countLines(lines, "Cannot operate: no EPIC found!"), 2);
    EXPECT_EQ(tvxfault::cardCallTexts(h), c.card);
    EXPECT_EQ(tvxfault::librariesHeld(), 0);
    /* Without a card the values are still encoded and logged. */
    EXPECT_GT(tvxfault::countLines(lines, "T PH"), 0);
    EXPECT_EQ(lines.back(), "********* TARVEX Log file closed *********");
  }
}

/* A card whose send calls block: each call of the host sends until the
** card's time is spent (one message, each taking longer than that), says
** what it put off, and every message the log still names as sent reaches
** the card once and in order; the flight goes on. */
TEST(LibraryFaults, BlockingSendsArePutOffButEveryMessageGoesOutOnce) {
  TestHost h;
  h.writeConfig("[All]\r\nLog=1\r\nSets=ALL\r\n");
  h.sendDelayMs = 600;
  h.start();
  for (int step = 0; step < 4; step++) {
    tvxfault::setAllVariables(h, step);
    const size_t before = h.cardCalls.size();
    h.cycle();
    EXPECT_EQ(h.cardCalls.size() - before, 1u) << "cycle " << step;
  }
  h.stop();
  std::vector<std::string> lines = tvxfault::maskedLines(h);
  EXPECT_EQ(tvxfault::countLines(lines, "T EPIC card slow: sends stopped after 50 ms, "), 5);
  EXPECT_EQ(tvxfault::countLines(lines, "T EPIC output timed out"), 0);
  EXPECT_EQ(tvxfault::compareMessages(h.logLines(), h.cardCalls), "");
  EXPECT_EQ(tvxfault::countLines(lines, "T QP101 = Kill Done"), 1);
}

/* ---- the clock ------------------------------------------------------------------------- */

/* Sends that block while the tick count wraps around 2^32: the card's time
** is spent once its sends took the budget, never before, and the line that
** says so carries the time since the log was created. */
TEST(ClockWrap, BudgetAcrossTheWrap) {
  struct Case {
    uint32_t flushStart;
    uint32_t sendMs;
    bool secondSent;
  };
  constexpr uint32_t kBudget = tvx::kCardBudgetMs;
  const Case cases[] = {
      {0xFFFFFFF0u, kBudget - 1, true}, {0xFFFFFFF0u, kBudget, false},
      {0xFFFFFFFFu, kBudget - 1, true}, {0xFFFFFFFFu, kBudget, false},
      {0u - kBudget + 1, kBudget - 1, true}, {0u - kBudget, kBudget, false},
      {0xFFFFFFFFu, 70000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flushStart) + " + " + std::to_string(c.sendMs));
    TestHost h;
    h.writeConfig("[All]\r\nLog=1\r\n");
    const uint32_t created = 0xFFFF0000u;
    h.clock = created;
    h.start();
    h.clock = c.flushStart;
    h.sendDelayMs = c.sendMs;
    h.cardCalls.clear();
    tvx::openCardBudget();
    tvx::queueQp(5);
    tvx::queueQp(6);
    EXPECT_EQ(tvx::flushOutput(), c.secondSent);
    tvx::closeCardBudget();
    const std::vector<int32_t> sent = c.secondSent ? std::vector<int32_t>{5, 6} : std::vector<int32_t>{5};
    EXPECT_EQ(h.qpsSent(), sent);
    std::vector<std::string> lines = h.logLines();
    const bool reported = tvxfault::afterStamp(lines.back()).rfind("EPIC card slow", 0) == 0;
    EXPECT_EQ(reported, !c.secondSent) << lines.back();
    uint64_t stamp = 0;
    if (reported && tvxfault::stampOf(lines.back(), &stamp)) {
      EXPECT_EQ(stamp, static_cast<uint32_t>(c.flushStart + c.sendMs - created));
    }
  }
}

/* A log created shortly before the tick count wraps keeps counting from
** its creation through the wrap: every line of a cycle carries the time of
** that cycle. */
TEST(ClockWrap, StampsCountOnAcrossTheWrap) {
  TestHost h;
  h.writeConfig("[All]\r\nLog=2\r\nSets=NAV\r\n");
  const uint32_t created = 0xFFFFFFFFu - 95;
  h.clock = created;
  h.start();
  size_t seen = h.logLines().size();
  for (int step = 1; step <= 6; step++) {
    h.clock += 40;
    tvxfault::setAllVariables(h, step);
    h.cycle();
    std::vector<std::string> lines = h.logLines();
    int stamped = 0;
    for (size_t i = seen; i < lines.size(); i++) {
      uint64_t stamp = 0;
      if (!tvxfault::stampOf(lines[i], &stamp)) continue;
      stamped++;
      EXPECT_EQ(stamp, 40u * step) << lines[i];
    }
    EXPECT_GT(stamped, 0);
    seen = lines.size();
  }
}

/* ---- the fault kit itself ---------------------------------------------------- */

/* The stand-ins for the C library's calls pass them on whole: a byte
** written past 4 GB in a file they made is read back from its place.  On a
** 32-bit build with 64-bit file offsets, a stand-in that called the 32-bit
** entries would cut the offset and read another byte. */
TEST(FaultKit, CallsPassOnWithWholeOffsets) {
  TestHost h;
  std::string name = h.dir + "/sparse.XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  ASSERT_GE(fd, 0) << strerror(errno);
  const off_t far = (static_cast<off_t>(1) << 32) + 5;
  const bool written = pwrite(fd, "x", 1, far) == 1;
  const int writeError = errno;
  char got = 0;
  const bool readBack = written && pread(fd, &got, 1, far) == 1;
  close(fd);
  unlink(name.c_str());
  ASSERT_TRUE(written) << strerror(writeError);
  ASSERT_TRUE(readBack);
  EXPECT_EQ(got, 'x');
}

}  // namespace
