# Compares the functions that the headers of HEADER_DIR declare (every
# "Qlx...(" prototype) with the names of EXPORT_LIST, and checks that
# calvorin_gantrel_c.h includes every family header, so that a host sees
# each declared function.
file(GLOB family_headers RELATIVE ${HEADER_DIR} ${HEADER_DIR}/calvorin_gantrel_c_*.h)
file(READ ${HEADER_DIR}/calvorin_gantrel_c.h main_header)
set(declared "")
foreach(family IN LISTS family_headers)
  string(FIND "${main_header}" "#include \"${family}\"" included)
  if(included EQUAL -1)
    message(FATAL_ERROR "calvorin_gantrel_c.h does not include ${family}")
  endif()
  file(READ ${HEADER_DIR}/${family} header)
  string(REGEX MATCHALL "[ *](Qlx[A-Za-z0-9_]*)\\(" prototypes "${header}")
  foreach(prototype IN LISTS prototypes)
    string(REGEX REPLACE "^[ *](Qlx[A-Za-z0-9_]*)\\($" "\\1" name "${prototype}")
    list(APPEND declared ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)

file(STRINGS ${EXPORT_LIST} exported REGEX "^Qlx[A-Za-z0-9_]*$")
include(${CMAKE_CURRENT_LIST_DIR}/compare_lists.cmake)
cvrn_require_same_names("headers and export list differ"
  exported "exported but not declared" declared "declared but not exported")
list(LENGTH declared count)
list(LENGTH family_headers families)
message(STATUS "${count} declared functions in ${families} family headers match the export list")
