# One static, position-independent library per source folder. Its public
# headers live in <folder>/include/<name>, its sources in <folder>/src; the
# layering between folders comes from linkage alone.
function(cvrn_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/src/*.cpp ${folder}/src/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name}
    PUBLIC ${folder}/include
    PRIVATE ${folder}/src)
  # The private headers, for the folder's tests and fuzz harnesses only.
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${folder}/src)
  target_link_libraries(${name}_internal INTERFACE ${name})
endfunction()

# One GoogleTest binary per library folder, from tests/<name>/*_test.cpp.
function(cvrn_library_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name}_internal GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    CVRN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
