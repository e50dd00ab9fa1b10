# c_api_structure: the structure trees of the tagged files of the tests and
# of trees pikepdf makes, walked through the interface, equal pikepdf's
# walk; a tagged document built from nothing reads as tagged in pdfinfo
# -struct-text, pikepdf, pdftotext and qpdf; then the edge cases.
# PROGRAM, SCRIPTS, DATA, FONT, OUT.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
find_program(PDFTOTEXT pdftotext REQUIRED)
set(script ${SCRIPTS}/check_structure.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

run(${Python3_EXECUTABLE} ${script} list ${DATA} ${OUT})
file(STRINGS ${OUT}/files.txt documents)
compare_reads(${documents})
message(STATUS "${number} structure trees read")

run(${PROGRAM} build ${FONT} ${OUT}/built.pdf)
run(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf)
run(${PROGRAM} checks ${DATA}/cvrn/tagged-pages.pdf)
