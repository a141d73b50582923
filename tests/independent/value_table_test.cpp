/*
** The 910 value definitions checked against the harness's own
** transcription, through the exports: the variables registered with the
** simulator, and every PH and QP message and log line of the value passes
** for simulator values set by the test, as the independent model predicts
** them from the transcribed rows.  A wrong PH number, format, factor,
** group, token, kind, period or phase of any row shows up as a difference.
*/
#include "harness.h"
#include "model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace indep {
namespace {

const char kIdentities[2][3][5] = {{"ABCD", "VOR1", "VOR2"}, {"WXYZ", "NDB7", "LOC9"}};

/* Simulator values: every variable gets a value of its own (or 0.0 for
** every fourth id), and the variables with encodings of their own get
** patterns that exercise them.  Variant 1 changes every value. */
World valueWorld(int variant) {
  World w;
  for (uint32_t t = 2; t < kTokenCount; t++)
    if (t % 4 != 0) w.setDouble(t, t + 0.3 + 1.1 * variant);
  const bool v1 = variant == 1;
  w.setBits(23, v1 ? 0x2346 : 0x2345);          /* COM: BCD */
  w.setBits(24, v1 ? 0x1175 : 0x1080);          /* NAV1 */
  w.setBits(27, v1 ? 0x1195 : 0x23A5);          /* NAV2: invalid digits first */
  w.setBits(16, v1 ? 0x0399 : 0x0234);          /* ADF 1234.5, then 399.0 */
  w.setBits(18, v1 ? 0x0000 : 0x0105);
  w.setBits(38, v1 ? 0x1200 : 0x7654);          /* transponder: octal */
  w.setDouble(71, v1 ? 5000875.0 : -2500437.5); /* latitude S 22.5, then N 45 */
  w.setDouble(72, v1 ? 17592186044416.0 : 211106232532992.0); /* longitude 270, then 22.5 */
  w.setBits(19, (uint64_t)(uintptr_t)kIdentities[variant][0]);
  w.setBits(47, (uint64_t)(uintptr_t)kIdentities[variant][1]);
  w.setBits(56, (uint64_t)(uintptr_t)kIdentities[variant][2]);
  w.setBits(42, v1 ? 0x0107 : 0x0187);          /* flag words and selectors */
  w.setBits(43, 0x0201 + variant);
  w.setBits(51, 0x0403 + variant);
  w.setBits(52, 0x0605 + variant);
  w.setBits(307, 0x0003 + variant);
  w.setBits(308, 0x0102 + variant);
  w.setDouble(6, 13.0 + variant);               /* zulu hour and minute */
  w.setDouble(7, 45.0 + variant);
  w.setDouble(49, v1 ? 40.0 : 80.0);            /* NAV1 signal: gates the NAV1 digits */
  w.setDouble(354, 2.0 - variant);
  w.setBits(355, 2 + variant);
  w.setDouble(332, v1 ? 0.0 : 16383.0);         /* gear: three states */
  w.setDouble(333, v1 ? 16383.0 : 0.0);
  w.setDouble(334, v1 ? 9000.0 : 8000.0);
  w.setDouble(323, v1 ? 0.0 : 1.0);
  w.setDouble(79, v1 ? 190.0 : 350.0);          /* bank: left of 180 is negative */
  w.setDouble(341, v1 ? 7.0 : -5.0);
  w.setDouble(31, 12.0 + 12 * variant);         /* DME1 distance and speed */
  w.setDouble(32, 120.0);
  const double fuel[][2] = {{292, 60}, {294, 30}, {296, 10}, {290, 40}, {298, 50},
                            {300, 25}, {302, 25}, {303, 60}, {304, 50}, {305, 10}};
  for (const auto &f : fuel) w.setDouble((uint32_t)f[0], f[1] + 2 * variant);
  w.setDouble(154, 16384.0);                    /* engine RPM scalers */
  w.setDouble(189, 70000.0 + variant);
  w.primaryWords[0x0896] = (uint16_t)(8192 + 100 * variant);  /* engine N1 and N2 words */
  w.primaryWords[0x0898] = (uint16_t)(16384 + 100 * variant);
  w.primaryWords[0x092E] = (uint16_t)(1000 + 100 * variant);
  w.primaryWords[0x0930] = (uint16_t)(32768 + 100 * variant);
  return w;
}

std::vector<uint32_t> registeredTokens(const ModuleRun &run, const std::string &from, const std::string &to) {
  std::vector<uint32_t> tokens;
  for (const std::string &l : run.calls("REG", from, to)) tokens.push_back((uint32_t)std::stoul(l.substr(4)));
  return tokens;
}

std::string describe(int row) {
  if (row < 0) return "the frame";
  const Row &r = valueRows()[row];
  std::ostringstream s;
  s << "row " << row << " (token " << r.token << " " << tokenName(r.token) << ", kind " << r.kind
    << ", epic " << r.epic << ", format " << r.format << ")";
  return s.str();
}

/* The bit pattern of a computed value depends on the order of the
** arithmetic, which is the module's own: compare computed lines without it. */
std::string withoutBits(const std::string &line) {
  size_t a = line.find("[0x");
  size_t b = a == std::string::npos ? a : line.find(']', a);
  return b == std::string::npos ? line : line.substr(0, a) + line.substr(b + 1);
}

/* Compare what the model predicts for one pass with what the card
** received and the log shows; report the first difference with its row. */
void expectPass(const ModuleRun &run, const std::vector<Emit> &predicted, const std::string &from,
                const std::string &to, int handle, bool checkLog) {
  std::vector<std::string> got = run.messages(handle, from, to);
  std::vector<std::string> want;
  std::vector<int> rows;
  for (const Emit &e : predicted)
    if (!e.message.empty()) {
      want.push_back(e.message);
      rows.push_back(e.row);
    }
  for (size_t i = 0; i < want.size() || i < got.size(); i++) {
    std::string g = i < got.size() ? got[i] : "(nothing)";
    std::string w = i < want.size() ? want[i] : "(nothing)";
    if (g != w) {
      ADD_FAILURE() << "message " << i << ": expected " << w << " from "
                    << (i < rows.size() ? describe(rows[i]) : std::string("-"))
                    << ", card got " << g;
      break;
    }
  }
  if (!checkLog) return;
  std::vector<std::string> lines = run.logLines(from, to);
  size_t k = 0;
  for (const Emit &e : predicted)
    for (const std::string &want : e.log) {
      std::string g = k < lines.size() ? lines[k] : "(nothing)";
      bool same = e.computed ? withoutBits(g) == withoutBits(want) : g == want;
      if (!same) {
        ADD_FAILURE() << "log line " << k << " of " << describe(e.row) << ":\n  expected: " << want
                      << "\n  log has:  " << g;
        return;
      }
      k++;
    }
  EXPECT_EQ(k, lines.size()) << "more log lines than predicted, first: "
                             << (k < lines.size() ? lines[k] : "");
}

/* A message of the frame around a value pass. */
Emit frameMessage(const std::string &message, const std::string &line = "") {
  Emit e;
  e.row = -1;
  e.message = message;
  if (!line.empty()) e.log.push_back(line);
  return e;
}

std::vector<Emit> framed(std::vector<Emit> lead, const std::vector<Emit> &pass) {
  lead.insert(lead.end(), pass.begin(), pass.end());
  return lead;
}

/* The test's own choice of values must not put any converted number on a
** rounding knife edge. */
void expectClearRounding(const Model &m) {
  for (int row : m.ambiguousRows()) ADD_FAILURE() << "value of the test too close to .5: " << describe(row);
}

/* The transcription's own shape: 910 rows, kinds by range, row 836. */
TEST(IndependentValueTable, TranscriptionShape) {
  const std::vector<Row> &rows = valueRows();
  ASSERT_EQ(rows.size(), (size_t)kRowCount);
  for (int i = 0; i < kRowCount; i++) {
    SCOPED_TRACE(describe(i));
    EXPECT_EQ(rows[i].row, i);
    int kind = rows[i].kind;
    if (i <= 305) EXPECT_TRUE(kind == 1 || kind == 2 || kind == -1);
    else if (i <= 310) EXPECT_EQ(kind, 4);
    else if (i <= 405) EXPECT_EQ(kind, 3);
    else if (i == 836) EXPECT_EQ(kind, 2);
    else EXPECT_EQ(kind, 5);
    if (rows[i].token) EXPECT_STRNE(tokenName(rows[i].token), "");
  }
}

/* With Sets=ALL the module registers the variable of every active record
** with a token from 1 to 861, in table order, and the full pass after the
** start sends and logs exactly what the rows predict (LogVMCP adds the
** lines of the VMCP rows). */
TEST(IndependentValueTable, RegistrationAndFullPassWithSetsAll) {
  World world = valueWorld(0);
  Model model(world);
  model.initialise(0xFFFFFFFF, ModelSettings{1, 1, -1});
  std::vector<Emit> pass = model.cycle();
  expectClearRounding(model);
  RunOptions options;
  options.world = world;
  ModuleRun run = runModule("[All]\nLog=1\nLogVMCP=1\nSets=ALL\n", startAndOneCycle, options);
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(registeredTokens(run, "", "started"), model.registrations());
  EXPECT_EQ(run.calls("UNREGISTERED").size(), 0u);
  EXPECT_EQ(run.calls("PANEL").size(), 0u);
  expectPass(run, pass, "started", "pass", 101, true);
}

/* A few encodings stated outright, from the same full pass. */
TEST(IndependentValueTable, ConcreteEncodingsOfTheFullPass) {
  RunOptions options;
  options.world = valueWorld(0);
  ModuleRun run = runModule("[All]\nSets=ALL\n", startAndOneCycle, options);
  ASSERT_TRUE(run.exitedCleanly());
  std::vector<std::string> got = run.messages(101, "started", "");
  auto sent = [&](const std::string &m) {
    for (const std::string &g : got)
      if (g == m) return true;
    return false;
  };
  const char *const expected[] = {
      "PH 1 45 23 41 9",     /* COM 0x2345 */
      "PH 2 80 10 56 4",     /* NAV1 0x1080: 1080 */
      "PH 4 45 123 57 48",   /* ADF 1234.5 */
      "PH 5 4 5 6 7",        /* transponder 7654 */
      "PH 32 22 30 0 128",   /* latitude 22.5 S */
      "PH 33 90 0 0 128",    /* longitude 270: 90 W */
      "PH 61 65 66 67 68",   /* ADF identity text */
      "PH 78 45 13 0 0",     /* zulu 13:45 */
      "PH 13 10 0 10 128",   /* bank 350: 10 left */
      "PH 23 5 0 5 128",     /* temperature -5 */
      "PH 80 0 1 100 0",     /* left tank capacities 60 + 30 + 10 */
      "PH 91 50 0 50 0",     /* left tank 50 of 100: 50 % */
      "PH 88 6 0 6 0",       /* DME1 12 NM at 120 kt: 6 min */
      "PH 100 96 40 0 16",   /* engine 1 RPM 16384 * 16384 / 65536 */
      "QP 6", "QP 5", "QP 10", /* gear: up, down, moving */
      "QP 16", "QP 2", "QP 97",
  };
  for (const char *m : expected) EXPECT_TRUE(sent(m)) << m;
  /* NAV2's 0x23A5 is no BCD: nothing goes to PH 3. */
  for (const std::string &g : got) EXPECT_NE(g.rfind("PH 3 ", 0), 0u) << g;
}

/* Each group word alone, one aircraft after the other: what is registered
** and what the full pass sends after each new initialisation. */
TEST(IndependentValueTable, EveryGroupWordSelectsItsRows) {
  struct Word {
    const char *word;
    bool logVmcp;
  };
  const Word words[] = {{"TR1", false}, {"KR1", false}, {"CP", false}, {"GPS", false},
                        {"ADV", false}, {"MCP", false}, {"WEA", false}, {"OTHER", false},
                        {"CONFIG", false}, {"NAV", false}, {"CPEXTRA", false}, {"CFG", false},
                        {"CPX", false}, {"LOG", false}, {"1JET", false}, {"2JET", false},
                        {"3JET", false}, {"4JET", false}, {"1PROP", false}, {"2PROP", false},
                        {"3PROP", false}, {"4PROP", false}, {"FUEL", false}, {"NONE", false},
                        {"WEA", true}};
  std::string cfg;
  for (size_t i = 0; i < sizeof words / sizeof words[0]; i++)
    cfg += "[G" + std::to_string(i) + "-" + words[i].word + "]\nLogVMCP=" +
           (words[i].logVmcp ? "1" : "0") + "\nSets=" + words[i].word + "\n";
  RunOptions options;
  options.world = valueWorld(0);
  options.title = "G0-TR1";
  const size_t count = sizeof words / sizeof words[0];
  ModuleRun run = runModule(cfg, [&](Session &s) {
    s.start();
    s.cycle();
    s.mark("0");
    for (size_t i = 1; i < count; i++) {
      s.title("G" + std::to_string(i) + "-" + words[i].word);
      s.cycle();
      s.mark(std::to_string(i));
    }
  }, options);
  ASSERT_TRUE(run.exitedCleanly());
  Model model(options.world);
  for (size_t i = 0; i < count; i++) {
    SCOPED_TRACE(std::string("Sets=") + words[i].word + (words[i].logVmcp ? " with LogVMCP" : ""));
    uint32_t active = 0xA0000000 | groupMask(words[i].word) | (words[i].logVmcp ? 0x04000000 : 0);
    if (!strcmp(words[i].word, "NONE")) active = 0xA0000000;
    model.initialise(active, ModelSettings{0, words[i].logVmcp, -1});
    std::vector<Emit> pass = model.cycle();
    std::string from = i ? std::to_string(i - 1) : "", to = std::to_string(i);
    EXPECT_EQ(registeredTokens(run, from, to), model.registrations());
    std::vector<Emit> lead = {frameMessage("QP 103")};
    if (!i) lead.insert(lead.begin(), frameMessage("QP 100"));
    expectPass(run, framed(lead, pass), from, to, 101, false);
  }
  expectClearRounding(model);
}

/* After the full pass every value changes; with MaxScanFrequency out of
** reach each record is read when its count reaches its period, starting
** from its phase, and sent if its message changed: every cycle's messages
** and log lines follow from the rows' periods and phases. */
TEST(IndependentValueTable, ReadScheduleFollowsPeriodAndPhase) {
  World first = valueWorld(0), second = valueWorld(1);
  const int cycles = 32;
  RunOptions options;
  options.world = first;
  ModuleRun run = runModule("[All]\nLog=1\nSets=ALL\nMaxScanFrequency=1000\n", [&](Session &s) {
    s.start();
    s.cycle();
    s.mark("0");
    s.apply(second);
    for (int k = 1; k <= cycles; k++) {
      s.cycle();
      s.mark(std::to_string(k));
    }
  }, options);
  ASSERT_TRUE(run.exitedCleanly());
  Model model(first);
  model.initialise(0xFFFFFFFF, ModelSettings{1, 0, 1000});
  model.cycle();
  model.setWorld(second);
  for (int k = 1; k <= cycles; k++) {
    SCOPED_TRACE("cycle " + std::to_string(k) + " after the full pass");
    std::vector<Emit> pass = model.cycle();
    /* The tenth cycle after the full pass also sends the first-set milestone. */
    if (k == 10) pass.push_back(frameMessage("QP 102", "@ QP102 = First set of values sent"));
    expectPass(run, pass, std::to_string(k - 1), std::to_string(k), 101, true);
  }
  expectClearRounding(model);
}

} // namespace
} // namespace indep
