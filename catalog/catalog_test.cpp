/*
** catalog_test.cpp: structural checks of the built-in tables, the name
** lookups, the value-byte helpers and the restoring of the working copies.
**
** The structural checks hold for every row, so a row typed in the wrong
** place or with a field from its neighbour breaks at least one of them even
** where the two transcriptions compared in transcription_test.cpp agree.
*/
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "catalog/catalog.h"
#include "tests/testkit.h"

namespace {

using tvx::ValueDef;
using tvx::ValueDefTableOriginal;

constexpr int kEndRow = tvx::kValueDefCount;

// True only for a non-empty string made wholly of uppercase letters, digits and underscores:
// "GROUND_ALTITUDE" passes, while "Airspeed" fails on its first lowercase letter. The empty check
// comes first so that an empty slot is never taken for an identifier.
bool isIdentifier(const char* s) {
  if (*s == 0) return false;
  for (; *s; s++)
    if (!std::isupper(static_cast<unsigned char>(*s)) && !std::isdigit(static_cast<unsigned char>(*s)) &&
        *s != '_')
      return false;
  return true;
}

/* ---- token names ----------------------------------------------------------- */

TEST(TokenNames, AreUniqueIdentifiersWithEmptySlotsOnlyAt0_1_862) {
  // Every name is inserted here; a false second member from insert means the name was already
  // present, which is reported as a duplicate.
  std::set<std::string> seen;
  for (int id = 0; id < tvx::kTokenCount; id++) {
    const char* name = tvx::TokenNameTable[id];
    ASSERT_NE(name, nullptr) << id;
    // Ids 0, 1 and 862 are the only slots allowed to be empty. 862 lies between the last simulator
    // token 861 and the computed tokens from 863.
    if (id == 0 || id == 1 || id == 862) {
      EXPECT_STREQ(name, "") << id;
      continue;
    }
    EXPECT_TRUE(isIdentifier(name)) << id << " " << name;
    EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
  }
  // The array has kTokenCount + 1 entries, and the extra one must be the nullptr terminator.
  EXPECT_EQ(tvx::TokenNameTable[tvx::kTokenCount], nullptr);
  EXPECT_STREQ(tvx::TokenNameTable[2], "GROUND_ALTITUDE");
  EXPECT_STREQ(tvx::TokenNameTable[tvx::kLastSimToken], "HSI_STATION_NAME");
  EXPECT_STREQ(tvx::TokenNameTable[863], "PRESSURE_ALTITUDE");
  EXPECT_STREQ(tvx::TokenNameTable[879], "FUEL_TANK_RIGHTCEN_PERCENT");
}

// Ids at or past kTokenCount (880), and ids with the high bit set, must give "" through the bounds
// check rather than by indexing past the table.
TEST(TokenNames, LookupIsBoundedAndEmptyOutsideTheTable) {
  struct Case {
    uint32_t id;
    const char* name;
  } cases[] = {{61, "AIRSPEED"},
               {875, "FUEL_TANK_LEFT_PERCENT"},
               {0, ""},
               {862, ""},
               {880, ""},
               {0x80000000u, ""},
               {0xFFFFFFFFu, ""}};
  for (const Case& c : cases) EXPECT_STREQ(tvx::tokenName(c.id), c.name) << c.id;
}

/* ---- value definitions ----------------------------------------------------- */

TEST(ValueDefs, KindsStandInTheirRowRangesAndOnlyTheLastRowEndsTheTable) {
  // Kind ranges by row: 0..305 and 836 are output rows (PH, QP or continuation), 306..310 are VMCP
  // log rows, 311..405 are log rows, and the rest up to 909 are small log rows.
  for (int r = 0; r < kEndRow; r++) {
    int32_t kind = ValueDefTableOriginal[r].kind;
    if (r <= 305 || r == 836)
      EXPECT_TRUE(kind == tvx::kKindPh || kind == tvx::kKindQp || kind == tvx::kKindContinuation) << r;
    else if (r <= 310)
      EXPECT_EQ(kind, tvx::kKindLogVmcp) << r;
    else if (r <= 405)
      EXPECT_EQ(kind, tvx::kKindLog) << r;
    else
      EXPECT_EQ(kind, tvx::kKindLogSmall) << r;
  }
  // The end row must be byte-for-byte equal to a value-initialized row, so its kind is kKindEnd
  // and nothing else is set.
  const ValueDef zero{};
  EXPECT_EQ(std::memcmp(&ValueDefTableOriginal[kEndRow], &zero, sizeof zero), 0);
}

TEST(ValueDefs, ContinuationRowsFollowAHeadOfTheSameOutput) {
  int continuations = 0;
  for (int r = 0; r < kEndRow; r++) {
    const ValueDef& row = ValueDefTableOriginal[r];
    if (row.kind != tvx::kKindContinuation) continue;
    continuations++;
    // A continuation in row 0 would have no head, so this stops the test before row r - 1 is read.
    ASSERT_GT(r, 0);
    const ValueDef& above = ValueDefTableOriginal[r - 1];
    EXPECT_TRUE(above.kind == tvx::kKindPh || above.kind == tvx::kKindContinuation) << r;
    EXPECT_EQ(row.epicNumber, above.epicNumber) << r;
    EXPECT_EQ(row.groups, above.groups) << r;
    EXPECT_EQ(row.scanPeriod, above.scanPeriod) << r;
    EXPECT_EQ(row.format, 0) << r;
  }
  // The count pins the number of continuations, so a head typed as a continuation or the reverse
  // also fails.
  EXPECT_EQ(continuations, 6);   /* fuel capacities 19, 20, 23, 24; ADF 71; Zulu 235 */
}

TEST(ValueDefs, FieldsStayWithinTheirMeanings) {
  std::set<uint32_t> sharedSlots;
  for (int r = 0; r < kEndRow; r++) {
    const ValueDef& row = ValueDefTableOriginal[r];
    SCOPED_TRACE("row " + std::to_string(r));
    // Allowed formats depend on kind: PH takes 1..29 except 11, QP takes 11 or 101..108, and every
    // other kind must have 0.
    switch (row.kind) {
      case tvx::kKindPh:
        EXPECT_TRUE(row.format >= 1 && row.format <= 29 && row.format != 11);
        break;
      case tvx::kKindQp:
        EXPECT_TRUE(row.format == 11 || (row.format >= 101 && row.format <= 108));
        break;
      default:
        EXPECT_EQ(row.format, 0);
    }
    EXPECT_TRUE(row.epicNumber >= -1 && row.epicNumber <= 255);
    if (row.epicNumber < 0) EXPECT_EQ(row.kind, tvx::kKindPh);   /* internal rows are read, never sent */
    EXPECT_TRUE(std::set<int32_t>({0, 2, 5, 10, 20, 30}).count(row.scanPeriod));
    // scanCount must lie below the period, or be 0 when the period is 0: a period of 5 allows
    // counts 0..4.
    EXPECT_TRUE(row.scanCount >= 0 && row.scanCount < (row.scanPeriod ? row.scanPeriod : 1));
    EXPECT_TRUE(std::set<int32_t>({0, 99, 999, 3899}).count(row.limit));
    EXPECT_TRUE(std::set<int32_t>({0, -1, -2, -3}).count(row.gate));
    EXPECT_GE(row.divisor, 0.0);

    /* A record with no variable takes its value from a host word. */
    ASSERT_LT(row.var.tokenId, static_cast<uint32_t>(tvx::kTokenCount));
    // Token id 0 means the row reads no variable, so it needs a host word to give its value.
    if (row.var.tokenId == 0)
      EXPECT_NE(row.hostOffset, 0);
    else
      EXPECT_STRNE(tvx::tokenName(row.var.tokenId), "");
    // Without a host word vmcpName must be 0; with one it is either kNoVmcpName or a valid index
    // below kVmcpNameCount (60).
    if (row.hostOffset == 0)
      EXPECT_EQ(row.vmcpName, 0);
    else
      EXPECT_TRUE(row.vmcpName == tvx::kNoVmcpName || row.vmcpName < tvx::kVmcpNameCount);
    if (row.hostOffset == 0)
      EXPECT_TRUE(row.hostMul == 0 && row.hostDiv == 0 && row.hostMask == 0 && row.hostMatch == 0);

    // Slots run from 1 to 43 and each slot may be fed by only one row, as the set insert checks.
    if (row.sharedSlot) {
      EXPECT_LE(row.sharedSlot, 43u);
      EXPECT_TRUE(sharedSlots.insert(row.sharedSlot).second) << "slot " << row.sharedSlot << " twice";
    }
    if (row.substituteOffset)
      EXPECT_TRUE(std::set<uint32_t>({0x0896, 0x0898, 0x092E, 0x0930, 0x09C6, 0x09C8, 0x0A5E, 0x0A60})
                      .count(row.substituteOffset));

    /* Nothing that changes at run time or by configuration is built in. */
    EXPECT_EQ(row.groups & (tvx::kGroupOwnKey | tvx::kGroupDependency), 0u);
    // The value bytes are compared as two 32-bit words rather than as a double, so a stored -0.0,
    // which equals 0.0 as a double, is still caught.
    EXPECT_TRUE(row.var.varPtr == 0 && row.var.varType == 0 && tvx::valueLow32(row.var.value) == 0 &&
                tvx::valueHigh32(row.var.value) == 0 && tvx::valueLow32(row.lastValue) == 0 &&
                tvx::valueHigh32(row.lastValue) == 0 && row.hostValue == 0 && row.hostLastValue == 0 &&
                row.lastSentBytes == 0 && row.scaleRange == 0 && row.scaleMul == 0 && row.scaleDiv == 0);
  }
}

/* Rows that share a PH or QP number are alternatives for different engine
** types: no single group word (ALL aside) together with the default groups
** sends two of them to the same number. */
TEST(ValueDefs, NoGroupWordSendsTwoOutputsToOneNumber) {
  for (int w = 0; tvx::GroupTable[w].word; w++) {
    if (tvx::GroupTable[w].mask == 0xFFFFFFFFu) continue;
    // Bit 0x1 stands for the default groups, and each word's mask is added to it; the ALL word
    // (mask 0xFFFFFFFF) was skipped just above.
    uint32_t active = 0x00000001u | tvx::GroupTable[w].mask;
    std::map<std::pair<int32_t, int32_t>, int> owner;   /* (kind, number) -> row */
    for (int r = 0; r < kEndRow; r++) {
      const ValueDef& row = ValueDefTableOriginal[r];
      // Only PH and QP rows with a non-negative number are sent, so internal rows (-1) cannot
      // collide.
      if ((row.kind != tvx::kKindPh && row.kind != tvx::kKindQp) || row.epicNumber < 0) continue;
      if ((row.groups & active) == 0) continue;
      // emplace fails when the (kind, number) pair is already owned; it then points at the earlier
      // row, which the message names.
      auto [it, fresh] = owner.emplace(std::make_pair(row.kind, row.epicNumber), r);
      EXPECT_TRUE(fresh) << tvx::GroupTable[w].word << ": rows " << it->second << " and " << r
                         << " both send to " << row.epicNumber;
    }
  }
}

// Log rows start at 311. Row 836 is skipped because it is an output row sitting inside the
// small-log range.
TEST(ValueDefs, LogOnlyRowsFollowTheirRules) {
  uint32_t previous = 0;
  for (int r = 311; r < kEndRow; r++) {
    const ValueDef& row = ValueDefTableOriginal[r];
    if (r == 836) continue;
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(row.scanPeriod, 30);
    EXPECT_EQ(row.epicNumber, 0);
    // Rows up to 405 carry group 0x1000000 and later rows carry 0x2000000; the LOG word's mask
    // 0x03000000 covers both.
    EXPECT_EQ(row.groups, r <= 405 ? 0x1000000u : 0x2000000u);
    if (r < 406) continue;
    /* kind 5: ids 356..861 in order, without those that have an output row */
    uint32_t id = row.var.tokenId;
    // Token ids must rise strictly, and 363, 364 and 788 must be absent because they have output
    // rows.
    EXPECT_GT(id, previous);
    EXPECT_TRUE(id != 363 && id != 364 && id != 788);
    // Rows are spread over the 30-read period by token: id 356 gives 1, 384 gives 29, and 385
    // wraps back to 1. Id 539 is the one exception, with 0.
    EXPECT_EQ(row.scanCount, id == 539 ? 0 : static_cast<int32_t>(1 + (id - 356) % 29));
    previous = id;
  }
  EXPECT_EQ(ValueDefTableOriginal[406].var.tokenId, 356u);
  EXPECT_EQ(ValueDefTableOriginal[909].var.tokenId, 861u);
  // Rows 835 and 837 hold tokens 787 and 789 around row 836, whose token 788 is sent to number 98.
  EXPECT_EQ(ValueDefTableOriginal[835].var.tokenId, 787u);
  EXPECT_EQ(ValueDefTableOriginal[837].var.tokenId, 789u);
  EXPECT_EQ(ValueDefTableOriginal[836].var.tokenId, 788u);
  EXPECT_EQ(ValueDefTableOriginal[836].epicNumber, 98);
}

TEST(ValueDefs, RowsTheOtherSubsystemsRelyOn) {
  /* The internal N2 rows: reachable only through the dependency pass. */
  for (int r : {160, 172, 184, 196}) {
    // The internal N2 rows are never sent and belong to no group, so only the dependency pass
    // enables them.
    EXPECT_EQ(ValueDefTableOriginal[r].epicNumber, -1) << r;
    EXPECT_EQ(ValueDefTableOriginal[r].groups, 0u) << r;
  }
  /* Configuration flags are read only in a full resend. */
  for (int r = 0; r <= 17; r++) {
    // Rows 0..17 have scan period 0 and group 0x100 alone.
    EXPECT_EQ(ValueDefTableOriginal[r].scanPeriod, 0) << r;
    EXPECT_EQ(ValueDefTableOriginal[r].groups, 0x100u) << r;
  }
  /* Fuel capacities: two heads with their continuations. */
  for (int r : {18, 19, 20}) EXPECT_EQ(ValueDefTableOriginal[r].epicNumber, 80) << r;
  // Each fuel capacity head shares its number with the two continuations below it.
  for (int r : {22, 23, 24}) EXPECT_EQ(ValueDefTableOriginal[r].epicNumber, 82) << r;
  EXPECT_EQ(ValueDefTableOriginal[18].kind, tvx::kKindPh);
  EXPECT_EQ(ValueDefTableOriginal[22].kind, tvx::kKindPh);
  /* VOR1_CODE feeds shared slot 24. */
  EXPECT_EQ(ValueDefTableOriginal[315].var.tokenId, 46u);
  // Row 315 must hold token 46 and slot 24, the pairing the computed-value tables derive.
  EXPECT_EQ(ValueDefTableOriginal[315].sharedSlot, 24u);
}

/* ---- events, actions, groups, VMCP names ------------------------------------ */

TEST(Events, NamedRowsThenSixtyFourPseudoRowsThenTheEnd) {
  // Maps each event id to the first name seen with it, so that a second row with the same id can
  // be checked.
  std::map<int32_t, std::string> byId;
  std::set<std::string> names;
  char buf[24];
  for (int r = 0; r < tvx::kEventCount; r++) {
    const tvx::EventDef& row = tvx::EventTableOriginal[r];
    ASSERT_NE(row.name, nullptr) << r;
    if (r < tvx::kNamedEventCount) {
      EXPECT_GT(row.eventId, 0x10000) << r;
      EXPECT_TRUE(isIdentifier(row.name)) << r;
    } else {
      // Pseudo rows number from -1 in row 77 down to -64 in row 140.
      EXPECT_EQ(row.eventId, -(r - tvx::kNamedEventCount + 1)) << r;
      EXPECT_STREQ(row.name, "KOVREL_WRITE_nn") << r;
    }
    EXPECT_TRUE(row.axisCode == 0 && row.joystick == 0 && row.axisField == 0 && row.writeSize == 0 &&
                row.writeOffset == 0 && row.writeType == 0)
        << r;
    // Keys go through eventName, so the 64 identical template names expand to distinct keys.
    EXPECT_TRUE(names.insert(tvx::eventName(row, buf)).second) << "key twice: " << buf;
    auto [it, fresh] = byId.emplace(row.eventId, row.name);
    // Only id 0x10344 may appear twice, first as COM_RADIO_SWAP and then as
    // COM_STBY_RADIO_SWITCH_TO.
    if (!fresh) {   /* the only shared event number */
      EXPECT_EQ(row.eventId, 0x10344);
      EXPECT_EQ(it->second, "COM_RADIO_SWAP");
      EXPECT_STREQ(row.name, "COM_STBY_RADIO_SWITCH_TO");
    }
  }
  EXPECT_EQ(tvx::EventTableOriginal[tvx::kEventCount].name, nullptr);
  EXPECT_EQ(tvx::EventTableOriginal[tvx::kEventCount].eventId, 0);
}

TEST(Events, NameWritesThePseudoNumberIntoTheTemplate) {
  // INT32_MIN gives 10 digits after the 13-character prefix, so with the terminator it fills the
  // 24 bytes exactly. A null name with id 0 must give "".
  struct Case {
    int32_t eventId;
    const char* name;
    const char* expected;
  } cases[] = {
      {-1, "KOVREL_WRITE_nn", "KOVREL_WRITE_1"},
      {-9, "KOVREL_WRITE_nn", "KOVREL_WRITE_9"},
      {-10, "KOVREL_WRITE_nn", "KOVREL_WRITE_10"},
      {-64, "KOVREL_WRITE_nn", "KOVREL_WRITE_64"},
      {INT32_MIN, "KOVREL_WRITE_nn", "KOVREL_WRITE_2147483648"},   /* still fits */
      {0x101F7, "ADF_CARD_SET", "ADF_CARD_SET"},
      {0, nullptr, ""},
  };
  for (const Case& c : cases) {
    tvx::EventDef row{};
    row.eventId = c.eventId;
    row.name = c.name;
    char buf[24];
    // The buffer is filled with 'x' so that a missing terminator shows up as a mismatch rather
    // than passing on leftover zeros.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_STREQ(tvx::eventName(row, buf), c.expected) << c.eventId;
  }
  char buf[24];
  // The first and last pseudo rows expand to numbers 1 and 64.
  EXPECT_STREQ(tvx::eventName(tvx::EventTableOriginal[77], buf), "KOVREL_WRITE_1");
  EXPECT_STREQ(tvx::eventName(tvx::EventTableOriginal[140], buf), "KOVREL_WRITE_64");
}

TEST(ButtonActions, UniqueNamesAndAxisRowsStartWithNoValue) {
  std::set<std::string> names;
  for (int r = 0; r < tvx::kButtonActionCount; r++) {
    const tvx::ButtonDef& row = tvx::ButtonActionTableOriginal[r];
    ASSERT_NE(row.name, nullptr) << r;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(row.assignment, 0) << r;
    // Rows 148..152 are the axis rows: their code is negative, they start with lastAxisValue -1,
    // and their param counts 0..4.
    bool axis = r >= 148;
    EXPECT_EQ(row.code < 0, axis) << r;
    EXPECT_EQ(row.lastAxisValue, axis ? -1 : 0) << r;
    if (axis) EXPECT_EQ(row.param, r - 148);
  }
  EXPECT_EQ(tvx::ButtonActionTableOriginal[tvx::kButtonActionCount].name, nullptr);
}

TEST(GroupWords, WordsMasksAndEnd) {
  std::map<std::string, uint32_t> mask;
  for (int r = 0; r < tvx::kGroupWordCount; r++) {
    ASSERT_NE(tvx::GroupTable[r].word, nullptr) << r;
    mask[tvx::GroupTable[r].word] = tvx::GroupTable[r].mask;
  }
  EXPECT_EQ(tvx::GroupTable[tvx::kGroupWordCount].word, nullptr);
  // The map has one entry per distinct word, so an equal size shows that no word appears twice.
  EXPECT_EQ(mask.size(), static_cast<size_t>(tvx::kGroupWordCount));
  EXPECT_STREQ(tvx::GroupTable[0].word, "NONE");
  EXPECT_STREQ(tvx::GroupTable[1].word, "ALL");
  // CFG and CPX are aliases that must carry the same masks as CONFIG and CPEXTRA.
  EXPECT_EQ(mask["CFG"], mask["CONFIG"]);
  EXPECT_EQ(mask["CPX"], mask["CPEXTRA"]);
  EXPECT_EQ(mask["LOG"], 0x03000000u);
}

TEST(VmcpNames, IndexedLookupIsBounded) {
  struct Case {
    uint16_t index;
    const char* name;
  } cases[] = {{0, "VMCP CMD L/C/R"}, {13, "spare"},       {59, "VMCP EngWarning34"},
               {60, ""},               {tvx::kNoVmcpName, ""}, {0xFFFF, ""}};
  for (const Case& c : cases) EXPECT_STREQ(tvx::vmcpNameText(c.index), c.name) << c.index;
}

/* ---- value bytes ----------------------------------------------------------- */

TEST(ValueBytes, DoubleAndLittleEndianWords) {
  uint8_t v[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
  // The bytes are read little-endian: bytes 0..3 give 0x12345678 and bytes 4..7 give 0x9ABCDEF0.
  EXPECT_EQ(tvx::valueLow32(v), 0x12345678u);
  EXPECT_EQ(tvx::valueHigh32(v), 0x9ABCDEF0u);
  tvx::setValueDouble(v, 1.0);
  EXPECT_EQ(tvx::valueLow32(v), 0u);
  // As an IEEE-754 double stored little-endian, 1.0 has a zero low word and 0x3FF00000 as its high
  // word.
  EXPECT_EQ(tvx::valueHigh32(v), 0x3FF00000u);
  EXPECT_EQ(tvx::valueDouble(v), 1.0);
  /* The block's value sits at offset 12: an odd address for a double. */
  tvx::ValueDef row{};
  // This round trip goes through the packed block, where the value sits at offset 12.
  tvx::setValueDouble(row.var.value, -123.25);
  EXPECT_EQ(tvx::valueDouble(row.var.value), -123.25);
}

/* ---- working copies -------------------------------------------------------- */

bool workingCopiesMatchOriginals() {
  // Compares each whole array byte for byte, end rows included.
  return std::memcmp(tvx::ValueDefTable, ValueDefTableOriginal, sizeof tvx::ValueDefTable) == 0 &&
         std::memcmp(tvx::EventTable, tvx::EventTableOriginal, sizeof tvx::EventTable) == 0 &&
         std::memcmp(tvx::ButtonActionTable, tvx::ButtonActionTableOriginal,
                     sizeof tvx::ButtonActionTable) == 0;
}

/* Before any reset has run: the copies are filled when the module loads. */
TEST(WorkingCopies, MatchTheirOriginalsAtLoad) { EXPECT_TRUE(workingCopiesMatchOriginals()); }

TEST(WorkingCopies, ResetRestoresChangedRows) {
  tvxtest::TestHost host;
  auto same = workingCopiesMatchOriginals;
  ASSERT_TRUE(same());

  // The changes touch all three working tables and include row 909's kind: a kind of 0 turns that
  // row into a second end row.
  tvx::ValueDefTable[35].groups = 0x80000000u;   /* AIRSPEED switched by its key */
  tvx::ValueDefTable[35].scaleRange = 100;
  tvx::ValueDefTable[35].scanCount = 7;
  tvx::setValueDouble(tvx::ValueDefTable[35].lastValue, 250.0);
  tvx::ValueDefTable[909].kind = 0;
  tvx::EventTable[77].axisCode = 5;
  tvx::EventTable[77].writeOffset = 0x0D0C;
  tvx::ButtonActionTable[150].assignment = 0x102;
  tvx::ButtonActionTable[150].lastAxisValue = 4000;
  ASSERT_FALSE(same());

  tvx::catalogResetState();
  EXPECT_TRUE(same());
  // Row 35 gets back its built-in groups value 0x4, and axis row 150 gets back its starting value
  // -1.
  EXPECT_EQ(tvx::ValueDefTable[35].groups, 0x4u);
  EXPECT_EQ(tvx::ButtonActionTable[150].lastAxisValue, -1);
}

}  // namespace
