/*
** The harness's model of the value pass.  See model.h.  The encodings
** follow the written rules for each format; doubles become integers the
** way the module must do it: half away from zero, and NaN or anything out
** of the 32-bit range as 0x80000000.
*/
#include "model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace indep {

namespace {

// Group bit that enable() adds to a record. sendable() masks it out with 0xDFFFFFFF, so a record
// matched only through this bit is refreshed and stores its shared slot but sends and logs
// nothing.
const uint32_t kDependencyBit = 0x20000000;
const uint32_t kOwnKeyBit = 0x80000000;

// These formats take their value from compute(), which works from shared slots or host words.
// cycle() uses this test to choose between compute() and refresh().
bool isComputed(int format) {
  switch (format) {
  case 7: case 15: case 16: case 17: case 18: case 24: case 25: case 26: case 27:
  case 28: case 29: case 105: case 106: case 107: case 108:
    return true;
  }
  return false;
}

// NaN fails both comparisons, so NaN and anything outside the int32 range become INT32_MIN
// (0x80000000). Otherwise the cast truncates toward zero, e.g. -3.7 gives -3.
int32_t toInt32(double t) {
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
  return (int32_t)t;
}

// Shifting by 0.5 away from zero before truncating rounds halves outward: 2.5 becomes 3.0 and then
// 3, -2.5 becomes -3, and 2.49 stays 2.
int32_t roundHalfAway(double s) { return toInt32(std::trunc(s >= 0 ? s + 0.5 : s - 0.5)); }

// Both nibbles must be decimal digits, e.g. 0x45 passes and 0x3A fails on its low nibble.
bool validBcd(uint32_t byte) { return byte <= 0x99 && (byte & 15) <= 9; }
uint32_t bcdValue(uint32_t byte) { return (byte >> 4) * 10 + (byte & 15); }

// Writes the "no digits" pair 0xFF 0x00 into bytes 0 and 1, the same start encodeCommon uses.
// Bytes 2 and 3 keep what the caller put there.
void blankDigits(uint8_t b[4]) {
  b[0] = 0xFF;
  b[1] = 0x00;
}

/* Degrees as degrees, minutes, seconds and hundredths; byte 3 keeps the
** sign bit stored before. */
void packDms(double a, uint8_t b[4]) {
  // Each stage truncates and carries the remainder into the next. For a = 22.5: d 22, m 30.0, mi
  // 30, s 0, si 0, h 0, giving bytes 22 30 0.
  int d = (int)a;
  double m = (a - d) * 60;
  int mi = (int)m;
  double s = (m - mi) * 60;
  int si = (int)s;
  // Hundredths are rounded half up and masked to 7 bits so the OR keeps bit 7 of byte 3, the sign
  // the caller set.
  int h = (int)((s - si) * 100 + 0.5);
  b[0] = (uint8_t)d;
  b[1] = (uint8_t)mi;
  b[2] = (uint8_t)si;
  b[3] |= (uint8_t)(h & 0x7F);
}

/* Which change bits a store into shared slot s sets. */
void changeBitsOf(int s, uint32_t bits[2]) {
  // A slot from 1 to 31 sets its own bit in word 0; a slot from 32 to 43 sets bit s-32 in word 1.
  // The lines below add the bits other formats trigger on, e.g. a store to slot 2 also sets word-0
  // bit 8, which is in format 17's trigger.
  if (s >= 1 && s <= 31) bits[0] |= 1u << s;
  if (s >= 32 && s <= 43) bits[1] |= 1u << (s - 32);
  if (s == 2) bits[0] |= 1u << 8;
  if (s == 7) bits[1] |= 1u << 11;
  if (s == 20) bits[0] |= 1u << 28;
  if (s == 24) bits[0] |= 1u << 25;
  if (s == 33) bits[1] |= 1u << 0;
  // Slots 33 to 42 also set word-1 bits 12 to 21. For example, slot 40 sets bit 19, and the next
  // line adds bits 21 and 22, which format 24's trigger includes.
  if (s >= 33 && s <= 42) bits[1] |= 1u << (s - 21);
  if (s == 40) bits[1] |= (1u << 21) | (1u << 22);
}

/* Trigger bits of the computed formats: word 0 and word 1. */
struct Trigger {
  uint32_t w0, w1;
};

// Gives the change-bit masks that make compute() recalculate a format. Format 18 shifts its pair
// by the row's gate to match the slots g+1 and g+2 it reads, e.g. gate 4 gives bits 5 and 6.
// Unknown formats get {0, 0} and never pass the trigger test.
Trigger triggerOf(int format, int gate) {
  auto b = [](std::initializer_list<int> l) {
    uint32_t m = 0;
    for (int x : l) m |= 1u << x;
    return m;
  };
  switch (format) {
  case 7: return {b({1, 2}), b({11})};
  case 15: return {b({3, 4}), 0};
  case 16: return {b({5, 6}), 0};
  case 17: return {b({7, 8}), 0};
  case 18: {
    int g = gate > 0 ? gate : 0;
    return {b({g + 1, g + 2}), 0};
  }
  case 24: return {0, b({0, 22})};
  case 25: return {0, b({2, 3, 4, 9})};
  case 26: return {0, b({5, 6, 7, 10})};
  case 27: return {0, b({1, 13, 14, 15, 19, 20})};
  case 28: return {0, b({8, 12, 16, 17, 18, 21})};
  case 105: return {b({16, 17, 18, 26}), 0};
  case 106: return {b({21, 22, 24}), 0};
  case 107: return {b({19, 20, 25}), 0};
  case 108: return {b({23, 27, 28}), 0};
  }
  return {0, 0};
}

// A tolerance of zero or less accepts any value; otherwise v must lie in [-t, t].
bool within(double t, double v) { return t <= 0 || (-t <= v && v <= t); }

} // namespace

// Reinterprets the 64 bits as a double without numeric conversion; records hold simulator doubles
// as raw bits.
double asDouble(uint64_t bits) {
  double d;
  memcpy(&d, &bits, 8);
  return d;
}

uint64_t asBits(double v) {
  uint64_t b;
  memcpy(&b, &v, 8);
  return b;
}

// Builds one record per row in table order, so a record's index equals its row number. The scan
// count starts at the row's phase; value, lastValue and lastSent start at 0.
Model::Model(const World &world) : world_(world) {
  for (const Row &r : valueRows()) {
    Rec rec{r, r.groups, 0, 0, 0, r.phase};
    recs_.push_back(rec);
  }
}

// Only the first record with this token on the requested side is marked: internal records have
// epic < 0, output records epic >= 0.
void Model::enable(bool internal, uint32_t token) {
  for (Rec &r : recs_)
    if (r.def.token == token && (internal ? r.def.epic < 0 : r.def.epic >= 0)) {
      r.groups |= kDependencyBit;
      return;
    }
}

void Model::initialise(uint32_t activeGroups, const ModelSettings &settings) {
  settings_ = settings;
  active_ = activeGroups;
  // Clears bits 29 and 31 on every record before the pass derives the dependency bit again.
  for (Rec &r : recs_) r.groups &= 0x5FFFFFFF;
  // Record 0 is skipped. Each active record enables up to seven tokens, stopping at the first 0.
  // When active_ contains the dependency bit, a record enabled further down is itself active when
  // the loop reaches it.
  for (int i = 1; i < end(); i++) {
    if (!(recs_[i].groups & active_)) continue;
    for (const Dependency &d : dependencyTable())
      if (d.token == recs_[i].def.token)
        for (int k = 0; k < 7 && d.enables[k]; k++) enable(d.internal, d.enables[k]);
  }
  resendAll_ = true;
}

// Follows table order and keeps duplicates. Tokens outside 1..861, including 0, are never listed.
std::vector<uint32_t> Model::registrations() const {
  std::vector<uint32_t> tokens;
  for (const Rec &r : recs_)
    if ((r.groups & active_) && r.def.token >= 1 && r.def.token <= 861) tokens.push_back(r.def.token);
  return tokens;
}

bool Model::active(int row) const { return (recs_[row].groups & active_) != 0; }

// A row with a substituteOffset replaces the simulator value with the primary-area word at that
// offset, converted to double.
void Model::refresh(Rec &r) {
  r.value = world_.simBits(r.def.token);
  if (r.def.substituteOffset) r.value = asBits((double)world_.primaryWord(r.def.substituteOffset));
}

double Model::slot(int s) const { return asDouble(shared_[s]); }

// Marks the slot's change bits even when the bits stored are unchanged.
void Model::store(int s, uint64_t bits) {
  shared_[s] = bits;
  changeBitsOf(s, changeBits_);
}

void Model::compute(Rec &r) {
  int f = r.def.format;
  double v = asDouble(r.value);
  // Format 29 recomputes on every call. h and l form a 32.32 fixed-point number from four primary
  // words, and the result is added to the offset-area word at 0x0330.
  if (f == 29) {
    uint32_t h = (uint32_t)world_.primaryWord(0x0574) | (uint32_t)world_.primaryWord(0x0576) << 16;
    uint32_t l = (uint32_t)world_.primaryWord(0x0570) | (uint32_t)world_.primaryWord(0x0572) << 16;
    double a = h + l / 4294967296.0;
    double k = world_.offsetWord(0x0330);
    r.value = asBits(k + (a * 3.28084 - slot(43)) * 16 / 29.5);
    return;
  }
  Trigger t = triggerOf(f, r.def.gate);
  // Other formats keep their last value unless a store set one of their trigger bits. A recompute
  // clears those bits, so a later record using the same bits is not recomputed until another store
  // sets them again.
  if (!(changeBits_[0] & t.w0) && !(changeBits_[1] & t.w1)) return;
  switch (f) {
  case 7:
    // With slot 1 at zero, the early return keeps both the old value and the trigger bits, so the
    // next call tries again.
    if (slot(1) == 0) return;
    v = slot(2) * 3.28084 + (1013.2 - slot(1) * 0.0625) * 29.5;
    break;
  case 15:
  case 16: {
    double speed = f == 15 ? slot(4) : slot(6), dist = f == 15 ? slot(3) : slot(5);
    // Minutes to go are distance * 60 / speed, e.g. 12 and 120 give 6. Speed not positive or
    // distance negative gives -1.
    v = speed > 0 && dist >= 0 ? dist * 60 / speed : -1.0;
    break;
  }
  case 17: v = slot(2) - slot(7) * 0.00390625; break;
  case 18: {
    int g = r.def.gate > 0 ? r.def.gate : 0;
    // The value is truncated and reduced mod 65536, then scaled by the next slot / 65536, e.g.
    // 16384 * 16384 / 65536 = 4096.
    int32_t rpm = toInt32(std::trunc(slot(g + 1))) % 65536;
    v = rpm * slot(g + 2) / 65536;
    break;
  }
  case 24: v = 100 * slot(40) / slot(33); break;
  case 25: v = 100 * slot(41) / (slot(34) + slot(35) + slot(36)); break;
  case 26: v = 100 * slot(42) / (slot(37) + slot(38) + slot(39)); break;
  case 27: v = 100 * (0.5 * slot(40) + slot(41)) / (0.5 * slot(33) + slot(34) + slot(35) + slot(36)); break;
  case 28: v = 100 * (0.5 * slot(40) + slot(42)) / (0.5 * slot(33) + slot(37) + slot(38) + slot(39)); break;
  // For formats 105 to 108, the previous value being nonzero selects the wider tolerance (6.5 over
  // 4.5, 90 over 12, 250 over 100), so a flag that is on stays on over a wider band.
  default: {
    bool on = v != 0.0;
    bool all;
    if (f == 105) {
      double t1 = on ? 6.5 : 4.5, t2 = on ? 6.5 : 4.5;
      double d = std::fabs(slot(16) * 360 / 65536 - slot(18));
      while (d > 180) d -= 180;
      double e = std::fabs(slot(18) - slot(17));
      while (e > 360) e -= 360;
      all = slot(26) != 0 && (t1 <= 0 || d <= t1) && (t2 <= 0 || e <= t2);
    } else if (f == 106) {
      all = slot(24) != 0 && slot(21) != 0 && within(on ? 90 : 12, slot(22));
    } else if (f == 107) {
      // The low byte of slot 19 needs bit 7 set and bit 3 clear; for format 108 below, slot 23
      // needs bits 0, 1, 2 and 7 all set.
      all = slot(24) != 0 && ((shared_[19] & 0xFF) & 0x88) == 0x80 && within(on ? 250 : 100, slot(20));
    } else {
      all = slot(27) != 0 && ((shared_[23] & 0xFF) & 0x87) == 0x87 && within(on ? 250 : 100, slot(20));
    }
    v = all ? 1.0 : 0.0;
  }
  }
  r.value = asBits(v);
  changeBits_[0] &= ~t.w0;
  changeBits_[1] &= ~t.w1;
}

std::vector<Emit> Model::cycle() {
  std::vector<Emit> out;
  for (int i = 0; i < end(); i++) {
    Rec &r = recs_[i];
    if (r.def.kind == -1 || !(r.groups & active_)) continue;
    if (!resendAll_) {
      if (r.def.period == 0) continue;
      int c = r.scanCount;
      r.scanCount = c + 1;
      // A record is read when its count equals its period, so period 4 from phase 1 is read on the
      // fourth cycle and then every fifth. A maxScanFrequency of -1 makes the second test hold for
      // any count, which reads every record with a nonzero period each cycle.
      if (!(c == r.def.period || c + 1 >= settings_.maxScanFrequency)) continue;
      r.scanCount = 0;
    }
    if (isComputed(r.def.format))
      compute(r);
    else if (r.def.token)
      refresh(r);
    bool changed = false;
    // Continuations are refreshed with their header. A change in any of them makes the header send
    // even if its own value did not change.
    for (int j = i + 1; j < end() && recs_[j].def.kind == -1; j++) {
      if (recs_[j].def.token) refresh(recs_[j]);
      if (!resendAll_ && recs_[j].value != recs_[j].lastValue) changed = true;
    }
    if (resendAll_ || changed || r.value != r.lastValue) {
      Emit e;
      e.row = i;
      if (sendValue(i, e)) out.push_back(e);
    }
  }
  // The resend lasts a single pass.
  resendAll_ = false;
  return out;
}

std::string Model::valueText(const Rec &r, const char *label) const {
  char buf[200];
  snprintf(buf, sizeof buf, "%s val=%g [0x%08lX%08lX] %s", label, asDouble(r.value),
           (unsigned long)(r.value >> 32), (unsigned long)(r.value & 0xFFFFFFFF),
           tokenName(r.def.token));
  return buf;
}

/* Returns whether anything (a message or a log line) came out. */
bool Model::sendValue(int i, Emit &out) {
  // Header and continuations store into their shared slots before encoding. These stores set the
  // trigger bits that compute() checks for records later in the same pass.
  Rec &h = recs_[i];
  for (int j = i; j < end() && (j == i || recs_[j].def.kind == -1); j++)
    if (recs_[j].def.sharedSlot) store(recs_[j].def.sharedSlot, recs_[j].value);
  // An internal record only feeds shared slots: it remembers its value and emits nothing.
  if (h.def.epic < 0) {
    h.lastValue = h.value;
    return false;
  }
  // A tokenless row with a host offset and a VMCP name logs "vmcp val=0" with that name instead of
  // its simulator value.
  bool vmcpLogged = h.def.token == 0 && h.def.hostOffset && h.def.vmcpName != 0x8000;
  const char *label = h.def.vmcpName == 0x8000 && h.def.hostMatch ? "sim1" : "orig";
  char line[400];
  out.computed = isComputed(h.def.format);
  if (h.def.kind == 2) {
    double v = asDouble(h.value), last = asDouble(h.lastValue);
    int e = h.def.epic, q = e;
    bool suppress = false;
    switch (h.def.format) {
    case 11:
      // Format 11 sends epic+1 for nonzero values. A nonzero value that follows a nonzero one is
      // suppressed except on a resend.
      q = e + (v != 0.0);
      suppress = q == e + 1 && last != 0.0;
      break;
    case 101: q = e + ((uint32_t)h.value == 2); break;
    case 102:
      // Format 102 maps 16383 to epic and 0 to epic+2. Anything in between maps to epic+1, which
      // is sent only when the last value was one of those two.
      q = v == 16383.0 ? e : v == 0.0 ? e + 2 : e + 1;
      suppress = q == e + 1 && last != 16383.0 && last != 0.0;
      break;
    case 103: q = e + toInt32(std::trunc(v)); break;
    default: q = e + (v != 0.0); break;
    }
    q &= 0xFF;
    // Returning here skips the lastValue update at the end.
    if (suppress && !resendAll_) return false;
    if (sendable(h)) {
      snprintf(line, sizeof line, "QP %d", q);
      out.message = line;
      if (vmcpLogged && (settings_.log || settings_.logVmcp)) {
        snprintf(line, sizeof line, "@ QP%03d sent, vmcp val=0 [0x0000] %s", q, vmcpName(h.def.vmcpName));
        out.log.push_back(line);
      } else if (!vmcpLogged && settings_.log) {
        snprintf(line, sizeof line, "@ QP%03d sent, %s", q, valueText(h, label).c_str());
        out.log.push_back(line);
      }
    }
  } else if (h.def.kind == 1) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (!encodePh(i, b)) return false;
    if (sendable(h)) {
      // Bytes 2 and 3 are read as a little-endian word for the log, e.g. 41 and 9 give 2345.
      int ph = h.def.epic & 0xFF, w = b[2] + b[3] * 256;
      snprintf(line, sizeof line, "PH %d %d %d %d %d", ph, b[0], b[1], b[2], b[3]);
      out.message = line;
      char head[120];
      snprintf(head, sizeof head, "@ PH%03d = %03u %03u, %05d [Hex %02X %02X, %02X %02X], ", ph,
               b[0], b[1], w, b[0], b[1], b[2], b[3]);
      if (vmcpLogged && (settings_.log || settings_.logVmcp)) {
        snprintf(line, sizeof line, "%svmcp val=0 [0x0000] %s", head, vmcpName(h.def.vmcpName));
        out.log.push_back(line);
      } else if (!vmcpLogged && settings_.log) {
        out.log.push_back(head + valueText(h, label));
        for (int j = i + 1; j < end() && recs_[j].def.kind == -1; j++)
          out.log.push_back("@" + std::string(38, ' ') + valueText(recs_[j], label));
      }
    }
  } else if (sendable(h)) {
    int k = h.def.kind;
    // Kinds 3 and 5 need Log and kind 4 needs LogVMCP. Kind 5 logs only when the magnitude of its
    // value is at least 0.01.
    bool logged = (k == 3 && settings_.log) || (k == 4 && settings_.logVmcp) ||
                  (k == 5 && settings_.log && std::fabs(asDouble(h.value)) >= 0.01);
    if (logged && vmcpLogged) {
      snprintf(line, sizeof line, "@ Log only: vmcp val=0 [0x0000] %s", vmcpName(h.def.vmcpName));
      out.log.push_back(line);
    } else if (logged) {
      out.log.push_back("@ Log only: " + valueText(h, label));
    }
  }
  h.lastValue = h.value;
  return !out.message.empty() || !out.log.empty();
}

bool Model::encodePh(int i, uint8_t b[4]) {
  bool handled = false;
  bool ok = encodeSpecial(i, b, handled);
  // encodeSpecial reports whether it owns the format; formats it does not own fall back to the
  // common numeric encoding.
  return handled ? ok : encodeCommon(i, b);
}

/* The formats with an encoding of their own.  Returns false for a value
** that sends nothing (invalid digits). */
bool Model::encodeSpecial(int i, uint8_t b[4], bool &handled) {
  Rec &h = recs_[i];
  Rec *cont = i + 1 < end() && recs_[i + 1].def.kind == -1 ? &recs_[i + 1] : nullptr;
  uint32_t w = (uint32_t)(h.value & 0xFFFF);
  handled = true;
  switch (h.def.format) {
  case 1: {
    // Format 1: 0x2345 gives b0 45 and b1 23, and n = 2345 = 9 * 256 + 41 goes out as 41 and 9.
    uint32_t lo = w & 0xFF, hi = w >> 8;
    if (w == 0xFFFF || !validBcd(lo) || !validBcd(hi)) return false;
    b[0] = (uint8_t)bcdValue(lo);
    b[1] = (uint8_t)bcdValue(hi);
    uint32_t n = b[1] * 100 + b[0];
    b[2] = n & 0xFF;
    b[3] = (uint8_t)(n >> 8);
    return true;
  }
  case 2: {
    // Format 2 takes tenths from the continuation's low byte and thousands from its high byte.
    // 0x0234 with 0x0105 gives b0 = 4*10+5 = 45, b1 = 100+20+3 = 123, and n = 12345 = 48 * 256 +
    // 57.
    uint32_t c = cont ? (uint32_t)(cont->value & 0xFFFF) : 0;
    uint32_t lo = w & 0xFF, hi = w >> 8, tenths = c & 0xFF, thousands = c >> 8;
    if (w == 0xFFFF || c == 0xFFFF || !validBcd(lo) || hi > 9 || tenths > 9 || thousands > 1)
      return false;
    b[0] = (uint8_t)((lo & 15) * 10 + tenths);
    b[1] = (uint8_t)(thousands * 100 + hi * 10 + (lo >> 4));
    uint32_t n = b[1] * 100 + b[0];
    b[2] = n & 0xFF;
    b[3] = (uint8_t)(n >> 8);
    if (cont) cont->lastValue = cont->value;
    return true;
  }
  case 3:
    if (w == 0xFFFF || (w & 0xFF) > 0x77 || (w & 15) > 7 || (w >> 8) > 0x77 || ((w >> 8) & 15) > 7)
      return false;
    // Every nibble must be at most 7; the nibbles go out lowest first, so 0x7654 gives 4 5 6 7.
    for (int k = 0; k < 4; k++) b[k] = (w >> (4 * k)) & 15;
    return true;
  case 10:
    b[0] = cont ? (uint8_t)toInt32(std::trunc(asDouble(cont->value))) : 0;
    b[1] = (uint8_t)toInt32(std::trunc(asDouble(h.value)));
    b[2] = b[3] = 0;
    if (cont) cont->lastValue = cont->value;
    return true;
  case 12: {
    // The value carries a text pointer. At most four characters are copied over a space fill.
    const uint8_t *text = (const uint8_t *)(uintptr_t)h.value;
    if (!text || !text[0]) {
      blankDigits(b);
      return true;
    }
    /* Nothing past the terminator: a shorter text ends in blanks. */
    size_t n = strnlen((const char *)text, 4);
    memset(b, ' ', 4);
    memcpy(b, text, n);
    return true;
  }
  case 13:
  case 14:
    b[0] = b[2] = w & 0xFF;
    b[1] = b[3] = (uint8_t)(w >> 8);
    return true;
  case 8: {
    double v = asDouble(h.value);
    // The sign goes in bit 7 of byte 3, and 10001750 scales to 90 degrees: -2500437.5 gives 22.5
    // with 0x80.
    b[3] = v < 0 ? 0x80 : 0;
    double a = std::fabs(v) * 90 / 10001750;
    if (!(a <= 90))
      blankDigits(b);
    else
      packDms(a, b);
    return true;
  }
  case 9: {
    // Scaling by 360 / 2^48 gives degrees, e.g. 211106232532992 gives 270. Above 180 the value
    // folds to 360 - x with the sign bit, so 270 becomes 90 with 0x80.
    double x = asDouble(h.value) * 360 * std::ldexp(1.0, -48), y;
    if (x < 0) x += 360;
    if (x > 180) {
      b[3] = 0x80;
      y = 360 - x;
    } else {
      b[3] = 0;
      y = x;
    }
    if (!(y > 0))
      blankDigits(b);
    else
      packDms(y, b);
    return true;
  }
  }
  handled = false;
  return true;
}

bool Model::encodeCommon(int i, uint8_t b[4]) {
  Rec &h = recs_[i];
  int f = h.def.format;
  bool negative = false;
  // For formats 20 to 22, the next four records get count equal to their period and a lastValue
  // 1001 away, so the next pass reads them and sees a change.
  if (f >= 20 && f <= 22)
    for (int k = 1; k <= 4 && i + k < end(); k++) {
      recs_[i + k].scanCount = recs_[i + k].def.period;
      recs_[i + k].lastValue = asBits(asDouble(recs_[i + k].lastValue) + 1001.0);
    }
  double sum = 0;
  for (int j = i; j < end() && (j == i || recs_[j].def.kind == -1); j++) {
    Rec &r = recs_[j];
    double v = asDouble(r.value);
    // Angles normalise into [0, 360). Format 19 folds values above 180 and sets negative (350
    // becomes 10); other formats send 0 as 360.
    if ((r.def.format == 19 || (r.def.format == 6 && r.def.factor == 0.0)) && std::isfinite(v)) {
      while (v >= 360) v -= 360;
      while (v <= -360) v += 360;
      if (v < 0) v += 360;
      if (f == 19 && v > 180) {
        v = 360 - v;
        negative = true;
      }
      if (f != 19 && v == 0.0) v = 360.0;
    }
    if (r.def.factor != 0) v = v * std::fabs(r.def.factor);
    if (r.def.divisor != 0) v = v / r.def.divisor;
    sum += v;
    r.lastValue = r.value;
  }
  // Sums within 1e-7 of a half are listed in ambiguous_ for the tests to reject.
  if (std::fabs(std::fabs(sum - std::trunc(sum)) - 0.5) < 1e-7) ambiguous_.push_back(i);
  int64_t x = roundHalfAway(sum);
  b[0] = 0xFF;
  b[1] = 0x00;
  if (h.def.limit && (x < 0 ? -x : x) > h.def.limit) x = x < 0 ? -h.def.limit : h.def.limit;
  // Out of range, bytes 2 and 3 become 0xFF and the digits stay blank.
  if (x < -32768 || x > 65535) {
    b[2] = b[3] = 0xFF;
  } else {
    if (f >= 20 && f <= 22) radio_[f - 20] = (int)x;
    if (f == 5 && x < 0) {
      x = -x;
      negative = true;
    }
    // Formats 20 to 22 leave their value in radio_. A negative gate g blanks the digits while
    // radio_[-g-1] is below 50, which also holds while it is still -1.
    bool gated = h.def.gate < 0 && radio_[-h.def.gate - 1] < 50;
    bool unsignedFormat = f == 4 || f == 7 || f == 15 || f == 16 || f == 29;
    if (!gated && !(x < 0 && unsignedFormat)) {
      // b0 is x mod 100 and b1 the hundreds, capped at 99 above 9999: 1234 gives 34 and 12.
      b[0] = (uint8_t)(x % 100);
      b[1] = (uint8_t)(x > 9999 ? 99 : (x / 100) % 100);
    }
    // Bit 15 marks a nonzero negative: 10 negative gives 0x800A, sent as 10 and 128.
    if (negative && x != 0) x |= 0x8000;
    b[2] = (uint8_t)(x & 0xFF);
    b[3] = (uint8_t)((x >> 8) & 0xFF);
  }
  uint32_t word = b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24;
  if (!resendAll_) {
    // Outside a resend, a word equal to the last one sent is not sent again.
    if (word == h.lastSent) return false;
    // Format 7 without bit 31 ignores changes within the same hundred of bytes 2 and 3, updating
    // lastSent but sending nothing.
    if (f == 7 && !(h.groups & kOwnKeyBit) &&
        (b[2] + b[3] * 256) / 100 == ((h.lastSent >> 16) & 0xFFFF) / 100) {
      h.lastSent = word;
      return false;
    }
  }
  h.lastSent = word;
  return true;
}

} // namespace indep
