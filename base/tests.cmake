# Tests of the bottom layer: the log file.
tvx_test(base_log_test ${CMAKE_SOURCE_DIR}/base/log_test.cpp)
