/*
** fuzz_scenario.cpp: the emulated host's scenario text -> its parser.
**
** A scenario is what a user types for the host program, so any text must
** either parse or be refused with "<source>:<line>: ...".  A scenario that
** parses is checked against what the parser promises the runner: every
** step in the range the host can represent, the cycle count adding up and
** within the limit, and no card set up when none is loaded.  No module
** runs.
*/
#include <cstdio>
#include <cstring>
#include <string>

#include "emu/host/names.h"
#include "emu/host/scenario.h"
#include "fuzz/fuzzhost.h"
#include "fuzz/targets.h"

namespace tvxfuzz {

namespace {

constexpr uint32_t kHostArea = 0x10000;
constexpr uint32_t kTitleRoom = kHostArea - 0x3D00 - 1;

bool validStep(const tvxhost::Step& s) {
  using tvxhost::Op;
  switch (s.op) {
    case Op::Title: return s.text.size() <= kTitleRoom;
    case Op::Sim: return s.a <= tvxhost::kMaxToken && s.size == 8;
    case Op::SimText: return s.a <= tvxhost::kMaxToken;
    case Op::Offset:
    case Op::Primary:
      return (s.size == 1 || s.size == 2 || s.size == 4 || s.size == 8) &&
             s.a + s.size <= kHostArea;
    case Op::Button: return s.a <= 15 && s.b <= 31 && s.c <= 1;
    case Op::ButtonCheck: return true;
    case Op::Axis: return s.a <= 15 && (s.b <= 5 || s.b == 8);
    case Op::JoyError: return s.a <= 15;
    case Op::EpicDevice: return s.a <= 4 && s.c <= 1;
    case Op::EpicEvent: return s.a <= 4 && s.size == 8;
    case Op::EpicDelay: return s.c <= tvxhost::kMaxSendDelayMs;
    case Op::Config:
    case Op::Start:
    case Op::Cycles:
    case Op::Stop: return true;
  }
  return false;
}

bool isCardStep(tvxhost::Op op) {
  return op == tvxhost::Op::EpicDevice || op == tvxhost::Op::EpicEvent ||
         op == tvxhost::Op::EpicDelay;
}

void checkParsed(const tvxhost::Scenario& sc, int lines) {
  uint64_t cycles = 0;
  int previousLine = 0;
  for (const tvxhost::Step& s : sc.steps) {
    fuzzCheck(validStep(s), "a parsed step is in the range the host can represent");
    fuzzCheck(s.line >= 1 && s.line <= lines && s.line >= previousLine,
              "steps keep the order and numbers of their lines");
    previousLine = s.line;
    if (s.op == tvxhost::Op::Cycles) cycles += s.c;
    if (sc.card == tvxhost::CardChoice::None) {
      fuzzCheck(!isCardStep(s.op), "no card is set up when none is loaded");
    }
  }
  fuzzCheck(cycles == sc.totalCycles, "the cycle steps add up to the total");
  fuzzCheck(sc.totalCycles <= tvxhost::kMaxCycles, "a scenario runs at most the cycle limit");
  if (sc.card == tvxhost::CardChoice::Without) {
    bool known = false;
    for (const char* e : tvxhost::kCardExports) known = known || sc.without == e;
    fuzzCheck(known, "a card variant leaves out one of the six exports");
  }
}

}  // namespace

void scenarioInit() {}

void scenarioRun(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  tvxhost::Scenario sc;
  std::string error;
  if (tvxhost::parseScenario(text, "fuzz.txt", tvxhost::tokenIdOf, sc, error)) {
    checkParsed(sc, lines);
    return;
  }
  /* A refusal names the source and a line that exists. */
  int line = 0;
  fuzzCheck(std::sscanf(error.c_str(), "fuzz.txt:%d: ", &line) == 1 && line >= 1 &&
                line <= lines,
            "a refused scenario names its source and line");
}

}  // namespace tvxfuzz

TVX_FUZZ_ENTRY(tvxfuzz::scenarioInit, tvxfuzz::scenarioRun)
