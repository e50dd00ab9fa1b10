"""pikepdf's reading of structure trees, against which c_api_structure's
output is held, and the checks of the tagged document it builds.

  list DATA OUT         writes OUT/files.txt: the PDF files of DATA whose
                        catalog has a StructTreeRoot, and trees made here
                        (OUT/made-*.pdf) with the shapes files in the wild
                        take
  read FILE OUTPUT...   compares the C program's walk of each FILE, its
                        OUTPUT, with pikepdf's
  built FILE            checks the tagged document: pdfinfo -struct-text,
                        marked content, parent tree, texts, pdftotext, qpdf
"""
import pathlib
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

# The depth to which c_api_structure walks.
MAX_DEPTH = 64


def fail(message):
    sys.exit(message)


def is_element(value):
    return isinstance(value, Dictionary) and isinstance(value.get("/S"), Name)


def children(node):
    """The kids that are elements, when K is one dictionary or an array,
    whatever else the array mixes with them (identifiers, marked-content and
    object references); none otherwise."""
    kids = node.get("/K")
    if isinstance(kids, Dictionary):
        kids = [kids]
    elif isinstance(kids, Array):
        kids = list(kids)
    else:
        return []
    return [kid for kid in kids if is_element(kid)]


def text(node, key):
    value = node.get(key)
    return str(value) if isinstance(value, String) else ""


def page_number(pdf, node):
    page = node.get("/Pg")
    if not isinstance(page, Dictionary) or not page.is_indirect:
        return "-"
    for number, listed in enumerate(pdf.pages, 1):
        if listed.obj.objgen == page.objgen:
            return str(number)
    return "-"


def walk(pdf, node, depth, lines):
    for child in children(node):
        tag = str(child.S)[1:]
        fields = [str(depth), tag] + [text(child, key) for key in ("/Alt", "/ActualText", "/Lang", "/E")]
        lines.append("|".join(fields + [page_number(pdf, child)]))
        if depth < MAX_DEPTH:
            walk(pdf, child, depth + 1, lines)


def expected(path):
    with pikepdf.open(path) as pdf:
        root = pdf.Root.get("/StructTreeRoot")
        if not isinstance(root, Dictionary) or root.get("/Type") != Name.StructTreeRoot:
            return ["none"], []
        lines = []
        walk(pdf, root, 0, lines)
        top = children(root)
        if not top:
            lines.append("document|none")
        elif any(str(child.S) == "/Document" for child in top):
            lines.append("document|found")
        else:
            lines.append("document|5")
        roles = []
        role_map = root.get("/RoleMap")
        if isinstance(role_map, Dictionary):
            for key in role_map.keys():
                value = role_map[key]
                roles.append("role|%s|%s" % (key[1:], str(value)[1:] if isinstance(value, Name) else "?"))
        return lines, roles


def read(path, output):
    lines, roles = expected(path)
    got = pathlib.Path(output).read_text(encoding="utf-8").splitlines()
    got_roles = sorted(line for line in got if line.startswith("role|"))
    got_nodes = [line for line in got if not line.startswith("role|")]
    if got_nodes != lines:
        fail("%s: the walk differs\nC:       %s\npikepdf: %s" % (path, got_nodes, lines))
    if got_roles != sorted(roles):
        fail("%s: the role map differs\nC:       %s\npikepdf: %s" % (path, got_roles, sorted(roles)))


def element(pdf, tag, parent, page=None, **entries):
    made = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name("/" + tag), P=parent))
    if page is not None:
        made.Pg = page.obj
    for key, value in entries.items():
        made[Name("/" + key)] = value
    return made


def make_shapes(out):
    """Kids as one dictionary, arrays mixing identifiers with elements (the
    elements are the children), marked-content and object references skipped, a page given
    directly, UTF-16 texts, a role map with a value that is no name and a
    UTF-8 key, and a chain deeper than the walk."""
    pdf = pikepdf.new()
    for _ in range(2):
        pdf.add_blank_page(page_size=(200, 200))
    root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot))
    pdf.Root.StructTreeRoot = root
    chapter = element(pdf, "Chapter", root, pdf.pages[1], Alt=String("Ωmega"), Lang=String("el"))
    root.K = chapter
    mixed = element(pdf, "P", chapter, pdf.pages[0], K=Array([0, Dictionary(Type=Name.MCR, MCID=1)]))
    hidden = element(pdf, "Span", mixed)
    mixed.K.append(hidden)
    references = element(pdf, "Div", chapter, ActualText=String("Größe"), E=String("e.g."))
    chapter.K = Array([mixed, references])
    loose = element(pdf, "Figure", references)
    loose.Pg = Dictionary(Type=Name.Page)
    references.K = Array([Dictionary(Type=Name.MCR, MCID=2, Pg=pdf.pages[0].obj),
                          Dictionary(Type=Name.OBJR, Obj=pdf.pages[0].obj), loose])
    parent = loose
    for depth in range(MAX_DEPTH + 10):
        deeper = element(pdf, "Div", parent, E=String(str(depth)))
        parent.K = deeper
        parent = deeper
    root.RoleMap = Dictionary({"/Chapter": Name.Document, "/Broken": 7,
                               "/\u00dcberschrift": Name.H1})
    pdf.save(out / "made-shapes.pdf")

    empty = pikepdf.new()
    empty.add_blank_page(page_size=(100, 100))
    empty.Root.StructTreeRoot = empty.make_indirect(Dictionary(Type=Name.StructTreeRoot, K=Array()))
    empty.save(out / "made-empty.pdf")

    wrong = pikepdf.new()
    wrong.add_blank_page(page_size=(100, 100))
    wrong.Root.StructTreeRoot = wrong.make_indirect(Dictionary(Type=Name.Catalog))
    wrong.save(out / "made-not-a-root.pdf")


def list_files(data, out):
    out = pathlib.Path(out)
    make_shapes(out)
    files = []
    for path in sorted(pathlib.Path(data).rglob("*.pdf")) + sorted(out.glob("made-*.pdf")):
        try:
            with pikepdf.open(path) as pdf:
                if "/StructTreeRoot" in pdf.Root:
                    files.append(str(path))
        except (pikepdf.PdfError, pikepdf.PasswordError):
            continue
    if len(files) < 8:
        fail("only %d tagged files found" % len(files))
    (out / "files.txt").write_text("".join(path + "\n" for path in files))


# The tree built, in order, as pdfinfo lists it: each type with the text it
# shows for a leaf (the figure shows none), Kapitel as the type its chain of
# role mappings ends at.
BUILT_TREE = [
    ("Document", None), ("H1", "Grüße aus Zürich"), ("P", "A paragraph of text."), ("L", None),
    ("LI", None), ("LBody", "First item"), ("Table", None), ("TR", None), ("TD", "Zelle A"),
    ("TD", "Größe"), ("Figure", ""), ("Sect", None), ("P", "Straße"), ("Span", "Nr."),
]


def check_struct_text(path):
    listed = subprocess.run(["pdfinfo", "-struct-text", path], check=True, capture_output=True,
                            text=True).stdout.splitlines()
    tags = [line.strip().split(" ")[0] for line in listed if line.strip() and not line.strip().startswith('"')]
    want = [tag for tag, _ in BUILT_TREE]
    if tags != want:
        fail("pdfinfo -struct-text lists %s, not %s" % (tags, want))
    shown = [line.strip().strip('"') for line in listed if line.strip().startswith('"')]
    texts = [shown_text for _, shown_text in BUILT_TREE if shown_text is not None]
    if shown != texts:
        fail("pdfinfo -struct-text shows %s, not %s" % (shown, texts))


def marked_content(page):
    """The identifiers of a page's sequences; fails on unbalanced ones."""
    depth, identifiers = 0, []
    for operands, operator in pikepdf.parse_content_stream(page):
        name = str(operator)
        if name in ("BDC", "BMC"):
            depth += 1
            if name == "BDC" and isinstance(operands[1], Dictionary) and "/MCID" in operands[1]:
                identifiers.append(int(operands[1].MCID))
        elif name == "EMC":
            depth -= 1
            if depth < 0:
                fail("EMC without sequence")
    if depth != 0:
        fail("%d sequences left open" % depth)
    return identifiers


def owns(node, mcid):
    kids = node.get("/K")
    kids = list(kids) if isinstance(kids, Array) else [kids]
    return any(isinstance(kid, int) and int(kid) == mcid for kid in kids)


def check_marked_content(pdf):
    parent_tree = pdf.Root.StructTreeRoot.ParentTree
    entries = {}
    nums = list(parent_tree.Nums)
    for i in range(0, len(nums), 2):
        entries[int(nums[i])] = nums[i + 1]
    for number, page in enumerate(pdf.pages, 1):
        identifiers = marked_content(page)
        if len(set(identifiers)) != len(identifiers) or not identifiers:
            fail("page %d: identifiers %s" % (number, identifiers))
        owners = entries[int(page.obj.StructParents)]
        for mcid in identifiers:
            owner = owners[mcid]
            if not owns(owner, mcid) or owner.Pg.objgen != page.obj.objgen:
                fail("page %d: identifier %d is not owned by its parent-tree entry" % (number, mcid))


def check_texts(pdf):
    nodes = {}

    def visit(node):
        for child in children(node):
            nodes.setdefault(str(child.S)[1:], []).append(child)
            visit(child)

    visit(pdf.Root.StructTreeRoot)
    want = [("Figure", "/Alt", "Grüße"), ("TD", "/ActualText", "Größe"), ("H1", "/Lang", "de-CH"),
            ("Span", "/E", "Nummer")]
    for tag, key, value in want:
        found = [node[key] for node in nodes[tag] if key in node]
        if len(found) != 1 or not isinstance(found[0], String) or str(found[0]) != value:
            fail("%s %s is %s, not the text string %s" % (tag, key, found, value))
    figure = nodes["Figure"][0]
    if [float(x) for x in figure.BBox] != [50, 100, 150, 200] or figure.A.Placement != Name.Block:
        fail("the figure's box or placement is wrong")
    role_map = pdf.Root.StructTreeRoot.RoleMap
    if role_map.Kapitel != Name.Section or role_map.Section != Name.Sect:
        fail("the role map is %s" % repr(role_map))


def built(path):
    check_struct_text(path)
    with pikepdf.open(path) as pdf:
        check_marked_content(pdf)
        check_texts(pdf)
    shown = subprocess.run(["pdftotext", path, "-"], check=True, capture_output=True, text=True).stdout
    for _, value in BUILT_TREE:
        if value and value not in shown:
            fail("pdftotext does not read %r" % value)
    checked = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    if checked.returncode != 0 or "No syntax or stream encoding errors" not in checked.stdout:
        fail("qpdf --check: %s%s" % (checked.stdout, checked.stderr))


def main():
    if sys.argv[1] == "list":
        list_files(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "read":
        for document, lines in zip(sys.argv[2::2], sys.argv[3::2]):
            read(document, lines)
    elif sys.argv[1] == "built":
        built(sys.argv[2])
    else:
        fail("unknown mode " + sys.argv[1])


if __name__ == "__main__":
    main()
