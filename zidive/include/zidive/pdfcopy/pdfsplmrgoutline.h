// The outline of a merge. Page ranges of any number of inputs build one
// output outline: the items that point into a range come with the ancestors
// they need, and a later range finds those ancestors and the siblings placed
// before it. The output document keeps, for every output parent, where the
// copies of each input parent's children went, so that placing an item
// costs no walk over its input siblings or its output siblings. The outline
// copier reads the page-range copier that makes it through IOutlineItemCopier
// alone, so that it stays below that copier.
#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

#include "zidive/document/pdfoutline.h"
#include "zidive/object/pdfobject.h"

namespace ZAZ {
class IErrorContext;
}

namespace PDF {

class CDocument;
class CFile;

// Copied items deeper than this many levels below the top are not visited:
// the paths of the walk stop growing here, and the output outline, written
// recursively, stays within the stack.
inline constexpr int kMaxCopiedOutlineDepth = 800;

// The state of one walk over an input outline: for each depth on the current
// path, the input item, its position among its siblings and the output item
// that stands for it (null where none does yet).
struct COutlinePath {
    // The input root and the item being copied; depth 0 is the top level.
    CObjectPtr root;
    CObjectPtr item;
    std::vector<CObjectPtr> inputs;
    std::vector<int> positions;
    std::vector<COutlineItem*> outputs;
    int depth = 0;

    // The input parent of the items at depth (the root at depth 0).
    const CObjectPtr& ParentAt(int level) const { return level == 0 ? root : inputs[level - 1]; }
};

// Where copied outline items went, held by the output document.
class COutlinePlacement {
public:
    COutlinePlacement() = default;
    COutlinePlacement(const COutlinePlacement&) = delete;
    COutlinePlacement& operator=(const COutlinePlacement&) = delete;
    ~COutlinePlacement() { Clear(); }

    // Records item, the output copy of the input item number of input at
    // position among the children of inputParent (an object number, 0 for
    // the input's root), as the child at index of parent; replaces what was
    // recorded for that position below parent.
    void Record(COutline* parent, CFile* input, int inputParent, int position, COutlineItem* item, int number,
                int index);
    // The copy below parent of the nearest sibling before position that is
    // still there and still the input item's copy in output; null when there
    // is none. Records found stale are dropped on the way.
    COutlineItem* Predecessor(COutline* parent, CFile* input, int inputParent, int position, CFile* output);
    // The index of child among parent's children, looked for from the index
    // it was recorded at (items are only ever inserted, so it can only have
    // moved on), else from the start; -1 when it is not a child.
    int IndexOf(COutline* parent, COutlineItem* child);

    // Output item dictionaries stay locked, so that a destination finished
    // into one does not write it before the outline links it; each is
    // unlocked when its input closes or the output does.
    void Hold(CFile* input, const CObjectPtr& dictionary);
    // Unlocks the dictionaries of input's items and forgets where they went.
    void Release(CFile* input);
    // Unlocks every dictionary and forgets everything.
    void Clear();

private:
    struct CPlaced {
        ZAZ::CObjectPtr<COutlineItem> item;
        int number;
    };
    struct CGroupKey {
        const COutline* parent;
        const CFile* input;
        int inputParent;
        bool operator==(const CGroupKey&) const = default;
    };
    struct CGroupHash {
        std::size_t operator()(const CGroupKey& key) const;
    };
    // The copies of one input parent's children below one output parent, by
    // input position; the parent is held so that its address names it.
    struct CGroup {
        ZAZ::CObjectPtr<COutline> parent;
        std::map<int, CPlaced> siblings;
    };

    std::unordered_map<CGroupKey, CGroup, CGroupHash> m_groups;
    // The index each placed item had when it was last looked up or placed.
    std::unordered_map<const COutlineItem*, int> m_indexHints;
    std::unordered_map<const CFile*, std::vector<CObjectPtr>> m_held;
};

// Reports 0x80300052, an invalid argument, naming argument, to context;
// false.
bool ReportInvalidArgument(ZAZ::IErrorContext* context, const char* argument);
// The outline node level steps below root, each step to the last child: the
// parent that a caller's level names. Null, reporting "level" as an invalid
// argument to context, for a negative level or a missing node.
COutline* OutlineParentAt(COutline* root, int level, ZAZ::IErrorContext* context);

// The page-range copier as the outline copier sees it: it copies the item
// dictionaries, actions and destinations that the outline copier chooses,
// under its own copy rules. The split/merge copier implements it.
class IOutlineItemCopier {
public:
    // A new output item over a fresh copy of the input item dictionary item,
    // with open state open: as an ancestor is copied (without destination,
    // action or structure element) or as the item itself; null when the
    // copy yields nothing.
    virtual ZAZ::CObjectPtr<COutlineItem> NewItemCopy(const CObjectPtr& item, bool ancestor, bool open) = 0;
    // The copy of an item's action that is no GoTo action, with the actions
    // it chains; null when it yields nothing.
    virtual CObjectPtr CopyItemAction(const CObjectPtr& action) = 0;
    // Hands entry key of the input item, a destination or GoTo action, to
    // the output's destination manager, which fills it into copy once its
    // target page is copied.
    virtual void HandItemDestination(const CObjectPtr& item, const CObjectPtr& copy, const char* key) = 0;

protected:
    ~IOutlineItemCopier() = default;
};

// The outline copy of one input of a merge: chooses the input items that a
// copied page range needs, places their copies in the output outline and
// completes them; the item copies themselves come from the page-range
// copier. Made for one call, over documents bound to each other.
class CSplMrgOutlineCopier {
public:
    // From input (its file inputFile) into output (its file outputFile),
    // whose placement keeps where copied items went; with withStructure, a
    // completed item takes its structure element's copy.
    CSplMrgOutlineCopier(IOutlineItemCopier& copier, CDocument* input, CFile* inputFile, CDocument* output,
                         CFile* outputFile, COutlinePlacement& placement, bool withStructure);
    CSplMrgOutlineCopier(const CSplMrgOutlineCopier&) = delete;
    CSplMrgOutlineCopier& operator=(const CSplMrgOutlineCopier&) = delete;

    // Copies below parent the input outline's items that point to a page
    // whose output page is locked (those of the range), the ancestors they
    // need and the URI items beside them; an ancestor or item copied before
    // is found and reused or completed, an item copied again gets a
    // numbered title. Loops are logged and cut.
    void CopyRangeItems(COutline* parent);
    // Copies item, at path's depth, and the ancestors on path it lacks
    // below root. True.
    bool CopyPathItem(COutlinePath& path, const CObjectPtr& item, COutline* root);
    // Copies the outline items of the already copied input pages first to
    // last (a last outside the pages means the last page) below the last
    // item at level of the output outline (0: the root). False, reporting
    // 0x80300052 with the argument named to context, for a bad level
    // or range or a range none of whose pages was copied.
    bool CopyPagesItems(int first, int last, int level, ZAZ::IErrorContext* context);

private:
    bool BelongsToRange(const CObjectPtr& item) const;
    bool IsCopiedURIItem(const COutlinePath& path, const CObjectPtr& item) const;
    // The output object already made for input's input object, if any.
    CObjectPtr OutputCopyOf(const CObjectPtr& input) const;
    COutlineItem* CopiedChild(COutline* parent, const CObjectPtr& input) const;
    void PlaceOutlineItem(const COutlinePath& path, int level, COutline* parent, COutlineItem* item);
    void CompleteOutlineItem(const CObjectPtr& item, COutlineItem* copy);
    void CopyOutlineAgain(const COutlinePath& path, COutline* parent, COutlineItem* earlier,
                          COutlineItem* copy);

    IOutlineItemCopier& m_copier;
    CDocument* m_pInput;
    CFile* m_pInputFile;
    CDocument* m_pOutput;
    CFile* m_pOutputFile;
    COutlinePlacement& m_placement;
    bool m_bWithStructure;
};

}  // namespace PDF
