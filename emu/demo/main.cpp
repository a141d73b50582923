/*
** main.cpp: tarvex-demo, a flight in the emulated host with the virtual
** panel live in the terminal and a panel report at the end.
**
** It is the emulated host (the same scenario parser, runner, host
** libraries and card) with a pair of eyes: after every cycle it looks at
** what the card holds, paces the run (faster than real time by default,
** or at a host's pace with --realtime), redraws the panel and the progress
** bar, and keeps the digits of every display for the report's plots.
** With no scenario it flies the built-in demo flight against the
** built-in sample configuration.
**
** Ctrl-C ends the run between two cycles: the runner then stops the
** module as a host does before unloading it, so TarvexStop runs and the
** log is closed, and the panel and report of the flight so far are still
** written.
*/
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emu/demo/console.h"
#include "emu/demo/html.h"
#include "emu/demo/panel.h"
#include "emu/demo/session.h"
#include "emu/demo/terminal.h"
#include "emu/host/builtin.h"
#include "emu/host/files.h"
#include "emu/host/kovrel.h"
#include "emu/host/names.h"
#include "emu/host/report.h"
#include "emu/host/scenario.h"
#include "tools/options.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace tvxdemo {
namespace {

using tvxhost::readFile;
using tvxhost::writeFile;

// Exit codes: 0 for a finished run or --help, 1 when preparing, loading, running or writing the
// reports fails, and 2 for bad options or a scenario that cannot be read or parsed.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130; /* as a shell reports death by SIGINT */

constexpr uint32_t kDefaultRate = 400;  /* cycles a second: the flight in 3 s */
constexpr uint32_t kRealTimeRate = 20;  /* a simulator host's cycle rate */
// Upper bound for --rate; readRate rejects anything larger.
constexpr uint32_t kMaxRate = 1000000;
/* At most this many samples per plot; longer runs keep every n-th cycle. */
constexpr uint32_t kMaxSamples = 2000;
// Live redraws happen at most once per 50 ms, however fast the cycles run; at the default 400
// cycles a second that is one redraw about every 20 cycles.
constexpr auto kRedrawPeriod = std::chrono::milliseconds(50);
// Height given to the live view when terminalRows reports 1 or less; otherwise one row less than
// the terminal's height is used, so a row stays free.
constexpr size_t kRowsWithoutTerminal = 40;

const char* const kReportFileName = "panel-report.html";
const char* const kHostReportFileName = "host-report.txt";

const char* const kUsage =
    "usage: tarvex-demo [options] [SCENARIO]\n"
    "\n"
    "Flies the Tarvex module in the emulated host and shows the EPIC card's\n"
    "panel live: every display with its variable and digits, every lamp with\n"
    "its state.  At the end it writes a panel report (HTML) beside the log.\n"
    "With no SCENARIO the built-in demo flight runs with its built-in\n"
    "configuration.\n"
    "\n"
    "  --dir DIR        run folder (default ./tarvex-demo-run): the module,\n"
    "                   TARVEX5.cfg, TARVEX5.log, epic-trace.txt and the\n"
    "                   reports go there\n"
    "  --realtime       run at a host's pace, 20 cycles a second\n"
    "  --rate N         run N cycles a second (default 400; 0: at full speed)\n"
    "  --config FILE    the configuration to start from (default: the\n"
    "                   built-in one for the built-in flight, else empty)\n"
    "  --module FILE    the module to run (default: beside this program)\n"
    "  --report FILE    the panel report (default DIR/panel-report.html)\n"
    "  --help           this text\n"
    "\n"
    "Ctrl-C stops the flight cleanly: the module is stopped and its log\n"
    "closed, and the panel and report so far are still written.\n";

struct Options {
  std::string folder = "tarvex-demo-run";
  std::string module;
  std::string config;
  std::string report;
  std::string scenario;
  uint32_t rate = kDefaultRate;
  bool help = false;
};

// Only 1 to 7 decimal digits pass the first check, so stoul cannot throw or overflow; then
// anything above kMaxRate is rejected. On failure rate keeps its previous value. Example:
// "8000000" passes the digit check but fails the range check, and "0" gives an unpaced run.
bool readRate(const std::string& text, uint32_t& rate) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  unsigned long n = std::stoul(text);
  if (n > kMaxRate) return false;
  rate = static_cast<uint32_t>(n);
  return true;
}

// Both --rate and --realtime write o.rate, so whichever comes last on the command line wins. A bad
// --rate value sets the error text while its handler still returns Next::Go; the result is false
// whenever parseCommandLine returns error text.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  using tvxtools::Next;
  using tvxtools::valueOption;
  tvxtools::CommandLine line;
  line.emptyValueIsMissing = true;
  line.options = {valueOption("--dir", &o.folder),
                  valueOption("--module", &o.module),
                  valueOption("--config", &o.config),
                  valueOption("--report", &o.report),
                  {"--rate", nullptr, true,
                   [&o](const std::string& v, std::string* error) {
                     if (!readRate(v, o.rate)) {
                       *error = "--rate takes a number of cycles a second, 0 to " + std::to_string(kMaxRate);
                     }
                     return Next::Go;
                   }},
                  {"--realtime", nullptr, false,
                   [&o](const std::string&, std::string*) {
                     o.rate = kRealTimeRate;
                     return Next::Go;
                   }},
                  tvxtools::flagOption("--help", "-h", &o.help)};
  // At most one operand, the scenario path; when o.scenario is left empty, the built-in flight is
  // chosen.
  line.operand = tvxtools::soleOperand(&o.scenario, "only one scenario can run at a time");
  error = tvxtools::parseCommandLine(tvxtools::argumentsOf(argc, argv), line);
  return error.empty();
}

// Token ids the module has registered, in the order KovrelRegisteredAt gives them; buildPanel uses
// them to choose between value rows that share a number.
std::vector<uint32_t> registeredTokens() {
  std::vector<uint32_t> tokens;
  for (int32_t i = 0; i < KovrelRegisteredCount(); i++) tokens.push_back(KovrelRegisteredAt(i));
  return tokens;
}

/* What the report plots, when the panel has it. */
struct PlotChoice {
  const char* variable;
  const char* title;
};
// The order of this table is the order of the plots, and each entry plots every display whose name
// equals its variable.
const PlotChoice kPlotChoices[] = {
    {"PLANE_ALTITUDE", "Altitude (ft)"},
    {"AIRSPEED", "Airspeed (kt)"},
    {"VERTICAL_SPEED", "Vertical speed (ft/min)"},
    {"PLANE_HEADING_DEGREES_MAGNETIC", "Heading (degrees)"},
    {"DME1_DISTANCE", "DME distance (tenths of a nm)"},
    {"FUEL_QUANTITY_LEFT", "Fuel, left tank"},
};
// plots() cuts its result to this many series, even when several displays match the choices.
constexpr size_t kMaxPlots = 6;

// One PH number's four data bytes at a sampled cycle, and whether the card had received that PH
// number at all.
struct Sample {
  uint8_t bytes[4];
  bool received;
};

/* The run as the terminal and the report see it. */
struct Demo {
  // References: the options, scenario and session must outlive the Demo.
  const Options& options;
  const tvxhost::Scenario& scenario;
  Session& session;
  // True when no scenario path was given; it selects the built-in header, the phase names and the
  // report's labels.
  bool builtin = false;
  bool live = false;
  LiveView view;
  // Sampling happens on cycles that are multiples of stride.
  uint32_t stride = 1;
  // One sample vector per PH number, indexed by PH, and each grows by one every stride cycles.
  std::vector<std::vector<Sample>> samples = std::vector<std::vector<Sample>>(kPhNumbers);
  // Reused for every read; only noteQps fills its qpCycles.
  CardState card;
  // Pacing is measured from construction, so time spent before the run counts against the first
  // cycles; lastDraw starts at the clock's epoch, so the first afterCycle always redraws.
  Clock::time_point started = Clock::now();
  Clock::time_point lastDraw;

  Demo(const Options& o, const tvxhost::Scenario& s, Session& session, bool live, size_t rows)
      : options(o), scenario(s), session(session), builtin(o.scenario.empty()), live(live),
        view(stdout, rows) {
    // Rounds up so that no plot exceeds kMaxSamples. Example: 5000 cycles give (5000 + 1999) /
    // 2000 = 3, about 1667 samples. A scenario with 0 cycles still gets a stride of 1.
    stride = std::max<uint32_t>(1, (scenario.totalCycles + kMaxSamples - 1) / kMaxSamples);
  }

  /* Which cycle each QP number came in, for the lamps' history. */
  void noteQps(uint32_t cycles) {
    // Asks only for the count (null buffer, length 0), treats a negative count as 0 and clamps it
    // to kMaxKeptQps. Each QP index not noted yet is stamped with this cycle. The vector only
    // grows, so a QP keeps the cycle after which it was first seen.
    const tvxhost::CardControl& c = session.setup.card;
    size_t total = c.qps ? static_cast<size_t>(std::max(c.qps(nullptr, 0), 0)) : 0;
    total = std::min(total, static_cast<size_t>(kMaxKeptQps));
    while (card.qpCycles.size() < total) card.qpCycles.push_back(cycles);
  }

  // Reads the whole card, QPs included, into card and builds a fresh Panel; card.qpCycles stays as
  // noteQps left it.
  Panel panel() {
    Panel p;
    readCard(session.setup.card, card);
    buildPanel(card, registeredTokens(), p);
    return p;
  }

  // The header is cut to kColumns, and the progress line names a phase only for the built-in
  // flight. After a blank line comes the panel table.
  std::vector<std::string> screen(uint32_t cycles) {
    std::string head = builtin ? "Tarvex demo flight: " + scenario.title
                               : "Tarvex demo: " + scenario.source;
    std::vector<std::string> lines = {head.substr(0, kColumns),
                                      progressLine(cycles, scenario.totalCycles,
                                                   builtin ? tvxhost::builtinPhaseAt(cycles) : ""),
                                      ""};
    std::vector<std::string> body = panelLines(panel());
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
  }

  // Reads only the PH values, not the QPs, and appends one Sample to every one of the kPhNumbers
  // vectors, so all the series stay the same length.
  void sample() {
    readCardPh(session.setup.card, card);
    for (int ph = 0; ph < kPhNumbers; ph++) {
      Sample s{};
      s.received = card.received[ph];
      std::copy(card.bytes[ph], card.bytes[ph] + 4, s.bytes);
      samples[ph].push_back(s);
    }
  }

  // Sleeps until the moment this cycle is due at options.rate, counted from started; a rate of 0
  // runs unpaced. Example: at 400 cycles a second, cycle 800 is due 2 s after the start. A run
  // that is behind does not sleep and so catches up instead of drifting.
  void pace(uint32_t cycles) {
    if (!options.rate) return;
    // 1000000000ull times any 32-bit cycle count fits in 64 bits, so the product cannot overflow.
    auto due = started + std::chrono::nanoseconds(1000000000ull * cycles / options.rate);
    std::this_thread::sleep_until(due);
  }

  // The runner calls this after each cycle through afterCycleHook. The steps run in order: note
  // new QPs, sample on the stride, redraw if due, pace. It returns false once an interrupt has
  // been requested.
  bool afterCycle(uint32_t cycles) {
    noteQps(cycles);
    if (cycles % stride == 0) sample();
    Clock::time_point now = Clock::now();
    // Only a throttled redraw; runDemo draws the final, complete panel after the run.
    if (live && now - lastDraw >= kRedrawPeriod) {
      view.draw(screen(cycles));
      lastDraw = now;
    }
    pace(cycles);
    return !interruptRequested();
  }

  // The title reads like "Altitude (ft): PH012 PLANE_ALTITUDE" for a display on PH 12. A sample
  // becomes NaN when that PH had not been received or displayValue cannot read its bytes, which
  // leaves a gap in the plot.
  Series series(const Display& d, const std::string& title) {
    Series s;
    s.ph = d.ph;
    char ph[24];
    std::snprintf(ph, sizeof ph, "PH%03ld", static_cast<long>(d.ph));
    s.title = title + ": " + ph + " " + d.name;
    for (const Sample& x : samples[d.ph]) {
      double v;
      bool shown = x.received && displayValue(d.format, x.bytes, v);
      s.values.push_back(shown ? static_cast<float>(v) : std::numeric_limits<float>::quiet_NaN());
    }
    return s;
  }

  // True only when the non-NaN values span more than one value; an all-NaN series leaves lo at
  // INFINITY, and a constant one leaves hi equal to lo.
  static bool varies(const Series& s) {
    float lo = INFINITY, hi = -INFINITY;
    for (float v : s.values) {
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return hi > lo;
  }

  /* The chosen values where the panel has them; otherwise the first
  ** displays that changed. */
  std::vector<Series> plots(const Panel& p) {
    // Each choice is matched against every display, so the plots follow the table's order and not
    // PH order.
    std::vector<Series> out;
    for (const PlotChoice& c : kPlotChoices) {
      for (const Display& d : p.displays) {
        if (d.name == c.variable) out.push_back(series(d, c.title));
      }
    }
    // This fallback runs only when no chosen variable is on the panel, and because the loop tests
    // out.empty() it stops at the first display that varies.
    for (size_t i = 0; out.empty() && i < p.displays.size(); i++) {
      Series s = series(p.displays[i], "Display");
      if (varies(s)) out.push_back(s);
    }
    if (out.size() > kMaxPlots) out.resize(kMaxPlots);
    return out;
  }
};

// Plain-function bridge for the runner, which hands back afterCycleContext; runDemo sets that
// context to the Demo.
bool afterCycleHook(void* context, uint32_t cycles) {
  return static_cast<Demo*>(context)->afterCycle(cycles);
}

int complain(const std::string& message, int code) {
  std::fprintf(stderr, "tarvex-demo: %s\n", message.c_str());
  return code;
}

// With no path, the built-in scenario text is parsed under the name "built-in flight"; otherwise
// the file is read and parsed under its own path.
bool loadScenario(const Options& o, tvxhost::Scenario& scenario, std::string& error) {
  if (o.scenario.empty()) {
    return tvxhost::parseScenario(tvxhost::builtinScenarioText(), "built-in flight",
                                  tvxhost::tokenIdOf, scenario, error);
  }
  std::string text;
  if (!readFile(o.scenario, text)) {
    error = "cannot read " + o.scenario + " (not a readable file)";
    return false;
  }
  return tvxhost::parseScenario(text, o.scenario, tvxhost::tokenIdOf, scenario, error);
}

// The starting configuration is the --config file when given, the built-in one only for the
// built-in flight, and otherwise empty text.
bool configText(const Options& o, std::string& text, std::string& error) {
  if (!o.config.empty()) {
    if (!readFile(o.config, text)) {
      error = "cannot read " + o.config + " (not a readable file)";
      return false;
    }
  } else if (o.scenario.empty()) {
    text = tvxhost::kBuiltinConfig;
  }
  /* The scenario's config lines are appended: they must start a line. */
  if (!text.empty() && text.back() != '\n') text += "\n";
  return true;
}

// Writes the HTML panel report, then host-report.txt in the run folder, and stops at the first
// failure. Phase marks are added only for the built-in flight.
bool writeReports(Demo& demo, const Panel& panel, const tvxhost::RunResult& result,
                  const std::string& reportPath, std::string& error) {
  const Session& s = demo.session;
  ReportData data;
  data.aircraft = demo.scenario.title;
  data.scenario = demo.builtin ? "built-in demo flight" : demo.scenario.source;
  data.logPath = s.logPath;
  data.cycles = result.cycles;
  data.plannedCycles = demo.scenario.totalCycles;
  data.cutShort = result.cutShort;
  data.stride = demo.stride;
  data.panel = panel;
  data.plots = demo.plots(panel);
  for (size_t i = 0; demo.builtin && i < tvxhost::kBuiltinPhaseCount; i++) {
    data.phases.push_back({tvxhost::kBuiltinPhases[i].firstCycle, tvxhost::kBuiltinPhases[i].name});
  }
  if (!writeFile(reportPath, reportHtml(data))) {
    error = "cannot write " + reportPath;
    return false;
  }
  std::string hostReport = (fs::path(s.folder) / kHostReportFileName).string();
  std::FILE* f = std::fopen(hostReport.c_str(), "wb");
  if (!f) {
    error = "cannot write " + hostReport;
    return false;
  }
  tvxhost::ReportInput in;
  in.scenario = &demo.scenario;
  in.result = &result;
  in.setup = &s.setup;
  in.folder = s.folder;
  in.modulePath = s.modulePath;
  in.logPath = s.logPath;
  in.cardFile = s.cardFile;
  tvxhost::printReport(f, in);
  // The fclose result is checked, so an error writing out buffered text is reported too.
  if (std::fclose(f) != 0) {
    error = "cannot write " + hostReport;
    return false;
  }
  return true;
}

// The card trace line is printed only when a card library was loaded.
void printSummary(const Session& s, const tvxhost::RunResult& result,
                  const tvxhost::Scenario& scenario, const std::string& reportPath) {
  std::printf("\n");
  if (result.cutShort) {
    std::printf("Stopped after %lu of %lu cycles: the module was stopped and its log closed.\n",
                static_cast<unsigned long>(result.cycles),
                static_cast<unsigned long>(scenario.totalCycles));
  }
  std::printf("Log          %s\n", s.logPath.c_str());
  std::printf("Panel report %s\n", reportPath.c_str());
  std::printf("Host report  %s\n", (fs::path(s.folder) / kHostReportFileName).string().c_str());
  if (!s.cardFile.empty()) std::printf("Card trace   %s\n", s.setup.tracePath.c_str());
}

// Steps run in this order: options, scenario, configuration, folder and libraries, report path,
// then the view and the hook. After the run come the final panel, the reports and the summary,
// which are written for interrupted runs as well.
int runDemo(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) return complain(error + " (see --help)", kExitUsage);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  tvxhost::Scenario scenario;
  if (!loadScenario(options, scenario, error)) return complain(error, kExitUsage);
  std::string config;
  Session session;
  if (!configText(options, config, error) ||
      !session.prepare(options.folder, options.module, config, error) ||
      !session.load(scenario, error)) {
    return complain(error, kExitFailed);
  }
  std::string reportPath = options.report.empty()
                               ? (fs::path(session.folder) / kReportFileName).string()
                               : options.report;
  bool live = canRedraw(stdout);
  size_t rows = terminalRows(stdout);
  // Rows of 0 or 1 mean the height is unknown.
  Demo demo(options, scenario, session, live, rows > 1 ? rows - 1 : kRowsWithoutTerminal);
  // The hook has to be set before runScenario, or the run is neither paced, sampled nor shown.
  session.setup.afterCycle = afterCycleHook;
  session.setup.afterCycleContext = &demo;

  // Installed before the run, so a Ctrl-C makes afterCycle return false between two cycles.
  catchInterrupts();
  tvxhost::RunResult result;
  bool played = tvxhost::runScenario(scenario, session.setup, result, error);
  // When the run fails, no panel or report is written.
  if (!played) return complain(error, kExitFailed);

  // Stamps any QPs that arrived after the last afterCycle call, so the lamps' history is complete.
  demo.noteQps(result.cycles);
  Panel panel = demo.panel();
  std::vector<std::string> lines = demo.screen(result.cycles);
  if (live) {
    // Overwrites the live view with the whole panel, with no line cap, and leaves the cursor below
    // it for the summary.
    demo.view.drawWhole(lines);
  } else {
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  }
  if (!writeReports(demo, panel, result, reportPath, error)) return complain(error, kExitFailed);
  printSummary(session, result, scenario, reportPath);
  // An interrupted run exits with 130 even though its reports were written.
  return result.cutShort ? kExitInterrupted : kExitOk;
}

}  // namespace
}  // namespace tvxdemo

int main(int argc, char** argv) { return tvxdemo::runDemo(argc, argv); }
