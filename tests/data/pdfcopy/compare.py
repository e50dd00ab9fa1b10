#!/usr/bin/python3
# Compares PDF files with their copies as the peers read them, and prints one
# line "FILE: finding" for each difference (nothing when all agree):
#   qpdf --check          the copy has errors the input has not; the other
#                         checks only for inputs qpdf finds sound
#   pdftotext             the text of a page differs
#   pdftoppm -r 50 -gray  more than 0.5 % of a page's pixels differ by more
#                         than 16 levels, or the page sizes differ
#   mutool show outline   the outline (titles, nesting, target pages) differs
#   pdfinfo -struct-text  the structure tree differs
#   pikepdf               a link's destination page differs
# Needs qpdf, poppler-utils, mupdf-tools, python3-pikepdf and python3-numpy.
#
# Usage: compare.py LIST, where each line of LIST is
#   INPUT <tab> COPY <tab> PASSWORD [<tab> check]
# "check" compares a file's qpdf check only: for files whose reading the
# peers disagree on (the damaged files of the reading tests).
import multiprocessing
import re
import os
import subprocess
import sys
import tempfile

import numpy
import pikepdf


def run(arguments):
    return subprocess.run(arguments, capture_output=True)


# 0: sound, 2: errors, 3: warnings only.
def qpdf_status(path, password):
    return run(["qpdf", "--password=" + password, "--check", path]).returncode


def page_texts(path, password):
    done = run(["pdftotext", "-q", "-upw", password, path, "-"])
    return done.stdout.split(b"\f")


def read_pgm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    width, height = int(fields[1]), int(fields[2])
    return numpy.frombuffer(data, numpy.uint8, width * height, position + 1).reshape(height, width)


def renders(path, password, folder):
    prefix = os.path.join(folder, "page")
    run(["pdftoppm", "-q", "-r", "50", "-gray", "-upw", password, path, prefix])
    names = sorted(name for name in os.listdir(folder) if name.endswith(".pgm"))
    return [os.path.join(folder, name) for name in names]


def tool_output(arguments):
    return run(arguments).stdout


# A copy numbers its objects anew: the objects a tree names are compared by
# their place alone.
def struct_text(arguments):
    return re.sub(rb"Object [0-9]+ [0-9]+", b"Object", tool_output(arguments))


def destination_pages(path, password):
    with pikepdf.open(path, password=password) as pdf:
        index = {page.objgen: number for number, page in enumerate(pdf.pages)}
        root = pdf.Root
        names = {}
        if "/Names" in root and "/Dests" in root.Names:
            for key, value in pikepdf.NameTree(root.Names.Dests).items():
                names[str(key)] = value
        dests = root.get("/Dests")

        def page_of(dest):
            if isinstance(dest, (pikepdf.Name, pikepdf.String)):
                key = str(dest)
                if isinstance(dest, pikepdf.Name) and dests is not None:
                    dest = dests.get(dest)
                else:
                    dest = names.get(key)
            if isinstance(dest, pikepdf.Dictionary):
                dest = dest.get("/D")
            if isinstance(dest, pikepdf.Array) and len(dest) > 0:
                target = dest[0]
                if isinstance(target, pikepdf.Dictionary):
                    return index.get(target.objgen)
                return int(target) if isinstance(target, int) else None
            return None

        found = []
        for number, page in enumerate(pdf.pages):
            for annotation in page.get("/Annots", []):
                if not isinstance(annotation, pikepdf.Dictionary) or annotation.get("/Subtype") != "/Link":
                    continue
                dest = annotation.get("/Dest")
                action = annotation.get("/A")
                if dest is None and action is not None and action.get("/S") == "/GoTo":
                    dest = action.get("/D")
                if dest is not None:
                    found.append((number, page_of(dest)))
        return found


def compare(line):
    source, copy, password, *only = line.rstrip("\n").split("\t")
    name = os.path.basename(source)
    findings = []
    status = qpdf_status(source, password)
    if qpdf_status(copy, "") == 2 and status != 2:
        findings.append("qpdf --check finds errors in the copy only")
    # Damaged files are read differently by each reader: only their check
    # is compared.
    if status != 0 or only == ["check"]:
        return ["%s: %s" % (name, finding) for finding in findings]
    source_texts, copy_texts = page_texts(source, password), page_texts(copy, "")
    if len(source_texts) != len(copy_texts):
        findings.append("pdftotext: %d pages against %d" % (len(source_texts), len(copy_texts)))
    else:
        for number, (a, b) in enumerate(zip(source_texts, copy_texts)):
            if a != b:
                findings.append("pdftotext: page %d differs" % (number + 1))
    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        source_pages, copy_pages = renders(source, password, first), renders(copy, "", second)
        if len(source_pages) != len(copy_pages):
            findings.append("pdftoppm: %d pages against %d" % (len(source_pages), len(copy_pages)))
        for number, (a, b) in enumerate(zip(source_pages, copy_pages)):
            a, b = read_pgm(a), read_pgm(b)
            if a.shape != b.shape:
                findings.append("pdftoppm: page %d has another size" % (number + 1))
                continue
            apart = numpy.count_nonzero(numpy.abs(a.astype(int) - b.astype(int)) > 16)
            if apart > 0.005 * a.size:
                findings.append("pdftoppm: page %d differs in %d of %d pixels" % (number + 1, apart, a.size))
    # An outline mutool refuses (a loop) is one the copy mends.
    outline = run(["mutool", "show", "-p", password, source, "outline"])
    if outline.returncode == 0 and outline.stdout != tool_output(["mutool", "show", copy, "outline"]):
        findings.append("mutool show outline differs")
    if struct_text(["pdfinfo", "-upw", password, "-struct-text", source]) != \
            struct_text(["pdfinfo", "-struct-text", copy]):
        findings.append("pdfinfo -struct-text differs")
    try:
        if destination_pages(source, password) != destination_pages(copy, ""):
            findings.append("link destinations differ")
    except pikepdf.PdfError as error:
        findings.append("pikepdf: %s" % error)
    return ["%s: %s" % (name, finding) for finding in findings]


if __name__ == "__main__":
    with open(sys.argv[1]) as file:
        lines = [line for line in file if line.strip()]
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        for findings in pool.imap(compare, lines):
            for finding in findings:
                print(finding, flush=True)
