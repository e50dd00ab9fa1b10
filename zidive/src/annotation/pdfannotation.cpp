// The annotation base: the factory, loading and storing the common entries,
// and modification tracking. Appearances and placement are in
// pdfannotappearance.cpp, borders in pdfannotborder.cpp.
#include "zidive/annotation/pdfannotation.h"

#include <cstring>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bseuuid.h"
#include "zidive/annotation/pdfannotborder.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfredactionannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// Makes annotation objects from their dictionaries and writes them back. The dictionary forms of
// Create first ask the document for an object registered under the dictionary's number; otherwise
// they pick the class by Subtype and call Load, which registers the annotation and reads the
// common entries. Setters change members and report through MarkChanged, which keeps the need to
// store apart from edits by the user. Store finds or makes the dictionary, replaces the entries
// the base owns and clears the modified mark.
const char* const g_aszPDFAnnotHighlightMode[kPDFAnnotHighlightModes] = {"N", "I", "O", "P", "T"};

namespace {

// One row for each known subtype. The modelled flag only decides whether Create logs a message;
// the class made comes from the switch there, so a new kind needs both a row and a case.
struct TSubtype {
    const char* name;
    CAnnotation::TPDFAnnotation code;
    bool modelled;  // a class of its own, so no message
};

constexpr TSubtype kSubtypes[] = {
    {"Text", CAnnotation::eText, true},
    {"Link", CAnnotation::eLink, true},
    {"FreeText", CAnnotation::eFreeText, true},
    {"Line", CAnnotation::eLine, true},
    {"Square", CAnnotation::eSquare, true},
    {"Circle", CAnnotation::eCircle, true},
    {"Polygon", CAnnotation::ePolygon, true},
    {"PolyLine", CAnnotation::ePolyLine, true},
    {"Highlight", CAnnotation::eHighlight, true},
    {"Underline", CAnnotation::eUnderline, true},
    {"Squiggly", CAnnotation::eSquiggly, true},
    {"StrikeOut", CAnnotation::eStrikeOut, true},
    {"Stamp", CAnnotation::eStamp, true},
    {"Caret", CAnnotation::eCaret, false},
    {"Ink", CAnnotation::eInk, true},
    {"Popup", CAnnotation::ePopup, true},
    {"FileAttachment", CAnnotation::eFileAttachment, true},
    {"Sound", CAnnotation::eSound, false},
    {"Movie", CAnnotation::eMovie, false},
    {"Widget", CAnnotation::eWidget, true},
    {"Screen", CAnnotation::eScreen, false},
    {"PrinterMark", CAnnotation::ePrinterMark, false},
    {"TrapNet", CAnnotation::eTrapNet, false},
    {"Watermark", CAnnotation::eWatermark, false},
    {"3D", CAnnotation::e3D, false},
    {"Redact", CAnnotation::eRedact, true},
};

// The match is exact and case-sensitive, and name must not be null; Create checks that first. The
// pointer returned refers to the static table, so nobody frees it.
const TSubtype* FindSubtype(const char* name) {
    for (const TSubtype& subtype : kSubtypes)
        if (std::strcmp(subtype.name, name) == 0) return &subtype;
    return nullptr;
}

// New annotations of these kinds get no name of their own when first stored.
bool TakesName(CAnnotation::TPDFAnnotation code) {
    switch (code) {
        case CAnnotation::eLink:
        case CAnnotation::ePopup:
        case CAnnotation::eSound:
        case CAnnotation::eMovie:
        case CAnnotation::eWidget:
        case CAnnotation::eScreen:
        case CAnnotation::ePrinterMark:
        case CAnnotation::eTrapNet:
            return false;
        default:
            return true;
    }
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr NewInteger(int value) {
    return CObjectPtr(new CIntegerObject(value));
}

CObjectPtr NewString(const CString& value) {
    return CObjectPtr(new CStringObject(value));
}

// Entries the base writes; the rest of a dictionary stays as it is.
constexpr const char* kBaseKeys[] = {"Contents", "P",      "NM", "M", "F",           "AP",
                                     "AS",       "Border", "BS", "C", "StructParent"};

}  // namespace

// ------------------------------------------------------------------ factory

CAnnotation* CAnnotation::Create(const char* subtype) {
    if (subtype == nullptr) return nullptr;
    const TSubtype* known = FindSubtype(subtype);
    if (known == nullptr || !known->modelled)
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Annotation type \"{}\".", subtype);
    // A subtype that is not in the table is switched on as eGeneric. The cases that read
    // known->code are reached only by codes from the table, so known cannot be null there; the
    // default case has to test it.
    switch (known != nullptr ? known->code : eGeneric) {
        case eLink:
            return new CLinkAnnotation();
        case eWidget:
            // A widget made here belongs to no field.
            return new CWidgetAnnotation(CObjectPtr());
        case eText:
            return new CTextAnnotation();
        case ePopup:
            return new CPopupAnnotation();
        case eFileAttachment:
            return new CFileAttachmentAnnotation();
        case eFreeText:
            return new CFreeTextAnnotation();
        case eSquare:
            return new CSquareAnnotation();
        case eCircle:
            return new CCircleAnnotation();
        case eLine:
            return new CLineAnnotation();
        case ePolygon:
            return new CPolygonAnnotation();
        case ePolyLine:
            return new CPolyLineAnnotation();
        case eInk:
            return new CInkAnnotation();
        case eStamp:
            return new CStampAnnotation();
        case eCaret:
        case eSound:
            return new CGenericMarkupAnnotation(subtype, known->code);
        case eHighlight:
            return new CHighlightAnnotation();
        case eUnderline:
            return new CUnderlineAnnotation();
        case eSquiggly:
            return new CSquigglyAnnotation();
        case eStrikeOut:
            return new CStrikeOutAnnotation();
        case eRedact:
            return new CRedactionAnnotation();
        default:
            // The other subtypes' own classes come with their models; until
            // then each is a generic annotation of its real code.
            return new CGenericAnnotation(subtype, known != nullptr ? known->code : eGeneric);
    }
}

CAnnotation* CAnnotation::Create(PDF::CObject* dictionary, CPage_new* page) {
    if (dictionary == nullptr || dictionary->GetEntry("Subtype") == nullptr) return nullptr;
    CDocument* document = page != nullptr ? page->GetDocument() : nullptr;
    if (document != nullptr) {
        // An annotation already registered under this number is returned instead of a second
        // object for the same dictionary, so that edits stay in one place.
        if (CSemanticObject* registered = document->GetSemanticObject(dictionary->GetObjNumber())) {
            // A page or another model registered there is never an annotation.
            auto* annotation = dynamic_cast<CAnnotation*>(registered);
            // This is more than an assignment: SetPage marks the annotation modified and can renew
            // the date of a markup annotation that has user edits.
            if (annotation != nullptr) annotation->SetPage(page);
            return annotation;
        }
    }
    CAnnotation* made = Create(NameOf(dictionary->GetEntry("Subtype")));
    if (made == nullptr) return nullptr;
    if (!made->Load(dictionary, page)) {
        // After a failed Load nobody else has received the object, so it is deleted here; after a
        // good one it goes to the caller.
        delete made;
        return nullptr;
    }
    return made;
}

CAnnotation* CAnnotation::Create(PDF::CObject* dictionary, CDocument* document) {
    if (dictionary == nullptr || dictionary->GetEntry("Subtype") == nullptr) return nullptr;
    if (document != nullptr) {
        if (CSemanticObject* registered = document->GetSemanticObject(dictionary->GetObjNumber()))
            return dynamic_cast<CAnnotation*>(registered);
    }
    CAnnotation* made = Create(NameOf(dictionary->GetEntry("Subtype")));
    if (made == nullptr) return nullptr;
    // Load takes the document from the page, and there is no page here, so the document has to be
    // set beforehand. Unlike the form with a page, this one returns a registered annotation
    // without touching its page.
    made->SetDocument(document);
    if (!made->Load(dictionary, nullptr)) {
        delete made;
        return nullptr;
    }
    return made;
}

ZAZ::CObjectPtr<CPageAnnotation> CPageAnnotation::Make(const CObjectPtr& dictionary, CPage_new* page) {
    return ZAZ::CObjectPtr<CPageAnnotation>(CAnnotation::Create(dictionary.Get(), page));
}

// ------------------------------------------------------------------- object

CAnnotation::CAnnotation(const char* subtype) : m_subtype(subtype), m_pBorder(new CAnnotBorder(this)) {}

CAnnotation::~CAnnotation() = default;

// An annotation counts as valid only while it has a page and that page has a number of 0 or more.
bool CAnnotation::OnIsValid() const {
    return GetPage() != nullptr && GetPage()->GetPageNo() >= 0;
}

// Modified means that the annotation needs storing; user-modified means that its date is due for
// renewal. A user change copies the tracking flag, so with tracking off it clears an earlier user
// mark rather than leaving it. A change that is not the user's leaves that mark alone.
void CAnnotation::MarkChanged(bool userChange) {
    SetModified(true);
    if (userChange) m_bUserModified = m_bTracking;
}

void CAnnotation::SetPage(CPage_new* page) {
    CPageAnnotation::SetPage(page);
    // The date is renewed only for markup annotations with a pending user edit; a date given
    // through SetDate survives, because SetDate turns tracking off.
    if (IsMarkup() && m_bTracking && m_bUserModified)
        m_date.SetLocalTime(nullptr, ZAZ::CDate::eAllButMillisecond);
    SetModified(true);
}

// ------------------------------------------------------------------ loading

bool CAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    // Registered under the dictionary's number only, never as its user data.
    Unregister();
    if (!CSemanticObject::Load(dictionary)) {
        // Unregister has already run, so a refused dictionary must not leave the annotation
        // without its registration.
        Register();
        return false;
    }
    // Stays in force to the end of the method, so that setters called while reading, such as
    // SetAppearanceState, do not pass for edits by the user.
    const CTrackingOff off(*this);
    SetPagePointer(page);
    if (page != nullptr && page->GetDocument() != nullptr) SetDocument(page->GetDocument());
    SetModified(true);
    Register();
    LoadEntries(CObjectPtr(dictionary));
    return true;
}

void CAnnotation::LoadEntries(const CObjectPtr& dictionary) {
    CRect rect;
    rect = Entry(dictionary, "Rect");
    if (rect.left != m_rect.left || rect.bottom != m_rect.bottom || rect.right != m_rect.right ||
        rect.top != m_rect.top) {
        m_rect = rect;
        m_rect.Normalize();
    }
    m_contents = StringOf(Entry(dictionary, "Contents"));
    m_name = StringOf(Entry(dictionary, "NM"));
    // The date is reset first, so that one from an earlier load cannot remain when the dictionary
    // has no M.
    m_date = CDate();
    m_date = Entry(dictionary, "M");
    m_nFlags = IntegerOf(Entry(dictionary, "F"));
    // Taking the flags is a change while tracking is off: the loaded
    // annotation is unmodified.
    MarkChanged(true);
    // The value is kept as read because StoreAppearances writes this very object back while the
    // changed flag is false. The flag is reset here so that a second load does not inherit it.
    m_pReadAppearances = Entry(dictionary, "AP");
    m_bAppearancesChanged = false;
    LoadAppearances(m_pReadAppearances);
    SetAppearanceState(NameOf(Entry(dictionary, "AS")));
    LoadBorder(dictionary);
    LoadColor(Entry(dictionary, "C"));
    const CObjectPtr structParent = Entry(dictionary, "StructParent");
    // -1 stands for no entry, since 0 is a usable key; StoreEntries leaves StructParent out for
    // -1.
    m_nStructParent = IsInteger(structParent) ? structParent->GetIntegerValue() : -1;
}

// A border whose dash array is malformed keeps its width without dash.
void CAnnotation::LoadBorder(const CObjectPtr& dictionary) {
    // BS takes precedence: with both entries present, Border is not read. The class chosen here
    // also decides which of the two keys StoreEntries writes. With neither, the present border
    // object is loaded from an empty value.
    if (CObjectPtr style = Entry(dictionary, "BS"); style != nullptr)
        m_pBorder = new CAnnotBorderStyle(this, style);
    else if (CObjectPtr border = Entry(dictionary, "Border"); border != nullptr)
        m_pBorder = new CAnnotBorder(this, border);
    else
        m_pBorder->Load(CObjectPtr());
}

void CAnnotation::LoadColor(const CObjectPtr& value) {
    // A single number is taken as one gray component: 0.5 gives a count of 1, which GetColorSpace
    // answers with DeviceGray. A value that is neither an array nor a real number leaves the
    // colour as it was.
    if (IsArray(value)) {
        m_color = value;
    } else if (value != nullptr && value->IsReal()) {
        m_color = CColor();
        m_color.m_count = 1;
        m_color.m_components[0] = value->GetRealValue();
    }
}

bool CGenericAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CAnnotation::Load(dictionary, page)) return false;
    // The base Load ends with the annotation marked modified. Clearing the mark lets the Store of
    // this class return the dictionary untouched as long as nothing changes.
    SetModified(false);
    return true;
}

// ------------------------------------------------------------------ storing

CObjectPtr CAnnotation::MakeDictionary(CDocument* document) {
    // An annotation that already has a dictionary keeps it, and with it its object number, so
    // references to it stay good.
    if (GetObject() != nullptr) return CObjectPtr(GetObject());
    if (document == nullptr || document->GetFile() == nullptr) return CObjectPtr();
    const CObjectPtr dictionary =
        document->GetFile()->CreateObject(0, 0, document->GetObjStmCategory(CDocument::eObjStmResource));
    if (dictionary == nullptr) return dictionary;
    // Only the base class's Load is called, to bind the new dictionary. CAnnotation::Load would
    // read the common entries from a dictionary that is still empty and overwrite the values
    // waiting to be stored.
    CSemanticObject::Load(dictionary.Get());
    Register();
    // Reached only for a new dictionary, so an annotation loaded without NM does not gain a name
    // by being stored.
    if (TakesName(GetType())) EnsureName();
    return dictionary;
}

PDF::CObject* CAnnotation::Store(CDocument* document) {
    CSemanticObject::Store(document);
    // Must come before MakeDictionary, which creates the dictionary in the file of the document
    // known by then. A null argument keeps the document set earlier; with none at all, Store gives
    // null.
    if (document != nullptr) SetDocument(document);
    const CObjectPtr dictionary = MakeDictionary(GetDocument());
    if (dictionary == nullptr) return nullptr;
    StoreEntries(dictionary);
    // Cleared only after the entries are written, so a Store that found no dictionary leaves the
    // annotation modified.
    SetModified(false);
    if (dictionary->GetObjNumber() == 0) MarkHoldersChanged();
    if (CFile* file = dictionary->GetFile()) file->SetModified(true);
    return dictionary.Get();
}

// A direct dictionary is written with the objects that hold it: the page
// and, when it is numbered, the Annots array.
void CAnnotation::MarkHoldersChanged() {
    if (GetPage() == nullptr || GetPage()->GetObject() == nullptr) return;
    const CObjectPtr page(GetPage()->GetObject());
    page->SetDirty(true);
    if (const CObjectPtr annots = page->GetEntry("Annots"); annots != nullptr) annots->SetDirty(true);
    if (CFile* file = page->GetFile()) file->SetModified(true);
}

namespace {

// The dictionary's own BS or Border when it states the default border (width
// 1, solid, no dash), with its key; empty when it has none or another.
std::pair<const char*, CObjectPtr> DefaultBorderEntry(const CObjectPtr& dictionary) {
    // Looks at BS before Border, as LoadBorder does, and a BS dictionary with another border ends
    // the search with an empty value. The entry is read into temporary border objects that belong
    // to no annotation, so the annotation's own border is not touched.
    if (CObjectPtr style = dictionary->GetEntry("BS"); IsDictionary(style)) {
        const ZAZ::CObjectPtr<CAnnotBorderStyle> read(new CAnnotBorderStyle(nullptr, style));
        return {"BS", read->IsDefault() ? style : CObjectPtr()};
    }
    if (CObjectPtr border = dictionary->GetEntry("Border"); IsArray(border)) {
        const ZAZ::CObjectPtr<CAnnotBorder> read(new CAnnotBorder(nullptr, border));
        return {"Border", read->IsDefault() ? border : CObjectPtr()};
    }
    return {nullptr, CObjectPtr()};
}

}  // namespace

void CAnnotation::StoreEntries(const CObjectPtr& dictionary) {
    dictionary->AddEntry("Subtype", NewName(m_subtype));
    dictionary->AddEntry("Rect", m_rect);
    // A default border the dictionary states stays as it is: readers draw a
    // widget with a border entry otherwise than one without.
    const auto [keptBorderKey, keptBorder] = DefaultBorderEntry(dictionary);
    // Deleting first is what removes entries whose values have become empty, because the lines
    // below add only what is set. The kept border has to be fetched before this loop, which
    // deletes both border keys. Subtype and Rect are not in the list, as they are written every
    // time.
    for (const char* key : kBaseKeys) dictionary->DeleteEntry(key);
    if (!m_contents.IsEmpty()) dictionary->AddEntry("Contents", NewString(m_contents));
    if (GetPage() != nullptr) {
        // The page is stored to get the dictionary that P refers to; when that gives none, P is
        // left out.
        if (PDF::CObject* page = GetPage()->Store(GetDocument())) dictionary->AddEntry("P", CObjectPtr(page));
    }
    if (!m_name.IsEmpty()) dictionary->AddEntry("NM", NewString(m_name));
    if (m_date.IsValid()) dictionary->AddEntry("M", m_date);
    if (m_nFlags != 0) dictionary->AddEntry("F", NewInteger(m_nFlags));
    StoreAppearances(dictionary);
    if (m_bHasState) dictionary->AddEntry("AS", NewName(m_appearanceState));
    // The key follows the class of the border object. When the border tests false, the default
    // entry fetched above goes back under its own key, so a Border of [0 0 1] is still there after
    // storing.
    if (*m_pBorder) {
        const bool style = dynamic_cast<CAnnotBorderStyle*>(m_pBorder.Get()) != nullptr;
        dictionary->AddEntry(style ? "BS" : "Border", *m_pBorder);
    } else if (keptBorder != nullptr) {
        dictionary->AddEntry(keptBorderKey, keptBorder);
    }
    // The colour is tested first, so that an annotation without one never causes the output intent
    // to be determined.
    if (m_color && MayWriteColor()) dictionary->AddEntry("C", m_color);
    if (m_nStructParent != -1) dictionary->AddEntry("StructParent", NewInteger(m_nStructParent));
}

// PDF/A-1 allows annotation colours only with an RGB output intent.
bool CAnnotation::MayWriteColor() {
    CDocument* document = GetDocument();
    // Without a document there is no conformance level to keep, so the colour may be written.
    if (document == nullptr) return true;
    const CCompliance& compliance = document->GetCompliance();
    if (!compliance.IsPDFA() || compliance.GetPart() != 1) return true;
    // The output intent is worked out on first need; its colour space must not be asked for before
    // that.
    if (!document->IsOutputIntentDetermined()) document->DetermineOutputIntent();
    return document->GetOutputIntentColorSpace() == CDocument::eOutputIntentRGB;
}

PDF::CObject* CGenericAnnotation::Store(CDocument* document) {
    // An annotation without a dictionary is stored even when unmodified, since there is nothing to
    // return yet.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    return CAnnotation::Store(document);
}

// --------------------------------------------------------------- the fields

void CAnnotation::EnsureName() {
    // An existing name is never replaced. The new one is set directly rather than through SetName,
    // so it does not mark a change.
    if (!m_name.IsEmpty()) return;
    const ZAZ::CUuid uuid;
    m_name = static_cast<const char*>(uuid.GetText());
}

void CAnnotation::SetContents(const CString& contents) {
    if (m_contents == contents) return;
    m_contents = contents;
    MarkChanged(true);
}

void CAnnotation::SetName(const CString& name) {
    m_name = name;
    MarkChanged(false);
}

void CAnnotation::SetDate(const CDate& date) {
    m_date = date;
    // Turning tracking off makes the given date final: later edits no longer set the user mark,
    // and SetPage does not put the current time in its place.
    m_bTracking = false;
    MarkChanged(false);
}

void CAnnotation::SetFlags(int flags) {
    // There is no comparison with the old value, so setting the same flags again still counts as
    // an edit by the user.
    m_nFlags = flags;
    MarkChanged(true);
}

bool CAnnotation::IsVisible(bool forPrinting) const {
    // Hidden applies to all kinds, Invisible only to annotations of an unknown subtype.
    if ((m_nFlags & eFlagHidden) != 0 || ((m_nFlags & eFlagInvisible) != 0 && GetType() == eGeneric))
        return false;
    // NoView plays no part in printing, and Print none on screen: an annotation with both flags is
    // printed but not shown. On screen, ToggleNoView lifts NoView.
    if (forPrinting) return (m_nFlags & eFlagPrint) != 0;
    return (m_nFlags & eFlagNoView) == 0 || (m_nFlags & eFlagToggleNoView) != 0;
}

void CAnnotation::SetColor(const CColor& color) {
    if (m_color == color) return;
    m_color = color;
    MarkChanged(true);
}

void CAnnotation::SetStructParent(int structParent) {
    m_nStructParent = structParent;
    MarkChanged(false);
}

void CAnnotation::SetAction(const CAction& action) {
    m_action = action;
    MarkChanged(true);
}

void CAnnotation::SetHighlightMode(TPDFAnnotHighlightMode mode) {
    if (m_eHighlightMode == mode) return;
    m_eHighlightMode = mode;
    MarkChanged(true);
}

void CAnnotation::SetHighlightMode(const char* name) {
    // Invert is the answer for a null or unknown name. The index of a match is cast to the mode,
    // so the name table must keep the order of the enumeration.
    TPDFAnnotHighlightMode mode = ePDFAnnotHighlightInvert;
    for (int index = 0; name != nullptr && index < kPDFAnnotHighlightModes; ++index)
        if (std::strcmp(name, g_aszPDFAnnotHighlightMode[index]) == 0)
            mode = static_cast<TPDFAnnotHighlightMode>(index);
    SetHighlightMode(mode);
}

CColorSpace* CAnnotation::GetColorSpace() {
    // The number of components alone decides the family. A count of 0, meaning no colour, gives
    // null like the other counts not listed.
    switch (m_color.m_count) {
        case 1:
            return CreateColorSpace(DOC::IColorSpace::eDeviceGray);
        case 3:
            return CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        case 4:
            return CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
        default:
            return nullptr;
    }
}

CColorSpace* CAnnotation::CreateColorSpace(DOC::IColorSpace::TType family) {
    CDocument* document = GetDocument();
    // Without a document there is nothing to create the colour space in, so the result is null
    // even for a valid component count.
    if (document == nullptr) return nullptr;
    const bool device = family == DOC::IColorSpace::eDeviceGray || family == DOC::IColorSpace::eDeviceRGB ||
                        family == DOC::IColorSpace::eDeviceCMYK;
    // A document under creation chooses the space for the three device families itself; other
    // families, and other documents, take the plain path below.
    if (auto* creator = dynamic_cast<CCreator*>(document); creator != nullptr && device)
        return creator->CreateAptDeviceColorSpace(family);
    return document->CreateColorSpace(family);
}

}  // namespace PDF
