#!/usr/bin/env python3
"""Makes the damaged and updated files of the file-reading tests.

Each file is written byte by byte here, revision by revision, so that its
damage sits exactly where the test needs it; the one object-stream file is
rewritten by qpdf (Debian package qpdf). Run without arguments: the files are
written beside this script and, as inputs the pdffile fuzz target replays,
into ../fuzz/pdffile/. The outputs are committed: the tests need no tool.

  generation-named-by-trailer-first  object 4 is 4 0 R in the older trailer,
                                     4 1 obj (a page's content) in the newer
                                     section
  older-section-damaged              the older table is malformed; the newer
                                     revision moves the catalog
  prev-naming-itself                 the newest section's Prev names itself:
                                     the older objects are listed nowhere else
  freed-object-still-referred-to     object 5 freed by the newer section while
                                     the page's Annots still names it
  endstream-missing                  a stream without endstream before two
                                     objects, one whose endstream is missing
                                     after a right Length
  null-in-object-stream              qpdf puts objects whose value is null into
                                     an object stream
  prev-zero, prev-indirect           a Prev of 0, and one given by reference
  update-after-damaged-section       the first table is malformed, and object
                                     4's stream, whose Length names object 5,
                                     holds a "(" and has no end; the update
                                     gives the page new content and the Info
                                     a new title
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.join(HERE, "..", "fuzz", "pdffile")


class Pdf:
    """The text of a file, its objects' positions recorded per revision."""

    def __init__(self, header=b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"):
        self.text = bytearray(header)
        self.entries = {}
        self.first = True

    def obj(self, number, body, generation=0):
        self.entries[number] = ("n", len(self.text), generation)
        self.text += b"%d %d obj\n%s\nendobj\n" % (number, generation, body)

    def stream(self, number, entries, data, generation=0):
        self.obj(number, b"<<%s /Length %d>>\nstream\n%s\nendstream" % (entries, len(data), data),
                 generation)

    def free(self, number, generation):
        self.entries[number] = ("f", 0, generation)

    def raw(self, data):
        self.text += data

    def xref(self, trailer, position=None):
        """A table of this revision's entries and its trailer; returns the
        table's position."""
        at = len(self.text)
        self.text += b"xref\n"
        if self.first:
            self.text += b"0 1\n0000000000 65535 f\r\n"
        for number in sorted(self.entries):
            kind, offset, generation = self.entries[number]
            self.text += b"%d 1\n%010d %05d %s\r\n" % (number, offset, generation, kind.encode())
        self.text += b"trailer\n<<%s>>\nstartxref\n%d\n%%%%EOF\n" % (trailer, at if position is None else position)
        self.entries = {}
        self.first = False
        return at


CATALOG = b"<</Type /Catalog /Pages 2 0 R>>"
PAGES = b"<</Type /Pages /Kids [3 0 R] /Count 1>>"


def one_page(pdf, page_entries=b"/Contents 4 0 R", content=b"0 0 m 10 10 l S"):
    pdf.obj(1, CATALOG)
    pdf.obj(2, PAGES)
    pdf.obj(3, b"<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] %s>>" % page_entries)
    pdf.stream(4, b"", content)


def generation_named_by_trailer_first():
    pdf = Pdf()
    one_page(pdf)
    pdf.obj(5, b"<</Title (first)>>")
    first = pdf.xref(b"/Size 6 /Root 1 0 R /Info 4 0 R")
    # The content moves to object 4 of generation 1; the older trailer still
    # names 4 0 R.
    pdf.obj(3, b"<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 1 R>>")
    pdf.stream(4, b"", b"0 0 m 50 50 l S", generation=1)
    pdf.xref(b"/Size 6 /Root 1 0 R /Info 5 0 R /Prev %d" % first)
    return pdf.text


def older_section_damaged():
    pdf = Pdf()
    one_page(pdf)
    first = pdf.xref(b"/Size 5 /Root 1 0 R")
    # An entry type that is neither n nor f: the older table does not load.
    at = pdf.text.rindex(b" n\r\n", 0, first + 120)
    pdf.text[at + 1:at + 2] = b"x"
    pdf.obj(1, b"<</Type /Catalog /Pages 2 0 R /Lang (newer)>>")
    pdf.xref(b"/Size 5 /Root 1 0 R /Prev %d" % first)
    return pdf.text


def prev_naming_itself():
    pdf = Pdf()
    one_page(pdf)
    for number in range(5, 94):
        pdf.obj(number, b"<</Index %d>>" % number)
    first = pdf.xref(b"/Size 94 /Root 1 0 R")
    pdf.obj(1, b"<</Type /Catalog /Pages 2 0 R /Lang (newer)>>")
    # The table's own position as Prev: 0000000000 stands for it and is
    # patched once the position is known.
    at = len(pdf.text)
    pdf.xref(b"/Size 94 /Root 1 0 R /Prev %010d" % at)
    del first
    return pdf.text


def freed_object_still_referred_to():
    pdf = Pdf()
    one_page(pdf, b"/Contents 4 0 R /Annots [5 0 R]")
    pdf.obj(5, b"<</Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (deleted)>>")
    first = pdf.xref(b"/Size 6 /Root 1 0 R")
    pdf.free(5, 1)
    pdf.xref(b"/Size 6 /Root 1 0 R /Prev %d" % first)
    return pdf.text


def endstream_missing():
    pdf = Pdf()
    pdf.obj(1, CATALOG)
    pdf.obj(2, b"<</Type /Pages /Kids [3 0 R 6 0 R] /Count 2>>")
    pdf.obj(3, b"<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R>>")
    # Object 4 claims too much data and has no endstream: its data ends
    # where endobj stands.
    pdf.entries[4] = ("n", len(pdf.text), 0)
    pdf.raw(b"4 0 obj\n<</Length 999>>\nstream\n0 0 m 10 10 l S\nendobj\n")
    # Object 5's Length is right and only endstream is missing.
    pdf.entries[5] = ("n", len(pdf.text), 0)
    pdf.raw(b"5 0 obj\n<</Length 15>>\nstream\n1 1 m 20 20 l S\nendobj\n")
    pdf.obj(6, b"<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R>>")
    # Object 7 has neither endstream nor endobj: its data stops at the next
    # object's header.
    pdf.entries[7] = ("n", len(pdf.text), 0)
    pdf.raw(b"7 0 obj\n<</Length 999>>\nstream\nabc\n")
    pdf.obj(8, b"(after)")
    pdf.stream(9, b"", b"last")
    pdf.xref(b"/Size 10 /Root 1 0 R")
    return pdf.text


def null_in_object_stream():
    pdf = Pdf(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    one_page(pdf, b"/Contents 4 0 R /Extra [5 0 R 6 0 R]")
    pdf.obj(5, b"null")
    pdf.obj(6, b"<</Kept true>>")
    pdf.xref(b"/Size 7 /Root 1 0 R")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "in.pdf")
        target = os.path.join(work, "out.pdf")
        with open(source, "wb") as out:
            out.write(pdf.text)
        subprocess.run(["qpdf", "--deterministic-id", "--object-streams=generate",
                        "--preserve-unreferenced", source, target], check=True)
        with open(target, "rb") as result:
            return result.read()


def prev_zero():
    pdf = Pdf()
    one_page(pdf)
    first = pdf.xref(b"/Size 5 /Root 1 0 R")
    del first
    pdf.obj(1, b"<</Type /Catalog /Pages 2 0 R /Lang (newer)>>")
    pdf.xref(b"/Size 5 /Root 1 0 R /Prev 0")
    return pdf.text


def prev_indirect():
    pdf = Pdf()
    one_page(pdf)
    first = pdf.xref(b"/Size 5 /Root 1 0 R")
    pdf.obj(1, b"<</Type /Catalog /Pages 2 0 R /Lang (newer)>>")
    pdf.obj(5, b"%d" % first)
    pdf.xref(b"/Size 6 /Root 1 0 R /Prev 5 0 R")
    return pdf.text


def update_after_damaged_section():
    pdf = Pdf()
    pdf.obj(1, CATALOG)
    pdf.obj(2, PAGES)
    pdf.obj(3, b"<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R>>")
    # Neither endstream nor endobj: read as tokens, the "(" would open a
    # string up to the end of the file.
    pdf.entries[4] = ("n", len(pdf.text), 0)
    pdf.raw(b"4 0 obj\n<</Length 5 0 R>>\nstream\nBT (unbalanced Tj ET\n")
    pdf.obj(5, b"21")
    pdf.obj(6, b"<</Title (original)>>")
    first = pdf.xref(b"/Size 7 /Root 1 0 R /Info 6 0 R")
    at = pdf.text.rindex(b" n\r\n", 0, first + 120)
    pdf.text[at + 1:at + 2] = b"x"
    pdf.obj(3, b"<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 7 0 R>>")
    pdf.stream(7, b"", b"0 0 m 50 50 l S")
    pdf.obj(6, b"<</Title (updated)>>")
    pdf.xref(b"/Size 8 /Root 1 0 R /Info 6 0 R /Prev %d" % first)
    return pdf.text


FILES = {
    "generation-named-by-trailer-first": generation_named_by_trailer_first,
    "older-section-damaged": older_section_damaged,
    "prev-naming-itself": prev_naming_itself,
    "freed-object-still-referred-to": freed_object_still_referred_to,
    "endstream-missing": endstream_missing,
    "null-in-object-stream": null_in_object_stream,
    "prev-zero": prev_zero,
    "prev-indirect": prev_indirect,
    "update-after-damaged-section": update_after_damaged_section,
}


def main():
    for name, make in FILES.items():
        text = make()
        with open(os.path.join(HERE, name + ".pdf"), "wb") as out:
            out.write(text)
        shutil.copyfile(os.path.join(HERE, name + ".pdf"), os.path.join(FUZZ, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
