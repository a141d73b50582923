/*
** rounding_test.cpp: the digits of values that sit on a rounding boundary.
**
** A display value is scaled (factor, divisor) and rounded half away from
** zero, a latitude is cut into degrees, minutes, seconds and hundredths.
** Near a .5 step the result depends on every intermediate being rounded to
** a double: kept in 80-bit x87 registers instead, 0.015 * 100 stays below
** 1.5 and rounds to 1, not 2.  Every build must show the same digits as the
** 64-bit one, so these cases hold the digits that double arithmetic gives;
** they are run by the i386 build too (scripts/test-i386.sh).
*/
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "catalog/catalog.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "output/send.h"
#include "tests/testkit.h"

using namespace tvx;

namespace {

using Bytes = std::array<uint8_t, 4>;

class Rounding : public ::testing::Test {
 protected:
  static constexpr int kHead = 600;
  tvxtest::TestHost host;

  void SetUp() override {
    Frame.resendAll = 0;
    Cfg.log = 0;
    Cfg.logVmcp = 0;
    Frame.vmcpMode = 0;
    Cfg.activeGroups = kActiveGroupsReset;
  }

  /* One PH definition of one record at kHead, sent on an empty buffer. */
  Bytes encode(int32_t format, double value, double factor, double divisor) {
    for (int k = 0; k < 2; k++) {
      ValueDefTable[kHead + k] = ValueDef{};
      ValueDefTable[kHead + k].kind = kKindLog;    /* neither end nor continuation */
    }
    ValueDef& r = ValueDefTable[kHead];
    r.kind = kKindPh;
    r.format = static_cast<ValueFormat>(format);
    r.epicNumber = 7;
    r.groups = 0x1;
    r.factor = factor;
    r.divisor = divisor;
    r.lastSentBytes = 0x12345678;    /* nothing the cases give */
    setValueDouble(r.var.value, value);
    Epic.outputFill = 0;
    EXPECT_EQ(sendValue(kHead, r.kind), 1);
    EXPECT_EQ(Epic.outputFill, 6u);
    return {Epic.output[2], Epic.output[3], Epic.output[4], Epic.output[5]};
  }
};

struct Case {
  const char* what;
  int32_t format;
  double value;
  double factor, divisor;
  Bytes data;
};

/* Bytes 0 and 1 are the digit pairs, 2 and 3 the 16-bit word. */
const Case kCommonCases[] = {
    /* The double below 0.5, plus 0.5, is 1 - 2^-54: a tie that rounds to
    ** 1.0 in double and stays below 1 in a wider register. */
    {"largest double below 0.5", 23, std::nextafter(0.5, 0.0), 0, 0, {1, 0, 1, 0}},
    {"and below -0.5", 23, -std::nextafter(0.5, 0.0), 0, 0, {0xFF, 0, 0xFF, 0xFF}},
    {"0.015 times 100 is 1.5", 23, 0.015, 100, 0, {2, 0, 2, 0}},
    {"-0.015 times 100 is -1.5", 23, -0.015, 100, 0, {0xFE, 0, 0xFE, 0xFF}},
    {"0.145 times 1000 over 10 is 14.5", 4, 0.145, 1000, 10, {15, 0, 15, 0}},
    {"0.105 times 100 over 7 is 1.5", 4, 0.105, 100, 7, {2, 0, 2, 0}},
    {"0.009 times 1000 over 3.6 is 2.5", 4, 0.009, 1000, 3.6, {3, 0, 3, 0}},
    {"0.072 times 1000 over 16 is 4.5", 4, 0.072, 1000, 16, {5, 0, 5, 0}},
    {"6553.45 times 10 is the top of the word", 4, 6553.45, 10, 0, {35, 99, 0xFF, 0xFF}},
    {"655.285 times 100", 4, 655.285, 100, 0, {29, 99, 0xF9, 0xFF}},
    {"65.5325 times 1000", 4, 65.5325, 1000, 0, {33, 99, 0xFD, 0xFF}},
};

TEST_F(Rounding, CommonConversionAtHalfSteps) {
  for (const Case& c : kCommonCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(encode(c.format, c.value, c.factor, c.divisor), c.data);
  }
}

/* Latitude in the host's units, 10001750 to 90 degrees: degrees, minutes,
** seconds, hundredths (bit 7 of the last byte is the south sign). */
const Case kLatitudeCases[] = {
    {"1 48 0 on the minute", 8, 200035.0, 0, 0, {1, 48, 0, 0}},
    {"3 36 0 on the minute", 8, 400070.0, 0, 0, {3, 36, 0, 0}},
    {"2 31 12 on the second", 8, 280049.0, 0, 0, {2, 31, 12, 0}},
    {"south 5 2 24", 8, -560098.0, 0, 0, {5, 2, 24, 0x80}},
};

TEST_F(Rounding, LatitudeOnMinutesAndSeconds) {
  for (const Case& c : kLatitudeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(encode(c.format, c.value, c.factor, c.divisor), c.data);
  }
}

}  // namespace
