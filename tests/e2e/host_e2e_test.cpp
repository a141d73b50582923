/*
** host_e2e_test.cpp: the real module in the emulated host.
**
** Each test runs the tarvex-host program on a small scenario in a fresh
** folder, as a user would, and checks what the run left: the module's log,
** the card's trace, the host's report, the exit status and the messages.
** The module is met only through its three exports, inside the host.
*/
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBin = TVX_BIN_DIR;
const char* const kBanner =
    "********* TARVEX5 Module, Version 4.941 (19DEC10) by Tolvaine *********";
const char* const kClosing = "********* TARVEX Log file closed *********";
const char* const kSeparator = "************************************************";

/* A pipe at a file's name would hold the reader: only regular files are
** read. */
std::string readAll(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return "";
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/* A line that begins with the 9-column time stamp and its space. */
bool isStamped(const std::string& line) {
  if (line.size() < 10 || line[9] != ' ' || line[8] == ' ') return false;
  return line.find_first_not_of(" 0123456789") >= 9;
}

/* The log's lines with each time stamp shown as "T". */
std::vector<std::string> maskedLogLines(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    lines.push_back(isStamped(line) ? "T " + line.substr(10) : line);
    start = end + 2;
  }
  return lines;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

/* One run of the host program in a folder of its own. */
struct HostRun {
  fs::path dir;
  int status = -1;
  std::string out, err, log, trace, config;
  std::vector<std::string> logLines;  /* time stamps shown as "T" */
  std::string maskedLog;              /* the same lines, each ending in CR LF */

  ~HostRun() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

/* The host runs under a watchdog: a run that hangs (on a pipe, say) is
** killed and fails with the status of the kill.  prepare, when given, lays
** things in the run folder before the host starts. */
void runHost(HostRun& run, const std::string* scenario, const std::string& args = "",
             const std::function<void(const fs::path&)>& prepare = nullptr) {
  static std::atomic<int> counter{0};
  run.dir = fs::temp_directory_path() /
            ("tvx-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(run.dir);
  if (prepare) {
    fs::create_directories(run.dir / "run");
    prepare(run.dir / "run");
  }
  std::string command = "cd '" + run.dir.string() + "' && timeout -s KILL 120 '" + kBin +
                        "/tarvex-host' " + args;
  if (scenario) {
    std::ofstream(run.dir / "s.txt", std::ios::binary) << *scenario;
    command += " --dir run s.txt";
  }
  command += " >out.txt 2>err.txt";
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  fs::path folder = run.dir / (scenario ? "run" : "tarvex-run");
  run.out = readAll(run.dir / "out.txt");
  run.err = readAll(run.dir / "err.txt");
  run.log = readAll(folder / "TARVEX5.log");
  run.trace = readAll(folder / "epic-trace.txt");
  run.config = readAll(folder / "TARVEX5.cfg");
  run.logLines = maskedLogLines(run.log);
  for (const std::string& line : run.logLines) run.maskedLog += line + "\r\n";
}

TEST(HostEndToEnd, LogHoldsTheFrameAndConfigurationLinesAndNothingAfterStop) {
  const std::string scenario =
      "title Trainer\n"
      "config [All]\n"
      "config EPIC=1\n"
      "config [Trainer]\n"
      "config PanelId=0\n"
      "start\n"
      "stop\n"
      "cycle 2\n";
  HostRun run;
  runHost(run, &scenario);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      kBanner,
      "",
      "CFG: Current aircraft = \"Trainer\"",
      "CFG: Reading " + (run.dir / "run" / "TARVEX5.cfg").string(),
      kSeparator,
      "CFG: Processing section [All]",
      "CFG: EPIC=1",
      kSeparator,
      "CFG: Processing section [Trainer]",
      "EPICIO.DLL found: linking to it now ...",
      "EPIC device USB0 Opened",
      "T QP100 = Install Done",
      kSeparator,
      kClosing,
  };
  EXPECT_EQ(run.logLines, expected) << run.log;
  EXPECT_EQ(run.log.substr(run.log.size() - 2), "\r\n");

  /* The milestones reach the card, and nothing is sent after the stop. */
  size_t open = run.trace.find("OpenDevice 1 -> 17");
  size_t qp100 = run.trace.find("SendQP 17 100");
  size_t qp103 = run.trace.find("SendQP 17 103");
  size_t qp101 = run.trace.find("SendQP 17 101");
  EXPECT_LT(open, qp100);
  EXPECT_LT(qp100, qp103);
  EXPECT_LT(qp103, qp101);
  EXPECT_EQ(run.trace.find("OpenDevice 2"), std::string::npos);
  EXPECT_NE(run.out.find("QP received (3):\n    100 103 101\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("TarvexStart 1, TarvexChainYY 2, TarvexStop 1\n"), std::string::npos);
}

enum class In { Log, Report, Trace, Errors };

struct Expect {
  In in;
  std::string text;
  size_t count; /* how often it appears; 0: never */
};

struct Case {
  const char* name;
  std::string scenario;
  std::vector<Expect> expect;
};

const std::string& textOf(const HostRun& run, In in) {
  switch (in) {
    case In::Log: return run.maskedLog;
    case In::Report: return run.out;
    case In::Trace: return run.trace;
    default: return run.err;
  }
}

/* Small flights, each showing one road through the module to the host's
** world or the card. */
const Case kCases[] = {
    {"BcdFrequenciesReachTheCardAndABadOneIsNotSent",
     "simint COM_FREQUENCY 0x23A5\n"
     "simint NAV1_FREQUENCY 0x1050\n"
     "start\n"
     "cycle\n",
     {{In::Report, "  002  32 0A 1A 04  01050  [1050]\n", 1},
      {In::Report, "  001  ", 0}}},
    {"TwoDevicesBothReceiveEveryMessage",
     "epic device 2 on\nstart\n",
     {{In::Log, "EPIC device USB0 Opened\r\nEPIC device USB1 Opened\r\n", 1},
      {In::Trace, "SendQP 17 100", 1},
      {In::Trace, "SendQP 18 100", 1},
      {In::Trace, "SendQP 18 101", 1}}},
    {"EpicSettingOpensOnlyThatDevice",
     "epic device 2 on\nconfig [All]\nconfig EPIC=2\nstart\n",
     {{In::Log, "EPIC device USB1 Opened", 1},
      {In::Log, "USB0", 0},
      {In::Trace, "OpenDevice 1", 0}}},
    {"EpicZeroFindsNoDevice",
     "config [All]\nconfig EPIC=0\nstart\n",
     {{In::Log, "...  but no devices found!\r\nCannot operate: no EPIC found!\r\n", 1},
      {In::Trace, "SendQP", 0}}},
    {"CardWithoutAnExportIsRefused",
     "epic library no-GetEvent\nstart\n",
     {{In::Log,
       "EPICIO.DLL found: linking to it now ...\r\n"
       "...  but EPICIO not complete with required exports!\r\n"
       "Cannot operate: no EPIC found!\r\n", 1},
      {In::Report, "  card      EPICIO-no-GetEvent.so\n", 1},
      {In::Trace, "OpenDevice", 0}}},
    {"NoCardLibraryAtAll",
     "epic library none\nstart\ncycle\n",
     {{In::Log, "Cannot operate: no EPIC found!", 1},
      {In::Log, "EPICIO.DLL found", 0},
      {In::Report, "  card      none loaded\n", 1}}},
    {"ResendButtonFiresOnPress",
     "config [All]\nconfig Log=1\nconfig RESEND=5\n"
     "start\ncycle 2\nbutton 0 5 down\ncycle\nbutton 0 5 up\ncycle\n",
     {{In::Log, "T Resend button used: Re-sending all!", 1},
      {In::Log, "QP103 = Initialisation Done", 1}}},
    {"FailedButtonCheckHidesThePress",
     "config [All]\nconfig Log=1\nconfig RESEND=5\n"
     "buttoncheck 0\nstart\ncycle 2\nbutton 0 5 down\ncycle 2\n",
     {{In::Log, "Resend button used", 0},
      {In::Report, "ExButtonCheck 4\n", 1}}},
    {"MovedAxisSendsItsEvent",
     "config [All]\nconfig Log=1\nconfig FLAPS_SET=Y0\n"
     "axis 0 Y 100\nstart\ncycle 2\naxis 0 Y 200\ncycle 2\n",
     {{In::Report, "event 0x100A2 FLAPS_SET value 200\n", 1},
      {In::Report, "value 100\n", 0},
      {In::Log, "T Joy 0 Axis Y: FLAPS_SET = 0000 -> 00C8\r\n", 1}}},
    {"UnconnectedJoystickIsLoggedOnce",
     "config [All]\nconfig Log=1\nconfig FLAPS_SET=Y1\nstart\ncycle 5\n",
     {{In::Log, "T Joy 1 for DisAxes got error 165!\r\n", 1}}},
    {"AxisActionWritesThePrimaryArea",
     "config [All]\nconfig Log=1\nconfig MCP_ALT_VAR=1,1\n"
     "offset 0500 1\naxis 1 X 35000\nstart\ncycle 3\n",
     {{In::Report, "540A: 00 00 -> 5E 01\n", 1},
      {In::Log, "T AxisAction 'MCP_ALT_VAR' actioned: J1,0, was=FFFFFFFF, now=015E\r\n", 1}}},
    {"HostWriteOfAFloat",
     "config [All]\nconfig KOVREL_WRITE_1=X0,F2,3BC0\n"
     "axis 0 X 0\nstart\ncycle 2\naxis 0 X 5\ncycle\n",
     {{In::Report, "write 3BC0, 4 bytes: 00 00 40 40\n", 1}}},
    {"EpicEventDrivesAHatEvent",
     "config [All]\nconfig HEADING_BUG_SET=P5\n"
     "start\ncycle\nepic event 1 0xA3 0x05 45\ncycle 2\n",
     {{In::Report, "event 0x101FA HEADING_BUG_SET value 4500\n", 1}}},
    {"TitleChangeInitialisesAgain",
     "title A\nconfig [All]\nconfig Log=1\nstart\ncycle 2\ntitle B\ncycle\ntitle b\ncycle\n",
     {{In::Log, "CFG: Current aircraft = \"A\"", 1},
      {In::Log, "CFG: Current aircraft = \"B\"", 1},
      {In::Log, "QP103 = Initialisation Done", 2},
      {In::Log, "Install Done", 1}}},
    {"DisplaysShowTheDigitsByTheirFormat",
     "simint TRANSPONDER_CODE 0x1200\n"
     "start\n"
     "cycle\n",
     {{In::Report, "  005  00 00 02 01  00258  [1200]\n", 1}}},
    {"GateWordHoldsTheCycles",
     "offset 3364 1\nstart\ncycle 5\n",
     {{In::Report, "TarvexChainYY 5,", 1},
      {In::Report, ", refresh 0\n", 1}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostCases : public ::testing::TestWithParam<Case> {};

TEST_P(HostCases, RunShowsIt) {
  const Case& c = GetParam();
  HostRun run;
  runHost(run, &c.scenario);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.logLines.empty() ? "" : run.logLines.front(), kBanner);
  for (const Expect& e : c.expect) {
    EXPECT_EQ(countOf(textOf(run, e.in), e.text), e.count)
        << "'" << e.text << "' in:\n" << textOf(run, e.in);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostEndToEnd, DemoFlightRunsWithoutArguments) {
  HostRun run;
  runHost(run, nullptr);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.logLines.empty());
  EXPECT_EQ(run.logLines.front(), kBanner);
  EXPECT_EQ(run.logLines.back(), kClosing);
  EXPECT_EQ(countOf(run.log, "CFG: Log=1\r\n"), 1u);
  EXPECT_EQ(countOf(run.log, "Resend button used: Re-sending all!"), 1u);
  EXPECT_NE(run.out.find("event 0x100A2 FLAPS_SET value 16384\n"), std::string::npos);
  EXPECT_NE(run.out.find("  001  0A 13 76 07  01910  [1910]\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.trace.rfind("OpenDevice 1 -> 17", 0), 0u) << run.trace;
}

/* The simulator writes a station's identity into the buffer that held the
** last one: the address in the value bytes stays the same, and the bytes
** after a shorter text's terminator are left from the longer one.  Each
** text must still reach the card within one read period of the record
** (30 cycles apart, so due once in any 31), with nothing of the old text
** behind its end; with MaxScanFrequency at its default every record is
** read in every cycle. */
TEST(HostEndToEnd, IdentityTextsWrittenInPlaceReachTheCard) {
  struct Text {
    const char* text;
    const char* bytes;   /* PH 62's data bytes as the card gets them */
  };
  const Text kTexts[] = {
      {"", "255 0 0 0"},          /* no characters: blank digits */
      {"A", "65 32 32 32"},
      {"AB", "65 66 32 32"},
      {"ABC", "65 66 67 32"},
      {"ABCD", "65 66 67 68"},
      {"ABCDE", "65 66 67 68"},
  };
  const std::string kLong = "simtext VOR1_IDENTITY WXYZWXYZ\n";
  const std::string kLongBytes = "SendPH 17 62 87 88 89 90\n";
  for (const char* maxScan : {"", "config MaxScanFrequency=1000\n"}) {
    SCOPED_TRACE(maxScan);
    std::string scenario = "config [All]\nconfig Sets=NAV\n" + std::string(maxScan) + kLong +
                           "start\ncycle 31\n";
    std::string expected = kLongBytes;
    for (const Text& t : kTexts) {
      scenario += std::string("simtext VOR1_IDENTITY ") + t.text + "\ncycle 31\n" + kLong +
                  "cycle 31\n";
      expected += "SendPH 17 62 " + std::string(t.bytes) + "\n" + kLongBytes;
    }
    HostRun run;
    runHost(run, &scenario);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string sent;
    std::istringstream trace(run.trace);
    for (std::string line; std::getline(trace, line);) {
      if (line.rfind("SendPH 17 62 ", 0) == 0) sent += line + "\n";
    }
    EXPECT_EQ(sent, expected);
  }
}

TEST(HostEndToEnd, ConfigFileStartsTheConfigurationAndScenarioLinesFollow) {
  HostRun run;
  const std::string scenario = "config EPIC=0\nstart\n";
  std::string cfg = (fs::temp_directory_path() / ("tvx-e2e-cfg-" + std::to_string(getpid())))
                        .string();
  std::ofstream(cfg, std::ios::binary) << "[All]\nLog=1";
  runHost(run, &scenario, "--config '" + cfg + "'");
  fs::remove(cfg);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.config, "[All]\nLog=1\nEPIC=0\n");
  EXPECT_EQ(countOf(run.log, "CFG: EPIC=0\r\n"), 1u) << run.log;
}

/* A named pipe at the configuration's or the log's name must not hold the
** simulator: the run comes to its end (the watchdog would kill it
** otherwise), the card gets its messages, a pipe in place of the
** configuration counts as none and the log says so, and the pipe stays. */
TEST(HostEndToEnd, PipeAtTheConfigurationOrTheLogHoldsNothingUp) {
  struct PipeCase {
    const char* what;
    std::string name;
    std::string scenario;
    std::string args;
    std::vector<Expect> expect;
  };
  const std::string flight = "title Trainer\nstart\ncycle 3\nstop\n";
  const PipeCase cases[] = {
      {"the configuration", "TARVEX5.cfg", flight, "--keep-config",
       {{In::Log, "CFG: The configuration is not a regular file and is not read\r\n", 1},
        {In::Log, "CFG: Processing section [Default]\r\n", 1},
        {In::Log, "T QP100 = Install Done\r\n", 1}}},
      {"the log", "TARVEX5.log",
       "config [All]\nconfig Log=1\nconfig PanelId=7\nconfig Mouse5=1\n" + flight, "", {}},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.what);
    HostRun run;
    runHost(run, &c.scenario, c.args,
            [&](const fs::path& folder) { ASSERT_EQ(mkfifo((folder / c.name).c_str(), 0644), 0); });
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* call : {"SendQP 17 100\n", "SendQP 17 103\n", "SendQP 17 101\n"}) {
      EXPECT_EQ(countOf(run.trace, call), 1u) << call << " in:\n" << run.trace;
    }
    EXPECT_GT(countOf(run.trace, "SendPH 17 "), 0u);
    for (const Expect& e : c.expect) {
      EXPECT_EQ(countOf(textOf(run, e.in), e.text), e.count) << "'" << e.text << "' in:\n" << textOf(run, e.in);
    }
    /* Without a log the configuration is still read and rewritten. */
    if (c.name == "TARVEX5.log") {
      EXPECT_EQ(run.config, "[All]\nLog=1\nPanelId=7\n");
    }
    struct stat st;
    ASSERT_EQ(lstat((run.dir / "run" / c.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

/* A configuration reached through a link is read, its obsolete key is
** deleted from the file the link leads to, and the link stays. */
TEST(HostEndToEnd, ConfigurationThroughALink) {
  HostRun run;
  const std::string scenario = "title Trainer\nstart\ncycle\n";
  fs::path cockpit;
  runHost(run, &scenario, "--keep-config", [&](const fs::path& folder) {
    cockpit = folder.parent_path() / "cockpit.ini";
    std::ofstream(cockpit, std::ios::binary) << "[All]\nLog=1\nMouse5=1\nEPIC=1\n";
    fs::create_symlink("../cockpit.ini", folder / "TARVEX5.cfg");
  });
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(countOf(run.log, "CFG: EPIC=1\r\nCFG: Log=1\r\n"), 1u) << run.log;
  EXPECT_EQ(readAll(cockpit), "[All]\nLog=1\nEPIC=1\n");
  EXPECT_TRUE(fs::is_symlink(run.dir / "run" / "TARVEX5.cfg"));
  EXPECT_EQ(fs::read_symlink(run.dir / "run" / "TARVEX5.cfg").string(), "../cockpit.ini");
}

/* --keep-config leaves the configuration's name to whatever is there: a
** run that would write it is refused before anything is written. */
TEST(HostEndToEnd, KeptConfigurationIsNeverWritten) {
  struct {
    const char* scenario;
    const char* args;
    const char* err;
  } cases[] = {
      {"start\nconfig Log=1\n", "--keep-config",
       "tarvex-host: s.txt:2: --keep-config: no config lines: config Log=1\n"},
      {"start\n", "--keep-config --config x.cfg",
       "tarvex-host: --keep-config and --config exclude each other\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    HostRun run;
    const std::string scenario = c.scenario;
    runHost(run, &scenario, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(run.dir / "run" / "TARVEX5.cfg"));
  }
}

TEST(HostEndToEnd, BadScenarioIsRefusedBeforeAnythingRuns) {
  HostRun run;
  const std::string scenario = "start\nfly away\n";
  runHost(run, &scenario);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tarvex-host: s.txt:2: unknown command 'fly': fly away\n");
  EXPECT_FALSE(fs::exists(run.dir / "run"));
  /* A folder given for the scenario is no empty scenario. */
  HostRun folder;
  runHost(folder, nullptr, "--dir run .");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "tarvex-host: cannot read . (not a readable file)\n");
}

TEST(HostEndToEnd, MissingModuleIsAClearError) {
  HostRun run;
  const std::string scenario = "start\n";
  runHost(run, &scenario, "--module nowhere.so");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarvex-host: no module at nowhere.so\n");
}

}  // namespace
