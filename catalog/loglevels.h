/*
** loglevels.h: what each level of the Log setting adds to the log.
**
** Any non-zero level logs every value sent and the milestones; higher
** levels add more, and one negative level stands for the button changes
** alone.
*/
#pragma once
#include <cstdint>

namespace tvx {

inline constexpr int32_t kLogButtonChanges = -3;

constexpr bool logsEpicCalls(int32_t level) { return level > 1; }
constexpr bool logsJoystickReadings(int32_t level) { return level > 2; }
constexpr bool logsButtonChanges(int32_t level) { return level == kLogButtonChanges; }

}  // namespace tvx
