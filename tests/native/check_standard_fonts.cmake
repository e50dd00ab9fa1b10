# Runs PROGRAM into OUT, then reads the page it made with pdffonts and
# pdftotext: each of the 14 standard fonts listed by its own name without a
# program, the embedded ones as subsets of the installed fonts of the same
# metrics (Symbol and ZapfDingbats among them, whose text reads back as
# written), the Noto Sans CJK font embedded, and every line written
# (OUT/lines.txt) given back as written.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PROGRAM} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
find_program(PDFFONTS pdffonts REQUIRED)
find_program(PDFTOTEXT pdftotext REQUIRED)
set(pdf ${OUT}/fonts.pdf)

execute_process(COMMAND ${PDFFONTS} ${pdf} OUTPUT_VARIABLE fonts RESULT_VARIABLE result)
message(STATUS "pdffonts:\n${fonts}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pdffonts failed: ${result}")
endif()
foreach(name Courier Courier-Bold Courier-BoldOblique Courier-Oblique Helvetica Helvetica-Bold
             Helvetica-BoldOblique Helvetica-Oblique Symbol Times-Bold Times-BoldItalic Times-Italic
             Times-Roman ZapfDingbats)
  if(NOT fonts MATCHES "\n${name} +Type 1 +[A-Za-z-]+ +no +no +no")
    message(SEND_ERROR "pdffonts lists no ${name} without program")
  endif()
endforeach()
# Courier: Nimbus Mono PS, not a TeX distribution's Type 1 font of that
# name, which lacks the euro.
foreach(name NimbusMonoPS-Regular NimbusMonoPS-Bold NimbusSans-Regular NimbusRoman-Regular StandardSymbolsPS D050000L
             NotoSansCJK)
  if(NOT fonts MATCHES "\n[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]\\+${name}[A-Za-z-]* +[A-Za-z0-9 ]+ +[A-Za-z-]+ +yes +yes")
    message(SEND_ERROR "pdffonts lists no embedded subset of ${name}")
  endif()
endforeach()

execute_process(COMMAND ${PDFTOTEXT} -enc UTF-8 ${pdf} - OUTPUT_VARIABLE text RESULT_VARIABLE result)
message(STATUS "pdftotext:\n${text}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pdftotext failed: ${result}")
endif()
file(STRINGS ${OUT}/lines.txt lines ENCODING UTF-8)
list(LENGTH lines count)
if(NOT count EQUAL 21)
  message(SEND_ERROR "${count} lines written, not 21")
endif()
foreach(line IN LISTS lines)
  string(FIND "${text}" "${line}" at)
  if(at LESS 0)
    message(SEND_ERROR "pdftotext does not give back \"${line}\"")
  endif()
endforeach()
