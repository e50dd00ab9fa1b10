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

# A build that runs only the tests whose names match a pattern (the tsan
# preset) compiles only the test sources that hold such a name: those whose
# text matches CVRN_TEST_SOURCES_NAMING, a pattern of the words the test
# names are picked by. A test's name is written in its source, so every test
# that can match is built; an empty pattern keeps every source.
function(cvrn_keep_sources_naming list_name)
  if(NOT CVRN_TEST_SOURCES_NAMING)
    return()
  endif()
  set(kept "")
  # A source edited to hold such a test joins the build at once.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${${list_name}})
  foreach(source IN LISTS ${list_name})
    file(STRINGS ${source} naming REGEX "${CVRN_TEST_SOURCES_NAMING}" LIMIT_COUNT 1)
    if(naming)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${list_name} ${kept} PARENT_SCOPE)
endfunction()

# One GoogleTest binary per library folder, from tests/<folder>/*_test.cpp
# (the folder defaults to the library's name) and the sub-folders that mirror
# the library's own; test helpers in tests/<folder> are found from any of
# them. CTest runs it as
# CVRN_TEST_SHARDS processes (WEIGHT times as many for a binary that holds
# several times the tests of the others, so that no shard holds up the
# run), each taking its share of the tests through GoogleTest's sharding
# variables; with CVRN_TEST_DISCOVERY every test is registered on its own
# instead (ctest -N lists them, ctest -R picks them). With
# CVRN_BUILD_UNIT_TESTS off the program is neither built nor registered.
# cvrn_library_tests(name [folder] [WEIGHT n])
function(cvrn_library_tests name)
  cmake_parse_arguments(ARG "" "WEIGHT" "" ${ARGN})
  set(folder ${name})
  if(ARG_UNPARSED_ARGUMENTS)
    list(GET ARG_UNPARSED_ARGUMENTS 0 folder)
  endif()
  set(shards ${CVRN_TEST_SHARDS})
  if(ARG_WEIGHT)
    math(EXPR shards "${CVRN_TEST_SHARDS} * ${ARG_WEIGHT}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  set(built ${CVRN_BUILD_UNIT_TESTS})
  set(named ${sources})
  cvrn_keep_sources_naming(named)
  if(named)
    set(sources ${named})
  else()
    set(built OFF)
  endif()
  add_executable(${name}_tests ${sources})
  # Left out, or holding no test of the names a build runs, the program is
  # still defined (for the settings the tests make on it) but neither built
  # nor run.
  if(NOT built)
    set_target_properties(${name}_tests PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  target_link_libraries(${name}_tests PRIVATE ${name}_internal cvrn_test_data GTest::gtest GTest::gmock
    GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_compile_options(${name}_tests PRIVATE ${CVRN_TEST_COMPILE_OPTIONS})
  # Tests assign and move objects to themselves on purpose.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name}_tests PRIVATE -Wno-self-assign-overloaded -Wno-self-move)
  endif()

  if(NOT built)
    return()
  elseif(CVRN_TEST_DISCOVERY)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}.shard${index} COMMAND ${name}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.shard${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      LABELS gtest)
  endforeach()
endfunction()
