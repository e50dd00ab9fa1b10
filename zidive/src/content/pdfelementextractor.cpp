/*
 * A content stream is turned into elements, one per call of GetNext, after Reset has set up the
 * walk. Operators that change the state only extend or shorten the chain at m_pCurrent; painting
 * operators hang an element with its own terminal on it. m_levels holds, for each open save, how
 * many states a restore has to undo. A group taken apart is read by a nested extractor that starts
 * from the outer chain and is drained before the outer stream goes on. CExtractor does the walk
 * over a document's pages.
 */
#include "zidive/content/pdfelementextractor.h"

#include <utility>

#include "content/pdfcontentparser.h"
#include "content/pdfcontentsink.h"
#include "radeze/bselog.h"
#include "zidive/content/pdfinmemorypath.h"

namespace PDF::Edit {

static_assert(CContentExtractor::kMaxGroupNesting == CContentParser::kMaxFormNesting,
              "groups taken apart nest as deep as forms");

namespace {

constexpr TPDFErrorCode kNotImplemented = 0x80300050;
constexpr TPDFErrorCode kStackUnderflow = 0x80410321;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;

bool HasPaint(const DOC::CPaint& paint) {
    return paint.m_pColorSpace != nullptr || paint.m_pPattern != nullptr;
}

// False for a path or text that leaves no mark, such as one used only for clipping.
bool HasPaint(const DOC::CPathParams& params) {
    return HasPaint(params.m_fill.m_paint) || HasPaint(params.m_stroke.m_paint);
}

// A painting operator must carry its record; one without it is taken for an
// operator of unknown kind.
bool HasRecord(const DOC::COperator& op) {
    switch (op.GetKind()) {
        case DOC::COperator::eSave:
        case DOC::COperator::eRestore:
            return true;
        case DOC::COperator::eModifyTransform:
            return op.GetMatrix() != nullptr;
        case DOC::COperator::ePaintPath:
            return op.GetPaintPath() != nullptr;
        case DOC::COperator::ePaintImage:
            return op.GetPaintImage() != nullptr;
        case DOC::COperator::ePaintImageMask:
            return op.GetPaintImageMask() != nullptr;
        case DOC::COperator::ePaintGroup:
            // PaintGroup uses the group without another check, so the record alone is not enough.
            return op.GetPaintGroup() != nullptr && op.GetPaintGroup()->m_pGroup != nullptr;
        case DOC::COperator::ePaintShading:
            return op.GetPaintShading() != nullptr;
        case DOC::COperator::ePaintText:
            return op.GetPaintText() != nullptr;
        default:
            return false;
    }
}

}  // namespace

CContentExtractor::CContentExtractor(DOC::IContentStream* content, TUngrouping ungrouping,
                                     CTextHelperCache* cache, ZAZ::IErrorContext* context,
                                     CElementState* initial)
    : m_eUngrouping(ungrouping),
      m_pContent(content),
      m_pCache(cache),
      m_pContext(context),
      m_pRoot(initial != nullptr ? initial : new CElementStateCtm(nullptr, ZAZ::CTransformMatrix())) {}

CContentExtractor::CContentExtractor(DOC::IContentStream* content, const CContentExtractor& outer,
                                     CElementState* initial)
    : CContentExtractor(content, outer.m_eUngrouping, outer.m_pCache, outer.m_pContext, initial) {
    // The nested extractor shares the outer flag, so groups nested too deep are reported once per
    // walk and not once per group.
    m_nDepth = outer.m_nDepth + 1;
    m_pDepthReported = outer.m_pDepthReported;
}

// The current state goes before the root, so that a long chain is freed
// from its leaf.
CContentExtractor::~CContentExtractor() {
    m_pCurrent = nullptr;
    m_pNested = nullptr;
    m_pOperators = nullptr;
}

void CContentExtractor::Reset() {
    // The operator extractor is made once and reused by later resets. If it is of the wrong type,
    // m_pOperators stays null and GetNext returns null.
    if (m_pOperators == nullptr && m_pContent != nullptr) {
        ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > operators =
            m_pContent->GetContentExtractor(m_pContext);
        auto* source = dynamic_cast<IElementSource*>(operators.Get());
        if (source == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Wrong content extractor type.");
            return;
        }
        source->SetParseAllElements(true);
        m_pOperators = operators;
        m_pSource = source;
    }
    if (m_pOperators == nullptr) return;
    m_pOperators->Reset();
    m_pNested = nullptr;
    m_pCurrent = m_pRoot;
    // One level is there from the start, for states pushed outside any save, so m_levels.back() is
    // valid.
    m_levels.assign(1, 0);
    // Only the outermost extractor clears the flag: nested ones are reset in the middle of a walk
    // and would let the report appear again.
    if (m_nDepth == 0) *m_pDepthReported = false;
}

// Loops until an operator yields an element, since many only change the state. Null marks the end
// of the content.
ZAZ::CObjectPtr<CElement> CContentExtractor::GetNext() {
    for (;;) {
        if (m_pNested != nullptr) {
            if (ZAZ::CObjectPtr<CElement> element = m_pNested->GetNext()) return element;
            EndGroup();
        }
        if (m_pOperators == nullptr || m_pCurrent == nullptr) return nullptr;
        DOC::COperator op = m_pOperators->GetNext();
        if (op.GetKind() == DOC::COperator::eNone) return nullptr;
        if (ZAZ::CObjectPtr<CElement> element = Act(std::move(op))) return element;
    }
}

ZAZ::CObjectPtr<CElement> CContentExtractor::Act(DOC::COperator op) {
    if (!HasRecord(op)) {
        // An unknown operator is reported and skipped; the null makes GetNext carry on with the
        // following one.
        ZAZ::IErrorContext::ReportError(m_pContext,
                                        new ZAZ::CError(kNotImplemented, "feature", {"unknown operator"}));
        return nullptr;
    }
    const COptionalContentMembership ocm = m_pSource->GetCurrentOcmBlock();
    switch (op.GetKind()) {
        case DOC::COperator::eSave:
            m_levels.push_back(0);
            return nullptr;
        case DOC::COperator::eRestore:
            Restore();
            return nullptr;
        case DOC::COperator::eModifyTransform:
            Push(new CElementStateCtm(m_pCurrent, *op.GetMatrix()));
            return nullptr;
        case DOC::COperator::ePaintPath:
            return PaintPath(std::move(op), ocm);
        case DOC::COperator::ePaintImage:
            return new CImageElement(Terminal(), std::move(op), m_pContext, ocm);
        case DOC::COperator::ePaintImageMask:
            return new CImageMaskElement(Terminal(), std::move(op), m_pContext, ocm);
        case DOC::COperator::ePaintGroup:
            return PaintGroup(std::move(op), ocm);
        case DOC::COperator::ePaintShading:
            return new CShadingElement(Terminal(), std::move(op), m_pContext, ocm);
        // HasRecord has turned away every other kind, so only text arrives here.
        default:
            return PaintText(std::move(op), ocm);
    }
}

void CContentExtractor::Push(CElementState* state) {
    ++m_levels.back();
    m_pCurrent = state;
}

// Goes up one parent for each state pushed since the matching save. After a save, a transformation
// and a clip, m_levels is {0, 2}; the restore climbs two parents and leaves {0}.
void CContentExtractor::Restore() {
    for (std::uint32_t n = m_levels.back(); n > 0; --n) {
        if (m_pCurrent->GetParent() == nullptr) {
            ZAZ::IErrorContext::ReportError(m_pContext, new ZAZ::CError(kStackUnderflow));
            break;
        }
        m_pCurrent = m_pCurrent->GetParent();
    }
    // With no save open, the base level is kept and only its count cleared, because popping it
    // would leave m_levels empty for the next Push.
    if (m_levels.size() == 1) {
        ZAZ::IErrorContext::ReportError(m_pContext, new ZAZ::CError(kStackUnderflow));
        m_levels.back() = 0;
        return;
    }
    m_levels.pop_back();
}

// The matrix starts as the identity, so an element that is not moved is generated without a save
// and restore of its own.
CElementStateTerminal* CContentExtractor::Terminal() const {
    return new CElementStateTerminal(m_pCurrent, ZAZ::CTransformMatrix());
}

ZAZ::CObjectPtr<CElement> CContentExtractor::PaintPath(DOC::COperator op,
                                                       const COptionalContentMembership& ocm) {
    DOC::CPaintPathParams& params = *op.GetPaintPath();
    // The element hangs above its own clip.
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = HasPaint(params) ? Terminal() : nullptr;
    if (params.m_bClip) {
        Push(new CElementStateClipPath(m_pCurrent, params));
        // The clip now lives in the state chain; left set, the flag would make the painting
        // operator clip a second time. The state is made first because it is given the same
        // record.
        params.m_bClip = false;
    }
    if (terminal == nullptr) return nullptr;
    return new CPathElement(terminal, std::move(op), m_pContext, ocm);
}

ZAZ::CObjectPtr<CElement> CContentExtractor::PaintText(DOC::COperator op,
                                                       const COptionalContentMembership& ocm) {
    DOC::CPaintTextParams& params = *op.GetPaintText();
    // Made before the clip is pushed, so the text is not clipped by its own outlines.
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = Terminal();
    DOC::CPaintTextParams clips(true);
    // Sorts the fragments in one pass: of one that paints, one that paints and clips, and one that
    // only clips, params keeps the first two and clips gets copies of the last two. Each copy is
    // made before m_bClip is cleared, so it still has the flag set.
    std::erase_if(params.m_fragments, [&clips](std::unique_ptr<DOC::CTextFragmentParams>& fragment) {
        if (fragment == nullptr) return true;
        if (!fragment->m_bClip) return false;
        clips.m_fragments.push_back(std::make_unique<DOC::CTextFragmentParams>(*fragment));
        if (!HasPaint(*fragment)) return true;  // it only clips
        fragment->m_bClip = false;
        return false;
    });
    // All clipping fragments go into a single state, because the clip of a text is the union of
    // its glyphs; one state each would intersect them.
    if (!clips.m_fragments.empty()) Push(new CElementStateClipText(m_pCurrent, clips));
    if (params.m_fragments.empty()) return nullptr;
    // A text that cannot be loaded costs only its own element: the clip pushed above stays in
    // force for what follows. Errors are caught whether thrown as pointers or as objects.
    try {
        return new CTextElement(terminal, std::move(op), m_pCache, m_pContext, ocm);
    } catch (const ZAZ::IError* error) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load text element (skipping): {}",
                       MessageOf(*const_cast<ZAZ::IError*>(error)));
    } catch (ZAZ::IError& error) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load text element (skipping): {}",
                       MessageOf(error));
    }
    return nullptr;
}

bool CContentExtractor::TakesApart(const DOC::CPaintGroupParams& params) {
    if (m_eUngrouping == eKeepGroups) return false;
    if (m_eUngrouping == eUngroupNeutral && !CGroupElement::IsEquivalentToForm(params)) return false;
    // Depth is tested last, so a group that stays whole anyway causes no report. One that is too
    // deep is returned as a single element.
    if (m_nDepth < kMaxGroupNesting) return true;
    if (!*m_pDepthReported) {
        *m_pDepthReported = true;
        ZAZ::IErrorContext::ReportError(m_pContext,
                                        new ZAZ::CError(kFormTooDeep, "name", {"transparency group"}));
    }
    return false;
}

ZAZ::CObjectPtr<CElement> CContentExtractor::PaintGroup(DOC::COperator op,
                                                        const COptionalContentMembership& ocm) {
    const DOC::CPaintGroupParams& params = *op.GetPaintGroup();
    if (!TakesApart(params)) return new CGroupElement(Terminal(), std::move(op), m_pContext, ocm);
    DOC::ITransparencyGroup* group = params.m_pGroup;
    // The matrix comes before the clip because the box is given in the group's own space.
    Push(new CElementStateCtm(m_pCurrent, group->GetMatrix()));
    ZAZ::CRect box;
    group->GetBoundingBox(box);
    ZAZ::CPath vertices;
    vertices.Rectangle(box);
    // The clip is left with the transformation: it is not counted.
    m_pCurrent = new CElementStateClipPath(m_pCurrent, ePDFEvenOdd, new CPath(vertices));
    m_pNested = new CContentExtractor(group, *this, m_pCurrent);
    m_pNested->Reset();
    // The null sends GetNext round its loop, where the nested extractor is asked first.
    return nullptr;
}

void CContentExtractor::EndGroup() {
    // Undoes the two states PaintGroup added, the matrix and the clip. m_pCurrent has not moved
    // since, as the outer stream waits while the group is read. Only the matrix was counted, so
    // the level drops by one.
    for (int n = 0; n < 2; ++n) {
        if (m_pCurrent->GetParent() == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Element state stack underflow while ending group.");
            break;
        }
        m_pCurrent = m_pCurrent->GetParent();
    }
    if (m_levels.back() > 0) --m_levels.back();
    m_pNested = nullptr;
}

// ------------------------------------------------------------------ contents

void CExtractor::SetDocument(DOC::IDocument* document) {
    m_pPages = nullptr;
    if (document != nullptr) m_pPages = document->GetPageExtractor(m_pContext);
}

void CExtractor::Reset() {
    if (m_pPages != nullptr) m_pPages->Reset();
}

ZAZ::CObjectPtr<CContent> CExtractor::GetNext() {
    if (m_pPages == nullptr) return nullptr;
    ZAZ::CObjectPtr<DOC::IPage> page = m_pPages->GetNext();
    if (page == nullptr) return nullptr;
    return new CContent(page);
}

}  // namespace PDF::Edit
