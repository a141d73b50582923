/*
** reasons_test.cpp: tarvex-monitor reading the live page of a module held
** between two cycles by the test host, so that what it must say is known
** exactly: for each reason a record sends nothing, the line of that record.
*/
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "catalog/catalog.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

uint32_t tokenOf(const char* name) {
  for (uint32_t t = 1; t <= tvx::kLastSimToken; t++) {
    if (std::string(tvx::tokenName(t)) == name) return t;
  }
  return 0;
}

int rowOf(const char* name) {
  uint32_t token = tokenOf(name);
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const tvx::ValueDef& r = tvx::ValueDefTable[i];
    if (r.var.tokenId == token && (r.kind == tvx::kKindPh || r.kind == tvx::kKindQp)) return i;
  }
  return -1;
}

/* The monitor's snapshot of this process's page, with every record. */
std::string monitorOnce() {
  const char* bin = std::getenv("TARVEX_BIN");
  std::string command = std::string(bin ? bin : ".") + "/tarvex-monitor --once --all --pid " +
                        std::to_string(getpid()) + " 2>&1";
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

/* The line of the record at row named name. */
std::string lineOf(const std::string& snapshot, int row, const char* name) {
  char key[96];
  std::snprintf(key, sizeof key, " row %3d %s ", row, name);
  size_t at = snapshot.find(key);
  if (at == std::string::npos) return "(no line for " + std::string(key) + ")";
  size_t begin = snapshot.rfind('\n', at) + 1;
  return snapshot.substr(begin, snapshot.find('\n', at) - begin);
}

struct Case {
  const char* what;
  const char* config;
  bool card;
  const char* variable;                     /* whose line is checked */
  std::function<void(TestHost&)> fly;       /* after the start */
  const char* expected;                     /* the end of its line */
};

TEST(MonitorReasons, EachReasonOnItsRecord) {
  const uint32_t airspeed = tokenOf("AIRSPEED");
  const uint32_t vorSignal = tokenOf("VOR1_SIGNAL_STRENGTH");
  const char* everyCycle = "[Default]\r\nSets=ALL\r\nMaxScanFrequency=1\r\n";
  const Case cases[] = {
      {"sent in the last cycle", everyCycle, true, "AIRSPEED",
       [&](TestHost& h) {
         h.cycle(3);
         h.setSim(airspeed, 42.0);
         h.cycle(1);
       },
       "sent 2A 00 2A 00 cycle 4"},
      {"read again, same digits", everyCycle, true, "AIRSPEED",
       [&](TestHost& h) {
         h.setSim(airspeed, 42.0);
         h.cycle(3);
         h.setSim(airspeed, 42.01);
         h.cycle(2);
       },
       "sent 2A 00 2A 00 cycle 1  unchanged since the last send (read in cycle 5)"},
      {"due only every few cycles", "[Default]\r\nSets=ALL\r\n", true, "FUEL_TANK_LEFT_MAIN_CAPACITY",
       [&](TestHost& h) { h.cycle(2); },
       "cycle 1  not read in this cycle (last read in cycle 1)"},
      {"group not in Sets", "[Default]\r\nSets=NONE\r\n", true, "AIRSPEED",
       [&](TestHost& h) { h.cycle(2); }, "sent --  not active: its group is not in Sets"},
      {"no card device", everyCycle, false, "AIRSPEED",
       [&](TestHost& h) {
         h.cycle(2);
         h.setSim(airspeed, 42.0);
         h.cycle(1);
       },
       "the card device is not open"},
      {"weak radio signal", everyCycle, true, "VOR1_OBI",
       [&](TestHost& h) {
         h.setSim(vorSignal, 10.0);
         h.cycle(3);
         h.setSim(tokenOf("VOR1_OBI"), 90.0);
         h.cycle(1);
       },
       "blank: radio signal 10 below 50"},
      {"a host-read slot sends the same PH", "[Default]\r\nSets=ALL\r\nKOVREL_READ_0=10,-2,0BC8\r\n",
       true, "AIRSPEED", [&](TestHost& h) { h.cycle(2); },
       "shared number: a KOVREL_READ slot sends this number (row 910)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost h;
    h.cardPresent = c.card;
    h.setTitle("Trainer 172");
    h.writeConfig(c.config);
    h.start();
    c.fly(h);
    const std::string snapshot = monitorOnce();
    const std::string line = lineOf(snapshot, rowOf(c.variable), c.variable);
    const std::string expected = c.expected;
    EXPECT_TRUE(line.size() >= expected.size() &&
                line.compare(line.size() - expected.size(), expected.size(), expected) == 0)
        << line << "\n" << snapshot.substr(0, 400);
    h.stop();
  }
}

}  // namespace

/* The configuration part: the path, the sections that were read and the
** keys that were looked at and not used. */
TEST(MonitorConfiguration, SectionsAndIgnoredKeys) {
  TestHost h;
  h.setTitle("Trainer 172");
  h.writeConfig("[All]\r\nSets=ALL\r\nKOVREL_READ_0=banana\r\n[Trainer]\r\nLog=1\r\n");
  h.start();
  h.cycle(1);
  const std::string snapshot = monitorOnce();
  EXPECT_NE(snapshot.find("\nconfiguration: " + h.dir + "/TARVEX5.cfg\n"
                          "sections read (2): [All] [Trainer]\n"
                          "keys ignored (1): All/KOVREL_READ_0\n"),
            std::string::npos)
      << snapshot.substr(0, 400);
  h.stop();
}

/* A button word that changed, with the action it fired, or none. */
TEST(MonitorInputs, ButtonWordsAndTheirActions) {
  TestHost h;
  h.setTitle("Trainer 172");
  h.writeConfig("[All]\r\nRESEND=37\r\n");
  h.start();
  h.cycle(2);
  h.buttons[1] = 1u << 5;   /* button 37: joystick 1, button 5 */
  h.cycle(1);
  EXPECT_NE(monitorOnce().find("\n  joystick 1 buttons 00000020 in cycle 3: RESEND (key RESEND)\n"),
            std::string::npos);
  h.buttons[1] |= 1u;
  h.cycle(2);
  const std::string snapshot = monitorOnce();
  EXPECT_NE(snapshot.find("\n  joystick 1 buttons 00000021 in cycle 4: not assigned\n"), std::string::npos)
      << snapshot.substr(0, 600);
  h.stop();
}
