#include "zidive/pdfcopy/pdfcontext.h"

#include <cstring>
#include <initializer_list>

#include "zidive/annotation/pdfwidgetannotation.h"

namespace CTX {
namespace {

bool IsNull(PDF::CObject* value) {
    return !ZAZ::IsValidPointer(value);
}

// The rule of a key typed for any value, a null value included.
template <class T>
IContext* Always(PDF::CObject*) {
    return Instance<T>();
}

template <class T>
constexpr TRule Plain = &CSpecializer<T>::Specialize;

PDF::CObjectPtr Entry(PDF::CObject* value, const char* key) {
    return IsNull(value) ? PDF::CObjectPtr() : value->GetEntry(key);
}

const char* NameOf(const PDF::CObjectPtr& object) {
    return object != nullptr ? object->GetName() : nullptr;
}

// The integer of an entry, or fallback when it is absent; false for an
// entry of another kind.
bool IntegerEntry(PDF::CObject* value, const char* key, int fallback, int& number) {
    const PDF::CObjectPtr entry = Entry(value, key);
    if (entry == nullptr) {
        number = fallback;
        return true;
    }
    if (!entry->IsInteger()) return false;
    number = entry->GetIntegerValue();
    return true;
}

bool EntryNameIs(PDF::CObject* value, const char* key, const char* name) {
    const char* text = NameOf(Entry(value, key));
    return text != nullptr && std::strcmp(text, name) == 0;
}

bool IsOneOf(const char* text, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (std::strcmp(text, name) == 0) return true;
    return false;
}

template <std::size_t N>
IContext* LookUp(const TFieldRow (&rows)[N], const char* key, PDF::CObject* value) {
    return CTX::LookUp(rows, N, key, value);
}

// ----------------------------------------------------------- the catalog

// An action dictionary, or the destination to open at.
IContext* OpenActionRule(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    if (value->IsDictionary()) return CSpecializer<CAction>::Specialize(value);
    return CSpecializer<CDestination>::Specialize(value);
}

constexpr TFieldRow kCatalogFields[] = {
    {"Pages", Plain<CPages>},
    {"PageLabels", Plain<CPageLabels>},
    {"Names", Plain<CNames>},
    {"Dests", Plain<CDests>},
    {"ViewerPreferences", Plain<CViewerPreferences>},
    {"Outlines", Plain<COutline>},
    {"Threads", Plain<CArrayImpRep<CThread>>},
    {"OpenAction", OpenActionRule},
    {"AA", Plain<CAdditionalActions>},
    {"AcroForm", Plain<CAcroForm>},
    {"Metadata", Plain<CDocumentMetadata>},
    {"StructTreeRoot", Plain<CStructTreeRoot>},
    {"MarkInfo", Plain<CMarkInfo>},
    {"SpiderInfo", Plain<CWebCaptureInfo>},
    {"OutputIntents", Plain<CArrayImpRep<COutputIntent>>},
    {"PieceInfo", Plain<CCatalogPiece>},
    {"OCProperties", Plain<COCProperties>},
    {"Perms", Plain<CPerms>},
    {"Collection", Plain<CCollection>},
    {"AF", Plain<CAssociatedFilesArray>},
    {"DSS", Plain<CDSS>},
};

// -------------------------------------------------------------- the page

IContext* ContentsRule(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    if (value->IsStream()) return CSpecializer<CContent>::Specialize(value);
    if (value->IsArray()) return CSpecializer<CContents>::Specialize(value);
    return nullptr;
}

constexpr TFieldRow kPageFields[] = {
    {"LastModified", Plain<CVolatile<eVolatileWritten, CString>>},
    {"BleedBox", Plain<CRectangle>},
    {"TrimBox", Plain<CRectangle>},
    {"ArtBox", Plain<CRectangle>},
    {"BoxColorInfo", Plain<CBoxColorInfo>},
    {"Contents", ContentsRule},
    {"Group", Plain<CGroupAttrs>},
    {"Thumb", Plain<CThumbnail>},
    {"B", Plain<CArrayImpRep<CBead>>},
    {"Trans", Plain<CTransition>},
    {"Annots", Plain<CAnnotArray>},
    {"AA", Plain<CAdditionalActions>},
    {"Metadata", Plain<CMetadata>},
    {"PieceInfo", Plain<CPagePiece>},
    {"SeparationInfo", Plain<CSeparation>},
    {"AF", Plain<CAssociatedFilesArray>},
    {"StructParent", Plain<CStructParent>},
    {"StructParents", Plain<CStructParents>},
};

// -------------------------------------------------------- the annotation

bool IsAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The textual layout of a UUID: 36 letters and digits with dashes at 8,
// 13, 18 and 23.
bool HasUuidLayout(const PDF::CString& text) {
    if (text.GetLength() != 36) return false;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const auto c = static_cast<unsigned char>(text[i]);
        if (dash ? c != '-' : !IsAlphanumeric(c)) return false;
    }
    return true;
}

// "stamp-" and upper-case letters and digits after it.
bool HasStampLayout(const PDF::CString& text) {
    static constexpr char kPrefix[] = "stamp-";
    constexpr int prefixLength = sizeof(kPrefix) - 1;
    if (text.GetLength() < prefixLength) return false;
    for (int i = 0; i < prefixLength; ++i)
        if (text[i] != kPrefix[i]) return false;
    for (int i = prefixLength; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Names that applications generate for annotations change with every
// copy that makes them anew; names people gave do not.
IContext* AnnotationNameRule(PDF::CObject* value) {
    const PDF::CString& text = IsNull(value) ? PDF::CString::Null : value->GetStringValue();
    if (HasUuidLayout(text) || HasStampLayout(text))
        return Instance<CVolatile<eVolatileAnnotation, CTextString>>();
    return Instance<CTextString>();
}

constexpr TFieldRow kAnnotFields[] = {
    {"Rect", Plain<CRectangle>},
    {"StructParent", Plain<CStructParent>},
    {"Contents", Plain<CTextString>},
    {"P", Always<CWeakRef<CPage>>},
    {"M", Always<CVolatile<eVolatileAnnotation, CDate>>},
    {"F", Plain<CAnnotFlags>},
    {"AP", Plain<CAppearance>},
    {"OC", Plain<COC>},
    {"AF", Always<CAssociatedFilesArray>},
    {"NM", AnnotationNameRule},
};

// -------------------------------------------------------- the form field

IContext* RichValueRule(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    if (value->IsString()) return CSpecializer<CRichTextString>::Specialize(value);
    if (value->IsStream()) return CSpecializer<CRichTextStream>::Specialize(value);
    return nullptr;
}

using CFieldValue = CAltType<CTextString, CName, CStream, CArrayImpRep<CTextString>>;

constexpr TFieldRow kFormFieldFields[] = {
    {"Parent", Always<CWeakRef<CFormField>>},
    {"Kids", Plain<CFormFields>},
    {"T", Plain<CTextString>},
    {"Ff", Plain<CFieldFlags>},
    {"V", Plain<CFieldValue>},
    {"DV", Plain<CFieldValue>},
    {"AA", Plain<CAdditionalActions>},
    {"DA", Plain<CString>},
    {"RV", RichValueRule},
};

// ------------------------------------------- the document information

IContext* CustomInfoRule(PDF::CObject* value) {
    return !IsNull(value) && value->IsString() ? Instance<CTextString>() : nullptr;
}

constexpr TFieldRow kInfoFields[] = {
    {"Creator", Plain<CVolatile<eVolatileCreated, CTextString>>},
    {"Producer", Plain<CVolatile<eVolatileWritten, CTextString>>},
    {"CreationDate", Plain<CVolatile<eVolatileCreated, CDate>>},
    {"ModDate", Plain<CVolatile<eVolatileWritten, CDate>>},
    {"Trapped", Plain<CName>},
    {nullptr, CustomInfoRule},
};

// ------------------------------------------------------- colour spaces

IContext* ColorSpaceByName(const char* name) {
    if (name == nullptr) return nullptr;
    if (IsOneOf(name, {"DeviceGray", "G", "DeviceRGB", "RGB", "DeviceCMYK", "CMYK"}))
        return Instance<CDeviceColorSpace>();
    if (std::strcmp(name, "Pattern") == 0) return Instance<CColoredPatternColorSpace>();
    return nullptr;
}

IContext* ColorSpaceByArray(PDF::CObject* array) {
    const char* family = NameOf(array->GetAt(0));
    if (family == nullptr) return nullptr;
    if (IsOneOf(family, {"CalGray", "CalRGB", "CalCMYK", "Lab"})) return Instance<CABCBasedColorSpace>();
    if (std::strcmp(family, "ICCBased") == 0) return Instance<CICCBasedColorSpace>();
    if (IsOneOf(family, {"Indexed", "I"})) return Instance<CIndexedColorSpace>();
    if (std::strcmp(family, "Pattern") == 0 && array->GetSize() > 1)
        return Instance<CUncoloredPatternColorSpace>();
    if (std::strcmp(family, "Separation") == 0) return Instance<CSeparationColorSpace>();
    if (std::strcmp(family, "DeviceN") == 0) return Instance<CDeviceNColorSpace>();
    // [/DeviceRGB] is the space its one element names.
    return array->GetSize() == 1 ? ColorSpaceByName(family) : nullptr;
}

// ------------------------------------------------------- typed objects

struct TTypeRow {
    const char* type;
    TRule rule;
};

// By /Type.
constexpr TTypeRow kTypedObjects[] = {
    {"Catalog", Plain<CCatalog>},
    {"Pages", Plain<CPages>},
    {"Page", Plain<CPage>},
    {"Filespec", &CSpecializer<CFileSpecDict>::Specialize},
    {"EmbeddedFile", Plain<CEmbeddedFile>},
    {"ExtGState", Plain<CExtGState>},
    {"Pattern", &CSpecializer<CPattern>::Specialize},
    {"XObject", &CSpecializer<CXObject>::Specialize},
    {"Group", &CSpecializer<CGroupAttrs>::Specialize},
    {"OCG", &CSpecializer<COCGroup>::Specialize},
    {"OCMD", Plain<COCMD>},
    {"Font", &CSpecializer<CFont>::Specialize},
    {"Encoding", Plain<CDifferenceEncoding>},
    {"CMap", Plain<CEmbeddedCMap>},
    {"FontDescriptor", Plain<CFontDescriptor>},
    {"Mask", Plain<CSMaskDict>},
    {"Outlines", &CSpecializer<COutline>::Specialize},
    {"Thread", &CSpecializer<CThread>::Specialize},
    {"Bead", &CSpecializer<CBead>::Specialize},
    {"Annot", &CSpecializer<CAnnot>::Specialize},
    {"Border", Plain<CBorderStyle>},
    {"Action", &CSpecializer<CAction>::Specialize},
    {"Sig", &CSpecializer<CSig>::Specialize},
    {"DocTimeStamp", &CSpecializer<CSig>::Specialize},
    {"SigRef", Plain<CSigRef>},
    {"DSS", &CSpecializer<CDSS>::Specialize},
    {"Metadata", &CSpecializer<CMetadata>::Specialize},
    {"StructTreeRoot", &CSpecializer<CStructTreeRoot>::Specialize},
    {"StructElem", Plain<CStructElem>},
    {"MCR", Plain<CMCR>},
    {"OBJR", Plain<COBJR>},
    {"OutputIntent", &CSpecializer<COutputIntent>::Specialize},
    {"OPI", Plain<COPI>},
};

// The annotation contexts by /Subtype; widgets, which may be form fields,
// are placed by their own specializer.
constexpr TTypeRow kAnnotSubtypes[] = {
    {"Text", Plain<CTextAnnot>},
    {"Link", Plain<CLinkAnnot>},
    {"FreeText", Plain<CFreeTextAnnot>},
    {"Line", Plain<CLineAnnot>},
    {"Square", Plain<CSquareAnnot>},
    {"Circle", Plain<CCircleAnnot>},
    {"Polygon", Plain<CPolygonAnnot>},
    {"PolyLine", Plain<CPolyLineAnnot>},
    {"Highlight", Plain<CHighlightAnnot>},
    {"Underline", Plain<CUnderlineAnnot>},
    {"Squiggly", Plain<CSquigglyAnnot>},
    {"StrikeOut", Plain<CStrikeOutAnnot>},
    {"Stamp", Plain<CStampAnnot>},
    {"Caret", Plain<CCaretAnnot>},
    {"Ink", Plain<CInkAnnot>},
    {"Popup", Plain<CPopupAnnot>},
    {"FileAttachment", Plain<CFileAttachmentAnnot>},
    {"Sound", Plain<CSoundAnnot>},
    {"Movie", Plain<CMovieAnnot>},
    {"Screen", Plain<CScreenAnnot>},
    {"PrinterMark", Plain<CPrinterMarkAnnot>},
    {"TrapNet", Plain<CTrapNetAnnot>},
    {"Watermark", Plain<CWatermarkAnnot>},
    {"3D", Plain<C3DAnnot>},
    {"RichMedia", Plain<CRichMediaAnnot>},
};

// Whether the subtype is an annotation's: one of the table, a widget, or
// one known without a context of its own.
bool IsAnnotationSubtype(const char* subtype) {
    for (const TTypeRow& row : kAnnotSubtypes)
        if (std::strcmp(row.type, subtype) == 0) return true;
    return IsOneOf(subtype, {"Widget", "Redact", "Projection"});
}

// By /Subtype, for an object without a known /Type. A TrueType or
// multiple-master font without /Type is not placed.
constexpr TTypeRow kTypedBySubtype[] = {
    {"Image", &CSpecializer<CImage>::Specialize},
    {"Form", &CSpecializer<CForm>::Specialize},
    {"Type1", Plain<CType1Font>},
    {"Type3", Plain<CType3Font>},
    {"CIDFontType0", &CSpecializer<CCIDFont>::Specialize},
    {"CIDFontType2", &CSpecializer<CCIDFont>::Specialize},
    {"Type0", Plain<CType0Font>},
    {"XML", Plain<CMetadata>},
};

}  // namespace

// ------------------------------------------------------- the lookups

IContext* LookUp(const TFieldRow* rows, std::size_t count, const char* key, PDF::CObject* value) {
    for (std::size_t i = 0; i < count; ++i) {
        const TFieldRow& row = rows[i];
        if (row.key != nullptr && (key == nullptr || std::strcmp(row.key, key) != 0)) continue;
        if (IContext* found = row.rule(value)) return found;
    }
    return nullptr;
}

IContext* CDict::Get(const char*, PDF::CObject*) const {
    return nullptr;
}

IContext* CArray::Get(int, PDF::CObject*) const {
    return nullptr;
}

IContext* CCatalog::Get(const char* key, PDF::CObject* value) const {
    return LookUp(kCatalogFields, key, value);
}

IContext* CPage::Get(const char* key, PDF::CObject* value) const {
    if (IContext* found = LookUp(kPageFields, key, value)) return found;
    return CPageNode::Get(key, value);
}

IContext* CAnnot::Get(const char* key, PDF::CObject* value) const {
    return LookUp(kAnnotFields, key, value);
}

IContext* CFormField::Get(const char* key, PDF::CObject* value) const {
    return LookUp(kFormFieldFields, key, value);
}

IContext* CInfo::Get(const char* key, PDF::CObject* value) const {
    return LookUp(kInfoFields, key, value);
}

IContext* COCGOrder::Get(int index, PDF::CObject* value) const {
    if (IsNull(value)) return nullptr;
    if (value->IsDictionary()) return CSpecializer<COCGroup>::Specialize(value);
    if (value->IsArray()) return Instance<COCGOrder>();
    if (index == 0 && value->IsString()) return Instance<CTextString>();
    return nullptr;
}

// ------------------------------------------------------- the specializers

template <>
IContext* CSpecializer<CPageNode>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CNull>();
    const PDF::CObjectPtr kids = value->GetEntry("Kids");
    return kids != nullptr && kids->IsArray() ? Instance<CPages>() : Instance<CPage>();
}

template <>
IContext* CSpecializer<CColorSpace>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    if (value->IsName()) return ColorSpaceByName(value->GetName());
    if (value->IsArray()) return ColorSpaceByArray(value);
    return nullptr;
}

template <>
IContext* CSpecializer<CFunction>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CNull>();
    int type = 0;
    // Sampled functions are the ones old writers left untyped.
    if (!IntegerEntry(value, "FunctionType", 0, type)) return nullptr;
    switch (type) {
        case 0:
            return Instance<CType0Function>();
        case 2:
            return Instance<CType2Function>();
        case 3:
            return Instance<CType3Function>();
        case 4:
            return Instance<CType4Function>();
        default:
            return nullptr;
    }
}

template <>
IContext* CSpecializer<CShading>::Specialize(PDF::CObject* value) {
    static IContext* const kShadings[] = {
        Instance<CType1Shading>(), Instance<CType2Shading>(), Instance<CType3Shading>(),
        Instance<CType4Shading>(), Instance<CType5Shading>(), Instance<CType6Shading>(),
        Instance<CType7Shading>(),
    };
    int type = 0;
    if (!IntegerEntry(value, "ShadingType", 0, type)) return nullptr;
    return type >= 1 && type <= 7 ? kShadings[type - 1] : nullptr;
}

template <>
IContext* CSpecializer<CPattern>::Specialize(PDF::CObject* value) {
    int type = 0;
    if (!IntegerEntry(value, "PatternType", 0, type)) return nullptr;
    if (type == 1) return Instance<CTilingPattern>();
    if (type == 2) return Instance<CShadingPattern>();
    return nullptr;
}

// An optional-content group or membership by its /Type, or null.
IContext* OptionalContentByType(PDF::CObject* value) {
    if (EntryNameIs(value, "Type", "OCG")) return Instance<COCGroup>();
    if (EntryNameIs(value, "Type", "OCMD")) return Instance<COCMD>();
    return nullptr;
}

template <>
IContext* CSpecializer<CProperties>::Specialize(PDF::CObject* value) {
    if (IContext* found = OptionalContentByType(value)) return found;
    if (EntryNameIs(value, "Subtype", "XML")) return CSpecializer<CMetadata>::Specialize(value);
    return Instance<CProperties>();
}

template <>
IContext* CSpecializer<COC>::Specialize(PDF::CObject* value) {
    if (IContext* found = OptionalContentByType(value)) return found;
    return Instance<COC>();
}

template <>
IContext* CSpecializer<CTypedObject>::Specialize(PDF::CObject* value) {
    if (const char* name = NameOf(Entry(value, "Type"))) {
        for (const TTypeRow& row : kTypedObjects)
            if (std::strcmp(row.type, name) == 0) return row.rule(value);
    }
    const char* subtype = NameOf(Entry(value, "Subtype"));
    if (subtype == nullptr) return nullptr;
    for (const TTypeRow& row : kTypedBySubtype)
        if (std::strcmp(row.type, subtype) == 0) return row.rule(value);
    return IsAnnotationSubtype(subtype) ? CSpecializer<CAnnot>::Specialize(value) : nullptr;
}

template <>
IContext* CSpecializer<CDecodeParms>::Specialize(PDF::CObject* value) {
    const PDF::CObjectPtr globals = Entry(value, "JBIG2Globals");
    return globals != nullptr && globals->IsStream() ? Instance<CJBIG2DecodeParms>()
                                                     : Instance<CDecodeParms>();
}

template <>
IContext* CSpecializer<CXObject>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    const PDF::CObjectPtr subtype = value->GetEntry("Subtype");
    if (subtype != nullptr && subtype->IsName()) {
        if (subtype->NameIs("Form")) return CSpecializer<CForm>::Specialize(value);
        if (subtype->NameIs("Image")) return CSpecializer<CImage>::Specialize(value);
        return nullptr;
    }
    // Without a subtype, a box makes a form and a width an image.
    const PDF::CObjectPtr box = value->GetEntry("BBox");
    if (box != nullptr && box->IsArray()) return CSpecializer<CForm>::Specialize(value);
    const PDF::CObjectPtr width = value->GetEntry("Width");
    if (width != nullptr && width->IsInteger()) return CSpecializer<CImage>::Specialize(value);
    return nullptr;
}

template <>
IContext* CSpecializer<CImage>::Specialize(PDF::CObject* value) {
    const PDF::CObjectPtr mask = Entry(value, "ImageMask");
    return mask != nullptr && mask->IsBoolean() && mask->GetBooleanValue() ? Instance<CMaskImage>()
                                                                           : Instance<CImage>();
}

template <>
IContext* CSpecializer<CForm>::Specialize(PDF::CObject* value) {
    const PDF::CObjectPtr group = Entry(value, "Group");
    return group != nullptr && group->IsDictionary() ? CSpecializer<CGroup>::Specialize(value)
                                                     : Instance<CForm>();
}

template <>
IContext* CSpecializer<CGroup>::Specialize(PDF::CObject* value) {
    const PDF::CObjectPtr group = Entry(value, "Group");
    return EntryNameIs(group.Get(), "S", "Transparency") ? Instance<CTransparencyGroup>()
                                                         : Instance<CGroup>();
}

template <>
IContext* CSpecializer<CEncrypt>::Specialize(PDF::CObject* value) {
    return EntryNameIs(value, "Filter", "Standard") ? Instance<CEncryptStandard>() : Instance<CEncrypt>();
}

template <>
IContext* CSpecializer<CFont>::Specialize(PDF::CObject* value) {
    const char* subtype = NameOf(Entry(value, "Subtype"));
    if (subtype != nullptr && std::strcmp(subtype, "Type0") == 0) return Instance<CType0Font>();
    if (subtype != nullptr && IsOneOf(subtype, {"CIDFontType0", "CIDFontType2"}))
        return CSpecializer<CCIDFont>::Specialize(value);
    return CSpecializer<CSimpleFont>::Specialize(value);
}

template <>
IContext* CSpecializer<CSimpleFont>::Specialize(PDF::CObject* value) {
    const char* subtype = NameOf(Entry(value, "Subtype"));
    if (subtype == nullptr) return nullptr;
    if (IsOneOf(subtype, {"Type1", "MMType1"})) return Instance<CType1Font>();
    if (std::strcmp(subtype, "TrueType") == 0) return Instance<CTrueTypeFont>();
    if (std::strcmp(subtype, "Type3") == 0) return Instance<CType3Font>();
    return nullptr;
}

template <>
IContext* CSpecializer<CCIDFont>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CNull>();
    const char* subtype = NameOf(value->GetEntry("Subtype"));
    if (subtype != nullptr && std::strcmp(subtype, "CIDFontType0") == 0) return Instance<CCIDFontType0>();
    if (subtype != nullptr && std::strcmp(subtype, "CIDFontType2") == 0) return Instance<CCIDFontType2>();
    return Instance<CDict>();
}

template <>
IContext* CSpecializer<CGroupAttrs>::Specialize(PDF::CObject* value) {
    return EntryNameIs(value, "S", "Transparency") ? Instance<CTransparencyGroupAttrs>()
                                                   : Instance<CGroupAttrs>();
}

template <>
IContext* CSpecializer<CAction>::Specialize(PDF::CObject* value) {
    const char* type = NameOf(Entry(value, "S"));
    if (type == nullptr) return Instance<CAction>();
    if (std::strcmp(type, "GoToE") == 0) return Instance<CGoToEAction>();
    if (std::strcmp(type, "URI") == 0) return Instance<CURIAction>();
    if (std::strcmp(type, "JavaScript") == 0) return Instance<CJavaScriptAction>();
    if (std::strcmp(type, "Hide") == 0) return Instance<CHideAction>();
    if (std::strcmp(type, "SubmitForm") == 0) return Instance<CSubmitFormAction>();
    if (std::strcmp(type, "ResetForm") == 0) return Instance<CResetFormAction>();
    return Instance<CAction>();
}

template <>
IContext* CSpecializer<CFileSpecDict>::Specialize(PDF::CObject* value) {
    const PDF::CObjectPtr files = Entry(value, "EF");
    return files != nullptr && files->IsDictionary() ? CSpecializer<CEmbeddedFileSpec>::Specialize(value)
                                                     : Instance<CFileSpecDict>();
}

template <>
IContext* CSpecializer<CEmbeddedFileSpec>::Specialize(PDF::CObject* value) {
    return NameOf(Entry(value, "AFRelationship")) != nullptr ? Instance<CAssociatedFileSpec>()
                                                             : Instance<CEmbeddedFileSpec>();
}

template <>
IContext* CSpecializer<CAnnot>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CNull>();
    const char* subtype = NameOf(value->GetEntry("Subtype"));
    if (subtype == nullptr) return Instance<CUnknownAnnot>();
    // "Midget" is how some writers spell a widget.
    if (IsOneOf(subtype, {"Widget", "Midget"})) return CSpecializer<CWidgetAnnot>::Specialize(value);
    for (const TTypeRow& row : kAnnotSubtypes)
        if (std::strcmp(row.type, subtype) == 0) return row.rule(value);
    return Instance<CUnknownAnnot>();
}

template <>
IContext* CSpecializer<CWidgetAnnot>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CWidgetAnnot>();
    const PDF::CObjectPtr type = PDF::CWidgetAnnotation::GetInheritedAttr(value, "FT", nullptr);
    if (type != nullptr && type->NameIs("Sig")) return Instance<CSigFieldWidgetAnnot>();
    const PDF::CObjectPtr name = value->GetEntry("T");
    const PDF::CObjectPtr parent = value->GetEntry("Parent");
    if ((name != nullptr && name->IsString()) || NameOf(value->GetEntry("FT")) != nullptr ||
        (parent != nullptr && parent->IsDictionary()))
        return Instance<CFormFieldWidgetAnnot>();
    return Instance<CWidgetAnnot>();
}

template <>
IContext* CSpecializer<CTerminalFormField>::Specialize(PDF::CObject* value) {
    return EntryNameIs(value, "Subtype", "Widget") ? Instance<CFormFieldWidgetAnnot>()
                                                   : Instance<CTerminalFormField>();
}

namespace {

// Whether a kid of the field names a field of its own: then the field is
// a node of the tree, else its kids are widgets.
bool HasNamedKid(PDF::CObject* field) {
    const PDF::CObjectPtr kids = field->GetEntry("Kids");
    if (kids == nullptr || !kids->IsArray()) return false;
    for (int i = 0; i < kids->GetSize(); ++i) {
        const PDF::CObjectPtr name = Entry(kids->GetAt(i).Get(), "T");
        if (name != nullptr && name->IsString()) return true;
    }
    return false;
}

}  // namespace

template <>
IContext* CSpecializer<CFormField>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CTerminalFormField>();
    if (EntryNameIs(value, "Subtype", "Widget")) return CSpecializer<CWidgetAnnot>::Specialize(value);
    if (EntryNameIs(value, "FT", "Sig")) return Instance<CSignatureFormField>();
    if (HasNamedKid(value)) return Instance<CFormField>();
    return CSpecializer<CTerminalFormField>::Specialize(value);
}

template <>
IContext* CSpecializer<CSig>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return Instance<CNull>();
    const PDF::CObjectPtr references = value->GetEntry("Reference");
    if (references != nullptr && references->IsArray()) {
        for (int i = 0; i < references->GetSize(); ++i) {
            const char* method = NameOf(Entry(references->GetAt(i).Get(), "TransformMethod"));
            if (method == nullptr) continue;
            if (std::strcmp(method, "DocMDP") == 0) return Instance<CDocMDP>();
            if (std::strcmp(method, "UR") == 0) return Instance<CUR>();
        }
    }
    return Instance<CDocumentSig>();
}

template <>
IContext* CSpecializer<CStructElemKid>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    if (value->IsInteger()) return Instance<CMCID>();
    if (!value->IsDictionary()) return nullptr;
    const char* type = NameOf(value->GetEntry("Type"));
    if (type == nullptr || std::strcmp(type, "StructElem") == 0) return Instance<CStructElem>();
    if (std::strcmp(type, "MCR") == 0) return Instance<CMCR>();
    if (std::strcmp(type, "OBJR") == 0) return Instance<COBJR>();
    return nullptr;
}

IContext* CSpecializer<CStructElemK>::Specialize(PDF::CObject* value) {
    if (IsNull(value)) return nullptr;
    if (value->IsArray()) return Instance<CStructElemKids>();
    return CSpecializer<CStructElemKid>::Specialize(value);
}

template <>
IContext* CSpecializer<CStructElemP>::Specialize(PDF::CObject* value) {
    if (IsNull(value) || !value->IsDictionary()) return nullptr;
    const PDF::CObjectPtr type = value->GetEntry("Type");
    if (type == nullptr || type->NameIs("StructElem")) return Instance<CWeakRef<CStructElem>>();
    if (type->NameIs("StructTreeRoot")) return Instance<CWeakRef<CStructTreeRoot>>();
    return nullptr;
}

template <>
IContext* CSpecializer<CStructTreeObjRef>::Specialize(PDF::CObject* value) {
    return CSpecializer<CTypedObject>::Specialize(value);
}

}  // namespace CTX
