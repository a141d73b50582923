/*
** scenario.h: the emulated host's scenario language, its parser and the
** runner that plays a parsed scenario against a loaded module.
**
** A scenario is a line-oriented text (SCENARIO.md describes it for users).
** The parser turns it into a list of steps and refuses the first bad line
** with its line number and text; it checks everything that can be checked
** before anything runs, so a scenario that parses runs to its end.  Time
** moves only by module cycles: "at" and "after" are turned into a number
** of cycles to run while parsing.
**
** Nothing here touches the operating system beyond standard C++ files:
** loading libraries is the host program's business (loader.h), so the same
** code serves the host on every platform.
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tvxhost {

/* Token id of a simulator variable name (any letter case), or -1. */
using TokenLookup = int32_t (*)(const char* name);

/* Token ids the simulated simulator holds: 0 .. kMaxToken. */
inline constexpr uint32_t kMaxToken = 1023;
/* A scenario runs at most this many cycles in all. */
inline constexpr uint32_t kMaxCycles = 1000000;
/* A send call of the card blocks at most this long. */
inline constexpr uint32_t kMaxSendDelayMs = 10000;

enum class Op : uint8_t {
  Title,       /* text: the aircraft title at 0x3D00 of the primary area */
  Sim,         /* a: token id; data: the 8 value bytes */
  SimText,     /* a: token id; text */
  Offset,      /* a: host offset; size, data: bytes for the offset area */
  Primary,     /* a: host offset; size, data: bytes for the primary area */
  Button,      /* a: joystick; b: button; c: 1 down, 0 up */
  ButtonCheck, /* c: the result of ExButtonCheck */
  Axis,        /* a: joystick; b: position field (0..8); c: value */
  JoyError,    /* a: joystick; c: result code (0 = connected) */
  EpicDevice,  /* a: device number; c: 1 present, 0 absent */
  EpicEvent,   /* a: device number; data: the 8 event bytes */
  EpicDelay,   /* c: milliseconds each send blocks */
  Config,      /* text: a line appended to the configuration file */
  Start,
  Cycles,      /* c: number of cycles to run */
  Stop,
};

struct Step {
  Op op = Op::Start;
  int line = 0;      /* 1-based line of the scenario text */
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
  uint32_t size = 0; /* bytes of data in use */
  uint8_t data[8] = {};
  std::string text;
};

/* Which card library the host loads before the module. */
enum class CardChoice : uint8_t { Normal, Without, None };

struct Scenario {
  std::string source;     /* the name used in messages */
  std::string title;      /* from the first "title" line, for reports */
  CardChoice card = CardChoice::Normal;
  std::string without;    /* the export left out, for CardChoice::Without */
  std::vector<Step> steps;
  uint32_t totalCycles = 0;
  std::vector<std::string> lines; /* the text's lines, for messages */
};

/* "<source>:<line>: <what>: <the line>", the form of every message about a
** scenario line. */
std::string lineMessage(const Scenario& scenario, int line, const std::string& what);

/* Parse text into out.  On a bad line returns false and sets error to
** "<source>:<line>: <what is wrong>: <the line>". */
bool parseScenario(const std::string& text, const std::string& source,
                   TokenLookup lookup, Scenario& out, std::string& error);

/* The six exports of the card library, in the order the module binds them;
** a card variant leaves out one of them. */
extern const char* const kCardExports[6];

/* ---- running ------------------------------------------------------------ */

struct ModuleEntries {
  void (*start)(void* hostBlock) = nullptr;
  void (*chain)() = nullptr;
  void (*stop)() = nullptr;
};

/* The emulated card's control functions; all null when no card is loaded. */
struct CardControl {
  void (*reset)() = nullptr;
  void (*setDevicePresent)(int32_t number, int32_t present) = nullptr;
  void (*queueEvent)(int32_t number, const uint8_t event[8]) = nullptr;
  void (*setSendDelay)(uint32_t ms) = nullptr;
  void (*setTrace)(const char* path) = nullptr;
  int32_t (*ph)(int32_t ph, uint8_t bytes[4]) = nullptr;
  int32_t (*phDigits)(int32_t ph, char out[5]) = nullptr;
  int32_t (*qps)(int32_t* out, int32_t max) = nullptr;
  int32_t (*openCount)() = nullptr;
};

/* The emulated joystick library; all null where the system's is used. */
struct JoystickControl {
  void (*reset)() = nullptr;
  void (*setField)(uint32_t joystick, uint32_t field, uint32_t value) = nullptr;
  void (*setResult)(uint32_t joystick, uint32_t result) = nullptr;
  int32_t (*callCount)(uint32_t joystick) = nullptr;
};

struct RunSetup {
  ModuleEntries module;
  CardControl card;
  JoystickControl joystick;
  std::string configPath;   /* where the module reads its configuration */
  std::string tracePath;    /* the card's trace file; "" for none */
  /* Called after every cycle with the number of cycles run so far, for a
  ** host that shows or paces the run; a false result ends the run there,
  ** and the module is stopped as at the end. */
  bool (*afterCycle)(void* context, uint32_t cycles) = nullptr;
  void* afterCycleContext = nullptr;
};

/* A stretch of the primary data area that the module changed itself
** during one of its calls. */
struct AreaChange {
  int32_t cycle = 0;
  int32_t phase = 0;        /* KOVREL_PHASE_... */
  uint32_t offset = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};

struct RunResult {
  uint32_t cycles = 0;      /* TarvexChainYY calls made */
  uint32_t starts = 0;
  uint32_t stops = 0;
  bool stoppedAtEnd = false; /* the runner stopped a module left running */
  bool cutShort = false;     /* afterCycle ended the run before its end */
  std::vector<AreaChange> primaryChanges;
  /* Wall time, in milliseconds, of each call in which the module
  ** initialised: TarvexStart, and the first TarvexChainYY after the title
  ** changed (an aircraft change). */
  std::vector<double> startMs;
  std::vector<double> aircraftChangeMs;
};

/* Play the steps.  The card and joystick libraries are reset first; the
** card then has device 1 present, its trace going to setup.tracePath.  A
** module still running at the end is stopped, as a host does before it
** unloads it.  Returns false with error set (a line message) when a step
** cannot be carried out: the configuration file cannot be written, or the
** joysticks are the system's. */
bool runScenario(const Scenario& scenario, const RunSetup& setup, RunResult& result,
                 std::string& error);

}  // namespace tvxhost
