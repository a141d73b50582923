# Tests of the emulated host (tests/e2e/): its scenario parser and its two
# libraries on their own, then end-to-end runs of tarvex-host with the real
# module and the emulated card.
if(NOT TARGET tarvex-host)
  return()
endif()

function(tvx_e2e_test name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

tvx_e2e_test(scenario_test ${CMAKE_SOURCE_DIR}/tests/e2e/scenario_test.cpp)
target_link_libraries(scenario_test PRIVATE tvx_scenario)

tvx_e2e_test(hostlib_test ${CMAKE_SOURCE_DIR}/tests/e2e/hostlib_test.cpp)
target_link_libraries(hostlib_test PRIVATE KOVREL4 WINMM)

tvx_e2e_test(host_e2e_test ${CMAKE_SOURCE_DIR}/tests/e2e/host_e2e_test.cpp)
target_compile_definitions(host_e2e_test PRIVATE TVX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(host_e2e_test tarvex-host)
