/*
** demo_e2e_test.cpp: tarvex-demo as a user runs it.
**
** The built-in flight runs once at full speed with its output in a file
** (no terminal) and the tests look at what it left: the final panel on
** stdout, the module's log, the card's trace and the panel report, which
** a headless Chromium opens; the page's own drawing is read back from its
** DOM and compared with what the card received according to its trace.
** Further runs show the live panel in an 80 x 24 pseudo-terminal, stop a
** flight with Ctrl-C, and refuse a bad scenario.
*/
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/chromium.h"
#include "tests/textkit.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = TVX_BIN_DIR;
using tvxtest::kChromium;
const char* const kClosing = "********* TARVEX Log file closed *********";

using tvxtest::linesOf;
using tvxtest::readAll;

/* The last line holding `part`, or "". */
std::string lineWith(const std::string& text, const std::string& part) {
  std::string found;
  for (const std::string& line : linesOf(text)) {
    if (line.find(part) != std::string::npos) found = line;
  }
  return found;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

fs::path freshDir() {
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 ("tvx-demo-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct DemoRun {
  fs::path dir;
  int status = -1;
  std::string out, err, log, trace;

  fs::path run() const { return dir / "run"; }
  ~DemoRun() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

void runDemo(DemoRun& r, const std::string& args) {
  r.dir = freshDir();
  std::string command = "cd '" + r.dir.string() + "' && '" + kBin + "/tarvex-demo' --dir run " +
                        args + " >out.txt 2>err.txt";
  r.status = exitStatus(std::system(command.c_str()));
  r.out = readAll(r.dir / "out.txt");
  r.err = readAll(r.dir / "err.txt");
  r.log = readAll(r.run() / "TARVEX5.log");
  r.trace = readAll(r.run() / "epic-trace.txt");
}

/* The built-in flight, run once for the tests that read its results. */
class BuiltinFlight : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    flight = new DemoRun;
    runDemo(*flight, "--rate 0");
  }
  static void TearDownTestSuite() {
    delete flight;
    flight = nullptr;
  }
  static DemoRun* flight;
};
DemoRun* BuiltinFlight::flight = nullptr;

TEST_F(BuiltinFlight, WithoutATerminalPrintsTheFinalPanelAsPlainLines) {
  const DemoRun& r = *flight;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find('\033'), std::string::npos);
  for (const std::string& line : linesOf(r.out)) {
    if (line.find(r.dir.string()) == std::string::npos) {
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
  /* What the panel shows when the aircraft is parked again. */
  struct Shown {
    const char* item;
    const char* shows;
  };
  const Shown kShown[] = {
      {" 001 COM_FREQUENCY", " 1910]"},
      {" 002 NAV1_FREQUENCY", " 0990]"},
      {" 005 TRANSPONDER_CODE", " 1200]"},
      {" 010 AIRSPEED", " 0000]"},
      {" 011 VERTICAL_SPEED", " 0000]"},
      {" 037 PLANE_ALTITUDE", " 0400]"},
      {" 047 VOR1_OBI", " 0250]"},
      {"*006 GEAR_POS_NOSE", " on"},
      {"*012 AIRCRAFT_ON_GROUND", " on"},
      {"*096 PARKING_BRAKE_POS", " on"},
      {" 018 AUTOPILOT_ACTIVE", " off"},
      {" 126 GS_INTERCEPT_OK", " off"},
      {" 014 MARKER_BEACON_STATE", " off"},
  };
  for (const Shown& s : kShown) {
    std::string line = lineWith(r.out, s.item);
    EXPECT_NE(line.find(s.shows), std::string::npos) << s.item << " in:\n" << r.out;
  }
  EXPECT_NE(r.out.find(" module: Kill Done\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[" + std::string(40, '#') + "]  1200/1200  parked\n"), std::string::npos);
  for (const char* file : {"panel-report.html", "host-report.txt", "epic-trace.txt"}) {
    EXPECT_TRUE(fs::exists(r.run() / file)) << file;
  }
}

TEST_F(BuiltinFlight, ModuleFliesTheIlsApproachAndClosesItsLog) {
  const DemoRun& r = *flight;
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> log = linesOf(r.log);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), kClosing);
  EXPECT_EQ(countOf(r.log, "Resend button used: Re-sending all!"), 1u);
  /* Both intercept indicators came on during the approach. */
  EXPECT_NE(lineWith(r.log, "QP127 sent").find("GS_INTERCEPT_OK"), std::string::npos);
  EXPECT_NE(lineWith(r.log, "QP129 sent").find("LOC_INTERCEPT_OK"), std::string::npos);
  /* Keys of the aircraft section reached the module. */
  EXPECT_EQ(countOf(r.log, "CFG: FUEL_QUANTITY_LEFT=scale *10\r\n"), 1u);
  EXPECT_EQ(countOf(r.log, "CFG: MACH=0\r\n"), 1u);
  EXPECT_EQ(lineWith(r.log, "MACH val="), "");
}

/* ---- the report in a browser ------------------------------------------- */

using Attributes = std::map<std::string, std::string>;

/* Attributes of every start tag that begins with `head`. */
std::vector<Attributes> tagsStarting(const std::string& dom, const std::string& head) {
  std::vector<Attributes> tags;
  for (size_t at = dom.find(head); at != std::string::npos; at = dom.find(head, at + 1)) {
    std::string tag = dom.substr(at, dom.find('>', at) - at);
    Attributes a;
    for (size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", eq + 2)) {
      size_t nameStart = tag.rfind(' ', eq) + 1;
      size_t valueEnd = tag.find('"', eq + 2);
      a[tag.substr(nameStart, eq - nameStart)] = tag.substr(eq + 2, valueEnd - eq - 2);
    }
    tags.push_back(a);
  }
  return tags;
}

/* The last four data bytes the card received for each PH number. */
std::map<int, std::vector<int>> lastPhBytes(const std::string& trace) {
  std::map<int, std::vector<int>> last;
  for (const std::string& line : linesOf(trace)) {
    std::istringstream in(line);
    std::string call;
    int handle, ph;
    std::vector<int> b(4);
    if (in >> call >> handle >> ph >> b[0] >> b[1] >> b[2] >> b[3] && call == "SendPH") last[ph] = b;
  }
  return last;
}

std::string pair(int b) {
  if (b > 99) return "??";
  return {static_cast<char>('0' + b / 10), static_cast<char>('0' + b % 10)};
}

/* What a display shows for its last bytes: the transponder's octal
** digits one per byte, else two digit pairs (byte 1, byte 0), blank when
** byte 0 is 0xFF, and a sign where the page shows one. */
std::string expectedShown(const std::string& name, const std::vector<int>& b, size_t width) {
  if (name == "TRANSPONDER_CODE") {
    return {static_cast<char>('0' + b[3]), static_cast<char>('0' + b[2]),
            static_cast<char>('0' + b[1]), static_cast<char>('0' + b[0])};
  }
  bool blank = b[0] == 0xFF;
  std::string digits = blank ? "    " : pair(b[1]) + pair(b[0]);
  if (width == 5) digits.insert(digits.begin(), !blank && (b[3] & 0x80) ? '-' : ' ');
  return digits;
}

std::string dumpDom(const fs::path& page, const fs::path& work) {
  std::string dom;
  EXPECT_EQ(tvxtest::chromiumDumpDom(page, work, &dom), 0);
  return dom;
}

TEST_F(BuiltinFlight, ReportInABrowserShowsWhatTheCardShows) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no browser at " << kChromium;
  const DemoRun& r = *flight;
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dom = dumpDom(r.run() / "panel-report.html", r.dir);
  ASSERT_NE(dom.find("data-rendered=\"yes\""), std::string::npos) << dom.substr(0, 2000);

  /* Every PH number the card received is a display showing its last
  ** bytes, as the trace of the card's calls has them. */
  std::map<int, std::vector<int>> bytes = lastPhBytes(r.trace);
  std::vector<Attributes> displays = tagsStarting(dom, "<div class=\"display\"");
  ASSERT_EQ(displays.size(), bytes.size());
  for (const Attributes& d : displays) {
    int ph = std::stoi(d.at("data-ph"));
    ASSERT_TRUE(bytes.count(ph)) << ph;
    const std::string& shown = d.at("data-shown");
    EXPECT_EQ(shown, expectedShown(d.at("data-name"), bytes[ph], shown.size()))
        << "PH " << ph << " " << d.at("data-name");
  }

  /* A display says what its digits are in, from the value's conversion. */
  EXPECT_NE(dom.find("<div class=\"units\">metres, shown in feet</div>"), std::string::npos);

  /* The lamps as the parked aircraft has them. */
  std::map<std::string, Attributes> lamps;
  for (const Attributes& l : tagsStarting(dom, "<div class=\"lamp\"")) lamps[l.at("data-name")] = l;
  const std::pair<const char*, const char*> kLamps[] = {
      {"GEAR_POS_NOSE", "on"},      {"GEAR_POS_LEFT", "on"},     {"GEAR_POS_RIGHT", "on"},
      {"AIRCRAFT_ON_GROUND", "on"}, {"PARKING_BRAKE_POS", "on"}, {"AUTOPILOT_ACTIVE", "off"},
      {"GS_INTERCEPT_OK", "off"},   {"LOC_INTERCEPT_OK", "off"}, {"STALL_WARNING", "off"},
      {"MARKER_BEACON_STATE", "off"},
  };
  for (const auto& [name, state] : kLamps) {
    ASSERT_TRUE(lamps.count(name)) << name;
    EXPECT_EQ(lamps[name].at("data-shown"), state) << name;
    EXPECT_EQ(lamps[name].at("data-lit"), std::string(state) == "on" ? "yes" : "no") << name;
  }

  /* Plots with a point per cycle (less the cycles a display was blank),
  ** ending where the flight ends. */
  std::map<std::string, Attributes> plots;
  for (const Attributes& p : tagsStarting(dom, "<svg class=\"plot\"")) plots[p.at("data-ph")] = p;
  EXPECT_EQ(plots.size(), 6u);
  for (const auto& [ph, p] : plots) EXPECT_GE(std::stoi(p.at("data-points")), 1000) << ph;
  const std::pair<const char*, const char*> kLast[] = {
      {"037", "400"}, {"010", "0"}, {"012", "340"}, {"011", "0"}};
  for (const auto& [ph, last] : kLast) {
    ASSERT_TRUE(plots.count(ph)) << ph;
    EXPECT_EQ(plots[ph].at("data-last"), last) << ph;
  }

  /* The lamps' history: the gear down, in transit, up, in transit, down;
  ** the autopilot on once from the climb to minimums; the intercept
  ** indicators lit on the ILS approach. */
  std::map<std::string, Attributes> rows;
  for (const Attributes& r : tagsStarting(dom, "<g class=\"lamp-row\"")) rows[r.at("data-name")] = r;
  struct History {
    const char* lamp;
    int bars;
    int firstLitFrom, firstLitTo;
  };
  const History kHistory[] = {
      {"GEAR_POS_LEFT", 4, 0, 1},
      {"AUTOPILOT_ACTIVE", 1, 195, 205},
      {"LOC_INTERCEPT_OK", 1, 780, 1062},
      {"GS_INTERCEPT_OK", 1, 780, 1062},
  };
  for (const History& h : kHistory) {
    ASSERT_TRUE(rows.count(h.lamp)) << h.lamp;
    EXPECT_EQ(std::stoi(rows[h.lamp].at("data-bars")), h.bars) << h.lamp;
    int first = std::stoi(rows[h.lamp].at("data-first-lit"));
    EXPECT_GE(first, h.firstLitFrom) << h.lamp;
    EXPECT_LE(first, h.firstLitTo) << h.lamp;
  }
}

/* ---- the live panel, Ctrl-C, bad input ----------------------------------- */

/* Output of the demo in a pseudo-terminal of 80 x 24. */
std::string runInTerminal(const fs::path& dir) {
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    std::string program = kBin + "/tarvex-demo";
    execl(program.c_str(), program.c_str(), "--dir", "run", "--rate", "2000", (char*)nullptr);
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break; /* EIO once the child has gone */
    out.append(buf, static_cast<size_t>(n));
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  close(master);
  EXPECT_EQ(exitStatus(raw), 0) << out;
  return out;
}

/* The text without the escape sequences (ESC [ digits letter). */
std::string withoutControls(const std::string& text, std::vector<int>& cursorUps) {
  std::string plain;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\033') {
      plain += text[i];
      continue;
    }
    size_t end = text.find_first_not_of("[0123456789;", i + 1);
    if (end == std::string::npos) break;
    if (text[end] == 'A') cursorUps.push_back(std::atoi(text.c_str() + i + 2));
    i = end;
  }
  return plain;
}

TEST(DemoLive, PanelRedrawsInPlaceWithinAnEightyByTwentyFourTerminal) {
  fs::path dir = freshDir();
  std::string out = runInTerminal(dir);
  std::vector<int> ups;
  std::string plain = withoutControls(out, ups);
  EXPECT_GT(ups.size(), 5u) << "the panel was not redrawn";
  for (int up : ups) EXPECT_LE(up, 23) << "moved above the top of the screen";
  for (const std::string& line : linesOf(plain)) {
    if (line.find(dir.string()) == std::string::npos) {
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
  EXPECT_NE(lineWith(plain, " 001 COM_FREQUENCY").find(" 1910]"), std::string::npos) << plain;
  EXPECT_NE(plain.find("1200/1200  parked"), std::string::npos);
  fs::remove_all(dir);
}

TEST(DemoLive, CtrlCStopsTheModuleAndClosesItsLog) {
  fs::path dir = freshDir();
  fs::path run = dir / "run";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen("out.txt", "w", stdout)) _exit(126);
    std::string program = kBin + "/tarvex-demo";
    execl(program.c_str(), program.c_str(), "--dir", "run", "--realtime", (char*)nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  /* Wait until the module runs its cycles, then press Ctrl-C. */
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readAll(run / "TARVEX5.log").find("Initialisation Done") == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGINT);
  int raw = 0;
  waitpid(pid, &raw, 0);
  EXPECT_EQ(exitStatus(raw), 130);

  std::vector<std::string> log = linesOf(readAll(run / "TARVEX5.log"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back(), kClosing);
  EXPECT_NE(log[log.size() - 2].find("QP101 = Kill Done"), std::string::npos);
  std::vector<std::string> trace = linesOf(readAll(run / "epic-trace.txt"));
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "CloseDevice 17");
  std::string out = readAll(dir / "out.txt");
  EXPECT_NE(out.find("Stopped after "), std::string::npos) << out;
  EXPECT_EQ(out.find("1200/1200"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(run / "panel-report.html"));
  fs::remove_all(dir);
}

TEST(DemoLive, BadScenarioIsRefusedWithItsLineBeforeAnythingRuns) {
  DemoRun r;
  r.dir = freshDir();
  std::ofstream(r.dir / "s.txt") << "start\nfly away\n";
  std::string command = "cd '" + r.dir.string() + "' && '" + kBin +
                        "/tarvex-demo' --dir run s.txt >out.txt 2>err.txt";
  EXPECT_EQ(exitStatus(std::system(command.c_str())), 2);
  EXPECT_EQ(readAll(r.dir / "err.txt"), "tarvex-demo: s.txt:2: unknown command 'fly': fly away\n");
  EXPECT_FALSE(fs::exists(r.run()));
  /* A folder given for the scenario is no empty scenario. */
  fs::create_directory(r.dir / "flights");
  command = "cd '" + r.dir.string() + "' && '" + kBin + "/tarvex-demo' --dir run flights >out.txt 2>err.txt";
  EXPECT_EQ(exitStatus(std::system(command.c_str())), 2);
  EXPECT_NE(readAll(r.dir / "err.txt").find("cannot read flights"), std::string::npos);
  EXPECT_FALSE(fs::exists(r.run()));
}

}  // namespace
