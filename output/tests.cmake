# Tests of output/.
tvx_test(send_test ${CMAKE_SOURCE_DIR}/output/send_test.cpp)
tvx_test(compute_test ${CMAKE_SOURCE_DIR}/output/compute_test.cpp)
tvx_test(hostread_test ${CMAKE_SOURCE_DIR}/output/hostread_test.cpp)
