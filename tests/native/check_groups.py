"""Where the group attributes of the groups host's files are.

usage: check_groups.py OUT
groups.pdf: every form painted on the page is a transparency group and the
page's graphics states blend with Multiply at alpha 0.5; pdfa1b.pdf: no
transparency group anywhere; flags.pdf: of the two forms only the first is
isolated and knocks out.
"""
import sys

import pikepdf


def forms(path):
    pdf = pikepdf.open(path)
    page = pdf.pages[0]
    return pdf, [page.Resources.XObject[name] for name in sorted(page.Resources.XObject.keys())]


def transparency_group(form):
    group = form.get("/Group")
    return group is not None and group.get("/S") == pikepdf.Name.Transparency


def main(out):
    _, painted = forms(f"{out}/groups.pdf")
    assert painted and all(transparency_group(f) for f in painted if f.Subtype == "/Form"), "groups.pdf"
    pdf, _ = forms(f"{out}/groups.pdf")
    states = pdf.pages[0].Resources.ExtGState
    assert any(s.get("/BM") == pikepdf.Name.Multiply and float(s.get("/ca", 1)) == 0.5 for s in (states[k] for k in states.keys()))

    pdfa = pikepdf.open(f"{out}/pdfa1b.pdf")
    for obj in pdfa.objects:
        if isinstance(obj, pikepdf.Dictionary) and "/Group" in obj:
            assert not transparency_group(obj), "pdfa1b.pdf has a transparency group"

    _, two = forms(f"{out}/flags.pdf")
    flags = [(bool(f.Group.get("/I", False)), bool(f.Group.get("/K", False))) for f in two]
    assert sorted(flags) == [(False, False), (True, True)], flags
    print("groups: transparency groups, blending and flags where expected")


main(sys.argv[1])
