#!/bin/sh
# typed-names-wine.sh: typed-names.py with tarvex-check.exe under Wine.
#
#   typed-names-wine.sh SOURCE POSIX_CHECK WINDOWS_CHECK WORK
#
# The Windows folder the Wine programs see is the prefix's C:\windows.
# Exit 77 (skipped) only when Wine cannot start.
set -u
source=$1 posix=$2 windows=$3 work=$4
mkdir -p "$work"
work=$(cd "$work" && pwd)
. "$source/tests/wine/wine-start.sh"
wine_start "$work"
# Non-ASCII folder names reach a Windows program through the locale.
LC_ALL=C.UTF-8 exec python3 "$source/tests/check/typed-names.py" "$source" "$posix" "$work/cases" \
  "$WINEPREFIX/drive_c/windows" "$wine" "$windows"
