"""Reads what c_api_metadata reads and writes with pdfinfo, pdfdetach and pikepdf.

usage: check_metadata.py read PROGRAM WORK FILE...
         PROGRAM's entries of each FILE equal pdfinfo -isodates (the texts,
         and the dates as instants), its XMP the bytes of pdfinfo -meta, its
         custom entries pikepdf's docinfo and pdfinfo -custom. Where the XMP
         and the Info dictionary disagree the library reads the XMP, which
         pikepdf's metadata then gives; a title or subject whose language
         alternative has no "x-default" item reads as absent. Prints the
         number of files and entries compared.
       check_metadata.py written OUT
         the files c_api_metadata checks wrote into OUT, as OUT/expected.txt
         lists them: entries in the Info dictionary and the XMP, dates,
         custom entries and the language; the embedded files byte for byte;
         the output intent.
Exits 1 on any failure. Needs poppler-utils and python3-pikepdf."""
import datetime
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import pikepdf

TEXTS = ("Title", "Author", "Subject", "Keywords", "Creator", "Producer")
DATES = ("CreationDate", "ModDate")
STANDARD = set(TEXTS + DATES + ("Trapped",))
# The XMP properties the library reads each entry from, before the Info.
XMP = {"Title": "dc:title", "Author": "dc:creator", "Subject": "dc:description", "Keywords": "pdf:Keywords",
       "Creator": "xmp:CreatorTool", "Producer": "pdf:Producer", "CreationDate": "xmp:CreateDate",
       "ModDate": "xmp:ModifyDate"}

DC = "http://purl.org/dc/elements/1.1/"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

failures = []


def fail(message):
    failures.append(message)
    print(message, file=sys.stderr)


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), text)


def program_entries(program, path, xmp):
    out = subprocess.run([program, "read", path, xmp], capture_output=True, check=True).stdout.decode()
    entries, custom = {}, {}
    for line in out.splitlines():
        key, _, value = line.partition("\t")
        if key == "Custom":
            name, _, value = value.partition("\t")
            custom[unescape(name)] = unescape(value)
        else:
            entries[key] = unescape(value)
    return entries, custom


def pdfinfo(path, *options):
    run = subprocess.run(["pdfinfo", *options, path], capture_output=True)
    return run.stdout.decode("utf-8", "replace") if run.returncode == 0 else None


def info_entries(text):
    """pdfinfo's lines: the key and its colon padded with blanks to 17
    characters, then the value as it is (leading blanks included)."""
    entries = {}
    for line in text.split("\n"):
        match = re.match(r"^([^:]+):", line)
        if match:
            key = match.group(1)
            entries[key] = line[17:] if len(key) < 16 else line[len(key) + 1:].lstrip()
    return entries


def instant(text):
    """An ISO 8601 date as seconds since the epoch; absent offsets are UTC."""
    match = re.match(r"^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|[+-]\d\d(?::?\d\d)?)?$", text or "")
    if not match:
        return None
    y, mo, d, h, mi, s = (int(v) for v in match.groups()[:6])
    offset = match.group(7) or "Z"
    digits = offset[1:].replace(":", "")
    minutes = 0 if offset == "Z" else (1 if offset[0] == "+" else -1) * (int(digits[:2]) * 60 + int(digits[2:] or 0))
    try:
        moment = datetime.datetime(y, mo, d, h, mi, s, tzinfo=datetime.timezone.utc)
    except ValueError:
        return None
    return moment.timestamp() - minutes * 60


def xmp_value(pdf, key):
    try:
        meta = pdf.open_metadata()
        value = meta.get(XMP[key])
    except Exception:
        return None
    if isinstance(value, (list, set)):
        value = "; ".join(sorted(value)) if isinstance(value, set) else "; ".join(value)
    return value


def lacks_default(packet, key):
    """Whether the packet's language alternative of key has items but none
    for "x-default"."""
    name = {"Title": "title", "Subject": "description"}.get(key)
    if name is None or not packet:
        return False
    try:
        root = ElementTree.fromstring(packet)
    except ElementTree.ParseError:
        return False
    items = root.findall(f".//{{{DC}}}{name}/{{{RDF}}}Alt/{{{RDF}}}li")
    return bool(items) and all(item.get(XML_LANG) != "x-default" for item in items)


def expected_custom(pdf):
    custom = {}
    for key, value in pdf.docinfo.items():
        name = key[1:]
        if name in STANDARD or not isinstance(value, pikepdf.String):
            continue
        custom[name] = str(value)
    return custom


def compare_file(program, work, path, counts):
    xmp = os.path.join(work, "packet.xmp")
    entries, custom = program_entries(program, path, xmp)
    info = pdfinfo(path, "-isodates")
    if "Refused" in entries or info is None:
        return
    counts["files"] += 1
    peer = info_entries(info)
    try:
        pdf = pikepdf.open(path)
    except Exception:
        pdf = None
    packet = open(xmp, "rb").read() if os.path.exists(xmp) else b""
    for key in TEXTS + DATES:
        # pdfinfo prints an empty entry, which the library reads as absent,
        # and a text with NUL characters, which C text ends at the first.
        ours, theirs = entries.get(key), (peer.get(key) or "").split("\0")[0] or None
        same = ours == theirs if key in TEXTS else instant(ours) == instant(theirs)
        if not same and ours is None and lacks_default(packet, key):
            # A language alternative without an "x-default" item gives no
            # text; pdfinfo reads the Info entry instead.
            counts["no x-default"] += 1
            continue
        if not same and pdf is not None and xmp_value(pdf, key) is not None:
            # The XMP wins where it has the entry.
            theirs = str(xmp_value(pdf, key))
            same = ours == theirs if key in TEXTS else instant(ours) == instant(theirs)
            counts["from XMP"] += 1
        counts["entries"] += 1
        if not same:
            fail(f"{path}: {key} {ours!r}, pdfinfo or XMP {theirs!r}")
    meta = subprocess.run(["pdfinfo", "-meta", path], capture_output=True).stdout
    # pdfinfo ends what it prints with a line feed of its own.
    if packet and meta != packet + b"\n":
        fail(f"{path}: the XMP differs from pdfinfo -meta")
    if not packet and pdf is not None and isinstance(pdf.Root.get("/Metadata"), pikepdf.Stream):
        fail(f"{path}: no XMP, though the catalog has a Metadata stream")
    counts["xmp"] += bool(packet)
    if pdf is not None:
        if custom != expected_custom(pdf):
            fail(f"{path}: custom {custom}, pikepdf {expected_custom(pdf)}")
        counts["custom"] += len(custom)


def read(program, work, paths):
    counts = {"files": 0, "entries": 0, "from XMP": 0, "no x-default": 0, "xmp": 0, "custom": 0}
    for path in paths:
        compare_file(program, work, path, counts)
    print(" ".join(f"{k}={v}" for k, v in counts.items()))


def check_written(out, name, text, date):
    path = os.path.join(out, name)
    peer = info_entries(pdfinfo(path, "-isodates"))
    pdf = pikepdf.open(path)
    for key in TEXTS[:-1]:
        if peer.get(key) != text or str(pdf.docinfo.get("/" + key)) != text:
            fail(f"{name}: {key} pdfinfo {peer.get(key)!r}, pikepdf {pdf.docinfo.get('/' + key)!r}")
        if xmp_value(pdf, key) != text:
            fail(f"{name}: XMP {XMP[key]} {xmp_value(pdf, key)!r}")
    created = str(pdf.docinfo.get("/CreationDate"))
    moment = pikepdf.models.metadata.decode_pdf_date(created)
    if moment.timestamp() != instant(date) or instant(xmp_value(pdf, "CreationDate")) != instant(date):
        fail(f"{name}: CreationDate {created!r}, XMP {xmp_value(pdf, 'CreationDate')!r}, set {date}")
    if expected_custom(pdf) != {"Custom": text, text: "key"}:
        fail(f"{name}: custom entries {expected_custom(pdf)}")
    listed = pdfinfo(path, "-custom")
    for key, value in expected_custom(pdf).items():
        if not re.search(rf"^{re.escape(key)}:\s*{re.escape(value)}$", listed, re.M):
            fail(f"{name}: pdfinfo -custom lacks {key}")
    language = pdf.Root.get("/Lang")
    tag = "de-CH" if name == "written-0.pdf" else text
    if not isinstance(language, pikepdf.String) or str(language) != tag:
        fail(f"{name}: Lang {language!r}")


def check_files(out, name, sources):
    path = os.path.join(out, name)
    listed = subprocess.run(["pdfdetach", "-list", path], capture_output=True, check=True).stdout.decode()
    names = sorted(os.path.basename(s) for s in sources)
    if sorted(re.findall(r"^\d+: (.*)$", listed, re.M)) != names:
        fail(f"{name}: pdfdetach lists {listed!r}, expected {names}")
    with tempfile.TemporaryDirectory() as saved:
        subprocess.run(["pdfdetach", "-saveall", "-o", saved, path], check=True)
        for source in sources:
            copy = os.path.join(saved, os.path.basename(source))
            if not os.path.exists(copy) or open(copy, "rb").read() != open(source, "rb").read():
                fail(f"{name}: {os.path.basename(source)} differs from its source")


def check_intent(out, name, source):
    ours = pikepdf.open(os.path.join(out, name)).Root.OutputIntents
    theirs = pikepdf.open(source).Root.OutputIntents
    if len(ours) != 1 or ours[0].S != theirs[0].S or \
            ours[0].DestOutputProfile.read_bytes() != theirs[0].DestOutputProfile.read_bytes():
        fail(f"{name}: output intents differ")


def written(out):
    for line in open(os.path.join(out, "expected.txt"), encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if fields[0].startswith("written-"):
            check_written(out, fields[0], fields[1], fields[3])
        elif fields[0].startswith("files-"):
            check_files(out, fields[0], fields[1:])
        elif fields[0] == "intent.pdf":
            check_intent(out, fields[0], fields[1])


def main():
    if sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        written(sys.argv[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
