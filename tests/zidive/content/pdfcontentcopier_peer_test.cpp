// Pages copied by the content copier into new documents against the tools
// that read them: the XObjects of each page and the catalog's optional
// content properties are copied by the test with the object copier,
// everything else the content names by the content copier.
// mutool and pdftoppm draw every page of the copier's files (see
// CopierFiles) at 72 dpi pixel for pixel as they draw the source without
// its annotations, qpdf
// --check passes the copies, pikepdf finds every resource name the copied
// content uses in the copy's resources, and the source opened for update is
// left as it was. Two streams that name different fonts /F1, copied into
// one page, draw as a page that names them apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "content/pdfcontentcopier.h"
#include "copier_support.h"
#include "document_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Copies the content of source's page into target's page through one
// object copier.
bool CopyContentInto(CDocument& source, CPage sourcePage, CCreator& target, CPage page,
                     CObjectCopier& objects) {
    const CByteStreamPtr content = sourcePage.GetContent();
    CRect box;
    sourcePage.GetMediaBox(box);
    CContentCopier copier(&source, content.Get(), box, sourcePage.GetRotate(), &target, &objects);
    CParserContext context(&source, sourcePage.GetResources());
    CGeneratorContext generator(page.CreateResources());
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (content == nullptr || !copier.CopyContent(&context, &generator, output.Get(), false)) return false;
    return page.AddContent(Testing::Memory(Testing::Text(*output)).Get());
}

// The source's pages copied into a new document: the pages, and the
// copy's bytes.
int CopyPages(CDocument& source, std::string& copy) {
    Testing::CNewDocument target;
    EXPECT_TRUE(target.created);
    CObjectCopier objects(source.GetFile(), target.creator.GetFile(), kNoObjectStream);
    // What the groups of optional content show.
    const CObjectPtr groups = source.GetCatalog()->GetEntry("OCProperties");
    if (groups != nullptr) target.creator.GetCatalog()->AddEntry("OCProperties", objects.OnTraverse(groups));
    int copied = 0;
    for (int position = 1; position <= source.GetPageCount(); ++position) {
        CPage sourcePage = source.GetPage(position);
        CPage page = target.creator.CreatePage();
        CRect box;
        sourcePage.GetMediaBox(box);
        page.SetMediaBox(box);
        if (sourcePage.GetCropBox(box)) page.SetCropBox(box);
        page.SetRotate(sourcePage.GetRotate());
        const CObjectPtr group = sourcePage->GetEntry("Group");
        if (group != nullptr) page.SetGroup(objects.OnTraverse(group));
        const CObjectPtr resources = sourcePage.GetResources();
        const CObjectPtr xobjects = resources != nullptr ? resources->GetEntry("XObject") : CObjectPtr();
        if (xobjects != nullptr && xobjects->IsDictionary()) {
            const CObjectPtr copied(new CDictionaryObject());
            for (int at = xobjects->GetBegin(); at != xobjects->GetEnd(); at = xobjects->GetNext(at))
                copied->AddEntry(xobjects->GetKey(at), objects.OnTraverse(xobjects->GetValue(at)));
            page.CreateResources()->AddEntry("XObject", copied);
        }
        EXPECT_TRUE(CopyContentInto(source, sourcePage, target.creator, page, objects))
            << "page " << position;
        target.creator.AddPage(page);
        ++copied;
    }
    copy = target.Written();
    return copied;
}

TEST(ContentCopierPeer, CopiedPagesDrawAsTheirSources) {
    if (!Testing::HasCopierPeers())
        GTEST_SKIP() << "python3-pikepdf, mupdf-tools, poppler-utils or qpdf is missing";
    const Testing::CScratch scratch("content-copier");
    int compared = 0, files = 0;
    for (const fs::path& path : Testing::CopierFiles(scratch.path)) {
        SCOPED_TRACE(path);
        const std::vector<unsigned char> bytes = Testing::LoadFile(path);
        Testing::CUpdatedDocument source(std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(source.opened);
        std::string copy;
        ASSERT_GT(CopyPages(source.document, copy), 0);
        const fs::path copied = scratch.path / "copy.pdf";
        std::ofstream(copied, std::ios::binary) << copy;
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + copied.string() + "'"));
        EXPECT_EQ(Testing::ContentChecks("names", copied), "");
        // Annotations are not page content: the copy is drawn against the
        // source without them.
        const fs::path bare = scratch.path / "bare.pdf";
        ASSERT_TRUE(
            Testing::Succeeds(std::string(Testing::kPython) + " '" +
                              (fs::path(CVRN_TEST_DATA_DIR) / "copiers" / "without_annots.py").string() +
                              "' '" + path.string() + "' '" + bare.string() + "'"));
        const Testing::CDrawnAlike drawn = Testing::CompareDrawings(bare, copied, scratch.path);
        for (const std::string& page : drawn.differing) ADD_FAILURE() << "differs: " << page;
        compared += drawn.compared;
        ++files;
        const std::string after = source.Written();
        EXPECT_TRUE(after == std::string(bytes.begin(), bytes.end())) << "the source changed";
    }
    std::cout << files << " files, " << compared << " page drawings compared\n";
    EXPECT_GT(compared, 40);
}

TEST(ContentCopierPeer, StreamsNamingDifferentFontsAlikeDrawAsTheirSources) {
    if (!Testing::HasCopierPeers())
        GTEST_SKIP() << "python3-pikepdf, mupdf-tools, poppler-utils or qpdf is missing";
    const Testing::CScratch scratch("content-copier-clash");
    const std::string font = "<</Type/Font/Subtype/Type1/BaseFont/";
    const std::string first = "BT /F1 30 Tf 10 60 Td (Hamburgefont) Tj ET";
    const std::string second = "BT /F1 30 Tf 10 20 Td (Hamburgefont) Tj ET";
    CDocument helvetica(static_cast<ZAZ::IErrorContext*>(nullptr)),
        courier(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(helvetica.Open(
        Testing::Memory(Testing::CopierPageFile(first, "<</Font<</F1 " + font + "Helvetica>>>>>>")),
        CTextString(), false));
    ASSERT_TRUE(courier.Open(
        Testing::Memory(Testing::CopierPageFile(second, "<</Font<</F1 " + font + "Courier>>>>>>")),
        CTextString(), false));
    Testing::CNewDocument target;
    CPage page = target.creator.CreatePage();
    page.SetMediaBox(CRect(0, 0, 200, 100));
    for (CDocument* source : {&helvetica, &courier}) {
        CObjectCopier objects(source->GetFile(), target.creator.GetFile(), kNoObjectStream);
        ASSERT_TRUE(CopyContentInto(*source, source->GetPage(1), target.creator, page, objects));
    }
    target.creator.AddPage(page);
    const fs::path copied = scratch.path / "copy.pdf", expected = scratch.path / "expected.pdf";
    std::ofstream(copied, std::ios::binary) << target.Written();
    std::ofstream(expected, std::ios::binary)
        << Testing::CopierPageFile(first + " " + std::string(second).replace(3, 3, "/F2"),
                                   "<</Font<</F1 " + font + "Helvetica>>/F2 " + font + "Courier>>>>>>");
    const Testing::CDrawnAlike drawn = Testing::CompareDrawings(expected, copied, scratch.path);
    EXPECT_EQ(drawn.compared, 2);
    EXPECT_TRUE(drawn.differing.empty());
}

}  // namespace
}  // namespace PDF
