#!/bin/sh
# compare.sh: the same scenarios through the POSIX module and, under Wine,
# through the 64-bit Windows DLL; the module must behave the same on both.
#
#   compare.sh POSIX_BIN WINDOWS_BIN SCENARIOS WORK [win32]
#
# POSIX_BIN holds tarvex-host, TARVEX5.so and EPICIO.so; WINDOWS_BIN holds
# tarvex-host.exe, TARVEX5.DLL and EPICIO.DLL.  With "win32" the Windows
# side is the 32-bit DLL of WINDOWS_BIN run by POSIX_BIN/tarvex-host-win32
# in its emulated machine (emu/win32/), without Wine; that host sets
# joysticks as the POSIX one does, so the demo runs whole on both sides
# and the joystick count is compared.  Every SCENARIOS/*.txt runs
# once on each side, in WORK/<name>/posix and WORK/<name>/windows, and so
# does the built-in demo flight (WORK/demo).  For each run the module's log,
# the card's trace and the host's report must be the same once what names
# a platform's files is taken out (normalised copies: *.cmp in each
# folder):
#   - log: the 9-column time stamps, the configuration path of
#     "CFG: Reading <path>" cut to its file name, and the sign the C
#     library shows for a NaN (glibc prints "-nan", MinGW "nan"; the bits
#     printed beside it show the sign on both);
#   - report: the values of the file lines at its head (paths, library
#     suffixes), the line ends (Windows writes CR LF to stdout), and the
#     POSIX host's count of joyGetPosEx calls (the Windows host cannot
#     count the system's);
#   - trace: nothing.
#
# A scenario holding the line "# compare: card beside the module" finds the
# card library already in its run folder, the module's folder.
#
# Wine runs in its own prefix, WORK/wineprefix (wine-start.sh).  Exit 77
# (skipped) only when Wine cannot start at all.
set -u
posix_bin=$1 windows_bin=$2 scenarios=$3 work=$4 mode=${5:-wine}

mkdir -p "$work"
absolute() { (cd "$1" 2>/dev/null && pwd) || echo "$1"; }
posix_bin=$(absolute "$posix_bin") windows_bin=$(absolute "$windows_bin")
scenarios=$(absolute "$scenarios") work=$(absolute "$work")

if [ "$mode" = win32 ]; then
  windows_host=$posix_bin/tarvex-host-win32
else
  windows_host=$windows_bin/tarvex-host.exe
  . "$(dirname "$0")/wine-start.sh"
  wine_start "$work"
fi

for f in "$posix_bin/tarvex-host" "$posix_bin/EPICIO.so" "$windows_host" \
         "$windows_bin/TARVEX5.DLL" "$windows_bin/EPICIO.DLL"; do
  [ -f "$f" ] || { echo "FAIL: $f not built"; exit 1; }
done

# ---- normalising -------------------------------------------------------------

normalise_log() {
  sed -e 's/^[ 0-9]\{8\}[0-9] /<stamp> /' \
      -e 's/^\(CFG: Reading \).*[\\/]\([^\\/]*\)$/\1<folder>\2/' \
      -e 's/-nan/nan/g' "$1"
}

normalise_report() {
  if [ "$mode" = win32 ]; then joysticks='^$'; else joysticks='^Joystick readings: '; fi
  tr -d '\r' <"$1" | sed -E \
      -e 's/^(  (scenario|folder|module|log|card|trace) +).+$/\1<named file>/' \
      -e "/$joysticks/d"
}

# ---- running -------------------------------------------------------------------

# run_side SIDE DIR ARGS...: one host run in DIR (its run folder DIR/run).
run_side() {
  side=$1 dir=$2
  shift 2
  if [ "$side" = posix ]; then
    (cd "$dir" && "$posix_bin/tarvex-host" --dir run "$@" </dev/null >report.txt 2>err.txt)
  elif [ "$mode" = win32 ]; then
    (cd "$dir" && "$windows_host" --module "$windows_bin/TARVEX5.DLL" --dir run "$@" \
       </dev/null >report.txt 2>err.txt)
  else
    (cd "$dir" && "$wine" "$windows_bin/tarvex-host.exe" --dir run "$@" \
       </dev/null >report.txt 2>err.txt)
  fi
  echo $? >"$dir/status.txt"
}

fresh() {
  rm -rf "$1"
  mkdir -p "$1/run"
}

failed=0 passed=0

# compare NAME: the two runs of WORK/NAME.
compare() {
  name=$1 posix=$work/$1/posix windows=$work/$1/windows
  bad=
  for side in posix windows; do
    d=$work/$name/$side
    [ "$(cat "$d/status.txt")" = 0 ] || bad="$bad $side-exit-$(cat "$d/status.txt")"
    normalise_log "$d/run/TARVEX5.log" >"$d/log.cmp" 2>/dev/null
    normalise_report "$d/report.txt" >"$d/report.cmp"
    cat "$d/run/epic-trace.txt" >"$d/trace.cmp" 2>/dev/null
  done
  [ -s "$posix/log.cmp" ] || bad="$bad no-log"
  for part in log trace report; do
    cmp -s "$windows/$part.cmp" "$posix/$part.cmp" || bad="$bad $part"
  done
  if [ -z "$bad" ]; then
    passed=$((passed + 1))
    echo "same: $name ($(wc -l <"$posix/log.cmp") log lines, $(wc -l <"$posix/trace.cmp") trace lines)"
    return
  fi
  failed=$((failed + 1))
  echo "DIFFERENT: $name:$bad"
  for side in posix windows; do
    [ -s "$work/$name/$side/err.txt" ] && sed "s/^/  $side stderr: /" "$work/$name/$side/err.txt"
  done
  for part in log trace report; do
    diff -u --label "windows/$part" --label "posix/$part" "$windows/$part.cmp" "$posix/$part.cmp" |
      head -60
  done
}

# The built-in demo: the Windows host runs it as it is; its axis and
# joyerror lines do nothing there (the system's joysticks), so the POSIX
# host runs it without them: on both the flaps lever's joystick is not
# connected.  The 32-bit host sets joysticks: both run it whole.
fresh "$work/demo/posix"
fresh "$work/demo/windows"
config_mark='; ---- built-in configuration ----'
"$posix_bin/tarvex-host" --print-builtin >"$work/demo/builtin.txt"
if ! grep -qx -- "$config_mark" "$work/demo/builtin.txt"; then
  echo "FAIL: tarvex-host --print-builtin no longer marks the configuration with '$config_mark'"
  exit 1
fi
sed -n "/^$config_mark\$/,\$p" "$work/demo/builtin.txt" | sed 1d >"$work/demo/posix/demo.cfg"
sed "/^$config_mark\$/,\$d" "$work/demo/builtin.txt" |
  grep -Ev '^[[:space:]]*(axis|joyerror)[[:space:]]' >"$work/demo/posix/demo.txt"
if [ "$mode" = win32 ]; then
  run_side posix "$work/demo/posix"
else
  run_side posix "$work/demo/posix" --config demo.cfg demo.txt
fi
run_side windows "$work/demo/windows"
compare demo

for scenario in "$scenarios"/*.txt; do
  name=$(basename "$scenario" .txt)
  for side in posix windows; do
    d=$work/$name/$side
    fresh "$d"
    cp "$scenario" "$d/$name.txt"
  done
  if grep -q '^# compare: card beside the module$' "$scenario"; then
    cp "$posix_bin/EPICIO.so" "$work/$name/posix/run/"
    cp "$windows_bin/EPICIO.DLL" "$work/$name/windows/run/"
  fi
  run_side posix "$work/$name/posix" "$name.txt"
  run_side windows "$work/$name/windows" "$name.txt"
  compare "$name"
done

if [ "$failed" -ne 0 ]; then
  echo "FAIL: $failed of $((passed + failed)) runs differ between POSIX and Windows (files in $work)"
  exit 1
fi
if [ "$mode" = win32 ]; then
  echo "PASS: $passed runs the same on POSIX and through the 32-bit DLL"
else
  echo "PASS: $passed runs the same on POSIX and under Wine"
fi
