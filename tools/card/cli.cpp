/*
** cli.cpp: the command line and the run of tarvex-card (see card.h).
**
** A run loads the library, opens the devices, sends the chosen pattern and
** then polls: the card's events and the joysticks, every interval, until
** Ctrl-C or the number of polls asked for.  What happens is told as one
** line per event (plain text, or JSON with --json); on a terminal the plain
** lines scroll above a panel of the current joystick and card axis values.
*/
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "catalog/assignment.h"
#include "joystick/joystick.h"
#include "tools/card/card.h"
#include "tools/card/console.h"
#include "tools/card/link.h"
#include "tools/format.h"
#include "tools/options.h"
#include "tools/paths.h"
#include "tools/version.h"

namespace tvxcard {

namespace {

const char kUsage[] =
    "usage: tarvex-card [options] [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  watch              show the card's events and the joysticks (the default)\n"
    "  list               list the EPIC devices 0 to 4 that open, and end\n"
    "  ph N|all [VALUE]   show VALUE (0..9999, default 8888) on display PH N\n"
    "                     (0..255) or on all of them, then watch\n"
    "  qp N on|off        put lamp QP N on (sends N+1) or off (sends N), then watch\n"
    "  walk FIRST LAST    light the lamps FIRST..LAST one after the other\n"
    "\n"
    "Options:\n"
    "  --device N         open only device number N (0..4)\n"
    "  --off              at the end put out the lamps and blank the displays\n"
    "                     this run lit (default: leave them as they are)\n"
    "  --json             one JSON object per line, for scripts\n"
    "  --interval MS      pause between two polls (default 50)\n"
    "  --step MS          time each lamp of a walk stays lit (default 500)\n"
    "  --polls N          end after N polls (0: send the pattern and end)\n"
    "  --no-joysticks     do not read joysticks\n"
    "  --version          show the version\n"
    "  -h, --help         show this text\n"
    "\n"
    "Ctrl-C ends the run: the devices are closed.  Exit status: 0 done,\n"
    "1 no EPIC library, an incomplete one or no device, 2 bad command line.\n";

// Follows every command-line error message on err; the full kUsage goes to out only for --help.
const char kShortUsage[] = "usage: tarvex-card [options] [COMMAND] (--help for more)\n";

enum class Command { Watch, List, Ph, Qp, Walk };

// The defaults give a watch of every device and joystick with no pattern sent; parse changes only
// what the command line names.
struct Options {
  Command command = Command::Watch;
  bool json = false;
  bool offAtExit = false;
  bool joysticks = true;
  // -1 tries every device number 0..kDevices-1; otherwise only this one is tried.
  int device = -1;
  // -1 polls until Ctrl-C; 0 sends the pattern and ends without polling; N runs the first poll
  // plus N-1 more.
  long polls = -1;
  uint32_t intervalMs = 50;
  uint32_t stepMs = 500;
  int32_t ph = -1;          /* -1: all */
  int32_t digits = 8888;
  int32_t qp = 0;
  bool qpOn = true;
  int32_t walkFirst = 0, walkLast = 0;
};

using tvxtools::format;

/* A whole decimal number within [low, high]; what is wrong otherwise. */
bool readNumber(const std::string& text, long low, long high, const char* what, long* out,
                std::string* error) {
  char* end = nullptr;
  errno = 0;
  // Empty text skips strtol, so end stays null; the test below checks text.empty() first and never
  // reads *end then. Trailing characters ('12x' leaves end at 'x') and overflow (errno ERANGE)
  // both count as not a number.
  long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno) {
    *error = format("%s must be a number, not '%s'", what, text.c_str());
    return false;
  }
  // Only a well-formed number reaches this test, so '-3' against 0..255 fails here as out of
  // range. On any failure *out is left untouched.
  if (v < low || v > high) {
    *error = format("%s %ld is out of range (%ld to %ld)", what, v, low, high);
    return false;
  }
  *out = v;
  return true;
}

/* 0 with options filled, or the exit status for a command line that is
** wrong (message in error) or asks only for help or the version (text in
** error, status kExitOk). */
int parse(const std::vector<std::string>& args, Options* o, std::string* error) {
  using tvxtools::Next;
  std::vector<std::string> words;
  long v = 0;
  const char* shown = nullptr;   /* --help or --version: the text is the answer */
  // shown may point into version, so the text must be copied out (as the *error = shown step does)
  // before parse returns.
  std::string version = format("tarvex-card %s\n", TVX_VERSION);
  // Every numeric option shares v. store runs only when the text reads as a number in range, and
  // the callback returns Go either way, so a failure shows only in the error text.
  auto number = [&v](const char* name, const char* what, long low, long high,
                     std::function<void(long)> store) -> tvxtools::Option {
    return {name, nullptr, true, [&v, what, low, high, store](const std::string& text, std::string* error) {
              if (readNumber(text, low, high, what, &v, error)) store(v);
              return Next::Go;
            }};
  };
  // --help and --version record the text to show and stop further parsing.
  auto answer = [&shown](const char* name, const char* alias, const char* text) -> tvxtools::Option {
    return {name, alias, false, [&shown, text](const std::string&, std::string*) {
              shown = text;
              return Next::Stop;
            }};
  };
  tvxtools::CommandLine line;
  line.negativeNumbersAreOperands = true;
  line.options = {
      answer("--help", "-h", kUsage),
      answer("--version", nullptr, version.c_str()),
      tvxtools::flagOption("--json", nullptr, &o->json),
      tvxtools::flagOption("--off", nullptr, &o->offAtExit),
      {"--no-joysticks", nullptr, false,
       [o](const std::string&, std::string*) {
         o->joysticks = false;
         return Next::Go;
       }},
      number("--device", "device number", 0, kDevices - 1, [o](long n) { o->device = static_cast<int>(n); }),
      number("--interval", "interval", 0, 10000, [o](long n) { o->intervalMs = static_cast<uint32_t>(n); }),
      number("--step", "step", 0, 60000, [o](long n) { o->stepMs = static_cast<uint32_t>(n); }),
      number("--polls", "number of polls", 0, 1000000000L, [o](long n) { o->polls = n; }),
  };
  // Words that are not options, kept in order: the first is the command, the rest are its
  // arguments.
  line.operand = [&words](const std::string& a, std::string*) {
    words.push_back(a);
    return Next::Go;
  };
  std::string wrong = tvxtools::parseCommandLine(args, line);
  if (!wrong.empty()) {
    /* Cut as every text of the tool is. */
    *error = format("%s", wrong.c_str());
    return kExitUsage;
  }
  // Help or version wins over any command words; -1 tells cardMain to print the text to out and
  // exit 0.
  if (shown) {
    *error = shown;
    return -1;
  }
  // No command word means a plain watch with the defaults.
  if (words.empty()) return 0;
  const std::string& c = words[0];
  size_t n = words.size();
  if (c == "watch" || c == "list") {
    if (n != 1) {
      *error = format("%s takes no arguments", c.c_str());
      return kExitUsage;
    }
    o->command = c == "watch" ? Command::Watch : Command::List;
  } else if (c == "ph") {
    o->command = Command::Ph;
    if (n < 2 || n > 3) {
      *error = "ph needs a PH number or 'all', and at most a value";
      return kExitUsage;
    }
    // 'all' leaves ph at -1, which startPattern takes as every display 0..kMaxPh.
    if (words[1] != "all") {
      if (!readNumber(words[1], 0, kMaxPh, "PH number", &v, error)) return kExitUsage;
      o->ph = static_cast<int32_t>(v);
    }
    if (n == 3) {
      if (!readNumber(words[2], 0, kMaxDigits, "display value", &v, error)) return kExitUsage;
      o->digits = static_cast<int32_t>(v);
    }
  } else if (c == "qp") {
    o->command = Command::Qp;
    if (n != 3 || (words[2] != "on" && words[2] != "off")) {
      *error = "qp needs a QP number and 'on' or 'off'";
      return kExitUsage;
    }
    o->qpOn = words[2] == "on";
    /* On is the number after the lamp's own, which must still be a QP number. */
    if (!readNumber(words[1], 0, o->qpOn ? kMaxQp - 1 : kMaxQp, "QP number", &v, error)) {
      return kExitUsage;
    }
    o->qp = static_cast<int32_t>(v);
  } else if (c == "walk") {
    o->command = Command::Walk;
    if (n != 3) {
      *error = "walk needs the first and the last QP number";
      return kExitUsage;
    }
    // Both ends stop at kMaxQp-1, because each lamp of the walk is put on by sending its number
    // plus one.
    if (!readNumber(words[1], 0, kMaxQp - 1, "first QP number", &v, error)) return kExitUsage;
    o->walkFirst = static_cast<int32_t>(v);
    if (!readNumber(words[2], 0, kMaxQp - 1, "last QP number", &v, error)) return kExitUsage;
    o->walkLast = static_cast<int32_t>(v);
    // Equal ends are accepted: the walk then puts the same lamp off and on again at each step.
    if (o->walkLast < o->walkFirst) {
      *error = format("walk: the last QP number (%d) is below the first (%d)",
                      static_cast<int>(o->walkLast), static_cast<int>(o->walkFirst));
      return kExitUsage;
    }
  } else {
    *error = format("unknown command '%s'", c.c_str());
    return kExitUsage;
  }
  return 0;
}

/* ---- what is told ---------------------------------------------------------- */

/* Every event goes out as one line: JSON or plain.  On a terminal the plain
** lines scroll above a panel redrawn in place. */
class Reporter {
 public:
  Reporter(std::FILE* out, bool json, bool live) : out_(out), json_(json), live_(live) {}

  // The panel is erased before the line is written, so the line lands where the panel was;
  // drawPanel puts the panel back below on its next redraw.
  void line(const std::string& text, const std::string& json) {
    clearPanel();
    std::fprintf(out_, "%s\n", json_ ? json.c_str() : text.c_str());
    std::fflush(out_);
  }

  bool live() const { return live_; }

  /* The panel: a few lines kept below the scrolling ones. */
  void panel(const std::vector<std::string>& lines) {
    // Without a redrawing terminal, or with --json, no panel is drawn and panelLines_ stays 0.
    if (!live_) return;
    clearPanel();
    for (const std::string& l : lines) std::fprintf(out_, "%s\n", l.c_str());
    panelLines_ = lines.size();
    std::fflush(out_);
  }

  void clearPanel() {
    if (!live_ || panelLines_ == 0) return;
    // Standard terminal sequences: move the cursor up panelLines_ lines, then erase to the end of
    // the screen. A 3-line panel writes ESC[3A then ESC[J.
    std::fprintf(out_, "\x1b[%uA\x1b[J", static_cast<unsigned>(panelLines_));
    panelLines_ = 0;
  }

 private:
  std::FILE* out_;
  bool json_;
  bool live_;
  // Lines of the panel now on screen; while it is 0, clearPanel has nothing to erase.
  size_t panelLines_ = 0;
};

std::string hexBytes(const uint8_t* b, int n) {
  std::string s;
  // Hex pairs joined by single spaces with no leading space: the bytes 0x01, 0xA2 give '01 A2'.
  for (int i = 0; i < n; i++) s += format(i ? " %02X" : "%02X", static_cast<unsigned>(b[i]));
  return s;
}

const char* deviceName(int number) {
  static const char* const kNames[kDevices] = {"ISA", "USB0", "USB1", "USB2", "USB3"};
  // number must be 0..kDevices-1: 0 is the ISA card, 1 to 4 are the USB devices.
  return kNames[number];
}

/* ---- the run ------------------------------------------------------------------ */

enum JoyState : uint8_t { kJoyUnknown, kJoyReading, kJoyFailing, kJoyGone };

// One run's state lives here. The order of steps in go() matters, and the lit_ and written_
// records let finish undo what the run sent.
class Run {
 public:
  Run(const Options& o, std::FILE* out, std::FILE* err)
      : o_(o), err_(err), report_(out, o.json, !o.json && canRedraw(out)) {}

  // Steps run in a fixed order: load the library, catch Ctrl-C, open the devices, then (unless the
  // command is list) prepare the joysticks, send the pattern, poll and finish. Every path after a
  // successful load closes the link before it returns.
  int go() {
    std::string self = tvxtools::programPath();
    std::string missing;
    switch (linkLoad(link_, self.c_str(), &missing)) {
      case kNoLibrary:
        std::fprintf(err_,
                     "tarvex-card: EPIC library %s not found: neither by the system's search "
                     "nor beside this program\n",
                     TVX_EPIC_LIBRARY);
        return kExitNoCard;
      case kIncomplete:
        std::fprintf(err_,
                     "tarvex-card: %s found, but EPICIO not complete with required exports! "
                     "missing: %s\n",
                     TVX_EPIC_LIBRARY, missing.c_str());
        return kExitNoCard;
      case kLoaded:
        break;
    }
    // Set before opening, so that from here on a Ctrl-C only sets the flag that loop and pause
    // check.
    catchInterrupts();
    openDevices();
    if (linkOpenCount(link_) == 0) {
      linkClose(link_);
      if (o_.device >= 0) {
        std::fprintf(err_, "tarvex-card: EPIC device %d (%s) does not open\n", o_.device,
                     deviceName(o_.device));
      } else {
        std::fprintf(err_, "tarvex-card: no EPIC device opens (numbers 0 to 4 tried)\n");
      }
      return kExitNoCard;
    }
    // list ends right after the open and fail lines written by openDevices.
    if (o_.command == Command::List) {
      linkClose(link_);
      return kExitOk;
    }
    if (o_.joysticks) joysticksPrepare(self.c_str());
    startPattern();
    bool interrupted = loop();
    finish(interrupted);
    return kExitOk;
  }

 private:
  // With --device only that number is tried; each try is reported, whether it opens or not.
  void openDevices() {
    for (int n = 0; n < kDevices; n++) {
      if (o_.device >= 0 && n != o_.device) continue;
      int32_t h = linkOpen(link_, n);
      if (h >= 0) {
        report_.line(format("device %d (%s): opened, handle %d", n, deviceName(n), static_cast<int>(h)),
                     format("{\"event\":\"device\",\"device\":%d,\"name\":\"%s\",\"opened\":true,"
                            "\"handle\":%d}",
                            n, deviceName(n), static_cast<int>(h)));
      } else {
        report_.line(format("device %d (%s): does not open", n, deviceName(n)),
                     format("{\"event\":\"device\",\"device\":%d,\"name\":\"%s\",\"opened\":false}",
                            n, deviceName(n)));
      }
    }
  }

  /* ---- patterns -------------------------------------------------------------- */

  void sendQp(int32_t qp, const char* shows) {
    // The lamp number goes to every open device, with one reported line for each.
    for (int n = 0; n < kDevices; n++) {
      if (!linkIsOpen(link_, n)) continue;
      linkSendQp(link_, n, qp);
      report_.line(format("device %d: sent QP %d (%s)", n, static_cast<int>(qp), shows),
                   format("{\"event\":\"sent\",\"device\":%d,\"qp\":%d}", n, static_cast<int>(qp)));
    }
  }

  void sendPh(int32_t ph, const uint8_t data[4], const char* shows) {
    for (int n = 0; n < kDevices; n++) {
      if (!linkIsOpen(link_, n)) continue;
      linkSendPh(link_, n, ph, data);
      report_.line(format("device %d: sent PH %d = %s (%s)", n, static_cast<int>(ph),
                          hexBytes(data, 4).c_str(), shows),
                   format("{\"event\":\"sent\",\"device\":%d,\"ph\":%d,\"bytes\":\"%s\"}", n,
                          static_cast<int>(ph), hexBytes(data, 4).c_str()));
    }
  }

  // on sends qp+1 and off sends qp, so QP 7 on sends 8 and QP 7 off sends 7. lit_ records the
  // state, so --off puts out only the lamps this run lit.
  void lamp(int32_t qp, bool on) {
    std::string shows = format("lamp QP %d %s", static_cast<int>(qp), on ? "on" : "off");
    sendQp(on ? qp + 1 : qp, shows.c_str());
    lit_[qp] = on;
  }

  void startPattern() {
    uint8_t data[4];
    switch (o_.command) {
      case Command::Ph: {
        // The same four bytes go to each chosen display; written_ marks those displays for
        // blanking by --off.
        phDigits(o_.digits, data);
        std::string shows = format("%04d", static_cast<int>(o_.digits));
        for (int32_t ph = 0; ph <= kMaxPh; ph++) {
          if (o_.ph >= 0 && ph != o_.ph) continue;
          sendPh(ph, data, shows.c_str());
          written_[ph] = true;
        }
        break;
      }
      case Command::Qp:
        lamp(o_.qp, o_.qpOn);
        break;
      case Command::Walk:
        walkAt_ = o_.walkFirst;
        lamp(walkAt_, true);
        break;
      default:
        break;
    }
  }

  /* The walk moves on every step's worth of polls. */
  void walkOn(long poll) {
    // Integer division: a step of 500 with an interval of 50 gives 10, so the lamp moves on polls
    // 10, 20 and so on. An interval of 0, or a step shorter than the interval (30/50 gives 0),
    // moves it on every poll.
    long pollsPerStep = o_.intervalMs ? static_cast<long>(o_.stepMs / o_.intervalMs) : 1;
    if (pollsPerStep < 1) pollsPerStep = 1;
    if (poll % pollsPerStep != 0) return;
    lamp(walkAt_, false);
    // After the last lamp the walk starts again at the first.
    walkAt_ = walkAt_ == o_.walkLast ? o_.walkFirst : walkAt_ + 1;
    lamp(walkAt_, true);
  }

  /* ---- polling ------------------------------------------------------------------ */

  void pollCard() {
    uint8_t event[8];
    for (int n = 0; n < kDevices; n++) {
      /* As many as the module takes in one go; the rest waits for the next poll. */
      for (int k = 0; k < 256 && linkNextEvent(link_, n, event); k++) cardEvent(n, event);
    }
  }

  void cardEvent(int device, const uint8_t event[8]) {
    // Byte 0 is left out of the bytes shown; decodeCardEvent still gets all eight.
    std::string bytes = hexBytes(event + 1, 7);
    EventAxis a;
    if (!decodeCardEvent(event, &a)) {
      report_.line(format("device %d event %s: not used by the module", device, bytes.c_str()),
                   format("{\"event\":\"card\",\"device\":%d,\"bytes\":\"%s\",\"used\":false}",
                          device, bytes.c_str()));
      return;
    }
    // The letter comes from the 0-based slot, while the action's axis number is slot + 1: slot 0
    // of joystick 2 writes kSlotLetters[0] with 2, or the action '2,1'.
    char letter = tvx::kSlotLetters[a.slot];
    // Kept for the panel, which shows only the axes seen at least once.
    cardAxes_[a.joystick][a.slot] = a.value;
    cardSeen_[a.joystick][a.slot] = true;
    report_.line(
        format("device %d event %s: joystick %d axis %c = %d: write %c%d (axis event) "
               "or %d,%d (MCP axis action)",
               device, bytes.c_str(), a.joystick, letter, static_cast<int>(a.value), letter,
               a.joystick, a.joystick, a.slot + 1),
        format("{\"event\":\"card\",\"device\":%d,\"bytes\":\"%s\",\"used\":true,\"joystick\":%d,"
               "\"axis\":\"%c\",\"value\":%d,\"assign\":\"%c%d\",\"action\":\"%d,%d\"}",
               device, bytes.c_str(), a.joystick, letter, static_cast<int>(a.value), letter,
               a.joystick, a.joystick, a.slot + 1));
    changed_ = true;
  }

  void pollJoysticks(bool first) {
    for (int j = 0; j < kJoysticks; j++) {
      // A joystick given up is never read again in this run.
      if (joy_[j] == kJoyGone) continue;
      tvx::JoyInfoEx r;
      uint32_t e = joystickRead(j, &r);
      if (e) {
        joystickFailed(j, e, first);
        continue;
      }
      // This is the first good read, or the first one after a passing error: every axis is told,
      // and each held button is told as pressed, by comparing against 0.
      if (joy_[j] != kJoyReading) {
        report_.line(format("joystick %d: connected", j),
                     format("{\"event\":\"joystick\",\"joystick\":%d,\"connected\":true}", j));
        joy_[j] = kJoyReading;
        showAxes(j, r, true);
        showButtons(j, 0, r.dwButtons);
      } else {
        showAxes(j, r, false);
        showButtons(j, last_[j].dwButtons, r.dwButtons);
      }
      // last_ is updated only after showAxes and showButtons, because both compare against the
      // previous read.
      last_[j] = r;
    }
    // After the first poll a joystick still Unknown or Failing counts as found; only when all are
    // Gone is 'none found' told.
    if (first) {
      int found = 0;
      for (int j = 0; j < kJoysticks; j++) found += joy_[j] != kJoyGone ? 1 : 0;
      if (found == 0) {
        report_.line("joysticks: none found", "{\"event\":\"joysticks\",\"found\":0}");
      }
    }
  }

  /* As the module does: an error that lasts gives the joystick up, any
  ** other is told once and the joystick read again. */
  void joystickFailed(int j, uint32_t e, bool first) {
    bool lasts = joystickErrorLasts(e);
    // Only a joystick in Reading is reported, so a passing error that repeats on each poll is told
    // once. On the first poll no joystick is Reading yet, so nothing is reported then.
    if (!(first && lasts) && joy_[j] == kJoyReading) {
      report_.line(format("joystick %d: error %u%s", j, static_cast<unsigned>(e),
                          lasts ? ", given up (start again to look for it)" : ", read on"),
                   format("{\"event\":\"joystick\",\"joystick\":%d,\"connected\":false,"
                          "\"error\":%u}",
                          j, static_cast<unsigned>(e)));
      changed_ = true;
    }
    // Gone stops all further reads. Failing keeps the joystick in the reads, so its next good read
    // reports 'connected' again.
    joy_[j] = lasts ? kJoyGone : kJoyFailing;
  }

  void showAxes(int j, const tvx::JoyInfoEx& r, bool all) {
    for (int s = 0; s < tvx::kAxisSlots; s++) {
      uint32_t v = joystickSlotValue(r, s);
      // Except on connect, only the axes whose value differs from the last read are told.
      if (!all && v == joystickSlotValue(last_[j], s)) continue;
      char letter = tvx::kSlotLetters[s];
      report_.line(format("joystick %d axis %c = %u: write %c%d (axis event) or %d,%d "
                          "(MCP axis action)",
                          j, letter, static_cast<unsigned>(v), letter, j, j, s + 1),
                   format("{\"event\":\"axis\",\"joystick\":%d,\"axis\":\"%c\",\"value\":%u,"
                          "\"assign\":\"%c%d\",\"action\":\"%d,%d\"}",
                          j, letter, static_cast<unsigned>(v), letter, j, j, s + 1));
      changed_ = true;
    }
  }

  void showButtons(int j, uint32_t before, uint32_t now) {
    for (uint32_t b = 0; b < 32; b++) {
      uint32_t bit = 1u << b;
      // XOR keeps the changed bits: before 0101 and now 0110 give 0011, so bit 0 is told as
      // released and bit 1 as pressed.
      if (((before ^ now) & bit) == 0) continue;
      bool down = (now & bit) != 0;
      // The number to write comes from the joystick and the bit together, not from the bit alone.
      unsigned number = tvx::joystickButtonNumber(static_cast<uint32_t>(j), b);
      report_.line(format("joystick %d button %u %s: write %u (e.g. RESEND=%u)", j,
                          static_cast<unsigned>(b), down ? "pressed" : "released", number, number),
                   format("{\"event\":\"button\",\"joystick\":%d,\"button\":%u,\"pressed\":%s,"
                          "\"value\":%u,\"assign\":\"RESEND=%u\"}",
                          j, static_cast<unsigned>(b), down ? "true" : "false", number, number));
      changed_ = true;
    }
  }

  void drawPanel() {
    // Redrawn only when something changed since the last draw, so an unchanged panel is not
    // rewritten on each poll.
    if (!report_.live() || !changed_) return;
    changed_ = false;
    std::vector<std::string> lines;
    lines.push_back("---- now (Ctrl-C ends) ------------------------------------------------");
    for (int j = 0; j < kJoysticks; j++) {
      // Only the joysticks now being read get a row of axes and held buttons.
      if (joy_[j] != kJoyReading) continue;
      std::string l = format("joystick %2d ", j);
      for (int s = 0; s < tvx::kAxisSlots; s++) {
        l += format(" %c=%-5u", tvx::kSlotLetters[s],
                    static_cast<unsigned>(joystickSlotValue(last_[j], s)));
      }
      std::string held;
      for (uint32_t b = 0; b < 32; b++) {
        if (last_[j].dwButtons & (1u << b)) {
          held += format(" %u", tvx::joystickButtonNumber(static_cast<uint32_t>(j), b));
        }
      }
      if (!held.empty()) l += "  held:" + held;
      lines.push_back(l);
    }
    // A row of card axes appears only for a joystick with at least one card axis event seen.
    for (int j = 0; j < kJoysticks; j++) {
      std::string l;
      for (int s = 0; s < tvx::kAxisSlots; s++) {
        if (cardSeen_[j][s]) {
          l += format(" %c%d=%d", tvx::kSlotLetters[s], j, static_cast<int>(cardAxes_[j][s]));
        }
      }
      if (!l.empty()) lines.push_back(format("card axes of joystick %2d:", j) + l);
    }
    report_.panel(lines);
  }

  /* Ctrl-C is looked at every few milliseconds of a pause. */
  void pause() {
    uint32_t left = o_.intervalMs;
    while (left > 0 && !interruptRequested()) {
      // Sleeps in pieces of at most 20 ms, checking for Ctrl-C between them: an interval of 50
      // sleeps 20, 20 and 10, and an interval of 0 does not sleep at all.
      uint32_t ms = left < 20 ? left : 20;
      tvx::os().sleep(ms);
      left -= ms;
    }
  }

  /* True when Ctrl-C ended it. */
  bool loop() {
    // With --polls 0 the pattern was already sent by startPattern, and no poll is made.
    if (o_.polls == 0) return false;
    if (o_.joysticks) pollJoysticks(true);
    pollCard();
    // Forced so the panel is drawn after the first poll even if nothing was told.
    changed_ = true;
    drawPanel();
    // The first poll counts as one: --polls 3 runs it plus polls 1 and 2, while -1 runs until
    // Ctrl-C.
    for (long poll = 1; o_.polls < 0 || poll < o_.polls; poll++) {
      pause();
      // Checked after each pause, so a Ctrl-C during a pause skips that poll.
      if (interruptRequested()) return true;
      pollCard();
      if (o_.joysticks) pollJoysticks(false);
      if (o_.command == Command::Walk) walkOn(poll);
      drawPanel();
    }
    // Reached once the count of polls is done; a Ctrl-C that came after the last check still marks
    // the run as interrupted.
    return interruptRequested();
  }

  void finish(bool interrupted) {
    // The panel is erased first so the closing lines are not drawn over it.
    report_.clearPanel();
    // Lamps and displays are set back before linkClose, while the devices are still open.
    if (o_.offAtExit) {
      for (int32_t q = 0; q <= kMaxQp; q++) {
        if (lit_[q]) lamp(q, false);
      }
      uint8_t blank[4];
      phBlank(blank);
      for (int32_t ph = 0; ph <= kMaxPh; ph++) {
        if (written_[ph]) sendPh(ph, blank, "blank");
      }
    }
    linkClose(link_);
    report_.line(format("%s: devices closed", interrupted ? "interrupted" : "done"),
                 format("{\"event\":\"end\",\"reason\":\"%s\"}",
                        interrupted ? "interrupted" : "done"));
  }

  // A reference: the Options must outlive the Run, as they do in cardMain.
  const Options& o_;
  std::FILE* err_;
  Reporter report_;
  CardLink link_;
  // Indexed by QP number 0..kMaxQp and, in written_, by PH number 0..kMaxPh; true for those this
  // run turned on or wrote.
  bool lit_[kMaxQp + 1] = {};
  bool written_[kMaxPh + 1] = {};
  int32_t walkAt_ = 0;
  // Zeroed, so every joystick starts as kJoyUnknown, and last_ starts with no buttons held.
  JoyState joy_[kJoysticks] = {};
  tvx::JoyInfoEx last_[kJoysticks] = {};
  int32_t cardAxes_[kJoysticks][tvx::kAxisSlots] = {};
  bool cardSeen_[kJoysticks][tvx::kAxisSlots] = {};
  bool changed_ = false;
};

}  // namespace

int cardMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options o;
  std::string message;
  int status = parse(args, &o, &message);
  // A negative status means help or version text, which is printed to out as a success.
  if (status < 0) {
    std::fputs(message.c_str(), out);
    return kExitOk;
  }
  if (status != 0) {
    // The error goes to err followed by the short usage; the status is kExitUsage.
    std::fprintf(err, "tarvex-card: %s\n%s", message.c_str(), kShortUsage);
    return status;
  }
  Run run(o, out, err);
  return run.go();
}

}  // namespace tvxcard
