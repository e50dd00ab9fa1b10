#!/usr/bin/env python3
"""Writes exiftool_xmp_forms.txt: the XMP properties that exiftool's tag tables
know for the namespaces of the 2005-06 XMP schema set, one per line as
"prefix name form", form being simple, bag, seq, alt or "lang alt".

Needs Debian's libimage-exiftool-perl. Run from this folder:
    python3 exiftool_xmp_forms.py > exiftool_xmp_forms.txt
"""
import subprocess
import xml.etree.ElementTree as ElementTree

PREFIXES = ["dc", "xmp", "xmpRights", "xmpMM", "xmpBJ", "xmpTPg", "xmpDM", "pdf", "photoshop", "crs",
            "exif", "tiff", "aux"]


def form(tag):
    if tag.get("type") == "lang-alt":
        return "lang alt"
    flags = (tag.get("flags") or "").split(",")
    for kind in ("Bag", "Seq", "Alt"):
        if kind in flags:
            return kind.lower()
    return "simple"


def main():
    listing = subprocess.run(["exiftool", "-listx", "-f", "-XMP:All"], capture_output=True).stdout
    tables = {table.get("name"): table for table in ElementTree.fromstring(listing).iter("table")}
    print("# exiftool", subprocess.run(["exiftool", "-ver"], check=True, capture_output=True,
                                       text=True).stdout.strip())
    for prefix in PREFIXES:
        for tag in tables["XMP::" + prefix].iter("tag"):
            if "Flattened" in (tag.get("flags") or "").split(","):
                continue
            print(prefix, tag.get("id"), form(tag))


main()
