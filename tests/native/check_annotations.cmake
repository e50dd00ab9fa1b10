# c_api_annotations over pikepdf-made pages of every kind on four rotations:
# the lists equal pikepdf's walk, the copies pass qpdf --check, keep their
# kinds, contents, appearances and places, and render as the input does; a
# conforming target refuses them, and a page of 10,000 notes lists in well
# under a second. PROGRAM, SCRIPTS, OUT.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QPDF qpdf REQUIRED)
set(script ${SCRIPTS}/check_annotations.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message(STATUS "${output}${errors}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}")
  endif()
endfunction()

run(${Python3_EXECUTABLE} ${script} make ${OUT})
set(kinds ${OUT}/kinds.pdf)
execute_process(COMMAND ${PROGRAM} list ${kinds} OUTPUT_FILE ${OUT}/kinds.txt RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} list ${kinds} failed: ${result}")
endif()
run(${Python3_EXECUTABLE} ${script} list ${kinds} ${OUT}/kinds.txt)
run(${PROGRAM} copy ${kinds} ${OUT}/copy.pdf)
run(${QPDF} --check ${OUT}/copy.pdf)
run(${Python3_EXECUTABLE} ${script} copy ${kinds} ${OUT}/copy.pdf)
run(${PROGRAM} refuse ${kinds} ${OUT}/refused.pdf)
run(${PROGRAM} time ${OUT}/many.pdf)
