/*
** boundaries_test.cpp: every fixed buffer the module fills from outside,
** at its exact limit and one past it, through the module's entry points.
**
**   - the log and configuration paths (256 bytes): a name whose ".log" path
**     is 255 characters is used, one of 256 is not, and no cut name is;
**   - the aircraft title (256 bytes): 255 characters are kept, the 256th
**     and anything up to a missing NUL are not, and only the kept ones
**     decide whether the aircraft changed;
**   - configuration values (255 bytes): 254 characters are seen;
**   - the section-name list (31999 bytes): the last name that fits is
**     considered, one a byte longer is not;
**   - the library fallback path (260 bytes): a folder that leaves room for
**     the library's name is searched, one a character longer is not.
**
** The longest lines these inputs put into the log (the title, the
** configuration path, a 254-character value) come out whole: no input can
** make a line reach the 512-byte line buffer, whose own cut is tested with
** the log.
*/
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "frame/module.h"
#include "tests/faults/faultkit.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

bool hasLine(const TestHost& h, const std::string& line) {
  for (const std::string& l : h.logLines()) {
    if (l == line) return true;
  }
  return false;
}

/* The module's own file name, as the test sets it. */
std::string ModulePath;
uint32_t moduleAtModulePath(char* out, uint32_t size) {
  if (ModulePath.size() + 1 > size) return 0;
  std::memcpy(out, ModulePath.c_str(), ModulePath.size() + 1);
  return static_cast<uint32_t>(ModulePath.size());
}

void useModulePath(TestHost& h, const std::string& path) {
  ModulePath = path;
  h.methods.moduleFileName = moduleAtModulePath;
  tvx::osInstall(&h.methods);
}

/* ---- paths --------------------------------------------------------------- */

TEST(Boundaries, LogPathOf255IsUsedAnd256IsNot) {
  for (size_t length : {size_t{255}, size_t{256}}) {
    SCOPED_TRACE(length);
    TestHost h;
    const std::string base = h.dir + "/" + std::string(length - h.dir.size() - 1 - 4, 'n');
    const std::string cfg = base + ".cfg";
    const std::string text = "[Default]\r\nLog=1\r\nPanelId=7\r\nMouse1=1\r\n";
    tvxfault::writeFile(cfg, text);
    useModulePath(h, base + ".so");
    h.start();
    h.cycle(2);
    h.stop();
    const std::string cfgName = cfg.substr(h.dir.size() + 1);
    if (length == 255) {
      EXPECT_EQ(tvx::Cfg.panelId, 7);
      EXPECT_EQ(tvxfault::readFile(cfg), "[Default]\r\nLog=1\r\nPanelId=7\r\n");
      EXPECT_EQ(tvxfault::folderOf(h.dir), (std::vector<std::string>{cfgName, base.substr(h.dir.size() + 1) + ".log"}));
      const std::string log = tvxfault::readFile(base + ".log");
      EXPECT_NE(log.find("\r\nCFG: Reading " + cfg + "\r\n"), std::string::npos);
      EXPECT_NE(log.find("\r\nCFG: PanelId=7\r\n"), std::string::npos);
    } else {
      /* No log anywhere, the configuration neither read nor changed. */
      EXPECT_EQ(tvx::Cfg.panelId, -1);
      EXPECT_EQ(tvxfault::readFile(cfg), text);
      EXPECT_EQ(tvxfault::folderOf(h.dir), std::vector<std::string>{cfgName});
    }
    /* With or without files, the card saw the whole run. */
    std::vector<int32_t> qps = h.qpsSent();
    ASSERT_GE(qps.size(), 3u);
    EXPECT_EQ(qps[0], 100);
    EXPECT_EQ(qps[1], 103);
    EXPECT_EQ(qps.back(), 101);
  }
}

/* ---- the aircraft title ---------------------------------------------------- */

std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(Boundaries, TitleKeeps255Characters) {
  const size_t toAreaEnd = 0x10000 - 0x3D00;
  for (size_t length : {size_t{255}, size_t{256}, toAreaEnd}) {
    SCOPED_TRACE(length);
    TestHost h;
    h.cardPresent = false;
    h.writeConfig("[" + letters(200) + "]\r\nPanelId=5\r\n");
    const std::string title = letters(length);
    std::memset(&h.primary[0x3D00], 0, toAreaEnd);
    std::memcpy(&h.primary[0x3D00], title.data(), length);   /* no NUL when it fills the area */
    h.start();
    h.cycle(3);
    EXPECT_EQ(std::string(tvx::Frame.aircraft), title.substr(0, 255));
    EXPECT_TRUE(hasLine(h, "CFG: Current aircraft = \"" + title.substr(0, 255) + "\""));
    EXPECT_EQ(tvx::Cfg.panelId, 5);

    /* A change past the 255th character is the same aircraft; one at it is
    ** another. */
    if (length > 255) {
      h.primary[0x3D00 + 255] = 'Z';
      h.cycle();
    }
    EXPECT_EQ(tvxfault::countLines(h.logLines(), "CFG: Current aircraft"), 1);
    h.primary[0x3D00 + 254] = 'Z';
    h.cycle();
    EXPECT_EQ(tvxfault::countLines(h.logLines(), "CFG: Current aircraft"), 2);
    EXPECT_EQ(strlen(tvx::Frame.aircraft), 255u);
  }
}

/* ---- configuration values ---------------------------------------------------- */

TEST(Boundaries, ValuesAreSeenUpTo254Characters) {
  struct Case {
    std::string value;
    int32_t panelId;
    std::string echoed;
  };
  const std::string v254 = std::string(250, '0') + "1234";
  const std::string v255 = std::string(251, '0') + "1234";
  const Case cases[] = {
      {v254, 1234, v254},
      {v255, 123, v255.substr(0, 254)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.size());
    TestHost h;
    h.cardPresent = false;
    h.writeConfig("[Default]\r\nPanelId=" + c.value + "\r\n");
    h.start();
    EXPECT_EQ(tvx::Cfg.panelId, c.panelId);
    EXPECT_TRUE(hasLine(h, "CFG: PanelId=" + c.echoed));
  }
}

/* ---- the section-name list ------------------------------------------------------ */

/* 319 names of 99 characters fill 31900 bytes of the list (each with its
** NUL); the aircraft's name after them is considered when the list, its
** name included, stays within 31996 bytes, so that it ends short of the
** size - 2 that means "cut". */
TEST(Boundaries, SectionListTakesTheLastNameThatFits) {
  struct Case {
    size_t nameLength;
    std::string processed;
    int32_t panelId;
  };
  const Case cases[] = {{95, "aircraft", 5}, {96, "Default", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameLength);
    std::string cfg;
    for (int i = 0; i < 319; i++) {
      std::string name = "Sect" + std::to_string(10000 + i);
      cfg += "[" + name + std::string(99 - name.size(), 'x') + "]\r\nPanelId=1\r\n";
    }
    const std::string aircraft(c.nameLength, 'T');
    cfg += "[" + aircraft + "]\r\nPanelId=5\r\n[Default]\r\nPanelId=9\r\n";
    TestHost h;
    h.cardPresent = false;
    h.setTitle(aircraft);
    h.writeConfig(cfg);
    h.start();
    EXPECT_EQ(tvxfault::processedSections(h),
              std::vector<std::string>{c.processed == "aircraft" ? aircraft : c.processed});
    EXPECT_EQ(tvx::Cfg.panelId, c.panelId);
  }
}

/* ---- the library fallback path --------------------------------------------------- */

/* A module file named ".so" makes the configuration path its folder plus
** ".cfg", so the folder can grow to 251 characters; the library's name
** after it fits the 260-byte path up to a folder of 250. */
TEST(Boundaries, LibraryFallbackFitsIn260) {
  for (size_t folderLength : {size_t{250}, size_t{251}}) {
    SCOPED_TRACE(folderLength);
    TestHost h;
    h.cardPresent = false;
    const std::string folder = h.dir + "/" + std::string(folderLength - h.dir.size() - 2, 'f') + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    useModulePath(h, folder + ".so");
    tvxfault::watchLibraries(h);
    h.start();
    std::vector<std::string> tried = {"EPICIO.so"};
    if (folderLength == 250) tried.push_back(folder + "EPICIO.so");
    EXPECT_EQ(tvxfault::libraryAttempts(), tried);
    EXPECT_EQ(tvx::Frame.configPath, folder + ".cfg");
    EXPECT_NE(tvxfault::readFile(folder + ".log").find("\r\nCannot operate: no EPIC found!\r\n"),
              std::string::npos);
  }
}

}  // namespace
