/*
** module_test.cpp: the module's lifecycle driven through its entry points:
** the log lines of start and stop, re-initialisation on an aircraft change,
** the cycle gates, the file paths and what happens when a file cannot be
** had.
**
** Most tests run without an EPIC library (cardPresent = false), so that
** the log holds the frame's and the configuration's lines only.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/log.h"
#include "catalog/catalog.h"
#include "config/settings.h"
#include "frame/module.h"
#include "host/layout.h"
#include "tests/testkit.h"

extern "C" void TarvexStart(void* hostBlock);
extern "C" void TarvexChainYY(void);
extern "C" void TarvexStop(void);

namespace {

using tvxtest::TestHost;

const char kBanner[] =
    "********* TARVEX5 Module, Version 4.941 (19DEC10) by Tolvaine *********";
const char kClosing[] = "********* TARVEX Log file closed *********";
const std::string kSeparator(48, '*');

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

std::vector<std::string> maskedLines(const TestHost& h) {
  return splitLines(tvxtest::maskStamps(h.log()));
}

int countMasked(const TestHost& h, const std::string& line) {
  std::vector<std::string> lines = maskedLines(h);
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int countLinesStartingWith(const TestHost& h, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : h.logLines()) n += l.rfind(prefix, 0) == 0;
  return n;
}

/* A host without the EPIC library, with the given title and file. */
void prepare(TestHost& h, const std::string& title, const std::string& cfg) {
  h.cardPresent = false;
  h.setTitle(title);
  h.writeConfig(cfg);
}

/* Start and stop through the exports write exactly these lines; Log
** decides only about the QP milestones 103 and 101. */
TEST(Lifecycle, StartAndStopWriteTheFrameLines) {
  for (int level : {0, 1}) {
    TestHost h;
    prepare(h, "Trainer 172", "[Default]\r\nLog=" + std::to_string(level) + "\r\n");
    h.clock = 7000;
    TarvexStart(h.block);
    h.clock = 7012;
    TarvexStop();
    std::vector<std::string> expected = {
        kBanner,
        "",
        "CFG: Current aircraft = \"Trainer 172\"",
        "CFG: Reading " + h.configPath(),
        kSeparator,
        "CFG: Processing section [Default]",
        "CFG: Log=" + std::to_string(level),
        "Cannot operate: no EPIC found!",
        kSeparator,
    };
    if (level) {
      expected.push_back("        0 QP103 = Initialisation Done");
      expected.push_back("       12 QP101 = Kill Done");
    }
    expected.push_back(kClosing);
    EXPECT_EQ(h.logLines(), expected) << "Log=" << level;
  }
}

/* After stop the log stays closed whatever the host calls; a further start
** still reads the configuration afresh. */
TEST(Lifecycle, NothingIsWrittenAfterStop) {
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=1\r\n");
  TarvexStart(h.block);
  TarvexStop();
  const std::string closed = h.log();

  h.writeConfig("[Default]\r\nLog=3\r\nPanelId=7\r\n");
  TarvexChainYY();
  TarvexStop();
  h.setTitle("Boeing 747");
  TarvexChainYY();
  TarvexStart(h.block);
  TarvexChainYY();
  TarvexStop();
  EXPECT_EQ(h.log(), closed);
  EXPECT_EQ(tvx::Cfg.log, 3);
  EXPECT_EQ(tvx::Cfg.panelId, 7);
  EXPECT_STREQ(tvx::Frame.aircraft, "Boeing 747");
}

/* Stop ends the log and the card link, not the host's cycles: a cycle the
** host still calls runs as usual (the full resend that stop asked for, the
** axis events), it only has no card and no log left to reach. */
TEST(Lifecycle, CyclesAfterStopStillRun) {
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=1\r\nADF_CARD_SET=X0\r\n");
  h.joyResult[0] = 0;
  h.joy[0].dwXpos = 1000;
  h.start();
  h.cycle(2);
  ASSERT_EQ(tvx::Frame.resendAll, 0);
  TarvexStop();
  const std::string closed = h.log();
  EXPECT_EQ(tvx::Frame.resendAll, 1);

  h.joy[0].dwXpos = 2000;
  TarvexChainYY();
  EXPECT_EQ(tvx::Frame.resendAll, 0);
  EXPECT_EQ(tvx::Frame.firstSetCounter, 1);
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.events.back().second, 2000);
  EXPECT_EQ(h.log(), closed);
}

/* A stop before any start closes nothing that was open: the first start
** still creates the log. */
TEST(Lifecycle, StopBeforeStartLeavesTheLogToTheFirstStart) {
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=1\r\n");
  TarvexStop();
  EXPECT_FALSE(std::filesystem::exists(h.logPath()));
  TarvexStart(h.block);
  std::vector<std::string> lines = h.logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), kBanner);
  EXPECT_EQ(countMasked(h, "T QP103 = Initialisation Done"), 1);
}

TEST(Lifecycle, CycleBeforeStartDoesNothing) {
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=1\r\n");
  TarvexChainYY();
  EXPECT_EQ(tvx::Frame.initialising, -1);
  EXPECT_EQ(tvx::Frame.firstStart, 1);
  EXPECT_FALSE(std::filesystem::exists(h.logPath()));
}

/* Letter case alone is no aircraft change; a real change re-reads the
** configuration without a new banner or a new install. */
TEST(Lifecycle, TitleChangeReinitialises) {
  TestHost h;
  prepare(h, "Trainer 172", "[Trainer]\r\nLog=1\r\n[Boeing]\r\nPanelId=9\r\n");
  h.setOffsetWord(tvx::kOffsetCycleGate, 1);   /* no cycles: only the initialisations */
  h.start();
  EXPECT_EQ(tvx::Cfg.log, 1);

  h.setTitle("TRAINER 172");
  h.cycle(3);
  EXPECT_EQ(countLinesStartingWith(h, "CFG: Current aircraft"), 1);
  EXPECT_STREQ(tvx::Frame.aircraft, "Trainer 172");

  const size_t before = maskedLines(h).size();
  h.setTitle("Boeing 747");
  h.cycle();
  std::vector<std::string> lines = maskedLines(h);
  std::vector<std::string> added(lines.begin() + before, lines.end());
  EXPECT_EQ(added, (std::vector<std::string>{
                       "",
                       "CFG: Current aircraft = \"Boeing 747\"",
                       "CFG: Reading " + h.configPath(),
                       kSeparator,
                       "CFG: Processing section [Boeing]",
                       "CFG: PanelId=9",
                       kSeparator,
                   }));
  EXPECT_EQ(tvx::Cfg.log, 0);   /* reset: the new section does not set it */
  EXPECT_EQ(tvx::Cfg.panelId, 9);
  EXPECT_EQ(tvx::Frame.initialising, 0);
  EXPECT_EQ(countLinesStartingWith(h, "Cannot operate"), 1);
}

/* A host title without a NUL in reach is cut at 255 characters, and the
** cut title is what later cycles compare with. */
TEST(Lifecycle, TitleWithoutNulIsCut) {
  TestHost h;
  prepare(h, std::string(300, 'A'), "");
  h.setOffsetWord(tvx::kOffsetCycleGate, 1);
  h.start();
  EXPECT_EQ(std::string(tvx::Frame.aircraft), std::string(255, 'A'));
  h.cycle(2);
  EXPECT_EQ(countLinesStartingWith(h, "CFG: Current aircraft"), 1);
  EXPECT_EQ(h.logLines()[2], "CFG: Current aircraft = \"" + std::string(255, 'A') + "\"");
}

/* The gate word holds the cycle back but not the re-initialisation; once
** open, a title change and the cycle run in the same call.  A cycle is seen
** by its end: the full resend is done and the first-set count started. */
TEST(Lifecycle, GateWordHoldsCyclesBack) {
  TestHost h;
  prepare(h, "Trainer 172", "");
  h.setOffsetWord(tvx::kOffsetCycleGate, 0x0100);
  h.start();
  h.cycle(2);
  EXPECT_EQ(tvx::Frame.resendAll, 1);
  EXPECT_EQ(tvx::Frame.firstSetCounter, 0);

  h.setTitle("Boeing 747");
  h.cycle();
  EXPECT_EQ(countLinesStartingWith(h, "CFG: Current aircraft"), 2);
  EXPECT_EQ(tvx::Frame.resendAll, 1);

  h.setOffsetWord(tvx::kOffsetCycleGate, 0);
  h.setTitle("Trainer 172");
  h.cycle();
  EXPECT_EQ(countLinesStartingWith(h, "CFG: Current aircraft"), 3);
  EXPECT_EQ(tvx::Frame.resendAll, 0);
  EXPECT_EQ(tvx::Frame.firstSetCounter, 1);
}

/* With a card the install sends QP 100 and logs it whatever the Log level;
** a re-initialisation with the same EPIC setting sends QP 103 only. */
TEST(Lifecycle, InstallOnceUnlessTheSettingChanges) {
  TestHost h;
  h.setTitle("Trainer 172");
  h.writeConfig("[Default]\r\nLog=0\r\n");
  h.setOffsetWord(tvx::kOffsetCycleGate, 1);
  h.start();
  EXPECT_EQ(h.qpsSent(), (std::vector<int32_t>{100, 103}));
  EXPECT_EQ(countMasked(h, "T QP100 = Install Done"), 1);
  EXPECT_EQ(maskedLines(h).back(), kSeparator);   /* no QP103 line at Log 0 */

  h.setTitle("Boeing 747");
  h.cycle();
  EXPECT_EQ(h.qpsSent(), (std::vector<int32_t>{100, 103, 103}));
  EXPECT_EQ(countMasked(h, "T QP100 = Install Done"), 1);
  h.stop();
  EXPECT_EQ(h.qpsSent().back(), 101);
}

/* The devices are closed and opened again only when the EPIC setting
** changed since the last install, also across a stop and a further start;
** the install's lines reach the log only while it is open. */
TEST(Lifecycle, DevicesReopenOnlyWhenTheEpicSettingChanges) {
  TestHost h;
  h.devicePresent[3] = true;
  h.setOffsetWord(tvx::kOffsetCycleGate, 1);   /* initialisations only */
  h.writeConfig(
      "[Alpha]\r\nEPIC=1\r\n[Beta]\r\nEPIC=2\r\n[Gamma]\r\nLog=0\r\n"
      "[Echo]\r\nEPIC=3\r\n");
  struct Step {
    const char* what;   /* "start", "stop" or the title to change to */
    std::vector<std::string> calls;
    int installDone;    /* "Install Done" lines in the whole log so far */
    int noEpic;         /* "Cannot operate" lines so far */
  };
  const Step steps[] = {
      {"start", {"Open 1", "QP 101 100", "QP 101 103"}, 1, 0},
      {"Beta", {"Close 101", "Open 2"}, 1, 1},
      {"Gamma", {}, 1, 1},                  /* EPIC stays 2: no new install */
      {"Alpha", {"Open 1", "QP 101 100", "QP 101 103"}, 2, 1},
      {"stop", {"QP 101 101", "Close 101"}, 2, 1},
      {"start", {}, 2, 1},                  /* title Alpha again: EPIC unchanged */
      {"Echo", {"Open 3", "QP 103 100", "QP 103 103"}, 2, 1},   /* log closed */
  };
  h.setTitle("Alpha");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    h.cardCalls.clear();
    std::string what = step.what;
    if (what == "start") {
      h.start();
    } else if (what == "stop") {
      h.stop();
    } else {
      h.setTitle(what);
      h.cycle();
    }
    std::vector<std::string> calls;
    for (const tvxtest::CardCall& c : h.cardCalls) {
      if (c.fn == "OpenDevice") calls.push_back("Open " + std::to_string(c.args[0]));
      if (c.fn == "CloseDevice") calls.push_back("Close " + std::to_string(c.args[0]));
      if (c.fn == "SendQP") {
        calls.push_back("QP " + std::to_string(c.args[0]) + " " + std::to_string(c.args[1]));
      }
    }
    EXPECT_EQ(calls, step.calls);
    EXPECT_EQ(countMasked(h, "T QP100 = Install Done"), step.installDone);
    EXPECT_EQ(countMasked(h, "Cannot operate: no EPIC found!"), step.noEpic);
  }
}

TEST(Paths, BuiltFromTheModuleName) {
  struct Case {
    std::string module;
    std::string log;
    std::string cfg;
  };
  const std::string fits(251, 'n');     /* + ".log" and its NUL: 256 */
  const std::string tooLong(252, 'n');
  const Case cases[] = {
      {"/opt/fs/TARVEX5.so", "/opt/fs/TARVEX5.log", "/opt/fs/TARVEX5.cfg"},
      {"C:\\FS\\Modules\\TARVEX5.DLL", "C:\\FS\\Modules\\TARVEX5.log",
       "C:\\FS\\Modules\\TARVEX5.cfg"},
      {"/opt/fs/TARVEX5", "/opt/fs/TARVEX5.log", "/opt/fs/TARVEX5.cfg"},
      {"/opt/fs.d/TARVEX5", "/opt/fs.log", "/opt/fs.cfg"},   /* last "." of the path */
      {fits, fits + ".log", fits + ".cfg"},
      {fits + ".DLL", fits + ".log", fits + ".cfg"},
      {tooLong, "", ""},
      {tooLong + ".so", "", ""},
  };
  for (const Case& c : cases) {
    TestHost h;
    std::strcpy(tvx::Frame.logPath, "stale.log");
    std::strcpy(tvx::Frame.configPath, "stale.cfg");
    tvx::buildPaths(c.module.c_str());
    EXPECT_EQ(tvx::Frame.logPath, c.log) << c.module;
    EXPECT_EQ(tvx::Frame.configPath, c.cfg) << c.module;
  }
}

/* ---- module file name and log file that cannot be had --------------- */

uint32_t longModuleName(char* out, uint32_t size) {
  std::string name = TestHost::current->dir + "/";
  name.resize(255, 'n');   /* no "." to cut at: 255 + ".log" cannot fit */
  if (name.size() + 1 > size) return 0;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return static_cast<uint32_t>(name.size());
}
uint32_t unreadableModuleName(char*, uint32_t) { return 0; }
uint32_t relativeModuleName(char* out, uint32_t size) {
  const char name[] = "TARVEX5.so";
  if (sizeof name > size) return 0;
  std::memcpy(out, name, sizeof name);
  return sizeof name - 1;
}
tvx::OsFile noFile(const char*) { return nullptr; }

/* No paths: no log and no configuration, yet the module runs. */
TEST(Paths, NoModuleNameMeansNoFiles) {
  for (auto moduleName : {longModuleName, unreadableModuleName, relativeModuleName}) {
    TestHost h;
    h.cardPresent = false;
    h.writeConfig("[Default]\r\nLog=1\r\nPanelId=4\r\n");
    h.methods.moduleFileName = moduleName;
    tvx::osInstall(&h.methods);
    h.start();
    h.cycle(2);
    h.stop();
    EXPECT_STREQ(tvx::Frame.logPath, "");
    EXPECT_STREQ(tvx::Frame.configPath, "");
    EXPECT_EQ(tvx::Cfg.log, 0);
    EXPECT_EQ(tvx::Cfg.panelId, -1);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(h.dir)) {
      files += e.path().filename() != "TARVEX5.cfg";
    }
    EXPECT_EQ(files, 0);
    EXPECT_EQ(h.readConfig(), "[Default]\r\nLog=1\r\nPanelId=4\r\n");
  }
}

/* The configuration is still read, and may set Log again, but no line is
** written anywhere. */
TEST(Paths, LogThatCannotBeCreated) {
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=2\r\n");
  h.methods.fileCreate = noFile;
  tvx::osInstall(&h.methods);
  h.start();
  h.cycle(3);
  h.stop();
  EXPECT_FALSE(tvx::logIsOpen());
  EXPECT_EQ(tvx::Cfg.log, 2);
  EXPECT_STREQ(tvx::Frame.logPath, (h.dir + "/TARVEX5.log").c_str());
  EXPECT_FALSE(std::filesystem::exists(h.logPath()));
}

}  // namespace

namespace {

void* noPage(uint32_t, uint32_t* pid) {
  *pid = 1;
  return nullptr;
}

struct PageRun {
  std::string log;
  std::vector<tvxtest::CardCall> card;
};

/* A short flight with a value that changes, with the OS's own page or with
** none to be had. */
PageRun flyWithPage(bool pageFails) {
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=2\r\n");
  h.cardPresent = true;
  if (pageFails) h.methods.pageMake = noPage;
  tvx::osInstall(&h.methods);
  for (uint32_t token = 1; token <= tvx::kLastSimToken; token++) h.setSim(token, token * 1.5);
  h.start();
  h.cycle(3);
  for (uint32_t token = 1; token <= tvx::kLastSimToken; token += 7) h.setSim(token, token * 2.5);
  h.cycle(3);
  h.stop();
  /* The folder differs from run to run: the log names it once. */
  std::string log = h.log();
  size_t folder = log.find(h.dir);
  if (folder != std::string::npos) log.erase(folder, h.dir.size());
  return {log, h.cardCalls};
}

}  // namespace

/* Without its page the module says so once in the log and otherwise does
** exactly what it does with one. */
TEST(LivePage, ModuleRunsWithoutIt) {
  const PageRun with = flyWithPage(false);
  const PageRun without = flyWithPage(true);
  const std::string line = "Live page: cannot be made, the module runs without it\r\n";
  EXPECT_EQ(with.log.find("Live page"), std::string::npos);
  size_t at = without.log.find(line);
  ASSERT_NE(at, std::string::npos) << without.log;
  EXPECT_EQ(without.log.find("Live page", at + 1), std::string::npos);
  EXPECT_EQ(std::string(without.log).erase(at, line.size()), with.log);
  ASSERT_EQ(without.card.size(), with.card.size());
  for (size_t i = 0; i < with.card.size(); i++) {
    EXPECT_EQ(without.card[i].fn, with.card[i].fn);
    EXPECT_EQ(without.card[i].args, with.card[i].args);
  }
}

/* A page of this process id that is there already (left by a process that
** ended without stopping) is someone else's: it stays as it is, the module
** takes the next name, logs nothing about it and removes only its own. */
TEST(LivePage, NameTakenAlreadyStays) {
  const std::string stale = "/dev/shm/tarvex-live-" + std::to_string(getpid());
  const std::string own = stale + ".1";
  const std::string content = "not a page of ours";
  {
    std::FILE* f = std::fopen(stale.c_str(), "wbx");
    ASSERT_NE(f, nullptr) << stale;
    std::fputs(content.c_str(), f);
    std::fclose(f);
  }
  TestHost h;
  prepare(h, "Trainer 172", "[Default]\r\nLog=1\r\n");
  h.start();
  h.cycle(2);
  EXPECT_TRUE(std::filesystem::exists(own));
  h.stop();
  EXPECT_EQ(h.log().find("Live page"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(own));
  std::ifstream in(stale);
  std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(left, content);
  std::filesystem::remove(stale);
}
