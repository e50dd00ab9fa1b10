# Runs PROGRAM's checks and width measures with the DejaVu Sans file FONT into
# OUT, then reads the page it made with poppler, qpdf and mutool and compares
# its measures with fontTools (Debian's python3 runs check_text.py beside it):
# both fonts embedded as subsets, the lines and word positions shown, a clean
# file, renders that agree, widths and metrics the font files' tables give.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(mode checks widths)
  execute_process(COMMAND ${PROGRAM} ${mode} ${FONT} ${OUT} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${mode} failed: ${result}")
  endif()
endforeach()
find_program(QPDF qpdf REQUIRED)
find_program(PDFFONTS pdffonts REQUIRED)
# The Debian interpreter, which has fontTools, numpy and PIL.
find_program(PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(pdf ${OUT}/text.pdf)
set(checker ${CMAKE_CURRENT_LIST_DIR}/check_text.py)

# Fails unless the command succeeds and its output matches every expression.
function(expect_output name)
  cmake_parse_arguments(ARG "" "" "COMMAND;MATCHES" ${ARGN})
  execute_process(COMMAND ${ARG_COMMAND} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  message(STATUS "${name}:\n${output}")
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${name}: ${ARG_COMMAND} failed (${result})")
    return()
  endif()
  foreach(expression ${ARG_MATCHES})
    if(NOT output MATCHES "${expression}")
      message(SEND_ERROR "${name}: no \"${expression}\"")
    endif()
  endforeach()
endfunction()

expect_output(qpdf COMMAND ${QPDF} --check ${pdf} MATCHES "No syntax or stream encoding errors")
expect_output(pdffonts COMMAND ${PDFFONTS} ${pdf}
  MATCHES "[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]\\+DejaVuSans-Identity-H +CID TrueType +Identity-H +yes +yes +yes"
          "[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]\\+LiberationSerif-Identity-H +CID TrueType +Identity-H +yes +yes +yes")

foreach(check "operators;${pdf}" "lines;${pdf};${OUT}/lines.txt" "words;${pdf};${OUT}/words.txt" "renders;${pdf}" "widths;${FONT};${OUT}/widths.txt"
              "metrics;${OUT}/metrics.txt;${FONT};${SERIF}")
  expect_output(${check} COMMAND ${PYTHON} ${checker} ${check})
endforeach()
