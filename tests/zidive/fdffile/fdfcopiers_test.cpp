// The two smaller copiers of the merger's module: annotations into an FDF
// file, and a whole document keeping chosen annotations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdf_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/fdffile/fdfmerger.h"
#include "zidive/file/pdffile.h"

namespace PDF::Testing {
namespace {

CObjectPtr PageAnnot(CDocument& document, int page, int index) {
    return document.GetPageTree()->GetPage(page)->GetEntry("Annots")->GetAt(index);
}

// A Text drops P, Page and AP; a Stamp keeps AP; the popup reached through
// Popup comes along as an annotation, its AP dropped, its Parent the copy.
TEST(FdfAnnotCopier, CopiesAnnotationsForAnFdfFile) {
    CDocument source(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(source.Open(Memory(Fixture("base.pdf")), CTextString(), false));
    const CObjectPtr note = PageAnnot(source, 1, 0);
    note->AddEntry("Page", new CIntegerObject(0));
    note->GetEntry("Popup")->AddEntry("AP", new CDictionaryObject());
    note->AddEntry("AP", new CDictionaryObject());
    const CObjectPtr stamp(new CDictionaryObject());
    stamp->AddEntry("Subtype", new CNameObject("Stamp"));
    stamp->AddEntry("P", source.GetPageTree()->GetPage(1));
    stamp->AddEntry("AP", new CDictionaryObject());

    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    FDF::CFdfFile fdf(nullptr);
    ASSERT_TRUE(fdf.Create(stream.Get()));
    FDF::CAnnotCopier copier(source.GetFile(), fdf.GetPdfFile());
    const CObjectPtr text = copier.CopyAnnot(note);
    ASSERT_NE(text, nullptr);
    for (const char* key : {"P", "Page", "AP"}) EXPECT_EQ(text->GetEntry(key), nullptr) << key;
    EXPECT_EQ(text->GetEntry("Contents")->GetStringValue(), CString("old"));
    const CObjectPtr popup = text->GetEntry("Popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetFile(), fdf.GetPdfFile());
    EXPECT_EQ(popup->GetEntry("AP"), nullptr);
    EXPECT_EQ(popup->GetEntry("P"), nullptr);
    EXPECT_EQ(popup->GetEntry("Parent")->GetObjNumber(), text->GetObjNumber());
    const CObjectPtr copied = copier.CopyAnnot(stamp);
    EXPECT_NE(copied->GetEntry("AP"), nullptr);
    EXPECT_EQ(copied->GetEntry("P"), nullptr);
    // Outside annotations, P is a key like any other.
    const CObjectPtr plain(new CDictionaryObject());
    plain->AddEntry("P", new CIntegerObject(7));
    EXPECT_EQ(copier.Traverse(plain)->GetEntry("P")->GetIntegerValue(), 7);
}

// Only the listed indices of each page's Annots; a page left with none has
// no Annots; no list keeps all.
TEST(FdfDocumentCopier, KeepsTheChosenAnnotations) {
    struct Case {
        std::vector<int> indices;
        std::vector<std::string> page1;
    } cases[] = {
        {{}, {"note-1", "Popup", "Link", "reply-1"}},
        {{3, 1}, {"Popup", "reply-1"}},
        {{9}, {}},
    };
    for (const Case& test : cases) {
        CDocument input(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(input.Open(Memory(Fixture("base.pdf")), CTextString(), false));
        CDocument output(static_cast<ZAZ::IErrorContext*>(nullptr));
        FDF::CDocumentCopier copier(&input, &output);
        copier.SetAnnotIndices(&test.indices);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        ASSERT_TRUE(copier.SaveAs(stream.Get(), CTextString(), CTextString(), -1, 128, nullptr, nullptr));
        stream->Reset();
        COpenedCopy copy(ReadAll(stream.Get()));
        ASSERT_TRUE(copy.opened);
        EXPECT_EQ(AnnotNames(copy.Page(1)), test.page1) << test.indices.size();
        if (test.page1.empty()) {
            EXPECT_EQ(copy.Page(1)->GetEntry("Annots"), nullptr);
        }
        EXPECT_EQ(copy.Page(3)->GetEntry("Rotate")->GetIntegerValue(), 90);
    }
}

}  // namespace
}  // namespace PDF::Testing
