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

# The Windows half of the differential INI test is a program of the win64
# cross build, which has no tests of its own to carry it; so is the program
# that shows where the private profile finds a name without a folder.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  include(${CMAKE_SOURCE_DIR}/tests/windows/inidiff.cmake)
  include(${CMAKE_SOURCE_DIR}/tests/windows/profilename.cmake)
endif()
