#!/bin/sh
# fault.sh: the convention checks of the 32-bit host catch a callee that
# pops the wrong amount.
#
#   fault.sh HOST DLL SCENARIO WORK
#
# The scenario first runs as it is and must pass.  Then, for each stub
# below, it runs again with that stub popping as the other convention
# would (TARVEX_WIN32_PLANT); the module, built right, then finds its stack
# off by the arguments' bytes.  Each of these runs must fail with a
# message of the host's checks that names the planted function: as the
# last call across the boundary of a function whose stack it unbalanced,
# or, where the damage led to a fault first, among the last calls before
# the fault or those of the calls still open.
set -u
host=$1 dll=$2 scenario=$3 work=$4
rm -rf "$work"
mkdir -p "$work"

run() {
  name=$1 dir=$work/$2
  mkdir -p "$dir"
  (cd "$dir" && TARVEX_WIN32_PLANT=$name "$host" --module "$dll" --dir run "$scenario" \
     </dev/null >report.txt 2>err.txt)
  echo $? >"$dir/status.txt"
}

run "" clean
if [ "$(cat "$work/clean/status.txt")" != 0 ]; then
  echo "FAIL: the scenario does not run cleanly:"
  cat "$work/clean/err.txt"
  exit 1
fi

failed=0 n=0
# One of each kind: a panel function and a card function (__stdcall, the
# callee pops), a host function and a C library function (cdecl).
for name in "panel refresh (slot 40)" "__GetEvent@8" "ExSendEvent" "msvcrt.dll!strlen"; do
  n=$((n + 1))
  run "$name" "planted-$n"
  status=$(cat "$work/planted-$n/status.txt")
  message=$(cat "$work/planted-$n/err.txt")
  if [ "$status" = 0 ]; then
    echo "FAIL: $name popping the wrong amount went unnoticed"
    failed=$((failed + 1))
  elif ! printf '%s\n' "$message" | grep '32-bit module: ' | grep -qF "$name"; then
    echo "FAIL: $name popping the wrong amount failed without being named:"
    printf '%s\n' "$message" | sed 's/^/  /'
    failed=$((failed + 1))
  else
    echo "caught: $name"
    printf '%s\n' "$message" | sed 's/^/  /'
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "PASS: $n planted convention faults caught"
