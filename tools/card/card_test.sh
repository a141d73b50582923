#!/bin/sh
# card_test.sh: tarvex-card run as a person or a script runs it, against the
# emulated card (and, on POSIX, the emulated joystick library).
#
#   card_test.sh posix   BIN WORK   BIN holds tarvex-card, EPICIO.so, WINMM.so
#   card_test.sh windows BIN WORK   BIN holds tarvex-card.exe, EPICIO.DLL and
#                                   the EPICIO-no-<Name>/ variants; run under Wine
#   card_test.sh win32   BIN WORK RUNNER
#                                   BIN as for windows, of the i686 build; run in
#                                   RUNNER (tarvex-run-win32), beside which lie
#                                   the POSIX tarvex-card and card it leads to
#
# The card and the joysticks set themselves up from the files that
# EMUCARD_SETUP and WINMM_SETUP name (emu/card/card.cpp, emu/host/winmm.cpp);
# the card's trace shows every call the tool made.  Each case checks the
# exit status, the output (JSON lines, the same on both systems) or the
# message, and the trace.  On Windows the system's joystick interface
# answers, and Wine has no joystick: the joystick cases are not run under
# Wine.  In the 32-bit runner the program reads the POSIX joystick
# library, so they run there; and every case that runs the tool from BIN
# runs the POSIX tool too, which must give the same output, messages, exit
# status and trace; Ctrl-C too is given to the program there.  Exit 77
# (skipped) only when Wine cannot start.
set -u
side=$1 bin=$2 work=$3 runner=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
version=$(head -n 1 "$here/../../VERSION")

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
bin=$(cd "$bin" && pwd)

if [ "$side" = windows ]; then
  . "$here/../../tests/wine/wine-start.sh"
  wine_start "$work"
  tool=$bin/tarvex-card.exe library=EPICIO.DLL
  missing_name=__GetEvent@8
elif [ "$side" = win32 ]; then
  [ -f "$runner" ] || { echo "FAIL: $runner not built"; exit 1; }
  wine=$(cd "$(dirname "$runner")" && pwd)/$(basename "$runner")
  posix_tool=$(dirname "$wine")/tarvex-card
  tool=$bin/tarvex-card.exe library=EPICIO.DLL
  missing_name=__GetEvent@8
else
  wine=
  tool=$bin/tarvex-card library=EPICIO.so
  missing_name=GetEvent
fi
[ -f "$tool" ] || { echo "FAIL: $tool not built"; exit 1; }

# Each failure is a line of WORK/failures: a check fed by a pipe runs in
# a subshell, where a count kept in a variable would be lost.
fail() {
  echo "FAIL: $case: $*"
  echo "$case" >>"$work/failures"
}

# start CASE: a fresh folder for the case; its card set-up is setup.txt.
start() {
  case=$1
  dir=$work/$1
  mkdir -p "$dir"
  printf 'trace trace.txt\n' >"$dir/setup.txt"
  : >"$dir/joy.txt"
}

# run PROGRAM ARGS...: in the case's folder; out.txt, err.txt (line ends
# made LF), status.
run_program() {
  program=$1
  shift
  (cd "$dir" && EMUCARD_SETUP=setup.txt WINMM_SETUP=joy.txt $wine "$program" "$@" \
     </dev/null >out.raw 2>err.raw)
  status=$?
  tr -d '\r' <"$dir/out.raw" >"$dir/out.txt"
  tr -d '\r' <"$dir/err.raw" >"$dir/err.txt"
  [ -f "$dir/trace.txt" ] || : >"$dir/trace.txt"
}
# same_as_posix ARGS...: in the runner, the POSIX tool run with the same
# set-ups in the case's folder posix/ must answer as the 32-bit one did.
same_as_posix() {
  [ "$side" = win32 ] || return 0
  p=$dir/posix
  mkdir -p "$p"
  cp "$dir/setup.txt" "$dir/joy.txt" "$p/"
  (cd "$p" && EMUCARD_SETUP=setup.txt WINMM_SETUP=joy.txt "$posix_tool" "$@" \
     </dev/null >out.txt 2>err.txt)
  echo $? >"$p/status.txt"
  echo "$status" >"$dir/status.txt"
  [ -f "$p/trace.txt" ] || : >"$p/trace.txt"
  for f in out.txt err.txt status.txt trace.txt; do
    diff -u "$p/$f" "$dir/$f" >"$dir/$f.posix-diff" ||
      fail "$f differs from the POSIX tool's: $(head -20 "$dir/$f.posix-diff")"
  done
}
run() {
  run_program "$tool" "$@"
  same_as_posix "$@"
}

expect_status() {
  [ "$status" = "$1" ] || fail "exit status $status, expected $1 ($(head -c 300 "$dir/err.txt"))"
}
# expect_file NAME: the file equals the lines on stdin.
expect_file() {
  cat >"$dir/$1.expected"
  diff -u "$dir/$1.expected" "$dir/$1" >"$dir/$1.diff" || fail "$1 differs: $(head -20 "$dir/$1.diff")"
}
expect_err() {
  grep -qF -- "$1" "$dir/err.txt" || fail "message lacks '$1': $(cat "$dir/err.txt")"
}
expect_no_sends() {
  ! grep -q '^Send' "$dir/trace.txt" || fail "sent to the card: $(grep '^Send' "$dir/trace.txt" | head -3)"
}
# The drain and close of one handle, as the module closes a device.
closing() {
  i=0
  while [ $i -lt 50 ]; do
    echo "GetData $1"
    i=$((i + 1))
  done
  echo "CloseDevice $1"
}
opening() {
  for n in 0 1 2 3 4; do
    if [ "$n" = 1 ] || [ "$n" = 3 ]; then
      echo "OpenDevice $n -> $((16 + n))"
    else
      echo "OpenDevice $n -> -1"
    fi
  done
}
device_lines() {
  cat <<'EOF'
{"event":"device","device":0,"name":"ISA","opened":false}
{"event":"device","device":1,"name":"USB0","opened":true,"handle":17}
{"event":"device","device":2,"name":"USB1","opened":false}
{"event":"device","device":3,"name":"USB2","opened":true,"handle":19}
{"event":"device","device":4,"name":"USB3","opened":false}
EOF
}
two_devices() { printf 'device 1 on\ndevice 3 on\n' >>"$dir/setup.txt"; }

# ---- the cases ---------------------------------------------------------------

start version
run --version
expect_status 0
echo "tarvex-card $version" | expect_file out.txt

# Devices 0 to 4 tried, the two present listed and closed again, nothing sent.
start list
two_devices
run --json list
expect_status 0
device_lines | expect_file out.txt
{ opening; closing 17; closing 19; } | expect_file trace.txt

start no-device
run list
expect_status 1
expect_err "no EPIC device opens"
opening | sed 's/-> 1[79]$/-> -1/' | expect_file trace.txt

# The chosen device only: the others are not even opened.
start chosen-device-absent
printf 'device 1 on\n' >>"$dir/setup.txt"
run --device 2 list
expect_status 1
expect_err "EPIC device 2 (USB1) does not open"
echo "OpenDevice 2 -> -1" | expect_file trace.txt

start chosen-device-only
two_devices
run --json --device 3 --polls 0 ph 5
expect_status 0
cat <<'EOF' | expect_file out.txt
{"event":"device","device":3,"name":"USB2","opened":true,"handle":19}
{"event":"sent","device":3,"ph":5,"bytes":"58 58 B8 22"}
{"event":"end","reason":"done"}
EOF
{ echo "OpenDevice 3 -> 19"; echo "SendPH 19 5 88 88 184 34"; closing 19; } | expect_file trace.txt

# 1234 on every display of both devices: digit pairs 12 and 34, word 0x04D2.
start ph-all
two_devices
run --polls 0 --no-joysticks ph all 1234
expect_status 0
grep '^SendPH' "$dir/trace.txt" >"$dir/sends.txt"
for h in 17 19; do
  ph=0
  while [ $ph -le 255 ]; do
    echo "SendPH $h $ph 34 12 210 4"
    ph=$((ph + 1))
  done
done | sort >"$dir/sends.expected"
sort "$dir/sends.txt" | diff -q - "$dir/sends.expected" >/dev/null || fail "PH sends differ from 256 displays x 2 devices"

# A lamp's QP number is its off state, the next number its on state; --off
# puts out at the end what the run lit, without it the lamp stays lit.
start lamp-on-stays
two_devices
run --polls 0 qp 37 on
expect_status 0
grep '^SendQP' "$dir/trace.txt" >"$dir/sends.txt"
printf 'SendQP 17 38\nSendQP 19 38\n' | expect_file sends.txt

start lamp-on-then-off
two_devices
run --polls 0 --off qp 37 on
expect_status 0
grep '^SendQP' "$dir/trace.txt" >"$dir/sends.txt"
printf 'SendQP 17 38\nSendQP 19 38\nSendQP 17 37\nSendQP 19 37\n' | expect_file sends.txt

start display-blanked-at-end
printf 'device 1 on\n' >>"$dir/setup.txt"
run --polls 0 --off ph 7 42
expect_status 0
grep '^SendPH' "$dir/trace.txt" >"$dir/sends.txt"
printf 'SendPH 17 7 42 0 42 0\nSendPH 17 7 255 0 255 255\n' | expect_file sends.txt

# A walk over 10..12, one lamp a poll, wrapping; the last lit put out.
start walk
printf 'device 1 on\n' >>"$dir/setup.txt"
run --json --interval 0 --polls 4 --off --no-joysticks walk 10 12
expect_status 0
grep '^SendQP' "$dir/trace.txt" | sed 's/^SendQP 17 //' | tr '\n' ' ' >"$dir/walk.txt"
echo >>"$dir/walk.txt"
echo "11 10 12 11 13 12 11 10 " | expect_file walk.txt

# Events decoded by the module's decoder: axis values with the joystick and
# letter to write, other commands shown as not used.
start events
two_devices
cat >>"$dir/setup.txt" <<'EOF'
event 1 0xA1 0x05 0x2D 0x00
event 1 0xB0 1 2 3 4 5 6
event 3 0xA3 0x52 0x39 0x30
event 3 0xA1 0x41 0x07 0x00
EOF
run --json --interval 0 --polls 2 --no-joysticks watch
expect_status 0
{ device_lines; cat <<'EOF'; } | expect_file out.txt
{"event":"card","device":1,"bytes":"A1 05 2D 00 00 00 00","used":true,"joystick":5,"axis":"Y","value":45,"assign":"Y5","action":"5,2"}
{"event":"card","device":1,"bytes":"B0 01 02 03 04 05 06","used":false}
{"event":"card","device":3,"bytes":"A3 52 39 30 00 00 00","used":true,"joystick":2,"axis":"P","value":9029,"assign":"P2","action":"2,7"}
{"event":"card","device":3,"bytes":"A1 41 07 00 00 00 00","used":true,"joystick":0,"axis":"V","value":7,"assign":"V0","action":"0,6"}
{"event":"end","reason":"done"}
EOF
expect_no_sends

# Numbers out of range and other mistakes: a message, status 2, and the
# card not even opened.
while IFS='|' read -r args message; do
  start "bad-$(echo "$args" | tr ' ' '_')"
  two_devices
  # shellcheck disable=SC2086
  run $args
  expect_status 2
  expect_err "$message"
  [ ! -s "$dir/trace.txt" ] || fail "the card was called: $(head -3 "$dir/trace.txt")"
done <<'EOF'
ph 256|PH number 256 is out of range (0 to 255)
ph -1|PH number -1 is out of range (0 to 255)
ph 5 10000|display value 10000 is out of range (0 to 9999)
ph five|PH number must be a number, not 'five'
qp 1023 on|QP number 1023 is out of range (0 to 1022)
qp 1024 off|QP number 1024 is out of range (0 to 1023)
qp 5 blink|qp needs a QP number and 'on' or 'off'
walk 12 10|walk: the last QP number (10) is below the first (12)
walk 0 1023|last QP number 1023 is out of range (0 to 1022)
--device 5 list|device number 5 is out of range (0 to 4)
--polls|--polls needs a value
--frob|unknown option --frob
frob|unknown command 'frob'
EOF

# No library: the program alone in a folder.
start no-library
cp "$tool" "$dir/"
run_program "$dir/$(basename "$tool")" list
expect_status 1
expect_err "EPIC library $library not found"

# A library lacking an export is named with what it lacks, and unloaded
# before any device is opened.
start incomplete-library
cp "$tool" "$dir/"
if [ "$side" != posix ]; then
  cp "$bin/EPICIO-no-GetEvent/EPICIO.DLL" "$dir/EPICIO.DLL"
else
  cp "$bin/EPICIO-no-GetEvent.so" "$dir/EPICIO.so"
fi
two_devices
run_program "$dir/$(basename "$tool")" list
expect_status 1
expect_err "EPICIO not complete with required exports! missing: $missing_name"
[ ! -s "$dir/trace.txt" ] || fail "the card was called: $(head -3 "$dir/trace.txt")"

if [ "$side" = posix ]; then
  # By name first: the dynamic loader's search finds the library.
  start library-by-name
  mkdir -p "$dir/lib"
  cp "$tool" "$dir/"
  cp "$bin/EPICIO.so" "$dir/lib/"
  printf 'device 4 on\n' >>"$dir/setup.txt"
  LD_LIBRARY_PATH=$dir/lib run_program "$dir/tarvex-card" --json list
  expect_status 0
  grep -q '"device":4,"name":"USB3","opened":true' "$dir/out.txt" || fail "device 4 not listed"
elif [ "$side" = win32 ]; then
  # By name first: Windows' search finds the library in the current folder
  # when it is not beside the program, and in the system folder (named in
  # another letter case: Windows' file names ignore it).  The folder
  # TARVEX_WIN32_WINDOWS names is C:\windows for the runner.
  while read -r name folder file; do
    start "library-in-$name-folder"
    mkdir -p "$dir/program" "$dir/$folder"
    cp "$tool" "$dir/program/"
    cp "$bin/EPICIO.DLL" "$dir/$folder/$file"
    printf 'device 4 on\n' >>"$dir/setup.txt"
    TARVEX_WIN32_WINDOWS=$dir/windows run_program "$dir/program/tarvex-card.exe" --json list
    expect_status 0
    grep -q '"device":4,"name":"USB3","opened":true' "$dir/out.txt" || fail "device 4 not listed"
  done <<'EOF'
current . EPICIO.DLL
system windows/system32 epicio.dll
EOF
fi

if [ "$side" != windows ]; then
  # Joysticks read as the module reads them: a pressed button as the number
  # to write, each axis with its letter.
  start joysticks
  printf 'device 1 on\n' >>"$dir/setup.txt"
  cat >"$dir/joy.txt" <<'EOF'
result 1 0
field 1 X 100
field 1 pov 65535
at 2 field 1 buttons 8
at 3 field 1 buttons 0
at 3 field 1 Z 500
result 4 6
at 2 result 4 0
EOF
  run --json --interval 0 --polls 4 watch
  expect_status 0
  cat <<'EOF' | expect_file out.txt
{"event":"device","device":0,"name":"ISA","opened":false}
{"event":"device","device":1,"name":"USB0","opened":true,"handle":17}
{"event":"device","device":2,"name":"USB1","opened":false}
{"event":"device","device":3,"name":"USB2","opened":false}
{"event":"device","device":4,"name":"USB3","opened":false}
{"event":"joystick","joystick":1,"connected":true}
{"event":"axis","joystick":1,"axis":"X","value":100,"assign":"X1","action":"1,1"}
{"event":"axis","joystick":1,"axis":"Y","value":0,"assign":"Y1","action":"1,2"}
{"event":"axis","joystick":1,"axis":"R","value":0,"assign":"R1","action":"1,3"}
{"event":"axis","joystick":1,"axis":"Z","value":0,"assign":"Z1","action":"1,4"}
{"event":"axis","joystick":1,"axis":"U","value":0,"assign":"U1","action":"1,5"}
{"event":"axis","joystick":1,"axis":"V","value":0,"assign":"V1","action":"1,6"}
{"event":"axis","joystick":1,"axis":"P","value":65535,"assign":"P1","action":"1,7"}
{"event":"button","joystick":1,"button":3,"pressed":true,"value":35,"assign":"RESEND=35"}
{"event":"joystick","joystick":4,"connected":true}
{"event":"axis","joystick":4,"axis":"X","value":0,"assign":"X4","action":"4,1"}
{"event":"axis","joystick":4,"axis":"Y","value":0,"assign":"Y4","action":"4,2"}
{"event":"axis","joystick":4,"axis":"R","value":0,"assign":"R4","action":"4,3"}
{"event":"axis","joystick":4,"axis":"Z","value":0,"assign":"Z4","action":"4,4"}
{"event":"axis","joystick":4,"axis":"U","value":0,"assign":"U4","action":"4,5"}
{"event":"axis","joystick":4,"axis":"V","value":0,"assign":"V4","action":"4,6"}
{"event":"axis","joystick":4,"axis":"P","value":0,"assign":"P4","action":"4,7"}
{"event":"axis","joystick":1,"axis":"Z","value":500,"assign":"Z1","action":"1,4"}
{"event":"button","joystick":1,"button":3,"pressed":false,"value":35,"assign":"RESEND=35"}
{"event":"end","reason":"done"}
EOF


  # Ctrl-C: the run ends cleanly, its devices closed, status 0.
  start interrupt
  printf 'device 2 on\n' >>"$dir/setup.txt"
  # shellcheck disable=SC2086
  (cd "$dir" && exec env EMUCARD_SETUP=setup.txt WINMM_SETUP=joy.txt $wine "$tool" --json --interval 10 \
     qp 20 on </dev/null >out.txt 2>err.txt) &
  pid=$!
  tries=0
  until grep -q '"sent"' "$dir/out.txt" 2>/dev/null || [ $tries -ge 500 ]; do
    sleep 0.02
    tries=$((tries + 1))
  done
  kill -INT $pid
  wait $pid
  status=$?
  expect_status 0
  tr -d '\r' <"$dir/out.txt" | tail -n 1 >"$dir/last.txt"
  echo '{"event":"end","reason":"interrupted"}' | expect_file last.txt
  tail -n 1 "$dir/trace.txt" >"$dir/trace-last.txt"
  echo "CloseDevice 18" | expect_file trace-last.txt
  grep '^SendQP' "$dir/trace.txt" >"$dir/sends.txt"
  echo "SendQP 18 21" | expect_file sends.txt
elif [ "$side" = windows ]; then
  # Wine has no joystick: the system's interface finds none.
  start no-joysticks
  printf 'device 1 on\n' >>"$dir/setup.txt"
  run --json --interval 0 --polls 1 watch
  expect_status 0
  grep -qx '{"event":"joysticks","found":0}' "$dir/out.txt" || fail "no 'found 0' line"
fi

failed=0
[ ! -f "$work/failures" ] || failed=$(wc -l <"$work/failures")
echo "tarvex-card ($side): $failed failures"
[ "$failed" -eq 0 ]
