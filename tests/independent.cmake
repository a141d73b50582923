# Independent host: its own host module (KOVREL4.so, and the same as
# KOVRES.so and as an unknown KOVREL3.so), joystick library (WINMM.so) and
# EPIC card (EPICIO.so, and one lacking GetEvent), and tests that drive the
# built module through its three exports only.  Everything goes to its own
# folder so that the project's libraries of the same names are neither
# overwritten nor picked up.
set(indep_src ${CMAKE_CURRENT_SOURCE_DIR}/independent)
set(indep_out ${CMAKE_BINARY_DIR}/independent)

function(indep_library target name dir)
  add_library(${target} SHARED ${ARGN})
  # No version: CMake then gives the file name as the soname.
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()

indep_library(indep_kovrel KOVREL4 ${indep_out} ${indep_src}/kovrel.cpp)
indep_library(indep_kovres KOVRES ${indep_out}/kovres ${indep_src}/kovrel.cpp)
indep_library(indep_kovrel3 KOVREL3 ${indep_out}/kovrel3 ${indep_src}/kovrel.cpp)
indep_library(indep_winmm WINMM ${indep_out}/winmm ${indep_src}/winmm.cpp)
indep_library(indep_epicio EPICIO ${indep_out}/card ${indep_src}/card.cpp)
indep_library(indep_epicio_partial EPICIO ${indep_out}/partial ${indep_src}/card.cpp)
target_compile_definitions(indep_epicio_partial PRIVATE INDEP_CARD_NO_GETEVENT)

add_library(indep_harness STATIC
  ${indep_src}/harness.cpp ${indep_src}/table.cpp ${indep_src}/model.cpp)
target_compile_definitions(indep_harness PRIVATE
  INDEP_MODULE_PATH="$<TARGET_FILE:TARVEX5>"
  INDEP_CARD_PATH="$<TARGET_FILE:indep_epicio>"
  INDEP_PARTIAL_CARD_PATH="$<TARGET_FILE:indep_epicio_partial>")
target_link_libraries(indep_harness PUBLIC ${CMAKE_DL_LIBS})
add_dependencies(indep_harness TARVEX5 indep_epicio indep_epicio_partial)

# indep_test(name host sources...): a test program linked with one edition
# of the host library and the joystick library, so the loader brings them
# in before the module looks for them by soname.
function(indep_test name host)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${indep_out})
  target_link_libraries(${name} PRIVATE indep_harness ${host} indep_winmm GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "independent." DISCOVERY_MODE PRE_TEST)
endfunction()

indep_test(indep_tests indep_kovrel
  ${indep_src}/frame_config_test.cpp
  ${indep_src}/epic_link_test.cpp
  ${indep_src}/value_table_test.cpp
  ${indep_src}/inputs_test.cpp)
indep_test(indep_second_edition_tests indep_kovres ${indep_src}/host_binding_test.cpp)
target_compile_definitions(indep_second_edition_tests PRIVATE INDEP_HOST_BOUND=1)
indep_test(indep_unknown_host_tests indep_kovrel3 ${indep_src}/host_binding_test.cpp)
target_compile_definitions(indep_unknown_host_tests PRIVATE INDEP_HOST_BOUND=0)
