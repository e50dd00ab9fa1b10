// The markup base: its entries loaded and stored, the setters, the annotation
// replied to and the generic markup annotation. Pop-ups are in
// pdfpopupannotation.cpp, the colour rewrite in pdfmarkupcolor.cpp.
#include "zidive/annotation/pdfmarkupannotation.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfboundedstream.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

const char* const g_aszPDFAnnotReplyType[kPDFAnnotReplyTypes] = {nullptr, "R", "Group"};

namespace {

// Both sides are turned into CTextString, so the text strings are compared and not the raw
// CStrings. SetText relies on this to decide whether a field changes at all.
bool SameText(const CString& one, const CString& other) {
    return CTextString(CString(one)) == CTextString(CString(other));
}

bool IsNumber(const CObjectPtr& value) {
    return value != nullptr && (value->IsInteger() || value->IsReal());
}

// What a loaded IRT may name: a numbered dictionary an annotation can be
// made of.
bool IsIrtTarget(const CObjectPtr& value) {
    return value != nullptr && value->IsReference() && IsDictionary(value) &&
           NameOf(Entry(value, "Subtype")) != nullptr;
}

}  // namespace

// A chain of replies held only through each other goes one by one, not by
// recursion. (A pop-up holds its parent, so none links to one that is gone.)
CMarkupAnnotation::~CMarkupAnnotation() {
    // The link is moved out first, so that this object no longer holds the chain while the loop
    // takes it apart.
    ZAZ::CObjectPtr<CAnnotation> next = std::move(m_pIrt);
    // A count of 1 means that next is the last holder. With A replying to B and B to C, destroying
    // A empties B's link before B is released, so B's destructor finds nothing to follow. An
    // annotation also held elsewhere ends the loop and keeps its own chain.
    while (next != nullptr && next->OnGetRefCount() == 1) {
        auto* markup = dynamic_cast<CMarkupAnnotation*>(next.Get());
        if (markup == nullptr) break;
        ZAZ::CObjectPtr<CAnnotation> after = std::move(markup->m_pIrt);
        next = std::move(after);
    }
}

// ------------------------------------------------------------------ loading

bool CMarkupAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    const CObjectPtr own(dictionary);
    // This has to come first: it sets m_pIrtReference and m_eReplyType, which decide below whose
    // dictionary is read.
    LoadIrt(own);
    const bool group = m_pIrtReference != nullptr && m_eReplyType == ePDFAnnotReplyGroup;
    // A group member reads T, RC, CreationDate and Subj from the annotation it is grouped with.
    // Popup is looked up in its own dictionary first, and CA and IT come from its own dictionary
    // only.
    const CObjectPtr source = group ? m_pIrtReference : own;
    SetText(m_textLabel, StringOf(Entry(source, "T")));
    m_pPopupReference = Entry(own, "Popup");
    // The flag records that the pop-up was found in the primary annotation's dictionary. Store
    // checks it so as not to write that pop-up into this dictionary too.
    m_bPopupShared = m_pPopupReference == nullptr && group && Entry(source, "Popup") != nullptr;
    if (m_bPopupShared) m_pPopupReference = Entry(source, "Popup");
    LoadRichText(Entry(source, "RC"));
    SetCreationDate(Entry(source, "CreationDate"));
    SetText(m_subject, StringOf(Entry(source, "Subj")));
    const CObjectPtr opacity = Entry(own, "CA");
    // A missing or non-numeric CA means fully opaque. Store relies on the same default and leaves
    // CA out when the opacity is 1.0.
    SetOpacity(IsNumber(opacity) ? opacity->GetRealValue() : 1.0);
    SetIntent(NameOf(Entry(own, "IT")));
    m_pPopup = nullptr;
    return true;
}

// Only the reference is kept: the annotation replied to is made on first
// use, so that long chains and cycles cost nothing here.
void CMarkupAnnotation::LoadIrt(const CObjectPtr& dictionary) {
    const CObjectPtr irt = Entry(dictionary, "IRT");
    if (irt != nullptr && irt->IsString()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Cannot find IRT annotation by name.");
        return;
    }
    if (!IsIrtTarget(irt)) return;
    CDocument* document = GetDocument();
    // Finding nothing registered is fine, as the annotation may not have been made yet. A number
    // already registered to an object that is no annotation is refused, and the reference is not
    // taken.
    CSemanticObject* registered =
        document != nullptr ? document->GetSemanticObject(irt->GetObjNumber()) : nullptr;
    if (registered != nullptr && dynamic_cast<CAnnotation*>(registered) == nullptr) return;
    const CObjectPtr type = Entry(dictionary, "RT");
    const char* name = NameOf(type);
    // A missing RT gives None here, which the line after this choice turns into R, the default for
    // a reply. An RT of Group stays Group, and a name SetReplyType does not know leaves the type
    // as it was.
    if (name == nullptr)
        m_eReplyType = ePDFAnnotReplyNone;
    else
        SetReplyType(name);
    if (m_eReplyType == ePDFAnnotReplyNone) m_eReplyType = ePDFAnnotReplyR;
    // An annotation held from before would win over the new reference in both GetIrtAnnot and
    // Store, so it is let go.
    m_pIrt = nullptr;
    m_pIrtReference = irt;
    MarkChanged(true);
}

// A string is taken as it is and a stream is read up to kMaxRichTextBytes. A missing value or one
// of another type leaves the field untouched, while a stream that cannot be read within the limit
// empties it, so no cut-off text is kept.
void CMarkupAnnotation::LoadRichText(const CObjectPtr& value) {
    if (value == nullptr) return;
    CString bytes;
    if (value->IsString()) {
        bytes = value->GetStringValue();
    } else if (value->IsStream()) {
        if (!ReadBoundedBytes(*value, kMaxRichTextBytes, bytes)) {
            CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive,
                          "Rich text of annotation {:d} is too long; it is not read.",
                          GetObject() != nullptr ? GetObject()->GetObjNumber() : 0);
            bytes = CString();
        }
    } else {
        return;
    }
    SetText(m_richText, bytes);
}

bool CGenericMarkupAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    // The setters used while loading mark the annotation as changed. The flag is cleared once the
    // whole load is done, or the next Store would rewrite an annotation nobody touched.
    SetModified(false);
    return true;
}

// ------------------------------------------------------------------ storing

PDF::CObject* CMarkupAnnotation::Store(CDocument* document) {
    PDF::CObject* stored = CAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    SetModified(false);
    const CObjectPtr dictionary(stored);
    // All entries written below are removed first, since each is added back only if it has a
    // value. Without this a subject that was cleared, for example, would survive from the earlier
    // dictionary.
    for (const char* key : {"IRT", "RT", "T", "Popup", "RC", "CreationDate", "Subj", "CA", "IT"})
        dictionary->DeleteEntry(key);
    // An annotation that is held gets stored itself, which goes on up the chain of replies, and
    // its dictionary becomes the IRT. If it was never resolved, the loaded reference is written
    // back without making the annotation.
    if (m_pIrt != nullptr) {
        if (PDF::CObject* irt = m_pIrt->Store(GetDocument())) dictionary->AddEntry("IRT", CObjectPtr(irt));
    } else if (m_pIrtReference != nullptr) {
        dictionary->AddEntry("IRT", m_pIrtReference);
    }
    const bool group = m_eReplyType == ePDFAnnotReplyGroup;
    // Only Group is written. A plain reply needs no RT, because LoadIrt reads a missing one as R.
    if (group) dictionary->AddEntry("RT", CObjectPtr(new CNameObject("Group")));
    // A group member takes these from its primary annotation.
    if (!group && !m_textLabel.IsEmpty())
        dictionary->AddEntry("T", CObjectPtr(new CStringObject(m_textLabel)));
    // Storing the pop-up yields its dictionary, which replaces the reference kept from loading. If
    // that Store returns null, the earlier reference stays in use.
    if (m_pPopup != nullptr) {
        if (PDF::CObject* popup = m_pPopup->Store(GetDocument())) m_pPopupReference = CObjectPtr(popup);
    }
    if (m_pPopupReference != nullptr && !m_bPopupShared) dictionary->AddEntry("Popup", m_pPopupReference);
    if (!group) {
        if (!m_richText.IsEmpty()) dictionary->AddEntry("RC", CObjectPtr(new CStringObject(m_richText)));
        if (m_creationDate.IsValid()) dictionary->AddEntry("CreationDate", m_creationDate);
        if (!m_subject.IsEmpty()) dictionary->AddEntry("Subj", CObjectPtr(new CStringObject(m_subject)));
    }
    if (m_dOpacity != 1.0) dictionary->AddEntry("CA", CObjectPtr(new CRealObject(m_dOpacity)));
    if (!m_intent.ToStringView().empty())
        dictionary->AddEntry("IT", CObjectPtr(new CNameObject(static_cast<const char*>(m_intent))));
    return stored;
}

PDF::CObject* CGenericMarkupAnnotation::Store(CDocument* document) {
    // An annotation that already has its dictionary and was not changed is returned as it is, so
    // its entries are neither deleted nor written again.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    return CMarkupAnnotation::Store(document);
}

// ------------------------------------------------------------------ setters

bool CMarkupAnnotation::SetText(CString& field, const CString& text) {
    // Setting an equal text returns false and marks nothing, so repeated calls do not cause a new
    // Store.
    if (SameText(field, text)) return false;
    field = text;
    MarkChanged(true);
    return true;
}

void CMarkupAnnotation::SetTextLabel(const CString& label) {
    SetText(m_textLabel, label);
}

void CMarkupAnnotation::SetRtString(const CString& richText) {
    SetText(m_richText, richText);
}

void CMarkupAnnotation::SetSubject(const CString& subject) {
    SetText(m_subject, subject);
}

void CMarkupAnnotation::SetOpacity(double opacity) {
    if (opacity == m_dOpacity) return;
    m_dOpacity = opacity;
    MarkChanged(true);
}

void CMarkupAnnotation::SetCreationDate(const CDate& date) {
    m_creationDate = date;
    SetTracking(true);
    MarkChanged(true);
}

// This overload takes the value of a dictionary entry. It marks with false, meaning that the date
// is written at the next Store but does not count as a user change; the CDate overload marks with
// true.
void CMarkupAnnotation::SetCreationDate(const CObjectPtr& date) {
    m_creationDate = CDate();
    m_creationDate = date;
    MarkChanged(false);
}

// The annotation is held from here on and the loaded reference is dropped, so only one of the two
// is ever set by this call. Null removes the link and the reply type with it. A type that is
// already R or Group is kept for a new target.
void CMarkupAnnotation::SetIrtAnnot(CAnnotation* annotation) {
    m_pIrt = annotation;
    m_pIrtReference = nullptr;
    if (annotation == nullptr)
        m_eReplyType = ePDFAnnotReplyNone;
    else if (m_eReplyType == ePDFAnnotReplyNone)
        m_eReplyType = ePDFAnnotReplyR;
    MarkChanged(true);
}

CAnnotation* CMarkupAnnotation::GetIrtAnnot() {
    if (m_pIrt != nullptr) return m_pIrt.Get();
    return m_pIrtReference != nullptr ? ResolveIrt() : nullptr;
}

// The annotation of the IRT dictionary as its own page lists it, so that its
// P stays; one on no page is held here.
CAnnotation* CMarkupAnnotation::ResolveIrt() {
    CDocument* document = GetDocument();
    if (document == nullptr) return nullptr;
    const int number = m_pIrtReference->GetObjNumber();
    // Nothing is registered under this number yet, so the page named by P is asked to load its
    // annotations before one is made from the dictionary alone.
    if (document->GetSemanticObject(number) == nullptr) {
        const CObjectPtr page = Entry(m_pIrtReference, "P");
        if (CPage_new* companion = IsDictionary(page) ? document->GetPageNew(page) : nullptr)
            companion->LoadAnnotations();
    }
    CAnnotation* annotation = CAnnotation::Create(m_pIrtReference.Get(), document);
    // The result is kept only if it is on no page and holding it closes no loop. Otherwise m_pIrt
    // stays null, and the next GetIrtAnnot resolves the reference again.
    if (annotation != nullptr && annotation->GetPage() == nullptr && !HoldsChainTo(annotation, this))
        m_pIrt = annotation;
    return annotation;
}

// Whether the references held from annotation on (replies to the
// annotation replied to, pop-ups to their parents) lead to target: holding
// it then would make a cycle that is never let go of.
bool CMarkupAnnotation::HoldsChainTo(CAnnotation* annotation, const CAnnotation* target) {
    std::unordered_set<const CAnnotation*> seen;
    // The set ends the walk in a loop that does not contain target. With A and B replying to each
    // other and C as target, the second visit to A stops it and the answer is false.
    for (CAnnotation* at = annotation; at != nullptr && seen.insert(at).second;) {
        if (at == target) return true;
        if (auto* markup = dynamic_cast<CMarkupAnnotation*>(at))
            at = markup->m_pIrt.Get();
        else if (auto* popup = dynamic_cast<CPopupAnnotation*>(at))
            at = popup->GetParent();
        else
            at = nullptr;
    }
    return false;
}

void CMarkupAnnotation::SetReplyType(TPDFAnnotReplyType type) {
    if (type == m_eReplyType || type < 0 || type >= kPDFAnnotReplyTypes) return;
    m_eReplyType = type;
    MarkChanged(true);
}

// Null sets None. A name other than R and Group changes nothing, which LoadIrt counts on.
void CMarkupAnnotation::SetReplyType(const char* name) {
    if (name == nullptr)
        SetReplyType(ePDFAnnotReplyNone);
    else if (std::strcmp(name, "R") == 0)
        SetReplyType(ePDFAnnotReplyR);
    else if (std::strcmp(name, "Group") == 0)
        SetReplyType(ePDFAnnotReplyGroup);
}

const char* CMarkupAnnotation::GetIntent() const {
    return m_intent.ToStringView().empty() ? nullptr : static_cast<const char*>(m_intent);
}

void CMarkupAnnotation::SetIntent(const char* intent) {
    const bool none = intent == nullptr || *intent == 0;
    // Null and the empty string both mean no intent, so setting either when there is none is no
    // change.
    if (none ? m_intent.ToStringView().empty() : m_intent == intent) return;
    m_intent = intent;
    MarkChanged(true);
}

// The rectangle is scaled about its centre by the ratio of the two hulls. If the hull grows from
// 10 to 20 wide, a rectangle from 100 to 140 has its width doubled to 80; its left side becomes
// 100 + 20 - 40 = 80 and its right side 160, with the centre still at 120.
void CMarkupAnnotation::SetMinimumBoundingRectangle(const ZAZ::CRect& rect,
                                                    const ZAZ::CTransformMatrix& before,
                                                    const ZAZ::CTransformMatrix& after) {
    ZAZ::CQuadPoints quad(rect, before);
    const ZAZ::CRect first = quad.hull;
    quad.Transform(after);
    const ZAZ::CRect second = quad.hull;
    const CRect current = GetRect();
    const double width = current.right - current.left;
    const double height = current.top - current.bottom;
    const double newWidth = width * ((second.right - second.left) / (first.right - first.left));
    const double newHeight = height * ((second.top - second.bottom) / (first.top - first.bottom));
    CRect scaled;
    scaled.left = current.left + 0.5 * width - 0.5 * newWidth;
    scaled.bottom = current.bottom + 0.5 * height - 0.5 * newHeight;
    scaled.right = scaled.left + newWidth;
    scaled.top = scaled.bottom + newHeight;
    SetRectAsIs(scaled);
}

}  // namespace PDF
