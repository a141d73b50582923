# The fuzz targets in the native build: each replays its seed corpus and
# every input that once failed (fuzz/regressions), and the minimal
# reproducers of the faults the fuzzers found.  The libFuzzer programs
# themselves are fuzz/CMakeLists.txt (TARVEX_FUZZ=ON).
tvx_test(fuzz_regressions fuzz/replay_test.cpp fuzz/memfiles_test.cpp fuzz/fuzzhost.cpp
         fuzz/memfiles.cpp fuzz/fuzz_config.cpp fuzz/fuzz_epic_events.cpp fuzz/fuzz_values.cpp
         fuzz/fuzz_reader.cpp fuzz/fuzz_scenario.cpp emu/host/names.cpp)
if(TARGET fuzz_regressions)
  target_link_libraries(fuzz_regressions PRIVATE tvx_scenario)
  target_compile_definitions(fuzz_regressions PRIVATE TVX_FUZZ_DIR="${CMAKE_SOURCE_DIR}/fuzz")
endif()
