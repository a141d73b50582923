/*
** builtin.h: the demo flight and sample configuration the host runs when
** it is given no scenario (see builtin.cpp).
**
** The flight is generated, not written out: a few keyframes per value are
** interpolated into one value per cycle and turned into scenario text, so
** that it goes through the same parser as any user's scenario and can be
** printed as a starting point for one.
*/
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tvxhost {

/* The flight as scenario text (made once, on first use). */
const std::string& builtinScenarioText();
/* The same text, for callers that take a C string. */
extern const char* const kBuiltinScenario;
extern const char* const kBuiltinConfig;

/* Stretches of the flight, in cycle order; the first starts at cycle 0. */
struct FlightPhase {
  uint32_t firstCycle;
  const char* name;
};
extern const FlightPhase kBuiltinPhases[];
extern const size_t kBuiltinPhaseCount;
/* Cycles the flight runs. */
extern const uint32_t kBuiltinCycles;

/* Name of the phase a cycle (1-based, as counted by the runner) lies in. */
const char* builtinPhaseAt(uint32_t cycle);

}  // namespace tvxhost
