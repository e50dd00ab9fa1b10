// Copies for the tests of the whole-document copier: a file copied with
// SaveAs into memory, and the copy opened again to be looked at.
#pragma once

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/pdfbtree.h"
#include "document_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfcontextcopier.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"

namespace PDF::Testing {

// The bytes of a file; empty when it cannot be read. The stream buffer hands
// them over at once: a character iterator costs a call per byte in the
// unoptimised test build, and the checks read drawings of thousands of pages.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

inline std::filesystem::path CopierData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "pdfcopy" / name;
}

// Records the code and the "argument" property of every error reported.
class CArgumentContext : public ZAZ::IErrorContext {
public:
    struct CReport {
        TPDFErrorCode code;
        std::string argument;
    };
    std::vector<CReport> reports;

protected:
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override {
        std::string argument;
        if (const ZAZ::CErrorProperty* property = error->GetProperties().Find("argument"))
            for (const unsigned short* unit = property->GetString(); *unit != 0; ++unit)
                argument += static_cast<char>(*unit);
        reports.push_back({error->GetErrorCode(), argument});
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { reports.push_back({code, ""}); }
    void OnAddContextInfo(ZAZ::CContextError*) override {}
};

// The bytes copier's SaveAs writes for its open input; empty when it fails.
template <class TCopier>
std::string SaveAgain(TCopier& copier, int permissions = -1, const char* user = "", const char* owner = "") {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!copier.SaveAs(output.Get(), CTextString(user), CTextString(owner), permissions, 128, "", ""))
        return std::string();
    output->Reset();
    return ReadAll(output.Get());
}

// The bytes SaveAs writes for input; empty when it fails.
template <class TCopier = CDocumentCopier>
std::string SaveAsBytes(const std::string& input, int rotation = 0, int permissions = -1,
                        const char* user = "", const char* owner = "", const char* password = "") {
    TCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    const CByteStreamPtr source = Memory(input);
    if (!copier.Open(source, CTextString(password))) return std::string();
    copier.SetRotate(rotation);
    return SaveAgain(copier, permissions, user, owner);
}

// Runs work on a thread of its own with a stack of bytes, as a host's worker
// thread may have; false when no such thread can be made.
inline bool RunOnStack(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    const bool made = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                      pthread_create(
                          &thread, &attributes,
                          [](void* argument) -> void* {
                              (*static_cast<const std::function<void()>*>(argument))();
                              return nullptr;
                          },
                          const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    return made && pthread_join(thread, nullptr) == 0;
}

// A copy opened again.
struct COpenedCopy {
    explicit COpenedCopy(const std::string& text, const char* password = "") : bytes(text) {
        opened = !bytes.empty() && document.Open(Memory(bytes), CTextString(password), false);
    }
    CObjectPtr Page(int position) { return document.GetPageTree()->GetPage(position); }
    CObjectPtr Catalog() { return document.GetCatalog(); }

    std::string bytes;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

}  // namespace PDF::Testing
