# Sources of the module in frame/.
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/frame/placeholders.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/frame/log.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/frame/module.cpp)
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/frame/exports.cpp)
