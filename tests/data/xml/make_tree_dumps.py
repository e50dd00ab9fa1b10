#!/usr/bin/python3
# Writes tree/<file>.lxml.txt for every fixture in tree/: the tree as
# python3-lxml (Debian package python3-lxml) reads it, one line per item,
# with each element's getpath(). gs-pdfa2.xmp is the XMP packet of a PDF that
# ghostscript (Debian package ghostscript) wrote from gs-pdfa2.ps with
#   gs -dPDFA=2 -dPDFACompatibilityPolicy=1 -sColorConversionStrategy=RGB
#      -sDEVICE=pdfwrite -o out.pdf gs-pdfa2.ps
# debian-*.xml are the XML catalogs of Debian's xml-core (/etc/xml).
# Run: /usr/bin/python3 make_tree_dumps.py
import os
from lxml import etree

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tree")


def escape(text):
    if text is None:
        return "-"
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def clark(ns, local):
    return "{%s}%s" % (ns or "", local)


def dump(node, tree, depth, out):
    pad = "  " * depth
    if isinstance(node, etree._Comment):
        out.append(pad + "C " + escape(node.text))
    elif isinstance(node, etree._ProcessingInstruction):
        out.append(pad + "P " + node.target + " " + escape(node.text))
    else:
        qname = etree.QName(node)
        out.append(pad + "E %s %s %s" % (node.prefix or "-", clark(qname.namespace, qname.localname),
                                         tree.getpath(node)))
        for key, value in node.attrib.items():
            attribute = etree.QName(key)
            out.append(pad + "  A %s=%s" % (clark(attribute.namespace, attribute.localname), escape(value)))
        out.append(pad + "  text " + escape(node.text))
        for child in node:
            dump(child, tree, depth + 1, out)
    out.append(pad + "tail " + escape(node.tail))


for name in sorted(os.listdir(HERE)):
    if name.endswith((".txt", ".ps")):
        continue
    tree = etree.parse(os.path.join(HERE, name), etree.XMLParser(remove_blank_text=False, resolve_entities=False))
    root = tree.getroot()
    top = list(reversed(list(root.itersiblings(preceding=True)))) + [root] + list(root.itersiblings())
    out = []
    for node in top:
        dump(node, tree, 0, out)
    with open(os.path.join(HERE, name + ".lxml.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
