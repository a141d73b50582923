# Sources of the module in frame/.
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/frame/placeholders.cpp)
