/*
** milestones.h: the QP numbers that tell the card where the module stands.
*/
#pragma once
#include <cstdint>

namespace tvx {

enum Milestone : int32_t {
  kQpInstallDone = 100,
  kQpKillDone = 101,
  kQpFirstSetSent = 102,
  kQpInitDone = 103,
};

/* The text of each milestone's log line ("QP%03d = %s"), and whether the
** line is written whatever the Log setting (the install's is). */
struct MilestoneLine {
  int32_t qp;
  const char* text;
  bool always;
};
inline constexpr MilestoneLine kMilestoneLines[] = {
    {kQpInstallDone, "Install Done", true},
    {kQpKillDone, "Kill Done", false},
    {kQpFirstSetSent, "First set of values sent", false},
    {kQpInitDone, "Initialisation Done", false},
};

}  // namespace tvx
