#!/usr/bin/env bash
# Installs the Debian packages the library builds and tests with; installs only
# what is missing, so running it again costs nothing.
set -euo pipefail

packages=(
  # toolchain; clang with its sanitizer and libFuzzer runtimes builds the CI's
  # tests and fuzz targets, which lld links (a third of the processor time
  # of GNU ld on the sanitized programs), clang-format checks the formatting
  cmake ninja-build g++ pkg-config ccache git
  clang libclang-rt-14-dev lld clang-format
  # libraries the library links
  libssl-dev zlib1g-dev libjpeg-dev libpng-dev libxml2-dev liblcms2-dev
  libheif-dev libde265-dev libjbig2dec0-dev libopenjp2-7-dev
  libspdlog-dev libfmt-dev
  # the Java binding: JNI headers, and javac and java for its tests
  default-jdk-headless
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev binutils
  # the install check: gdb reads the installed library's debug file
  gdb
  # tests: the ASN.1 codec is checked against openssl asn1parse, cms and
  # x509 over the roots of ca-certificates and CMS made at test time, and a
  # certificate that python3-cryptography writes (tests/data/cvrnsig); TLS
  # sessions talk to openssl s_server and s_client and a python3 ssl server
  # on loopback (tests/data/tls)
  openssl ca-certificates python3-cryptography
  # tests: fonts and the references they are checked against
  fonts-dejavu-core fonts-liberation2 fonts-noto-core python3-fonttools fontconfig
  fonts-wqy-zenhei opentype-sanitizer python3-freetype
  # tests: TrueType font programs are read, measured and prepared for PDF on
  # these fonts too, checked against fontTools, FreeType and ots-sanitize
  fonts-freefont-ttf fonts-droid-fallback
  # benchmarks: the font references measured beside the library
  libfreetype-dev libharfbuzz-bin
  # tests: RDF graphs are compared with rdflib, RDF/XML is read by rapper
  python3-rdflib raptor2-utils
  # tests: written XMP packets are checked well-formed by xmllint and read
  # back by exempi and exiftool
  libxml2-utils exempi libimage-exiftool-perl
  # tests: the JPEG 2000 fixtures are made by opj_compress and checked
  # against opj_decompress (tests/data/jpx/make_fixtures.sh)
  libopenjp2-tools
  # the predefined font tables (scripts/fonttables/generate.py) are made from
  # fontTools' glyph lists, the encodings of pdfminer and ghostscript, the
  # AFM files of the URW fonts and the CMaps and CID-to-Unicode files of
  # poppler-data, which the tests also compare the tables with; the metrics
  # of the standard 14 fonts come from the core-font AFM files that
  # python-matplotlib-data carries, and the tests compare their widths with
  # those of the metric-compatible URW fonts
  python3-pdfminer libgs10-common fonts-urw-base35 poppler-data python-matplotlib-data
  # tests: ghostscript's token operator is the reference of the PostScript
  # scanner, over the CMaps of poppler-data and the clear text that t1disasm
  # (t1utils) makes of the Type 1 fonts of fonts-urw-base35 and lmodern (the
  # Type 1 form of fonts-lmodern); the scanner's benchmark runs it beside
  ghostscript t1utils lmodern
  # tests: every Type 1 font of fonts-urw-base35, fonts-lmodern and
  # cm-super-minimal, and their PFA copies made by t1ascii (t1utils), read as
  # fontTools reads them; the Type 1 benchmark runs FreeType's ftbench
  # (freetype2-demos) over the URW fonts beside the library
  cm-super-minimal freetype2-demos
  # tests: the Type 1 fonts written back are checked by t1lint, and drawn
  # from t1testpage's proofs by ghostscript beside their sources
  # (lcdf-typetools)
  lcdf-typetools
  # tests: tx (afdko-bin) makes the CFF fonts that the URW Type 1 fonts
  # converted to CFF are drawn beside (tests/data/cff/conversions.py)
  afdko-bin
  # tests: the CFF tables of the OpenType fonts of fonts-urw-base35,
  # fonts-lmodern, fonts-stix and fonts-noto-cjk are read beside fontTools
  fonts-lmodern fonts-stix fonts-noto-cjk
  # tests and benchmarks: jq normalises the JSON texts the reader and writer
  # are compared on, and is timed beside them (tests/data/json/trees.py)
  jq
  # tests: pikepdf reads back the resources of written pages
  python3-pikepdf
  # tests: mpmath's elliptic integrals are the reference of the numerical
  # integration the macOS build evaluates them with
  python3-mpmath
  # tests: lxml reads the rich-text markup of the free-text fixtures beside
  # the rich-text parser (tests/data/annotation/richtext.py)
  python3-lxml
  # tests: files that pdftk attaches are listed as qpdf lists them
  # (tests/zidive/document/pdfembeddedfile_test.cpp)
  pdftk-java
  # tests: numpy computes the mixtures of NChannel colorants the colour tests
  # compare with
  python3-numpy
  # tests: tiffdump and tiffinfo read the TIFF files written, and python3-pil
  # decodes the PackBits rows encoded (tests/data/tiff/make.sh makes the
  # fixtures with both); benchmarks: tiffcp and PIL decode the LZW files
  # beside the library, whose photograph PIL and python3-numpy make
  # (bench/cvrntiff/tifstream_bench.cpp)
  libtiff-tools python3-pil
  # tests: python3-tifffile reads the TIFF images tiffcp and tiff2rgba write and
  # decodes the uncompressed, Deflate and PackBits ones, whose rows the sample
  # streams must deliver (tests/data/tiff/make-images.py)
  python3-tifffile
  # tests: the image codecs read JPEG files made by cjpeg and compare their
  # rows with djpeg's (libjpeg-turbo-progs, tests/data/codecs/make-jpeg.sh),
  # and the PNG files they write are checked by pngcheck
  libjpeg-turbo-progs pngcheck
  # tests: the HEIF codec reads files made by heif-enc and compares its rows
  # with the PNG files heif-convert decodes them to (tests/data/codecs/make-heif.sh)
  libheif-examples
  # tests: the pages the JBIG2 codec writes, and files assembled from the
  # JBIG2 encode filter's streams, are decoded by jbig2dec beside the codec
  # (tests/zidive/image/pdfcodecjb2_test.cpp)
  jbig2dec
  # tests: the GIF codec reads files made by gifbuild, and gif2rgb reads the
  # files it writes (giflib-tools, tests/data/codecs/make-gif.py)
  giflib-tools
  # tests: the BMP codec's rows are compared with bmptopnm's over files made
  # by ppmtobmp and byte by byte (tests/data/codecs/make-bmp.py), and the
  # portable bitmap codec reads files of pamtopnm, pnmtoplainpnm and pamdepth
  # (netpbm, tests/data/codecs/make-pnm.py)
  netpbm
  # tests: the PDF files of the file-reading tests are made by pdflatex,
  # pdftocairo and qpdf, which also writes what the tests compare with
  # (tests/data/pdffiles/make.sh); the TeX Live manuals are the larger set
  # compared the same way (tests/data/pdffiles/corpus.sh)
  qpdf poppler-utils texlive-latex-base texlive-latex-base-doc
  # tests: the XFDF import runs again under a German locale, with its decimal
  # comma, compiled by localedef from the locale sources
  locales
  # tests: colour transforms are compared with Little CMS's transicc on
  # ghostscript's, icc-profiles-free's and colord's ICC profiles (the damaged
  # profiles of tests/data/icc are made from ghostscript's); numpy recomputes
  # the Neugebauer tables and PIL the YCbCr conversions
  liblcms2-utils libgs-common icc-profiles-free colord-data python3-numpy python3-pil
  # benchmarks: qpdf's library and mutool read the large PDF file beside the
  # library, GNU time measures their peak memory (bench/zidive/pdffile_bench);
  # qpdf's library parses page content beside the library's
  # (bench/zidive/content_bench); tests: mutool trace gives the
  # transformations of the images content paints (tests/zidive/content)
  libqpdf-dev mupdf-tools time
  # benchmarks: cairo's PDF surface shows the lines of the text-output
  # benchmark beside the content generator (bench/zidive/textout_bench)
  libcairo2-dev
  # tests: ghostscript runs the calculator functions' operators on the same
  # procedures as the library (tests/zidive/color/pdfcalculator_test.cpp) and
  # draws the images whose tint transforms the functions' buffer form
  # converts (tests/zidive/color/pdffunction_test.cpp)
  ghostscript
  # tests: the colour-space pages are made by pikepdf and drawn by ghostscript
  # and mutool, tiffsep lists their separations, and img2pdf turns palette
  # PNG images (made and decoded by PIL) into Indexed pages
  # (tests/data/colorspaces/make_pages.py); img2pdf also stores a PNG file's
  # samples with their predictors for the image tests (tests/data/images/make.py)
  img2pdf
  # tests: the producer fixtures (tests/data/producers/make_fixtures.sh) are
  # text pages that LibreOffice writer exports, beside pdflatex, cairo and
  # ghostscript; lualatex's fontspec needs texlive-luatex, the cairo page is
  # a python3-cairo program and groff-base sets the ghostscript text page
  libreoffice-writer-nogui texlive-luatex python3-cairo groff-base
  # tests: the colour check's fixtures (tests/data/pagechecks/make_colour.sh)
  # are written by pdflatex with xcolor
  texlive-latex-recommended
  # the hyperref form of the form-field merge (tests/data/splmrgforms/make.py),
  # whose check box needs ZapfDingbats
  texlive-fonts-recommended
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "error: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
