# Tests of tarvex-card (tools/card/card_test.sh): the POSIX program against
# the emulated card and joystick library, and the x86_64 Windows program
# under Wine against the emulated card of that build.
add_test(NAME card_tool
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/card_test.sh posix ${CMAKE_BINARY_DIR}/bin
    ${CMAKE_BINARY_DIR}/card-test/posix)
get_property(tvx_card_libs GLOBAL PROPERTY EMUCARD_TARGETS)
add_dependencies(tarvex-card ${tvx_card_libs} WINMM)
set_tests_properties(card_tool PROPERTIES TIMEOUT 300)
