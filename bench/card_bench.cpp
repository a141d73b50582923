/*
** card_bench.cpp: how long a slow card holds the host.
**
** The in-process host with every value definition active (Sets=ALL) and
** every simulator variable set, and a card whose every send call sleeps
** for the benchmark's argument in milliseconds, on the real clock (the
** module reads the platform's own tick count here, not the test host's).
** One iteration is a start and then cycles until the card has everything:
** the full resend of the first cycles, and the "first set of values sent"
** milestone ten cycles after its last record.  Each TarvexChainYY call is
** timed on the steady clock; the counters say:
**   longest_ms   the longest single call: the longest the host was held;
**   first_ms     the first call (the start of the full resend);
**   most_sends   the most send calls in one call;
**   cycles       the calls until the card had everything;
**   sends        the card's send calls in all.
** An argument of 0 is a card that answers at once, for reference.
*/
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "frame/module.h"
#include "platform/os.h"
#include "tests/testkit.h"

namespace {

uint32_t DelayMs = 0;
uint64_t Sends = 0;
void* (*TestSymbol)(tvx::OsLibrary, const char*) = nullptr;

void sleepFor(uint32_t ms) {
  if (ms == 0) return;
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

/* The card's two send calls, blocking for real and recording nothing. */
int32_t slowSendQp(int32_t, int32_t) {
  Sends++;
  sleepFor(DelayMs);
  return 0;
}
int32_t slowSendPh(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  Sends++;
  sleepFor(DelayMs);
  return 0;
}

void* slowCardSymbol(tvx::OsLibrary lib, const char* name) {
  void* fn = TestSymbol(lib, name);
  if (fn == nullptr) return nullptr;
  if (std::strcmp(name, "SendQP") == 0) return reinterpret_cast<void*>(&slowSendQp);
  if (std::strcmp(name, "SendPH") == 0) return reinterpret_cast<void*>(&slowSendPh);
  return fn;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

/* Cycles without a send after which the card is taken to have everything:
** more than the milestone's ten. */
constexpr int kQuietCycles = 12;
constexpr int kMostCycles = 20000;

void SlowCardStall(benchmark::State& state) {
  DelayMs = static_cast<uint32_t>(state.range(0));
  double longest = 0.0, first = 0.0, cycles = 0.0, sends = 0.0;
  uint64_t most = 0;
  for (auto _ : state) {
    tvxtest::TestHost host;
    host.methods.tickCount = tvx::osPlatform().tickCount;
    TestSymbol = host.methods.librarySymbol;
    host.methods.librarySymbol = slowCardSymbol;
    host.writeConfig("[Default]\r\nSets=ALL\r\n");
    static const char ident[] = "KXYZ";
    for (uint32_t token = 1; token < 862; token++) host.setSim(token, token * 1.25);
    for (uint32_t token : {19u, 47u, 56u}) {   /* identity texts, by address */
      host.setSimRaw(token, reinterpret_cast<uintptr_t>(ident));
    }
    Sends = 0;
    host.start();
    int quiet = 0, n = 0;
    while (quiet < kQuietCycles && n < kMostCycles) {
      const uint64_t before = Sends;
      const auto t0 = std::chrono::steady_clock::now();
      tvx::chainModule();
      const double ms = msSince(t0);
      if (n == 0) first = ms;
      longest = std::max(longest, ms);
      quiet = Sends == before ? quiet + 1 : 0;
      most = std::max(most, Sends - before);
      n++;
    }
    cycles = n - kQuietCycles;
    sends = static_cast<double>(Sends);
    host.stop();
  }
  state.counters["longest_ms"] = longest;
  state.counters["first_ms"] = first;
  state.counters["most_sends"] = static_cast<double>(most);
  state.counters["cycles"] = cycles;
  state.counters["sends"] = sends;
}
BENCHMARK(SlowCardStall)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
