# Tests of the configuration: the reader and its scalar settings, value
# definitions, input assignments.
tvx_test(config_settings_test ${CMAKE_SOURCE_DIR}/config/settings_test.cpp)
tvx_test(config_valuedefs_test ${CMAKE_SOURCE_DIR}/config/valuedefs_test.cpp)
tvx_test(config_assign_test ${CMAKE_SOURCE_DIR}/config/assign_test.cpp)
tvx_test(config_answers_test ${CMAKE_SOURCE_DIR}/config/answers_test.cpp)
tvx_test(config_keyfamilies_test ${CMAKE_SOURCE_DIR}/config/keyfamilies_test.cpp)
