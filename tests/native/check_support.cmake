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
# check's script compares what it read, every document in one run (its
# interpreter and modules take longer to start than most comparisons);
# number is left as how many.
function(compare_reads)
  set(count 0)
  set(pairs "")
  foreach(document IN LISTS ARGN)
    math(EXPR count "${count} + 1")
    host(${OUT}/read-${count}.txt read ${document})
    list(APPEND pairs ${document} ${OUT}/read-${count}.txt)
  endforeach()
  if(pairs)
    run(${Python3_EXECUTABLE} ${script} read ${pairs})
  endif()
  set(number ${count} PARENT_SCOPE)
endfunction()

# A step whose loop over the documents is long runs as entries that CTest
# runs side by side (tests/CMakeLists.txt, cvrn_oracle_check): with PART
# documents only that loop, over the share SHARD of SHARDS of the documents,
# with PART checks only the other steps; without PART the step runs whole.
set(documents_part TRUE)
set(checks_part TRUE)
if(PART STREQUAL "documents")
  set(checks_part FALSE)
elseif(PART STREQUAL "checks")
  set(documents_part FALSE)
elseif(DEFINED PART)
  message(FATAL_ERROR "PART is documents or checks, not ${PART}")
endif()

# Keeps of the list of files named its share SHARD (from 0) of SHARDS: the
# files go, the largest first, each to the share that holds the fewest bytes
# so far, so that the shares take about the same time (the two largest
# manuals, thousands of pages, once fell into one share, which took twice
# as long as the others); a share keeps its files in the list's order.
# Without SHARDS the list stays whole.
function(take_share list)
  if(NOT DEFINED SHARDS)
    return()
  endif()
  set(sized "")
  set(index 0)
  foreach(item IN LISTS ${list})
    file(SIZE ${item} size)
    # Sizes of twelve digits sort as numbers.
    string(LENGTH "${size}" digits)
    math(EXPR padding "12 - ${digits}")
    string(REPEAT 0 ${padding} zeros)
    list(APPEND sized "${zeros}${size}/${index}")
    math(EXPR index "${index} + 1")
  endforeach()
  list(SORT sized ORDER DESCENDING)
  math(EXPR last "${SHARDS} - 1")
  foreach(share RANGE ${last})
    set(bytes_${share} 0)
  endforeach()
  set(kept "")
  foreach(entry IN LISTS sized)
    string(REGEX MATCH "^0*([0-9]+)/([0-9]+)$" entry "${entry}")
    set(size ${CMAKE_MATCH_1})
    set(item ${CMAKE_MATCH_2})
    set(lightest 0)
    foreach(share RANGE ${last})
      if(bytes_${share} LESS bytes_${lightest})
        set(lightest ${share})
      endif()
    endforeach()
    math(EXPR bytes_${lightest} "${bytes_${lightest}} + ${size}")
    if(lightest EQUAL SHARD)
      list(APPEND kept ${item})
    endif()
  endforeach()
  list(SORT kept COMPARE NATURAL)
  set(taken "")
  foreach(item IN LISTS kept)
    list(GET ${list} ${item} file)
    list(APPEND taken "${file}")
  endforeach()
  set(${list} "${taken}" PARENT_SCOPE)
endfunction()

# The copying checks (page copy, queued copy, first host) each ask the same
# peers the same of every source document. source_answer(prefix source
# COMMAND…) runs the command once for all of them: its output and exit
# status are kept in the folder ANSWERS, named by the command and the
# source's content, and a lock lets the first check to come compute them
# while the others wait. Sets prefix_STATUS to the exit status and
# prefix_OUTPUT to the file that holds the output.
function(source_answer prefix source)
  file(SHA1 ${source} content)
  string(SHA1 key "${content};${ARGN}")
  set(entry ${ANSWERS}/${key})
  file(LOCK ${entry}.lock GUARD FUNCTION)
  if(NOT EXISTS ${entry}.status)
    execute_process(COMMAND ${ARGN} OUTPUT_FILE ${entry}.output ERROR_QUIET RESULT_VARIABLE status)
    # The status is written last, whole: without it the entry is incomplete.
    file(WRITE ${entry}.partial "${status}")
    file(RENAME ${entry}.partial ${entry}.status)
  endif()
  file(READ ${entry}.status status)
  set(${prefix}_STATUS "${status}" PARENT_SCOPE)
  set(${prefix}_OUTPUT ${entry}.output PARENT_SCOPE)
endfunction()

# batch_failures(list text NAMES name… COMMAND command…): the command
# answers a line for each name, "0 …" when it passes and "1 what" when it
# fails; appends "name: text (what)" to the list named for each failure.
# The step stops when the command fails or answers fewer lines.
function(batch_failures list text)
  cmake_parse_arguments(ARG "" "" "NAMES;COMMAND" ${ARGN})
  if(NOT ARG_NAMES)
    return()
  endif()
  execute_process(COMMAND ${ARG_COMMAND} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  string(REGEX MATCHALL "[^\n]+" answers "${output}")
  list(LENGTH ARG_NAMES expected)
  list(LENGTH answers answered)
  if(NOT result EQUAL 0 OR NOT answered EQUAL expected)
    message(FATAL_ERROR "${ARG_COMMAND} failed (${result}) after ${answered} of ${expected} answers:\n${errors}")
  endif()
  set(found ${${list}})
  foreach(name answer IN ZIP_LISTS ARG_NAMES answers)
    if(answer MATCHES "^1 (.*)")
      list(APPEND found "${name}: ${text} (${CMAKE_MATCH_1})")
    endif()
  endforeach()
  set(${list} "${found}" PARENT_SCOPE)
endfunction()

# The render comparisons of a step's loop over the documents, made after
# it by one run of compare_renders.py, whose interpreter and modules take
# longer to start than pdftoppm takes to render a small document:
# queue_render(source copy extra) adds the pair to the caller's lists
# render_sources and render_pairs, and compare_queued_renders(list text)
# compares them with the sources' renders shared through ANSWERS, as
# batch_failures reports. The copies stay until then.
macro(queue_render source copy extra)
  list(APPEND render_sources "${source}")
  list(APPEND render_pairs "${source}\t${copy}\t${extra}")
endmacro()

function(compare_queued_renders list text)
  list(JOIN render_pairs "\n" lines)
  file(WRITE ${OUT}/render-pairs.txt "${lines}")
  batch_failures(${list} "${text}" NAMES ${render_sources} COMMAND ${PYTHON}
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/compare_renders.py --pairs ${OUT}/render-pairs.txt --cache ${ANSWERS})
  set(${list} "${${list}}" PARENT_SCOPE)
endfunction()

# Writes the file as qpdf writes it in QDF form into OUT, for grep to read,
# and sets variable to the file written, which the caller removes. The
# objects of a manual in QDF form run to tens of megabytes, which a CMake
# string would take seconds to fill, and which qpdf writes to a pipe in
# pieces so small that passing them took qpdf and grep longer than writing
# the file (qpdf's errors and warnings are left to the other checks: what
# it wrote before them is read, as it was from the pipe). The readers look
# at the objects, not into the content streams, which qpdf would otherwise
# parse and write anew: that took half of its time on a manual and changes
# no object.
function(qdf_form path variable)
  set(qdf ${OUT}/qdf.pdf)
  # Left empty, as the pipe was, when qpdf cannot open the file.
  file(WRITE ${qdf} "")
  execute_process(COMMAND ${QPDF} --qdf --normalize-content=n --object-streams=disable ${path} ${qdf}
    OUTPUT_QUIET ERROR_QUIET)
  set(${variable} ${qdf} PARENT_SCOPE)
endfunction()

# Sets variable to whether the two files hold the same bytes.
function(same_content first second variable)
  file(SHA1 ${first} first_digest)
  file(SHA1 ${second} second_digest)
  if(first_digest STREQUAL second_digest)
    set(${variable} TRUE PARENT_SCOPE)
  else()
    set(${variable} FALSE PARENT_SCOPE)
  endif()
endfunction()
