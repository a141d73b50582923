#!/usr/bin/env bash
# The demo: builds what is needed, runs the emulated host on its built-in
# flight and configuration, and shows the module's log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build-essential cmake googletest libgtest-dev libgmock-dev libbenchmark-dev
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_WINDOWS=OFF -DTARVEX_TESTS=OFF >/dev/null
cmake --build build/demo -j"${JOBS:-2}" --target tarvex-host >/dev/null
dir=build/demo/run
rm -rf "$dir"
build/demo/bin/tarvex-host --dir "$dir" "$@"
echo
echo "== $dir/TARVEX5.log"
cat "$dir/TARVEX5.log" | tr -d '\r'
