/*
** send_test.cpp: the encoding of value definitions into EPIC messages.
**
** Each test builds its definition in a spare stretch of a table of its own
** (tests/rowkit.h), installed as the rows the module reads, calls sendValue
** and looks at the record it left in the output buffer.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/log.h"
#include "catalog/catalog.h"
#include "catalog/computed.h"
#include "catalog/formats.h"
#include "catalog/phlayout.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "output/send.h"
#include "tests/rowkit.h"
#include "tests/testkit.h"

using namespace tvx;

namespace {

using Bytes = std::array<uint8_t, 4>;
// The data bytes the cases below expect whenever a value cannot be shown: NaN, infinity, a value
// past the 16-bit word, or an unavailable host word.
constexpr Bytes kAllBlank = {0xFF, 0x00, 0xFF, 0xFF};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// memcpy places an exact bit pattern in the eight value bytes, in host byte order, so BCD words
// and NaN payloads reach the sender untouched.
void setRaw(uint8_t v[8], uint64_t raw) { std::memcpy(v, &raw, 8); }
// Reads the eight bytes back as one integer, so lastValue can be compared bit for bit and not as a
// double.
uint64_t rawOf(const uint8_t v[8]) {
  uint64_t raw;
  std::memcpy(&raw, v, 8);
  return raw;
}

// Every test owns its rows: the head record under test sits at kHead and its continuations follow
// it. Row values are handles into those rows, so a copy written after define still changes the
// record that sendValue reads.
class Sender : public ::testing::Test {
 protected:
  // Reset clears eight records from here on, which is enough for the longest case: a head plus
  // five records after it.
  static constexpr int kHead = 600;
  tvxtest::TestHost host;
  tvxtest::OwnRows rows;

  void SetUp() override { Reset(); }

  /* Fresh records at kHead and the flags sendValue reads at their quiet
  ** values. */
  void Reset(int32_t log = 0) {
    // Clearing all eight stops a continuation left by an earlier case from being summed into the
    // next head, which is why loops over cases call Reset each time.
    for (int k = 0; k < 8; k++) {
      rec(k).clear();
      rec(k).kind = kKindLog;    /* neither end nor continuation */
    }
    // The quiet state: no full pass, logging as asked, VMCP mode off, the default active groups
    // and an empty buffer, so a send reflects only the record's own fields.
    Frame.resendAll = 0;
    Cfg.log = log;
    Cfg.logVmcp = 0;
    Frame.vmcpMode = 0;
    Cfg.activeGroups = kActiveGroupsReset;
    Epic.outputFill = 0;
  }

  // Returns a handle by value; a temporary such as rec(k).clear() still writes into the shared
  // table.
  tvxtest::Row rec(int k = 0) { return tvxtest::row(rows, kHead + k); }

  // Group bit 0x1 is a group the tests expect to be active after Reset; the dependency test uses
  // 0x40000000 to get a group that is not.
  tvxtest::Row define(int32_t kind, int32_t format, int32_t epic = 7) {
    tvxtest::Row r = rec();
    r.kind = kind;
    r.format = static_cast<ValueFormat>(format);
    r.epicNumber = epic;
    r.groups = 0x1;
    return r;
  }
  // The continuation takes the head's group so it is encoded along with the head.
  tvxtest::Row continuation(int k) {
    tvxtest::Row c = rec(k);
    c.kind = kKindContinuation;
    c.groups = 0x1;
    return c;
  }
  // Turns on VMCP mode and gives the record a host offset, a VMCP name and a host word.
  // UnchangedBytesAreNotSentAgain turns the mode off again to show the word is then ignored.
  void hostWord(tvxtest::Row r, uint32_t hostValue) {
    Frame.vmcpMode = -1;
    r.hostOffset = 0x04E0;
    r.vmcpName = 16;
    r.hostValue = hostValue;
  }

  /* One call on an empty buffer: its result and what it queued. */
  int send() {
    // Emptying the buffer first makes every message start at Epic.output[0], which is where data()
    // and qp() read.
    Epic.outputFill = 0;
    // Passes the head's own kind, as a caller walking the records would.
    return sendValue(kHead, rec().kind);
  }
  std::vector<uint8_t> queued() const { return {Epic.output, Epic.output + Epic.outputFill}; }
  Bytes data() const {
    // A PH message is six bytes: 0x10, the EPIC number, then the four data bytes; anything else
    // fails here before the bytes are compared.
    EXPECT_EQ(Epic.outputFill, 6u);
    return {Epic.output[2], Epic.output[3], Epic.output[4], Epic.output[5]};
  }
  /* The QP number queued, or -1 when nothing was. */
  int qp() const { return Epic.outputFill == 2 ? Epic.output[1] : -1; }
};

/* ---- PH formats with an encoding of their own ----------------------------- */

struct OwnCase {
  const char* what;
  int32_t format;
  // The eight value bytes exactly as stored. For the radio formats these are BCD words, not a
  // double.
  uint64_t raw;
  uint64_t next;         /* the continuation (ADF extension, minute) */
  int result;
  Bytes data;
};

// Lets the table write a double's bit pattern where the raw field is an integer.
constexpr uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// COM 0x2345 sends the BCD pairs 45 and 23, then 2345 = 0x0929 low byte first; a nibble above 9 or
// the 0xFFFF word sends nothing. Latitude puts 90 degrees at 10001750, so 2500437.5 is 22.5,
// packed as 22 degrees 30 minutes; longitude puts 180 at 2^47. The sign goes into bit 7 of byte 3.
const OwnCase kOwnCases[] = {
    {"COM 123.45", 1, 0x2345, 0, 1, {45, 23, 0x29, 0x09}},
    {"COM upper bytes ignored", 1, 0x7FF0000000002345ull, 0, 1, {45, 23, 0x29, 0x09}},
    {"COM digit above 9", 1, 0x23A5, 0, 0, {}},
    {"COM pair above 99", 1, 0xA023, 0, 0, {}},
    {"COM unavailable", 1, 0xFFFF, 0, 0, {}},
    {"ADF 1234.5", 2, 0x0234, 0x0105, 1, {45, 123, 0x39, 0x30}},
    {"ADF 199.0", 2, 0x0199, 0x0000, 1, {90, 19, 0xC6, 0x07}},
    {"ADF thousands above 1", 2, 0x0234, 0x0205, 0, {}},
    {"ADF hundreds above 9", 2, 0x0A34, 0x0105, 0, {}},
    {"ADF tenths above 9", 2, 0x0234, 0x010A, 0, {}},
    {"ADF tens digit invalid", 2, 0x02A4, 0x0105, 0, {}},
    {"ADF extension unavailable", 2, 0x0234, 0xFFFF, 0, {}},
    {"transponder 1200", 3, 0x1200, 0, 1, {0, 0, 2, 1}},
    {"transponder 7777", 3, 0x7777, 0, 1, {7, 7, 7, 7}},
    {"transponder digit 8", 3, 0x1208, 0, 0, {}},
    {"transponder pair above 77", 3, 0x8012, 0, 0, {}},
    {"transponder unavailable", 3, 0xFFFF, 0, 0, {}},
    {"hour and minute", 10, bits(13.9), bits(45.2), 1, {45, 13, 0, 0}},
    {"hour not a number", 10, bits(kNaN), bits(5.0), 1, {5, 0, 0, 0}},
    {"selector word", 13, 0x1234, 0, 1, {0x34, 0x12, 0x34, 0x12}},
    {"flag word, upper bytes ignored", 14, 0xABCD0102ull, 0, 1, {2, 1, 2, 1}},
    {"latitude 22.5 north", 8, bits(2500437.5), 0, 1, {22, 30, 0, 0}},
    {"latitude 45 south", 8, bits(-5000875.0), 0, 1, {45, 0, 0, 0x80}},
    {"latitude at the pole", 8, bits(10001750.0), 0, 1, {90, 0, 0, 0}},
    {"latitude beyond the pole", 8, bits(2e7), 0, 1, {0xFF, 0, 0, 0}},
    {"latitude not a number", 8, bits(kNaN), 0, 1, {0xFF, 0, 0, 0}},
    {"longitude 45 east", 9, bits(0x1p45), 0, 1, {45, 0, 0, 0}},
    {"longitude 22.5 west", 9, bits(-0x1p44), 0, 1, {22, 30, 0, 0x80}},
    {"longitude 180", 9, bits(0x1p47), 0, 1, {180, 0, 0, 0}},
    {"longitude 0 blanks", 9, bits(0.0), 0, 1, {0xFF, 0, 0, 0}},
    {"longitude infinite", 9, bits(kInf), 0, 1, {0xFF, 0, 0, 0x80}},
};

// A success must leave a PH message for EPIC 31 and the raw head bytes in lastValue. A refusal
// must leave both untouched, and since Reset zeroed lastValue it stays 0.
TEST_F(Sender, OwnEncodings) {
  for (const OwnCase& c : kOwnCases) {
    SCOPED_TRACE(c.what);
    Reset();
    tvxtest::Row r = define(kKindPh, c.format, 31);
    // A continuation is made in every case; formats that read none ignore it.
    setRaw(r.var.value, c.raw);
    tvxtest::Row next = continuation(1);
    setRaw(next.var.value, c.next);
    EXPECT_EQ(send(), c.result);
    if (c.result) {
      EXPECT_EQ(Epic.output[0], 0x10);
      EXPECT_EQ(Epic.output[1], 31);
      EXPECT_EQ(data(), c.data);
      EXPECT_EQ(rawOf(r.lastValue), c.raw);
    } else {
      /* Nothing queued and nothing remembered: the next read tries again. */
      EXPECT_EQ(Epic.outputFill, 0u);
      EXPECT_EQ(rawOf(r.lastValue), 0u);
    }
  }
}

// The second identical send still returns 1: these formats skip the byte comparison that
// suppresses the common ones.
TEST_F(Sender, OwnEncodingsHaveNoChangeCheck) {
  tvxtest::Row r = define(kKindPh, 1);
  setRaw(r.var.value, 0x2345);
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(data(), (Bytes{45, 23, 0x29, 0x09}));
}

// The ADF extension and the minute are read from the record after the head, and that record must
// remember what was read.
TEST_F(Sender, ContinuationOfOwnEncodingIsRemembered) {
  struct Case {
    int32_t format;
    uint64_t head, next;
  };
  for (const Case& c : {Case{2, 0x0234, 0x0105}, Case{10, bits(13.0), bits(45.0)}}) {
    SCOPED_TRACE(c.format);
    Reset();
    tvxtest::Row r = define(kKindPh, c.format);
    setRaw(r.var.value, c.head);
    tvxtest::Row next = continuation(1);
    setRaw(next.var.value, c.next);
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(rawOf(next.lastValue), c.next);
  }
}

// The value bytes of format 12 hold the address of a text, not the text itself.
TEST_F(Sender, IdentityText) {
  /* Each text goes into a buffer that held a longer one: nothing of it
  ** past the terminator is sent. */
  struct Case {
    const char* text;
    Bytes data;
  };
  const Case kCases[] = {
      {"", {0xFF, 0x00, 0x00, 0x00}},
      {"A", {'A', ' ', ' ', ' '}},
      {"AB", {'A', 'B', ' ', ' '}},
      {"ABC", {'A', 'B', 'C', ' '}},
      {"ABCD", {'A', 'B', 'C', 'D'}},
      {"ABCDE", {'A', 'B', 'C', 'D'}},
  };
  char buffer[8];
  tvxtest::Row r = define(kKindPh, 12);
  // The buffer's address becomes the value, which is how identityTextChanged finds the characters.
  uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
  std::memcpy(r.var.value, &address, sizeof address);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Filling all eight bytes before each case leaves stale letters past the new terminator, so
    // any read past it would show in the data.
    std::memcpy(buffer, "WXYZWXY", 8);
    std::memcpy(buffer, c.text, std::strlen(c.text) + 1);
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(data(), c.data);
  }

  // A null address still sends a message, with 0xFF and 0x00 in the first two bytes.
  setRaw(r.var.value, 0);
  ASSERT_EQ(send(), 1);
  EXPECT_EQ(data()[0], 0xFF);
  EXPECT_EQ(data()[1], 0x00);
}

/* ---- the common conversion ------------------------------------------------ */

struct ConvCase {
  const char* what;
  int32_t format;
  double value;
  Bytes data;
  // Only the magnitude of factor is used: -2 doubles 10 to 20. Zero leaves the value unscaled.
  double factor = 0.0;
  double divisor = 0.0;
  int32_t limit = 0;
  // With scaleRange 0, scaleMul and scaleDiv replace the factor (10*3/2 = 15; 10/4 = 2.5, rounded
  // to 3). With scaleRange set, the cases pass the two bounds in these fields.
  int32_t scaleRange = 0, scaleMul = 0, scaleDiv = 0;
};

// Digit bytes are value%100 and the hundreds, held at 99; the word follows, low byte first.
// Vertical speed -500 gives 0x01F4 with the sign bit, so 0x81F4. Format 23 keeps two's complement
// (-5 is 0xFFFB), while the blanking formats put 0xFF in the first digit byte. Heading 0 shows
// 360, 0.2 shows 0, and -725 wraps to 355. Scaled heading 70000*360/65536 = 384.5 rounds to 385,
// unwrapped. Ranges map onto steps 0..n-1: 99 of 0..100 in 5 steps is 4, and 900 limited to 50
// lands on 10, held at 9.
const ConvCase kConvCases[] = {
    {"bank left", 19, -10.0, {10, 0, 0x0A, 0x80}},
    {"bank right", 19, 10.0, {10, 0, 0x0A, 0x00}},
    {"bank past a full turn", 19, 370.0, {10, 0, 0x0A, 0x00}},
    {"vertical speed down", 5, -500.0, {0, 5, 0xF4, 0x81}},
    {"vertical speed zero has no sign", 5, -0.2, {0, 0, 0, 0}},
    {"format 4 blanks negative digits", 4, -5.0, {0xFF, 0, 0xFB, 0xFF}},
    {"format 7 blanks negative digits", 7, -5.0, {0xFF, 0, 0xFB, 0xFF}},
    {"format 15 blanks negative digits", 15, -5.0, {0xFF, 0, 0xFB, 0xFF}},
    {"format 16 blanks negative digits", 16, -5.0, {0xFF, 0, 0xFB, 0xFF}},
    {"format 29 blanks negative digits", 29, -5.0, {0xFF, 0, 0xFB, 0xFF}},
    {"format 23 keeps negative digits", 23, -5.0, {0xFB, 0, 0xFB, 0xFF}},
    {"bank just left of zero has no sign", 19, -0.2, {0, 0, 0, 0}},
    {"high pair saturates above 9999", 4, 12345.0, {45, 99, 0x39, 0x30}},
    {"high pair saturates from 10000", 4, 10000.0, {0, 99, 0x10, 0x27}},
    {"65535 still shown", 4, 65535.0, {35, 99, 0xFF, 0xFF}},
    {"above 65535 blanks", 4, 70000.0, kAllBlank},
    {"-32768 still shown", 23, -32768.0, {0xBC, 0xE5, 0x00, 0x80}},
    {"below -32768 blanks", 23, -32769.0, kAllBlank},
    {"heading exactly 0 shows 360", 6, 0.0, {60, 3, 0x68, 0x01}},
    {"heading -0.4 wraps to 360", 6, -0.4, {60, 3, 0x68, 0x01}},
    {"heading 0.2 shows 0", 6, 0.2, {0, 0, 0, 0}},
    {"heading 725 wraps", 6, 725.0, {5, 0, 5, 0}},
    {"heading -725 wraps", 6, -725.0, {55, 3, 0x63, 0x01}},
    {"heading far beyond a double's step of 360", 6, 360.0 * 0x1p60, {60, 3, 0x68, 0x01}},
    {"scaled heading is not wrapped", 6, 70000.0, {85, 3, 0x81, 0x01}, 360.0, 65536.0},
    {"factor and divisor", 4, 1638.4, {8, 0, 8, 0}, 10.0, 2048.0},
    {"factor sign is not used", 4, 10.0, {20, 0, 20, 0}, -2.0},
    {"rounds half up", 23, 2.5, {3, 0, 3, 0}},
    {"rounds half down below zero", 23, -2.5, {0xFD, 0, 0xFD, 0xFF}},
    {"limit clamps", 4, 1500.0, {99, 9, 0xE7, 0x03}, 0, 0, 999},
    {"limit keeps the sign", 23, -1500.0, {0x9D, 0xF7, 0x19, 0xFC}, 0, 0, 999},
    {"not a number blanks", 4, kNaN, kAllBlank},
    {"not a number blanks despite a limit", 4, kNaN, kAllBlank, 0, 0, 999},
    {"infinity blanks", 23, kInf, kAllBlank},
    {"minus infinity blanks", 23, -kInf, kAllBlank},
    {"infinite heading blanks", 6, kInf, kAllBlank},
    {"huge value blanks", 23, 1e300, kAllBlank},
    {"beyond 32 bits blanks despite a limit", 4, 5e9, kAllBlank, 0, 0, 999},
    {"negative zero", 23, -0.0, {0, 0, 0, 0}},
    {"denormal", 23, 5e-324, {0, 0, 0, 0}},
    {"range scale 99 of 0..100 in 5 steps", 4, 99.0, {4, 0, 4, 0}, 0, 0, 0, 5, 0, 100},
    {"range scale clamps above", 4, 150.0, {4, 0, 4, 0}, 0, 0, 0, 5, 0, 100},
    {"range scale clamps below", 23, -3.0, {0, 0, 0, 0}, 0, 0, 0, 5, 0, 100},
    {"range scale takes the sign first", 19, -10.0, {0, 0, 0, 0}, 0, 0, 0, 5, 0, 100},
    {"range scale after the limit", 4, 900.0, {9, 0, 9, 0}, 0, 0, 50, 10, 0, 50},
    {"configured factor and divisor", 4, 10.0, {15, 0, 15, 0}, 10.0, 0, 0, 0, 3, 2},
    {"configured divisor alone replaces the factor", 4, 10.0, {3, 0, 3, 0}, 10.0, 0, 0, 0, 0, 4},
};

TEST_F(Sender, CommonConversion) {
  for (const ConvCase& c : kConvCases) {
    SCOPED_TRACE(c.what);
    Reset();
    tvxtest::Row r = define(kKindPh, c.format);
    setValueDouble(r.var.value, c.value);
    r.factor = c.factor;
    r.divisor = c.divisor;
    r.limit = c.limit;
    r.scaleRange = c.scaleRange;
    r.scaleMul = c.scaleMul;
    r.scaleDiv = c.scaleDiv;
    // A reference none of the cases can produce, so no expected message is held back as unchanged.
    r.lastSentBytes = 0x12345678;    /* anything the case does not give */
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(data(), c.data);
  }
}

// Each record is scaled on its own before summing: 60 + 30*2 + 10 = 130, so the digits are 30 and
// 1 and the word is 130.
TEST_F(Sender, ContinuationValuesAreSummed) {
  tvxtest::Row r = define(kKindPh, 4, 80);
  setValueDouble(r.var.value, 60.0);
  tvxtest::Row aux = continuation(1);
  setValueDouble(aux.var.value, 30.0);
  // The continuation's own factor applies only to its own value.
  aux.factor = 2.0;                          /* each record's own scale */
  tvxtest::Row tip = continuation(2);
  setValueDouble(tip.var.value, 10.0);
  ASSERT_EQ(send(), 1);
  EXPECT_EQ(data(), (Bytes{30, 1, 130, 0}));
  EXPECT_EQ(valueDouble(aux.lastValue), 30.0);
  EXPECT_EQ(valueDouble(tip.lastValue), 10.0);
}

struct GateCase {
  int32_t gate;
  int32_t signal[3];
  bool digits;
};

// Gates -1, -2 and -3 read radioSignal[0], [1] and [2]. These cases show digits at 50 and blank
// them at 49 or when the signal is unknown (-1). The word 123 = 0x7B goes out either way; gate 0
// is never blanked.
TEST_F(Sender, RadioSignalGatesDigits) {
  const GateCase cases[] = {
      {-1, {30, 90, 90}, false}, {-1, {50, 0, 0}, true},  {-2, {90, 49, 90}, false},
      {-3, {90, 90, -1}, false}, {-3, {0, 0, 80}, true},  {0, {0, 0, 0}, true},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.gate);
    Reset();
    tvxtest::Row r = define(kKindPh, 4);
    r.gate = c.gate;
    setValueDouble(r.var.value, 123.0);
    std::memcpy(Shared.radioSignal, c.signal, sizeof Shared.radioSignal);
    ASSERT_EQ(send(), 1);
    Bytes expected = c.digits ? Bytes{23, 1, 0x7B, 0} : Bytes{0xFF, 0, 0x7B, 0};
    EXPECT_EQ(data(), expected);
  }
}

// Format 22 stores its value as the third radio signal. The four records after it must get
// scanCount set from their scanPeriod and lastValue set to 1002.0; the fifth is left as it was.
TEST_F(Sender, RadioSignalIsStoredAndForcesTheNextRecordsAgain) {
  EXPECT_EQ(Shared.radioSignal[2], -1);   /* nothing encoded yet */
  tvxtest::Row r = define(kKindPh, 22);
  setValueDouble(r.var.value, 75.0);
  for (int k = 1; k <= 5; k++) {
    rec(k).scanPeriod = 10 + k;
    setValueDouble(rec(k).lastValue, 1.0);
  }
  ASSERT_EQ(send(), 1);
  EXPECT_EQ(Shared.radioSignal[2], 75);
  EXPECT_EQ(Shared.radioSignal[0], -1);
  for (int k = 1; k <= 4; k++) {
    EXPECT_EQ(rec(k).scanCount, 10 + k);
    EXPECT_EQ(valueDouble(rec(k).lastValue), 1002.0);
  }
  EXPECT_EQ(rec(5).scanCount, 0);
  EXPECT_EQ(valueDouble(rec(5).lastValue), 1.0);
}

/* ---- host words in Varnel MCP mode ----------------------------------------- */

struct HostCase {
  const char* what;
  int32_t format;
  uint32_t hostValue;
  Bytes data;
};

// A factor of 100 on 0.12 would give 12, so any data other than 12 shows that the host word was
// used. The heading word -10 wraps to 350, and a host heading of 0 stays 0, unlike a simulator
// heading. The factor is not applied to host words, and the signed read of 0xFFFFFFFF blanks like
// 0xFFFF. Format 15 takes no host word.
TEST_F(Sender, HostWordsReplaceTheSimulatorValue) {
  const HostCase cases[] = {
      {"unavailable word", 4, 0xFFFF, kAllBlank},
      {"unavailable, read as signed", 5, 0xFFFFFFFF, kAllBlank},
      {"heading below zero", 6, 0xFFFFFFF6, {50, 3, 0x5E, 0x01}},
      {"heading above a turn", 6, 725, {5, 0, 5, 0}},
      {"heading 0 stays 0", 6, 0, {0, 0, 0, 0}},
      {"vertical speed down", 5, static_cast<uint32_t>(-500), {0, 5, 0xF4, 0x81}},
      {"factor not applied", 23, 1234, {34, 12, 0xD2, 0x04}},
      {"format without host word uses the value", 15, 5, {12, 0, 12, 0}},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    tvxtest::Row r = define(kKindPh, c.format);
    r.factor = 100.0;
    r.scaleRange = 0;
    setValueDouble(r.var.value, 0.12);
    r.lastSentBytes = 0x12345678;
    hostWord(r, c.hostValue);
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(data(), c.data);
    // The host word is remembered once its message is queued.
    EXPECT_EQ(r.hostLastValue, c.hostValue);
  }
}

/* ---- change check ------------------------------------------------------------ */

TEST_F(Sender, UnchangedBytesAreNotSentAgain) {
  // With VMCP mode off the host word plays no part. 5.2 rounds to the same bytes as 5, so nothing
  // is queued, yet lastValue takes the new value while hostLastValue keeps the word of the last
  // message sent.
  tvxtest::Row r = define(kKindPh, 4);
  hostWord(r, 7);
  Frame.vmcpMode = 0;                          /* the host word is not in use */
  setValueDouble(r.var.value, 5.0);
  ASSERT_EQ(send(), 1);
  r.hostValue = 9;
  setValueDouble(r.var.value, 5.2);
  EXPECT_EQ(send(), 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(valueDouble(r.lastValue), 5.2);   /* taken by the conversion */
  EXPECT_EQ(r.hostLastValue, 7u);             /* not by an unsent message */
}

// In a full pass every record goes out even when unchanged, and its bytes become the reference, so
// after the pass 6.0 counts as already sent.
TEST_F(Sender, FullPassResendsAndSetsTheReference) {
  tvxtest::Row r = define(kKindPh, 4);
  setValueDouble(r.var.value, 5.0);
  ASSERT_EQ(send(), 1);
  Frame.resendAll = 1;
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(data(), (Bytes{5, 0, 5, 0}));
  setValueDouble(r.var.value, 6.0);
  EXPECT_EQ(send(), 1);
  Frame.resendAll = 0;
  EXPECT_EQ(send(), 0) << "the bytes of the full pass are the reference";
}

// By group, format 7 goes out only when the hundreds change (12, 12, 12, 13, 12). With
// kGroupOwnKey every change of bytes goes out and only the repeated 1251 is held. The word sits in
// the upper 16 bits of lastSentBytes and updates even when the message is held.
TEST_F(Sender, PressureAltitudeMovesInHundreds) {
  struct Step {
    double value;
    int result;
  };
  const Step byGroup[] = {{1234, 1}, {1250, 0}, {1299, 0}, {1301, 1}, {1234, 1}};
  const Step byOwnKey[] = {{1234, 1}, {1250, 1}, {1251, 1}, {1251, 0}};
  for (bool ownKey : {false, true}) {
    SCOPED_TRACE(ownKey ? "own key" : "group");
    Reset();
    tvxtest::Row r = define(kKindPh, 7);
    if (ownKey) r.groups |= kGroupOwnKey;
    for (const Step& s : ownKey ? std::vector<Step>(std::begin(byOwnKey), std::end(byOwnKey))
                                : std::vector<Step>(std::begin(byGroup), std::end(byGroup))) {
      setValueDouble(r.var.value, s.value);
      EXPECT_EQ(send(), s.result) << s.value;
      EXPECT_EQ(r.lastSentBytes >> 16, static_cast<uint32_t>(s.value))
          << "a suppressed value is still the reference";
    }
  }
}

/* ---- QP states ------------------------------------------------------------- */

struct QpStep {
  double value;
  int resend;
  int result;
  // The QP number expected; a result of 0 pairs with -1.
  int qp;     /* -1: nothing queued */
};
struct QpCase {
  const char* what;
  int32_t format;
  int32_t epic;
  std::vector<QpStep> steps;
};

TEST_F(Sender, QpStates) {
  const QpCase cases[] = {
      {"three-state gear", 102, 6,
       {{0, 0, 1, 8}, {8000, 0, 1, 7}, {9000, 0, 0, -1}, {16383, 0, 1, 6}, {9000, 0, 1, 7},
        {16383, 0, 1, 6}, {16383, 0, 1, 6}}},
      {"three-state in a full pass", 102, 6, {{8000, 0, 1, 7}, {9000, 1, 1, 7}}},
      {"flag", 11, 96,
       {{0, 0, 1, 96}, {1, 0, 1, 97}, {0.5, 0, 0, -1}, {0, 0, 1, 96}, {0, 0, 1, 96}}},
      {"flag in a full pass", 11, 96, {{1, 0, 1, 97}, {0.5, 1, 1, 97}}},
      {"flag not a number counts as set", 11, 96, {{kNaN, 0, 1, 97}}},
      {"marker state", 103, 14, {{2.0, 0, 1, 16}, {2.9, 0, 1, 16}, {kNaN, 0, 1, 14}}},
      {"on/off", 104, 62, {{0, 0, 1, 62}, {3.5, 0, 1, 63}, {-0.0, 0, 1, 62}, {-1, 0, 1, 63}}},
      {"number wraps at 256", 104, 255, {{1, 0, 1, 0}}},
      {"indicator", 108, 130, {{1, 0, 1, 131}}},
  };
  for (const QpCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    tvxtest::Row r = define(kKindQp, c.format, c.epic);
    for (const QpStep& s : c.steps) {
      Frame.resendAll = s.resend;
      setValueDouble(r.var.value, s.value);
      EXPECT_EQ(send(), s.result) << s.value;
      EXPECT_EQ(qp(), s.qp) << s.value;
      // A QP message opens with 0x20.
      if (s.qp >= 0) EXPECT_EQ(Epic.output[0], 0x20);
    }
  }
}

// Format 101 reads only the low 32 bits of the raw value: 2 lights epic+1, 3 gives epic. The
// on/off record then follows its host word, 0 and 0x20, instead of the value 1.0.
TEST_F(Sender, QpFromLowWordAndFromHostWord) {
  tvxtest::Row dme = define(kKindQp, 101, 1);
  setRaw(dme.var.value, 2);
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(qp(), 2);
  setRaw(dme.var.value, 0x100000002ull);   /* only the low 32 bits count */
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(qp(), 2);
  setRaw(dme.var.value, 3);
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(qp(), 1);

  Reset();
  tvxtest::Row ap = define(kKindQp, 104, 18);
  setValueDouble(ap.var.value, 1.0);
  hostWord(ap, 0);
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(qp(), 18);
  ap.hostValue = 0x20;
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(qp(), 19);
}

/* ---- the format table and the sender ----------------------------------------- */

/* The displays, the reference and the check take a format's traits from
** its row in the format table; the sender must treat every format as the
** row says, or they describe messages the card never gets. */
TEST_F(Sender, CommonFormatsFollowTheirRow) {
  for (const FormatInfo& f : kFormatTable) {
    if (f.message != FormatMessage::Ph || !f.common) continue;
    SCOPED_TRACE(f.format);
    Reset();
    Frame.resendAll = 1;
    tvxtest::Row r = define(kKindPh, f.format);
    setValueDouble(r.var.value, 42.4);
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(data(), (Bytes{42, 0, 42, 0}));
    // radio indexes radioSignal when non-negative.
    if (f.radio >= 0) EXPECT_EQ(Shared.radioSignal[f.radio], 42);

    setValueDouble(r.var.value, -5);
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(phDigitsBlank(data().data()), f.blanksNegative);
    EXPECT_EQ(phWord(data().data()) == (kPhSignBit | 5), f.signedWord) << "sign and magnitude";

    hostWord(r, 7);
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(phWord(data().data()) == 7, f.takesHostWord);
  }
}

/* Every format the table gives a message has its encoder: even a zero
** value, which each of them can show, goes out. */
TEST_F(Sender, EveryFormatWithAMessageIsSent) {
  for (const FormatInfo& f : kFormatTable) {
    if (f.message == FormatMessage::None) continue;
    SCOPED_TRACE(f.format);
    Reset();
    Frame.resendAll = 1;
    define(f.message == FormatMessage::Qp ? kKindQp : kKindPh, f.format);
    if (f.paired) continuation(1);
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(Epic.outputFill, f.message == FormatMessage::Qp ? 2u : 6u);
  }
}

/* Every QP number a lamp format sends lies within the lamp's span. */
TEST_F(Sender, QpNumbersStayWithinTheLampSpan) {
  for (const FormatInfo& f : kFormatTable) {
    if (f.message != FormatMessage::Qp) continue;
    SCOPED_TRACE(f.format);
    Reset();
    Frame.resendAll = 1;
    tvxtest::Row r = define(kKindQp, f.format, 40);
    int highest = -1;
    for (double v : {0.0, 1.0, 2.0, 3.0, 8000.0, 16383.0}) {
      // The count format is fed only values below its span.
      if (f.format == kFormatQpCount && v >= f.lampSpan) continue;   /* beyond the marker states */
      // Format kFormatQpIsTwo reads a raw integer, so it is given one instead of a double.
      if (f.format == kFormatQpIsTwo) setRaw(r.var.value, static_cast<uint64_t>(v));
      else setValueDouble(r.var.value, v);
      ASSERT_EQ(send(), 1) << v;
      EXPECT_GE(qp(), 40) << v;
      EXPECT_LT(qp(), 40 + f.lampSpan) << v;
      highest = std::max(highest, qp() - 40);
    }
    EXPECT_EQ(highest + 1, f.lampSpan) << "every lamp of the span is reached";
  }
}

/* ---- shared slots, internal and dependency-only records --------------------- */

/* A store sets the bit of every computed value that reads the variable (or
** wakes on it), and no other. */
TEST_F(Sender, SharedSlotsSetTheirChangeBits) {
  struct SlotCase {
    uint16_t token;                        /* the variable stored */
    std::vector<uint16_t> computed;        /* the computed values it wakes */
  };
  const SlotCase cases[] = {
      {348, {863}},
      {73, {863, 866}},
      {2, {866, 863}},
      {40, {873, 874}},
      {112, {872, 873}},
      {46, {873}},
      {154, {867}},
      {290, {877, 878, 879}},
      {296, {875, 878}},
      {305, {877, 878, 879}},
      {303, {876, 879}},
      {74, {}},   /* read only by the barometric pressure, worked out in every read */
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.token);
    Reset();
    Shared.changeBits = 0;
    tvxtest::Row r = define(kKindPh, 4);
    // inputSlot gives 0 for a token without a slot, which would make the rest of the case
    // meaningless.
    int slot = inputSlot(c.token);
    ASSERT_NE(slot, 0);
    r.sharedSlot = static_cast<uint32_t>(slot);
    setValueDouble(r.var.value, 42.5);
    send();
    ChangeBits expected = 0;
    for (uint16_t t : c.computed) {
      const ComputedValue* v = computedValueOf(t);
      ASSERT_NE(v, nullptr);
      expected |= listenBits(static_cast<int>(v - kComputedValues));
    }
    // The popcount check makes sure no two computed values in a case share a bit, so equality
    // below proves each one was woken.
    EXPECT_EQ(std::popcount(expected), static_cast<int>(c.computed.size())) << "a bit for each";
    EXPECT_EQ(Shared.changeBits, expected);
    EXPECT_EQ(Shared.values[slot], 42.5);
  }
}

// Both the head and its continuation store their eight bytes without conversion: a NaN payload and
// an infinity pattern come back bit for bit.
TEST_F(Sender, SharedSlotsTakeTheBytesAsTheyAre) {
  tvxtest::Row flags = define(kKindPh, 14);
  flags.sharedSlot = 27;
  setRaw(flags.var.value, 0x7FF80000000000C7ull);   /* a flag word, not a number */
  tvxtest::Row cont = continuation(1);
  cont.sharedSlot = 24;
  setRaw(cont.var.value, 0xFFF0000000000088ull);
  send();
  uint64_t slot27, slot24;
  std::memcpy(&slot27, &Shared.values[27], 8);
  std::memcpy(&slot24, &Shared.values[24], 8);
  EXPECT_EQ(slot27, 0x7FF80000000000C7ull);
  EXPECT_EQ(slot24, 0xFFF0000000000088ull);
}

// EPIC number -1 queues nothing and returns 0, yet still feeds its slot and takes lastValue and
// hostLastValue.
TEST_F(Sender, InternalRecordFeedsItsSlotOnly) {
  tvxtest::Row r = define(kKindPh, 4, -1);
  r.sharedSlot = 8;
  r.hostValue = 3;
  setValueDouble(r.var.value, 16384.0);
  EXPECT_EQ(send(), 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(Shared.values[8], 16384.0);
  EXPECT_EQ(valueDouble(r.lastValue), 16384.0);
  EXPECT_EQ(r.hostLastValue, 3u);
}

/* ---- conversions ------------------------------------------------------------- */

TEST(SendConversions, TruncToInt32) {
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {
      {1.9, 1},          {-1.9, -1},          {-0.0, 0},
      {5e-324, 0},       {2147483647.9, INT32_MAX}, {-2147483648.9, INT32_MIN},
      {2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN}, {1e300, INT32_MIN},
      {kInf, INT32_MIN}, {-kInf, INT32_MIN}, {kNaN, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(truncToInt32(c.in), c.out) << c.in;
}

// 4294967301.7 has the whole part 2^32 + 5, whose low 32 bits are 5.
TEST(SendConversions, WholeLow32) {
  EXPECT_EQ(wholeLow32(4294967301.7), 5u);
  EXPECT_EQ(wholeLow32(123.9), 123u);
  EXPECT_EQ(wholeLow32(kNaN), 0u);
  EXPECT_EQ(wholeLow32(kInf), 0u);
  EXPECT_EQ(wholeLow32(1e30), 0u);
}

TEST(SendConversions, PackDms) {
  struct Case {
    double degrees;
    uint8_t byte3;
    Bytes out;
  };
  const Case cases[] = {
      {47.5, 0x00, {47, 30, 0, 0}},
      {47.5, 0x80, {47, 30, 0, 0x80}},
      {12.345678, 0x00, {12, 20, 44, 44}},
      {12.345678, 0x80, {12, 20, 44, 0x80 | 44}},
      {1.2345, 0x00, {1, 14, 4, 20}},          /* 19.99999... hundredths round up */
      {0.0, 0x00, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Byte 3 is preset so the test shows its bit 7 survives the packing.
    Bytes b = {0, 0, 0, c.byte3};
    packDms(c.degrees, b.data());
    EXPECT_EQ(b, c.out) << c.degrees;
  }
}

/* ---- log lines ----------------------------------------------------------------- */

class SenderLog : public Sender {
 protected:
  void SetUp() override {
    // The host is started before Reset(1) so its log captures the sends; the lines it writes on
    // start are dropped by skipStartLines.
    host.start();
    Reset(1);
  }
  /* The lines written by the calls since the last look. */
  std::vector<std::string> newLines() {
    std::vector<std::string> all;
    // Stamps are masked so whole lines can be compared as fixed strings.
    for (const std::string& l : host.logLines()) all.push_back(tvxtest::maskStamps(l));
    // std::min keeps the slice start inside the vector if the log has fewer lines than last
    // counted.
    std::vector<std::string> fresh(all.begin() + std::min(seen_, all.size()), all.end());
    seen_ = all.size();
    return fresh;
  }
  void skipStartLines() { newLines(); }

 private:
  size_t seen_ = 0;
};

TEST_F(SenderLog, PhLines) {
  skipStartLines();
  tvxtest::Row com = define(kKindPh, 1, 1);
  com.tokenId = 23;
  setRaw(com.var.value, 0x2345);
  send();
  auto lines = newLines();
  ASSERT_EQ(lines.size(), 1u);
  // Digits appear as three-digit decimals, then the word in decimal, then the same bytes in hex.
  EXPECT_EQ(lines[0].rfind("T PH001 = 045 023, 02345 [Hex 2D 17, 29 09], orig val=", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("[0x0000000000002345] COM_FREQUENCY"), std::string::npos) << lines[0];

  Reset(1);
  skipStartLines();
  tvxtest::Row adf = define(kKindPh, 4, 80);
  adf.tokenId = 292;
  setValueDouble(adf.var.value, 123.5);
  tvxtest::Row aux = continuation(1);
  aux.tokenId = 294;
  setValueDouble(aux.var.value, 2.0);
  send();
  // The head's line shows 123.5 + 2 rounded to 126; each continuation gets an indented line with
  // its own value and token name.
  EXPECT_EQ(newLines(),
            (std::vector<std::string>{
                "T PH080 = 026 001, 00126 [Hex 1A 01, 7E 00], orig val=123.5 "
                "[0x405EE00000000000] FUEL_TANK_LEFT_MAIN_CAPACITY",
                "T                                      orig val=2 [0x4000000000000000] "
                "FUEL_TANK_LEFT_AUX_CAPACITY"}));
}

TEST_F(SenderLog, SourceLabelAndVmcpForms) {
  skipStartLines();
  tvxtest::Row r = define(kKindPh, 23, 16);
  r.tokenId = 109;
  setValueDouble(r.var.value, 1.0);
  // hostMatch on a record without a VMCP name gives the sim1 label.
  r.vmcpName = kNoVmcpName;
  r.hostMatch = 1;
  send();
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "T PH016 = 001 000, 00001 [Hex 01 00, 01 00], sim1 val=1 "
                            "[0x3FF0000000000000] AUTOPILOT_ALTITUDE_LOCK_VAR"}));

  /* A record with a VMCP name is still the simulator's outside that mode. */
  r.vmcpName = 23;
  // Zeroing the reference lets the unchanged bytes go out again, so a second line is written.
  r.lastSentBytes = 0;
  send();
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "T PH016 = 001 000, 00001 [Hex 01 00, 01 00], orig val=1 "
                            "[0x3FF0000000000000] AUTOPILOT_ALTITUDE_LOCK_VAR"}));

  /* Varnel MCP mode: the host word is shown, also with Log off. */
  r.hostMatch = 0;
  // 0xFFFFFFFF is shown as val=-1 and blanks the first digit byte, while the word reads 65535.
  hostWord(r, 0xFFFFFFFF);
  r.vmcpName = 18;
  Cfg.log = 0;
  Cfg.logVmcp = 1;
  send();
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "T PH016 = 255 000, 65535 [Hex FF 00, FF FF], vmcp val=-1 "
                            "[0xffff] VMCP Set ALTITUDE"}));

  Reset(1);
  skipStartLines();
  tvxtest::Row q = define(kKindQp, 104, 18);
  q.tokenId = 103;
  setValueDouble(q.var.value, 1.0);
  send();
  hostWord(q, 0x2A);
  q.vmcpName = 0;
  send();
  EXPECT_EQ(newLines(),
            (std::vector<std::string>{
                "T QP019 sent, orig val=1 [0x3FF0000000000000] AUTOPILOT_ACTIVE",
                "T QP019 sent, vmcp val=42 [0x002A] VMCP CMD L/C/R"}));
}

/* Plain value lines need Log (any non-zero level); the host-word forms
** come with either Log or LogVMCP.  The message goes out either way. */
TEST_F(SenderLog, LinesFollowLogAndLogVmcp) {
  struct Case {
    int32_t kind;
    bool vmcp;
    int32_t log, logVmcp;
    bool logged;
  };
  // Plain lines follow Log at any non-zero level, including negative ones; host-word lines follow
  // either flag. The message is queued in every case.
  const Case cases[] = {
      {kKindPh, false, 1, 0, true},  {kKindPh, false, -3, 0, true}, {kKindPh, false, 0, 1, false},
      {kKindPh, true, 1, 0, true},   {kKindPh, true, 0, 1, true},   {kKindPh, true, 0, 0, false},
      {kKindQp, false, 1, 0, true},  {kKindQp, false, 0, 1, false}, {kKindQp, true, 0, 1, true},
      {kKindQp, true, 1, 0, true},   {kKindQp, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.vmcp ? " vmcp" : " plain") << " Log "
                                    << c.log << " LogVMCP " << c.logVmcp);
    Reset(c.log);
    Cfg.logVmcp = c.logVmcp;
    skipStartLines();
    tvxtest::Row r = define(c.kind, c.kind == kKindQp ? 104 : 23, 20);
    r.tokenId = 103;
    setValueDouble(r.var.value, 1.0);
    if (c.vmcp) hostWord(r, 1);
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(Epic.outputFill, c.kind == kKindQp ? 2u : 6u);
    EXPECT_EQ(newLines().size(), c.logged ? 1u : 0u);
  }
}

// A record with a host offset and a VMCP name but no variable is logged with its host word and
// VMCP name, even outside VMCP mode.
TEST_F(SenderLog, RecordsWithoutVariableAreLoggedAsHostWords) {
  skipStartLines();
  tvxtest::Row r = define(kKindPh, 4, 73);
  r.hostOffset = 0x04F4;
  r.vmcpName = 50;
  r.hostValue = 3;
  setValueDouble(r.var.value, 2.0);
  send();
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "T PH073 = 002 000, 00002 [Hex 02 00, 02 00], vmcp val=3 "
                            "[0x0003] VMCP ND Mode"}));
}

TEST_F(SenderLog, LogOnlyKinds) {
  struct Case {
    int32_t kind;
    int32_t log, logVmcp;
    double value;
    bool logged;
  };
  // Log-only kinds queue nothing and return 1. kKindLog needs Log and kKindLogVmcp needs LogVMCP.
  // kKindLogSmall skips values below 0.01 in size: -0.02 and 0.01 are logged, 0.005 is not.
  const Case cases[] = {
      {kKindLog, 1, 0, 0.0, true},       {kKindLog, 0, 1, 1.0, false},
      {kKindLogVmcp, 0, 1, 0.0, true},   {kKindLogVmcp, 1, 0, 1.0, false},
      {kKindLogSmall, 1, 0, 0.005, false}, {kKindLogSmall, 1, 0, -0.02, true},
      {kKindLogSmall, 1, 0, 0.01, true},
      {kKindLogSmall, 0, 1, 5.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.log * 10 + c.logVmcp);
    Reset(c.log);
    Cfg.logVmcp = c.logVmcp;
    skipStartLines();
    tvxtest::Row r = define(c.kind, 0, 0);
    r.tokenId = 356;
    setValueDouble(r.var.value, c.value);
    EXPECT_EQ(send(), 1);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(newLines().size(), c.logged ? 1u : 0u);
  }

  Reset(1);
  skipStartLines();
  tvxtest::Row r = define(kKindLogSmall, 0, 0);
  r.tokenId = 356;
  setValueDouble(r.var.value, 0.5);
  send();
  // define reuses the same head record; a token id of 0 with a host offset gives the VMCP form of
  // the log-only line.
  tvxtest::Row v = define(kKindLogVmcp, 0, 0);
  v.tokenId = 0;
  v.hostOffset = 0x0500;
  v.vmcpName = 28;
  v.hostValue = 1;
  Cfg.logVmcp = 1;
  send();
  EXPECT_EQ(newLines(),
            (std::vector<std::string>{"T Log only: orig val=0.5 [0x3FE0000000000000] PANEL_STATE_FLAGS",
                                      "T Log only: vmcp val=1 [0x0001] VMCP MCP Running"}));
}

TEST_F(SenderLog, DependencyOnlyRecordsAreEncodedButSilent) {
  for (int32_t kind : {kKindPh, kKindQp, kKindLog, kKindLogVmcp, kKindLogSmall}) {
    SCOPED_TRACE(kind);
    Reset(1);
    Cfg.logVmcp = 1;
    skipStartLines();
    tvxtest::Row r = define(kind, kind == kKindQp ? 104 : kind == kKindPh ? 4 : 0);
    // kGroupDependency is set while the record's own group is inactive: the record is encoded for
    // its slot and lastValue but neither queued nor logged.
    r.groups = kGroupDependency | 0x40000000;   /* its own group is not active */
    r.sharedSlot = 4;
    setValueDouble(r.var.value, 120.0);
    EXPECT_EQ(send(), 1);
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(newLines().empty());
    EXPECT_EQ(Shared.values[4], 120.0);
    EXPECT_EQ(valueDouble(r.lastValue), 120.0);
  }
}

}  // namespace
