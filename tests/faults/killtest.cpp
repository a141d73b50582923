/*
** killtest.cpp: a process killed while it removes obsolete keys leaves the
** configuration file whole.
**
** At every initialisation the module removes MouseScale and Mouse1 to
** Mouse63 from each section it processes, one rewrite of the file for the
** keys of a section.
** A simulator can die at any moment, so each rewrite must replace the file
** at once: whenever the process is killed, the file is the text before one
** of those deletions or after it, complete, and never a mixture or a
** fragment.
**
** The test starts the module in a child process (fork) on a configuration
** of some hundred kilobytes, kills it with SIGKILL after a random delay,
** and compares the file with every state the deletions pass through.  Once
** all keys are gone the file is put back, and the next child starts over.
** The random delays come from a fixed seed, so a run is repeatable; they
** spread over the time one complete initialisation takes.
**
** Temporary files that killed children leave behind must not pile up: the
** folder of a module that crashed again and again must not fill up.
**
** The files lie in a RAM-backed folder where the system has one: a kill
** tests what the process leaves, which the medium does not change, and
** the forced writes of every rewrite would otherwise take most of the run.
*/
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/faults/faultkit.h"
#include "tests/livepages.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

/* The configuration as lines; the obsolete key lines carry the place of
** their deletion in the order the module deletes them (-1: kept). */
struct Plan {
  std::vector<std::string> lines;
  std::vector<int> deletion;
  int deletions = 0;
};

std::string stateAfter(const Plan& plan, int deleted) {
  std::string text;
  for (size_t i = 0; i < plan.lines.size(); i++) {
    if (plan.deletion[i] < 0 || plan.deletion[i] >= deleted) text += plan.lines[i];
  }
  return text;
}

void addLine(Plan& plan, const std::string& line, int deletion = -1) {
  plan.lines.push_back(line + "\r\n");
  plan.deletion.push_back(deletion);
}

std::string mouseKey(int n) { return n == 0 ? "MouseScale" : "Mouse" + std::to_string(n); }

/* Add the obsolete keys numbered in `keys` (0 = MouseScale) to a section,
** in the file order given, between ordinary keys.  The module deletes the
** keys of a section in one rewrite, the place given. */
void addMouseKeys(Plan& plan, const std::vector<int>& keys, int place) {
  for (int n : keys) {
    addLine(plan, mouseKey(n) + "=" + std::to_string(n * 7 % 13), place);
    addLine(plan, "Note" + std::to_string(n) + "=kept");
  }
  plan.deletions++;
}

/* Some 200 KB: an All section with three obsolete keys, 1500 sections of
** other aircraft (obsolete keys there stay), and the aircraft's section in
** the middle with all 64 in shuffled order. */
Plan largeConfiguration() {
  Plan plan;
  std::mt19937 random(1234);
  addLine(plan, "[All]");
  addLine(plan, "Log=0");
  addMouseKeys(plan, {10, 0, 3}, 0);
  std::vector<int> all(64);
  for (int i = 0; i < 64; i++) all[i] = i;
  std::shuffle(all.begin(), all.end(), random);
  for (int s = 0; s < 1500; s++) {
    if (s == 750) {
      addLine(plan, "[Trainer]");
      addLine(plan, "PanelId=7");
      addMouseKeys(plan, all, 1);
    }
    addLine(plan, "[Panel" + std::to_string(s) + "]");
    addLine(plan, "Sets=NAV,FUEL " + std::string(60, static_cast<char>('a' + s % 26)));
    addLine(plan, "Mouse" + std::to_string(1 + s % 63) + "=1");
    addLine(plan, "AIRSPEED=scale 100,0,400 ; " + std::to_string(s * 31));
  }
  return plan;
}

/* The temporary files of the rewrites: ".TARVEX5.cfg.tarvex-rewrite."
** and six characters. */
std::vector<std::string> strayTemporaryFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& name : tvxfault::folderOf(dir)) {
    if (name.rfind(".TARVEX5.cfg.tarvex-rewrite.", 0) == 0) out.push_back(name);
  }
  return out;
}

/* The module's folder for this test, RAM-backed where possible. */
std::string KillFolder;

uint32_t moduleInKillFolder(char* out, uint32_t size) {
  std::string path = KillFolder + "/TARVEX5.so";
  if (path.size() + 1 > size) return 0;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

struct RamFolder {
  RamFolder() {
    char shm[] = "/dev/shm/tarvex-kill-XXXXXX";
    char tmp[] = "/tmp/tarvex-kill-XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    path = made ? made : "";
  }
  ~RamFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

/* A child that starts the module (which reads the configuration and
** deletes the keys) and ends; killed after delayUs unless that is negative.
** False when no child could be made. */
bool runChild(TestHost& h, long delayUs) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    h.start();
    _exit(0);
  }
  if (delayUs >= 0) {
    struct timespec pause = {static_cast<time_t>(delayUs / 1000000), (delayUs % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
  }
  int status = 0;
  const bool ended = waitpid(pid, &status, 0) == pid;
  tvxtest::removeLivePagesOf(pid);
  return ended;
}

/* What the kills left. */
struct KillRun {
  std::string setupProblem;
  int kills = 0;
  int intermediate = 0;             /* kills that met the deletions under way */
  std::vector<std::string> broken;  /* files that were no state of the deletions */
  int mostStrays = 0;               /* temporary files in the folder at once */
  long wholeUs = 0;
};

/* At least kLeastKills kills, and as many more as it takes for
** kLeastIntermediate of them to meet the deletions under way: the delays
** are drawn from the length of one whole run, and on a busy machine that
** length varies from run to run, so a fixed number of kills may meet too
** few. */
constexpr int kLeastKills = 300;
constexpr int kLeastIntermediate = 75;
constexpr int kMostKills = 3000;

KillRun killAtRandom() {
  KillRun run;
  const Plan plan = largeConfiguration();
  std::map<size_t, int> stateBySize;   /* each deletion makes the file shorter */
  std::vector<std::string> states;
  for (int k = 0; k <= plan.deletions; k++) {
    states.push_back(stateAfter(plan, k));
    stateBySize[states.back().size()] = k;
  }
  if (plan.deletions != 2 || stateBySize.size() != states.size() || states[0].size() < 200000) {
    run.setupProblem = "the configuration is not the one planned";
    return run;
  }
  RamFolder folder;
  if (folder.path.empty()) {
    run.setupProblem = "no folder";
    return run;
  }
  KillFolder = folder.path;
  const std::string config = folder.path + "/TARVEX5.cfg";
  TestHost h;
  h.cardPresent = false;
  h.methods.moduleFileName = moduleInKillFolder;
  tvx::osInstall(&h.methods);
  h.setTitle("Trainer 172");
  tvxfault::writeFile(config, states[0]);

  /* One whole run: it must end with every key gone; its length sets the
  ** range of the random delays. */
  auto begun = std::chrono::steady_clock::now();
  bool whole = runChild(h, -1);
  run.wholeUs = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count());
  if (!whole || tvxfault::readFile(config) != states.back() || !strayTemporaryFiles(folder.path).empty()) {
    run.setupProblem = "a run that is not killed does not end with every key gone";
    return run;
  }
  tvxfault::writeFile(config, states[0]);

  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> delay(0, run.wholeUs);
  for (run.kills = 0;
       run.kills < kMostKills && (run.kills < kLeastKills || run.intermediate < kLeastIntermediate);
       run.kills++) {
    if (!runChild(h, delay(random))) {
      run.setupProblem = "no child process";
      return run;
    }
    const std::string now = tvxfault::readFile(config);
    auto found = stateBySize.find(now.size());
    if (found == stateBySize.end() || states[found->second] != now) {
      run.broken.push_back("kill " + std::to_string(run.kills) + ": " + std::to_string(now.size()) + " bytes");
      tvxfault::writeFile(config, states[0]);
    } else {
      const int k = found->second;
      if (k > 0 && k < plan.deletions) run.intermediate++;
      if (k == plan.deletions) tvxfault::writeFile(config, states[0]);
    }
    run.mostStrays = std::max(run.mostStrays, static_cast<int>(strayTemporaryFiles(folder.path).size()));
  }
  return run;
}

/* One test, as the kills take a while: the file checks, then the pile of
** temporary files.  A rewrite killed between making its temporary file and
** the rename leaves that file behind; a module that crashes again and again
** must not fill its folder with them, so at most the one of the last
** rewrite may be there.  That check fails as long as nothing removes the
** files of earlier rewrites. */
TEST(KillDuringKeyDeletion, FileIsAlwaysOneOfTheStatesWhole) {
  const KillRun run = killAtRandom();
  ASSERT_EQ(run.setupProblem, "");
  EXPECT_EQ(run.broken, std::vector<std::string>{});
  /* The kills must have met the deletions under way, not only before or
  ** after them. */
  EXPECT_GE(run.intermediate, kLeastIntermediate)
      << run.kills << " kills; one whole run takes " << run.wholeUs << " us";
  EXPECT_LE(run.mostStrays, 1) << "temporary files beside the configuration after " << run.kills
                               << " kills: killed rewrites pile them up";
}

}  // namespace
