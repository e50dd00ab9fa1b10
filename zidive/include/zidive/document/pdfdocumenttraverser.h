// A walk over a whole document as a consumer of its pages makes it: the
// interactive form's default resources, then the page tree in page order and,
// for every page, its resources, its content streams and the resources of its
// annotations' normal appearances.
//
// Each step is a hook that answers whether to go on; subclasses override the
// hooks they need and call the base to walk below them. The page tree is
// walked with a branch of its own on the heap, not by recursion, so that a
// degenerate chain of thousands of levels costs no stack: the base of
// OnPageTree enters an intermediate node and hands its kids to the walk under
// way, which calls OnPageTree for each of them in turn, after the node's own
// hook has returned. Page objects are unloaded once visited and tree nodes
// once their subtree is done, so a walk keeps only the current branch in
// memory. A node met again in one walk (a cycle, or a subtree listed twice)
// and a node without a usable "Kids" array are reported to the file's error
// context as 0x80410403; a cycle, a bad node and a tree deeper than the page
// tree's own walks go stop the walk, a repeated subtree is skipped so that
// each page is visited once.
#pragma once

#include <unordered_set>
#include <vector>

#include "zidive/object/pdfobject.h"

namespace PDF {

class CDocument;

class CDocumentTraverser {
public:
    CDocumentTraverser() = default;
    CDocumentTraverser(const CDocumentTraverser&) = delete;
    CDocumentTraverser& operator=(const CDocumentTraverser&) = delete;
    virtual ~CDocumentTraverser() = default;

    // The document is lent; it must outlive the walks.
    virtual void OnSetDocument(CDocument* document) { m_pDocument = document; }
    virtual bool OnCatalog(const CObjectPtr& catalog);
    // pageNumber is the number of the next page met; it grows past each page.
    virtual bool OnPageTree(const CObjectPtr& node, int& pageNumber);
    virtual bool OnPage(const CObjectPtr& page, int pageNumber);
    virtual bool OnAnnot(const CObjectPtr& annot, const CObjectPtr& page);
    virtual bool OnResources(const CObjectPtr& resources);
    // category holds at most 79 characters of the category's key.
    virtual bool OnResource(const char* category, const char* name, const CObjectPtr& value) { return true; }
    virtual bool OnContents(const CObjectPtr& contents);
    virtual bool OnContent(const CObjectPtr& stream) { return true; }

    // Walks the document set; false without document or catalog, and when a
    // hook stopped the walk.
    bool Traverse();

protected:
    CDocument* GetDocument() const { return m_pDocument; }

private:
    // Contents arrays are flat; the little nesting some writers produce is
    // followed this deep and no deeper, so that a chain of arrays naming the
    // next cannot exhaust the stack.
    static constexpr int kMaxContentsNesting = 32;

    // A node on the current branch, locked while its subtree is walked, and
    // the kids of it still to be walked.
    struct CBranchNode {
        CObjectPtr node;
        CObjectPtr kids;
        int count = 0;
        int next = 0;
        bool locked = false;
    };
    class CBranchScope;

    bool OnIntermediateNode(const CObjectPtr& node, int& pageNumber);
    // Walks the kids of the branch's nodes until the branch is done.
    bool WalkBranch(int& pageNumber);
    void LeaveNode();
    void ReportBadNode(const CObjectPtr& node) const;

    CDocument* m_pDocument = nullptr;
    // What the walk under way has met: the nodes entered (held, so that their
    // identities stay theirs), the nodes on the current branch, and the
    // Contents arrays of the current page.
    std::vector<CObjectPtr> m_aHeldNodes;
    std::unordered_set<const CObject*> m_visitedNodes;
    std::vector<CBranchNode> m_branchNodes;
    std::unordered_set<const CObject*> m_branch;
    std::unordered_set<const CObject*> m_visitedContents;
    int m_nContentsNesting = 0;
};

}  // namespace PDF
