// zidive_doccopy FILE OUT: FILE opened through the document adapter and
// copied whole by the format-neutral copier into a new document written to
// OUT; prints the pages, the copier's reports and the bytes written. The
// library's side of the document-copying benchmark.
#include <cstdio>

#include "cvrndoc/docdriver.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace {

// Counts what the copier reports.
class CCount : public ZAZ::IErrorContext {
public:
    void OnReportError(ZAZ::CContextError* error) override {
        ++m_nReports;
        delete error;
    }
    void OnReport(TPDFErrorCode, va_list) override { ++m_nReports; }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    int m_nReports = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE OUT\n", argv[0]);
        return 2;
    }
    try {
        ZAZ::CObjectPtr<PDF::IByteStream> input(
            new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
        ZAZ::CObjectPtr<PDF::IByteStream> output(
            new ZAZ::CFileStream(argv[2], ZAZ::CFileStream::eWrite, nullptr));
        const auto source = PDFDOC::CDocument::Open(input, PDF::CTextString(), nullptr, false);
        const auto target = PDFDOC::CDocument::Create(output, nullptr);
        if (source == nullptr || target == nullptr) return 1;
        CCount reports;
        DOC::CDriver driver(&reports);
        driver.CopyDocument(*source, *target);
        target->Close();
        std::printf("%d pages, %d reports, %lld bytes\n", source->GetPageCount(), reports.m_nReports,
                    output->GetLength());
    } catch (const ZAZ::CError&) {
        return 1;
    } catch (const ZAZ::CError*) {
        return 1;
    }
    return 0;
}
