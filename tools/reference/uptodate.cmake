# Writes the reference afresh and compares it byte for byte with the
# committed copy in docs/.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tarvex-reference failed (${status})")
endif()
foreach(name reference.md reference.html)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                  ${SOURCE}/docs/${name} ${OUT}/${name} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "docs/${name} is out of date: the module's tables say otherwise "
            "(fresh copy: ${OUT}/${name}). Regenerate it with "
            "`cmake --build <build folder> --target reference` and commit docs/.")
  endif()
endforeach()
