# Tests of the module frame: the lifecycle.
tvx_test(frame_module_test ${CMAKE_SOURCE_DIR}/frame/module_test.cpp)
