# Digits on rounding boundaries (tests/precision/): the same in every build,
# the i386 one included.
tvx_test(rounding_test ${CMAKE_SOURCE_DIR}/tests/precision/rounding_test.cpp)
