// The whole-document visit that doctraverse_fuzzer feeds and the tests use:
// the input opened as a PDF document (repaired when damaged) and visited by
// a traverser that counts what it meets, page by page. Anything the
// sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/pdfdoctraverser.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Fuzzing {

// Counts the pages, and per page the images drawn (by object number) and
// the names of the fonts selected; in all, the content parses and, per form or
// pattern, its parses.
class CCountingTraverser : public CDocTraverser {
public:
    struct CPageRecord {
        int nNumber = 0;
        std::set<int> images;
        std::set<std::string> fonts;
    };

    using CDocTraverser::CDocTraverser;

    bool OnPage(const CObjectPtr& page, const CObjectPtr& parent) override {
        m_pages.push_back({GetPageNumber(), {}, {}});
        return CDocTraverser::OnPage(page, parent);
    }
    bool OnXObject(const CObjectPtr& xobject) override {
        const CObjectPtr subtype = xobject != nullptr ? xobject->GetEntry("Subtype") : CObjectPtr();
        if (subtype != nullptr && subtype->NameIs("Image") && !m_pages.empty() &&
            GetParserContext() != nullptr)
            m_pages.back().images.insert(xobject->GetObjNumber());
        return CDocTraverser::OnXObject(xobject);
    }
    // A font's BaseFont, or a Type 3 font's Name.
    bool OnFont(const CObjectPtr& font, bool flag) override {
        CObjectPtr name = font != nullptr ? font->GetEntry("BaseFont") : CObjectPtr();
        if (name == nullptr && font != nullptr) name = font->GetEntry("Name");
        if (name != nullptr && name->GetName() != nullptr && !m_pages.empty())
            m_pages.back().fonts.insert(name->GetName());
        return CDocTraverser::OnFont(font, flag);
    }
    bool OnForm(const CObjectPtr& form) override {
        ++m_nFormVisits;
        return CDocTraverser::OnForm(form);
    }
    bool OnImage(const CObjectPtr& image) override {
        ++m_nImageVisits;
        return CDocTraverser::OnImage(image);
    }
    bool OnOutlineItem(const CObjectPtr& item, const CObjectPtr& parent) override {
        ++m_nOutlineItems;
        return CDocTraverser::OnOutlineItem(item, parent);
    }
    bool OnAction(const CObjectPtr& action) override {
        ++m_nActions;
        return CDocTraverser::OnAction(action);
    }
    CContentParser* OnCreateContentTraverser(IByteStream* stream, const CRect& box, int rotate) override {
        ++m_nParses;
        return CDocTraverser::OnCreateContentTraverser(stream, box, rotate);
    }

    std::vector<CPageRecord> m_pages;
    int m_nParses = 0;
    int m_nFormVisits = 0;
    int m_nImageVisits = 0;
    int m_nOutlineItems = 0;
    int m_nActions = 0;
};

inline int FuzzDocTraverse(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input, CTextString(), false)) return 0;
    CCountingTraverser traverser(&document);
    traverser.TraverseDocument();
    return 0;
}

}  // namespace PDF::Fuzzing
