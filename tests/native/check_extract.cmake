# Runs PROGRAM (c_api_extract) on pikepdf's fixtures and on every document of
# DATA and the LaTeX manuals, and compares with the peers (check_extract.py):
# the functions' codes on the fixtures, the element lists of the ungrouping
# modes, the optional-content memberships and the image extracted; images against pdfimages
# -list and the visible paths' fills and strokes against mutool trace, page
# by page (OUT/report.txt lists the pages that differ); a manual page copied
# element by element onto two pages renders as the page does, with its
# fonts shared once, pdfimages' lists kept in ANSWERS, the documents compared JOBS at a time. SCRIPTS is
# tests/native.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(PYTHON /usr/bin/python3)
set(CHECK ${SCRIPTS}/check_extract.py)

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)
# The peers' answers shared with schema_walk (source_answers.py).
set(ENV{CVRN_ANSWERS} ${ANSWERS})

expect(fixtures COMMAND ${PYTHON} ${CHECK} fixtures ${OUT})
expect(checks COMMAND ${PROGRAM} checks ${OUT} ${OUT})
foreach(name groups ocg)
  execute_process(COMMAND ${PROGRAM} dump ${OUT}/${name}.pdf 012 OUTPUT_FILE ${OUT}/${name}.txt RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "dump of ${name}.pdf failed: ${result}")
  endif()
endforeach()
expect(lists COMMAND ${PYTHON} ${CHECK} lists ${OUT} MATCHES "lists: 0 failures")

# The manual page's elements on two new pages: at most 0.5 % of the pixels
# more than 16 levels apart, and the page's fonts once in the copy.
set(MANUAL /usr/share/doc/texlive-doc/latex/base/usrguide.pdf)
expect(copy COMMAND ${PROGRAM} copy ${MANUAL} 1 ${OUT}/copy.pdf)
expect(copy-render COMMAND ${PYTHON} ${CHECK} copy ${MANUAL} 1 ${OUT}/copy.pdf)

include(${SCRIPTS}/document_files.cmake)
expect(oracles COMMAND ${PYTHON} ${CHECK} oracle ${PROGRAM} ${OUT} ${JOBS} ${files} OUTPUT counts)
string(REGEX MATCH "images-differ ([0-9]+) paths-differ ([0-9]+) unnamed ([0-9]+)" counts "${counts}")
# Every page's images agree. Paths may differ where mutool draws more than
# the content's paint operations (pattern cells, Type 3 glyph procedures,
# files it repairs otherwise), which report.txt names, and on a few pages
# without a named reason.
if(NOT counts OR CMAKE_MATCH_1 GREATER 0 OR CMAKE_MATCH_3 GREATER 3)
  message(SEND_ERROR "pages differing: ${counts} (see ${OUT}/report.txt)")
endif()
