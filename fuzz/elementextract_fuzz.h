// The element path that elementextract_fuzzer feeds: the first byte picks
// the ungrouping mode, the rest is the content of the page of
// pdfdoccontent_fuzz.h, whose resources hold fonts, patterns, forms and
// groups (one painting itself), images, a shading and optional content.
// The page is read as content elements, each element's box, transformation
// and text fragments are read, and the elements are stored onto a new page
// of the document through a content sink. Anything the sanitizers see
// aborts, and so does an exception leaving the extraction; the store may
// end in the generator's refusal (ZAZ::CError, such as an element that
// fills a path without vertices), never in another exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "content/pdfcontentsink.h"
#include "pdfdoc/pdfeditor.h"
#include "pdfdoccontent_fuzz.h"

namespace PDF::Edit::Fuzzing {

inline void ReadElement(const CElement& element) {
    element.GetBoundingBox();
    element.GetConcatenatedCTM();
    if (element.GetType() != CElement::eText) return;
    for (const ZAZ::CObjectPtr<CTextFragment>& fragment :
         static_cast<const CTextElement&>(element).GetFragments())
        fragment->GetBoundingBox();
}

inline int FuzzElementExtract(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto ungrouping = static_cast<CContentExtractor::TUngrouping>(data[0] % 3);
    const std::string page = PDF::Fuzzing::DocContentPage(data + 1, size - 1);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(
        new ZAZ::CMemoryStream(page.data(), static_cast<unsigned long>(page.size())));
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::CDocument::Open(file.Get(), PDF::CTextString(), nullptr, false);
    if (document == nullptr) return 0;
    CEditor editor(document, ungrouping, nullptr);
    const ZAZ::CObjectPtr<CEditorPage> source = editor.GetPage(0);
    source->LoadElements();
    for (const ZAZ::CObjectPtr<CElement>& element : source->GetElements()) ReadElement(*element);
    // The new page is written but left out of the page tree.
    const ZAZ::CObjectPtr<DOC::IPage> target = document->AppendNewPage(ZAZ::CRect(0, 0, 100, 100));
    const ZAZ::CObjectPtr<CContent> sink = new CContent(target);
    const ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > generator = target->GetContentGenerator(nullptr);
    sink->SetGenerator(generator);
    try {
        for (const ZAZ::CObjectPtr<CElement>& element : source->GetElements()) sink->Append(element);
        sink->End(true);
    } catch (const ZAZ::CError*) {
        // A refusal of the generator.
    }
    return 0;
}

}  // namespace PDF::Edit::Fuzzing
