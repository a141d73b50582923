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

}  // namespace tvx
