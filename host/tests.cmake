# Tests of the host binding and the host data reads.
tvx_test(host_test ${CMAKE_SOURCE_DIR}/host/host_test.cpp)
