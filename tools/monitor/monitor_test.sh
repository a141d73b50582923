#!/bin/sh
# The monitor against modules run by tarvex-host --realtime, and against
# pages that are not a module's.  Usage: monitor_test.sh BIN WORKDIR
set -u
BIN=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK" || exit 1
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

"$BIN/tarvex-host" --print-builtin > builtin.txt
awk 'f{print} /---- built-in configuration/{f=1}' builtin.txt > panel.cfg
cat > flight.txt <<'SCN'
title Cessna Cutlass RG
sim AIRSPEED 0.0
sim PLANE_HEADING_DEGREES_MAGNETIC 90.0
start
cycle 5
sim AIRSPEED 42.0
cycle 5
sim AIRSPEED 42.01
cycle 150
stop
SCN

# ---- a snapshot while the module runs ---------------------------------------
"$BIN/tarvex-host" --realtime --dir run1 --config panel.cfg flight.txt > host1.out 2>&1 &
host1=$!
"$BIN/tarvex-host" --realtime --dir run2 --config panel.cfg flight.txt > host2.out 2>&1 &
host2=$!
sleep 1.5
"$BIN/tarvex-monitor" --once --pid "$host1" > once.txt 2> once.err || fail "--once exits $?: $(cat once.err)"
grep -q "^module in process $host1: running, cycle [0-9]" once.txt || fail "no running header: $(head -2 once.txt)"
grep -q "^configuration: .*/run1/TARVEX5.cfg" once.txt || fail "configuration path missing"
# The airspeed went out as 42 in cycle 6; 42.01 gives the same digits.
grep -Eq "PH010 row  35 AIRSPEED  *raw 42.01 *sent 2A 00 2A 00 cycle 6  (unchanged since the last send \(read in cycle [0-9]+\)|not read in this cycle \(last read in cycle [0-9]+\))$" once.txt ||
  fail "airspeed line: $(grep AIRSPEED once.txt)"
grep -Eq "PH012 .*PLANE_HEADING_DEGREES_MAGNETIC .*raw 90 .*sent 5A 00 5A 00 cycle 1  (unchanged|not read)" once.txt ||
  fail "heading line: $(grep HEADING once.txt)"
grep -q "^lamps:" once.txt || fail "no lamps"
"$BIN/tarvex-monitor" --once --all --pid "$host1" > all.txt 2>&1
grep -q "not active: its group is not in Sets" all.txt || fail "--all shows no inactive record"
# Both modules are found, each by its own process.
"$BIN/tarvex-monitor" --list > list.txt
grep -qx "$host1" list.txt && grep -qx "$host2" list.txt || fail "--list: $(cat list.txt)"
"$BIN/tarvex-monitor" --once --pid "$host2" | grep -q "^module in process $host2: running" ||
  fail "second module not read"
"$BIN/tarvex-monitor" --once > /dev/null 2> several.err && fail "two modules, no --pid: accepted"
grep -q "several modules run" several.err || fail "two modules: $(cat several.err)"

# ---- --json follows until the module stops ----------------------------------
"$BIN/tarvex-monitor" --json --pid "$host1" > follow.json 2> follow.err
status=$?
[ "$status" -eq 0 ] || fail "--json exits $status: $(cat follow.err)"
tail -n 1 follow.json | grep -q '^{"state":"stopped","cycle":160}$' || fail "--json end: $(tail -n 1 follow.json)"
grep -q '"name":"AIRSPEED"' follow.json || fail "--json: no airspeed line"
wait "$host1" || fail "host 1 failed: $(cat host1.out)"
wait "$host2" || fail "host 2 failed: $(cat host2.out)"
# The page is gone with the module, and the log has no line about it.
[ -e "/dev/shm/tarvex-live-$host1" ] && fail "page of $host1 left behind"
grep -q "Live page" run1/TARVEX5.log && fail "a page that was made is logged"

# ---- pages that are not a module's -------------------------------------------
# The shell's own process id: no module runs in it.
page=/dev/shm/tarvex-live-$$
bad() {   # name, expected words
  "$BIN/tarvex-monitor" --once --pid $$ > bad.out 2> bad.err
  status=$?
  [ "$status" -eq 2 ] || fail "$1: exit $status"
  grep -q "$2" bad.err || fail "$1: $(cat bad.err)"
}
head -c 1000 /dev/urandom > "$page"
bad "short page" "not a live page of this version"
full=$(grep -o 'expected [0-9]*' bad.err | cut -d' ' -f2)
head -c "$full" /dev/zero > "$page"
bad "zeros" "wrong magic"
head -c "$full" /dev/urandom > "$page"
bad "garbage" "wrong magic"
{ printf 'TVXLIVE1\011\000\000\000'; head -c $((full - 12)) /dev/zero; } > "$page"
bad "version 9" "version 9, this monitor reads version 1"
{ printf 'TVXLIVE1\001\000\000\000'; head -c $((full - 12)) /dev/urandom; } > "$page"
bad "garbage after the magic" "damaged live page"
rm -f "$page"
"$BIN/tarvex-monitor" --once --pid $$ > /dev/null 2> none.err
[ $? -eq 1 ] || fail "no page: not exit 1"
grep -q "no live page for process $$" none.err || fail "no page: $(cat none.err)"

[ "$fails" -eq 0 ] && echo "all monitor checks pass"
exit "$fails"
