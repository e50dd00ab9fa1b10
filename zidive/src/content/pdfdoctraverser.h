// A visit of a whole document for its checks: from the trailer through the
// catalog, the page tree and every page with its content (the streams
// joined and parsed, every resource the content names handed back), forms,
// images and their masks, patterns, shadings, fonts with their descriptors
// and files, annotations with their appearances, actions with their chains,
// destinations and the outline. Each kind of object has a hook that answers
// whether to go on; subclasses override the hooks they need.
//
// The hooks of this class check destination arrays, outline links and
// appearance states and report what is wrong through the traverser's own
// error context, which adds the page number and passes the report on to the
// document's file. A report never stops the visit.
//
// Hostile files cannot make the visit run without end or parse without
// bound: page-tree nodes and outline items are visited once per traversal;
// forms, patterns, images, masks, action chains and Contents arrays are not
// entered again while they are being visited, nor deeper than the content
// parser's form nesting; each form is parsed once per page and resources,
// and the parses of a page share the content parser's operator budget. A
// repeat is skipped and logged once per traversal at warning level.
//
// A traverser and its document belong to one thread at a time.
#pragma once

#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "content/pdfcontentparser.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CDocument;

class CDocTraverser : public CObjectTraverser, public ZAZ::IErrorContext {
public:
    static constexpr TPDFErrorCode kInconsistentKeys = 0x0041860C;  // "key1", "key2"
    static constexpr TPDFErrorCode kKeyMissing = 0x80410604;        // "key"
    static constexpr TPDFErrorCode kWrongValue = 0x80410607;        // "key", "v1", "v2"
    static constexpr TPDFErrorCode kBadDestinationPage = 0x8341060F;
    static constexpr TPDFErrorCode kUnknownDestinationType = 0x83410610;
    static constexpr TPDFErrorCode kBadDestinationOperands = 0x83410611;

    // The document is lent and must outlive the traverser; nothing is read
    // from it here.
    explicit CDocTraverser(CDocument* document);
    ~CDocTraverser() override;

    // Visits the whole document: encryption dictionary, catalog, information
    // dictionary. False when a visit that decides stopped it, and when an
    // error code was thrown while the document was read (reported).
    bool TraverseDocument();
    // The value of an inheritable page attribute: node's own, else that of
    // the nearest node up its Parent chain; empty when none has it.
    static CObjectPtr GetInheritedAttribute(const CObjectPtr& node, const char* key);

    // A content parser for stream (the caller owns it), by default a
    // CContentTraverser that hands the resources it meets back here.
    virtual CContentParser* OnCreateContentTraverser(IByteStream* stream, const CRect& box, int rotate);

    virtual bool OnCatalog(const CObjectPtr& catalog);
    // pageCount: the pages counted below node. The tree is walked with a
    // branch on the heap, not by recursion: the first node's call walks the
    // whole tree below it, calling OnPages for each kid in turn; a node met
    // in that walk is entered and its kids left to it (its count 0).
    virtual bool OnPages(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount);
    virtual bool OnPage(const CObjectPtr& page, const CObjectPtr& parent);
    virtual bool OnBoxColorInfo(const CObjectPtr&) { return true; }
    virtual bool OnImage(const CObjectPtr& image);
    virtual bool OnAlternateImage(const CObjectPtr& alternate);
    virtual bool OnBeads(const CObjectPtr&) { return true; }
    virtual bool OnAdditionalActions(const CObjectPtr& actions);
    virtual bool OnSeparationInfo(const CObjectPtr&) { return true; }
    // Not called by the visit itself.
    virtual bool OnResources(const CObjectPtr&) { return true; }
    // Joins contents (a stream or an array of them) into stream.
    virtual bool OnContents(const CObjectPtr& contents, CByteStreamPtr& stream);
    virtual bool OnContent(const CObjectPtr& contents, CByteStreamPtr& stream);
    virtual bool OnAnnot(const CObjectPtr& annot);
    virtual bool OnPageLabels(const CObjectPtr&) { return true; }
    virtual bool OnNames(const CObjectPtr&) { return true; }
    virtual bool OnDests(const CObjectPtr&) { return true; }
    virtual bool OnViewerPreferences(const CObjectPtr&) { return true; }
    virtual bool OnOutlines(const CObjectPtr& outlines);
    virtual bool OnThreads(const CObjectPtr&) { return true; }
    virtual bool OnOpenAction(const CObjectPtr& action);
    virtual bool OnAction(const CObjectPtr& action);
    virtual bool OnAcroForm(const CObjectPtr&) { return true; }
    virtual bool OnStructTreeRoot(const CObjectPtr&) { return true; }
    virtual bool OnMarkInfo(const CObjectPtr&) { return true; }
    virtual bool OnSpiderInfo(const CObjectPtr&) { return true; }
    virtual bool OnOutputIntents(const CObjectPtr& intents);
    virtual bool OnOutputIntent(const CObjectPtr&) { return true; }
    virtual bool OnFont(const CObjectPtr& font, bool flag);
    virtual bool OnFontType1(const CObjectPtr& font);
    virtual bool OnFontTrueType(const CObjectPtr& font);
    virtual bool OnFontType3(const CObjectPtr& font);
    virtual bool OnFontType0(const CObjectPtr& font);
    virtual bool OnCIDFontType0(const CObjectPtr& font);
    virtual bool OnCIDFontType2(const CObjectPtr& font);
    // fontKind: 0 Type 0 (and CIDFontType0), 1 Type 1, 2 TrueType (and
    // CIDFontType2), 3 Type 3.
    virtual bool OnEncoding(const CObjectPtr&, int, bool&) { return true; }
    virtual bool OnFontDescriptor(const CObjectPtr& descriptor, bool cidFont, int fontKind);
    virtual bool OnFontFile(const CObjectPtr&) { return true; }
    virtual bool OnFontFile2(const CObjectPtr&) { return true; }
    virtual bool OnFontFile3(const CObjectPtr&) { return true; }
    virtual bool OnColorSpace(const CObjectPtr&) { return true; }
    virtual bool OnPattern(const CObjectPtr& pattern);
    virtual bool OnShading(const CObjectPtr& shading);
    virtual bool OnFunction(const CObjectPtr&) { return true; }
    virtual bool OnExtGState(const CObjectPtr&) { return true; }
    virtual bool OnXObject(const CObjectPtr& xobject);
    virtual bool OnForm(const CObjectPtr& form);
    virtual bool OnGroup(const CObjectPtr&) { return true; }
    virtual bool OnMask(const CObjectPtr& mask);
    virtual bool OnInfo(const CObjectPtr&) { return true; }
    virtual bool OnEncrypt(const CObjectPtr&) { return true; }
    virtual bool OnOutlineItem(const CObjectPtr& item, const CObjectPtr& parent);
    virtual bool OnDestination(const CObjectPtr& destination);
    // Not called by the visit itself.
    virtual bool OnRenderingIntent(const char* name) { return name != nullptr; }
    virtual bool OnDocumentMetadata(const CObjectPtr& metadata) { return OnMetadata(metadata); }
    virtual bool OnMetadata(const CObjectPtr&) { return true; }

    ZAZ::CErrorHandler* OnGetErrorHandler() override;
    // Adds the page number, then reports to the document's file.
    void OnReportError(ZAZ::CContextError* error) override;
    void OnReport(TPDFErrorCode code, va_list arguments) override;
    void OnAddContextInfo(ZAZ::CContextError* error) override;

protected:
    CDocument* GetDocument() const { return m_pDocument; }
    // The context of the page being visited; null outside a page visit.
    CParserContext* GetParserContext() const { return m_pParserContext.get(); }
    // The number of the page being visited, or of the last one after the
    // page tree; 0 before the first page and outside the page tree.
    int GetPageNumber() const { return m_nPageNumber; }

private:
    friend class CContentTraverser;
    // The kinds of link whose repeats are logged, once each per traversal.
    enum TLink : int { ePageTree, eOutline, eAction, eContents, eForm, eImage, eLinkCount };
    class CActiveScope;
    class CParserContextScope;
    class CResourcesScope;

    // Reports code with no property, or with the properties given.
    void Report(TPDFErrorCode code);
    void Report(TPDFErrorCode code, const char* name1, const char* value1, const char* name2,
                const char* value2);
    void ReportLink(const char* key, const CObjectPtr& found, const CObjectPtr& expected);
    void LogRepeat(TLink link, const CObjectPtr& object);
    // Whether object may be entered now: not on the chain being visited and
    // within the nesting bound; a refusal is logged.
    bool MayEnter(TLink link, const CObjectPtr& object);
    // Parses stream with a content traverser in context.
    bool Parse(IByteStream* stream, const CRect& box, int rotate, CParserContext* context);
    // Parses a form's or tiling pattern's content with resources.
    void ParseNested(const CObjectPtr& object, const CObjectPtr& resources);
    // Whether the page has parsed this form with these resources before.
    bool FirstParseOnPage(const CObjectPtr& form, const CObjectPtr& resources);
    // The children of item (First, then Next), checked for Prev and Last,
    // queued for their own visit.
    void VisitChildren(const CObjectPtr& item);
    void VisitQueuedOutlineItems();
    void CheckDestinationArray(const CObjectPtr& destination);
    // Walks the kids of the page tree's branch until the branch is done.
    bool WalkPageTreeBranch();
    bool Entered(const CObjectPtr& object) const { return m_active.count(object.Get()) != 0; }

    CDocument* m_pDocument;
    std::unique_ptr<CParserContext> m_pParserContext;
    int m_nPageNumber = 0;
    // Set while a GoToR's destination is checked: its page is a number.
    bool m_bRemoteDestination = false;
    // What the traversal under way has met: page-tree nodes and outline
    // items (held, so that their identities stay theirs), the objects on
    // the chain being visited, and the (form, resources) pairs the page
    // has parsed.
    std::vector<CObjectPtr> m_held;
    std::unordered_set<const CObject*> m_seenNodes;
    std::unordered_set<const CObject*> m_seenItems;
    std::unordered_set<const CObject*> m_active;
    std::set<std::pair<const CObject*, const CObject*>> m_parsedOnPage;
    std::vector<CObjectPtr> m_parsedHeld;
    // Outline items waiting for their visit, with their parents.
    std::vector<std::pair<CObjectPtr, CObjectPtr>> m_outlineQueue;
    bool m_bOutlineWalk = false;
    // A node of the page tree's branch, and the kids of it still to be
    // walked.
    struct TBranchNode {
        CObjectPtr node;
        CObjectPtr kids;
        int count;
        int next;
    };
    std::vector<TBranchNode> m_pageTreeBranch;
    // The budget of operators the parses of one page share.
    long long m_nPageBudget = CContentParser::kMaxOperatorsPerPage;
    bool m_logged[eLinkCount] = {};
};

// Parses content for a document traverser and hands each named resource it
// uses (graphics states, colour spaces, patterns, shadings, XObjects, fonts)
// to the traverser's hook, then handles the operator as the parser does.
class CContentTraverser : public CContentParser {
public:
    // The traverser is lent and outlives the content traverser.
    CContentTraverser(CDocTraverser* traverser, IByteStream* stream, const CRect& box, int rotate);
    ~CContentTraverser() override;

    void OnGraphicsStateParameters(const char* name) override;
    void OnStrokeColorSpace(const char* name) override;
    void OnFillColorSpace(const char* name) override;
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;
    void OnFillWithShading(const char* name) override;
    void OnInvokeXObject(const char* name) override;
    void OnFont(const char* name, double size) override;

private:
    CObjectPtr Resource(const char* category, const char* name) const;

    CDocTraverser* m_pTraverser;
};

}  // namespace PDF
