#!/bin/sh
# inidiff.sh: the differential INI test.
#
#   inidiff.sh NATIVE WINDOWS_EXE CORPUS WORK
#
# Copies the corpus twice into WORK, runs the native inidiff in one copy and
# the Windows inidiff.exe under Wine in the other, and requires the same
# output (WORK/posix.out, WORK/windows.out) but for the lines that start
# with "~" (what only one platform does), and no MISMATCH line in either (a
# platform whose section read at once or several deletions at once disagree
# with its own key questions), and the links a deletion went through still
# in place on both.  Wine runs in its own prefix in WORK,
# quietly (../wine/wine-start.sh).  Exit 77 (skipped) only when Wine cannot
# start at all.
set -u
native=$1 windows=$2 corpus=$3 work=$4

mkdir -p "$work"
rm -rf "$work/posix" "$work/windows"
cp -R "$corpus" "$work/posix"
cp -R "$corpus" "$work/windows"
# A deletion through a chain of links: the queries on del-chain.ini.
for side in posix windows; do
  ln -s del-linked.ini "$work/$side/del-link.ini"
  ln -s del-link.ini "$work/$side/del-chain.ini"
done

. "$(dirname "$0")/../wine/wine-start.sh"
wine_start "$work"

[ -f "$windows" ] || { echo "FAIL: $windows not built"; exit 1; }
(cd "$work/posix" && "$native" queries.txt) >"$work/posix.out" 2>&1 || {
  echo "FAIL: the native inidiff failed"; cat "$work/posix.out"; exit 1; }
(cd "$work/windows" && "$wine" "$windows" queries.txt) >"$work/windows.out" 2>"$work/wine.err" || {
  echo "FAIL: inidiff.exe failed under Wine"; cat "$work/windows.out" "$work/wine.err"; exit 1; }

status=0
for side in windows posix; do
  if grep -q '^MISMATCH' "$work/$side.out"; then
    echo "FAIL: on $side, reading at once disagrees with the key questions ($work/$side.out):"
    awk '/^[a-z]+\|/ { query = $0; section = "" } /^\[/ { section = $0 }
         /^MISMATCH/ { print "  " query " " section ": " $0 }' "$work/$side.out"
    status=1
  fi
done
# Both systems follow the links to the file and leave the links as they
# were; a rename over a link would have put a file in its place.
for side in windows posix; do
  if [ "$(readlink "$work/$side/del-chain.ini")" != del-link.ini ] ||
     [ "$(readlink "$work/$side/del-link.ini")" != del-linked.ini ] ||
     [ -L "$work/$side/del-linked.ini" ] || [ ! -f "$work/$side/del-linked.ini" ]; then
    echo "FAIL: on $side, a key deletion through links did not keep the links ($work/$side/del-*.ini)"
    status=1
  fi
done
grep -v '^~' "$work/windows.out" >"$work/windows.compared"
grep -v '^~' "$work/posix.out" >"$work/posix.compared"
if ! diff -u "$work/windows.compared" "$work/posix.compared" >"$work/diff.out"; then
  echo "FAIL: the POSIX reader answers differently from Windows (- Windows, + POSIX):"
  cat "$work/diff.out"
  status=1
fi
[ $status = 0 ] || exit 1
echo "PASS: $(grep -c '^->' "$work/posix.compared") answers the same," \
  "$(grep -c '^~ read at once' "$work/windows.out") sections read at once on Windows" \
  "($(grep -c '^~ declined' "$work/windows.out") declined), no MISMATCH"
