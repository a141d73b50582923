#!/bin/sh
# dllcheck.sh: what the built module files show to the loader.
#
#   dllcheck.sh module OBJDUMP TARVEX5.DLL   three undecorated exports, system imports only
#   dllcheck.sh card   OBJDUMP EPICIO.DLL    the vendor's six __stdcall names (i686)
#   dllcheck.sh so     NM      TARVEX5.so    the three exports and nothing else
#
# The host finds the entry points by their plain names, and a simulator
# machine has nothing but Windows' own DLLs: a MinGW runtime DLL among the
# imports would keep the module from loading there.  The imports allowed:
#   KERNEL32  every kernel service (files, time, libraries, private profile)
#   WINMM     joyGetPosEx
#   msvcrt    the C runtime MinGW-w64 links against (api-ms-win-crt-* when a
#             toolchain targets the universal C runtime instead)
# ADVAPI32 and USER32 are not needed and so not allowed.
#
# Exit 0 pass, 1 fail, 77 skip (only when the file's tools are not there).
set -u
mode=$1 tool=$2 file=$3

fail() { echo "FAIL: $file: $*"; exit 1; }

if ! command -v "$tool" >/dev/null 2>&1; then
  echo "SKIP: $tool not found: the cross compilers are not installed"
  exit 77
fi
[ -f "$file" ] || fail "not built"

# Export names, one per line, from objdump -p.
pe_exports() {
  "$tool" -p "$file" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^[[:space:]]*$/ { exit }
    on { sub(/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]*/, ""); print }'
}

pe_imports() {
  "$tool" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

same_list() {   # expected (one per line) vs actual
  [ "$(printf '%s\n' "$1" | sort)" = "$(printf '%s\n' "$2" | sort)" ]
}

entry_points="TarvexChainYY
TarvexStart
TarvexStop"

case $mode in
module)
  exports=$(pe_exports)
  echo "exports:"; printf '  %s\n' $exports
  same_list "$entry_points" "$exports" || fail "exports are not exactly $(echo $entry_points)"
  imports=$(pe_imports)
  echo "imports:"; printf '  %s\n' $imports
  [ -n "$imports" ] || fail "no import table found"
  for dll in $imports; do
    case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll|winmm.dll|msvcrt.dll|api-ms-win-crt-*.dll) ;;
      *) fail "imports $dll, which is not a system DLL allowed for the module" ;;
    esac
  done
  ;;
card)
  exports=$(pe_exports)
  echo "exports:"; printf '  %s\n' $exports
  # The emulated card adds its control functions (EmuCard*); every other
  # export must be one of the vendor's six names, decorated as the
  # vendor's library has them, and all six must be there.
  vendor=$(printf '%s\n' "$exports" | grep -v '^EmuCard')
  same_list "__OpenDevice@4
__CloseDevice@4
__SendQP@8
__SendPH@24
__GetData@4
__GetEvent@8" "$vendor" || fail "vendor exports are not exactly the six __stdcall names"
  ;;
so)
  exports=$("$tool" -D --defined-only "$file" | awk 'NF == 3 { print $3 }')
  echo "exports:"; printf '  %s\n' $exports
  same_list "$entry_points" "$exports" || fail "dynamic symbols are not exactly $(echo $entry_points)"
  ;;
*)
  echo "usage: dllcheck.sh module|card|so TOOL FILE"; exit 2 ;;
esac
echo "PASS: $file"
