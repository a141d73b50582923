/*
** The module's frame and configuration reading as a host sees them: the
** log it writes (banner, configuration lines, separators, milestones,
** closing line), the section it chooses for an aircraft, the obsolete
** keys it removes from the file, and a new initialisation when the
** aircraft title changes.  Driven through the three exports only.
*/
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace indep {
namespace {

const char *const kBanner = "********* TARVEX5 Module, Version 4.941 (19DEC10) by Tolvaine *********";
const char *const kClosing = "********* TARVEX Log file closed *********";
const std::string kSeparator(48, '*');

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

/* The configuration of the log test: every scalar key in both sections,
** some of them with values that must not be echoed. */
std::string scalarConfig(int log) {
  return "[All]\n"
         "EPIC = all \n"
         "Log=" + std::to_string(log) + "\n"
         "PanelId=0\n"
         "MaxScanFrequency=3\n"
         "LocInterceptZone=80\n"
         "GsInterceptZone=0,300\n"
         "Sets=NONE\n"
         "\n"
         "[Trainer]\n"
         "AxisReads=joystick\n"
         "LogVMCP=0\n"
         "VMCP=1\n"
         "LogButtons=0\n"
         "PanelId=7\n"
         "NavInterceptRadial=5,7\n"
         "NavInterceptCourse=-2\n";
}

/* Log=0 and Log=1 write the same frame and configuration lines; Log=1
** adds the QP 103, 102 and 101 milestone lines. */
TEST(IndependentFrameLog, WholeLogAtLogLevelsZeroAndOne) {
  for (int level : {0, 1}) {
    SCOPED_TRACE("Log=" + std::to_string(level));
    RunOptions options;
    options.title = "Trainer 172";
    ModuleRun run = runModule(scalarConfig(level), [](Session &s) {
      s.start();
      s.mark("started");
      s.cycle(10);
      s.mark("ten");
      s.cycle();
      s.mark("eleven");
      s.stop();
    }, options);
    ASSERT_TRUE(run.exitedCleanly());
    std::vector<std::string> milestone103, milestone102, milestone101;
    if (level) {
      milestone103 = {"@ QP103 = Initialisation Done"};
      milestone102 = {"@ QP102 = First set of values sent"};
      milestone101 = {"@ QP101 = Kill Done"};
    }
    std::vector<std::string> start = join({
        {kBanner, "", "CFG: Current aircraft = \"Trainer 172\"",
         "CFG: Reading " + run.dir + "/TARVEX5.cfg", kSeparator, "CFG: Processing section [All]",
         "CFG: EPIC=all", "CFG: Log=" + std::to_string(level), "CFG: MaxScanFrequency=3",
         "CFG: LocInterceptZone=80", "CFG: Sets=NONE ", kSeparator,
         "CFG: Processing section [Trainer]", "CFG: AxisReads=joystick", "CFG: LogVMCP=0",
         "CFG: VMCP=1", "CFG: LogButtons=0", "CFG: PanelId=7", "CFG: NavInterceptRadial=5,7",
         "EPICIO.DLL found: linking to it now ...", "EPIC device USB0 Opened",
         "@ QP100 = Install Done", kSeparator},
        milestone103});
    EXPECT_EQ(run.logLines("", "started"), start);
    EXPECT_EQ(run.logLines("started", "ten"), std::vector<std::string>{});
    EXPECT_EQ(run.logLines("ten", "eleven"), milestone102);
    EXPECT_EQ(run.logLines("eleven", ""), join({milestone101, {kClosing}}));
    EXPECT_EQ(run.log.substr(run.log.size() - 2), "\r\n");
  }
}

/* The milestones reach the card whatever the log level. */
TEST(IndependentFrameLog, MilestonesAndClosingOfTheCard) {
  ModuleRun run = runModule("[All]\nSets=NONE\n", [](Session &s) {
    s.start();
    s.mark("started");
    s.cycle(11);
    s.mark("cycled");
    s.stop();
  });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.messages(101, "", "started"), (std::vector<std::string>{"QP 100", "QP 103"}));
  EXPECT_EQ(run.messages(101, "started", "cycled"), std::vector<std::string>{"QP 102"});
  EXPECT_EQ(run.messages(101, "cycled", ""), std::vector<std::string>{"QP 101"});
  std::vector<std::string> closing = run.traceLines("cycled", "");
  ASSERT_EQ(closing.size(), 52u);
  EXPECT_EQ(closing.front(), "QP 101 101");
  for (size_t i = 1; i <= 50; i++) EXPECT_EQ(closing[i], "GETDATA 101");
  EXPECT_EQ(closing.back(), "CLOSE 101");
}

/* After the stop the log is closed for good: a further cycle writes
** nothing. */
TEST(IndependentFrameLog, NothingWrittenAfterStop) {
  ModuleRun run = runModule("[All]\nLog=1\nSets=NONE\n", [](Session &s) {
    s.start();
    s.cycle();
    s.stop();
    s.mark("stopped");
    s.cycle(3);
  });
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.logLines("stopped", ""), std::vector<std::string>{});
  EXPECT_EQ(run.messages(101, "stopped", ""), std::vector<std::string>{});
}

/* Which section is processed after "All" for a title. */
TEST(IndependentConfigSections, SectionChosenForTheTitle) {
  struct Case {
    const char *title;
    const char *sections;
    std::vector<std::string> processed;
  };
  const Case cases[] = {
      {"Trainer 172-800 Sport", "[172]\nLog=0\n[172-800]\nLog=0\n[Trainer]\nLog=0\n", {"172-800"}},
      {"Trainer 172-800 Sport", "[Sport]\nLog=0\n[172-8]\nLog=0\n", {"Sport"}},
      {"Trainer 172-800 Sport", "[172-8]\nLog=0\n[Sport]\nLog=0\n", {"172-8"}},
      {"Trainer 172", "[trainer]\nLog=0\n[Default]\nLog=0\n", {"Default"}},
      {"my default plane", "[default]\nLog=0\n", {"Default"}},
      {"Trainer 172", "[All]\nLog=0\n[Default]\nLog=0\n", {"All", "Default"}},
      {"Trainer 172", "[All]\n[Trainer]\nLog=0\n", {"Trainer"}},
      {"ALL WEATHER", "[ALL]\nLog=0\n", {"All", "Default"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.title) + " / " + c.sections);
    RunOptions options;
    options.title = c.title;
    ModuleRun run = runModule(c.sections, [](Session &s) { s.start(); }, options);
    ASSERT_TRUE(run.exitedCleanly());
    std::vector<std::string> processed;
    const std::string prefix = "CFG: Processing section [";
    for (const std::string &l : run.logLines())
      if (l.rfind(prefix, 0) == 0) processed.push_back(l.substr(prefix.size(), l.size() - prefix.size() - 1));
    EXPECT_EQ(processed, c.processed);
  }
}

/* The obsolete mouse keys go from the sections processed, and only from
** those; every other byte of the file stays. */
TEST(IndependentConfigSections, ObsoleteMouseKeysRemovedFromProcessedSections) {
  const std::string head = "; cockpit\n[All]\nLog=0\n";
  const std::string removedAll = "MouseScale=3\n";
  const std::string middle = "Sets=TR1\n\n[Trainer]\nEPIC=1\n";
  const std::string removedTrainer = "Mouse12=4\n";
  const std::string tail = "Mouse64=2\n[Other]\nMouse12=1\nMouseScale=2\n";
  RunOptions options;
  options.title = "Trainer";
  ModuleRun run = runModule(head + removedAll + middle + removedTrainer + tail, [](Session &s) { s.start(); },
                      options);
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.cfgAfter, head + middle + tail);
}

/* A new title runs a new initialisation (configuration read again, QP 103,
** variables registered again, everything resent) but no new install; a
** title differing only in letter case runs none. */
TEST(IndependentFrameLog, TitleChangeInitialisesAgain) {
  RunOptions options;
  options.title = "Trainer 172";
  ModuleRun run = runModule("[All]\nSets=TR1\n[Trainer]\nLog=1\n[737]\nLog=0\nEPIC=all\n", [](Session &s) {
    s.start();
    s.cycle();
    s.mark("first");
    s.title("TRAINER 172");
    s.cycle();
    s.mark("case");
    s.title("Boeing 737-800");
    s.cycle();
    s.mark("changed");
  }, options);
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.logLines("first", "case"), std::vector<std::string>{});
  EXPECT_EQ(run.traceLines("first", "case").size(), 0u);

  std::vector<std::string> again = {"",
                                    "CFG: Current aircraft = \"Boeing 737-800\"",
                                    "CFG: Reading " + run.dir + "/TARVEX5.cfg",
                                    kSeparator,
                                    "CFG: Processing section [All]",
                                    "CFG: Sets=TR1 ",
                                    kSeparator,
                                    "CFG: Processing section [737]",
                                    "CFG: EPIC=all",
                                    "CFG: Log=0",
                                    kSeparator};
  EXPECT_EQ(run.logLines("case", "changed"), again);

  size_t firstRegistrations = run.calls("REG", "", "first").size();
  EXPECT_GT(firstRegistrations, 0u);
  EXPECT_EQ(run.calls("REG", "case", "changed").size(), firstRegistrations);
  EXPECT_EQ(run.calls("OPEN", "case", "changed").size(), 0u);
  std::vector<std::string> initial = run.messages(101, "", "first");
  std::vector<std::string> changed = run.messages(101, "case", "changed");
  ASSERT_GE(initial.size(), 2u);
  EXPECT_EQ(initial[0], "QP 100");
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed[0], "QP 103");
  /* The full resend after the new initialisation sends what the first
  ** one sent, values being unchanged. */
  EXPECT_EQ(std::vector<std::string>(changed.begin() + 1, changed.end()),
            std::vector<std::string>(initial.begin() + 2, initial.end()));
}

} // namespace
} // namespace indep
