#!/usr/bin/python3
"""Makes the optional-content files of the document tests and what poppler
shows of them.

Usage: make.py            (needs the Debian packages python3-pikepdf and
                           poppler-utils; the outputs are committed)

Each FILE.pdf has one page of black squares, each inside marked content
/OC /NAME (a group or a membership dictionary of the page's Properties);
"nested" regions are marked with one membership inside another. FILE.shown
lists, one line per region, the names (outer first) and 1 when pdftoppm
renders the square, 0 when it does not.
"""
import os
import subprocess
import tempfile

import pikepdf
from pikepdf import Array, Dictionary, Name, String

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 40


def group(pdf, name, usage=None):
    entries = Dictionary(Type=Name.OCG, Name=String(name))
    if usage is not None:
        entries.Usage = usage
    return pdf.make_indirect(entries)


def membership(pdf, groups, policy=None):
    entries = Dictionary(Type=Name.OCMD, OCGs=Array(groups))
    if policy is not None:
        entries.P = Name("/" + policy)
    return pdf.make_indirect(entries)


def probe(path, count):
    """1 for each region pdftoppm paints black."""
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["pdftoppm", "-gray", "-r", "72", "-singlefile", path, os.path.join(work, "p")],
                       check=True)
        with open(os.path.join(work, "p.pgm"), "rb") as image:
            data = image.read()
    header = data.split(b"\n", 3)
    width, height = map(int, header[1].split())
    pixels = header[3]
    shown = []
    for index in range(count):
        x, y = 20 + (index % 10) * 55 + SIZE // 2, 540 - (index // 10) * 55 + SIZE // 2
        shown.append(1 if pixels[(height - y) * width + x] < 128 else 0)
    return shown


def main():
    # Order tree with labels and nesting, overlapping radio groups, each
    # membership policy and nested marked content.
    pdf = pikepdf.new()
    a, b, c, d, e = (group(pdf, n) for n in "ABCDE")
    config = Dictionary(Order=Array([a, Array([String("Label"), b, c]), Array([Array([d])]), a]),
                        BaseState=Name.ON, OFF=Array([b, d]), Locked=Array([c]),
                        RBGroups=Array([Array([a, b]), Array([b, c])]))
    props = {"A": a, "B": b, "C": c, "D": d, "E": e}
    for policy in ("AllOn", "AnyOn", "AllOff", "AnyOff"):
        props["M" + policy + "AB"] = membership(pdf, [a, b], policy)
        props["M" + policy + "AC"] = membership(pdf, [a, c], policy)
        props["M" + policy + "BD"] = membership(pdf, [b, d], policy)
    props["MDefaultAB"] = membership(pdf, [a, b])
    regions = [[n] for n in props] + [["A", "B"], ["B", "A"], ["A", "C"], ["MAnyOnAB", "D"],
                                      ["MAllOffBD", "E"], ["C", "MAnyOffAC"]]
    build_with(pdf, os.path.join(HERE, "order.pdf"), [e, d, c, b, a], props, regions, config)

    # Everything off but what ON names.
    pdf = pikepdf.new()
    a, b = group(pdf, "A"), group(pdf, "B")
    config = Dictionary(BaseState=Name.OFF, ON=Array([a]), Order=Array([b, a]))
    properties = {"A": a, "B": b, "M": membership(pdf, [a, b], "AllOff")}
    build_with(pdf, os.path.join(HERE, "baseoff.pdf"), [a, b], properties, [["A"], ["B"], ["M"]], config)


def build_with(pdf, path, groups, properties, regions, config):
    """One page of regions, each marked with the properties it names (outer
    first), in a file whose OCProperties hold groups and config."""
    content = []
    for index, names in enumerate(regions):
        x, y = 20 + (index % 10) * 55, 540 - (index // 10) * 55
        content += ["/OC /%s BDC" % name for name in names]
        content.append("0 g %d %d %d %d re f" % (x, y, SIZE, SIZE))
        content += ["EMC"] * len(names)
    page = pdf.add_blank_page(page_size=(600, 600))
    page.obj.Contents = pdf.make_stream("\n".join(content).encode())
    page.obj.Resources = Dictionary(Properties=Dictionary({"/" + k: v for k, v in properties.items()}))
    pdf.Root.OCProperties = Dictionary(OCGs=Array(groups), D=config)
    pdf.save(path, static_id=True)
    shown = probe(path, len(regions))
    with open(path[:-4] + ".shown", "w") as out:
        for names, visible in zip(regions, shown):
            out.write("%s %d\n" % (" ".join(names), visible))


main()
