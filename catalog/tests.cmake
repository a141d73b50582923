# Tests of catalog/.
tvx_test(catalog_test
  ${CMAKE_SOURCE_DIR}/catalog/catalog_test.cpp
  ${CMAKE_SOURCE_DIR}/catalog/transcription_test.cpp)
target_compile_definitions(catalog_test PRIVATE
  TVX_CATALOG_TESTDATA="${CMAKE_SOURCE_DIR}/catalog/testdata")
