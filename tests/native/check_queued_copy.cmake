# Has PROGRAM (queued_copy_host) copy every PDF file of DATA and of the
# LaTeX manuals (texlive-latex-base-doc) that qpdf gives pages for into OUT,
# whole, with the queued copier and with the recursive one, and compares:
# qpdf --check finds no errors in the queued copy that it does not find in
# the source, pdftotext's text and pdftoppm's renders of the pages are the
# same, and the two copies, and the context-driven copier's, rewritten by
# qpdf --qdf hold as many objects.
# With SHARDS, only the share SHARD of the files. The peers' answers for the
# sources are shared through ANSWERS with the other copying checks.
find_program(QPDF qpdf REQUIRED)
find_program(PDFTOTEXT pdftotext REQUIRED)
find_program(GREP grep REQUIRED)
find_program(PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/document_files.cmake)
# Fuzz findings are no documents.
list(FILTER files EXCLUDE REGEX "/fuzz/")
take_share(files)
file(MAKE_DIRECTORY ${OUT} ${ANSWERS})

# The objects of the file as qpdf writes them in QDF form, counted by grep.
function(qdf_objects path variable)
  qdf_form(${path} qdf)
  execute_process(COMMAND ${GREP} -c -x "[0-9][0-9]* 0 obj" ${qdf} OUTPUT_VARIABLE count
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REMOVE ${qdf})
  set(${variable} ${count} PARENT_SCOPE)
endfunction()

set(failures "")
set(copied 0)
foreach(path ${files})
  source_answer(npages ${path} ${QPDF} --show-npages ${path})
  file(READ ${npages_OUTPUT} pages)
  string(STRIP "${pages}" pages)
  if(NOT (npages_STATUS EQUAL 0 OR npages_STATUS EQUAL 3) OR NOT pages MATCHES "^[1-9][0-9]*$")
    continue()
  endif()
  math(EXPR copied "${copied} + 1")
  set(queued ${OUT}/${copied}.pdf)
  set(recursive ${OUT}/${copied}-recursive.pdf)
  set(contextual ${OUT}/${copied}-context.pdf)
  execute_process(COMMAND ${PROGRAM} queued ${path} ${queued} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failures "${path}: queued copy failed (${result})")
    continue()
  endif()
  source_answer(before ${path} ${QPDF} --check ${path})
  execute_process(COMMAND ${QPDF} --check ${queued} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE after)
  # 0 no error, 3 warnings only, 2 errors.
  if(after EQUAL 2 AND NOT before_STATUS EQUAL 2)
    list(APPEND failures "${path}: qpdf finds errors in the copy")
  endif()
  source_answer(expected ${path} ${PDFTOTEXT} -q ${path} -)
  execute_process(COMMAND ${PDFTOTEXT} -q ${queued} - OUTPUT_FILE ${queued}.txt ERROR_QUIET)
  same_content(${expected_OUTPUT} ${queued}.txt same)
  if(NOT same)
    list(APPEND failures "${path}: text differs")
  endif()
  queue_render(${path} ${queued} 0)
  execute_process(COMMAND ${PROGRAM} recursive ${path} ${recursive} RESULT_VARIABLE result)
  if(result EQUAL 0)
    qdf_objects(${queued} queued_objects)
    qdf_objects(${recursive} recursive_objects)
    if(NOT queued_objects EQUAL recursive_objects)
      list(APPEND failures "${path}: ${queued_objects} objects, the recursive copier's ${recursive_objects}")
    endif()
    # The context-driven copier copies the same objects in another order.
    execute_process(COMMAND ${PROGRAM} context ${path} ${contextual} RESULT_VARIABLE result)
    qdf_objects(${contextual} contextual_objects)
    if(NOT result EQUAL 0 OR NOT contextual_objects EQUAL recursive_objects)
      list(APPEND failures "${path}: the context-driven copy holds ${contextual_objects} objects (${result})")
    endif()
  endif()
  file(REMOVE ${queued}.txt ${recursive} ${contextual})
endforeach()
compare_queued_renders(failures "renders differ")
file(GLOB queued_copies ${OUT}/*.pdf)
file(REMOVE ${queued_copies})
if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${copied} files copied and compared")
