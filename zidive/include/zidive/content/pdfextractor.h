// The document extractor: a whole document's page labels, the resources its
// pages, form fields and annotation appearances use (image and form
// XObjects, fonts, colour spaces), its outline items in reading order with
// their levels, and its embedded files.
//
// The resources are found by one walk of the document (the document
// traverser), made at the first call of a resource iteration after the
// extractor was attached. The walk follows resources into Type 3 fonts, form
// XObjects and tiling patterns, each numbered object once, with a work list
// of its own rather than recursion, so neither a cycle nor a long chain of
// forms costs more than the objects it holds. What was found is kept in the
// extractor, by object number: the document's objects carry no marks, so
// other extractors and later walks find the same.
//
// The extractor listens to its document and forgets it when it closes; every
// call answers null (empty) without an open document. Results handed out
// belong to the extractor or the document, as each call says. An extractor
// belongs to one thread, like its document.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfdocumenttraverser.h"
#include "zidive/document/pdfnumbertreeindex.h"

namespace PDF {

class CColorSpace;
class CFont;
class CImage;
class COutlineItem;

class CExtractor : public CDocumentTraverser, public CDocumentEventListener {
public:
    // The number part of a page label holds at most this many characters:
    // real labels have a handful, and letter or Roman styles of a large
    // start would otherwise grow without end (a start near 2^31 in style A
    // repeats one letter 80 million times).
    static constexpr std::size_t kMaxLabelNumberChars = 256;

    CExtractor();
    ~CExtractor() override;

    // Forgets what was found and every position; the document stays.
    void Initialize();
    // Attaches to document (null detaches), listening to its close.
    void OnSetDocument(CDocument* document) override;
    void CDocumentEvent_OnClose(CDocument* document) override;
    void OnRemoveFromCaller(TCaller* caller) override;

    // The label of page pageNumber (from 1) as terminated UTF-16, owned by
    // the extractor until the next call: the empty text without a label;
    // null without an open document.
    const unsigned short* GetPageLabel(int pageNumber);

    // Image XObjects in the order found, each loaded into an image owned by
    // the extractor until the next call; null after the last.
    CImage* GetFirstImageResource();
    CImage* GetNextImageResource();
    // Form XObjects in the order found; empty after the last.
    CObjectPtr GetFirstFormResource();
    CObjectPtr GetNextFormResource();
    // The document's fonts, without the descendants of Type 0 fonts; owned
    // by the document; null after the last.
    CFont* GetFirstFontResource();
    CFont* GetNextFontResource();
    // The colour spaces the walk made or met, each once in the order met,
    // owned by the document; null after the last.
    CColorSpace* GetFirstColorSpaceResource();
    CColorSpace* GetNextColorSpaceResource();
    // Outline items depth first in reading order: the first top-level item,
    // then each next one no deeper than maxLevel (1 is the top level) and,
    // with openOnly, below open items only. Owned by the document's outline;
    // an item met again (a damaged /Next or /First chain) ends its branch.
    COutlineItem* GetFirstOutlineItem();
    COutlineItem* GetNextOutlineItem(int maxLevel, bool openOnly);
    // 1 for a top-level item, 0 before the first and after the last.
    int GetCurrentOutlineLevel() const { return static_cast<int>(m_outlinePath.size()); }
    // The document's embedded files (their Filespec dictionaries) by
    // position; empty after the last.
    CObjectPtr GetFirstEmbeddedFile();
    CObjectPtr GetNextEmbeddedFile();

    bool OnResources(const CObjectPtr& resources) override;

    // The hooks of the walk; each answers true.
    virtual bool OnFont(const CObjectPtr& font);
    virtual bool OnShading(const CObjectPtr& shading);
    virtual bool OnColorSpace(const CObjectPtr& space);
    virtual bool OnImageXObject(const CObjectPtr& image);
    virtual bool OnFormXObject(const CObjectPtr& form);
    virtual bool OnGroup(const CObjectPtr& group);

private:
    bool IsOpen() const;
    // Walks the document once per attachment; false without an open one.
    bool Traversed();
    // Whether a numbered object is met for the first time; direct objects
    // always are.
    bool FirstVisit(const CObjectPtr& object);
    void VisitResources(const CObjectPtr& resources);
    void VisitXObject(const CObjectPtr& xobject);
    void VisitPattern(const CObjectPtr& pattern);
    // Records the object number of an XObject not found before.
    void Record(const CObjectPtr& xobject, std::vector<int>& list);
    COutlineItem* EnterOutlineItem(COutlineItem* item);

    std::vector<int> m_imageObjects;
    std::vector<int> m_formObjects;
    // Object numbers of the XObjects found, and of every numbered
    // resources dictionary, form, pattern and font walked.
    std::unordered_set<int> m_found;
    std::unordered_set<int> m_visited;
    std::vector<CColorSpace*> m_colorSpaces;
    std::unordered_set<const CColorSpace*> m_colorSpacesFound;
    // Resources met while the walk is draining its list.
    std::vector<CObjectPtr> m_pending;
    bool m_bDraining = false;
    std::vector<unsigned short> m_pageLabel;
    // The document's page labels, indexed at the first label asked for.
    CIndexedNumberTree m_pageLabels;
    std::unique_ptr<CImage> m_pImage;
    std::vector<COutlineItem*> m_outlinePath;
    std::unordered_set<const COutlineItem*> m_outlineSeen;
    std::size_t m_iFont = 0;
    std::size_t m_iImage = 0;
    std::size_t m_iForm = 0;
    std::size_t m_iColorSpace = 0;
    int m_iEmbeddedFile = 0;
    bool m_bTraversed = false;
    CDocument* m_pListened = nullptr;
};

// Writes the number part of a page label for value n in style ('D', 'R',
// 'r', 'A', 'a'; any other adds nothing) onto label, at most
// CExtractor::kMaxLabelNumberChars characters; styles other than decimal add
// nothing for n below 1.
void AppendPageLabelNumber(std::vector<unsigned short>& label, char style, std::int64_t n);

}  // namespace PDF
