/*
** slowcard_test.cpp: a card whose send calls take their time.
**
** The same flight is flown with a card that answers at once and with cards
** whose every send call takes a few milliseconds up to ten seconds, on the
** test host's clock: each send advances it by the delay, and no real time
** passes.  A slow card gets less done in a cycle, so what it had no time
** for comes in later cycles: the flight then holds still until the card
** has caught up, and it must show exactly what the fast card shows.  No
** cycle hands the card more sends than fit in its time (the first send of
** a cycle goes whatever it costs).
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/formats.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "tests/faults/faultkit.h"
#include "tests/testkit.h"

namespace {

using tvxtest::CardCall;
using tvxtest::TestHost;

/* Every value, a host read, the panel identification (by a Resend and by
** the Varnel MCP mode) and every milestone. */
const char kConfig[] =
    "[All]\r\nLog=1\r\nSets=ALL\r\nVMCP=1\r\nRESEND=35\r\nKOVREL_READ_0=100,2,0BC8\r\n";
constexpr int kLastChange = 32;    /* the flight holds still after this cycle */
constexpr int kCycles = 1000;      /* enough for the slowest card to catch up */

/* What happens in cycle c of the flight. */
void flightStep(TestHost& h, int c) {
  switch (c) {
    case 0: case 5: case 20:
      tvxfault::setAllVariables(h, c / 5);
      h.setOffsetWord(0x0BC8, static_cast<uint16_t>(100 + c));
      break;
    case 10: h.buttons[1] = 1u << 3; break;      /* Resend */
    case 11: h.buttons[1] = 0; break;
    case 15: h.setOffsetWord(0x0500, 1); break;  /* Varnel MCP mode on ... */
    case 25: h.setOffsetWord(0x0500, 0); break;  /* ... and off */
    case 30:
      /* Far from every value before, so that no rule that keeps a value
      ** within its hundred depends on which ones the card saw. */
      tvxfault::setAllVariables(h, 3);   /* the identity texts among them */
      for (uint32_t token = 2; token < 862; token++) {
        if (token != 19 && token != 47 && token != 56) h.setSim(token, token * 0.25 + 7000.0);
      }
      h.setOffsetWord(0x0BC8, 4321);
      break;
    /* The records read only in a full resend (scanPeriod 0) show what the
    ** last one read: a fast card the values of its time, a slow one newer
    ** values.  A last Resend gives both the same. */
    case 31: h.buttons[1] = 1u << 3; break;
    case kLastChange: h.buttons[1] = 0; break;
    default: break;
  }
}

/* What one device shows in the end: each display's last bytes, each lamp's
** last state (the last QP number received among its states), and the
** milestones in the order received.  Left out, as they depend on the order
** of the sends and not on what arrived: a display or lamp that two active
** records drive (it shows whichever sent last), and a display gated on a
** radio's signal strength that comes before the signal's record in the
** table (it shows the digits the signal allowed when it was last encoded,
** for a fast card the signal of an earlier cycle). */
struct Shown {
  std::map<int32_t, std::array<int32_t, 4>> displays;
  std::map<int32_t, int32_t> lamps;   /* by the lamp's first QP number */
  std::vector<int32_t> milestones;
  bool operator==(const Shown&) const = default;
};

Shown shownOn(const TestHost& h, int32_t handle) {
  Shown s;
  std::map<int32_t, int32_t> lampOf;   /* QP number -> its lamp, -1 shared */
  std::map<int32_t, int> drivers;      /* PH number -> active records */
  int signalRow[3] = {0, 0, 0};        /* the rows of the three signals */
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const int8_t radio = tvx::formatInfo(tvx::ValueDefTable[i].format).radio;
    if (radio >= 0) signalRow[radio] = i;
  }
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const tvx::ValueDef& r = tvx::ValueDefTable[i];
    if (r.epicNumber < 0 || !(r.groups & tvx::Cfg.activeGroups)) continue;
    const bool gatedEarlier = r.gate < 0 && r.gate >= -3 && i < signalRow[-r.gate - 1];
    if (r.kind == tvx::kKindPh) drivers[r.epicNumber & 0xFF] += gatedEarlier ? 2 : 1;
    if (r.kind != tvx::kKindQp) continue;
    for (int32_t q = r.epicNumber; q < r.epicNumber + tvx::formatInfo(r.format).lampSpan; q++) {
      auto [it, added] = lampOf.emplace(q & 0xFF, r.epicNumber);
      if (!added) it->second = -1;
    }
  }
  for (const CardCall& c : h.cardCalls) {
    if (c.args.empty() || c.args[0] != handle) continue;
    if (c.fn == "SendPH") {
      if (drivers[c.args[1]] < 2) s.displays[c.args[1]] = {c.args[2], c.args[3], c.args[4], c.args[5]};
    } else if (c.fn == "SendQP") {
      if (c.args[1] >= 100 && c.args[1] <= 103) {
        s.milestones.push_back(c.args[1]);
      } else if (lampOf.count(c.args[1]) && lampOf[c.args[1]] >= 0) {
        s.lamps[lampOf[c.args[1]]] = c.args[1];
      }
    }
  }
  return s;
}

/* The keys whose values differ, for a readable failure. */
template <typename Map>
std::string differences(const Map& got, const Map& want) {
  std::string out;
  for (const auto& [key, value] : want) {
    auto it = got.find(key);
    if (it == got.end() || it->second != value) out += " " + std::to_string(key);
  }
  for (const auto& [key, value] : got) {
    if (!want.count(key)) out += " +" + std::to_string(key);
  }
  return out;
}

struct Flight {
  std::vector<size_t> sendsPerCycle;   /* card sends in each TarvexChainYY */
  int lastSendCycle = -1;
  std::vector<Shown> shown;            /* per device */
  std::string messages;                /* the log against the card, "" = agree */
};

Flight fly(uint32_t delayMs, const std::vector<int>& devices) {
  TestHost h;
  for (bool& p : h.devicePresent) p = false;
  for (int n : devices) h.devicePresent[n] = true;
  h.writeConfig(kConfig);
  h.sendDelayMs = delayMs;
  h.start();
  Flight f;
  auto sends = [&h] {
    return static_cast<size_t>(std::count_if(h.cardCalls.begin(), h.cardCalls.end(), [](const CardCall& c) {
      return c.fn == "SendPH" || c.fn == "SendQP";
    }));
  };
  for (int c = 0; c < kCycles; c++) {
    flightStep(h, c);
    const size_t before = sends();
    h.cycle();
    f.sendsPerCycle.push_back(sends() - before);
    if (sends() != before) f.lastSendCycle = c;
  }
  for (int n : devices) f.shown.push_back(shownOn(h, 100 + n));
  if (devices.size() == 1) f.messages = tvxfault::compareMessages(h.logLines(), h.cardCalls);
  return f;
}

/* Sends that fit in the card's time, per device, the first one always. */
size_t sendsThatFit(uint32_t delayMs) {
  return delayMs == 0 ? SIZE_MAX : std::max<size_t>(1, (tvx::kCardBudgetMs + delayMs - 1) / delayMs);
}

TEST(SlowCard, ShowsWhatAFastCardShowsOnlyLater) {
  struct Case {
    uint32_t delayMs;
    std::vector<int> devices;
  };
  const Case cases[] = {
      {1, {1}},  {5, {1}},   {10, {1}},  {49, {1}},    {50, {1}},
      {51, {1}}, {100, {1}}, {600, {1}}, {10000, {1}}, {8, {1, 2}}, {100, {1, 2}},
  };
  const Flight fastOne = fly(0, {1});
  const Flight fastTwo = fly(0, {1, 2});
  ASSERT_EQ(fastOne.messages, "");
  ASSERT_LE(fastOne.lastSendCycle, kLastChange + 11) << "the fast card is done at once";
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delayMs) + " ms, devices " +
                 std::to_string(c.devices.size()));
    const Flight& fast = c.devices.size() == 1 ? fastOne : fastTwo;
    const Flight slow = fly(c.delayMs, c.devices);
    ASSERT_EQ(slow.shown.size(), fast.shown.size());
    for (size_t d = 0; d < slow.shown.size(); d++) {
      EXPECT_EQ(differences(slow.shown[d].displays, fast.shown[d].displays), "") << "PH, device " << d;
      EXPECT_EQ(differences(slow.shown[d].lamps, fast.shown[d].lamps), "") << "QP, device " << d;
      /* Install and initialisation first, once each (a device may get one
      ** twice: what one device missed goes again to both); the first set
      ** after the last full resend, however many a slow card skipped. */
      std::vector<int32_t> m = slow.shown[d].milestones;
      m.erase(std::unique(m.begin(), m.end()), m.end());
      ASSERT_GE(m.size(), 3u);
      EXPECT_EQ(std::vector<int32_t>(m.begin(), m.begin() + 2), (std::vector<int32_t>{100, 103}));
      EXPECT_EQ(m.back(), 102);
      EXPECT_EQ(std::count(m.begin(), m.end(), 100) + std::count(m.begin(), m.end(), 103), 2);
    }
    EXPECT_EQ(slow.messages, "");
    const size_t fit = sendsThatFit(c.delayMs) * c.devices.size();
    EXPECT_LE(*std::max_element(slow.sendsPerCycle.begin(), slow.sendsPerCycle.end()), fit);
    /* All of it, one send per cycle at the slowest: every active record,
    ** the slot, the panel identification and the milestones, twice over
    ** (the values changed once more while the card was behind). */
    EXPECT_LT(slow.lastSendCycle, kLastChange + 700);
  }
}

}  // namespace

namespace {

/* The PH numbers a card received, each with the cycle of its first
** message, and from the log the cycles in which "First set of values sent"
** came.  The clock jumps a second at each cycle, so a line's time stamp
** tells its cycle. */
struct Arrivals {
  std::map<int32_t, int> firstPh;
  std::vector<int> firstSet;
};

Arrivals flyWith(uint32_t delayMs, int cycles, bool changeAlways, bool log) {
  TestHost h;
  h.writeConfig(log ? "[All]\r\nLog=1\r\nSets=ALL\r\n" : "[All]\r\nSets=ALL\r\n");
  h.sendDelayMs = delayMs;
  tvxfault::setAllVariables(h, 0);
  h.start();
  Arrivals a;
  for (int c = 0; c < cycles; c++) {
    if (changeAlways) tvxfault::setAllVariables(h, c);
    h.clock = 1000 + 1000u * static_cast<uint32_t>(c + 1);
    const size_t before = h.cardCalls.size();
    h.cycle();
    for (size_t i = before; i < h.cardCalls.size(); i++) {
      if (h.cardCalls[i].fn == "SendPH") a.firstPh.emplace(h.cardCalls[i].args[1], c);
    }
  }
  for (const std::string& line : h.logLines()) {
    uint64_t stamp = 0;
    if (!tvxfault::stampOf(line, &stamp) || stamp < 1000) continue;
    if (tvxfault::afterStamp(line) == "QP102 = First set of values sent") {
      a.firstSet.push_back(static_cast<int>(stamp / 1000) - 1);
    }
  }
  return a;
}

/* Every value changes in every cycle and the card takes one message per
** cycle: the sends go round, so every display gets its turn, not only the
** first ones of the table. */
TEST(SlowCard, ValuesThatAlwaysChangeDoNotKeepTheOthersWaiting) {
  const Arrivals fast = flyWith(0, 3, true, false);
  const Arrivals slow = flyWith(600, 800, true, false);
  std::string missing;
  for (const auto& [ph, cycle] : fast.firstPh) {
    if (!slow.firstPh.count(ph)) missing += " " + std::to_string(ph);
  }
  EXPECT_EQ(missing, "");
}

/* "First set of values sent" comes ten cycles after the cycle in which the
** last record of the full resend went out, however many cycles that took:
** never before every display had its first message (a display that two
** records drive counts with the first of them). */
TEST(SlowCard, FirstSetWaitsForTheLastRecordOfTheFullResend) {
  for (uint32_t delayMs : {0u, 10u, 100u}) {
    SCOPED_TRACE("delay " + std::to_string(delayMs));
    const Arrivals a = flyWith(delayMs, 400, false, true);
    ASSERT_EQ(a.firstSet.size(), 1u);
    int complete = 0;
    for (const auto& [ph, cycle] : a.firstPh) complete = std::max(complete, cycle);
    EXPECT_GE(a.firstSet[0], complete + 10);
    if (delayMs == 0) EXPECT_EQ(a.firstSet[0], 10);
    if (delayMs == 100) EXPECT_GT(complete, 100) << "one message per cycle";
  }
}

}  // namespace
