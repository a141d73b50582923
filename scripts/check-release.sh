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
#  5. the archive's own 32-bit tools, run in tarvex-run-win32 from the
#     folder of the file they check with the name typed bare: their full
#     reports, messages and exit status are the POSIX tools' on the sample
#     configuration and on a file with mistakes; tarvex-card lists the
#     emulated card and says when there is none;
#  6. the archive's modules fly the demo as TARVEX5.so does: the 32-bit
#     one in tarvex-host-win32, the 64-bit one under Wine.
# Without the runner, or Wine for the 64-bit module, those steps print a
# SKIP: line and the rest still counts.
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

# ---- 5. what ships, run ---------------------------------------------------------------
# The archive's own 32-bit tools in tarvex-run-win32 (emu/win32/), from the
# folder of the file they check, with the name typed bare as the guide
# says, against the POSIX tools: full reports, messages and exit status,
# line ends aside.  The runner's Windows folder holds a clean TARVEX5.cfg,
# so a check that hands the bare name to the profile functions reports
# the file with mistakes clean, and fails here.  The POSIX check runs
# beside a copy of CONFIGURATION.html, as the archive's check does, so
# both point to the same reference.
runner=build/main/bin/tarvex-run-win32
posix=build/main/bin
if [ -x "$runner" ] && [ -x "$posix/tarvex-check" ]; then
  export TARVEX_WIN32_WINDOWS=$root/$work/windows
  mkdir -p "$TARVEX_WIN32_WINDOWS" "$work/posix-tools"
  cp "$top/TARVEX5.cfg" "$TARVEX_WIN32_WINDOWS/TARVEX5.cfg"
  cp "$posix/tarvex-check" "$top/CONFIGURATION.html" "$work/posix-tools/"
  # same NAME STATUS PROGRAM ARGS...: the archive's PROGRAM.exe and the
  # POSIX PROGRAM (from posix-tools, or bin) in $dir.
  same() {
    local name=$1 want=$2 program=$3
    shift 3
    local own=$root/$work/posix-tools/$program
    [ -x "$own" ] || own=$root/$posix/$program
    local p_status=0 w_status=0
    (cd "$dir" && "$own" "$@" </dev/null >"$name.posix.out" 2>"$name.posix.err") || p_status=$?
    (cd "$dir" && "$root/$runner" "$root/$top/$program.exe" "$@" \
       </dev/null >"$name.win.raw" 2>"$name.win.rawerr") || w_status=$?
    tr -d '\r' <"$dir/$name.win.raw" >"$dir/$name.win.out"
    tr -d '\r' <"$dir/$name.win.rawerr" >"$dir/$name.win.err"
    for part in out err; do
      diff -u "$dir/$name.posix.$part" "$dir/$name.win.$part" >"$dir/$name.$part.diff" ||
        { fail "$program.exe $* ($name): its $part differs from the POSIX tool's"; head -20 "$dir/$name.$part.diff"; }
    done
    [ "$p_status" = "$w_status" ] || fail "$program.exe $* ($name): exit status $w_status, POSIX $p_status"
    [ "$w_status" = "$want" ] || fail "$program.exe $* ($name): exit status $w_status, not $want"
  }
  for case in sample:$top/TARVEX5.cfg:0 mistakes:tests/check/mistakes.cfg:1; do
    IFS=: read -r name file want <<<"$case"
    dir=$work/run-$name
    mkdir -p "$dir"
    cp "$file" "$dir/TARVEX5.cfg"
    same "$name" "$want" tarvex-check TARVEX5.cfg "$title"
  done
  dir=$work/run-version
  mkdir -p "$dir"
  same check 0 tarvex-check --version
  same card 0 tarvex-card --version
  # The card tool with the emulated card beside it, and with none.
  dir=$work/run-card
  mkdir -p "$dir"
  cp build/main/win32/bin/EPICIO.DLL "$dir/"
  printf 'trace trace.txt\ndevice 1 on\ndevice 3 on\n' >"$dir/setup.txt"
  export EMUCARD_SETUP=setup.txt
  same list 0 tarvex-card list
  dir=$work/run-nocard
  mkdir -p "$dir"
  status=0
  (cd "$dir" && "$root/$runner" "$root/$top/tarvex-card.exe" list </dev/null >out.txt 2>err.txt) || status=$?
  [ "$status" -eq 1 ] && grep -q "EPICIO.DLL not found" "$dir/err.txt" ||
    fail "tarvex-card.exe without a card: status $status, $(cat "$dir/err.txt")"
  unset EMUCARD_SETUP TARVEX_WIN32_WINDOWS
else
  echo "SKIP: the archive's tools were not run: build/main has no tarvex-run-win32 or tarvex-check"
fi

# ---- 6. the archive's modules, run ----------------------------------------------------------
# The 32-bit DLL in tarvex-host-win32 and the 64-bit one under Wine fly the
# demo and the card scenario as TARVEX5.so does (tests/wine/compare.sh; the
# test build's hosts and card beside the archive's module).
for side in win32 win64; do
  bin=build/main/$side/bin
  [ -d "$bin" ] || { echo "SKIP: no $bin to run the archive's $side module with"; continue; }
  sidework=$work/modules-$side
  mkdir -p "$sidework/bin" "$sidework/scenarios"
  cp -r "$bin/." "$sidework/bin/"
  cp tests/wine/scenarios/epic.txt "$sidework/scenarios/"
  if [ "$side" = win32 ]; then
    cp "$top/32-bit/TARVEX5.DLL" "$sidework/bin/TARVEX5.DLL"
    mode=win32
  else
    cp "$top/64-bit/TARVEX5.DLL" "$sidework/bin/TARVEX5.DLL"
    mode=wine
  fi
  status=0
  sh tests/wine/compare.sh build/main/bin "$sidework/bin" "$sidework/scenarios" "$sidework/runs" $mode \
    >"$sidework/compare.txt" 2>&1 || status=$?
  if [ "$status" -eq 77 ]; then
    echo "SKIP: the archive's $side module was not run: $(grep SKIP "$sidework/compare.txt" | head -1)"
  elif [ "$status" -ne 0 ]; then
    fail "the archive's $side module flies the demo otherwise than TARVEX5.so: $(tail -5 "$sidework/compare.txt")"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "release check: $failed failures"
  exit 1
fi
echo "release check: $archive is complete, its checksums match, it packs again to the same bytes"
