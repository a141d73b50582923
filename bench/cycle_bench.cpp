/*
** cycle_bench.cpp: what one host cycle costs the simulator.
**
** All on the in-process host, with every value definition active
** (Sets=ALL) and every simulator variable set:
**   CycleSteady     one cycle in which nothing changed, the common case;
**   CycleResend     one cycle that sends every value (a full resend);
**   Floor           only the work no cycle can avoid: refreshing each
**                   active record through the panel function table and
**                   comparing its 8 bytes with the last ones;
**   SteadyOverFloor batches of steady cycles and of floor passes taken in
**                   turn, each timed on the thread's CPU clock; its
**                   counter "ratio" is CycleSteady / Floor measured under
**                   the same conditions, which a loaded machine does not
**                   give two separate benchmarks.  The floor passes also
**                   refresh the records no cycle refreshes (computed
**                   values, records without a variable), which the host
**                   fills with zeros, so the first steady cycle of each
**                   batch sends the computed values again: a small bias
**                   against the cycle.
** CycleSteady / Floor is the driver's own overhead.
**
** The test host's own panel refresh looks each variable up in a map, which
** costs far more than a simulator's table look-up and would hide the
** driver's cost.  So after start every benchmark installs its own refresh
** in the refresh slot of the panel function table: a flat array indexed by token id
** copied into the block.  The host has no card (its fake records every call
** in containers, which would be measured too), so queued messages end in
** flushOutput.
*/
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstring>

#include "catalog/catalog.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "frame/module.h"
#include "host/host.h"
#include "host/layout.h"
#include "output/send.h"
#include "tests/testkit.h"

namespace {

constexpr uint32_t kFlatTokens = 1024;
uint8_t FlatValues[kFlatTokens][8];

void TVX_PANELCALL flatRefresh(void* blockPtr) {
  auto* b = static_cast<tvx::VarBlock*>(blockPtr);
  if (b->tokenId < kFlatTokens) {
    std::memcpy(b->value, FlatValues[b->tokenId], 8);
  } else {
    std::memset(b->value, 0, 8);
  }
}

/* The same values the test host holds, from now on served by the flat
** array; tokens it does not hold read as zeros, as they do there. */
void installFlatRefresh(tvxtest::TestHost& host) {
  std::memset(FlatValues, 0, sizeof FlatValues);
  for (const auto& [token, bytes] : host.sim) {
    if (token < kFlatTokens) std::memcpy(FlatValues[token], bytes.data(), 8);
  }
  host.panel[tvx::kPanelSlotRefresh] = reinterpret_cast<void*>(&flatRefresh);
}

void startWithEverything(tvxtest::TestHost& host) {
  static const char ident[] = "KXYZ";
  host.cardPresent = false;
  host.setTitle("Trainer 172-800 Sport");    /* compared in every cycle */
  host.writeConfig("[Default]\r\nSets=ALL\r\n");
  for (uint32_t token = 1; token < 862; token++) host.setSim(token, token * 1.25);
  for (uint32_t token : {19u, 47u, 56u}) {     /* identity texts, by address */
    host.setSimRaw(token, reinterpret_cast<uintptr_t>(ident));
  }
  host.start();
  installFlatRefresh(host);
  host.cycle(12);                              /* full pass and milestone done */
}

/* What Floor does, once. */
int floorPass() {
  int changed = 0;
  const tvx::ValueDef* defs = tvx::Defs;
  for (int i = 0; defs[i].kind != tvx::kKindEnd; i++) {
    if (!(tvx::Choices.row[i].groups & tvx::Cfg.activeGroups)) continue;
    tvx::VarBlock& var = tvx::Vars.row[i];
    tvx::panelRefresh(&var);
    changed += std::memcmp(var.value, tvx::Runs.row[i].lastValue, 8) != 0;
  }
  return changed;
}

void CycleSteady(benchmark::State& state) {
  tvxtest::TestHost host;
  startWithEverything(host);
  for (auto _ : state) tvx::chainModule();
}
BENCHMARK(CycleSteady);

void CycleResend(benchmark::State& state) {
  tvxtest::TestHost host;
  startWithEverything(host);
  for (auto _ : state) {
    tvx::Frame.resendAll = 1;
    tvx::chainModule();
  }
}
BENCHMARK(CycleResend);

void Floor(benchmark::State& state) {
  tvxtest::TestHost host;
  startWithEverything(host);
  for (auto _ : state) benchmark::DoNotOptimize(floorPass());
}
BENCHMARK(Floor);

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

/* One iteration: a batch of steady cycles, then a batch of floor passes. */
void SteadyOverFloor(benchmark::State& state) {
  constexpr int kBatch = 64;
  tvxtest::TestHost host;
  startWithEverything(host);
  double steady = 0.0, floor = 0.0;
  for (auto _ : state) {
    double t0 = threadSeconds();
    for (int k = 0; k < kBatch; k++) tvx::chainModule();
    double t1 = threadSeconds();
    for (int k = 0; k < kBatch; k++) benchmark::DoNotOptimize(floorPass());
    double t2 = threadSeconds();
    steady += t1 - t0;
    floor += t2 - t1;
  }
  state.counters["ratio"] = floor > 0.0 ? steady / floor : 0.0;
  state.counters["steady_ns"] = steady * 1e9 / (static_cast<double>(state.iterations()) * kBatch);
  state.counters["floor_ns"] = floor * 1e9 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(SteadyOverFloor);

}  // namespace

BENCHMARK_MAIN();
