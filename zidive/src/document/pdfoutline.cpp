// The outline tree. The item's text colour is a PDF colour value, which needs
// nothing above the object layer: this file alone reaches up to the colour
// folder for it (zidive/CMakeLists.txt).
#include "zidive/document/pdfoutline.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_set>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Copies the units up to the first 0, so a title with an embedded 0 ends there. A null pointer
// from the conversion gives an empty title.
std::u16string TextOf(const CString& bytes) {
    const CTextString text{CString(bytes)};
    const unsigned short* units = text;
    return units != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(units)) : std::u16string();
}

CObjectPtr NewInteger(int value) {
    return CObjectPtr(new CIntegerObject(value));
}

// Sets key to target unless it already names it, so that an unchanged link
// does not make a loaded dictionary part of the next update.
void SetLink(const CObjectPtr& dictionary, const char* key, const CObjectPtr& target) {
    // The same target is recognised by pointer or by object number. Number 0 marks a direct
    // object, so it is left out of the comparison: otherwise two unrelated direct dictionaries
    // would pass for one.
    const CObjectPtr current = dictionary->GetEntry(key);
    if (current != nullptr &&
        (current.Get() == target.Get() ||
         (target->GetObjNumber() != 0 && current->GetObjNumber() == target->GetObjNumber())))
        return;
    dictionary->AddEntry(key, target);
}

// The test comes first so that removing a missing key is no change to the dictionary.
void RemoveEntry(const CObjectPtr& dictionary, const char* key) {
    if (dictionary->GetEntry(key) != nullptr) dictionary->DeleteEntry(key);
}

void SetCount(const CObjectPtr& dictionary, int count) {
    const CObjectPtr current = dictionary->GetEntry("Count");
    // A Count of another type is replaced as well as one with the wrong number.
    if (current == nullptr || !current->IsInteger() || current->GetIntegerValue() != count)
        dictionary->AddEntry("Count", NewInteger(count));
}

}  // namespace

// --------------------------------------------------------------- children

COutlineItem* COutlineItemArray::operator[](const std::u16string& title) const {
    // Exact match on the title; a title that is not in the map gives null.
    const auto found = m_mapTitles.find(title);
    return found != m_mapTitles.end() ? found->second : nullptr;
}

void COutlineItemArray::Add(COutlineItem* item) {
    Insert(GetSize(), item);
}

// The index must lie in 0 to GetSize(), which InsertChild ensures by clamping. The map has one
// place per title: of siblings with the same title, the one inserted last is found, whatever its
// position.
void COutlineItemArray::Insert(int index, COutlineItem* item) {
    m_aItems.insert(m_aItems.begin() + index, ZAZ::CObjectPtr<COutlineItem>(item));
    m_mapTitles[item->m_title] = item;
}

void COutlineItemArray::SetAt(int index, COutlineItem* item) {
    m_aItems[static_cast<std::size_t>(index)] = item;
    m_mapTitles[item->m_title] = item;
}

void COutlineItemArray::Delete(int index) {
    // The title is read from the item, so the map goes first: erasing the array element may drop
    // the last reference to the item.
    m_mapTitles.erase((*this)[index]->m_title);
    m_aItems.erase(m_aItems.begin() + index);
}

void COutlineItemArray::Clear() {
    m_mapTitles.clear();
    m_aItems.clear();
}

// ------------------------------------------------------------------- nodes

COutline::COutline(PDF::CObject* dictionary, CDocument* document) {
    // The call is qualified because the derived part does not exist yet during this constructor.
    // COutlineItem runs its own Load from its own constructor.
    if (dictionary != nullptr) COutline::Load(dictionary, document);
}

// Children can outlive the node when others hold references to them, so their links back to it are
// cleared before it goes. The document's mapping is taken back for the same reason.
COutline::~COutline() {
    for (int index = 0; index < m_children.GetSize(); ++index) Release(m_children[index]);
    Unregister();
}

// Ties the node to its object number in the document, which is how an item finds its parent and
// how IsRefused finds a dictionary already in use. The number is remembered, so that Unregister
// removes the right entry even after the dictionary has been exchanged.
void COutline::Register() {
    Unregister();
    if (m_pDocument == nullptr) return;
    m_nRegistered = GetObject() != nullptr ? GetObject()->GetObjNumber() : 0;
    m_pDocument->SetObjectMapping(m_nRegistered, this);
}

void COutline::Unregister() {
    // The entry is removed only while it still leads to this node; another node loaded from the
    // same dictionary may have taken the number over.
    if (m_pDocument != nullptr && m_nRegistered != 0 && m_pDocument->GetSemanticObject(m_nRegistered) == this)
        m_pDocument->RemoveObjectMapping(m_nRegistered);
    m_nRegistered = 0;
}

// Forgets the document without calling it. With no document and number 0, the later Unregister in
// the destructor does nothing.
void COutline::Detach() {
    m_nRegistered = 0;
    m_pDocument = nullptr;
}

bool COutline::Load(PDF::CObject* dictionary, CDocument* document) {
    // Must run before the dictionary and the document change, since it works with the old number
    // and the old document.
    Unregister();
    // When this fails the node keeps its children but is no longer registered.
    if (!CSemanticObject::Load(dictionary)) return false;
    for (int index = 0; index < m_children.GetSize(); ++index) Release(m_children[index]);
    m_children.Clear();
    m_pDocument = document;
    Register();
    const CObjectPtr node(dictionary);
    m_nStoredCount = IntegerOf(Entry(node, "Count"));
    // Only the ends of the chain are kept here; the children become items on first use, in
    // LoadChildren.
    m_pFirst = Entry(node, "First");
    m_pLast = Entry(node, "Last");
    // The sign of Count carries the state: -3 is a closed node, 0 and 3 are open ones. The node
    // counts as loaded at once when there is neither a count nor a first child to read.
    m_bOpen = m_nStoredCount >= 0;
    m_bLoaded = m_nStoredCount == 0 && m_pFirst == nullptr;
    if (m_nStoredCount == 0 && m_pFirst != nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Outline has an invalid count.");
        // There is at least one child, so 1 stands in until the children are loaded and counted.
        m_nStoredCount = 1;
    }
    SetModified(false);
    return true;
}

// Counts the holders above this node, 0 for one without a holder. The loop ends at
// kMaxOutlineDepth + 1, so it stays finite in any case.
int COutline::Depth() const {
    int depth = 0;
    for (const COutline* node = m_pHolder; node != nullptr && depth <= kMaxOutlineDepth;
         node = node->m_pHolder)
        ++depth;
    return depth;
}

// A dictionary is refused when it is this node or one of its holders, which would close a loop, or
// when an outline node registered under its number already has a holder. A registered item that
// was taken out of the tree has no holder and may be read again.
bool COutline::IsRefused(PDF::CObject* dictionary) const {
    for (const COutline* node = this; node != nullptr; node = node->m_pHolder)
        if (node->GetObject() == dictionary) return true;
    if (m_pDocument == nullptr) return false;
    const auto* placed = dynamic_cast<COutline*>(m_pDocument->GetSemanticObject(dictionary->GetObjNumber()));
    return placed != nullptr && placed->m_pHolder != nullptr;
}

// Follows First and Next with a set of the dictionaries reached: a chain
// that comes back, or reaches a dictionary placed elsewhere in the tree, is
// cut before it.
void COutline::LoadChildren() {
    if (m_bLoaded) return;
    // Set before the reading starts: a node whose children are refused for depth is not tried
    // again and from then on counts as a node without children.
    m_bLoaded = true;
    std::vector<CObjectPtr> chain;
    if (Depth() >= kMaxOutlineDepth) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Outline nested deeper than {:d} levels.", kMaxOutlineDepth);
    } else {
        std::unordered_set<PDF::CObject*> reached;
        for (CObjectPtr item = m_pFirst; IsDictionary(item); item = Entry(item, "Next")) {
            if (!reached.insert(item.Get()).second || IsRefused(item.Get())) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop detected for object {:d}",
                               item->GetObjNumber());
                break;
            }
            chain.push_back(item);
        }
    }
    COutlineItem* previous = nullptr;
    for (const CObjectPtr& dictionary : chain) {
        // The constructor reads the title, which Add needs as its key, and looks up the parent
        // through the document's mapping. This node is registered by then, so a correct Parent
        // resolves to it.
        auto* item = new COutlineItem(dictionary.Get(), m_pDocument);
        // Only the node that holds the item is its parent; a Parent naming
        // another node is damage.
        if (item->m_pParent != this) item->m_pParent = nullptr;
        // Holder and parent are two links. The holder is the node whose list contains the item,
        // and the checks for depth and loops follow it; the parent is what Store writes as Parent.
        item->m_pHolder = this;
        m_children.Add(item);
        if (previous != nullptr) previous->m_pNext = item;
        previous = item;
    }
    // The items now hold the chain. Store relies on both being null for a loaded node and takes
    // the ends from StoreChildren instead.
    m_pFirst = nullptr;
    m_pLast = nullptr;
}

COutlineItemArray& COutline::GetChildren() {
    LoadChildren();
    return m_children;
}

COutlineItem* COutline::GetFirst() {
    LoadChildren();
    return m_children.GetSize() > 0 ? m_children[0] : nullptr;
}

COutlineItem* COutline::GetLast() {
    LoadChildren();
    return m_children.GetSize() > 0 ? m_children[m_children.GetSize() - 1] : nullptr;
}

bool COutline::HasChildren() const {
    // Answers from the First entry while the children are unread, so asking does not load them.
    return m_bLoaded ? m_children.GetSize() > 0 : m_pFirst != nullptr;
}

// Summed wide and clamped: stored counts of a hostile file can be anything.
int COutline::GetOpenCount() const {
    if (!m_bLoaded) return m_nStoredCount;
    long long sum = 0;
    for (int index = 0; index < m_children.GetSize(); ++index) {
        const int count = m_children[index]->GetOpenCount();
        sum += 1 + (count > 0 ? count : 0);
    }
    sum = std::min<long long>(sum, INT_MAX);
    return static_cast<int>(m_bOpen ? sum : -sum);
}

void COutline::SignStoredCount() {
    // INT_MIN has no positive counterpart in an int, so std::abs cannot be used on it.
    const int magnitude = m_nStoredCount == INT_MIN ? INT_MAX : std::abs(m_nStoredCount);
    m_nStoredCount = m_bOpen ? magnitude : -magnitude;
}

void COutline::SetOpen(bool open) {
    m_bOpen = open;
    // An unloaded node reports its stored count, so the sign has to follow the new state at once:
    // 4 becomes -4 on closing.
    SignStoredCount();
    SetModified(true);
}

// Marks the nodes whose Count depends on this one. The first closed node is still marked, since
// its own count changes, but it adds just 1 to its parent either way, so the walk ends there. The
// level limit ends a walk over parent links that form a loop.
void COutline::MarkAncestors() {
    COutline* node = GetParentNode();
    for (int level = 0; node != nullptr && level <= kMaxOutlineDepth; ++level) {
        node->SetModified(true);
        if (!node->IsOpen()) break;
        node = node->GetParentNode();
    }
}

void COutline::Adopt(COutlineItem* item) {
    item->m_pParent = this;
    item->m_pHolder = this;
    item->SetModified(true);
}

void COutline::Release(COutlineItem* item) {
    // A parent that names another node is left alone, while holder and next link belong to this
    // list and always go.
    if (item->m_pParent == this) item->m_pParent = nullptr;
    item->m_pHolder = nullptr;
    item->m_pNext = nullptr;
}

// An item is a child of one node at a time (take it out with DeleteChild
// first), and never of itself or of one of its descendants, which would make
// the tree a cycle.
void COutline::InsertChild(int index, COutlineItem* item) {
    // A refused item leaves both the tree and the item unchanged, and the caller is not told.
    if (item == nullptr || item->m_pHolder != nullptr) return;
    for (const COutline* node = this; node != nullptr; node = node->m_pHolder)
        if (node == item) return;
    // The existing children must be in the list before the index means anything. With three
    // children, index 9 then becomes 3 and appends, and -1 becomes 0.
    LoadChildren();
    index = std::clamp(index, 0, m_children.GetSize());
    m_children.Insert(index, item);
    Adopt(item);
    if (index > 0) {
        m_children[index - 1]->m_pNext = item;
        // The neighbours are marked because their Prev and Next entries change, although their own
        // content does not.
        m_children[index - 1]->SetModified(true);
    }
    item->m_pNext = nullptr;
    if (index + 1 < m_children.GetSize()) {
        item->m_pNext = m_children[index + 1];
        item->m_pNext->SetModified(true);
    }
    SetModified(true);
}

void COutline::AddChild(COutlineItem* item) {
    // Without this, the size of an unread list would be 0 and the item would go to the front.
    LoadChildren();
    InsertChild(m_children.GetSize(), item);
}

void COutline::DeleteChild(int index) {
    LoadChildren();
    if (index < 0 || index >= m_children.GetSize()) return;
    // Keeps the item alive after the list drops its reference; it is still used below.
    const ZAZ::CObjectPtr<COutlineItem> item(m_children[index]);
    // Read before Release clears the link.
    COutlineItem* next = item->m_pNext;
    m_children.Delete(index);
    Release(item.Get());
    // Marked so that a later Store of the removed item drops its Parent entry.
    item->SetModified(true);
    if (index > 0) {
        // The list has already closed up: after deleting index 1 from A, B, C, index 1 is C and
        // becomes the next of A. After deleting the last child, the one before it gets null.
        m_children[index - 1]->m_pNext = index < m_children.GetSize() ? m_children[index] : nullptr;
        m_children[index - 1]->SetModified(true);
    }
    if (next != nullptr) next->SetModified(true);
    SetModified(true);
}

// Searches the direct children only, converting the title as TextOf does so that the keys agree.
COutlineItem* COutline::FindChild(const CTextString& title) {
    LoadChildren();
    const unsigned short* units = title;
    return m_children[units != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(units))
                                       : std::u16string()];
}

COutlineItem* COutline::FindChild(ZAZ::CObject* object) {
    // Refused early, because a child without a document has a null dictionary and would otherwise
    // match.
    if (object == nullptr) return nullptr;
    LoadChildren();
    for (int index = 0; index < m_children.GetSize(); ++index) {
        COutlineItem* child = m_children[index];
        // Compares identity, not content. A child that has no dictionary yet gets one here if its
        // document has a file.
        if (static_cast<ZAZ::CObject*>(child->GetObject(nullptr)) == object) return child;
    }
    return nullptr;
}

int COutline::FindChildIndex(const COutlineItem* item) {
    LoadChildren();
    for (int index = 0; index < m_children.GetSize(); ++index)
        if (m_children[index] == item) return index;
    return -1;
}

// Returns the dictionary and makes an empty one on first need. A document passed in replaces the
// one held; without a document or a file the result is null.
PDF::CObject* COutline::GetObject(CDocument* document) {
    if (document != nullptr) m_pDocument = document;
    if (GetObject() != nullptr) return GetObject();
    if (m_pDocument == nullptr || m_pDocument->GetFile() == nullptr) return nullptr;
    const CObjectPtr dictionary = m_pDocument->GetFile()->CreateObject(0, 0, kNoObjectStream);
    if (dictionary == nullptr) return nullptr;
    // The base Load only attaches the dictionary. COutline::Load would clear the children and
    // reset the count from the empty dictionary.
    CSemanticObject::Load(dictionary.Get());
    Register();
    return GetObject();
}

// ---------------------------------------------------------------- storing

// Stores each child and links it to the one before; the first has no Prev
// and the last no Next, so a deleted item is named by none. Gives the first
// and the last dictionary, null for a child that has none.
bool COutline::StoreChildren(CObjectPtr& first, CObjectPtr& last) {
    first = nullptr;
    last = nullptr;
    CObjectPtr previous;
    for (int index = 0; index < m_children.GetSize(); ++index) {
        // Storing the child stores its own loaded children too, and gives it the dictionary that
        // its neighbours need for their links.
        const CObjectPtr current(m_children[index]->Store(m_pDocument));
        if (current == nullptr) return false;
        if (previous == nullptr) {
            first = current;
            RemoveEntry(current, "Prev");
        } else {
            SetLink(previous, "Next", current);
            // The child before is written one step late, once its Next is known. The current child
            // is locked meanwhile, since its Prev is set only afterwards.
            current->Lock();
            previous->Store(true);
            current->Unlock();
            SetLink(current, "Prev", previous);
        }
        previous = current;
    }
    if (previous != nullptr) {
        RemoveEntry(previous, "Next");
        previous->Store(true);
    }
    // Reached only when every child was stored. After an early return last is still null, and
    // Store then writes neither First nor Last.
    last = previous;
    return true;
}

PDF::CObject* COutline::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    const CObjectPtr dictionary(GetObject(document));
    if (dictionary == nullptr) return nullptr;
    // Cleared before the children are stored. COutlineItem::Store has tested the flag by then and
    // writes its own entries without asking again.
    SetModified(false);
    if (m_bLoaded && m_children.GetSize() > 0) {
        m_nStoredCount = GetOpenCount();
        SetCount(dictionary, m_nStoredCount);
    } else if (!m_bLoaded && m_pFirst != nullptr) {
        // Unread children keep the count from the file, with its sign adjusted by SetOpen.
        SetCount(dictionary, m_nStoredCount);
    } else {
        RemoveEntry(dictionary, "Count");
    }
    // For an unloaded node these are still the dictionaries from the file, so its chain is linked
    // as it was without being read.
    CObjectPtr first = m_pFirst;
    CObjectPtr last = m_pLast;
    if (m_bLoaded) {
        // Locked, the node is not written with its children before it names them.
        dictionary->Lock();
        StoreChildren(first, last);
        dictionary->Unlock();
    }
    if (first != nullptr && last != nullptr) {
        SetLink(dictionary, "First", first);
        SetLink(dictionary, "Last", last);
    } else {
        RemoveEntry(dictionary, "First");
        RemoveEntry(dictionary, "Last");
    }
    return dictionary.Get();
}

// Writes the children into their dictionaries, keeps the two ends of the chain and drops the
// items. The next access builds new items, so pointers to the old ones no longer lead into the
// tree.
bool COutline::UnloadChildren() {
    if (!m_bLoaded) return true;
    if (m_children.GetSize() > 0) {
        CObjectPtr first;
        CObjectPtr last;
        const CObjectPtr dictionary(GetObject());
        if (dictionary != nullptr) dictionary->Lock();
        const bool stored = StoreChildren(first, last);
        if (dictionary != nullptr) dictionary->Unlock();
        // On failure the node stays loaded, so unsaved changes in the items are kept.
        if (!stored) return false;
        // Taken while the node still counts as loaded; afterwards GetOpenCount would just return
        // the stored number.
        m_nStoredCount = GetOpenCount();
        m_pFirst = first;
        m_pLast = last;
    } else {
        m_nStoredCount = GetOpenCount();
    }
    for (int index = 0; index < m_children.GetSize(); ++index) Release(m_children[index]);
    m_children.Clear();
    m_bLoaded = false;
    return true;
}

// ------------------------------------------------------------------- items

COutlineItem::COutlineItem(PDF::CObject* dictionary, CDocument* document) {
    if (dictionary != nullptr) COutlineItem::Load(dictionary, document);
}

bool COutlineItem::Load(PDF::CObject* dictionary, CDocument* document) {
    if (!COutline::Load(dictionary, document)) return false;
    const CObjectPtr item(dictionary);
    m_title = TextOf(StringOf(Entry(item, "Title")));
    // The parent is looked up by object number, so it is found only if its node is already
    // registered with the document.
    const CObjectPtr parent = Entry(item, "Parent");
    // Another model registered under that number (an annotation, a page) is
    // no parent.
    m_pParent = document != nullptr && parent != nullptr
                    ? dynamic_cast<COutline*>(document->GetSemanticObject(parent->GetObjNumber()))
                    : nullptr;
    m_pDestination = Entry(item, "Dest");
    m_action = CAction(Entry(item, "A"));
    KeepTextColor(CColor(Entry(item, "C")));
    m_nTextStyle = IntegerOf(Entry(item, "F"));
    SetModified(false);
    return true;
}

PDF::CObject* COutlineItem::Store(CDocument* document) {
    if (COutline::GetObject() != nullptr && !IsModified()) return COutline::GetObject();
    // The base part creates the dictionary and writes Count, First and Last; the entries of the
    // item itself follow.
    const CObjectPtr dictionary(COutline::Store(document));
    if (dictionary == nullptr) return nullptr;
    dictionary->AddEntry("Title", CObjectPtr(new CStringObject(CTextString(GetTitle()))));
    // Asks for the parent's dictionary without storing the parent, so parent and child can name
    // each other without endless recursion.
    PDF::CObject* parent = m_pParent != nullptr ? m_pParent->GetObject(nullptr) : nullptr;
    if (parent != nullptr)
        SetLink(dictionary, "Parent", CObjectPtr(parent));
    else
        RemoveEntry(dictionary, "Parent");
    if (m_pDestination != nullptr) dictionary->AddEntry("Dest", m_pDestination);
    if (!m_action.IsEmpty()) dictionary->AddEntry("A", m_action.GetObject());
    // A colour without components means no colour, and style 0 is the default in PDF; both are
    // expressed by a missing entry.
    if (m_textColor.m_count > 0)
        dictionary->AddEntry("C", TextColorArray());
    else
        RemoveEntry(dictionary, "C");
    if (m_nTextStyle != 0)
        dictionary->AddEntry("F", NewInteger(m_nTextStyle));
    else
        RemoveEntry(dictionary, "F");
    SetModified(false);
    return dictionary.Get();
}

void COutlineItem::SetOpen(bool open) {
    if (open == IsOpen()) return;
    // A node without children adds 1 to its parent's count whether open or closed, so no ancestor
    // has to be rewritten.
    if (HasChildren()) MarkAncestors();
    COutline::SetOpen(open);
}

void COutlineItem::InsertChild(int index, COutlineItem* item) {
    COutline::InsertChild(index, item);
    // The base marks this node; the nodes above it, whose counts may include the new child, are
    // marked here.
    MarkAncestors();
}

void COutlineItem::AddChild(COutlineItem* item) {
    COutline::AddChild(item);
    MarkAncestors();
}

void COutlineItem::DeleteChild(int index) {
    COutline::DeleteChild(index);
    MarkAncestors();
}

void COutlineItem::SetTitle(const CString& title) {
    m_title = TextOf(title);
    SetModified(true);
}

// Changes only the Parent entry to be written. The item stays in its holder's list; moving it
// takes DeleteChild and InsertChild.
void COutlineItem::SetParent(COutline* parent) {
    m_pParent = parent;
    SetModified(true);
}

// The destination of the action wins over the item's own Dest.
CObjectPtr COutlineItem::GetDestination() const {
    const CObjectPtr destination = m_action.GetDestination();
    return destination != nullptr ? destination : m_pDestination;
}

CDestination COutlineItem::GetDestination(const CDocument* document) const {
    const CObjectPtr destination = GetDestination();
    return document != nullptr && destination != nullptr ? document->GetDestination(destination)
                                                         : CDestination();
}

void COutlineItem::SetDestination(const CObjectPtr& destination) {
    m_pDestination = destination;
    SetModified(true);
}

void COutlineItem::SetAction(const CAction& action) {
    m_action = action;
    SetModified(true);
}

void COutlineItem::SetTextStyle(int style) {
    m_nTextStyle = style;
    SetModified(true);
}

CColor COutlineItem::GetTextColor() const {
    return CColor(m_textColor);
}

void COutlineItem::SetTextColor(const CColor& color) {
    KeepTextColor(color);
    SetModified(true);
}

// Both colour values have the same layout.
void COutlineItem::KeepTextColor(const CColor& color) {
    // The whole component array is copied, and the count tells how many of the values are in use.
    std::copy_n(color.m_components, CColor::kMaxComponents, m_textColor.m_components);
    m_textColor.m_count = color.m_count;
}

CObjectPtr COutlineItem::TextColorArray() const {
    return CObjectPtr(CColor(m_textColor));
}

}  // namespace PDF
