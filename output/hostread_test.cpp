/*
** hostread_test.cpp: KOVREL_READ_nn payloads and the panel identification.
*/
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "config/assign.h"
#include "config/settings.h"
#include "host/host.h"
#include "output/hostread.h"
#include "tests/testkit.h"

using namespace tvx;

namespace {

using Bytes = std::array<uint8_t, 4>;

// Byte 0 is the lowest byte of the payload, matching how ReadHostSlot assembles the four data
// bytes.
Bytes unpack(uint32_t payload) {
  return {static_cast<uint8_t>(payload), static_cast<uint8_t>(payload >> 8),
          static_cast<uint8_t>(payload >> 16), static_cast<uint8_t>(payload >> 24)};
}

// The value's bytes in memory order, as the host would hold them at the offset.
template <typename T>
std::vector<uint8_t> bytesOf(T v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

struct ReadCase {
  const char* what;
  uint8_t valueType;
  int32_t size;
  std::vector<uint8_t> hostBytes;   /* at the slot's offset, then 0x5A filler */
  Bytes payload;
  double orig;
};

const ReadCase kReadCases[] = {
    {"word 12345", 0, 2, bytesOf<uint16_t>(12345), {45, 99, 0x39, 0x30}, 12345.0},
    {"signed word -10", 0, -2, {0xF6, 0xFF}, {10, 0, 0x0A, 0x80}, 10.0},
    {"unsigned word 0xFFF6", 0, 2, {0xF6, 0xFF}, {26, 99, 0xF6, 0xFF}, 65526.0},
    {"one byte reads one byte", 0, 1, {0x05}, {5, 0, 5, 0}, 5.0},
    {"signed byte -128", 0, -1, {0x80}, {28, 1, 0x80, 0x80}, 128.0},
    {"dword 70000 as itself", 0, 4, bytesOf<uint32_t>(70000), {0x70, 0x11, 0x01, 0x00}, 70000.0},
    {"signed 3 bytes -2", 0, -3, {0xFE, 0xFF, 0xFF}, {0x02, 0x00, 0x00, 0x80}, 2.0},
    {"signed dword minimum", 0, -4, {0, 0, 0, 0x80}, {0, 0, 0, 0x80}, 2147483648.0},
    {"signed zero has no sign", 0, -2, {0, 0}, {0, 0, 0, 0}, 0.0},
    {"double times 100", 2, 100, bytesOf(1.234), {23, 1, 0x7B, 0x00}, 1.234},
    {"float, no multiplier", 1, 0, bytesOf(-2.6f), {3, 0, 0x03, 0x80}, static_cast<double>(-2.6f)},
    {"small negative float", 1, 0, bytesOf(-0.2f), {0, 0, 0, 0}, static_cast<double>(-0.2f)},
    {"double beyond 2^32 keeps the low bits", 2, 0, bytesOf(4294967301.0), {5, 0, 5, 0},
     4294967301.0},
    {"double not a number", 2, 1, bytesOf(std::numeric_limits<double>::quiet_NaN()),
     {0, 0, 0, 0}, std::numeric_limits<double>::quiet_NaN()},
};

TEST(HostRead, Encodings) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    tvxtest::TestHost host;
    // Binds Host.readStateData to this case's host.
    bindHostFunctions();
    // Filler beyond the value shows up in the payload if more bytes are read than the size asks
    // for.
    for (int i = 0; i < 8; i++) host.offsets[0x3000 + i] = 0x5A;
    std::memcpy(&host.offsets[0x3000], c.hostBytes.data(), c.hostBytes.size());
    Assign.hostReadSlots[5] = HostReadSlot{9, c.size, 0x3000, c.valueType, 0, 0};
    double orig = -1.0;
    EXPECT_EQ(unpack(ReadHostSlot(5, &orig)), c.payload);
    // False only for NaN, which is checked by orig being unequal to itself.
    if (c.orig == c.orig) {
      EXPECT_EQ(orig, c.orig);
    } else {
      EXPECT_NE(orig, orig);
    }
  }
}

TEST(HostRead, UnboundHostReadsZero) {
  tvxtest::TestHost host;
  // With no host, readStateData stays null, the buffer keeps its zeros and the read packs 0.
  host.hostPresent = false;
  bindHostFunctions();
  ASSERT_EQ(Host.readStateData, nullptr);
  host.setOffsetWord(0x3000, 1234);
  Assign.hostReadSlots[0] = HostReadSlot{9, 2, 0x3000, 0, 0, 0};
  double orig = -1.0;
  EXPECT_EQ(ReadHostSlot(0, &orig), 0u);
  EXPECT_EQ(orig, 0.0);
}

/* ---- panel identification ----------------------------------------------------- */

class PanelIdent : public ::testing::Test {
 protected:
  tvxtest::TestHost host;
  void SetUp() override {
    // Log=1 makes SendPanelId write its log line. Clearing the calls afterwards lets lastPh see
    // only the test's own SendPH calls.
    host.writeConfig("[Default]\r\nLog=1\r\n");
    host.start();
    host.cardCalls.clear();
  }
  std::vector<int32_t> lastPh() {
    auto calls = host.cardCallsOf("SendPH");
    return calls.empty() ? std::vector<int32_t>{} : calls.back().args;
  }
  // The time stamp is masked so the line can be compared as text.
  std::string lastLine() { return tvxtest::maskStamps(host.logLines().back()); }
};

TEST_F(PanelIdent, ConfiguredIdIsSentAtOnce) {
  struct Case {
    int32_t id;
    std::vector<int32_t> ph;
    const char* line;
  };
  const Case cases[] = {
      {1234, {101, 0, 34, 12, 0xD2, 0x04}, "T PH000 = 034 012, 01234 : Panel Id"},
      /* The hundreds keep only their low 8 bits on the card. */
      {30000, {101, 0, 0, 300 & 0xFF, 0x30, 0x75}, "T PH000 = 000 300, 30000 : Panel Id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    tvx::Cfg.panelId = c.id;
    // A negative code selects the configured PanelId.
    SendPanelId(-1);
    EXPECT_EQ(lastPh(), c.ph);
    EXPECT_EQ(lastLine(), c.line);
  }
}

TEST_F(PanelIdent, ModeCodes) {
  // A non-negative code goes out in byte 0 alone. The log still splits it into 54 and 2.
  SendPanelId(254);
  EXPECT_EQ(lastPh(), (std::vector<int32_t>{101, 0, 0xFE, 0, 0, 0}));
  EXPECT_EQ(lastLine(), "T PH000 = 054 002, 00254 : Panel Id");
  SendPanelId(255);
  EXPECT_EQ(lastPh(), (std::vector<int32_t>{101, 0, 0xFF, 0, 0, 0}));
}

}  // namespace
