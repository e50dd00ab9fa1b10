// The entries of a number tree read once, in key order, for a tree looked up
// many times: a lookup of CNumberTree walks from the root again, and a page
// copy asks the structure parent tree once per link.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "zidive/object/pdfobject.h"

namespace PDF {

// A lookup answers the entry with the greatest key at or below the key
// asked, also for a key that falls between two leaves, which the walk's
// pruning by Limits misses.
class CNumberTreeIndex {
public:
    // Reads the tree below root. False, and no entries, for a tree the index
    // cannot stand for: one whose keys do not rise in walk order, with a key
    // outside the Limits of a node above it, or with a numbered node reached
    // twice; CNumberTree serves those.
    bool Build(const CObjectPtr& root);
    // The value of the entry with the greatest key at or below key, as
    // stored, with foundKey that entry's key; empty when there is no such
    // entry or it has no value (foundKey then left alone).
    CObjectPtr Lookup(int key, int& foundKey) const;
    void Clear() { m_entries.clear(); }

private:
    bool Add(const CObjectPtr& node, std::vector<CObjectPtr>& limited, int depth);
    bool AddLeaf(const CObjectPtr& nums, const std::vector<CObjectPtr>& limited);

    std::vector<std::pair<int, CObjectPtr>> m_entries;
    std::unordered_set<const CObject*> m_entered;
};

// A number tree whose index is read at its first lookup and read again once
// another root is asked about; the walk of CNumberTree serves a tree the
// index cannot stand for. Its owner uses it from one thread.
class CIndexedNumberTree {
public:
    CObjectPtr Lookup(const CObjectPtr& root, int key, int& foundKey);
    void Clear();

private:
    CObjectPtr m_root;
    bool m_bIndexed = false;
    CNumberTreeIndex m_index;
};

}  // namespace PDF
