/*
** report.cpp: the host's account of a run (see report.h).
*/
#include "emu/host/report.h"

#include <set>
#include <vector>

#include "emu/host/kovrel.h"
#include "emu/host/display.h"
#include "emu/host/names.h"
#include "catalog/catalog.h"

namespace tvxhost {
namespace {

// PH numbers 0..255 are each asked of the card; kMaxQps is the size of the buffer given to
// card.qps, so at most that many QP values are listed even when the card reports more.
constexpr int kPhNumbers = 256;
constexpr int kMaxQps = 4096;
constexpr size_t kWrapColumn = 78;

const char* phaseName(int32_t phase) {
  switch (phase) {
    case KOVREL_PHASE_START: return "start";
    case KOVREL_PHASE_STOP: return "stop";
    default: return "cycle";
  }
}

/* "cycle 12", "start 0" (cycles run before it): when a thing happened. */
void printWhen(std::FILE* out, int32_t cycle, int32_t phase) {
  // Fixed widths keep the columns lined up: phase name padded to 5 characters, cycle number to 7.
  std::fprintf(out, "  %-5s %-7ld ", phaseName(phase), static_cast<long>(cycle));
}

void printBytes(std::FILE* out, const uint8_t* bytes, size_t n) {
  // Two upper-case hex digits per byte with one space between and none at either end; n of 0
  // prints nothing.
  for (size_t i = 0; i < n; i++) std::fprintf(out, "%s%02X", i ? " " : "", bytes[i]);
}

/* Words after a heading, wrapped at kWrapColumn. */
void printWrapped(std::FILE* out, const std::vector<std::string>& words) {
  // column counts the characters on the current line: each line opens with a three-space indent
  // and each word adds a space plus its length, so a word is moved to a new line when, for
  // example, column 70 plus 1 plus an 8-letter word gives 79, past 78.
  size_t column = 0;
  for (const std::string& w : words) {
    // The column check also passes on an empty line, so a word longer than the limit still prints,
    // alone on its line.
    if (column && column + 1 + w.size() > kWrapColumn) {
      std::fputc('\n', out);
      column = 0;
    }
    if (column == 0) {
      std::fputs("   ", out);
      column = 3;
    }
    std::fprintf(out, " %s", w.c_str());
    column += 1 + w.size();
  }
  // An empty word list prints nothing at all, not even a blank line.
  if (column) std::fputc('\n', out);
}

void printFiles(std::FILE* out, const ReportInput& in) {
  // printReport needs scenario, result and setup set in the input; every section dereferences them
  // without checking.
  const Scenario& s = *in.scenario;
  std::fprintf(out, "Tarvex emulated host\n");
  // The title appears in quotes and parentheses only when it is not empty, giving for example:
  // demo.scn ("Approach").
  std::fprintf(out, "  scenario  %s%s%s%s\n", s.source.c_str(), s.title.empty() ? "" : " (\"",
               s.title.c_str(), s.title.empty() ? "" : "\")");
  std::fprintf(out, "  folder    %s\n", in.folder.c_str());
  std::fprintf(out, "  module    %s\n", in.modulePath.c_str());
  std::fprintf(out, "  log       %s\n", in.logPath.c_str());
  if (in.cardFile.empty()) {
    std::fprintf(out, "  card      none loaded\n");
  } else {
    std::fprintf(out, "  card      %s\n", in.cardFile.c_str());
    std::fprintf(out, "  trace     %s\n", in.setup->tracePath.c_str());
  }
}

void printCalls(std::FILE* out, const ReportInput& in) {
  const RunResult& r = *in.result;
  KovrelCounts k;
  // The counts are read when the report is printed, so they cover everything since the runner's
  // KovrelReset.
  KovrelGetCounts(&k);
  std::fprintf(out, "\nModule calls: TarvexStart %u, TarvexChainYY %u, TarvexStop %u\n",
               r.starts, r.cycles, r.stops);
  if (r.stoppedAtEnd) std::fprintf(out, "  (the host stopped the module at the end)\n");
  std::fprintf(out, "Host functions: ExSendEvent %d, ExWriteStateData %d,\n"
               "  ExReadStateData %d, ExButtonCheck %d\n", k.sendEvent, k.writeStateData,
               k.readStateData, k.buttonCheck);
  const JoystickControl& joy = in.setup->joystick;
  if (joy.callCount) {
    long calls = 0;
    // Joystick readings are summed over ids 0 to 16, seventeen calls of callCount.
    for (uint32_t j = 0; j <= 16; j++) calls += joy.callCount(j);
    std::fprintf(out, "Joystick readings: joyGetPosEx %ld\n", calls);
  }
  std::fprintf(out, "Panel functions: register %d, refresh %d\n", k.registerVariable,
               k.refreshVariable);
}

void printRegistered(std::FILE* out) {
  std::set<uint32_t> seen;
  std::vector<std::string> names;
  for (int32_t i = 0; i < KovrelRegisteredCount(); i++) {
    uint32_t token = KovrelRegisteredAt(i);
    // A token registered more than once is listed only at its first registration, keeping
    // registration order; a token without a name shows as "#" and its number.
    if (!seen.insert(token).second) continue;
    const char* name = tokenNameOf(token);
    names.push_back(*name ? name : "#" + std::to_string(token));
  }
  std::fprintf(out, "\nSimulator variables registered (%lu):\n",
               static_cast<unsigned long>(names.size()));
  printWrapped(out, names);
}

void printRecords(std::FILE* out) {
  int32_t n = KovrelRecordCount();
  std::fprintf(out, "\nSimulator events and host writes (%d):\n", n);
  for (int32_t i = 0; i < n; i++) {
    KovrelRecord r;
    KovrelRecordAt(i, &r);
    printWhen(out, r.cycle, r.phase);
    if (r.kind == KOVREL_RECORD_EVENT) {
      const char* name = eventNameOf(r.a);
      std::fprintf(out, "event 0x%05X %s%svalue %ld\n", static_cast<unsigned>(r.a), name,
                   *name ? " " : "", static_cast<long>(r.b));
    } else {
      std::fprintf(out, "write %04X, %ld bytes: ", static_cast<unsigned>(r.a),
                   static_cast<long>(r.b));
      // kept clamps the recorded length to 0..KOVREL_RECORD_BYTES; when the write was longer than
      // what was kept, " ..." follows the bytes printed.
      size_t kept = r.b < 0 ? 0 : r.b < KOVREL_RECORD_BYTES ? static_cast<size_t>(r.b)
                                                             : KOVREL_RECORD_BYTES;
      printBytes(out, r.bytes, kept);
      std::fprintf(out, "%s\n", static_cast<size_t>(r.b) > kept ? " ..." : "");
    }
  }
  if (KovrelRecordsDropped()) {
    std::fprintf(out, "  (%d more not kept)\n", KovrelRecordsDropped());
  }
}

void printPrimaryChanges(std::FILE* out, const RunResult& r) {
  std::fprintf(out, "\nPrimary data area changed by the module (%lu):\n",
               static_cast<unsigned long>(r.primaryChanges.size()));
  for (const AreaChange& c : r.primaryChanges) {
    printWhen(out, c.cycle, c.phase);
    std::fprintf(out, "%04X: ", static_cast<unsigned>(c.offset));
    printBytes(out, c.before.data(), c.before.size());
    std::fprintf(out, " -> ");
    printBytes(out, c.after.data(), c.after.size());
    std::fputc('\n', out);
  }
}

void printCard(std::FILE* out, const ReportInput& in) {
  const CardControl& card = in.setup->card;
  // With no card library loaded, or no ph function, the card section is left out.
  if (in.cardFile.empty() || !card.ph) return;
  std::fprintf(out, "\nEPIC card: %d device(s) open at the end\n", card.openCount());
  std::fprintf(out, "  PH   data bytes    word   shows\n");
  /* A display shows its digits by the format of the row that drives it,
  ** as the demo's panel does: a transponder's octal digits, a sign. */
  std::vector<bool> registered(tvx::kTokenCount, false);
  // Marks each token the module registered; ids outside the token table are ignored, and rowFor is
  // handed these marks to pick the row.
  for (int32_t i = 0; i < KovrelRegisteredCount(); i++) {
    uint32_t token = KovrelRegisteredAt(i);
    if (token < registered.size()) registered[token] = true;
  }
  for (int ph = 0; ph < kPhNumbers; ph++) {
    uint8_t b[4];
    // PH numbers for which the card has no data are skipped.
    if (!card.ph(ph, b)) continue;
    std::fprintf(out, "  %03d  ", ph);
    printBytes(out, b, 4);
    // PH 0 never gets a row, so it is shown with kFormatNone.
    int row = ph == 0 ? -1 : rowFor(tvx::kKindPh, ph, registered);
    int32_t format = row >= 0 ? tvx::ValueDefTableOriginal[row].format : tvx::kFormatNone;
    // The word is bytes 2 and 3 read little-endian: b[2] 0x34 and b[3] 0x12 print as 04660.
    std::fprintf(out, "  %05u  [%s]\n", static_cast<unsigned>(b[2] | b[3] << 8),
                 displayText(format, b).c_str());
  }
  std::vector<int32_t> qps(kMaxQps);
  // total is the count the card reports and may exceed kMaxQps; the heading shows it while the
  // list stops at the buffer's size.
  int32_t total = card.qps(qps.data(), kMaxQps);
  std::vector<std::string> words;
  for (int32_t i = 0; i < total && i < kMaxQps; i++) words.push_back(std::to_string(qps[i]));
  std::fprintf(out, "  QP received (%d):\n", total);
  printWrapped(out, words);
}

}  // namespace

void printReport(std::FILE* out, const ReportInput& in) {
  // Sections are printed in this fixed order; only the card section can be absent.
  printFiles(out, in);
  printCalls(out, in);
  printRegistered(out);
  printRecords(out);
  printPrimaryChanges(out, *in.result);
  printCard(out, in);
}

}  // namespace tvxhost
