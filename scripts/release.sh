#!/usr/bin/env bash
# release.sh: the Windows release, dist/tarvex-<version>-windows.zip.
#
#   scripts/release.sh
#
# Builds the module and the tools for 32-bit and 64-bit Windows (MinGW,
# Release, in build/release/), and packs:
#
#   32-bit/TARVEX5.DLL    the module a simulator loads
#   64-bit/TARVEX5.DLL    the module for 64-bit hosts
#   tarvex-card.exe       the bring-up tool (32-bit, runs on every Windows)
#   tarvex-check.exe      the configuration check (32-bit)
#   TARVEX5.cfg           a sample configuration for a first panel
#   README.txt            the user guide, with the configuration reference
#                         in brief
#   CONFIGURATION.txt     the full configuration reference (docs/reference.md)
#   CONFIGURATION.html    the same as a page for a browser (docs/reference.html)
#   TARVEX-CARD.txt       tarvex-card's guide
#   TARVEX-CHECK.txt      tarvex-check's guide
#   SHA256SUMS            the SHA-256 of every other file
#
# The version is the VERSION file's.  The same commit gives the same bytes:
# the binaries carry no time stamp and no build path (linked with
# --no-insert-timestamp, built with -ffile-prefix-map, stripped with
# SOURCE_DATE_EPOCH=0), the texts get CR LF line ends, and the archive is
# packed by scripts/mkzip.py (fixed times and permissions, sorted entries).
# scripts/check-release.sh checks an archive.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}
version=$(head -n 1 VERSION)
name=tarvex-$version-windows

scripts/deps.sh cmake g++-mingw-w64-i686 g++-mingw-w64-x86-64 python3

for arch in i686 x86_64; do
  dir=build/release/$arch
  echo "== Windows $arch build (Release)"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF -DTARVEX_WINDOWS=OFF -DTARVEX_SANITIZE=OFF \
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$root=." "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$root=." \
    >/dev/null
  cmake --build "$dir" -j"$jobs" --target TARVEX5 tarvex-check tarvex-card
done

stage=build/release/stage/$name
rm -rf "build/release/stage"
mkdir -p "$stage/32-bit" "$stage/64-bit"
# strip writes the PE time stamp anew unless SOURCE_DATE_EPOCH names one.
export SOURCE_DATE_EPOCH=0
strip32=i686-w64-mingw32-strip strip64=x86_64-w64-mingw32-strip
$strip32 -o "$stage/32-bit/TARVEX5.DLL" build/release/i686/bin/TARVEX5.DLL
$strip64 -o "$stage/64-bit/TARVEX5.DLL" build/release/x86_64/bin/TARVEX5.DLL
$strip32 -o "$stage/tarvex-check.exe" build/release/i686/bin/tarvex-check.exe
$strip32 -o "$stage/tarvex-card.exe" build/release/i686/bin/tarvex-card.exe

# The texts, with the line ends Notepad shows and without what speaks to
# the repository's reader (scripts/usertext.py).  The user guide is taken
# from the README by its section titles, so that it is written once.
python3 - "$stage" <<'EOF'
import sys

sys.path.insert(0, "scripts")
from usertext import crlf, for_users, sections

stage = sys.argv[1]
readme = for_users(open("README.md", encoding="utf-8").read())
guide = ("Tarvex: EPIC cockpit cards for the flight simulator\n"
         "====================================================\n\n" +
         sections(readme, ["For Windows users", "A first configuration",
                           "When something does not work", "Configuration reference", "Reading the log",
                           "What the module does to files"]))
with open(stage + "/README.txt", "wb") as f:
    f.write(crlf(guide))
for source, target in [("docs/reference.md", "CONFIGURATION.txt"),
                       ("tools/card/README.md", "TARVEX-CARD.txt"),
                       ("tools/check/README.md", "TARVEX-CHECK.txt"),
                       ("docs/TARVEX5.cfg", "TARVEX5.cfg")]:
    with open(stage + "/" + target, "wb") as f:
        f.write(crlf(for_users(open(source, encoding="utf-8").read())))
with open("docs/reference.html", encoding="utf-8") as src, open(stage + "/CONFIGURATION.html", "wb") as f:
    f.write(for_users(src.read()).encode("utf-8"))
EOF

(cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
   xargs sha256sum >SHA256SUMS)

mkdir -p dist
python3 scripts/mkzip.py "build/release/stage" "dist/$name.zip"
echo "dist/$name.zip"
sha256sum "dist/$name.zip"
