# Independent host: its own host module (KOVREL4.so), joystick library
# (WINMM.so) and EPIC card (EPICIO.so, and one lacking GetEvent), and tests
# that drive the built module through its three exports only.  Everything
# goes to its own folder so that the project's libraries of the same names
# are neither overwritten nor picked up.
set(indep_src ${CMAKE_CURRENT_SOURCE_DIR}/independent)
set(indep_out ${CMAKE_BINARY_DIR}/independent)

function(indep_library target name dir)
  add_library(${target} SHARED ${ARGN})
  # No version: CMake then gives the file name as the soname.
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()

indep_library(indep_kovrel KOVREL4 ${indep_out} ${indep_src}/kovrel.cpp)
indep_library(indep_winmm WINMM ${indep_out} ${indep_src}/winmm.cpp)
target_link_libraries(indep_winmm PRIVATE indep_kovrel)
indep_library(indep_epicio EPICIO ${indep_out} ${indep_src}/card.cpp)
target_link_libraries(indep_epicio PRIVATE ${CMAKE_DL_LIBS})
indep_library(indep_epicio_partial EPICIO ${indep_out}/partial ${indep_src}/card.cpp)
target_compile_definitions(indep_epicio_partial PRIVATE INDEP_CARD_NO_GETEVENT)
target_link_libraries(indep_epicio_partial PRIVATE ${CMAKE_DL_LIBS})

add_executable(indep_tests
  ${indep_src}/harness.cpp
  ${indep_src}/table.cpp
  ${indep_src}/model.cpp
  ${indep_src}/frame_config_test.cpp
  ${indep_src}/epic_link_test.cpp
  ${indep_src}/value_table_test.cpp
  ${indep_src}/inputs_test.cpp)
set_target_properties(indep_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${indep_out})
target_compile_definitions(indep_tests PRIVATE
  INDEP_MODULE_PATH="$<TARGET_FILE:TARVEX5>"
  INDEP_CARD_PATH="$<TARGET_FILE:indep_epicio>"
  INDEP_PARTIAL_CARD_PATH="$<TARGET_FILE:indep_epicio_partial>")
# The host and joystick libraries are linked, so the loader brings them in
# before the module looks for them by soname.
target_link_libraries(indep_tests PRIVATE indep_kovrel indep_winmm GTest::gtest_main
  ${CMAKE_DL_LIBS})
add_dependencies(indep_tests TARVEX5 indep_epicio indep_epicio_partial)
gtest_discover_tests(indep_tests TEST_PREFIX "independent." DISCOVERY_MODE PRE_TEST)
