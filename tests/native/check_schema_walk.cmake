# zidive_schema_walk over every PDF file of the tests and the LaTeX manuals
# and over a pikepdf-made page tree with inherited and shared resources and
# every colour-space family, function, shading and pattern type, a
# pikepdf-made file of annotations, forms, structure and optional content,
# and the signed files make_signed.py writes: the objects
# the walk types from the catalog are those pikepdf classifies, pages as
# pdf.pages lists them. PROGRAM, SCRIPTS, DATA, OUT; PART, SHARD and SHARDS
# as check_support.cmake says; ANSWERS keeps pdfimages' lists.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
set(script ${SCRIPTS}/check_schema_walk.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)
# The peers' answers shared with c_api_extract (source_answers.py).
set(ENV{CVRN_ANSWERS} ${ANSWERS})

if(documents_part)
  include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
  set(documents ${files})
  take_share(documents)
  compare_reads(${documents})
  message(STATUS "${number} documents walked")
endif()
if(NOT checks_part)
  return()
endif()

run(${Python3_EXECUTABLE} ${script} make ${OUT})
run(${Python3_EXECUTABLE} ${DATA}/signatures/make_signed.py ${OUT}/signed)
file(GLOB signed ${OUT}/signed/*.pdf)
compare_reads(${OUT}/schema-walk.pdf ${OUT}/schema-interactive.pdf ${signed})
