# Runs PROGRAM's checks over DATA, writing the documents they create into OUT,
# then reads those documents with qpdf, pdfinfo and mutool: the encryption
# each conformance asks for, and three pages of the sizes they were made with.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PROGRAM} checks ${DATA} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} checks failed: ${result}")
endif()
find_program(QPDF qpdf REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
find_program(MUTOOL mutool REQUIRED)

# Fails unless the output of the command matches every regular expression.
function(expect_output name)
  cmake_parse_arguments(ARG "" "" "COMMAND;MATCHES" ${ARGN})
  execute_process(COMMAND ${ARG_COMMAND} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${name}: ${ARG_COMMAND} failed (${result}):\n${output}")
    return()
  endif()
  foreach(expression ${ARG_MATCHES})
    if(NOT output MATCHES "${expression}")
      message(SEND_ERROR "${name}: no \"${expression}\" in:\n${output}")
    endif()
  endforeach()
endfunction()

# Revision 3 is 128-bit RC4, which qpdf names no method for.
foreach(case "encrypted.pdf;R = 6;AESv3" "encrypted-1.6.pdf;R = 4;AESv2" "encrypted-1.4.pdf;R = 3\n")
  list(GET case 0 name)
  list(SUBLIST case 1 -1 expressions)
  expect_output(${name} COMMAND ${QPDF} --show-encryption --password=user ${OUT}/${name} MATCHES ${expressions})
  expect_output(${name} COMMAND ${QPDF} --check --password=owner ${OUT}/${name}
    MATCHES "No syntax or stream encoding errors")
endforeach()
# 128-bit RC4 needs PDF 1.4 whatever earlier version was asked for.
expect_output(encrypted-1.2.pdf COMMAND ${QPDF} --check --password=user ${OUT}/encrypted-1.2.pdf
  MATCHES "PDF Version: 1.4\n" "R = 3")

expect_output(pages.pdf COMMAND ${QPDF} --check ${OUT}/pages.pdf
  MATCHES "No syntax or stream encoding errors" "File is not encrypted")
expect_output(pages.pdf COMMAND ${PDFINFO} -f 1 -l 3 ${OUT}/pages.pdf
  MATCHES "Pages: +3\n" "Page +1 size: +595 x 842 pts" "Page +2 size: +612 x 792 pts"
          "Page +3 size: +200 x 300 pts")
expect_output(pages.pdf COMMAND ${MUTOOL} info ${OUT}/pages.pdf
  MATCHES "Pages: 3\n" "1\t\\([0-9]+ 0 R\\):\t\\[ 0 0 595 842 \\]" "2\t\\([0-9]+ 0 R\\):\t\\[ 0 0 612 792 \\]"
          "3\t\\([0-9]+ 0 R\\):\t\\[ 0 0 200 300 \\]")
