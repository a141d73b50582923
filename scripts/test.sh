#!/usr/bin/env bash
# The test command: installs what is missing, builds every target (the
# POSIX module, both Windows DLLs, the emulated host and card, tests, tools,
# benchmarks), runs every test, builds and checks the Windows release
# archive, then builds and runs the tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer, and last builds and runs
# them for i386 (scripts/test-i386.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}

scripts/deps.sh build-essential cmake pkg-config googletest libgtest-dev libgmock-dev \
  libbenchmark-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 libunicorn-dev \
  clang libclang-rt-14-dev chromium chromium-driver python3

echo "== build (POSIX module, Windows DLLs, tools, tests)"
cmake -S . -B build/main -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/main -j"$jobs"
echo "== tests"
(cd build/main && ctest --output-on-failure -j"$jobs")
# A skipped test says why in its output; show those reasons in the summary.
grep -h '^SKIP:' build/main/Testing/Temporary/LastTest.log 2>/dev/null | sort -u || true

echo "== Windows release (scripts/release.sh) and its check"
scripts/release.sh
scripts/check-release.sh

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON -DTARVEX_WINDOWS=OFF >/dev/null
cmake --build build/asan -j"$jobs"
echo "== tests under the sanitizers"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -LE nosan)

# ---- fuzzing (fuzz/README.md) ------------------------------------------------
# A short run of every fuzz target (20 s each); any finding fails the test.
echo "== fuzz targets, short runs"
scripts/fuzz.sh
# ---- end of fuzzing ------------------------------------------------------------

echo "== i386 build and tests (under user-mode emulation where needed)"
bash scripts/test-i386.sh
