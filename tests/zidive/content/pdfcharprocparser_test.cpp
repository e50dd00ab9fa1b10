// The metrics of Type 3 glyph procedures: procedures written by the tests,
// and those of the files of tests/data/type3 (bitmap glyphs of TeX's pk fonts
// by latex, dvips -Ppk and ps2pdf; stroked and painted glyphs made with
// pikepdf by make_type3.py and make_metrics.py), whose "d0" and "d1"
// operands are read from what mutool show prints of each procedure.
#include "content/pdfcharprocparser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

struct TMetrics {
    bool has = false;
    bool colored = true;
    double wx = 0, wy = 0;
    std::vector<double> box = {0, 0, 0, 0};
};

TMetrics Parse(CDocument* document, IByteStream* procedure) {
    CCharProcParser parser(document, procedure);
    TMetrics metrics;
    metrics.has = parser.ParseBBox();
    metrics.colored = parser.m_bColored;
    metrics.wx = parser.m_dWx;
    metrics.wy = parser.m_dWy;
    metrics.box.assign(parser.m_bbox, parser.m_bbox + 4);
    return metrics;
}

TEST(CharProcParser, ReadsTheMetricsUpToTheFirstMarkingOperator) {
    struct Case {
        const char* procedure;
        TMetrics expected;
    };
    const Case cases[] = {
        {"500 0 d0 0 0 10 10 re f", {true, true, 500, 0, {0, 0, 0, 0}}},
        {"500 0 0 0 400 700 d1 0 0 m", {true, false, 500, 0, {0, 0, 400, 700}}},
        // State, rectangles and painting before the metrics are run past.
        {"q 2 w 0 0 5 5 re f Q 1 0 0 RG 300 10 d0", {true, true, 300, 10, {0, 0, 0, 0}}},
        // A path, text or an image before the metrics ends the search.
        {"0 0 m 10 10 l S 500 0 d0", {}},
        {"BT ET 500 0 d0", {}},
        {"BI /W 1 /H 1 /BPC 1 /IM true ID \x80 EI 500 0 d0", {}},
        {"/X Do 500 0 d0", {}},
        {"0 0 10 10 re f", {}},
        {"", {}},
        // The first metrics operator counts.
        {"100 0 d0 200 0 0 0 1 1 d1", {true, true, 100, 0, {0, 0, 0, 0}}},
        // Too few operands: the operator is reported and skipped.
        {"500 d0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        const TMetrics got = Parse(nullptr, Testing::Memory(c.procedure).Get());
        EXPECT_EQ(got.has, c.expected.has);
        EXPECT_EQ(got.colored, c.expected.colored);
        EXPECT_EQ(got.wx, c.expected.wx);
        EXPECT_EQ(got.wy, c.expected.wy);
        EXPECT_EQ(got.box, c.expected.box);
    }
}

// The operands of the first "d0" or "d1" in what mutool show prints of the
// object; has false without one.
TMetrics ShownMetrics(const fs::path& file, int number) {
    const std::string shown =
        Testing::Output("mutool show '" + file.string() + "' " + std::to_string(number));
    const std::size_t start = shown.find("\nstream\n");
    TMetrics metrics;
    if (start == std::string::npos) return metrics;
    std::istringstream tokens(shown.substr(start + 8));
    std::vector<double> numbers;
    for (std::string token; tokens >> token;) {
        if (token == "d0" || token == "d1") {
            const std::size_t needed = token == "d0" ? 2 : 6;
            if (numbers.size() < needed) return metrics;
            const double* operands = numbers.data() + numbers.size() - needed;
            metrics.has = true;
            metrics.colored = token == "d0";
            metrics.wx = operands[0];
            metrics.wy = operands[1];
            if (!metrics.colored) metrics.box.assign(operands + 2, operands + 6);
            return metrics;
        }
        std::istringstream number(token);
        double value = 0;
        if (number >> value && number.eof()) numbers.push_back(value);
    }
    return metrics;
}

TEST(CharProcParserPeer, MetricsAreTheOperandsMutoolShows) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("mutool -v"))
        GTEST_SKIP() << "python3-pikepdf and mupdf-tools are needed";
    const fs::path data = fs::path(CVRN_TEST_DATA_DIR) / "type3";
    const fs::path made = fs::path(::testing::TempDir()) / ("metrics-" + std::to_string(getpid()) + ".pdf");
    ASSERT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " '" + (data / "make_metrics.py").string() +
                                  "' '" + made.string() + "'"));
    // Of the made procedures, those whose metrics come before any marking.
    const std::map<std::string, bool> madeHasMetrics = {
        {"colored", true},   {"shape", true}, {"vertical", true}, {"late", true},  {"reals", true},
        {"painting", false}, {"text", false}, {"none", false},    {"empty", false}};
    int procedures = 0;
    for (const fs::path& file : {data / "latex-pk.pdf", data / "type3.pdf", made}) {
        SCOPED_TRACE(file);
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ZAZ::CObjectPtr<ZAZ::CFileStream> input(
            new ZAZ::CFileStream(file.c_str(), ZAZ::CFileStream::eRead, nullptr));
        ASSERT_TRUE(document.Open(input.Get(), CTextString(), false));
        const CObjectPtr fonts = document.GetPage(1).GetResources()->GetEntry("Font");
        ASSERT_NE(fonts, nullptr);
        for (int f = fonts->GetBegin(); f != fonts->GetEnd(); f = fonts->GetNext(f)) {
            const CObjectPtr procs = fonts->GetValue(f)->GetEntry("CharProcs");
            if (procs == nullptr) continue;
            for (int p = procs->GetBegin(); p != procs->GetEnd(); p = procs->GetNext(p)) {
                const std::string name = procs->GetKey(p);
                SCOPED_TRACE(name);
                const CObjectPtr procedure = procs->GetValue(p);
                const CByteStreamPtr content = procedure->GetDecodedStream();
                ASSERT_NE(content, nullptr);
                const TMetrics got = Parse(&document, content.Get());
                const TMetrics shown = ShownMetrics(file, procedure->GetObjNumber());
                const auto listed = madeHasMetrics.find(name);
                EXPECT_EQ(got.has, file == made && listed != madeHasMetrics.end() ? listed->second : true);
                if (got.has) {
                    EXPECT_TRUE(shown.has);
                    EXPECT_EQ(got.colored, shown.colored);
                    EXPECT_EQ(got.wx, shown.wx);
                    EXPECT_EQ(got.wy, shown.wy);
                    EXPECT_EQ(got.box, shown.box);
                }
                ++procedures;
            }
        }
    }
    fs::remove(made);
    EXPECT_GT(procedures, 20);
}

}  // namespace
}  // namespace PDF
