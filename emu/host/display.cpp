/*
** display.cpp: what the EPIC card's displays and lamps show (see
** display.h).
*/
#include "emu/host/display.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "catalog/catalog.h"
#include "catalog/formats.h"
#include "catalog/phlayout.h"

namespace tvxhost {
namespace {

/* Lower is a better claim on a shared number: a variable the module
** registered, then a value it computes, then a host word, then a row that
** is not in use. */
int rankOf(const tvx::ValueDef& row, const std::vector<bool>& registered) {
  uint32_t token = row.var.tokenId;
  // Simulator tokens run from 1 to kLastSimToken and rank 0 only when registered[token] is set;
  // unregistered ones rank 3, below every other row. registered must therefore hold at least
  // kLastSimToken + 1 entries.
  if (token >= 1 && token <= tvx::kLastSimToken) return registered[token] ? 0 : 3;
  if (token > tvx::kLastSimToken) return 1;
  return 2;
}

bool owns(const tvx::ValueDef& row, int32_t kind, int32_t number) {
  // A negative epicNumber means the row sends no number and owns nothing.
  if (row.kind != kind || row.epicNumber < 0) return false;
  if (kind == tvx::kKindPh) return row.epicNumber == number;
  // A lamp row owns lampSpan numbers from its own. With epicNumber 10 and a span of 3 it owns 10,
  // 11 and 12; a span of 0 owns none.
  return number >= row.epicNumber && number < row.epicNumber + lampSpan(row.format);
}

std::string digitPair(uint8_t b) {
  if (!tvx::phPairValid(b)) return "??";
  return {static_cast<char>('0' + b / 10), static_cast<char>('0' + b % 10)};
}

bool signedFormat(int32_t format) { return tvx::formatInfo(format).signedWord; }

}  // namespace

/* Index of the row that drives a PH number or owns a QP number; -1. */
int rowFor(int32_t kind, int32_t number, const std::vector<bool>& registered) {
  // The rank starts at 99, above any real rank, so the first owning row always takes it. The
  // strict "<" keeps the earliest row in table order when two rows share a rank.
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
  // Token 0 marks a host word; when its VMCP name text is empty, a fixed label stands in.
  if (row.var.tokenId) return tvx::tokenName(row.var.tokenId);
  const char* host = tvx::vmcpNameText(row.vmcpName);
  return *host ? host : "(host word)";
}

int32_t lampSpan(int32_t format) { return tvx::formatInfo(format).lampSpan; }

std::string lampStateText(int32_t format, int32_t state) {
  static const char* const kThreeStates[] = {"on", "middle", "off"};
  // States 0, 1 and 2 read "on", "middle" and "off" here, in that order, which is unlike the plain
  // formats where 0 is off.
  if (format == tvx::kFormatQpThreeState && state >= 0 && state < 3) return kThreeStates[state];
  if (state == 0) return "off";
  // A count format reads 1 as "state 1", not "on"; any other state above 1 reads "state N" in
  // every format.
  if (state == 1 && format != tvx::kFormatQpCount) return "on";
  return "state " + std::to_string(state);
}

std::string displayText(int32_t format, const uint8_t b[4]) {
  bool blank = tvx::phShowsBlank(b);
  std::string text;
  if (format == tvx::kFormatTransponder) { /* one octal digit per byte, highest last */
    // The bytes are printed from b[3] down, so {1,2,5,4} reads "4521". A byte above 7 is not an
    // octal digit and shows '?'.
    for (int i = 3; i >= 0; i--) text += b[i] <= 7 ? static_cast<char>('0' + b[i]) : '?';
    return text;
  }
  if (format == tvx::kFormatIdentity) {
    if (blank) return "    ";
    for (int i = 0; i < 4; i++) text += b[i] >= 0x20 && b[i] < 0x7F ? static_cast<char>(b[i]) : '?';
    return text;
  }
  // b[1] is the high pair: b[1]=12 and b[0]=34 give "1234". Signed formats add one leading column,
  // which is a space unless the sign is set and the display is lit.
  text = blank ? "    " : digitPair(b[1]) + digitPair(b[0]);
  if (signedFormat(format)) text.insert(text.begin(), !blank && tvx::phSignSet(b) ? '-' : ' ');
  return text;
}

bool displayValue(int32_t format, const uint8_t b[4], double& out) {
  if (format == tvx::kFormatTransponder) {
    for (int i = 0; i < 4; i++) {
      if (b[i] > 7) return false;
    }
    // The digits are read as a decimal number, so {1,2,5,4} gives 4521, not the octal value.
    out = b[3] * 1000 + b[2] * 100 + b[1] * 10 + b[0];
    return true;
  }
  // Blank digits and identity text have no number to plot.
  if (tvx::phShowsBlank(b) || format == tvx::kFormatIdentity) return false;
  uint32_t word = tvx::phWord(b);
  if (signedFormat(format)) {
    uint32_t magnitude = tvx::phWordMagnitude(word);
    out = tvx::phWordNegative(word) ? -static_cast<double>(magnitude) : magnitude;
  } else if (format == tvx::kFormatHourMinute) { /* in the digit pairs only */
    out = tvx::phDigitsValue(b);
  } else {
    out = word;
  }
  return true;
}

/* ---- units ---------------------------------------------------------------- */

namespace {

/* A number as the tables give it (3.28084, 16384, -2). */
std::string number(double v) {
  char buffer[40];
  // Whole numbers under 1e17 print without a fraction or exponent, so 16384 stays "16384".
  // Anything else keeps ten significant digits, so 3.28084 prints as written.
  std::snprintf(buffer, sizeof buffer, v == std::floor(v) && std::fabs(v) < 1e17 ? "%.0f" : "%.10g", v);
  return buffer;
}

}  // namespace

// Entries are matched on the exact factor and divisor pair. The two 3.28084 rows differ only by
// divisor 0 or 256.
const NamedConversion kNamedConversions[] = {
    {3.28084, 0, "metres, shown in feet", 1500},
    {3.28084, 256, "1/256 metre, shown in feet", 384000},
    {196.8504, 256, "1/256 metre per second, shown in feet per minute", 700},
    {360, 65536, "1/65536 of a turn, shown in degrees", 16384},
    {100, 16384, "16384 is 100 %, shown in percent", 8192},
};

const NamedConversion* namedConversion(const tvx::ValueDef& r) {
  for (const NamedConversion& c : kNamedConversions) {
    if (c.factor == r.factor && c.divisor == r.divisor) return &c;
  }
  return nullptr;
}


/* Units that a variable's name states. */
struct NameUnit {
  const char* part;
  bool suffix;
  const char* unit;
};

// The first entry whose part appears in the name wins, so "DEGREES_C" must precede "DEGREES".
// Suffix entries count only at the end of the name, so "_MB" cannot catch "_MBAR".
const NameUnit kNameUnits[] = {
    {"DEGREES_C", false, "degrees Celsius"}, {"_MBAR", false, "millibars"}, {"_MB", true, "millibars"},
    {"_HG", true, "inches of mercury"},      {"_GPH", false, "gallons per hour"},
    {"_PPH", false, "pounds per hour"},      {"_PSF", false, "pounds per square foot"},
    {"_PCT", false, "percent"},              {"_PERCENT", false, "percent"},
    {"_RPM", true, "rpm"},                   {"_AMPS", false, "amperes"},
    {"_VOLTAGE", false, "volts"},            {"_LBS", false, "pounds"},
    {"_GALLONS", false, "gallons"},          {"_LITERS", false, "litres"},
    {"DEGREES", false, "degrees"},
};

static std::string nameUnit(const std::string& name) {
  for (const NameUnit& u : kNameUnits) {
    size_t at = name.find(u.part);
    if (at == std::string::npos) continue;
    if (u.suffix && at + std::strlen(u.part) != name.size()) continue;
    return u.unit;
  }
  return "";
}

std::string valueUnits(const tvx::ValueDef& r) {
  // The checks run in order: a named conversion, then a host word, then a format with its own
  // wording, and only then the scale with a unit taken from the name.
  if (const NamedConversion* c = namedConversion(r)) return c->units;
  if (r.var.tokenId == 0) return "a Varnel MCP host word, decoded";
  switch (r.format) {
    case tvx::kFormatComFrequency: return "BCD digits, shown as they are";
    case tvx::kFormatAdfFrequency: return "BCD digits, shown in tenths of a kHz";
    case tvx::kFormatTransponder: return "octal digits, shown as they are";
    case tvx::kFormatDirection: return r.factor == 0 ? "degrees, shown 1 to 360" : "degrees";
    case tvx::kFormatLatitude: case tvx::kFormatLongitude: return "shown in degrees, minutes, seconds";
    case tvx::kFormatHourMinute: return "hours and minutes";
    case tvx::kFormatIdentity: return "text";
    case tvx::kFormatWord: case tvx::kFormatFlagWord: return "bits, shown as a 16-bit word";
    case tvx::kFormatSignedAngle: return "degrees, shown -180 to 180";
    default: break;   /* the common conversion: units from the scale and the name */
  }
  double f = std::fabs(r.factor);
  std::string unit = nameUnit(rowName(r));
  std::string scale;
  // Only the magnitude of the factor is shown. Factor 5 with divisor 100 gives "100 in the value
  // shows as 5"; factor -2 alone gives "shown times 2".
  if (r.factor != 0 && r.divisor != 0) scale = number(r.divisor) + " in the value shows as " + number(f);
  else if (r.factor != 0) scale = "shown times " + number(f);
  else if (r.divisor != 0) scale = number(r.divisor) + " in the value shows as 1";
  if (unit.empty()) return scale.empty() ? "as the simulator gives it, rounded" : scale;
  // A name ending in _GALLONS with factor 10 and divisor 0 gives "gallons; shown times 10".
  return scale.empty() ? unit + ", rounded" : unit + "; " + scale;
}

}  // namespace tvxhost
