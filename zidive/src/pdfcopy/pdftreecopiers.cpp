#include "zidive/pdfcopy/pdftreecopiers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

void LogLoop(const CObjectPtr& item) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop detected in tree for obj {:d}", item->GetObjNumber());
}

void LogRingLoop(const CObjectPtr& bead) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop detected in bead ring for obj {:d}", bead->GetObjNumber());
}

}  // namespace

// -------------------------------------------------------------- modal copier

CModalObjectCopier::CModalObjectCopier(CFile* input, CFile* output, TObjStmCategory category)
    : CObjectCopier(input, output, category) {}

CObjectPtr CModalObjectCopier::OnIndirectObject(const CObjectPtr& value) {
    if (m_pOutput == nullptr || value == nullptr) return CObjectPtr();
    bool created = false;
    CObjectPtr output =
        m_pOutput->CreateOutputObject(value->GetFile(), value->GetObjNumber(), created, m_category);
    if (output == nullptr || !created || output->IsLocked()) return output;
    // Locked from here on, so that every further path to it takes it as it
    // is, also while it waits.
    output->Lock();
    CPending pending{value, output, m_nMode, m_bStore};
    if (m_nDepth >= kMaxNesting) {
        m_pending.push_back(std::move(pending));
        return output;
    }
    Fill(pending);
    if (m_nDepth != 0) return output;
    while (!m_pending.empty()) {
        const CPending next = std::move(m_pending.back());
        m_pending.pop_back();
        Fill(next);
    }
    return output;
}

void CModalObjectCopier::Fill(const CPending& pending) {
    ++m_nDepth;
    const int mode = std::exchange(m_nMode, pending.nMode);
    const bool store = std::exchange(m_bStore, pending.bStore);
    pending.target->SetValueObject(OnCopyValue(pending.source->GetValueObject()));
    pending.target->SetStreamObject(OnTraverse(pending.source->GetStreamObject()));
    pending.target->Unlock();
    if (m_bStore) pending.target->Store(true);
    pending.source->Unload();
    m_bStore = store;
    m_nMode = mode;
    --m_nDepth;
}

CObjectPtr CModalObjectCopier::CopyInMode(int mode, const char* key, const CObjectPtr& value) {
    const int before = std::exchange(m_nMode, mode);
    CObjectPtr copy = OnDictionaryElement(key, value);
    m_nMode = before;
    return copy;
}

// ------------------------------------------------------------------ outline

// An item whose children are being walked: the new dictionary, and the last
// child linked so far.
struct CTreeCopier::CItem {
    CObjectPtr input;
    CObjectPtr output;  // locked until finished
    CObjectPtr dictionary;
    bool bClosed = false;  // the input's Count is negative
    bool bWalking = false;
    CObjectPtr child;
    CObjectPtr childOutput;
    // Summed wider than the entry it becomes: every open child adds its own
    // Count.
    long long nCount = 0;
    // Input children, locked while the walk lasts so that a chain that
    // returns to one of them is seen.
    std::vector<CObjectPtr> visited;
};

CTreeCopier::CTreeCopier(CFile* input, CFile* output, TObjStmCategory category, CObjectTraverser* entries)
    : CModalObjectCopier(input, output, category), m_pEntries(entries != nullptr ? entries : this) {}

CObjectPtr CTreeCopier::CopyOutline(const CObjectPtr& root) {
    std::vector<CItem> items;
    CObjectPtr output;
    if (!Begin(root, items, output)) return output;
    // Items are written by the walk once their links are set, not when
    // their own copy ends.
    const bool store = std::exchange(m_bStore, false);
    CObjectPtr done;
    CObjectPtr childInput;
    bool delivered = false;
    while (!items.empty()) {
        if (delivered) {
            delivered = false;
            Link(items.back(), childInput, done);
            continue;
        }
        childInput = NextChild(items.back());
        if (childInput == nullptr) {
            // The finished item is the child its parent links next.
            childInput = items.back().input;
            done = Finish(items, store);
            delivered = !items.empty();
            continue;
        }
        // A new item is finished, with its own children, before it is linked.
        delivered = !Begin(childInput, items, done);
    }
    m_bStore = store;
    return done;
}

bool CTreeCopier::Begin(const CObjectPtr& input, std::vector<CItem>& items, CObjectPtr& output) {
    if (input == nullptr || !input->IsReference() || m_pOutput == nullptr) {
        output = m_pEntries->OnTraverse(input);
        return false;
    }
    bool created = false;
    output = m_pOutput->CreateOutputObject(input->GetFile(), input->GetObjNumber(), created, m_category);
    if (output == nullptr || !created || output->IsLocked()) return false;
    output->Lock();
    const CObjectPtr value = input->GetValueObject();
    if (!IsDictionary(value)) {
        output->SetValueObject(m_pEntries->OnTraverse(value));
        output->SetStreamObject(m_pEntries->OnTraverse(input->GetStreamObject()));
        output->Unlock();
        if (m_bStore) output->Store(true);
        return false;
    }
    CItem& item = items.emplace_back();
    item.input = input;
    item.output = output;
    item.dictionary = new CDictionaryObject();
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        // Links are rebuilt from the walk.
        if (KeyIs(key, "Prev") || KeyIs(key, "Next") || KeyIs(key, "Last") || KeyIs(key, "Parent") ||
            KeyIs(key, "Count") || KeyIs(key, "First"))
            continue;
        if (const CObjectPtr copy = m_pEntries->OnDictionaryElement(key, value->GetValue(position));
            copy != nullptr)
            item.dictionary->AddEntry(key, copy);
    }
    const CObjectPtr count = value->GetEntry("Count");
    item.bClosed = count != nullptr && count->Tell() < 0;
    return true;
}

CObjectPtr CTreeCopier::NextChild(CItem& item) {
    const CObjectPtr next = item.bWalking ? Entry(item.child, "Next") : Entry(item.input, "First");
    if (next == nullptr || !next->IsReference()) return next;
    // An item locked in the input is on this walk or one further up; one
    // with an output was copied before, elsewhere in the tree. Linking it
    // again would tie the tree into a loop, or walk a chain twice.
    if (next->IsLocked() || m_pOutput->GetOutputObject(next->GetFile(), next->GetObjNumber()) != nullptr) {
        LogLoop(next);
        return CObjectPtr();
    }
    return next;
}

void CTreeCopier::Link(CItem& item, const CObjectPtr& childInput, const CObjectPtr& childOutput) {
    if (!item.bWalking) {
        item.dictionary->AddEntry("First", childOutput);
        item.bWalking = true;
    } else {
        item.childOutput->AddEntry("Next", childOutput);
        childOutput->AddEntry("Prev", item.childOutput);
        // The new child is not written before its own Next is set.
        childOutput->Lock();
        item.childOutput->Store(true);
        childOutput->Unlock();
    }
    const long long count = Entry(childOutput, "Count") != nullptr ? Entry(childOutput, "Count")->Tell() : 0;
    item.nCount += 1 + std::max(count, 0LL);
    if (childInput != nullptr && childInput->IsReference()) {
        childInput->Lock();
        item.visited.push_back(childInput);
    }
    childOutput->AddEntry("Parent", item.output);
    item.child = childInput;
    item.childOutput = childOutput;
}

CObjectPtr CTreeCopier::Finish(std::vector<CItem>& items, bool store) {
    CItem item = std::move(items.back());
    items.pop_back();
    if (item.bWalking) {
        item.dictionary->AddEntry("Last", item.childOutput);
        const long long count = std::min(item.nCount, static_cast<long long>(INT_MAX));
        item.dictionary->AddEntry("Count", CIntegerObject::Shared(item.bClosed ? -count : count));
        item.childOutput->Store(true);
        for (const CObjectPtr& visited : item.visited) {
            visited->Unlock();
            visited->Unload();
        }
    }
    item.output->SetValueObject(item.dictionary);
    item.output->SetStreamObject(m_pEntries->OnTraverse(item.input->GetStreamObject()));
    item.output->Unlock();
    // The root of the copy is written as the copier's flag says; the items
    // below it by the walk that links them.
    if (items.empty() && store) item.output->Store(true);
    // The input item stays loaded: the walk above reads its Next. It is
    // unloaded with the other children of that walk.
    return item.output;
}

// ------------------------------------------------------------------ threads

CListCopier::CListCopier(CFile* input, CFile* output, TObjStmCategory category)
    : CModalObjectCopier(input, output, category) {}

CObjectPtr CListCopier::OutputPage(const CObjectPtr& page) {
    if (page == nullptr || !page->IsReference() || page->GetObjNumber() < 1 || m_pOutput == nullptr)
        return CObjectPtr();
    return m_pOutput->GetOutputObject(page->GetFile(), page->GetObjNumber());
}

CObjectPtr CListCopier::OnCopyValue(const CObjectPtr& value) {
    if (!IsDictionary(value)) return CopyInMode(ePlain, nullptr, value);
    CObjectPtr copy = new CDictionaryObject();
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        const CObjectPtr entry = value->GetValue(position);
        CObjectPtr copied;
        if (m_nMode == eBead && (KeyIs(key, "V") || KeyIs(key, "N")))
            continue;
        else if (m_nMode == eBead && KeyIs(key, "P"))
            // A bead on a page outside the copied range gets no page.
            copied = OutputPage(entry);
        else if (m_nMode == eBead && KeyIs(key, "T"))
            copied = CopyInMode(eThread, key, entry);
        else if (m_nMode == eThread && KeyIs(key, "F"))
            copied = CopyInMode(eBead, key, entry);
        else
            copied = CopyInMode(ePlain, key, entry);
        if (copied != nullptr) copy->AddEntry(key, copied);
    }
    return copy;
}

CObjectPtr CListCopier::NextBead(const CObjectPtr& current, const CObjectPtr& first,
                                 std::unordered_set<const CObject*>& met, CObjectPtr& repeated) {
    const CObjectPtr next = Entry(current, "N");
    if (next == nullptr || !next->IsReference() || next.Get() == first.Get()) return CObjectPtr();
    // A bead met before in this walk, or one whose ring an earlier walk
    // wrote, closes the ring: following it would relink beads already
    // linked, forever in a ring that does not return to the first bead.
    const CObjectPtr copied = m_pOutput->GetOutputObject(next->GetFile(), next->GetObjNumber());
    if (!met.insert(next.Get()).second || (copied != nullptr && !copied->IsDirty())) {
        repeated = next;
        return CObjectPtr();
    }
    return next;
}

CObjectPtr CListCopier::CopyBeads(const CObjectPtr& bead) {
    const bool store = std::exchange(m_bStore, false);
    const int mode = std::exchange(m_nMode, eBead);
    const CObjectPtr first = OnTraverse(bead);
    if (first == nullptr || !first->IsDirty() || !bead->IsReference()) {
        m_bStore = store;
        m_nMode = mode;
        return first;
    }
    first->Lock();
    // Input beads are held by their file's table while the walk lasts.
    std::unordered_set<const CObject*> met{bead.Get()};
    CObjectPtr repeated;
    CObjectPtr last = first;
    for (CObjectPtr next = NextBead(bead, bead, met, repeated); next != nullptr;
         next = NextBead(next, bead, met, repeated)) {
        const CObjectPtr copy = OnTraverse(next);
        if (copy == nullptr) break;
        last->AddEntry("N", copy);
        copy->AddEntry("V", last);
        copy->Lock();
        last->Store(true);
        copy->Unlock();
        last = copy;
    }
    if (repeated != nullptr) LogRingLoop(repeated);
    first->AddEntry("V", last);
    last->AddEntry("N", first);
    first->Unlock();
    first->Store(true);
    m_bStore = store;
    m_nMode = mode;
    return first;
}

CObjectPtr CListCopier::CopyThread(const CObjectPtr& thread) {
    if (const CObjectPtr bead = Entry(thread, "F"); bead != nullptr) CopyBeads(bead);
    const int mode = std::exchange(m_nMode, eThread);
    CObjectPtr copy = OnTraverse(thread);
    m_nMode = mode;
    return copy;
}

// --------------------------------------------------------------- structure

CStructTreeCopier::CStructTreeCopier(CFile* input, CFile* output)
    : CModalObjectCopier(input, output, kCategory) {}

CObjectPtr CStructTreeCopier::OnStructTreeRoot(const CObjectPtr& root) {
    const int mode = std::exchange(m_nMode, eRoot);
    CObjectPtr copy = OnTraverse(root);
    m_nMode = mode;
    return copy;
}

CObjectPtr CStructTreeCopier::OnDictionaryObject(const CObjectPtr& value) {
    CObjectPtr copy = new CDictionaryObject();
    const bool kidsFirst = m_nMode == eKids || m_nMode == eRoot;
    if (const CObjectPtr kids = value->GetEntry("K"); kidsFirst && kids != nullptr)
        copy->AddEntry("K", CopyInMode(eKids, "K", kids));
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        if (kidsFirst && KeyIs(key, "K")) continue;
        copy->AddEntry(key, CopyInMode(ePlain, key, value->GetValue(position)));
    }
    return copy;
}

}  // namespace PDF
