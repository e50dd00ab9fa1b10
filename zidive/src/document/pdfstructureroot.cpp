// The document's logical-structure root and its MarkInfo flag.
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Structure objects go into the object stream of category 7.
constexpr TObjStmCategory kStructureCategory = 7;

CObjectPtr FileCatalog(CFile* file) {
    return file != nullptr ? file->GetRoot() : CObjectPtr();
}

}  // namespace

// Reads the entry without creating one; a caller that needs a root to write to uses
// CreateStructTreeRoot.
CObjectPtr CDocument::GetStructTreeRoot() const {
    return m_pCatalog.GetProxy()["StructTreeRoot"];
}

// The new root stays locked, hence loaded, until the document ends.
CObjectPtr CDocument::CreateStructTreeRoot() {
    const CObjectPtr catalog = FileCatalog(m_pFile);
    if (catalog == nullptr) return CObjectPtr();
    CObjectPtr root = catalog->GetEntry("StructTreeRoot");
    // An existing root comes back as it is, with no check of its K or ParentTree, so a second call
    // neither replaces the tree nor sets the modified flag.
    if (root != nullptr) return root;
    root = m_pFile->CreateObject(0, 0, kStructureCategory);
    if (root == nullptr) return root;
    root->Lock();
    m_pLockedStructTreeRoot = root;
    const CObjectPtr kids = new CArrayObject();
    const CObjectPtr nums = new CArrayObject();
    const CObjectPtr parentTree = m_pFile->CreateObject(0, 0, kStructureCategory);
    if (parentTree != nullptr) parentTree->AddEntry("Nums", nums);
    root->AddEntry("Type", new CNameObject("StructTreeRoot"));
    root->AddEntry("K", kids);
    root->AddEntry("ParentTree", parentTree);
    // Counting starts at 0 because Nums is still empty. PDF wants this number above every key in
    // the parent tree, so code that adds a key has to raise it.
    root->AddEntry("ParentTreeNextKey", new CIntegerObject(0));
    // Linked in last, after its entries are set; from here on GetStructTreeRoot finds the root.
    catalog->AddEntry("StructTreeRoot", root);
    m_bModified = true;
    return root;
}

void CDocument::SetMarked(bool marked) {
    const CObjectPtr catalog = FileCatalog(m_pFile);
    CObjectPtr markInfo = catalog.GetProxy()["MarkInfo"];
    if (marked) {
        if (catalog == nullptr) return;
        if (markInfo == nullptr) {
            markInfo = new CDictionaryObject();
            catalog->AddEntry("MarkInfo", markInfo);
        }
        markInfo->AddEntry("Marked", new CBooleanObject(true));
    } else if (markInfo != nullptr && markInfo->IsDictionary()) {
        // Unmarking removes this one key and leaves the MarkInfo dictionary with its other
        // entries.
        markInfo->DeleteEntry("Marked");
    } else {
        // Without a MarkInfo dictionary there is nothing to unmark, so neither the catalog nor the
        // document is flagged as changed.
        return;
    }
    // A direct MarkInfo changes the catalog without going through it.
    if (!markInfo->IsReference()) catalog->SetDirty(true);
    m_bModified = true;
}

bool CDocument::IsMarked() const {
    const CObjectPtr marked = FileCatalog(m_pFile).GetProxy()["MarkInfo"].GetProxy()["Marked"];
    // A missing entry, one of another type and a plain false all read as unmarked.
    return marked != nullptr && marked->IsBoolean() && marked->GetBooleanValue();
}

CObjectPtr CDocument::GetStructParent(int key) const {
    const CObjectPtr parentTree = GetStructTreeRoot().GetProxy()["ParentTree"];
    if (parentTree == nullptr) return CObjectPtr();
    int found = 0;
    // Lookup tells in found which key its value belongs to. The value counts only if that is the
    // key asked for: with key 5 and found 3 the answer is null.
    CObjectPtr value = CNumberTree(parentTree).Lookup(key, found);
    return value != nullptr && found == key ? value : CObjectPtr();
}

}  // namespace PDF
