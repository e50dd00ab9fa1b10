/*
 * Puts a cap in front of an error handler: the first kMaxFindings findings go through one by one,
 * later ones are only counted, and Finish sends a single summary carrying that count. While the
 * cap is full it keeps a CErrorSuppressor on the handler as observer, which is what Suppressing
 * looks for. CCodes records what arrives, so the tests can compare the codes passed on with the
 * count reported at the end.
 */
#include "cvrnxmp/xmpfindingcap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "cvrnxmp/rdfxmlparser.h"
#include "radeze/bseerror.h"
#include "rdftest_support.h"

namespace XMP {
namespace {

class CCodes : public ZAZ::CErrorHandler {
public:
    // The lowest threshold lets warnings arrive as well as errors; most findings here are
    // warnings.
    CCodes() { SetReportThreshold(kReportAll); }
    std::vector<TPDFErrorCode> seen;
    // Stays -1 until an error with a "count" property arrives, and later errors without one leave
    // it alone.
    long long lastCount = -1;

protected:
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        seen.push_back(error->GetErrorCode());
        if (const ZAZ::CErrorProperty* count = error->GetProperties().Find("count"))
            lastCount = std::stoll(XML::Testing::Narrow(count->GetString()));
        keep = false;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
};

constexpr TPDFErrorCode kWarning = 0x0A09C408;
constexpr TPDFErrorCode kError = 0x8A094405;

bool Suppressing(const ZAZ::CErrorHandler& handler) {
    return dynamic_cast<ZAZ::CErrorSuppressor*>(handler.GetObserver()) != nullptr;
}

TEST(FindingCapTest, PassesTheFirstFindingsAndSummarisesTheRest) {
    // One dropped finding out of 30 carries this code, so a single error among warnings must
    // decide the code of the summary.
    for (const TPDFErrorCode late : {kWarning, kError}) {
        CCodes handler;
        CFindingCap cap(&handler);
        for (unsigned int i = 0; i < CFindingCap::kMaxFindings; ++i) {
            // Checked before each report: the suppressor may come only with the last finding that
            // fits, not earlier.
            EXPECT_FALSE(Suppressing(handler));
            ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(kWarning));
        }
        // Full: the contexts below see a suppressor and build no paths.
        EXPECT_TRUE(Suppressing(handler));
        for (int i = 0; i < 30; ++i)
            ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(i == 7 ? late : kWarning));
        EXPECT_EQ(handler.seen.size(), CFindingCap::kMaxFindings);
        cap.Finish();
        // The second call must add nothing, or the size below would be kMaxFindings + 2.
        cap.Finish();
        EXPECT_FALSE(Suppressing(handler));
        ASSERT_EQ(handler.seen.size(), CFindingCap::kMaxFindings + 1);
        EXPECT_EQ(handler.seen.back(),
                  late == kError ? CFindingCap::kDroppedErrors : CFindingCap::kDroppedWarnings);
        EXPECT_EQ(handler.lastCount, 30);
        EXPECT_EQ(cap.GetDropped(), 30u);
    }
}

TEST(FindingCapTest, SuppressedFindingsDoNotCount) {
    CCodes handler;
    CFindingCap cap(&handler);
    {
        const ZAZ::CErrorSuppressor quiet(&handler);
        // Twice the cap, so if suppressed findings counted, the error below would be dropped and
        // Finish would add a summary.
        for (unsigned int i = 0; i < 2 * CFindingCap::kMaxFindings; ++i)
            ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(kWarning));
    }
    ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(kError));
    cap.Finish();
    EXPECT_EQ(handler.seen, std::vector<TPDFErrorCode>{kError});
}

// Each step of a finding's path counts the element's same-named siblings: a
// finding on each of 20,000 siblings would cost 4 * 10^8 steps (minutes
// under the sanitizers). Past the cap the findings are suppressed and build
// no path.
TEST(FindingCapTest, FindingsOnManySiblingsStayLinear) {
    constexpr int kSiblings = 20000;
    std::string xml =
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''>";
    for (int i = 0; i < kSiblings; ++i) xml += "<rdf:x>1</rdf:x>";
    xml += "</rdf:Description></rdf:RDF>";
    CCodes handler;
    CFindingCap cap(&handler);
    const auto start = std::chrono::steady_clock::now();
    const ZAZ::CObjectPtr<XML::CDocument> document = RDF::Testing::ParseDocument(xml, "", &cap);
    RDF::CXmlParser reader;
    const ZAZ::CObjectPtr<RDF::CGraph> graph = reader.ParseXml(*document->GetDocumentElement(), ~0u, nullptr);
    cap.Finish();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(handler.seen.size(), CFindingCap::kMaxFindings + 1);
    // Every sibling yields one finding, so those beyond the cap are 20000 - kMaxFindings.
    EXPECT_EQ(handler.lastCount, kSiblings - static_cast<long long>(CFindingCap::kMaxFindings));
}

}  // namespace
}  // namespace XMP
