/*
** rowkit.h: value definitions a test makes for itself, and one row seen
** with all that the module keeps for it.
**
** The module reads its rows through tvx::Defs.  OwnRows copies the built-in
** rows into a table the test may write and installs it while it lives, so
** a case can build the row it needs without touching the built-in table.
** RowOf views one row together with what the configuration (Choices, Vars)
** and the run time (Runs) keep for it, under the names of their fields, so
** a case reads as the row it builds.
*/
#pragma once
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/valuedefs_table.h"
#include "config/valuedefs.h"
#include "output/send.h"

namespace tvxtest {

class OwnRows {
 public:
  OwnRows() : rows_(std::begin(tvx::ValueDefTable), std::end(tvx::ValueDefTable)) {
    tvx::valueDefsInstall(rows_.data());
  }
  ~OwnRows() { tvx::valueDefsInstall(nullptr); }
  OwnRows(const OwnRows&) = delete;
  OwnRows& operator=(const OwnRows&) = delete;
  tvx::ValueDef& operator[](int i) { return rows_[static_cast<size_t>(i)]; }

 private:
  std::vector<tvx::ValueDef> rows_;
};

/* Def is ValueDef for a row of an OwnRows table, const ValueDef for a
** built-in one; the state is writable either way. */
template <class Def>
struct RowOf {
  template <class T>
  using F = std::conditional_t<std::is_const_v<Def>, const T, T>;

  RowOf(Def& d, int i)
      : index(i), def(d), scanPeriod(d.scanPeriod), kind(d.kind), epicNumber(d.epicNumber),
        format(d.format), factor(d.factor), divisor(d.divisor), limit(d.limit),
        tokenId(d.tokenId), vmcpName(d.vmcpName), hostOffset(d.hostOffset), hostMul(d.hostMul),
        hostDiv(d.hostDiv), hostMask(d.hostMask), hostMatch(d.hostMatch),
        sharedSlot(d.sharedSlot), gate(d.gate), substituteOffset(d.substituteOffset),
        groups(tvx::Choices.row[i].groups), scaleRange(tvx::Choices.row[i].scaleRange),
        scaleMul(tvx::Choices.row[i].scaleMul), scaleDiv(tvx::Choices.row[i].scaleDiv),
        var(tvx::Vars.row[i]), scanCount(tvx::Runs.row[i].scanCount),
        lastValue(tvx::Runs.row[i].lastValue), hostValue(tvx::Runs.row[i].hostValue),
        hostLastValue(tvx::Runs.row[i].hostLastValue),
        lastSentBytes(tvx::Runs.row[i].lastSentBytes) {}

  /* The row emptied: definition, choice, block and run state all 0. */
  void clear() {
    if constexpr (!std::is_const_v<Def>) def = tvx::ValueDef{};
    tvx::Choices.row[index] = tvx::ValueChoice{};
    tvx::Vars.row[index] = tvx::VarBlock{};
    tvx::Runs.row[index] = tvx::ValueRun{};
  }

  int index;
  Def& def;
  F<int32_t>& scanPeriod;
  F<int32_t>& kind;
  F<int32_t>& epicNumber;
  F<decltype(tvx::ValueDef::format)>& format;
  F<double>& factor;
  F<double>& divisor;
  F<int32_t>& limit;
  F<uint32_t>& tokenId;
  F<uint16_t>& vmcpName;
  F<uint16_t>& hostOffset;
  F<uint16_t>& hostMul;
  F<int16_t>& hostDiv;
  F<uint16_t>& hostMask;
  F<uint16_t>& hostMatch;
  F<uint32_t>& sharedSlot;
  F<int32_t>& gate;
  F<uint32_t>& substituteOffset;
  uint32_t& groups;
  int32_t& scaleRange;
  int32_t& scaleMul;
  int32_t& scaleDiv;
  tvx::VarBlock& var;
  int32_t& scanCount;
  uint8_t (&lastValue)[8];
  uint32_t& hostValue;
  uint32_t& hostLastValue;
  uint32_t& lastSentBytes;
};

using Row = RowOf<tvx::ValueDef>;
using BuiltInRow = RowOf<const tvx::ValueDef>;

inline Row row(OwnRows& rows, int i) { return Row(rows[i], i); }
/* Row i of the rows the module reads, read-only. */
inline BuiltInRow row(int i) { return BuiltInRow(tvx::Defs[i], i); }

}  // namespace tvxtest
