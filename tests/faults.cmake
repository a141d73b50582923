# Robustness tests (tests/faults/, see README.md there): the module with
# failing files, library and clock; what lies at and beside the file names
# the module uses; key deletion killed at random moments; a long soak;
# every fixed buffer at its limit; a card whose sends take their time.
# faults_test defines the C library's file calls itself (libc_faults.cpp)
# to make them fail on demand.
tvx_test(faults_test
  faults/faults_test.cpp faults/faultkit.cpp faults/libc_faults.cpp)
if(TARGET faults_test)
  target_link_libraries(faults_test PRIVATE dl)
endif()
tvx_test(files_test faults/files_test.cpp faults/faultkit.cpp)
tvx_test(soak_test faults/soak_test.cpp faults/faultkit.cpp)
tvx_test(slowcard_test faults/slowcard_test.cpp faults/faultkit.cpp)
tvx_test(boundaries_test faults/boundaries_test.cpp faults/faultkit.cpp)

# The kill test forks hundreds of children; under the sanitizers each fork
# and start costs many times more and the sanitizers add nothing to what a
# kill leaves in a file, so it carries the label the sanitizer run leaves
# out.  Registered by hand for that label; otherwise as tvx_test does.
add_executable(killtest faults/killtest.cpp faults/faultkit.cpp)
target_link_libraries(killtest PRIVATE tarvex_testkit GTest::gtest_main)
gtest_discover_tests(killtest DISCOVERY_MODE PRE_TEST PROPERTIES LABELS nosan)
