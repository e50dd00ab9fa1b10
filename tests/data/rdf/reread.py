#!/usr/bin/python3
# Checks that written RDF/XML packets read back as the graphs they came from:
# each packet is read by rapper (Debian package raptor2-utils) and by rdflib
# (python3-rdflib), and both readings must be isomorphic to the source graph
# given as N-Triples (language tags compared without regard to case, as in
# isomorphic.py). A "packet" ending in ".nt" is a reading already made (by
# the library's own reader) and is compared as it is. The manifest has one
# "SOURCE.nt<TAB>PACKET<TAB>BASE" line per packet. Prints one block per
# packet that fails; exit 0 when all pass, 1 when some fail, 77 when rapper
# or rdflib is missing.
# Run: /usr/bin/python3 reread.py MANIFEST
import shutil
import subprocess
import sys
import tempfile

from isomorphic import graph_diff, isomorphic, load, to_isomorphic  # exits 77 without rdflib

if shutil.which("rapper") is None:
    sys.exit(77)


def difference(expected, found):
    _, missing, extra = graph_diff(to_isomorphic(expected), to_isomorphic(found))
    lines = ["  missing " + line for line in missing.serialize(format="nt").splitlines() if line.strip()]
    lines += ["  extra   " + line for line in extra.serialize(format="nt").splitlines() if line.strip()]
    return "\n".join(sorted(lines))


def rapper_reading(packet, base):
    rapper = subprocess.run(["rapper", "-q", "-i", "rdfxml", "-o", "ntriples", packet, base],
                            capture_output=True, text=True)
    if rapper.returncode != 0:
        raise ValueError(rapper.stderr.strip())
    with tempfile.NamedTemporaryFile("w", suffix=".nt", encoding="utf-8") as reading:
        reading.write(rapper.stdout)
        reading.flush()
        return load(reading.name, base)


def readings(packet, base):
    if packet.endswith(".nt"):
        return {"the library": lambda: load(packet, base)}
    return {"rapper": lambda: rapper_reading(packet, base), "rdflib": lambda: load(packet, base)}


def check(source, packet, base):
    expected = load(source, base)
    findings = []
    for reader, read in readings(packet, base).items():
        try:
            graph = read()
        except Exception as error:  # any reading failure is a finding
            findings.append("%s cannot read it: %s" % (reader, error))
            continue
        if not isomorphic(expected, graph):
            findings.append("%s reads another graph:\n%s" % (reader, difference(expected, graph)))
    return "\n".join(findings)


failed = False
with open(sys.argv[1], encoding="utf-8") as manifest:
    for line in manifest:
        source, packet, base = line.rstrip("\n").split("\t")
        finding = check(source, packet, base)
        if finding:
            failed = True
            print("== %s\n%s" % (packet, finding))
sys.exit(1 if failed else 0)
