// The embedded-file path that pdfembeddedfiles_fuzzer feeds: the input opened
// as a document for update from memory, its embedded files listed (tree and
// annotations, sorted as its collection asks), each listed file (up to a
// bound) looked up by position, loaded with its association and read (up to
// a bound of bytes), the name of every file specification resolved against
// the first; then a file is added to the tree and the list, the first file
// loaded is stored again with a new description, and the document written
// as an update of the input, which is opened again and its files listed.
// Anything the sanitizers see aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

// Files loaded per pass: each costs its decoding.
constexpr int kFuzzedFiles = 512;
// Data bytes read per file.
constexpr unsigned long kFuzzedFileBytes = 1 << 16;

inline void ReadFileData(IByteStream* data) {
    unsigned char buffer[4096];
    for (unsigned long read = 0; data != nullptr && read < kFuzzedFileBytes;) {
        const unsigned long got = data->Read(buffer, sizeof buffer);
        if (got == 0) break;
        read += got;
    }
}

// Loads the listed files; the first that loads is returned.
inline ZAZ::CObjectPtr<CEmbeddedFile> LoadFiles(CDocument& document) {
    ZAZ::CObjectPtr<CEmbeddedFile> first;
    const int count = std::min(document.GetEmbeddedFilesCount(), kFuzzedFiles);
    const CFileSpec base(document.GetEmbeddedFileNo(0));
    for (int index = 0; index < count; ++index) {
        const CObjectPtr spec = document.GetEmbeddedFileNo(index);
        document.IsInitialDocument(spec);
        CFileSpec(spec).ResolveAgainstBase(base);
        ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
        if (!file->Load(spec.Get(), &document)) continue;
        ReadFileData(file->GetStream());
        if (first == nullptr) first = file;
    }
    return first;
}

inline int FuzzPDFEmbeddedFiles(const std::uint8_t* data, std::size_t size) {
    // Written to, the stream takes the update after the input.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(stream.Get(), CTextString(), true)) return 0;
        const ZAZ::CObjectPtr<CEmbeddedFile> first = LoadFiles(document);
        const CFileSpec added(CTextString("added.txt"), nullptr);
        CTextString name("added.txt");
        document.AddEmbeddedFile(name, added.GetObject().Get(), true);
        document.GetEmbeddedFileNo(0);
        if (first != nullptr) {
            first->SetDesc(CTextString("changed"));
            document.AddEmbeddedFile(first, 1);
        }
        const CByteStreamPtr text(new ZAZ::CMemoryStream("text", 4));
        document.AddEmbeddedFile(CEmbeddedFile::Create(text, nullptr, CTextString("new.txt"), 0, nullptr,
                                                       nullptr, nullptr, nullptr),
                                 0);
        document.Flush();
        document.Close();
    }
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (written.Open(stream.Get(), CTextString(), false)) LoadFiles(written);
    return 0;
}

}  // namespace PDF::Fuzzing
