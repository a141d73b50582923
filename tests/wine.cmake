# The module behaves the same on POSIX and on Windows (tests/wine/): the
# scenarios in tests/wine/scenarios and the built-in demo run through
# TARVEX5.so with tarvex-host and, under Wine, through the 64-bit
# TARVEX5.DLL with tarvex-host.exe of the win64 build
# (cmake/windows.cmake); their logs, EPIC traces and reports must match.
# Without the x86_64 cross compiler the test is registered all the same
# and reports itself skipped, as it does when Wine cannot start.
if(NOT TARGET tarvex-host)
  return()
endif()
if(NOT TARVEX_WINDOWS)
  message(STATUS "POSIX/Windows comparison not registered: TARVEX_WINDOWS is OFF")
  return()
endif()

find_program(TVX_MINGW_x86_64_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(TVX_MINGW_x86_64_CXX)
  add_test(NAME wine_same_as_posix
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine/compare.sh
      ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/win64/bin
      ${CMAKE_SOURCE_DIR}/tests/wine/scenarios ${CMAKE_BINARY_DIR}/wine-compare)
  # What the DLL does to the files at its names: a read-only configuration,
  # two modules in one folder (tests/wine/files.sh).
  add_test(NAME wine_files
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine/files.sh
      ${CMAKE_BINARY_DIR}/win64/bin ${CMAKE_BINARY_DIR}/wine-files)
else()
  foreach(name wine_same_as_posix wine_files)
    add_test(NAME ${name} COMMAND sh -c
      "echo 'SKIP: x86_64-w64-mingw32-g++ not found: no Windows host to compare with'; exit 77")
  endforeach()
endif()
set_tests_properties(wine_same_as_posix PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
set_tests_properties(wine_files PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
