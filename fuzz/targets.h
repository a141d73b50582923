/*
** targets.h: the fuzz targets as plain functions.
**
** Each target is one function that takes an input and plays it, so the
** same code serves libFuzzer (TVX_FUZZ_ENTRY gives it the two entry points
** libFuzzer calls) and the native test that replays the seed corpus and
** every input that once made a target fail.
*/
#pragma once
#include <cstddef>
#include <cstdint>

namespace tvxfuzz {

struct Target {
  const char* name;           /* also the folder under fuzz/corpus */
  void (*init)();             /* once per process */
  void (*run)(const uint8_t* data, size_t size);
};

void configInit();
void configRun(const uint8_t* data, size_t size);
void epicEventsInit();
void epicEventsRun(const uint8_t* data, size_t size);
void valuesInit();
void valuesRun(const uint8_t* data, size_t size);
void readerInit();
void readerRun(const uint8_t* data, size_t size);
void scenarioInit();
void scenarioRun(const uint8_t* data, size_t size);

inline constexpr Target kTargets[] = {
    {"fuzz_config", configInit, configRun},
    {"fuzz_epic_events", epicEventsInit, epicEventsRun},
    {"fuzz_values", valuesInit, valuesRun},
    {"fuzz_reader", readerInit, readerRun},
    {"fuzz_scenario", scenarioInit, scenarioRun},
};

}  // namespace tvxfuzz

/* The libFuzzer entry points of one target (left out of the replay test,
** which keeps no time). */
#ifdef TVX_FUZZ_ENTRIES
#include "fuzz/fuzzhost.h"
#define TVX_FUZZ_ENTRY(init, run)                                             \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                        \
    init();                                                                   \
    return 0;                                                                 \
  }                                                                           \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {   \
    tvxfuzz::fuzzRunTimed(run, data, size);                                   \
    return 0;                                                                 \
  }
#else
#define TVX_FUZZ_ENTRY(init, run)
#endif
