# Tests of platform/: the INI reader on real files, the OS methods, and a
# WINMM.so of its own (in its own folder, apart from the emulated host's)
# for the joystick lookup.
add_library(platform_fake_winmm MODULE ${CMAKE_SOURCE_DIR}/platform/fake_winmm.cpp)
target_include_directories(platform_fake_winmm PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(platform_fake_winmm PROPERTIES
  PREFIX "" OUTPUT_NAME WINMM SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/platform-test)
target_link_options(platform_fake_winmm PRIVATE -Wl,-soname,WINMM.so)

tvx_test(platform_test
  ${CMAKE_SOURCE_DIR}/platform/os_test.cpp
  ${CMAKE_SOURCE_DIR}/platform/ini_test.cpp)
add_dependencies(platform_test platform_fake_winmm)
target_compile_definitions(platform_test PRIVATE
  TVX_TEST_WINMM="$<TARGET_FILE:platform_fake_winmm>"
  TVX_INI_CORPUS="${CMAKE_SOURCE_DIR}/tests/windows/ini-corpus")

# The INI reader against the Windows one, under Wine.
include(${CMAKE_SOURCE_DIR}/tests/windows/inidiff.cmake)
