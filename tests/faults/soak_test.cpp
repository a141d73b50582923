/*
** soak_test.cpp: a long flight with values changing at random.
**
** The module runs in the in-process host for many cycles (20000 in the
** test command, 4000 under AddressSanitizer; TARVEX_SOAK_CYCLES sets
** another count, a million for the full soak described in README.md) with every detail line of the log on.
** Simulator values (doubles of every kind, and raw bit patterns), host
** words, the panel mode word, EPIC axis events, buttons, the cycle gate
** and the aircraft change at random from a fixed seed; the clock runs
** through the 2^32 wrap.  Throughout the run:
**
**   - every message the card receives is one the log names, in the same
**     order, and each library call has its own "SendPH"/"SendQP" line;
**   - every line of the log is one of the module's own forms, within the
**     line buffer, and the file holds exactly the bytes written to it;
**   - memory and open files do not grow: the resident size and the heap in
**     use after the run are those after the warm-up, and the files open
**     after stop are those open before start.
*/
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/module.h"
#include "host/layout.h"
#include "tests/faults/faultkit.h"
#include "tests/testkit.h"

/* Under AddressSanitizer freed memory waits in a quarantine and the heap
** statistics are the sanitizer's own: memory is then not measured, and the
** test command's run is shorter, as every cycle takes many times longer. */
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_MEMORY_NOT_MEASURED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TVX_MEMORY_NOT_MEASURED 1
#endif

namespace {

using tvxfault::Message;
using tvxtest::TestHost;

/* ---- the log, checked as it is written ------------------------------------ */

/* The beginnings of the module's lines: plain ones, and stamped ones after
** their time stamp. */
const char* const kPlainForms[] = {
    "",   /* the blank line before "CFG: Current aircraft" */
    "CFG: ", "*****", "EPICIO.DLL found: linking to it now ...", "EPIC device ", "...  but ",
    "Cannot operate: no EPIC found!",
};
const char* const kStampedForms[] = {
    "PH", "QP", "SendPH(", "SendQP(", "Epic", "Log only: ", "Resend button used: Re-sending all!",
    "EPIC card slow: ", "JOY ", "Joy ", "SetJoy ", "AxisAction '", "ButtonAction '",
    "Button change detected: ", "                                     ",   /* continuation */
};

bool knownLine(const std::string& line) {
  uint64_t stamp = 0;
  if (tvxfault::stampOf(line, &stamp)) {
    std::string t = tvxfault::afterStamp(line);
    for (const char* form : kStampedForms) {
      if (t.rfind(form, 0) == 0) return true;
    }
    return false;
  }
  for (const char* form : kPlainForms) {
    if (line.rfind(form, 0) == 0 && (form[0] || line.empty())) return true;
  }
  return false;
}

/* Messages waiting to be matched, in order; the room is kept when the
** queue runs empty, so that it does not count as growth of the run. */
struct MessageQueue {
  std::vector<Message> items;
  size_t head = 0;
  bool empty() const { return head == items.size(); }
  size_t size() const { return items.size() - head; }
  const Message& front() const { return items[head]; }
  void push(const Message& m) { items.push_back(m); }
  void pop() {
    if (++head == items.size()) {
      items.clear();
      head = 0;
    }
  }
};

struct LogWatch {
  uint64_t bytes = 0;            /* written successfully */
  uint64_t lines = 0;
  std::string partial;           /* a line written in pieces, so far */
  MessageQueue named;            /* messages the log named, not yet matched */
  MessageQueue reported;         /* Send lines, not yet matched */
  std::vector<std::string> problems;
  /* How often the events the flight is meant to bring about were logged. */
  struct Seen {
    const char* form;
    bool stamped;
    uint64_t count;
  };
  Seen seen[8] = {
      {"CFG: Current aircraft", false, 0},     {"CFG: Varnel MCP mode", false, 0},
      {"Resend button used", true, 0},         {"Epic1 Event Read", true, 0},
      {"QP102 = First set of values sent", true, 0},
      {"PH100 = ", true, 0},                   /* KOVREL_READ_0 */
      {"PH000 = ", true, 0},                   /* panel identification */
      {"Log only: ", true, 0},
  };

  void problem(const std::string& what) {
    if (problems.size() < 10) problems.push_back(what);
  }

  void line(const std::string& text) {
    lines++;
    if (text.size() + 2 > 512) problem("longer than the line buffer: " + text.substr(0, 80));
    if (!knownLine(text)) problem("unknown line: " + text.substr(0, 120));
    for (Seen& s : seen) {
      const std::string& t = s.stamped ? tvxfault::afterStamp(text) : text;
      s.count += t.rfind(s.form, 0) == 0;
    }
    Message m;
    int handle = 0;
    if (tvxfault::messageOfLine(text, &m)) named.push(m);
    if (tvxfault::callOfLine(text, &m, &handle)) {
      if (handle != 101) problem("call to another handle: " + text);
      reported.push(m);
    }
  }

  void written(const char* data, uint32_t size) {
    bytes += size;
    partial.append(data, size);
    size_t at;
    while ((at = partial.find("\r\n")) != std::string::npos) {
      line(partial.substr(0, at));
      partial.erase(0, at + 2);
    }
  }

  /* The card's calls since the last look, against what the log named. */
  void received(const std::vector<tvxtest::CardCall>& calls) {
    for (const tvxtest::CardCall& call : calls) {
      Message m;
      if (!tvxfault::messageOfCall(call, &m)) continue;
      if (named.empty() || !tvxfault::sameMessage(named.front(), m)) {
        problem("card got '" + m.text + "' where the log names '" +
                (named.empty() ? std::string("nothing") : named.front().text) + "'");
      } else {
        named.pop();
      }
      if (reported.empty() || !tvxfault::sameMessage(reported.front(), m)) {
        problem("card got '" + m.text + "' without its Send line");
      } else {
        reported.pop();
      }
    }
  }
};

LogWatch* Watch = nullptr;

int watchedWrite(tvx::OsFile file, const void* data, uint32_t size) {
  int ok = tvx::osPlatform().fileWrite(file, data, size);
  if (ok) Watch->written(static_cast<const char*>(data), size);
  return ok;
}

/* ---- the process ------------------------------------------------------------- */

long residentKb() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int openFiles() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    n++;
  }
  return n;
}

size_t heapInUse() { return mallinfo2().uordblks; }

/* ---- the flight -------------------------------------------------------------- */

const char kConfig[] =
    "[All]\r\nLog=2\r\nLogVMCP=1\r\nVMCP=1\r\nSets=ALL\r\n"
    "KOVREL_READ_0=100,2,0BC8\r\nKOVREL_READ_1=101,-2,0BCA\r\n"
    "KOVREL_READ_2=102,F100,0BD0\r\nKOVREL_READ_3=103,D,0BD8\r\n"
    "ADF_CARD_SET=X4\r\nKOVREL_WRITE_1=Y4,2,0BE0\r\n"
    "RESEND=37\r\nMCP_SPDBTN=38\r\n"
    "[Trainer]\r\nPanelId=-1\r\nMaxScanFrequency=5\r\n"
    "[Boeing]\r\nPanelId=1234\r\nEPIC=1\r\n";

const char* const kTitles[] = {"Trainer 172", "Boeing 747", "Glider"};
const uint32_t kHostWords[] = {0x0BC8, 0x0BCA, 0x0BD0, 0x0BD8, 0x04E0, 0x04E6, 0x04E8, 0x051C, 0x0330};
const char kTexts[] = "KXYZ\0ABCDEFGH";

/* A value as the simulator might hand it: mostly plain numbers, sometimes
** anything at all. */
void setRandomVariable(TestHost& h, std::mt19937& random) {
  uint32_t token = 2 + random() % 860;
  if (token == 19 || token == 47 || token == 56) {
    h.setSimRaw(token, reinterpret_cast<uintptr_t>(kTexts + random() % 9));
    return;
  }
  switch (random() % 10) {
    case 0: h.setSimRaw(token, (static_cast<uint64_t>(random()) << 32) | random()); break;
    case 1: {
      const double odd[] = {std::nan(""), INFINITY, -INFINITY, -0.0, 1e300, -1e300, 5e-324, 4294967296.0};
      h.setSim(token, odd[random() % 8]);
      break;
    }
    case 2: h.setSimRaw(token, random() & 0xFFFF); break;   /* BCD and octal words */
    default: h.setSim(token, (static_cast<int32_t>(random()) % 200000) / 16.0); break;
  }
}

/* One cycle's changes; `aircraftDue` forces a change of aircraft, so that
** even a short run has one; `title` is the index of the current one. */
void randomStep(TestHost& h, std::mt19937& random, bool aircraftDue, int& title) {
  for (int k = random() % 6; k > 0; k--) setRandomVariable(h, random);
  if (random() % 40 == 0) h.setOffsetWord(kHostWords[random() % 9], static_cast<uint16_t>(random()));
  if (random() % 700 == 0) h.setOffsetWord(tvx::kOffsetVmcpMode, h.offsets[tvx::kOffsetVmcpMode] ? 0 : 1);   /* panel mode */
  if (random() % 30 == 0) {
    uint8_t b2 = static_cast<uint8_t>(random() % 2), lo = static_cast<uint8_t>(random()),
            hi = static_cast<uint8_t>(random());
    h.cardEvents[101].push_back({0, static_cast<uint8_t>(0xA1 + random() % 3), b2, lo, hi, 0, 0, 0});
  }
  if (random() % 90 == 0) h.buttons[1] = random() % 4 == 0 ? (1u << 5) : (random() % 2) << 6;
  if (random() % 1500 == 0) h.setOffsetWord(tvx::kOffsetCycleGate, 1);
  if (random() % 50 == 0) h.setOffsetWord(tvx::kOffsetCycleGate, 0);
  if (aircraftDue || random() % 5000 == 0) {
    title = (title + 1 + random() % 2) % 3;
    h.setTitle(kTitles[title]);
  }
  h.clock += 10 + random() % 21;
}

/* The containers of the test host keep what they record; the checks have
** read it, so they are emptied (keeping their room, made large enough for
** the longest burst at the start) to keep the host's own memory flat. */
void drain(TestHost& h, LogWatch& watch) {
  watch.received(h.cardCalls);
  h.cardCalls.clear();
  h.events.clear();
  h.writes.clear();
  h.registered.clear();
}

int soakCycles() {
  const char* text = std::getenv("TARVEX_SOAK_CYCLES");
  int n = text ? std::atoi(text) : 0;
#ifdef TVX_MEMORY_NOT_MEASURED
  const int usual = 4000;
#else
  const int usual = 20000;
#endif
  return n > 0 ? n : usual;
}

TEST(Soak, ManyCyclesOfRandomValues) {
  const int cycles = soakCycles();
  const int warmUp = cycles / 4 / 64 * 64;   /* measured right after a drain */
  LogWatch watch;
  Watch = &watch;
  TestHost h;
  const size_t room = 1 << 16;
  watch.named.items.reserve(room);
  watch.reported.items.reserve(room);
  watch.partial.reserve(4096);
  h.cardCalls.reserve(room);
  h.events.reserve(room);
  h.writes.reserve(room);
  h.registered.reserve(room);
  h.methods.fileWrite = watchedWrite;
  tvx::osInstall(&h.methods);
  h.writeConfig(kConfig);
  h.setTitle(kTitles[0]);
  h.clock = 0xFFFFFFFFu - 200000;   /* the tick count wraps early in the flight */
  for (uint32_t token = 2; token < 862; token++) h.setSim(token, 0.0);
  for (uint32_t token : {19u, 47u, 56u}) h.setSimRaw(token, reinterpret_cast<uintptr_t>(kTexts));

  const int filesBefore = openFiles();
  h.start();
  EXPECT_EQ(openFiles(), filesBefore + 1);   /* the log */
  std::mt19937 random(77);
  int title = 0;
  long residentAfterWarmUp = 0;
  size_t heapAfterWarmUp = 0;
  for (int c = 1; c <= cycles; c++) {
    randomStep(h, random, c == cycles / 2, title);
    h.cycle();
    if (c % 64 == 0) drain(h, watch);
    if (c == warmUp) {
      residentAfterWarmUp = residentKb();
      heapAfterWarmUp = heapInUse();
    }
  }
  EXPECT_EQ(openFiles(), filesBefore + 1);
  h.stop();
  drain(h, watch);
  const long residentAtEnd = residentKb();
  const size_t heapAtEnd = heapInUse();

  EXPECT_EQ(openFiles(), filesBefore);
  for (const std::string& p : watch.problems) ADD_FAILURE() << p;
  EXPECT_TRUE(watch.named.empty()) << watch.named.size() << " logged messages never sent, first "
                                   << (watch.named.empty() ? "" : watch.named.front().text);
  EXPECT_TRUE(watch.reported.empty()) << watch.reported.size() << " Send lines without a call";
  EXPECT_EQ(watch.partial, "");
  struct stat st;
  ASSERT_EQ(stat(h.logPath().c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), watch.bytes);
#ifndef TVX_MEMORY_NOT_MEASURED
  EXPECT_LE(residentAtEnd, residentAfterWarmUp + 512) << "kB resident";
  EXPECT_LE(heapAtEnd, heapAfterWarmUp + 4096) << "bytes of heap in use";
#endif
  /* The flight did what it was meant to. */
  EXPECT_GT(watch.lines, static_cast<uint64_t>(cycles));
  for (const LogWatch::Seen& s : watch.seen) {
    EXPECT_GT(s.count, 1u) << s.form;
    printf("soak: %8llu x %s\n", static_cast<unsigned long long>(s.count), s.form);
  }
  printf("soak: %d cycles, %llu log lines, %llu log bytes, resident %ld -> %ld kB, heap %zu -> %zu\n",
         cycles, static_cast<unsigned long long>(watch.lines),
         static_cast<unsigned long long>(watch.bytes), residentAfterWarmUp, residentAtEnd,
         heapAfterWarmUp, heapAtEnd);
  Watch = nullptr;
}

}  // namespace
