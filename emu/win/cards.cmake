# Card variants for the Windows host (64-bit build, included from
# emu/host/CMakeLists.txt) and for the 32-bit tools run in tarvex-run-win32
# (32-bit build, from emu/card/CMakeLists.txt): each lacks one of the six
# vendor exports.
#
# Windows knows a loaded DLL by its file name, so a variant must be a file
# named EPICIO.DLL for the module's LoadLibraryA("EPICIO.DLL") to find the
# copy the host loaded: each lies in bin/EPICIO-no-<Name>/, where the
# host's loader looks for EPICIO-no-<Name>.DLL (loader_win32.cpp).  Each
# one's module-definition file is the card's own less the missing export.
# Sets tvx_win_cards to the targets.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(tvx_card_def ${CMAKE_SOURCE_DIR}/emu/card/epicio64.def)
else()
  set(tvx_card_def ${CMAKE_SOURCE_DIR}/emu/card/epicio32.def)
endif()
file(READ ${tvx_card_def} tvx_card_def_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tvx_card_def})
string(REGEX MATCHALL "= [A-Za-z]+" tvx_card_exports "${tvx_card_def_text}")
string(REPLACE "= " "" tvx_card_exports "${tvx_card_exports}")

set(tvx_win_cards)
foreach(name ${tvx_card_exports})
  set(target emucard_win_no_${name})
  set(folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EPICIO-no-${name})
  set(def ${CMAKE_CURRENT_BINARY_DIR}/EPICIO-no-${name}.def)
  string(REGEX REPLACE "\n[^\n]*= ${name}(@[0-9]+)?\n" "\n" text "${tvx_card_def_text}")
  file(GENERATE OUTPUT ${def} CONTENT "${text}")
  add_library(${target} SHARED ${CMAKE_SOURCE_DIR}/emu/card/card.cpp ${def})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE EMUCARD_WITHOUT_${name})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME EPICIO SUFFIX ".DLL"
    RUNTIME_OUTPUT_DIRECTORY ${folder}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target})
  list(APPEND tvx_win_cards ${target})
endforeach()
