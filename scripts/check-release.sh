#!/usr/bin/env bash
# check-release.sh: checks the archive scripts/release.sh wrote.
#
#   scripts/check-release.sh [ARCHIVE]   (default dist/tarvex-<version>-windows.zip)
#
#  1. the entries, exactly, and each binary's kind (32-bit or 64-bit, DLL
#     or program) with the version in its version resource, no link time
#     stamp and only system DLLs imported;
#  2. SHA256SUMS against the unpacked files;
#  3. the archive packed again from the unpacked files is the same bytes;
#  4. the texts end their lines in CR LF, and the sample configuration is
#     clean for tarvex-check;
#  5. under Wine, the x86_64 builds of the tools made from the same sources
#     in the same run (Wine's 32-bit side does not run on these machines):
#     both print the version, and tarvex-check.exe finds the archive's
#     sample configuration clean, as the Linux build does.
# Without Wine step 5 prints a SKIP: line and the rest still counts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
version=$(head -n 1 VERSION)
name=tarvex-$version-windows
archive=${1:-dist/$name.zip}
scripts/deps.sh unzip python3 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
work=build/release/check
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# ---- 1. entries and binaries ----------------------------------------------------
unzip -Z1 "$archive" >"$work/entries.txt"
cat >"$work/entries.expected" <<EOF
$name/32-bit/TARVEX5.DLL
$name/64-bit/TARVEX5.DLL
$name/CONFIGURATION.html
$name/CONFIGURATION.txt
$name/README.txt
$name/SHA256SUMS
$name/TARVEX-CARD.txt
$name/TARVEX-CHECK.txt
$name/TARVEX5.cfg
$name/tarvex-card.exe
$name/tarvex-check.exe
EOF
diff -u "$work/entries.expected" "$work/entries.txt" || fail "the archive's entries differ"

unpacked=$work/unpacked
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
top=$unpacked/$name

# binary FILE OBJDUMP FORMAT KIND: the object format, DLL or program, the
# time stamp 0 and the version in the resource (UTF-16, as Windows keeps it).
binary() {
  local file=$1 objdump=$2 format=$3 kind=$4
  [ -f "$file" ] || { fail "$file missing"; return; }
  "$objdump" -f "$file" | grep -q "file format $format" || fail "$file is not $format"
  local headers
  headers=$("$objdump" -p "$file")
  if [ "$kind" = dll ]; then
    grep -q "^[[:space:]]*DLL$" <<<"$headers" || fail "$file is not a DLL"
  else
    grep -q "Subsystem.*Windows CUI" <<<"$headers" || fail "$file is not a console program"
  fi
  grep -q "^Time/Date.*1970" <<<"$headers" || fail "$file carries a link time stamp"
  # Nothing to install beside it: only system DLLs are imported.
  local others
  others=$(grep "DLL Name:" <<<"$headers" | awk '{print toupper($3)}' |
           grep -vxE "KERNEL32.DLL|MSVCRT.DLL|WINMM.DLL" || true)
  [ -z "$others" ] || fail "$file imports $others"
  python3 - "$file" "$version" <<'EOF' || fail "$file lacks the version $version in its resource"
import sys
data = open(sys.argv[1], "rb").read()
want = ("FileVersion\0\0" + sys.argv[2]).encode("utf-16-le")
sys.exit(0 if want in data or ("FileVersion\0" + sys.argv[2]).encode("utf-16-le") in data else 1)
EOF
}
binary "$top/32-bit/TARVEX5.DLL" i686-w64-mingw32-objdump pei-i386 dll
binary "$top/64-bit/TARVEX5.DLL" x86_64-w64-mingw32-objdump pei-x86-64 dll
binary "$top/tarvex-card.exe" i686-w64-mingw32-objdump pei-i386 exe
binary "$top/tarvex-check.exe" i686-w64-mingw32-objdump pei-i386 exe

# ---- 2. checksums ------------------------------------------------------------------
(cd "$top" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort) \
  >"$work/files.txt"
awk '{print $2}' "$top/SHA256SUMS" | diff -u "$work/files.txt" - || fail "SHA256SUMS does not list every file"

# ---- 3. packed again -------------------------------------------------------------------
python3 scripts/mkzip.py "$unpacked" "$work/again.zip"
cmp -s "$archive" "$work/again.zip" || fail "the archive packed again from its files differs"

# ---- 4. texts -------------------------------------------------------------------------
for f in README.txt CONFIGURATION.txt TARVEX-CARD.txt TARVEX-CHECK.txt TARVEX5.cfg; do
  if grep -q $'[^\r]$' "$top/$f" || ! grep -q $'\r$' "$top/$f"; then
    fail "$f has lines without CR LF"
  fi
done
grep -q "For Windows users" "$top/README.txt" || fail "README.txt lacks the Windows guide"
grep -q "Configuration reference" "$top/README.txt" || fail "README.txt lacks the configuration reference"
# The texts speak to a cockpit builder: nothing about building, testing or
# Linux, and no file of the repository named (scripts/usertext.py).
python3 - "$top" <<'EOF' || fail "the texts for users are not what the repository's texts give"
import sys

sys.path.insert(0, "scripts")
from usertext import DEVELOPER_WORDS, for_users

top = sys.argv[1]
bad = 0
if open(top + "/CONFIGURATION.html", encoding="utf-8").read() != \
        for_users(open("docs/reference.html", encoding="utf-8").read()):
    print("FAIL: CONFIGURATION.html is not docs/reference.html for users")
    bad += 1
for name in ("README.txt", "TARVEX-CARD.txt", "TARVEX-CHECK.txt", "CONFIGURATION.txt", "CONFIGURATION.html"):
    for number, line in enumerate(open(top + "/" + name, encoding="utf-8"), 1):
        found = DEVELOPER_WORDS.search(line)
        if found:
            print("FAIL: %s:%d speaks to developers (%s): %s" % (name, number, found.group(0), line.strip()[:120]))
            bad += 1
sys.exit(1 if bad else 0)
EOF
title="Cessna Skyhawk 172SP"
if [ -x build/main/bin/tarvex-check ]; then
  build/main/bin/tarvex-check --quiet "$top/TARVEX5.cfg" "$title" >"$work/check-posix.txt" ||
    fail "the sample configuration is not clean: $(cat "$work/check-posix.txt")"
fi

# ---- 5. the tools under Wine -------------------------------------------------------------
(
  . tests/wine/wine-start.sh
  mkdir -p "$root/build/release/wine"
  wine_start "$root/build/release/wine"
  tools=build/release/x86_64/bin
  for tool in tarvex-check tarvex-card; do
    "$wine" "$tools/$tool.exe" --version </dev/null >"$work/$tool-version.raw" 2>&1 || true
    tr -d '\r' <"$work/$tool-version.raw" >"$work/$tool-version.txt"
    echo "$tool $version" | diff -u - "$work/$tool-version.txt" >/dev/null ||
      { echo "FAIL: $tool.exe --version: $(cat "$work/$tool-version.txt")"; exit 1; }
  done
  cp "$top/TARVEX5.cfg" "$tools/tarvex-card.exe" "$work/"
  status=0
  (cd "$work" && "$wine" "$root/$tools/tarvex-check.exe" --quiet TARVEX5.cfg "$title" \
     </dev/null >check-wine.raw 2>&1) || status=$?
  tr -d '\r' <"$work/check-wine.raw" >"$work/check-wine.txt"
  [ "$status" -eq 0 ] || { echo "FAIL: tarvex-check.exe: $(cat "$work/check-wine.txt")"; exit 1; }
  # The card tool alone, without a card library: a clear message, status 1.
  status=0
  (cd "$work" && "$wine" ./tarvex-card.exe list </dev/null >card.out 2>card.err) || status=$?
  [ "$status" -eq 1 ] && grep -q "EPICIO.DLL not found" "$work/card.err" ||
    { echo "FAIL: tarvex-card.exe without a card: status $status, $(cat "$work/card.err")"; exit 1; }
  exit 0
) || {
  status=$?
  if [ "$status" -eq 77 ]; then
    echo "SKIP: the tools were not run under Wine"
  else
    failed=$((failed + 1))
  fi
}

if [ "$failed" -ne 0 ]; then
  echo "release check: $failed failures"
  exit 1
fi
echo "release check: $archive is complete, its checksums match, it packs again to the same bytes"
