# Runs PROGRAM on PDF writing into OUT, then has qpdf check the documents and
# pikepdf read them with their FDF files (check_fdf.py).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PROGRAM} ${PDF} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
find_program(QPDF qpdf REQUIRED)
foreach(name blank copied)
  execute_process(COMMAND ${QPDF} --check ${OUT}/${name}.pdf OUTPUT_VARIABLE output ERROR_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR output MATCHES "WARNING")
    message(SEND_ERROR "qpdf --check ${name}.pdf (${result}):\n${output}")
  endif()
endforeach()
execute_process(COMMAND /usr/bin/python3 ${SCRIPTS}/check_fdf.py ${OUT} OUTPUT_VARIABLE output
  ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "check_fdf.py (${result}):\n${output}")
endif()
