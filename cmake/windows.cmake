# The two Windows builds of this same source tree, cross-compiled with
# MinGW-w64 as external projects of the native build:
#
#   ${CMAKE_BINARY_DIR}/win64/bin/TARVEX5.DLL   x86_64, run under Wine by tests
#   ${CMAKE_BINARY_DIR}/win32/bin/TARVEX5.DLL   i686, the build a simulator loads
#
# Each is a build of its own (its own CMake cache and toolchain file) and is
# rebuilt on every build of the native tree, so that the DLLs never lag
# behind the sources.  Without the compilers both are skipped with a
# message; the DLL checks then skip too (tests/dllcheck.cmake).
include(ExternalProject)

set(TVX_WINDOWS_TARGETS)
foreach(arch x86_64 i686)
  if(arch STREQUAL "x86_64")
    set(dir win64)
  else()
    set(dir win32)
  endif()
  find_program(TVX_MINGW_${arch}_CXX NAMES ${arch}-w64-mingw32-g++-posix ${arch}-w64-mingw32-g++)
  if(NOT TVX_MINGW_${arch}_CXX)
    message(NOTICE "Windows ${dir} build skipped: ${arch}-w64-mingw32-g++ not found "
                   "(Debian package g++-mingw-w64-${arch})")
    continue()
  endif()
  ExternalProject_Add(tarvex_${dir}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${dir}
    PREFIX ${CMAKE_BINARY_DIR}/${dir}-project
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-${arch}.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DTARVEX_TESTS=OFF
      -DTARVEX_WINDOWS=OFF
      -DTARVEX_SANITIZE=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD OFF)
  list(APPEND TVX_WINDOWS_TARGETS tarvex_${dir})
endforeach()
