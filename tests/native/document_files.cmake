# Sets files to every PDF file of DATA and of the LaTeX manuals
# (texlive-latex-base-doc), less those made to be refused when opened with
# codes of their own (the checks of c_api_documents and c_api_misuse expect
# them).
find_program(DPKG dpkg-query REQUIRED)
file(GLOB_RECURSE files ${DATA}/*.pdf)
list(REMOVE_ITEM files ${DATA}/capi/collection.pdf ${DATA}/capi/xfa.pdf
  ${DATA}/capi/encrypt-v4-40.pdf ${DATA}/capi/encrypt-integer.pdf)
execute_process(COMMAND ${DPKG} -L texlive-latex-base-doc OUTPUT_VARIABLE manuals RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "texlive-latex-base-doc is not installed")
endif()
string(REGEX MATCHALL "[^\n]+\\.pdf" manuals "${manuals}")
list(APPEND files ${manuals})
