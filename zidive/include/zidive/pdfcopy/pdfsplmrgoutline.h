// The outline of a merge. Page ranges of any number of inputs build one
// output outline: the items that point into a range come with the ancestors
// they need, and a later range finds those ancestors and the siblings placed
// before it. The output document keeps, for every output parent, where the
// copies of each input parent's children went, so that placing an item
// costs no walk over its input siblings or its output siblings.
#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

#include "zidive/document/pdfoutline.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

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

}  // namespace PDF
