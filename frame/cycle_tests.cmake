# Tests of the cycle driver and the computed values (frame/cycle.cpp,
# frame/compute.cpp).
tvx_test(compute_test ${CMAKE_SOURCE_DIR}/frame/compute_test.cpp)
tvx_test(cycle_test ${CMAKE_SOURCE_DIR}/frame/cycle_test.cpp)
tvx_test(cycle_alloc_test ${CMAKE_SOURCE_DIR}/frame/cycle_alloc_test.cpp)
