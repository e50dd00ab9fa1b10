#include "radeze/bseerrorhandling.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace ZAZ {
namespace {

constexpr TPDFErrorCode kKeyMissingError = 0x80410604;    // "The key %key% is required but missing."
constexpr TPDFErrorCode kKeyMissingWarning = 0x00418604;  // same template
constexpr TPDFErrorCode kEmptyObjectInfo = 0x00410305;    // "The object %obj% is empty (null)."
constexpr TPDFErrorCode kCompareNotice = 0x0A180008;      // "Comparing file %s with %s.\n"
constexpr TPDFErrorCode kDctNotice = 0x03428976;          // "...component %d coefficient %d."
constexpr TPDFErrorCode kNoSuchFile = 2;                  // ENOENT

const unsigned short* U16(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

std::u16string U16String(const unsigned short* text) {
    return text == nullptr ? u"<null>" : reinterpret_cast<const char16_t*>(text);
}

CError* KeyError(TPDFErrorCode code, const char* key) {
    return new CError(code, "key", key);
}

// A context that adds one integer property, as a parser adds the number of the
// object it is reading.
class CPropertyContext : public CBasicErrorContext {
public:
    CPropertyContext(IErrorContext* parent, const char* name, int value)
        : CBasicErrorContext(parent), m_name(name), m_value(value) {}

protected:
    void OnAddContextInfo(CContextError* error) override {
        error->GetProperties().Add(m_name, m_value);
    }

private:
    const char* m_name;
    int m_value;
};

// Collects the records written to the "radeze" logger while it lives.
class CLogCapture {
public:
    CLogCapture() {
        Logging::CLogger::InitializeCallback(
            [this](const Logging::LogMessage& record) { records.emplace_back(record.message); });
        Logging::CLogger::GetInstance().SetLogLevel(Logging::sz_Radeze, Logging::Level::Info);
    }
    ~CLogCapture() { Logging::CLogger::InitializeFromEnv(); }

    std::vector<std::string> records;
};

TEST(ErrorContext, ErrorsThatReachNoContextAreLoggedAndDropped) {
    CLogCapture log;
    auto* smallValue = reinterpret_cast<IErrorContext*>(1);
    CPropertyContext orphan(nullptr, "obj", 3);

    IErrorContext::ReportError(nullptr, KeyError(kKeyMissingError, "A"));
    IErrorContext::ReportError(smallValue, new CError(kEmptyObjectInfo));
    IErrorContext::ReportError(&orphan, new CError(kKeyMissingWarning));
    IErrorContext::ReportError(nullptr, nullptr);
    IErrorContext::Report(nullptr, kCompareNotice, U16(u"a"), U16(u"b"));
    EXPECT_EQ(IErrorContext::GetErrorHandler(&orphan), nullptr);

    EXPECT_EQ(log.records, (std::vector<std::string>{
                               "Error 0X80410604 not reported.",
                               "Error 0X410305 not reported.",
                               "Error 0X418604 not reported.",
                               "Message 169345032 not reported.",
                               "No error context.",
                           }));
}

TEST(ErrorHandler, MessageOfACodeWithoutProperties) {
    unsigned short text[CErrorHandler::kMessageSize];
    ASSERT_TRUE(CErrorHandler::GetMessage(kKeyMissingError, text, CErrorHandler::kMessageSize));
    EXPECT_EQ(U16String(text), u"The key %key% is required but missing.");
    ASSERT_TRUE(CErrorHandler::GetMessage(kNoSuchFile, text, CErrorHandler::kMessageSize));
    EXPECT_EQ(U16String(text), u"No such file or directory");
    EXPECT_FALSE(CErrorHandler::GetMessage(0x80FFFFFE, text, CErrorHandler::kMessageSize));
}

TEST(ConsoleErrorHandler, PrintsIndentedLinesToStandardError) {
    CConsoleErrorHandler handler(CConsoleErrorHandler::eStandardError);
    CPropertyContext parser(&handler, "obj", 12);
    testing::internal::CaptureStderr();
    {
        CIndentOutput indent(&handler);
        IErrorContext::Report(&handler, kDctNotice, 1, 2);
        IErrorContext::Report(&handler, kCompareNotice, U16(u"a"), U16(u"b"));
        IErrorContext::ReportError(&parser, KeyError(kKeyMissingError, "Root"));
    }
    IErrorContext::ReportError(&handler, KeyError(kKeyMissingError, "X"));
    std::fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  Warning in DCT stream: Inconsistent progression sequence for component 1 coefficient 2."
              "Comparing file a with b.\n"
              "  0x80410604 - E - The key Root is required but missing.\n"
              "      - obj: 12\n"
              "0x80410604 - E - The key X is required but missing.\n");
}

}  // namespace
}  // namespace ZAZ
