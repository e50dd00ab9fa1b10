# c_api_signatures: the signature fields of files signed by openssl at test
# time (each kind, DocMDP permissions 1 to 3, signers named by each
# attribute, every source of the signing date, unsigned and invisible
# fields) and of the signed files of the tests, as pikepdf and openssl read
# them; the rules of the list and the getters. PROGRAM, SCRIPTS, DATA, OUT.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(OPENSSL openssl REQUIRED)
set(script ${SCRIPTS}/check_signatures.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

run_shown(${Python3_EXECUTABLE} ${script} make ${OUT})
run_shown(${PROGRAM} rules ${OUT}/mdp2.pdf ${OUT}/timestamp.pdf ${OUT}/unsigned.pdf)

file(GLOB made ${OUT}/*.pdf)
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
list(REMOVE_ITEM files ${manuals})
set(signed "")
append_files_holding(signed "/ByteRange" ${files})
run_into(${OUT}/read.txt ${PROGRAM} read ${made} ${signed})
run_shown(${Python3_EXECUTABLE} ${script} read ${OUT}/read.txt)
