/*
** describe.cpp: what the module's configuration state means, in words.
**
** The configuration check prints these texts next to the keys that led to
** the state and in its lists of settings, groups and assignments.  The
** texts describe what the module will do with the state, so they follow
** the module's own tables (group words, axis letters, record kinds).
*/
#include "tools/check/describe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "catalog/assignment.h"
#include "config/assign.h"
#include "joystick/joystick.h"
#include "tools/formats.h"

namespace tvxcheck {

using tvx::ValueDef;
using tvx::Defs;

// Only the ASCII letters a to z change; every other byte, including non-ASCII bytes, is copied as
// it is.
std::string upperCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

/* ---- groups ------------------------------------------------------------- */

static constexpr uint32_t kEveryGroup = 0xFFFFFFFFu;
// groupWords names this bit on its own, as "(VMCP log records)", when no chosen word covers it.
static constexpr uint32_t kLogVmcpBit = 0x04000000u;

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0xA becomes 0x8, then 0,
// giving 2.
static int bitCount(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) n++;
  return n;
}

// The choice is greedy. When bits and active are both 0x3, a word of mask 0x3 is tried before a
// word of mask 0x1 and covers both bits, so the narrower word is never chosen.
std::string groupWords(uint32_t bits, uint32_t active) {
  if (active == kEveryGroup) return "ALL";
  /* Widest words first; among equals the table's order, which puts the
  ** long names (CONFIG, CPEXTRA) before their short aliases. */
  std::vector<int> order;
  for (int g = 0; tvx::GroupTable[g].word; g++) {
    uint32_t mask = tvx::GroupTable[g].mask;
    if (mask != 0 && mask != kEveryGroup) order.push_back(g);
  }
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    return bitCount(tvx::GroupTable[a].mask) > bitCount(tvx::GroupTable[b].mask);
  });
  std::vector<bool> chosen(tvx::kGroupWordCount + 1, false);
  uint32_t left = bits;
  for (int g : order) {
    uint32_t mask = tvx::GroupTable[g].mask;
    // A word is skipped if it needs a group that is not active or covers no bit still left. A word
    // may overlap words already chosen if it adds at least one new bit.
    if ((mask & ~active) != 0 || (mask & left) == 0) continue;
    chosen[static_cast<size_t>(g)] = true;
    left &= ~mask;
  }
  // The chosen words are printed in table order, not in the width order used to choose them.
  std::string out;
  for (int g = 0; tvx::GroupTable[g].word; g++) {
    if (!chosen[static_cast<size_t>(g)]) continue;
    if (!out.empty()) out += ' ';
    out += tvx::GroupTable[g].word;
  }
  if (left & kLogVmcpBit) {
    if (!out.empty()) out += ' ';
    out += "(VMCP log records)";
    left &= ~kLogVmcpBit;
  }
  // Bits that no word covers are printed as eight hex digits, for example 0x00000010.
  if (left) {
    if (!out.empty()) out += ' ';
    out += format("0x%08X", left);
  }
  // An empty bits value, or one that only inactive words could name, gives "none".
  return out.empty() ? "none" : out;
}

/* ---- records ------------------------------------------------------------ */

static bool isRecord(int i) { return i < tvx::kValueDefCount && Defs[i].kind != tvx::kKindEnd; }

// The token name is tried first, then the VMCP name, then the host offset as four hex digits.
std::string recordName(const ValueDef& r) {
  if (r.tokenId != 0) return tvx::tokenName(r.tokenId);
  if (r.vmcpName != tvx::kNoVmcpName) return tvx::vmcpNameText(r.vmcpName);
  return format("host word 0x%04X", r.hostOffset);
}

std::string recordTarget(int index) {
  const ValueDef& r = Defs[index];
  switch (r.kind) {
    case tvx::kKindPh:
      return format("PH %d, ", r.epicNumber) + tvxtools::formatTitleInText(r.format);
    case tvx::kKindQp:
      return format("QP %d, ", r.epicNumber) + tvxtools::formatTitleInText(r.format);
    case tvx::kKindLog:
    case tvx::kKindLogSmall:
      return "log only (written when Log is non-zero)";
    case tvx::kKindLogVmcp:
      return "log only (written when LogVMCP is on)";
    case tvx::kKindContinuation: {
      // The loop walks back over continuation rows to the row they belong to and describes that
      // row instead. It stops at row 0 even if row 0 is itself a continuation.
      int parent = index;
      while (parent > 0 && Defs[parent].kind == tvx::kKindContinuation) parent--;
      return "part of " + recordTarget(parent) + " (" + recordName(Defs[parent]) + ")";
    }
    default:
      return format("record kind %d", r.kind);
  }
}

// When scaleRange is set, mul and div act as the ends of a range: mul 10, div 20 and range 100
// read "10..19 mapped to 0..99". Otherwise a factor or divisor of 0 counts as absent.
std::string scaleText(const tvx::ValueChoice& r) {
  if (r.scaleRange > 0) {
    return format("scale: %d..%d mapped to 0..%d", r.scaleMul, r.scaleDiv - 1, r.scaleRange - 1);
  }
  if (r.scaleMul == 0 && r.scaleDiv == 0) return "";
  std::string out = "scale: ";
  out += r.scaleMul ? format("times %d", r.scaleMul) : "no factor";
  out += r.scaleDiv ? format(", divided by %d", r.scaleDiv) : ", no divisor";
  return out + " (in place of the built-in ones)";
}

// The scan stops at the first end row or at kValueDefCount. Rows whose PH or QP number is negative
// are passed over.
int keyRecord(uint32_t tokenId) {
  for (int i = 0; isRecord(i); i++) {
    if (Defs[i].tokenId == tokenId && Defs[i].epicNumber >= 0) return i;
  }
  return -1;
}

/* ---- assignments -------------------------------------------------------- */

/* The letter of a joystick reading's field, as the configuration writes it. */
static char fieldLetter(int16_t field) {
  switch (field) {
    case 0: return 'X';
    case 1: return 'Y';
    case 2: return 'Z';
    case 3: return 'R';
    case 4: return 'U';
    case 5: return 'V';
    default: return 'P';
  }
}

// A negative axis code means the hat, which is written P. Fields 0 to 5 map to X, Y, Z, R, U and
// V, and any other field also gives P.
char eventAxisLetter(const tvx::AxisEventChoice& c) { return c.axisCode < 0 ? 'P' : fieldLetter(c.axisField); }

// Axis numbers 1 to 7 index kSlotLetters from 1, and any other value shows as '?'.
char axisActionLetter(int32_t assignment) {
  uint32_t axis = tvx::axisActionAxis(assignment);
  return axis >= 1 && axis <= 7 ? tvx::kSlotLetters[axis - 1] : '?';
}

static const char* kValueTypes[] = {"integer", "float", "double"};

static const char* valueTypeName(uint8_t type) { return type < 3 ? kValueTypes[type] : "?"; }

std::string axisText(int i) {
  const tvx::EventDef& row = tvx::EventTable[i];
  const tvx::AxisEventChoice& c = tvx::Assign.axisEvents[i];
  if (c.axisCode == 0) return "not assigned";
  std::string out = c.axisCode < 0 ? format("joystick %d hat", c.joystick)
                                   : format("joystick %d axis %c", c.joystick, eventAxisLetter(c));
  if (row.eventId >= 0) {
    char name[24];
    return out + ": its position goes to the simulator as " + tvx::eventName(row, name);
  }
  // The sign of writeSize carries the negative-number rule, and its magnitude is a byte count for
  // integers or a divisor for the other types. A size of -2 with type 0 reads "writes 2 bytes",
  // plus the note on negatives.
  int32_t n = c.writeSize;
  int32_t magnitude = n < 0 ? -n : n;
  if (c.writeType == 0) {
    out += format(", writes %d byte%s", magnitude, magnitude == 1 ? "" : "s");
  } else {
    out += format(", writes a %s", valueTypeName(c.writeType));
    if (magnitude) out += format(" divided by %d", magnitude);
  }
  out += format(" to offset 0x%04X", c.writeOffset);
  if (n < 0) out += ", a position above 32767 written as a negative number (65535 as -1)";
  return out;
}

std::string buttonText(int i) {
  const int32_t assignment = tvx::Assign.buttonAssignments[i];
  uint32_t a = static_cast<uint32_t>(assignment);
  if (a == 0) return "not assigned";
  // A negative code marks a row driven by an axis, so the assignment is decoded as a joystick and
  // an axis, not as a button.
  if (tvx::ButtonActionTable[i].code < 0) {
    return format("joystick %u axis %c", tvx::axisActionJoystick(assignment),
                  axisActionLetter(assignment));
  }
  // kOnBoth is tested first, so a value with both bits set reads as press and release.
  const char* when = (assignment & tvx::kOnBoth)      ? "on press and on release"
                     : (assignment & tvx::kOnRelease) ? "on release"
                                                      : "on press";
  return format("joystick %u button %u (%u), %s", tvx::buttonJoystick(assignment),
                tvx::buttonOfJoystick(assignment), tvx::buttonNumber(assignment), when);
}

std::string hostReadText(int slot) {
  const tvx::HostReadSlot& s = tvx::Assign.hostReadSlots[slot];
  if (s.target == 0) return "not in use";
  std::string what;
  // For integers the sign of size gives signedness: a size of -4 reads "4-byte signed integer".
  // For the other types size is a multiplier.
  if (s.valueType == 0) {
    int32_t bytes = s.size < 0 ? -s.size : s.size;
    what = format("%d-byte %s integer", bytes, s.size < 0 ? "signed" : "unsigned");
  } else {
    what = valueTypeName(s.valueType);
    if (s.size) what += format(" times %d", s.size);
  }
  // The target holds the PH number plus one, with 0 meaning unused, so a target of 13 prints "to
  // PH 12".
  return format("offset 0x%04X, %s, to PH %u", s.offset, what.c_str(), s.target - 1);
}

}  // namespace tvxcheck
