/*
** panel.cpp: the virtual panel (see panel.h).
*/
#include "emu/demo/panel.h"

#include <algorithm>
#include <map>

#include "catalog/catalog.h"
#include "catalog/valuedefs_table.h"
#include "catalog/milestones.h"
#include "emu/host/scenario.h"

namespace tvxdemo {
namespace {

using tvxhost::rowFor;
using tvxhost::rowName;

/* The module's own QP milestones, with the texts its log gives them. */
const char* milestoneText(int32_t qp) {
  for (const tvx::MilestoneLine& m : tvx::kMilestoneLines) {
    if (m.qp == qp) return m.text;
  }
  return nullptr;
}

/* PH 0 carries the panel identification, not a value. */
constexpr int32_t kPanelIdPh = 0;

// Turns the token list into a lookup by id; ids at or above kTokenCount are dropped.
std::vector<bool> tokenSet(const std::vector<uint32_t>& tokens) {
  std::vector<bool> set(tvx::kTokenCount, false);
  for (uint32_t t : tokens) {
    if (t < set.size()) set[t] = true;
  }
  return set;
}

// One Display per PH number the card has received, in PH order. PH 0 never takes a row, and a PH
// number with no row keeps format 0 and no units.
void addDisplays(const CardState& card, const std::vector<bool>& registered, Panel& out) {
  for (int32_t ph = 0; ph < kPhNumbers; ph++) {
    if (!card.received[ph]) continue;
    Display d;
    d.ph = ph;
    std::copy(card.bytes[ph], card.bytes[ph] + 4, d.bytes);
    // A negative row means no row of the value table drives this PH number.
    int row = ph == kPanelIdPh ? -1 : rowFor(tvx::kKindPh, ph, registered);
    if (row >= 0) {
      d.name = rowName(tvx::ValueDefTable[row]);
      d.format = tvx::ValueDefTable[row].format;
      d.units = tvxhost::valueUnits(tvx::ValueDefTable[row]);
    } else {
      d.name = ph == kPanelIdPh ? "(panel identification)" : "(host read)";
    }
    d.text = displayText(d.format, d.bytes);
    out.displays.push_back(d);
  }
}

void addLamps(const CardState& card, const std::vector<bool>& registered, Panel& out) {
  std::map<int32_t, Lamp> byRow; /* rows by index; QP numbers without one below */
  std::map<int32_t, Lamp> strays;
  std::map<int32_t, int> rowOfQp; /* the card holds thousands of QPs, few numbers */
  // QPs are walked in arrival order, so each lamp ends in the state of its last QP. Milestone QPs
  // only set out.milestone, the last one winning, and make no lamp.
  for (size_t i = 0; i < card.qps.size(); i++) {
    int32_t q = card.qps[i];
    if (const char* text = milestoneText(q)) {
      out.milestone = text;
      continue;
    }
    auto known = rowOfQp.find(q);
    int row = known != rowOfQp.end() ? known->second
                                     : (rowOfQp[q] = rowFor(tvx::kKindQp, q, registered));
    // A QP with no row becomes a stray lamp keyed by the QP itself, with span 1.
    Lamp& l = row >= 0 ? byRow[row] : strays[q];
    // A lamp is set up only on its first QP; later QPs only update its state.
    if (l.name.empty() && row >= 0) {
      const tvx::ValueDef& r = tvx::ValueDefTable[row];
      l.qp = r.epicNumber;
      l.span = lampSpan(r.format);
      l.name = rowName(r);
      l.format = r.format;
    } else if (l.name.empty()) {
      l.qp = q;
      l.span = 1;
      l.name = "(no value definition)";
    }
    // Example: a row with epicNumber 40 that receives QP 41 gets state 1.
    l.state = q - l.qp;
    l.stateText = lampStateText(l.format, l.state);
    l.lit = l.stateText != "off";
    // History entries are made only for QPs whose arrival cycle was noted.
    if (i < card.qpCycles.size()) l.changes.push_back({card.qpCycles[i], l.state});
  }
  for (auto& [row, lamp] : byRow) out.lamps.push_back(lamp);
  for (auto& [q, lamp] : strays) out.lamps.push_back(lamp);
  // The stable sort orders by first QP and keeps the earlier order among lamps with equal qp.
  std::stable_sort(out.lamps.begin(), out.lamps.end(),
                   [](const Lamp& a, const Lamp& b) { return a.qp < b.qp; });
}

}  // namespace

void readCardPh(const tvxhost::CardControl& card, CardState& out) {
  for (int32_t ph = 0; ph < kPhNumbers; ph++) {
    // Without a bound ph function, every PH number reads as not received.
    out.received[ph] = card.ph && card.ph(ph, out.bytes[ph]) != 0;
  }
}

void readCard(const tvxhost::CardControl& card, CardState& out) {
  readCardPh(card, out);
  out.qps.assign(kMaxKeptQps, 0);
  // qps first gets room for kMaxKeptQps; then it is cut to the count the card reports, clamped to
  // 0..kMaxKeptQps, while qpTotal keeps the unclamped count.
  out.qpTotal = card.qps ? card.qps(out.qps.data(), kMaxKeptQps) : 0;
  out.qps.resize(static_cast<size_t>(std::clamp(out.qpTotal, 0, kMaxKeptQps)));
}

void buildPanel(const CardState& card, const std::vector<uint32_t>& registered, Panel& out) {
  out = Panel{};
  std::vector<bool> set = tokenSet(registered);
  addDisplays(card, set, out);
  addLamps(card, set, out);
  // Example: a card reporting 5000 QPs keeps 4096, so 904 are not kept.
  out.qpsNotKept = card.qpTotal - static_cast<int32_t>(card.qps.size());
}

}  // namespace tvxdemo
