# Sources of the module in catalog/.
foreach(f catalog tokens events buttons groups vmcp)
  target_sources(tarvex_core PRIVATE ${CMAKE_SOURCE_DIR}/catalog/${f}.cpp)
endforeach()
