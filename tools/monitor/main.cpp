/*
** tarvex-monitor: shows what a running module does, from its live page
** (live/page.h).
**
** It finds the pages of running modules in /dev/shm (or takes --pid N),
** opens one read-only and shows, for each record that may reach the card,
** the value last read, the bytes last sent and why nothing is sent now.
** --once prints one snapshot and exits; --json writes one line per record
** change until the module stops; without either, a terminal view is redrawn
** until then.  The page is another process's memory: every field is checked
** before it is trusted, and a page that is not one of ours (size, magic,
** version, or values out of range) is refused with exit status 2.
*/
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "live/page.h"
#include "tools/options.h"

namespace {

namespace live = tvx::live;

// The exit status tells a caller what happened: 0 when a snapshot was printed or the module was
// followed to its end, 1 when there was nothing to watch or the command line was wrong, 2 when a
// page was found but refused.
constexpr int kExitOk = 0;
constexpr int kExitNone = 1;      /* no module found, or a usage error */
constexpr int kExitBadPage = 2;

const char kUsage[] =
    "usage: tarvex-monitor [--pid N] [--once | --json] [--all]\n"
    "  --pid N   the module in process N (default: the only one running)\n"
    "  --once    print one snapshot and exit\n"
    "  --json    one JSON line per record change, until the module stops\n"
    "  --all     also the records that are not active\n"
    "  --list    list the running modules\n";

// Filled by main's command line; the process number stays text so that run can check its digits
// and range itself.
struct Options {
  std::string pid;
  bool once = false;
  bool json = false;
  bool all = false;
  bool list = false;
  bool help = false;
};

/* ---- finding and opening a page --------------------------------------- */

/* A page in /dev/shm: tarvex-live-<pid>, or tarvex-live-<pid>.<n> when a
** page of that process id was there already. */
struct Found {
  uint32_t pid;
  std::string name;       /* for shm_open: "/tarvex-live-..." */
  int64_t changed;        /* its last change, in nanoseconds */
};

// Each entry counts only when its name is the prefix, one to ten digits, and at most a suffix from
// ".1" to ".7": "tarvex-live-1234.3" gives process 1234, while "tarvex-live-1234.12" and
// "tarvex-live-x" are skipped. A page whose stat fails still counts, with a change time of 0.
std::vector<Found> pagesFound() {
  std::vector<Found> pages;
  DIR* dir = opendir("/dev/shm");
  if (!dir) return pages;
  // Directory entries lack the first character of the shm_open prefix; it is dropped here and put
  // back in front of the name below.
  const std::string prefix = std::string(live::kPosixNamePrefix).substr(1);
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = name.substr(prefix.size());
    std::string digits = rest.substr(0, rest.find('.'));
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    if (digits.size() < rest.size()) {
      std::string n = rest.substr(digits.size() + 1);
      if (n.size() != 1 || n[0] < '1' || n[0] > '7') continue;
    }
    unsigned long long pid = std::strtoull(digits.c_str(), nullptr, 10);
    // Ten digits can exceed 32 bits (9999999999), and 0 names no process, so both are skipped.
    if (pid == 0 || pid > UINT32_MAX) continue;
    struct stat st;
    int64_t changed = 0;
    if (stat(("/dev/shm/" + name).c_str(), &st) == 0) {
      changed = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    pages.push_back({static_cast<uint32_t>(pid), "/" + name, changed});
  }
  closedir(dir);
  return pages;
}

/* The page of pid: the newest of its names (older ones were left by an
** earlier process of the same id); "" when there is none. */
std::string pageOf(uint32_t pid) {
  // Of pages with equal change times, the first one readdir returned is kept. The fallback name is
  // one that did not turn up, so shm_open fails on it and openPage reports the error for that
  // process.
  const Found* best = nullptr;
  std::vector<Found> pages = pagesFound();
  for (const Found& f : pages) {
    if (f.pid == pid && (best == nullptr || f.changed > best->changed)) best = &f;
  }
  return best ? best->name : std::string(live::kPosixNamePrefix) + std::to_string(pid);
}

// Signal 0 only tests for the process; EPERM means it exists but belongs to another user, so it
// still counts as alive.
bool processAlive(uint32_t pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// What run needs to unmap the page once it is done with it.
struct Mapped {
  const live::Page* page = nullptr;
  size_t size = 0;
};

/* The page of pid, read-only; "" or why it cannot be used (*status says
** whether it is missing or bad). */
std::string openPage(uint32_t pid, Mapped* out, int* status) {
  // *status starts at "missing" and turns to "bad page" only once a page has been opened, so a
  // page that cannot be found exits with 1 and one that cannot be used exits with 2.
  std::string name = pageOf(pid);
  *status = kExitNone;
  int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return "no live page for process " + std::to_string(pid) + ": " + std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return "cannot read the size of " + name;
  }
  *status = kExitBadPage;
  // The size must equal this build's page exactly, so every fixed offset read later lies inside
  // the mapping.
  if (static_cast<uint64_t>(st.st_size) != sizeof(live::Page)) {
    close(fd);
    return name + ": not a live page of this version (" + std::to_string(st.st_size) +
           " bytes, expected " + std::to_string(sizeof(live::Page)) + ")";
  }
  // The mapping is shared, so the module's later writes show through it, and it stays valid after
  // the descriptor is closed.
  void* at = mmap(nullptr, sizeof(live::Page), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (at == MAP_FAILED) return "cannot map " + name + ": " + std::strerror(errno);
  out->page = static_cast<const live::Page*>(at);
  out->size = sizeof(live::Page);
  *status = kExitOk;
  return "";
}

/* The header's fixed part, checked; "" when it is one of ours. */
std::string checkHeader(const live::Header& h, uint32_t pid) {
  // Magic comes first, then the version, so that a page of another version is named as such before
  // its layout fields are compared with this build's sizes and offsets.
  if (std::memcmp(h.magic, live::kMagic, sizeof h.magic) != 0) return "not a live page (wrong magic)";
  if (h.version != live::kVersion) {
    return "live page of version " + std::to_string(h.version) + ", this monitor reads version " +
           std::to_string(live::kVersion);
  }
  if (h.totalSize != sizeof(live::Page) || h.headerSize != sizeof(live::Header) ||
      h.recordSize != sizeof(live::Record) || h.recordCount != live::kRecordCount ||
      h.inputSize != sizeof(live::Input) || h.inputCount != live::kInputCount ||
      h.ringSlotSize != sizeof(live::RingSlot) || h.ringSlotCount != live::kRingSlots ||
      h.recordsOffset != offsetof(live::Page, records) ||
      h.inputsOffset != offsetof(live::Page, inputs) ||
      h.configOffset != offsetof(live::Page, config) || h.ringOffset != offsetof(live::Page, ring) ||
      h.lastReadOffset != offsetof(live::Page, lastRead)) {
    return "damaged live page (its layout fields disagree with its version)";
  }
  if (h.pid != pid) return "damaged live page (it names process " + std::to_string(h.pid) + ")";
  if (h.state > live::kStateStopped) return "damaged live page (unknown state)";
  return "";
}

// A NUL inside the field means %s printing stops within it.
bool terminated(const char* text, uint32_t size) { return std::memchr(text, 0, size) != nullptr; }

/* A record, checked: "" when its fields are in range. */
std::string checkRecord(const live::Record& r, uint32_t index) {
  // Unused slots carry nothing that is shown, so their other fields are not checked.
  if (r.kind == live::kRecordUnused) return "";
  if (r.kind > live::kRecordQp || r.reason >= live::kReasonCount || r.row != index ||
      !terminated(r.name, sizeof r.name) || !terminated(r.detail, sizeof r.detail)) {
    return "damaged live page (record " + std::to_string(index) + " out of range)";
  }
  return "";
}

/* ---- a snapshot ---------------------------------------------------------- */

struct Snapshot {
  // A copy taken by takeSnapshot: printing works on it while the module keeps writing, and follow
  // compares it with the previous one.
  live::Header header;
  live::Config config;
  std::vector<live::Record> records;
  std::vector<live::Input> inputs;
};

/* What the record shows now: the reason the module stored, or, for a
** record that may be sent, what the cycle numbers say (the module notes a
** record only when its value changes, and every read in lastRead). */
uint8_t reasonNow(const live::Record& r, uint32_t lastRead, uint32_t cycle) {
  // Only the three reasons that depend on cycle numbers are worked out again; any other stored
  // reason is returned as it is. For example, in cycle 40 with lastRead 40 and cycleSent 37 the
  // result is Unchanged, and with lastRead 39 it is NotRead.
  switch (r.reason) {
    case live::kReasonNone: case live::kReasonUnchanged: case live::kReasonNeverSent: break;
    default: return r.reason;
  }
  if (lastRead != cycle) return live::kReasonNotRead;
  if (r.cycleSent == cycle && r.cycleSent != 0) return live::kReasonNone;
  return r.cycleSent == 0 ? live::kReasonNeverSent : live::kReasonUnchanged;
}

std::string takeSnapshot(const live::Page& page, uint32_t pid, Snapshot* s) {
  /* The fixed part first: a page that is not ours has no counter to wait for. */
  live::Header fixed;
  // This copy may be torn, so its state is set to a valid value and only the fixed fields are
  // judged; the state is checked on the stable copy below.
  std::memcpy(&fixed, &page.header, sizeof fixed);
  fixed.state = live::kStateStarting;
  std::string bad = checkHeader(fixed, pid);
  if (!bad.empty()) return bad;
  if (!live::readStable(&page.header.seq, &page.header, &s->header, sizeof s->header)) {
    return "damaged live page (its header is never whole)";
  }
  bad = checkHeader(s->header, pid);
  if (!bad.empty()) return bad;
  bool named = true;
  // If the configuration is never read whole, named stays false and the path is not looked at.
  if (live::readStable(&page.config.seq, &page.config, &s->config, sizeof s->config)) {
    for (uint32_t i = 0; i < live::kConfigNames; i++) {
      named = named && terminated(s->config.sections[i], live::kNameSize) &&
              terminated(s->config.ignored[i], live::kNameSize);
    }
  } else {
    named = false;
  }
  if (!named || !terminated(s->config.path, sizeof s->config.path)) {
    return "damaged live page (configuration part)";
  }
  s->inputs.resize(live::kInputCount);
  for (uint32_t i = 0; i < live::kInputCount; i++) {
    live::Input& in = s->inputs[i];
    if (!live::readStable(&page.inputs[i].seq, &page.inputs[i], &in, sizeof in) ||
        in.kind > live::kInputCardEvent || !terminated(in.action, sizeof in.action) ||
        !terminated(in.section, sizeof in.section) || !terminated(in.key, sizeof in.key)) {
      return "damaged live page (input " + std::to_string(i) + ")";
    }
  }
  s->records.resize(live::kRecordCount);
  for (uint32_t i = 0; i < live::kRecordCount; i++) {
    if (!live::readStable(&page.records[i].seq, &page.records[i], &s->records[i],
                          sizeof(live::Record))) {
      return "damaged live page (record " + std::to_string(i) + " is never whole)";
    }
    bad = checkRecord(s->records[i], i);
    if (!bad.empty()) return bad;
    live::Record& r = s->records[i];
    // lastRead is a separate array written outside the record's counter, so it is loaded
    // atomically on its own.
    const uint32_t lastRead = __atomic_load_n(&page.lastRead[i], __ATOMIC_RELAXED);
    const uint8_t now = reasonNow(r, lastRead, s->header.cycle);
    // A recomputed reason, and every Unchanged, takes lastRead as its cycle, which is the cycle
    // reasonText prints for these reasons.
    if (now != r.reason || now == live::kReasonUnchanged) {
      r.reason = now;
      r.reasonCycle = lastRead;
    }
  }
  return "";
}

// memcpy reads the 8 bytes as a double in this machine's byte order without breaking aliasing
// rules.
double rawDouble(const uint8_t raw[8]) {
  double d;
  std::memcpy(&d, raw, 8);
  return d;
}

// Every kind other than PH prints as QP; unused records are kept out by shown before this point.
const char* kindName(uint8_t kind) { return kind == live::kRecordPh ? "PH" : "QP"; }

const char* stateName(uint32_t state) {
  return state == live::kStateRunning ? "running" : state == live::kStateStopped ? "stopped" : "starting";
}

// The table is indexed by reason number, so its order must follow the reason constants; anything
// past the count prints "?".
const char* reasonKey(uint8_t reason) {
  static const char* const kKeys[] = {"sent",       "not-active", "blanked",   "unchanged",
                                      "not-read",   "no-device",  "shared",    "dependency",
                                      "never-sent"};
  return reason < live::kReasonCount ? kKeys[reason] : "?";
}

/* Why the record shows nothing new, in words; "" when it was sent. */
std::string reasonText(const live::Record& r) {
  // snprintf cuts a longer text at 159 characters, and detail is known to be terminated, so %s
  // stays inside its field. None and unknown reasons fall to the default case and give "".
  char text[160];
  switch (r.reason) {
    case live::kReasonNotActive: std::snprintf(text, sizeof text, "not active: %s", r.detail); break;
    case live::kReasonBlanked:
      std::snprintf(text, sizeof text, "blank: radio signal %" PRId32 " below 50",
                    static_cast<int32_t>(r.detailValue));
      break;
    case live::kReasonUnchanged:
      std::snprintf(text, sizeof text, "unchanged since the last send (read in cycle %" PRIu32 ")",
                    r.reasonCycle);
      break;
    case live::kReasonNotRead:
      if (r.reasonCycle == 0) std::snprintf(text, sizeof text, "not read in this cycle (never read yet)");
      else std::snprintf(text, sizeof text, "not read in this cycle (last read in cycle %" PRIu32 ")",
                         r.reasonCycle);
      break;
    case live::kReasonNoDevice: std::snprintf(text, sizeof text, "the card device is not open"); break;
    case live::kReasonSharedNumber:
      std::snprintf(text, sizeof text, "shared number: %s (row %" PRIu32 ")", r.detail, r.detailValue);
      break;
    case live::kReasonDependency: std::snprintf(text, sizeof text, "read only for other records"); break;
    case live::kReasonNeverSent: std::snprintf(text, sizeof text, "not sent since the start"); break;
    default: return "";
  }
  return text;
}

// Unused slots are never shown; records that are not active or are read only for others appear
// only with --all.
bool shown(const live::Record& r, bool all) {
  if (r.kind == live::kRecordUnused) return false;
  return all || (r.reason != live::kReasonNotActive && r.reason != live::kReasonDependency);
}

std::string recordLine(const live::Record& r) {
  char line[320];
  char sent[40];
  // A lamp shows its first byte as a number, for example sent[0] = 7 in cycle 12 gives "sent QP007
  // cycle 12"; a display shows four bytes in hex. A cycleSent of 0 means nothing was sent yet.
  if (r.cycleSent == 0) {
    std::snprintf(sent, sizeof sent, "sent --");
  } else if (r.kind == live::kRecordQp) {
    std::snprintf(sent, sizeof sent, "sent QP%03u cycle %" PRIu32, unsigned{r.sent[0]}, r.cycleSent);
  } else {
    std::snprintf(sent, sizeof sent, "sent %02X %02X %02X %02X cycle %" PRIu32, unsigned{r.sent[0]},
                  unsigned{r.sent[1]}, unsigned{r.sent[2]}, unsigned{r.sent[3]}, r.cycleSent);
  }
  std::string why = reasonText(r);
  std::snprintf(line, sizeof line, "%s%03d row %3u %-32s raw %-12g %s%s%s", kindName(r.kind),
                static_cast<int>(r.epicNumber & 0xFF), unsigned{r.row},
                r.name[0] ? r.name : "(no variable)", rawDouble(r.raw), sent, why.empty() ? "" : "  ",
                why.c_str());
  return line;
}

void printSnapshot(const Snapshot& s, bool all) {
  const live::Header& h = s.header;
  std::printf("module in process %" PRIu32 ": %s, cycle %" PRIu32 ", card devices open:", h.pid,
              stateName(h.state), h.cycle);
  if (h.devicesOpen == 0) std::printf(" none");
  // Bit d of devicesOpen stands for card device d: 0x5 prints " 0 2".
  for (int d = 0; d < 32; d++) {
    if (h.devicesOpen & (1u << d)) std::printf(" %d", d);
  }
  std::printf("\nconfiguration: %s\n", s.config.path[0] ? s.config.path : "(none)");
  const live::Config& c = s.config;
  // The stored counts are printed as they are, but the lists stop at kConfigNames entries, the
  // size of the arrays.
  std::printf("sections read (%" PRIu32 "):", c.sectionCount);
  for (uint32_t i = 0; i < c.sectionCount && i < live::kConfigNames; i++) std::printf(" [%s]", c.sections[i]);
  std::printf("\nkeys ignored (%" PRIu32 "):", c.ignoredCount);
  for (uint32_t i = 0; i < c.ignoredCount && i < live::kConfigNames; i++) std::printf(" %s", c.ignored[i]);
  std::printf("\n");
  std::printf("displays:\n");
  for (const live::Record& r : s.records) {
    if (r.kind == live::kRecordPh && shown(r, all)) std::printf("  %s\n", recordLine(r).c_str());
  }
  std::printf("inputs:\n");
  for (const live::Input& in : s.inputs) {
    // Only button inputs are listed; other input kinds are read and checked but not printed.
    if (in.kind != live::kInputButtons) continue;
    std::printf("  joystick %u buttons %08" PRIX32 " in cycle %" PRIu32 ": %s", unsigned{in.index}, in.value,
                in.cycle, in.action);
    if (in.key[0]) std::printf(" (key %s%s%s)", in.key, in.section[0] ? " in " : "", in.section);
    std::printf("\n");
  }
  std::printf("lamps:\n");
  for (const live::Record& r : s.records) {
    if (r.kind == live::kRecordQp && shown(r, all)) std::printf("  %s\n", recordLine(r).c_str());
  }
}

/* A text as a JSON string. */
std::string jsonText(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; c++) {
    unsigned char u = static_cast<unsigned char>(*c);
    if (u == '"' || u == '\\') {
      out += '\\';
      out += *c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

void printJson(const live::Record& r, uint32_t cycle) {
  double raw = rawDouble(r.raw);
  char value[40];
  // NaN fails raw == raw and an infinity fails raw - raw == 0, so both print as null, which JSON
  // can hold; %.17g writes every finite double so that it reads back to the same value.
  if (raw == raw && raw - raw == 0.0) std::snprintf(value, sizeof value, "%.17g", raw);
  else std::snprintf(value, sizeof value, "null");
  std::printf("{\"cycle\":%" PRIu32 ",\"row\":%u,\"kind\":\"%s\",\"number\":%d,\"name\":%s,"
              "\"raw\":%s,\"sent\":[%u,%u,%u,%u],\"cycleSent\":%" PRIu32 ",\"reason\":\"%s\","
              "\"why\":%s}\n",
              cycle, unsigned{r.row}, kindName(r.kind), static_cast<int>(r.epicNumber & 0xFF),
              jsonText(r.name).c_str(), value, unsigned{r.sent[0]}, unsigned{r.sent[1]},
              unsigned{r.sent[2]}, unsigned{r.sent[3]}, r.cycleSent, reasonKey(r.reason),
              jsonText(reasonText(r).c_str()).c_str());
}

/* Whether a record shows the same as before: its counter aside, and the
** cycle of a reason that stays (a record read again, unchanged). */
bool sameRecord(live::Record a, live::Record b) {
  // The arguments are copies, so zeroing here leaves the snapshots untouched; with an unchanged
  // reason its cycle is ignored, so a record read again each cycle without change is not printed
  // again.
  a.seq = b.seq = 0;
  if (a.reason == b.reason) a.reasonCycle = b.reasonCycle = 0;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Returns the status so that a caller can write return complain(...).
int complain(const std::string& what, int status) {
  std::fprintf(stderr, "tarvex-monitor: %s\n", what.c_str());
  return status;
}

/* Follows the page until the module stops or its process is gone. */
int follow(const live::Page& page, uint32_t pid, const Options& o) {
  Snapshot last;
  bool first = true;
  // Each pass takes a fresh snapshot. JSON output prints every shown record the first time and
  // afterwards only the records that differ from the last pass; the terminal view clears the
  // screen and redraws everything. JSON polls every 20 ms and the terminal every 250 ms.
  for (;;) {
    Snapshot now;
    std::string bad = takeSnapshot(page, pid, &now);
    if (!bad.empty()) return complain(bad, kExitBadPage);
    if (o.json) {
      for (uint32_t i = 0; i < live::kRecordCount; i++) {
        const live::Record& r = now.records[i];
        if (!shown(r, o.all)) continue;
        if (first || !sameRecord(r, last.records[i])) printJson(r, now.header.cycle);
      }
    } else {
      std::printf("\x1b[H\x1b[2J");
      printSnapshot(now, o.all);
    }
    std::fflush(stdout);
    // The stopped state is checked before the process, so a module that stopped cleanly reports
    // "stopped" rather than "gone".
    if (now.header.state == live::kStateStopped) {
      if (o.json) std::printf("{\"state\":\"stopped\",\"cycle\":%" PRIu32 "}\n", now.header.cycle);
      else std::printf("the module has stopped\n");
      return kExitOk;
    }
    if (!processAlive(pid)) {
      std::printf(o.json ? "{\"state\":\"gone\"}\n" : "the module's process has ended\n");
      return kExitOk;
    }
    last = std::move(now);
    first = false;
    usleep(o.json ? 20000 : 250000);
  }
}

int run(const Options& o) {
  uint32_t pid = 0;
  if (!o.pid.empty()) {
    // The same checks as pagesFound: digits only, at most ten of them, and no more than 32 bits.
    if (o.pid.find_first_not_of("0123456789") != std::string::npos || o.pid.size() > 10 ||
        std::strtoull(o.pid.c_str(), nullptr, 10) > UINT32_MAX) {
      return complain("--pid needs a process number, not \"" + o.pid + "\"", kExitNone);
    }
    pid = static_cast<uint32_t>(std::strtoull(o.pid.c_str(), nullptr, 10));
  } else {
    // One process can leave several pages, so process numbers are collected without duplicates,
    // and only for processes still alive.
    std::vector<uint32_t> found;
    for (const Found& f : pagesFound()) {
      if (processAlive(f.pid) && std::find(found.begin(), found.end(), f.pid) == found.end()) {
        found.push_back(f.pid);
      }
    }
    // --list is answered only here, when no --pid was given; it exits with 1 when no module runs.
    if (o.list) {
      for (uint32_t p : found) std::printf("%" PRIu32 "\n", p);
      return found.empty() ? kExitNone : kExitOk;
    }
    if (found.empty()) return complain("no running module found", kExitNone);
    // With more than one module running, none is chosen; the user names one with --pid.
    if (found.size() > 1) {
      std::string list;
      for (uint32_t p : found) list += " " + std::to_string(p);
      return complain("several modules run (processes" + list + "): choose one with --pid", kExitNone);
    }
    pid = found[0];
  }
  Mapped m;
  int status = kExitOk;
  std::string bad = openPage(pid, &m, &status);
  if (!bad.empty()) return complain(bad, status);
  int result;
  if (o.once) {
    Snapshot s;
    bad = takeSnapshot(*m.page, pid, &s);
    if (!bad.empty()) {
      result = complain(bad, kExitBadPage);
    } else {
      printSnapshot(s, o.all);
      result = kExitOk;
    }
  } else {
    result = follow(*m.page, pid, o);
  }
  // munmap takes a non-const pointer, hence the cast; the mapping is released on every path that
  // opened it.
  munmap(const_cast<live::Page*>(m.page), m.size);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  tvxtools::CommandLine line;
  line.emptyValueIsMissing = true;
  line.options = {tvxtools::valueOption("--pid", &o.pid),
                  tvxtools::flagOption("--once", nullptr, &o.once),
                  tvxtools::flagOption("--json", nullptr, &o.json),
                  tvxtools::flagOption("--all", nullptr, &o.all),
                  tvxtools::flagOption("--list", nullptr, &o.list),
                  tvxtools::flagOption("--help", "-h", &o.help)};
  // Any argument that is not an option stops parsing with an error, which main reports together
  // with the usage text.
  line.operand = [](const std::string& a, std::string* error) {
    *error = "unexpected argument " + a;
    return tvxtools::Next::Stop;
  };
  std::string error = tvxtools::parseCommandLine(tvxtools::argumentsOf(argc, argv), line);
  if (!error.empty()) return complain(error + "\n" + kUsage, kExitNone);
  // Help is printed to standard output and exits with 0, while errors go to standard error with
  // status 1.
  if (o.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // Both flags are plain booleans, so this conflict is checked after parsing instead of by the
  // parser.
  if (o.once && o.json) return complain("--once and --json exclude each other", kExitNone);
  return run(o);
}
