# c_api_annotation_kinds: every kind created on the four turned and offset
# pages of the annotation check's fixture keeps what the host gave it, mapped
# into page space (pikepdf), draws inside its Rect (mutool) and alike in
# pdftoppm and mutool, in a file qpdf finds no error in; text markup over
# the words of a LaTeX manual page; attached files come back from pdfdetach
# byte for byte with their names and descriptions; the markup information
# and replies of the annotated test files read as pikepdf reads them; the
# edge cases give their codes and texts. PROGRAM, SCRIPTS, DATA, OUT.
# Debian's interpreter, which has pikepdf, numpy and Pillow.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(PDFDETACH pdfdetach REQUIRED)
set(script ${SCRIPTS}/check_annotation_kinds.py)
set(MANUAL /usr/share/doc/texlive-doc/latex/base/usrguide.pdf)
if(NOT EXISTS ${MANUAL})
  message(FATAL_ERROR "${MANUAL} is missing (texlive-latex-base-doc)")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

# The created annotations: entries, appearances, renders and structure.
function(check_created pdf given)
  run_echoed(${Python3_EXECUTABLE} ${script} kinds ${pdf} ${given})
  run_echoed(${Python3_EXECUTABLE} ${script} render ${pdf})
  run_echoed(${QPDF} --check ${pdf})
endfunction()

run_echoed(${Python3_EXECUTABLE} ${SCRIPTS}/check_annotations.py make ${OUT})
host(${OUT}/created.txt create ${OUT}/kinds.pdf ${OUT}/created.pdf)
check_created(${OUT}/created.pdf ${OUT}/created.txt)

run_echoed(${Python3_EXECUTABLE} ${script} quads ${MANUAL} ${OUT}/quads.txt)
host(${OUT}/words.txt words ${MANUAL} ${OUT}/quads.txt ${OUT}/words.pdf)
check_created(${OUT}/words.pdf ${OUT}/words.txt)

# Attached files: names, descriptions and data as given.
set(attached ${DATA}/gtl/photo.jpg ${DATA}/gtl/rgb.bmp ${SCRIPTS}/check_annotation_kinds.py)
host(${OUT}/attached.txt attach ${OUT}/attached.pdf ${attached})
run_echoed(${QPDF} --check ${OUT}/attached.pdf)
execute_process(COMMAND ${PDFDETACH} -list ${OUT}/attached.pdf OUTPUT_VARIABLE listing RESULT_VARIABLE result)
message(STATUS "${listing}")
file(MAKE_DIRECTORY ${OUT}/detached)
run_echoed(${PDFDETACH} -saveall -o ${OUT}/detached ${OUT}/attached.pdf)
file(STRINGS ${OUT}/attached.txt lines)
list(LENGTH attached count)
foreach(file IN LISTS attached)
  get_filename_component(name ${file} NAME)
  if(NOT listing MATCHES "[0-9]+: ${name}")
    message(FATAL_ERROR "pdfdetach lists no ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${file} ${OUT}/detached/${name} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name} comes back changed")
  endif()
endforeach()
run_echoed(${Python3_EXECUTABLE} ${script} attached ${OUT}/attached.pdf ${OUT}/attached.txt)

# Markup information and replies of the annotated test files, the
# annotation model's fixtures (replies, group members, replies on another
# page and by name) and what the host created.
run_echoed(${Python3_EXECUTABLE} ${DATA}/annotation/annots.py make ${OUT})
file(GLOB_RECURSE documents ${DATA}/*.pdf)
set(number 0)
foreach(document IN LISTS documents ITEMS ${OUT}/fixtures.pdf ${OUT}/markup.pdf ${OUT}/kinds.pdf
                 ${OUT}/created.pdf)
  file(STRINGS ${document} annots REGEX "/Annots" LIMIT_COUNT 1)
  if(annots)
    math(EXPR number "${number} + 1")
    host(${OUT}/markup-${number}.txt markup ${document})
    run_echoed(${Python3_EXECUTABLE} ${script} markup ${document} ${OUT}/markup-${number}.txt)
  endif()
endforeach()

run_echoed(${PROGRAM} edges ${OUT}/kinds.pdf)
