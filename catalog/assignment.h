/*
** assignment.h: how a button-action row holds its assignment.
**
** The configuration encodes it (config/assign.cpp), the joystick layer and
** the configuration check decode it, so the bits are laid out here once.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* The joysticks an assignment can name, 0..15: four bits wherever one is
** packed; each has 32 buttons, the bits of its button word. */
inline constexpr int kJoystickCount = 16;
inline constexpr uint32_t kJoystickMask = kJoystickCount - 1;
inline constexpr uint32_t kButtonsPerJoystick = 32;
static_assert((kJoystickCount & kJoystickMask) == 0, "a joystick number is a bit field");

/* Seven axis slots per joystick, in the order of the configuration's axis
** numbers and of the card's axis table: X Y R Z U V, then the hat (P). */
inline constexpr int kAxisSlots = 7;
inline constexpr int kPovSlot = 6;
/* Position indexes: the nine u32 fields of a joystick reading from dwXpos
** to dwPOV. */
inline constexpr int kPositions = 9;
/* The configuration's letter of each slot, and the slot's position index. */
inline constexpr char kSlotLetters[] = "XYRZUVP";
inline constexpr int kSlotPosition[kAxisSlots] = {0, 1, 3, 2, 4, 5, 8};
static_assert(sizeof kSlotLetters == kAxisSlots + 1, "one letter per axis slot");

/* The action code of the row that resends every value: it has the switch
** bits (0xC000) too, but it is no switch action. */
inline constexpr int32_t kResendActionCode = 0xFFFF;

/* Any other action code above 0: with bit 15 a switch action, which sets or
** clears bit (code & 7) of the host's switch byte (code >> 3) & 31; the
** host is told of the switch actions that have bit 14 as well.  Without
** bit 15, a command bit: bit (code & 0x7FFF) of the host's command words. */
inline constexpr int32_t kSwitchActionBit = 0x8000;
inline constexpr int32_t kFlaggedSwitchBits = 0xC000;
inline constexpr int32_t kCommandBitMask = 0x7FFF;
constexpr bool isSwitchAction(int32_t code) { return (code & kSwitchActionBit) != 0; }
constexpr uint32_t switchActionByte(int32_t code) { return static_cast<uint32_t>(code >> 3) & 0x1F; }
constexpr uint32_t commandBitByte(int32_t code) { return static_cast<uint32_t>(code & kCommandBitMask) >> 3; }
constexpr uint32_t actionBitInByte(int32_t code) { return static_cast<uint32_t>(code) & 7; }

/* A button: joystick × 32 + button in bits 0..8, trigger mode in bits
** 13..14 (1 fires on release, 2 on press and release). */
inline constexpr uint32_t kButtonNumberMask = 0x1FF;
inline constexpr int32_t kOnRelease = 0x2000;
inline constexpr int32_t kOnBoth = 0x4000;

/* The number of a joystick's button, as logs and the configuration give it. */
constexpr uint32_t joystickButtonNumber(uint32_t joystick, uint32_t button) {
  return (joystick & kJoystickMask) * kButtonsPerJoystick + (button & (kButtonsPerJoystick - 1));
}
static_assert(kButtonNumberMask >= kJoystickCount * kButtonsPerJoystick - 1,
              "a button number holds every joystick's buttons");
constexpr int32_t encodeButton(uint32_t number, uint32_t mode) {
  return static_cast<int32_t>((number & kButtonNumberMask) | ((mode & 3) << 13));
}
constexpr uint32_t buttonNumber(int32_t a) { return static_cast<uint32_t>(a) & kButtonNumberMask; }
constexpr uint32_t buttonJoystick(int32_t a) {
  return (static_cast<uint32_t>(a) / kButtonsPerJoystick) & kJoystickMask;
}
constexpr uint32_t buttonOfJoystick(int32_t a) { return static_cast<uint32_t>(a) & (kButtonsPerJoystick - 1); }

/* The mark of a joystick that an assignment names and that reads without
** an error so far (config/assign.h). */
inline constexpr uint8_t kJoystickInUse = 0xFF;

/* An axis action: joystick in bits 8..11, axis 1..7 in bits 0..2; axis 0
** means no assignment. */
constexpr int32_t encodeAxisAction(uint32_t joystick, uint32_t axis) {
  return static_cast<int32_t>(((joystick & kJoystickMask) << 8) | (axis & 7));
}
constexpr uint32_t axisActionJoystick(int32_t a) { return (static_cast<uint32_t>(a) >> 8) & kJoystickMask; }
constexpr uint32_t axisActionAxis(int32_t a) { return static_cast<uint32_t>(a) & 7; }

}  // namespace tvx
