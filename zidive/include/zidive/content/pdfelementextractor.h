// Reads a content stream of a document opened through the PDF adapter (a
// page, a form or a transparency group) as content elements, one per
// painting operation, in content order. Each element hangs at the end of a
// chain of element states, starting at the initial state given to the
// extractor, that holds the transformations and clips in force when it was
// painted; a painting operator's own clip applies only to what follows it.
//
// Groups are returned as group elements or taken apart by the ungrouping
// mode, read when a group is met. A group taken apart is read by a nested
// extractor under the group's matrix and an even-odd clip to its box;
// nested extractors go no deeper than kMaxGroupNesting, beyond which a
// group is returned as it is and the depth is reported once per pass.
//
// Only an operator source that answers PDF::Edit::IElementSource (the
// adapter's) is read; any other is logged and yields nothing. Problems of
// the content go to the error context and the reading goes on. One thread
// at a time, like the document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zidive/content/pdfelement.h"
#include "zidive/content/pdfelementsource.h"

namespace PDF::Edit {

class CContent;

class CContentExtractor : public ZAZ::CObject, public DOC::IExtractor<ZAZ::CObjectPtr<CElement> > {
public:
    enum TUngrouping : std::int32_t {
        // Every group is a group element.
        eKeepGroups = 0,
        // A group is taken apart only when that cannot change its rendering.
        eUngroupNeutral = 1,
        eUngroupAll = 2,
    };

    // Each group taken apart costs a nested extractor and a few stack
    // frames per element it delivers; forms nest as deep in the content
    // parser (its kMaxFormNesting, which the source checks this against).
    static constexpr int kMaxGroupNesting = 40;

    // Over content (kept with a reference) with the mode, the cache handed
    // to text elements and the error context (neither kept counted); the
    // chain of every element starts at initial, or at a new identity
    // transformation without one. Reads nothing yet.
    CContentExtractor(DOC::IContentStream* content, TUngrouping ungrouping, CTextHelperCache* cache,
                      ZAZ::IErrorContext* context, CElementState* initial);
    ~CContentExtractor() override;
    CContentExtractor(const CContentExtractor&) = delete;
    CContentExtractor& operator=(const CContentExtractor&) = delete;

    bool OnIsValid() const override { return true; }
    // Starts again at the first element; the first call takes the content's
    // operator source.
    void Reset() override;
    // The next element; empty at the end of the content, and before a
    // Reset that found an operator source of the adapter's kind.
    ZAZ::CObjectPtr<CElement> GetNext() override;

    // May be changed between calls.
    TUngrouping m_eUngrouping;

private:
    // A group's extractor, depth levels below the outermost, sharing its
    // report of the depth.
    CContentExtractor(DOC::IContentStream* content, const CContentExtractor& outer, CElementState* initial);

    // The element op makes, or null when it made none (a state change, a
    // clip alone, a group being taken apart, a skipped operator).
    ZAZ::CObjectPtr<CElement> Act(DOC::COperator op);
    void Restore();
    void Push(CElementState* state);
    ZAZ::CObjectPtr<CElement> PaintPath(DOC::COperator op, const COptionalContentMembership& ocm);
    ZAZ::CObjectPtr<CElement> PaintText(DOC::COperator op, const COptionalContentMembership& ocm);
    ZAZ::CObjectPtr<CElement> PaintGroup(DOC::COperator op, const COptionalContentMembership& ocm);
    bool TakesApart(const DOC::CPaintGroupParams& params);
    void EndGroup();
    CElementStateTerminal* Terminal() const;

    ZAZ::CObjectPtr<DOC::IContentStream> m_pContent;
    CTextHelperCache* m_pCache;
    ZAZ::IErrorContext* m_pContext;
    ZAZ::CObjectPtr<CElementState> m_pRoot;
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > m_pOperators;
    IElementSource* m_pSource = nullptr;  // m_pOperators seen as a source
    ZAZ::CObjectPtr<CContentExtractor> m_pNested;
    // States pushed on the current chain at each open save level, the
    // outermost level first.
    std::vector<std::uint32_t> m_levels{0};
    ZAZ::CObjectPtr<CElementState> m_pCurrent;
    int m_nDepth = 0;
    // Shared by a pass's nested extractors: the depth was reported.
    std::shared_ptr<bool> m_pDepthReported = std::make_shared<bool>(false);
};

// The contents of a document's pages in order, each as a sink over its page.
class CExtractor : public ZAZ::CObject, public DOC::IExtractor<ZAZ::CObjectPtr<CContent> > {
public:
    // The flag is kept for its owner; nothing here reads it.
    CExtractor(bool flag, ZAZ::IErrorContext* context) : m_bFlag(flag), m_pContext(context) {}

    bool OnIsValid() const override { return true; }
    bool GetFlag() const { return m_bFlag; }
    // Takes document's page extractor (document not kept counted); null
    // lets it go.
    void SetDocument(DOC::IDocument* document);
    void Reset() override;
    // A new sink over the next page; empty after the last.
    ZAZ::CObjectPtr<CContent> GetNext() override;

private:
    bool m_bFlag;
    ZAZ::IErrorContext* m_pContext;
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IPage> > > m_pPages;
};

}  // namespace PDF::Edit
