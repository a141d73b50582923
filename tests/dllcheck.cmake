# What the built module files show to the loader (tests/windows/dllcheck.sh):
# TARVEX5.so exports the three entry points and nothing else; with the
# Windows builds (cmake/windows.cmake), each TARVEX5.DLL exports them
# undecorated and imports only system DLLs, and the 32-bit emulated card
# carries the vendor's __stdcall names.  Without the cross compilers the
# Windows checks are registered all the same and report themselves skipped.
set(tvx_dllcheck ${CMAKE_SOURCE_DIR}/tests/windows/dllcheck.sh)

add_test(NAME dllcheck_so
  COMMAND sh ${tvx_dllcheck} so nm $<TARGET_FILE:TARVEX5>)

if(NOT TARVEX_WINDOWS)
  message(STATUS "DLL checks not registered: TARVEX_WINDOWS is OFF")
  return()
endif()

# A Windows check of one file of the build for arch in the build folder dir.
function(tvx_dllcheck name arch dir mode file)
  find_program(TVX_MINGW_${arch}_CXX NAMES ${arch}-w64-mingw32-g++-posix ${arch}-w64-mingw32-g++)
  if(TVX_MINGW_${arch}_CXX)
    add_test(NAME ${name} COMMAND sh ${tvx_dllcheck} ${mode} ${arch}-w64-mingw32-objdump
      ${CMAKE_BINARY_DIR}/${dir}/bin/${file})
  else()
    add_test(NAME ${name} COMMAND sh -c
      "echo 'SKIP: ${arch}-w64-mingw32-g++ not found: the ${dir} build was not made'; exit 77")
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

tvx_dllcheck(dllcheck_win64_module x86_64 win64 module TARVEX5.DLL)
tvx_dllcheck(dllcheck_win32_module i686 win32 module TARVEX5.DLL)
tvx_dllcheck(dllcheck_win32_card i686 win32 card EPICIO.DLL)

# The check itself must notice a file that is not the module.
if(TVX_MINGW_i686_CXX)
  add_test(NAME dllcheck_rejects_other_exports
    COMMAND sh ${tvx_dllcheck} module i686-w64-mingw32-objdump ${CMAKE_BINARY_DIR}/win32/bin/EPICIO.DLL)
  set_tests_properties(dllcheck_rejects_other_exports PROPERTIES WILL_FAIL ON)
endif()

# The calling convention of each external function, as the module declares
# it, checked by the 32-bit compiler (tests/windows/callconv.cpp).
if(TVX_MINGW_i686_CXX)
  add_test(NAME callconv_win32
    COMMAND ${TVX_MINGW_i686_CXX} -std=c++20 -fsyntax-only -I${CMAKE_SOURCE_DIR}
      ${CMAKE_SOURCE_DIR}/tests/windows/callconv.cpp)
endif()
