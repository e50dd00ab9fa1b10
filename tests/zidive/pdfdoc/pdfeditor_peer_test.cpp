// Pages read as content elements and written back onto new pages of the
// same file, drawn by mutool and pdftoppm beside their sources: files of
// pdflatex, lualatex, LibreOffice, cairo, ghostscript and groff, and
// tests/data/elements/elements.pdf (clips, text clips in modes 4 to 7,
// nested groups with alpha, blend modes and a soft mask, shadings, inline
// images). Keeping the groups, every new page is drawn as its source to
// within two levels of a channel, most of them exactly: the adapter's
// generator writes rectangles as four lines, which mutool's anti-aliasing
// covers by a level or two otherwise, and places text runs by relative
// moves of five significant digits, which shifts a glyph of cairo-text.pdf
// across a pixel edge in pdftoppm. Taking the groups apart changes only
// the page whose groups are drawn with alpha, a blend mode or a soft mask.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdfdoc/pdfeditor.h"
#include "pdfdoc_support.h"
#include "render_support.h"
#include "tool_support.h"

namespace PDF::Edit {
namespace {

using PDF::Testing::TRenderer;

const char* const kFiles[] = {
    "producers/latex.pdf",      "producers/lualatex.pdf",  "producers/writer.pdf",
    "producers/cairo-text.pdf", "producers/cairo-ttf.pdf", "producers/cairo-cff.pdf",
    "producers/gs-latex.pdf",   "producers/gs-urw.pdf",    "producers/gs-ttf.pdf",
    "producers/groff.pdf",      "transparency/rows.pdf",   "elements/elements.pdf",
};

// The page of elements.pdf whose groups are drawn with transparency.
constexpr int kTransparentGroupsPage = 3;

// The file with each of its pages copied behind the last through the
// elements read in mode ungrouping.
std::string WithPagesRewritten(const std::string& bytes, CContentExtractor::TUngrouping ungrouping,
                               int& pages) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    memory->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    memory->Reset();
    {
        ZAZ::CObjectPtr<PDFDOC::CDocument> document =
            new PDFDOC::CDocument(new ZAZ::CErrorContextPlug(nullptr));
        EXPECT_TRUE(document->PDF::CDocument::Open(memory.Get(), PDF::CTextString(), true));
        pages = document->GetPageCount();
        CEditor editor(document, ungrouping, nullptr);
        for (int i = 0; i < pages; ++i) {
            ZAZ::CObjectPtr<CEditorPage> source = editor.GetPage(i);
            source->LoadElements();
            ZAZ::CObjectPtr<PDFDOC::CPage> page = document->GetPage(i + 1);
            ZAZ::CRect box;
            page->GetMediaBox(box);
            ZAZ::CObjectPtr<DOC::IPage> copy = document->AppendNewPage(box);
            if (page->GetCropBox(box)) copy->SetCropBox(box);
            copy->SetRotate(page->GetRotate());
            {
                ZAZ::CObjectPtr<CContent> sink = new CContent(copy);
                ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > generator =
                    copy->GetContentGenerator(nullptr);
                sink->SetGenerator(generator);
                for (const ZAZ::CObjectPtr<CElement>& element : source->GetElements()) sink->Append(element);
                EXPECT_TRUE(sink->End(true));
            }
            copy->Finalize();
        }
        document->Close();
    }
    memory->Reset();
    return PDF::Testing::ReadAll(memory.Get());
}

// Levels of a channel by which a rewritten page may differ from its source.
constexpr int kMaxLevels = 2;
// The share of pixels of cairo-text.pdf that pdftoppm draws more than 16
// levels apart, where glyphs moved by less than 0.01 pt cross a pixel edge.
constexpr double kMaxShiftedGlyphShare = 0.005;

void CheckRoundTrip(CContentExtractor::TUngrouping ungrouping) {
    using PDF::Testing::PixelsApart;
    for (TRenderer renderer : {TRenderer::eMutool, TRenderer::ePoppler})
        if (!PDF::Testing::HasRenderer(renderer)) GTEST_SKIP() << PDF::Testing::RendererName(renderer);
    int exact = 0, drawn = 0;
    for (const char* name : kFiles) {
        int pages = 0;
        const std::string written = WithPagesRewritten(PDFDOC::Testing::DataFile(name), ungrouping, pages);
        ASSERT_TRUE(PDF::Testing::QpdfAccepts(written)) << name;
        // CVRN_KEEP_EDITED names a folder that keeps the written files.
        if (const char* keep = std::getenv("CVRN_KEEP_EDITED"))
            PDF::Testing::SaveFile(
                std::filesystem::path(keep) /
                    (std::to_string(ungrouping) + "-" + std::filesystem::path(name).filename().string()),
                std::vector<unsigned char>(written.begin(), written.end()));
        for (int page = 1; page <= pages; ++page) {
            const bool transparent =
                std::string(name) == "elements/elements.pdf" && page == kTransparentGroupsPage;
            for (TRenderer renderer : {TRenderer::eMutool, TRenderer::ePoppler}) {
                SCOPED_TRACE(std::string(name) + " page " + std::to_string(page) + " by " +
                             PDF::Testing::RendererName(renderer));
                const auto source = PDF::Testing::Render(renderer, written, page);
                const auto copy = PDF::Testing::Render(renderer, written, pages + page);
                ASSERT_TRUE(source && copy);
                ASSERT_EQ(source->rgb.size(), copy->rgb.size());
                ++drawn;
                exact += source->rgb == copy->rgb;
                if (ungrouping == CContentExtractor::eUngroupAll && transparent) {
                    EXPECT_GT(PixelsApart(*source, *copy, 16), 0u);
                } else if (std::string(name) == "producers/cairo-text.pdf" &&
                           renderer == TRenderer::ePoppler) {
                    EXPECT_LE(PDF::Testing::DifferingShare(*source, *copy), kMaxShiftedGlyphShare);
                } else {
                    EXPECT_EQ(0u, PixelsApart(*source, *copy, kMaxLevels));
                }
            }
        }
    }
    std::printf("%d of %d drawings exactly as their source\n", exact, drawn);
}

TEST(EditorPeer, PagesKeepTheirLookThroughElements) {
    CheckRoundTrip(CContentExtractor::eKeepGroups);
}

TEST(EditorPeer, TakingGroupsApartChangesOnlyTransparentOnes) {
    CheckRoundTrip(CContentExtractor::eUngroupAll);
}

}  // namespace
}  // namespace PDF::Edit
