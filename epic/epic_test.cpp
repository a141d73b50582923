/*
** epic_test.cpp: the EPIC device link against the in-process host's card.
**
** The link is driven directly (openEpic, queueQp/queuePh, makeRoom,
** flushOutput, readEpicEvents, closeEpic) with the settings set by hand,
** and checked through the card calls the fake library records and the log
** lines it writes.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "config/settings.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "tests/testkit.h"

namespace {

using tvxtest::CardCall;
using tvxtest::TestHost;

/* The fake card's handle for a device number. */
int32_t handleOf(int32_t number) { return 100 + number; }

/* One test's world: the in-process host with its log open and every
** detail log setting off. */
struct Link {
  // The in-process host: its fake card records every call made to it, serves the events queued per
  // handle in cardEvents, and writes the log that lines() reads back.
  TestHost host;

  Link() {
    // Cfg is shared between tests, so each Link opens a fresh log and lowers the two log levels an
    // earlier test may have raised; a test sets them again where its lines depend on them.
    EXPECT_TRUE(tvx::logCreate(host.logPath().c_str()));
    tvx::Cfg.log = 0;
    tvx::Cfg.logVmcp = 0;
  }

  void present(std::initializer_list<int> numbers) {
    // All presence flags are cleared first, so only the listed device numbers answer OpenDevice;
    // the others stay absent.
    for (bool& p : host.devicePresent) p = false;
    for (int n : numbers) host.devicePresent[n] = true;
  }

  /* The log after the banner, time stamps masked as "T". */
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string masked = tvxtest::maskStamps(host.log());
    // Everything before the first CRLF is the banner and is skipped, so pos starts on that first
    // line break.
    size_t pos = masked.find("\r\n");
    while (pos != std::string::npos) {
      size_t end = masked.find("\r\n", pos + 2);
      // A last piece with no CRLF after it is still being written and is left out.
      if (end == std::string::npos) break;
      out.push_back(masked.substr(pos + 2, end - pos - 2));
      pos = end;
    }
    return out;
  }

  /* Every send, as "QP h n" / "PH h n b0 b1 b2 b3". */
  std::vector<std::string> sends() const {
    std::vector<std::string> out;
    for (const CardCall& c : host.cardCalls) {
      if (c.fn != "SendQP" && c.fn != "SendPH") continue;
      // Cutting the first four characters turns "SendQP" into "QP" and "SendPH" into "PH"; the
      // handle and then the record's values follow.
      std::string s = c.fn.substr(4);
      for (int32_t a : c.args) s += " " + std::to_string(a);
      out.push_back(s);
    }
    return out;
  }

  std::vector<int32_t> openedNumbers() const {
    std::vector<int32_t> out;
    // The first argument of OpenDevice is the device number tried, so the vector lists the numbers
    // in the order openEpic tried them.
    for (const CardCall& c : host.cardCallsOf("OpenDevice")) out.push_back(c.args[0]);
    return out;
  }
};

const uint8_t kPhData[4] = {45, 23, 0x29, 0x09};

TEST(EpicLink, TwoDevicesGetEveryMessageInOrderAndAreBothPolled) {
  Link k;
  k.present({1, 2});
  tvx::Cfg.log = 2;
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  EXPECT_TRUE(tvx::epicLoaded());
  tvx::queueQp(100);
  tvx::queuePh(7, kPhData);
  tvx::queueQp(300);
  tvx::flushOutput();
  EXPECT_EQ(tvx::Epic.outputFill, 0u);
  // Each device gets the whole buffer in queue order before the next device starts; device n
  // answers with handle 100 + n, so 1 and 2 give 101 and 102.
  EXPECT_EQ(k.sends(), (std::vector<std::string>{
                         "QP 101 100", "PH 101 7 45 23 41 9", "QP 101 300",
                         "QP 102 100", "PH 102 7 45 23 41 9", "QP 102 300"}));

  // Code byte 0x31 with command 0xA1 forms code 0x131, which lands in joystick 0's V field (index
  // 5) with the data 7.
  k.host.cardEvents[handleOf(1)].push_back({0, 0xA1, 0x31, 7, 0, 0, 0, 0});
  // Command 0xA4 is no decoding command, so this event changes no axis, yet it is still logged as
  // read.
  k.host.cardEvents[handleOf(2)].push_back({0x55, 0xA4, 1, 2, 3, 4, 5, 6});
  // Command 0xA3 and code byte 0x05 form code 0x305: joystick 5's POV field, and the data 45 is
  // stored as 4500.
  k.host.cardEvents[handleOf(2)].push_back({0, 0xA3, 0x05, 45, 0, 9, 9, 9});
  tvx::readEpicEvents();
  EXPECT_EQ(tvx::Epic.axes[0][5], 7);
  EXPECT_EQ(tvx::Epic.axes[5][6], 4500);

  EXPECT_EQ(k.lines(), (std::vector<std::string>{
                         "EPICIO.DLL found: linking to it now ...",
                         "EPIC device USB0 Opened",
                         "EPIC device USB1 Opened",
                         "T SendQP(101, 100)",
                         "T SendPH(101, 7, 0x2D, 0x17, 0x29, 0x09)",
                         "T SendQP(101, 300)",
                         "T SendQP(102, 100)",
                         "T SendPH(102, 7, 0x2D, 0x17, 0x29, 0x09)",
                         "T SendQP(102, 300)",
                         "T Epic1 Event Read: Cmd=A1, Data={31 07 00 00 00 00}",
                         "T Epic2 Event Read: Cmd=A4, Data={01 02 03 04 05 06}",
                         "T Epic2 Event Read: Cmd=A3, Data={05 2D 00 09 09 09}"}));
}

TEST(EpicLink, SendAndEventLinesNeedLogAboveOne) {
  Link k;
  k.present({1});
  // At Log 1 the device is opened and logged, but the send and event lines stay out; the card
  // still gets the send.
  tvx::Cfg.log = 1;
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  tvx::queueQp(5);
  tvx::flushOutput();
  k.host.cardEvents[handleOf(1)].push_back({0, 0xA0, 0, 0, 0, 0, 0, 0});
  tvx::readEpicEvents();
  EXPECT_EQ(k.sends(), std::vector<std::string>{"QP 101 5"});
  EXPECT_EQ(k.lines(), (std::vector<std::string>{"EPICIO.DLL found: linking to it now ...",
                                               "EPIC device USB0 Opened"}));
}

struct SelectionCase {
  int32_t epic;
  std::vector<int> present;
  std::vector<int32_t> tried;
  int result;
  std::vector<int32_t> handles;   /* slots 0..4 afterwards */
  std::vector<std::string> log;
};

TEST(EpicLink, SelectionOpensTheChosenDeviceNumbers) {
  const std::string found = "EPICIO.DLL found: linking to it now ...";
  const std::string none = "...  but no devices found!";
  // EPIC -1 tries numbers 1 to 4 and keeps those that open; a number from 1 to 4 tries just that
  // one; 0 and 7 try none and fail. Device n lands in slot n with handle 100 + n and is logged as
  // USB(n-1): 4 gives slot 4, handle 104 and "USB3".
  const SelectionCase cases[] = {
      {-1, {1, 2}, {1, 2, 3, 4}, 1, {-1, 101, 102, -1, -1},
       {found, "EPIC device USB0 Opened", "EPIC device USB1 Opened"}},
      {2, {1, 2}, {2}, 1, {-1, -1, 102, -1, -1}, {found, "EPIC device USB1 Opened"}},
      {4, {4}, {4}, 1, {-1, -1, -1, -1, 104}, {found, "EPIC device USB3 Opened"}},
      {-1, {3}, {1, 2, 3, 4}, 1, {-1, -1, -1, 103, -1}, {found, "EPIC device USB2 Opened"}},
      {0, {0, 1, 2}, {}, 0, {-1, -1, -1, -1, -1}, {found, none}},
      {-1, {}, {1, 2, 3, 4}, 0, {-1, -1, -1, -1, -1}, {found, none}},
      {3, {1, 2}, {3}, 0, {-1, -1, -1, -1, -1}, {found, none}},
      {7, {1, 2}, {}, 0, {-1, -1, -1, -1, -1}, {found, none}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE("EPIC=" + std::to_string(c.epic));
    Link k;
    // Cases share the global link state, so each starts from a fresh Link and its own presence
    // list.
    for (bool& p : k.host.devicePresent) p = false;
    for (int n : c.present) k.host.devicePresent[n] = true;
    EXPECT_EQ(tvx::openEpic(c.epic, ""), c.result);
    EXPECT_EQ(tvx::epicLoaded(), c.result == 1);
    EXPECT_EQ(k.openedNumbers(), c.tried);
    // All five slots are compared, so a handle stored in the wrong slot, slot 0 included, shows
    // up.
    EXPECT_EQ(std::vector<int32_t>(tvx::Epic.deviceHandles, tvx::Epic.deviceHandles + 5), c.handles);
    EXPECT_EQ(k.lines(), c.log);
  }
}

TEST(EpicLink, IncompleteLibraryIsUnloadedWithoutCallingIt) {
  // Each of the six exports is left out in turn; one missing is enough to refuse the library.
  for (const char* missing :
       {"OpenDevice", "CloseDevice", "SendQP", "SendPH", "GetData", "GetEvent"}) {
    SCOPED_TRACE(missing);
    Link k;
    TestHost& h = k.host;
    h.cardMissingExport = missing;
    EXPECT_EQ(tvx::openEpic(-1, ""), 0);
    EXPECT_FALSE(tvx::epicLoaded());
    /* Nothing is reached afterwards: no open, no send, no event read. */
    tvx::queueQp(1);
    tvx::flushOutput();
    h.cardEvents[handleOf(1)].push_back({0, 0xA3, 0x30, 9, 0, 0, 0, 0});
    tvx::readEpicEvents();
    // An empty call list proves the library was unloaded before any OpenDevice, and that the
    // queue, flush and read afterwards do not reach it.
    EXPECT_TRUE(h.cardCalls.empty());
    EXPECT_EQ(tvx::Epic.axes[0][6], 0);
    EXPECT_EQ(k.lines(), (std::vector<std::string>{
                             "EPICIO.DLL found: linking to it now ...",
                             "...  but EPICIO not complete with required exports!"}));
  }
}

TEST(EpicLink, MissingLibraryFailsSilently) {
  Link k;
  k.host.cardPresent = false;
  EXPECT_EQ(tvx::openEpic(-1, ""), 0);
  EXPECT_FALSE(tvx::epicLoaded());
  // Unlike a library with exports missing, one that does not load writes no log line at all.
  EXPECT_TRUE(k.lines().empty());
  EXPECT_TRUE(k.host.cardCalls.empty());
}

/* The second attempt looks beside the configuration file, and only when
** that path fits its 260-byte buffer whole. */
std::vector<std::string> LoadAttempts;
// Each load attempt is recorded and fails, so openEpic goes on to its next place to look and the
// list ends up holding every path tried.
tvx::OsLibrary recordLoad(const char* path) {
  LoadAttempts.push_back(path);
  return nullptr;
}

TEST(EpicLink, FallbackLooksInTheConfigurationFolder) {
  Link k;
  const std::string lib = TVX_EPIC_LIBRARY;
  /* Folders whose fallback path takes exactly 260 bytes with its NUL, and
  ** one byte more. */
  const std::string fits = "/" + std::string(257 - lib.size(), 'd') + "/";
  const std::string tooLong = "/" + std::string(258 - lib.size(), 'd') + "/";
  struct Case {
    std::string config;
    std::vector<std::string> attempts;
  } cases[] = {
      {"/games/sim/TARVEX5.cfg", {lib, "/games/sim/" + lib}},
      {fits + ".cfg", {lib, fits + lib}},
      {tooLong + ".cfg", {lib}},
      {"TARVEX5.cfg", {lib}},   /* no folder to look in */
      {"", {lib}},              /* no paths built */
  };
  // The host's loader is swapped for recordLoad before the methods are installed, so openEpic's
  // loads reach it.
  k.host.methods.libraryLoad = recordLoad;
  tvx::osInstall(&k.host.methods);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    LoadAttempts.clear();
    // Every load fails, so each case returns 0 and leaves nothing loaded for the next one.
    EXPECT_EQ(tvx::openEpic(-1, c.config.c_str()), 0);
    EXPECT_EQ(LoadAttempts, c.attempts);
  }
}

TEST(EpicLink, RecordsAreLaidOutAsQueued) {
  Link k;
  struct Case {
    int32_t qp;
    uint8_t b0, b1;
  } cases[] = {{0, 0x20, 0x00}, {100, 0x20, 100}, {300, 0x21, 0x2C}, {1023, 0x23, 0xFF}};
  for (const Case& c : cases) {
    // The fill is reset so each QP lands at offset 0 and can be read there.
    tvx::Epic.outputFill = 0;
    tvx::queueQp(c.qp);
    EXPECT_EQ(tvx::Epic.outputFill, 2u);
    EXPECT_EQ(tvx::Epic.output[0], c.b0) << c.qp;
    EXPECT_EQ(tvx::Epic.output[1], c.b1) << c.qp;
  }
  tvx::queuePh(200, kPhData);
  // The PH record follows the last QP at offset 2: marker 0x10, the PH number, then the four data
  // bytes.
  const uint8_t ph[6] = {0x10, 200, 45, 23, 0x29, 0x09};
  EXPECT_EQ(std::memcmp(tvx::Epic.output + 2, ph, 6), 0);
  EXPECT_EQ(tvx::Epic.outputFill, 8u);
}

TEST(EpicLink, FivePhAndOneQpFillTheBufferAndTheNextPhFlushesFirst) {
  Link k;
  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // Five PH records of 6 bytes and one QP of 2 fill the 32-byte buffer exactly, and nothing is
  // sent yet.
  for (uint8_t ph = 1; ph <= 5; ph++) tvx::queuePh(ph, kPhData);
  tvx::queueQp(9);
  EXPECT_EQ(tvx::Epic.outputFill, 32u);
  EXPECT_TRUE(k.sends().empty());
  // The sixth PH needs 6 bytes the full buffer lacks, so the buffer is flushed first and the new
  // record becomes its only content.
  tvx::queuePh(6, kPhData);
  EXPECT_EQ(k.sends(), (std::vector<std::string>{
                         "PH 101 1 45 23 41 9", "PH 101 2 45 23 41 9", "PH 101 3 45 23 41 9",
                         "PH 101 4 45 23 41 9", "PH 101 5 45 23 41 9", "QP 101 9"}));
  EXPECT_EQ(tvx::Epic.outputFill, 6u);
  // Byte 1 of the new first record is its PH number, 6.
  EXPECT_EQ(tvx::Epic.output[1], 6);
}

TEST(EpicLink, MakeRoomForTheWholeBufferSendsOnlyWhenSomethingIsQueued) {
  Link k;
  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // Asking room for the whole buffer while it is empty sends nothing; with one record queued the
  // same request flushes it.
  tvx::makeRoom(32);
  EXPECT_TRUE(k.sends().empty());
  tvx::queueQp(103);
  tvx::makeRoom(32);
  EXPECT_EQ(k.sends(), std::vector<std::string>{"QP 101 103"});
  EXPECT_EQ(tvx::Epic.outputFill, 0u);
}

/* The card's time in one call of the host: a flush stops once the sends
** took the budget, whatever the first record of the call costs; what it had
** no time for is taken back with its origin, and from then on nothing more
** is queued.  The call's end reports it once, when Log or LogVMCP is set. */
TEST(EpicBudget, SendsStopOnceTheCallsTimeIsSpent) {
  struct Case {
    std::vector<int> devices;
    uint32_t delayMs;
    int32_t log, logVmcp;
    std::vector<std::string> sent;
    std::vector<tvx::RecordOrigin> takenBack;
    bool reported;
  } cases[] = {
      /* The budget is 50 ms: a send goes while less than that is spent. */
      {{1}, 0, 1, 0, {"QP 101 1", "QP 101 2", "QP 101 3", "QP 101 4"}, {}, false},
      {{1}, 13, 1, 0, {"QP 101 1", "QP 101 2", "QP 101 3", "QP 101 4"}, {}, true},
      {{1}, 17, 1, 0, {"QP 101 1", "QP 101 2", "QP 101 3"}, {4}, true},
      {{1}, 49, 0, 1, {"QP 101 1", "QP 101 2"}, {3, 4}, true},
      {{1}, 50, 0, 0, {"QP 101 1"}, {2, 3, 4}, false},
      {{1}, 600, 1, 0, {"QP 101 1"}, {2, 3, 4}, true},
      /* Whatever one device missed goes again to both. */
      {{1, 2}, 20, 1, 0, {"QP 101 1", "QP 101 2", "QP 101 3", "QP 102 1"}, {2, 3, 4}, true},
      {{1, 2}, 600, 1, 0, {"QP 101 1", "QP 102 1"}, {2, 3, 4}, true},
  };
  static_assert(tvx::kCardBudgetMs == 50, "the cases above are laid out for 50 ms");
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delayMs) + " devices " +
                 std::to_string(c.devices.size()));
    Link k;
    for (bool& p : k.host.devicePresent) p = false;
    for (int n : c.devices) k.host.devicePresent[n] = true;
    ASSERT_EQ(tvx::openEpic(-1, ""), 1);
    tvx::Cfg.log = c.log;
    tvx::Cfg.logVmcp = c.logVmcp;
    k.host.sendDelayMs = c.delayMs;
    // The call's account opens before queueing, so queueQp already counts against the budget.
    tvx::openCardBudget();
    /* Named in the log as they are queued, as the value sender's are. */
    for (int qp = 1; qp <= 4; qp++) {
      // Each record's origin is its own number, so the origins taken back can be matched against
      // the QP values.
      ASSERT_TRUE(tvx::queueQp(qp, static_cast<tvx::RecordOrigin>(qp), true));
    }
    // flushOutput reports true just when nothing had to be taken back.
    EXPECT_EQ(tvx::flushOutput(), c.takenBack.empty());
    EXPECT_EQ(k.sends(), c.sent);
    EXPECT_EQ(tvx::Epic.outputFill, 0u);
    tvx::RecordOrigin back[tvx::kOutputRecords];
    uint32_t n = tvx::takeCardPutOff(back);
    EXPECT_EQ(std::vector<tvx::RecordOrigin>(back, back + n), c.takenBack);
    // Origins are handed over once; a second call in the same host call finds none.
    EXPECT_EQ(tvx::takeCardPutOff(back), 0u) << "handed over once";
    /* Spent or not, the sends since are what is left of the budget. */
    const bool spent = tvx::cardBudgetSpent();
    // The fake card charges sendDelayMs for each send, so the budget is spent once delay times
    // sends reaches 50: at 17 ms the sends cost 17, 34 and 51, so QP 4 is taken back; at 13 ms all
    // four cost 52 in total.
    EXPECT_EQ(spent, c.delayMs * c.sent.size() >= tvx::kCardBudgetMs);
    // Once the budget is spent the extra record is refused and counted; otherwise it is queued and
    // waits for the next flush.
    EXPECT_EQ(tvx::queueQp(9), !spent);
    EXPECT_EQ(tvx::cardRefusals(), spent ? 1u : 0u);
    tvx::closeCardBudget();
    std::vector<std::string> lines = k.lines();
    // What the report names as put off is the records taken back plus the one refused; at 13 ms
    // that is 0 + 1 = 1, so a report appears even with nothing taken back.
    const uint32_t putOff = static_cast<uint32_t>(c.takenBack.size()) + (spent ? 1u : 0u);
    const std::string line = "T EPIC card slow: sends stopped after 50 ms, " +
                             std::to_string(putOff) + " messages put off to the next cycle (the last " +
                             std::to_string(c.takenBack.size()) + " logged above)";
    // The report line appears once when something was put off and Log or LogVMCP is set; with both
    // at 0, as in the 50 ms case, it is absent.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), c.reported ? 1 : 0);
    /* After the call the sends are unlimited again (the stop's milestone
    ** must reach the card), and nothing more is reported. */
    k.host.cardCalls.clear();
    EXPECT_TRUE(tvx::queueQp(5));
    EXPECT_TRUE(tvx::queueQp(6));
    EXPECT_TRUE(tvx::flushOutput());
    // When the budget was not spent, QP 9 is still in the buffer and goes ahead of 5 and 6.
    const std::vector<int32_t> after = spent ? std::vector<int32_t>{5, 6} : std::vector<int32_t>{9, 5, 6};
    EXPECT_EQ(k.host.qpsSent(101), after);
    // After closeCardBudget the sends write no new report line.
    EXPECT_EQ(k.lines(), lines);
  }
}

/* The budget is the call's, not the flush's: the second flush of a call
** sends nothing once the first used it up, not even its first record. */
TEST(EpicBudget, TheFirstRecordGoesOncePerCall) {
  Link k;
  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // A delay of 50 ms makes the call's first send use up the whole budget on its own.
  k.host.sendDelayMs = 50;
  tvx::openCardBudget();
  EXPECT_TRUE(tvx::queueQp(1, 11));
  EXPECT_TRUE(tvx::flushOutput());
  // The budget belongs to the call, so after the first flush spent it, the next record is refused.
  EXPECT_FALSE(tvx::queueQp(2, 12));
  EXPECT_TRUE(tvx::flushOutput()) << "nothing queued, nothing taken back";
  tvx::closeCardBudget();
  tvx::openCardBudget();
  EXPECT_TRUE(tvx::queueQp(3, 13));
  EXPECT_TRUE(tvx::queueQp(4, 14));
  // A new call sends its first record, QP 3, whatever it costs; QP 4 is taken back and the flush
  // returns false.
  EXPECT_FALSE(tvx::flushOutput());
  tvx::closeCardBudget();
  EXPECT_EQ(k.sends(), (std::vector<std::string>{"QP 101 1", "QP 101 3"}));
}

TEST(EpicLink, FlushWithNoDeviceOpenDropsTheOutput) {
  Link k;
  tvx::queueQp(1);
  // With no device open the queued record is dropped, not kept for a later flush.
  tvx::flushOutput();
  EXPECT_EQ(tvx::Epic.outputFill, 0u);

  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // After closeEpic the handles are gone, so later flushes empty the buffer without calling the
  // card.
  tvx::closeEpic();
  k.host.cardCalls.clear();
  tvx::queueQp(2);
  tvx::queuePh(3, kPhData);
  tvx::flushOutput();
  EXPECT_EQ(tvx::Epic.outputFill, 0u);
  EXPECT_TRUE(k.host.cardCalls.empty());
}

TEST(EpicLink, WalkStopsAtABadOrIncompleteRecord) {
  Link k;
  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t fill;
    std::vector<std::string> sent;
  } cases[] = {
      /* Only the low two bits of a QP marker count. */
      {{0x2C, 0x01, 0x2F, 0x02}, 4, {"QP 101 1", "QP 101 770"}},
      {{0x20, 0x05, 0x07, 0x10, 0x20, 0x06}, 6, {"QP 101 5"}},
      {{0x11, 0x01, 1, 2, 3, 4}, 6, {}},
      /* Bytes stored but not added to the fill are not sent. */
      {{0x20, 0x05, 0x20, 0x06}, 2, {"QP 101 5"}},
      /* A record cut by the fill is not sent with stale bytes. */
      {{0x20, 0x05, 0x10, 0x09, 1, 2}, 4, {"QP 101 5"}},
      {{0x20, 0x05, 0x20}, 3, {"QP 101 5"}},
  };
  for (const Case& c : cases) {
    k.host.cardCalls.clear();
    // Clearing the buffer first keeps bytes from the previous case out of the tail the walk might
    // reach.
    std::memset(tvx::Epic.output, 0, sizeof tvx::Epic.output);
    std::memcpy(tvx::Epic.output, c.bytes.data(), c.bytes.size());
    tvx::Epic.outputFill = c.fill;
    tvx::flushOutput();
    EXPECT_EQ(k.sends(), c.sent);
    EXPECT_EQ(tvx::Epic.outputFill, 0u);
  }
}

TEST(EpicLink, FillBeyondTheBufferReadsNoFurther) {
  Link k;
  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // Sixteen QP records, marker 0x20 and the offset as number, fill all 32 bytes.
  for (uint32_t i = 0; i < 32; i += 2) {
    tvx::Epic.output[i] = 0x20;
    tvx::Epic.output[i + 1] = static_cast<uint8_t>(i);
  }
  // A fill past the buffer's 32 bytes reads no further than the buffer: 16 records go out and the
  // fill returns to 0.
  tvx::Epic.outputFill = 40;
  tvx::flushOutput();
  EXPECT_EQ(k.host.qpsSent().size(), 16u);
  EXPECT_EQ(tvx::Epic.outputFill, 0u);
}

TEST(EpicLink, CloseDrainsEachOpenDeviceThenUnloads) {
  Link k;
  k.present({1, 3});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  k.host.cardCalls.clear();
  // The host's clock is the fake tick count the close's pauses advance.
  uint32_t before = k.host.clock;
  tvx::closeEpic();
  // The 2 * 50 part is the drain: 50 GetData calls, each followed by a 1 ms pause, for each of the
  // two open devices.
  EXPECT_EQ(k.host.clock - before, 250u + 2 * 50u);
  std::vector<std::string> expected;
  // Each device is drained with its 50 GetData calls and closed before the next device is touched.
  for (int32_t h : {101, 103}) {
    for (int i = 0; i < 50; i++) expected.push_back("GetData " + std::to_string(h));
    expected.push_back("CloseDevice " + std::to_string(h));
  }
  std::vector<std::string> got;
  for (const CardCall& c : k.host.cardCalls) got.push_back(c.fn + " " + std::to_string(c.args[0]));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(std::vector<int32_t>(tvx::Epic.deviceHandles, tvx::Epic.deviceHandles + 5),
            std::vector<int32_t>(5, -1));
  EXPECT_FALSE(tvx::epicLoaded());
  EXPECT_EQ(k.lines(), (std::vector<std::string>{"EPICIO.DLL found: linking to it now ...",
                                               "EPIC device USB0 Opened",
                                               "EPIC device USB2 Opened"}));
}

/* ---- event decoding ---------------------------------------------------- */

enum Field { X, Y, R, Z, U, V, POV };

struct DecodeCase {
  uint32_t code;
  uint16_t data;
  // A joystick of -1 marks a code that must leave the whole axis table unchanged.
  int joystick, field;    /* joystick -1: nothing changes */
  int32_t value;
};

// The command byte carries the code's high bits under 0xA0: code 0x305 gives command 0xA3.
uint8_t commandFor(uint32_t code) { return static_cast<uint8_t>(0xA0 | (code >> 8)); }

void decode(uint32_t code, uint16_t data, uint8_t command) {
  // Bytes 0 and 5 to 7 hold filler the decoder must ignore; byte 2 is the code's low byte and
  // bytes 3 and 4 the data, low byte first.
  const uint8_t event[8] = {0xEE, command, static_cast<uint8_t>(code & 0xFF),
                            static_cast<uint8_t>(data & 0xFF), static_cast<uint8_t>(data >> 8),
                            0xFF, 0xFF, 0xFF};
  tvx::decodeEpicEvent(event);
}

TEST(EpicLink, EventCodesReachTheirAxisFields) {
  Link k;
  const DecodeCase cases[] = {
      {0x100, 1000, 4, X, 1000},   {0x101, 1001, 4, Y, 1001},   {0x102, 1002, 4, R, 1002},
      {0x103, 1003, 4, Z, 1003},   {0x104, 1004, 5, X, 1004},   {0x12D, 65535, 15, Y, 65535},
      {0x12F, 12, 15, Z, 12},      {0x130, 5, 0, U, 5},         {0x131, 7, 0, V, 7},
      {0x141, 7, 0, V, 7},         {0x13E, 9, 7, U, 9},         {0x14F, 8, 7, V, 8},
      {0x136, 300, 3, U, 300},     {0x305, 45, 5, POV, 4500},   {0x300, 0, 0, POV, 0},
      {0x30F, 65535, 15, POV, 6553500},                         {0x330, 9000, 0, POV, 9000},
      {0x33C, 27000, 12, POV, 27000},                           {0x352, 12345, 2, POV, 0x2345},
      {0x350, 9, 0, POV, 0x0009},  {0x35F, 65535, 15, POV, 0x5535},
      {0x35A, 1090, 10, POV, 0x1090},
      /* Codes between and beyond the ranges change nothing. */
      {0x000, 1, -1, 0, 0},        {0x0FF, 1, -1, 0, 0},        {0x150, 1, -1, 0, 0},
      {0x2FF, 1, -1, 0, 0},        {0x310, 1, -1, 0, 0},        {0x32F, 1, -1, 0, 0},
      {0x340, 1, -1, 0, 0},        {0x34F, 1, -1, 0, 0},        {0x360, 1, -1, 0, 0},
      {0x3FF, 1, -1, 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    // The table is cleared per case, so the expected table holds a single nonzero field at most.
    std::memset(tvx::Epic.axes, 0, sizeof tvx::Epic.axes);
    int32_t expected[16][7] = {};
    if (c.joystick >= 0) expected[c.joystick][c.field] = c.value;
    decode(c.code, c.data, commandFor(c.code));
    EXPECT_EQ(std::memcmp(tvx::Epic.axes, expected, sizeof expected), 0);
    if (c.joystick >= 0) EXPECT_EQ(tvx::Epic.axes[c.joystick][c.field], c.value);
  }
}

TEST(EpicLink, EveryCodeWritesAtMostOneFieldAndOtherCommandsNone) {
  Link k;
  for (uint32_t code = 0; code < 1024; code++) {
    // Only these four code ranges are decoded; every other code of the ten-bit range must change
    // nothing.
    bool decoded = (code >= 0x100 && code <= 0x14F) || (code >= 0x300 && code <= 0x30F) ||
                   (code >= 0x330 && code <= 0x33F) || (code >= 0x350 && code <= 0x35F);
    // Three commands per code: the matching one, the same plus 4, and one with 0x90 in place of
    // 0xA0; only the first may write.
    for (uint8_t command : {commandFor(code), static_cast<uint8_t>(commandFor(code) + 4),
                            static_cast<uint8_t>(0x90 | (code >> 8))}) {
      // Filling the table with 0xAB bytes makes any write show, including a write of 0.
      std::memset(tvx::Epic.axes, 0xAB, sizeof tvx::Epic.axes);
      decode(code, 1, command);
      int changed = 0;
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(tvx::Epic.axes);
      // One byte is sampled from each 4-byte field, so changed counts fields written, not bytes.
      for (size_t i = 0; i < sizeof tvx::Epic.axes; i += 4) changed += bytes[i] != 0xAB;
      EXPECT_EQ(changed, decoded && command == commandFor(code) ? 1 : 0)
          << "code " << code << " command " << int(command);
    }
  }
}

TEST(EpicLink, EventReadKeepsThePreviousTableEvenWithoutALibrary) {
  Link k;
  // With no library loaded, the read still copies the current table into axesPrevious.
  tvx::Epic.axes[3][2] = 77;
  tvx::Epic.axes[15][6] = -1;
  tvx::readEpicEvents();
  EXPECT_EQ(std::memcmp(tvx::Epic.axesPrevious, tvx::Epic.axes, sizeof tvx::Epic.axes), 0);

  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // After this read axesPrevious holds the table from before it, so joystick 6's R is 0 there and
  // 50 in axes.
  k.host.cardEvents[handleOf(1)].push_back({0, 0xA1, 0x0A, 50, 0, 0, 0, 0});   /* joystick 6 R */
  tvx::readEpicEvents();
  EXPECT_EQ(tvx::Epic.axesPrevious[3][2], 77);
  EXPECT_EQ(tvx::Epic.axesPrevious[6][2], 0);
  EXPECT_EQ(tvx::Epic.axes[6][2], 50);
  tvx::readEpicEvents();
  EXPECT_EQ(tvx::Epic.axesPrevious[6][2], 50);
}

/* A backlog larger than one read's share is taken in order over the next
** reads; the other device is read in full meanwhile. */
TEST(EpicLink, EventReadTakesAtMost256EventsPerDeviceAndCall) {
  Link k;
  k.present({1, 2});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  // Device 1 gets 300 events for joystick 0's U field, the data running 1 to 300.
  for (int i = 1; i <= 300; i++) {   /* joystick 0 U, data 1..300 */
    k.host.cardEvents[handleOf(1)].push_back(
        {0, 0xA1, 0x30, static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8), 0, 0, 0});
  }
  for (int i = 1; i <= 3; i++) {     /* joystick 1 U, data 1..3 */
    k.host.cardEvents[handleOf(2)].push_back({0, 0xA1, 0x32, static_cast<uint8_t>(i), 0, 0, 0, 0});
  }
  struct Read {
    size_t left1, left2;     /* events still waiting afterwards */
    int32_t u0, u1;
  } reads[] = {{44, 0, 256, 3}, {0, 0, 300, 3}};
  for (const Read& r : reads) {
    tvx::readEpicEvents();
    EXPECT_EQ(k.host.cardEvents[handleOf(1)].size(), r.left1);
    EXPECT_EQ(k.host.cardEvents[handleOf(2)].size(), r.left2);
    EXPECT_EQ(tvx::Epic.axes[0][4], r.u0);
    EXPECT_EQ(tvx::Epic.axes[1][4], r.u1);
  }
  // axesPrevious keeps the table from before the last read, when U was 256.
  EXPECT_EQ(tvx::Epic.axesPrevious[0][4], 256);
}

/* A library that reports an event on every call. */
int EndlessEventCalls;
int32_t endlessGetEvent(int32_t, uint8_t* event8) {
  /* Far past any cap: a reader without one fails here instead of hanging. */
  if (++EndlessEventCalls > 100000) return 1;
  /* Joystick 0's hat, the call's number as data. */
  const uint8_t ev[8] = {0,    0xA3, 0x30, static_cast<uint8_t>(EndlessEventCalls),
                         static_cast<uint8_t>(EndlessEventCalls >> 8), 0, 0, 0};
  std::memcpy(event8, ev, 8);
  return 0;
}
void* (*CardSymbol)(tvx::OsLibrary, const char*);
void* endlessCardSymbol(tvx::OsLibrary lib, const char* name) {
  if (std::strstr(name, "GetEvent")) return reinterpret_cast<void*>(&endlessGetEvent);
  return CardSymbol(lib, name);
}

TEST(EpicLink, ALibraryThatNeverRunsDryDoesNotHoldUpTheCycle) {
  // This case runs the whole module through the host's start and cycle instead of calling the link
  // directly.
  TestHost host;
  host.devicePresent[2] = true;      /* USB0 and USB1 */
  host.writeConfig("[Default]\r\nHEADING_BUG_SET=P0\r\n");
  // The host's own lookup is kept, so every export but GetEvent still comes from the fake card.
  CardSymbol = host.methods.librarySymbol;
  host.methods.librarySymbol = endlessCardSymbol;
  tvx::osInstall(&host.methods);
  EndlessEventCalls = 0;
  host.start();
  host.cycle();
  // Each cycle reads at most 256 events per device from the two open devices, so the endless
  // library is called 512 times per cycle.
  EXPECT_EQ(EndlessEventCalls, 2 * 256);
  host.cycle();
  EXPECT_EQ(EndlessEventCalls, 4 * 256);
  // The value passed on is the data of the last event read in the cycle: 512 after the first
  // cycle, 1024 after the second.
  EXPECT_EQ(host.events, (std::vector<std::pair<int32_t, int32_t>>{{0x101FA, 512},
                                                                   {0x101FA, 1024}}))
      << "each cycle passes on the hat value the last event read left";
}

TEST(EpicLink, ResetReturnsToTheUnloadedState) {
  Link k;
  k.present({1});
  ASSERT_EQ(tvx::openEpic(-1, ""), 1);
  tvx::queueQp(4);
  tvx::Epic.axes[1][1] = 3;
  tvx::readEpicEvents();
  // The reset empties the buffer, clears the handles and both axis tables, and leaves the library
  // unloaded.
  tvx::epicResetState();
  EXPECT_FALSE(tvx::epicLoaded());
  EXPECT_EQ(tvx::Epic.outputFill, 0u);
  EXPECT_EQ(tvx::Epic.output[0], 0);
  EXPECT_EQ(tvx::Epic.deviceHandles[1], -1);
  EXPECT_EQ(tvx::Epic.axes[1][1], 0);
  EXPECT_EQ(tvx::Epic.axesPrevious[1][1], 0);
}

}  // namespace

/* ---- milestones through the module's entry points ---------------------- */

namespace {

/* The milestone lines ("T QPnnn = text") and the install failure line. */
std::vector<std::string> milestoneLines(const TestHost& host) {
  std::vector<std::string> out;
  for (const std::string& line : host.logLines()) {
    std::string masked = tvxtest::maskStamps(line);
    // A milestone line starts "T QP" and has " = " at offset 7, right after a three-digit number.
    bool milestone = masked.rfind("T QP", 0) == 0 && masked.compare(7, 3, " = ") == 0;
    if (milestone || masked.rfind("Cannot operate", 0) == 0) out.push_back(masked);
  }
  return out;
}

TEST(EpicMilestones, StartAndStopReachEveryOpenDevice) {
  TestHost host;
  host.devicePresent[1] = host.devicePresent[2] = true;
  host.writeConfig("[Default]\r\nLog=1\r\n");
  host.start();
  for (int32_t handle : {101, 102}) {
    // Start sends QP 100 and then QP 103 to each open device; stop adds QP 101 before the devices
    // are closed.
    EXPECT_EQ(host.qpsSent(handle), (std::vector<int32_t>{100, 103})) << handle;
  }
  host.stop();
  for (int32_t handle : {101, 102}) {
    EXPECT_EQ(host.qpsSent(handle), (std::vector<int32_t>{100, 103, 101})) << handle;
  }
  /* The devices are closed only after the last milestone went out. */
  ASSERT_FALSE(host.cardCalls.empty());
  EXPECT_EQ(host.cardCalls.back().fn, "CloseDevice");
  EXPECT_FALSE(tvx::epicLoaded());
  EXPECT_EQ(milestoneLines(host), (std::vector<std::string>{"T QP100 = Install Done",
                                                     "T QP103 = Initialisation Done",
                                                     "T QP101 = Kill Done"}));
}

TEST(EpicMilestones, WithoutDevicesNothingIsSent) {
  TestHost host;
  for (bool& p : host.devicePresent) p = false;
  host.writeConfig("[Default]\r\nLog=1\r\n");
  host.start();
  host.cycle(3);
  host.stop();
  EXPECT_TRUE(host.qpsSent().empty());
  EXPECT_TRUE(host.cardCallsOf("SendPH").empty());
  EXPECT_TRUE(host.cardCallsOf("CloseDevice").empty());
  // Without devices the install failure is logged in place of the first milestone line; the later
  // milestones are still logged though no card gets them.
  EXPECT_EQ(milestoneLines(host), (std::vector<std::string>{"Cannot operate: no EPIC found!",
                                                     "T QP103 = Initialisation Done",
                                                     "T QP101 = Kill Done"}));
}

}  // namespace
