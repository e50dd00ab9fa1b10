# c_api_fields: a page with a field of every kind, as qpdf --json, pikepdf,
# pdftoppm and mutool draw read it and qpdf --check finds it; the fields of
# the form files of the tests, of a pikepdf-made form of every kind and of
# the built page, each as pikepdf reads them; the refusals of the three
# families. PROGRAM, SCRIPTS, DATA, OUT.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(PDFTOPPM pdftoppm REQUIRED)
find_program(MUTOOL mutool REQUIRED)
set(script ${SCRIPTS}/check_fields.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

run_shown(${Python3_EXECUTABLE} ${script} make ${OUT})
run_shown(${PROGRAM} build ${OUT}/built.pdf)
run_shown(${QPDF} --check ${OUT}/built.pdf)
run_shown(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf)
run_shown(${Python3_EXECUTABLE} ${script} render ${OUT}/built.pdf ${OUT})
run_shown(${PROGRAM} refuse ${OUT}/kinds.pdf ${OUT}/refused.pdf)
run_shown(${QPDF} --check ${OUT}/refused.pdf)

# The files of the tests that hold a form, then the two made here.
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
list(REMOVE_ITEM files ${manuals})
set(forms "")
append_files_holding(forms "/AcroForm" ${files})
list(APPEND forms ${OUT}/kinds.pdf ${OUT}/built.pdf)
set(number 0)
foreach(form IN LISTS forms)
  math(EXPR number "${number} + 1")
  run_into(${OUT}/read-${number}.txt ${PROGRAM} read ${form})
  run_shown(${Python3_EXECUTABLE} ${script} read ${form} ${OUT}/read-${number}.txt)
endforeach()
message(STATUS "the fields of ${number} forms read as pikepdf reads them")
