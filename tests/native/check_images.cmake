# Runs PROGRAM (c_api_images) on a JPEG and a one-bit CCITT TIFF of the
# codecs' test data, and an RGBA PNG, a palette PNG and a mask that
# make_images.py makes with PIL, with the sRGB profile of icc-profiles-free,
# writing into OUT; then qpdf checks the files, check_images.py reads them
# with pdfimages, pdftoppm, mutool, pikepdf and PIL, and pdftoppm renders
# the painted page.
# SCRIPTS is tests/native.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
find_program(QPDF qpdf REQUIRED)
find_program(PDFTOPPM pdftoppm REQUIRED)
set(PYTHON /usr/bin/python3)
set(PROFILE /usr/share/color/icc/sRGB.icc)
set(images ${DATA}/dct/gradient.jpg ${OUT}/rgba.png ${OUT}/palette.png ${DATA}/tiff/images/grey1-g4.tif
  ${OUT}/mask.png)
execute_process(COMMAND ${PYTHON} ${SCRIPTS}/make_images.py ${OUT} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PROGRAM} ${OUT} ${images} ${PROFILE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

foreach(name images inverted pdfa2b)
  expect(${name}.pdf COMMAND ${QPDF} --check ${OUT}/${name}.pdf MATCHES "No syntax or stream encoding errors")
endforeach()
expect(images COMMAND ${PYTHON} ${SCRIPTS}/check_images.py images ${OUT} ${images})
expect(intent COMMAND ${PYTHON} ${SCRIPTS}/check_images.py intent ${OUT}/pdfa2b.pdf ${PROFILE} MATCHES "GTS_PDFA1")
# The painted page renders.
expect(render COMMAND ${PDFTOPPM} -r 36 -gray -singlefile ${OUT}/images.pdf ${OUT}/render)
