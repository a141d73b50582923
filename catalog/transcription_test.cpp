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
** against the table field of the same name.
*/
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog.h"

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

TEST(Transcription, ValueDefinitions) {
  using R = tvx::ValueDef;
  std::vector<Column<R>> columns = {
      num<R>("scanCount", [](const R& r) { return r.scanCount; }),
      num<R>("scanPeriod", [](const R& r) { return r.scanPeriod; }),
      num<R>("groups", [](const R& r) { return r.groups; }),
      num<R>("kind", [](const R& r) { return r.kind; }),
      num<R>("epicNumber", [](const R& r) { return r.epicNumber; }),
      num<R>("format", [](const R& r) { return r.format; }),
      num<R>("factor", [](const R& r) { return r.factor; }),
      num<R>("divisor", [](const R& r) { return r.divisor; }),
      num<R>("limit", [](const R& r) { return r.limit; }),
      num<R>("tokenId", [](const R& r) { return r.var.tokenId; }),
      num<R>("varPtr", [](const R& r) { return r.var.varPtr; }),
      num<R>("varType", [](const R& r) { return r.var.varType; }),
      num<R>("value", [](const R& r) { return bytes8(r.var.value); }),
      num<R>("lastValue", [](const R& r) { return bytes8(r.lastValue); }),
      num<R>("vmcpName", [](const R& r) { return r.vmcpName; }),
      num<R>("hostOffset", [](const R& r) { return r.hostOffset; }),
      num<R>("hostMul", [](const R& r) { return r.hostMul; }),
      num<R>("hostDiv", [](const R& r) { return r.hostDiv; }),
      num<R>("hostMask", [](const R& r) { return r.hostMask; }),
      num<R>("hostMatch", [](const R& r) { return r.hostMatch; }),
      num<R>("hostValue", [](const R& r) { return r.hostValue; }),
      num<R>("hostLastValue", [](const R& r) { return r.hostLastValue; }),
      /* The slot numbers follow from the computed values' inputs
      ** (catalog/computed.h), so only which rows store one is compared.  A
      ** positive gate in the file names an engine's slot pair; the table
      ** leaves that to the engine's computed row and holds only the radio
      ** gates (0 or less). */
      num<R>("sharedSlot", [](const R& r) { return r.sharedSlot != 0 ? 1.0 : 0.0; },
             [](double v) { return v != 0 ? 1.0 : 0.0; }),
      num<R>("gate", [](const R& r) { return r.gate; }, [](double v) { return v > 0 ? 0.0 : v; }),
      num<R>("substituteOffset", [](const R& r) { return r.substituteOffset; }),
      num<R>("lastSentBytes", [](const R& r) { return r.lastSentBytes; }),
      num<R>("scaleRange", [](const R& r) { return r.scaleRange; }),
      num<R>("scaleMul", [](const R& r) { return r.scaleMul; }),
      num<R>("scaleDiv", [](const R& r) { return r.scaleDiv; }),
  };
  compareTable("valuedefs.csv", tvx::ValueDefTableOriginal, tvx::kValueDefCount + 1, columns);
}

TEST(Transcription, Events) {
  using R = tvx::EventDef;
  std::vector<Column<R>> columns = {
      num<R>("eventId", [](const R& r) { return r.eventId; }),
      txt<R>("name", [](const R& r) { return r.name; }),
      num<R>("axisCode", [](const R& r) { return r.axisCode; }),
      num<R>("joystick", [](const R& r) { return r.joystick; }),
      num<R>("axisField", [](const R& r) { return r.axisField; }),
      num<R>("writeSize", [](const R& r) { return r.writeSize; }),
      num<R>("writeOffset", [](const R& r) { return r.writeOffset; }),
      num<R>("writeType", [](const R& r) { return r.writeType; }),
  };
  compareTable("events.csv", tvx::EventTableOriginal, tvx::kEventCount + 1, columns);
}

TEST(Transcription, ButtonActions) {
  using R = tvx::ButtonDef;
  std::vector<Column<R>> columns = {
      num<R>("assignment", [](const R& r) { return r.assignment; }),
      num<R>("code", [](const R& r) { return r.code; }),
      num<R>("param", [](const R& r) { return r.param; }),
      txt<R>("name", [](const R& r) { return r.name; }),
      num<R>("lastAxisValue", [](const R& r) { return r.lastAxisValue; }),
  };
  compareTable("buttons.csv", tvx::ButtonActionTableOriginal, tvx::kButtonActionCount + 1, columns);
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
