# Tests of the emulated EPIC card: its exports, trace and kept state, and
# the module's device link on it.  They load the built libraries from the
# bin folder, so they are built after them.
tvx_test(emucard_test ${CMAKE_SOURCE_DIR}/emu/card/card_test.cpp)
if(TARGET emucard_test)
  get_property(emucard_targets GLOBAL PROPERTY EMUCARD_TARGETS)
  add_dependencies(emucard_test ${emucard_targets})
endif()
