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

# The headers nearly every test source includes, GoogleTest's and the
# standard library's, parsed once for all the GoogleTest programs of a clang
# build into a precompiled header that each of their sources loads first:
# parsing them took about a quarter of compiling a test source. The header
# holds system headers alone (it would record the absolute paths of the
# project's own) and is made from standard input in the root folder, so
# that its bytes are the same in every clone and build folder, and ccache,
# which hashes it into the key of each source that loads it, finds the
# objects of another clone. ccache's depend mode takes the included files
# from the compiler's dependency file, since its preprocessor run cannot
# expand a header made from standard input; the sloppiness is what ccache
# asks of a source that loads a precompiled header. Clang refuses a
# precompiled header made with other language options than the source's,
# so the header is made with the test sources' own options.
set(cvrn_test_prefix_headers gtest/gtest.h algorithm array chrono cmath cstdint cstdio cstdlib cstring filesystem fstream
  functional iterator limits map memory optional regex set sstream string string_view tuple utility vector)

# The precompiled header, made once per build folder by target
# cvrn_test_prefix (its property prefix names the file); nothing with
# compilers other than clang.
function(cvrn_test_prefix_header)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR TARGET cvrn_test_prefix)
    return()
  endif()
  set(header ${CMAKE_BINARY_DIR}/cvrn_test_prefix.h)
  set(prefix ${CMAKE_BINARY_DIR}/cvrn_test_prefix.pch)
  list(TRANSFORM cvrn_test_prefix_headers REPLACE "(.+)" "#include <\\1>\n" OUTPUT_VARIABLE includes)
  list(JOIN includes "" includes)
  file(CONFIGURE OUTPUT ${header} CONTENT "${includes}")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(options UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  list(APPEND options ${CMAKE_CXX_COMPILE_OPTIONS_PIE} ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY}${CMAKE_CXX_VISIBILITY_PRESET}
    ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY_INLINES_HIDDEN} ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION}
    ${CVRN_TEST_COMPILE_OPTIONS} -Wall -Wextra -Wno-unused-parameter)
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    list(APPEND options ${CMAKE_CXX_COMPILE_OPTIONS_WARNING_AS_ERROR})
  endif()
  # GoogleTest's package tells its users how it was configured.
  get_target_property(gtest_options GTest::gtest INTERFACE_COMPILE_OPTIONS)
  if(gtest_options)
    list(APPEND options ${gtest_options})
  endif()
  get_target_property(definitions GTest::gtest INTERFACE_COMPILE_DEFINITIONS)
  if(definitions)
    list(TRANSFORM definitions PREPEND -D)
    list(APPEND options ${definitions})
  endif()
  # Written aside and renamed, so that a failed run leaves no header behind.
  add_custom_command(OUTPUT ${prefix}
    COMMAND sh -c "\"$@\" < \"${header}\" > \"${prefix}.part\" && mv \"${prefix}.part\" \"${prefix}\""
      sh ${CMAKE_CXX_COMPILER} ${options} -working-directory / -Xclang -fno-pch-timestamp -fpch-instantiate-templates
      -MD -MF ${prefix}.d -MT ${prefix} -x c++-header - -o -
    DEPENDS ${header}
    DEPFILE ${prefix}.d
    COMMENT "Precompiling the headers of the test sources"
    VERBATIM)
  add_custom_target(cvrn_test_prefix DEPENDS ${prefix})
  set_target_properties(cvrn_test_prefix PROPERTIES prefix ${prefix})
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
  # A source given compile options of its own afterwards compiles without the
  # precompiled header, whose options are those of the program.
  cvrn_test_prefix_header()
  if(TARGET cvrn_test_prefix)
    get_property(prefix TARGET cvrn_test_prefix PROPERTY prefix)
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-include-pch;${prefix}" OBJECT_DEPENDS ${prefix})
    add_dependencies(${name}_tests cvrn_test_prefix)
    if(CCACHE_PROGRAM)
      set_target_properties(${name}_tests PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_DEPEND=1;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
    endif()
  endif()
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
