/*
** smoke_test.cpp: the module's first flight in the in-process host: it
** comes up on the card (install done, initialisation done), sends a value
** of the simulator as the card shows it, and goes down again, with the log
** telling the same story.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/testkit.h"

namespace {

constexpr int32_t kHandle = 101;      /* the fake card's device USB0 */
constexpr uint32_t kComToken = 23;    /* COM_FREQUENCY: PH 1 */

struct Flight {
  uint64_t com;                       /* BCD, as the simulator holds it */
  std::array<int32_t, 4> shown;       /* PH 1's data bytes */
};

const Flight kFlights[] = {
    {0x2345, {45, 23, 0x29, 0x09}},   /* 123.45 */
    {0x2350, {50, 23, 0x2E, 0x09}},   /* 123.50 */
};

std::vector<std::array<int32_t, 4>> phSent(const tvxtest::TestHost& host, int32_t number) {
  std::vector<std::array<int32_t, 4>> out;
  for (const tvxtest::CardCall& c : host.cardCallsOf("SendPH")) {
    if (c.args[0] == kHandle && c.args[1] == number) {
      out.push_back({c.args[2], c.args[3], c.args[4], c.args[5]});
    }
  }
  return out;
}

bool logHas(const tvxtest::TestHost& host, const std::string& line) {
  std::vector<std::string> lines = host.logLines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return tvxtest::maskStamps(l) == line; });
}

TEST(Smoke, StartsDrivesTheCardAndStops) {
  for (const Flight& f : kFlights) {
    SCOPED_TRACE("COM " + std::to_string(f.com));
    tvxtest::TestHost host;
    host.writeConfig("[Default]\r\nLog=1\r\n");
    host.setSimRaw(kComToken, f.com);

    host.start();
    EXPECT_EQ(host.qpsSent(kHandle), (std::vector<int32_t>{100, 103}))
        << "install done, then initialisation done";

    host.cardCalls.clear();
    host.cycle();
    EXPECT_EQ(phSent(host, 1), (std::vector<std::array<int32_t, 4>>{f.shown}));

    host.cardCalls.clear();
    host.stop();
    EXPECT_EQ(host.qpsSent(kHandle), (std::vector<int32_t>{101})) << "kill done";
    EXPECT_EQ(host.cardCallsOf("CloseDevice").size(), 1u);

    EXPECT_TRUE(logHas(host, "T QP100 = Install Done")) << host.log();
    EXPECT_TRUE(logHas(host, "T QP103 = Initialisation Done")) << host.log();
  }
}

}  // namespace
