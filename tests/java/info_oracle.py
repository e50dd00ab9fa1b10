#!/usr/bin/python3
"""The pikepdf side of the Java document-information checks (Debian's
python3-pikepdf): makes the fixtures and shows what pikepdf reads.

  info_oracle.py make OUT      writes the fixtures into OUT
  info_oracle.py docinfo PDF   the information entries: key, tab, the value's
                               UTF-8 bytes in hex (dates as they are stored)
  info_oracle.py xmp PDF OUT   the catalog's XMP packet as stored, into OUT
  info_oracle.py ocgs PDF      each group of /OCProperties: name, tab, 1 when
                               on in the default configuration, 0 when off;
                               then each label of the order tree, tab, 1
  info_oracle.py labels PDF    each page's label, one line each
  info_oracle.py af PDF        the catalog's associated files: name, tab,
                               AFRelationship, tab, Subtype
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

XMP = """<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Grüße ✓ 𝄞</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>"""


def page_pdf(pages=1):
    pdf = pikepdf.new()
    for i in range(pages):
        content = pdf.make_stream(b"0 g %d 100 200 300 re f" % (50 + 40 * i))
        pdf.pages.append(pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 400, 500]),
                                                 Contents=content)))
    return pdf


def with_info(path, entries, xmp=False):
    pdf = page_pdf()
    pdf.trailer.Info = pdf.make_indirect(Dictionary({"/" + k: String(v) for k, v in entries.items()}))
    if xmp:
        pdf.Root.Metadata = pdf.make_stream(XMP.encode("utf-8"), Type=Name.Metadata, Subtype=Name.XML)
    pdf.save(path)


def make(out):
    os.makedirs(out, exist_ok=True)
    with_info(os.path.join(out, "info-unicode.pdf"), {
        "Title": "Grüße ✓ 𝄞", "Author": "Zoë Ångström", "Subject": "Prüfung", "Keywords": "eins, zwei, 三",
        "Creator": "info_oracle", "Producer": "pikepdf", "CreationDate": "D:20240102030405+05'30'",
        "ModDate": "D:20231231235959-00'01'", "Zweck": "Prüfung ✓", "Plain": "value", "title": "lower case",
    }, xmp=True)
    with_info(os.path.join(out, "info-utc.pdf"), {
        "Title": "UTC", "CreationDate": "D:20200229120000Z", "ModDate": "D:19991231235959+14'00'",
    })
    # PDF/A-3 with two files associated with the document.
    pdf = page_pdf()
    files = Array()
    for name, relationship, subtype, data in [("data.csv", "Data", "text/csv", b"a,b\n1,2\n"),
                                              ("source.xml", "Source", "application/xml", b"<a>\xc3\xa4</a>\n")]:
        stream = pdf.make_stream(data, Type=Name.EmbeddedFile, Subtype=Name("/" + subtype.replace("/", "#2F")),
                                 Params=Dictionary(ModDate=String("D:20230405060708+02'00'"), Size=len(data)))
        spec = pdf.make_indirect(Dictionary(Type=Name.Filespec, F=String(name), UF=String(name),
                                            Desc=String("about " + name), EF=Dictionary(F=stream, UF=stream),
                                            AFRelationship=Name("/" + relationship)))
        files.append(spec)
    pdf.Root.AF = files
    pdf.Root.Names = Dictionary(EmbeddedFiles=Dictionary(Names=Array([String("data.csv"), files[0],
                                                                      String("source.xml"), files[1]])))
    pdf.save(os.path.join(out, "pdfa3-af.pdf"))
    # Page labels: i, ii, then, then none given (continuing decimal).
    pdf = page_pdf(5)
    pdf.Root.PageLabels = Dictionary(Nums=Array([0, Dictionary(S=Name.r), 2, Dictionary(S=Name.D, P=String("A-"))]))
    pdf.Root.Lang = String("de-CH")
    pdf.save(os.path.join(out, "labels.pdf"))


def docinfo(path):
    with pikepdf.open(path) as pdf:
        for key, value in pdf.docinfo.items():
            text = str(value) if isinstance(value, String) else ""
            print(key[1:] + "\t" + text.encode("utf-8").hex())


def xmp(path, out):
    with pikepdf.open(path) as pdf:
        if "/Metadata" in pdf.Root:
            with open(out, "wb") as packet:
                packet.write(pdf.Root.Metadata.read_bytes())


def ocgs(path):
    with pikepdf.open(path) as pdf:
        properties = pdf.Root.OCProperties
        default = properties.D
        base_on = default.get("/BaseState", Name.ON) != Name.OFF
        on = {g.objgen for g in default.get("/ON", [])}
        off = {g.objgen for g in default.get("/OFF", [])}
        for group in properties.OCGs:
            shown = (base_on and group.objgen not in off) or (group.objgen in on)
            print(str(group.get("/Name", "")) + "\t" + ("1" if shown else "0"))
        # The labels of the viewer's order tree, which the library lists as
        # entries without group, shown.
        pending = [default.get("/Order", Array())]
        while pending:
            for item in pending.pop():
                if isinstance(item, String):
                    print(str(item) + "\t1")
                elif isinstance(item, Array):
                    pending.append(item)


def labels(path):
    with pikepdf.open(path) as pdf:
        for page in pdf.pages:
            print(page.label)


def af(path):
    with pikepdf.open(path) as pdf:
        for spec in pdf.Root.get("/AF", []):
            subtype = str(spec.EF.F.get("/Subtype", ""))[1:]
            print(str(spec.UF) + "\t" + str(spec.AFRelationship)[1:] + "\t" + subtype)


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    {"make": make, "docinfo": docinfo, "xmp": xmp, "ocgs": ocgs, "labels": labels, "af": af}[command](*arguments)
