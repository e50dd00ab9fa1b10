"""Compares the annotations of a PDF merged with the XFDF cases of make.py
with what ISO 32000-1 makes of them, as pikepdf reads the file, and the
files that pdfdetach -saveall extracts with the bytes make.py encoded.
Prints one line per difference, then "ok" when there is none.
Usage: python3 check.py merged.pdf"""

import os
import subprocess
import sys
import tempfile

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make  # noqa: E402


def plain(value):
    """pikepdf values as Python values: names "/X", numbers to four places."""
    if isinstance(value, pikepdf.Name):
        return str(value)
    if isinstance(value, pikepdf.String):
        return str(value)
    if isinstance(value, pikepdf.Array):
        return [plain(item) for item in value]
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float)) or type(value).__name__ == "Decimal":
        return round(float(value), 4)
    return value


def matches(expected, actual):
    if isinstance(expected, dict):
        return isinstance(actual, pikepdf.Dictionary) and all(
            ("/" + key not in actual) if want is None else ("/" + key in actual and matches(want, actual["/" + key]))
            for key, want in expected.items())
    if expected == "present":
        return actual is not None
    if isinstance(expected, str) and expected.startswith("contains:"):
        return expected[len("contains:"):] in str(actual)
    value = plain(actual)
    if isinstance(expected, (int, float)) and not isinstance(expected, bool):
        return isinstance(value, float) and abs(value - expected) < 1e-4
    if isinstance(expected, list):
        return isinstance(value, list) and len(value) == len(expected) and all(
            matches(e, a) for e, a in zip(expected, actual))
    return value == expected


def main(path):
    pdf = pikepdf.open(path)
    found = {}
    for number, page in enumerate(pdf.pages):
        for annot in page.obj.get("/Annots", []):
            if "/NM" in annot:
                found[str(annot.NM)] = (number, annot)
            # Merged annotations are bound to their page.
            if annot.get("/P") is None or annot.P.objgen != page.obj.objgen:
                print("not bound to page %d: %s" % (number + 1, annot.get("/NM")))
    problems = 0
    for case, page, _, expected in make.CASES:
        if expected is None:
            if case in found:
                print("%s: made, should not be" % case)
                problems += 1
            continue
        if case not in found:
            print("%s: missing" % case)
            problems += 1
            continue
        number, annot = found[case]
        if number != page:
            print("%s: on page %d, not %d" % (case, number + 1, page + 1))
            problems += 1
        for key, want in expected.items():
            present = "/" + key in annot
            wrong = present if want is None else not present or not matches(want, annot["/" + key])
            if wrong:
                print("%s: /%s is %r, expected %s" % (case, key, plain(annot.get("/" + key)), want))
                problems += 1
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdfdetach", "-saveall", "-o", folder, path], check=True)
        extracted = sorted(os.listdir(folder))
        if extracted != sorted(make.PAYLOADS):
            print("attachments %s, expected %s" % (extracted, sorted(make.PAYLOADS)))
            problems += 1
        for name in extracted:
            with open(os.path.join(folder, name), "rb") as file:
                if file.read() != make.PAYLOADS.get(name):
                    print("attachment %s differs" % name)
                    problems += 1
    if problems == 0:
        print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
