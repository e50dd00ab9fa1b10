// The input and output documents of the assembly layer and the operations of
// the output that are not page copies.
#include "zidive/gtl/gtldocument.h"

#include "object/pdfvalueaccess.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL {

CInputDocument::CInputDocument(ZAZ::CErrorContextPlug* plug) : CSplMrgInputDocument(plug) {
    // A subset font keeps its space glyph whenever it has a width.
    m_bKeepSpaceGlyph = true;
}

COutputDocument::COutputDocument(ZAZ::CErrorContextPlug* plug, bool separateAnnotations)
    : CSplMrgOutputDocument(plug), m_bSeparateAnnotations(separateAnnotations) {
    m_bKeepSpaceGlyph = true;
}

COutputDocument::~COutputDocument() = default;

bool COutputDocument::Close() {
    // Attributes that never became a transparency group's would be a Group
    // without S, which no reader accepts: left locked, they are never
    // written, and the groups' references to them read as null.
    m_pDelayedTransparencyGroup = nullptr;
    return CSplMrgOutputDocument::Close();
}

bool COutputDocument::MergeCompliance(CInputDocument* input) {
    if (input == nullptr) return false;
    const CCompliance& theirs = input->GetCompliance();
    if (!m_requestedCompliance.CanMergeWith(theirs) || !GetCompliance().IsCompatibleWith(theirs))
        return false;
    CDocument::MergeCompliance(theirs.GetCode());
    return true;
}

void COutputDocument::SetViewerSettings(PDF::CObject* settings) {
    const CObjectPtr catalog = GetCatalog();
    if (catalog == nullptr) return;
    for (const char* key : {"PageLayout", "PageMode", "ViewerPreferences"}) {
        const CObjectPtr value = settings != nullptr ? settings->GetEntry(key) : CObjectPtr();
        if (value != nullptr)
            catalog->AddEntry(key, value);
        else
            catalog->DeleteEntry(key);
    }
}

bool COutputDocument::SetParentTree(COutParentTree& tree) {
    const CObjectPtr root = Entry(GetCatalog(), "StructTreeRoot");
    if (root == nullptr) return false;
    root->DeleteEntry("ParentTree");
    root->DeleteEntry("ParentTreeNextKey");
    root->AddEntry("ParentTreeNextKey", CObjectPtr(new CIntegerObject(tree.GetParentTreeNextKey())));
    root->AddEntry("ParentTree", tree.Finalize());
    return true;
}

CObjectPtr COutputDocument::GetDelayedTransparencyGroup() {
    if (m_pDelayedTransparencyGroup != nullptr || GetFile() == nullptr) return m_pDelayedTransparencyGroup;
    const CObjectPtr group = GetFile()->CreateObject(0, 0, kNoObjectStream);
    if (group == nullptr) return group;
    group->SetValueObject(CObjectPtr(new CDictionaryObject()));
    group->Lock();
    m_pDelayedTransparencyGroup = group;
    return group;
}

void COutputDocument::UpgradeDelayedTransparencyGroups() {
    if (m_pDelayedTransparencyGroup == nullptr) return;
    m_pDelayedTransparencyGroup->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
    m_pDelayedTransparencyGroup->Unlock();
    m_pDelayedTransparencyGroup->Store(true);
    m_pDelayedTransparencyGroup = nullptr;
}

// ---- Copies

bool COutputDocument::AppendPage(CPage& page) {
    return CCopier(nullptr, this, 0).AppendPage(page);
}

bool COutputDocument::CopyPages(CInputDocument* input, int first, int last, unsigned flags,
                                ZAZ::CObjectArray<PDF::CObject*>& pages) {
    if (input == nullptr) return false;
    m_bOutlinesCopiedWithPages = (flags & eCopyOutlineItems) != 0;
    return CCopier(input, this, flags).CopyPages(first, last, pages);
}

ZAZ::CObjectPtr<CPage> COutputDocument::CopyPage(CPage& page, unsigned flags) {
    m_bOutlinesCopiedWithPages = (flags & eCopyOutlineItems) != 0;
    auto* input = dynamic_cast<CInputDocument*>(page.GetDocument());
    return CCopier(input, this, flags).CopyPage(page);
}

ZAZ::CObjectPtr<CGroup> COutputDocument::CopyGroup(CPage& page, unsigned flags) {
    if (dynamic_cast<CInputDocument*>(page.GetDocument()) == nullptr) return nullptr;
    m_bOutlinesCopiedWithPages = (flags & eCopyOutlineItems) != 0;
    return nullptr;
}

CObjectPtr COutputDocument::CopyAnnotation(CInputDocument*, const CObjectPtr&) {
    return CObjectPtr();
}

CObjectPtr COutputDocument::CopyOutlineItem(CInputDocument*, const CObjectPtr&, unsigned) {
    m_bOutlineItemsCopiedExplicitly = true;
    return CObjectPtr();
}

CObjectPtr COutputDocument::CopyViewerSettings(CInputDocument*) {
    return CObjectPtr();
}

CObjectPtr COutputDocument::CopyEmbeddedFile(CInputDocument*, const CObjectPtr&) {
    return CObjectPtr();
}

CObjectPtr COutputDocument::CopyFormField(CInputDocument*, const CObjectPtr&) {
    return CObjectPtr();
}

CColorSpace* COutputDocument::CopyColorSpace(CInputDocument* input, CColorSpace* colorSpace) {
    if (input == nullptr || colorSpace == nullptr) return nullptr;
    const CObjectPtr copy = CCopier(input, this, 0).CSplMrgCopier::CopyColorSpace(*colorSpace);
    return copy != nullptr ? CColorSpace::Create(this, copy) : nullptr;
}

}  // namespace PDF::GTL
