/*
** The EPIC link as the independent card sees it: which device numbers are
** opened for the EPIC setting, the lines of the install, the milestones
** QP 100, 103 and 101 on every open device, the whole output going to
** every device in slot order and in batches of at most 32 bytes, event
** polling of every device, and a library without GetEvent refused.
*/
#include "harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace indep {
namespace {

const uint32_t kDevices12 = (1u << 1) | (1u << 2);

std::vector<std::string> closingCalls(int handle) {
  std::vector<std::string> calls(50, "GETDATA " + std::to_string(handle));
  calls.push_back("CLOSE " + std::to_string(handle));
  return calls;
}

std::vector<std::string> withoutWord(const std::vector<std::string> &lines, const std::string &word) {
  std::vector<std::string> out;
  for (const std::string &l : lines)
    if (l.rfind(word + " ", 0) != 0) out.push_back(l);
  return out;
}

/* The install for each EPIC setting and card: devices tried, log lines,
** and for the devices opened the three milestones, then their closing. */
TEST(IndependentEpicLink, InstallAndMilestonesOnEveryOpenDevice) {
  struct Case {
    const char *name;
    const char *epic;
    Card card;
    uint32_t devices;
    std::vector<std::string> opens;
    std::vector<std::string> lines;
    std::vector<int> handles;
  };
  const std::string found = "EPICIO.DLL found: linking to it now ...";
  const std::string none = "Cannot operate: no EPIC found!";
  const Case cases[] = {
      {"two devices, all", "", Card::Complete, kDevices12,
       {"OPEN 1 101", "OPEN 2 102", "OPEN 3 -1", "OPEN 4 -1"},
       {found, "EPIC device USB0 Opened", "EPIC device USB1 Opened", "@ QP100 = Install Done"},
       {101, 102}},
      {"EPIC=2", "EPIC=2\n", Card::Complete, kDevices12, {"OPEN 2 102"},
       {found, "EPIC device USB1 Opened", "@ QP100 = Install Done"}, {102}},
      {"EPIC=4, device 2 only", "EPIC=4\n", Card::Complete, 1u << 2, {"OPEN 4 -1"},
       {found, "...  but no devices found!", none}, {}},
      {"EPIC=0", "EPIC=0\n", Card::Complete, kDevices12, {},
       {found, "...  but no devices found!", none}, {}},
      {"no GetEvent", "", Card::WithoutGetEvent, kDevices12, {},
       {found, "...  but EPICIO not complete with required exports!", none}, {}},
      {"no library", "", Card::Missing, kDevices12, {}, {none}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.card = c.card;
    options.devices = c.devices;
    bool opened = !c.handles.empty();
    ModuleRun run = runModule(std::string("[All]\nSets=NONE\n") + c.epic, [&](Session &s) {
      s.start();
      s.mark("started");
      s.cycle(11);
      s.mark("cycled");
      if (opened) s.stop();
    }, options);
    ASSERT_TRUE(run.exitedCleanly());
    EXPECT_EQ(run.calls("OPEN"), c.opens);
    std::vector<std::string> install;
    bool in = false;
    for (const std::string &l : run.logLines("", "started")) {
      if (l == found || l == none) in = true;
      if (in && l == std::string(48, '*')) break;
      if (in) install.push_back(l);
    }
    EXPECT_EQ(install, c.lines);

    /* Each open device gets every milestone, all devices one message
    ** after the other, in slot order. */
    std::vector<std::string> starting, cycling, stopping;
    for (int h : c.handles) {
      starting.push_back("QP " + std::to_string(h) + " 100");
      cycling.push_back("QP " + std::to_string(h) + " 102");
      stopping.push_back("QP " + std::to_string(h) + " 101");
    }
    for (int h : c.handles) starting.push_back("QP " + std::to_string(h) + " 103");
    EXPECT_EQ(run.calls("QP", "", "started"), starting);
    EXPECT_EQ(run.calls("QP", "started", "cycled"), cycling);
    if (opened) {
      std::vector<std::string> closing = stopping;
      for (int h : c.handles) {
        std::vector<std::string> more = closingCalls(h);
        closing.insert(closing.end(), more.begin(), more.end());
      }
      EXPECT_EQ(withoutWord(run.traceLines("cycled", ""), "UNREGISTERED"), closing);
    }
    for (const std::string &l : run.trace) EXPECT_EQ(l.find("STALE"), std::string::npos) << l;
  }
}

/* With Log above 1 every send is logged with the device handle. */
TEST(IndependentEpicLink, SendLinesNameTheHandle) {
  RunOptions options;
  options.devices = kDevices12;
  ModuleRun run = runModule("[All]\nLog=2\nSets=NONE\n", [](Session &s) { s.start(); }, options);
  ASSERT_TRUE(run.exitedCleanly());
  std::vector<std::string> sends;
  for (const std::string &l : run.logLines())
    if (l.rfind("@ Send", 0) == 0) sends.push_back(l);
  EXPECT_EQ(sends, (std::vector<std::string>{"@ SendQP(101, 100)", "@ SendQP(102, 100)",
                                             "@ SendQP(101, 103)", "@ SendQP(102, 103)"}));
}

/* Both devices are polled for events every cycle; an axis event of device
** 2 (command 0xA3, code 0x305, data 45) becomes POV 4500 of joystick 5
** and reaches the event assigned to P5. */
TEST(IndependentEpicLink, BothDevicesPolledAndEventDecoded) {
  RunOptions options;
  options.devices = kDevices12;
  ModuleRun run = runModule("[All]\nLog=2\nSets=NONE\nAP_ALT_VAR_SET_ENGLISH=P5\n", [](Session &s) {
    s.start();
    s.cycle();
    s.mark("quiet");
    s.cardEvent(2, {0x00, 0xA3, 0x05, 45, 0x00, 0x00, 0x00, 0x00});
    s.cycle();
    s.mark("event");
  }, options);
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.calls("GETEVENT", "", "quiet"),
            (std::vector<std::string>{"GETEVENT 101 1", "GETEVENT 102 1"}));
  EXPECT_EQ(run.calls("GETEVENT", "quiet", "event"),
            (std::vector<std::string>{"GETEVENT 101 1", "GETEVENT 102 0", "GETEVENT 102 1"}));
  EXPECT_EQ(run.calls("SEND", "", "quiet"), std::vector<std::string>{});
  EXPECT_EQ(run.calls("SEND", "quiet", "event"), std::vector<std::string>{"SEND 1024C 4500 0"});
  std::vector<std::string> lines = run.logLines("quiet", "event");
  auto has = [&](const std::string &line) {
    for (const std::string &l : lines)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has("@ Epic2 Event Read: Cmd=A3, Data={05 2D 00 00 00 00}"));
  EXPECT_TRUE(has("@ SetJoy 5 Axis P: AP_ALT_VAR_SET_ENGLISH = 0000 -> 1194"));
}

struct Batch {
  int handle;
  std::vector<std::string> messages;
  int bytes;
};

/* Consecutive card messages to one handle form one flushed batch. */
std::vector<Batch> batches(const std::vector<std::string> &trace) {
  std::vector<Batch> out;
  for (const std::string &l : trace) {
    std::istringstream in(l);
    std::string word;
    int handle;
    if (!(in >> word >> handle) || (word != "QP" && word != "PH")) continue;
    std::string rest;
    std::getline(in, rest);
    if (out.empty() || out.back().handle != handle) out.push_back({handle, {}, 0});
    out.back().messages.push_back(word + rest);
    out.back().bytes += word == "QP" ? 2 : 6;
  }
  return out;
}

/* The full pass with Sets=ALL: both devices receive the same messages in
** the same order; each flush hands a batch to device 1, then the same
** batch to device 2; a batch is at most 32 bytes and is cut only when the
** next record would not fit. */
TEST(IndependentEpicLink, WholeBufferToEveryDeviceInBatchesOf32Bytes) {
  RunOptions options;
  options.devices = kDevices12;
  ModuleRun run = runModule("[All]\nSets=ALL\n", startAndOneCycle, options);
  ASSERT_TRUE(run.exitedCleanly());
  std::vector<std::string> first = run.messages(101, "started", "pass");
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(run.messages(102, "started", "pass"), first);
  std::vector<Batch> b = batches(run.traceLines("started", "pass"));
  ASSERT_EQ(b.size() % 2, 0u);
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    SCOPED_TRACE("batch " + std::to_string(i / 2));
    EXPECT_EQ(b[i].handle, 101);
    EXPECT_EQ(b[i + 1].handle, 102);
    EXPECT_EQ(b[i].messages, b[i + 1].messages);
    EXPECT_LE(b[i].bytes, 32);
    if (i + 2 < b.size()) {
      int next = b[i + 2].messages.front()[0] == 'Q' ? 2 : 6;
      EXPECT_GT(b[i].bytes + next, 32);
    }
  }
}

} // namespace
} // namespace indep
