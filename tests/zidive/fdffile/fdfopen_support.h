// The exchange files of tests/data/fdfopen in a folder of their own, and
// documents opened from them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fdf_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF::Testing {

inline std::filesystem::path FdfOpenData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "fdfopen" / name;
}

inline CByteStreamPtr FileStream(const std::filesystem::path& path) {
    return new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr);
}

// A folder "forms" holding the PDF, its encrypted copy and their exchange
// files, inside a folder of the test's own, removed at the end.
class CFormsFolder {
public:
    explicit CFormsFolder(const char* tag)
        : root(std::filesystem::temp_directory_path() /
               ("cvrn-" + std::string(tag) + "-" + std::to_string(getpid()))),
          forms(root / "forms") {
        std::filesystem::create_directories(forms);
        std::filesystem::copy_file(FdfOpenData("letter.bin"), forms / "letter.pdf");
        for (const char* name : {"locked.bin", "letter.fdf", "letter.xfdf", "extra.fdf", "locked.fdf"})
            std::filesystem::copy_file(FdfOpenData(name), forms / name);
    }
    ~CFormsFolder() { std::filesystem::remove_all(root); }
    CFormsFolder(const CFormsFolder&) = delete;
    CFormsFolder& operator=(const CFormsFolder&) = delete;

    // Writes an FDF file naming target by the bytes of a PDF string.
    std::filesystem::path WriteFdf(const std::string& name, const std::string& target) const {
        const std::string bytes =
            "%FDF-1.2\n1 0 obj\n<< /FDF << /F (" + target +
            ") /Annots [2 0 R] >> >>\nendobj\n2 0 obj\n<< /Type /Annot /Subtype /Square "
            "/Page 0 /Rect [72 72 144 144] /NM (named) >>\nendobj\ntrailer\n<< /Root 1 0 R "
            ">>\n%%EOF\n";
        const std::filesystem::path path = forms / name;
        SaveFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return path;
    }

    const std::filesystem::path root;
    const std::filesystem::path forms;
};

}  // namespace PDF::Testing
