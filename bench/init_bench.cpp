/*
** init_bench.cpp: how long the simulator stands still while the module
** reads its configuration.
**
** An initialisation runs at start and at every aircraft change, inside the
** simulator's frame.  Measured on the in-process host, with the log open
** (every accepted key is echoed into it, as in a real run), for three
** configurations a cockpit builder may have:
**   Small    4 KB: an [All] section with Sets=ALL and one aircraft section
**            of 150 keys;
**   Fleet    170 KB: 41 aircraft sections of that kind;
**   Junk     5 MB of keys the module does not know, in [All].
** Start is the first initialisation (paths, the log, the EPIC devices);
** Reinit is an aircraft change, the common case.  Check runs the
** configuration check (tarvex-check, its report written to /dev/null) on
** the 5 MB file.
*/
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "catalog/catalog.h"
#include "frame/module.h"
#include "tests/testkit.h"
#include "tools/check/check.h"

namespace {

/* 150 keys of simulator variables, switched on or scaled, as an aircraft
** section of a real panel has them. */
std::string aircraftKeys(int variant) {
  std::string text;
  int keys = 0;
  for (uint32_t id = 1; id <= tvx::kLastSimToken && keys < 150; id++) {
    const char* name = tvx::tokenName(id);
    if (!name || !*name) continue;
    text += name;
    text += (keys + variant) % 3 == 0 ? "=scale *10\r\n" : "=1\r\n";
    keys++;
  }
  return text;
}

std::string smallConfig() {
  return "[All]\r\nSets=ALL\r\nPanelId=3\r\n[Trainer]\r\n" + aircraftKeys(0);
}

std::string fleetConfig() {
  std::string text = "[All]\r\nSets=ALL\r\nPanelId=3\r\n";
  for (int s = 0; s < 41; s++) {
    text += "[Trainer " + std::to_string(100 + s) + "]\r\n" + aircraftKeys(s);
  }
  return text;
}

std::string junkConfig() {
  std::string text = "[All]\r\n";
  char line[64];
  for (int i = 0; text.size() < 5u * 1024 * 1024; i++) {
    std::snprintf(line, sizeof line, "UNKNOWN_KEY_%07d=some value of no use %d\r\n", i, i * 7);
    text += line;
  }
  return text + "[Default]\r\nSets=CP\r\n";
}

std::string (*const kConfigs[])() = {smallConfig, fleetConfig, junkConfig};

/* The two titles an aircraft change switches between; each has its own
** section in the fleet file, and the others match what they match. */
const char* const kTitles[2] = {"Trainer 120 Sport", "Trainer 140 Sport"};

void prepare(tvxtest::TestHost& host, int config) {
  host.cardPresent = false;
  host.writeConfig(kConfigs[config]());
  host.setTitle(kTitles[0]);
}

void Start(benchmark::State& state) {
  const int config = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      tvxtest::TestHost host;
      prepare(host, config);
      state.ResumeTiming();
      host.start();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(Start)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"config"})->Unit(benchmark::kMillisecond);

void Reinit(benchmark::State& state) {
  tvxtest::TestHost host;
  prepare(host, static_cast<int>(state.range(0)));
  host.start();
  int title = 0;
  for (auto _ : state) {
    title ^= 1;
    host.setTitle(kTitles[title]);
    tvx::initialise();
    state.PauseTiming();
    host.registered.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(Reinit)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"config"})->Unit(benchmark::kMillisecond);

void Check(benchmark::State& state) {
  tvxtest::TestHost host;
  prepare(host, 2);
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    benchmark::DoNotOptimize(tvxcheck::checkMain({host.configPath(), kTitles[0]}, sink, sink));
  }
  std::fclose(sink);
}
BENCHMARK(Check)->Unit(benchmark::kMillisecond);

/* "init_bench --write-config small|fleet|junk FILE" writes a configuration
** for runs outside this program (bench/reinit.sh times aircraft changes
** through the emulated host, natively and under Wine). */
int writeConfig(const char* which, const char* path) {
  const char* const names[] = {"small", "fleet", "junk"};
  for (int i = 0; i < 3; i++) {
    if (std::string(which) != names[i]) continue;
    std::string text = kConfigs[i]();
    std::FILE* f = std::fopen(path, "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "init_bench: cannot write %s\n", path);
    return ok ? 0 : 1;
  }
  std::fprintf(stderr, "init_bench: no configuration named %s (small, fleet, junk)\n", which);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-config") return writeConfig(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
