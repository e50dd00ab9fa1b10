/*
 * Gives out the adapters for form XObjects and soft masks and makes a new one only when none made
 * before suits the painting state. CreateForm goes from the form object to its CFormVariants, asks
 * Find, and on a miss makes a CForm and files it with Add. CreateSoftMask works on top of it: the
 * mask's group comes from CreateForm, and finished masks are kept in lists by SoftMaskKey. An
 * adapter's dependency mask is part of the place where it is filed, so a change of the mask has to
 * come through OnDependencyChanged, or later lookups search the wrong index. ForgetDocument tells
 * the adapters that the document is going but leaves them in the caches.
 */
#include "pdfdoc/pdfdocformcache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/pdfdoc/pdfdocpattern.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {

namespace {

// Greater than every real position, so the first match in Find passes the "less than" test without
// a special case.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Soft masks apply again under a matrix that differs by less than this in
// each number: the difference is well below what a device shows.
constexpr double kMatrixTolerance = 0.001;

// Compares number by number with an absolute tolerance: offsets of 100 and 100.0005 agree, 100 and
// 100.002 do not.
bool IsNear(const ZAZ::CTransformMatrix& a, const ZAZ::CTransformMatrix& b) {
    const double first[] = {a.a, a.b, a.c, a.d, a.e, a.f};
    const double second[] = {b.a, b.b, b.c, b.d, b.e, b.f};
    // The negated "less than" also turns down NaN, for which every comparison is false; written as
    // "greater or equal", a NaN would pass as near.
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(first[i] - second[i]) < kMatrixTolerance)) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------ form variants

std::size_t CFormVariants::KeyOf(const CIndex& index, const CGraphicsState& state, bool parentKnockout) {
    // Only the parameters in the index's mask enter the hash, so states that differ elsewhere get
    // the same key. Where the parent's knockout counts, one of two constants is mixed in, which
    // gives the two cases different keys for the same state. Insert and Find must both take their
    // keys from here.
    const std::size_t hash = state.PartialHash(index.mask);
    return index.knockoutDependent ? hash ^ (parentKnockout ? 0x5bd1e995 : 0x27d4eb2f) : hash;
}

// Settles what an equal key only suggests, since different states can share a hash.
bool CFormVariants::Matches(const CForm& form, const CGraphicsState& state, bool parentKnockout) {
    if (form.GetInitialGraphicsState()->PartialCompare(state, form.GetDependencyMask()) != 0) return false;
    return !form.GetKnockoutDependency() || form.GetParentKnockout() == parentKnockout;
}

// Each index has to be searched, because forms with different dependencies can agree with the same
// state. The lowest position wins: if one index offers position 4 and another position 2, the form
// at 2 is given. Candidates above the best so far are passed over before the costlier Matches.
CForm* CFormVariants::Find(const CGraphicsState& state, bool parentKnockout) const {
    std::size_t first = kNone;
    for (const CIndex& index : m_indexes) {
        const auto [begin, end] = index.positions.equal_range(KeyOf(index, state, parentKnockout));
        for (auto it = begin; it != end; ++it)
            if (it->second < first && Matches(*m_forms[it->second], state, parentKnockout))
                first = it->second;
    }
    return first != kNone ? m_forms[first].Get() : nullptr;
}

void CFormVariants::Add(CForm* form) {
    m_forms.emplace_back(form);
    Insert(m_forms.size() - 1);
}

// The indexes hold positions in m_forms, not pointers. That works because m_forms only grows at
// its end, so a position stays good for the life of the variants.
void CFormVariants::Insert(std::size_t position) {
    const CForm& form = *m_forms[position];
    const CGraphicsState::TParam mask = form.GetDependencyMask();
    const bool knockoutDependent = form.GetKnockoutDependency();
    auto index = std::find_if(m_indexes.begin(), m_indexes.end(), [&](const CIndex& i) {
        return i.mask == mask && i.knockoutDependent == knockoutDependent;
    });
    // One index exists for each pair of mask and knockout dependence; Reindex relies on this when
    // it stops at the first index that fits.
    if (index == m_indexes.end())
        index = m_indexes.insert(m_indexes.end(), CIndex{mask, knockoutDependent, {}});
    index->positions.emplace(KeyOf(*index, *form.GetInitialGraphicsState(), form.GetParentKnockout()),
                             position);
}

// Only the mask may have changed since the form was filed. The old key is worked out again from
// the form's present initial state and knockout values, so if those had changed too, the entry
// would not be found.
void CFormVariants::Reindex(const CForm& form, CGraphicsState::TParam old) {
    const bool knockoutDependent = form.GetKnockoutDependency();
    for (auto index = m_indexes.begin(); index != m_indexes.end(); ++index) {
        if (index->mask != old || index->knockoutDependent != knockoutDependent) continue;
        const auto [begin, end] = index->positions.equal_range(
            KeyOf(*index, *form.GetInitialGraphicsState(), form.GetParentKnockout()));
        const auto found =
            std::find_if(begin, end, [&](const auto& entry) { return m_forms[entry.second].Get() == &form; });
        if (found == end) return;
        // Read before the erase, which ends the iterator. The form keeps its position, so its rank
        // in Find's choice of the oldest match does not change.
        const std::size_t position = found->second;
        index->positions.erase(found);
        // Erasing the index and the Insert after it both invalidate the loop's iterator, which is
        // why the method returns at once.
        if (index->positions.empty()) m_indexes.erase(index);
        Insert(position);
        return;
    }
}

void CFormVariants::ForgetDocument() {
    for (const ZAZ::CObjectPtr<CForm>& form : m_forms) form->ForgetDocument();
}

// ------------------------------------------------------------ the caches

CResources::CResources() = default;
// Defined where CFormVariants is a complete type, as destroying the unique_ptr values in m_forms
// needs.
CResources::~CResources() = default;

// The choice among existing adapters goes by state and parentKnockout alone; document and
// parentResources reach only an adapter that is newly made. A null form gives null and leaves no
// entry in the map.
ZAZ::CObjectPtr<CForm> CResources::CreateForm(const PDF::CObjectPtr& form, CDocument* document,
                                              const PDF::CObjectPtr& parentResources,
                                              const CGraphicsState& state, bool parentKnockout,
                                              ZAZ::IErrorContext*) {
    if (form == nullptr) return nullptr;
    std::unique_ptr<CFormVariants>& variants = m_forms[form.Get()];
    if (variants == nullptr) variants = std::make_unique<CFormVariants>();
    if (CForm* found = variants->Find(state, parentKnockout)) return found;
    const ZAZ::CObjectPtr<CForm> made =
        new CForm(form.Get(), document, parentResources.Get(), state, parentKnockout);
    variants->Add(made.Get());
    return made;
}

// To be called after the form has its new mask, with the mask it had before: Reindex looks under
// old and files under the present one. The map is searched with find, so an unknown form adds no
// empty entry.
void CResources::OnDependencyChanged(const CForm& form, CGraphicsState::TParam old) {
    const auto found = m_forms.find(form.GetObject().Get());
    if (found != m_forms.end()) found->second->Reindex(form, old);
}

// The object number's four bytes, or the digest text with its terminator:
// keys of different lengths, so the two kinds never meet. Empty when no
// digest can be had.
std::string CResources::SoftMaskKey(const PDF::CObjectPtr& softMask) {
    // Number 0 marks an object written directly inside another. It has no identity of its own, so
    // its content decides, and two equal direct masks share one key.
    const int number = softMask->GetObjNumber();
    if (number != 0) return std::string(reinterpret_cast<const char*>(&number), sizeof number);
    PDF::CObjectHasher hasher;
    const char* digest = hasher.Hash(softMask);
    return digest != nullptr ? std::string(digest, std::strlen(digest) + 1) : std::string();
}

ZAZ::CObjectPtr<CSoftMask> CResources::CreateSoftMask(
    const PDF::CObjectPtr& softMask, const ZAZ::CTransformMatrix& matrix, CDocument* document,
    const PDF::CObjectPtr& parentResources, const CGraphicsState& state, ZAZ::IErrorContext* context) {
    if (softMask == nullptr || !softMask->IsDictionary()) return nullptr;
    const std::string key = SoftMaskKey(softMask);
    // A mask without a key is made anew at each call and not kept.
    std::vector<ZAZ::CObjectPtr<CSoftMask> >* masks = key.empty() ? nullptr : &m_softMasks[key];
    if (masks != nullptr) {
        for (const ZAZ::CObjectPtr<CSoftMask>& mask : *masks) {
            // The content of the group decides which parts of state matter, so a difference in a
            // parameter it does not use still lets the mask be shared.
            const CForm* group = mask->GetForm();
            if (group->GetInitialGraphicsState()->PartialCompare(state, group->GetDependencyMask()) == 0 &&
                IsNear(mask->GetMatrix(), matrix))
                return mask;
        }
    }
    const ZAZ::CObjectPtr<CForm> group =
        CreateForm(PDF::Entry(softMask, "G"), document, parentResources, state, false, context);
    // Nothing has been added to the list yet, so a mask that is refused here is tried again at the
    // next call.
    if (group == nullptr || !group->IsTransparencyGroup()) return nullptr;
    // The name Identity is the transfer function that changes nothing.
    const PDF::CObjectPtr transfer = PDF::Entry(softMask, "TR");
    // The function stays null without a TR entry, for Identity, and also when CreateFunction
    // cannot make one; the mask is made in each of these cases.
    const ZAZ::CObjectPtr<CFunction> function = transfer != nullptr && !PDF::NameIs(transfer, "Identity")
                                                    ? CreateFunction(transfer, context)
                                                    : nullptr;
    const ZAZ::CObjectPtr<CSoftMask> made =
        new CSoftMask(softMask.Get(), matrix, group.Get(), function.Get());
    if (masks != nullptr) masks->push_back(made);
    return made;
}

// Goes through the adapters of every cache, as others may hold references to them beyond the
// document's life. The group forms of soft masks came from CreateForm, so the first loop reaches
// them as well.
void CResources::ForgetDocument() {
    for (const auto& [object, variants] : m_forms) variants->ForgetDocument();
    for (const auto& [key, masks] : m_softMasks)
        for (const ZAZ::CObjectPtr<CSoftMask>& mask : masks) mask->ForgetDocument();
    for (const auto& [object, tiling] : m_tilingPatterns)
        for (const ZAZ::CObjectPtr<CTilingPattern>& variant : tiling.variants) variant->ForgetDocument();
    m_shadingPatterns.ForEach([](CShadingPattern* pattern) { pattern->ForgetDocument(); });
    ForgetFonts();
}

}  // namespace PDFDOC
