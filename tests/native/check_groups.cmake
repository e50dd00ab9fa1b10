# Runs PROGRAM (c_api_groups) with DATA, writing its files into OUT: qpdf
# checks every file, pdftoppm and mutool draw the page of the three paintings
# alike, and pikepdf finds the transparency groups, the blending and the
# isolation and knockout where the host put them. SCRIPTS is tests/native.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(MANUAL /usr/share/doc/texlive-doc/latex/base/usrguide.pdf)
if(NOT EXISTS ${MANUAL})
  message(FATAL_ERROR "texlive-latex-base-doc is not installed")
endif()
execute_process(COMMAND ${PROGRAM} ${DATA} ${OUT} ${MANUAL} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
find_program(QPDF qpdf REQUIRED)
set(PYTHON /usr/bin/python3)

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

foreach(name groups pdfa1b flags nup)
  expect(${name}.pdf COMMAND ${QPDF} --check ${OUT}/${name}.pdf MATCHES "No syntax or stream encoding errors")
endforeach()
# At most 0.5 % of the pixels more than 16 gray levels apart at 72 dpi, with
# a pixel of tolerance at edges: the two renderers anti-alias the text and
# the disc's stroke differently (as drawn, 1.4 % of the pixels differ, all at
# those edges).
expect(renders COMMAND ${PYTHON} ${DATA}/gtl/compare_renders.py ${OUT}/groups.pdf OUTPUT share)
string(STRIP "${share}" share)
string(REGEX MATCH "[0-9.e-]+$" share "${share}")
if(share STREQUAL "" OR share GREATER 0.005)
  message(SEND_ERROR "renders: ${share} of the pixels differ")
endif()
expect(attributes COMMAND ${PYTHON} ${SCRIPTS}/check_groups.py ${OUT})
# Each cell of the n-up, drawn at 144 dpi, as the page it holds at 72; the
# cells start at whole points of the page's size rounded up.
execute_process(COMMAND ${PYTHON} -c "import math, pikepdf; p = pikepdf.open('${MANUAL}'); b = p.pages[0].mediabox; print(math.ceil(float(b[2]) - float(b[0])), math.ceil(float(b[3]) - float(b[1])))"
  OUTPUT_VARIABLE box OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(box)
list(GET box 0 w)
list(GET box 1 h)
expect(nup COMMAND ${PYTHON} ${DATA}/gtl/compare_nup.py ${OUT}/nup.pdf 1 ${MANUAL} 1,0,0 2,${w},0 3,0,${h} 4,${w},${h}
  OUTPUT shares)
string(REGEX MATCHALL "[0-9.e-]+" shares "${shares}")
foreach(share ${shares})
  if(share GREATER 0.005)
    message(SEND_ERROR "nup: a cell differs in ${share} of its pixels")
  endif()
endforeach()
