# Sources of the module in joystick/.
target_sources(tarvex_core PRIVATE
  ${CMAKE_SOURCE_DIR}/joystick/buttons.cpp
  ${CMAKE_SOURCE_DIR}/joystick/axes.cpp)
