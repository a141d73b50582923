/*
** replay_test.cpp: every fuzz target over its seed corpus and over every
** input that once made it fail (fuzz/regressions/<target>), in the native
** build.
**
** This keeps the targets building and running with the module as it
** changes, and turns each fixed finding into a test that runs everywhere:
** under the sanitizer build of the test command a fault comes back as the
** same report; a broken promise of the fuzz host aborts the test.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzzhost.h"
#include "fuzz/targets.h"

namespace tvxfuzz {
/* A target shows as its name in the test's output. */
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
}  // namespace tvxfuzz

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* set : {"corpus", "regressions"}) {
    fs::path dir = fs::path(TVX_FUZZ_DIR) / set / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Replay : public ::testing::TestWithParam<tvxfuzz::Target> {};

TEST_P(Replay, EveryKeptInputRunsClean) {
  const tvxfuzz::Target& t = GetParam();
  std::vector<fs::path> files = inputsOf(t.name);
  ASSERT_FALSE(files.empty()) << "no seed corpus for " << t.name;
  t.init();
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    t.run(data.data(), data.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(tvxfuzz::kTargets),
                         [](const ::testing::TestParamInfo<tvxfuzz::Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
