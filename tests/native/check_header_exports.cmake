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
list(SORT declared)
list(SORT exported)
if(NOT declared STREQUAL exported)
  set(undeclared ${exported})
  set(unexported ${declared})
  list(REMOVE_ITEM undeclared ${declared})
  list(REMOVE_ITEM unexported ${exported})
  message(FATAL_ERROR "header and export list differ; "
    "exported but not declared: [${undeclared}] declared but not exported: [${unexported}]")
endif()
list(LENGTH declared count)
message(STATUS "${count} declared functions match the export list")
