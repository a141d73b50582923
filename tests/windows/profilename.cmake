# profilename.exe (profilename.cpp, profilename.sh): where the private
# profile looks for a file named without a folder.  A program of both
# Windows cross builds: the x86_64 one runs under Wine, the i686 one in
# tarvex-run-win32; the tests are registered by tests/win32.cmake.
add_executable(profilename ${CMAKE_SOURCE_DIR}/tests/windows/profilename.cpp)
