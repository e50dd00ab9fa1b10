#include "zidive/annotation/pdftextannotation.h"

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

constexpr int kNoteFlags = CAnnotation::eFlagNoZoom | CAnnotation::eFlagNoRotate;
// The icon's size; the "Comment" icon lies on its side.
constexpr double kIconWidth = 18;
constexpr double kIconHeight = 20;

bool IsComment(const CName& icon) {
    return icon == "Comment";
}

}  // namespace

CTextAnnotation::CTextAnnotation() : CMarkupAnnotation("Text") {
    SetFlags(GetFlags() | kNoteFlags);
}

void CTextAnnotation::SetOpen(bool open) {
    if (open == m_bOpen) return;
    m_bOpen = open;
    MarkChanged(true);
}

void CTextAnnotation::SetIconName(const char* name) {
    if (name == nullptr) {
        m_iconName = "Note";
    } else {
        if (m_iconName == name) return;
        m_iconName = name;
    }
    MarkChanged(true);
}

void CTextAnnotation::SetState(const CString& state) {
    if (state == m_state) return;
    m_state = state;
    MarkChanged(true);
}

void CTextAnnotation::SetStateModel(const CString& model) {
    if (model == m_stateModel) return;
    m_stateModel = model;
    MarkChanged(true);
}

void CTextAnnotation::PlaceIcon(double left, double top) {
    const double width = IsComment(m_iconName) ? kIconHeight : kIconWidth;
    const double height = IsComment(m_iconName) ? kIconWidth : kIconHeight;
    SetRect(CRect(left, top - height, left + width, top));
}

void CTextAnnotation::SetPosition(const ZAZ::CPoint& point) {
    PlaceIcon(point.x, point.y);
}

bool CTextAnnotation::Resize(const CRect& rect) {
    const int rotation = GetPage() != nullptr ? (GetPage()->GetRotate() % 360 + 360) % 360 : 0;
    switch (rotation) {
        case 90:
            PlaceIcon(rect.left, rect.bottom);
            break;
        case 180:
            PlaceIcon(rect.right, rect.bottom);
            break;
        case 270:
            PlaceIcon(rect.right, rect.top);
            break;
        default:
            PlaceIcon(rect.left, rect.top);
            break;
    }
    return true;
}

bool CTextAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    const CObjectPtr note(dictionary);
    const CObjectPtr open = Entry(note, "Open");
    SetOpen(open != nullptr && open->GetBooleanValue());
    if (const CObjectPtr icon = Entry(note, "Name"); icon != nullptr) {
        const char* name = icon->GetName();
        SetIconName(name != nullptr ? name : "Note");
    }
    SetState(StringOf(Entry(note, "State")));
    SetStateModel(StringOf(Entry(note, "StateModel")));
    SetFlags(GetFlags() | kNoteFlags);
    SetModified(false);
    return true;
}

PDF::CObject* CTextAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    if ((GetFlags() & kNoteFlags) != kNoteFlags) SetFlags(GetFlags() | kNoteFlags);
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr note(stored);
    for (const char* key : {"Open", "Name", "State", "StateModel"}) note->DeleteEntry(key);
    if (m_bOpen) note->AddEntry("Open", CObjectPtr(new CBooleanObject(true)));
    if (m_iconName != "Note") note->AddEntry("Name", CObjectPtr(new CNameObject(m_iconName)));
    if (!m_state.IsEmpty()) note->AddEntry("State", CObjectPtr(new CStringObject(m_state)));
    if (!m_stateModel.IsEmpty()) note->AddEntry("StateModel", CObjectPtr(new CStringObject(m_stateModel)));
    SetModified(false);
    return stored;
}

}  // namespace PDF
