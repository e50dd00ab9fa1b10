// The path that richtext_fuzzer feeds and the regression test replays: a
// default style and a rich-text string parsed into runs, the runs laid out
// into a form by the rich-text appearance generator, the form's content read
// back by the content parser, and the same texts given to a free-text
// annotation of a page; the document is then closed, which writes what
// was made. Anything the sanitizers see aborts.
//
// Input: a flags byte, the rectangle's width and height (1 to 256), then the
// DS up to a zero byte (one unit per byte), then the RC: one unit per byte,
// or UTF-16LE with flags bit 1. Flags bit 0 makes a new document (PDF/A-2b
// with bit 3) whose fonts come from the installed fonts, else a document
// opened from a file (da_fuzz.h); a new document's text is folded into
// Latin-1 for the reason given there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "annotation/pdfrichtextapgenerator.h"
#include "content/pdfcontentparser.h"
#include "da_fuzz.h"
#include "document/pdfbtree.h"
#include "radeze/bsememorystream.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdfrichtext.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

// Longer markup only repeats the parser's and the layout's steps.
constexpr std::size_t kFuzzedRichTextUnits = 16384;

// The units of data from at on, up to a zero byte when untilZero, wide as
// UTF-16LE, each folded by fold; terminated.
inline std::vector<unsigned short> FuzzedUnits(const std::uint8_t* data, std::size_t size, std::size_t& at,
                                               bool untilZero, bool wide, unsigned fold) {
    std::vector<unsigned short> units;
    while (at < size && units.size() < kFuzzedRichTextUnits) {
        if (untilZero && data[at] == 0) {
            ++at;
            break;
        }
        if (wide && at + 1 >= size) break;
        const unsigned unit = wide ? data[at] | data[at + 1] << 8 : data[at];
        at += wide ? 2 : 1;
        units.push_back(static_cast<unsigned short>(unit & fold));
    }
    units.push_back(0);
    return units;
}

// A page to put annotations on: the first one, or a new one in a new
// document; null when there is none.
inline CPage_new* FuzzedPage(CDocument& document) {
    if (document.GetPageCount() > 0) return document.GetPageNew(document.GetPage(1));
    auto* creator = dynamic_cast<CCreator*>(&document);
    if (creator == nullptr) return nullptr;
    CObjectPtr page = creator->GetPageTree()->CreatePage();
    if (page == nullptr) return nullptr;
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 300, 300)));
    creator->GetPageTree()->AddPage(page, -1);
    return creator->GetPageNew(page);
}

// The same texts as a free-text annotation's rich text and default style:
// the contents taken from the runs, the style merged in and an appearance
// drawn.
inline void FuzzFreeTextRichText(CDocument& document, const CRect& rect,
                                 const std::vector<unsigned short>& rc,
                                 const std::vector<unsigned short>& ds) {
    CPage_new* page = FuzzedPage(document);
    if (page == nullptr) return;
    const ZAZ::CObjectPtr<CFreeTextAnnotation> annotation(new CFreeTextAnnotation());
    annotation->SetRect(rect);
    page->AddAnnot(annotation.Get());
    annotation->SetDefaultStyle(CTextString(ds.data()));
    annotation->SetRichText(CTextString(rc.data()));
    annotation->GetRichText();
    annotation->CreateAppearance(eAnnotAPNormal, nullptr, true);
}

inline int FuzzRichText(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(new ZAZ::CMemoryStream());
    const std::unique_ptr<CDocument> document = FuzzedDocument(data[0], file);
    if (document == nullptr) return 0;
    const unsigned fold = (data[0] & 1) != 0 ? 0xFF : 0xFFFF;
    std::size_t at = 3;
    const std::vector<unsigned short> ds = FuzzedUnits(data, size, at, true, false, fold);
    const std::vector<unsigned short> rc = FuzzedUnits(data, size, at, false, (data[0] & 2) != 0, fold);
    CRichTextParser parser;
    parser.SetRC(rc.data());
    parser.SetDS(ds.data());
    const CRect rect(0, 0, 1 + data[1], 1 + data[2]);
    if (parser.Parse(nullptr)) {
        const CObjectPtr form = document->CreateForm(rect);
        if (form == nullptr) return 0;
        const CObjectPtr resources(new CDictionaryObject());
        form->AddEntry("Resources", resources);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
        bool generated = false;
        {
            CRichTextAPGenerator generator(document.get(), resources, content.Get(), &parser, false);
            generated = generator.GenerateRichTextAP(rect);
        }
        if (generated) {
            content->Reset();
            CContentParser reader(document.get(), content.Get(), rect, 0);
            CParserContext context(document.get(), resources);
            reader.ParseContent(&context, false);
        }
    }
    FuzzFreeTextRichText(*document, rect, rc, ds);
    document->SetModified(true);
    document->Close();
    return 0;
}

}  // namespace PDF::Fuzzing
