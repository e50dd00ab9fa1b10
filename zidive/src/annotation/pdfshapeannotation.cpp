// The models of square and circle annotations; their appearances are in
// pdfdrawingappearance.cpp.
#include "zidive/annotation/pdfshapeannotation.h"

#include <algorithm>

#include "annotation/pdfdrawingentries.h"
#include "object/pdfvalueaccess.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Compares exactly, without a tolerance. Resize uses it for whole rectangles as well as the insets
// it is named for.
bool SameInsets(const ZAZ::CRect& one, const ZAZ::CRect& other) {
    return one.left == other.left && one.bottom == other.bottom && one.right == other.right &&
           one.top == other.top;
}

CColor Black() {
    CColor black;
    black.CreateRgbColor(0, 0, 0);
    return black;
}

}  // namespace

void CShapeAnnotation::SetInteriorColor(const CColor& color) {
    if (Drawing::ChangeColor(m_interior, color)) MarkChanged(true);
}

void CShapeAnnotation::SetInteriorColorTransparent() {
    if (Drawing::MakeTransparent(m_interior)) MarkChanged(true);
}

// Negative distances are stored as 0: (-3, 2, 0, 5) becomes (0, 2, 0, 5).
void CShapeAnnotation::SetRectangleDistance(const ZAZ::CRect& distance) {
    if (SameInsets(distance, m_distance)) return;
    m_distance = ZAZ::CRect(std::max(0.0, distance.left), std::max(0.0, distance.bottom),
                            std::max(0.0, distance.right), std::max(0.0, distance.top));
    MarkChanged(true);
}

// An unchanged rectangle succeeds at once, with no new appearance. Otherwise the new rectangle is
// kept even when the appearance cannot be made and false comes back.
bool CShapeAnnotation::Resize(const CRect& rect) {
    if (SameInsets(rect, GetRect())) return true;
    SetRect(rect);
    MarkChanged(true);
    return CreateAppearance(eAnnotAPNormal, nullptr, true);
}

bool CShapeAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    // Set before the base class loads, so that black is only a default; set afterwards, it would
    // overwrite a colour taken from the dictionary.
    CAnnotation::SetColor(Black());
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CObjectPtr own(dictionary);
    m_interior = Entry(own, "IC");
    const CObjectPtr distance = Entry(own, "RD");
    m_distance = ZAZ::CRect(Drawing::RealAt(distance, 0), Drawing::RealAt(distance, 1),
                            Drawing::RealAt(distance, 2), Drawing::RealAt(distance, 3));
    SetModified(false);
    return true;
}

// An annotation that has its object and no changes gives that object back untouched.
PDF::CObject* CShapeAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    // Deleted before the colour is stored, so that an old entry cannot outlive a colour that has
    // since been removed. RD below is handled alike, and insets that are all 0 leave no entry.
    dictionary->DeleteEntry("IC");
    Drawing::StoreInteriorColor(dictionary, m_interior, GetDocument());
    dictionary->DeleteEntry("RD");
    if (!SameInsets(m_distance, ZAZ::CRect())) {
        const double insets[] = {m_distance.left, m_distance.bottom, m_distance.right, m_distance.top};
        dictionary->AddEntry("RD", Drawing::RealArray(insets, 4));
    }
    SetModified(false);
    return stored;
}

// Two empty optionals compare equal, so removing an effect that is not there changes nothing.
void CCircleAnnotation::SetBorderEffect(const std::optional<CAnnotBorderEffect>& effect) {
    if (effect == m_effect) return;
    m_effect = effect;
    MarkChanged(true);
}

bool CCircleAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CShapeAnnotation::Load(dictionary, page)) return false;
    if (const CObjectPtr effect = Entry(CObjectPtr(dictionary), "BE"); effect != nullptr) {
        // The effect has to exist before it can read itself from the entry. If that fails, the
        // whole load fails.
        m_effect = CAnnotBorderEffect();
        if (!m_effect->Load(effect)) return false;
    }
    SetModified(false);
    return true;
}

PDF::CObject* CCircleAnnotation::Store(CDocument* document) {
    // Has to be asked before the base class stores, because CShapeAnnotation::Store clears the
    // modified flag.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CShapeAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    if (m_effect)
        dictionary->AddEntry("BE", m_effect->Store());
    else
        dictionary->DeleteEntry("BE");
    SetModified(false);
    return stored;
}

}  // namespace PDF
