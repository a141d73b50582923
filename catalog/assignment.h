/*
** assignment.h: how a button-action row holds its assignment.
**
** The configuration encodes it (config/assign.cpp), the joystick layer and
** the configuration check decode it, so the bits are laid out here once.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* The action code of the row that resends every value: it has the switch
** bits (0xC000) too, but it is no switch action. */
inline constexpr int32_t kResendActionCode = 0xFFFF;

/* A button: joystick × 32 + button in bits 0..8, trigger mode in bits
** 13..14 (1 fires on release, 2 on press and release). */
inline constexpr uint32_t kButtonNumberMask = 0x1FF;
inline constexpr int32_t kOnRelease = 0x2000;
inline constexpr int32_t kOnBoth = 0x4000;

/* The number of a joystick's button, as logs and the configuration give it. */
constexpr uint32_t joystickButtonNumber(uint32_t joystick, uint32_t button) {
  return (joystick & 15) * 32 + (button & 31);
}
constexpr int32_t encodeButton(uint32_t number, uint32_t mode) {
  return static_cast<int32_t>((number & kButtonNumberMask) | ((mode & 3) << 13));
}
constexpr uint32_t buttonNumber(int32_t a) { return static_cast<uint32_t>(a) & kButtonNumberMask; }
constexpr uint32_t buttonJoystick(int32_t a) { return (static_cast<uint32_t>(a) >> 5) & 15; }
constexpr uint32_t buttonOfJoystick(int32_t a) { return static_cast<uint32_t>(a) & 31; }

/* The mark of a joystick that an assignment names and that reads without
** an error so far (config/assign.h). */
inline constexpr uint8_t kJoystickInUse = 0xFF;

/* An axis action: joystick in bits 8..11, axis 1..7 in bits 0..2; axis 0
** means no assignment. */
constexpr int32_t encodeAxisAction(uint32_t joystick, uint32_t axis) {
  return static_cast<int32_t>(((joystick & 15) << 8) | (axis & 7));
}
constexpr uint32_t axisActionJoystick(int32_t a) { return (static_cast<uint32_t>(a) >> 8) & 15; }
constexpr uint32_t axisActionAxis(int32_t a) { return static_cast<uint32_t>(a) & 7; }

}  // namespace tvx
