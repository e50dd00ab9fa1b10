#!/usr/bin/env python3
# Makes the seeds of the pdfembeddedfiles fuzz target: small PDF files with
# embedded files in the EmbeddedFiles tree and in file attachment annotations,
# associated files of the catalog and pages, collections with schema and sort
# order, and hostile parts (Kids cycles, a deep chain, an FS naming a page, a
# Size of 3 GiB, file specifications without name or data).
# Needs python3 only.
import importlib.util
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pdfembeddedfiles")


def load_trees_seeds():
    """The pdftrees seed maker, whose pdf() writes a file of numbered objects."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pdftrees-seeds.py")
    spec = importlib.util.spec_from_file_location("pdftrees_seeds", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


pdf = load_trees_seeds().pdf


def stream(entries, data):
    return "<<%s /Length %d>>\nstream\n%s\nendstream" % (entries, len(data), data)


PAGES = {
    2: "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2>>",
    3: "<</Type /Page /Parent 2 0 R /AF [22 0 R] /Annots [<</Subtype /FileAttachment /FS 22 0 R>>]>>",
    4: "<</Type /Page /Parent 2 0 R /Annots [<</FS 4 0 R>> <</FS <</F (x)>>>> <</FS 23 0 R>>]>>",
}
FILES = {
    21: "<</Type /Filespec /F (big.bin) /UF <FEFF00620069006700E9> /EF <</F 31 0 R>> /AFRelationship /Data>>",
    22: "<</F (sub/a.txt) /Desc (first) /EF <</UF 32 0 R>> /CI <</N 2 /S (x)>>>>",
    23: "<</FS /URL /F (http://h/n.txt) /EF <</F 33 0 R>> /CI <</N 1>>>>",
    31: stream("/Type /EmbeddedFile /Subtype /application#2Foctet-stream"
               " /Params <</Size 3221225472 /ModDate (D:20240305140709+01'00)>>", ""),
    32: stream("/Params <</Size 3 /CheckSum <00112233445566778899AABBCCDDEEFF>>>", "abc"),
    33: stream("/Subtype /text#2Fplain /Params <</CreationDate (D:2023)>>", "note"),
}

SEEDS = {
    "tree-and-annotations": {
        1: "<</Type /Catalog /Pages 2 0 R /Names <</EmbeddedFiles 10 0 R>> /AF [21 0 R]>>",
        10: "<</Kids [11 0 R]>>",
        11: "<</Limits [(a) (b)] /Names [(a) 22 0 R (b) 21 0 R]>>",
        **PAGES, **FILES,
    },
    "collection-sorted": {
        1: "<</Type /Catalog /Pages 2 0 R /Names <</EmbeddedFiles <</Names [(a) 21 0 R (b) 22 0 R"
           " (c) 23 0 R]>>>> /Collection <</D (b) /View /D /Schema <</N <</Subtype /N>> /S <</Subtype /S>>"
           " /Size <</Subtype /Size>>>> /Sort <</S [/N /S] /A [false true]>>>>>>",
        **PAGES, **FILES,
    },
    "hostile-kids": {
        1: "<</Type /Catalog /Pages 2 0 R /Names <</EmbeddedFiles 10 0 R>>"
           " /Collection <</Sort <</S /Size>> /Schema <</Size <</Subtype /N>>>>>>>>",
        10: "<</Kids [10 0 R 11 0 R 12 0 R 100 0 R 5]>>",
        11: "<</Names [(a) 22 0 R (b) 4 0 R (c)]>>",
        12: "<</Kids [10 0 R]>>",
        **{n: "<</Kids [%d 0 R]>>" % (n + 1) for n in range(100, 200)},
        200: "<</Names [(deep) 21 0 R]>>",
        **PAGES, **FILES,
    },
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, objects in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(pdf(objects))
