# Tests of joystick/: button scan, axis actions, axis events, host writes.
tvx_test(joystick_test
  ${CMAKE_SOURCE_DIR}/joystick/buttons_test.cpp
  ${CMAKE_SOURCE_DIR}/joystick/axes_test.cpp)
