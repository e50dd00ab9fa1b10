#!/usr/bin/python3
# Checks that written RDF/XML packets read back as the graphs they came from:
# each packet is read by rapper (Debian package raptor2-utils) and by rdflib
# (python3-rdflib), and both readings must be isomorphic to the source graph
# given as N-Triples. The manifest has one "SOURCE.nt<TAB>PACKET<TAB>BASE"
# line per packet. Prints one block per packet that fails; exit 0 when all
# pass, 1 when some fail, 77 when rapper or rdflib is missing.
# Run: /usr/bin/python3 reread.py MANIFEST
import shutil
import subprocess
import sys

try:
    from rdflib import Graph
    from rdflib.compare import graph_diff, isomorphic, to_isomorphic
except ImportError:
    sys.exit(77)
if shutil.which("rapper") is None:
    sys.exit(77)


def difference(expected, found):
    _, missing, extra = graph_diff(to_isomorphic(expected), to_isomorphic(found))
    lines = ["  missing " + line for line in missing.serialize(format="nt").splitlines() if line.strip()]
    lines += ["  extra   " + line for line in extra.serialize(format="nt").splitlines() if line.strip()]
    return "\n".join(sorted(lines))


def check(source, packet, base):
    expected = Graph().parse(source, format="nt")
    readings = {}
    rapper = subprocess.run(["rapper", "-q", "-i", "rdfxml", "-o", "ntriples", packet, base],
                            capture_output=True, text=True)
    if rapper.returncode != 0:
        return "rapper cannot read it: " + rapper.stderr.strip()
    readings["rapper"] = Graph().parse(data=rapper.stdout, format="nt")
    try:
        readings["rdflib"] = Graph().parse(packet, format="xml", publicID=base)
    except Exception as error:  # any reading failure is a finding
        return "rdflib cannot read it: %s" % error
    return "\n".join("%s reads another graph:\n%s" % (reader, difference(expected, graph))
                     for reader, graph in readings.items() if not isomorphic(expected, graph))


failed = False
with open(sys.argv[1], encoding="utf-8") as manifest:
    for line in manifest:
        source, packet, base = line.rstrip("\n").split("\t")
        finding = check(source, packet, base)
        if finding:
            failed = True
            print("== %s\n%s" % (packet, finding))
sys.exit(1 if failed else 0)
