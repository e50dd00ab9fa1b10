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

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}\n${output}${errors}")
  endif()
  message(STATUS "${output}")
endfunction()

function(run_into file)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE ${file} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}\n${errors}")
  endif()
endfunction()

run(${Python3_EXECUTABLE} ${script} make ${OUT})
run(${PROGRAM} build ${OUT}/built.pdf)
run(${QPDF} --check ${OUT}/built.pdf)
run(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf)
run(${Python3_EXECUTABLE} ${script} render ${OUT}/built.pdf ${OUT})
run(${PROGRAM} refuse ${OUT}/kinds.pdf ${OUT}/refused.pdf)
run(${QPDF} --check ${OUT}/refused.pdf)

# The files of the tests that hold a form, then the two made here.
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
list(REMOVE_ITEM files ${manuals})
set(forms "")
foreach(document IN LISTS files)
  file(STRINGS ${document} form REGEX "/AcroForm" LIMIT_COUNT 1)
  if(form)
    list(APPEND forms ${document})
  endif()
endforeach()
list(APPEND forms ${OUT}/kinds.pdf ${OUT}/built.pdf)
set(number 0)
foreach(form IN LISTS forms)
  math(EXPR number "${number} + 1")
  run_into(${OUT}/read-${number}.txt ${PROGRAM} read ${form})
  run(${Python3_EXECUTABLE} ${script} read ${form} ${OUT}/read-${number}.txt)
endforeach()
message(STATUS "the fields of ${number} forms read as pikepdf reads them")
