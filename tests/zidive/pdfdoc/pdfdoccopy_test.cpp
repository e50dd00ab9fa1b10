// The format-neutral copier between two adapter documents over content that
// leads back to itself or nests deeply: each such page is copied with one
// report where the recursion is cut, and everything else on it arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cvrndoc/docdriver.h"
#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "radeze/bseerror.h"

namespace PDFDOC {
namespace {

// Keeps the feature of each error reported (its code for others).
class CFeatures : public ZAZ::IErrorContext {
public:
    void OnReportError(ZAZ::CContextError* error) override {
        const ZAZ::CErrorProperty* feature = error->GetProperties().Find("feature");
        std::string text;
        for (const unsigned short* unit = feature != nullptr ? feature->GetString() : nullptr;
             unit != nullptr && *unit != 0; ++unit)
            text += static_cast<char>(*unit);
        char code[16];
        std::snprintf(code, sizeof code, "%08X", error->GetErrorCode());
        m_features.push_back(feature != nullptr ? text : code);
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { m_features.push_back(std::to_string(code)); }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    std::vector<std::string> m_features;
};

constexpr const char* kSquare = "1 0 0 rg 50 50 20 20 re f\n";
constexpr int kChain = 40;

std::string Form(const std::string& resources) {
    return "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources <<" + resources + ">>";
}

// One page per case, each ending with a square painted after the resource:
// 1 a form painting itself, 2 two forms painting each other, 3 a tiling
// pattern filling with itself, 4 a chain of kChain forms, 5 a form that
// lists itself in its resources without painting itself.
std::string HostileDocument() {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R] /Count 5>>");
    pdf.Stream(10, Form("/XObject <</X 10 0 R>>"), "0 1 0 rg 0 0 5 5 re f /X Do\n");
    pdf.Stream(11, Form("/XObject <</Y 12 0 R>>"), "0 1 0 rg 0 0 5 5 re f /Y Do\n");
    pdf.Stream(12, Form("/XObject <</X 11 0 R>>"), "0 0 1 rg 5 5 5 5 re f /X Do\n");
    pdf.Stream(13,
               "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources <</Pattern <</P 13 0 R>>>>",
               "0 0 1 rg 0 0 5 5 re f /Pattern cs /P scn 5 5 5 5 re f\n");
    pdf.Stream(14, Form("/XObject <</Me 14 0 R>>"), "0 1 0 rg 0 0 30 30 re f\n");
    for (int i = 0; i < kChain; ++i) {
        const std::string next = i + 1 < kChain ? "/N Do\n" : "\n";
        pdf.Stream(100 + i, Form(i + 1 < kChain ? "/XObject <</N " + std::to_string(101 + i) + " 0 R>>" : ""),
                   "0 0 1 rg 0 0 1 1 re f " + next);
    }
    const std::string pages[] = {"/XObject <</X 10 0 R>>", "/XObject <</X 11 0 R>>", "/Pattern <</P 13 0 R>>",
                                 "/XObject <</X 100 0 R>>", "/XObject <</X 14 0 R>>"};
    for (int i = 0; i < 5; ++i) {
        const std::string paint = i == 2 ? "/Pattern cs /P scn 0 0 40 40 re f\n" : "/X Do\n";
        pdf.Object(20 + i, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources <<" + pages[i] +
                               ">> /Contents " + std::to_string(30 + i) + " 0 R>>");
        pdf.Stream(30 + i, "", paint + kSquare);
    }
    pdf.XRefTable("/Size 140 /Root 1 0 R");
    return pdf.Text();
}

// The kinds of the operators of content, and of the first group's content
// in brackets after it.
std::string Kinds(DOC::IContentStream& content, int depth = 0) {
    std::string kinds;
    const auto extractor = content.GetContentExtractor(nullptr);
    for (DOC::COperator op = extractor->GetNext(); op.GetKind() != DOC::COperator::eNone;
         op = extractor->GetNext()) {
        kinds += std::to_string(op.GetKind());
        if (op.GetPaintGroup() != nullptr && depth == 0)
            kinds += "[" + Kinds(*op.GetPaintGroup()->m_pGroup, depth + 1) + "]";
    }
    return kinds;
}

TEST(DocCopy, CutsContentThatLeadsBackToItselfAndCopiesTheRest) {
    CFeatures features;
    Testing::CNewDocument target;
    const auto source = Testing::OpenBytes(HostileDocument());
    const auto start = std::chrono::steady_clock::now();
    DOC::CDriver driver(&features);
    driver.CopyDocument(*source, *target.document);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("copied in %.3f s\n", seconds);
    const std::string written = target.Close();

    // The chain is cut where it passes the nesting cap: the path of the form
    // there, which the target's generator then refuses as an argument
    // missing (0x80300052), and the form beyond.
    const std::vector<std::string> expected = {"recursive resource", "recursive resource",
                                               "recursive resource", "resources nested too deeply",
                                               "80300052",           "resources nested too deeply"};
    EXPECT_EQ(features.m_features, expected);

    // Groups are 7, paths 4: the square after each resource arrives, and the
    // form listing itself arrives with its content. A form painting itself
    // is painted once more inside its copy, by the variant its own content
    // paints, whose copy is then cut.
    const auto copy = Testing::OpenBytes(written);
    ASSERT_EQ(copy->GetPageCount(), 5);
    const std::string kinds[] = {"7[47]4", "7[47]4", "44", "7[47]4", "7[4]4"};
    for (int number = 1; number <= 5; ++number)
        EXPECT_EQ(Kinds(*copy->GetPage(number)), kinds[number - 1]) << number;
}

}  // namespace
}  // namespace PDFDOC
