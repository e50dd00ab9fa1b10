#!/usr/bin/env bash
# Writes the metadata packets of PDF files that Debian's tools make, as they
# stand in each file's metadata stream (qpdf, Debian package qpdf, extracts
# them), and their reference graphs:
#   packets/pdf-gs-pdfa1.xmp     ghostscript (ghostscript) writing PDF/A-1b
#                                with document information from a pdfmark
#   packets/pdf-hyperxmp.xmp     pdflatex with hyperref and hyperxmp
#                                (texlive-latex-base, texlive-latex-extra)
#   packets/pdf-pdfx.xmp         pdflatex with pdfx for PDF/A-2b
#                                (texlive-latex-extra)
#   packets/pdf-exiftool.xmp     exiftool (libimage-exiftool-perl) writing
#                                tags into ../pdffiles/latex.pdf
#   packets/pdf-pikepdf.xmp      pikepdf's metadata editor (python3-pikepdf)
#                                on ../pdffiles/latex.pdf
#   packets/<packet>.nt          the packet's graph as rapper (raptor2-utils)
#                                reads it, as make_packets.sh makes them
# Run: bash make_pdf_packets.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packets=$here/packets
latex_pdf=$here/../pdffiles/latex.pdf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Fixed dates: the same inputs give the same packets (identifiers that the
# tools draw at random still differ from run to run).
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1

# The decoded metadata stream of the document catalog of a PDF file.
metadata() {
  local root stream
  root=$(qpdf --show-object=trailer "$1" | grep -o '/Root [0-9]*' | cut -d' ' -f2)
  stream=$(qpdf --show-object="$root" "$1" | grep -o '/Metadata [0-9]*' | cut -d' ' -f2)
  qpdf --show-object="$stream" --filtered-stream-data "$1" > "$2"
}

cat > docinfo.ps <<'EOF'
%!PS
[ /Title (Title & <Sample> "quoted") /Author (A. Author; B. Author)
  /Subject (Metadata <from> DOCINFO) /Keywords (xmp, pdf, rdf) /Creator (make_pdf_packets.sh)
  /DOCINFO pdfmark
/Helvetica findfont 12 scalefont setfont 72 720 moveto (XMP fixture) show showpage
EOF
gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -dPDFA=1 -dPDFACompatibilityPolicy=1 \
  -sColorConversionStrategy=RGB -o gs.pdf docinfo.ps
metadata gs.pdf "$packets/pdf-gs-pdfa1.xmp"

cat > hyperxmp.tex <<'EOF'
\documentclass{article}
\usepackage{hyperxmp}
\usepackage{hyperref}
\hypersetup{
  pdftitle={A title with \& and <angle> brackets},
  pdfauthor={First Author, Second Author},
  pdfsubject={Packets written by hyperxmp},
  pdfkeywords={xmp, rdf, packet},
  pdfcopyright={Copyright (C) 2026 Nobody},
  pdflicenseurl={http://example.invalid/license},
  pdflang={de-DE},
  pdfcontactemail={nobody@example.invalid},
  pdfpublisher={Example Publisher},
  pdfdocumentid={uuid:00000000-0000-0000-0000-000000000001},
  pdfinstanceid={uuid:00000000-0000-0000-0000-000000000002},
  pdfversionid={1.0},
}
\begin{document}
XMP fixture.
\end{document}
EOF
# The second run knows the page count.
for run in 1 2; do pdflatex -interaction=batchmode hyperxmp.tex > /dev/null; done
metadata hyperxmp.pdf "$packets/pdf-hyperxmp.xmp"
# hyperxmp's description of its PRISM compliance-profile property is
# shortened to the wording the committed packet keeps.
sed -i 's/PRISM spec[a-z]* compliance profile/PRISM compliance profile/' "$packets/pdf-hyperxmp.xmp"

cat > pdfx.xmpdata <<'EOF'
\Title{A title with \& and <angle> brackets}
\Author{First Author\sep Second Author}
\Keywords{xmp\sep rdf\sep packet}
\Subject{Packets written by pdfx}
\Publisher{Example Publisher}
\Copyright{Copyright (C) 2026 Nobody}
\CopyrightURL{http://example.invalid/license}
\Language{de-DE}
EOF
cat > pdfx.tex <<'EOF'
\documentclass{article}
\usepackage[a-2b]{pdfx}
\begin{document}
XMP fixture.
\end{document}
EOF
pdflatex -interaction=batchmode pdfx.tex > /dev/null
metadata pdfx.pdf "$packets/pdf-pdfx.xmp"

exiftool -q -o exiftool.pdf -XMP-dc:Title="Ein Titel" -XMP-dc:Creator="A" -XMP-dc:Creator="B & C" \
  -XMP-xmpRights:WebStatement="http://example.invalid/rights?a=1&b=2" -XMP-xmpRights:Marked=True \
  -XMP-xmp:BaseURL="http://example.invalid/base/" -XMP-pdf:Keywords="k1, k2" \
  -XMP-xmpMM:DocumentID="uuid:1" -XMP-xmp:Rating=2 "$latex_pdf"
metadata exiftool.pdf "$packets/pdf-exiftool.xmp"

/usr/bin/python3 - "$latex_pdf" <<'EOF'
import sys
import pikepdf

with pikepdf.open(sys.argv[1]) as pdf:
    with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
        meta["dc:title"] = "Ein Titel & <mehr>"
        meta["dc:creator"] = ["A", "B"]
        meta["dc:subject"] = {"kw1", "kw2"}
        meta["dc:description"] = "Beschreibung"
        meta["pdf:Producer"] = "pikepdf"
        meta["xmp:CreateDate"] = "2026-01-02T03:04:05+00:00"
    pdf.save("pikepdf.pdf")
EOF
metadata pikepdf.pdf "$packets/pdf-pikepdf.xmp"

cd "$packets"
for packet in pdf-*.xmp; do
  rapper -q -i rdfxml -o ntriples -f scanForRDF "$packet" http://example.invalid/packet > "$packet.nt"
done
