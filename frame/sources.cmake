# Sources of the module in frame/.
target_sources(tarvex_core PRIVATE
  ${CMAKE_SOURCE_DIR}/frame/module.cpp
  ${CMAKE_SOURCE_DIR}/frame/exports.cpp
  ${CMAKE_SOURCE_DIR}/frame/cycle.cpp)
