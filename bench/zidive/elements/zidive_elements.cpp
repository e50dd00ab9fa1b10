// Reads every page of a PDF file as content elements, with the text
// fragments of each text element and the origin of every glyph on the page,
// and prints how many elements, fragments and glyphs it found: the
// library's side of the element-extraction benchmark.
#include <cstdio>

#include "pdfdoc/pdfeditor.h"
#include "radeze/bsefilestream.h"
#include "zidive/object/pdfevents.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    ZAZ::CObjectPtr<PDFDOC::CDocument> document;
    try {
        document = PDFDOC::CDocument::Open(input.Get(), PDF::CTextString(), nullptr, false);
    } catch (const PDF::CError&) {
        return 1;
    }
    PDF::Edit::CEditor editor(document, PDF::Edit::CContentExtractor::eKeepGroups, nullptr);
    long long elements = 0, fragments = 0, glyphs = 0;
    double checksum = 0;
    for (int i = 0; i < document->GetPageCount(); ++i) {
        const ZAZ::CObjectPtr<PDF::Edit::CEditorPage> page = editor.GetPage(i);
        elements += page->GetSize();
        for (const auto& element : page->GetElements()) {
            if (element->GetType() != PDF::Edit::CElement::eText) continue;
            for (const auto& fragment :
                 static_cast<const PDF::Edit::CTextElement&>(*element).GetFragments()) {
                ZAZ::CTransformMatrix ctm;
                fragment->GetConcatenatedCTM(ctm);
                ++fragments;
                for (const auto& glyph : fragment->GetGlyphs()) {
                    checksum += ctm.a * glyph.m_dPosition + ctm.e;
                    ++glyphs;
                }
            }
        }
    }
    std::printf("%lld elements, %lld fragments, %lld glyphs, %.1f\n", elements, fragments, glyphs, checksum);
    return 0;
}
