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
  add_executable(${name}_tests ${sources})
  # Left out, the program is still defined (for the settings the tests
  # make on it) but neither built nor run.
  if(NOT CVRN_BUILD_UNIT_TESTS)
    set_target_properties(${name}_tests PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  target_link_libraries(${name}_tests PRIVATE ${name}_internal GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  cvrn_define_test_data_dir(${sources})
  # Tests assign and move objects to themselves on purpose.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name}_tests PRIVATE -Wno-self-assign-overloaded -Wno-self-move)
  endif()

  if(NOT CVRN_BUILD_UNIT_TESTS)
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

# Whether the file names the test data folder, and the names of the files it
# includes with quotes, as "<0 or 1>;<name>;...".
function(cvrn_test_data_use file result)
  file(STRINGS ${file} lines REGEX "CVRN_TEST_DATA_DIR|#include \"")
  set(uses 0)
  set(included "")
  foreach(line IN LISTS lines)
    if(line MATCHES "CVRN_TEST_DATA_DIR")
      set(uses 1)
    elseif(line MATCHES "#include \"([^\"]+)\"")
      get_filename_component(included_name "${CMAKE_MATCH_1}" NAME)
      list(APPEND included ${included_name})
    endif()
  endforeach()
  set(${result} ${uses} ${included} PARENT_SCOPE)
endfunction()

# The names of the test helpers (headers under tests/) that name the test
# data folder or include one that does, found once per configuration.
function(cvrn_test_data_headers result)
  get_property(known GLOBAL PROPERTY cvrn_test_data_headers SET)
  if(NOT known)
    file(GLOB_RECURSE headers ${PROJECT_SOURCE_DIR}/tests/*.h)
    list(FILTER headers EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/data/")
    set(users "")
    set(others "")
    foreach(header IN LISTS headers)
      cvrn_test_data_use(${header} use)
      list(POP_FRONT use uses)
      get_filename_component(header_name ${header} NAME)
      if(uses)
        list(APPEND users ${header_name})
      else()
        string(MAKE_C_IDENTIFIER ${header_name} key)
        set(includes_${key} ${use})
        list(APPEND others ${header_name})
      endif()
    endforeach()
    # A helper that includes a user is one, until no helper is added.
    set(added TRUE)
    while(added)
      set(added FALSE)
      foreach(header_name IN LISTS others)
        string(MAKE_C_IDENTIFIER ${header_name} key)
        foreach(included IN LISTS includes_${key})
          if(included IN_LIST users)
            list(APPEND users ${header_name})
            list(REMOVE_ITEM others ${header_name})
            set(added TRUE)
            break()
          endif()
        endforeach()
      endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY cvrn_test_data_headers ${users})
  endif()
  get_property(users GLOBAL PROPERTY cvrn_test_data_headers)
  set(${result} ${users} PARENT_SCOPE)
endfunction()

# CVRN_TEST_DATA_DIR, the test data folder, for the test sources that name
# it or include a test helper that does. Its path differs from clone to
# clone: the other sources are compiled without it, so that their objects
# are the same in every clone and ccache (its base folder at the source
# root) finds those of another. They get a name in its place that says what
# to do when one of them comes to use the folder.
function(cvrn_define_test_data_dir)
  cvrn_test_data_headers(helpers)
  foreach(source IN LISTS ARGN)
    cvrn_test_data_use(${source} use)
    list(POP_FRONT use uses)
    foreach(included IN LISTS use)
      if(included IN_LIST helpers)
        set(uses 1)
      endif()
    endforeach()
    if(uses)
      set(value "\"${CMAKE_CURRENT_SOURCE_DIR}/data\"")
    else()
      set(value "CVRN_TEST_DATA_DIR_is_given_to_the_sources_that_use_it_at_configure_time_run_cmake_again")
    endif()
    set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS "CVRN_TEST_DATA_DIR=${value}")
  endforeach()
endfunction()
