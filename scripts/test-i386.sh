#!/usr/bin/env bash
# The 32-bit step of the test command: builds the POSIX module and its test
# suite for i386 (g++ -m32, with GoogleTest built for i386 from Debian's
# sources) and runs the suite.  Where the kernel runs no 32-bit programs,
# they run under qemu-i386 user-mode emulation through binfmt_misc; this
# script registers it when no i386 entry is there.  Benchmarks, fuzz
# targets and the Windows builds are not part of this build.  Under
# emulation two tests are left out (README, "What runs where").
#
# Prints a SKIP: line and succeeds only where 32-bit programs cannot be run
# at all.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}
out=${TARVEX_I386_DIR:-$root/build/i386}

scripts/deps.sh build-essential cmake googletest g++-multilib qemu-user-static binfmt-support

mkdir -p "$out"

# ---- can an i386 program run here? ------------------------------------------
# The probe says whether it runs under an emulator: the kernel's
# /proc/self/exe is then the emulator, not the probe.
probe_src=$out/probe.c
probe=$out/probe
cat >"$probe_src" <<'EOF2'
#include <stdio.h>
#include <sys/stat.h>
int main(int argc, char** argv) {
  struct stat self, exe;
  if (sizeof(void*) != 4 || stat(argv[0], &self) != 0 || stat("/proc/self/exe", &exe) != 0) return 1;
  puts(self.st_ino == exe.st_ino && self.st_dev == exe.st_dev ? "native" : "emulated");
  return 0;
}
EOF2
gcc -m32 -D_FILE_OFFSET_BITS=64 -o "$probe" "$probe_src"

runs_32bit() { "$probe" >/dev/null 2>&1; }

binfmt=/proc/sys/fs/binfmt_misc
# The magic and mask qemu uses for i386 ELF executables and PIEs; F makes
# the kernel open the interpreter at registration, so it also works inside
# other mount namespaces and chroots.
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

has_i386_entry() {
  local f
  for f in "$binfmt"/*; do
    case $(basename "$f") in register|status) continue ;; esac
    [ -f "$f" ] || continue
    grep -q '^magic 7f454c4601010100000000000000000002000300' "$f" && return 0
  done
  return 1
}

# Left out under emulation: OsModule.OwnFileName, whose reference is wrong
# there (under qemu /proc/self/exe is the emulator, not the test program),
# and the INI reader on 300 random files, which takes minutes there against
# a five-minute timeout; the corpus test runs the same code.
left_out=
if ! runs_32bit; then
  echo "== i386: the kernel runs no 32-bit programs; using qemu-i386 user-mode emulation"
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
  fi
  if [ ! -e "$binfmt/register" ]; then
    echo "SKIP: i386 tests: binfmt_misc is not available and cannot be mounted here"
    exit 0
  fi
  if [ "$(cat "$binfmt/status")" != enabled ]; then
    echo "SKIP: i386 tests: binfmt_misc is disabled on this machine"
    exit 0
  fi
  if ! has_i386_entry; then
    printf ':qemu-i386:M::%s:%s:/usr/bin/qemu-i386-static:F\n' "$i386_magic" "$i386_mask" \
      >"$binfmt/register" 2>/dev/null || true
  fi
  if ! runs_32bit; then
    echo "SKIP: i386 tests: no i386 binfmt_misc entry could be registered to run 32-bit programs"
    exit 0
  fi
fi

if [ "$("$probe")" = emulated ]; then
  left_out='^(OsModule\.OwnFileName|IniFileAtOnce\.AgreesWithTheKeyQuestionsOnRandomFiles)$'
fi

# ---- GoogleTest and GoogleMock for i386 -------------------------------------
gtest_prefix=$out/googletest
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== i386: GoogleTest from /usr/src/googletest"
  cmake -S /usr/src/googletest -B "$out/googletest-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$out/googletest-build" -j"$jobs" >/dev/null
  cmake --install "$out/googletest-build" >/dev/null
fi

# ---- the module and its tests ------------------------------------------------
echo "== i386: build (POSIX module, emulated host and card, tools, tests)"
# The same optimisation as the native build, without debug information.
cmake -S . -B "$out/tarvex" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_LIBRARY_ARCHITECTURE=i386-linux-gnu \
  -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
  -DTARVEX_WINDOWS=OFF -DTARVEX_BENCH=OFF -DTARVEX_FUZZ=OFF >/dev/null
cmake --build "$out/tarvex" -j"$jobs"

# Every program of the build must really be 32-bit, or the run proves nothing.
# Byte 4 of an ELF file is its class: 1 for 32-bit.
if [ "$(od -An -tx1 -j4 -N1 "$out/tarvex/bin/TARVEX5.so" | tr -d ' ')" != 01 ]; then
  echo "error: $out/tarvex/bin/TARVEX5.so is not a 32-bit module" >&2
  exit 1
fi

echo "== i386: tests"
if [ -n "$left_out" ]; then
  echo "== i386: left out under emulation: $left_out"
  (cd "$out/tarvex" && ctest --output-on-failure -j"$jobs" -E "$left_out")
else
  (cd "$out/tarvex" && ctest --output-on-failure -j"$jobs")
fi
grep -h '^SKIP:' "$out/tarvex/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true
