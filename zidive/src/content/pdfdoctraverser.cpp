/*
 * Walks a document from its encryption dictionary and catalog through the page tree, annotations,
 * actions and outline, and calls one hook method for each kind of object it meets. For page
 * contents, forms and tiling patterns it runs a CContentTraverser, which looks up the resources
 * named by operators and hands them back to the traverser's hooks, so content and structure are
 * visited in one recursion. Sets of object addresses stop cycles: some last for the whole
 * traversal, some for a page, and m_active covers the objects being visited at the moment. A false
 * result generally ends the walk, though several callers ignore it so that one bad object does not
 * stop the rest.
 */
#include "content/pdfdoctraverser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontent.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

// Objects visited inside each other (forms drawing forms, images and their
// masks, action chains, Contents arrays): as deep as the content parser
// lets forms nest, which real files stay far below.
constexpr std::size_t kMaxActiveNesting = CContentParser::kMaxFormNesting;
// The page tree's branch lives on the heap, as the tree's own walks keep
// theirs: as deep as those read a tree, and no deeper.
constexpr std::size_t kMaxPageTreeDepth = CBTree::kMaxWalkDepth;

// The entries of an additional-actions dictionary: page, annotation, form
// field and document triggers.
constexpr const char* kTriggers[] = {"E",  "X",  "D",  "U",  "Fo", "Bl", "O",  "C",  "K",  "F", "V",
                                     "DC", "WC", "WS", "DS", "WP", "DP", "PO", "PC", "PV", "PI"};

// nSize is the length of the whole array with the page and the type name, nOperands the number of
// entries after those two, so nSize is 2 + nOperands in every row: "XYZ" has 2 + 3 = 5.
struct TDestinationType {
    const char* szName;
    int nSize;
    int nOperands;
};
constexpr TDestinationType kDestinationTypes[] = {{"XYZ", 5, 3},   {"Fit", 2, 0},  {"FitH", 3, 1},
                                                  {"FitV", 3, 1},  {"FitR", 6, 4}, {"FitB", 2, 0},
                                                  {"FitBH", 3, 1}, {"FitBV", 3, 1}};

const TDestinationType* DestinationType(const char* name) {
    if (name == nullptr) return nullptr;
    for (const TDestinationType& type : kDestinationTypes)
        if (std::strcmp(type.szName, name) == 0) return &type;
    return nullptr;
}

// "n g R" of a numbered object, "0 0 R" without one.
struct CReferenceText {
    explicit CReferenceText(const CObjectPtr& object) {
        std::snprintf(text, sizeof text, "%d %d R", object != nullptr ? object->GetObjNumber() : 0,
                      object != nullptr ? object->GetGenNumber() : 0);
    }
    // Enough for two ints of at most 11 characters each: 11 + 1 + 11 + 2 for " R" and the final
    // zero make 26.
    char text[32];
};

// A destination may hold null in place of a coordinate, which in PDF keeps the viewer's present
// value; an absent value counts the same.
bool IsNumberOrNull(const CObjectPtr& value) {
    return value == nullptr || value->GetType() == eNull || value->IsInteger() || value->IsReal();
}

bool IsStreamValue(const CObjectPtr& value) {
    return value != nullptr && value->IsStream();
}

// The kind code of a font: 0 Type 0, 1 Type 1, 2 TrueType, 3 Type 3.
int FontKind(const CObjectPtr& font) {
    // The declared subtype decides. Without one, or with one not listed here, the structure does:
    // descendant fonts mean Type 0, an embedded FontFile2 without a FontFile means TrueType, and
    // everything else counts as Type 1.
    const char* subtype = NameOf(Entry(font, "Subtype"));
    if (subtype != nullptr) {
        if (std::strcmp(subtype, "Type1") == 0 || std::strcmp(subtype, "MMType1") == 0) return 1;
        if (std::strcmp(subtype, "TrueType") == 0) return 2;
        if (std::strcmp(subtype, "Type3") == 0) return 3;
        if (std::strcmp(subtype, "Type0") == 0) return 0;
    }
    if (Entry(font, "DescendantFonts") != nullptr) return 0;
    const CObjectPtr descriptor = Entry(font, "FontDescriptor");
    if (descriptor == nullptr || Entry(descriptor, "FontFile") != nullptr) return 1;
    return Entry(descriptor, "FontFile2") != nullptr ? 2 : 1;
}

}  // namespace

// ------------------------------------------------------------------ scopes

// An object on the chain being visited, kept loaded, for a scope.
class CDocTraverser::CActiveScope {
public:
    // MayEnter must have admitted the object. For one already in m_active the insertion would
    // change nothing, yet the destructor would take out the entry of the outer scope, and a cycle
    // through that object would no longer be noticed.
    CActiveScope(CDocTraverser& traverser, const CObjectPtr& object)
        : m_traverser(traverser), m_object(object.Get()), m_lock(object, false) {
        m_traverser.m_active.insert(m_object);
    }
    CActiveScope(const CActiveScope&) = delete;
    CActiveScope& operator=(const CActiveScope&) = delete;
    ~CActiveScope() { m_traverser.m_active.erase(m_object); }

private:
    CDocTraverser& m_traverser;
    const CObject* m_object;
    CObjectLockGuard m_lock;
};

// The parser context of one page visit and what the page's parses share.
class CDocTraverser::CParserContextScope {
public:
    // The operator budget is set once here and used up by all parses of the page together,
    // including those of nested forms and patterns.
    CParserContextScope(CDocTraverser& traverser, const CObjectPtr& resources) : m_traverser(traverser) {
        m_traverser.m_pParserContext = std::make_unique<CParserContext>(traverser.m_pDocument, resources);
        m_traverser.m_nPageBudget = CContentParser::kMaxOperatorsPerPage;
    }
    CParserContextScope(const CParserContextScope&) = delete;
    CParserContextScope& operator=(const CParserContextScope&) = delete;
    ~CParserContextScope() {
        m_traverser.m_pParserContext.reset();
        // The record of parsed forms ends with the page, so a form used on two pages is parsed on
        // both. It holds bare addresses and is emptied before the references that keep these
        // addresses in use.
        m_traverser.m_parsedOnPage.clear();
        m_traverser.m_parsedHeld.clear();
    }

private:
    CDocTraverser& m_traverser;
};

// The resources of the page's parser context replaced for a scope.
class CDocTraverser::CResourcesScope {
public:
    // A null context makes the scope do nothing. The present resources are saved in the
    // initializer list, before the body replaces them; the context must outlive the scope.
    CResourcesScope(CParserContext* context, const CObjectPtr& resources)
        : m_pContext(context), m_saved(context != nullptr ? CObjectPtr(context->m_resources) : CObjectPtr()) {
        if (m_pContext != nullptr) m_pContext->m_resources = resources;
    }
    CResourcesScope(const CResourcesScope&) = delete;
    CResourcesScope& operator=(const CResourcesScope&) = delete;
    ~CResourcesScope() {
        if (m_pContext != nullptr) m_pContext->m_resources = m_saved;
    }

private:
    CParserContext* m_pContext;
    CObjectPtr m_saved;
};

// A flag set for a scope.
class CFlagScope {
public:
    // The destructor restores the earlier value and not false, so scopes on the same flag can be
    // nested: an inner one leaves the flag set for the outer one.
    explicit CFlagScope(bool& flag) : m_flag(flag), m_bSaved(flag) { m_flag = true; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;
    ~CFlagScope() { m_flag = m_bSaved; }

private:
    bool& m_flag;
    bool m_bSaved;
};

// -------------------------------------------------------------- document

CDocTraverser::CDocTraverser(CDocument* document) : m_pDocument(document) {}

CDocTraverser::~CDocTraverser() = default;

// The state of a traversal is reset before and after the walk, so the object can be used again and
// holds no document objects between runs. The result is false without a file, when a hook on the
// way here returns false, or when an error code is thrown.
bool CDocTraverser::TraverseDocument() {
    m_nPageNumber = 0;
    m_held.clear();
    m_seenNodes.clear();
    m_seenItems.clear();
    m_pageTreeBranch.clear();
    std::fill(std::begin(m_logged), std::end(m_logged), false);
    CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    if (file == nullptr) return false;
    bool result = false;
    try {
        const CObjectPtr encrypt = file->GetEncrypt();
        // The encryption dictionary comes first; when its hook refuses, neither the catalog nor
        // the info dictionary is visited.
        if (encrypt == nullptr || OnEncrypt(encrypt)) {
            const CObjectPtr info = file->GetInfo();
            // The info dictionary is visited only after the catalog has succeeded.
            result = OnCatalog(file->GetRoot()) && (info == nullptr || OnInfo(info));
        }
    } catch (TPDFErrorCode code) {
        // Reported before the page number is reset below, so that it is still the number of the
        // page where the walk stopped.
        ZAZ::IErrorContext::ReportError(this, new CError(code, 0));
        result = false;
    }
    m_held.clear();
    m_seenNodes.clear();
    m_seenItems.clear();
    m_pageTreeBranch.clear();
    m_nPageNumber = 0;
    return result;
}

// Output intents come before the pages, and the entries of the table after them, in the order of
// its rows. The first hook that returns false ends the visit.
bool CDocTraverser::OnCatalog(const CObjectPtr& catalog) {
    if (const CObjectPtr intents = Entry(catalog, "OutputIntents");
        intents != nullptr && !OnOutputIntents(intents))
        return false;
    if (const CObjectPtr pages = Entry(catalog, "Pages"); pages != nullptr) {
        bool visited = false;
        {
            // The inner braces limit the guard to the page tree; it is gone when the other entries
            // are visited.
            const ZAZ::CDynamicContextGuard guard(this);
            int count = 0;
            visited = OnPages(pages, CObjectPtr(), count);
        }
        // What follows the page tree belongs to no page.
        m_nPageNumber = 0;
        if (!visited) return false;
    }
    using THook = bool (CDocTraverser::*)(const CObjectPtr&);
    // A further catalog entry needs only a row here and a hook with this signature. A hook is not
    // called for an entry that is absent.
    static constexpr std::pair<const char*, THook> kEntries[] = {
        {"PageLabels", &CDocTraverser::OnPageLabels},
        {"Names", &CDocTraverser::OnNames},
        {"Dests", &CDocTraverser::OnDests},
        {"ViewerPreferences", &CDocTraverser::OnViewerPreferences},
        {"Outlines", &CDocTraverser::OnOutlines},
        {"Threads", &CDocTraverser::OnThreads},
        {"OpenAction", &CDocTraverser::OnOpenAction},
        {"AA", &CDocTraverser::OnAdditionalActions},
        {"URI", &CDocTraverser::OnAction},
        {"AcroForm", &CDocTraverser::OnAcroForm},
        {"StructTreeRoot", &CDocTraverser::OnStructTreeRoot},
        {"MarkInfo", &CDocTraverser::OnMarkInfo},
        {"SpiderInfo", &CDocTraverser::OnSpiderInfo},
    };
    for (const auto& [key, hook] : kEntries)
        if (const CObjectPtr entry = Entry(catalog, key); entry != nullptr && !(this->*hook)(entry))
            return false;
    return true;
}

// Used for Resources, MediaBox and Rotate, which PDF lets a page take over from the nodes above
// it.
CObjectPtr CDocTraverser::GetInheritedAttribute(const CObjectPtr& node, const char* key) {
    return node != nullptr ? CPage::GetAttribute(node, key) : CObjectPtr();
}

// ----------------------------------------------------------- page tree

// The first node entered owns the walk of the branch and counts its pages;
// a node entered below it leaves its kids, and its count, to that walk.
bool CDocTraverser::OnPages(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount) {
    // Set first, so that a node passed over counts no pages.
    pageCount = 0;
    if (node != nullptr) {
        // A node met before in this traversal (a cycle, or a subtree listed
        // twice) and one deeper than a page tree may be are passed over.
        if (m_pageTreeBranch.size() >= kMaxPageTreeDepth || !m_seenNodes.insert(node.Get()).second) {
            // The result is true, so the walk goes on with the next kid. The depth is tested
            // before the insertion: a node refused for its depth is not marked as seen and can
            // still be visited at a higher place.
            LogRepeat(ePageTree, node);
            return true;
        }
        // m_seenNodes holds only addresses. The reference keeps the object alive, so that no other
        // object can get its address and be taken for it.
        m_held.push_back(node);
    }
    const CObjectPtr kids = Entry(node, "Kids");
    // A node without a Kids array is taken as a page, whatever its Type says.
    if (!IsArray(kids)) {
        ++m_nPageNumber;
        pageCount = 1;
        return OnPage(node, parent);
    }
    // Determined before the push below, after which the branch is no longer empty.
    const bool owner = m_pageTreeBranch.empty();
    m_pageTreeBranch.push_back({node, kids, kids->GetSize(), 0});
    if (!owner) return true;
    // The count is the difference of page numbers: starting after page 4 and ending at page 9
    // gives 5.
    const int first = m_nPageNumber;
    const bool result = WalkPageTreeBranch();
    // A walk that was stopped leaves nodes on the branch. They are removed, or the next call would
    // not see itself as the owner.
    m_pageTreeBranch.clear();
    pageCount = m_nPageNumber - first;
    return result;
}

// Replaces recursion with an explicit branch: the node at its end is worked off first. With root
// kids A and p3, and A holding p1 and p2, OnPages pushes A, the loop visits p1 and p2, drops A and
// then visits p3, so the pages are numbered in reading order.
bool CDocTraverser::WalkPageTreeBranch() {
    while (!m_pageTreeBranch.empty()) {
        TBranchNode& top = m_pageTreeBranch.back();
        if (top.next == top.count) {
            m_pageTreeBranch.pop_back();
            continue;
        }
        // OnPages may push onto the branch, and the vector may then move its elements. So the node
        // is copied and next advanced before the call, and top is not used after it.
        const CObjectPtr node = top.node;
        const CObjectPtr kid = top.kids.GetProxy()[top.next++];
        int kidCount = 0;
        if (!OnPages(kid, node, kidCount)) return false;
    }
    return true;
}

// Failing contents or a failed parse end the traversal, while the results of annotations and of
// the table's entries are ignored. The context scope covers the whole method, so annotation
// appearances share the page's budget and its record of parsed forms.
bool CDocTraverser::OnPage(const CObjectPtr& page, const CObjectPtr&) {
    const CParserContextScope context(*this, GetInheritedAttribute(page, "Resources"));
    if (const CObjectPtr contents = Entry(page, "Contents"); contents != nullptr) {
        CByteStreamPtr stream;
        if (!OnContents(contents, stream)) return false;
        CRect box;
        box = GetInheritedAttribute(page, "MediaBox");
        const int rotate = IntegerOf(GetInheritedAttribute(page, "Rotate"));
        if (!Parse(stream.Get(), box, rotate, m_pParserContext.get())) return false;
    }
    if (const CObjectPtr annots = Entry(page, "Annots"); IsArray(annots)) {
        for (int index = 0; index < annots->GetSize(); ++index) OnAnnot(annots.GetProxy()[index]);
    }
    using THook = bool (CDocTraverser::*)(const CObjectPtr&);
    static constexpr std::pair<const char*, THook> kEntries[] = {
        {"BoxColorInfo", &CDocTraverser::OnBoxColorInfo},
        {"Group", &CDocTraverser::OnGroup},
        {"Thumb", &CDocTraverser::OnImage},
        {"B", &CDocTraverser::OnBeads},
        {"AA", &CDocTraverser::OnAdditionalActions},
        {"SeparationInfo", &CDocTraverser::OnSeparationInfo},
    };
    for (const auto& [key, hook] : kEntries)
        if (const CObjectPtr entry = Entry(page, key); entry != nullptr) (this->*hook)(entry);
    return true;
}

// Both page contents and nested streams pass through here. The parser gets a pointer to
// m_nPageBudget and not a fresh allowance, so forms that draw many other forms cannot multiply the
// work of a page.
bool CDocTraverser::Parse(IByteStream* stream, const CRect& box, int rotate, CParserContext* context) {
    const std::unique_ptr<CContentParser> parser(OnCreateContentTraverser(stream, box, rotate));
    if (parser == nullptr) return false;
    parser->ShareOperatorBudget(&m_nPageBudget);
    return parser->ParseContent(context, false);
}

// The caller owns the parser returned; Parse puts it into a unique_ptr.
CContentParser* CDocTraverser::OnCreateContentTraverser(IByteStream* stream, const CRect& box, int rotate) {
    return new CContentTraverser(this, stream, box, rotate);
}

// ------------------------------------------------------------- contents

bool CDocTraverser::OnContents(const CObjectPtr& contents, CByteStreamPtr& stream) {
    // An array is visited item by item through this same method, so arrays inside arrays work too.
    // MayEnter stops one that contains itself; its stream then stays null and the outer array
    // leaves it out.
    if (!IsArray(contents)) return OnContent(contents, stream);
    if (!MayEnter(eContents, contents)) return true;
    const CActiveScope active(*this, contents);
    // The space keeps the tokens at a joint apart: "1 0" followed by "0 1 re" would otherwise read
    // as "1 00 1 re".
    const ZAZ::CObjectPtr<ZAZ::CCompoundStream> joined(new ZAZ::CCompoundStream(" "));
    stream = joined.Get();
    for (int index = 0; index < contents->GetSize(); ++index) {
        CByteStreamPtr part;
        if (!OnContents(contents.GetProxy()[index], part)) return false;
        // A part is null when the item holds no stream. Such parts and invalid streams are left
        // out, and the others are still joined.
        if (part != nullptr && part->IsValid()) joined->OnAddStream(part.Get());
    }
    return true;
}

// For anything but a stream the output parameter is left as it was, and the result is still true.
bool CDocTraverser::OnContent(const CObjectPtr& contents, CByteStreamPtr& stream) {
    if (IsStreamValue(contents)) stream = contents->GetDecodedStream();
    return true;
}

// ------------------------------------------------------------ annotations

bool CDocTraverser::OnAnnot(const CObjectPtr& annot) {
    // Having both a destination and an action is reported as inconsistent, but both are visited.
    // Their results are ignored, so the appearances are visited in any case.
    const CObjectPtr dest = Entry(annot, "Dest");
    const CObjectPtr action = Entry(annot, "A");
    if (dest != nullptr && action != nullptr) Report(kInconsistentKeys, "key1", "Dest", "key2", "A");
    if (dest != nullptr) OnDestination(dest);
    if (action != nullptr) OnAction(action);
    // Its triggers (page open and close, focus, mouse) are actions too.
    if (const CObjectPtr triggers = Entry(annot, "AA"); triggers != nullptr) OnAdditionalActions(triggers);
    const CObjectPtr appearances = Entry(annot, "AP");
    if (!IsDictionary(appearances)) return true;
    const bool hasState = Entry(annot, "AS") != nullptr;
    // Appearance streams without resources of their own draw a widget with
    // the form's default resources.
    std::unique_ptr<CResourcesScope> resources;
    // The scope is made through a pointer so that it can be opened on this condition and still
    // last to the end of the method. OnForm then finds the form's default resources where it would
    // otherwise find the page's.
    if (NameIs(Entry(annot, "Subtype"), "Widget")) {
        const CObjectPtr catalog = m_pDocument != nullptr ? m_pDocument->GetCatalog() : CObjectPtr();
        resources = std::make_unique<CResourcesScope>(m_pParserContext.get(),
                                                      Entry(Entry(catalog, "AcroForm"), "DR"));
    }
    bool reported = false;
    for (int p = appearances->GetBegin(); p != appearances->GetEnd(); p = appearances->GetNext(p)) {
        const CObjectPtr appearance = appearances->GetValue(p);
        if (IsStreamValue(appearance)) {
            OnXObject(appearance);
            continue;
        }
        // Only a dictionary holds states; a null or a name is no appearance.
        if (!IsDictionary(appearance)) continue;
        // Several appearance states need AS to choose among them. A missing one is reported once
        // for the annotation, however many of its appearances are dictionaries.
        if (!hasState && !reported) {
            Report(kKeyMissing, "key", "AS", nullptr, nullptr);
            reported = true;
        }
        // All states are visited, not just the one AS selects.
        for (int q = appearance->GetBegin(); q != appearance->GetEnd(); q = appearance->GetNext(q))
            OnXObject(appearance->GetValue(q));
    }
    return true;
}

// ---------------------------------------------------------------- actions

bool CDocTraverser::OnAdditionalActions(const CObjectPtr& actions) {
    // Only the names in kTriggers are looked up; an entry under another key is not visited.
    for (const char* trigger : kTriggers)
        if (const CObjectPtr action = Entry(actions, trigger); action != nullptr && !OnAction(action))
            return false;
    return true;
}

// PDF allows an array, which is a destination, or a dictionary, which is an action. Other values
// are passed over.
bool CDocTraverser::OnOpenAction(const CObjectPtr& action) {
    if (IsArray(action) && !OnDestination(action)) return false;
    return IsDictionary(action) ? OnAction(action) : true;
}

// Follows the chain through Next by recursion. Only actions on the current chain are refused, so
// two annotations may share an action and it is visited for both.
bool CDocTraverser::OnAction(const CObjectPtr& action) {
    if (!MayEnter(eAction, action)) return true;
    const CActiveScope active(*this, action);
    const CObjectPtr type = Entry(action, "S");
    if (NameIs(type, "GoTo") && !OnDestination(Entry(action, "D"))) return false;
    if (NameIs(type, "GoToR")) {
        // The destination's page is a page number of the other document.
        const CFlagScope remote(m_bRemoteDestination);
        if (!OnDestination(Entry(action, "D"))) return false;
    }
    // Next holds one action or an array of them. The flag for remote destinations has been
    // restored by now, so it does not reach the actions that follow.
    const CObjectPtr next = Entry(action, "Next");
    if (!IsArray(next)) return next != nullptr ? OnAction(next) : true;
    for (int index = 0; index < next->GetSize(); ++index)
        if (!OnAction(next.GetProxy()[index])) return false;
    return true;
}

// Named destinations are not resolved here. What is wrong with an array is reported and does not
// make the result false.
bool CDocTraverser::OnDestination(const CObjectPtr& destination) {
    if (IsArray(destination)) CheckDestinationArray(destination);
    return true;
}

// Within the document the page must be a reference to an object of Type Page; for another document
// it must be a number from 0 up. So [3 /Fit] passes for GoToR and is reported for GoTo.
void CDocTraverser::CheckDestinationArray(const CObjectPtr& destination) {
    const CObjectPtr page = destination->GetAt(0);
    const bool validPage =
        m_bRemoteDestination ? IsInteger(page) && page->GetIntegerValue() >= 0
                             : page != nullptr && page->IsReference() && NameIs(Entry(page, "Type"), "Page");
    if (!validPage) Report(kBadDestinationPage);
    const TDestinationType* type = DestinationType(NameOf(destination->GetAt(1)));
    // Without a known type there is no length to compare with, so the check ends. A bad page alone
    // does not end it.
    if (type == nullptr) {
        Report(kUnknownDestinationType);
        return;
    }
    if (destination->GetSize() != type->nSize) {
        Report(kBadDestinationOperands);
        return;
    }
    // For [page /XYZ 0 792 null] the size is 5 and the indexes 2 to 4 are checked. The first bad
    // operand ends the check, so operands are reported once for a destination.
    for (int index = 2; index < 2 + type->nOperands; ++index) {
        if (!IsNumberOrNull(destination->GetAt(index))) {
            Report(kBadDestinationOperands);
            return;
        }
    }
}

// ---------------------------------------------------------------- outline

bool CDocTraverser::OnOutlines(const CObjectPtr& outlines) {
    // The root is no item: an item leading back to it ends its list.
    if (outlines != nullptr && m_seenItems.insert(outlines.Get()).second) m_held.push_back(outlines);
    // Walks the top-level items, and each call visits the whole subtree of its item before the
    // next sibling. An item seen before ends the list, since its Next could lead round in a
    // circle.
    for (CObjectPtr item = Entry(outlines, "First"); item != nullptr; item = Entry(item, "Next")) {
        if (!m_seenItems.insert(item.Get()).second) {
            LogRepeat(eOutline, item);
            break;
        }
        m_held.push_back(item);
        if (!OnOutlineItem(item, outlines)) return false;
    }
    return true;
}

// The first call visits the whole subtree: children are queued, and visited
// by the first call's loop, so that a deep outline keeps the stack flat.
bool CDocTraverser::OnOutlineItem(const CObjectPtr& item, const CObjectPtr& parent) {
    // Read before the flag is set. Calls made from VisitQueuedOutlineItems find the flag set, only
    // queue their children and return.
    const bool outermost = !m_bOutlineWalk;
    const CFlagScope walking(m_bOutlineWalk);
    const CObjectPtr itemParent = Entry(item, "Parent");
    // Links are compared by object identity. A wrong one is reported and the visit goes on.
    if (itemParent.Get() != parent.Get()) ReportLink("Parent", itemParent, parent);
    const CObjectPtr dest = Entry(item, "Dest");
    const CObjectPtr action = Entry(item, "A");
    if (dest != nullptr && action != nullptr) Report(kInconsistentKeys, "key1", "Dest", "key2", "A");
    if (dest != nullptr && !OnDestination(dest)) return false;
    if (action != nullptr && !OnAction(action)) return false;
    VisitChildren(item);
    if (outermost) VisitQueuedOutlineItems();
    return true;
}

// Checks the links of one list of siblings while collecting it: the first child must have no Prev,
// each later one must point to its predecessor, and Last must be the last child reached. For an
// item without children, Last must be absent.
void CDocTraverser::VisitChildren(const CObjectPtr& item) {
    std::vector<CObjectPtr> children;
    CObjectPtr previous;
    for (CObjectPtr child = Entry(item, "First"); child != nullptr; child = Entry(child, "Next")) {
        // The set covers the whole outline, so an item listed under two parents is visited only
        // under the first.
        if (!m_seenItems.insert(child.Get()).second) {
            LogRepeat(eOutline, child);
            break;
        }
        m_held.push_back(child);
        children.push_back(child);
        const CObjectPtr prev = Entry(child, "Prev");
        if (prev.Get() != previous.Get()) ReportLink("Prev", prev, previous);
        previous = child;
    }
    const CObjectPtr last = Entry(item, "Last");
    if (last.Get() != previous.Get()) ReportLink("Last", last, previous);
    // Last first, so that the children are taken off in their order.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        m_outlineQueue.emplace_back(*child, item);
}

// Taking items from the back gives the order of the outline: children a, b, c are queued as c, b,
// a; a is taken first, and its own children then lie above b. A false result for one item does not
// stop the others.
void CDocTraverser::VisitQueuedOutlineItems() {
    while (!m_outlineQueue.empty()) {
        // Moved out and removed before the visit, because the visit queues further items on the
        // same vector.
        const auto [child, parent] = std::move(m_outlineQueue.back());
        m_outlineQueue.pop_back();
        OnOutlineItem(child, parent);
    }
}

bool CDocTraverser::OnOutputIntents(const CObjectPtr& intents) {
    if (!IsArray(intents)) return true;
    for (int index = 0; index < intents->GetSize(); ++index)
        if (!OnOutputIntent(intents.GetProxy()[index])) return false;
    return true;
}

// --------------------------------------------------- resources of content

bool CDocTraverser::OnXObject(const CObjectPtr& xobject) {
    // Other subtypes are passed over with a true result.
    const CObjectPtr subtype = Entry(xobject, "Subtype");
    if (NameIs(subtype, "Form")) return OnForm(xobject);
    if (NameIs(subtype, "Image")) return OnImage(xobject);
    return true;
}

bool CDocTraverser::OnForm(const CObjectPtr& form) {
    // The group is visited each time the form is reached, before the checks for nesting and for an
    // earlier parse on the page.
    if (const CObjectPtr group = Entry(form, "Group"); group != nullptr && !OnGroup(group)) return false;
    if (!MayEnter(eForm, form)) return true;
    const CActiveScope active(*this, form);
    CObjectPtr resources = Entry(form, "Resources");
    // A form without resources of its own uses those of the page's context, which CResourcesScope
    // may have replaced for a widget.
    if (resources == nullptr && m_pParserContext != nullptr) resources = m_pParserContext->m_resources;
    // The outcome of the nested parse does not affect the result, so a broken form does not stop
    // the content that draws it.
    if (IsStreamValue(form) && FirstParseOnPage(form, resources)) ParseNested(form, resources);
    return true;
}

bool CDocTraverser::OnPattern(const CObjectPtr& pattern) {
    const CObjectPtr type = Entry(pattern, "PatternType");
    if (!IsInteger(type)) return true;
    // Type 1 is a tiling pattern: its cell is content and is parsed like a form, but without
    // falling back to the page's resources. Type 2 below is a shading pattern, which has no
    // content and only refers to other objects.
    if (type->GetIntegerValue() == 1) {
        if (!MayEnter(eForm, pattern)) return true;
        const CActiveScope active(*this, pattern);
        const CObjectPtr resources = Entry(pattern, "Resources");
        if (FirstParseOnPage(pattern, resources)) ParseNested(pattern, resources);
        return true;
    }
    if (type->GetIntegerValue() != 2) return true;
    if (const CObjectPtr shading = Entry(pattern, "Shading"); shading != nullptr && !OnShading(shading))
        return false;
    const CObjectPtr state = Entry(pattern, "ExtGState");
    return state == nullptr || OnExtGState(state);
}

// The key is the pair of form and resources, because the same names can mean other objects under
// other resources. A form without its own, drawn by the page and again by a widget, is parsed
// twice; a second drawing by the page is not.
bool CDocTraverser::FirstParseOnPage(const CObjectPtr& form, const CObjectPtr& resources) {
    if (!m_parsedOnPage.emplace(form.Get(), resources.Get()).second) return false;
    // Held for the page, so that the identities stay theirs.
    m_parsedHeld.push_back(form);
    m_parsedHeld.push_back(resources);
    return true;
}

void CDocTraverser::ParseNested(const CObjectPtr& object, const CObjectPtr& resources) {
    const CByteStreamPtr stream = IsStreamValue(object) ? object->GetDecodedStream() : CByteStreamPtr();
    // A stream that cannot be decoded is left out without a report from here.
    if (IsStreamValue(object) && (stream == nullptr || !stream->IsValid())) return;
    CRect box;
    box = Entry(object, "BBox");
    // The nested content gets a context of its own, so its names are looked up in its own
    // resources and the page's context is not changed.
    CParserContext context(m_pDocument, resources);
    Parse(stream.Get(), box, 0, &context);
}

// Masks and alternates are images themselves and come back to this method; MayEnter stops an image
// that serves as its own mask.
bool CDocTraverser::OnImage(const CObjectPtr& image) {
    if (!MayEnter(eImage, image)) return true;
    const CActiveScope active(*this, image);
    for (const char* key : {"Mask", "SMask"})
        if (const CObjectPtr mask = Entry(image, key); mask != nullptr && !OnMask(mask)) return false;
    if (const CObjectPtr space = Entry(image, "ColorSpace"); space != nullptr && !OnColorSpace(space))
        return false;
    const CObjectPtr alternates = Entry(image, "Alternates");
    for (int index = 0; IsArray(alternates) && index < alternates->GetSize(); ++index)
        if (!OnAlternateImage(alternates.GetProxy()[index])) return false;
    return true;
}

bool CDocTraverser::OnMask(const CObjectPtr& mask) {
    // Mask may also be an array of colour ranges, which holds nothing to visit.
    return IsStreamValue(mask) ? OnImage(mask) : true;
}

bool CDocTraverser::OnAlternateImage(const CObjectPtr& alternate) {
    return OnImage(Entry(alternate, "Image"));
}

bool CDocTraverser::OnShading(const CObjectPtr& shading) {
    if (const CObjectPtr space = Entry(shading, "ColorSpace"); space != nullptr && !OnColorSpace(space))
        return false;
    const CObjectPtr function = Entry(shading, "Function");
    return function == nullptr || OnFunction(function);
}

// ------------------------------------------------------------------ fonts

bool CDocTraverser::OnFont(const CObjectPtr& font, bool) {
    // The encoding is visited before the part that depends on the kind, and a false result there
    // ends the visit of the font.
    const int kind = FontKind(font);
    bool flag = true;
    if (const CObjectPtr encoding = Entry(font, "Encoding");
        encoding != nullptr && !OnEncoding(encoding, kind, flag))
        return false;
    switch (kind) {
        case 2:
            return OnFontTrueType(font);
        case 3:
            return OnFontType3(font);
        case 1:
            return OnFontType1(font);
        default:
            return OnFontType0(font);
    }
}

// The second argument of OnFontDescriptor is true for the two CIDFont hooks and false for simple
// fonts; the third is a kind code. OnFontDescriptor here uses neither.
bool CDocTraverser::OnFontType1(const CObjectPtr& font) {
    const CObjectPtr descriptor = Entry(font, "FontDescriptor");
    return descriptor == nullptr || OnFontDescriptor(descriptor, false, 1);
}

bool CDocTraverser::OnFontTrueType(const CObjectPtr& font) {
    const CObjectPtr descriptor = Entry(font, "FontDescriptor");
    return descriptor == nullptr || OnFontDescriptor(descriptor, false, 2);
}

bool CDocTraverser::OnFontType3(const CObjectPtr& font) {
    const CObjectPtr descriptor = Entry(font, "FontDescriptor");
    return descriptor == nullptr || OnFontDescriptor(descriptor, false, 3);
}

bool CDocTraverser::OnFontType0(const CObjectPtr& font) {
    const CObjectPtr descendants = Entry(font, "DescendantFonts");
    // Only the first descendant is taken; PDF gives a Type 0 font exactly one.
    const CObjectPtr descendant = IsArray(descendants) ? descendants->GetAt(0) : CObjectPtr();
    if (!IsDictionary(descendant)) return true;
    const CObjectPtr subtype = Entry(descendant, "Subtype");
    if (NameIs(subtype, "CIDFontType0")) return OnCIDFontType0(descendant);
    if (NameIs(subtype, "CIDFontType2")) return OnCIDFontType2(descendant);
    return true;
}

bool CDocTraverser::OnCIDFontType0(const CObjectPtr& font) {
    const CObjectPtr descriptor = Entry(font, "FontDescriptor");
    return descriptor == nullptr || OnFontDescriptor(descriptor, true, 0);
}

bool CDocTraverser::OnCIDFontType2(const CObjectPtr& font) {
    const CObjectPtr descriptor = Entry(font, "FontDescriptor");
    return descriptor == nullptr || OnFontDescriptor(descriptor, true, 2);
}

bool CDocTraverser::OnFontDescriptor(const CObjectPtr& descriptor, bool, int) {
    // The first font file present is visited and the others are not looked at.
    if (const CObjectPtr file = Entry(descriptor, "FontFile"); file != nullptr) return OnFontFile(file);
    if (const CObjectPtr file = Entry(descriptor, "FontFile2"); file != nullptr) return OnFontFile2(file);
    if (const CObjectPtr file = Entry(descriptor, "FontFile3"); file != nullptr) return OnFontFile3(file);
    return true;
}

// ---------------------------------------------------------------- reports

bool CDocTraverser::MayEnter(TLink link, const CObjectPtr& object) {
    // A false result means the object is already being visited or the chain is at its limit.
    // Callers then return true, so that the walk passes over it and continues; after a true result
    // they open a CActiveScope before going deeper.
    if (object == nullptr) return true;
    if (!Entered(object) && m_active.size() < kMaxActiveNesting) return true;
    LogRepeat(link, object);
    return false;
}

void CDocTraverser::LogRepeat(TLink link, const CObjectPtr& object) {
    // One message for each kind of link in a traversal, so that a damaged document does not flood
    // the log; TraverseDocument clears the flags.
    if (m_logged[link]) return;
    m_logged[link] = true;
    // Indexed by TLink, so the order must follow that enumeration.
    static constexpr const char* kLinks[] = {"page tree", "outline", "action chain",
                                             "contents",  "form",    "image"};
    const CReferenceText reference(object);
    CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive,
                  "The {} holds {} again or nests too deep; it is not visited again (further cases are not "
                  "logged).",
                  kLinks[link], reference.text);
}

void CDocTraverser::Report(TPDFErrorCode code) {
    ZAZ::IErrorContext::ReportError(this, new CError(code, 0));
}

// The first name and value are needed; a null name2 leaves out the second pair.
void CDocTraverser::Report(TPDFErrorCode code, const char* name1, const char* value1, const char* name2,
                           const char* value2) {
    auto* error = new CError(code, 0);
    error->GetProperties().Add(name1, value1);
    if (name2 != nullptr) error->GetProperties().Add(name2, value2);
    ZAZ::IErrorContext::ReportError(this, error);
}

// v1 is the link found and v2 the one expected. A missing object appears as "0 0 R": a child
// without Prev that should point to object 12 gives v1 "0 0 R" and v2 "12 0 R".
void CDocTraverser::ReportLink(const char* key, const CObjectPtr& found, const CObjectPtr& expected) {
    auto* error = new CError(kWrongValue, 0);
    error->GetProperties().Add("key", key);
    error->GetProperties().Add("v1", CReferenceText(found).text);
    error->GetProperties().Add("v2", CReferenceText(expected).text);
    ZAZ::IErrorContext::ReportError(this, error);
}

ZAZ::CErrorHandler* CDocTraverser::OnGetErrorHandler() {
    return ZAZ::IErrorContext::GetErrorHandler(m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr);
}

void CDocTraverser::OnReportError(ZAZ::CContextError* error) {
    // The page number is added before the error goes on to the file's context, which does not know
    // which page is being visited.
    OnAddContextInfo(error);
    ZAZ::IErrorContext::ReportError(m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr, error);
}

void CDocTraverser::OnReport(TPDFErrorCode code, va_list arguments) {
    ZAZ::IErrorContext::ReportV(m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr, code, arguments);
}

void CDocTraverser::OnAddContextInfo(ZAZ::CContextError* error) {
    // 0 stands for no page: OnCatalog sets it back after the page tree, so errors from the outline
    // or the form carry no page number.
    if (m_nPageNumber != 0) error->GetProperties().Add(ZAZ::CError::g_szPageNo, m_nPageNumber);
}

// ------------------------------------------------------ content traverser

CContentTraverser::CContentTraverser(CDocTraverser* traverser, IByteStream* stream, const CRect& box,
                                     int rotate)
    : CContentParser(traverser->GetDocument(), stream, box, rotate), m_pTraverser(traverser) {}

CContentTraverser::~CContentTraverser() = default;

// Looks in the context of the parse that is running, so a name inside a form is resolved in that
// form's resources and not in the page's.
CObjectPtr CContentTraverser::Resource(const char* category, const char* name) const {
    return m_pContext != nullptr ? m_pContext->m_resources.GetResource(category, name) : CObjectPtr();
}

// Like the overrides below, shows the resource to the traverser first and then calls the base
// method in every case, also when the name is not found, so that the parser's own handling of the
// operator is kept.
void CContentTraverser::OnGraphicsStateParameters(const char* name) {
    if (const CObjectPtr state = Resource("ExtGState", name); state != nullptr)
        m_pTraverser->OnExtGState(state);
    CContentParser::OnGraphicsStateParameters(name);
}

void CContentTraverser::OnStrokeColorSpace(const char* name) {
    if (const CObjectPtr space = Resource("ColorSpace", name); space != nullptr)
        m_pTraverser->OnColorSpace(space);
    CContentParser::OnStrokeColorSpace(name);
}

void CContentTraverser::OnFillColorSpace(const char* name) {
    if (const CObjectPtr space = Resource("ColorSpace", name); space != nullptr)
        m_pTraverser->OnColorSpace(space);
    CContentParser::OnFillColorSpace(name);
}

void CContentTraverser::OnStrokeColor(const CColor& color, const char* pattern) {
    // The pattern name is null when a plain colour is set, and then there is nothing to look up.
    if (const CObjectPtr found = pattern != nullptr ? Resource("Pattern", pattern) : CObjectPtr();
        found != nullptr)
        m_pTraverser->OnPattern(found);
    CContentParser::OnStrokeColor(color, pattern);
}

void CContentTraverser::OnFillColor(const CColor& color, const char* pattern) {
    if (const CObjectPtr found = pattern != nullptr ? Resource("Pattern", pattern) : CObjectPtr();
        found != nullptr)
        m_pTraverser->OnPattern(found);
    CContentParser::OnFillColor(color, pattern);
}

void CContentTraverser::OnFillWithShading(const char* name) {
    if (const CObjectPtr shading = Resource("Shading", name); shading != nullptr)
        m_pTraverser->OnShading(shading);
    CContentParser::OnFillWithShading(name);
}

// The traverser may parse a form here with another parser, which draws on the same page budget,
// before this parser goes on.
void CContentTraverser::OnInvokeXObject(const char* name) {
    if (const CObjectPtr xobject = Resource("XObject", name); xobject != nullptr)
        m_pTraverser->OnXObject(xobject);
    CContentParser::OnInvokeXObject(name);
}

void CContentTraverser::OnFont(const char* name, double size) {
    if (const CObjectPtr font = Resource("Font", name); font != nullptr) m_pTraverser->OnFont(font, false);
    CContentParser::OnFont(name, size);
}

}  // namespace PDF
