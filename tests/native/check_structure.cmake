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

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}\n${output}${errors}")
  endif()
endfunction()

run(${Python3_EXECUTABLE} ${script} list ${DATA} ${OUT})
file(STRINGS ${OUT}/files.txt documents)
set(number 0)
foreach(document IN LISTS documents)
  math(EXPR number "${number} + 1")
  execute_process(COMMAND ${PROGRAM} read ${document} OUTPUT_FILE ${OUT}/read-${number}.txt
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} read ${document} failed: ${result}")
  endif()
  run(${Python3_EXECUTABLE} ${script} read ${document} ${OUT}/read-${number}.txt)
endforeach()
message(STATUS "${number} structure trees read")

run(${PROGRAM} build ${FONT} ${OUT}/built.pdf)
run(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf)
run(${PROGRAM} checks ${DATA}/cvrn/tagged-pages.pdf)
