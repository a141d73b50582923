#!/bin/sh
# reinit.sh: how long an aircraft change holds the host, through the
# module's binary interface: the emulated host loads the module, starts
# it, and changes the aircraft title back and forth; its --timing line
# gives the median and longest call.  Natively with TARVEX5.so, and under
# Wine with the 64-bit TARVEX5.DLL and the Windows host, on the same
# configuration (init_bench's "small", "fleet" or "junk").
#
#   bench/reinit.sh [BUILD [CONFIG [CHANGES]]]    default: build/main small 100
#
# Wine runs in its own prefix in BUILD/reinit (tests/wine/wine-start.sh);
# without Wine or the win64 build only the native run is made.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/main}" && pwd)
config=${2:-small}
changes=${3:-100}
work=$build/reinit
mkdir -p "$work"

"$build/bin/init_bench" --write-config "$config" "$work/$config.cfg"
{
  echo "title Trainer 120 Sport"
  echo "start"
  i=0
  while [ "$i" -lt "$changes" ]; do
    if [ $((i % 2)) -eq 0 ]; then echo "title Trainer 140 Sport"; else echo "title Trainer 120 Sport"; fi
    echo "cycle"
    i=$((i + 1))
  done
} >"$work/changes.txt"

echo "== native: TARVEX5.so, $config configuration, $changes aircraft changes"
"$build/bin/tarvex-host" --dir "$work/posix" --config "$work/$config.cfg" --timing "$work/changes.txt" \
  >"$work/posix.out"
grep -E '^(Starts|Aircraft changes):' "$work/posix.out"

if [ ! -f "$build/win64/bin/tarvex-host.exe" ]; then
  echo "SKIP: no win64 build in $build"
  exit 0
fi
(
  . "$here/../tests/wine/wine-start.sh"
  wine_start "$work"
  echo "== Wine: 64-bit TARVEX5.DLL, $config configuration, $changes aircraft changes"
  "$wine" "$build/win64/bin/tarvex-host.exe" --dir "$work/windows" --config "$work/$config.cfg" \
    --timing "$work/changes.txt" >"$work/windows.out" 2>"$work/wine.err" </dev/null
  tr -d '\r' <"$work/windows.out" | grep -E '^(Starts|Aircraft changes):'
)
