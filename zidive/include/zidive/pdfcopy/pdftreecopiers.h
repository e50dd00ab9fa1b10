// Copiers of the document-level structures whose objects link each other in
// several directions: the outline tree, article threads with their rings of
// beads, and the logical structure tree. Each rebuilds or orders those links
// while it copies; everything else they meet is copied as the object copier
// copies it.
//
// None of them recurses along a chain of objects: numbered objects met more
// than kMaxNesting deep wait on a list of pending objects, each with the mode
// and the store flag of the copier when it was met and its output object
// locked until it is filled, and outline items are built from a stack of
// their own. A chain of any length thus keeps the thread's stack flat.
#pragma once

#include <unordered_set>
#include <vector>

#include "zidive/file/pdftraverser.h"

namespace PDF {

// The object copier with a mode that decides how a numbered object's value is
// copied, kept with every object that waits to be filled.
class CModalObjectCopier : public CObjectCopier {
public:
    // Every output object goes into category (kNoObjectStream: none).
    CModalObjectCopier(CFile* input, CFile* output, TObjStmCategory category);

    // The output object for value, made and filled when new.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;

protected:
    // The copy of source's value in the current mode.
    virtual CObjectPtr OnCopyValue(const CObjectPtr& value) { return OnTraverse(value); }
    // Copies value in mode, then returns to the mode before.
    CObjectPtr CopyInMode(int mode, const char* key, const CObjectPtr& value);

    int m_nMode = 0;

private:
    struct CPending {
        CObjectPtr source;
        CObjectPtr target;  // locked until filled
        int nMode;
        bool bStore;
    };

    void Fill(const CPending& pending);

    std::vector<CPending> m_pending;
    int m_nDepth = 0;
};

// Copies the outline: each item with its children, whose "First", "Last",
// "Prev", "Next", "Parent" and "Count" are rebuilt from the sibling chains
// as they are walked. A chain that leads back to an item met before ends at
// the item before it, with one log line.
class CTreeCopier : public CModalObjectCopier {
public:
    // entries copies the items' entries but their links (actions, structure
    // elements, destinations); null: this copier. A queued copier given here
    // keeps the stack flat however deep what they reach.
    CTreeCopier(CFile* input, CFile* output, TObjStmCategory category, CObjectTraverser* entries = nullptr);

    // The output of the outline root (the catalog's "Outlines"), or of any
    // outline item, with all items below it.
    CObjectPtr CopyOutline(const CObjectPtr& root);

private:
    struct CItem;

    // The output of an item; true when a new item was pushed, whose
    // children are walked before it is finished.
    bool Begin(const CObjectPtr& input, std::vector<CItem>& items, CObjectPtr& output);
    // The next child of the item to copy; null when its walk is over.
    CObjectPtr NextChild(CItem& item);
    void Link(CItem& item, const CObjectPtr& childInput, const CObjectPtr& childOutput);
    // Completes the item on top and takes it off; gives its output.
    CObjectPtr Finish(std::vector<CItem>& items, bool store);

    CObjectTraverser* m_pEntries;
};

// Copies article threads and their beads. Mode 0 copies plainly; a bead
// (mode 1) gets no "N" and "V", which CopyBeads links, and its "P" only when
// the page was copied into the output already; a thread (mode 2) copies its
// first bead "F" as a bead.
class CListCopier : public CModalObjectCopier {
public:
    enum TMode : int { ePlain = 0, eBead = 1, eThread = 2 };

    CListCopier(CFile* input, CFile* output, TObjStmCategory category);

    // The output of the bead with the whole ring it belongs to, linked;
    // the existing output when the ring was copied before. A ring whose "N"
    // leads back to a bead other than the first is closed at the last new
    // bead, with one log line.
    CObjectPtr CopyBeads(const CObjectPtr& bead);
    // The output of the thread with its beads.
    CObjectPtr CopyThread(const CObjectPtr& thread);

protected:
    CObjectPtr OnCopyValue(const CObjectPtr& value) override;

private:
    // The output object of the page a bead's "P" names, if it has one.
    CObjectPtr OutputPage(const CObjectPtr& page);
    // The next input bead of the ring walk; null where the ring closes
    // (repeated: the bead met again, when that is what closes it).
    CObjectPtr NextBead(const CObjectPtr& current, const CObjectPtr& first,
                        std::unordered_set<const CObject*>& met, CObjectPtr& repeated);
};

// Copies the structure tree depth first along "K": in the root (mode 2) and
// in elements reached through "K" (mode 1) the "K" entry is copied before
// the others, so that elements are numbered in tree order and "P" finds its
// element already made.
class CStructTreeCopier : public CModalObjectCopier {
public:
    enum TMode : int { ePlain = 0, eKids = 1, eRoot = 2 };
    // The object-stream category of structure objects.
    static constexpr TObjStmCategory kCategory = 7;

    CStructTreeCopier(CFile* input, CFile* output);

    // The output of the structure tree root.
    CObjectPtr OnStructTreeRoot(const CObjectPtr& root);
    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override;
};

}  // namespace PDF
