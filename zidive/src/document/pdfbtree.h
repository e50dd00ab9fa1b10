// The page tree of a document: counting, finding, adding, removing and moving
// pages, repairing the "Kids" and "Count" entries of a broken tree, and
// writing the tree's changed nodes.
//
// Positions are 1-based; 0 stands for no page. The tree is never loaded as a
// whole: positions are looked up on demand and remembered, pages passed on
// the way are unloaded again, and appended pages and completed subtrees are
// handed to the file for writing at once.
#pragma once

#include <functional>
#include <vector>

#include "zidive/object/pdfobject.h"

namespace PDF {

class CCompliance;
class CDocument;
class CFile;

class CBTree {
public:
    // Appending keeps every node at no more than this many kids.
    static constexpr int kMaxKids = 20;
    // Walks that recurse through the tree give up below this many levels. A
    // balanced tree of 20 kids per node holds 2^31 pages in 8 levels; deeper
    // trees are degenerate chains that only hostile or broken writers make.
    static constexpr int kMaxDepth = 256;
    // The tree's own walks, and the climb along "Parent", keep a level on the
    // heap and meet each node once, so depth costs them memory alone (a
    // loaded node and its frame, well under 1 KB a level): this bounds a
    // hostile chain at some MB, above the degenerate chains of thousands of
    // levels that other readers take.
    static constexpr int kMaxWalkDepth = 20000;

    // A page's object number and its position.
    struct TEntry {
        int number;
        int position;
    };

    // pageTag is set as user data on every page the tree visits, its bitwise
    // complement on every node; compliance (may be null) decides on the
    // "Tabs" entry of new pages. Reads the page count at once, which
    // repairs a root without a usable "Count".
    CBTree(CFile* file, CDocument* document, void* pageTag, const CCompliance* compliance);
    virtual ~CBTree() = default;
    CBTree(const CBTree&) = delete;
    CBTree& operator=(const CBTree&) = delete;

    int GetPageCount();
    // The page at position, or null.
    CObjectPtr GetPage(int position);
    // The position of the page object (identity, not content), or 0.
    int GetPage(const CObjectPtr& page);
    // Fill the position table, and the index from object numbers to
    // positions, for every page.
    bool CreatePageArray();
    bool CreatePageObjMap();
    // Nodes and pages the walks have entered so far: the work done, which
    // fetching every page in order keeps proportional to the tree's size.
    long long GetEnteredCount() const { return m_nEntered; }

    // A new page object, or the output page standing for source, a page of
    // another file; neither is in the tree until AddPage.
    CObjectPtr CreatePage();
    CObjectPtr CreatePage(const CObjectPtr& source);
    // Puts page before the page at position, or at the end for a negative
    // position or page count + 1; gives page count + 1 afterwards, 0 when the
    // page could not be placed.
    int AddPage(CObjectPtr& page, int position);
    // Takes the page at position out of the tree; null when it cannot.
    CObjectPtr RemovePage(int position);
    // to is a position in the tree without the moved page; false, with the
    // tree unchanged, when either position lies outside 1 to the count.
    bool MovePage(int from, int to);

    // Writes the changed nodes from the catalog down.
    void Store();
    void Store(const CObjectPtr& node);

private:
    enum class TStep { eFound, eCounted, eDescend };
    struct CFrame;
    struct CWalk;
    using TEnter =
        std::function<TStep(const CObjectPtr& node, const CObjectPtr& parent, long long first, CWalk&)>;
    using TLeave = std::function<void(CFrame& done, CWalk&)>;

    CObjectPtr GetCatalog() const;
    CObjectPtr GetRoot() const;
    TObjStmCategory Category(int kind) const;
    CObjectPtr ObjectAt(int number) const;
    CObjectPtr CreateNode(const CObjectPtr& parent);
    CObjectPtr NewPage(CObjectPtr page);

    void Walk(const CObjectPtr& root, const TEnter& enter, const TLeave& leave);
    bool AcceptNode(const CObjectPtr& node, const CObjectPtr& parent, CWalk& walk, bool fixRoot);
    void ReportBadNode(const CObjectPtr& node);
    bool Search();
    bool VisitPage(const CObjectPtr& page, long long first);
    int Repair(const CObjectPtr& root);
    void Record(const CObjectPtr& page, long long position);
    void AdjustCounts(CObjectPtr node, int delta);

    CObjectPtr Append(const CObjectPtr& node, int level);
    CObjectPtr SplitRoot(const CObjectPtr& catalog);
    bool Insert(const CObjectPtr& page, int position);
    void IndexInsert(int number, int position);

    void TagPage(const CObjectPtr& page);
    void TagNode(const CObjectPtr& node);

    CFile* m_pFile;
    CDocument* m_pDocument;
    void* m_pPageTag;
    void* m_pNodeTag;
    // Object number per position (entry 0 unused); 0: not known yet; -n:
    // the page written inside its node, m_aDirectPages[n - 1].
    std::vector<int> m_aPageObjNumbers;
    std::vector<CObjectPtr> m_aDirectPages;
    int m_nSearchPage = 0;
    int m_nPageCount = -1;
    CObjectPtr m_pSearchObject;
    // Sorted by object number.
    std::vector<TEntry> m_aPageObjMap;
    int m_nDepth = 1;
    long long m_nEntered = 0;
    const CCompliance* m_pCompliance;
};

}  // namespace PDF
