# Sources of the module in output/.
target_sources(tarvex_core PRIVATE
  ${CMAKE_SOURCE_DIR}/output/send.cpp
  ${CMAKE_SOURCE_DIR}/output/hostread.cpp)
# The cycle driver and the computed values feed the sender and are written
# with it; they live in frame/ with the rest of the module frame.
target_sources(tarvex_core PRIVATE
  ${CMAKE_SOURCE_DIR}/frame/cycle.cpp
  ${CMAKE_SOURCE_DIR}/frame/compute.cpp)
