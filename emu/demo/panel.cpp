/*
** panel.cpp: the virtual panel (see panel.h).
*/
#include "emu/demo/panel.h"

#include <algorithm>
#include <map>

#include "catalog/catalog.h"
#include "emu/host/scenario.h"

namespace tvxdemo {
namespace {

/* The module's own QP milestones, with the texts its log gives them. */
struct Milestone {
  int32_t qp;
  const char* text;
};
const Milestone kMilestones[] = {
    {100, "Install Done"},
    {101, "Kill Done"},
    {102, "First set of values sent"},
    {103, "Initialisation Done"},
};

const char* milestoneText(int32_t qp) {
  for (const Milestone& m : kMilestones) {
    if (m.qp == qp) return m.text;
  }
  return nullptr;
}

/* PH 0 carries the panel identification, not a value. */
constexpr int32_t kPanelIdPh = 0;

/* Lower is a better claim on a shared number: a variable the module
** registered, then a value it computes, then a host word, then a row that
** is not in use. */
int rankOf(const tvx::ValueDef& row, const std::vector<bool>& registered) {
  uint32_t token = row.var.tokenId;
  if (token >= 1 && token <= tvx::kLastSimToken) return registered[token] ? 0 : 3;
  if (token > tvx::kLastSimToken) return 1;
  return 2;
}

bool owns(const tvx::ValueDef& row, int32_t kind, int32_t number) {
  if (row.kind != kind || row.epicNumber < 0) return false;
  if (kind == tvx::kKindPh) return row.epicNumber == number;
  return number >= row.epicNumber && number < row.epicNumber + lampSpan(row.format);
}

/* Index of the row that drives a PH number or owns a QP number; -1. */
int rowFor(int32_t kind, int32_t number, const std::vector<bool>& registered) {
  int best = -1, bestRank = 99;
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const tvx::ValueDef& row = tvx::ValueDefTableOriginal[i];
    if (!owns(row, kind, number)) continue;
    int rank = rankOf(row, registered);
    if (rank < bestRank) {
      best = i;
      bestRank = rank;
    }
  }
  return best;
}

std::string rowName(const tvx::ValueDef& row) {
  if (row.var.tokenId) return tvx::tokenName(row.var.tokenId);
  const char* host = tvx::vmcpNameText(row.vmcpName);
  return *host ? host : "(host word)";
}

std::string digitPair(uint8_t b) {
  if (b > 99) return "??";
  return {static_cast<char>('0' + b / 10), static_cast<char>('0' + b % 10)};
}

bool signedFormat(int32_t format) { return format == 5 || format == 19; }

std::vector<bool> tokenSet(const std::vector<uint32_t>& tokens) {
  std::vector<bool> set(tvx::kTokenCount, false);
  for (uint32_t t : tokens) {
    if (t < set.size()) set[t] = true;
  }
  return set;
}

void addDisplays(const CardState& card, const std::vector<bool>& registered, Panel& out) {
  for (int32_t ph = 0; ph < kPhNumbers; ph++) {
    if (!card.received[ph]) continue;
    Display d;
    d.ph = ph;
    std::copy(card.bytes[ph], card.bytes[ph] + 4, d.bytes);
    int row = ph == kPanelIdPh ? -1 : rowFor(tvx::kKindPh, ph, registered);
    if (row >= 0) {
      d.name = rowName(tvx::ValueDefTableOriginal[row]);
      d.format = tvx::ValueDefTableOriginal[row].format;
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
  for (size_t i = 0; i < card.qps.size(); i++) {
    int32_t q = card.qps[i];
    if (const char* text = milestoneText(q)) {
      out.milestone = text;
      continue;
    }
    auto known = rowOfQp.find(q);
    int row = known != rowOfQp.end() ? known->second
                                     : (rowOfQp[q] = rowFor(tvx::kKindQp, q, registered));
    Lamp& l = row >= 0 ? byRow[row] : strays[q];
    if (l.name.empty() && row >= 0) {
      const tvx::ValueDef& r = tvx::ValueDefTableOriginal[row];
      l.qp = r.epicNumber;
      l.span = lampSpan(r.format);
      l.name = rowName(r);
      l.format = r.format;
    } else if (l.name.empty()) {
      l.qp = q;
      l.span = 1;
      l.name = "(no value definition)";
    }
    l.state = q - l.qp;
    l.stateText = lampStateText(l.format, l.state);
    l.lit = l.stateText != "off";
    if (i < card.qpCycles.size()) l.changes.push_back({card.qpCycles[i], l.state});
  }
  for (auto& [row, lamp] : byRow) out.lamps.push_back(lamp);
  for (auto& [q, lamp] : strays) out.lamps.push_back(lamp);
  std::stable_sort(out.lamps.begin(), out.lamps.end(),
                   [](const Lamp& a, const Lamp& b) { return a.qp < b.qp; });
}

}  // namespace

void readCardPh(const tvxhost::CardControl& card, CardState& out) {
  for (int32_t ph = 0; ph < kPhNumbers; ph++) {
    out.received[ph] = card.ph && card.ph(ph, out.bytes[ph]) != 0;
  }
}

void readCard(const tvxhost::CardControl& card, CardState& out) {
  readCardPh(card, out);
  out.qps.assign(kMaxKeptQps, 0);
  out.qpTotal = card.qps ? card.qps(out.qps.data(), kMaxKeptQps) : 0;
  out.qps.resize(static_cast<size_t>(std::clamp(out.qpTotal, 0, kMaxKeptQps)));
}

void buildPanel(const CardState& card, const std::vector<uint32_t>& registered, Panel& out) {
  out = Panel{};
  std::vector<bool> set = tokenSet(registered);
  addDisplays(card, set, out);
  addLamps(card, set, out);
  out.qpsNotKept = card.qpTotal - static_cast<int32_t>(card.qps.size());
}

int32_t lampSpan(int32_t format) {
  switch (format) {
    case 102: return 3; /* full, between, none */
    case 103: return 4; /* a state count: the marker beacons 0..3 */
    default: return 2;
  }
}

std::string lampStateText(int32_t format, int32_t state) {
  static const char* const kThreeStates[] = {"on", "middle", "off"};
  if (format == 102 && state >= 0 && state < 3) return kThreeStates[state];
  if (state == 0) return "off";
  if (state == 1 && format != 103) return "on";
  return "state " + std::to_string(state);
}

std::string displayText(int32_t format, const uint8_t b[4]) {
  bool blank = b[0] == 0xFF;
  std::string text;
  if (format == 3) { /* transponder: one octal digit per byte, highest last */
    for (int i = 3; i >= 0; i--) text += b[i] <= 7 ? static_cast<char>('0' + b[i]) : '?';
    return text;
  }
  if (format == 12) { /* identity text */
    if (blank) return "    ";
    for (int i = 0; i < 4; i++) text += b[i] >= 0x20 && b[i] < 0x7F ? static_cast<char>(b[i]) : '?';
    return text;
  }
  text = blank ? "    " : digitPair(b[1]) + digitPair(b[0]);
  if (signedFormat(format)) text.insert(text.begin(), !blank && (b[3] & 0x80) ? '-' : ' ');
  return text;
}

bool displayValue(int32_t format, const uint8_t b[4], double& out) {
  if (format == 3) {
    for (int i = 0; i < 4; i++) {
      if (b[i] > 7) return false;
    }
    out = b[3] * 1000 + b[2] * 100 + b[1] * 10 + b[0];
    return true;
  }
  if (b[0] == 0xFF || format == 12) return false;
  uint32_t word = static_cast<uint32_t>(b[2]) | static_cast<uint32_t>(b[3]) << 8;
  if (signedFormat(format)) {
    out = (word & 0x8000) ? -static_cast<double>(word & 0x7FFF) : (word & 0x7FFF);
  } else if (format == 10) { /* hours and minutes in the digit pairs only */
    out = b[1] * 100 + b[0];
  } else {
    out = word;
  }
  return true;
}

}  // namespace tvxdemo
