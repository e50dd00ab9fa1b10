/*
 * Builds a PDF number tree from the bottom up, handing out consecutive integer keys and keeping at
 * most one open node per level. Values go into the open leaf; once it is full, the level above
 * takes it as a kid and stores it, and a level that fills is passed up the same way. Finalize
 * links the nodes still open and returns the root, so it belongs after the last Add.
 */
#include "zidive/pdfcopy/pdfoutparenttree.h"

#include <string_view>

#include "object/pdfvalueaccess.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

CObjectPtr Integer(int value) {
    return CObjectPtr(new CIntegerObject(value));
}

CObjectPtr Limits(int first, const CObjectPtr& last) {
    CObjectPtr limits(new CArrayObject());
    limits->Add(Integer(first));
    limits->Add(last);
    return limits;
}

}  // namespace

COutParentTree::COutParentTree(CDocument* document, TObjStmCategory category)
    : m_pDocument(document), m_category(category) {}

COutParentTree::~COutParentTree() {
    Clear();
}

// The first keys in m_first need no reset: each is set again when its level gets a new leaf or a
// first kid.
void COutParentTree::Clear() {
    for (int level = kLevels - 1; level >= 0; --level) m_open[level] = nullptr;
    m_nNextKey = 0;
}

// A new node with an empty array under key. A leaf's /Limits starts with the
// next key and an empty last key.
CObjectPtr COutParentTree::NewNode(const char* key) {
    CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    CObjectPtr node = file != nullptr ? file->CreateObject(0, 0, m_category) : CObjectPtr();
    if (node == nullptr) return node;
    node->SetValueObject(CObjectPtr(new CDictionaryObject()));
    node->AddEntry(key, CObjectPtr(new CArrayObject()));
    if (std::string_view(key) == "Nums") {
        node->AddEntry("Limits", Limits(m_nNextKey, CObjectPtr()));
        m_first[0] = m_nNextKey;
    }
    return node;
}

void COutParentTree::AdoptChild(int level) {
    CObjectPtr& child = m_open[level - 1];
    if (child == nullptr) return;
    const CObjectPtr kids = m_open[level]->GetEntry("Kids");
    // Must run before the kid is added, since only an empty /Kids shows that this child holds the
    // node's lowest key.
    if (kids->GetSize() == 0) m_first[level] = m_first[level - 1];
    kids->Add(child);
    child->Store(true);
    // This is a reference into m_open, so the slot below becomes free for a fresh node.
    child = nullptr;
}

// Moves the full leaf up, writing every node that fills on the way, then
// opens fresh nodes down to a new leaf.
void COutParentTree::CloseFullLeaf() {
    m_open[0]->GetEntry("Limits")->SetAt(1, Integer(m_nNextKey - 1));
    int level = 1;
    for (; level < kLevels; ++level) {
        if (m_open[level] == nullptr && (m_open[level] = NewNode("Kids")) == nullptr) return;
        AdoptChild(level);
        const CObjectPtr kids = m_open[level]->GetEntry("Kids");
        if (kids->GetSize() < kNodeKids) break;
        m_open[level]->AddEntry("Limits", Limits(m_first[level], Integer(m_nNextKey - 1)));
        // Written when the next level adopts it.
    }
    // With level 1 full and level 2 not, the loop above stops at 2 and only level 1 is reopened
    // here.
    for (--level; level >= 1; --level)
        if ((m_open[level] = NewNode("Kids")) == nullptr) return;
    m_open[0] = NewNode("Nums");
}

int COutParentTree::Add(CObject* value) {
    if (m_open[0] == nullptr) m_open[0] = NewNode("Nums");
    // Each pair takes two array slots. A full leaf is closed only when another value arrives, so
    // exactly kLeafPairs values still give a single leaf.
    if (m_open[0] != nullptr && m_open[0]->GetEntry("Nums")->GetSize() >= 2 * kLeafPairs) CloseFullLeaf();
    if (m_open[0] != nullptr) {
        const CObjectPtr nums = m_open[0]->GetEntry("Nums");
        nums->Add(Integer(m_nNextKey));
        nums->Add(CObjectPtr(value));
    }
    // The key is used up even when no node could be created.
    return m_nNextKey++;
}

void COutParentTree::SetExistingParentTreeRoot(CObject* root) {
    if (root == nullptr) {
        m_open[0] = nullptr;
        return;
    }
    const CObjectPtr node(root);
    if (node->GetEntry("Nums") == nullptr) node->AddEntry("Nums", CObjectPtr(new CArrayObject()));
    if (const CObjectPtr limits = node->GetEntry("Limits"); limits != nullptr) {
        const CObjectPtr last = limits->GetSize() > 1 ? limits->GetAt(1) : CObjectPtr();
        // Existing limits of 0 and 41 make 42 the next key.
        m_nNextKey = IsInteger(last) ? IntegerOf(last) + 1 : 1;
        const CObjectPtr first = limits->GetAt(0);
        m_first[0] = IsInteger(first) ? IntegerOf(first) : m_nNextKey;
    } else {
        node->AddEntry("Limits", Limits(m_nNextKey, CObjectPtr()));
        m_first[0] = m_nNextKey;
    }
    m_open[0] = node;
}

CObjectPtr COutParentTree::Finalize() {
    if (m_open[0] == nullptr) return CObjectPtr();
    int level = 0;
    for (; level < kLevels && m_open[level] != nullptr; ++level) {
        const CObjectPtr& node = m_open[level];
        if (level > 0) AdoptChild(level);
        // The topmost open node is the root, which in a number tree carries no /Limits.
        const bool root = level + 1 >= kLevels || m_open[level + 1] == nullptr;
        if (root) {
            node->DeleteEntry("Limits");
        } else {
            // Set before the next pass, where AdoptChild stores this node.
            node->AddEntry("Limits", Limits(m_first[level], Integer(m_nNextKey - 1)));
        }
        if (root) node->Store(true);
    }
    return m_open[level - 1];
}

}  // namespace PDF
