/*
** The independent host's run machinery.  See harness.h.
*/
#include "harness.h"
#include "hostlib.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace indep {

namespace fs = std::filesystem;

namespace {

// Reads the file's bytes unchanged. A file that cannot be opened gives an empty string, so a run
// whose child wrote no log or trace comes back with empty fields.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes the text byte for byte, so the configuration keeps whatever line endings the caller put
// in it.
void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Card::Missing maps to null, so runChild loads no card library and the Session is built with a
// null card handle.
const char *cardPath(Card card) {
  switch (card) {
  case Card::Complete: return INDEP_CARD_PATH;
  case Card::WithoutGetEvent: return INDEP_PARTIAL_CARD_PATH;
  case Card::Missing: break;
  }
  return nullptr;
}

// Exit status 3 marks a loading or lookup failure, apart from 4 (the trace could not be written)
// and 0 (success). _exit skips atexit handlers in the child.
void fail(const char *what) {
  fprintf(stderr, "independent host: %s: %s\n", what, dlerror());
  _exit(3);
}

/* Everything the child does; never returns. */
[[noreturn]] void runChild(const std::string &dir, const std::function<void(Session &)> &scenario,
                           const RunOptions &options) {
  // If a scenario hangs, SIGALRM kills the child after 60 seconds. The parent's waitpid then sees
  // a signal status, so exitedCleanly() is false.
  alarm(60);
  void *card = nullptr;
  // The card is opened with RTLD_GLOBAL before the module, so its symbols are already loaded when
  // the module is opened. present() gets the device mask: the default 1u << 1 means only device 1
  // exists.
  if (const char *path = cardPath(options.card)) {
    card = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (!card) fail("card");
    auto present = (IndepCardPresentFn)dlsym(card, INDEP_CARD_PRESENT);
    if (!present) fail("card setup");
    present(options.devices);
  }
  // The module is copied into the run's own folder beside TARVEX5.cfg and opened with RTLD_LOCAL.
  std::string module = dir + "/TARVEX5.so";
  fs::copy_file(INDEP_MODULE_PATH, module, fs::copy_options::overwrite_existing);
  void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) fail("module");
  Session session(dir, card, handle);
  // The title and the World are written before the scenario runs, so they are in place before the
  // scenario's first start().
  session.title(options.title);
  session.apply(options.world);
  scenario(session);
  session.mark("end");
  // The child exits 0 only when the trace dump succeeds.
  _exit(indep_trace_dump((dir + "/trace.txt").c_str()) ? 0 : 4);
}

/* The child ends with _exit, so the module it ran leaves its live page in
** /dev/shm: removed here with the rest of the child's traces. */
void removeLivePages(pid_t pid) {
  // The page is named after the child's pid, plus suffixes .1 to .7. shm_unlink on a name that
  // does not exist just returns an error, which is ignored.
  const std::string name = "/tarvex-live-" + std::to_string(pid);
  shm_unlink(name.c_str());
  for (int n = 1; n < 8; n++) shm_unlink((name + "." + std::to_string(n)).c_str());
}

// A line without a space comes back whole, because find gives npos and substr(0, npos) takes
// everything.
std::string firstWord(const std::string &line) { return line.substr(0, line.find(' ')); }

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

} // namespace

// The three exports are looked up once here, and a missing one ends the child with status 3.
Session::Session(const std::string &dir, void *card, void *module) : dir_(dir), card_(card) {
  start_ = (void (*)(void *))dlsym(module, "TarvexStart");
  chain_ = (void (*)(void))dlsym(module, "TarvexChainYY");
  stop_ = (void (*)(void))dlsym(module, "TarvexStop");
  if (!start_ || !chain_ || !stop_) fail("module exports");
}

void Session::start() { start_(indep_host_block()); }
void Session::cycle(int n) {
  for (int i = 0; i < n; i++) chain_();
}
void Session::stop() { stop_(); }

// The title area at 0x3D00 takes at most 0x100 bytes. 0x101 bytes are cleared, so a title of 300
// characters keeps its first 256 and still ends with a zero byte at 0x3E00.
void Session::title(const std::string &text) {
  uint8_t *p = indep_primary() + 0x3D00;
  size_t n = text.size() < 0x100 ? text.size() : 0x100;
  memset(p, 0, 0x101);
  memcpy(p, text.data(), n);
}

void Session::apply(const World &world) {
  for (const auto &[token, bits] : world.sim) indep_sim_bits(token, bits);
  for (const auto &[offset, w] : world.primaryWords) primaryWord(offset, w);
  for (const auto &[offset, w] : world.offsetWords) offsetWord(offset, w);
}

// The two bytes are copied in the machine's byte order; on a little-endian machine, 1 is stored as
// 01 00.
void Session::offsetWord(uint32_t offset, uint16_t value) { offsetBytes(offset, &value, 2); }
void Session::offsetBytes(uint32_t offset, const void *bytes, size_t n) {
  memcpy(indep_offsets() + offset, bytes, n);
}
void Session::primaryWord(uint32_t offset, uint16_t value) {
  memcpy(indep_primary() + offset, &value, 2);
}
// The offset is used as given, so callers must keep it inside the primary area.
void Session::primaryByte(uint32_t offset, uint8_t value) { indep_primary()[offset] = value; }
uint16_t Session::primaryWordAt(uint32_t offset) const {
  uint16_t w;
  memcpy(&w, indep_primary() + offset, 2);
  return w;
}
uint8_t Session::primaryByteAt(uint32_t offset) const { return indep_primary()[offset]; }

void Session::buttons(int joystick, uint32_t word) { indep_buttons(joystick, word); }
void Session::buttonResult(int32_t result) { indep_button_result(result); }
void Session::joystick(int joystick, uint32_t result) { indep_joy_result(joystick, result); }
void Session::axis(int joystick, int index, uint32_t value) {
  indep_joy_position(joystick, index, value);
}

// If the card library has no event entry, the event is dropped without notice.
void Session::cardEvent(int device, std::array<uint8_t, 8> event) {
  auto queue = (IndepCardEventFn)dlsym(card_, INDEP_CARD_EVENT);
  if (queue) queue(device, event.data());
}

// The size is 0 until the log exists. Later, logOffset reads this number back to cut the log
// between marks; for example, "MARK started 412" means 412 bytes had been written.
void Session::mark(const std::string &name) {
  struct stat st;
  long long size = stat((dir_ + "/TARVEX5.log").c_str(), &st) == 0 ? (long long)st.st_size : 0;
  indep_record(("MARK " + name + " " + std::to_string(size)).c_str());
}

void Session::note(const std::string &key, long long value) {
  indep_record(("NOTE " + key + " " + std::to_string(value)).c_str());
}

ModuleRun runModule(const std::string &cfg, const std::function<void(Session &)> &scenario,
              const RunOptions &options) {
  ModuleRun run;
  // mkdtemp rewrites the XXXXXX in place, so the name is copied into a writable, zero-terminated
  // buffer.
  std::string base = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + std::string("/indep-XXXXXX");
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back(0);
  // On failure the run has an empty dir and status -1: exitedCleanly() is false and the destructor
  // removes nothing.
  if (!mkdtemp(buf.data())) return run;
  run.dir = buf.data();
  writeFile(run.dir + "/TARVEX5.cfg", cfg);
  // Buffered output is flushed before fork, so parent and child do not both write the same pending
  // text.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) runChild(run.dir, scenario, options);
  if (pid < 0) return run;
  waitpid(pid, &run.status, 0);
  removeLivePages(pid);
  run.log = readFile(run.dir + "/TARVEX5.log");
  run.cfgAfter = readFile(run.dir + "/TARVEX5.cfg");
  // The trace is split at "\n", while the log is split at "\r\n" by splitLines.
  std::istringstream trace(readFile(run.dir + "/trace.txt"));
  for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
  return run;
}

void startAndOneCycle(Session &s) {
  s.start();
  s.mark("started");
  s.cycle();
  s.mark("pass");
}

// The source's dir is cleared so that only the object moved into deletes the folder.
ModuleRun::ModuleRun(ModuleRun &&o) noexcept
    : status(o.status), dir(std::move(o.dir)), log(std::move(o.log)),
      cfgAfter(std::move(o.cfgAfter)), trace(std::move(o.trace)) {
  o.dir.clear();
}

ModuleRun::~ModuleRun() {
  // Setting INDEP_KEEP keeps the folder. The error_code overload keeps remove_all from throwing
  // inside the destructor.
  if (!dir.empty() && !getenv("INDEP_KEEP")) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

bool ModuleRun::exitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Only lines of exactly three words "MARK name size" match, and the first one wins. An unknown
// name gives 0 as a start and trace.size() as an end, so the range widens to the whole trace.
size_t ModuleRun::markIndex(const std::string &name, bool end) const {
  if (name.empty()) return end ? trace.size() : 0;
  for (size_t i = 0; i < trace.size(); i++) {
    std::vector<std::string> w = words(trace[i]);
    if (w.size() == 3 && w[0] == "MARK" && w[1] == name) return i;
  }
  return end ? trace.size() : 0;
}

size_t ModuleRun::logOffset(const std::string &name, bool end) const {
  if (name.empty()) return end ? log.size() : 0;
  size_t i = markIndex(name, end);
  if (i >= trace.size()) return end ? log.size() : 0;
  // The third word is the log size stored by Session::mark.
  return (size_t)std::stoll(words(trace[i])[2]);
}

std::vector<std::string> ModuleRun::logLines(const std::string &from, const std::string &to) const {
  size_t a = logOffset(from, false), b = logOffset(to, true);
  std::vector<std::string> lines;
  // When the marks come in reverse order, a > b and the result is empty.
  if (a > b || b > log.size()) return lines;
  for (const std::string &l : splitLines(log.substr(a, b - a))) lines.push_back(normaliseStamp(l));
  return lines;
}

// The range is half-open: the from-mark's line is included, the to-mark's is not, and every MARK
// line is left out anyway.
std::vector<std::string> ModuleRun::traceLines(const std::string &from, const std::string &to) const {
  size_t a = markIndex(from, false), b = markIndex(to, true);
  std::vector<std::string> lines;
  for (size_t i = a; i < b && i < trace.size(); i++)
    if (firstWord(trace[i]) != "MARK") lines.push_back(trace[i]);
  return lines;
}

std::vector<std::string> ModuleRun::calls(const std::string &word, const std::string &from,
                                    const std::string &to) const {
  std::vector<std::string> lines;
  for (const std::string &l : traceLines(from, to))
    if (firstWord(l) == word) lines.push_back(l);
  return lines;
}

std::vector<std::string> ModuleRun::messages(int handle, const std::string &from,
                                       const std::string &to) const {
  std::vector<std::string> out;
  for (const std::string &l : traceLines(from, to)) {
    std::vector<std::string> w = words(l);
    // The handle word is dropped: "PH 101 10 61 0 61 0" becomes "PH 10 61 0 61 0". stoi throws if
    // the second word is not a number.
    if (w.size() < 2 || (w[0] != "QP" && w[0] != "PH") || std::stoi(w[1]) != handle) continue;
    std::string m = w[0];
    for (size_t k = 2; k < w.size(); k++) m += " " + w[k];
    out.push_back(m);
  }
  return out;
}

// An absent key gives -1, so a note whose value is -1 looks the same as a missing one.
long long ModuleRun::note(const std::string &key) const {
  for (const std::string &l : trace) {
    std::vector<std::string> w = words(l);
    if (w.size() == 3 && w[0] == "NOTE" && w[1] == key) return std::stoll(w[2]);
  }
  return -1;
}

std::string normaliseStamp(const std::string &line) {
  // Example: "   123456 Text" has spaces, then digits up to column 8 and a space at column 9, so
  // it becomes "@ Text". A stamp of spaces only fails the check on line[8].
  if (line.size() < 10 || line[9] != ' ' || line[8] < '0' || line[8] > '9') return line;
  size_t i = 0;
  while (i < 9 && line[i] == ' ') i++;
  for (size_t k = i; k < 9; k++)
    if (line[k] < '0' || line[k] > '9') return line;
  return "@" + line.substr(9);
}

// A final "\r\n" adds no empty line, while an empty line between two "\r\n" is kept: "a\r\n\r\nb"
// gives "a", "", "b". A lone "\n" does not split a line.
std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t a = 0;
  while (a < text.size()) {
    size_t b = text.find("\r\n", a);
    if (b == std::string::npos) {
      lines.push_back(text.substr(a));
      break;
    }
    lines.push_back(text.substr(a, b - a));
    a = b + 2;
  }
  return lines;
}

} // namespace indep
