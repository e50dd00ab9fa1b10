# Helpers of the C hosts' check steps, included by each step that runs its
# host and the peers. The run helpers and host stop the step at the first
# command that fails; expect reports a failure and lets the step go on.
# host and compare_reads use the step's PROGRAM, OUT, script and
# Python3_EXECUTABLE.

# Runs a command, quiet unless it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}\n${output}${errors}")
  endif()
endfunction()

# Runs a command and shows what it printed once it succeeds.
function(run_shown)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}\n${output}${errors}")
  endif()
  message(STATUS "${output}")
endfunction()

# Runs a command and shows all it printed, whether it succeeds or not.
function(run_echoed)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message(STATUS "${output}${errors}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}")
  endif()
endfunction()

# Runs a command with its output in a file of its own, for a peer to read.
function(run_into file)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE ${file} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}\n${errors}")
  endif()
endfunction()

# expect(name COMMAND … [MATCHES regex] [OUTPUT variable]): the command
# succeeds and its output matches; the output is shown, and kept in the
# variable if one is named.
function(expect name)
  cmake_parse_arguments(ARG "" "MATCHES;OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${ARG_COMMAND} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  message(STATUS "${name}: ${output}")
  if(NOT result EQUAL 0 OR NOT output MATCHES "${ARG_MATCHES}")
    message(SEND_ERROR "${name}: ${ARG_COMMAND} gave ${result}:\n${output}${errors}")
  endif()
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} "${output}" PARENT_SCOPE)
  endif()
endfunction()

# Runs the host, PROGRAM, with its output into file.
function(host file)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_FILE ${file} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} failed: ${result}")
  endif()
endfunction()

# Appends to the list named the files among the rest in which a line
# matches the expression.
function(append_files_holding list expression)
  set(found ${${list}})
  foreach(path IN LISTS ARGN)
    file(STRINGS ${path} match REGEX "${expression}" LIMIT_COUNT 1)
    if(match)
      list(APPEND found ${path})
    endif()
  endforeach()
  set(${list} "${found}" PARENT_SCOPE)
endfunction()

# The host reads each of the documents into read-N.txt in OUT, and the
# check's script compares what it read; number is left as how many.
function(compare_reads)
  set(count 0)
  foreach(document IN LISTS ARGN)
    math(EXPR count "${count} + 1")
    host(${OUT}/read-${count}.txt read ${document})
    run(${Python3_EXECUTABLE} ${script} read ${document} ${OUT}/read-${count}.txt)
  endforeach()
  set(number ${count} PARENT_SCOPE)
endfunction()
