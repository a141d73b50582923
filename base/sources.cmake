# Sources of the module in base/.
target_sources(tarvex_core PRIVATE
  ${CMAKE_SOURCE_DIR}/base/log.cpp
  ${CMAKE_SOURCE_DIR}/base/runstate.cpp)
