#include "document/pdfbtree.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kBadKids = 0x80410403;

bool Same(const CObjectPtr& a, const CObjectPtr& b) {
    return a.Get() == b.Get();
}

int SizeOf(const CObjectPtr& array) {
    return array != nullptr ? array->GetSize() : 0;
}

int CountOf(const CObjectPtr& node) {
    const CObjectPtr count = Entry(node, "Count");
    return count != nullptr && count->IsInteger() ? std::max(count->GetIntegerValue(), 0) : 0;
}

void SetCount(const CObjectPtr& node, int count) {
    node->AddEntry("Count", new CIntegerObject(std::max(count, 0)));
}

// A node's count moved by delta, kept within 0 and INT_MAX whatever the file
// claimed.
void AddToCount(const CObjectPtr& node, int delta) {
    const long long count = static_cast<long long>(CountOf(node)) + delta;
    SetCount(node, static_cast<int>(std::min<long long>(count, INT_MAX)));
}

int IndexOf(const CObjectPtr& array, const CObjectPtr& element) {
    const int size = SizeOf(array);
    for (int index = 0; index < size; ++index)
        if (Same(array->GetAt(index), element)) return index;
    return -1;
}

bool IsIntermediate(const CObjectPtr& node) {
    return Entry(node, "Kids") != nullptr;
}

}  // namespace

// One node being walked: its kids, the next kid to enter, and what the walk
// knows of the subtree so far.
struct CBTree::CFrame {
    CObjectPtr node;
    CObjectPtr kids;
    int next = 0;
    long long after = 0;  // position of the first page behind the subtree
    CObjectPtr rebuilt;   // repair: the kids that hold pages
    int count = 0;        // repair: pages found
};

struct CBTree::CWalk {
    std::vector<CFrame> path;
    long long first = 1;  // position of the next page met
    std::unordered_set<CObject*> visited;
};

CBTree::CBTree(CFile* file, CDocument* document, void* pageTag, const CCompliance* compliance)
    : m_pFile(file),
      m_pDocument(document),
      m_pPageTag(pageTag),
      m_pNodeTag(pageTag != nullptr ? reinterpret_cast<void*>(~reinterpret_cast<std::uintptr_t>(pageTag))
                                    : nullptr),
      m_pCompliance(compliance) {
    GetPageCount();
}

CObjectPtr CBTree::GetCatalog() const {
    return m_pFile != nullptr ? m_pFile->GetRoot() : CObjectPtr();
}

CObjectPtr CBTree::GetRoot() const {
    return Entry(GetCatalog(), "Pages");
}

TObjStmCategory CBTree::Category(int kind) const {
    return m_pDocument != nullptr ? m_pDocument->GetObjStmCategory(kind)
                                  : CDocument::DefaultObjStmCategory(kind);
}

CObjectPtr CBTree::ObjectAt(int number) const {
    const CXRefTable::CEntry& entry = m_pFile->GetXRefTable().GetEntry(number);
    return m_pFile->GetObject(number, entry.kind == CXRefTable::eInUse ? entry.nSecond : 0);
}

// ------------------------------------------------------------------ reading

int CBTree::GetPageCount() {
    if (m_nPageCount != -1) return m_nPageCount;
    m_nPageCount = 0;
    const CObjectPtr root = GetRoot();
    if (root == nullptr) return 0;
    const CObjectPtr count = root->GetEntry("Count");
    if (count != nullptr && count->IsInteger() && count->GetIntegerValue() >= 0) {
        // Pages are numbered objects but those written into Kids: a count
        // above the file's objects is taken from what the tree holds.
        m_nPageCount = count->GetIntegerValue();
        // A count above the pages the kids hold names pages that cannot be
        // had: without its last page the tree is counted from what it reaches.
        if (m_nPageCount <= m_pFile->GetXRefTable().GetSize() &&
            (m_nPageCount == 0 || GetPage(m_nPageCount) != nullptr))
            return m_nPageCount;
    }
    const int found = Repair(root);
    SetCount(root, found);
    m_nPageCount = found;
    return found;
}

CObjectPtr CBTree::GetPage(int position) {
    if (position < 1 || position > GetPageCount()) return CObjectPtr();
    const int known = position < static_cast<int>(m_aPageObjNumbers.size()) ? m_aPageObjNumbers[position] : 0;
    if (known > 0) return ObjectAt(known);
    if (known < 0) return m_aDirectPages[-known - 1];
    m_nSearchPage = position;
    m_pSearchObject = nullptr;
    Search();
    return m_pSearchObject;
}

int CBTree::GetPage(const CObjectPtr& page) {
    if (page == nullptr) return 0;
    const int number = page->GetObjNumber();
    // Pages written inside their node all carry number 0: only a walk tells
    // them apart.
    const auto entry = std::lower_bound(m_aPageObjMap.begin(), m_aPageObjMap.end(), number,
                                        [](const TEntry& e, int n) { return e.number < n; });
    if (number > 0 && entry != m_aPageObjMap.end() && entry->number == number) return entry->position;
    m_nSearchPage = 0;
    m_pSearchObject = page;
    Search();
    return m_nSearchPage;
}

bool CBTree::CreatePageArray() {
    for (int position = GetPageCount(); position >= 1; --position)
        if (position >= static_cast<int>(m_aPageObjNumbers.size()) || m_aPageObjNumbers[position] == 0)
            GetPage(position);
    return true;
}

bool CBTree::CreatePageObjMap() {
    const int count = GetPageCount();
    if (static_cast<int>(m_aPageObjMap.size()) == count) return true;
    m_aPageObjMap.clear();
    m_aPageObjMap.reserve(count);
    for (int position = count; position >= 1; --position) {
        int number = position < static_cast<int>(m_aPageObjNumbers.size()) ? m_aPageObjNumbers[position] : 0;
        if (number <= 0) {
            const CObjectPtr page = GetPage(position);
            number = page != nullptr ? page->GetObjNumber() : 0;
        }
        m_aPageObjMap.push_back({number, position});
    }
    std::sort(m_aPageObjMap.begin(), m_aPageObjMap.end(),
              [](const TEntry& a, const TEntry& b) { return a.number < b.number; });
    return true;
}

void CBTree::Record(const CObjectPtr& page, long long position) {
    // Only positions the count admits: the table then stays within the file's
    // object count, whatever the tree claims.
    if (position < 1 || position > std::max(m_nPageCount, 0)) return;
    if (position >= static_cast<long long>(m_aPageObjNumbers.size()))
        m_aPageObjNumbers.resize(position + 1, 0);
    int& slot = m_aPageObjNumbers[position];
    const int number = page->GetObjNumber();
    if (number > 0) {
        slot = number;
    } else if (slot >= 0 || !Same(m_aDirectPages[-slot - 1], page)) {
        // A page without a number of its own is held: without it every
        // fetch of such a page would walk the tree from the root.
        m_aDirectPages.push_back(page);
        slot = -static_cast<int>(m_aDirectPages.size());
    }
}

void CBTree::TagPage(const CObjectPtr& page) {
    if (m_pPageTag != nullptr && page->GetUserData() != m_pPageTag) page->SetUserData(m_pPageTag);
}

void CBTree::TagNode(const CObjectPtr& node) {
    if (m_pNodeTag != nullptr) node->SetUserData(m_pNodeTag);
}

void CBTree::ReportBadNode(const CObjectPtr& node) {
    if (m_pFile != nullptr)
        ZAZ::IErrorContext::ReportError(m_pFile, new CError(kBadKids, node->GetObjNumber()));
}

// Walks in order, entering each intermediate node once; a node met again
// (listed twice, or a cycle) counts no pages.
void CBTree::Walk(const CObjectPtr& root,
                  const std::function<TStep(const CObjectPtr&, const CObjectPtr&, long long, CWalk&)>& enter,
                  const std::function<void(CFrame&, CWalk&)>& leave) {
    CWalk walk;
    CObjectPtr node = root, parent;
    bool pending = true;
    for (;;) {
        if (pending) {
            ++m_nEntered;
            if (enter(node, parent, walk.first, walk) == TStep::eFound) return;
        }
        pending = false;
        while (!walk.path.empty()) {
            CFrame& top = walk.path.back();
            if (top.next < top.kids->GetSize()) {
                parent = top.node;
                node = top.kids->GetAt(top.next++);
                pending = true;
                break;
            }
            CFrame done = std::move(top);
            walk.path.pop_back();
            leave(done, walk);
        }
        if (!pending) return;
    }
}

// Whether the walk may descend into node, reached from parent; fixes a wrong
// "Parent" entry when it may.
bool CBTree::AcceptNode(const CObjectPtr& node, const CObjectPtr& parent, CWalk& walk, bool fixRoot) {
    if (!walk.visited.insert(node.Get()).second) return false;
    if (static_cast<int>(walk.path.size()) >= kMaxWalkDepth) return false;
    const CObjectPtr stored = node->GetEntry("Parent");
    if (!Same(stored, parent) && (parent != nullptr || fixRoot)) {
        if (m_pNodeTag == nullptr || node->GetUserData() == m_pNodeTag) return false;
        if (parent == nullptr)
            node->DeleteEntry("Parent");
        else if (parent->IsReference())
            node->AddEntry("Parent", parent);
    }
    TagNode(node);
    return true;
}

// Once the page is found, the walk goes on through its next siblings and
// records them, so that fetching pages in order walks each node once. It
// looks as far ahead as it walked within the node, and at least kMaxKids
// pages: a node of 100,000 pages is then walked in doubling stretches, and a
// page near the front of it is found without reading the rest.
bool CBTree::Search() {
    bool found = false;
    const CObject* leaf = nullptr;
    int ahead = 0;
    Walk(
        GetRoot(),
        [&](const CObjectPtr& node, const CObjectPtr& parent, long long first, CWalk& walk) {
            if (found && (parent.Get() != leaf || ahead-- == 0)) return TStep::eFound;
            if (node == nullptr || Same(node, parent)) return TStep::eCounted;
            const bool page =
                (m_pPageTag != nullptr && node->GetUserData() == m_pPageTag) || !IsIntermediate(node);
            if (page) {
                if (VisitPage(node, first)) {
                    found = true;
                    leaf = parent.Get();
                    ahead = std::max(kMaxKids, walk.path.empty() ? 0 : walk.path.back().next);
                }
                ++walk.first;
                return TStep::eCounted;
            }
            if (found) return TStep::eFound;
            if (!AcceptNode(node, parent, walk, true)) {
                ReportBadNode(node);
                return TStep::eCounted;
            }
            const CObjectPtr kids = node->GetEntry("Kids");
            if (kids == nullptr || !kids->IsArray() || kids->GetSize() == 0) return TStep::eCounted;
            const long long after = first + CountOf(node);
            if (m_nSearchPage != 0 && (m_nSearchPage < first || m_nSearchPage >= after)) {
                walk.first = after;
                return TStep::eCounted;
            }
            walk.path.push_back({node, kids, 0, after, nullptr, 0});
            return TStep::eDescend;
        },
        [](CFrame& done, CWalk& walk) { walk.first = done.after; });
    return found;
}

bool CBTree::VisitPage(const CObjectPtr& page, long long first) {
    TagPage(page);
    Record(page, first);
    if (first == m_nSearchPage) {
        m_pSearchObject = page;
        return true;
    }
    if (m_nSearchPage == 0 && Same(page, m_pSearchObject)) {
        m_nSearchPage = static_cast<int>(first);
        return true;
    }
    page->Unload();
    return false;
}

// Rebuilds "Kids" and "Count" from the pages actually reachable, dropping
// nodes that hold none, are reached twice or lie too deep.
int CBTree::Repair(const CObjectPtr& root) {
    int total = 0;
    // Pages found are recorded while the count is still unknown.
    m_nPageCount = INT_MAX;
    Walk(
        root,
        [&](const CObjectPtr& node, const CObjectPtr& parent, long long first, CWalk& walk) {
            if (node == nullptr || Same(node, parent)) return TStep::eCounted;
            CFrame* owner = walk.path.empty() ? nullptr : &walk.path.back();
            if (!IsIntermediate(node)) {
                TagPage(node);
                Record(node, first);
                node->Unload();
                ++walk.first;
                if (owner == nullptr) {
                    total = 1;
                } else {
                    owner->rebuilt->Add(node);
                    ++owner->count;
                }
                return TStep::eCounted;
            }
            if (!AcceptNode(node, parent, walk, false)) return TStep::eCounted;
            const CObjectPtr kids = node->GetEntry("Kids");
            if (kids == nullptr || !kids->IsArray() || kids->GetSize() == 0) return TStep::eCounted;
            walk.path.push_back({node, kids, 0, 0, new CArrayObject(), 0});
            return TStep::eDescend;
        },
        [&](CFrame& done, CWalk& walk) {
            done.node->AddEntry("Kids", done.rebuilt);
            SetCount(done.node, done.count);
            if (walk.path.empty()) {
                total = done.count;
            } else if (done.count > 0) {
                walk.path.back().rebuilt->Add(done.node);
                walk.path.back().count += done.count;
            }
        });
    m_nPageCount = -1;
    return total;
}

// ------------------------------------------------------------------ changing

CObjectPtr CBTree::CreatePage() {
    if (m_pFile == nullptr) return CObjectPtr();
    return NewPage(m_pFile->CreateObject(0, 0, Category(CDocument::eObjStmPage)));
}

CObjectPtr CBTree::CreatePage(const CObjectPtr& source) {
    if (m_pFile == nullptr || source == nullptr) return CObjectPtr();
    bool created = false;
    return NewPage(m_pFile->CreateOutputObject(source->GetFile(), source->GetObjNumber(), created,
                                               Category(CDocument::eObjStmPage)));
}

CObjectPtr CBTree::NewPage(CObjectPtr page) {
    if (page == nullptr) return page;
    page->Lock();
    page->AddEntry("Type", new CNameObject("Page"));
    if (m_pCompliance != nullptr && m_pCompliance->GetLevel() == CCompliance::eLevelA &&
        m_pCompliance->GetVersion() > ZAZ::CMajorMinorVersion(1, 4))
        page->AddEntry("Tabs", new CNameObject("S"));
    return page;
}

CObjectPtr CBTree::CreateNode(const CObjectPtr& parent) {
    CObjectPtr node = m_pFile->CreateObject(0, 0, Category(CDocument::eObjStmNode));
    if (node == nullptr) return node;
    node->Lock();
    node->AddEntry("Type", new CNameObject("Pages"));
    if (parent != nullptr) node->AddEntry("Parent", parent);
    return node;
}

int CBTree::AddPage(CObjectPtr& page, int position) {
    if (page == nullptr || m_pFile == nullptr) return 0;
    if (CPage::GetAttribute(page, "MediaBox") == nullptr)
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CPage::GetDefaultMediaBox()));
    if (CPage::GetAttribute(page, "Resources") == nullptr)
        page->AddEntry("Resources", new CDictionaryObject());
    m_pSearchObject = page;
    const int count = GetPageCount();
    // The answer, count + 2, must stay representable.
    if (count >= INT_MAX - 2) return 0;
    const int number = page->GetObjNumber();
    if (position < 0 || position == count + 1) {
        if (Append(GetCatalog(), 0) != nullptr) return 0;
        m_aPageObjNumbers.resize(count + 1, 0);
        m_aPageObjNumbers.push_back(number);
        if (static_cast<int>(m_aPageObjMap.size()) == count) IndexInsert(number, count + 1);
    } else if (position == 0 || position > count || !Insert(page, position)) {
        return 0;
    }
    m_nPageCount = count + 1;
    while (page->IsLocked()) page->Unlock();
    if (page->Store(true)) page->Unload();
    return m_nPageCount + 1;
}

bool CBTree::Insert(const CObjectPtr& page, int position) {
    const CObjectPtr at = GetPage(position);
    const CObjectPtr parent = Entry(at, "Parent");
    const CObjectPtr kids = Entry(parent, "Kids");
    const int index = IndexOf(kids, at);
    if (at == nullptr || index < 0) return false;
    kids->Insert(index);
    kids->SetAt(index, page);
    page->AddEntry("Parent", parent);
    AdjustCounts(parent, 1);
    if (position < static_cast<int>(m_aPageObjNumbers.size()))
        m_aPageObjNumbers.insert(m_aPageObjNumbers.begin() + position, page->GetObjNumber());
    if (!m_aPageObjMap.empty()) {
        for (TEntry& entry : m_aPageObjMap)
            if (entry.position >= position) ++entry.position;
        IndexInsert(page->GetObjNumber(), position);
    }
    return true;
}

// New pages mostly carry the highest number yet: they go to the end.
void CBTree::IndexInsert(int number, int position) {
    const auto slot = std::upper_bound(m_aPageObjMap.begin(), m_aPageObjMap.end(), number,
                                       [](int n, const TEntry& e) { return n < e.number; });
    m_aPageObjMap.insert(slot, {number, position});
}

// Along "Parent" up to the root, each node once.
void CBTree::AdjustCounts(CObjectPtr node, int delta) {
    std::unordered_set<CObject*> seen;
    for (int depth = 0; node != nullptr && depth < kMaxWalkDepth && seen.insert(node.Get()).second; ++depth) {
        AddToCount(node, delta);
        node = Entry(node, "Parent");
    }
}

CObjectPtr CBTree::Append(const CObjectPtr& node, int level) {
    if (node == nullptr) return m_pSearchObject;
    if (level == 0) {
        const CObjectPtr root = Entry(node, "Pages");
        if (root == nullptr) return m_pSearchObject;
        if (Append(root, 1) == nullptr) return CObjectPtr();
        return SplitRoot(node);
    }
    CObjectPtr kids = node->GetEntry("Kids");
    if (kids == nullptr || !kids->IsArray()) {
        kids = new CArrayObject();
        node->AddEntry("Kids", kids);
    }
    if (level >= m_nDepth) {
        if (kids->GetSize() >= kMaxKids) return m_pSearchObject;
        kids->Add(m_pSearchObject);
        m_pSearchObject->AddEntry("Parent", node);
    } else {
        if (kids->GetSize() == 0) {
            const CObjectPtr child = CreateNode(node);
            if (child == nullptr) return m_pSearchObject;
            kids->Add(child);
        }
        if (Append(kids->GetAt(kids->GetSize() - 1), level + 1) != nullptr) {
            if (kids->GetSize() >= kMaxKids) return m_pSearchObject;
            const CObjectPtr child = CreateNode(node);
            if (child == nullptr) return m_pSearchObject;
            kids->Add(child);
            if (Append(child, level + 1) != nullptr) return m_pSearchObject;
        }
    }
    AddToCount(node, 1);
    return CObjectPtr();
}

// The root is full: a new root above it takes a new subtree for the page,
// and the completed old one is written.
CObjectPtr CBTree::SplitRoot(const CObjectPtr& catalog) {
    const CObjectPtr old = catalog->GetEntry("Pages");
    const CObjectPtr root = CreateNode(CObjectPtr());
    if (root == nullptr) return m_pSearchObject;
    SetCount(root, CountOf(old));
    const CObjectPtr kids = new CArrayObject();
    kids->Add(old);
    root->AddEntry("Kids", kids);
    old->AddEntry("Parent", root);
    catalog->AddEntry("Pages", root);
    ++m_nDepth;
    Store(old);
    const CObjectPtr child = CreateNode(root);
    if (child == nullptr) return m_pSearchObject;
    kids->Add(child);
    if (Append(child, 2) != nullptr) return m_pSearchObject;
    AddToCount(root, 1);
    return CObjectPtr();
}

CObjectPtr CBTree::RemovePage(int position) {
    const CObjectPtr page = GetPage(position);
    const CObjectPtr parent = Entry(page, "Parent");
    const CObjectPtr kids = Entry(parent, "Kids");
    // A page its parent does not list stays: taking it out of the counts
    // alone would leave the tree claiming fewer pages than it holds.
    const int index = IndexOf(kids, page);
    if (page == nullptr || parent == nullptr || index < 0) return CObjectPtr();
    const int count = GetPageCount();
    kids->Delete(index);
    AdjustCounts(parent, -1);
    if (position < static_cast<int>(m_aPageObjNumbers.size()))
        m_aPageObjNumbers.erase(m_aPageObjNumbers.begin() + position);
    if (!m_aPageObjMap.empty()) {
        const int number = page->GetObjNumber();
        const auto entry = std::lower_bound(m_aPageObjMap.begin(), m_aPageObjMap.end(), number,
                                            [](const TEntry& e, int n) { return e.number < n; });
        if (entry != m_aPageObjMap.end() && entry->number == number) m_aPageObjMap.erase(entry);
        for (TEntry& other : m_aPageObjMap)
            if (other.position > position) --other.position;
    }
    m_nPageCount = count - 1;
    return page;
}

// A page that cannot be placed at to goes back to from rather than out of
// the tree.
bool CBTree::MovePage(int from, int to) {
    const int count = GetPageCount();
    if (to < 1 || to > count) return false;
    CObjectPtr page = RemovePage(from);
    if (page == nullptr) return false;
    if (AddPage(page, to) > 0) return true;
    AddPage(page, from);
    return false;
}

void CBTree::Store() {
    Store(GetCatalog());
}

// Children before their node: storing a node drops its value.
void CBTree::Store(const CObjectPtr& start) {
    struct CItem {
        CObjectPtr node;
        bool expanded;
    };
    std::vector<CItem> stack{{start, false}};
    std::unordered_set<CObject*> seen;
    while (!stack.empty()) {
        CItem item = std::move(stack.back());
        stack.pop_back();
        if (item.node == nullptr) continue;
        if (item.expanded) {
            if (item.node->IsLocked()) {
                item.node->Unlock();
                item.node->Store(true);
            }
            continue;
        }
        if (!seen.insert(item.node.Get()).second) continue;
        stack.push_back({item.node, true});
        if (!item.node->IsDirty()) continue;
        const CObjectPtr type = item.node->GetEntry("Type");
        if (type == nullptr) continue;
        if (type->NameIs("Pages")) {
            const CObjectPtr kids = item.node->GetEntry("Kids");
            for (int index = SizeOf(kids) - 1; index >= 0; --index)
                stack.push_back({kids->GetAt(index), false});
        } else if (type->NameIs("Catalog")) {
            stack.push_back({item.node->GetEntry("Pages"), false});
        }
    }
}

}  // namespace PDF
