"""Follows the chains of a copy of make_chains.py's files and prints the
number of distinct objects on them: the /Next ring from the first page's
/Chain back to its start (ring.pdf), or the forms drawing each other from
the first page's /F (forms.pdf). Exits 1 when the ring does not close.

usage: check_queued_chains.py ring|forms COPY"""
import sys

import pikepdf


def ring(page):
    start = link = page.obj.Chain
    seen = set()
    while link.objgen not in seen:
        seen.add(link.objgen)
        link = link.Next
    return len(seen), link.objgen == start.objgen


def forms(page):
    seen = set()
    form = page.obj.Resources.XObject.F
    while form is not None and form.objgen not in seen:
        seen.add(form.objgen)
        form = form.Resources.get("/XObject", {}).get("/F")
    return len(seen), True


def main(kind, path):
    with pikepdf.open(path) as pdf:
        count, closed = (ring if kind == "ring" else forms)(pdf.pages[0])
    print(count)
    return 0 if closed else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
