#!/bin/sh
# profilename.sh: a private-profile file named without a folder is the
# Windows folder's, not the current folder's; a name with a folder part is
# the current folder's.
#
#   profilename.sh wine  PROGRAM WORK          the x86_64 profilename.exe under Wine
#   profilename.sh win32 PROGRAM WORK RUNNER   the i686 one in tarvex-run-win32
#
# A file tarvex-where.ini lies in the current folder and another in the
# Windows folder (Wine's prefix's C:\windows; for the runner the folder
# TARVEX_WIN32_WINDOWS names); each says where it lies.  Both sides must
# give the same answers, written here, and the same full path for each
# name: the current folder's, on drive Z:; with the CR LF line ends of
# msvcrt's text mode.  Exit 77 (skipped) only when Wine
# cannot start.
set -u
side=$1 program=$2 work=$3 runner=${4:-}
rm -rf "$work/current" "$work/windows"
mkdir -p "$work/current" "$work/windows"
work=$(cd "$work" && pwd)
[ -f "$program" ] || { echo "FAIL: $program not built"; exit 1; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
program=$(absolute "$program")
[ -z "$runner" ] || runner=$(absolute "$runner")

if [ "$side" = wine ]; then
  . "$(dirname "$0")/../wine/wine-start.sh"
  wine_start "$work"
  windows=$WINEPREFIX/drive_c/windows
else
  wine=$runner
  windows=$work/windows
  export TARVEX_WIN32_WINDOWS="$windows"
fi
printf '[where]\r\nfile=Windows folder\r\n' >"$windows/tarvex-where.ini"
printf '[where]\r\nfile=current folder\r\n' >"$work/current/tarvex-where.ini"

(cd "$work/current" && "$wine" "$program" tarvex-where.ini '.\tarvex-where.ini' 'sub/..\tarvex-where.ini' \
   </dev/null >"$work/raw.out" 2>"$work/err.txt")
status=$?
rm -f "$windows/tarvex-where.ini"
# The current folder as Windows shows it: drive Z: is the root.
current=$(cd "$work/current" && pwd -P | tr / '\\')
# Lines end in CR LF, as msvcrt's text mode writes them.
sed 's/$/\r/' >"$work/expected.txt" <<END
tarvex-where.ini: Windows folder (Z:$current\\tarvex-where.ini)
.\\tarvex-where.ini: current folder (Z:$current\\tarvex-where.ini)
sub/..\\tarvex-where.ini: current folder (Z:$current\\tarvex-where.ini)
END
if [ "$status" != 0 ] || ! diff -u "$work/expected.txt" "$work/raw.out"; then
  echo "FAIL: profilename ($side), status $status:"
  cat "$work/err.txt"
  exit 1
fi
echo "PASS: profilename ($side): a bare name is the Windows folder's"
