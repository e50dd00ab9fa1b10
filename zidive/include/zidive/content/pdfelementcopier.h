// Copies content elements from one document into another: the element's
// painting operator with the resources it uses and its whole state chain,
// clipping paths and the fonts of text clips included. Every resource copy
// goes through one document copier, whose map makes a resource that several
// elements share be copied once per copier.
//
// Failures give an empty result: what the resource copier reports goes to
// the error context, the rest is logged. A copier is used by the one thread
// that works on its two documents.
//
// The copier remembers the states it copied, so that elements hanging
// under one chain get one copy of it, shared as the originals share theirs:
// copying the elements of a page that concatenates thousands of matrices
// without saving the state copies each state once, not once per element
// below it. A change to any state forgets them.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "cvrndoc/docdriver.h"
#include "zidive/content/pdfelement.h"

namespace PDF::Edit {

class CCopier {
public:
    // From source into target (both kept with a reference); context (not
    // kept counted) hears the resource copier's failures.
    CCopier(ZAZ::IErrorContext* context, DOC::IResourceContainer* source, DOC::IResourceContainer* target);
    CCopier(const CCopier&) = delete;
    CCopier& operator=(const CCopier&) = delete;

    // An equal element on the copies, or null when its operator cannot be
    // copied (logged).
    ZAZ::CObjectPtr<CElement> CopyElement(const ZAZ::CObjectPtr<CElement>& element);
    // A new terminal with element's matrix under a copy of its chain. The
    // containers are this copier's; the arguments are not read.
    ZAZ::CObjectPtr<CElementStateTerminal> CopyState(const ZAZ::CObjectPtr<CElement>& element,
                                                     DOC::IResourceContainer* source,
                                                     DOC::IResourceContainer* target);
    // The font in the target, shared by every copy asking for it; null
    // when it cannot be copied.
    ZAZ::CObjectPtr<DOC::IFont> CopyFont(const ZAZ::CObjectPtr<DOC::IFont>& font);
    ZAZ::CObjectPtr<DOC::IPath> CopyPath(const ZAZ::CObjectPtr<DOC::IPath>& path);
    // An element painting a new, empty group in the target with the
    // source group's box, matrix, options and colour space and the
    // element's transparency; its membership is a new visible one. Null,
    // logged, when the soft mask or the group cannot be made.
    ZAZ::CObjectPtr<CGroupElement> CopyGroupElementWithoutContent(
        const ZAZ::CObjectPtr<CGroupElement>& group);

    // States above terminals copied so far: the work that CopyState does.
    long long GetCopiedStateCount() const { return m_nCopiedStates; }

private:
    struct TCopiedState {
        ZAZ::CObjectPtr<CElementState> source;  // held, so that its address stays its own
        ZAZ::CObjectPtr<CElementState> copy;
    };
    // The copy of state, made (with the copies of its ancestors) unless
    // remembered.
    CElementState* CopyChain(CElementState* state);
    // Forgets the states nothing but the copier holds any more: no element
    // copied later can hang below them.
    void ForgetUnreachable();

    std::unordered_map<const CElementState*, TCopiedState> m_copiedStates;
    std::uint64_t m_nCopiedEpoch = 0;
    std::size_t m_nKeptAfterForgetting = 0;
    long long m_nCopiedStates = 0;
    ZAZ::IErrorContext* m_pContext;
    DOC::CDriver m_driver;
    ZAZ::CObjectPtr<DOC::IResourceContainer> m_pSource;
    ZAZ::CObjectPtr<DOC::IResourceContainer> m_pTarget;
};

}  // namespace PDF::Edit
