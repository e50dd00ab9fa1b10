# Runs the first host (PROGRAM) on every PDF of DATA and the LaTeX manuals
# into OUT, with the JPEG of DATA/dct and an RGBA PNG made by
# make_rgba_png.py, and checks each output: qpdf --check finds no error the
# input does not have, pdfinfo counts one page more, pdftoppm renders the
# copied pages as it renders the input's and the new page as the same page
# made by mutool create, the new page's text comes back from pdftotext, and
# its font is an embedded subset. Inputs that need a password are skipped
# (the host answers 77). With SHARDS, only the share SHARD of the documents.
# The peers' answers for the sources are shared through ANSWERS with the
# other copying checks.
include(${SCRIPTS}/check_support.cmake)
include(${SCRIPTS}/document_files.cmake)
# Its only page is a string, which no copy takes (the copy answers null
# with code 4).
list(REMOVE_ITEM files ${DATA}/fuzz/pdfcopy/page-without-dictionary.pdf)
take_share(files)
find_program(QPDF qpdf REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
find_program(PDFTOTEXT pdftotext REQUIRED)
find_program(PDFFONTS pdffonts REQUIRED)
find_program(PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
file(MAKE_DIRECTORY ${OUT} ${ANSWERS})
set(jpeg ${DATA}/dct/gradient.jpg)
set(png ${OUT}/rgba.png)
execute_process(COMMAND ${PYTHON} ${SCRIPTS}/make_rgba_png.py ${png} COMMAND_ERROR_IS_FATAL ANY)

# The page count pdfinfo gives for pdf, or -1.
function(page_count pdf result)
  execute_process(COMMAND ${PDFINFO} ${pdf} OUTPUT_VARIABLE info ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND info MATCHES "Pages: +([0-9]+)")
    set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${result} -1 PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
set(skipped 0)
set(index 0)
foreach(input IN LISTS files)
  math(EXPR index "${index} + 1")
  set(output ${OUT}/${index}.pdf)
  execute_process(COMMAND ${PROGRAM} ${input} ${output} ${jpeg} ${png} RESULT_VARIABLE status
    ERROR_VARIABLE messages)
  if(status EQUAL 77)
    math(EXPR skipped "${skipped} + 1")
    continue()
  elseif(NOT status EQUAL 0)
    list(APPEND failures "${input}: the host failed (${status}) ${messages}")
    continue()
  endif()
  # qpdf answers 2 for errors, 3 for warnings only.
  source_answer(before ${input} ${QPDF} --check ${input})
  execute_process(COMMAND ${QPDF} --check ${output} RESULT_VARIABLE after OUTPUT_QUIET ERROR_QUIET)
  if(after EQUAL 2 AND NOT before_STATUS EQUAL 2)
    list(APPEND failures "${input}: qpdf --check finds errors in ${output}")
  endif()
  page_count(${input} pages)
  page_count(${output} written)
  math(EXPR expected "${pages} + 1")
  if(pages GREATER -1 AND NOT written EQUAL expected)
    list(APPEND failures "${input}: ${written} pages written for ${pages}")
    continue()
  endif()
  queue_render(${input} ${output} 1)
  list(APPEND new_page_inputs ${input})
  list(APPEND new_page_outputs ${output})
  execute_process(COMMAND ${PDFTOTEXT} -f ${written} -l ${written} ${output} - OUTPUT_VARIABLE text ERROR_QUIET)
  foreach(line "The first host of the C interface" "copied every page before this one"
      "and added a JPEG and a PNG image.")
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      list(APPEND failures "${input}: the new page lacks \"${line}\"")
    endif()
  endforeach()
  execute_process(COMMAND ${PDFFONTS} -f ${written} -l ${written} ${output} OUTPUT_VARIABLE fonts ERROR_QUIET)
  if(NOT fonts MATCHES "[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]\\+DejaVuSans[^\n]* yes +yes ")
    list(APPEND failures "${input}: the new page's font is no embedded subset:\n${fonts}")
  endif()
endforeach()
compare_queued_renders(failures "the copied pages render otherwise")
# The new pages, compared by one run with mutool's page rendered once.
list(JOIN new_page_outputs "\n" listed)
file(WRITE ${OUT}/new-pages.txt "${listed}")
batch_failures(failures "the new page renders otherwise than mutool's" NAMES ${new_page_inputs}
  COMMAND ${PYTHON} ${SCRIPTS}/compare_new_page.py ${OUT}/new-pages.txt ${jpeg} ${png})
list(LENGTH files count)
list(LENGTH failures failed)
message(STATUS "${count} documents, ${skipped} skipped for their password, ${failed} failures")
if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
