#!/usr/bin/env python3
"""Seeds of the fontconvert fuzz target: one embedded font of each kind from
the producers' files (tests/data/producers), as the target reads its input:
the font dictionary's entries, the descriptor's entries, the program."""
import pathlib
import pikepdf

HERE = pathlib.Path(__file__).resolve().parent
PRODUCERS = HERE.parent.parent / "tests" / "data" / "producers"
SEEDS = [("latex.pdf", "FontFile", "type1"), ("cairo-cff.pdf", "FontFile3", "cff"),
         ("writer.pdf", "FontFile2", "truetype")]

for pdf, key, name in SEEDS:
    with pikepdf.open(PRODUCERS / pdf) as document:
        for obj in document.objects:
            if not isinstance(obj, pikepdf.Dictionary) or obj.get("/Type") != "/Font":
                continue
            descriptor = obj.get("/FontDescriptor")
            if descriptor is None or "/" + key not in descriptor:
                continue
            program = descriptor["/" + key].read_bytes()
            font = f"/Subtype {obj['/Subtype']} /BaseFont {obj['/BaseFont']} /Encoding /WinAnsiEncoding"
            entries = f"/Flags 32 /{key} 5 0 R"
            (HERE / "fontconvert" / name).write_bytes(f"{font}\n{entries}\n".encode() + program)
            break
