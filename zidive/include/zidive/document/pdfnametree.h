// Name trees and number trees: maps from byte-string or integer keys to
// values, kept in a file as a tree of dictionaries. Leaves list their pairs in
// Names (string keys) or Nums (integer keys), inner nodes their children in
// Kids; every node but the root may carry Limits, its smallest and largest key.
//
// The readers take trees as files hold them: every missing or malformed part
// answers "not found" and nothing is reported. A walk enters each numbered
// node once and goes a bounded number of levels deep, so Kids that lead back
// to an ancestor, or share subtrees, cannot make it endless or exponential.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "radeze/bsecoll.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CDocument;

// How many levels below its start a walk of a tree descends. A tree of
// fan-out 2 this deep could index 2^32 entries and written trees are a few
// levels deep, so deeper Kids come from a damaged or hostile file; the bound
// also keeps a recursive walk to a small stack.
inline constexpr int kMaxNameTreeDepth = 32;

// Searches an existing name tree.
class CNameTree {
public:
    explicit CNameTree(const CObjectPtr& root) : m_root(root) {}

    CObjectPtr Lookup(const CString& key) const { return Lookup(key, m_root); }
    // The value under key below node, as stored (a reference gives the
    // numbered object); empty when there is none. Subtrees whose Limits
    // exclude key are skipped; leaves are scanned in full, in any order.
    CObjectPtr Lookup(const CString& key, const CObjectPtr& node) const;

private:
    CObjectPtr m_root;
};

// Every entry of a name tree read once into a map, for a tree that many
// lookups go through (the named destinations of a manual's links). It gives
// the answers CNameTree::Lookup gives: the first pair with the key in walk
// order whose value is there.
class CNameTreeIndex {
public:
    // Reads the tree below root. False, and no entries, for a tree a map
    // cannot stand for: one with a key outside the Limits of a node above
    // it (a lookup would pass that leaf by) or a numbered node reached
    // twice (a lookup would enter it only once); CNameTree serves those.
    bool Build(const CObjectPtr& root);
    // The value under key, as stored; empty when there is none.
    CObjectPtr Lookup(const CString& key) const;
    void Clear() { m_entries.clear(); }

private:
    bool Add(const CObjectPtr& node, std::vector<CObjectPtr>& limited, int depth);
    bool AddLeaf(const CObjectPtr& names, const std::vector<CObjectPtr>& limited);

    std::unordered_map<std::string, CObjectPtr> m_entries;
    std::unordered_set<const CObject*> m_entered;
};

// Searches an existing number tree.
class CNumberTree {
public:
    explicit CNumberTree(const CObjectPtr& root) : m_root(root) {}

    CObjectPtr Lookup(int key, int& foundKey) const { return Lookup(key, m_root, foundKey); }
    // The value of the entry whose range holds key: an entry covers the keys
    // from its own up to the next entry's key in its leaf, the last one of a
    // leaf every larger key. foundKey receives the entry's own key, so that
    // callers wanting an exact match compare it with key; it is left alone
    // when nothing is found.
    CObjectPtr Lookup(int key, const CObjectPtr& node, int& foundKey) const;

private:
    CObjectPtr m_root;
};

// The entries of a name tree collected in memory, filled from an existing tree
// or entry by entry, and written anew as a balanced tree of numbered objects.
// The map holds one reference to each value. (Inside the class, CObject
// alone names the base of reference-counted objects, hence PDF::CObject.)
class COutputNameTree : public CSemanticObject, private ZAZ::CBasicMap {
public:
    // A key with its value, in the form CompareEntries orders.
    struct TEntry {
        const unsigned char* key;
        std::size_t length;
        PDF::CObject* value;
    };

    COutputNameTree() = default;
    COutputNameTree(const COutputNameTree&) = delete;
    COutputNameTree& operator=(const COutputNameTree&) = delete;
    ~COutputNameTree() override;

    // The value stored under exactly these key bytes, or null; no reference
    // is added.
    PDF::CObject* operator[](const CString& key) const;
    int GetCount() const { return ZAZ::CBasicMap::GetCount(); }

    // Stores value under key, releasing the value it replaces.
    bool AddEntry(const CString& key, PDF::CObject* value);
    // Stores value under key, or when key is taken under the first free one
    // of key + " (0)", key + " (1)", ... up to " (32768)"; key is changed to
    // the one used. False when all of them are taken.
    bool AddEntry2(CTextString& key, PDF::CObject* value);
    bool RemoveEntry(const CString& key);
    // Releases every value and forgets the document.
    void Clear();

    // Keeps root and adds every pair of the tree below it, a later pair
    // replacing an earlier one of the same key; Limits are not checked. The
    // tree only loaded counts as unmodified.
    bool Load(PDF::CObject* root) override;
    // Writes every entry, in key order, as new numbered objects of the
    // document's file (the document given here or to an earlier call) and
    // returns the root node, which the file's table keeps alive. Null without
    // entries, and without a document that has a file (the tree then stays
    // modified).
    PDF::CObject* Store(CDocument* document) override;

    // The order of two TEntry: bytes compared over the shorter length, then
    // the shorter key first.
    static int CompareEntries(const void* first, const void* second);

private:
    int IndexOf(const CString& key) const { return GetIndex(key.GetData(), key.GetLength()); }

    CDocument* m_pDocument = nullptr;
    // The first suffix AddEntry2 tries next, by the key it was asked for.
    std::unordered_map<std::string, int> m_mapNextSuffix;
};

}  // namespace PDF
