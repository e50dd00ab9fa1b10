// The outline of a merge: the walk over an input outline that copies the
// items pointing into a page range with the ancestors they need, the copy of
// one item, and the outline of already copied pages below any output item.
#include "zidive/pdfcopy/pdfsplmrgoutline.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgdest.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kInvalidArgument = 0x80300052;  // "The specified argument %argument% is invalid."

// More digits than this in a copy number read as past the int range.
constexpr std::size_t kMaxCopyNumberDigits = 18;

int NumberOf(const CObjectPtr& object) {
    return object != nullptr ? object->GetObjNumber() : 0;
}

std::u16string TitleOf(const COutlineItem& item) {
    const unsigned short* title = item.GetTitle();
    return title != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(title)) : std::u16string();
}

// The number m of a tail " (m)", m an optionally signed decimal; false for
// any other tail and for a number of more digits than 64 bits hold safely.
bool ReadCopyNumber(const std::u16string& tail, long long& number) {
    if (tail.size() < 4 || tail.compare(0, 2, u" (") != 0 || tail.back() != u')') return false;
    std::size_t at = 2;
    const bool negative = tail[at] == u'-';
    if (negative || tail[at] == u'+') ++at;
    const std::size_t digits = tail.size() - 1 - at;
    if (digits == 0 || digits > kMaxCopyNumberDigits) return false;
    number = 0;
    for (; at + 1 < tail.size(); ++at) {
        if (tail[at] < u'0' || tail[at] > u'9') return false;
        number = number * 10 + (tail[at] - u'0');
    }
    if (negative) number = -number;
    return true;
}

// The title of another copy of an item titled title whose latest copy is
// titled earlier: Chapter, Chapter (1), Chapter (2) and so on. A number
// past the int range starts again at 1, as does any other tail.
std::u16string NumberedTitle(const std::u16string& title, const std::u16string& earlier) {
    long long number = 0;
    if (earlier.size() <= title.size() || !ReadCopyNumber(earlier.substr(title.size()), number) ||
        number >= INT_MAX || number < INT_MIN)
        number = 0;
    const std::string digits = std::to_string(number + 1);
    return title + u" (" + std::u16string(digits.begin(), digits.end()) + u")";
}

CTextString TextString(const std::u16string& text) {
    return CTextString(reinterpret_cast<const unsigned short*>(text.c_str()));
}

}  // namespace

bool ReportInvalidArgument(ZAZ::IErrorContext* context, const char* argument) {
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(kInvalidArgument, "argument", argument));
    return false;
}

COutline* OutlineParentAt(COutline* root, int level, ZAZ::IErrorContext* context) {
    COutline* node = level >= 0 ? root : nullptr;
    for (int step = 0; step < level && node != nullptr; ++step) node = node->GetLast();
    if (node == nullptr) ReportInvalidArgument(context, "level");
    return node;
}

// ---- Where copied items went ------------------------------------------------------

std::size_t COutlinePlacement::CGroupHash::operator()(const CGroupKey& key) const {
    const std::size_t parent = std::hash<const void*>()(key.parent);
    const std::size_t input = std::hash<const void*>()(key.input);
    return (parent * 31 + input) * 31 + std::hash<int>()(key.inputParent);
}

void COutlinePlacement::Record(COutline* parent, CFile* input, int inputParent, int position,
                               COutlineItem* item, int number, int index) {
    CGroup& group = m_groups[CGroupKey{parent, input, inputParent}];
    group.parent = parent;
    group.siblings[position] = CPlaced{item, number};
    m_indexHints[item] = index;
}

COutlineItem* COutlinePlacement::Predecessor(COutline* parent, CFile* input, int inputParent, int position,
                                             CFile* output) {
    const auto found = m_groups.find(CGroupKey{parent, input, inputParent});
    if (found == m_groups.end()) return nullptr;
    auto& siblings = found->second.siblings;
    for (auto before = siblings.lower_bound(position); before != siblings.begin();) {
        --before;
        const CPlaced& placed = before->second;
        const CObjectPtr copy = output->GetOutputObject(input, placed.number);
        if (placed.item->GetHolder() == parent && copy != nullptr &&
            static_cast<PDF::CObject*>(copy.Get()) == placed.item->GetObject(nullptr))
            return placed.item.Get();
        before = siblings.erase(before);
    }
    return nullptr;
}

int COutlinePlacement::IndexOf(COutline* parent, COutlineItem* child) {
    const COutlineItemArray& children = parent->GetChildren();
    int& hint = m_indexHints[child];
    for (int index = std::max(hint, 0); index < children.GetSize(); ++index)
        if (children[index] == child) return hint = index;
    return hint = parent->FindChildIndex(child);
}

void COutlinePlacement::Hold(CFile* input, const CObjectPtr& dictionary) {
    dictionary->Lock();
    m_held[input].push_back(dictionary);
}

void COutlinePlacement::Release(CFile* input) {
    if (const auto held = m_held.find(input); held != m_held.end()) {
        for (const CObjectPtr& dictionary : held->second) dictionary->Unlock();
        m_held.erase(held);
    }
    std::erase_if(m_groups, [input](const auto& group) { return group.first.input == input; });
}

void COutlinePlacement::Clear() {
    for (auto& [input, dictionaries] : m_held)
        for (const CObjectPtr& dictionary : dictionaries) dictionary->Unlock();
    m_held.clear();
    m_groups.clear();
    m_indexHints.clear();
}

// ---- The walk ---------------------------------------------------------------------

CSplMrgOutlineCopier::CSplMrgOutlineCopier(IOutlineItemCopier& copier, CDocument* input, CFile* inputFile,
                                           CDocument* output, CFile* outputFile, COutlinePlacement& placement,
                                           bool withStructure)
    : m_copier(copier),
      m_pInput(input),
      m_pInputFile(inputFile),
      m_pOutput(output),
      m_pOutputFile(outputFile),
      m_placement(placement),
      m_bWithStructure(withStructure) {}

CObjectPtr CSplMrgOutlineCopier::OutputCopyOf(const CObjectPtr& input) const {
    const int number = NumberOf(input);
    return number > 0 ? m_pOutputFile->GetOutputObject(m_pInputFile, number) : CObjectPtr();
}

// The item's destination, the D of its action before its Dest, resolved by
// the input (names included); the item is in the range when that page's
// output page is locked.
bool CSplMrgOutlineCopier::BelongsToRange(const CObjectPtr& item) const {
    CObjectPtr destination = Entry(Entry(item, "A"), "D");
    if (destination == nullptr) destination = Entry(item, "Dest");
    if (destination == nullptr) return false;
    const CObjectPtr resolved = m_pInput->GetDestination(destination).GetObject();
    const CObjectPtr page = DestinationPage(m_pInput, resolved);
    if (page == nullptr || !page->IsReference()) return false;
    const CObjectPtr output = OutputCopyOf(page);
    return output != nullptr && output->IsLocked();
}

// A URI item not copied before comes with the top level, or beside the
// copied part: below a parent copied in this walk or pointing into the
// range.
bool CSplMrgOutlineCopier::IsCopiedURIItem(const COutlinePath& path, const CObjectPtr& item) const {
    if (!NameIs(Entry(Entry(item, "A"), "S"), "URI") || OutputCopyOf(item) != nullptr) return false;
    const int depth = path.depth;
    return depth == 0 || path.outputs[depth - 1] != nullptr || BelongsToRange(path.inputs[depth - 1]);
}

namespace {

// The walk's bookkeeping: the items visited, each locked until the walk
// ends, so that a First or Next leading back to one is known.
class CVisitedItems {
public:
    CVisitedItems() = default;
    CVisitedItems(const CVisitedItems&) = delete;
    CVisitedItems& operator=(const CVisitedItems&) = delete;
    ~CVisitedItems() {
        for (const CObjectPtr& item : m_items) {
            item->Unlock();
            item->Unload();
        }
    }
    void Visit(const CObjectPtr& item) {
        item->Lock();
        m_items.push_back(item);
        m_seen.insert(item.Get());
    }
    bool Contains(const CObjectPtr& item) const { return m_seen.contains(item.Get()); }

private:
    std::vector<CObjectPtr> m_items;
    std::unordered_set<const CObject*> m_seen;
};

CObjectPtr DictionaryEntry(const CObjectPtr& node, const char* key) {
    CObjectPtr value = Entry(node, key);
    return IsDictionary(value) ? value : CObjectPtr();
}

// Moves path on to the item after item: its next sibling, else the next
// sibling of the nearest ancestor that has one; null at the end of the
// outline. A Next leading back to a visited item is logged and cut there.
CObjectPtr NextItem(COutlinePath& path, CObjectPtr item, const CVisitedItems& visited) {
    for (;;) {
        const CObjectPtr next = DictionaryEntry(item, "Next");
        if (next != nullptr && !visited.Contains(next)) {
            path.outputs[path.depth] = nullptr;
            ++path.positions[path.depth];
            return next;
        }
        if (next != nullptr)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop detected in outlines for object {:d}",
                           NumberOf(next));
        if (path.depth == 0) return CObjectPtr();
        --path.depth;
        item = path.inputs[path.depth];
        path.inputs[path.depth] = nullptr;
        path.outputs[path.depth + 1] = nullptr;
        path.outputs[path.depth] = nullptr;
    }
}

// Enters the children of item; false, logged, when they lead back to a
// visited item or lie too deep: the children of an item 799 levels below
// the top are skipped, with a log line for each such item.
bool Descend(COutlinePath& path, const CObjectPtr& item, const CObjectPtr& child,
             const CVisitedItems& visited) {
    if (path.depth + 1 >= kMaxCopiedOutlineDepth) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Maximum outline item nesting depth {:d} exceeded.",
                       kMaxCopiedOutlineDepth);
        return false;
    }
    if (visited.Contains(child)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop in outlines detected for object {:d}", NumberOf(child));
        return false;
    }
    path.inputs[path.depth] = item;
    ++path.depth;
    path.positions[path.depth] = 0;
    path.outputs[path.depth] = nullptr;
    return true;
}

}  // namespace

// The walk keeps its own path, so that a deep outline costs no recursion.
// A visited parent's Next ends that branch as a visited sibling does, so
// that no item is visited twice.
void CSplMrgOutlineCopier::CopyRangeItems(COutline* parent) {
    COutlinePath path;
    path.root = Entry(m_pInput->GetCatalog(), "Outlines");
    path.inputs.resize(kMaxCopiedOutlineDepth);
    path.positions.resize(kMaxCopiedOutlineDepth);
    path.outputs.resize(kMaxCopiedOutlineDepth);
    CVisitedItems visited;
    for (CObjectPtr item = DictionaryEntry(path.root, "First"); item != nullptr;) {
        visited.Visit(item);
        if (BelongsToRange(item) || IsCopiedURIItem(path, item)) CopyPathItem(path, item, parent);
        if (const CObjectPtr child = DictionaryEntry(item, "First");
            child != nullptr && Descend(path, item, child, visited)) {
            item = child;
            continue;
        }
        item = NextItem(path, item, visited);
    }
}

// ---- One item ---------------------------------------------------------------------

// The item of parent copied from input, found by the association of input:
// an ancestor copied before, or an item copied in an earlier range.
COutlineItem* CSplMrgOutlineCopier::CopiedChild(COutline* parent, const CObjectPtr& input) const {
    const CObjectPtr copy = OutputCopyOf(input);
    auto* item =
        copy != nullptr ? dynamic_cast<COutlineItem*>(m_pOutput->GetSemanticObject(NumberOf(copy))) : nullptr;
    return item != nullptr && item->GetHolder() == parent ? item : nullptr;
}

// Below parent after the copy of the nearest earlier input sibling found
// there; without one, a top-level item follows what the output holds and a
// deeper one comes first. So copied siblings keep their input order.
void CSplMrgOutlineCopier::PlaceOutlineItem(const COutlinePath& path, int level, COutline* parent,
                                            COutlineItem* item) {
    const int inputParent = NumberOf(path.ParentAt(level));
    const int position = path.positions[level];
    const CObjectPtr& input = level < path.depth ? path.inputs[level] : path.item;
    int index = level == 0 ? parent->GetChildren().GetSize() : 0;
    if (COutlineItem* before =
            m_placement.Predecessor(parent, m_pInputFile, inputParent, position, m_pOutputFile))
        index = m_placement.IndexOf(parent, before) + 1;
    parent->InsertChild(index, item);
    m_placement.Record(parent, m_pInputFile, inputParent, position, item, NumberOf(input), index);
}

// An item copied as an ancestor gets its destination, through the
// destination manager, and its structure element.
void CSplMrgOutlineCopier::CompleteOutlineItem(const CObjectPtr& item, COutlineItem* copy) {
    const CObjectPtr dictionary(copy->GetObject(nullptr));
    if (const CObjectPtr action = Entry(item, "A"); action != nullptr) {
        if (NameIs(Entry(action, "S"), "GoTo"))
            m_copier.HandItemDestination(item, dictionary, "A");
        else if (const CObjectPtr copied = m_copier.CopyItemAction(action); copied != nullptr)
            copy->SetAction(CAction(copied));
    } else if (Entry(item, "Dest") != nullptr) {
        m_copier.HandItemDestination(item, dictionary, "Dest");
    }
    if (!m_bWithStructure) return;
    if (const CObjectPtr element = OutputCopyOf(Entry(item, "SE")); element != nullptr)
        dictionary->AddEntry("SE", element);
}

// The item is in the output already with its destination: the new copy
// comes right after the latest one, with the next number in its title.
void CSplMrgOutlineCopier::CopyOutlineAgain(const COutlinePath& path, COutline* parent, COutlineItem* earlier,
                                            COutlineItem* copy) {
    copy->SetTitle(TextString(NumberedTitle(TitleOf(*copy), TitleOf(*earlier))));
    const int index = m_placement.IndexOf(parent, earlier) + 1;
    parent->InsertChild(index, copy);
    m_placement.Record(parent, m_pInputFile, NumberOf(path.ParentAt(path.depth)), path.positions[path.depth],
                       copy, NumberOf(path.item), index);
}

// An ancestor without Count, or with one of 0 or more, comes out open; the
// item itself only with a positive Count.
bool CSplMrgOutlineCopier::CopyPathItem(COutlinePath& path, const CObjectPtr& item, COutline* root) {
    path.item = item;
    COutline* parent = root;
    for (int level = 0; level < path.depth; ++level) {
        const CObjectPtr& ancestor = path.inputs[level];
        COutlineItem* output = path.outputs[level];
        if (output == nullptr) output = CopiedChild(parent, ancestor);
        if (output == nullptr) {
            const CObjectPtr count = Entry(ancestor, "Count");
            const ZAZ::CObjectPtr<COutlineItem> copy =
                m_copier.NewItemCopy(ancestor, true, !IsInteger(count) || count->GetIntegerValue() >= 0);
            if (copy == nullptr) return true;
            PlaceOutlineItem(path, level, parent, copy.Get());
            output = copy.Get();
        }
        path.outputs[level] = output;
        parent = output;
    }
    COutlineItem* earlier = CopiedChild(parent, item);
    if (earlier != nullptr) {
        const CObjectPtr dictionary(earlier->GetObject(nullptr));
        if (dictionary->GetEntry("A") == nullptr && dictionary->GetEntry("Dest") == nullptr) {
            CompleteOutlineItem(item, earlier);
            path.outputs[path.depth] = earlier;
            return true;
        }
    }
    const CObjectPtr count = Entry(item, "Count");
    const ZAZ::CObjectPtr<COutlineItem> copy =
        m_copier.NewItemCopy(item, false, IsInteger(count) && count->GetIntegerValue() > 0);
    if (copy == nullptr) return true;
    if (earlier != nullptr)
        CopyOutlineAgain(path, parent, earlier, copy.Get());
    else
        PlaceOutlineItem(path, path.depth, parent, copy.Get());
    path.outputs[path.depth] = copy.Get();
    return true;
}

// ---- The outline of copied pages --------------------------------------------------

// The range's output pages are locked for the walk, as the page-range
// set-up leaves them while a range is copied.
bool CSplMrgOutlineCopier::CopyPagesItems(int first, int last, int level, ZAZ::IErrorContext* context) {
    COutline* parent = OutlineParentAt(m_pOutput->GetOutlines(), level, context);
    if (parent == nullptr) return false;
    const int count = m_pInput->GetPageCount();
    if (first < 1 || first > count) return ReportInvalidArgument(context, "first page");
    if (last < 1 || last > count)
        last = count;
    else if (first > last)
        return ReportInvalidArgument(context, "last page");
    std::vector<CObjectPtr> pages;
    for (int number = first; number <= last; ++number) {
        const CObjectPtr output = OutputCopyOf(m_pInput->GetPageTree()->GetPage(number));
        if (output == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Unable to copy outlines of page {:d}, because page has not been copied yet.",
                           number);
            continue;
        }
        output->Lock();
        pages.push_back(output);
    }
    if (pages.empty()) return ReportInvalidArgument(context, "page range");
    CopyRangeItems(parent);
    for (const CObjectPtr& page : pages) page->Unlock();
    return true;
}

}  // namespace PDF
