# Sources of the module in epic/.
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/epic/epic.cpp)
