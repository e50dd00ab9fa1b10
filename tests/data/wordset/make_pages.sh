#!/bin/sh
# Writes into FOLDER the page set on which the extraction's words are measured
# against pdftotext's: the same English text (the first paragraphs of the
# GPL-3 that Debian ships) from six producers, and a page of Chinese and
# Japanese text:
#   latex.pdf      pdflatex, Computer Modern Type 1 fonts, justified
#   writer.pdf     LibreOffice Writer from flat ODF, Liberation Serif
#   docx.pdf       the same document saved as .docx and exported again
#   cairo.pdf      python3-cairo's toy text API, DejaVu Sans
#   ps2pdf.pdf     a PostScript program in Times-Roman through ghostscript
#   cjk.pdf        LibreOffice Writer with Noto Sans CJK text
# Usage: make_pages.sh FOLDER
set -eu
out=$1
mkdir -p "$out"
cd "$out"
text=/usr/share/common-licenses/GPL-3
# The paragraphs from the Preamble on, joined lines, about 900 words.
sed -n '/^ *Preamble/,/^ *TERMS AND CONDITIONS/p' "$text" | sed '1d;$d' |
  awk 'BEGIN{RS=""} {gsub(/\n */," "); gsub(/^ +/,""); print}' > paragraphs.txt

# pdflatex
{
  printf '\\documentclass{article}\\usepackage[T1]{fontenc}\\begin{document}\n'
  sed 's/[&%$#_{}~^\\]/ /g' paragraphs.txt | awk '{print; print ""}'
  printf '\\end{document}\n'
} > latex.tex
pdflatex -interaction=batchmode latex.tex > /dev/null

# LibreOffice: the paragraphs in a flat ODF text, then the .docx round trip.
xml_text() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' "$1"; }
writer_document() {
  font=$1
  body=$2
  cat <<ODF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="F" svg:font-family="'$font'"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:text-properties
 style:font-name="F" style:font-name-asian="F" fo:font-size="11pt" style:font-size-asian="11pt"/>
</style:default-style></office:styles>
<office:body><office:text>
$(awk '{print "<text:p>" $0 "</text:p>"}' "$body")
</office:text></office:body></office:document>
ODF
}
xml_text paragraphs.txt > paragraphs.xml
writer_document "Liberation Serif" paragraphs.xml > writer.fodt
soffice --headless --convert-to pdf writer.fodt > /dev/null 2>&1
soffice --headless --convert-to docx writer.fodt > /dev/null 2>&1
mv writer.docx docx.docx
soffice --headless --convert-to pdf docx.docx > /dev/null 2>&1

# cairo, lines broken at 90 characters.
fold -s -w 90 paragraphs.txt > lines.txt
/usr/bin/python3 - <<'PY'
import cairo
surface = cairo.PDFSurface("cairo.pdf", 595, 842)
context = cairo.Context(surface)
context.select_font_face("DejaVu Sans")
context.set_font_size(9)
y = 40
for line in open("lines.txt", encoding="utf-8"):
    if y > 810:
        context.show_page()
        y = 40
    context.move_to(36, y)
    context.show_text(line.rstrip("\n"))
    y += 12
surface.finish()
PY

# ghostscript: a PostScript program that shows the lines in Times-Roman.
{
  printf '%%!PS\n/Times-Roman findfont 10 scalefont setfont\n/y 800 def\n'
  printf '/line { 36 y moveto show /y y 13 sub def y 40 lt { showpage /y 800 def } if } def\n'
  sed 's/[\\()]/\\&/g; s/^/(/; s/$/) line/' lines.txt
  printf 'showpage\n'
} > ps2pdf.ps
ps2pdf ps2pdf.ps ps2pdf.pdf

# CJK: a Chinese and a Japanese paragraph in Noto Sans CJK.
cat > cjk.txt <<'CJK'
一二三人文 中文的文字处理是一个重要的问题。我们在这里写下几句常见的句子，用来检查文字的提取。火女子言食馬高長米。
日本語の文章を書きます。これは文字の抽出を確かめるための短い段落です。東京と大阪は大きな町です。
CJK
xml_text cjk.txt > cjk.xml
writer_document "Noto Sans CJK SC" cjk.xml > cjk.fodt
soffice --headless --convert-to pdf cjk.fodt > /dev/null 2>&1
rm -f ./*.aux ./*.log
ls ./*.pdf
