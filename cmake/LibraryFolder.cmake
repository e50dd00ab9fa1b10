# One static, position-independent library per source folder. Its public
# headers live in <folder>/include/<name>, its sources in <folder>/src; the
# layering between folders comes from linkage alone.
function(cvrn_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/src/*.cpp ${folder}/src/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name}
    PUBLIC ${folder}/include
    PRIVATE ${folder}/src)
  cvrn_use_prefix_header(${name} library)
  # The private headers, for the folder's tests and fuzz harnesses only.
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${folder}/src)
  target_link_libraries(${name}_internal INTERFACE ${name})
endfunction()

# A build that runs only the tests whose names match a pattern (the tsan
# preset) compiles only the test sources that hold such a name: those whose
# TEST, TEST_F or TYPED_TEST lines (suite and test, however they wrap) match
# CVRN_TEST_SOURCES_NAMING, a pattern of the words the test names are picked
# by. A value-parameterized test is named by its instantiation and its
# parameters, written anywhere, so a source with one (or with a TEST_P whose
# instantiation is elsewhere) is kept when any of its text matches. Every
# test that can match is built; an empty pattern keeps every source.
function(cvrn_keep_sources_naming list_name)
  if(NOT CVRN_TEST_SOURCES_NAMING)
    return()
  endif()
  set(kept "")
  # A source edited to hold such a test joins the build at once.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${${list_name}})
  foreach(source IN LISTS ${list_name})
    file(READ ${source} naming)
    if(NOT naming MATCHES "_P\\(")
      string(REGEX MATCHALL "(TEST|TEST_F|TYPED_TEST)\\([^)]*\\)" naming "${naming}")
    endif()
    if(naming MATCHES "${CVRN_TEST_SOURCES_NAMING}")
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${list_name} ${kept} PARENT_SCOPE)
endfunction()

# The headers nearly every source includes, the standard library's (and
# GoogleTest's for the tests), parsed once per build folder into a
# precompiled header that each source loads first: parsing them took about
# a quarter of compiling a test source and a fifth of a library source. The
# header holds system headers alone (it would record the absolute paths of
# the project's own). ccache hashes the precompiled header into the key of
# each source that loads it, so its bytes must be the same in every clone
# and build folder for ccache to find the objects of another clone: clang
# makes it from standard input in the root folder, which gives the same
# bytes every time; g++ writes different bytes at each run, so its header is
# made through ccache too, and another clone gets the bytes of the first.
# ccache's depend mode takes the included files from the compiler's
# dependency file, since its preprocessor run cannot expand a header made
# from standard input; the sloppiness is what ccache asks of a source that
# loads a precompiled header. The compilers refuse a precompiled header made
# with other language options than the source's (g++ quietly reads the
# headers instead, and -Winvalid-pch says so), so there is one per set of
# options: test for the GoogleTest programs (with their own options),
# library for the position-independent code of the libraries, program for
# that of the other executables.
set(cvrn_test_prefix_headers gtest/gtest.h algorithm array chrono cmath cstdint cstdio cstdlib cstring filesystem fstream
  functional iterator limits map memory optional regex set sstream string string_view tuple utility vector)
set(cvrn_library_prefix_headers algorithm array atomic climits cmath cstddef cstdint cstdio cstdlib cstring functional
  initializer_list iterator limits map memory mutex new optional set string string_view type_traits unordered_map
  unordered_set utility vector)
set(cvrn_program_prefix_headers ${cvrn_library_prefix_headers})

# The launcher of the sources that load a precompiled header.
if(CCACHE_PROGRAM)
  set(cvrn_prefix_launcher ${CMAKE_COMMAND} -E env CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros
    ${CCACHE_PROGRAM})
endif()

# The precompiled header of a kind (test, library or program), made once per
# build folder by target cvrn_<kind>_prefix (its property prefix names the
# file, options the compile options that load it); nothing with compilers
# other than clang and g++, nor for the tests under g++, which takes a
# precompiled header only before any other code, and the test sources
# include the header of the test data folder first.
function(cvrn_prefix_header kind)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU" OR TARGET cvrn_${kind}_prefix)
    return()
  elseif(kind STREQUAL "test" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(header ${CMAKE_BINARY_DIR}/cvrn_${kind}_prefix.h)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(prefix ${header}.gch)
  else()
    set(prefix ${CMAKE_BINARY_DIR}/cvrn_${kind}_prefix.pch)
  endif()
  list(TRANSFORM cvrn_${kind}_prefix_headers REPLACE "(.+)" "#include <\\1>\n" OUTPUT_VARIABLE includes)
  list(JOIN includes "" includes)
  file(CONFIGURE OUTPUT ${header} CONTENT "${includes}")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(options UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  if(kind STREQUAL "library")
    list(APPEND options ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  else()
    list(APPEND options ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  list(APPEND options ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY}${CMAKE_CXX_VISIBILITY_PRESET}
    ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY_INLINES_HIDDEN} ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION})
  if(kind STREQUAL "test")
    list(APPEND options ${CVRN_TEST_COMPILE_OPTIONS})
  endif()
  list(APPEND options -Wall -Wextra -Wno-unused-parameter)
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    list(APPEND options ${CMAKE_CXX_COMPILE_OPTIONS_WARNING_AS_ERROR})
  endif()
  if(kind STREQUAL "test")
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
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ finds <header>.gch beside the header a source includes.
    set(command ${cvrn_prefix_launcher} ${CMAKE_CXX_COMPILER} ${options} -MD -MF ${prefix}.d -MT ${prefix}
      -x c++-header ${header} -o ${prefix})
    set(loading -include ${header} -Winvalid-pch)
  else()
    # Written aside and renamed, so that a failed run leaves no header behind.
    set(command sh -c "\"$@\" < \"${header}\" > \"${prefix}.part\" && mv \"${prefix}.part\" \"${prefix}\""
      sh ${CMAKE_CXX_COMPILER} ${options} -working-directory / -Xclang -fno-pch-timestamp -fpch-instantiate-templates
      -MD -MF ${prefix}.d -MT ${prefix} -x c++-header - -o -)
    set(loading -include-pch ${prefix})
  endif()
  add_custom_command(OUTPUT ${prefix}
    COMMAND ${command}
    DEPENDS ${header}
    DEPFILE ${prefix}.d
    COMMENT "Precompiling the system headers of the ${kind} sources"
    VERBATIM)
  add_custom_target(cvrn_${kind}_prefix DEPENDS ${prefix})
  set_target_properties(cvrn_${kind}_prefix PROPERTIES prefix ${prefix} options "${loading}")
endfunction()

# Makes the C++ sources of target that are given (all of them by default)
# load the precompiled header of a kind first. A source given compile
# options of its own afterwards compiles without it, since the header's
# options are those of the target.
# cvrn_use_prefix_header(target kind [sources...])
function(cvrn_use_prefix_header target kind)
  cvrn_prefix_header(${kind})
  if(NOT TARGET cvrn_${kind}_prefix)
    return()
  endif()
  set(sources ${ARGN})
  if(NOT sources)
    get_target_property(sources ${target} SOURCES)
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  get_property(prefix TARGET cvrn_${kind}_prefix PROPERTY prefix)
  get_property(loading TARGET cvrn_${kind}_prefix PROPERTY options)
  set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "${loading}" OBJECT_DEPENDS ${prefix})
  add_dependencies(${target} cvrn_${kind}_prefix)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${cvrn_prefix_launcher}")
  endif()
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
  cvrn_use_prefix_header(${name}_tests test ${sources})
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
