# Sources of the module in output/.
target_sources(tarvex_core PRIVATE
  ${CMAKE_SOURCE_DIR}/output/send.cpp
  ${CMAKE_SOURCE_DIR}/output/compute.cpp
  ${CMAKE_SOURCE_DIR}/output/hostread.cpp
  ${CMAKE_SOURCE_DIR}/output/live.cpp)
