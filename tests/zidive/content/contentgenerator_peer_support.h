// The rewriting of pages through the content generator, operator by
// operator, and its comparison with the tools: qpdf checks the rewritten
// file where it passes the source, and mutool draws every page at 72 dpi
// pixel for pixel as it draws the source.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/pdfcontentgenerator.h"
#include "pdfcontent_rewrite.h"
#include "python_server.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::GeneratorPeer {

namespace fs = std::filesystem;

inline const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);

inline std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Writes page N's content, rewritten, to directory/N.bin; the pages written.
// Each is also rewritten once more, which must give the same bytes.
inline int RewritePages(const fs::path& path, const fs::path& directory) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    if (!document.Open(input.Get(), CTextString(), false)) return 0;
    int written = 0;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        CPage page = document.GetPage(position);
        if (page.GetContent() == nullptr) continue;
        const std::string content = Fuzzing::RewritePage(document, page);
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> again(
            new ZAZ::CMemoryStream(content.data(), static_cast<unsigned long>(content.size())));
        CRect box;
        page.GetMediaBox(box);
        EXPECT_EQ(Fuzzing::RewriteContent(document, again.Get(), page.GetResources(), box), content)
            << path << " page " << position;
        std::ofstream(directory / (std::to_string(position) + ".bin"), std::ios::binary) << content;
        ++written;
        page.Unload();
    }
    return written;
}

// What mutool complains of while drawing pages (all without pages), past
// the missing colour management of Debian's build.
inline std::string Complaints(const fs::path& path, const std::string& pages = "") {
    std::istringstream lines(Testing::Output("mutool draw -q -r 72 -o /dev/null '" + path.string() + "' " +
                                             pages + " 2>&1 >/dev/null"));
    std::string complaints;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ICC support") == std::string::npos) complaints += line + "\n";
    }
    return complaints;
}

// Rewrites the file's pages and compares; the pages compared. Pages mutool
// complains of are not compared (it repairs damage its own way), nor those
// of skipped.
inline int CompareRewritten(const fs::path& path, const std::set<int>& skipped = {}) {
    const fs::path directory = fs::path(::testing::TempDir()) / ("rewrite-" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    int compared = 0;
    const fs::path rewritten = directory / "rewritten.pdf";
    const int pages = RewritePages(path, directory);
    if (pages > 0 && Testing::PythonFileOutput((kData / "content" / "replace_contents.py").string(),
                                               {path.string(), directory.string(), rewritten.string(),
                                                std::to_string(pages)}) != "unopened\n") {
        if (Testing::Succeeds("qpdf --check '" + path.string() + "'")) {
            EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + rewritten.string() + "'")) << path;
        }
        const bool damaged = !Complaints(path).empty();
        const std::string draw = "mutool draw -q -r 72 -o '" + directory.string();
        Testing::Succeeds(draw + "/source-%d.png' '" + path.string() + "'");
        Testing::Succeeds(draw + "/rewritten-%d.png' '" + rewritten.string() + "'");
        for (int page = 1; fs::exists(directory / ("source-" + std::to_string(page) + ".png")); ++page) {
            if (skipped.count(page) != 0 || (damaged && !Complaints(path, std::to_string(page)).empty()))
                continue;
            const std::string number = std::to_string(page) + ".png";
            EXPECT_TRUE(Contents(directory / ("source-" + number)) ==
                        Contents(directory / ("rewritten-" + number)))
                << path << " page " << page;
            ++compared;
        }
    }
    fs::remove_all(directory);
    return compared;
}

inline bool HasPeers() {
    return Testing::SharedPythonHas("pikepdf") && Testing::Succeeds("mutool -v") &&
           Testing::Succeeds("qpdf --version");
}

inline std::vector<fs::path> TestFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kData))
        if (entry.path().extension() == ".pdf" && entry.file_size() < (4 << 20))
            files.push_back(entry.path());
    return files;
}

}  // namespace PDF::GeneratorPeer
