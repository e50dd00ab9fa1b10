#include "zidive/document/pdfpagecompanion.h"

#include "document/pdfbtree.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// ---------------------------------------------------------------- companion

CPage_new::~CPage_new() {
    // Annotations held elsewhere must not keep a link to a page that is gone.
    for (const ZAZ::CObjectPtr<CPageAnnotation>& annotation : m_aAnnotations) annotation->LeavePage(this);
    const int number = GetObjNumber();
    if (m_pDocument != nullptr && m_pDocument->GetSemanticObject(number) == this)
        m_pDocument->RemoveObjectMapping(number);
}

int CPage_new::GetObjNumber() const {
    return GetObject() != nullptr ? GetObject()->GetObjNumber() : 0;
}

bool CPage_new::Load(PDF::CObject* page, CDocument* document) {
    if (!CSemanticObject::Load(page)) return false;
    if (document != nullptr) m_pDocument = document;
    if (m_pDocument != nullptr) m_pDocument->SetObjectMapping(GetObjNumber(), this);
    const CObjectPtr annots = Page().GetProxy()["Annots"];
    m_pAnnots = annots != nullptr && annots->IsArray() ? annots : CObjectPtr();
    m_aAnnotations.clear();
    m_bAnnotationsLoaded = false;
    if (page != nullptr) page->SetUserData(document);
    SetModified(false);
    return true;
}

PDF::CObject* CPage_new::Store(CDocument* document) {
    const CObjectPtr page = Page();
    if (page != nullptr && !IsModified()) return page.Get();
    if (document != nullptr) m_pDocument = document;
    if (m_pAnnots == nullptr || m_pAnnots->GetSize() == 0)
        page->DeleteEntry("Annots");
    else
        page->AddEntry("Annots", m_pAnnots);
    MarkChanged(page);
    SetModified(false);
    return page.Get();
}

// An element that gives no annotation is left in "Annots": dropping it would
// delete the file's entry when the page is written.
void CPage_new::LoadAnnotations() {
    if (m_bAnnotationsLoaded) return;
    m_bAnnotationsLoaded = true;
    const int size = m_pAnnots != nullptr ? m_pAnnots->GetSize() : 0;
    for (int index = 0; index < size; ++index) {
        ZAZ::CObjectPtr<CPageAnnotation> annotation = CPageAnnotation::Make(m_pAnnots->GetAt(index), this);
        if (annotation != nullptr) m_aAnnotations.push_back(std::move(annotation));
    }
}

int CPage_new::GetAnnotCount() {
    LoadAnnotations();
    return static_cast<int>(m_aAnnotations.size());
}

// The file writes its changed objects only when it knows of a change.
void CPage_new::MarkChanged(const CObjectPtr& page) {
    if (m_pDocument != nullptr) m_pDocument->SetModified(true);
    if (CFile* file = page->GetFile()) file->SetModified(true);
}

void CPage_new::Detach() {
    m_pDocument = nullptr;
    if (GetObject() != nullptr) GetObject()->SetUserData(nullptr);
}

bool CPage_new::GetMediaBox(CRect& r) const {
    return CPage(Page()).GetMediaBox(r);
}

bool CPage_new::GetCropBox(CRect& r) const {
    CRect media;
    GetMediaBox(media);
    const CObjectPtr stored = CPage::GetAttribute(Page(), "CropBox");
    if (stored == nullptr) {
        r = media;
        return true;
    }
    CRect crop;
    crop = stored;
    r = CPage::ClipCropBox(crop, media);
    return true;
}

int CPage_new::GetRotate() const {
    return CPage(Page()).GetRotate();
}

int CPage_new::ConvertRect(const CRect& in, CRect& out, bool inverse) const {
    return CPage(Page()).ConvertRect(in, out, inverse, nullptr, 0);
}

// ------------------------------------------------------ the page's companion

CPage_new* CPage::GetCompanion() const {
    CObject* page = Get();
    if (page == nullptr || page->GetObjNumber() == 0) return nullptr;
    auto* document = static_cast<CDocument*>(page->GetUserData());
    if (document == nullptr) return nullptr;
    return dynamic_cast<CPage_new*>(document->GetSemanticObject(page->GetObjNumber()));
}

int CPage::GetPageNo() const {
    const CPage_new* companion = GetCompanion();
    return companion != nullptr ? companion->GetPageNo() : 0;
}

int CPage::GetAnnotCount() const {
    CPage_new* companion = GetCompanion();
    return companion != nullptr ? companion->GetAnnotCount() : 0;
}

CAnnotation* CPage::GetAnnot(int index) const {
    CPage_new* companion = GetCompanion();
    return companion != nullptr ? companion->GetAnnot(index) : nullptr;
}

bool CPage::AddAnnot(CAnnotation* annotation) const {
    CPage_new* companion = GetCompanion();
    return companion != nullptr && companion->AddAnnot(annotation);
}

bool CPage::DeleteAnnot(CAnnotation* annotation) const {
    CPage_new* companion = GetCompanion();
    return companion != nullptr && companion->DeleteAnnot(annotation);
}

// ---------------------------------------------------- the document's pages

CPage CDocument::GetPage(int position) {
    if (position < 1 || m_pPageTree == nullptr || position > GetPageCount()) return CPage(CObjectPtr());
    const CObjectPtr page = m_pPageTree->GetPage(position);
    if (FindPageCompanion(page) == nullptr) MakePageCompanion(page, position);
    return CPage(page);
}

int CDocument::GetPage(const CPage& page) {
    return m_pPageTree != nullptr ? m_pPageTree->GetPage(page) : 0;
}

CPage_new* CDocument::GetPageNew(const CObjectPtr& page) {
    if (page == nullptr || page->GetObjNumber() == 0) return nullptr;
    if (CPage_new* companion = FindPageCompanion(page)) return companion;
    const int position = GetPage(CPage(page));
    if (position == 0) return nullptr;
    return MakePageCompanion(page, position);
}

CPage CDocument::CreatePage() {
    if (m_pPageTree == nullptr) return CPage(CObjectPtr());
    const CObjectPtr page = m_pPageTree->CreatePage();
    m_bModified = true;
    // The page is expected to be appended next.
    MakePageCompanion(page, GetPageCount() + 1);
    return CPage(page);
}

// An output page that stands for a page already copied keeps its companion.
CPage CDocument::CreatePage(const CPage& source) {
    if (m_pPageTree == nullptr) return CPage(CObjectPtr());
    const CObjectPtr page = m_pPageTree->CreatePage(source);
    m_bModified = true;
    if (page != nullptr && page->GetUserData() == nullptr) MakePageCompanion(page, GetPageCount() + 1);
    return CPage(page);
}

bool CDocument::AddPage(const CPage& page) {
    if (m_pPageTree == nullptr) return false;
    CObjectPtr object = page;
    m_bModified = true;
    return m_pPageTree->AddPage(object, -1) > 0;
}

// Positions are checked and every page between from and to is given its
// companion before the tree changes; numbers change only once it has.
bool CDocument::MovePage(int from, int to) {
    const int count = GetPageCount();
    if (from < 1 || from > count || to < 1 || to > count) return false;
    if (from == to) return true;
    const int step = to > from ? 1 : -1;
    std::vector<CPage_new*> moved;
    for (int position = from; position != to + step; position += step) {
        CPage_new* companion = GetPageNew(m_pPageTree->GetPage(position));
        if (companion == nullptr) return false;
        moved.push_back(companion);
    }
    if (!m_pPageTree->MovePage(from, to)) return false;
    NotePageTreeChange();
    moved.front()->SetPageNo(to);
    for (std::size_t index = 1; index < moved.size(); ++index)
        moved[index]->SetPageNo(moved[index]->GetPageNo() - step);
    return true;
}

bool CDocument::DeletePage(int position) {
    const int count = GetPageCount();
    if (position < 1 || position > count) return false;
    std::vector<CPage_new*> following;
    for (int next = position + 1; next <= count; ++next) {
        CPage_new* companion = GetPageNew(m_pPageTree->GetPage(next));
        if (companion == nullptr) return false;
        following.push_back(companion);
    }
    const CObjectPtr removed = m_pPageTree->RemovePage(position);
    if (removed == nullptr) return false;
    NotePageTreeChange();
    removed->Unload();
    for (CPage_new* companion : following) companion->SetPageNo(companion->GetPageNo() - 1);
    return true;
}

// The nodes changed in memory are written with the next flush of the file.
void CDocument::NotePageTreeChange() {
    m_bModified = true;
    m_pFile->SetModified(true);
}

CPage_new* CDocument::FindPageCompanion(const CObjectPtr& page) const {
    if (page == nullptr) return nullptr;
    return dynamic_cast<CPage_new*>(GetSemanticObject(page->GetObjNumber()));
}

// A page without object number gets none: it could never be found again.
CPage_new* CDocument::MakePageCompanion(const CObjectPtr& page, int number) {
    if (page == nullptr || page->GetObjNumber() == 0) return nullptr;
    ZAZ::CObjectPtr<CPage_new> companion(new CPage_new());
    companion->Load(page.Get(), this);
    companion->SetPageNo(number);
    m_aPageCompanions.emplace(companion.Get(), companion);
    return companion.Get();
}

void CDocument::ReleasePageCompanion(CPage_new* companion) {
    m_aPageCompanions.erase(companion);
}

void CDocument::DetachSemanticObjects() {
    for (const auto& [number, object] : m_mapSemanticObjects) {
        if (auto* companion = dynamic_cast<CPage_new*>(object))
            companion->Detach();
        else if (auto* annotation = dynamic_cast<CPageAnnotation*>(object))
            annotation->Detach();
        else if (auto* node = dynamic_cast<COutline*>(object))
            node->Detach();
    }
    m_mapSemanticObjects.clear();
    m_aPageCompanions.clear();
}

}  // namespace PDF
