# c_api_document over every document of tests/data and the LaTeX manuals and
# four fixtures: permissions and linearization as qpdf reads them; the open
# destination, viewer settings, optional-content groups and the plain,
# associated and all embedded files as pikepdf reads them, the data as
# pdfdetach -saveall writes it; the qualified names of the terminal form
# fields as qpdf --json --json-key=acroform lists them. Then the fixtures'
# files copied into plain, PDF/A-2b and PDF/A-3b documents, and the open
# destination, PDF/UA and output intent set, read by pdfdetach, pikepdf and
# qpdf --check. PROGRAM, SCRIPTS, DATA, OUT.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(PDFDETACH pdfdetach REQUIRED)
set(script ${SCRIPTS}/check_document.py)
set(PROFILE /usr/share/color/icc/sRGB.icc)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

run(${Python3_EXECUTABLE} ${script} make ${OUT})
include(${SCRIPTS}/document_files.cmake)
# A form tree whose Kids lead back to the top is read like any document
# (pdfdetach does not finish within 90 s over the 5,000-level tree that
# check_forms reads).
list(APPEND files ${OUT}/files.pdf ${OUT}/pdfa3.pdf ${OUT}/named-open.pdf ${OUT}/kids-cycle.pdf)
execute_process(COMMAND ${Python3_EXECUTABLE} ${script} readall ${PROGRAM} ${OUT} ${files}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "reading the documents failed: ${result}\n${errors}")
endif()

# Each line: the copy's code, then the codes of adding the first copy to the
# plain list, the second to the associated list, and the second again. A
# PDF 1.x source would make the associated list refuse (the copy takes its
# conformance), so the plain source is PDF 2.0.
foreach(case IN ITEMS "files.pdf|0|0 0 0 22" "pdfa3.pdf|0x1701|18" "pdfa3.pdf|0x1711|0 18 0 22")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 source)
  list(GET case 1 conformance)
  list(GET case 2 codes)
  # One line for each of the source's four files.
  set(want "${codes}|${codes}|${codes}|${codes}")
  set(copy ${OUT}/copy-${conformance}-${source})
  execute_process(COMMAND ${PROGRAM} copy ${OUT}/${source} ${copy} ${conformance}
    OUTPUT_FILE ${copy}.txt RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} copy ${source} ${conformance} failed: ${result}")
  endif()
  run(${Python3_EXECUTABLE} ${script} copied ${copy} ${copy}.txt "${want}")
endforeach()

run(${PROGRAM} set ${OUT} ${PROFILE})
run(${Python3_EXECUTABLE} ${script} set ${OUT})
