# Robustness tests (tests/faults/): the module with failing files, library
# and clock; key deletion killed at random moments; a long soak; every
# fixed buffer at its limit.  faults_test defines the C library's file calls
# itself (libc_faults.cpp) to make them fail on demand.
tvx_test(faults_test
  faults/faults_test.cpp faults/faultkit.cpp faults/libc_faults.cpp)
if(TARGET faults_test)
  target_link_libraries(faults_test PRIVATE dl)
endif()
