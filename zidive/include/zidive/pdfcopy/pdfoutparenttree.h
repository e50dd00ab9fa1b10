// The /ParentTree number tree of an output document, built while its
// entries arrive one by one. Each node is an indirect object of the output
// file that is written out as soon as it is full, so that only one open
// node per level stays in memory whatever the number of entries.
#pragma once

#include <array>

#include "zidive/document/pdfdocument.h"

namespace PDF {

class COutParentTree {
public:
    // Pairs per leaf and kids per inner node.
    static constexpr int kLeafPairs = 64;
    static constexpr int kNodeKids = 128;
    // A leaf and 19 levels of inner nodes: far more keys than an int holds.
    static constexpr int kLevels = 20;

    // An empty tree whose nodes are made in document's file (not owned) in
    // object-stream category.
    COutParentTree(CDocument* document, TObjStmCategory category);
    virtual ~COutParentTree();
    COutParentTree(const COutParentTree&) = delete;
    COutParentTree& operator=(const COutParentTree&) = delete;

    // Appends value under the next key and returns that key.
    int Add(CObject* value);
    // Makes root the open leaf and continues after its /Limits. The node is
    // taken for a leaf: the outputs hand over an empty /ParentTree, so a
    // node with /Kids or keyed entries without /Limits is not rebuilt.
    void SetExistingParentTreeRoot(CObject* root);
    int GetParentTreeNextKey() const { return m_nNextKey; }
    // Closes the open nodes, writing all but the root, and returns the root
    // without /Limits; null for a tree that never had a leaf.
    CObjectPtr Finalize();
    // Drops the open nodes unwritten; the next key is 0 again.
    void Clear();

private:
    CObjectPtr NewNode(const char* key);
    // Appends the open node of level - 1 to level's node and writes it.
    void AdoptChild(int level);
    void CloseFullLeaf();

    CDocument* m_pDocument;
    TObjStmCategory m_category;
    int m_nNextKey = 0;
    std::array<CObjectPtr, kLevels> m_open;
    // The first key under each open node, for its /Limits: the kids it
    // holds are written out and not read again.
    std::array<int, kLevels> m_first{};
};

}  // namespace PDF
