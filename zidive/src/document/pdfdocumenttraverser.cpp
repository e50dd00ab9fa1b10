#include "zidive/document/pdfdocumenttraverser.h"

#include <cstring>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kBadKids = 0x80410403;
// The branch lives on the heap, as the page tree's own walks keep theirs:
// as deep as those read a tree, and no deeper.
constexpr std::size_t kMaxBranchDepth = CBTree::kMaxWalkDepth;
// Resource categories are passed in a buffer of this size.
constexpr std::size_t kCategoryBytes = 80;

bool IsStream(const CObjectPtr& value) {
    return value != nullptr && value->IsStream();
}

// The normal appearance form of an annotation: "N" itself, or its state of
// the annotation's "AS" (else "V") name, else the first state it holds.
CObjectPtr NormalAppearance(const CObjectPtr& annot) {
    const CObjectPtr normal = Entry(Entry(annot, "AP"), "N");
    if (IsStream(normal) || !IsDictionary(normal) || normal->GetBegin() == normal->GetEnd()) return normal;
    const char* state = NameOf(Entry(annot, "AS"));
    if (state == nullptr) state = NameOf(Entry(annot, "V"));
    const CObjectPtr chosen = state != nullptr ? Entry(normal, state) : CObjectPtr();
    return IsStream(chosen) ? chosen : normal->GetValue(normal->GetBegin());
}

}  // namespace

// The branch of the walk that entered its first node: left, each node
// unlocked and unloaded, when that walk ends, also when it stops early.
class CDocumentTraverser::CBranchScope {
public:
    CBranchScope(CDocumentTraverser& traverser, bool owner) : m_traverser(traverser), m_bOwner(owner) {}
    ~CBranchScope() {
        if (m_bOwner)
            while (!m_traverser.m_branchNodes.empty()) m_traverser.LeaveNode();
    }
    CBranchScope(const CBranchScope&) = delete;
    CBranchScope& operator=(const CBranchScope&) = delete;

private:
    CDocumentTraverser& m_traverser;
    bool m_bOwner;
};

void CDocumentTraverser::LeaveNode() {
    CBranchNode& left = m_branchNodes.back();
    m_branch.erase(left.node.Get());
    if (left.locked) left.node->Unlock();
    left.node->Unload();
    m_branchNodes.pop_back();
}

bool CDocumentTraverser::Traverse() {
    const CObjectPtr catalog = m_pDocument != nullptr ? m_pDocument->GetCatalog() : CObjectPtr();
    if (catalog == nullptr) return false;
    m_aHeldNodes.clear();
    m_visitedNodes.clear();
    m_branch.clear();
    const bool result = OnCatalog(catalog);
    m_aHeldNodes.clear();
    m_visitedNodes.clear();
    return result;
}

bool CDocumentTraverser::OnCatalog(const CObjectPtr& catalog) {
    const CObjectPtr defaultResources = Entry(Entry(catalog, "AcroForm"), "DR");
    if (defaultResources != nullptr) OnResources(defaultResources);
    int pageNumber = 1;
    return OnPageTree(Entry(catalog, "Pages"), pageNumber);
}

void CDocumentTraverser::ReportBadNode(const CObjectPtr& node) const {
    CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    if (file != nullptr)
        ZAZ::IErrorContext::ReportError(file,
                                        new CError(kBadKids, node != nullptr ? node->GetObjNumber() : 0));
}

// A node on the current branch is a cycle and stops the walk; one met before
// in this walk is a subtree listed twice and is passed over, so that no page
// is visited twice and 30 levels of [N N] do not cost 2^30 visits.
bool CDocumentTraverser::OnPageTree(const CObjectPtr& node, int& pageNumber) {
    if (node == nullptr || m_branch.count(node.Get()) != 0 || m_branchNodes.size() >= kMaxBranchDepth) {
        ReportBadNode(node);
        return false;
    }
    if (!m_visitedNodes.insert(node.Get()).second) {
        ReportBadNode(node);
        return true;
    }
    m_aHeldNodes.push_back(node);
    const CObjectPtr type = Entry(node, "Type");
    if (NameIs(type, "Page")) {
        const bool result = OnPage(node, pageNumber);
        node->Unload();
        ++pageNumber;
        return result;
    }
    if (NameIs(type, "Catalog")) return false;
    return OnIntermediateNode(node, pageNumber);
}

// The first node entered owns the walk of the branch; a node entered below
// it leaves its kids to that walk.
bool CDocumentTraverser::OnIntermediateNode(const CObjectPtr& node, int& pageNumber) {
    const bool owner = m_branchNodes.empty();
    const CBranchScope scope(*this, owner);
    m_branch.insert(node.Get());
    m_branchNodes.push_back({node, CObjectPtr(), 0, 0, node->Lock()});
    if (!OnResources(Entry(node, "Resources"))) return false;
    const CObjectPtr kids = Entry(node, "Kids");
    if (!IsArray(kids)) {
        ReportBadNode(node);
        return false;
    }
    const int count = kids->GetSize();
    if (count == 0) {
        const CObjectPtr pages = Entry(node, "Count");
        if (!IsInteger(pages) || pages->GetIntegerValue() != 0) return false;
    }
    m_branchNodes.back().kids = kids;
    m_branchNodes.back().count = count;
    return !owner || WalkBranch(pageNumber);
}

bool CDocumentTraverser::WalkBranch(int& pageNumber) {
    while (!m_branchNodes.empty()) {
        CBranchNode& top = m_branchNodes.back();
        if (top.next == top.count) {
            LeaveNode();
            continue;
        }
        const CObjectPtr kid = top.kids.GetProxy()[top.next++];
        if (!OnPageTree(kid, pageNumber)) return false;
    }
    return true;
}

bool CDocumentTraverser::OnPage(const CObjectPtr& page, int pageNumber) {
    if (!OnResources(Entry(page, "Resources"))) return false;
    if (!OnContents(Entry(page, "Contents"))) return false;
    const CObjectPtr annots = Entry(page, "Annots");
    const int count = IsArray(annots) ? annots->GetSize() : 0;
    for (int index = 0; index < count; ++index)
        if (!OnAnnot(annots.GetProxy()[index], page)) return false;
    return true;
}

bool CDocumentTraverser::OnAnnot(const CObjectPtr& annot, const CObjectPtr& page) {
    const CObjectPtr form = NormalAppearance(annot);
    return IsStream(form) ? OnResources(Entry(form, "Resources")) : true;
}

bool CDocumentTraverser::OnResources(const CObjectPtr& resources) {
    if (!IsDictionary(resources)) return true;
    char category[kCategoryBytes];
    for (int p = resources->GetBegin(); p != resources->GetEnd(); p = resources->GetNext(p)) {
        const CObjectPtr entries = resources->GetValue(p);
        if (!IsDictionary(entries)) continue;
        std::strncpy(category, resources->GetKey(p), sizeof(category) - 1);
        category[sizeof(category) - 1] = 0;
        for (int q = entries->GetBegin(); q != entries->GetEnd(); q = entries->GetNext(q))
            if (!OnResource(category, entries->GetKey(q), entries->GetValue(q))) return false;
    }
    return true;
}

// An array met again within one page's Contents (an array holding itself)
// is passed over.
bool CDocumentTraverser::OnContents(const CObjectPtr& contents) {
    if (contents == nullptr) return true;
    if (contents->IsStream()) return OnContent(contents);
    if (!contents->IsArray()) return true;
    if (m_nContentsNesting == 0) m_visitedContents.clear();
    if (m_nContentsNesting >= kMaxContentsNesting || !m_visitedContents.insert(contents.Get()).second)
        return true;
    ++m_nContentsNesting;
    bool result = true;
    for (int index = 0; result && index < contents->GetSize(); ++index)
        result = OnContents(contents.GetProxy()[index]);
    --m_nContentsNesting;
    return result;
}

}  // namespace PDF
