// Tagging of generated content.
#include "gtl/gtltagging.h"

#include <cstring>
#include <limits>

#include "content/pdfcontentparser.h"
#include "gtl/gtlcontentgenerator.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL {

namespace {

// Structure objects go into the object stream of category 7.
constexpr TObjStmCategory kStructureCategory = 7;

// Notes the highest identifier of the marked-content sequences whose
// property list is given inline.
class CMCIDScanner : public CContentParser {
public:
    using CContentParser::CContentParser;
    // The operand tokens arrive as one flat list, so the nesting is counted by hand. For "<< /MCID
    // 5 >>" the depth is 1 at the name and 5 is noted; an MCID inside a further dictionary or
    // array sits at depth 2 and is passed over. A property list given as a bare name never raises
    // the depth.
    void OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) override {
        // The top level of an inline dictionary: its entries follow "<<".
        int depth = 0;
        for (int i = 0; i < count; ++i) {
            const int kind = properties[i].m_kind;
            if (kind == CScanner::eTokenArrayBegin || kind == CScanner::eTokenDictBegin) ++depth;
            if (kind == CScanner::eTokenArrayEnd || kind == CScanner::eTokenDictEnd) --depth;
            // The value is read from the token after the name, hence the bound on i + 1. Comparing
            // with m_highest also drops negative values, as it starts at -1.
            if (depth == 1 && kind == CScanner::eTokenName && i + 1 < count &&
                std::strcmp(properties[i].Name(), "MCID") == 0 &&
                properties[i + 1].m_kind == CScanner::eTokenInteger && properties[i + 1].m_iValue > m_highest)
                m_highest = properties[i + 1].m_iValue;
        }
        CContentParser::OnBeginMarkedContent(tag, properties, count);
    }
    long long Highest() const { return m_highest; }

private:
    // Stays -1 until an identifier is seen, which keeps "none" apart from a highest identifier of
    // 0.
    long long m_highest = -1;
};

// One above the highest identifier of the page's content; 0 without any,
// and 0 too when the content holds the largest int, which no new identifier
// can exceed.
int NextMCID(PDF::CDocument& document, const PDF::CPage& page) {
    // A page without content has no identifiers to collide with, so numbering starts at 0.
    const CByteStreamPtr content = PDF::CPage::GetContent(page.GetContents());
    if (content == nullptr) return 0;
    CMCIDScanner scanner(&document, content.Get(), CRect(), 0);
    CParserContext context(&document, page.GetAttribute("Resources"));
    scanner.ParseContent(&context, false);
    const long long highest = scanner.Highest();
    // With 4 as the highest the result is 5. The limit is tested before the cast, so adding one
    // cannot overflow an int.
    return highest < 0 || highest >= std::numeric_limits<int>::max() ? 0 : static_cast<int>(highest + 1);
}

}  // namespace

int CMCIDTagger::TagAs(CContentGenerator& generator, PDF::CObject* kids, const char* tag,
                       const char* language) {
    // The identifier is used up here for good: ending the sequence does not give it back, so no
    // later call on this tagger repeats it.
    const int mcid = m_nNextMCID++;
    if (kids != nullptr) kids->Add(CObjectPtr(new CIntegerObject(mcid)));
    // The old sequence has to be closed before the new one is begun, or the two would nest and a
    // later StopTagging would end just one of them.
    if (m_bOpen) generator.EndMarkedContent();
    m_bOpen = true;
    const CObjectPtr properties = new CDictionaryObject();
    properties->AddEntry("MCID", CObjectPtr(new CIntegerObject(mcid)));
    if (language != nullptr && *language != '\0')
        properties->AddEntry("Lang", CObjectPtr(new CStringObject(CString(language))));
    generator.BeginMarkedContent(tag, properties);
    return mcid;
}

// Takes no identifier and touches no kids, so the numbering of the structure content is unaffected
// by artifacts in between.
void CMCIDTagger::TagAsArtifact(CContentGenerator& generator, const char* type) {
    if (m_bOpen) generator.EndMarkedContent();
    m_bOpen = true;
    // Stays null without a type, and the generator is then handed no property list at all.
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

ZAZ::CObjectPtr<CMCIDTagger> CParentTreeTracker::GetTagger(PDF::CDocument& document, const PDF::CPage& page) {
    // The lookup creates an empty entry for a page not met before; the null tagger marks it as
    // new.
    auto& [object, tagger] = m_taggers[page.Get()];
    if (tagger == nullptr) {
        // Holding the page keeps its address from being reused by another object, which would then
        // find this tagger.
        object = page;
        // The content is scanned just this once. From then on the tagger's own counter carries the
        // numbering.
        tagger = new CMCIDTagger(NextMCID(document, page));
    }
    return tagger;
}

void CParentTreeTracker::TrackStructureElement(const CObjectPtr& page, const CObjectPtr& element, int mcid) {
    if (page == nullptr || mcid < 0) return;
    TEntry& entry = m_pages[page.Get()];
    // The page is stored along with the array because the map is keyed by its bare address.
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
        // Pages without tracked elements use up no key and get no StructParents.
        if (found == m_pages.end()) continue;
        const int key = tree->Add(found->second.elements.Get());
        page->AddEntry("StructParents", CObjectPtr(new CIntegerObject(key)));
    }
    return tree;
}

}  // namespace PDF::GTL
