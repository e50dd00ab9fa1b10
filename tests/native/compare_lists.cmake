# Fails with `what` and the names each side lacks unless the lists named by
# `found` and `listed` hold the same names; `found_label` and `listed_label`
# describe the names only one side has.
function(cvrn_require_same_names what found found_label listed listed_label)
  set(a ${${found}})
  set(b ${${listed}})
  list(SORT a)
  list(SORT b)
  if(NOT a STREQUAL b)
    set(only_found ${a})
    set(only_listed ${b})
    list(REMOVE_ITEM only_found ${b})
    list(REMOVE_ITEM only_listed ${a})
    message(FATAL_ERROR "${what}; ${found_label}: [${only_found}] ${listed_label}: [${only_listed}]")
  endif()
endfunction()
