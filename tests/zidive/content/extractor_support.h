// Pages read through the content extractor, forms, patterns and all: the
// text runs in the order it hands them out.
#pragma once

#include <string>
#include <vector>

#include "content/pdfcontentextractor.h"
#include "extraction_support.h"

namespace PDF::Testing {

// Every text run with glyphs of the page, the page set up by its crop box
// and rotation.
inline std::vector<TElement> ExtractAll(CDocument& document, CPage page,
                                        int flags = CContentParserEx::kWords) {
    std::vector<TElement> runs;
    const CByteStreamPtr content = page.GetContent();
    if (content == nullptr) return runs;
    CRect box;
    page.GetCropBox(box);
    CContentExtractor extractor(&document, content.Get(), box, page.GetRotate());
    CExtractorContext context(&document, page.GetResources(), page);
    // As a caller that keeps its own context does.
    extractor.m_pContext = &context;
    extractor.m_iFlags = flags;
    extractor.Reset(true);
    while (CText* run = extractor.GetNextText(false)) {
        if (run->m_nLength == 0) continue;
        TElement element;
        element.kind = CContentParserEx::eText;
        element.run = DescribeRun(*run);
        element.run.hasMCID = run->m_bHasMCID;
        element.run.mcid = run->m_iMCID;
        runs.push_back(std::move(element));
    }
    extractor.m_pContext = nullptr;
    return runs;
}

}  // namespace PDF::Testing
