#!/bin/sh
# compare-wine.sh: the configuration check gives the same report, the same
# messages and the same exit status on Linux and on Windows.
#
#   compare-wine.sh SOURCE POSIX_CHECK WINDOWS_CHECK WORK
#
# Every line of SOURCE/tests/check/cases.txt (FILE|TITLE|OPTIONS, the
# title left out when empty) runs
# through the Linux tarvex-check and, under Wine, through tarvex-check.exe,
# both in SOURCE with the same relative file name.  Only the line ends are
# made equal (Windows writes CR LF to a redirected stdout).  Then both
# print the same version.  Exit 77 (skipped) only when Wine cannot start.
set -u
source=$1 posix=$2 windows=$3 work=$4

mkdir -p "$work"
work=$(cd "$work" && pwd)
source=$(cd "$source" && pwd)
. "$source/tests/wine/wine-start.sh"
wine_start "$work"

for f in "$posix" "$windows"; do
  [ -f "$f" ] || { echo "FAIL: $f not built"; exit 1; }
done

failed=0 cases=0
# run_both NAME ARGS...: one case on each side, then compared.
run_both() {
  name=$1
  shift
  out=$work/$name
  mkdir -p "$out"
  (cd "$source" && "$posix" "$@" </dev/null >"$out/posix.out" 2>"$out/posix.err")
  echo $? >"$out/posix.status"
  (cd "$source" && "$wine" "$windows" "$@" </dev/null >"$out/windows.raw" 2>"$out/windows.rawerr")
  echo $? >"$out/windows.status"
  tr -d '\r' <"$out/windows.raw" >"$out/windows.out"
  tr -d '\r' <"$out/windows.rawerr" >"$out/windows.err"
  cases=$((cases + 1))
  for part in out err status; do
    if ! diff -u "$out/posix.$part" "$out/windows.$part" >"$out/$part.diff"; then
      echo "FAIL: $name ($*): the $part differs"
      head -20 "$out/$part.diff"
      failed=$((failed + 1))
    fi
  done
}

n=0
while IFS='|' read -r file title options; do
  case $file in ''|'#'*) continue ;; esac
  n=$((n + 1))
  # shellcheck disable=SC2086
  if [ -n "$title" ]; then
    run_both "case$n-$(basename "$file")" $options "$file" "$title"
  else
    run_both "case$n-$(basename "$file")" $options "$file"
  fi
done <"$source/tests/check/cases.txt"
run_both version --version
run_both usage-none
run_both usage-option --frob tests/check/clean.cfg Cessna

echo "tarvex-check on Linux and Windows: $cases cases, $failed differences"
[ "$failed" -eq 0 ]
