# Tests of the EPIC device link, and of the emulated card beside the host.
tvx_test(epic_test ${CMAKE_SOURCE_DIR}/epic/epic_test.cpp)
include(${CMAKE_SOURCE_DIR}/emu/card/tests.cmake)
