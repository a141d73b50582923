# Tests of the demo (tests/demo/): the panel, its text and HTML forms and
# the built-in flight on their own, then runs of tarvex-demo as a user
# makes them, with the report opened in a headless browser.
if(NOT TARGET tarvex-demo)
  return()
endif()

tvx_test(demo_test ${CMAKE_SOURCE_DIR}/tests/demo/panel_test.cpp
         ${CMAKE_SOURCE_DIR}/tests/demo/flight_test.cpp
         ${CMAKE_SOURCE_DIR}/emu/host/builtin.cpp ${CMAKE_SOURCE_DIR}/emu/host/names.cpp)
if(TARGET demo_test)
  target_link_libraries(demo_test PRIVATE tvx_demo tvx_scenario)
endif()

add_executable(demo_e2e_test ${CMAKE_SOURCE_DIR}/tests/demo/demo_e2e_test.cpp)
target_include_directories(demo_e2e_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(demo_e2e_test PRIVATE -Wall -Wextra)
target_compile_definitions(demo_e2e_test PRIVATE TVX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
target_link_libraries(demo_e2e_test PRIVATE GTest::gtest_main util)
add_dependencies(demo_e2e_test tarvex-demo)
gtest_discover_tests(demo_e2e_test DISCOVERY_MODE PRE_TEST)
