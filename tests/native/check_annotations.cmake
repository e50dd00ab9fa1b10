# c_api_annotations over pikepdf-made pages of every kind on four rotations:
# the lists equal pikepdf's walk, the copies pass qpdf --check, keep their
# kinds, contents, appearances and places, and render as the input does; a
# conforming target refuses them, and a page of 10,000 notes lists in well
# under a second; the annotated test files list as pikepdf lists them and
# copy into files qpdf finds no error in. PROGRAM, SCRIPTS, DATA, OUT.
# Debian's interpreter, which has pikepdf, numpy and Pillow.
set(Python3_EXECUTABLE /usr/bin/python3)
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

# Lists file as pikepdf does, and copies its annotations into a file qpdf
# finds no error in; out names the copy.
function(list_and_copy file out)
  execute_process(COMMAND ${PROGRAM} list ${file} OUTPUT_FILE ${out}.txt RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} list ${file} failed: ${result}")
  endif()
  run(${Python3_EXECUTABLE} ${script} list ${file} ${out}.txt)
  run(${PROGRAM} copy ${file} ${out}.pdf)
  run(${QPDF} --check ${out}.pdf)
endfunction()

run(${Python3_EXECUTABLE} ${script} make ${OUT})
run(${Python3_EXECUTABLE} ${DATA}/annotation/annots.py make ${OUT})
set(kinds ${OUT}/kinds.pdf)
list_and_copy(${kinds} ${OUT}/kinds-copy)
# The kinds keep their appearances and places, and draw as before.
run(${Python3_EXECUTABLE} ${script} copy ${kinds} ${OUT}/kinds-copy.pdf)

# The annotation model's fixtures and the test files that hold annotations.
file(GLOB_RECURSE documents ${DATA}/*.pdf)
set(annotated ${OUT}/fixtures.pdf ${OUT}/markup.pdf)
foreach(document IN LISTS documents)
  file(STRINGS ${document} annots REGEX "/Annots" LIMIT_COUNT 1)
  if(annots)
    list(APPEND annotated ${document})
  endif()
endforeach()
set(number 0)
foreach(document IN LISTS annotated)
  math(EXPR number "${number} + 1")
  list_and_copy(${document} ${OUT}/file-${number})
endforeach()
run(${PROGRAM} refuse ${kinds} ${OUT}/refused.pdf)
run(${PROGRAM} time ${OUT}/many.pdf)
