# The release version, written once in the VERSION file: the tools print
# it (--version) and every Windows binary carries it in its version
# resource.
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION TVX_VERSION LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)
if(NOT TVX_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION must read MAJOR.MINOR.PATCH, not '${TVX_VERSION}'")
endif()
set(TVX_VERSION_COMMA "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")

# tvx_stamp(target description): the version for a program's --version,
# and on Windows a version resource and a link without a time stamp, so
# that the same sources give the same bytes.
function(tvx_stamp target description)
  target_compile_definitions(${target} PRIVATE TVX_VERSION="${TVX_VERSION}")
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(TVX_RC_FILETYPE "0x2L")   # VFT_DLL
    get_target_property(suffix ${target} SUFFIX)
  else()
    set(TVX_RC_FILETYPE "0x1L")   # VFT_APP
    set(suffix ".exe")
  endif()
  set(TVX_RC_DESCRIPTION "${description}")
  set(TVX_RC_FILENAME "${name}${suffix}")
  set(TVX_RC_NAME "${name}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
endfunction()
