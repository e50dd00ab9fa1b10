# c_api_forms over the forms of the tests and pikepdf-made ones: the field
# trees, lookups and widgets as qpdf --json and pikepdf read them; the
# hostile trees (a Kids cycle, a looping Parent chain, a 5,000-level chain)
# read in well under a second; a form built on turned cropped pages, as
# qpdf, pikepdf and pdftoppm read it; fields copied with their widgets
# attached by a page copy; forms filled and saved; fields copied with their
# pages filled before the close; the refusals and edge cases.
# PROGRAM, SCRIPTS, DATA, OUT.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(PDFTOPPM pdftoppm REQUIRED)
set(script ${SCRIPTS}/check_forms.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

run_shown(${Python3_EXECUTABLE} ${script} make ${OUT})

# Every file of the tests with a form, and the made one.
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
list(REMOVE_ITEM files ${manuals})
set(documents ${OUT}/nested.pdf)
append_files_holding(documents "/AcroForm" ${files})
set(number 0)
foreach(document IN LISTS documents)
  math(EXPR number "${number} + 1")
  run_into(${OUT}/read-${number}.txt ${PROGRAM} read ${document})
  run_shown(${Python3_EXECUTABLE} ${script} read ${document} ${OUT}/read-${number}.txt)
endforeach()
message(STATUS "forms of ${number} files read")

# Hostile trees: the fields listed, each once, are the count compared with
# pikepdf's; the timed run's 60 s catch a hang only.
foreach(hostile IN ITEMS kids-cycle parent-loop deep)
  run_shown(${Python3_EXECUTABLE} ${script} timed 60 ${PROGRAM} read ${OUT}/${hostile}.pdf)
  run_into(${OUT}/${hostile}.txt ${PROGRAM} read ${OUT}/${hostile}.pdf)
  run_shown(${Python3_EXECUTABLE} ${script} hostile ${OUT}/${hostile}.pdf ${OUT}/${hostile}.txt)
endforeach()

run_shown(${PROGRAM} build ${DATA}/pdfcopy/rotated.pdf ${OUT}/built.pdf ${OUT}/plain.pdf)
run_shown(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf ${OUT}/plain.pdf)
run_shown(${PROGRAM} copy ${DATA}/splmrgforms/form.pdf ${OUT}/copied.pdf)
run_shown(${Python3_EXECUTABLE} ${script} copied ${DATA}/splmrgforms/form.pdf ${OUT}/copied.pdf)
# A form filled and saved, read back by pikepdf.
run_shown(${PROGRAM} fill ${DATA}/splmrgforms/form.pdf ${OUT}/filled.pdf)
run_shown(${Python3_EXECUTABLE} ${script} filled ${DATA}/splmrgforms/form.pdf ${OUT}/filled.pdf)
# The same for a form whose widgets lie in no page's Annots: its fields are
# read, filled and written all the same.
run_shown(${PROGRAM} fill ${OUT}/unplaced.pdf ${OUT}/filled-unplaced.pdf)
run_shown(${Python3_EXECUTABLE} ${script} filled ${OUT}/unplaced.pdf ${OUT}/filled-unplaced.pdf)
# Pages copied one at a time with their fields, from a form and from one
# whose names clash with it: the fields looked up and filled before the
# close are written filled, and otherwise as the close writes them unfilled.
run_shown(${PROGRAM} pages ${OUT}/form.pdf ${OUT}/clash.pdf ${OUT}/pages-filled.pdf fill)
run_shown(${PROGRAM} pages ${OUT}/form.pdf ${OUT}/clash.pdf ${OUT}/pages.pdf)
run_shown(${Python3_EXECUTABLE} ${script} pages ${OUT}/pages-filled.pdf ${OUT}/pages.pdf)
# What the host wrote reads back as the peers read it.
foreach(written IN ITEMS built copied filled filled-unplaced pages-filled pages)
  run_into(${OUT}/${written}.txt ${PROGRAM} read ${OUT}/${written}.pdf)
  run_shown(${Python3_EXECUTABLE} ${script} read ${OUT}/${written}.pdf ${OUT}/${written}.txt)
endforeach()
run_shown(${PROGRAM} edges ${OUT}/nested.pdf ${OUT}/edges.pdf)
