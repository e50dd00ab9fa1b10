#!/usr/bin/env python3
"""The peer of zidive_schema_walk: pikepdf classifies the objects of a file
that the schema walk reaches from the catalog through the page tree, the
resources of page-tree nodes and pages, their graphics states, colour spaces,
patterns and shadings, with their functions, by /Type, /Kids, /PatternType,
/ShadingType, /FunctionType and the heads of colour-space arrays.

  check_schema_walk.py make OUT          writes the fixtures of the check
  check_schema_walk.py read PDF LINES    compares the walk's lines with pikepdf

A read fails unless the objects the walk typed as pages are pdf.pages, every
object pikepdf classifies got that context from the walk (a back reference
counts as its context), every object the walk typed with one of these
contexts is one pikepdf classifies so, and no object got two contexts but
for two roles pikepdf finds too; and each font that pdffonts lists and both
reached has the context of pdffonts' type column, with a font file typed
exactly when pdffonts says it is embedded, and each image that pdfimages
lists that of pdfimages' type column."""
import os
import re
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

DEVICE = {"/DeviceGray", "/G", "/DeviceRGB", "/RGB", "/DeviceCMYK", "/CMYK"}
FAMILIES = [
    ({"/CalGray", "/CalRGB", "/CalCMYK", "/Lab"}, "CABCBasedColorSpace"),
    ({"/ICCBased"}, "CICCBasedColorSpace"),
    ({"/Indexed", "/I"}, "CIndexedColorSpace"),
    ({"/Separation"}, "CSeparationColorSpace"),
    ({"/DeviceN"}, "CDeviceNColorSpace"),
]
# The contexts this check classifies; any other is left to the schema's own
# tests.
CLASSIFIED = {"CPage", "CPages", "CResources", "CExtGState", "CSMaskDict", "CTilingPattern", "CShadingPattern",
              "CICCProfile", "CLookupStream", "CDeviceNAttrs", "CDeviceColorSpace", "CColoredPatternColorSpace",
              "CUncoloredPatternColorSpace"} | {name for _, name in FAMILIES} \
    | {"CType%dFunction" % n for n in (0, 2, 3, 4)} | {"CType%dShading" % n for n in range(1, 8)} \
    | {"CImage", "CMaskImage", "CSMaskImage", "CForm", "CGroup", "CTransparencyGroup", "CContent", "CContents",
       "CDocumentMetadata", "CCollection", "CCollectionSchema", "CCollectionField", "CCollectionSort",
       "CCollectionFolder", "COutputIntent", "CViewerPreferences", "CWebCaptureInfo", "CCatalogPiece",
       "CType1Font", "CTrueTypeFont", "CType3Font", "CType0Font", "CCIDFontType0", "CCIDFontType2",
       "CFontDescriptor", "CFontFile", "CUCSCMap", "CEmbeddedCMap", "CDifferenceEncoding", "COutline",
       "COutlineItem", "CThread", "CBead"}
SIMPLE_FONTS = {"/Type1": "CType1Font", "/MMType1": "CType1Font", "/TrueType": "CTrueTypeFont",
                "/Type3": "CType3Font"}
CID_FONTS = {"/CIDFontType0": "CCIDFontType0", "/CIDFontType2": "CCIDFontType2"}
# pdffonts' type column by the context of the font it lists.
PDFFONTS_TYPES = {"CType1Font": {"Type 1", "Type 1C", "Type 1C (OT)"}, "CTrueTypeFont": {"TrueType",
                  "TrueType (OT)"}, "CType3Font": {"Type 3"},
                  "CType0Font": {"CID Type 0", "CID Type 0C", "CID Type 0C (OT)", "CID TrueType",
                                 "CID TrueType (OT)"}}


# Files the two readers read apart, each with what qpdf reads otherwise;
# the walk is not compared on them.
READERS_DIFFER = {
    "prev-zero.pdf": "a /Prev of 0 ends qpdf's chain of sections before the first, which holds the page tree",
    "page-without-dictionary.pdf": "qpdf reads the page object, whose dictionary opens with '<:', as null",
}


def is_dict(value):
    return isinstance(value, (Dictionary, Stream))


class Classifier:
    def __init__(self):
        self.expected = {}
        self.seen = set()

    def note(self, value, name):
        """Records the context of a numbered object; True the first time it
        is met with that context, so that cycles end."""
        if not getattr(value, "is_indirect", False):
            return True
        key = (value.objgen[0], name)
        if key in self.seen:
            return False
        self.seen.add(key)
        self.expected.setdefault(value.objgen[0], set()).add(name)
        return True

    def page_tree(self, node):
        while_stack = [node]
        while while_stack:
            node = while_stack.pop()
            if not is_dict(node):
                continue
            kids = node.get("/Kids")
            if not self.note(node, "CPages" if isinstance(kids, Array) else "CPage"):
                continue
            if "/Resources" in node:
                self.resources(node.Resources)
            self.contents(node.get("/Contents"))
            group = node.get("/Group")
            if is_dict(group) and group.get("/S") == Name.Transparency:
                self.color_space(group.get("/CS"))
            thumbnail = node.get("/Thumb")
            if is_dict(thumbnail):
                self.color_space(thumbnail.get("/ColorSpace"))
                self.image_entries(thumbnail)
            separation = node.get("/SeparationInfo")
            if is_dict(separation):
                self.color_space(separation.get("/ColorSpace"))
                if isinstance(separation.get("/Pages"), Array):
                    for page in separation.Pages:
                        if is_dict(page) and self.note(page, "CPage"):
                            while_stack.append(page)
            if isinstance(kids, Array):
                while_stack.extend(reversed(list(kids)))

    def resources(self, resources):
        if not self.note(resources, "CResources") or not is_dict(resources):
            return
        for category, visit in (("/ExtGState", self.graphics_state), ("/ColorSpace", self.color_space),
                                ("/Pattern", self.pattern), ("/Shading", self.shading), ("/XObject", self.xobject),
                                ("/Font", self.font)):
            entries = resources.get(category)
            if is_dict(entries):
                for key in entries.keys():
                    visit(entries[key])

    def graphics_state(self, state):
        if not self.note(state, "CExtGState") or not is_dict(state):
            return
        for key in ("/BG", "/BG2", "/UCR", "/UCR2"):
            if is_dict(state.get(key)):
                self.function(state[key])
        for key in ("/TR", "/TR2"):
            value = state.get(key)
            if is_dict(value):
                self.function(value)
            elif isinstance(value, Array):
                for element in list(value)[:4]:
                    if is_dict(element):
                        self.function(element)
        font = state.get("/Font")
        if isinstance(font, Array) and len(font) > 0:
            self.font(font[0])
        mask = state.get("/SMask")
        if is_dict(mask) and self.note(mask, "CSMaskDict"):
            if is_dict(mask.get("/TR")):
                self.function(mask.TR)
            if "/G" in mask:
                self.xobject(mask.G)

    def font(self, font):
        """The font specializer: Type 0 and CID fonts by /Subtype, else the
        simple fonts."""
        if not is_dict(font):
            return
        subtype = str(font.get("/Subtype"))
        name = "CType0Font" if subtype == "/Type0" else CID_FONTS.get(subtype) or SIMPLE_FONTS.get(subtype)
        if name is None or not self.note(font, name):
            return
        if name in CID_FONTS.values():
            self.cid_font_entries(font)
            return
        if font.get("/ToUnicode") is not None:
            self.note(font.ToUnicode, "CUCSCMap")
        encoding = font.get("/Encoding")
        if name == "CType0Font":
            if isinstance(encoding, Stream):
                self.note(encoding, "CEmbeddedCMap")
            if isinstance(font.get("/DescendantFonts"), Array):
                for descendant in font.DescendantFonts:
                    kind = CID_FONTS.get(str(descendant.get("/Subtype"))) if is_dict(descendant) else None
                    if kind and self.note(descendant, kind):
                        self.cid_font_entries(descendant)
            return
        if is_dict(encoding):
            self.note(encoding, "CDifferenceEncoding")
        self.descriptor(font.get("/FontDescriptor"))
        if name == "CType3Font" and "/Resources" in font:
            self.resources(font.Resources)

    def cid_font_entries(self, font):
        self.descriptor(font.get("/FontDescriptor"))

    def descriptor(self, descriptor):
        if descriptor is None or not self.note(descriptor, "CFontDescriptor") or not is_dict(descriptor):
            return
        for key in ("/FontFile", "/FontFile2", "/FontFile3"):
            if descriptor.get(key) is not None:
                self.note(descriptor[key], "CFontFile")

    def outline(self, outline):
        """The outline and its items, through /First and /Next; /Last and
        /Prev lead to items met that way."""
        if outline is None or not self.note(outline, "COutline") or not is_dict(outline):
            return
        stack = [outline.get("/First"), outline.get("/Last")]
        while stack:
            item = stack.pop()
            if item is None or not self.note(item, "COutlineItem") or not is_dict(item):
                continue
            stack += [item.get(key) for key in ("/Prev", "/Next", "/First", "/Last")]

    def threads(self, catalog):
        """Article threads and their beads, through each thread's /F and
        each bead's /N, /V and /T."""
        stack = [(thread, "CThread") for thread in catalog.get("/Threads", [])] if isinstance(
            catalog.get("/Threads"), Array) else []
        while stack:
            value, name = stack.pop()
            if value is None or not self.note(value, name) or not is_dict(value):
                continue
            if name == "CThread":
                stack.append((value.get("/F"), "CBead"))
            else:
                stack += [(value.get("/N"), "CBead"), (value.get("/V"), "CBead"), (value.get("/T"), "CThread")]

    def catalog_entries(self, catalog):
        """Output intents with their profiles, and the catalog's viewer
        preferences, web capture information and page-piece data."""
        intents = catalog.get("/OutputIntents")
        if isinstance(intents, Array):
            for intent in intents:
                if intent is not None and self.note(intent, "COutputIntent") and is_dict(intent):
                    profile = intent.get("/DestOutputProfile")
                    if profile is not None and self.note(profile, "CICCProfile") and is_dict(profile):
                        self.color_space(profile.get("/Alternate"))
        for key, name in (("/ViewerPreferences", "CViewerPreferences"), ("/SpiderInfo", "CWebCaptureInfo"),
                          ("/PieceInfo", "CCatalogPiece")):
            if catalog.get(key) is not None:
                self.note(catalog[key], name)

    def collection(self, collection):
        if not is_dict(collection) or not self.note(collection, "CCollection"):
            return
        schema = collection.get("/Schema")
        if schema is not None and self.note(schema, "CCollectionSchema") and is_dict(schema):
            for key in schema.keys():
                self.note(schema[key], "CCollectionField")
        if collection.get("/Sort") is not None:
            self.note(collection.Sort, "CCollectionSort")
        stack = [collection.get("/Folders")]
        while stack:
            folder = stack.pop()
            if folder is None or not self.note(folder, "CCollectionFolder") or not is_dict(folder):
                continue
            if folder.get("/Parent") is not None:
                self.note(folder.Parent, "CCollectionFolder")
            stack += [folder.get("/Child"), folder.get("/Next")]
            if is_dict(folder.get("/Thumb")):
                self.color_space(folder.Thumb.get("/ColorSpace"))
                self.image_entries(folder.Thumb)

    def contents(self, contents):
        if isinstance(contents, Stream):
            self.note(contents, "CContent")
        elif isinstance(contents, Array) and self.note(contents, "CContents"):
            for element in contents:
                if element is not None:
                    self.note(element, "CContent")

    def xobject(self, xobject):
        """The XObject specializer: by /Subtype, else a /BBox makes a form
        and an integer /Width an image."""
        if not is_dict(xobject):
            return
        subtype = xobject.get("/Subtype")
        if isinstance(subtype, Name):
            kind = {"/Form": "form", "/Image": "image"}.get(str(subtype))
        elif isinstance(xobject.get("/BBox"), Array):
            kind = "form"
        else:
            kind = "image" if isinstance(xobject.get("/Width"), int) else None
        if kind == "form":
            self.form(xobject)
        elif kind == "image":
            self.image(xobject, "CMaskImage" if xobject.get("/ImageMask") is True else "CImage")

    def form(self, form):
        group = form.get("/Group")
        name = "CForm"
        if is_dict(group):
            name = "CTransparencyGroup" if group.get("/S") == Name.Transparency else "CGroup"
        if not self.note(form, name):
            return
        if "/Resources" in form:
            self.resources(form.Resources)
        if is_dict(group):
            if name == "CTransparencyGroup" or group.get("/S") == Name.Transparency:
                self.color_space(group.get("/CS"))

    def image(self, image, name):
        if self.note(image, name) and name != "CMaskImage":
            self.color_space(image.get("/ColorSpace"))
            if name == "CImage":
                self.image_entries(image)

    def image_entries(self, image):
        """What an image (or a page's thumbnail) leads to beside its colour
        space: its masks and alternate images."""
        mask = image.get("/Mask")
        if isinstance(mask, Stream):
            self.image(mask, "CMaskImage")
        if is_dict(image.get("/SMask")):
            self.image(image.SMask, "CSMaskImage")
        if isinstance(image.get("/Alternates"), Array):
            for alternate in image.Alternates:
                if is_dict(alternate) and is_dict(alternate.get("/Image")):
                    self.image(alternate.Image, "CMaskImage" if alternate.Image.get("/ImageMask") is True
                               else "CImage")

    def function(self, function):
        kind = function.get("/FunctionType", 0) if is_dict(function) else 0
        if isinstance(kind, int) and kind in (0, 2, 3, 4):
            self.note(function, "CType%dFunction" % kind)

    @staticmethod
    def named_family(name):
        if str(name) in DEVICE:
            return "CDeviceColorSpace"
        return "CColoredPatternColorSpace" if str(name) == "/Pattern" else None

    def color_space(self, space):
        if isinstance(space, Name):
            if self.named_family(space):
                self.note(space, self.named_family(space))
            return
        if not isinstance(space, Array) or len(space) == 0 or not isinstance(space[0], Name):
            return
        head = str(space[0])
        elements = list(space)
        for names, family in FAMILIES:
            if head in names:
                if not self.note(space, family):
                    return
                self.color_space_parts(family, elements)
                return
        if head == "/Pattern" and len(elements) > 1:
            if self.note(space, "CUncoloredPatternColorSpace"):
                self.color_space(elements[1])
        elif len(elements) == 1 and self.named_family(space[0]):
            # [/DeviceRGB] is the space its one element names.
            self.note(space, self.named_family(space[0]))

    def color_space_parts(self, family, elements):
        if family == "CICCBasedColorSpace" and len(elements) > 1 and is_dict(elements[1]):
            if self.note(elements[1], "CICCProfile") and "/Alternate" in elements[1]:
                self.color_space(elements[1].Alternate)
        elif family == "CIndexedColorSpace":
            if len(elements) > 1:
                self.color_space(elements[1])
            if len(elements) > 3 and isinstance(elements[3], Stream):
                self.note(elements[3], "CLookupStream")
        elif family in ("CSeparationColorSpace", "CDeviceNColorSpace"):
            if len(elements) > 2:
                self.color_space(elements[2])
            if len(elements) > 3 and elements[3] is not None:
                self.function(elements[3])
            if family == "CDeviceNColorSpace" and len(elements) > 4 and is_dict(elements[4]):
                attributes = elements[4]
                if self.note(attributes, "CDeviceNAttrs") and is_dict(attributes.get("/Colorants")):
                    for key in attributes.Colorants.keys():
                        colorant = attributes.Colorants[key]
                        # Every colorant is taken as a separation space.
                        if self.note(colorant, "CSeparationColorSpace"):
                            self.color_space_parts("CSeparationColorSpace", list(colorant)
                                                   if isinstance(colorant, Array) else [])

    def pattern(self, pattern):
        kind = pattern.get("/PatternType") if is_dict(pattern) else None
        if kind == 1:
            if self.note(pattern, "CTilingPattern") and "/Resources" in pattern:
                self.resources(pattern.Resources)
        elif kind == 2:
            if self.note(pattern, "CShadingPattern"):
                if "/Shading" in pattern:
                    self.shading(pattern.Shading)
                if "/ExtGState" in pattern:
                    self.graphics_state(pattern.ExtGState)

    def shading(self, shading):
        kind = shading.get("/ShadingType") if is_dict(shading) else None
        if not isinstance(kind, int) or not 1 <= kind <= 7 or not self.note(shading, "CType%dShading" % kind):
            return
        if "/ColorSpace" in shading:
            self.color_space(shading.ColorSpace)
        function = shading.get("/Function")
        if function is not None:
            self.function(function)


def name_tree_values(node):
    """The values of a name tree's leaves."""
    values, stack, seen = [], [node], set()
    while stack:
        node = stack.pop()
        if not is_dict(node) or (node.is_indirect and node.objgen in seen):
            continue
        if node.is_indirect:
            seen.add(node.objgen)
        if isinstance(node.get("/Names"), Array):
            values += list(node.Names)[1::2]
        if isinstance(node.get("/Kids"), Array):
            stack += list(node.Kids)
    return values


def walked(lines_path):
    """The walk's contexts by object number, without the CTX:: prefix and
    with back references as the contexts they refer back to."""
    contexts = {}
    with open(lines_path) as lines:
        for line in lines:
            number, *names = line.split()
            found = set()
            for name in names:
                name = name.replace("CTX::", "")
                if name.startswith("CWeakRef<"):
                    name = name[len("CWeakRef<"):-1]
                if name != "null":
                    found.add(name)
            contexts[int(number)] = found
    return contexts


# A line of pdffonts: name, type, encoding, emb, sub, uni, and the object
# number and generation, or [none].
PDFFONTS_ROW = re.compile(r"^.*?\s+((?:CID )?(?:Type 1C|Type 1|Type 0C|Type 0|Type 3|TrueType)(?: \(OT\))?|unknown)"
                          r"\s+\S+\s+(yes|no)\s+(?:yes|no)\s+(?:yes|no)\s+(?:(\d+)\s+\d+|\[none\])\s*$")


def pdffonts_disagreements(path, pdf, contexts, expected):
    """Each font pdffonts lists that both the walk and pikepdf reached: its
    type column fits the font's context, and it is embedded exactly when a
    font file of its descriptor (or its descendant's) got the font-file
    context."""
    listed = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout.splitlines()
    failures = []
    checked = 0
    for line in listed[2:]:
        row = PDFFONTS_ROW.match(line)
        if row is None:
            failures.append("pdffonts line not read: %s" % line)
            continue
        if row.group(3) is None:
            continue  # a font held directly, which has no object number
        kind, embedded, number = row.group(1), row.group(2) == "yes", int(row.group(3))
        names = contexts.get(number, set()) & set(PDFFONTS_TYPES)
        if not names or number not in expected:
            continue
        name = next(iter(names))
        checked += 1
        if kind not in PDFFONTS_TYPES[name]:
            failures.append("%d: pdffonts %s, walk %s" % (number, kind, name))
        # A Type 3 font's glyphs are always in the file.
        if embedded != (name == "CType3Font" or has_typed_font_file(pdf.get_object(number, 0), contexts)):
            failures.append("%d: pdffonts emb %s, walk %s" % (number, embedded, sorted(contexts[number])))
    return failures, checked


# pdfimages' type column by the contexts of the images it lists.
PDFIMAGES_TYPES = {"image": {"CImage"}, "mask": {"CMaskImage"}, "smask": {"CSMaskImage"},
                   "stencil": {"CMaskImage"}}


def pdfimages_disagreements(path, pdf, contexts, expected):
    """Each image pdfimages lists by object number that both reached has the
    context of pdfimages' type column. A mask or soft-mask row names the
    image it belongs to; the context checked is that of its /Mask or
    /SMask."""
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True).stdout.splitlines()
    failures = []
    checked = 0
    for line in listed[2:]:
        fields = line.split()
        if len(fields) < 12 or not fields[10].isdigit():
            continue  # an inline image, which has no object number
        kind, number = fields[2], int(fields[10])
        if kind in ("mask", "smask"):
            owner = pdf.get_object(number, 0)
            mask = owner.get("/SMask" if kind == "smask" else "/Mask") if is_dict(owner) else None
            if not isinstance(mask, Stream):
                continue
            number = mask.objgen[0]
        names = contexts.get(number, set()) & {"CImage", "CMaskImage", "CSMaskImage"}
        if not names or number not in expected:
            continue
        checked += 1
        if not names & PDFIMAGES_TYPES.get(kind, set()):
            failures.append("%d: pdfimages %s, walk %s" % (number, kind, sorted(names)))
    return failures, checked


def has_typed_font_file(font, contexts):
    fonts = [font] + (list(font.DescendantFonts) if isinstance(font.get("/DescendantFonts"), Array) else [])
    for each in fonts:
        descriptor = each.get("/FontDescriptor") if is_dict(each) else None
        for key in ("/FontFile", "/FontFile2", "/FontFile3"):
            file = descriptor.get(key) if is_dict(descriptor) else None
            if isinstance(file, Stream) and "CFontFile" in contexts.get(file.objgen[0], ()):
                return True
    return False


def read(path, lines_path):
    contexts = walked(lines_path)
    if os.path.basename(path) in READERS_DIFFER:
        print("%s: not compared, %s" % (path, READERS_DIFFER[os.path.basename(path)]))
        return
    try:
        # The page tree as the file holds it, inherited entries where they are.
        pdf = pikepdf.open(path, inherit_page_attributes=False)
    except pikepdf.PasswordError:
        print("%s: needs a password, not compared" % path)
        return
    with pdf:
        classifier = Classifier()
        classifier.page_tree(pdf.Root.get("/Pages"))
        classifier.collection(pdf.Root.get("/Collection"))
        classifier.catalog_entries(pdf.Root)
        classifier.outline(pdf.Root.get("/Outlines"))
        classifier.threads(pdf.Root)
        # Template pages, named in the name dictionary, are pages the walk
        # types that pdf.pages does not list.
        names = pdf.Root.get("/Names")
        templates = {value.objgen[0] for value in name_tree_values(names.get("/Templates"))
                     if getattr(value, "is_indirect", False)} if is_dict(names) else set()
        with pdf.open_outline() as outline:
            opened = set()
            stack = list(outline.root)
            while stack:
                item = stack.pop()
                opened.add(item.obj.objgen[0])
                stack += item.children
        if pdf.Root.get("/Metadata") is not None:
            classifier.note(pdf.Root.Metadata, "CDocumentMetadata")
        pages = {page.objgen[0] for page in pdf.pages}
        failures, fonts = pdffonts_disagreements(path, pdf, contexts, classifier.expected)
        image_failures, images = pdfimages_disagreements(path, pdf, contexts, classifier.expected)
        failures += image_failures
    items = {number for number, names in contexts.items() if "COutlineItem" in names}
    if not opened <= items:
        failures.append("outline items: open_outline %s not typed" % sorted(opened - items))
    typed_pages = {number for number, names in contexts.items() if "CPage" in names} - templates
    if typed_pages != pages:
        failures.append("pages: walk %s, pikepdf %s" % (sorted(typed_pages - pages), sorted(pages - typed_pages)))
    for number, names in sorted(classifier.expected.items()):
        if not names <= contexts.get(number, set()):
            failures.append("%d: pikepdf %s, walk %s" % (number, sorted(names), sorted(contexts.get(number, ()))))
    for number, names in sorted(contexts.items()):
        # Two contexts are two roles pikepdf sees too (an image drawn and
        # the soft mask of another), or a contradiction.
        if len(names) > 1 and not names <= classifier.expected.get(number, set()):
            failures.append("%d: contexts %s" % (number, sorted(names)))
        unexpected = (names & CLASSIFIED) - classifier.expected.get(number, set())
        if unexpected:
            failures.append("%d: walk %s, pikepdf %s" % (number, sorted(unexpected),
                                                          sorted(classifier.expected.get(number, ()))))
    if failures:
        sys.exit("%s:\n  %s" % (path, "\n  ".join(failures)))
    print("%s: %d objects typed, %d classified, %d pages, %d fonts as pdffonts and %d images as pdfimages list them"
          % (path, len(contexts), len(classifier.expected), len(pages), fonts, images))


def make(out):
    """A page tree three levels deep whose resources are inherited, shared
    and reached again from a tiling pattern, with graphics states, colour
    spaces of every family, functions of every type, shadings and patterns."""
    pdf = pikepdf.new()
    function = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[0], C1=[1], N=1))
    sampled = pdf.make_indirect(Stream(pdf, b"\x00\xff", FunctionType=0, Domain=[0, 1], Range=[0, 1], Size=[2],
                                       BitsPerSample=8))
    calculator = pdf.make_indirect(Stream(pdf, b"{ }", FunctionType=4, Domain=[0, 1], Range=[0, 1]))
    stitching = pdf.make_indirect(Dictionary(FunctionType=3, Domain=[0, 1], Functions=[function, function],
                                             Bounds=[0.5], Encode=[0, 1, 0, 1]))
    profile = pdf.make_indirect(Stream(pdf, b"", N=3, Alternate=Name.DeviceRGB))
    lookup = pdf.make_indirect(Stream(pdf, b"\x00\x00\x00\xff\xff\xff"))
    separation = pdf.make_indirect(Array([Name.Separation, Name.Spot, Name.DeviceCMYK, sampled]))
    spaces = {
        "/Cal": pdf.make_indirect(Array([Name.CalRGB, Dictionary(WhitePoint=[1, 1, 1])])),
        "/Icc": pdf.make_indirect(Array([Name.ICCBased, profile])),
        "/Idx": pdf.make_indirect(Array([Name.Indexed, Name.DeviceRGB, 1, lookup])),
        "/Sep": separation,
        "/DevN": pdf.make_indirect(Array([Name.DeviceN, [Name.Cyan, Name.Spot], Name.DeviceCMYK, calculator,
                                          pdf.make_indirect(Dictionary(Colorants=Dictionary(Spot=separation)))])),
        "/Pat": pdf.make_indirect(Array([Name.Pattern, Name.DeviceGray])),
        "/One": pdf.make_indirect(Array([Name.DeviceRGB])),
    }
    shadings = {"/S%d" % kind: pdf.make_indirect(Dictionary(ShadingType=kind, ColorSpace=Name.DeviceRGB,
                                                            Function=function))
                for kind in (1, 2, 3)}
    shadings["/S4"] = pdf.make_indirect(Stream(pdf, b"", ShadingType=4, ColorSpace=spaces["/Sep"],
                                               Function=stitching, BitsPerCoordinate=8, BitsPerComponent=8,
                                               BitsPerFlag=8, Decode=[0, 1, 0, 1, 0, 1]))
    state = pdf.make_indirect(Dictionary(TR=[Name.Identity, function, sampled, Name.Identity], BG=function,
                                         SMask=pdf.make_indirect(Dictionary(S=Name.Luminosity, TR=function))))
    resources = pdf.make_indirect(Dictionary(ExtGState=Dictionary(GS=state), ColorSpace=Dictionary(spaces),
                                             Shading=Dictionary(shadings), ProcSet=[Name.PDF]))
    tiling = pdf.make_indirect(Stream(pdf, b"", PatternType=1, PaintType=1, TilingType=1, BBox=[0, 0, 1, 1],
                                      XStep=1, YStep=1, Resources=resources))
    shaded = pdf.make_indirect(Dictionary(PatternType=2, Shading=shadings["/S2"], ExtGState=state))
    resources.Pattern = Dictionary(T=tiling, P=shaded)
    stencil = pdf.make_indirect(Stream(pdf, b"\x80", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                                       ImageMask=True))
    soft = pdf.make_indirect(Stream(pdf, b"\x80", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                                    ColorSpace=Name.DeviceGray, BitsPerComponent=8))
    image = pdf.make_indirect(Stream(pdf, b"\x00\x00\x00", Type=Name.XObject, Subtype=Name.Image, Width=1,
                                     Height=1, ColorSpace=spaces["/Icc"], BitsPerComponent=8, SMask=soft,
                                     Mask=pdf.make_indirect(Stream(pdf, b"\x80", Width=1, Height=1))))
    group = pdf.make_indirect(Stream(pdf, b"/I Do /M Do", Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 1, 1],
                                     Group=Dictionary(S=Name.Transparency, CS=spaces["/Cal"]),
                                     Resources=Dictionary(XObject=Dictionary(I=image, M=stencil))))
    form = pdf.make_indirect(Stream(pdf, b"", BBox=[0, 0, 1, 1], Resources=resources))
    state.SMask.G = group
    resources.XObject = Dictionary(F=form, G=group)
    # A Type 3 font with a glyph procedure and resources, and a Type 0 font
    # over an embedded CID TrueType font.
    procedure = pdf.make_indirect(Stream(pdf, b"0 0 d0 0 0 1 1 re f"))
    type3 = pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 1, 1], FontMatrix=[1, 0, 0, 1, 0, 0],
        CharProcs=Dictionary(a=procedure), FirstChar=97, LastChar=97, Widths=[1],
        Encoding=pdf.make_indirect(Dictionary(Type=Name.Encoding, Differences=[97, Name.a])),
        Resources=pdf.make_indirect(Dictionary(ProcSet=[Name.PDF]))))
    descriptor = pdf.make_indirect(Dictionary(
        Type=Name.FontDescriptor, FontName=Name("/ABCDEF+Fixture"), Flags=4, FontBBox=[0, 0, 1000, 1000],
        ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80,
        FontFile2=pdf.make_indirect(Stream(pdf, b"\x00\x01\x00\x00", Length1=4))))
    cid = pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/ABCDEF+Fixture"),
        CIDSystemInfo=Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0), FontDescriptor=descriptor,
        W=[1, [500, 600], 10, 20, 300], CIDToGIDMap=Name.Identity))
    type0 = pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/ABCDEF+Fixture"), Encoding=Name("/Identity-H"),
        DescendantFonts=[cid], ToUnicode=pdf.make_indirect(Stream(pdf, b""))))
    own = pdf.make_indirect(Dictionary(ExtGState=Dictionary(GS2=pdf.make_indirect(Dictionary(TR2=calculator))),
                                       Font=Dictionary(T3=type3, F0=type0)))
    for number in range(4):
        pdf.add_blank_page(page_size=(100, 100))
    pages = pdf.Root.Pages
    kids = list(pages.Kids)
    middle = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=pages, Kids=kids[1:], Count=3,
                                          Resources=resources))
    inner = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=middle, Kids=kids[2:], Count=2))
    middle.Kids = [kids[1], inner]
    for kid in kids[1:]:
        del kid["/Resources"]
    kids[1].Parent = middle
    for kid in kids[2:]:
        kid.Parent = inner
    kids[0].Resources = own
    kids[0].Contents = pdf.make_indirect(Array([pdf.make_indirect(Stream(pdf, b"q Q")),
                                                pdf.make_indirect(Stream(pdf, b"Q"))]))
    kids[1].Group = Dictionary(S=Name.Transparency, CS=spaces["/Sep"])
    kids[3].Resources = resources
    kids[3].Contents = pdf.make_indirect(Stream(pdf, b"/G Do"))
    pages.Kids = [kids[0], middle]
    # An output intent and the catalog's document-wide dictionaries.
    pdf.Root.OutputIntents = [pdf.make_indirect(Dictionary(
        Type=Name.OutputIntent, S=Name.GTS_PDFA1, OutputConditionIdentifier="sRGB",
        DestOutputProfile=pdf.make_indirect(Stream(pdf, b"", N=3))))]
    pdf.Root.ViewerPreferences = pdf.make_indirect(Dictionary(HideToolbar=True))
    pdf.Root.PieceInfo = pdf.make_indirect(Dictionary({"/Calvorin AG": Dictionary(LastModified="D:20260101",
                                                                                   Private=Dictionary())}))
    # An article thread of two beads on the first two pages.
    thread = pdf.make_indirect(Dictionary(I=Dictionary(Title="Article")))
    first_bead = pdf.make_indirect(Dictionary(T=thread, P=kids[0], R=[0, 0, 10, 10]))
    second_bead = pdf.make_indirect(Dictionary(T=thread, P=kids[1], R=[0, 0, 10, 10], V=first_bead, N=first_bead))
    first_bead.N, first_bead.V, thread.F = second_bead, second_bead, first_bead
    kids[0].B, kids[1].B = [first_bead], [second_bead]
    pdf.Root.Threads = [thread]
    # A portable collection with a folder tree two levels deep.
    root = pdf.make_indirect(Dictionary(Name="root", ID=1))
    first = pdf.make_indirect(Dictionary(Name="first", ID=2, Parent=root, CreationDate="D:20260101",
                                         ModDate="D:20260102"))
    thumbnail = pdf.make_indirect(Stream(pdf, b"\x00", Width=1, Height=1, ColorSpace=Name.DeviceGray,
                                         BitsPerComponent=8, SMask=soft))
    second = pdf.make_indirect(Dictionary(Name="second", ID=3, Parent=root, Thumb=thumbnail))
    first.Next = second
    root.Child = first
    pdf.Root.Collection = pdf.make_indirect(Dictionary(
        Type=Name.Collection, Folders=root, Sort=pdf.make_indirect(Dictionary(S=Name.Size)),
        Schema=pdf.make_indirect(Dictionary(Size=pdf.make_indirect(Dictionary(Subtype=Name.Z, N="Size"))))))
    pages.Count = 4
    pdf.save(os.path.join(out, "schema-walk.pdf"), object_stream_mode=pikepdf.ObjectStreamMode.generate)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        sys.exit("make OUT | read PDF LINES")
