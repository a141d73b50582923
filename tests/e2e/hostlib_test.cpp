/*
** hostlib_test.cpp: the emulated host's libraries, KOVREL4 and WINMM, met
** the way the module meets them: through the host block, the panel function
** table, the four host functions and joyGetPosEx.
*/
#include <gtest/gtest.h>

#include <cstring>

#include "emu/host/kovrel.h"
#include "emu/host/winmm.h"

// Declared with C linkage so the test calls the emulated KOVREL4 host functions by their plain
// symbol names, the way the module does.
extern "C" int32_t ExSendEvent(int32_t eventId, int32_t value, int32_t zero);
extern "C" int32_t ExReadStateData(uint32_t offset, int32_t size, void* buffer);
extern "C" int32_t ExWriteStateData(uint32_t offset, int32_t size, void* data);
extern "C" int32_t ExButtonCheck(uint32_t* words16, uint8_t* mask16);

// Mirrors the structure joyGetPosEx fills: a size, flags, nine position words indexed by the
// WINMM_FIELD_* values, then two reserved words.
struct JoyInfoEx {
  uint32_t dwSize, dwFlags, pos[9], reserved[2];
};
extern "C" uint32_t joyGetPosEx(uint32_t joystick, JoyInfoEx* info);

namespace {

/* The 20-byte variable block the module hands to the panel functions. */
struct VarBlock {
  // Only two parts are read here: the token word at byte 0 and the 8-byte value at byte 12; bytes
  // 4 to 11 are never checked.
  uint8_t bytes[20];
  // memcpy sidesteps alignment and aliasing, so the token lands in host byte order.
  void setToken(uint32_t t) { std::memcpy(bytes, &t, 4); }
  uint32_t word(int at) const {
    uint32_t v;
    std::memcpy(&v, bytes + at, 4);
    return v;
  }
  // For a byte variable this holds its 8 bytes; for a text variable it holds the address of the
  // text.
  const uint8_t* value() const { return bytes + 12; }
};

using PanelFn = void (*)(void*);

class HostLibraries : public ::testing::Test {
 protected:
  // Both libraries keep global variables, records, counts and results, so each test resets them to
  // start from a known empty state.
  void SetUp() override {
    KovrelReset();
    WinmmReset();
  }
  // The host block is an array of pointers: slot 0 is the primary area, slot 1 the offset area,
  // and kBlockSlotPanelTable holds the panel function table.
  static void** block() { return static_cast<void**>(KovrelHostBlock()); }
  // Reads the panel table through the host block on every call and casts the chosen entry; an
  // unfilled slot comes back as nullptr.
  static PanelFn panel(int slot) {
    return reinterpret_cast<PanelFn>(static_cast<void**>(block()[tvx::kBlockSlotPanelTable])[slot]);
  }
};

TEST_F(HostLibraries, BlockPointsAtTheAreasAndThePanelTable) {
  EXPECT_EQ(block()[0], KovrelPrimary());
  EXPECT_EQ(block()[1], KovrelOffsets());
  // ASSERT rather than EXPECT, so the test stops when slot 6 is empty.
  ASSERT_NE(block()[6], nullptr);
  EXPECT_NE(panel(38), nullptr);
  EXPECT_NE(panel(40), nullptr);
  // Among the slots checked, only 38 and 40 hold functions; their neighbours and both ends are
  // empty.
  for (int slot : {0, 37, 39, 41, 47}) EXPECT_EQ(panel(slot), nullptr) << slot;
}

TEST_F(HostLibraries, RefreshFillsTheValueOfKnownTokensAndZerosOthers) {
  // 0x2345 stored little-endian in the first two bytes, with the rest zero.
  const uint8_t com[8] = {0x45, 0x23, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(KovrelSetVariable(23, com));
  // KOVREL_VARIABLES is the first token out of range, so setting it is refused.
  EXPECT_FALSE(KovrelSetVariable(KOVREL_VARIABLES, com));
  ASSERT_TRUE(KovrelSetVariableText(19, "ADF"));

  struct Case { uint32_t token; const uint8_t* expect; };
  const uint8_t zeros[8] = {};
  // The four cases are a set token, an unset one, the first out-of-range token and the largest
  // word; every token but the set one must read back as zeros.
  for (const Case& c : {Case{23, com}, Case{24, zeros}, Case{KOVREL_VARIABLES, zeros},
                        Case{0xFFFFFFFF, zeros}}) {
    VarBlock b;
    // The 0xAA fill shows that the zeros in the value were written by the refresh and were not
    // already there.
    std::memset(b.bytes, 0xAA, sizeof b.bytes);
    b.setToken(c.token);
    panel(tvx::kPanelSlotRefresh)(&b);
    EXPECT_EQ(std::memcmp(b.value(), c.expect, 8), 0) << c.token;
    // The refresh writes only the value, so the token word must survive.
    EXPECT_EQ(b.word(0), c.token);
  }

  VarBlock text;
  text.setToken(19);
  panel(tvx::kPanelSlotRefresh)(&text);
  uintptr_t address = 0;
  // The address is copied at the pointer size of the process running the test.
  std::memcpy(&address, text.value(), sizeof address);
  EXPECT_STREQ(reinterpret_cast<const char*>(address), "ADF");
  /* A host for a module of another pointer size hands the text over itself. */
  EXPECT_STREQ(KovrelVariableText(19), "ADF");
  // Only token 19 holds text; a byte variable, an unset token and an out-of-range token all give
  // nullptr.
  for (uint32_t token : {23u, 24u, static_cast<uint32_t>(KOVREL_VARIABLES)}) {
    EXPECT_EQ(KovrelVariableText(token), nullptr) << token;
  }
}

TEST_F(HostLibraries, RegistrationRecordsTokensInCallOrder) {
  // Token 73 is repeated to show that duplicates are kept, each one in call order.
  for (uint32_t t : {73u, 23u, 73u}) {
    VarBlock b{};
    b.setToken(t);
    panel(tvx::kPanelSlotRegister)(&b);
  }
  ASSERT_EQ(KovrelRegisteredCount(), 3);
  EXPECT_EQ(KovrelRegisteredAt(0), 73u);
  EXPECT_EQ(KovrelRegisteredAt(1), 23u);
  EXPECT_EQ(KovrelRegisteredAt(2), 73u);
  // An index at or past the count reads as 0.
  EXPECT_EQ(KovrelRegisteredAt(3), 0u);
}

TEST_F(HostLibraries, StateDataStaysInsideTheOffsetArea) {
  uint8_t* area = KovrelOffsets();
  area[0xFFFE] = 0x11;
  area[0xFFFF] = 0x22;
  uint8_t buf[4];
  std::memset(buf, 0xAA, sizeof buf);
  // Four bytes from 0xFFFE: two come from the area, and the two past its end read as 0. The call
  // still returns 1.
  EXPECT_EQ(ExReadStateData(0xFFFE, 4, buf), 1);
  EXPECT_EQ(buf[0], 0x11);
  EXPECT_EQ(buf[1], 0x22);
  EXPECT_EQ(buf[2], 0);  /* past the end reads as 0 */
  EXPECT_EQ(buf[3], 0);
  // A read that starts past the area still succeeds and only zeros the buffer.
  EXPECT_EQ(ExReadStateData(0x10000, 2, buf), 1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(ExReadStateData(0, 0, buf), 0);
  EXPECT_EQ(ExReadStateData(0, 4, nullptr), 0);

  uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(ExWriteStateData(0x0D0C, 4, data), 1);
  EXPECT_EQ(std::memcmp(area + 0x0D0C, data, 4), 0);
  // Of the four bytes, only the one at 0xFFFF is stored; the rest fall past the area and are
  // dropped.
  EXPECT_EQ(ExWriteStateData(0xFFFF, 4, data), 1);
  EXPECT_EQ(area[0xFFFF], 1);
  // A negative size or a null data pointer returns 0 and writes nothing, so the byte at 0x100
  // stays at its reset value of 0.
  EXPECT_EQ(ExWriteStateData(0x100, -1, data), 0);
  EXPECT_EQ(ExWriteStateData(0x100, 4, nullptr), 0);
  EXPECT_EQ(area[0x100], 0);
}

TEST_F(HostLibraries, EventsAndWritesAreRecordedInOrderWithTheirStamp) {
  // Each record takes the stamp in force when its call is made, so changing the stamp between the
  // two calls tells the two records apart.
  KovrelSetStamp(7, KOVREL_PHASE_CYCLE);
  uint8_t data[20];
  for (int i = 0; i < 20; i++) data[i] = static_cast<uint8_t>(i);
  ExSendEvent(0x100A2, 16384, 0);
  KovrelSetStamp(8, KOVREL_PHASE_STOP);
  // All 20 bytes are written, while the record keeps only KOVREL_RECORD_BYTES of them for
  // comparison.
  ExWriteStateData(0x3BC0, 20, data);

  ASSERT_EQ(KovrelRecordCount(), 2);
  KovrelRecord r;
  ASSERT_TRUE(KovrelRecordAt(0, &r));
  EXPECT_EQ(r.kind, KOVREL_RECORD_EVENT);
  EXPECT_EQ(r.cycle, 7);
  EXPECT_EQ(r.phase, KOVREL_PHASE_CYCLE);
  EXPECT_EQ(r.a, 0x100A2);
  EXPECT_EQ(r.b, 16384);
  ASSERT_TRUE(KovrelRecordAt(1, &r));
  EXPECT_EQ(r.kind, KOVREL_RECORD_WRITE);
  EXPECT_EQ(r.cycle, 8);
  EXPECT_EQ(r.phase, KOVREL_PHASE_STOP);
  EXPECT_EQ(r.a, 0x3BC0);
  EXPECT_EQ(r.b, 20);
  EXPECT_EQ(std::memcmp(r.bytes, data, KOVREL_RECORD_BYTES), 0);
  // An index equal to the count is refused.
  EXPECT_FALSE(KovrelRecordAt(2, &r));

  KovrelCounts k;
  KovrelGetCounts(&k);
  EXPECT_EQ(k.sendEvent, 1);
  EXPECT_EQ(k.writeStateData, 1);
}

TEST_F(HostLibraries, ButtonCheckFillsMaskedJoysticksWhenItSucceeds) {
  KovrelSetButtons(0, 0x21);
  KovrelSetButtons(2, 0x80000000u);
  uint32_t words[16] = {};
  words[2] = 5;
  uint8_t mask[16] = {};
  // Only joystick 0 is asked for, so joystick 2's button word is set but not copied out.
  mask[0] = 0xFF;
  EXPECT_EQ(ExButtonCheck(words, mask), 1);
  EXPECT_EQ(words[0], 0x21u);
  EXPECT_EQ(words[2], 5u);  /* not asked for: keeps the previous word */

  // Forcing the result to 0 makes the call fail and leave every word as it was, even though
  // joystick 0's buttons have changed.
  KovrelSetButtonCheckResult(0);
  KovrelSetButtons(0, 0);
  EXPECT_EQ(ExButtonCheck(words, mask), 0);
  EXPECT_EQ(words[0], 0x21u);
}

TEST_F(HostLibraries, JoysticksFailUntilSetUp) {
  JoyInfoEx info{};
  // Before any setup every joystick reports not connected, including 16 and 0xFFFFFFFF, which are
  // out of range.
  for (uint32_t j : {0u, 15u, 16u, 0xFFFFFFFFu}) {
    EXPECT_EQ(joyGetPosEx(j, &info), static_cast<uint32_t>(WINMM_NOT_CONNECTED)) << j;
  }
  WinmmSetField(3, WINMM_FIELD_POV, 4500);
  WinmmSetField(3, WINMM_FIELD_R, 7);
  WinmmSetResult(3, 0);
  std::memset(&info, 0xAA, sizeof info);
  EXPECT_EQ(joyGetPosEx(3, &info), 0u);
  EXPECT_EQ(info.pos[WINMM_FIELD_POV], 4500u);
  EXPECT_EQ(info.pos[WINMM_FIELD_R], 7u);
  // Fields never set come back as 0 over the 0xAA fill, so success writes the whole structure.
  EXPECT_EQ(info.pos[WINMM_FIELD_X], 0u);
  // A null structure is refused even for a joystick that is set up.
  EXPECT_EQ(joyGetPosEx(3, nullptr), static_cast<uint32_t>(WINMM_NOT_CONNECTED));

  WinmmSetResult(3, 6);  /* a passing error leaves the structure alone */
  std::memset(&info, 0xAA, sizeof info);
  EXPECT_EQ(joyGetPosEx(3, &info), 6u);
  EXPECT_EQ(info.pos[WINMM_FIELD_POV], 0xAAAAAAAAu);
  // Joystick 3 was called three times, including the null-structure call. Count 2 at index 16
  // covers the calls for 16 and 0xFFFFFFFF, so every out-of-range joystick is counted under 16.
  EXPECT_EQ(WinmmCallCount(3), 3);
  EXPECT_EQ(WinmmCallCount(16), 2);
}

}  // namespace
