/*
** host_test.cpp: binding the host functions, and reading the host block,
** its data areas and the panel function table safely.
*/
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "host/host.h"
#include "host/layout.h"
#include "platform/os.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

/* ---- binding ----------------------------------------------------------- */

std::vector<std::string> Asked;
// The test host's own module lookup, kept so that secondEditionOnly can forward to it after the
// lookup in the method table is replaced.
tvx::OsLibrary (*HostFind)(const char*) = nullptr;
void* (*HostSymbol)(tvx::OsLibrary, const char*) = nullptr;

/* Only the second host edition is loaded (it offers what the test host's
** first edition offers). */
tvx::OsLibrary secondEditionOnly(const char* name) {
  // Every name asked is recorded, so the test can check that the first edition is tried before the
  // second.
  Asked.push_back(name);
  // Only the second edition's name finds a module, and it is the test host's module found under
  // the first name. A lookup of the first name returns null and forces bindHostFunctions onto its
  // fallback.
  if (std::strcmp(name, TVX_HOST_MODULE_2) == 0) return HostFind(TVX_HOST_MODULE_1);
  return nullptr;
}

void* withoutButtonCheck(tvx::OsLibrary lib, const char* name) {
  // bindSymbol stores whatever the lookup returns, so hiding this one name leaves only buttonCheck
  // null.
  if (std::strcmp(name, "ExButtonCheck") == 0) return nullptr;
  return HostSymbol(lib, name);
}

bool allBound() {
  return tvx::Host.sendEvent && tvx::Host.readStateData && tvx::Host.writeStateData &&
         tvx::Host.buttonCheck;
}

TEST(HostBinding, FirstEditionBindsAllFour) {
  TestHost h;
  h.start();
  ASSERT_TRUE(allBound());
  tvx::Host.sendEvent(65, 7, 0);
  uint8_t data[2] = {0x34, 0x12};
  // The write goes through to the test host's offset area. With the low byte first, offset 0x0330
  // receives 0x34.
  tvx::Host.writeStateData(0x0330, 2, data);
  uint32_t words[16] = {};
  uint8_t mask[16] = {0xFF};
  h.buttons[0] = 5;
  EXPECT_EQ(tvx::Host.buttonCheck(words, mask), 1);
  EXPECT_EQ(words[0], 5u);
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0], std::make_pair(65, 7));
  EXPECT_EQ(h.offsets[0x0330], 0x34);
}

TEST(HostBinding, SecondEditionIsTheFallback) {
  TestHost h;
  Asked.clear();
  HostFind = h.methods.findLoadedModule;
  // The replacement is installed with osInstall before binding, because bindHostFunctions reaches
  // the lookup through os().
  h.methods.findLoadedModule = secondEditionOnly;
  tvx::osInstall(&h.methods);
  tvx::bindHostFunctions();
  // Two names are asked, the first edition and then the second, since the first lookup returned
  // null.
  EXPECT_EQ(Asked, (std::vector<std::string>{TVX_HOST_MODULE_1, TVX_HOST_MODULE_2}));
  EXPECT_TRUE(allBound());
}

TEST(HostBinding, MissingNameStaysUnbound) {
  TestHost h;
  HostSymbol = h.methods.librarySymbol;
  h.methods.librarySymbol = withoutButtonCheck;
  tvx::osInstall(&h.methods);
  tvx::bindHostFunctions();
  EXPECT_TRUE(tvx::Host.sendEvent && tvx::Host.readStateData && tvx::Host.writeStateData);
  EXPECT_EQ(tvx::Host.buttonCheck, nullptr);
}

/* Without a host module nothing is bound; what an earlier start bound is
** kept. */
TEST(HostBinding, NoHostModuleKeepsThePointers) {
  TestHost h;
  h.hostPresent = false;
  // With no host module both lookups fail and bindHostFunctions returns before touching the
  // pointers, which are still null at this point.
  tvx::bindHostFunctions();
  EXPECT_EQ(tvx::Host.sendEvent, nullptr);
  EXPECT_EQ(tvx::Host.buttonCheck, nullptr);
  h.hostPresent = true;
  tvx::bindHostFunctions();
  tvx::ExSendEventFn bound = tvx::Host.sendEvent;
  h.hostPresent = false;
  // The early return keeps what the bind at 612 stored, so the pointer compares equal to the one
  // saved before.
  tvx::bindHostFunctions();
  EXPECT_EQ(tvx::Host.sendEvent, bound);
  EXPECT_TRUE(allBound());
}

/* ---- host data --------------------------------------------------------- */

TEST(HostData, LittleEndianReadsWithinTheAreas) {
  TestHost h;
  tvx::setHostBlock(h.block);
  h.setPrimaryWord(0x0570, 0x1234);
  h.setPrimaryWord(0x0572, 0xABCD);
  h.setOffsetWord(tvx::kOffsetCycleGate, 0x0201);
  // The last byte of each area is set so that reads straddling the end show a non-zero low part
  // and zero beyond.
  h.primary[0xFFFF] = 0x5A;
  h.offsets[0xFFFF] = 0xA5;
  EXPECT_EQ(tvx::hostPrimary(), h.primary.data());
  EXPECT_EQ(tvx::hostOffsets(), h.offsets.data());
  EXPECT_EQ(tvx::primaryWord(0x0570), 0x1234);
  EXPECT_EQ(tvx::primaryDword(0x0570), 0xABCD1234u);
  EXPECT_EQ(tvx::offsetWord(tvx::kOffsetCycleGate), 0x0201);
  // This is the high byte of the little-endian word at 0x3364, so it reads 0x02.
  EXPECT_EQ(tvx::offsetByte(0x3365), 0x02);
  /* Bytes past the end of an area read 0. */
  EXPECT_EQ(tvx::primaryWord(0xFFFF), 0x005A);
  // Byte 0xFFFE is 0 and byte 0xFFFF is 0x5A, shifted by 8 to give 0x5A00. At 0x10000 areaRead
  // breaks out of its loop, so the upper bytes stay 0.
  EXPECT_EQ(tvx::primaryDword(0xFFFE), 0x00005A00u);
  EXPECT_EQ(tvx::offsetWord(0xFFFF), 0x00A5);
  EXPECT_EQ(tvx::offsetByte(0x10000), 0);
  // Here the first byte's offset already is at least kAreaSize, so nothing is read.
  EXPECT_EQ(tvx::primaryDword(0xFFFFFFFFu), 0u);
}

/* A missing block, or a block whose slots are null, reads as zeros and an
** empty title, and calls no panel function. */
TEST(HostData, MissingBlockOrSlotsAreHarmless) {
  TestHost h;
  // Eight null slots reach slot 6, so blockSlot finds a block, but the primary, offset and panel
  // slots it reads are all null.
  void* emptyBlock[8] = {};
  for (void* block : {static_cast<void*>(nullptr), static_cast<void*>(emptyBlock)}) {
    tvx::setHostBlock(block);
    EXPECT_EQ(tvx::hostPrimary(), nullptr);
    EXPECT_EQ(tvx::hostOffsets(), nullptr);
    EXPECT_EQ(tvx::primaryWord(0x0570), 0);
    EXPECT_EQ(tvx::primaryDword(0x0570), 0u);
    EXPECT_EQ(tvx::offsetWord(tvx::kOffsetCycleGate), 0);
    EXPECT_EQ(tvx::offsetByte(0x051C), 0);
    char title[256];
    // The buffer is filled first so that a copy that fails to write its NUL would not compare
    // equal to the empty string.
    std::memset(title, 'x', sizeof title);
    tvx::copyAircraftTitle(title);
    EXPECT_STREQ(title, "");
    tvx::VarBlock var = {12, 0, 0, {}};
    tvx::panelRegister(&var);
    tvx::panelRefresh(&var);
  }
  EXPECT_TRUE(h.registered.empty());
}

TEST(HostData, TitleIsCutAt255) {
  struct Case {
    size_t hostLength;   /* characters before the host's first NUL */
    size_t copied;
  };
  // Titles of 256 and 1000 characters stop at the n < 255 bound of the copy loop.
  const Case cases[] = {{0, 0}, {11, 11}, {255, 255}, {256, 255}, {1000, 255}};
  for (const Case& c : cases) {
    TestHost h;
    tvx::setHostBlock(h.block);
    h.setTitle(std::string(c.hostLength, 'T'));
    char title[256];
    std::memset(title, 'x', sizeof title);
    tvx::copyAircraftTitle(title);
    EXPECT_EQ(std::string(title), std::string(c.copied, 'T')) << c.hostLength;
  }
}

TEST(HostData, PanelEntriesAreCalledWhenPresent) {
  TestHost h;
  tvx::setHostBlock(h.block);
  h.setSim(73, 1234.5);
  tvx::VarBlock var = {73, 0, 0, {}};
  tvx::panelRegister(&var);
  tvx::panelRefresh(&var);
  EXPECT_EQ(h.registered, (std::vector<uint32_t>{73}));
  double value;
  std::memcpy(&value, var.value, 8);
  EXPECT_EQ(value, 1234.5);

  // With both entries null, panelEntry returns null, so neither call reaches the host and the
  // eight value bytes keep their contents.
  h.panel[tvx::kPanelSlotRegister] = nullptr;
  h.panel[tvx::kPanelSlotRefresh] = nullptr;
  tvx::VarBlock other = {74, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  tvx::panelRegister(&other);
  tvx::panelRefresh(&other);
  EXPECT_EQ(h.registered.size(), 1u);
  EXPECT_EQ(other.value[7], 8);
}

}  // namespace
