# Sources of the module in host/.
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/host/host.cpp)
