#include "cvrnxmp/xmpfindingcap.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "radeze/bseerror.h"

namespace XMP {
namespace {

class CCodes : public ZAZ::CErrorHandler {
public:
    CCodes() { SetReportThreshold(kReportAll); }
    std::vector<TPDFErrorCode> seen;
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
    for (const TPDFErrorCode late : {kWarning, kError}) {
        CCodes handler;
        CFindingCap cap(&handler);
        for (unsigned int i = 0; i < CFindingCap::kMaxFindings; ++i) {
            EXPECT_FALSE(Suppressing(handler));
            ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(kWarning));
        }
        // Full: the contexts below see a suppressor and build no paths.
        EXPECT_TRUE(Suppressing(handler));
        for (int i = 0; i < 30; ++i)
            ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(i == 7 ? late : kWarning));
        EXPECT_EQ(handler.seen.size(), CFindingCap::kMaxFindings);
        cap.Finish();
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
        for (unsigned int i = 0; i < 2 * CFindingCap::kMaxFindings; ++i)
            ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(kWarning));
    }
    ZAZ::IErrorContext::ReportError(&cap, new ZAZ::CError(kError));
    cap.Finish();
    EXPECT_EQ(handler.seen, std::vector<TPDFErrorCode>{kError});
}

}  // namespace
}  // namespace XMP
