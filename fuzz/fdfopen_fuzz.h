// The open that fdfopen_fuzzer feeds and the regression test replays: the
// input written as a file into a folder of the process's own, beside the
// PDF that fdf_fuzz.h merges into ("target.pdf"), then opened as a document
// from that file, which an exchange file naming its PDF opens as, merged,
// and its pages' annotations walked. The names the input gives are kept to
// its folder, as they are by default. Anything the sanitizers see aborts.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fdf_fuzz.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Fuzzing {

// The folder, made at the first input and removed when the process ends.
class CFdfOpenFolder {
public:
    CFdfOpenFolder()
        : m_path(std::filesystem::temp_directory_path() / ("cvrn-fdfopen-fuzz-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_path);
        const std::string pdf = FdfTargetPdf();
        std::ofstream(m_path / "target.pdf", std::ios::binary)
            .write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    }
    ~CFdfOpenFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CFdfOpenFolder(const CFdfOpenFolder&) = delete;
    CFdfOpenFolder& operator=(const CFdfOpenFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline int FuzzFdfOpen(const std::uint8_t* data, std::size_t size) {
    static const CFdfOpenFolder folder;
    const std::filesystem::path input = folder.GetPath() / "input.fdf";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const CByteStreamPtr stream(new ZAZ::CFileStream(input.c_str(), ZAZ::CFileStream::eRead, nullptr));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream, CTextString(), false)) return 0;
    for (int page = 1; page <= document.GetPageCount(); ++page) {
        const CObjectPtr annots = document.GetPage(page)->GetEntry("Annots");
        for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index) {
            const CObjectPtr annotation = annots->GetAt(index);
            annotation->GetEntry("Subtype");
            annotation->GetEntry("Popup");
        }
    }
    return 0;
}

}  // namespace PDF::Fuzzing
