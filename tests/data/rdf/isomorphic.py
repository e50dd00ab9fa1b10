#!/usr/bin/python3
# Compares two RDF graphs for isomorphism with python3-rdflib (Debian package
# python3-rdflib): each file is N-Triples when its name ends in ".nt", else
# RDF/XML read against the --base URI. Exit 0 when isomorphic; 1 when not,
# listing the statements each graph has alone; 2 when a file does not read;
# 77 when rdflib is missing.
# Run: /usr/bin/python3 isomorphic.py [--base URI] FIRST SECOND
import sys

try:
    from rdflib import Graph, Literal
    from rdflib.compare import graph_diff, isomorphic, to_isomorphic
except ImportError:
    sys.exit(77)


def lowercase_language(term):
    if isinstance(term, Literal) and term.language:
        return Literal(str(term), lang=term.language.lower())
    return term


# Language tags compare without regard to case: both graphs get them in
# lower case.
def load(path, base):
    graph = Graph()
    if path.endswith(".nt"):
        graph.parse(path, format="nt")
    else:
        graph.parse(path, format="xml", publicID=base)
    folded = Graph()
    for subject, predicate, obj in graph:
        folded.add((subject, predicate, lowercase_language(obj)))
    return folded


def main():
    args = sys.argv[1:]
    base = None
    if len(args) == 4 and args[0] == "--base":
        base, args = args[1], args[2:]
    if len(args) != 2:
        sys.exit("usage: isomorphic.py [--base URI] FIRST SECOND")
    try:
        first, second = (load(path, base) for path in args)
    except Exception as error:  # any reading failure is a finding, not a crash
        print("unreadable: %s" % error)
        sys.exit(2)
    if isomorphic(first, second):
        sys.exit(0)
    _, only_first, only_second = graph_diff(to_isomorphic(first), to_isomorphic(second))
    for label, graph in (("only in first", only_first), ("only in second", only_second)):
        print("== " + label)
        for line in sorted(graph.serialize(format="nt").splitlines()):
            if line.strip():
                print(line)
    sys.exit(1)


if __name__ == "__main__":
    main()
