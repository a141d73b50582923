#!/bin/sh
# files.sh: what the Windows DLL does to the files at its names, under Wine.
#
#   files.sh WINDOWS_BIN WORK
#
# WINDOWS_BIN holds tarvex-host.exe, TARVEX5.DLL and EPICIO.DLL.  Two
# arrangements that the POSIX tests (files_test) cannot show for Windows:
#   - a read-only configuration (Wine gives a file without the owner's
#     write permission the read-only attribute): its obsolete key stays,
#     the file is not rewritten, and the log says why;
#   - two modules in one folder: while the first runs (its card's last
#     send made slow so that it runs for a while), a second one starts and
#     stops.  The first one's log holds only its own lines, whole, with
#     no hole of NUL bytes: the second could not open the log, held by
#     the first with read sharing only, and wrote none.
# Exit 77 (skipped) only when Wine cannot start.
set -u
windows_bin=$1 work=$2

mkdir -p "$work"
absolute() { (cd "$1" 2>/dev/null && pwd) || echo "$1"; }
windows_bin=$(absolute "$windows_bin") work=$(absolute "$work")
. "$(dirname "$0")/wine-start.sh"
wine_start "$work"

for f in tarvex-host.exe TARVEX5.DLL EPICIO.DLL; do
  [ -f "$windows_bin/$f" ] || { echo "FAIL: $windows_bin/$f not built"; exit 1; }
done

failed=0
check() {
  if [ "$1" = ok ]; then echo "ok: $2"; else echo "FAIL: $2"; failed=1; fi
}

# host DIR SCENARIO: one run of the Windows host in DIR/run, the module
# already there and the configuration kept as the arrangement left it.
host() {
  (cd "$1" && "$wine" "$windows_bin/tarvex-host.exe" --dir run --keep-config \
     --module run/TARVEX5.DLL "$2" </dev/null >>report.txt 2>>err.txt)
}

# A fresh run folder with the module and a configuration.
arrange() {
  rm -rf "$1"
  mkdir -p "$1/run"
  cp "$windows_bin/TARVEX5.DLL" "$1/run/"
  printf "$2" >"$1/run/TARVEX5.cfg"
}

# ---- a read-only configuration --------------------------------------------------

dir=$work/read-only
config='[All]\r\nLog=1\r\nPanelId=7\r\nMouse5=1\r\n'
arrange "$dir" "$config"
chmod 0444 "$dir/run/TARVEX5.cfg"
printf 'title Trainer\nstart\ncycle 2\nstop\n' >"$dir/flight.txt"
host "$dir" flight.txt
printf "$config" | cmp -s - "$dir/run/TARVEX5.cfg" && r=ok || r=bad
check $r "a read-only configuration keeps its obsolete key"
grep -q 'CFG: Obsolete keys kept: the configuration is read-only' "$dir/run/TARVEX5.log" && r=ok || r=bad
check $r "the log says the configuration is read-only"
grep -q 'CFG: PanelId=7' "$dir/run/TARVEX5.log" && r=ok || r=bad
check $r "the read-only configuration is read"

# ---- two modules in one folder ------------------------------------------------------

dir=$work/two-modules
arrange "$dir" '[All]\r\nLog=1\r\n'
# The first run's card takes 10 s over the send of its stop: the second
# run comes and goes meanwhile, the first one's log open all along.
printf 'title First\nstart\ncycle 2\nepic delay 10000\nstop\n' >"$dir/first.txt"
printf 'title Second\nstart\ncycle 2\nstop\n' >"$dir/second.txt"
host "$dir" first.txt &
first=$!
while [ ! -s "$dir/run/TARVEX5.log" ]; do sleep 0.2; done
host "$dir" second.txt
kill -0 $first 2>/dev/null && r=ok || r=bad
check $r "the second module ran while the first one was running"
wait $first
log=$dir/run/TARVEX5.log
[ "$(tr -d '\000' <"$log" | wc -c)" = "$(wc -c <"$log")" ] && r=ok || r=bad
check $r "the first module's log holds no NUL bytes"
grep -q 'Current aircraft = "Second"' "$log" && r=bad || r=ok
check $r "the second module wrote nothing into the first one's log"
[ "$(grep -c 'Current aircraft = "First"' "$log")" = 1 ] && grep -q 'Log file closed' "$log" && r=ok || r=bad
check $r "the first module's log is whole"

exit $failed
