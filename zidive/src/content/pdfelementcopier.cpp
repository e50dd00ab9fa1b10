/*
 * Elements are copied from one resource container to another: the driver copies operators and
 * resources, and the copier rebuilds the chain of graphics states behind each element. Copied
 * states are remembered in m_copiedStates, so elements that share states in the source share the
 * copies too. That memory is dropped when the change epoch moves on and thinned out when it grows
 * large.
 */
#include "zidive/content/pdfelementcopier.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "radeze/bselog.h"

namespace PDF::Edit {

namespace {

// Remembered states below this many are not looked through for those that
// can go: a page's chains seldom reach it.
constexpr std::size_t kStatesKeptFreely = 4096;

}  // namespace

CCopier::CCopier(ZAZ::IErrorContext* context, DOC::IResourceContainer* source,
                 DOC::IResourceContainer* target)
    : m_pContext(context), m_driver(context), m_pSource(source), m_pTarget(target) {
    m_driver.CheckCache(source, target);
}

ZAZ::CObjectPtr<CElement> CCopier::CopyElement(const ZAZ::CObjectPtr<CElement>& element) {
    if (element == nullptr) return nullptr;
    // The driver gets a clone, so the source element keeps its operator. An operator of kind eNone
    // means failure, and no state is copied then.
    DOC::COperator op = m_driver.CopyOperator(element->Clone(), m_pSource, m_pTarget);
    if (op.GetKind() == DOC::COperator::eNone) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to copy content operator");
        return nullptr;
    }
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = CopyState(element, m_pSource, m_pTarget);
    return element->CreateCopy(terminal, std::move(op));
}

ZAZ::CObjectPtr<CElementStateTerminal> CCopier::CopyState(const ZAZ::CObjectPtr<CElement>& element,
                                                          DOC::IResourceContainer*,
                                                          DOC::IResourceContainer*) {
    CElementStateTerminal* terminal = element->GetTerminal();
    // An element without a terminal still gets one in the copy, with no parent and the identity
    // matrix.
    if (terminal == nullptr) return new CElementStateTerminal(nullptr, ZAZ::CTransformMatrix());
    return new CElementStateTerminal(CopyChain(terminal->GetParent()), terminal->GetMatrix());
}

// Returns a pointer that m_copiedStates keeps alive. The caller has to take its own reference
// before the next call, which may clear the map.
CElementState* CCopier::CopyChain(CElementState* state) {
    // A new epoch means some state has changed, so remembered copies may no longer match their
    // sources.
    if (m_nCopiedEpoch != CElementState::GetChangeEpoch()) {
        m_copiedStates.clear();
        m_nKeptAfterForgetting = 0;
        m_nCopiedEpoch = CElementState::GetChangeEpoch();
    }
    // The limit is twice what the last pass kept, but at least 4096: after keeping 3000 it is
    // 6000, after 1000 still 4096. So a pass that frees little is not repeated at every call.
    if (m_copiedStates.size() > std::max<std::size_t>(2 * m_nKeptAfterForgetting, kStatesKeptFreely))
        ForgetUnreachable();
    std::vector<CElementState*> fresh;  // nearest first, up to the first state copied before
    CElementState* last = nullptr;
    for (; state != nullptr; state = state->GetParent()) {
        const auto known = m_copiedStates.find(state);
        if (known != m_copiedStates.end()) {
            last = known->second.copy;
            break;
        }
        fresh.push_back(state);
    }
    // Goes from the root side to the leaf, since a copy needs its parent's copy. For a chain A, B,
    // C with A known, fresh holds C, B; B is copied onto A's copy, then C onto B's.
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        ZAZ::CObjectPtr<CElementState> copy = (*it)->CreateCopy(last, this);
        last = copy;
        // The entry holds the source as well as the copy, so the address used as key cannot pass
        // to another state meanwhile.
        m_copiedStates.emplace(*it, TCopiedState{*it, copy});
        ++m_nCopiedStates;
    }
    return last;
}

// A state held by the copier alone has no child and no element left; once
// it goes, its parent may be held by the copier alone too.
void CCopier::ForgetUnreachable() {
    // The keys are gathered first because the loop erases entries, even ones that come later in
    // the list; those are then simply not found.
    std::vector<const CElementState*> candidates;
    candidates.reserve(m_copiedStates.size());
    for (const auto& [state, copied] : m_copiedStates) candidates.push_back(state);
    for (const CElementState* state : candidates) {
        auto entry = m_copiedStates.find(state);
        while (entry != m_copiedStates.end() && entry->second.source->OnGetRefCount() == 1) {
            // Read before the erase, which may free the state. A null parent is not in the map and
            // ends the walk.
            const CElementState* parent = entry->second.source->GetParent();
            m_copiedStates.erase(entry);
            entry = m_copiedStates.find(parent);
        }
    }
    m_nKeptAfterForgetting = m_copiedStates.size();
}

ZAZ::CObjectPtr<DOC::IFont> CCopier::CopyFont(const ZAZ::CObjectPtr<DOC::IFont>& font) {
    if (font == nullptr) return nullptr;
    ZAZ::CObjectPtr<DOC::IResource> copy = m_driver.GetOrCopyMappedResource(font.Get(), m_pSource, m_pTarget);
    // A resource that is not a font becomes null here.
    return dynamic_cast<DOC::IFont*>(copy.Get());
}

ZAZ::CObjectPtr<DOC::IPath> CCopier::CopyPath(const ZAZ::CObjectPtr<DOC::IPath>& path) {
    return m_driver.CopyPath(path, m_pSource, m_pTarget);
}

// Makes an empty group with the source's box, matrix, colour space, options and transparency. The
// optional content membership is not carried over.
ZAZ::CObjectPtr<CGroupElement> CCopier::CopyGroupElementWithoutContent(
    const ZAZ::CObjectPtr<CGroupElement>& group) {
    const DOC::CPaintGroupParams* params = group != nullptr ? group->GetOperator().GetPaintGroup() : nullptr;
    DOC::ITransparencyGroup* source = params != nullptr ? params->m_pGroup.Get() : nullptr;
    if (source == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to create group");
        return nullptr;
    }
    ZAZ::CObjectPtr<DOC::ISoftMask> softMask;
    if (params->m_transparency.m_pSoftMask != nullptr) {
        softMask = m_driver.CopySoftMask(params->m_transparency.m_pSoftMask, m_pSource, m_pTarget);
        if (softMask == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to copy soft mask");
            return nullptr;
        }
    }
    ZAZ::CRect box;
    source->GetBoundingBox(box);
    ZAZ::CObjectPtr<DOC::IColorSpace> colorSpace;
    if (DOC::IColorSpace* space = source->GetColorSpace())
        colorSpace = m_driver.CopyColorSpace(space, m_pSource, m_pTarget);
    ZAZ::CObjectPtr<DOC::ITransparencyGroup> created =
        m_pTarget->CreateTransparencyGroup(box, source->GetMatrix(), colorSpace, source->GetOptions());
    if (created == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to create group");
        return nullptr;
    }
    auto copied = std::make_unique<DOC::CPaintGroupParams>(created);
    copied->m_eOverprint = params->m_eOverprint;
    copied->m_eIntent = params->m_eIntent;
    copied->m_transparency = params->m_transparency;
    // The assignment above also brought the source's soft mask along, so it has to be replaced by
    // the copy afterwards.
    copied->m_transparency.m_pSoftMask = softMask;
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = CopyState(group, m_pSource, m_pTarget);
    return new CGroupElement(terminal, DOC::COperator(std::move(copied)), m_pContext,
                             COptionalContentMembership());
}

}  // namespace PDF::Edit
