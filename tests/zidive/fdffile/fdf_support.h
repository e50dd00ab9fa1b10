// Exchange files of tests/data/fdf opened, and PDF files merged with them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdfcopy/copier_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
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

// The document's bytes after the separation (an update written into them)
// and the FDF file written.
struct TSeparated {
    std::string pdf;
    std::string fdf;
};

using TPagePass = std::function<void(FDF::CFdfFile&, CDocument&)>;

// Separates every page of pdf (or runs pass), with remove, then ends and
// closes both files.
inline TSeparated Separate(const std::string& pdf, bool remove, const TPagePass& pass = nullptr) {
    const CByteStreamPtr document_bytes = Memory(pdf);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    EXPECT_TRUE(document.Open(document_bytes, CTextString(), true));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> fdfStream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<FDF::CFdfFile> fdf(new FDF::CFdfFile(nullptr));
    EXPECT_TRUE(fdf->Create(fdfStream.Get()));
    EXPECT_TRUE(fdf->StartSeparateAnnotations(&document, remove));
    if (pass != nullptr) {
        pass(*fdf, document);
    } else {
        for (int page = 1; page <= document.GetPageCount(); ++page)
            EXPECT_TRUE(fdf->SeparateAnnotationsFromPage(CObjectPtr(), page, nullptr));
    }
    fdf->EndSeparateAnnotations();
    EXPECT_TRUE(fdf->Close());
    document.SetModified(true);
    EXPECT_TRUE(document.Close());
    fdfStream->Reset();
    document_bytes->Reset();
    return {ReadAll(document_bytes.Get()), ReadAll(fdfStream.Get())};
}

}  // namespace PDF::Testing
