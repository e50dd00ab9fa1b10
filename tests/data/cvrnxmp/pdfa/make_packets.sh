#!/bin/sh
# Makes the PDF/A packets the validation tests read: one small PDF/A file per
# producer and conformance level, of which only the XMP packet is kept.
# Debian packages: ghostscript, libreoffice-writer-nogui, texlive-latex-extra
# (pdfx), qpdf. Run in this folder; the PDF files are not kept.
set -eu
here=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The packet of a PDF file's catalog Metadata stream, written to $2.
packet() {
    qpdf --qdf --object-streams=disable "$1" "$work/qdf.pdf"
    python3 - "$work/qdf.pdf" "$2" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
match = re.search(rb'<\?xpacket begin=.*?<\?xpacket end=[^>]*\?>', data, re.S)
# The padding before the trailer is left out.
text = re.sub(rb'\s+(<\?xpacket end)', rb'\n\1', match.group(0))
open(sys.argv[2], 'wb').write(text + b'\n')
PY
}

# ghostscript: -dPDFA=1, 2 and 3 from a one-line PostScript page.
printf '%%!PS\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (XMP fixture) show showpage\n' \
    > "$work/page.ps"
for level in 1 2 3; do
    gs -q -dBATCH -dNOPAUSE -dNOOUTERSAVE -dPDFA=$level -dPDFACompatibilityPolicy=1 \
        -sColorConversionStrategy=RGB -sDEVICE=pdfwrite -sOutputFile="$work/gs$level.pdf" "$work/page.ps"
    packet "$work/gs$level.pdf" "$here/gs-pdfa$level.xmp"
done

# LibreOffice Writer's PDF/A export (SelectPdfVersion 1, 2 and 3: PDF/A-1b,
# -2b, -3b) of a one-line text document.
printf 'XMP fixture\n' > "$work/page.txt"
for level in 1 2 3; do
    HOME="$work" soffice --headless --convert-to \
        "pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"$level\"}}" \
        --outdir "$work/lo$level" "$work/page.txt" > /dev/null
    packet "$work/lo$level/page.pdf" "$here/lo-pdfa$level.xmp"
done

# pdflatex with the pdfx package: PDF/A-1b, -2b and -3b, with the metadata
# file pdfx reads.
for level in 1 2 3; do
    mkdir -p "$work/tex$level"
    cat > "$work/tex$level/page.xmpdata" <<'TEX'
\Title{XMP fixture}
\Author{Fixture Author}
\Keywords{one\sep two}
TEX
    printf '\\documentclass{article}\n\\usepackage[a-%sb]{pdfx}\n\\begin{document}\nXMP fixture\n\\end{document}\n' \
        "$level" > "$work/tex$level/page.tex"
    (cd "$work/tex$level" && pdflatex -interaction=batchmode page.tex > /dev/null)
    packet "$work/tex$level/page.pdf" "$here/pdfx-pdfa$level.xmp"
done
