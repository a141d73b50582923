/*
** faultkit.cpp: shared pieces of the robustness tests (see faultkit.h).
*/
#include "tests/faults/faultkit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tvxfault {

/* The identity texts (tokens 19, 47 and 56) are handed over by address, as
** the simulator does; every other variable is a double. */
void setAllVariables(tvxtest::TestHost& h, int step) {
  // The step picks an offset of 0 to 3 into this text, so the address handed over for the identity
  // tokens moves with the step.
  static const char idents[] = "KXYZABCD";
  for (uint32_t token = 2; token < 862; token++) {
    // Worked example: token 2 at step 0 gets 0.5, and at step 1 it gets 1.5 + 0.5 + 100.0 = 102.0.
    h.setSim(token, (step % 7) * 1.5 + token * 0.25 + (step % 3) * 100.0);
  }
  for (uint32_t token : {19u, 47u, 56u}) {
    // This runs after the double loop, so the three identity tokens end up holding a text address
    // rather than the double set for them above.
    h.setSimRaw(token, reinterpret_cast<uintptr_t>(idents + step % 4));
  }
}

std::vector<std::string> folderOf(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code form makes a missing or unreadable folder give an empty list instead of
  // throwing.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified, so sorting lets tests compare whole listings.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> cardCallTexts(const tvxtest::TestHost& h) {
  std::vector<std::string> out;
  for (const tvxtest::CardCall& c : h.cardCalls) {
    std::string text = c.fn;
    // Arguments are appended with one blank each, e.g. fn "SendQP" with args {101, 34} gives
    // "SendQP 101 34".
    for (int32_t a : c.args) text += " " + std::to_string(a);
    out.push_back(text);
  }
  return out;
}

uint64_t inodeOf(const std::string& path) {
  struct stat st;
  // A failed stat, such as for a missing path, gives 0; stat follows a link to the file it leads
  // to.
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened leaves the stream without content, so the result is an empty
  // string.
  ss << f.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
  // trunc replaces any existing content rather than appending.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

std::vector<std::string> maskedLines(const tvxtest::TestHost& h) {
  std::vector<std::string> out;
  for (const std::string& line : h.logLines()) out.push_back(tvxtest::maskStamps(line));
  return out;
}

int countLines(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  // rfind at position 0 is a starts-with test; the bool adds 1 for each match.
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

std::vector<std::string> processedSections(const tvxtest::TestHost& h) {
  const std::string prefix = "CFG: Processing section [";
  std::vector<std::string> out;
  for (const std::string& l : h.logLines()) {
    // Drops the prefix and the final character (the closing bracket): "CFG: Processing section
    // [All]" gives "All".
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size(), l.size() - prefix.size() - 1));
  }
  return out;
}

/* A stamp is at least nine columns of blanks and digits, digits last, then
** one blank ("% 9lu "; a stamp past nine digits widens the field). */
static size_t stampLength(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') i++;
  size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') i++;
  // Not a stamp when there are no digits, when blanks plus digits span fewer than nine columns, or
  // when no blank follows. For example, eight blanks and "42 " give i = 10, so the length is 11.
  if (i == digits || i < 9 || i >= line.size() || line[i] != ' ') return 0;
  return i + 1;
}

std::string afterStamp(const std::string& line) {
  size_t n = stampLength(line);
  return n ? line.substr(n) : std::string();
}

bool stampOf(const std::string& line, uint64_t* stamp) {
  size_t n = stampLength(line);
  if (!n) return false;
  *stamp = std::stoull(line.substr(0, n - 1));
  return true;
}

/* "PH012 = " or "QP034 sent" / "QP100 = ": the kind and number. */
static bool numberAfter(const std::string& t, const char* kind, int* number, size_t* end) {
  if (t.compare(0, 2, kind) != 0) return false;
  size_t i = 2;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') i++;
  // At least three digits are required: "PH012" gives i = 5 and passes, "PH12" gives i = 4 and
  // fails.
  if (i < 5) return false;
  *number = std::stoi(t.substr(2, i - 2));
  *end = i;
  return true;
}

bool messageOfLine(const std::string& line, Message* out) {
  std::string t = afterStamp(line);
  size_t end = 0;
  Message m;
  m.text = line;
  // A PH line counts only with " = " right after the number; it is either bytes in "[Hex ...]" or
  // the panel identification.
  if (numberAfter(t, "PH", &m.number, &end) && t.compare(end, 3, " = ") == 0) {
    m.ph = true;
    size_t hex = t.find("[Hex ");
    if (hex != std::string::npos) {
      unsigned b[4];
      // All four hex bytes must parse, or the line is not taken as a message at all.
      if (sscanf(t.c_str() + hex, "[Hex %X %X, %X %X]", &b[0], &b[1], &b[2], &b[3]) != 4) return false;
      for (int i = 0; i < 4; i++) m.bytes[i] = static_cast<int>(b[i]);
      m.bytesKnown = true;
    } else if (t.size() < 10 || t.compare(t.size() - 10, 10, ": Panel Id") != 0) {
      return false;
    }
    *out = m;
    return true;
  }
  // QP lines are accepted in both forms, queued ("QP034 sent,") and milestone ("QP100 = ").
  if (numberAfter(t, "QP", &m.number, &end) &&
      (t.compare(end, 6, " sent,") == 0 || t.compare(end, 3, " = ") == 0)) {
    *out = m;
    return true;
  }
  return false;
}

bool callOfLine(const std::string& line, Message* out, int* handle) {
  std::string t = afterStamp(line);
  Message m;
  m.text = line;
  unsigned b[4];
  // SendPH is tried first; if fewer than six fields convert, the SendQP form is tried on the same
  // text.
  if (sscanf(t.c_str(), "SendPH(%d, %d, 0x%X, 0x%X, 0x%X, 0x%X)", handle, &m.number, &b[0], &b[1],
             &b[2], &b[3]) == 6) {
    m.ph = true;
    for (int i = 0; i < 4; i++) m.bytes[i] = static_cast<int>(b[i]);
    m.bytesKnown = true;
  } else if (sscanf(t.c_str(), "SendQP(%d, %d)", handle, &m.number) != 2) {
    return false;
  }
  *out = m;
  return true;
}

bool messageOfCall(const tvxtest::CardCall& call, Message* out) {
  Message m;
  m.text = call.fn;
  for (int32_t a : call.args) m.text += " " + std::to_string(a);
  // Argument layout: args[0] is the device handle, args[1] the number, and args[2..5] the four
  // bytes, so a PH call needs exactly six.
  if (call.fn == "SendPH" && call.args.size() == 6) {
    m.ph = true;
    m.number = call.args[1];
    for (int i = 0; i < 4; i++) m.bytes[i] = call.args[2 + i];
    m.bytesKnown = true;
  } else if (call.fn == "SendQP" && call.args.size() == 2) {
    m.number = call.args[1];
  } else {
    return false;
  }
  *out = m;
  return true;
}

bool sameMessage(const Message& logged, const Message& received) {
  if (logged.ph != received.ph || logged.number != received.number) return false;
  // A message without bytes, such as the panel identification, matches on kind and number alone.
  if (!logged.bytesKnown || !received.bytesKnown) return true;
  return std::equal(logged.bytes, logged.bytes + 4, received.bytes);
}

bool takenBackByLine(const std::string& line, size_t* count) {
  std::string t = afterStamp(line);
  if (t.rfind("EPIC card slow: ", 0) != 0) return false;
  size_t at = t.find("(the last ");
  if (at == std::string::npos) return false;
  *count = std::stoul(t.substr(at + 10));
  return true;
}

std::string compareMessages(const std::vector<std::string>& lines,
                            const std::vector<tvxtest::CardCall>& calls) {
  std::vector<Message> logged, reported, received;
  std::vector<int> reportedHandles, receivedHandles;
  for (const std::string& line : lines) {
    Message m;
    int handle = 0;
    // Each line is checked independently as a named message, a take-back and a Send line.
    if (messageOfLine(line, &m)) logged.push_back(m);
    /* The last messages named before it did not go out after all. */
    size_t takenBack = 0;
    if (takenBackByLine(line, &takenBack)) {
      // A take-back larger than what has been named so far is reported instead of resized.
      if (takenBack > logged.size()) return "more taken back than named: " + line;
      // Example: with 5 named and "(the last 2" the list is cut to 3.
      logged.resize(logged.size() - takenBack);
    }
    if (callOfLine(line, &m, &handle)) {
      reported.push_back(m);
      reportedHandles.push_back(handle);
    }
  }
  for (const tvxtest::CardCall& c : calls) {
    Message m;
    if (!messageOfCall(c, &m)) continue;
    received.push_back(m);
    receivedHandles.push_back(c.args[0]);
  }
  // The loop runs to the longer list, so a surplus on either side is reported as the first
  // difference.
  for (size_t i = 0; i < std::max(logged.size(), received.size()); i++) {
    if (i >= logged.size()) return "card got more than the log names: " + received[i].text;
    if (i >= received.size()) return "logged but never sent: " + logged[i].text;
    if (!sameMessage(logged[i], received[i])) {
      return "message " + std::to_string(i) + ": log '" + logged[i].text + "', card '" +
             received[i].text + "'";
    }
  }
  // Without Send lines (Log level 1) the call-by-call check against the log is skipped.
  if (reported.empty()) return "";
  for (size_t i = 0; i < std::max(reported.size(), received.size()); i++) {
    if (i >= reported.size()) return "card call without its Send line: " + received[i].text;
    if (i >= received.size()) return "Send line without a card call: " + reported[i].text;
    // Besides the message, the device handle of each reported call must equal args[0] of the call
    // the card got.
    if (!sameMessage(reported[i], received[i]) || reportedHandles[i] != receivedHandles[i]) {
      return "call " + std::to_string(i) + ": log '" + reported[i].text + "', card '" +
             received[i].text + "'";
    }
  }
  return "";
}

namespace {
// The host's own methods are kept here so the counting wrappers can forward to them.
tvx::OsLibrary (*hostLoad)(const char*) = nullptr;
void (*hostFree)(tvx::OsLibrary) = nullptr;
// State shared by the wrappers and the two accessors; watchLibraries resets it.
std::vector<std::string> attempts;
int held = 0;

tvx::OsLibrary countingLoad(const char* path) {
  attempts.push_back(path);
  tvx::OsLibrary lib = hostLoad(path);
  // Only successful loads are counted, and countingFree decrements only for a non-null handle, so
  // held is the number not yet freed.
  if (lib) held++;
  return lib;
}

void countingFree(tvx::OsLibrary lib) {
  if (lib) held--;
  hostFree(lib);
}
}  // namespace

void watchLibraries(tvxtest::TestHost& h) {
  // The current methods must be saved before they are replaced below.
  hostLoad = h.methods.libraryLoad;
  hostFree = h.methods.libraryFree;
  attempts.clear();
  held = 0;
  h.methods.libraryLoad = countingLoad;
  h.methods.libraryFree = countingFree;
  // Installs the changed method table so the module's loads and frees go through the wrappers.
  tvx::osInstall(&h.methods);
}

// The reference stays valid, but its content is cleared by the next watchLibraries.
const std::vector<std::string>& libraryAttempts() { return attempts; }
int librariesHeld() { return held; }

}  // namespace tvxfault
