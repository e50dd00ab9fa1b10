# c_api_extract_text over every PDF of DATA and the LaTeX manuals, compared
# with pdftotext -raw (the text, page by page) and mutool draw -F stext (the
# glyph origins), the files read JOBS at a time; the glyphs of the producers'
# files joined into words against pdftotext -bbox-layout's words; then first
# pages with a glyph removed from each fragment, copied onto a new page that
# mutool reads back (check_extract_text.py). PROGRAM, SCRIPTS, DATA, OUT,
# JOBS.
find_program(PDFTOTEXT pdftotext REQUIRED)
find_program(MUTOOL mutool REQUIRED)
# Debian's interpreter.
find_program(PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(script ${SCRIPTS}/check_extract_text.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
list(JOIN files "\n" listed)
file(WRITE ${OUT}/files.txt "${listed}\n")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}")
  endif()
endfunction()

string(TIMESTAMP start "%s")
run(${PYTHON} ${script} text ${PROGRAM} ${OUT}/files.txt ${OUT} ${JOBS})
string(TIMESTAMP end "%s")
math(EXPR seconds "${end} - ${start}")
message(STATUS "text and glyphs of every file compared in ${seconds} s; pages that differ: ${OUT}/report.txt")
file(GLOB producers ${DATA}/producers/*.pdf)
run(${PYTHON} ${script} words ${PROGRAM} ${producers})
# A manual's page, and one whose fonts have no ToUnicode map (their codes
# decode through their encodings).
foreach(document /usr/share/doc/texlive-doc/latex/base/usrguide.pdf ${DATA}/producers/groff.pdf)
  run(${PYTHON} ${script} removed ${PROGRAM} ${document} ${OUT})
endforeach()
