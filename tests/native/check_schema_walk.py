#!/usr/bin/env python3
"""The peer of zidive_schema_walk: pikepdf classifies the objects of a file
that the schema walk reaches from the catalog through the page tree, the
resources of page-tree nodes and pages, their graphics states, colour spaces,
patterns and shadings, with their functions, by /Type, /Kids, /PatternType,
/ShadingType, /FunctionType and the heads of colour-space arrays; and the
annotations by /Subtype, actions by /S, the form's fields and widgets, the
signatures, the structure elements from /K and the optional-content groups.

  check_schema_walk.py make OUT          writes the fixtures of the check
  check_schema_walk.py read PDF LINES... compares the walk's lines with pikepdf

A read fails unless the objects the walk typed as pages are pdf.pages, every
object pikepdf classifies got that context from the walk (a back reference
counts as its context), every object the walk typed with one of these
contexts is one pikepdf classifies so, and no object got two contexts but
for two roles pikepdf finds too; and each font that pdffonts lists and both
reached has the context of pdffonts' type column, with a font file typed
exactly when pdffonts says it is embedded, and each image that pdfimages
lists that of pdfimages' type column; each field qpdf --json lists has the
field and widget contexts of its kind, as many signature dictionaries are
typed as pdfsig counts, the groups typed are those /OCProperties /OCGs
lists, and no object the walk reached without a context has a /Type the
schema places."""
import json
import os
import re
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream
from source_answers import answer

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


ANNOT_SUBTYPES = {"/Text": "CTextAnnot", "/Link": "CLinkAnnot", "/FreeText": "CFreeTextAnnot", "/Line": "CLineAnnot",
                  "/Square": "CSquareAnnot", "/Circle": "CCircleAnnot", "/Polygon": "CPolygonAnnot",
                  "/PolyLine": "CPolyLineAnnot", "/Highlight": "CHighlightAnnot", "/Underline": "CUnderlineAnnot",
                  "/Squiggly": "CSquigglyAnnot", "/StrikeOut": "CStrikeOutAnnot", "/Stamp": "CStampAnnot",
                  "/Caret": "CCaretAnnot", "/Ink": "CInkAnnot", "/Popup": "CPopupAnnot",
                  "/FileAttachment": "CFileAttachmentAnnot", "/Sound": "CSoundAnnot", "/Movie": "CMovieAnnot",
                  "/Screen": "CScreenAnnot", "/PrinterMark": "CPrinterMarkAnnot", "/TrapNet": "CTrapNetAnnot",
                  "/Watermark": "CWatermarkAnnot", "/3D": "C3DAnnot", "/RichMedia": "CRichMediaAnnot"}
# The subtypes that share the markup annotations' entries.
MARKUP = {"CTextAnnot", "CFreeTextAnnot", "CLineAnnot", "CSquareAnnot", "CCircleAnnot", "CPolygonAnnot",
          "CPolyLineAnnot", "CHighlightAnnot", "CUnderlineAnnot", "CSquigglyAnnot", "CStrikeOutAnnot",
          "CStampAnnot", "CCaretAnnot", "CInkAnnot", "CFileAttachmentAnnot", "CSoundAnnot", "CMarkupAnnot"}
WIDGETS = {"CWidgetAnnot", "CFormFieldWidgetAnnot", "CSigFieldWidgetAnnot"}
# The subtypes the typed-object specializer hands to the annotation one,
# and the /Type names it places by themselves.
ANNOTATION_SUBTYPE_NAMES = set(ANNOT_SUBTYPES) | {"/Widget", "/Redact", "/Projection"}
KNOWN_TYPES = {Name(n) for n in (
    "/Catalog", "/Pages", "/Page", "/Filespec", "/EmbeddedFile", "/ExtGState", "/Pattern", "/XObject", "/Group",
    "/OCG", "/OCMD", "/Font", "/Encoding", "/CMap", "/FontDescriptor", "/Mask", "/Outlines", "/Thread", "/Bead",
    "/Annot", "/Border", "/Action", "/Sig", "/DocTimeStamp", "/SigRef", "/DSS", "/Metadata", "/StructTreeRoot",
    "/StructElem", "/MCR", "/OBJR", "/OutputIntent", "/OPI")}
ANNOTATIONS = set(ANNOT_SUBTYPES.values()) | {"CUnknownAnnot", "CMarkupAnnot"} | WIDGETS
ACTIONS = {"/GoToE": "CGoToEAction", "/URI": "CURIAction", "/JavaScript": "CJavaScriptAction",
           "/Hide": "CHideAction", "/SubmitForm": "CSubmitFormAction", "/ResetForm": "CResetFormAction"}
FIELDS = {"CFormField", "CTerminalFormField", "CSignatureFormField"}
SIGNATURES = {"CDocumentSig", "CDocMDP", "CUR"}
CLASSIFIED |= ANNOTATIONS | set(ACTIONS.values()) | {"CAction"} | FIELDS | SIGNATURES \
    | {"CAcroForm", "CAppearanceStream", "CStructTreeRoot", "CStructElem", "CMCR", "COBJR", "COCProperties",
       "COCGroup", "COCMD", "CFileSpecDict", "CEmbeddedFileSpec", "CAssociatedFileSpec", "CEmbeddedFile"}


def inherited(node, key):
    """The first value of key up the /Parent chain, as a widget inherits
    its field's type."""
    seen = set()
    while is_dict(node) and len(seen) < 1024:
        if key in node:
            return node[key]
        if node.is_indirect:
            if node.objgen in seen:
                return None
            seen.add(node.objgen)
        node = node.get("/Parent")
    return None


def widget_context(widget):
    if inherited(widget, "/FT") == Name.Sig:
        return "CSigFieldWidgetAnnot"
    if isinstance(widget.get("/T"), pikepdf.String) or isinstance(widget.get("/FT"), Name) \
            or is_dict(widget.get("/Parent")):
        return "CFormFieldWidgetAnnot"
    return "CWidgetAnnot"


def annotation_context(annotation):
    subtype = str(annotation.get("/Subtype")) if isinstance(annotation.get("/Subtype"), Name) else None
    if subtype in ("/Widget", "/Midget"):
        return widget_context(annotation)
    return ANNOT_SUBTYPES.get(subtype, "CUnknownAnnot")


def field_context(field):
    """The form-field specializer: a widget, a signature field, a node
    whose kids name fields, or a terminal field."""
    if field.get("/Subtype") == Name.Widget:
        return widget_context(field)
    if field.get("/FT") == Name.Sig:
        return "CSignatureFormField"
    kids = field.get("/Kids")
    if isinstance(kids, Array) and any(is_dict(kid) and isinstance(kid.get("/T"), pikepdf.String) for kid in kids):
        return "CFormField"
    return "CTerminalFormField"


def signature_context(signature):
    references = signature.get("/Reference")
    for reference in references if isinstance(references, Array) else []:
        method = reference.get("/TransformMethod") if is_dict(reference) else None
        if method == Name.DocMDP:
            return "CDocMDP"
        if method == Name.UR:
            return "CUR"
    return "CDocumentSig"


class Interactive:
    """What annotations, actions, forms, structure and optional content
    lead to, as the schema types them; mixed into the Classifier."""

    def annotation(self, annotation, name=None):
        if not is_dict(annotation):
            return
        name = name or annotation_context(annotation)
        if not self.note(annotation, name):
            return
        self.annotation_entries(annotation, name)
        if name in ("CFormFieldWidgetAnnot", "CSigFieldWidgetAnnot"):
            self.field_entries(annotation, name)

    def annotation_entries(self, annotation, name):
        self.appearances(annotation.get("/AP"))
        self.optional_content(annotation.get("/OC"))
        self.associated_files(annotation.get("/AF"))
        if name in MARKUP:
            popup = annotation.get("/Popup")
            if popup is not None:
                self.annotation(popup, "CPopupAnnot")
            if annotation.get("/IRT") is not None:
                self.annotation(annotation.IRT)
        if name == "CPopupAnnot" and annotation.get("/Parent") is not None:
            self.annotation(annotation.Parent, "CMarkupAnnot")
        if name in ("CLinkAnnot", "CScreenAnnot") or name in WIDGETS:
            self.action(annotation.get("/A"))
        if name == "CScreenAnnot" or name in WIDGETS:
            self.additional_actions(annotation.get("/AA"))
            characteristics = annotation.get("/MK")
            if is_dict(characteristics):
                for key in ("/I", "/RI", "/IX"):
                    if isinstance(characteristics.get(key), Stream):
                        self.form(characteristics[key])
        if name in WIDGETS:
            for key in ("/I", "/RI", "/IX"):
                if isinstance(annotation.get(key), Stream):
                    self.form(annotation[key])
        if name == "CLinkAnnot" and is_dict(annotation.get("/PA")):
            self.action(annotation.PA, "CURIAction")
        if name == "CFileAttachmentAnnot":
            self.file_spec(annotation.get("/FS"))

    def appearances(self, appearance):
        if not is_dict(appearance):
            return
        for key in ("/N", "/R", "/D"):
            entry = appearance.get(key)
            if isinstance(entry, Stream):
                self.appearance_stream(entry)
            elif isinstance(entry, Dictionary):
                for state in entry.keys():
                    if entry[state] is not None:
                        self.appearance_stream(entry[state])

    def appearance_stream(self, stream):
        if self.note(stream, "CAppearanceStream") and is_dict(stream) and "/Resources" in stream:
            self.resources(stream.Resources)

    def action(self, action, name=None):
        """An action by /S and the chain of /Next, without recursion."""
        stack = [(action, name)]
        while stack:
            action, name = stack.pop()
            if not isinstance(action, Dictionary):
                continue
            name = name or ACTIONS.get(str(action.get("/S")), "CAction")
            if not self.note(action, name):
                continue
            following = action.get("/Next")
            if isinstance(following, Dictionary):
                stack.append((following, None))
            elif isinstance(following, Array):
                stack += [(element, None) for element in following]
            self.file_spec(action.get("/F"))
            target = action.get("/T")
            if name == "CHideAction":
                for each in (target if isinstance(target, Array) else [target]):
                    if isinstance(each, Dictionary):
                        self.annotation(each)
            fields = action.get("/Fields")
            if name in ("CSubmitFormAction", "CResetFormAction") and isinstance(fields, Array):
                for field in fields:
                    self.field(field)

    def additional_actions(self, actions):
        if is_dict(actions):
            for key in actions.keys():
                self.action(actions[key])

    def file_spec(self, spec, name=None):
        """A file specification; an embedded one when name says so or its
        /EF is a dictionary, an associated one when its /AFRelationship
        is a name besides."""
        if not isinstance(spec, Dictionary):
            return
        if name is None and not isinstance(spec.get("/EF"), Dictionary):
            name = "CFileSpecDict"
        if name is None or name == "CEmbeddedFileSpec":
            name = "CAssociatedFileSpec" if isinstance(spec.get("/AFRelationship"), Name) else "CEmbeddedFileSpec"
        if not self.note(spec, name):
            return
        files = spec.get("/EF")
        if isinstance(files, Dictionary):
            for key in ("/F", "/UF", "/DOS", "/Mac", "/Unix"):
                if files.get(key) is not None:
                    self.note(files[key], "CEmbeddedFile")

    def associated_files(self, files):
        if isinstance(files, Array):
            for spec in files:
                self.file_spec(spec, "CAssociatedFileSpec")

    def acroform(self, acroform):
        if not is_dict(acroform) or not self.note(acroform, "CAcroForm"):
            return
        for key in ("/Fields", "/CO"):
            if isinstance(acroform.get(key), Array):
                for field in acroform[key]:
                    self.field(field)
        if "/DR" in acroform:
            self.resources(acroform.DR)

    def field(self, field):
        """A field and the tree below it, widgets included."""
        stack = [field]
        while stack:
            field = stack.pop()
            if not isinstance(field, Dictionary):
                continue
            name = field_context(field)
            if name in WIDGETS:
                self.annotation(field, name)
                continue
            if self.note(field, name):
                stack += self.field_entries(field, name)

    def field_entries(self, field, name):
        """Notes what a field's entries lead to and answers its kids that
        are fields."""
        if field.get("/Parent") is not None:
            self.note(field.Parent, "CFormField")
        self.additional_actions(field.get("/AA"))
        if name in ("CSignatureFormField", "CSigFieldWidgetAnnot") and isinstance(field.get("/V"), Dictionary):
            self.note(field.V, signature_context(field.V))
        kids = field.get("/Kids")
        if not isinstance(kids, Array):
            return []
        if name in ("CTerminalFormField", "CFormFieldWidgetAnnot"):
            for kid in kids:
                if isinstance(kid, Dictionary):
                    self.annotation(kid, widget_context(kid))
            return []
        return list(kids)

    def structure(self, root):
        if not is_dict(root) or not self.note(root, "CStructTreeRoot"):
            return
        kids = root.get("/K")
        stack = [(kid, "CStructElem") for kid in (kids if isinstance(kids, Array) else [kids])]
        while stack:
            kid, name = stack.pop()
            if not isinstance(kid, Dictionary) or not self.note(kid, name):
                continue
            if name == "CStructElem":
                self.associated_files(kid.get("/AF"))
                for each in (kid.K if isinstance(kid.get("/K"), Array) else [kid.get("/K")]):
                    stack.append((each, self.kid_context(each)))
            elif name == "CMCR" and isinstance(kid.get("/Stm"), Stream):
                self.form(kid.Stm)
            elif name == "COBJR":
                self.typed_object(kid.get("/Obj"))

    def typed_object(self, value):
        """The object of an object reference, by /Type and /Subtype; only
        annotations and XObjects are followed."""
        if not is_dict(value):
            return
        kind, subtype = value.get("/Type"), value.get("/Subtype")
        if kind == Name.XObject:
            self.xobject(value)
        elif kind == Name.Annot or (kind not in KNOWN_TYPES and isinstance(subtype, Name)
                                    and str(subtype) in ANNOTATION_SUBTYPE_NAMES):
            self.annotation(value)

    @staticmethod
    def kid_context(kid):
        if not isinstance(kid, Dictionary):
            return None
        kind = kid.get("/Type")
        if not isinstance(kind, Name) or kind == Name.StructElem:
            return "CStructElem"
        return {"/MCR": "CMCR", "/OBJR": "COBJR"}.get(str(kind))

    def optional_content(self, membership):
        """A group or membership by its /Type, and a membership's groups."""
        if not isinstance(membership, Dictionary):
            return
        kind = membership.get("/Type")
        if kind == Name.OCG:
            self.note(membership, "COCGroup")
        elif kind == Name.OCMD and self.note(membership, "COCMD"):
            groups = membership.get("/OCGs")
            for group in (groups if isinstance(groups, Array) else [groups]):
                if is_dict(group):
                    self.note(group, "COCGroup")

    def optional_content_properties(self, properties):
        if not is_dict(properties) or not self.note(properties, "COCProperties"):
            return
        groups = properties.get("/OCGs")
        for group in (groups if isinstance(groups, Array) else [groups]):
            if is_dict(group):
                self.note(group, "COCGroup")


class Classifier(Interactive):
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
            if isinstance(node.get("/Annots"), Array):
                for annotation in node.Annots:
                    self.annotation(annotation)
            self.additional_actions(node.get("/AA"))
            self.associated_files(node.get("/AF"))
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
        if is_dict(resources.get("/Properties")):
            for key in resources.Properties.keys():
                self.optional_content(resources.Properties[key])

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
            self.action(item.get("/A"))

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
        self.action(catalog.get("/OpenAction"))
        self.additional_actions(catalog.get("/AA"))
        self.associated_files(catalog.get("/AF"))
        self.acroform(catalog.get("/AcroForm"))
        self.structure(catalog.get("/StructTreeRoot"))
        self.optional_content_properties(catalog.get("/OCProperties"))
        permissions = catalog.get("/Perms")
        if is_dict(permissions):
            for key, name in (("/DocMDP", "CDocMDP"), ("/UR", "CUR"), ("/UR3", "CUR")):
                if permissions.get(key) is not None:
                    self.note(permissions[key], name)
        names = catalog.get("/Names")
        if is_dict(names):
            for spec in name_tree_values(names.get("/EmbeddedFiles")):
                self.file_spec(spec, "CEmbeddedFileSpec")
            for stream in name_tree_values(names.get("/AP")):
                self.appearance_stream(stream)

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
    images = {"CImage", "CMaskImage", "CSMaskImage"}
    if not any(names & images and number in expected for number, names in contexts.items()):
        # No row could be checked: pdfimages, which reads every page's
        # content, is left unasked on the files of text alone.
        return [], 0
    # c_api_extract asks the same of the same files.
    listed = answer(["pdfimages", "-list", path], path).decode(errors="replace").splitlines()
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
        names = contexts.get(number, set()) & images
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


def qpdf_field_disagreements(path, pdf, contexts):
    """Each field qpdf lists: its widget annotation has a merged field
    context (of a signature field for /Sig), the terminal field above a
    separate widget a field context, and every field above it the node
    context."""
    listed = subprocess.run(["qpdf", "--json", "--json-key=acroform", path], capture_output=True, text=True)
    try:
        fields = json.loads(listed.stdout).get("acroform", {}).get("fields", [])
    except json.JSONDecodeError:
        # qpdf stops its output at a field it cannot read.
        print("%s: qpdf --json ends early (%s), fields not compared" % (path, listed.stderr.strip()))
        return [], 0
    failures = []

    def expect(number, names, what):
        if not contexts.get(number, set()) & names:
            failures.append("%d: qpdf %s, walk %s" % (number, what, sorted(contexts.get(number, ()))))

    for field in fields:
        signature = field.get("fieldtype") == "/Sig"
        widget = int(field["annotation"]["object"].split()[0])
        expect(widget, {"CSigFieldWidgetAnnot"} if signature else {"CFormFieldWidgetAnnot"}, "widget")
        node = pdf.get_object(int(field["object"].split()[0]), 0)
        if "/T" not in node and is_dict(node.get("/Parent")):
            node = node.Parent
            expect(node.objgen[0], {"CSignatureFormField"} if signature else {"CTerminalFormField"}, "field")
        seen = set()
        while is_dict(node.get("/Parent")) and node.Parent.objgen not in seen:
            node = node.Parent
            seen.add(node.objgen)
            expect(node.objgen[0], {"CFormField"}, "node")
    return failures, len(fields)


def pdfsig_disagreements(path, contexts):
    """As many signature dictionaries typed as pdfsig counts signatures,
    leaving out the fields it lists unsigned."""
    listed = subprocess.run(["pdfsig", "-nocert", path], capture_output=True, text=True).stdout
    counted = len(re.findall(r"^Signature #\d+:", listed, re.MULTILINE)) \
        - listed.count("The signature form field is not signed.")
    typed = sum(1 for names in contexts.values() if names & SIGNATURES)
    return (["signatures: pdfsig %d, walk %d" % (counted, typed)] if counted != typed else []), counted


# Objects with a /Type the schema places that the walk reaches only where
# the schema types nothing, with the reason; by file name and number.
UNTYPED_AS_THE_SCHEMA_SAYS = {
    ("rows.pdf", 54): "an image of a Type 3 glyph procedure's resources, which glyph procedures do not type",
    ("patterns.pdf", 37): "a pattern without /PatternType, which the pattern specializer cannot place",
    ("resources.pdf", 25): "a PostScript XObject, which the XObject specializer does not place",
    ("fonts.pdf", 73): "the CMap an embedded CMap's /UseCMap names, which CMaps do not type",
    ("signed-odd.pdf", 3): "a signature under the catalog's /Sig, a key no catalog has",
}


def untyped_with_type(path, pdf, contexts):
    """Objects the walk reached with no context whose /Type the schema
    places."""
    failures = []
    for number, names in sorted(contexts.items()):
        if names or (os.path.basename(path), number) in UNTYPED_AS_THE_SCHEMA_SAYS:
            continue
        value = pdf.get_object(number, 0)
        if is_dict(value) and value.get("/Type") in KNOWN_TYPES:
            failures.append("%d: untyped %s" % (number, value.Type))
    return failures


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
        field_failures, fields = qpdf_field_disagreements(path, pdf, contexts)
        failures += field_failures
        signature_failures, signatures = pdfsig_disagreements(path, contexts)
        failures += signature_failures
        failures += untyped_with_type(path, pdf, contexts)
        properties = pdf.Root.get("/OCProperties")
        groups = properties.get("/OCGs") if is_dict(properties) else None
        listed_groups = {group.objgen[0] for group in (groups if isinstance(groups, Array) else [])
                         if getattr(group, "is_indirect", False)}
    items = {number for number, names in contexts.items() if "COutlineItem" in names}
    typed_groups = {number for number, names in contexts.items() if "COCGroup" in names}
    if typed_groups != listed_groups:
        failures.append("optional-content groups: walk %s, /OCGs %s" % (sorted(typed_groups - listed_groups),
                                                                        sorted(listed_groups - typed_groups)))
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
    counts = {kind: sum(1 for names in contexts.values() if names & group) for kind, group in (
        ("annotations", ANNOTATIONS), ("actions", set(ACTIONS.values()) | {"CAction"}),
        ("structure elements", {"CStructElem"}))}
    print("%s: %d objects typed, %d classified, %d pages, %d fonts as pdffonts and %d images as pdfimages list "
          "them, %d fields as qpdf and %d signatures as pdfsig list them, %d optional-content groups, %s"
          % (path, len(contexts), len(classifier.expected), len(pages), fonts, images, fields, signatures,
             len(typed_groups), ", ".join("%d %s" % (counts[kind], kind) for kind in counts)))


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


def make_interactive(out):
    """Annotations of many subtypes with pop-ups, replies and appearance
    states; a form of nested fields with inherited /FT, widgets merged with
    their fields and separate, and actions that hide, submit and reset
    them; an action chain of a thousand; a structure tree with marked-content
    and object references; and optional-content groups, a membership and a
    configuration."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    page = pdf.pages[0].obj
    rect = [0, 0, 10, 10]

    def annotation(subtype, **entries):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name(subtype), Rect=rect, P=page, **entries))

    state = pdf.make_indirect(Dictionary(Type=Name.ExtGState, CA=0.5))
    appearance = pdf.make_indirect(Stream(pdf, b"/G gs 0 0 10 10 re f", BBox=rect,
                                          Resources=Dictionary(ExtGState=Dictionary(G=state))))
    off = pdf.make_indirect(Stream(pdf, b"", BBox=rect))
    note = annotation("/Text", Contents="note", CreationDate="D:20260101")
    popup = annotation("/Popup", Parent=note)
    note.Popup = popup
    reply = annotation("/Highlight", IRT=note, QuadPoints=[0, 10, 10, 10, 0, 0, 10, 0])
    square = annotation("/Square", AP=Dictionary(N=appearance, D=Dictionary(On=appearance, Off=off)),
                        BS=pdf.make_indirect(Dictionary(Type=Name.Border, W=1)))
    embedded = pdf.make_indirect(Stream(pdf, b"attached", Type=Name.EmbeddedFile,
                                        Params=Dictionary(Size=8, ModDate="D:20260101")))
    attachment = annotation("/FileAttachment", FS=pdf.make_indirect(Dictionary(
        Type=Name.Filespec, F="a.txt", UF="a.txt", EF=Dictionary(F=embedded))))
    others = [annotation(subtype) for subtype in ("/Caret", "/Ink", "/Redact", "/Watermark", "/PrinterMark")]
    # The form: a node over a terminal field with two widgets and a field
    # merged with its widget, both of the node's /FT; a radio group whose
    # widgets have no /T; a link whose actions hide, submit and reset.
    top = pdf.make_indirect(Dictionary(T="top", FT=Name.Tx))
    separate = pdf.make_indirect(Dictionary(T="a", Parent=top))
    widgets = [annotation("/Widget", Parent=separate) for _ in range(2)]
    separate.Kids = widgets
    merged = annotation("/Widget", T="b", Parent=top, MK=Dictionary(CA="x"))
    top.Kids = [separate, merged]
    radio = pdf.make_indirect(Dictionary(T="radio", FT=Name.Btn, Ff=1 << 15))
    buttons = [annotation("/Widget", Parent=radio, AS=Name.Off,
                          AP=Dictionary(N=Dictionary({"/%d" % n: appearance, "/Off": off})))
               for n in range(2)]
    radio.Kids = buttons
    reset = pdf.make_indirect(Dictionary(Type=Name.Action, S=Name.ResetForm, Fields=[separate, "top.b"]))
    submit = pdf.make_indirect(Dictionary(S=Name.SubmitForm, F="http://localhost/", Fields=[radio],
                                          Next=[reset]))
    hide = pdf.make_indirect(Dictionary(S=Name.Hide, T=[merged, "top.a"], Next=submit))
    link = annotation("/Link", A=hide, Border=[0, 0, 0])
    # A chain of a thousand actions from the document's opening.
    chain = None
    for n in range(1000):
        kind = (Name.JavaScript, Name.URI, Name.GoTo)[n % 3]
        chain = pdf.make_indirect(Dictionary(S=kind, JS="1", URI="http://localhost/", D=[page, Name.Fit],
                                             **({"Next": chain} if chain is not None else {})))
    pdf.Root.OpenAction = chain
    # Optional content: two groups, a membership of the second, a form
    # drawn in the first.
    groups = [pdf.make_indirect(Dictionary(Type=Name.OCG, Name="Layer %d" % n)) for n in range(2)]
    membership = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=[groups[1]]))
    square.OC = membership
    layered = pdf.make_indirect(Stream(pdf, b"", Type=Name.XObject, Subtype=Name.Form, BBox=rect, OC=groups[0]))
    pdf.Root.OCProperties = Dictionary(OCGs=groups, D=Dictionary(ON=[groups[0]], OFF=[groups[1]], Order=groups))
    page.Resources = Dictionary(XObject=Dictionary(L=layered), Properties=Dictionary(MC0=groups[0], MC1=membership))
    page.Contents = pdf.make_indirect(Stream(pdf, b"/OC /MC0 BDC /P <</MCID 0>> BDC /L Do EMC EMC"))
    # The structure: a document element over a paragraph, which holds a
    # marked-content identifier, a marked-content reference and an object
    # reference to the link.
    root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot, RoleMap=Dictionary(Para=Name.P)))
    document = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name.Document, P=root))
    paragraph = pdf.make_indirect(Dictionary(S=Name.Para, P=document, Pg=page, ID="p1"))
    reference = pdf.make_indirect(Dictionary(Type=Name.OBJR, Obj=link, Pg=page))
    paragraph.K = [0, Dictionary(Type=Name.MCR, MCID=1, Pg=page), reference]
    document.K = paragraph
    root.K = [document]
    root.ParentTree = pdf.make_indirect(Dictionary(Nums=[0, [paragraph], 1, paragraph]))
    root.ParentTreeNextKey = 2
    root.IDTree = pdf.make_indirect(Dictionary(Names=["p1", paragraph]))
    page.StructParents = 0
    link.StructParent = 1
    pdf.Root.StructTreeRoot = root
    pdf.Root.MarkInfo = Dictionary(Marked=True)
    page.Annots = [note, popup, reply, square, attachment, link, merged] + widgets + buttons + others
    pdf.Root.AcroForm = Dictionary(Fields=[top, radio], DR=Dictionary(ExtGState=Dictionary(G=state)))
    pdf.save(os.path.join(out, "schema-interactive.pdf"))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
        make_interactive(sys.argv[2])
    elif sys.argv[1] == "read":
        for document, lines in zip(sys.argv[2::2], sys.argv[3::2]):
            read(document, lines)
    else:
        sys.exit("make OUT | read PDF LINES [PDF LINES...]")
