# Compares the dynamic symbols that LIBRARY defines with EXPORT_LIST.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" nm_lines "${nm_output}")
set(actual "")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^([^ ]+) ([A-Za-z]) ")
    # Version nodes (type A) are not symbols of the interface.
    if(NOT CMAKE_MATCH_2 STREQUAL "A")
      list(APPEND actual ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()

file(STRINGS ${EXPORT_LIST} expected REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
foreach(name IN LISTS expected)
  if(NOT name MATCHES "^(Qlx|Java_com_calvorin_gantrel_)")
    message(FATAL_ERROR "export list names ${name}, which is not an interface symbol")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/compare_lists.cmake)
cvrn_require_same_names("exported symbols differ from the export list"
  actual "unexpected" expected "missing")
list(LENGTH actual count)
message(STATUS "${count} exported symbols match the export list")
