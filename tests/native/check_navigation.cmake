# c_api_navigation over the LaTeX manuals and the outlined files of the
# tests: outlines read as qpdf --json, pikepdf and pdfinfo -dests read them;
# an outline of three levels with every destination kind built on four
# turned pages with offset boxes, as qpdf and mutool read it; a manual's
# outline copied item by item onto copies of its pages, with and without
# named destinations and structure, after which page copies refuse outline
# items; damaged outlines listing each item once. PROGRAM, SCRIPTS, DATA, OUT;
# PART, SHARD and SHARDS as check_support.cmake says.
# Debian's interpreter, which has pikepdf.
set(Python3_EXECUTABLE /usr/bin/python3)
find_program(QPDF qpdf REQUIRED)
find_program(MUTOOL mutool REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
find_program(DPKG dpkg-query REQUIRED)
set(script ${SCRIPTS}/check_navigation.py)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

if(documents_part)
  execute_process(COMMAND ${DPKG} -L texlive-latex-base-doc OUTPUT_VARIABLE manuals RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "texlive-latex-base-doc is not installed")
  endif()
  string(REGEX MATCHALL "[^\n]+\\.pdf" documents "${manuals}")
  file(GLOB_RECURSE data ${DATA}/*.pdf)
  append_files_holding(documents "/Outlines" ${data})
  take_share(documents)
  compare_reads(${documents})
  message(STATUS "${number} outlines read")
endif()
if(NOT checks_part)
  return()
endif()

run(${Python3_EXECUTABLE} ${script} make ${OUT})
run(${PROGRAM} build ${OUT}/pages.pdf ${OUT}/built.pdf)
run(${Python3_EXECUTABLE} ${script} built ${OUT}/built.pdf)

# The LaTeX classes manual: named destinations in GoTo actions, and nesting.
set(manual /usr/share/doc/texlive-doc/latex/base/classes.pdf)
foreach(options IN ITEMS "1;1" "0;1" "1;0" "0;0")
  list(GET options 0 names)
  list(GET options 1 structure)
  set(copy ${OUT}/copy-${names}${structure}.pdf)
  run(${PROGRAM} copy ${manual} ${copy} ${names} ${structure})
  run(${Python3_EXECUTABLE} ${script} copied ${manual} ${copy})
endforeach()

# Damaged outlines list each of their items once: the file and its count.
foreach(damaged IN ITEMS "next-self;1" "next-ring;3" "dests-kids-cycle;1")
  list(GET damaged 0 name)
  list(GET damaged 1 items)
  run(${PROGRAM} damaged ${OUT}/${name}.pdf ${items})
endforeach()
