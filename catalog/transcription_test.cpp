/*
** transcription_test.cpp: the built-in tables against a second, separate
** transcription of the same tables (catalog/testdata/*.csv).
**
** The CSV files were made apart from the C++ tables, by other means, and
** hold every field of every row, the rows made by rule and the end rows
** included.  Any difference is a typing error on one side: a PH number, a
** format or a group that is wrong sends a value to the wrong display.
**
** Each CSV file starts with a line of column names; each column is checked
** against the table field of the same name, or for what the configuration
** and the run time keep per row, against the load-time value of that
** field in the array of the layer that keeps it.
*/
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/valuedefs_table.h"
#include "config/assign.h"
#include "config/valuedefs.h"
#include "joystick/joystick.h"
#include "output/send.h"

namespace {

struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

Csv readCsv(const std::string& name) {
  Csv csv;
  std::ifstream in(std::string(TVX_CATALOG_TESTDATA) + "/" + name);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    if (first)
      csv.header = cells;
    else
      csv.rows.push_back(cells);
    first = false;
  }
  return csv;
}

/* One column: a number field (integers are exact in a double) or a text. */
template <class Row>
struct Column {
  const char* name;
  std::function<double(const Row&)> number;
  std::function<std::string(const Row&)> text;
  /* What the table holds for the file's number, where the two keep a fact
  ** in different forms; nullptr: the number itself. */
  std::function<double(double)> fromFile;
};

template <class Row>
Column<Row> num(const char* name, std::function<double(const Row&)> f) {
  return {name, f, nullptr, nullptr};
}
template <class Row>
Column<Row> num(const char* name, std::function<double(const Row&)> f, std::function<double(double)> fromFile) {
  return {name, f, nullptr, fromFile};
}
template <class Row>
Column<Row> txt(const char* name, std::function<const char*(const Row&)> f) {
  return {name, nullptr, [f](const Row& r) { const char* s = f(r); return std::string(s ? s : ""); }, nullptr};
}

/* Compares rows 0 .. count-1 of table with the file, column by column. */
template <class Row>
void compareTable(const char* file, const Row* table, int count, const std::vector<Column<Row>>& columns) {
  Csv csv = readCsv(file);
  ASSERT_FALSE(csv.header.empty()) << file << " missing";
  ASSERT_EQ(csv.rows.size(), static_cast<size_t>(count)) << file;
  ASSERT_EQ(csv.header.size(), columns.size() + 1) << file << ": a column is not checked";
  for (size_t c = 0; c < columns.size(); c++) ASSERT_EQ(csv.header[c + 1], columns[c].name) << file;
  for (int r = 0; r < count; r++) {
    const std::vector<std::string>& cells = csv.rows[r];
    ASSERT_EQ(cells.size(), csv.header.size()) << file << " line of row " << r;
    ASSERT_EQ(std::atoi(cells[0].c_str()), r) << file;
    for (size_t c = 0; c < columns.size(); c++) {
      const std::string& want = cells[c + 1];
      double wanted = std::strtod(want.c_str(), nullptr);
      if (columns[c].fromFile) wanted = columns[c].fromFile(wanted);
      if (columns[c].number)
        EXPECT_EQ(columns[c].number(table[r]), wanted)
            << file << " row " << r << " " << columns[c].name;
      else
        EXPECT_EQ(columns[c].text(table[r]), want) << file << " row " << r << " " << columns[c].name;
    }
  }
}

double bytes8(const uint8_t v[8]) { return tvx::valueLow32(v) + 4294967296.0 * tvx::valueHigh32(v); }

/* The row numbers 0 .. count-1: the columns look each row up in the table
** and in the arrays kept by row. */
std::vector<int> rowNumbers(int count) {
  std::vector<int> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) rows[static_cast<size_t>(i)] = i;
  return rows;
}

TEST(Transcription, ValueDefinitions) {
  using R = int;
  using tvx::ValueDefTable;
  auto def = [](R i) -> const tvx::ValueDef& { return ValueDefTable[i]; };
  auto choice = [](R i) -> const tvx::ValueChoice& { return tvx::Choices.row[i]; };
  auto var = [](R i) -> const tvx::VarBlock& { return tvx::Vars.row[i]; };
  auto run = [](R i) -> const tvx::ValueRun& { return tvx::Runs.row[i]; };
  std::vector<Column<R>> columns = {
      num<R>("scanCount", [=](R i) { return def(i).scanPhase; }),
      num<R>("scanPeriod", [=](R i) { return def(i).scanPeriod; }),
      num<R>("groups", [=](R i) { return def(i).groups; }),
      num<R>("kind", [=](R i) { return def(i).kind; }),
      num<R>("epicNumber", [=](R i) { return def(i).epicNumber; }),
      num<R>("format", [=](R i) { return def(i).format; }),
      num<R>("factor", [=](R i) { return def(i).factor; }),
      num<R>("divisor", [=](R i) { return def(i).divisor; }),
      num<R>("limit", [=](R i) { return def(i).limit; }),
      num<R>("tokenId", [=](R i) { return def(i).tokenId; }),
      num<R>("varPtr", [=](R i) { return var(i).varPtr; }),
      num<R>("varType", [=](R i) { return var(i).varType; }),
      num<R>("value", [=](R i) { return bytes8(var(i).value); }),
      num<R>("lastValue", [=](R i) { return bytes8(run(i).lastValue); }),
      num<R>("vmcpName", [=](R i) { return def(i).vmcpName; }),
      num<R>("hostOffset", [=](R i) { return def(i).hostOffset; }),
      num<R>("hostMul", [=](R i) { return def(i).hostMul; }),
      num<R>("hostDiv", [=](R i) { return def(i).hostDiv; }),
      num<R>("hostMask", [=](R i) { return def(i).hostMask; }),
      num<R>("hostMatch", [=](R i) { return def(i).hostMatch; }),
      num<R>("hostValue", [=](R i) { return run(i).hostValue; }),
      num<R>("hostLastValue", [=](R i) { return run(i).hostLastValue; }),
      /* The slot numbers follow from the computed values' inputs
      ** (catalog/computed.h), so only which rows store one is compared.  A
      ** positive gate in the file names an engine's slot pair; the table
      ** leaves that to the engine's computed row and holds only the radio
      ** gates (0 or less). */
      num<R>("sharedSlot", [=](R i) { return def(i).sharedSlot != 0 ? 1.0 : 0.0; },
             [](double v) { return v != 0 ? 1.0 : 0.0; }),
      num<R>("gate", [=](R i) { return def(i).gate; }, [](double v) { return v > 0 ? 0.0 : v; }),
      num<R>("substituteOffset", [=](R i) { return def(i).substituteOffset; }),
      num<R>("lastSentBytes", [=](R i) { return run(i).lastSentBytes; }),
      num<R>("scaleRange", [=](R i) { return choice(i).scaleRange; }),
      num<R>("scaleMul", [=](R i) { return choice(i).scaleMul; }),
      num<R>("scaleDiv", [=](R i) { return choice(i).scaleDiv; }),
  };
  compareTable("valuedefs.csv", rowNumbers(tvx::kValueDefCount + 1).data(), tvx::kValueDefCount + 1,
               columns);
  /* The state kept per row starts from the built-in row: the same file. */
  for (int i = 0; i <= tvx::kValueDefCount; i++) {
    EXPECT_EQ(choice(i).groups, def(i).groups) << "row " << i;
    EXPECT_EQ(run(i).scanCount, def(i).scanPhase) << "row " << i;
    EXPECT_EQ(var(i).tokenId, def(i).tokenId) << "row " << i;
  }
}

TEST(Transcription, Events) {
  using R = int;
  auto row = [](R i) -> const tvx::EventDef& { return tvx::EventTable[i]; };
  auto axis = [](R i) -> const tvx::AxisEventChoice& { return tvx::Assign.axisEvents[i]; };
  std::vector<Column<R>> columns = {
      num<R>("eventId", [=](R i) { return row(i).eventId; }),
      txt<R>("name", [=](R i) { return row(i).name; }),
      num<R>("axisCode", [=](R i) { return axis(i).axisCode; }),
      num<R>("joystick", [=](R i) { return axis(i).joystick; }),
      num<R>("axisField", [=](R i) { return axis(i).axisField; }),
      num<R>("writeSize", [=](R i) { return axis(i).writeSize; }),
      num<R>("writeOffset", [=](R i) { return axis(i).writeOffset; }),
      num<R>("writeType", [=](R i) { return axis(i).writeType; }),
  };
  compareTable("events.csv", rowNumbers(tvx::kEventCount + 1).data(), tvx::kEventCount + 1, columns);
}

TEST(Transcription, ButtonActions) {
  using R = int;
  auto row = [](R i) -> const tvx::ButtonDef& { return tvx::ButtonActionTable[i]; };
  std::vector<Column<R>> columns = {
      num<R>("assignment", [](R i) { return tvx::Assign.buttonAssignments[i]; }),
      num<R>("code", [=](R i) { return row(i).code; }),
      num<R>("param", [=](R i) { return row(i).param; }),
      txt<R>("name", [=](R i) { return row(i).name; }),
      num<R>("lastAxisValue", [](R i) { return tvx::Joy.lastAxisValue.row[i]; }),
  };
  compareTable("buttons.csv", rowNumbers(tvx::kButtonActionCount + 1).data(),
               tvx::kButtonActionCount + 1, columns);
}

TEST(Transcription, TokenGroupAndVmcpNames) {
  using N = const char*;
  compareTable<N>("tokens.csv", tvx::TokenNameTable, tvx::kTokenCount,
                  {txt<N>("name", [](const N& n) { return n; })});
  compareTable<N>("vmcp.csv", tvx::VmcpNameTable, tvx::kVmcpNameCount,
                  {txt<N>("name", [](const N& n) { return n; })});
  using G = tvx::GroupWord;
  compareTable<G>("groups.csv", tvx::GroupTable, tvx::kGroupWordCount,
                  {txt<G>("word", [](const G& g) { return g.word; }),
                   num<G>("mask", [](const G& g) { return g.mask; })});
}

}  // namespace
