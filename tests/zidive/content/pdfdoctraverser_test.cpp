// The whole-document traverser on the files of tests/data/doctraverse/make.py
// (pikepdf): its reports against those expected.py derives from the rules,
// and hostile files visited with bounded work; and on small files written
// here for the page rules.
#include "content/pdfdoctraverser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "doctraverse_fuzz.h"
#include "document_support.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "script_fixtures_support.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

using Fuzzing::CCountingTraverser;

// The content parser's report of a page that ran out of operators.
constexpr TPDFErrorCode kBudgetSpent = 0x80410510;

// Records the traverser's own reports as expected.py prints them: "CODE
// PAGE PROPERTIES", the properties sorted by name.
class CReportRecorder : public ZAZ::IErrorContext {
public:
    std::vector<std::string> lines;
    std::vector<TPDFErrorCode> codes;

protected:
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override {
        static const TPDFErrorCode kOwn[] = {CDocTraverser::kInconsistentKeys,
                                             CDocTraverser::kKeyMissing,
                                             CDocTraverser::kWrongValue,
                                             CDocTraverser::kBadDestinationPage,
                                             CDocTraverser::kUnknownDestinationType,
                                             CDocTraverser::kBadDestinationOperands};
        const TPDFErrorCode code = error->GetErrorCode();
        codes.push_back(code);
        if (std::find(std::begin(kOwn), std::end(kOwn), code) != std::end(kOwn))
            lines.push_back(Line(*error));
        delete error;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    static std::string Text(const ZAZ::CErrorProperty* property) {
        std::string text;
        for (const unsigned short* unit = property->GetString(); unit != nullptr && *unit != 0; ++unit)
            text += static_cast<char>(*unit);
        return text;
    }
    static std::string Line(ZAZ::CContextError& error) {
        char code[16];
        std::snprintf(code, sizeof code, "%08X", error.GetErrorCode());
        const ZAZ::CErrorProperty* page = error.GetProperties().Find(ZAZ::CError::g_szPageNo);
        std::string line = std::string(code) + " " + (page != nullptr ? Text(page) : "0") + " ";
        const char* separator = "";
        for (const char* name : {"key", "key1", "key2", "v1", "v2"}) {
            if (const ZAZ::CErrorProperty* property = error.GetProperties().Find(name)) {
                line += separator + std::string(name) + "=" + Text(property);
                separator = ",";
            }
        }
        return line;
    }
};

const Testing::CScriptFixtures& Fixtures() {
    static const Testing::CScriptFixtures fixtures("doctraverse/make.py", "doctraverse");
    return fixtures;
}

std::string FixturePath(const char* name) {
    return (Fixtures().Folder() / name).string();
}

// A document opened from a file or from bytes, reporting to recorder.
struct COpened {
    explicit COpened(const std::string& bytes) : document(&recorder) {
        opened = document.Open(Testing::Memory(bytes), CTextString(), false);
    }
    CReportRecorder recorder;
    CDocument document;
    bool opened = false;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DocTraverser, ReportsEqualThoseTheRulesDerive) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    for (const char* name : {"remote.pdf", "outline.pdf", "states.pdf", "triggers.pdf"}) {
        SCOPED_TRACE(name);
        COpened file(ReadAll(FixturePath(name)));
        ASSERT_TRUE(file.opened);
        CDocTraverser traverser(&file.document);
        EXPECT_TRUE(traverser.TraverseDocument());
        std::vector<std::string>& lines = file.recorder.lines;
        std::sort(lines.begin(), lines.end());
        std::string reported;
        for (const std::string& line : lines) reported += line + "\n";
        const std::string script =
            (std::filesystem::path(CVRN_TEST_DATA_DIR) / "doctraverse" / "expected.py").string();
        EXPECT_EQ(reported, Testing::RunPython(ReadAll(script), "'" + FixturePath(name) + "'"));
    }
}

TEST(DocTraverser, HostileFilesAreVisitedWithBoundedWork) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    struct Case {
        const char* name;
        int pages;
        int parses;      // the page's and those of its forms and patterns
        int formVisits;  // the hook, which refuses a form on its own chain
        int imageVisits;
        int outlineItems;
    };
    // Each page has a content stream of its own.
    const Case cases[] = {
        {"kids.pdf", 1, 1, 0, 0, 0},
        {"parents.pdf", 1, 1, 0, 0, 0},
        {"ring.pdf", 1, 1, 0, 0, 4},
        {"form.pdf", 1, 2, 2, 0, 0},
        {"pattern.pdf", 1, 2, 0, 0, 0},
        {"smask.pdf", 1, 1, 0, 2, 0},
        {"contents.pdf", 1, 1, 0, 0, 0},
        // 30 levels drawing their child twice: each form parsed once by the
        // traverser. The hook sees each draw until the page's budget, which
        // the parser's own descent into the forms spends, is gone.
        {"dag.pdf", 1, 31, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COpened file(ReadAll(FixturePath(c.name)));
        ASSERT_TRUE(file.opened);
        CCountingTraverser traverser(&file.document);
        EXPECT_TRUE(traverser.TraverseDocument());
        EXPECT_EQ(static_cast<int>(traverser.m_pages.size()), c.pages);
        EXPECT_EQ(traverser.m_nParses, c.parses);
        if (c.formVisits >= 0) EXPECT_EQ(traverser.m_nFormVisits, c.formVisits);
        // The spent budget is reported once, for the DAG's page alone.
        const std::vector<TPDFErrorCode>& codes = file.recorder.codes;
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kBudgetSpent), c.formVisits < 0 ? 1 : 0);
        EXPECT_EQ(traverser.m_nImageVisits, c.imageVisits);
        EXPECT_EQ(traverser.m_nOutlineItems, c.outlineItems);
    }
}

// Throws an error code from the visit of a page's first font.
class CThrowingTraverser : public CDocTraverser {
public:
    using CDocTraverser::CDocTraverser;
    static constexpr TPDFErrorCode kThrown = 0x80410001;

    bool OnFont(const CObjectPtr&, bool) override {
        m_bContextDuringPage = GetParserContext() != nullptr;
        throw kThrown;
    }
    bool HasParserContext() const { return GetParserContext() != nullptr; }

    bool m_bContextDuringPage = false;
};

// Two pages showing text; the catalog has an outline.
std::string TextPages() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R >>");
    builder.Object(2,
                   "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] "
                   "/Resources << /Font << /F 6 0 R >> >> >>");
    builder.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    builder.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    builder.Stream(5, "", "BT /F 12 Tf (a) Tj ET");
    builder.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    builder.Object(7, "<< /Type /Outlines >>");
    builder.XRefTable("/Size 8 /Root 1 0 R");
    return builder.Text();
}

TEST(DocTraverser, ACodeThrownMidPageIsReportedAndLeavesNothingBehind) {
    COpened file(TextPages());
    ASSERT_TRUE(file.opened);
    CThrowingTraverser traverser(&file.document);
    for (int run = 1; run <= 2; ++run) {
        EXPECT_FALSE(traverser.TraverseDocument());
        EXPECT_TRUE(traverser.m_bContextDuringPage);
        EXPECT_FALSE(traverser.HasParserContext());
        EXPECT_EQ(
            std::count(file.recorder.codes.begin(), file.recorder.codes.end(), CThrowingTraverser::kThrown),
            run);
    }
    CDocTraverser plain(&file.document);
    EXPECT_TRUE(plain.TraverseDocument());
}

// Records the parent each page is visited with and its number.
class CPageRecorder : public CCountingTraverser {
public:
    using CCountingTraverser::CCountingTraverser;
    bool OnPage(const CObjectPtr& page, const CObjectPtr& parent) override {
        m_bParentEmpty = m_bParentEmpty && parent == nullptr;
        return CCountingTraverser::OnPage(page, parent);
    }
    bool m_bParentEmpty = true;
};

TEST(DocTraverser, ARootWithoutKidsIsOnePageAndANullContentStreamIsEmpty) {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.Object(2, "<< /Type /Page /MediaBox [0 0 200 200] /Contents 3 0 R >>");
    builder.Object(3, "null");
    builder.XRefTable("/Size 4 /Root 1 0 R");
    COpened file(builder.Text());
    ASSERT_TRUE(file.opened);
    CPageRecorder traverser(&file.document);
    EXPECT_TRUE(traverser.TraverseDocument());
    ASSERT_EQ(traverser.m_pages.size(), 1u);
    EXPECT_EQ(traverser.m_pages[0].nNumber, 1);
    EXPECT_TRUE(traverser.m_bParentEmpty);
    EXPECT_EQ(traverser.m_nParses, 1);
}

TEST(DocTraverser, PageNumbersStartAgainWithEachTraversal) {
    COpened file(TextPages());
    ASSERT_TRUE(file.opened);
    CCountingTraverser traverser(&file.document);
    for (int run = 0; run < 2; ++run) {
        traverser.m_pages.clear();
        EXPECT_TRUE(traverser.TraverseDocument());
        ASSERT_EQ(traverser.m_pages.size(), 2u);
        EXPECT_EQ(traverser.m_pages[0].nNumber, 1);
        EXPECT_EQ(traverser.m_pages[1].nNumber, 2);
        EXPECT_EQ(traverser.m_pages[1].fonts, std::set<std::string>{"Helvetica"});
    }
}

// A page tree deeper than any balanced one, and pages written into their
// node: each page is visited in order with its parent and font, on a
// thread's stack of 256 KB, as qpdf counts them.
TEST(DocTraverser, DegeneratePageTreesAreVisitedOnASmallStack) {
    for (const Testing::CUnusualPageTree& tree : Testing::UnusualPageTrees()) {
        SCOPED_TRACE(tree.name);
        COpened file(tree.file);
        ASSERT_TRUE(file.opened);
        CPageRecorder traverser(&file.document);
        bool visited = false;
        ASSERT_TRUE(Testing::RunOnStack(256 * 1024, [&] { visited = traverser.TraverseDocument(); }));
        EXPECT_TRUE(visited);
        EXPECT_FALSE(traverser.m_bParentEmpty);
        ASSERT_EQ(traverser.m_pages.size(), tree.fonts.size());
        for (std::size_t page = 0; page < tree.fonts.size(); ++page) {
            EXPECT_EQ(traverser.m_pages[page].nNumber, static_cast<int>(page) + 1);
            EXPECT_EQ(traverser.m_pages[page].fonts, std::set<std::string>{tree.fonts[page]});
        }
        EXPECT_EQ(Testing::QpdfPageCount(tree.file), static_cast<int>(tree.fonts.size()));
    }
}

}  // namespace
}  // namespace PDF
