// The library's private index of stamps and fonts across merges: merged
// through the page-range test driver and read back with pikepdf, the pages
// of inputs whose fonts differ drawn by pdftoppm as their sources, and the
// index's frame found and made in the catalog, also over damaged levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"
#include "tool_support.h"
#include "zidive/pdfcopy/pdfsplmrgprivate.h"

namespace PDF {
namespace {

using Fuzzing::CPageCopyDriver;
using Testing::CMerge;
using Testing::COpenedCopy;
using Testing::ReadFileBytes;
using Testing::SplMrgData;

std::string Fixture(const char* name) {
    return ReadFileBytes(SplMrgData(name));
}

// What pikepdf reads of a merge: the form XObjects and fonts of the file,
// the stamps of the private index with the output pages whose resources
// name their /X
// and their /M's author, the indexed fonts, and which levels are numbered.
constexpr const char* kDescribeScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
forms = [o for o in pdf.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Form']
fonts = sorted(str(o.BaseFont) for o in pdf.objects
               if isinstance(o, pikepdf.Dictionary) and o.get('/Type') == '/Font')
print('forms', len(forms), 'fonts', ' '.join(fonts))
data = pdf.Root.get('/PieceInfo', {}).get('/Calvorin AG')
if data is None:
    print('no index')
    sys.exit(0)
private = data.Private
print('numbered', data.is_indirect, private.is_indirect, private.Stamps.is_indirect, private.Fonts.is_indirect)
def drawn_on(x):
    return ','.join(str(n + 1) for n, page in enumerate(pdf.pages)
                    if '/Stamp' in page.Resources.get('/XObject', {})
                    and page.Resources.XObject.Stamp.objgen == x.objgen)
for name, entry in sorted(private.Stamps.items()):
    x = ('X@' + drawn_on(entry.X)) if '/X' in entry else 'no X'
    print('stamp', name, x, 'M', entry.M.Author)
for name, font in sorted(private.Fonts.items()):
    print('font', name, font.BaseFont)
)";

std::string Saved(const std::string& bytes, const char* suffix) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-stamps-" + std::to_string(getpid()) + suffix + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::string RunScript(const char* script, const std::string& bytes) {
    const std::string path = Saved(bytes, "read");
    const std::string text = Testing::RunPython(script, "'" + path + "'");
    std::filesystem::remove(path);
    return text;
}

std::string Describe(const std::string& bytes) {
    return RunScript(kDescribeScript, bytes);
}

std::vector<std::string> Fixtures(const std::vector<const char*>& names) {
    std::vector<std::string> files;
    for (const char* name : names) files.push_back(Fixture(name));
    return files;
}

// The entry of a stamp name in a document's index, null without one.
CObjectPtr IndexedStamp(CDocument* document, const char* name) {
    CObjectPtr privateData, stamps, fonts;
    GetPrivate(document, privateData, stamps, fonts);
    return stamps != nullptr ? stamps->GetEntry(name) : CObjectPtr();
}

TEST(StampMergerTest, IndexFollowsWhatTheMergeCopied) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    const struct {
        std::vector<const char*> inputs;
        const char* expected;
    } cases[] = {
        // An equal stamp of the same name is written once and indexed once;
        // the equal fonts too.
        {{"stamp_a.pdf", "stamp_a2.pdf"},
         "forms 1 fonts /Helvetica\nnumbered True False True True\nstamp /Approved X@1,2,3,4 M A\n"
         "font /F1 /Helvetica\n"},
        // Different XObjects of one name: the closed output indexes none.
        {{"stamp_a.pdf", "stamp_b.pdf"},
         "forms 2 fonts /Helvetica\nnumbered True False True True\nfont /F1 /Helvetica\n"},
        // Fonts of one name that differ are both written; the index keeps
        // the first.
        {{"stamp_a.pdf", "stamp_courier.pdf"},
         "forms 2 fonts /Courier /Helvetica\nnumbered True False True True\nfont /F1 /Helvetica\n"},
        // An input whose index lacks /Fonts or /Stamps is neither
        // associated nor carried: its equal stamp is copied again.
        {{"stamp_a.pdf", "stamp_nofonts.pdf", "stamp_nostamps.pdf"},
         "forms 3 fonts /Helvetica /Helvetica /Helvetica\nnumbered True False True True\n"
         "stamp /Approved X@1,2 M A\nfont /F1 /Helvetica\n"},
        // Without a stamp or font of a full index the output has none.
        {{"stamp_nofonts.pdf"}, "forms 1 fonts /Helvetica\nno index\n"},
        {{"stamp_nostamps.pdf"}, "forms 1 fonts /Helvetica\nno index\n"},
        {{"resources.pdf"}, "forms 0 fonts /Helvetica /Times-Roman\nno index\n"},
    };
    for (const auto& test : cases) {
        const std::string merged = CMerge::Files(Fixtures(test.inputs), 0);
        ASSERT_FALSE(merged.empty()) << test.inputs[0];
        EXPECT_TRUE(Testing::QpdfAccepts(merged)) << test.inputs[1 % test.inputs.size()];
        EXPECT_EQ(Describe(merged), test.expected) << test.inputs[1 % test.inputs.size()];
    }
}

TEST(StampMergerTest, StampOfADifferentXObjectLosesItsXAtTheSecondInput) {
    CMerge merge;
    CSplMrgInputDocument* first = merge.AddInput(Fixture("stamp_a.pdf"));
    CSplMrgInputDocument* second = merge.AddInput(Fixture("stamp_b.pdf"));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_TRUE(merge.CopyAll(first, 0));
    const CObjectPtr indexed = IndexedStamp(merge.Output(), "Approved");
    ASSERT_NE(indexed, nullptr);
    const int stamp = IndexedStamp(first, "Approved")->GetEntry("X")->GetObjNumber();
    EXPECT_EQ(indexed->GetEntry("X")->GetObjNumber(), merge.OutputNumber(first, stamp));
    // The second input's pages one range each: the first range holds its
    // stamp, the second none, and the entry stays without /X.
    ASSERT_TRUE(merge.CopyAll(second, 0, true));
    ASSERT_EQ(IndexedStamp(merge.Output(), "Approved").Get(), indexed.Get());
    EXPECT_EQ(indexed->GetEntry("X"), nullptr);
    EXPECT_NE(indexed->GetEntry("M"), nullptr);
    const std::string merged = merge.Close();
    EXPECT_TRUE(Testing::QpdfAccepts(merged));
    COpenedCopy copy(merged);
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(copy.document.GetPageCount(), 4);
}

// The two inputs' pages drawn by pdftoppm at 72 dpi as their sources: each
// keeps its own font, which sharing the font of the index's name would
// replace on the second input's pages.
TEST(StampMergerTest, PagesOfInputsWithDifferentFontsDrawAsTheirSources) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "needs pdftoppm";
    Testing::CLogCapture log;
    const std::vector<std::string> sources = Fixtures({"stamp_a.pdf", "stamp_courier.pdf"});
    const std::string merged = CMerge::Files(sources, 0);
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(log.Count("Font /F1 of the private index differs"), 1);
    for (int page = 1; page <= 4; ++page) {
        const auto drawn = Testing::Render(Testing::TRenderer::ePoppler, merged, page);
        const auto expected =
            Testing::Render(Testing::TRenderer::ePoppler, sources[(page - 1) / 2], 2 - page % 2);
        ASSERT_TRUE(drawn.has_value() && expected.has_value()) << page;
        ASSERT_EQ(drawn->rgb.size(), expected->rgb.size()) << page;
        const std::size_t apart = Testing::PixelsApart(*drawn, *expected, 16);
        // At most 0.5 % of the pixels.
        EXPECT_LE(apart * 200, drawn->rgb.size() / 3) << "page " << page;
    }
}

// ---- The index's frame in the catalog ------------------------------------------

// The levels pikepdf reads: the page-piece dictionary, then each level below
// it with whether it is numbered, and the maker's LastModified.
constexpr const char* kLayoutScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pieces = pdf.Root.PieceInfo
data = pieces['/Calvorin AG']
private = data.Private
print('pieces', pieces.is_indirect, sorted(pieces.keys()))
print('data', data.is_indirect, sorted(data.keys()), str(data.LastModified)[:4])
print('private', private.is_indirect, sorted(private.keys()))
for key in ('/Stamps', '/Fonts'):
    print(key, private[key].is_indirect, private[key].unparse(resolved=True).decode())
)";

TEST(PrivateDataTest, CreatePrivateMakesWhatIsMissingOnce) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    const struct {
        const char* pieceInfo;  // the output catalog's, null for none
        const char* expected;
    } cases[] = {
        {nullptr,
         "pieces False ['/Calvorin AG']\ndata True ['/LastModified', '/Private'] D:20\n"
         "private False ['/Fonts', '/Stamps']\n/Stamps True << >>\n/Fonts True << >>\n"},
        // Another maker's entry and what the private data holds stay;
        // only /Fonts is added, and LastModified is not touched.
        {"<< /Other 1 /Calvorin#20AG << /LastModified (D:1999) /Private << /Stamps << /Mine << /X (kept) >> "
         ">> "
         "/Extra 2 >> >> >>",
         "pieces False ['/Calvorin AG', '/Other']\ndata False ['/LastModified', '/Private'] D:19\n"
         "private False ['/Extra', '/Fonts', '/Stamps']\n/Stamps False << /Mine << /X (kept) >> >>\n/Fonts "
         "True << >>\n"},
    };
    for (const auto& test : cases) {
        CMerge merge;
        ASSERT_TRUE(merge.Opened());
        CFile* file = merge.Output()->GetFile();
        const CObjectPtr catalog = merge.Output()->GetCatalog();
        if (test.pieceInfo != nullptr)
            catalog->AddEntry("PieceInfo", Testing::ParseText(test.pieceInfo, file));
        CObjectPtr privateData, stamps, fonts;
        if (test.pieceInfo == nullptr) {
            GetPrivate(merge.Output(), privateData, stamps, fonts);
            EXPECT_TRUE(privateData == nullptr && stamps == nullptr && fonts == nullptr);
        }
        CreatePrivate(file, privateData, stamps, fonts);
        ASSERT_TRUE(privateData != nullptr && stamps != nullptr && fonts != nullptr);
        EXPECT_TRUE(fonts->IsLocked());
        const CObjectPtr data = catalog->GetEntry("PieceInfo")->GetEntry(kPrivatePieceInfo);
        const CObjectPtr modified = data->GetEntry("LastModified");
        ASSERT_NE(modified, nullptr);
        // A second call finds every level and makes nothing.
        CObjectPtr again[3];
        CreatePrivate(file, again[0], again[1], again[2]);
        EXPECT_EQ(again[0].Get(), privateData.Get());
        EXPECT_EQ(again[1].Get(), stamps.Get());
        EXPECT_EQ(again[2].Get(), fonts.Get());
        EXPECT_EQ(data->GetEntry("LastModified").Get(), modified.Get());
        // The stamp merger finishes the locked levels at close.
        const std::string written = merge.Close();
        EXPECT_TRUE(Testing::QpdfAccepts(written));
        EXPECT_EQ(RunScript(kLayoutScript, written), test.expected);
    }
}

// A level that is no dictionary is left as it is: the merge brings it in
// with the damaged input's catalog, and the stamped input after it adds
// nothing to the private data.
TEST(PrivateDataTest, DamagedLevelsAreLeftAlone) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    const struct {
        const char* fixture;
        const char* level;
        const char* expected;
    } cases[] = {
        {"damaged_pieceinfo.pdf", "PieceInfo", "5"},
        {"damaged_maker.pdf", kPrivatePieceInfo, "<< /Calvorin#20AG [ 1 2 ] >>"},
        {"damaged_private.pdf", "Private", "<< /Calvorin#20AG << /Private 7 >> >>"},
    };
    for (const auto& test : cases) {
        Testing::CLogCapture log;
        CMerge merge;
        CSplMrgInputDocument* damaged = merge.AddInput(Fixture(test.fixture));
        CSplMrgInputDocument* stamped = merge.AddInput(Fixture("stamp_a.pdf"));
        ASSERT_TRUE(damaged != nullptr && stamped != nullptr) << test.fixture;
        CPageCopyDriver driver(damaged, merge.Output(), 0);
        ASSERT_TRUE(driver.CopyAll() && driver.OnCopyCatalog()) << test.fixture;
        CObjectPtr privateData, stamps, fonts;
        CreatePrivate(merge.Output()->GetFile(), privateData, stamps, fonts);
        EXPECT_TRUE(privateData == nullptr && stamps == nullptr && fonts == nullptr) << test.fixture;
        ASSERT_TRUE(merge.CopyAll(stamped, 0)) << test.fixture;
        EXPECT_EQ(log.Count("The library's private data is damaged: /" + std::string(test.level)), 2)
            << test.fixture;
        const std::string merged = merge.Close();
        EXPECT_TRUE(Testing::QpdfAccepts(merged)) << test.fixture;
        EXPECT_EQ(
            RunScript("import sys, pikepdf\n"
                      "pieces = pikepdf.open(sys.argv[1]).Root.PieceInfo\n"
                      "print(pieces.unparse(resolved=True).decode() if isinstance(pieces, pikepdf.Object) "
                      "else pieces)\n",
                      merged),
            std::string(test.expected) + "\n")
            << test.fixture;
    }
}

}  // namespace
}  // namespace PDF
