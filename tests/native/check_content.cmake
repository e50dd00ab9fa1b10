# Runs PROGRAM (c_api_content) with DATA, writing its files into OUT, then
# reads them with the peers: qpdf checks every file; mutool's trace holds the
# curves where the path formulas put them; pdftoppm and mutool draw the test
# page alike; the test page looks the same on every turned and offset page;
# the pages given a stream that left states saved look as before; pikepdf
# finds the PDF/A pages' groups, transparency and calibrated colours.
# SCRIPTS is tests/native.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PROGRAM} ${DATA} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
find_program(QPDF qpdf REQUIRED)
set(PYTHON /usr/bin/python3)

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

# Fails when the first number of text is above limit.
function(expect_at_most name text limit)
  string(REGEX MATCH "^[0-9.e-]+" share "${text}")
  if(share STREQUAL "" OR share GREATER limit)
    message(SEND_ERROR "${name}: ${share} of the pixels differ, more than ${limit}")
  endif()
endfunction()

foreach(name page pdfa2b pdfa1b turned prepended)
  expect(${name}.pdf COMMAND ${QPDF} --check ${OUT}/${name}.pdf MATCHES "No syntax or stream encoding errors")
endforeach()

expect(trace COMMAND ${PYTHON} ${SCRIPTS}/check_content.py trace ${OUT}/page.pdf ${OUT}/curves.txt)
expect(pdfa COMMAND ${PYTHON} ${SCRIPTS}/check_content.py pdfa ${OUT}/pdfa2b.pdf ${OUT}/pdfa1b.pdf)

# pdftoppm and mutool, at 72 dpi in gray: the share of pixels more than 16
# levels apart, as drawn and with a pixel of tolerance at edges.
set(GTL ${DATA}/gtl)
expect(renders COMMAND ${PYTHON} ${GTL}/compare_renders.py ${OUT}/page.pdf OUTPUT shares)
expect_at_most(renders "${shares}" 0.005)
# Debian's mupdf has no colour management: it draws the ICC-based CMYK that
# PDF/A gets for device CMYK through the naive conversion, poppler through
# the profile, so this share is only shown.
expect(renders-pdfa2b COMMAND ${PYTHON} ${GTL}/compare_renders.py ${OUT}/pdfa2b.pdf)
# The pages alternate between uncropped and offset crop boxes, each kind in
# every quarter turn: the lower left 300 x 300 points of each as shown.
expect(turned COMMAND ${PYTHON} ${GTL}/compare_turned.py ${OUT}/turned.pdf 8 300 300 OUTPUT share)
expect_at_most(turned "${share}" 0.0005)
expect(prepended COMMAND ${PYTHON} ${SCRIPTS}/compare_renders.py ${GTL}/geometry.pdf ${OUT}/prepended.pdf)
