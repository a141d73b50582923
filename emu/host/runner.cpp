/*
** runner.cpp: plays a parsed scenario against a loaded module (see
** scenario.h).
**
** The runner is the host's main loop: it sets the simulated world up as the
** steps say and calls the module's three entry points.  Around each call it
** stamps the host's records with the cycle, and it compares the primary
** data area before and after, because the module writes some of its
** output (command bits, switch bits, axis words) straight into that area
** rather than through a host function.
*/
#include <chrono>
#include <cstdio>
#include <cstring>

#include "emu/host/kovrel.h"
#include "emu/host/scenario.h"

namespace tvxhost {
namespace {

// Changes past kMaxChanges are dropped without notice; one piece covers at most kMaxChangeBytes
// bytes.
constexpr size_t kMaxChanges = 4096;
constexpr size_t kMaxChangeBytes = 16;

// Holds references to the caller's scenario, setup, result and error string, so it lives only
// inside runScenario.
struct Runner {
  const Scenario& scenario;
  const RunSetup& setup;
  RunResult& result;
  std::string& error;
  // Set by run before any step can fail, because fail reads its line number.
  const Step* step = nullptr;
  bool running = false;
  bool titleChanged = false;   /* since the last call to the module */
  /* The primary area as the module last saw it; stale while dirty. */
  std::vector<uint8_t> shadow = std::vector<uint8_t>(tvx::kAreaSize);
  // Starts dirty so the first module call takes a fresh copy of the area.
  bool shadowDirty = true;

  bool fail(const std::string& what) {
    error = lineMessage(scenario, step->line, what);
    return false;
  }

  void noteChange(int32_t phase, uint32_t from, uint32_t to) {
    if (result.primaryChanges.size() >= kMaxChanges) return;
    const uint8_t* now = KovrelPrimary();
    AreaChange c;
    // The stamp is the number of cycles run so far, so a start before any cycle records 0.
    c.cycle = static_cast<int32_t>(result.cycles);
    c.phase = phase;
    c.offset = from;
    // before comes from the shadow and after from the live area, over the half-open range
    // from..to.
    c.before.assign(shadow.begin() + from, shadow.begin() + to);
    c.after.assign(now + from, now + to);
    result.primaryChanges.push_back(std::move(c));
  }

  /* Record every run of changed bytes, in pieces of at most 16 bytes. */
  void collectChanges(int32_t phase) {
    const uint8_t* now = KovrelPrimary();
    // Nothing changed: the shadow already equals the area, so the copy at the end is skipped.
    if (std::memcmp(now, shadow.data(), tvx::kAreaSize) == 0) return;
    uint32_t i = 0;
    while (i < tvx::kAreaSize) {
      if (now[i] == shadow[i]) {
        i++;
        continue;
      }
      uint32_t start = i;
      while (i < tvx::kAreaSize && now[i] != shadow[i] && i - start < kMaxChangeBytes) i++;
      noteChange(phase, start, i);
    }
    // The shadow now holds what the module left, the base for the next comparison.
    std::memcpy(shadow.data(), now, tvx::kAreaSize);
  }

  template <typename Call>
  void callModule(int32_t phase, Call call) {
    // Host writes (writeArea, setTitle) only mark the shadow dirty; copying it here, before the
    // call, keeps bytes the host wrote from being reported as the module's changes.
    if (shadowDirty) {
      std::memcpy(shadow.data(), KovrelPrimary(), tvx::kAreaSize);
      shadowDirty = false;
    }
    KovrelSetStamp(static_cast<int32_t>(result.cycles), phase);
    // Every start call is timed; a cycle call is timed only when the title changed since the last
    // module call; stop calls are never timed.
    std::vector<double>* timed = phase == KOVREL_PHASE_START ? &result.startMs
                                 : phase == KOVREL_PHASE_CYCLE && titleChanged ? &result.aircraftChangeMs
                                                                               : nullptr;
    auto begun = std::chrono::steady_clock::now();
    call();
    if (timed) {
      std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begun;
      timed->push_back(took.count());
    }
    // Cleared after every call, start and stop included, so a title change followed by a start is
    // not timed on the next cycle.
    titleChanged = false;
    collectChanges(phase);
  }

  void start() {
    callModule(KOVREL_PHASE_START, [&] { setup.module.start(KovrelHostBlock()); });
    result.starts++;
    running = true;
  }

  void stop() {
    callModule(KOVREL_PHASE_STOP, [&] { setup.module.stop(); });
    result.stops++;
    running = false;
  }

  void cycles(uint32_t n) {
    for (uint32_t i = 0; i < n && !result.cutShort; i++) {
      // The count goes up before the call, so cycles are numbered from 1 in stamps and records; a
      // false from afterCycle ends this loop and, through cutShort, the remaining steps.
      result.cycles++;
      callModule(KOVREL_PHASE_CYCLE, [&] { setup.module.chain(); });
      if (setup.afterCycle && !setup.afterCycle(setup.afterCycleContext, result.cycles)) {
        result.cutShort = true;
      }
    }
  }

  void writeArea(uint8_t* area, const Step& s) {
    // The parser's offset check keeps a plus size within kAreaSize.
    std::memcpy(area + s.a, s.data, s.size);
    shadowDirty = true;
  }

  void setTitle(const std::string& title) {
    uint8_t* at = KovrelPrimary() + tvx::kTitleOffset;
    // Only a title that differs from the one in the area counts, and once set the flag stays until
    // the next module call.
    titleChanged = titleChanged || std::strcmp(reinterpret_cast<const char*>(at), title.c_str()) != 0;
    std::memcpy(at, title.data(), title.size());
    // The parser limits titles to kMaxTitle, which leaves room for this terminator inside the
    // area.
    at[title.size()] = 0;
    shadowDirty = true;
  }

  void setButton(const Step& s) {
    uint32_t word = KovrelButtons(s.a);
    // s.a is the joystick, s.b the button bit 0..31 and s.c 1 for down, 0 for up.
    uint32_t bit = 1u << s.b;
    KovrelSetButtons(s.a, s.c ? word | bit : word & ~bit);
  }

  bool joystickStep(const Step& s) {
    const JoystickControl& joy = setup.joystick;
    if (!joy.setField || !joy.setResult) {
      return fail("joysticks are the system's here: they cannot be set");
    }
    if (s.op == Op::Axis) {
      joy.setField(s.a, s.b, s.c);
      // An axis step also sets the result to 0 so the reading succeeds; a joyerror step sets only
      // the result code.
      joy.setResult(s.a, 0);
    } else {
      joy.setResult(s.a, s.c);
    }
    return true;
  }

  bool appendConfig(const std::string& text) {
    std::FILE* f = std::fopen(setup.configPath.c_str(), "ab");
    // Success needs the file opened, the whole text written, the newline written and the close to
    // succeed; the file is closed even after a failed write.
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
              std::fputc('\n', f) == '\n';
    if (f && std::fclose(f) != 0) ok = false;
    return ok ? true : fail("cannot append to " + setup.configPath);
  }

  bool run(const Step& s) {
    step = &s;
    const CardControl& card = setup.card;
    switch (s.op) {
      case Op::Title: setTitle(s.text); return true;
      case Op::Sim: KovrelSetVariable(s.a, s.data); return true;
      case Op::SimText:
        return KovrelSetVariableText(s.a, s.text.c_str()) ? true
                                                           : fail("no room for another text");
      case Op::Offset: writeArea(KovrelOffsets(), s); return true;
      case Op::Primary: writeArea(KovrelPrimary(), s); return true;
      case Op::Button: setButton(s); return true;
      case Op::ButtonCheck: KovrelSetButtonCheckResult(static_cast<int32_t>(s.c)); return true;
      case Op::Axis:
      case Op::JoyError: return joystickStep(s);
      case Op::EpicDevice: card.setDevicePresent(static_cast<int32_t>(s.a), s.c); return true;
      case Op::EpicEvent: card.queueEvent(static_cast<int32_t>(s.a), s.data); return true;
      case Op::EpicDelay: card.setSendDelay(s.c); return true;
      case Op::Config: return appendConfig(s.text);
      case Op::Start: start(); return true;
      case Op::Cycles: cycles(s.c); return true;
      case Op::Stop: stop(); return true;
    }
    // Reached only for an op value none of the cases above handle.
    return fail("unknown step");
  }

  /* The card and joysticks start as a fresh host finds them. */
  void prepare() {
    // Host records, joysticks and card start fresh on every run; the trace path is set after the
    // card reset, and device 1 starts present.
    KovrelReset();
    if (setup.joystick.reset) setup.joystick.reset();
    const CardControl& card = setup.card;
    if (card.reset) {
      card.reset();
      card.setTrace(setup.tracePath.c_str());
      card.setDevicePresent(1, 1);
    }
  }
};

bool cardComplete(const CardControl& c) {
  // All nine card functions must be present before a scenario that loads a card may run.
  return c.reset && c.setDevicePresent && c.queueEvent && c.setSendDelay && c.setTrace &&
         c.ph && c.phDigits && c.qps && c.openCount;
}

}  // namespace

bool runScenario(const Scenario& scenario, const RunSetup& setup, RunResult& result,
                 std::string& error) {
  // The result is cleared first, so a run refused below leaves an empty result.
  result = RunResult{};
  if (!setup.module.start || !setup.module.chain || !setup.module.stop) {
    error = "the module's entry points are missing";
    return false;
  }
  // Card functions are demanded only when the scenario loads a card.
  if (scenario.card != CardChoice::None && !cardComplete(setup.card)) {
    error = "the card's control functions are missing";
    return false;
  }
  Runner r{scenario, setup, result, error};
  r.prepare();
  for (const Step& s : scenario.steps) {
    if (!r.run(s)) return false;
    // A run cut short by afterCycle skips every later step, but the module is still stopped below.
    if (result.cutShort) break;
  }
  // A module left running gets a stop call, counted like any other, and the report notes it.
  if (r.running) {
    r.stop();
    result.stoppedAtEnd = true;
  }
  return true;
}

}  // namespace tvxhost
