# Sources of the module in platform/: the OS layer, one implementation per
# system.
target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/platform/os.cpp)
if(WIN32)
  target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/platform/os_win32.cpp)
else()
  target_sources(tarvex_core PRIVATE
    ${CMAKE_SOURCE_DIR}/platform/os_posix.cpp
    ${CMAKE_SOURCE_DIR}/platform/ini_posix.cpp)
endif()
