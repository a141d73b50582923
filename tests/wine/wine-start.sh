# wine-start.sh: sourced by the test scripts that run Windows programs
# under Wine.
#
#   . wine-start.sh; wine_start WORK
#
# Finds the Wine loader ($WINE if set, else the 64-bit loader of Debian's
# wine64 package, else wine64 or wine on the PATH) into $wine, quiet and in
# its own prefix WORK/wineprefix, made by the first start and kept for
# later ones, and starts it once.  When Wine is missing or cannot start it
# says why on a "SKIP:" line and exits 77, the tests' skip code.
#
# Wine's own processes outlive a program and keep its standard handles:
# callers send every run's output to files, never to a pipe they wait on.
wine_start() {
  export WINEPREFIX="$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine=
  for candidate in "${WINE:-}" /usr/lib/wine/wine64 wine64 wine; do
    [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1 && { wine=$candidate; break; }
  done
  if [ -z "$wine" ]; then
    echo "SKIP: Wine is not installed (Debian package wine64)"
    exit 77
  fi
  [ -d "$WINEPREFIX" ] || echo "Making the Wine prefix $WINEPREFIX (once; this takes a while)"
  "$wine" cmd /c echo wine-started </dev/null >"$1/wine-start.out" 2>"$1/wine-start.err"
  if ! grep -q wine-started "$1/wine-start.out"; then
    echo "SKIP: Wine cannot start ($wine):"
    tail -5 "$1/wine-start.err"
    exit 77
  fi
}
