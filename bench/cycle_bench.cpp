/*
** cycle_bench.cpp: what one host cycle costs the simulator.
**
** All on the in-process host, with every value definition active
** (Sets=ALL) and every simulator variable set:
**   CycleSteady  one cycle in which nothing changed, the common case;
**   CycleResend  one cycle that sends every value (a full resend);
**   Floor        only the work no cycle can avoid: refreshing each active
**                record through the panel function table and comparing its
**                8 bytes with the last ones.
** CycleSteady / Floor is the driver's own overhead.  The host has no card
** (its fake records every call in containers, which would be measured
** too), so queued messages end in flushOutput.
*/
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "catalog/catalog.h"
#include "config/valuedefs.h"
#include "frame/module.h"
#include "host/host.h"
#include "tests/testkit.h"

namespace {

void startWithEverything(tvxtest::TestHost& host) {
  static const char ident[] = "KXYZ";
  host.cardPresent = false;
  host.writeConfig("[Default]\r\nSets=ALL\r\n");
  for (uint32_t token = 1; token < 862; token++) host.setSim(token, token * 1.25);
  for (uint32_t token : {19u, 47u, 56u}) {     /* identity texts, by address */
    host.setSimRaw(token, reinterpret_cast<uintptr_t>(ident));
  }
  host.start();
  host.cycle(12);                              /* full pass and milestone done */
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
    tvx::ResendAll = 1;
    tvx::chainModule();
  }
}
BENCHMARK(CycleResend);

void Floor(benchmark::State& state) {
  tvxtest::TestHost host;
  startWithEverything(host);
  for (auto _ : state) {
    int changed = 0;
    for (int i = 0; tvx::ValueDefTable[i].kind != tvx::kKindEnd; i++) {
      tvx::ValueDef& r = tvx::ValueDefTable[i];
      if (!(r.groups & tvx::ActiveGroups)) continue;
      tvx::panelRefresh(&r.var);
      changed += std::memcmp(r.var.value, r.lastValue, 8) != 0;
    }
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(Floor);

}  // namespace

BENCHMARK_MAIN();
