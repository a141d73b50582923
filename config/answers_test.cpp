/*
** answers_test.cpp: a section read at once gives exactly what asking key
** by key gave, and asks the platform far less.
**
** Each configuration is started twice: once with the platform's methods,
** once with a table that has no section reading and no batched deletion,
** so that every key goes to the platform on its own as it always did.  The
** log (time stamps masked), the variables registered and the file after
** the obsolete keys are gone must be the same.
*/
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "config/answers.h"
#include "config/cfgtest.h"
#include "platform/os.h"
#include "tests/testkit.h"

namespace {

using tvxtest::TestHost;

/* Calls counted on the way to the platform. */
struct Counts {
  int strings = 0;
  int sectionReads = 0;
  int deletions = 0;        /* single-key deletions */
  int batchDeletions = 0;
};
Counts Calls;
int DeclineSections = 0;   /* section reads that decline, before one succeeds */

uint32_t countString(const char* s, const char* k, char* o, uint32_t n, const char* p) {
  Calls.strings++;
  return tvx::osPlatform().profileString(s, k, o, n, p);
}
int countReadSection(const char* s, const tvx::ProfileKeys* keys, const char* p) {
  Calls.sectionReads++;
  if (DeclineSections > 0) {
    DeclineSections--;
    /* What was handed over before a decline must be forgotten: hand over
    ** wrong answers first. */
    int32_t slot = keys->slotOf(keys->context, "Log", 3);
    if (slot >= 0) keys->take(keys->context, slot, "9", 1, 1);
    return 0;
  }
  return tvx::osPlatform().profileReadSection(s, keys, p);
}
int countDelete(const char* s, const char* k, const char* p) {
  Calls.deletions++;
  return tvx::osPlatform().profileDeleteKey(s, k, p);
}
int countDeleteKeys(const char* s, const char* const* k, int n, uint8_t* d, const char* p,
                    tvx::OsRewriteResult* r) {
  Calls.batchDeletions++;
  return tvx::osPlatform().profileDeleteKeys(s, k, n, d, p, r);
}

enum class Reading { AtOnce, KeyByKey, Declined };

struct Outcome {
  std::string log;
  std::vector<uint32_t> registered;
  std::string fileAfter;
};

Outcome startWith(const std::string& config, const std::string& title, Reading reading) {
  TestHost h;
  h.cardPresent = false;
  h.setTitle(title);
  h.methods.profileString = countString;
  h.methods.profileDeleteKey = countDelete;
  h.methods.profileReadSection = reading == Reading::KeyByKey ? nullptr : countReadSection;
  h.methods.profileDeleteKeys = reading == Reading::KeyByKey ? nullptr : countDeleteKeys;
  DeclineSections = reading == Reading::Declined ? 2 : 0;
  tvx::osInstall(&h.methods);
  Calls = Counts{};
  cfgtest::startWith(h, config);
  std::string log = tvxtest::maskStamps(h.log());
  for (size_t at; (at = log.find(h.dir)) != std::string::npos;) log.replace(at, h.dir.size(), "<dir>");
  return {log, h.registered, h.readConfig()};
}

const char kFallbackLine[] = "CFG: Section [All] could not be read at once: reading it key by key\r\n";

const char kBinary[] = "[Default]\r\nLog=1\r\nA\x01\xff=2\r\nAIRSPEED\0=1\r\nMACH=1";

/* Files that exercise what the reading must keep: duplicate sections and
** keys, quotes, blanks, keys without a value, obsolete keys in a later
** section of the same name, a value cut at 254 characters. */
const struct {
  const char* what;
  const char* title;
  std::string config;
} kConfigs[] = {
    {"the demo's kind of file", "Trainer 172 Sport",
     "[All]\r\nLog=1\r\nSets=CP\r\nRESEND=3\r\nFLAPS_SET=Y0\r\nKOVREL_READ_3=45,2,0BC8\r\n"
     "KOVREL_WRITE_2=Z1,F2,3BC0\r\n"
     "[Trainer]\r\nAIRSPEED=scale *10\r\nMACH=0\r\nPanelId=4\r\n"},
    {"repeats and oddities", "Trainer 172",
     "[all]\r\n  log = 2 \r\nLOG=3\r\nSets=\"NAV FUEL\"\r\nVMCP\r\nEPIC=\r\nPanelId='7'\r\n"
     "Mouse3=1\r\n[Trainer]\r\nMaxScanFrequency=5\r\n[ALL]\r\nMouseScale=2\r\nLogButtons=1\r\n"
     "[Trainer]\r\nPanelId=9\r\nMouse7=1\r\n"},
    {"a long value", "",
     "[Default]\r\nSets=ALL " + std::string(300, 'x') + "\r\nGsInterceptZone=" +
         std::string(260, '1') + "\r\n"},
    {"no final line end, binary bytes", "",
     std::string(kBinary, sizeof kBinary - 1)},
};

TEST(SectionReading, GivesWhatAskingKeyByKeyGave) {
  for (const auto& c : kConfigs) {
    SCOPED_TRACE(c.what);
    Outcome byKey = startWith(c.config, c.title, Reading::KeyByKey);
    ASSERT_GT(Calls.strings, 1000);
    Outcome atOnce = startWith(c.config, c.title, Reading::AtOnce);
    EXPECT_EQ(atOnce.log, byKey.log);
    EXPECT_EQ(atOnce.registered, byKey.registered);
    EXPECT_EQ(atOnce.fileAfter, byKey.fileAfter);
    /* Every key answered from the section reads; no key asked alone. */
    EXPECT_EQ(Calls.strings, 0);
    EXPECT_LE(Calls.sectionReads, 2);
  }
}

/* Obsolete keys: looked for only where the reading saw them, all of a
** section removed in one rewrite, also from a later section of the name. */
TEST(SectionReading, DeletesTheObsoleteKeysOfASectionAtOnce) {
  const std::string config =
      "[All]\r\nLog=1\r\nMouse1=1\r\nMouseScale=2\r\n[Other]\r\nMouse2=1\r\n[All]\r\nMouse63=1\r\n"
      "[Default]\r\nPanelId=2\r\n";
  Outcome atOnce = startWith(config, "", Reading::AtOnce);
  EXPECT_EQ(atOnce.fileAfter, "[All]\r\nLog=1\r\n[Other]\r\nMouse2=1\r\n[All]\r\n[Default]\r\nPanelId=2\r\n");
  EXPECT_EQ(Calls.batchDeletions, 1);   /* All only: Default holds none */
  EXPECT_EQ(Calls.deletions, 0);
}

/* A platform that cannot read a section whole: the keys are asked one by
** one, the answers are the same, and the log says so once. */
TEST(SectionReading, FallsBackKeyByKeyAndSaysSoOnce) {
  const auto& c = kConfigs[1];
  Outcome byKey = startWith(c.config, c.title, Reading::KeyByKey);
  Outcome declined = startWith(c.config, c.title, Reading::Declined);
  EXPECT_GT(Calls.strings, 1000);
  std::string log = declined.log;
  size_t at = log.find(kFallbackLine);
  ASSERT_NE(at, std::string::npos) << log;
  log.erase(at, sizeof kFallbackLine - 1);
  EXPECT_EQ(log.find("could not be read at once"), std::string::npos) << "said more than once";
  EXPECT_EQ(log, byKey.log);
  EXPECT_EQ(declined.fileAfter, byKey.fileAfter);
  EXPECT_EQ(byKey.log.find("could not be read at once"), std::string::npos);
}

/* The longest value for every key the module reads: all of them are kept,
** none is asked of the platform (one by one, each question would pass over
** the section again), and nothing read differs. */
TEST(SectionReading, KeepsTheLongestValueOfEveryKey) {
  std::string config = "[Default]\r\nLog=1\r\n";
  for (uint32_t id = 1; id <= 861; id++) {
    const char* name = tvx::tokenName(id);
    if (name && *name) config += std::string(name) + "=scale *2," + std::string(260, '7') + "\r\n";
  }
  Outcome byKey = startWith(config, "", Reading::KeyByKey);
  Outcome atOnce = startWith(config, "", Reading::AtOnce);
  EXPECT_EQ(Calls.strings, 0);
  EXPECT_EQ(atOnce.log.find("could not be read at once"), std::string::npos);
  EXPECT_EQ(atOnce.log, byKey.log);
}

/* Questions about names that were never learned.  One the section does not
** hold is answered "not there" from memory, as the platform would answer
** it; one the section holds must go to the platform (answered 0), even
** though no reader wanted it when the section was read. */
TEST(SectionReading, NamesNotLearnedAreAnsweredOnlyWhenAbsent) {
  const std::string path = ::testing::TempDir() + "answers_unlearned.cfg";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("[All]\r\nLog=1\r\nExtra=5\r\n[Other]\r\nElse=1\r\n[All]\r\nLater=2\r\n", f);
  fclose(f);
  tvx::osInstall(nullptr);
  tvx::answersResetState();
  tvx::answersLearnBegin();
  tvx::answersLearnName("Log");
  tvx::answersLearnName("AxisReads");
  tvx::answersLearnEnd();
  ASSERT_EQ(tvx::answersRead("All", path.c_str()), 1);

  const struct {
    const char* key;
    int answered;        /* answersLookup: 1 from memory, 0 ask the platform */
    const char* value;
    int held;            /* answersHasKey */
  } cases[] = {
      {"Log", 1, "1", 1},      {"LOG", 1, "1", 1},        {"AxisReads", 1, "", 0},
      {"Extra", 0, "", -1},    {"EXTRA", 0, "", -1},      {"Later", 0, "", -1},
      {"Elsewhere", 1, "", 0}, {"Else", 1, "", 0},        {"Extrb", 1, "", 0},
      {"LongerThanAnyLearned", 0, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    char value[256] = "unset";
    uint32_t length = 99;
    EXPECT_EQ(tvx::answersLookup("All", c.key, value, sizeof value, &length), c.answered);
    if (c.answered) {
      EXPECT_STREQ(value, c.value);
      EXPECT_EQ(length, strlen(c.value));
    }
    EXPECT_EQ(tvx::answersHasKey("All", c.key), c.held);
  }
  tvx::answersResetState();
  remove(path.c_str());
}

}  // namespace
