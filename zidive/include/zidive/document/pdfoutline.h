// The document outline: the root under the catalog's Outlines and its items,
// a tree of dictionaries linked by Parent, First, Last, Next and Prev, each
// with a Count that holds its open state and the number of its visible
// descendants. Children load on first access; Store writes the modified
// nodes of the loaded part of the tree with recomputed counts.
//
// Damage is cut, never followed: a children walk keeps a set of the
// dictionaries it reached, refuses a dictionary that one of the node's
// ancestors or another loaded node of the tree holds, and does not go below
// kMaxOutlineDepth levels; each cut is logged. So every walk of the loaded
// tree ends, and recursion is bounded by that depth.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "cvrndoc/docgraphics.h"
#include "radeze/bseobject.h"
#include "zidive/document/pdfaction.h"
#include "zidive/document/pdfdest.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CColor;
class CDocument;
class COutlineItem;

// Levels of items below the root that are loaded: outlines of real
// documents are a few levels deep, and the recursive walks over the loaded
// tree (store, counts, copies) must not exhaust the stack on a hostile chain.
constexpr int kMaxOutlineDepth = 256;

// The children of a node in order, held by reference, with an index from
// title to item. An item is indexed under the title it had when it entered.
class COutlineItemArray {
public:
    int GetSize() const { return static_cast<int>(m_aItems.size()); }
    COutlineItem* operator[](int index) const { return m_aItems[static_cast<std::size_t>(index)].Get(); }
    // The item indexed under title, or null.
    COutlineItem* operator[](const std::u16string& title) const;

    void Add(COutlineItem* item);
    void Insert(int index, COutlineItem* item);
    void SetAt(int index, COutlineItem* item);
    // Removes the title of the item at index from the index, then the item.
    void Delete(int index);
    void Clear();

private:
    std::vector<ZAZ::CObjectPtr<COutlineItem>> m_aItems;
    std::unordered_map<std::u16string, COutlineItem*> m_mapTitles;
};

// A node of the outline: the root, and the base of every item.
class COutline : public CSemanticObject {
public:
    COutline() = default;
    // Loads dictionary when one is given.
    COutline(PDF::CObject* dictionary, CDocument* document);
    COutline(const COutline&) = delete;
    COutline& operator=(const COutline&) = delete;
    // Ends the registration with the document.
    ~COutline() override;

    using CSemanticObject::Load;
    // Reads Count, First and Last and registers the node in document under
    // the dictionary's number. False only when the dictionary is refused.
    virtual bool Load(PDF::CObject* dictionary, CDocument* document);
    // Writes the node and the loaded subtree below it; an unmodified node
    // with a dictionary is returned as it is, its subtree not visited. Null
    // without dictionary and without document.
    PDF::CObject* Store(CDocument* document) override;
    // Also gives the stored count the sign of the state.
    virtual void SetOpen(bool open);
    // Takes a reference to item, placed at index (clamped to the children).
    // Nothing for an item that is already a child of a node (take it out
    // with DeleteChild first) or that holds this node.
    virtual void InsertChild(int index, COutlineItem* item);
    virtual void AddChild(COutlineItem* item);
    // Takes the child out: it keeps no parent and no next sibling. Nothing
    // for an index that names no child.
    virtual void DeleteChild(int index);
    // Records document when one is given; the dictionary, made as a new
    // numbered object (never in an object stream) when there is none; null
    // without dictionary and without document.
    virtual PDF::CObject* GetObject(CDocument* document);
    using CSemanticObject::GetObject;

    // The children, loaded on first use.
    COutlineItemArray& GetChildren();
    COutlineItem* GetFirst();
    COutlineItem* GetLast();
    // Loaded: whether there is a child; else whether First is present.
    bool HasChildren() const;
    bool IsOpen() const { return m_bOpen; }
    // Signed: positive for an open node, the number of descendants visible.
    int GetOpenCount() const;
    // The child indexed under title (its title when it was loaded or added).
    COutlineItem* FindChild(const CTextString& title);
    // The child whose dictionary is object; children without one get one.
    COutlineItem* FindChild(ZAZ::CObject* object);
    int FindChildIndex(const COutlineItem* item);
    // Stores every modified loaded child, keeps the first and last
    // dictionaries and drops the children; false, children kept, when the
    // first or last child has no dictionary.
    bool UnloadChildren();

    CDocument* GetDocument() const { return m_pDocument; }
    // Forgets the document that closes, without touching it.
    void Detach();
    // The node whose children array holds this one; null for the root and
    // for an item taken out of the tree.
    COutline* GetHolder() const { return m_pHolder; }

protected:
    // Marks each ancestor from the parent on modified, up to and including
    // the first closed one.
    void MarkAncestors();
    virtual COutline* GetParentNode() const { return nullptr; }
    // Stored count with the sign of the open state.
    void SignStoredCount();

private:
    void LoadChildren();
    // Whether dictionary is held by this node, an ancestor or another node
    // placed in a loaded tree of the document.
    bool IsRefused(PDF::CObject* dictionary) const;
    int Depth() const;
    void Register();
    void Unregister();
    void Adopt(COutlineItem* item);
    void Release(COutlineItem* item);
    bool StoreChildren(CObjectPtr& first, CObjectPtr& last);

    CDocument* m_pDocument = nullptr;
    COutlineItemArray m_children;
    COutline* m_pHolder = nullptr;
    bool m_bOpen = true;
    bool m_bLoaded = true;
    int m_nStoredCount = 0;
    CObjectPtr m_pFirst;
    CObjectPtr m_pLast;
    int m_nRegistered = 0;

    friend class COutlineItem;
};

class COutlineItem : public COutline {
public:
    COutlineItem() = default;
    COutlineItem(PDF::CObject* dictionary, CDocument* document);
    ~COutlineItem() override = default;

    // The node load, then Title, Parent, Dest, A, C and F.
    bool Load(PDF::CObject* dictionary, CDocument* document) override;
    // The node store, then Title, Parent, Dest, A, C and F.
    PDF::CObject* Store(CDocument* document) override;
    void SetOpen(bool open) override;
    void InsertChild(int index, COutlineItem* item) override;
    void AddChild(COutlineItem* item) override;
    void DeleteChild(int index) override;

    // Terminated UTF-16.
    const unsigned short* GetTitle() const {
        return reinterpret_cast<const unsigned short*>(m_title.c_str());
    }
    // A PDF text string, decoded.
    void SetTitle(const CString& title);
    COutline* GetParent() const { return m_pParent; }
    void SetParent(COutline* parent);
    COutlineItem* GetNext() const { return m_pNext; }
    // The action's D when it has one, else Dest.
    CObjectPtr GetDestination() const;
    // The same resolved by document into an explicit destination.
    CDestination GetDestination(const CDocument* document) const;
    void SetDestination(const CObjectPtr& destination);
    const CAction& GetAction() const { return m_action; }
    void SetAction(const CAction& action);
    CColor GetTextColor() const;
    void SetTextColor(const CColor& color);
    int GetTextStyle() const { return m_nTextStyle; }
    void SetTextStyle(int style);
    // Marks the ancestors whose Count may change.
    void OpenCountModified() { MarkAncestors(); }

protected:
    COutline* GetParentNode() const override { return m_pParent; }

private:
    void KeepTextColor(const CColor& color);
    CObjectPtr TextColorArray() const;

    std::u16string m_title;
    CObjectPtr m_pDestination;
    CAction m_action;
    DOC::CColor m_textColor;
    int m_nTextStyle = 0;
    COutline* m_pParent = nullptr;
    COutlineItem* m_pNext = nullptr;

    friend class COutline;
    friend class COutlineItemArray;
};

}  // namespace PDF
