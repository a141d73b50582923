# The differential INI test (inidiff.cpp, inidiff.sh): the same questions to
# the module's POSIX INI reader and, under Wine, to the Windows
# private-profile functions, on copies of the corpus in ini-corpus/.
#
# Included by the win64 cross build (platform/sources.cmake), which builds
# inidiff.exe, and by the native build's tests (platform/tests.cmake),
# which builds the native inidiff and registers the test.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_executable(inidiff ${CMAKE_SOURCE_DIR}/tests/windows/inidiff.cpp)
    target_link_libraries(inidiff PRIVATE tarvex_static)
  endif()
  return()
endif()

add_executable(inidiff ${CMAKE_SOURCE_DIR}/tests/windows/inidiff.cpp)
target_link_libraries(inidiff PRIVATE tarvex_static)

if(NOT TARVEX_WINDOWS)
  message(STATUS "INI differential test not registered: TARVEX_WINDOWS is OFF")
  return()
endif()
find_program(TVX_MINGW_x86_64_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(TVX_MINGW_x86_64_CXX)
  add_test(NAME ini_differential_wine
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/windows/inidiff.sh
      $<TARGET_FILE:inidiff> ${CMAKE_BINARY_DIR}/win64/bin/inidiff.exe
      ${CMAKE_SOURCE_DIR}/tests/windows/ini-corpus ${CMAKE_BINARY_DIR}/inidiff)
else()
  add_test(NAME ini_differential_wine COMMAND sh -c
    "echo 'SKIP: x86_64-w64-mingw32-g++ not found: no Windows program to compare with'; exit 77")
endif()
set_tests_properties(ini_differential_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
