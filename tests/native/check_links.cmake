# c_api_links over the LaTeX manuals and the linked files of the tests:
# links listed as a pikepdf walk of /Annots and pdfinfo -url find them; links
# of every kind built on four turned pages with offset boxes, as pikepdf,
# pdfinfo -url, pdfdetach and qpdf read them; a manual page's links copied
# onto the copy of that page; viewer settings read, copied and set, as
# pikepdf reads them; the refusals of copies that cannot join a conformance.
# PROGRAM, SCRIPTS, DATA, OUT; PART, SHARD and SHARDS as check_support.cmake
# says.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
find_program(PDFDETACH pdfdetach REQUIRED)
set(script ${SCRIPTS}/check_links.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

# The manuals whole (their links may sit in object streams), and the files
# of the tests that show a link.
if(documents_part)
  include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
  set(documents ${manuals})
  list(REMOVE_ITEM files ${manuals})
  append_files_holding(documents "/Link" ${files})
  take_share(documents)
  compare_reads(${documents})
  message(STATUS "links of ${number} files read")
endif()
if(NOT checks_part)
  return()
endif()

run(${Python3_EXECUTABLE} ${script} make ${OUT})
run_into(${OUT}/read-links.txt ${PROGRAM} read ${OUT}/links.pdf)
run(${Python3_EXECUTABLE} ${script} read ${OUT}/links.pdf ${OUT}/read-links.txt)
file(STRINGS ${OUT}/read-links.txt listed REGEX "^link ")
list(LENGTH listed listed)
if(NOT listed EQUAL 5)
  message(FATAL_ERROR "links.pdf lists ${listed} links, not the 5 a viewer follows")
endif()
run(${PROGRAM} build ${OUT}/pages.pdf ${OUT}/built.pdf)
run(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf)

# The LaTeX classes manual: named destinations in GoTo actions.
set(manual /usr/share/doc/texlive-doc/latex/base/classes.pdf)
foreach(page IN ITEMS 1 2 3)
  run(${PROGRAM} copy ${manual} ${OUT}/copy-${page}.pdf ${page})
  run(${Python3_EXECUTABLE} ${script} copied ${manual} ${OUT}/copy-${page}.pdf ${page})
endforeach()

file(GLOB fixtures ${OUT}/settings-*.pdf)
list(APPEND fixtures ${manual})
set(number 0)
foreach(fixture IN LISTS fixtures)
  math(EXPR number "${number} + 1")
  run_into(${OUT}/settings-${number}.txt ${PROGRAM} settings ${fixture} ${OUT}/settings-copy-${number}.pdf)
  run(${Python3_EXECUTABLE} ${script} settings ${fixture} ${OUT}/settings-${number}.txt
    ${OUT}/settings-copy-${number}.pdf)
endforeach()
message(STATUS "viewer settings of ${number} files read and copied")
run(${PROGRAM} set ${OUT}/set.pdf)
run(${Python3_EXECUTABLE} ${script} set ${OUT}/set.pdf)
run(${PROGRAM} refuse ${DATA}/compliance/plain-2.0.pdf ${OUT}/refused.pdf)
