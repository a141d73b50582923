/*
** The independent host: runs the built module in a child process, as a
** host would, and hands back what it left behind.
**
** runModule() makes a fresh folder with the module file (a copy of the
** built TARVEX5.so) and the given TARVEX5.cfg, forks, and in the child
** preloads the chosen card library, dlopen()s the module, looks up its
** three exports and lets the scenario drive it through a Session.  The
** host library (KOVREL4.so) and the joystick library (WINMM.so) are
** linked into the test program, so they are loaded before the module
** looks for them.  Each run gets a fresh process, hence a freshly loaded
** module with its load-time state.
**
** The parent then reads the module's log, the trace of every host, card
** and joystick call, and the configuration file as the run left it.
*/
#ifndef INDEP_HARNESS_H
#define INDEP_HARNESS_H

#include "world.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace indep {

enum class Card { Complete, WithoutGetEvent, Missing };

struct RunOptions {
  Card card = Card::Complete;
  uint32_t devices = 1u << 1;   /* bit n: device number n is present */
  std::string title = "Independent Test Aircraft";
  World world;                  /* applied before the scenario runs */
};

/* The host's side of one run, used inside the child process. */
class Session {
public:
  Session(const std::string &dir, void *card, void *module);

  void start();
  void cycle(int n = 1);
  void stop();

  void title(const std::string &text);
  void apply(const World &world);
  void offsetWord(uint32_t offset, uint16_t value);
  void offsetBytes(uint32_t offset, const void *bytes, size_t n);
  void primaryWord(uint32_t offset, uint16_t value);
  void primaryByte(uint32_t offset, uint8_t value);
  uint16_t primaryWordAt(uint32_t offset) const;
  uint8_t primaryByteAt(uint32_t offset) const;

  void buttons(int joystick, uint32_t word);
  void buttonResult(int32_t result);
  void joystick(int joystick, uint32_t result);
  void axis(int joystick, int index, uint32_t value);
  void cardEvent(int device, std::array<uint8_t, 8> event);

  /* A named point in the trace, with the log's size at that moment. */
  void mark(const std::string &name);
  void note(const std::string &key, long long value);

private:
  std::string dir_;
  void *card_;
  void (*start_)(void *);
  void (*chain_)(void);
  void (*stop_)(void);
};

struct ModuleRun {
  ~ModuleRun();
  ModuleRun() = default;
  ModuleRun(const ModuleRun &) = delete;
  ModuleRun(ModuleRun &&other) noexcept;

  int status = -1;            /* wait status of the child */
  std::string dir;
  std::string log;            /* TARVEX5.log as written */
  std::string cfgAfter;       /* TARVEX5.cfg after the run */
  std::vector<std::string> trace;

  bool exitedCleanly() const;

  /* Log lines between two marks ("" = start / end), time stamps as "@". */
  std::vector<std::string> logLines(const std::string &from = "", const std::string &to = "") const;

  /* Trace lines between two marks. */
  std::vector<std::string> traceLines(const std::string &from = "", const std::string &to = "") const;

  /* Trace lines beginning with a word, between two marks. */
  std::vector<std::string> calls(const std::string &word, const std::string &from = "",
                                 const std::string &to = "") const;

  /* What one card handle received between two marks: "QP n" and
  ** "PH n b0 b1 b2 b3", in order. */
  std::vector<std::string> messages(int handle, const std::string &from = "",
                                    const std::string &to = "") const;

  long long note(const std::string &key) const;

private:
  size_t markIndex(const std::string &name, bool end) const;
  size_t logOffset(const std::string &name, bool end) const;
};

ModuleRun runModule(const std::string &cfg, const std::function<void(Session &)> &scenario,
                    const RunOptions &options = RunOptions());

/* The commonest scenario: start (mark "started"), then one cycle (mark
** "pass"). */
void startAndOneCycle(Session &s);

/* A log line with its 9-column time stamp and the space after it
** replaced by "@ "; other lines unchanged. */
std::string normaliseStamp(const std::string &line);

/* Split text into lines at "\r\n". */
std::vector<std::string> splitLines(const std::string &text);

} // namespace indep

#endif
