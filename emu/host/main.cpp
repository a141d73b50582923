/*
** main.cpp: tarvex-host, the emulated host program.
**
** It plays what a simulator and its host module do to the Tarvex module:
** the host library (KOVREL4) and the joystick library (WINMM) are linked
** into the program, so they are in the process before the module; the
** emulated EPIC card is loaded next, by its full path; then the module is
** loaded by path, its three entry points are found by name, and a scenario
** drives it.
**
** The module reads its configuration and writes its log beside itself, so
** the host works in a run folder (--dir, default ./tarvex-run): it copies
** the module there, writes TARVEX5.cfg there (unless told to leave what is
** there), and the module leaves TARVEX5.log there; the card's trace goes to
** epic-trace.txt in the same folder.  Nothing beside the original module is
** touched.
*/
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "emu/host/builtin.h"
#include "emu/host/files.h"
#include "emu/host/loader.h"
#include "emu/host/names.h"
#include "emu/host/report.h"
#include "emu/host/scenario.h"
#include "tools/options.h"

namespace fs = std::filesystem;

namespace tvxhost {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kTraceFileName = "epic-trace.txt";
const char* const kDefaultFolder = "tarvex-run";

const char* const kUsage =
    "usage: tarvex-host [options] [SCENARIO]\n"
    "\n"
    "Runs the Tarvex module in an emulated simulator host and tells what it\n"
    "did.  With no SCENARIO the built-in demo flight runs with its built-in\n"
    "configuration.\n"
    "\n"
    "  --dir DIR        run folder: the module is copied there and reads\n"
    "                   DIR/TARVEX5.cfg, writes DIR/TARVEX5.log; the card\n"
    "                   traces to DIR/epic-trace.txt (default ./tarvex-run)\n"
    "  --module FILE    the module to run (default: beside this program)\n"
    "  --config FILE    the configuration to start from (default: the\n"
    "                   built-in one for the built-in scenario, else empty);\n"
    "                   the scenario's config lines are appended to it\n"
    "  --keep-config    leave DIR/TARVEX5.cfg as it is, whatever it is (a\n"
    "                   file, a link, a pipe, nothing); the scenario may\n"
    "                   then hold no config lines\n"
    "  --print-log      print the module's log after the report\n"
    "  --print-builtin  print the built-in scenario and configuration\n"
    "  --timing         after the report, how long the module held the host\n"
    "                   at each initialisation (start and aircraft changes)\n"
    "  --realtime       20 cycles a second, as a simulator calls the module\n"
    "  --help           this text\n";

struct Options {
  std::string folder = kDefaultFolder;
  std::string module;
  std::string config;
  std::string scenario;
  bool keepConfig = false;
  bool printLog = false;
  bool printBuiltin = false;
  bool timing = false;
  bool realtime = false;
  bool help = false;
};

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  using tvxtools::flagOption;
  using tvxtools::valueOption;
  tvxtools::CommandLine line;
  line.emptyValueIsMissing = true;
  line.options = {valueOption("--dir", &o.folder),
                  valueOption("--module", &o.module),
                  valueOption("--config", &o.config),
                  flagOption("--keep-config", nullptr, &o.keepConfig),
                  flagOption("--print-log", nullptr, &o.printLog),
                  flagOption("--print-builtin", nullptr, &o.printBuiltin),
                  flagOption("--timing", nullptr, &o.timing),
                  flagOption("--realtime", nullptr, &o.realtime),
                  flagOption("--help", "-h", &o.help)};
  line.operand = tvxtools::soleOperand(&o.scenario, "only one scenario can run at a time");
  error = tvxtools::parseCommandLine(tvxtools::argumentsOf(argc, argv), line);
  return error.empty();
}

/* The module cuts its own full path at the last "." and appends the
** extension; the host works the paths out the same way. */
std::string besideModule(const std::string& modulePath, const char* extension) {
  size_t dot = modulePath.find_last_of('.');
  return modulePath.substr(0, dot) + extension;
}

/* Everything a run needs on disk and in the process. */
struct Run {
  Options options;
  Scenario scenario;
  std::string folder;
  std::string modulePath;
  std::string cardFile;
  Library card = nullptr;
  Library module = nullptr;
  RunSetup setup;
  RunResult result;
  std::string error;
  std::chrono::steady_clock::time_point paceStart;

  /* --realtime: cycle n ends no earlier than n twentieths of a second
  ** after the run began, so a late cycle is caught up, not carried on. */
  static bool pace(void* context, uint32_t cycles) {
    const Run& run = *static_cast<const Run*>(context);
    std::this_thread::sleep_until(run.paceStart + std::chrono::milliseconds(50) * cycles);
    return true;
  }

  ~Run() {
    unloadLibrary(module);
    unloadLibrary(card);
  }

  bool fail(const std::string& what) {
    error = what;
    return false;
  }

  bool loadScenario() {
    if (options.scenario.empty()) {
      return parseScenario(kBuiltinScenario, "built-in scenario", tokenIdOf, scenario, error);
    }
    std::string text;
    if (!readFile(options.scenario, text)) {
      return fail("cannot read " + options.scenario + " (not a readable file)");
    }
    return parseScenario(text, options.scenario, tokenIdOf, scenario, error);
  }

  /* What is left at the configuration's name is the module's to meet as
  ** it is: the host neither writes it nor appends to it (a pipe there
  ** would hold the host itself). */
  bool keepsConfigAsItIs() {
    if (!options.config.empty()) return fail("--keep-config and --config exclude each other");
    for (const Step& s : scenario.steps) {
      if (s.op == Op::Config) return fail(lineMessage(scenario, s.line, "--keep-config: no config lines"));
    }
    return true;
  }

  bool configText(std::string& text) {
    if (!options.config.empty()) {
      if (!readFile(options.config, text)) {
        return fail("cannot read " + options.config + " (not a readable file)");
      }
    } else if (options.scenario.empty()) {
      text = kBuiltinConfig;
    }
    /* The scenario's lines are appended: they must start a line. */
    if (!text.empty() && text.back() != '\n') text += "\n";
    return true;
  }

  /* Copy the module into the folder, replacing an older copy by rename so
  ** that a process still running the old one is not disturbed. */
  bool placeModule() {
    std::string source = options.module.empty()
                             ? (fs::path(programFolder()) / kModuleFileName).string()
                             : options.module;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return fail("no module at " + source);
    fs::path target = fs::path(folder) / fs::path(source).filename();
    modulePath = target.string();
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return true;
    fs::path temporary = target;
    temporary += ".copying";
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, target, ec);
    return ec ? fail("cannot copy " + source + " to " + modulePath + ": " + ec.message())
              : true;
  }

  bool prepareFolder() {
    std::error_code ec;
    fs::create_directories(options.folder, ec);
    fs::path absolute = fs::absolute(options.folder, ec);
    if (ec || !fs::is_directory(absolute)) return fail("cannot use the folder " + options.folder);
    folder = absolute.lexically_normal().string();
    if (folder.size() > 1 && absolute.lexically_normal().filename().empty()) folder.pop_back();
    std::string config;
    if (!placeModule() || (!options.keepConfig && !configText(config))) return false;
    setup.configPath = besideModule(modulePath, ".cfg");
    std::string refused;
    if (!options.keepConfig && !writeRunFile(setup.configPath, config, refused)) return fail(refused);
    setup.tracePath = (fs::path(folder) / kTraceFileName).string();
    fs::remove(setup.tracePath, ec);
    return true;
  }

  template <typename Fn>
  bool bind(Library lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(librarySymbol(lib, name));
    return fn != nullptr;
  }

  bool loadCard() {
    if (scenario.card == CardChoice::None) return true;
    cardFile = kCardBaseName;
    if (scenario.card == CardChoice::Without) cardFile += "-no-" + scenario.without;
    cardFile += kLibrarySuffix;
    card = loadCardLibrary((fs::path(programFolder()) / cardFile).string(), error);
    if (!card) return false;
    CardControl& c = setup.card;
    bool complete = bind(card, "EmuCardReset", c.reset) &&
                    bind(card, "EmuCardSetDevicePresent", c.setDevicePresent) &&
                    bind(card, "EmuCardQueueEvent", c.queueEvent) &&
                    bind(card, "EmuCardSetSendDelay", c.setSendDelay) &&
                    bind(card, "EmuCardSetTrace", c.setTrace) && bind(card, "EmuCardPh", c.ph) &&
                    bind(card, "EmuCardPhDigits", c.phDigits) &&
                    bind(card, "EmuCardQps", c.qps) && bind(card, "EmuCardOpenCount", c.openCount);
    return complete ? true : fail(cardFile + " lacks the card's control functions");
  }

  bool loadModule() {
    module = loadModuleLibrary(modulePath, error);
    if (!module) return false;
    ModuleEntries& m = setup.module;
    bool complete = bind(module, "TarvexStart", m.start) &&
                    bind(module, "TarvexChainYY", m.chain) && bind(module, "TarvexStop", m.stop);
    return complete ? true : fail(modulePath + " lacks TarvexStart, TarvexChainYY or TarvexStop");
  }

  bool play() {
    setup.joystick = joystickControl();
    if (options.realtime) {
      paceStart = std::chrono::steady_clock::now();
      setup.afterCycle = pace;
      setup.afterCycleContext = this;
    }
    return runScenario(scenario, setup, result, error);
  }

  void report() {
    ReportInput in;
    in.scenario = &scenario;
    in.result = &result;
    in.setup = &setup;
    in.folder = folder;
    in.modulePath = modulePath;
    in.logPath = besideModule(modulePath, ".log");
    in.cardFile = cardFile;
    printReport(stdout, in);
  }

  /* The starts and the aircraft changes: count, median and longest. */
  static void printTimes(const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%s: %zu, median %.3f ms, longest %.3f ms\n", what, ms.size(), ms[ms.size() / 2],
                ms.back());
  }

  void printTiming() {
    printTimes("Starts", result.startMs);
    printTimes("Aircraft changes", result.aircraftChangeMs);
  }

  void printLog() {
    std::string log;
    std::string path = besideModule(modulePath, ".log");
    if (!readFile(path, log)) {
      std::printf("\nNo log at %s\n", path.c_str());
      return;
    }
    std::printf("\n%s:\n", path.c_str());
    std::fwrite(log.data(), 1, log.size(), stdout);
  }
};

void printBuiltin() {
  std::printf("# ---- built-in scenario ----\n%s\n; ---- built-in configuration ----\n%s",
              kBuiltinScenario, kBuiltinConfig);
}

int complain(const std::string& message, int code) {
  std::fprintf(stderr, "tarvex-host: %s\n", message.c_str());
  return code;
}

int runHost(int argc, char** argv) {
  Run run;
  std::string error;
  if (!parseOptions(argc, argv, run.options, error)) {
    return complain(error + " (see --help)", kExitUsage);
  }
  if (run.options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (run.options.printBuiltin) {
    printBuiltin();
    return kExitOk;
  }
  if (!run.loadScenario()) return complain(run.error, kExitUsage);
  if (run.options.keepConfig && !run.keepsConfigAsItIs()) return complain(run.error, kExitUsage);
  if (!run.prepareFolder() || !run.loadCard() || !run.loadModule()) {
    return complain(run.error, kExitFailed);
  }
  bool played = run.play();
  std::fflush(stdout);
  if (!played) return complain(run.error, kExitFailed);
  run.report();
  if (run.options.printLog) run.printLog();
  if (run.options.timing) run.printTiming();
  return kExitOk;
}

}  // namespace
}  // namespace tvxhost

int main(int argc, char** argv) { return tvxhost::runHost(argc, argv); }
