# Tests of the module frame: the log file and the lifecycle.
tvx_test(frame_log_test ${CMAKE_SOURCE_DIR}/frame/log_test.cpp)
tvx_test(frame_module_test ${CMAKE_SOURCE_DIR}/frame/module_test.cpp)
