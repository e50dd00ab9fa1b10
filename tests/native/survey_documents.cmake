# Lists every PDF file of DATA and of the LaTeX manuals (texlive-latex-base-doc)
# in MANIFEST with qpdf's page count (-1 when qpdf refuses the file, -2 when
# it asks for a password) and
# pdfinfo's media box, crop box and rotation of page 1, then has PROGRAM open
# each of them and compare (its "survey" mode).
find_program(QPDF qpdf REQUIRED)
find_program(PDFINFO pdfinfo REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)

set(number "(-?[0-9.]+)")
set(box " +${number} +${number} +${number} +${number}")
file(WRITE ${MANIFEST} "")
foreach(path ${files})
  execute_process(COMMAND ${QPDF} --show-npages ${path}
    OUTPUT_VARIABLE pages ERROR_VARIABLE refusal RESULT_VARIABLE result)
  string(STRIP "${pages}" pages)
  # 3: qpdf read the file with warnings. A damaged file it reads so is
  # counted as pdfinfo counts it (a broken trailer chain where qpdf finds no
  # page and pdfinfo, mutool and the library one).
  if(refusal MATCHES "invalid password")
    set(pages -2)
  elseif(NOT (result EQUAL 0 OR result EQUAL 3) OR NOT pages MATCHES "^[0-9]+$")
    set(pages -1)
  elseif(result EQUAL 3)
    execute_process(COMMAND ${PDFINFO} ${path} OUTPUT_VARIABLE info ERROR_QUIET)
    if(info MATCHES "\nPages: +([0-9]+)\n")
      set(pages ${CMAKE_MATCH_1})
    endif()
  endif()
  # Rotation -1: pdfinfo gave no view of page 1, only the count is compared.
  set(geometry "0 0 0 0 0 0 0 0 -1")
  if(pages GREATER 0)
    execute_process(COMMAND ${PDFINFO} -box -f 1 -l 1 ${path} OUTPUT_VARIABLE info ERROR_QUIET)
    if(info MATCHES "Page +1 MediaBox:${box}")
      set(media "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}")
      string(REGEX MATCH "Page +1 CropBox:${box}" crop "${info}")
      set(crop "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}")
      string(REGEX MATCH "Page +1 rot: +(-?[0-9]+)" rotation "${info}")
      set(geometry "${media} ${crop} ${CMAKE_MATCH_1}")
    endif()
  endif()
  file(APPEND ${MANIFEST} "${pages} ${geometry} ${path}\n")
endforeach()
execute_process(COMMAND ${PROGRAM} survey ${MANIFEST} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} survey failed: ${result}")
endif()
