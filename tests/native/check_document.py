#!/usr/bin/env python3
"""The peers of c_api_document: qpdf, pikepdf and pdfdetach.

  check_document.py make DIR                 the fixtures: files.pdf (PDF 2.0 with a
                                             plain, a document-associated, a
                                             page-associated and an attached file),
                                             pdfa3.pdf (the same files, claiming
                                             PDF/A-3b), named-open.pdf (opening at a
                                             named destination through GoTo), and
                                             check_forms' hostile form trees
                                             (kids-cycle.pdf is read)
  check_document.py readall PROGRAM OUT FILE...
                                             read over each FILE, PROGRAM's lines and
                                             data in OUT
  check_document.py read FILE LINES DIR      LINES (c_api_document read FILE DIR):
                                             permissions as qpdf --show-encryption,
                                             linearization as qpdf
                                             --check-linearization, the open
                                             destination, viewer settings, groups
                                             and the three file lists as pikepdf
                                             reads them, the terminal form fields'
                                             qualified names as qpdf --json lists
                                             them, the data as pdfdetach
                                             -saveall writes it
  check_document.py copied OUT LINES WANT    the codes of c_api_document copy are
                                             WANT (the codes of each file, files apart by |), and
                                             OUT holds what was added (pdfdetach
                                             -list, pikepdf's /AF), qpdf --check clean
  check_document.py set DIR                  what c_api_document set wrote
"""
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import threading

import pikepdf
from pikepdf import Array, Dictionary, Name, String

import check_forms as forms
import check_links as links

failures = []
# The direct-destination kinds the interface knows, by their kind names.
DIRECT_KINDS = {"XYZ": 1, "Fit": 2, "FitB": 2, "FitH": 3, "FitBH": 3, "FitV": 4, "FitBV": 4, "FitR": 5}
# The user password of the encrypted files of the tests.
TEST_PASSWORD = "user"
# The keys a file specification's name and stream are taken from, in order.
NAME_KEYS = ("/UF", "/F", "/DOS", "/Mac", "/Unix")
# The hosts run at once; the machine is shared.
WORKERS = 4
# Name trees and Order arrays of damaged files end here.
MAX_DEPTH = 32


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def units(text):
    """Text as the host prints it: UTF-16 units in hex, "-" for none."""
    if not text:
        return "-"
    data = text.encode("utf-16-be", errors="surrogatepass")
    return "".join("%04x" % int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2))


def text_of(value):
    """A PDF text string as text; None for anything else."""
    if not isinstance(value, String):
        return None
    raw = bytes(value)
    if raw.startswith(b"\xfe\xff"):
        return raw[2:].decode("utf-16-be", errors="replace")
    if raw.startswith(b"\xef\xbb\xbf"):
        return raw[3:].decode("utf-8", errors="replace")
    return raw.decode("pdfdoc", errors="replace")


def qpdf_password(password):
    """The arguments of qpdf for a list of none or one password."""
    return ["--password=" + text for text in password]


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, errors="replace")


# ---- Permissions, linearization, open destination ----------------------------------------------------


def expected_permissions(path, password):
    shown = run("qpdf", "--show-encryption", *qpdf_password(password), path).stdout
    found = re.search(r"^P = (-?\d+)", shown, re.M)
    return "-" if found is None else str(int(found.group(1)) & 0xF3C)


def expected_linearized(path, password):
    # A linearized file with damaged hint tables is linearized all the same.
    result = run("qpdf", "--check-linearization", *qpdf_password(password), path)
    return "0" if "is not linearized" in result.stdout + result.stderr else "1"


def expected_open(catalog):
    action = catalog.get("/OpenAction")
    if isinstance(action, Dictionary):
        action = action.get("/D") if action.get("/S") == Name.GoTo else None
    if isinstance(action, (Name, String)):
        name = str(action)[1:] if isinstance(action, Name) else text_of(action)
        return "named name=" + units(name)
    if isinstance(action, Array) and len(action) >= 2 and isinstance(action[1], Name):
        kind = DIRECT_KINDS.get(str(action[1])[1:])
        if kind is not None:
            return "direct %d" % kind
    return "-"


# ---- Optional content -------------------------------------------------------------------------------


def order_labels(order, labels, depth=0):
    if not isinstance(order, Array) or depth > MAX_DEPTH:
        return
    for entry in order:
        if isinstance(entry, String):
            labels.append(text_of(entry))
        elif isinstance(entry, Array):
            order_labels(entry, labels, depth + 1)


def expected_groups(catalog):
    """(state, name) of every group of OCGs under the D configuration and of
    every label of its Order (shown), sorted: the interface lists them in the
    viewer's order."""
    properties = catalog.get("/OCProperties")
    if not isinstance(properties, Dictionary) or not isinstance(properties.get("/OCGs"), Array):
        return []
    config = properties.get("/D")
    config = config if isinstance(config, Dictionary) else Dictionary()
    off = {o.objgen for o in config.get("/OFF", Array()) if isinstance(o, Dictionary)}
    on = {o.objgen for o in config.get("/ON", Array()) if isinstance(o, Dictionary)}
    base_off = config.get("/BaseState") == Name.OFF
    groups, seen = [], set()
    for group in properties.OCGs:
        if not isinstance(group, Dictionary) or group.objgen in seen:
            continue
        seen.add(group.objgen)
        hidden = group.objgen in off or (base_off and group.objgen not in on)
        groups.append((0 if hidden else 1, units(text_of(group.get("/Name")) or "")))
    labels = []
    order_labels(config.get("/Order"), labels)
    groups += [(1, units(label)) for label in labels]
    return sorted(groups)


# ---- Form fields ------------------------------------------------------------------------------------


# Differences from qpdf --json --json-key=acroform left out of the comparison,
# each with its cause:
# - signature fields: the field tree of the interface holds no signature
#   fields (they have their own list);
# - nameless top-level fields: a field without a partial name is no child of
#   the tree, which is keyed by partial names;
# - names several separate fields share (hyperref's radio buttons): the tree
#   holds the first field of a name only, qpdf lists them all under it;
# - documents without /AcroForm on which qpdf stops (exit 2) at a widget whose
#   Parent no form lists: qpdf writes no acroform key, and the host must list
#   no field there (pikepdf finds no form);
# - a field whose Parent chain loops (parent-loop.pdf of check_forms): qpdf
#   names it through the loop, so that fixture is not read here.
FIELDS_LEFT_OUT = ("signature", "nameless", "shared", "qpdf stops")
statistics = {key: 0 for key in ("documents", "forms", "fields") + FIELDS_LEFT_OUT}
statistics_lock = threading.Lock()


def tally(**figures):
    with statistics_lock:
        for key, value in figures.items():
            statistics[key] += value


def expected_fields(path, password, pdf):
    """The qualified names of the terminal fields qpdf --json lists, as the
    host prints them, and the names left out of the comparison."""
    result = run("qpdf", "--json", "--json-key=acroform", *qpdf_password(password), path)
    if result.returncode == 2 and "/AcroForm" not in pdf.Root:
        tally(**{"qpdf stops": 1})
        return set(), set()
    if result.returncode not in (0, 3):
        raise RuntimeError("qpdf --json failed (%d): %s" % (result.returncode, result.stderr[-400:]))
    names, signatures, nameless = set(), set(), 0
    for entry in json.loads(result.stdout)["acroform"]["fields"]:
        if entry["fieldtype"] == "/Sig":
            signatures.add(entry["fullname"])
        elif not entry["partialname"] and entry["parent"] is None:
            nameless += 1
        else:
            names.add(entry["fullname"])
    shared = forms.Walk(pdf).duplicates & names
    tally(signature=len(signatures), nameless=nameless, shared=len(shared))
    return {units(name) for name in names}, {units(name) for name in shared}


# ---- Embedded files --------------------------------------------------------------------------------


def name_tree_values(node, values, depth=0):
    if not isinstance(node, Dictionary) or depth > MAX_DEPTH:
        return
    names = node.get("/Names")
    if isinstance(names, Array):
        values += [names[i] for i in range(1, len(names), 2)]
    for kid in node.get("/Kids", Array()):
        name_tree_values(kid, values, depth + 1)


def af_specs(holder):
    files = holder.get("/AF") if isinstance(holder, Dictionary) else None
    return [spec for spec in files if isinstance(spec, Dictionary)] if isinstance(files, Array) else []


def pdf_date(value):
    """A date string as the host prints it, "-" when it is no date."""
    text = text_of(value) if isinstance(value, String) else None
    found = re.match(r"^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?([Z+-])?(\d{2})?'?(\d{2})?'?$",
                     (text or "").strip())
    if found is None:
        return "-"
    fields = [int(v) if v else d for v, d in zip(found.groups()[:6], (0, 1, 1, 0, 0, 0))]
    sign = -1 if found.group(7) == "-" else 1
    hours, minutes = int(found.group(8) or 0), int(found.group(9) or 0)
    return "%04d%02d%02d%02d%02d%02d%+d:%02d:%02d" % (*fields, sign, hours, minutes)


def first_entry(dictionary, keys=NAME_KEYS):
    for key in keys:
        if key in dictionary:
            return dictionary[key]
    return None


def file_line(spec):
    """What the host prints after the list's name for a file specification,
    None for one without file name."""
    name = first_entry(spec)
    if not isinstance(name, String):
        return None
    embedded = spec.get("/EF")
    stream = first_entry(embedded) if isinstance(embedded, Dictionary) else None
    stream = stream if isinstance(stream, pikepdf.Stream) else None
    subtype = stream.get("/Subtype") if stream is not None else None
    params = stream.get("/Params") if stream is not None else None
    relationship = spec.get("/AFRelationship")
    line = "name=%s desc=%s" % (units(text_of(name)), units(text_of(spec.get("/Desc")) or ""))
    line += " type=%s" % (str(subtype)[1:] if isinstance(subtype, Name) else "")
    line += " rel=%s" % (str(relationship)[1:] if isinstance(relationship, Name) else "")
    line += " date=%s" % pdf_date(params.get("/ModDate") if isinstance(params, Dictionary) else None)
    try:
        size = len(stream.read_bytes()) if stream is not None else -1
    except pikepdf.PdfError:
        size = None
    return line + " size=%s" % size


def expected_files(pdf):
    """The lines of the three lists: plain and all sorted, associated in order."""
    tree, annotated = [], []
    names = pdf.Root.get("/Names")
    if isinstance(names, Dictionary):
        name_tree_values(names.get("/EmbeddedFiles"), tree)
    pages = [page.obj for page in pdf.pages if isinstance(page.obj, Dictionary)]
    for page in pages:
        annotations = page.get("/Annots")
        for annotation in annotations if isinstance(annotations, Array) else []:
            if isinstance(annotation, Dictionary) and annotation.get("/Subtype") == Name.FileAttachment:
                if isinstance(annotation.get("/FS"), Dictionary):
                    annotated.append(annotation.FS)
    associated = af_specs(pdf.Root)
    linked = {spec.objgen for spec in associated}
    for page in pages:
        linked |= {spec.objgen for spec in af_specs(page)}
    marked = {spec.objgen for spec in annotated}
    named = {spec.objgen for spec in tree if isinstance(spec, Dictionary)}
    everything, seen = [], set()
    for spec in tree + annotated:
        if not isinstance(spec, Dictionary) or (spec.is_indirect and spec.objgen in seen):
            continue
        seen.add(spec.objgen)
        everything.append(spec)
    lists = {"plain": [], "associated": [], "all": []}
    for spec in everything:
        line = file_line(spec)
        if line is None:
            continue
        lists["all"].append(line)
        if spec.objgen not in linked and spec.objgen not in marked and spec.objgen in named:
            lists["plain"].append(line)
    lists["associated"] = [file_line(spec) or "unreadable 16" for spec in associated]
    return {"plain": sorted(lists["plain"]), "associated": lists["associated"], "all": sorted(lists["all"])}


def digests(folder):
    return sorted(hashlib.sha256(open(os.path.join(folder, n), "rb").read()).hexdigest()
                  for n in os.listdir(folder))


def check_data(path, out, count, password):
    """Every file pdfdetach saves is one the host saved, byte for byte."""
    upw = ["-upw", password[0]] if password else []
    listed = run("pdfdetach", *upw, "-list", path).stdout.splitlines()
    if not listed or not listed[0].endswith("embedded files"):
        return
    with tempfile.TemporaryDirectory() as saved:
        if run("pdfdetach", *upw, "-saveall", "-o", saved, path).returncode != 0:
            return
        ours = digests(out) if os.path.isdir(out) else []
        theirs = digests(saved)
        if not set(theirs) <= set(ours):
            fail("%s: pdfdetach saved %d files the host did not" % (path, len(set(theirs) - set(ours))))
    if int(listed[0].split()[0]) != count:
        fail("%s: pdfdetach lists %s, the host %d" % (path, listed[0], count))


def read(path, lines_path, out, password=()):
    lines = open(lines_path, encoding="ascii").read().splitlines()
    if lines and lines[0].startswith("unopened"):
        # Refused for its password: so does qpdf.
        if lines[0] == "unopened 17" and "invalid password" not in run("qpdf", "--check", path).stderr:
            fail("%s: refused for its password, which qpdf takes" % path)
        return
    shown = {"permissions": None, "linearized": None, "open": None, "settings": None}
    groups, files, fields = [], {"plain": [], "associated": [], "all": []}, []
    for line in lines:
        key, _, rest = line.partition(" ")
        if key == "ocg":
            state, _, name = rest.partition(" name=")
            groups.append((int(state), name))
        elif key == "field":
            fields.append(rest.partition("name=")[2])
        elif key == "file":
            kind, _, rest = rest.partition(" ")
            files[kind].append(rest)
        else:
            shown[key] = rest
    with pikepdf.open(path, password=password[0] if password else "") as pdf:
        catalog = pdf.Root
        want = {"permissions": expected_permissions(path, password),
                "linearized": expected_linearized(path, password),
                "open": expected_open(catalog), "settings": links.expected_settings(catalog)}
        for key, value in want.items():
            if shown[key] != value:
                fail("%s: %s %s, expected %s" % (path, key, shown[key], value))
        if sorted(groups) != expected_groups(catalog):
            fail("%s: groups %s, expected %s" % (path, sorted(groups), expected_groups(catalog)))
        expected = expected_files(pdf)
        qpdf_names, shared = expected_fields(path, password, pdf)
    if len(set(fields)) != len(fields):
        fail("%s: form fields listed twice: %s" % (path, sorted(fields)))
    fields = set(fields)
    if fields - shared != qpdf_names - shared:
        fail("%s: form fields %s more, %s fewer than qpdf" % (path, sorted(fields - qpdf_names),
                                                              sorted(qpdf_names - fields)))
    tally(documents=1, forms=int(bool(qpdf_names)), fields=len(qpdf_names - shared))
    got = {"plain": sorted(files["plain"]), "associated": files["associated"], "all": sorted(files["all"])}
    for kind in got:
        if got[kind] != expected[kind]:
            fail("%s: %s files %s, expected %s" % (path, kind, got[kind], expected[kind]))
    check_data(path, out, len(files["all"]), password)


# ---- Fixtures, copies and settings ----------------------------------------------------------------


def file_spec(pdf, name, data, subtype, relationship=None):
    stream = pikepdf.Stream(pdf, data)
    stream.Type = Name.EmbeddedFile
    stream.Subtype = Name("/" + subtype)
    stream.Params = Dictionary(Size=len(data), ModDate=String("D:20240309170500-01'30'"))
    spec = Dictionary(Type=Name.Filespec, F=String(name), UF=String(name), Desc=String("File " + name),
                      EF=Dictionary(F=stream, UF=stream))
    if relationship is not None:
        spec.AFRelationship = Name("/" + relationship)
    return pdf.make_indirect(spec)


def make_files(path, pdfa3):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    plain = file_spec(pdf, "plain.txt", b"plain file\n", "text/plain")
    data = file_spec(pdf, "data.csv", b"a,b\n1,2\n", "text/csv", "Data")
    source = file_spec(pdf, "source.xml", b"<source/>\n", "application/xml", "Source")
    attached = file_spec(pdf, "note.bin", bytes(range(256)), "application/octet-stream")
    pdf.Root.Names = Dictionary(EmbeddedFiles=Dictionary(Names=Array(
        [String("data.csv"), data, String("plain.txt"), plain, String("source.xml"), source])))
    pdf.Root.AF = Array([data])
    page = pdf.pages[0].obj
    page.AF = Array([source])
    page.Annots = Array([pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.FileAttachment,
                                                      Rect=Array([10, 10, 30, 30]), FS=attached,
                                                      Contents=String("Attached")))])
    if pdfa3:
        with pdf.open_metadata() as meta:
            meta["pdfaid:part"] = "3"
            meta["pdfaid:conformance"] = "B"
        pdf.save(path, min_version="1.7")
    else:
        pdf.save(path, force_version="2.0")


def make(folder):
    make_files(os.path.join(folder, "files.pdf"), False)
    make_files(os.path.join(folder, "pdfa3.pdf"), True)
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    pdf.Root.Names = Dictionary(Dests=Dictionary(Names=Array([String("intro"),
                                                              Array([pdf.pages[0].obj, Name.Fit])])))
    pdf.Root.OpenAction = Dictionary(S=Name.GoTo, D=String("intro"))
    pdf.save(os.path.join(folder, "named-open.pdf"))
    forms.make_hostile(folder)


def check_clean(path):
    result = run("qpdf", "--check", path)
    if result.returncode != 0:
        fail("%s: qpdf --check: %s" % (path, (result.stdout + result.stderr).strip()[-400:]))


def copied(out, lines_path, want):
    got = open(lines_path, encoding="ascii").read().splitlines()
    if got != ["copy " + codes for codes in want.split("|")]:
        fail("%s: %s, expected %s" % (out, got, want))
    check_clean(out)
    listed = run("pdfdetach", "-list", out).stdout.splitlines()
    added = sum(int(code == "0") for codes in want.split("|") for code in codes.split()[1:])
    count = int(listed[0].split()[0]) if listed and listed[0].endswith("embedded files") else 0
    if count != added:
        fail("%s: pdfdetach lists %d files, %d were added" % (out, count, added))
    with pikepdf.open(out) as pdf:
        associated = sum(int(codes.split()[2:3] == ["0"]) for codes in want.split("|"))
        if len(af_specs(pdf.Root)) != associated:
            fail("%s: %d associated files, expected %d" % (out, len(af_specs(pdf.Root)), associated))
        # The catalog's Version overrides the header's.
        version = str(pdf.Root.get("/Version", Name("/" + pdf.pdf_version)))[1:]
        part = pdf.open_metadata().get("{http://www.aiim.org/pdfa/ns/id/}part")
        if associated and version < "2.0" and part != "3":
            fail("%s: associated files in PDF %s" % (out, version))


def set_files(folder):
    for name in ("direct.pdf", "named.pdf", "ua.pdf", "intent.pdf"):
        check_clean(os.path.join(folder, name))
    with pikepdf.open(os.path.join(folder, "direct.pdf")) as pdf:
        action = pdf.Root.get("/OpenAction")
        if not isinstance(action, Array) or action[0].objgen != pdf.pages[0].obj.objgen or action[1] != Name.Fit:
            fail("direct.pdf: OpenAction %r" % action)
    with pikepdf.open(os.path.join(folder, "named.pdf")) as pdf:
        action = pdf.Root.get("/OpenAction")
        if not isinstance(action, Dictionary) or action.get("/S") != Name.GoTo or str(action.get("/D")) != "start":
            fail("named.pdf: OpenAction %r" % action)
    with pikepdf.open(os.path.join(folder, "ua.pdf")) as pdf:
        marked = pdf.Root.get("/MarkInfo", Dictionary()).get("/Marked")
        part = pdf.open_metadata().get("{http://www.aiim.org/pdfua/ns/id/}part")
        if marked is not True or part != "1":
            fail("ua.pdf: Marked %r, pdfuaid:part %r" % (marked, part))
    with pikepdf.open(os.path.join(folder, "intent.pdf")) as pdf:
        intents = pdf.Root.get("/OutputIntents", Array())
        if len(intents) != 1 or not isinstance(intents[0].get("/DestOutputProfile"), pikepdf.Stream):
            fail("intent.pdf: OutputIntents %r" % intents)


def read_all(program, out, paths):
    """read over every file, the host runs in parallel."""
    def one(job):
        number, path = job
        folder = os.path.join(out, "read-%d" % number)
        os.makedirs(folder, exist_ok=True)
        lines = os.path.join(out, "read-%d.txt" % number)
        # The encrypted files of the tests have the user password "user".
        for password in ([], [TEST_PASSWORD]):
            with open(lines, "w") as shown:
                result = subprocess.run([program, "read", path, folder] + password, stdout=shown,
                                        stderr=subprocess.PIPE, text=True, errors="replace")
            if result.returncode != 0:
                fail("%s: c_api_document read failed (%d): %s" % (path, result.returncode, result.stderr[-2000:]))
                return
            if not open(lines, encoding="ascii").read().startswith("unopened 17"):
                break
        try:
            read(path, lines, folder, password)
        except Exception as error:  # a peer that cannot read the file is a failure to look at
            fail("%s: %s: %s" % (path, type(error).__name__, error))
    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        list(pool.map(one, enumerate(paths)))
    print("%d documents read, %d failures" % (len(paths), len(failures)))
    print("form fields of %(documents)d documents compared with qpdf: %(fields)d fields of %(forms)d forms; "
          "left out: %(signature)d signature fields, %(nameless)d nameless fields, %(shared)d shared names, "
          "%(qpdf stops)d documents qpdf stops on" % statistics)


def main():
    if sys.argv[1] == "readall":
        read_all(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "copied":
        copied(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        set_files(sys.argv[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
