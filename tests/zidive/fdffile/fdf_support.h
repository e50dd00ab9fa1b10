// Exchange files of tests/data/fdf opened, and PDF files merged with them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pdfcopy/copier_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/fdffile/fdfmerger.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Testing {

inline std::filesystem::path FdfData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "fdf" / name;
}

inline ZAZ::CObjectPtr<FDF::CFile> OpenExchange(const std::string& bytes) {
    return FDF::CFile::OpenFdf(Memory(bytes), nullptr, false);
}

// The merged copy of pdf with the exchange files (their bytes) in order;
// empty when a file does not open or the merge fails.
inline std::string Merge(const std::string& pdf, const std::vector<std::string>& exchange,
                         const char* password = "", FDF::CMerger::TObjectNumberMap* map = nullptr) {
    ZAZ::CObjectArray<FDF::CFile*> files;
    for (const std::string& bytes : exchange) {
        const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(bytes);
        if (file == nullptr) return std::string();
        files.Add(file.Get());
    }
    FDF::CMerger merger(static_cast<ZAZ::IErrorContext*>(nullptr), files);
    if (!merger.Open(Memory(pdf), CTextString(password))) return std::string();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!merger.SaveAs(output.Get(), map)) return std::string();
    output->Reset();
    return ReadAll(output.Get());
}

// The bytes of a string as text.
inline std::string Text(const CString& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.GetLength()));
}

inline std::string Fixture(const char* name) {
    return ReadFileBytes(FdfData(name));
}

// The NM (or, without, the Subtype) of each annotation of a page.
inline std::vector<std::string> AnnotNames(const CObjectPtr& page) {
    std::vector<std::string> names;
    const CObjectPtr annots = page->GetEntry("Annots");
    for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index) {
        const CObjectPtr annotation = annots->GetAt(index);
        const CObjectPtr name = annotation->GetEntry("NM");
        names.push_back(name != nullptr ? Text(name->GetStringValue())
                                        : std::string(annotation->GetEntry("Subtype")->GetName()));
    }
    return names;
}

}  // namespace PDF::Testing
