# Runs PROGRAM's checks (c_api_metadata) with DATA, writing its files into
# OUT, then has check_metadata.py read them back with pdfinfo, pdfdetach and
# pikepdf, and compare what PROGRAM reads of every PDF file of DATA and of
# the LaTeX manuals with what pdfinfo and pikepdf read. SCRIPTS is
# tests/native.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
find_program(QPDF qpdf REQUIRED)
set(PYTHON /usr/bin/python3)
# An encrypted file that opens with the empty password, for the PDF/A-2
# refusal.
execute_process(COMMAND ${QPDF} --encrypt "" owner 256 -- ${DATA}/compliance/plain-1.7.pdf ${OUT}/encrypted.pdf
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qpdf --encrypt failed: ${result}")
endif()
execute_process(COMMAND ${PROGRAM} checks ${DATA} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} checks failed: ${result}")
endif()
file(GLOB written ${OUT}/written-*.pdf ${OUT}/files-*.pdf ${OUT}/intent.pdf)
foreach(path ${written})
  execute_process(COMMAND ${QPDF} --check ${path} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT output MATCHES "No syntax or stream encoding errors")
    message(SEND_ERROR "qpdf --check ${path} gave ${result}:\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${PYTHON} ${SCRIPTS}/check_metadata.py written ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(SEND_ERROR "the files written by ${PROGRAM} do not read back: ${result}")
endif()
include(${SCRIPTS}/document_files.cmake)
execute_process(COMMAND ${PYTHON} ${SCRIPTS}/check_metadata.py read ${PROGRAM} ${OUT} ${files}
  OUTPUT_VARIABLE counts RESULT_VARIABLE result)
message(STATUS "compared: ${counts}")
if(NOT result EQUAL 0)
  message(SEND_ERROR "${PROGRAM} reads metadata unlike pdfinfo and pikepdf: ${result}")
endif()
