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

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

# Lists file as pikepdf does, and copies its annotations into a file qpdf
# finds no error in; out names the copy.
function(list_and_copy file out)
  host(${out}.txt list ${file})
  run_echoed(${Python3_EXECUTABLE} ${script} list ${file} ${out}.txt)
  run_echoed(${PROGRAM} copy ${file} ${out}.pdf)
  run_echoed(${QPDF} --check ${out}.pdf)
endfunction()

run_echoed(${Python3_EXECUTABLE} ${script} make ${OUT})
run_echoed(${Python3_EXECUTABLE} ${DATA}/annotation/annots.py make ${OUT})
set(kinds ${OUT}/kinds.pdf)
list_and_copy(${kinds} ${OUT}/kinds-copy)
# The kinds keep their appearances and places, and draw as before.
run_echoed(${Python3_EXECUTABLE} ${script} copy ${kinds} ${OUT}/kinds-copy.pdf)

# The annotation model's fixtures and the test files that hold annotations.
file(GLOB_RECURSE documents ${DATA}/*.pdf)
set(annotated ${OUT}/fixtures.pdf ${OUT}/markup.pdf)
append_files_holding(annotated "/Annots" ${documents})
set(number 0)
foreach(document IN LISTS annotated)
  math(EXPR number "${number} + 1")
  list_and_copy(${document} ${OUT}/file-${number})
endforeach()
run_echoed(${PROGRAM} refuse ${kinds} ${OUT}/refused.pdf)
run_echoed(${PROGRAM} time ${OUT}/many.pdf)
