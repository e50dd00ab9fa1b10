// Document-level settings of a merge: the conformance an output claims
// (pikepdf reads its XMP, pdfinfo its version), the catalog entries and
// viewer properties an input carries over, the open action that waits for
// its page, and the viewer preferences set on the output one by one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "copier_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "splmrg_support.h"
#include "tool_support.h"
#include "zidive/file/pdfcompliance.h"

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

// The process id keeps test processes running side by side apart, the suffix keeps the tests of
// one process apart. The caller removes the file.
std::string Saved(const std::string& bytes, const char* suffix) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-settings-" + std::to_string(getpid()) + suffix + ".pdf");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is handed to another program.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The pdfaid part and conformance of the file's XMP, "-" without them.
constexpr const char* kClaimScript = R"(
import sys, pikepdf
meta = pikepdf.open(sys.argv[1]).open_metadata()
print(meta.get('pdfaid:part', '-') + meta.get('pdfaid:conformance', '-'))
)";

TEST(SplMrgCatalogTest, ConformanceOfTheInputJoinsTheOutput) {
    // Each row gives the input, the compliance set on the output beforehand, the copier's flags,
    // whether the merge is accepted, and then the result as the output's code, as the XMP claim
    // and as the header version. The first two rows differ in the flags alone: 2a survives only
    // when the logical structure is copied.
    const struct {
        const char* input;
        TPDFCompliance output;
        unsigned copierFlags;
        bool merged;
        TPDFCompliance result;
        const char *claim, *version;
    } cases[] = {
        // Accessible PDF/A without its structure is lowered, with it kept.
        {"pdfa2a.pdf", ePDFUnknown, 0, true, ePDFA2u, "2U", "1.7"},
        {"pdfa2a.pdf", ePDFUnknown, CSplMrgCopier::kCopyLogicalStructure, true, ePDFA2a, "2A", "1.7"},
        // PDF/A of two parts merges into the plain version of the higher.
        {"pdfa1b.pdf", ePDFA2b, 0, true, ePDF17, "--", "1.7"},
        {"v13.pdf", ePDF13, 0, true, ePDF14, "--", "1.4"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.input);
        CMerge merge;
        // Set before the input's version is merged, as the result depends on both sides: 1b merged
        // into 2b gives plain 1.7, and 1.3 alone is raised to 1.4.
        merge.Output()->SetCompliance(test.output);
        CSplMrgInputDocument* input = merge.AddInput(Fixture(test.input));
        ASSERT_NE(input, nullptr);
        CPageCopyDriver driver(input, merge.Output(), test.copierFlags);
        Testing::CArgumentContext context;
        driver.ReportTo(&context);
        EXPECT_EQ(driver.OnCopyFileversion(~0u), test.merged);
        ASSERT_TRUE(driver.CopyAll());
        EXPECT_EQ(merge.Output()->GetCompliance().GetCode(), test.result);
        // Every document-level copy merges first and stops where it fails.
        EXPECT_EQ(driver.CopyViewerProperties(), test.merged);
        EXPECT_EQ(driver.CopyDocumentMetadata(), test.merged);
        ASSERT_EQ(context.reports.size(), test.merged ? 0u : 3u);
        if (!test.merged) EXPECT_EQ(context.reports[0].code, CSplMrgCopier::kIncompatibleCompliance);
        // The outside tools need a finished file, so the output is closed here, after the last
        // check on the open document.
        const std::string path = Saved(merge.Close(), "claim");
        // A missing tool skips its own check only; the checks on the document above have run by
        // then. The newline is the one Python's print adds.
        if (Testing::HasPython("pikepdf"))
            EXPECT_EQ(Testing::RunPython(kClaimScript, "'" + path + "'"), std::string(test.claim) + "\n");
        if (Testing::Succeeds("pdfinfo -v")) {
            const std::string info = Testing::Output("pdfinfo '" + path + "'");
            const std::size_t at = info.find("PDF version:");
            ASSERT_NE(at, std::string::npos);
            // "PDF version:" is 12 characters long, so the search starts right behind the colon
            // and passes over the padding. A line "PDF version:   1.7" yields "1.7".
            const std::size_t start = info.find_first_not_of(' ', at + 12);
            EXPECT_EQ(info.substr(start, info.find('\n', start) - start), test.version);
        }
        std::filesystem::remove(path);
    }
}

// Declared ahead because the two functions call each other: a dictionary dumps its values, and a
// value may be a dictionary.
std::string Dump(const CObjectPtr& value);

std::string DumpDictionary(const CObjectPtr& dictionary) {
    // Every entry brings its own leading space, so an empty dictionary becomes "<< >>". Entries
    // come in the dictionary's own order, which the expected texts therefore have to follow.
    std::string text = "<<";
    for (int at = dictionary->GetBegin(); at != dictionary->GetEnd(); at = dictionary->GetNext(at))
        text += std::string(" /") + dictionary->GetKey(at) + " " + Dump(dictionary->GetValue(at));
    return text + " >>";
}

// A compact text of a value, pages and other numbered dictionaries as their
// object numbers.
std::string Dump(const CObjectPtr& value) {
    // Comes first because GetEntry answers null for an absent key; callers can dump an entry
    // without asking whether it exists.
    if (value == nullptr) return "null";
    if (value->IsName()) return std::string("/") + value->GetName();
    if (value->IsBoolean()) return value->GetBooleanValue() ? "true" : "false";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    // Nothing is escaped, so parentheses inside a string appear as they are.
    if (value->IsString()) return "(" + std::string(value->GetStringValue().ToStringView()) + ")";
    if (value->IsArray()) {
        std::string text = "[";
        for (int index = 0; index < value->GetSize(); ++index)
            text += (index == 0 ? "" : " ") + Dump(value->GetAt(index));
        return text + "]";
    }
    // Has to come before the dictionary case. A page names its parent and the parent names its
    // pages, so writing a page out in full would recurse without end. It prints the bare word, not
    // which page it is.
    if (value->GetObjNumber() > 0 && value->GetEntry("Type") != nullptr &&
        value->GetEntry("Type")->NameIs("Page"))
        return "page";
    // A value of none of the kinds tested above becomes "?" instead of failing.
    return value->IsDictionary() ? DumpDictionary(value) : "?";
}

TEST(SplMrgCatalogTest, CatalogEntriesJoinTheOutputCatalog) {
    if (!std::filesystem::exists("/usr/share/color/icc/ghostscript/default_cmyk.icc"))
        GTEST_SKIP() << "needs ghostscript's profiles";
    CMerge merge;
    // The output gets its intent before any input is copied, so the check at the end can tell
    // whether the input's catalog replaced it: N is 4, the components of CMYK.
    ASSERT_TRUE(merge.Output()->SetOutputIntent("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
    CSplMrgInputDocument* input = merge.AddInput(Fixture("catalog.pdf"));
    ASSERT_NE(input, nullptr);
    CPageCopyDriver driver(input, merge.Output(), 0);
    // Before its page is copied the open action waits without target.
    ASSERT_TRUE(driver.OnCopyCatalog());
    const CObjectPtr catalog = merge.Output()->GetCatalog();
    // There is no D yet: its target page has no copy in the output until CopyAll runs.
    EXPECT_EQ(Dump(catalog->GetEntry("OpenAction")), "<< /S /GoTo >>");
    ASSERT_TRUE(driver.CopyAll());
    COpenedCopy copy(merge.Close());
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(copy.document.GetPageCount(), 3);
    const CObjectPtr copied = copy.Catalog();
    EXPECT_EQ(Dump(copied->GetEntry("OpenAction")), "<< /S /GoTo /D [page /Fit] >>");
    // The dump says only "page", so the object numbers are compared to show that the target is
    // page 2 of the copy.
    EXPECT_EQ(copied->GetEntry("OpenAction")->GetEntry("D")->GetAt(0)->GetObjNumber(),
              copy.Page(2)->GetObjNumber());
    EXPECT_EQ(Dump(copied->GetEntry("PageMode")), "/UseThumbs");
    EXPECT_EQ(Dump(copied->GetEntry("ViewerPreferences")), "<< /Direction /R2L /HideToolbar true >>");
    // The library's private data keeps no stamps or fonts of the input.
    EXPECT_EQ(Dump(copied->GetEntry("PieceInfo")->GetEntry("Calvorin AG")),
              "<< /LastModified (D:20200101000000Z) /Private << >> >>");
    EXPECT_EQ(copied->GetEntry("Lang"), nullptr);
    EXPECT_EQ(copied->GetEntry("MarkInfo"), nullptr);
    // The output's own intent stays.
    EXPECT_EQ(copied->GetEntry("OutputIntents")
                  ->GetAt(0)
                  ->GetEntry("DestOutputProfile")
                  ->GetEntry("N")
                  ->GetIntegerValue(),
              4);
    if (Testing::Succeeds("qpdf --version")) {
        const std::string path = Saved(copy.bytes, "catalog");
        // Reads the saved bytes with a second PDF library, so the page count does not rest on the
        // library's own reader alone.
        EXPECT_EQ(Testing::Output("qpdf --show-npages '" + path + "'"), "3\n");
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "'"));
        std::filesystem::remove(path);
    }
}

TEST(SplMrgCatalogTest, ViewerPropertiesAreCarriedOver) {
    {
        // A URI action is copied at once.
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(Fixture("uri.pdf"));
        ASSERT_NE(input, nullptr);
        CPageCopyDriver driver(input, merge.Output(), 0);
        // No page is copied in this block; the action names an address instead of a page, so it is
        // complete at once.
        ASSERT_TRUE(driver.CopyViewerProperties());
        EXPECT_EQ(Dump(merge.Output()->GetCatalog()->GetEntry("OpenAction")),
                  "<< /S /URI /URI (https://example.org/) >>");
    }
    // The capture has to exist before the copy that logs the message counted below.
    Testing::CLogCapture log;
    CMerge merge;
    // The output starts with two PieceInfo entries that the input has as well: the library's own
    // key and a foreign one. The values 7 and 1 are easy to tell from the input's, so the final
    // dump shows which side won for each key.
    const CObjectPtr pieces(new CDictionaryObject());
    const CObjectPtr own(new CDictionaryObject());
    own->AddEntry("Private", CIntegerObject::Shared(7));
    pieces->AddEntry("Calvorin AG", own);
    pieces->AddEntry("Other", CIntegerObject::Shared(1));
    merge.Output()->GetCatalog()->AddEntry("PieceInfo", pieces);
    CSplMrgInputDocument* input = merge.AddInput(Fixture("catalog.pdf"));
    ASSERT_NE(input, nullptr);
    CPageCopyDriver driver(input, merge.Output(), 0);
    ASSERT_TRUE(driver.CopyViewerProperties());
    // Also needed for the open action, whose D is expected in the reopened file.
    ASSERT_TRUE(driver.CopyAll());
    EXPECT_EQ(log.Count("Catalog PieceInfo \"Calvorin AG\" is should be merged"), 1);
    COpenedCopy copy(merge.Close());
    ASSERT_TRUE(copy.opened);
    const CObjectPtr catalog = copy.Catalog();
    // The input's other entry replaces the output's; the output's private
    // data stays its own.
    EXPECT_EQ(Dump(catalog->GetEntry("PieceInfo")),
              "<< /Calvorin AG << /Private 7 >> /Other << /LastModified (D:20200101000000Z) /Private (other) "
              ">> >>");
    EXPECT_EQ(Dump(catalog->GetEntry("PageLayout")), "/TwoColumnLeft");
    EXPECT_EQ(Dump(catalog->GetEntry("OpenAction")), "<< /S /GoTo /D [page /Fit] >>");
    EXPECT_EQ(catalog->GetEntry("Lang"), nullptr);
}

TEST(SplMrgCatalogTest, ViewerPreferencesAreSetOneByOne) {
    CMerge merge;
    // One output serves all rows, so their order matters: the null rows at the end remove the
    // PageMode and FitWindow that earlier rows have set.
    CSplMrgOutputDocument* output = merge.Output();
    // Numbers are read from the front: "3x" gives 3, " -2" gives -2 and "x" gives 0. Booleans
    // accept "TRUE" and "1", while "yes" is false. In the page range both comma and semicolon
    // separate, so "1,3;5,7" becomes four numbers.
    const struct {
        const char *name, *value, *expected;
    } cases[] = {
        {"HideToolbar", "yes", "false"},
        {"HideMenubar", "TRUE", "true"},
        {"FitWindow", "1", "true"},
        {"NumCopies", "3x", "3"},
        {"NumCopies", " -2", "-2"},
        {"NumCopies", "x", "0"},
        {"PrintPageRange", "1,3;5,7", "[1 3 5 7]"},
        {"Direction", "R2L", "/R2L"},
        {"PageMode", "UseOutlines", "/UseOutlines"},
        {"PageLayout", "SinglePage", "/SinglePage"},
        {"PageMode", nullptr, "null"},
        {"FitWindow", nullptr, "null"},
    };
    for (const auto& test : cases) {
        // A std::string must not be built from a null pointer, hence the word in its place.
        SCOPED_TRACE(std::string(test.name) + " " + (test.value != nullptr ? test.value : "null"));
        EXPECT_TRUE(output->SetViewerPreference(test.name, test.value));
        const CObjectPtr catalog = output->GetCatalog();
        // With start position 0, rfind tests for a prefix only. PageMode and PageLayout are
        // entries of the catalog itself; PrintPageRange has "Page" further in and is looked up in
        // ViewerPreferences like the rest.
        const bool own = std::string(test.name).rfind("Page", 0) == 0;
        EXPECT_EQ(Dump((own ? catalog : catalog->GetEntry("ViewerPreferences"))->GetEntry(test.name)),
                  test.expected);
    }
}

}  // namespace
}  // namespace PDF
