# Has PROGRAM copy every PDF file of DATA and of the LaTeX manuals
# (texlive-latex-base-doc) that qpdf gives pages for into OUT, whole, and
# compares each copy with its source: qpdf --check finds no more errors in
# the copy than in the source, pdfinfo's page count and boxes and
# pdftotext's text of every page are the same (a source with widgets aside:
# the copy's options remove them), and pdftoppm's renders of the pages
# without their annotations match. With SHARDS, only the share SHARD of
# the files. The peers' answers for the sources are shared through ANSWERS
# with the other copying checks.
find_program(QPDF qpdf REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
find_program(PDFTOTEXT pdftotext REQUIRED)
find_program(GREP grep REQUIRED)
find_program(PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
# Fuzz findings are no documents.
list(FILTER files EXCLUDE REGEX "/fuzz/")
take_share(files)
file(MAKE_DIRECTORY ${OUT} ${ANSWERS})

# The boxes and rotation of every page, and the page count. A rotation that
# is no quarter turn is none: a copy writes it as 0.
function(describe path variable)
  execute_process(COMMAND ${PDFINFO} -box -f 1 -l 100000 ${path} OUTPUT_VARIABLE info ERROR_QUIET)
  string(REGEX MATCHALL "(Pages: +[0-9]+|Page +[0-9]+ (MediaBox|CropBox|BleedBox|TrimBox|ArtBox|rot)[^\n]*)" lines "${info}")
  set(described "")
  foreach(line ${lines})
    if(line MATCHES "^(Page +[0-9]+ rot: +)(-?[0-9]+)$")
      math(EXPR turn "${CMAKE_MATCH_2} % 90")
      if(NOT turn EQUAL 0)
        set(line "${CMAKE_MATCH_1}0")
      endif()
    endif()
    list(APPEND described "${line}")
  endforeach()
  set(${variable} "${described}" PARENT_SCOPE)
endfunction()

# Whether the file has widgets, whose text the copy drops with them. The
# objects of a manual in QDF form run to tens of megabytes: grep reads them
# from the pipe, which a CMake string would take seconds to fill.
function(has_widgets path variable)
  execute_process(COMMAND ${QPDF} --qdf --object-streams=disable ${path} -
    COMMAND ${GREP} -q -F "/Subtype /Widget" OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)
  if(result EQUAL 0)
    set(${variable} TRUE PARENT_SCOPE)
  else()
    set(${variable} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
set(copied 0)
set(texts 0)
set(rendered 0)
foreach(path ${files})
  source_answer(npages ${path} ${QPDF} --show-npages ${path})
  file(READ ${npages_OUTPUT} pages)
  string(STRIP "${pages}" pages)
  if(NOT (npages_STATUS EQUAL 0 OR npages_STATUS EQUAL 3) OR NOT pages MATCHES "^[1-9][0-9]*$")
    continue()
  endif()
  math(EXPR copied "${copied} + 1")
  set(copy ${OUT}/${copied}.pdf)
  execute_process(COMMAND ${PROGRAM} ${path} ${copy} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failures "${path}: copy failed (${result})")
    continue()
  endif()
  source_answer(before ${path} ${QPDF} --check ${path})
  execute_process(COMMAND ${QPDF} --check ${copy} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE after)
  # 0 no error, 3 warnings only, 2 errors.
  if(after EQUAL 2 AND NOT before_STATUS EQUAL 2)
    list(APPEND failures "${path}: qpdf finds errors in the copy")
  endif()
  describe(${path} expected)
  describe(${copy} actual)
  if(NOT expected STREQUAL actual)
    list(APPEND failures "${path}: pages or boxes differ")
  endif()
  has_widgets(${path} widgets)
  if(NOT widgets)
    source_answer(expected ${path} ${PDFTOTEXT} -q ${path} -)
    execute_process(COMMAND ${PDFTOTEXT} -q ${copy} - OUTPUT_FILE ${copy}.txt ERROR_QUIET)
    same_content(${expected_OUTPUT} ${copy}.txt same)
    if(NOT same)
      list(APPEND failures "${path}: text differs")
    endif()
    math(EXPR texts "${texts} + 1")
  endif()
  queue_render(${path} ${copy} 0)
  math(EXPR rendered "${rendered} + 1")
endforeach()
compare_queued_renders(failures "renders differ")
if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${copied} files copied, ${texts} compared in text, ${rendered} in renders")
