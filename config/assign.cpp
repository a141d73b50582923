/*
** assign.cpp: the configuration keys that assign inputs.
**
** Three families of keys, all named after built-in rows or numbered slots:
**   - an axis key per EventTable row ("Y1", "P0"; for the KOVREL_WRITE_n
**     rows also how to write the axis value: "Z3,F2,3BC0"), which ties a
**     joystick axis or hat to a simulator event or a host write;
**   - KOVREL_READ_0..63 ("45,-2,0BC8"), which send a host offset to a PH
**     number;
**   - a key per ButtonActionTable row, which ties a joystick button
**     ("37,1") or axis ("1,2") to a built-in action.
** Each accepted key raises the in-use flags the cycle checks before it
** polls anything, and is echoed to the log.  A key that cannot be used
** leaves its row as the paragraph of each reader says; nothing is reported
** except to the configuration check (observeKey).
*/
#include "config/assign.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "config/settings.h"

namespace tvx {

constinit Assignments Assign;

static constexpr int32_t kMaxJoystick = kJoystickCount - 1;
static constexpr uint32_t kAxisEventsAxes = 1;   /* letters X to V */
static constexpr uint32_t kAxisEventsHat = 2;    /* letter P */
static constexpr uint32_t kOffsetLimit = 0x10000;

/* The axis letters are the axis slots' (kSlotLetters), in the order that
** numbers them; each takes its position from kSlotPosition. */
static constexpr int kHatLetter = kPovSlot;

/* ---- small text helpers ------------------------------------------------ */

static int hexDigit(char c) {
  if (isAsciiDigit(c)) return c - '0';
  c = asciiUpper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Bare hexadecimal digits up to the first other character; none reads 0.
** Returns 0 when the number is 0x10000 or more. */
static int readHexOffset(const char* p, uint16_t* offset) {
  uint32_t v = 0;
  for (int d; (d = hexDigit(*p)) >= 0; p++) {
    v = v * 16 + static_cast<uint32_t>(d);
    if (v >= kOffsetLimit) return 0;   /* stop before it could overflow */
  }
  *offset = static_cast<uint16_t>(v);
  return 1;
}

/* F (float) or D (double) after the first comma; anything else: integer. */
static uint8_t valueTypeLetter(char c) {
  c = asciiUpper(c);
  return c == 'F' ? 1 : c == 'D' ? 2 : 0;
}

static bool isIntegerSize(int32_t n) { return (n >= -4 && n <= -1) || (n >= 1 && n <= 4); }

/* The part that says how a host value is written or read, after the first
** comma: "[F|D]n,hex".  Returns nullptr when usable, else the reason. */
struct TypedTail {
  uint8_t type;
  int32_t size;
  uint16_t offset;
};
static const char* parseTypedTail(const char* value, TypedTail* t) {
  const char* comma = std::strchr(value, ',');
  if (!comma) return "no comma";
  const char* p = comma + 1;
  t->type = valueTypeLetter(*p);
  if (t->type) p++;
  t->size = parseNumber(p);
  if (t->type == 0 && !isIntegerSize(t->size)) return "size must be -4..-1 or 1..4";
  const char* second = std::strchr(comma + 1, ',');
  if (!second) return "no second comma before the offset";
  if (!readHexOffset(second + 1, &t->offset)) return "offset 0x10000 or more";
  return nullptr;
}

/* ---- axis keys ----------------------------------------------------------- */

static int axisLetterIndex(char c) {
  c = asciiUpper(c);
  for (int i = 0; i < kAxisSlots; i++) {
    if (kSlotLetters[i] == c) return i;
  }
  return -1;
}

/* X, Y, R, Z: 1..64; U, V: 65..96; the hat: -1..-16. */
static int32_t axisCodeFor(int letter, int32_t joystick) {
  if (letter == kHatLetter) return -(joystick + 1);
  if (letter < 4) return letter + 4 * joystick + 1;
  return letter + 2 * joystick + 61;
}

/* A KOVREL_WRITE_n row also says how to write: type, size and offset. */
static const char* readWriteSpec(EventDef& row, const char* value) {
  TypedTail t;
  const char* reason = parseTypedTail(value, &t);
  if (reason) return reason;
  row.writeType = t.type;
  row.writeSize = t.size;
  row.writeOffset = t.offset;
  return nullptr;
}

static void applyAxisKey(const char* section, EventDef& row, const char* name,
                         const char* value) {
  const char* digit = value;
  while (*digit && !isAsciiDigit(*digit)) digit++;
  if (!*digit) {
    observeKey(section, name, value, KeyNote::Unusable, "no joystick number");
    return;
  }
  int32_t joystick = parseNumber(digit);
  if (joystick > kMaxJoystick) {
    observeKey(section, name, value, KeyNote::Unusable, "joystick number above 15");
    return;
  }
  int letter = axisLetterIndex(value[0]);
  if (letter < 0) {
    observeKey(section, name, value, KeyNote::Unusable, "axis letter must be one of X Y R Z U V P");
    return;
  }
  row.axisCode = axisCodeFor(letter, joystick);
  row.joystick = static_cast<int16_t>(joystick);
  row.axisField = static_cast<int16_t>(kSlotPosition[letter]);
  Assign.axisEventsInUse |= (letter == kHatLetter) ? kAxisEventsHat : kAxisEventsAxes;
  const char* reason = (row.eventId < 0) ? readWriteSpec(row, value) : nullptr;
  if (reason) {
    row.axisCode = 0;
    observeKey(section, name, value, KeyNote::Unusable, reason);
    return;
  }
  Assign.axisEventJoysticks[joystick] = kJoystickInUse;
  logEcho(name, value);
  observeKey(section, name, value, KeyNote::Applied, nullptr);
}

void readAxisKey(const char* section, int32_t index, const char* name, const char* value, int) {
  applyAxisKey(section, EventTable[index], name, value);
}

/* ---- host-read keys ------------------------------------------------------ */

static void applyHostReadKey(const char* section, HostReadSlot& slot, const char* name,
                             const char* value) {
  int32_t ph = parseNumber(value);
  if (ph < 0 || ph > 255) {
    observeKey(section, name, value, KeyNote::Unusable, "PH number must be 0..255");
    return;
  }
  slot.target = static_cast<uint32_t>(ph) + 1;
  TypedTail t;
  const char* reason = parseTypedTail(value, &t);
  if (reason) {
    slot.target = 0;
    observeKey(section, name, value, KeyNote::Unusable, reason);
    return;
  }
  slot.valueType = t.type;
  /* A float or double is multiplied by the size; a negative one means none. */
  slot.size = (t.type != 0 && t.size < 0) ? 0 : t.size;
  slot.offset = t.offset;
  slot.sentOnce = 0;
  Assign.hostReadsInUse = 1;
  logEcho(name, value);
  observeKey(section, name, value, KeyNote::Applied, nullptr);
}

const char* hostReadKey(int n, char out[kHostReadKeySize]) {
  std::snprintf(out, kHostReadKeySize, "KOVREL_READ_%d", n);
  return out;
}

void readHostReadKey(const char* section, int32_t index, const char* name, const char* value,
                     int) {
  applyHostReadKey(section, Assign.hostReadSlots[index], name, value);
}

/* ---- button-action keys -------------------------------------------------- */

/* The number after the first comma, or 0 without one. */
static uint32_t numberAfterComma(const char* value) {
  const char* comma = std::strchr(value, ',');
  return comma ? static_cast<uint32_t>(parseNumber(comma + 1)) : 0;
}

/* The switch actions whose use the host is told about (bits 15 and 14 of
** the code).  Counting the resend action, which has those bits too, would
** tell the host of switches that are not there. */
static bool isFlaggedSwitchAction(int32_t code) {
  return code != kResendActionCode && (code & kFlaggedSwitchBits) == kFlaggedSwitchBits;
}

static void assignButton(ButtonDef& row, uint32_t number, const char* value) {
  row.assignment = encodeButton(number, numberAfterComma(value));
  Assign.buttonsInUse = 1;
  if (isFlaggedSwitchAction(row.code)) Assign.switchActionsInUse = 1;
  Assign.buttonJoysticks[buttonJoystick(row.assignment)] = kJoystickInUse;
}

static int assignAxisAction(ButtonDef& row, uint32_t number, const char* value) {
  int32_t a = encodeAxisAction(number, numberAfterComma(value));
  if (axisActionAxis(a) == 0) {
    row.assignment = 0;
    return 0;
  }
  row.assignment = a;
  Assign.axesInUse = 1;
  Assign.axisActionJoysticks[axisActionJoystick(a)] = kJoystickInUse;
  return 1;
}

static void applyButtonKey(const char* section, ButtonDef& row, const char* value) {
  uint32_t number = static_cast<uint32_t>(parseNumber(value));
  /* Echoed whether or not it assigns anything. */
  logEcho(row.name, value);
  if (row.code < 0) {
    if (assignAxisAction(row, number, value)) {
      observeKey(section, row.name, value, KeyNote::Applied, nullptr);
    } else {
      observeKey(section, row.name, value, KeyNote::Unusable, "no axis number 1..7 after a comma");
    }
    return;
  }
  assignButton(row, number, value);
  if (number > kButtonNumberMask) {
    observeKey(section, row.name, value, KeyNote::LowBitsOnly,
               "number outside 0..511: only its low 9 bits are used");
  } else {
    observeKey(section, row.name, value, KeyNote::Applied, nullptr);
  }
}

void readButtonKey(const char* section, int32_t index, const char*, const char* value, int) {
  applyButtonKey(section, ButtonActionTable[index], value);
}

/* ---- resets -------------------------------------------------------------- */

void resetAssignments() {
  Assign.buttonsInUse = 0;
  Assign.axesInUse = 0;
  Assign.hostReadsInUse = 0;
  Assign.switchActionsInUse = 0;
  Assign.axisEventsInUse = 0;
  for (int i = 0; i < kEventCount && EventTable[i].name; i++) EventTable[i].axisCode = 0;
  for (HostReadSlot& s : Assign.hostReadSlots) s.target = 0;
  std::memset(Assign.buttonJoysticks, 0, sizeof Assign.buttonJoysticks);
  std::memset(Assign.axisActionJoysticks, 0, sizeof Assign.axisActionJoysticks);
  std::memset(Assign.axisEventJoysticks, 0, sizeof Assign.axisEventJoysticks);
  for (int i = 0; i < kButtonActionCount && ButtonActionTable[i].name; i++) {
    ButtonActionTable[i].assignment = 0;
  }
}

void assignResetState() {
  Assign = Assignments{};
  resetAssignments();   /* the assignment columns of the tables */
}

}  // namespace tvx
