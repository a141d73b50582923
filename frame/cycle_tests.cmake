# Tests of the cycle driver (frame/cycle.cpp).
tvx_test(cycle_test ${CMAKE_SOURCE_DIR}/frame/cycle_test.cpp)
tvx_test(cycle_alloc_test ${CMAKE_SOURCE_DIR}/frame/cycle_alloc_test.cpp)
