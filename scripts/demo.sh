#!/usr/bin/env bash
# The demo: builds what is needed and flies the built-in demo flight in the
# emulated host, with the EPIC card's panel live in the terminal; at the end
# it writes the panel report (an HTML page) beside the module's log.  It
# builds the configuration check and the card tool too, and says where.
# Arguments go to tarvex-demo: --realtime, --rate N, or a scenario file
# (tarvex-demo --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build-essential cmake googletest libgtest-dev libgmock-dev libbenchmark-dev
# The first build takes a minute or two: show its progress, one line per
# step, rather than a silent terminal.
echo "== building the demo in build/demo"
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_WINDOWS=OFF -DTARVEX_TESTS=OFF >/dev/null
# pipefail stops the script when the build fails; the filter never does.
cmake --build build/demo -j"${JOBS:-2}" --target tarvex-demo tarvex-check tarvex-card 2>&1 |
  { grep --line-buffered -E '^\[ *[0-9]+%\]|error' || true; }
# The tools a cockpit builder uses beside the module, built with it.
echo "== the tools: build/demo/bin/tarvex-check (what the module makes of a configuration),"
echo "   build/demo/bin/tarvex-card (which number is that wire)"
echo "== flying the demo"
# exec: Ctrl-C reaches the demo alone, which stops the module cleanly.
exec build/demo/bin/tarvex-demo --dir build/demo/run "$@"
