// Pages rewritten by the simple content copier against the tools that read
// them: mutool and pdftoppm draw every page of the copier's files (see
// CopierFiles) at 72 dpi pixel for pixel as they draw the source, hidden
// optional content hidden in both; qpdf --check passes the rewritten files
// where it passes their sources; and pikepdf finds only the general forms of
// the operators in the rewritten content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "content/pdfsimplecontentcopier.h"
#include "copier_support.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Writes page N's content, rewritten, to folder/N.bin; the pages written.
int RewritePages(const fs::path& path, const fs::path& folder) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    if (!document.Open(input.Get(), CTextString(), false)) return 0;
    int written = 0;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        CPage page = document.GetPage(position);
        const CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        CRect box;
        page.GetMediaBox(box);
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        {
            CSimpleContentCopier copier(&document, content.Get(), box, page.GetRotate(), output.Get());
            CParserContext context(&document, page.GetResources());
            copier.ParseContent(&context, false);
        }
        std::ofstream(folder / (std::to_string(position) + ".bin"), std::ios::binary)
            << Testing::Text(*output);
        ++written;
        page.Unload();
    }
    return written;
}

TEST(SimpleContentCopierPeer, RewrittenPagesDrawAsTheirSources) {
    if (!Testing::HasCopierPeers())
        GTEST_SKIP() << "python3-pikepdf, mupdf-tools, poppler-utils or qpdf is missing";
    const Testing::CScratch scratch("simple-copier");
    int compared = 0, files = 0;
    for (const fs::path& source : Testing::CopierFiles(scratch.path)) {
        SCOPED_TRACE(source);
        const fs::path folder = scratch.path / "pages", rewritten = scratch.path / "rewritten.pdf";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const int pages = RewritePages(source, folder);
        ASSERT_GT(pages, 0);
        ASSERT_EQ(
            Testing::Output(std::string(Testing::kPython) + " '" +
                            (fs::path(CVRN_TEST_DATA_DIR) / "content" / "replace_contents.py").string() +
                            "' '" + source.string() + "' '" + folder.string() + "' '" + rewritten.string() +
                            "' " + std::to_string(pages)),
            std::to_string(pages) + "\n");
        if (Testing::Succeeds("qpdf --check '" + source.string() + "'")) {
            EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + rewritten.string() + "'"));
        }
        EXPECT_EQ(Testing::ContentChecks("forms", rewritten), "");
        // mutool applies every policy of a membership dictionary as AnyOn,
        // so that it draws what order.pdf, which lists each policy, hides:
        // pdftoppm alone draws that file.
        const Testing::CDrawnAlike drawn = Testing::CompareDrawings(
            source, rewritten, scratch.path,
            source.filename() == "order.pdf" ? std::vector<std::string>{"pdftoppm"}
                                             : std::vector<std::string>{"mutool", "pdftoppm"});
        for (const std::string& page : drawn.differing) ADD_FAILURE() << "differs: " << page;
        compared += drawn.compared;
        ++files;
    }
    std::cout << files << " files, " << compared << " page drawings compared\n";
    EXPECT_GT(compared, 40);
}

// A W before the path it clips is invalid, but mutool and pdftoppm clip
// with it: the copy, where the W follows its path, draws as the source.
TEST(SimpleContentCopierPeer, AClipBeforeItsPathClipsTheCopyAsTheSource) {
    if (!Testing::HasCopierPeers())
        GTEST_SKIP() << "python3-pikepdf, mupdf-tools, poppler-utils or qpdf is missing";
    const std::string source =
        Testing::CopierPageFile("q W 50 20 100 60 re n 0 0 1 rg 0 0 200 100 re f Q", "<<>>");
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(source), CTextString(), false));
    CPage page = document.GetPage(1);
    const CByteStreamPtr content = page.GetContent();
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        CSimpleContentCopier copier(&document, content.Get(), CRect(0, 0, 200, 100), 0, output.Get());
        CParserContext context(&document, page.GetResources());
        copier.ParseContent(&context, false);
    }
    const std::string copy = Testing::CopierPageFile(Testing::Text(*output), "<<>>");
    for (const auto renderer : {Testing::TRenderer::eMutool, Testing::TRenderer::ePoppler}) {
        const auto theirs = Testing::Render(renderer, source), ours = Testing::Render(renderer, copy);
        ASSERT_TRUE(theirs && ours) << Testing::RendererName(renderer);
        EXPECT_LE(Testing::DifferingShare(*ours, *theirs), 0.005) << Testing::RendererName(renderer);
        // The source is clipped: white around the blue box.
        EXPECT_EQ(theirs->At(10, 10)[0], 255) << Testing::RendererName(renderer);
    }
}

}  // namespace
}  // namespace PDF
