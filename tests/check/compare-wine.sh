#!/bin/sh
# compare-wine.sh: the configuration check gives the same report, the same
# messages and the same exit status on Linux and on Windows.
#
#   compare-wine.sh SOURCE POSIX_CHECK WINDOWS_CHECK WORK [RUNNER]
#
# Every line of SOURCE/tests/check/cases.txt (FILE|TITLE|OPTIONS, the
# title left out when empty) runs
# through the Linux tarvex-check and, under Wine, through tarvex-check.exe,
# both in SOURCE with the same relative file name.  Only the line ends are
# made equal (Windows writes CR LF to a redirected stdout).  Then both
# print the same version.  With RUNNER (tarvex-run-win32) the Windows
# program is the i686 build, run in that emulated 32-bit machine instead
# of Wine.  Exit 77 (skipped) only when Wine cannot start.
set -u
source=$1 posix=$2 windows=$3 work=$4 runner=${5:-}

mkdir -p "$work"
work=$(cd "$work" && pwd)
source=$(cd "$source" && pwd)
if [ -n "$runner" ]; then
  wine=$runner
else
  . "$source/tests/wine/wine-start.sh"
  wine_start "$work"
fi

for f in "$posix" "$windows" ${runner:+"$runner"}; do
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
if [ -n "$runner" ]; then
  # The runner quotes the command line as Windows programs do: blanks,
  # quotes, backslashes and bytes above 0x7F reach the program as they are.
  # (Wine converts such bytes through its code page, so not there.)
  run_both title-bytes tests/check/clean.cfg "$(printf 'Tr"ai\\ner \\\\" 17\303\2512\\')"
fi
run_both usage-none
run_both usage-option --frob tests/check/clean.cfg Cessna

echo "tarvex-check on Linux and Windows${runner:+ (32-bit, in $(basename "$runner"))}: $cases cases, $failed differences"
[ "$failed" -eq 0 ]
