# Compares the functions that HEADER declares (every "Qlx...(" prototype) with
# the names of EXPORT_LIST.
file(READ ${HEADER} header)
string(REGEX MATCHALL "[ *](Qlx[A-Za-z0-9_]*)\\(" prototypes "${header}")
set(declared "")
foreach(prototype IN LISTS prototypes)
  string(REGEX REPLACE "^[ *](Qlx[A-Za-z0-9_]*)\\($" "\\1" name "${prototype}")
  list(APPEND declared ${name})
endforeach()
list(REMOVE_DUPLICATES declared)

file(STRINGS ${EXPORT_LIST} exported REGEX "^Qlx[A-Za-z0-9_]*$")
include(${CMAKE_CURRENT_LIST_DIR}/compare_lists.cmake)
cvrn_require_same_names("header and export list differ"
  exported "exported but not declared" declared "declared but not exported")
list(LENGTH declared count)
message(STATUS "${count} declared functions match the export list")
