# The real 32-bit TARVEX5.DLL executed (emu/win32/): the scenarios of
# wine_same_as_posix run through TARVEX5.so with tarvex-host and through
# the i686 DLL with tarvex-host-win32, whose emulated machine checks every
# call across the module's boundary for its calling convention; logs, card
# traces and reports must match (tests/wine/compare.sh, mode win32).
# win32_convention_fault plants a convention fault in one stub of the host
# and requires the run to fail naming it.
#
# The 32-bit tools that ship, run in the same machine by tarvex-run-win32,
# each case also through the POSIX tool, which must answer the same:
#   win32_check_same_as_posix  tarvex-check.exe on every case of
#                              tests/check/cases.txt (tests/check/compare-wine.sh);
#   win32_card_tool            tarvex-card.exe against the emulated card and
#                              joysticks (tools/card/card_test.sh, side win32);
#   win32_profile_bare_name    a profile file named without a folder is the
#                              Windows folder's (tests/windows/profilename.sh;
#                              profile_bare_name_wine shows the same under Wine).
# Skipped, saying why, only when the i686 cross compiler or Unicorn is
# missing.
if(NOT TARGET tarvex-host)
  return()
endif()
if(NOT TARVEX_WINDOWS)
  message(STATUS "32-bit DLL tests not registered: TARVEX_WINDOWS is OFF")
  return()
endif()

find_program(TVX_MINGW_i686_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
set(tvx_win32_why)
if(NOT TVX_MINGW_i686_CXX)
  set(tvx_win32_why "i686-w64-mingw32-g++ not found: no 32-bit DLL to run")
elseif(NOT TARGET tarvex-host-win32)
  set(tvx_win32_why "Unicorn not found (Debian package libunicorn-dev): no 32-bit host")
endif()

if(tvx_win32_why)
  foreach(name win32_same_as_posix win32_convention_fault win32_check_same_as_posix
               win32_card_tool win32_profile_bare_name)
    add_test(NAME ${name} COMMAND sh -c "echo 'SKIP: ${tvx_win32_why}'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
  return()
endif()

add_test(NAME win32_same_as_posix
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine/compare.sh
    ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/win32/bin
    ${CMAKE_SOURCE_DIR}/tests/wine/scenarios ${CMAKE_BINARY_DIR}/win32-compare win32)
set_tests_properties(win32_same_as_posix PROPERTIES TIMEOUT 600)

add_test(NAME win32_convention_fault
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/win32/fault.sh $<TARGET_FILE:tarvex-host-win32>
    ${CMAKE_BINARY_DIR}/win32/bin/TARVEX5.DLL ${CMAKE_SOURCE_DIR}/tests/wine/scenarios/epic.txt
    ${CMAKE_BINARY_DIR}/win32-fault)

set(tvx_win32_bin ${CMAKE_BINARY_DIR}/win32/bin)
add_test(NAME win32_check_same_as_posix
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check/compare-wine.sh ${CMAKE_SOURCE_DIR}
    $<TARGET_FILE:tarvex-check> ${tvx_win32_bin}/tarvex-check.exe ${CMAKE_BINARY_DIR}/check-win32
    $<TARGET_FILE:tarvex-run-win32>)
add_test(NAME win32_card_tool
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/card/card_test.sh win32 ${tvx_win32_bin}
    ${CMAKE_BINARY_DIR}/card-test/win32 $<TARGET_FILE:tarvex-run-win32>)
add_test(NAME win32_profile_bare_name
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/windows/profilename.sh win32
    ${tvx_win32_bin}/profilename.exe ${CMAKE_BINARY_DIR}/profilename-win32
    $<TARGET_FILE:tarvex-run-win32>)
# The configuration named bare, with .\, in full, with blanks and under a
# non-ASCII folder, and names that are no file (tests/check/typed-names.py);
# the runner's Windows folder is the test's own.
add_test(NAME win32_check_typed_names
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/check/typed-names.py ${CMAKE_SOURCE_DIR}
    $<TARGET_FILE:tarvex-check> ${CMAKE_BINARY_DIR}/check-typed-names-win32/cases
    ${CMAKE_BINARY_DIR}/check-typed-names-win32/windows
    $<TARGET_FILE:tarvex-run-win32> ${tvx_win32_bin}/tarvex-check.exe)
set_tests_properties(win32_check_same_as_posix win32_card_tool win32_check_typed_names PROPERTIES
  TIMEOUT 600)
