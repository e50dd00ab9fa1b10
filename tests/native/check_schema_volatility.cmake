# Every PDF file of DATA copied whole twice by PROGRAM (queued_copy_host)
# with the context-driven copier, and the two copies compared after
# qpdf --qdf: the values that changed are those whose contexts the typed
# schema calls volatile, as WALK (zidive_schema_walk) places them. DATA,
# SCRIPTS, OUT as check_support.cmake says.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
list(REMOVE_ITEM files ${manuals})
# The hostile files of the fuzz folders aside.
list(FILTER files EXCLUDE REGEX "/fuzz/")
run_shown(${Python3_EXECUTABLE} ${SCRIPTS}/check_schema_volatility.py ${PROGRAM} ${WALK}
  ${DATA}/pdfcontext/schema.txt ${OUT} ${files})
