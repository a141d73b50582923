/*
** model.cpp: the reference's content, from the module's tables.
**
** Examples are not worked out here: each is the message the module's own
** encoder (sendValue) queues for the example value, read back from the
** output buffer.  The encoder runs in a clean state, with every group
** active, a full resend pending (so no suppression rule hides a message)
** and every radio signal strong (so no display is blanked for want of it).
*/
#include "tools/reference/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "catalog/formats.h"
#include "catalog/phlayout.h"
#include "config/assign.h"
#include "config/settingkeys.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "emu/host/display.h"
#include "epic/epic.h"
#include "frame/cycle.h"
#include "frame/module.h"
#include "output/compute.h"
#include "output/send.h"
#include "tools/check/describe.h"

namespace tvxref {
namespace {

using tvx::ValueDef;
using tvx::ValueDefTable;

using tvxcheck::format;

/* A number as the tables give it (3.28084, 16384, -2); whole numbers in
** full, so that an example's input reads back as the very value encoded. */
std::string number(double v) {
  // Whole numbers below 1e17 print every digit, so 10001750 does not turn into an exponent form.
  // Others keep ten significant digits, so 3.28084 reads back as written.
  if (v == std::floor(v) && std::fabs(v) < 1e17) return format("%.0f", v);
  return format("%.10g", v);
}

/* Example positions whose values are exact in the simulator's units:
** latitude in metres (10001750 m = 90 degrees), longitude in 2^-48 turns. */
double latitudeMetres(double degrees) { return degrees * 10001750.0 / 90.0; }
// Longitude is a fraction of a turn scaled by 2^48 and rounded. For example, -122.25 degrees is
// -0.33958 of a turn. Latitude gives 40.5 degrees = 405070875 / 90 = 4500787.5 m.
double longitudeUnits(double degrees) { return std::round(std::ldexp(degrees / 360.0, 48)); }

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  // The separator goes only between parts, so one part is returned alone and none gives "".
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// A head row begins a definition: it is neither the end marker nor a continuation of the row
// above.
bool isHead(int i) {
  int32_t k = ValueDefTable[i].kind;
  return k != tvx::kKindEnd && k != tvx::kKindContinuation;
}
bool isContinuation(int i) {
  // The bounds test lets loops that walk forward through continuations stop at the end of the
  // table.
  return i < tvx::kValueDefCount && ValueDefTable[i].kind == tvx::kKindContinuation;
}

// A row is named by its token when it has one, else by its Varnel MCP name, else "".
std::string rowName(const ValueDef& r) {
  if (r.var.tokenId != 0) return tvx::tokenName(r.var.tokenId);
  if (r.vmcpName != tvx::kNoVmcpName) return tvx::vmcpNameText(r.vmcpName);
  return "";
}

/* The first record a variable key reaches: the same token, a PH or QP
** number that is not negative. */
int keyRow(uint32_t token) {
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    // This reads the original table, so rows changed by the example runs do not alter which row a
    // key reaches. The earliest row with the token and a non-negative number wins.
    const ValueDef& r = tvx::ValueDefTableOriginal[i];
    if (r.var.tokenId == token && r.epicNumber >= 0) return i;
  }
  return -1;
}

// The own-key and dependency bits are state, not groups. They are masked out wherever group words
// or membership are judged.
constexpr uint32_t kStateBits = tvx::kGroupOwnKey | tvx::kGroupDependency;
constexpr uint32_t kLogVmcpGroup = 0x04000000u;
constexpr int kFirstWord = 2;   /* NONE and ALL name no group of their own */

std::vector<std::string> groupWordsOf(uint32_t groups) {
  std::vector<std::string> words;
  // The walk ends at the first GroupTable entry whose word is null.
  for (int g = kFirstWord; tvx::GroupTable[g].word; g++) {
    if (tvx::GroupTable[g].mask & groups & ~kStateBits) words.push_back(tvx::GroupTable[g].word);
  }
  return words;
}

/* ---- running the encoder --------------------------------------------------- */

void cleanState() {
  // Each field set here is one that could suppress or alter a message. Catalog state is reset, the
  // output buffer emptied, a resend forced, logging and Varnel MCP mode turned off, and every
  // group enabled.
  tvx::catalogResetState();
  tvx::Epic.outputFill = 0;
  tvx::Frame.resendAll = 1;
  tvx::Cfg.log = 0;
  tvx::Cfg.logVmcp = 0;
  tvx::Frame.vmcpMode = 0;
  tvx::Cfg.activeGroups = 0xFFFFFFFFu;
  // 100 is above the threshold of 50 that gated displays compare against, so no example is blanked
  // for want of signal.
  for (int32_t& s : tvx::Shared.radioSignal) s = 100;
}

void setDouble(int row, double v) { tvx::setValueDouble(ValueDefTable[row].var.value, v); }
void setInteger(int row, uint64_t v) {
  // The value is written as eight little-endian bytes: 0x1830 becomes 30 18 00 00 00 00 00 00.
  for (int b = 0; b < 8; b++) ValueDefTable[row].var.value[b] = static_cast<uint8_t>(v >> (8 * b));
}

/* Encode the definition at row as it stands now. */
Sent encodeRow(int row) {
  ValueDef& r = ValueDefTable[row];
  // The bit is set on the working table and stays there. needsOf and the next cleanState start
  // from a reset.
  r.groups |= tvx::kGroupOwnKey;   /* sendable, whatever its groups */
  tvx::Epic.outputFill = 0;
  Sent s;
  // A send that does not return 1, or that queues nothing, leaves the default Sent with sent
  // false. Callers show that as "nothing sent".
  if (tvx::sendValue(row, r.kind) != 1 || tvx::Epic.outputFill == 0) return s;
  s.sent = true;
  // A first output byte of 0x20 marks a QP message, which has no data bytes. A PH message carries
  // four data bytes after the number byte.
  s.qp = tvx::Epic.output[0] == 0x20;
  s.number = tvx::Epic.output[1];
  if (!s.qp) std::memcpy(s.bytes, tvx::Epic.output + 2, 4);
  tvx::Epic.outputFill = 0;
  return s;
}

std::string pairText(uint8_t b) {
  if (!tvx::phPairValid(b)) return "??";
  return format("%02u", static_cast<unsigned>(b));
}

/* ---- what a format means --------------------------------------------------- */

/* ---- units ------------------------------------------------------------------ */

/* A value for the example of a definition without a named conversion. */
double formatSample(tvx::ValueFormat format) {
  // The fallback sample for each format is a typical reading for its kind of display, with 123
  // when the format has none.
  switch (format) {
    case tvx::kFormatSignedNumber: return -15;
    case tvx::kFormatDirection: return 270;
    case tvx::kFormatPressureAltitude: return 12345;
    case tvx::kFormatDme1Time: case tvx::kFormatDme2Time: return 12;
    case tvx::kFormatEngineRpm: return 2400;
    case tvx::kFormatSignedAngle: return -10;
    case tvx::kFormatVor1Signal: case tvx::kFormatVor2Signal: case tvx::kFormatAdfSignal: return 80;
    case tvx::kFormatFuelCenter: case tvx::kFormatFuelLeft: case tvx::kFormatFuelRight:
    case tvx::kFormatFuelLeftCenter: case tvx::kFormatFuelRightCenter: return 75;
    case tvx::kFormatBarometricPressure: return 1013;
    default: return 123;
  }
}


/* What the states of a QP value are. */
std::string statesText(const ValueDef& r) {
  // Formats other than the three named here are treated as plain on/off with 0 as off.
  switch (r.format) {
    case tvx::kFormatQpIsTwo: return "2 is on, anything else off";
    case tvx::kFormatQpThreeState: return "three states: 16383, 0, anything between";
    case tvx::kFormatQpCount: return "a whole number n: one QP number per state";
    default: return "0 is off, anything else on";
  }
}

std::string conversionText(const ValueDef& r) {
  std::vector<std::string> parts;
  // The factor is shown as its absolute value, so a negative factor reads like a positive one.
  // Each part appears only when its field is not zero.
  if (r.factor != 0) parts.push_back(format("× %s", number(std::fabs(r.factor)).c_str()));
  if (r.divisor != 0) parts.push_back(format("÷ %s", number(r.divisor).c_str()));
  if (r.limit != 0) parts.push_back(format("limited to ±%d", static_cast<int>(r.limit)));
  if (r.substituteOffset != 0) {
    parts.push_back(format("value taken from host word 0x%04X",
                           static_cast<unsigned>(r.substituteOffset)));
  }
  // The host part is shown only for rows that have both a host offset and a Varnel MCP name. A
  // negative hostDiv is a shift: -3 prints ">> 3".
  if (r.hostOffset != 0 && r.vmcpName != tvx::kNoVmcpName) {
    std::string host = format("Varnel MCP mode: host word 0x%04X", static_cast<unsigned>(r.hostOffset));
    if (r.hostMul) host += format(" × %u", static_cast<unsigned>(r.hostMul));
    if (r.hostDiv > 0) host += format(" ÷ %d", r.hostDiv);
    if (r.hostDiv < 0) host += format(" >> %d", -r.hostDiv);
    if (r.hostMask) host += format(" AND 0x%04X", static_cast<unsigned>(r.hostMask));
    if (r.hostMatch) host += format(" = %u", static_cast<unsigned>(r.hostMatch));
    parts.push_back(host);
  }
  return joined(parts, ", ");
}

std::string gateText(const ValueDef& r) {
  static const char* const kRadios[] = {"NAV 1", "NAV 2", "ADF"};
  // Gates -1, -2 and -3 index NAV 1, NAV 2 and ADF, so -2 gives kRadios[1]. Any other gate gives
  // "".
  if (r.gate < 0 && r.gate >= -3) {
    return format("blank digits while the %s signal strength is below 50", kRadios[-r.gate - 1]);
  }
  return "";
}

/* Values the dependency pass reads along with this row: found by running
** it with nothing but this row on. */
std::string needsOf(int row, const std::vector<std::string>& parts) {
  // With only the state bits active, this row is the one row marked for sending. Whatever
  // dependencyPass then marks with kGroupDependency is what the row pulls in.
  tvx::catalogResetState();
  tvx::resetValueDefConfig();
  tvx::Cfg.activeGroups = kStateBits;
  ValueDefTable[row].groups |= tvx::kGroupOwnKey;
  tvx::dependencyPass();
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    if (i == row || !(ValueDefTable[i].groups & tvx::kGroupDependency)) continue;
    std::string n = rowName(ValueDefTable[i]);
    bool part = std::find(parts.begin(), parts.end(), n) != parts.end();
    // The row's own name, its continuation parts and names already seen are left out. A token that
    // spans several rows is therefore listed once.
    if (!part && n != rowName(ValueDefTable[row]) && seen.insert(n).second) names.push_back(n);
  }
  return joined(names, ", ");
}

/* ---- examples ----------------------------------------------------------------- */

std::string hexWord(uint64_t v) { return format("0x%04llX", static_cast<unsigned long long>(v)); }

// Input says how apply writes an example value: as a double, as raw integer bytes, as the address
// of a text, or as the host word of a host-read row.
struct Input {
  enum Kind { Double, Integer, Text, Host } kind;
  double d = 0;
  uint64_t i = 0;
  const char* text = nullptr;
};

void apply(int row, const Input& in) {
  switch (in.kind) {
    case Input::Double: setDouble(row, in.d); break;
    case Input::Integer: setInteger(row, in.i); break;
    case Input::Text: {
      // The value holds the address of the text, not the characters. The literals passed here have
      // static storage, so the address stays valid.
      uint64_t address = reinterpret_cast<uintptr_t>(in.text);
      setInteger(row, address);
      break;
    }
    case Input::Host:
      // A host input turns Varnel MCP mode on. cleanState sets vmcpMode back to 0 before the next
      // example.
      tvx::Frame.vmcpMode = -1;
      ValueDefTable[row].hostValue = static_cast<uint32_t>(in.i);
      break;
  }
}

/* How a scenario of the emulated host sets the input. */
std::string inputLine(const std::string& name, bool computed, const Input& in) {
  switch (in.kind) {
    case Input::Double:
      if (computed) return format("%s = %s (computed)", name.c_str(), number(in.d).c_str());
      return format("sim %s %s", name.c_str(), number(in.d).c_str());
    case Input::Integer:
      return format("simint %s %s", name.c_str(), hexWord(in.i).c_str());
    case Input::Text:
      return format("simtext %s %s", name.c_str(), in.text);
    case Input::Host:
      return format("host word %llu", static_cast<unsigned long long>(in.i));
  }
  return "";
}

std::string qpShown(const ValueDef& head, const Sent& s) {
  if (!s.sent) return "nothing sent";
  // The offset is taken from the head's base number: a sent number of 12 on base 10 reads "QP 12
  // (QP number + 2)".
  return format("QP %d (QP number + %d)", s.number, s.number - static_cast<int>(head.epicNumber));
}

/* Example inputs for a head row and its continuation rows. */
std::vector<std::vector<Input>> samplesFor(int row) {
  // parts counts the head plus its continuation rows. The lambda same repeats one input for each
  // of them.
  const ValueDef& r = tvx::ValueDefTableOriginal[row];
  int parts = 1;
  while (isContinuation(row + parts)) parts++;
  auto same = [&](Input in) { return std::vector<Input>(static_cast<size_t>(parts), in); };
  // A token id of 0 marks a host-read row, whose examples go in as host words.
  bool host = r.var.tokenId == 0;
  if (r.kind == tvx::kKindQp) {
    std::vector<std::vector<Input>> out;
    auto add = [&](double v) {
      if (host) out.push_back(same({Input::Host, 0, static_cast<uint64_t>(v)}));
      else out.push_back(same({Input::Double, v}));
    };
    switch (r.format) {
      // QpIsTwo always uses integer bytes 2 and 0, host-read or not.
      case tvx::kFormatQpIsTwo:
        out.push_back(same({Input::Integer, 0, 2}));
        out.push_back(same({Input::Integer, 0, 0}));
        break;
      case tvx::kFormatQpThreeState: add(16383); add(8000); add(0); break;
      case tvx::kFormatQpCount: add(0); add(1); add(2); add(3); break;
      default: add(0); add(1); break;
    }
    return {out};
  }
  switch (r.format) {
    case tvx::kFormatComFrequency: return {same({Input::Integer, 0, 0x1830})};
    // ADF frequency is the one PH case that gives head and continuation different inputs: 0x0234
    // then 0x0105.
    case tvx::kFormatAdfFrequency: return {{{Input::Integer, 0, 0x0234}, {Input::Integer, 0, 0x0105}}};
    case tvx::kFormatTransponder: return {same({Input::Integer, 0, 0x1200})};
    case tvx::kFormatLatitude: return {same({Input::Double, latitudeMetres(40.5)})};
    case tvx::kFormatLongitude: return {same({Input::Double, longitudeUnits(-122.25)})};
    case tvx::kFormatHourMinute: return {{{Input::Double, 14}, {Input::Double, 35}}};
    case tvx::kFormatIdentity: return {same({Input::Text, 0, 0, "ABCD"})};
    case tvx::kFormatWord: case tvx::kFormatFlagWord: return {same({Input::Integer, 0, 0x0003})};
    default: break;   /* the common conversion */
  }
  // The fallbacks are tried in order. A divisor of 256 alone gives a sample of 2560, and with a
  // factor as well it gives 128.
  if (host) return {same({Input::Host, 0, 5})};
  if (const tvxhost::NamedConversion* c = tvxhost::namedConversion(r)) return {same({Input::Double, c->sample})};
  if (r.factor != 0 && r.divisor != 0) return {same({Input::Double, r.divisor / 2})};
  if (r.factor != 0) return {same({Input::Double, 1.5})};
  if (r.divisor != 0) return {same({Input::Double, r.divisor * 10})};
  return {same({Input::Double, formatSample(r.format)})};
}

std::vector<Example> examplesFor(int row, bool computed) {
  std::vector<Example> out;
  for (const std::vector<Input>& inputs : samplesFor(row)) {
    // Each example starts from a clean state, so no input, mode or sent-value memory leaks in from
    // the one before.
    cleanState();
    std::vector<std::string> lines;
    for (size_t p = 0; p < inputs.size(); p++) {
      // The p-th input goes to the p-th part, which is row + p.
      int r = row + static_cast<int>(p);
      apply(r, inputs[p]);
      lines.push_back(inputLine(rowName(ValueDefTable[r]), computed, inputs[p]));
    }
    const ValueDef& head = ValueDefTable[row];
    Sent s = encodeRow(row);
    Example e;
    e.input = joined(lines, "; ");
    // QP heads describe which number was sent. PH heads decode the four data bytes by format.
    e.shows = head.kind == tvx::kKindQp ? qpShown(head, s) : phShown(head.format, s);
    out.push_back(e);
  }
  return out;
}

/* ---- the parts of the reference ------------------------------------------- */

void addValues(Reference& ref) {
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    if (!isHead(i)) continue;
    // Entries are built from the original table because examplesFor and needsOf change the working
    // one.
    const ValueDef& r = tvx::ValueDefTableOriginal[i];
    ValueEntry v;
    v.row = i;
    v.name = rowName(r);
    v.token = r.var.tokenId;
    // A value counts as computed when its token lies past the simulator's tokens or its format is
    // one the module works out.
    v.computed = r.var.tokenId > tvx::kLastSimToken || tvx::isComputedFormat(r.format);
    int reached = r.var.tokenId != 0 ? keyRow(r.var.tokenId) : -1;
    // The row has a key of its own only if a lookup by its token reaches this very row. Otherwise
    // keyElsewhere names the row the key does reach.
    v.hasKey = reached == i;
    if (reached >= 0 && reached != i) {
      const ValueDef& other = tvx::ValueDefTableOriginal[reached];
      v.keyElsewhere = other.kind == tvx::kKindQp   ? format("QP %d", static_cast<int>(other.epicNumber))
                       : other.kind == tvx::kKindPh ? format("PH %d", static_cast<int>(other.epicNumber))
                                                    : "its log-only value";
    }
    v.number = r.epicNumber;
    v.format = r.format;
    v.period = r.scanPeriod;
    v.groups = groupWordsOf(r.groups);
    // The LogVMCP bit takes precedence over the no-group note, even when no group words were
    // found.
    if (r.groups & kLogVmcpGroup) v.groupNote = "LogVMCP=1";
    else if (v.groups.empty()) v.groupNote = "no group: read only when another value needs it";
    switch (r.kind) {
      // A PH row with a negative number is internal. It still gets parts, conversion and needs,
      // but no examples.
      case tvx::kKindPh: v.kind = r.epicNumber < 0 ? "internal" : "PH"; break;
      case tvx::kKindQp: v.kind = "QP"; break;
      default: v.kind = "log"; break;
    }
    // Log rows get number -1 and a conversion text by kind, and skip parts, units, gate, needs and
    // examples.
    if (v.kind == "log") {
      v.number = -1;
      v.conversion = r.kind == tvx::kKindLogVmcp ? "written to the log when LogVMCP=1"
                     : r.kind == tvx::kKindLogSmall
                         ? "written to the log when Log is not 0 and the value is at least 0.01"
                         : "written to the log when Log is not 0";
      ref.values.push_back(v);
      continue;
    }
    std::vector<std::string> parts;
    // Continuation rows are named in order and joined with " + ".
    for (int j = i + 1; isContinuation(j); j++) parts.push_back(rowName(tvx::ValueDefTableOriginal[j]));
    v.parts = joined(parts, " + ");
    v.conversion = conversionText(r);
    v.units = r.kind == tvx::kKindQp ? statesText(r) : tvxhost::valueUnits(r);
    v.gate = gateText(r);
    // Host-read rows have no token, so no dependency pass is run for them.
    if (r.var.tokenId != 0) v.needs = needsOf(i, parts);
    if (v.kind != "internal") v.examples = examplesFor(i, v.computed);
    ref.values.push_back(v);
  }
}

/* Example values for each format, encoded on the first row that has it,
** stripped of factor, divisor, limit and gate so that the format alone
** shows. */
std::vector<Input> formatSamples(tvx::ValueFormat format) {
  using namespace tvx;
  switch (format) {
    case kFormatComFrequency: return {{Input::Integer, 0, 0x1830}, {Input::Integer, 0, 0x23A5}};
    case kFormatTransponder: return {{Input::Integer, 0, 0x1200}, {Input::Integer, 0, 0x7777}};
    case kFormatNumber: case kFormatBarometricPressure:
      return {{Input::Double, 1234.4}, {Input::Double, -5}, {Input::Double, 70000}};
    case kFormatSignedNumber: return {{Input::Double, -500}, {Input::Double, 42}};
    case kFormatDirection: return {{Input::Double, 0}, {Input::Double, -0.4}, {Input::Double, 90.2}};
    case kFormatPressureAltitude: case kFormatDme1Time: case kFormatDme2Time:
      return {{Input::Double, 1234}, {Input::Double, -5}};
    case kFormatLatitude: return {{Input::Double, latitudeMetres(40.5)}, {Input::Double, latitudeMetres(-33.75)}};
    case kFormatLongitude: return {{Input::Double, longitudeUnits(8.5)}, {Input::Double, longitudeUnits(-122.25)}};
    case kFormatIdentity: return {{Input::Text, 0, 0, "ABCD"}};
    case kFormatWord: case kFormatFlagWord: return {{Input::Integer, 0, 0x0102}};
    case kFormatSignedAngle: return {{Input::Double, -10}, {Input::Double, 45}};
    case kFormatVor1Signal: case kFormatVor2Signal: case kFormatAdfSignal:
      return {{Input::Double, 80}, {Input::Double, 30}};
    case kFormatQpIsTwo: return {{Input::Integer, 0, 2}, {Input::Integer, 0, 1}};
    case kFormatQpThreeState: return {{Input::Double, 16383}, {Input::Double, 8000}, {Input::Double, 0}};
    case kFormatQpCount: return {{Input::Double, 0}, {Input::Double, 2}};
    case kFormatQpLever: case kFormatQpFlag: case kFormatObiCourseOk: case kFormatGsInterceptOk:
    case kFormatLocInterceptOk: case kFormatBcInterceptOk:
      return {{Input::Double, 0}, {Input::Double, 1}, {Input::Double, 0.5}};
    default: return {{Input::Double, 12345}, {Input::Double, -5}};
  }
}

std::string formatInput(const Input& in) {
  switch (in.kind) {
    case Input::Double: return "value " + number(in.d);
    case Input::Integer: return "value bytes " + hexWord(in.i);
    case Input::Text: return format("text \"%s\"", in.text);
    case Input::Host: return "host word " + number(static_cast<double>(in.i));
  }
  return "";
}

void addFormats(Reference& ref) {
  std::map<tvx::ValueFormat, int> firstRow;
  std::map<tvx::ValueFormat, std::vector<std::string>> usedBy;
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const ValueDef& r = tvx::ValueDefTableOriginal[i];
    // Only output heads count: PH or QP, with a non-negative number.
    if (!isHead(i) || (r.kind != tvx::kKindPh && r.kind != tvx::kKindQp) || r.epicNumber < 0) continue;
    // emplace keeps the first row found for each format, while usedBy lists every row. The map
    // emits formats in ascending order.
    firstRow.emplace(r.format, i);
    usedBy[r.format].push_back(rowName(r));
  }
  for (const auto& [number, row] : firstRow) {
    const tvx::FormatInfo& info = tvx::formatInfo(number);
    FormatEntry f;
    f.number = number;
    f.qp = tvx::ValueDefTableOriginal[row].kind == tvx::kKindQp;
    f.title = info.title ? info.title : "";
    f.meaning = info.meaning ? info.meaning : "";
    if (tvx::isComputedFormat(number)) f.meaning += " The module works these values out itself.";
    f.usedBy = usedBy[number];
    /* Formats whose records come in pairs are shown on their own rows. */
    bool paired = isContinuation(row + 1) && info.paired;
    if (paired) {
      f.examples = examplesFor(row, false);
    } else {
      for (const Input& in : formatSamples(number)) {
        cleanState();
        ValueDef& r = ValueDefTable[row];
        // Factor, divisor, limit and gate are cleared on the working row so the format alone
        // shapes the output.
        r.factor = r.divisor = 0;
        r.limit = 0;
        r.gate = 0;
        // Continuation rows are zeroed so only the head's input reaches the message.
        for (int j = row + 1; isContinuation(j); j++) setDouble(j, 0);
        apply(row, in);
        Sent s = encodeRow(row);
        // For QP rows only the offset from the base number is shown.
        std::string shows = !f.qp ? phShown(number, s)
                            : s.sent ? format("QP number + %d", s.number - static_cast<int>(r.epicNumber))
                                     : "nothing sent";
        f.examples.push_back({formatInput(in), shows});
      }
    }
    ref.formats.push_back(f);
  }
}

void addGroups(Reference& ref) {
  for (int g = 0; tvx::GroupTable[g].word; g++) {
    GroupEntry e;
    e.word = tvx::GroupTable[g].word;
    e.mask = tvx::GroupTable[g].mask;
    // Entries 0 and 1 are NONE and ALL, the two words that end a Sets list.
    if (g == 0) {
      e.effect = "Ends the list; the words before it in the same Sets value are dropped.";
    } else if (g == 1) {
      e.effect = "Turns on every value that has a group, the log-only ones included; ends the list.";
    } else {
      e.effect = "Turns on the values below.";
      // The mask test and the exact-mask test can both apply. The exact mask 0x03000000 replaces
      // the whole effect text.
      if (e.mask & 0x00011000u) e.effect += " An engine word replaces any engine word before it.";
      if (e.mask == 0x03000000u) e.effect = "Log-only values, written to the log while Log is not 0.";
    }
    for (int i = 0; i < tvx::kValueDefCount; i++) {
      const ValueDef& r = tvx::ValueDefTableOriginal[i];
      // Rows are matched on group bits only, with own-key and dependency excluded.
      if (!isHead(i) || !(r.groups & e.mask & ~kStateBits)) continue;
      bool output = (r.kind == tvx::kKindPh || r.kind == tvx::kKindQp) && r.epicNumber >= 0;
      if (!output) {
        // Non-output rows that are not PH count as log-only. Internal PH rows, with negative
        // numbers, are skipped without being counted.
        if (r.kind != tvx::kKindPh) e.logOnly++;
        continue;
      }
      e.turnsOn.push_back(format("%s (%s %d)", rowName(r).c_str(),
                                 r.kind == tvx::kKindPh ? "PH" : "QP", static_cast<int>(r.epicNumber)));
    }
    ref.groups.push_back(e);
  }
}

void addInputs(Reference& ref) {
  const std::string axis =
      "Axis letter and joystick: X, Y, Z, R, U or V followed by the joystick 0 to 15 "
      "(Y1), or P and the joystick for its point-of-view hat (P0).";
  for (int i = 0; i < tvx::kNamedEventCount; i++) {
    const tvx::EventDef& e = tvx::EventTableOriginal[i];
    ref.events.push_back({e.name, "X0 … V15, P0 … P15",
                          format("Simulator event 0x%05X, sent with the axis position when it moves.",
                                 static_cast<unsigned>(e.eventId))});
  }
  // Events past the named ones are the ones KOVREL_WRITE keys can use.
  ref.writeEvents = tvx::kEventCount - tvx::kNamedEventCount;
  ref.kovrelWrite = {format("KOVREL_WRITE_1 … KOVREL_WRITE_%d", ref.writeEvents),
                     "axis,size,offset — Z3,2,3BC0 or Z3,F,3BC0 or Z3,D2,3BC0",
                     axis + " Then the size: 1 to 4 bytes of an integer (negative: the axis "
                            "position sign-extended from 16 bits), or F (float) or D (double) "
                            "followed by an optional divisor. Then the host offset in hexadecimal. "
                            "The axis position is written there when it moves."};
  ref.hostReadSlots = tvx::kHostReadSlots;
  ref.kovrelRead = {format("KOVREL_READ_0 … KOVREL_READ_%d", tvx::kHostReadSlots - 1),
                    "PH,size,offset — 45,2,0BC8 or 46,-2,0BC8 or 47,D,2B00",
                    "The PH number 0 to 255 that shows the value; the size: 1 to 4 bytes of an "
                    "integer (negative: signed), or F (float) or D (double) followed by an "
                    "optional multiplier; then the host offset in hexadecimal (0 to FFFF)."};
  static const char* const kMcpValues[] = {"speed", "heading", "altitude", "vertical speed", "Mach"};
  for (int i = 0; tvx::ButtonActionTableOriginal[i].name; i++) {
    const tvx::ButtonDef& b = tvx::ButtonActionTableOriginal[i];
    KeyEntry k;
    k.name = b.name;
    // A negative code marks an axis action. Param 0 to 4 picks the MCP value, so param 1 is
    // "heading".
    if (b.code < 0) {
      k.syntax = "joystick,axis — 1,2";
      k.meaning = b.param >= 0 && b.param < 5
                      ? format("Sets the Varnel MCP %s from the joystick's axis 1 to 7.", kMcpValues[b.param])
                      : "Axis action.";
    } else {
      k.syntax = "button[,mode] — 37 or 37,1";
      if (b.code == tvx::kResendActionCode) {
        k.meaning = "Sends every value to the card again.";
      } else if (tvx::isSwitchAction(b.code)) {
        // The switch byte is given relative to host byte 0x0506.
        k.meaning = format("Varnel MCP mode: %s bit %d of host byte 0x%04X.",
                           b.param ? "sets" : "clears", static_cast<int>(tvx::actionBitInByte(b.code)),
                           static_cast<unsigned>(0x0506 + tvx::switchActionByte(b.code)));
      } else {
        // A negative param sets the command bit. Any other value toggles it.
        k.meaning = format("Varnel MCP mode: %s command bit %d.", b.param < 0 ? "sets" : "toggles",
                           static_cast<int>(b.code));
      }
    }
    ref.actions.push_back(k);
  }
}

std::string settingNumber(double v) { return number(v); }

void addSettings(Reference& ref) {
  for (const tvx::SettingKey& k : tvx::kSettingKeys) {
    SettingEntry s;
    s.name = k.name;
    // Only settings without resetEachRead are kept across aircraft.
    s.keptAcrossAircraft = !k.resetEachRead;
    std::vector<std::string> values;
    switch (k.kind) {
      case tvx::SettingKind::Choice:
        s.kind = "choice";
        for (const tvx::SettingWord& w : k.words) {
          if (w.word) values.push_back(format("%s… = %d", w.word, static_cast<int>(w.value)));
        }
        // A range is listed only when low does not exceed high. A choice with low above high lists
        // its words alone.
        if (k.low <= k.high) values.push_back(format("%d to %d", static_cast<int>(k.low), static_cast<int>(k.high)));
        if (k.fallback) values.push_back(std::string(k.fallback));
        break;
      case tvx::SettingKind::Number: s.kind = "number"; values.push_back("any whole number"); break;
      case tvx::SettingKind::Flag: s.kind = "flag"; values.push_back("0, or any other number for 1"); break;
      case tvx::SettingKind::Positive:
        s.kind = "number";
        values.push_back("any whole number; shown in the log from 1 on");
        break;
      case tvx::SettingKind::Zone:
        s.kind = "two thresholds";
        values.push_back("first[,second]: taken when the first is 1 or more");
        break;
    }
    s.values = joined(values, "; ");
    if (k.kind == tvx::SettingKind::Zone) {
      // A zone setting has two defaults, written "first,second".
      s.defaultText = settingNumber(k.defaults[0]) + "," + settingNumber(k.defaults[1]);
      s.meaning = format("Thresholds of %s: the first while it is off, the second while it is on.",
                         k.meanings[0].text);
    } else {
      s.defaultText = settingNumber(k.defaults[0]);
      std::vector<std::string> meanings;
      for (const tvx::SettingMeaning& m : k.meanings) {
        if (!m.text) continue;
        // The range is read from the limits: equal limits give "3", both open give "other", an
        // open low gives "up to 3", and an open high gives "3 or more".
        std::string range = m.low == m.high ? format("%d", static_cast<int>(m.low))
                            : m.low == tvx::kAnyBelow && m.high == tvx::kAnyAbove ? "other"
                            : m.low == tvx::kAnyBelow ? format("up to %d", static_cast<int>(m.high))
                            : m.high == tvx::kAnyAbove ? format("%d or more", static_cast<int>(m.low))
                            : format("%d to %d", static_cast<int>(m.low), static_cast<int>(m.high));
        std::string text = m.text;
        // Only the first "%d" in the text becomes "n".
        size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, "n");
        meanings.push_back(range + ": " + text);
      }
      s.meaning = joined(meanings, "; ");
    }
    ref.settings.push_back(s);
  }
}

}  // namespace

std::string phShown(int fmt, const Sent& s) {
  if (!s.sent) return "nothing sent";
  const uint8_t* b = s.bytes;
  unsigned word = tvx::phWord(b);
  const bool signedWord = tvx::formatInfo(fmt).signedWord;
  switch (static_cast<tvx::ValueFormat>(fmt)) {
    case tvx::kFormatTransponder:
      // The four bytes are printed from b[3] down to b[0], each as a plain number.
      return format("%u%u%u%u", static_cast<unsigned>(b[3]), static_cast<unsigned>(b[2]),
                    static_cast<unsigned>(b[1]), static_cast<unsigned>(b[0]));
    case tvx::kFormatLatitude: case tvx::kFormatLongitude: {
      // The sign bit picks the hemisphere. b[0], b[1] and b[2] are degrees, minutes and seconds,
      // and phByte3Rest supplies the hundredths.
      if (tvx::phDigitsBlank(b)) return "blank";
      const char* side = fmt == tvx::kFormatLatitude ? (tvx::phSignSet(b) ? "S" : "N") : (tvx::phSignSet(b) ? "W" : "E");
      return format("%u° %02u′ %02u.%02u″ %s", static_cast<unsigned>(b[0]), static_cast<unsigned>(b[1]),
                    static_cast<unsigned>(b[2]), static_cast<unsigned>(tvx::phByte3Rest(b)), side);
    }
    case tvx::kFormatIdentity: {
      std::string text;
      // Bytes outside printable ASCII show as spaces, so the quoted text is always four
      // characters.
      for (int i = 0; i < 4; i++) text += (b[i] >= 0x20 && b[i] < 0x7F) ? static_cast<char>(b[i]) : ' ';
      return "\"" + text + "\"";
    }
    case tvx::kFormatWord: case tvx::kFormatFlagWord: return format("word 0x%04X", word);
    case tvx::kFormatAdfFrequency:
      return format("word %u (digit pairs %u and %02u)", word, static_cast<unsigned>(b[1]),
                    static_cast<unsigned>(b[0]));
    default: break;   /* digit pairs and a word */
  }
  // The high pair is printed first: b[1] then b[0].
  std::string digits = tvx::phDigitsBlank(b) ? "blank" : pairText(b[1]) + pairText(b[0]);
  // The all-blank test comes after the digits are built and overrides them.
  if (tvx::phAllBlank(b)) return "blank (all four bytes)";
  // A negative word shows its magnitude only when the format is signed. A negative word in an
  // unsigned format is shown in hex, and any other word in decimal.
  std::string wordText = tvx::phWordNegative(word) && signedWord
                             ? format("word 0x%04X, minus %u", word, tvx::phWordMagnitude(word))
                         : tvx::phWordNegative(word) ? format("word 0x%04X", word)
                                           : format("word %u", word);
  // The minus goes on the digits only when they are visible and the format is signed.
  if (digits != "blank" && tvx::phWordNegative(word) && signedWord) digits = "-" + digits;
  return digits + " (" + wordText + ")";
}

Reference buildReference() {
  Reference ref;
  // Each part edits the working ValueDefTable or global state as it runs, so both resets are
  // called once all the parts are built.
  addValues(ref);
  addFormats(ref);
  addGroups(ref);
  addInputs(ref);
  addSettings(ref);
  tvx::catalogResetState();
  tvx::resetValueDefConfig();
  return ref;
}

}  // namespace tvxref
