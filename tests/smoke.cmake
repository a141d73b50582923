tvx_test(smoke_test ${CMAKE_SOURCE_DIR}/tests/smoke_test.cpp)
