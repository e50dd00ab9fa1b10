// Tagging of generated content.
#include "gtl/gtltagging.h"

#include "gtl/gtlcontentgenerator.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL {

namespace {

// Structure objects go into the object stream of category 7.
constexpr TObjStmCategory kStructureCategory = 7;

}  // namespace

int CMCIDTagger::TagAs(CContentGenerator& generator, PDF::CObject* kids, const char* tag,
                       const char* language) {
    const int mcid = m_nNextMCID++;
    if (kids != nullptr) kids->Add(CObjectPtr(new CIntegerObject(mcid)));
    if (m_bOpen) generator.EndMarkedContent();
    m_bOpen = true;
    const CObjectPtr properties = new CDictionaryObject();
    properties->AddEntry("MCID", CObjectPtr(new CIntegerObject(mcid)));
    if (language != nullptr && *language != '\0')
        properties->AddEntry("Lang", CObjectPtr(new CStringObject(CString(language))));
    generator.BeginMarkedContent(tag, properties);
    return mcid;
}

void CMCIDTagger::TagAsArtifact(CContentGenerator& generator, const char* type) {
    if (m_bOpen) generator.EndMarkedContent();
    m_bOpen = true;
    CObjectPtr properties;
    if (type != nullptr && *type != '\0') {
        properties = new CDictionaryObject();
        properties->AddEntry("Type", CObjectPtr(new CNameObject(type)));
    }
    generator.BeginMarkedContent("Artifact", properties);
}

void CMCIDTagger::StopTagging(CContentGenerator& generator) {
    if (!m_bOpen) return;
    m_bOpen = false;
    generator.EndMarkedContent();
}

void CParentTreeTracker::TrackStructureElement(const CObjectPtr& page, const CObjectPtr& element, int mcid) {
    if (page == nullptr || mcid < 0) return;
    TEntry& entry = m_pages[page.Get()];
    if (entry.page == nullptr) entry = {page, CObjectPtr(new CArrayObject())};
    // The writer writes the holes as null.
    if (entry.elements->GetSize() <= mcid) entry.elements->SetSize(mcid + 1);
    entry.elements->SetAt(mcid, element);
}

std::unique_ptr<COutParentTree> CParentTreeTracker::CreateParentTreeFromTrackedElements(
    PDF::CDocument& document) {
    auto tree = std::make_unique<COutParentTree>(&document, kStructureCategory);
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        const PDF::CPage page = document.GetPage(position);
        const auto found = m_pages.find(page.Get());
        if (found == m_pages.end()) continue;
        const int key = tree->Add(found->second.elements.Get());
        page->AddEntry("StructParents", CObjectPtr(new CIntegerObject(key)));
    }
    return tree;
}

}  // namespace PDF::GTL
