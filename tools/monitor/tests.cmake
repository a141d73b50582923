# The monitor through the real programs: modules run by tarvex-host
# --realtime, two at once, and pages that are not a module's.
add_test(NAME monitor_live_page
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/monitor_test.sh ${CMAKE_BINARY_DIR}/bin
    ${CMAKE_BINARY_DIR}/monitor-test)
set_tests_properties(monitor_live_page PROPERTIES TIMEOUT 120)

# Each reason a record sends nothing, read by the monitor from a module the
# test holds between two cycles.
tvx_test(monitor_reasons_test ${CMAKE_CURRENT_SOURCE_DIR}/reasons_test.cpp)
add_dependencies(monitor_reasons_test tarvex-monitor)
