#!/usr/bin/env bash
# Lists the mutable extern names the module's headers declare (not
# "extern const", not extern "C"), one a line, and their number last.
# Usage: scripts/externs.sh [TREE]   (default: this checkout)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
layers=(platform base catalog host config epic output joystick frame)
headers=()
for d in "${layers[@]}"; do
  [ -d "$d" ] && headers+=("$d"/*.h)
done
found=$(grep -HnE '^\s*extern\s' "${headers[@]}" | grep -vE 'extern\s+(const|constexpr)\b|extern\s+"C"' || true)
[ -n "$found" ] && printf '%s\n' "$found"
echo "mutable extern names: $(printf '%s' "$found" | grep -c . || true)"
