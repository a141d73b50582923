# Sources of the module in config/.
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/config/valuedefs.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/config/assign.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/config/settings.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/config/answers.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/config/keyfamilies.cpp)
