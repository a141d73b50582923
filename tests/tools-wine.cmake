# The tools' Windows builds under Wine (the x86_64 ones: Wine's 32-bit side
# does not run on these machines; the i686 ones that ship are built from
# the same sources):
#   check_wine_same_as_posix  tarvex-check.exe reports as the Linux build
#                             does on every case of tests/check/cases.txt;
#   card_tool_wine            tarvex-card.exe against the emulated card
#                             (tools/card/card_test.sh);
#   check_typed_names_wine    tarvex-check.exe run in the configuration's
#                             folder with the name typed bare, with .\, in
#                             full, with blanks, under a non-ASCII folder,
#                             and names that are no file
#                             (tests/check/typed-names.py);
#   profile_bare_name_wine    a profile file named without a folder is the
#                             Windows folder's (tests/windows/profilename.sh;
#                             win32_profile_bare_name shows the runner agrees).
# Without the x86_64 cross compiler both report themselves skipped.
if(NOT TARVEX_WINDOWS)
  message(STATUS "Tool tests under Wine not registered: TARVEX_WINDOWS is OFF")
  return()
endif()

find_program(TVX_MINGW_x86_64_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
set(tvx_win64_bin ${CMAKE_BINARY_DIR}/win64/bin)
if(TVX_MINGW_x86_64_CXX)
  add_test(NAME check_wine_same_as_posix
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check/compare-wine.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/bin/tarvex-check ${tvx_win64_bin}/tarvex-check.exe
      ${CMAKE_BINARY_DIR}/check-wine)
  add_test(NAME check_typed_names_wine
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check/typed-names-wine.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/bin/tarvex-check ${tvx_win64_bin}/tarvex-check.exe
      ${CMAKE_BINARY_DIR}/check-typed-names-wine)
  add_test(NAME card_tool_wine
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/card/card_test.sh windows ${tvx_win64_bin}
      ${CMAKE_BINARY_DIR}/card-test/windows)
  add_test(NAME profile_bare_name_wine
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/windows/profilename.sh wine
      ${tvx_win64_bin}/profilename.exe ${CMAKE_BINARY_DIR}/profilename-wine)
else()
  foreach(name check_wine_same_as_posix check_typed_names_wine card_tool_wine profile_bare_name_wine)
    add_test(NAME ${name} COMMAND sh -c
      "echo 'SKIP: x86_64-w64-mingw32-g++ not found: no Windows tools to run'; exit 77")
  endforeach()
endif()
set_tests_properties(check_wine_same_as_posix check_typed_names_wine card_tool_wine
  profile_bare_name_wine PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 600)
