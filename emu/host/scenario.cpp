/*
** scenario.cpp: parser and runner of the emulated host's scenarios (see
** scenario.h and SCENARIO.md).
**
** The parser is table driven: one row per command with its usage text, the
** number of words it takes and the function that reads them.  Every value
** is checked against the range the host can represent, so the runner never
** has to refuse a step it was handed.
*/
#include "emu/host/scenario.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emu/host/kovrel.h"

namespace tvxhost {

// Names accepted after "no-" in an epic library line; they are matched with their letter case.
const char* const kCardExports[6] = {"OpenDevice", "CloseDevice", "SendQP",
                                     "SendPH",     "GetData",     "GetEvent"};

namespace {

// Token ids run 0..kMaxToken, so the simulator needs exactly kMaxToken + 1 variable slots.
static_assert(kMaxToken + 1 == KOVREL_VARIABLES, "the simulator holds every token id");

using tvx::kAreaSize;
using tvx::kTitleOffset;
// Room from the title offset to the end of the area, less one byte for the terminating zero.
constexpr uint32_t kMaxTitle = kAreaSize - kTitleOffset - 1;

/* ---- words and numbers -------------------------------------------------- */

bool isBlank(char c) { return c == ' ' || c == '\t'; }

/* The words of a line, up to a word that begins with '#'. */
std::vector<std::string> splitWords(const std::string& text) {
  // Only spaces and tabs separate words; a '#' inside a word stays in it, so "cycle 3 # wait"
  // gives "cycle" and "3" while "a#b" is one word.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) i++;
    if (i >= text.size() || text[i] == '#') break;
    size_t start = i;
    while (i < text.size() && !isBlank(text[i])) i++;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

/* The text after the first n words, without the blanks around it.  '#' in
** it is text, not a comment: titles and configuration lines may hold it. */
std::string restAfter(const std::string& text, size_t n) {
  // Skips n words, then trims blanks at both ends: "title  Cessna # 2  " with n of 1 gives "Cessna
  // # 2".
  size_t i = 0;
  for (size_t w = 0; w < n; w++) {
    while (i < text.size() && isBlank(text[i])) i++;
    while (i < text.size() && !isBlank(text[i])) i++;
  }
  while (i < text.size() && isBlank(text[i])) i++;
  size_t end = text.size();
  while (end > i && isBlank(text[end - 1])) end--;
  return text.substr(i, end - i);
}

bool sameWord(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  // Strings of different length never match; letters compare with ASCII case folded, as in
  // names.cpp.
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; i++) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Hexadecimal digits from w[i] on, all of the rest; false on overflow. */
bool readHexDigits(const std::string& w, size_t i, uint64_t& out) {
  // No digits at all fails, so "0x" alone is rejected.
  if (i >= w.size()) return false;
  uint64_t v = 0;
  for (; i < w.size(); i++) {
    int d = hexDigit(w[i]);
    // A value above UINT64_MAX >> 4 would lose its top bits when shifted, so that digit is
    // refused; leading zeros never trigger it.
    if (d < 0 || v > (UINT64_MAX >> 4)) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  out = v;
  return true;
}

bool hasHexPrefix(const std::string& w, size_t i) {
  // Needs both characters from i on, so "0" alone is read as decimal.
  return i + 1 < w.size() && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X');
}

/* An integer: optional sign, then decimal digits or 0x and hex digits. */
struct Integer {
  bool negative = false;
  uint64_t magnitude = 0;
};

bool readInteger(const std::string& w, Integer& out) {
  size_t i = 0;
  out = Integer{};
  // A sign alone leaves no digits and fails below; "-0x" fails in readHexDigits.
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) out.negative = w[i++] == '-';
  if (hasHexPrefix(w, i)) return readHexDigits(w, i + 2, out.magnitude);
  if (i >= w.size()) return false;
  for (; i < w.size(); i++) {
    if (w[i] < '0' || w[i] > '9') return false;
    uint64_t d = static_cast<uint64_t>(w[i] - '0');
    // Refuses the digit that would take magnitude * 10 + d past UINT64_MAX.
    if (out.magnitude > (UINT64_MAX - d) / 10) return false;
    out.magnitude = out.magnitude * 10 + d;
  }
  return true;
}

/* Range check against [-lowMagnitude, high]; the bits as two's complement. */
bool integerFits(const Integer& v, uint64_t lowMagnitude, uint64_t high) {
  // -0 always fits, even with lowMagnitude 0.
  return v.negative ? v.magnitude <= lowMagnitude : v.magnitude <= high;
}

// Unsigned negation gives the two's complement pattern: -1 becomes all ones, which callers then
// truncate to their width.
uint64_t integerBits(const Integer& v) { return v.negative ? 0 - v.magnitude : v.magnitude; }

bool readDouble(const std::string& w, double& out) {
  /* Hexadecimal floats would read 0x2345 as 9029.0: integers have simint. */
  if (w.empty() || w.find_first_of("xX") != std::string::npos) return false;
  char* end = nullptr;
  out = std::strtod(w.c_str(), &end);
  // The whole word must be consumed, so "1.5kg" is rejected.
  return end == w.c_str() + w.size();
}

void storeLittleEndian(uint64_t bits, uint32_t size, uint8_t* data) {
  // Least significant byte first; size must not exceed 8.
  for (uint32_t i = 0; i < size; i++) data[i] = static_cast<uint8_t>(bits >> (8 * i));
}

/* ---- the parser ----------------------------------------------------------- */

struct Line {
  int number = 0;
  std::string text;
  std::vector<std::string> words;
};

// Carries state from line to line and fills out in place; line points at the line being read.
struct Parser {
  TokenLookup lookup;
  Scenario& out;
  std::string& error;
  const Line* line = nullptr;
  bool moduleCalled = false; /* a start, stop or cycle came before */
  int noCardLine = 0;        /* the line of "epic library none" */
  int textVariables = 0;     /* distinct variables given a text */

  bool fail(const std::string& what) {
    error = lineMessage(out, line->number, what);
    return false;
  }

  // Readers may use index i only below the word count, which parseLine checks against minWords and
  // maxWords first.
  const std::string& word(size_t i) const { return line->words[i]; }

  bool integer(size_t i, const char* what, uint64_t lowMagnitude, uint64_t high,
               uint64_t& bits) {
    Integer v;
    if (!readInteger(word(i), v) || !integerFits(v, lowMagnitude, high)) {
      // The message shows "0..high" when no negative value is allowed, else "-lowMagnitude..high".
      std::string range = (lowMagnitude ? "-" + std::to_string(lowMagnitude) : "0") + ".." +
                          std::to_string(high);
      return fail(std::string(what) + " must be a whole number " + range + ", not '" +
                  word(i) + "'");
    }
    bits = integerBits(v);
    return true;
  }

  bool unsignedNumber(size_t i, const char* what, uint32_t high, uint32_t& outValue) {
    uint64_t bits;
    if (!integer(i, what, 0, high, bits)) return false;
    outValue = static_cast<uint32_t>(bits);
    return true;
  }

  /* A 32-bit word: -2147483648 .. 4294967295, kept as its bit pattern. */
  bool word32(size_t i, const char* what, uint32_t& outValue) {
    uint64_t bits;
    // Signed and unsigned forms both fit: -1 and 4294967295 give the same bits 0xFFFFFFFF.
    if (!integer(i, what, 0x80000000u, 0xFFFFFFFFu, bits)) return false;
    outValue = static_cast<uint32_t>(bits);
    return true;
  }

  bool hostOffset(size_t i, uint32_t size, uint32_t& outValue) {
    const std::string& w = word(i);
    uint64_t v;
    // Always hexadecimal, with or without 0x, so "10" means 16; offset plus size must fit in the
    // area.
    size_t from = hasHexPrefix(w, 0) ? 2 : 0;
    if (!readHexDigits(w, from, v) || v + size > kAreaSize) {
      return fail("the host offset must be hexadecimal 0..0x" +
                  hexText(kAreaSize - size) + " for " + std::to_string(size) +
                  " byte(s), not '" + w + "'");
    }
    outValue = static_cast<uint32_t>(v);
    return true;
  }

  static std::string hexText(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
    return buf;
  }

  bool variable(size_t i, uint32_t& token) {
    const std::string& w = word(i);
    // A word of digits only is a decimal token id; anything else, such as "0x10" or a name, goes
    // to the lookup.
    bool digits = w.find_first_not_of("0123456789") == std::string::npos;
    if (digits) return unsignedNumber(i, "a token id", kMaxToken, token);
    // Without a lookup function every name is unknown.
    int32_t id = lookup ? lookup(w.c_str()) : -1;
    if (id < 0 || static_cast<uint32_t>(id) > kMaxToken) {
      return fail("unknown simulator variable '" + w + "'");
    }
    token = static_cast<uint32_t>(id);
    return true;
  }

  // Joysticks 0..15 and devices 0..4.
  bool joystick(size_t i, uint32_t& j) { return unsignedNumber(i, "the joystick", 15, j); }
  bool device(size_t i, uint32_t& n) { return unsignedNumber(i, "the device number", 4, n); }

  bool onOff(size_t i, const char* on, const char* off, uint32_t& value) {
    // The two choices are matched without regard to letter case.
    if (sameWord(word(i), on)) value = 1;
    else if (sameWord(word(i), off)) value = 0;
    else return fail(std::string("expected '") + on + "' or '" + off + "', not '" + word(i) + "'");
    return true;
  }
};

/* ---- one function per command -------------------------------------------- */

using Reader = bool (*)(Parser&, Step&);

bool readTitle(Parser& p, Step& s) {
  s.text = restAfter(p.line->text, 1);
  if (s.text.size() > kMaxTitle) {
    return p.fail("a title has at most " + std::to_string(kMaxTitle) + " characters");
  }
  // The first title names the scenario in the report; every title line still becomes a step that
  // writes the area.
  if (p.out.title.empty()) p.out.title = s.text;
  return true;
}

bool readSimDouble(Parser& p, Step& s) {
  double d;
  if (!p.variable(1, s.a)) return false;
  if (!readDouble(p.word(2), d)) {
    return p.fail("'" + p.word(2) + "' is not a decimal number (integers: simint, bits: simraw)");
  }
  std::memcpy(s.data, &d, 8);
  s.size = 8;
  return true;
}

bool readSimInt(Parser& p, Step& s) {
  uint64_t bits;
  if (!p.variable(1, s.a)) return false;
  // The value may run from -2^63 to 2^64 - 1 and is stored as 8 bytes of its bit pattern.
  if (!p.integer(2, "the value", 0x8000000000000000ull, UINT64_MAX, bits)) return false;
  storeLittleEndian(bits, 8, s.data);
  s.size = 8;
  return true;
}

bool readSimRaw(Parser& p, Step& s) {
  uint64_t bits;
  if (!p.variable(1, s.a)) return false;
  const std::string& w = p.word(2);
  size_t from = hasHexPrefix(w, 0) ? 2 : 0;
  // Leading zeros count toward the 16-digit limit.
  if (w.size() - from > 16 || !readHexDigits(w, from, bits)) {
    return p.fail("the value must be 1 to 16 hexadecimal digits, not '" + w + "'");
  }
  storeLittleEndian(bits, 8, s.data);
  s.size = 8;
  return true;
}

bool readSimText(Parser& p, Step& s) {
  if (!p.variable(1, s.a)) return false;
  s.text = restAfter(p.line->text, 2);
  if (s.text.size() > KOVREL_TEXT_LENGTH) {
    return p.fail("a text has at most " + std::to_string(KOVREL_TEXT_LENGTH) + " characters");
  }
  /* The simulator has room for a fixed number of text variables. */
  bool known = false;
  // A token already given a text in an earlier step takes no new slot, so only distinct tokens
  // count toward KOVREL_TEXTS.
  for (const Step& earlier : p.out.steps) known |= earlier.op == Op::SimText && earlier.a == s.a;
  if (!known && ++p.textVariables > KOVREL_TEXTS) {
    return p.fail("at most " + std::to_string(KOVREL_TEXTS) + " variables can hold a text");
  }
  return true;
}

/* Value types of offset and primary lines. */
struct AreaType {
  const char* name;
  uint32_t size;
  int real; /* 0 integer, 1 float, 2 double */
};
const AreaType kAreaTypes[] = {
    {"byte", 1, 0}, {"word", 2, 0}, {"dword", 4, 0}, {"float", 4, 1}, {"double", 8, 2},
};

bool readAreaValue(Parser& p, Step& s) {
  // A line without a type word stores a word, 2 bytes.
  const AreaType* type = &kAreaTypes[1];
  if (p.line->words.size() > 3) {
    type = nullptr;
    for (const AreaType& t : kAreaTypes) {
      if (sameWord(p.word(3), t.name)) type = &t;
    }
    if (!type) return p.fail("the type must be byte, word, dword, float or double, not '" +
                             p.word(3) + "'");
  }
  // The offset is checked against the chosen type's size, so an 8-byte double needs 8 bytes left
  // in the area.
  if (!p.hostOffset(1, type->size, s.a)) return false;
  s.size = type->size;
  if (type->real) {
    double d;
    if (!readDouble(p.word(2), d)) return p.fail("'" + p.word(2) + "' is not a decimal number");
    if (type->real == 1) {
      // A float value is narrowed from the double read, so it may lose precision.
      float f = static_cast<float>(d);
      std::memcpy(s.data, &f, 4);
    } else {
      std::memcpy(s.data, &d, 8);
    }
    return true;
  }
  uint32_t bitsWide = 8 * type->size;
  uint64_t high = bitsWide == 32 ? 0xFFFFFFFFull : (1ull << bitsWide) - 1;
  uint64_t bits;
  // Integers may run from -2^(bits-1) to 2^bits - 1: a byte accepts -128..255, and -1 is stored as
  // 0xFF.
  if (!p.integer(2, "the value", 1ull << (bitsWide - 1), high, bits)) return false;
  storeLittleEndian(bits, type->size, s.data);
  return true;
}

bool readButton(Parser& p, Step& s) {
  return p.joystick(1, s.a) && p.unsignedNumber(2, "the button", 31, s.b) &&
         p.onOff(3, "down", "up", s.c);
}

bool readButtonCheck(Parser& p, Step& s) { return p.word32(1, "the result", s.c); }

/* Axis names and the reading's position fields (see winmm.h). */
struct AxisName {
  const char* name;
  uint32_t field;
};
const AxisName kAxisNames[] = {{"X", 0}, {"Y", 1}, {"Z", 2}, {"R", 3},
                               {"U", 4}, {"V", 5}, {"POV", 8}};

bool readAxis(Parser& p, Step& s) {
  if (!p.joystick(1, s.a)) return false;
  const AxisName* axis = nullptr;
  for (const AxisName& a : kAxisNames) {
    if (sameWord(p.word(2), a.name)) axis = &a;
  }
  if (!axis) return p.fail("the axis must be X, Y, Z, R, U, V or POV, not '" + p.word(2) + "'");
  s.b = axis->field;
  // The axis value is stored as its 32-bit pattern, so negative values are allowed.
  return p.word32(3, "the axis value", s.c);
}

bool readJoyError(Parser& p, Step& s) {
  return p.joystick(1, s.a) && p.word32(2, "the result code", s.c);
}

bool readEpicDevice(Parser& p, Step& s) {
  // The device number is word 2 because "epic device" takes two words.
  return p.device(2, s.a) && p.onOff(3, "on", "off", s.c);
}

bool readEpicEvent(Parser& p, Step& s) {
  if (!p.device(2, s.a)) return false;
  /* Byte 0 of an event is not used; the command is byte 1. */
  for (size_t i = 3; i < p.line->words.size(); i++) {
    uint32_t b;
    if (!p.unsignedNumber(i, "an event byte", 255, b)) return false;
    s.data[i - 2] = static_cast<uint8_t>(b);
  }
  // The size is always 8, however many bytes the line gives.
  s.size = 8;
  return true;
}

bool readEpicDelay(Parser& p, Step& s) {
  return p.unsignedNumber(2, "the delay in ms", kMaxSendDelayMs, s.c);
}

bool readEpicLibrary(Parser& p, Step&) {
  // Must precede every start, stop, cycle, after and at line.
  if (p.moduleCalled) {
    return p.fail("the card library is chosen before the module is started");
  }
  const std::string& w = p.word(2);
  // A later library line replaces an earlier one, and only the last "none" line is kept for the
  // message.
  p.noCardLine = 0;
  if (sameWord(w, "normal")) {
    p.out.card = CardChoice::Normal;
    return true;
  }
  if (sameWord(w, "none")) {
    p.out.card = CardChoice::None;
    p.noCardLine = p.line->number;
    return true;
  }
  // The export after "no-" must match its letter case: "no-SendQP" is accepted, "no-sendqp" is
  // not.
  if (w.compare(0, 3, "no-") == 0) {
    for (const char* name : kCardExports) {
      if (w.compare(3, std::string::npos, name) == 0) {
        p.out.card = CardChoice::Without;
        p.out.without = name;
        return true;
      }
    }
  }
  return p.fail("the library must be normal, none or no-<export> with one of OpenDevice, "
                "CloseDevice, SendQP, SendPH, GetData, GetEvent; not '" + w + "'");
}

bool readConfig(Parser& p, Step& s) {
  s.text = restAfter(p.line->text, 1);
  return true;
}

bool readModuleCall(Parser& p, Step&) {
  p.moduleCalled = true;
  return true;
}

bool addCycles(Parser& p, Step& s, uint32_t n) {
  p.moduleCalled = true;
  // Written as a subtraction because totalCycles never exceeds kMaxCycles, so adding n could not
  // overflow unnoticed.
  if (n > kMaxCycles - p.out.totalCycles) {
    return p.fail("a scenario runs at most " + std::to_string(kMaxCycles) + " cycles");
  }
  s.c = n;
  p.out.totalCycles += n;
  return true;
}

bool readCycles(Parser& p, Step& s) {
  // "cycle" with no count runs one cycle; "after" shares this reader but its word count makes the
  // number required.
  uint32_t n = 1;
  if (p.line->words.size() > 1 && !p.unsignedNumber(1, "the cycle count", kMaxCycles, n)) {
    return false;
  }
  return addCycles(p, s, n);
}

bool readAt(Parser& p, Step& s) {
  uint32_t at;
  if (!p.unsignedNumber(1, "the cycle", kMaxCycles, at)) return false;
  // at names an absolute cycle and runs the difference; naming the current cycle makes a step of
  // zero cycles.
  if (at < p.out.totalCycles) {
    return p.fail("cycle " + std::to_string(at) + " has passed: " +
                  std::to_string(p.out.totalCycles) + " cycles have run by this line");
  }
  return addCycles(p, s, at - p.out.totalCycles);
}

struct Command {
  const char* name;   /* "epic" commands are named by their first two words */
  Op op;
  // Both counts include the command's own words, two for epic commands.
  size_t minWords;    /* words of the line, the command's own included; */
  size_t maxWords;    /* SIZE_MAX: the rest of the line is text */
  Reader read;
  const char* usage;
  // Readers of non-step commands change only the Scenario, so their op is never used.
  bool makesStep = true; /* false: a setting of the whole scenario */
};

// Command names are matched exactly, in lower case, unlike the words after them.
const Command kCommands[] = {
    {"title", Op::Title, 1, SIZE_MAX, readTitle, "title <text>"},
    {"sim", Op::Sim, 3, 3, readSimDouble, "sim <variable> <decimal number>"},
    {"simint", Op::Sim, 3, 3, readSimInt, "simint <variable> <integer>"},
    {"simraw", Op::Sim, 3, 3, readSimRaw, "simraw <variable> <hex, 8 bytes>"},
    {"simtext", Op::SimText, 2, SIZE_MAX, readSimText, "simtext <variable> <text>"},
    {"offset", Op::Offset, 3, 4, readAreaValue, "offset <hex offset> <value> [type]"},
    {"primary", Op::Primary, 3, 4, readAreaValue, "primary <hex offset> <value> [type]"},
    {"button", Op::Button, 4, 4, readButton, "button <joystick> <button> down|up"},
    {"buttoncheck", Op::ButtonCheck, 2, 2, readButtonCheck, "buttoncheck <result>"},
    {"axis", Op::Axis, 4, 4, readAxis, "axis <joystick> X|Y|Z|R|U|V|POV <value>"},
    {"joyerror", Op::JoyError, 3, 3, readJoyError, "joyerror <joystick> <code>"},
    {"epic device", Op::EpicDevice, 4, 4, readEpicDevice, "epic device <n> on|off"},
    {"epic event", Op::EpicEvent, 4, 10, readEpicEvent, "epic event <n> <cmd> [<b2> .. <b7>]"},
    {"epic delay", Op::EpicDelay, 3, 3, readEpicDelay, "epic delay <ms>"},
    {"epic library", Op::Start, 3, 3, readEpicLibrary,
     "epic library normal|none|no-<export>", false},
    {"config", Op::Config, 1, SIZE_MAX, readConfig, "config <line>"},
    {"start", Op::Start, 1, 1, readModuleCall, "start"},
    {"cycle", Op::Cycles, 1, 2, readCycles, "cycle [n]"},
    {"after", Op::Cycles, 2, 2, readCycles, "after <n>"},
    {"at", Op::Cycles, 2, 2, readAt, "at <cycle>"},
    {"stop", Op::Stop, 1, 1, readModuleCall, "stop"},
};

const Command* findCommand(const std::vector<std::string>& words) {
  std::string name = words[0];
  // Only "epic" joins its second word into the name; "epic" alone matches no row.
  if (name == "epic" && words.size() > 1) name += " " + words[1];
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool isEpicSetting(Op op) {
  return op == Op::EpicDevice || op == Op::EpicEvent || op == Op::EpicDelay;
}

bool parseLine(Parser& p) {
  const std::vector<std::string>& words = p.line->words;
  const Command* c = findCommand(words);
  if (!c) {
    if (words[0] == "epic") return p.fail("expected epic device, event, delay or library");
    return p.fail("unknown command '" + words[0] + "'");
  }
  // For example "epic event" needs 4 to 10 words: the two command words, the device, the command
  // byte and up to six more bytes.
  if (words.size() < c->minWords || words.size() > c->maxWords) {
    return p.fail(std::string("usage: ") + c->usage);
  }
  Step s;
  s.op = c->op;
  s.line = p.line->number;
  if (!c->read(p, s)) return false;
  // A failing reader has already set the error, and no step is added.
  if (c->makesStep) p.out.steps.push_back(std::move(s));
  return true;
}

/* A card that is not loaded cannot be set up. */
bool checkCardSteps(Parser& p, const std::vector<Line>& lines) {
  // Checked after the whole file because epic device, event or delay lines may come before the
  // library line; the first offending step is reported.
  if (p.out.card != CardChoice::None) return true;
  for (const Step& s : p.out.steps) {
    if (!isEpicSetting(s.op)) continue;
    // Step lines are 1-based, the index into lines is 0-based.
    p.line = &lines[static_cast<size_t>(s.line - 1)];
    return p.fail("no card is loaded (epic library none, line " +
                  std::to_string(p.noCardLine) + ")");
  }
  return true;
}

std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  // The <= makes text ending in a newline give a final empty line, and empty text one empty line,
  // so numbers match the file; a trailing carriage return is dropped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Line l;
    l.number = static_cast<int>(lines.size()) + 1;
    l.text = text.substr(start, end - start);
    if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
    l.words = splitWords(l.text);
    lines.push_back(std::move(l));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string lineMessage(const Scenario& scenario, int line, const std::string& what) {
  std::string text;
  // A line number outside the file leaves the quoted text empty, giving "source:line: what: ".
  if (line >= 1 && static_cast<size_t>(line) <= scenario.lines.size()) {
    text = scenario.lines[static_cast<size_t>(line - 1)];
  }
  return scenario.source + ":" + std::to_string(line) + ": " + what + ": " + text;
}

bool parseScenario(const std::string& text, const std::string& source, TokenLookup lookup,
                   Scenario& out, std::string& error) {
  out = Scenario{};
  out.source = source;
  std::vector<Line> lines = splitLines(text);
  // Every line, blank ones included, is kept so messages can quote it by number.
  for (const Line& l : lines) out.lines.push_back(l.text);
  Parser p{lookup, out, error};
  for (const Line& l : lines) {
    // Blank and comment-only lines are skipped but keep their numbers; parsing stops at the first
    // error.
    if (l.words.empty()) continue;
    p.line = &l;
    if (!parseLine(p)) return false;
  }
  return checkCardSteps(p, lines);
}

}  // namespace tvxhost
