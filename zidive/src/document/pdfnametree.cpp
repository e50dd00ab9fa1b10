#include "zidive/document/pdfnametree.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "file/pdfgenerator.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnumbertreeindex.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// Pairs or kids per written node: trees stay shallow while every node stays
// small enough to load quickly.
constexpr int kFanOut = 64;
// Levels of open nodes while writing, leaves being level 0. Seven would do:
// 64^6 leaves exceed any count of entries the map can hold.
constexpr int kMaxLevels = 20;

// The last counter AddEntry2 appends to a taken key before it gives up.
constexpr int kMaxKeySuffix = 32768;

// One walk down a tree, remembering the numbered nodes it entered.
class CTreeWalk {
public:
    // Calls visitLeaf(pairs) for each leaf at or below node in order, pairs
    // being the leaf's array under leafKey, and leaves out each subtree whose
    // node skip(node) rejects. Stops at the first non-empty answer.
    template <typename Skip, typename VisitLeaf>
    CObjectPtr Walk(const CObjectPtr& node, const char* leafKey, const Skip& skip, const VisitLeaf& visitLeaf,
                    int depth = 0) {
        if (!Enter(node, depth) || skip(node)) return {};
        if (const CObjectPtr pairs = node->GetEntry(leafKey); IsArray(pairs)) return visitLeaf(pairs);
        const CObjectPtr kids = node->GetEntry("Kids");
        if (!IsArray(kids)) return {};
        for (int i = 0; i < kids->GetSize(); ++i) {
            CObjectPtr found = Walk(kids->GetAt(i), leafKey, skip, visitLeaf, depth + 1);
            if (found != nullptr) return found;
        }
        return {};
    }

private:
    bool Enter(const CObjectPtr& node, int depth) {
        if (depth > kMaxNameTreeDepth || node == nullptr || !node->IsDictionary()) return false;
        // Only a numbered node can be reached twice: a parsed direct value
        // has a single parent. Numbered objects stay at their address while
        // the file's table holds them, so their addresses identify them.
        return !node->IsReference() || m_entered.insert(node.Get()).second;
    }

    std::unordered_set<const CObject*> m_entered;
};

// The node's Limits when it is an array of exactly two elements.
CObjectPtr TwoLimits(const CObjectPtr& node) {
    CObjectPtr limits = node->GetEntry("Limits");
    return IsArray(limits) && limits->GetSize() == 2 ? limits : CObjectPtr();
}

// Whether the node's Limits leave key out, so that a lookup skips it.
bool LimitsExclude(const CObjectPtr& node, const CString& key) {
    const CObjectPtr limits = TwoLimits(node);
    return limits != nullptr && (StringOf(limits->GetAt(0)) > key || StringOf(limits->GetAt(1)) < key);
}

std::string KeyText(const CString& key) {
    return std::string(reinterpret_cast<const char*>(key.GetData()),
                       static_cast<std::size_t>(key.GetLength()));
}

// Writes sorted entries bottom-up as a tree of numbered nodes. Only the open
// node of each level is kept; every node is stored as soon as it is complete.
class CTreeWriter {
public:
    using TEntry = COutputNameTree::TEntry;

    CTreeWriter(CFile& file, const std::vector<TEntry>& entries) : m_file(file), m_entries(entries) {}

    // The root; empty when the file cannot make a node.
    CObjectPtr Write();

private:
    struct COpenNode {
        CObjectPtr node;
        CObjectPtr kids;
        std::size_t first = 0;  // the first entry below it
    };

    bool AllUsed() const { return m_nUsed == m_entries.size(); }
    // Whether a node of this level or a higher one is open.
    bool IsOpenFrom(int level) const;
    CObjectPtr NewNode();
    CObjectPtr WriteLeaf();
    CObjectPtr Key(std::size_t index) const;
    void SetLimits(const CObjectPtr& node, std::size_t first, std::size_t last) const;

    CFile& m_file;
    const std::vector<TEntry>& m_entries;
    std::size_t m_nUsed = 0;
    std::array<COpenNode, kMaxLevels> m_open;
};

CObjectPtr CTreeWriter::Write() {
    CObjectPtr finished;
    while (!AllUsed()) {
        std::size_t first = m_nUsed;
        finished = WriteLeaf();
        if (finished == nullptr) return {};
        // Hands the finished node up until a parent still has room.
        for (int level = 1;; ++level) {
            if (AllUsed() && !IsOpenFrom(level)) return finished;
            COpenNode& parent = m_open[level];
            if (parent.node == nullptr) {
                parent.node = NewNode();
                if (parent.node == nullptr) return {};
                parent.kids = new CArrayObject();
                parent.node->AddEntry("Kids", parent.kids);
                parent.first = first;
            }
            parent.kids->Add(finished);
            if (parent.kids->GetSize() < kFanOut && !AllUsed()) break;
            // The root carries no Limits.
            if (!AllUsed() || IsOpenFrom(level + 1)) SetLimits(parent.node, parent.first, m_nUsed - 1);
            // A node the file cannot write yet stays in its table, dirty,
            // and is written with the file.
            parent.node->Store(true);
            finished = parent.node;
            first = parent.first;
            parent = {};
        }
    }
    return finished;
}

bool CTreeWriter::IsOpenFrom(int level) const {
    return std::any_of(m_open.begin() + level, m_open.end(),
                       [](const COpenNode& open) { return open.node != nullptr; });
}

CObjectPtr CTreeWriter::NewNode() {
    CObjectPtr node = m_file.CreateObject(0, 0, kNoObjectStream);
    if (node != nullptr) node->SetValueObject(new CDictionaryObject());
    return node;
}

CObjectPtr CTreeWriter::WriteLeaf() {
    CObjectPtr leaf = NewNode();
    if (leaf == nullptr) return {};
    const std::size_t first = m_nUsed;
    const std::size_t end = std::min(first + kFanOut, m_entries.size());
    CObjectPtr names = new CArrayObject();
    for (; m_nUsed < end; ++m_nUsed) {
        names->Add(Key(m_nUsed));
        names->Add(m_entries[m_nUsed].value);
    }
    leaf->AddEntry("Names", names);
    if (!AllUsed() || IsOpenFrom(1)) SetLimits(leaf, first, m_nUsed - 1);
    leaf->Store(true);
    return leaf;
}

CObjectPtr CTreeWriter::Key(std::size_t index) const {
    const TEntry& entry = m_entries[index];
    return new CStringObject(entry.key, static_cast<int>(entry.length));
}

void CTreeWriter::SetLimits(const CObjectPtr& node, std::size_t first, std::size_t last) const {
    CObjectPtr limits = new CArrayObject();
    limits->Add(Key(first));
    limits->Add(Key(last));
    node->AddEntry("Limits", limits);
}

// Gives back the reference a map row held.
void ReleaseValue(void* value) {
    CObjectPtr owner;
    owner.Attach(static_cast<CObject*>(value));
}

// The walk of CTreeWalk over every node below node, limited holding the
// nodes above with Limits (the node itself included), handing the array of
// each leaf under leafKey to addLeaf. False as soon as a leaf says the tree
// is one an index cannot stand for, or a numbered node is reached twice.
template <typename TAddLeaf>
bool AddTreeNode(const CObjectPtr& node, const char* leafKey, std::unordered_set<const CObject*>& entered,
                 std::vector<CObjectPtr>& limited, int depth, const TAddLeaf& addLeaf) {
    if (depth > kMaxNameTreeDepth || node == nullptr || !node->IsDictionary()) return true;
    if (node->IsReference() && !entered.insert(node.Get()).second) return false;
    const bool hasLimits = TwoLimits(node) != nullptr;
    if (hasLimits) limited.push_back(node);
    bool regular = true;
    if (const CObjectPtr pairs = node->GetEntry(leafKey); IsArray(pairs)) {
        regular = addLeaf(pairs, limited);
    } else if (const CObjectPtr kids = node->GetEntry("Kids"); IsArray(kids)) {
        for (int i = 0; regular && i < kids->GetSize(); ++i)
            regular = AddTreeNode(kids->GetAt(i), leafKey, entered, limited, depth + 1, addLeaf);
    }
    if (hasLimits) limited.pop_back();
    return regular;
}

}  // namespace

CObjectPtr CNameTree::Lookup(const CString& key, const CObjectPtr& node) const {
    const auto outside = [&key](const CObjectPtr& candidate) { return LimitsExclude(candidate, key); };
    const auto find = [&key](const CObjectPtr& names) {
        for (int i = 0; i < names->GetSize(); i += 2) {
            if (StringOf(names->GetAt(i)) == key) return names->GetAt(i + 1);
        }
        return CObjectPtr();
    };
    return CTreeWalk().Walk(node, "Names", outside, find);
}

bool CNameTreeIndex::Build(const CObjectPtr& root) {
    m_entries.clear();
    m_entered.clear();
    std::vector<CObjectPtr> limited;
    const bool built = Add(root, limited, 0);
    if (!built) m_entries.clear();
    m_entered.clear();
    return built;
}

CObjectPtr CNameTreeIndex::Lookup(const CString& key) const {
    const auto found = m_entries.find(KeyText(key));
    return found != m_entries.end() ? found->second : CObjectPtr();
}

bool CNameTreeIndex::Add(const CObjectPtr& node, std::vector<CObjectPtr>& limited, int depth) {
    return AddTreeNode(node, "Names", m_entered, limited, depth,
                       [this](const CObjectPtr& pairs, const std::vector<CObjectPtr>& above) {
                           return AddLeaf(pairs, above);
                       });
}

// A lookup stops at the first pair of a leaf with its key and goes on to
// the next leaf when that pair has no value.
bool CNameTreeIndex::AddLeaf(const CObjectPtr& names, const std::vector<CObjectPtr>& limited) {
    std::unordered_set<std::string> seen;
    for (int i = 0; i < names->GetSize(); i += 2) {
        const CString& key = StringOf(names->GetAt(i));
        for (const CObjectPtr& node : limited)
            if (LimitsExclude(node, key)) return false;
        std::string text = KeyText(key);
        if (!seen.insert(text).second) continue;
        if (CObjectPtr value = names->GetAt(i + 1); value != nullptr)
            m_entries.emplace(std::move(text), value);
    }
    return true;
}

CObjectPtr CNumberTree::Lookup(int key, const CObjectPtr& node, int& foundKey) const {
    const auto outside = [key](const CObjectPtr& candidate) {
        const CObjectPtr limits = TwoLimits(candidate);
        return limits != nullptr && (key < IntegerOf(limits->GetAt(0)) || key > IntegerOf(limits->GetAt(1)));
    };
    const auto find = [key, &foundKey](const CObjectPtr& nums) {
        const int size = nums->GetSize();
        for (int i = 0; i < size; i += 2) {
            const int own = IntegerOf(nums->GetAt(i));
            // The last entry covers every larger key, the largest included.
            const long long next = i + 2 < size ? IntegerOf(nums->GetAt(i + 2)) : INT_MAX + 1LL;
            if (own <= key && key < next) {
                CObjectPtr value = nums->GetAt(i + 1);
                if (value != nullptr) foundKey = own;
                return value;
            }
        }
        return CObjectPtr();
    };
    return CTreeWalk().Walk(node, "Nums", outside, find);
}

bool CNumberTreeIndex::Build(const CObjectPtr& root) {
    m_entries.clear();
    m_entered.clear();
    std::vector<CObjectPtr> limited;
    const bool built = Add(root, limited, 0);
    if (!built) m_entries.clear();
    m_entered.clear();
    return built;
}

CObjectPtr CNumberTreeIndex::Lookup(int key, int& foundKey) const {
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), key,
                                        [](int wanted, const auto& entry) { return wanted < entry.first; });
    if (after == m_entries.begin()) return CObjectPtr();
    const auto& entry = *(after - 1);
    if (entry.second != nullptr) foundKey = entry.first;
    return entry.second;
}

bool CNumberTreeIndex::Add(const CObjectPtr& node, std::vector<CObjectPtr>& limited, int depth) {
    return AddTreeNode(node, "Nums", m_entered, limited, depth,
                       [this](const CObjectPtr& pairs, const std::vector<CObjectPtr>& above) {
                           return AddLeaf(pairs, above);
                       });
}

bool CNumberTreeIndex::AddLeaf(const CObjectPtr& nums, const std::vector<CObjectPtr>& limited) {
    const int size = nums->GetSize();
    for (int i = 0; i < size; i += 2) {
        const int key = IntegerOf(nums->GetAt(i));
        if (!m_entries.empty() && key <= m_entries.back().first) return false;
        for (const CObjectPtr& node : limited) {
            const CObjectPtr limits = TwoLimits(node);
            if (key < IntegerOf(limits->GetAt(0)) || key > IntegerOf(limits->GetAt(1))) return false;
        }
        m_entries.emplace_back(key, i + 1 < size ? nums->GetAt(i + 1) : CObjectPtr());
    }
    return true;
}

CObjectPtr CIndexedNumberTree::Lookup(const CObjectPtr& root, int key, int& foundKey) {
    if (m_root.Get() != root.Get()) {
        m_root = root;
        m_bIndexed = m_index.Build(root);
    }
    return m_bIndexed ? m_index.Lookup(key, foundKey) : CNumberTree(root).Lookup(key, foundKey);
}

void CIndexedNumberTree::Clear() {
    m_root = nullptr;
    m_bIndexed = false;
    m_index.Clear();
}

COutputNameTree::~COutputNameTree() {
    Clear();
}

PDF::CObject* COutputNameTree::operator[](const CString& key) const {
    const int row = IndexOf(key);
    return row >= 0 ? static_cast<PDF::CObject*>(GetValue(row)) : nullptr;
}

bool COutputNameTree::AddEntry(const CString& key, PDF::CObject* value) {
    CObjectPtr held(value);
    const int row = IndexOf(key);
    if (row >= 0) {
        ReleaseValue(GetValue(row));
        SetValue(row, held.Detach());
    } else {
        ZAZ::CBasicMap::AddEntry(key.GetData(), key.GetLength(), held.Get());
        held.Detach();
    }
    SetModified(true);
    return true;
}

bool COutputNameTree::AddEntry2(CTextString& key, PDF::CObject* value) {
    if (IndexOf(key) < 0) return AddEntry(key, value);
    const int length = key.GetLength();
    // Counting on from the last suffix given to this key keeps a run of
    // equal names linear instead of retrying every earlier suffix.
    int& next = m_mapNextSuffix[std::string(key.ToStringView())];
    for (int counter = next; counter <= kMaxKeySuffix; ++counter) {
        const std::string suffix = " (" + CGenerator::IntegerText(counter) + ")";
        key.Alloc(length);
        key += suffix.c_str();
        if (IndexOf(key) < 0) {
            next = counter + 1;
            return AddEntry(key, value);
        }
    }
    next = kMaxKeySuffix + 1;
    key.Alloc(length);
    return false;
}

bool COutputNameTree::RemoveEntry(const CString& key) {
    ReleaseValue(Delete(key.GetData(), key.GetLength()));
    SetModified(true);
    return true;
}

void COutputNameTree::Clear() {
    for (int row = GetBegin(); row != GetEnd(); row = GetNext(row)) ReleaseValue(GetValue(row));
    ZAZ::CBasicMap::Clear();
    m_mapNextSuffix.clear();
    m_pDocument = nullptr;
    SetModified(true);
}

bool COutputNameTree::Load(PDF::CObject* root) {
    CSemanticObject::Load(root);
    const auto everywhere = [](const CObjectPtr&) { return false; };
    const auto add = [this](const CObjectPtr& names) {
        for (int i = 0; i < names->GetSize(); i += 2)
            AddEntry(StringOf(names->GetAt(i)), names->GetAt(i + 1));
        return CObjectPtr();
    };
    CTreeWalk().Walk(CObjectPtr(root), "Names", everywhere, add);
    SetModified(false);
    return true;
}

PDF::CObject* COutputNameTree::Store(CDocument* document) {
    if (document != nullptr) m_pDocument = document;
    if (GetCount() == 0) {
        SetModified(false);
        return nullptr;
    }
    CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    if (file == nullptr) return nullptr;

    std::vector<TEntry> entries;
    entries.reserve(static_cast<std::size_t>(GetCount()));
    for (int row = GetBegin(); row != GetEnd(); row = GetNext(row))
        entries.push_back({static_cast<const unsigned char*>(GetKey(row)), GetKeyLength(row),
                           static_cast<PDF::CObject*>(GetValue(row))});
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return CompareEntries(&a, &b) < 0; });

    const CObjectPtr root = CTreeWriter(*file, entries).Write();
    if (root == nullptr) return nullptr;
    SetModified(false);
    return root.Get();
}

int COutputNameTree::CompareEntries(const void* first, const void* second) {
    const TEntry& a = *static_cast<const TEntry*>(first);
    const TEntry& b = *static_cast<const TEntry*>(second);
    const std::size_t common = std::min(a.length, b.length);
    const int order = common != 0 ? std::memcmp(a.key, b.key, common) : 0;
    if (order != 0) return order < 0 ? -1 : 1;
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

}  // namespace PDF
