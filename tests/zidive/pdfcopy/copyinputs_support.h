// Real files opened as inputs of page copying, the transparency test's answer
// for each of their pages, and the answers of
// tests/data/transparency/walker.py, written apart from it over pikepdf.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_file_list.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/pdfcopy/pdfatransparency.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF::CopyInputs {

namespace fs = std::filesystem;

inline const fs::path kData = CVRN_TEST_DATA_DIR;

inline std::vector<fs::path> PdfFiles() {
    std::vector<fs::path> files = Testing::PdfFilesIn(kData);
    if (const char* corpus = std::getenv("CVRN_PDF_CORPUS"); corpus != nullptr && *corpus != '\0') {
        const std::vector<fs::path> more = Testing::PdfFilesIn(corpus);
        files.insert(files.end(), more.begin(), more.end());
    }
    return files;
}

inline std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// qpdf --check exits 0 for a sound file and 3 for one it read with warnings.
inline bool QpdfReads(const fs::path& path) {
    const int status = std::system(("qpdf --check " + Quoted(path) + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

struct COpenedInput {
    explicit COpenedInput(const fs::path& path)
        : stream(new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr)),
          document(new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr))) {
        opened = document->Open(stream.Get(), nullptr, CTextString(), false, true);
    }
    ZAZ::CObjectPtr<ZAZ::CFileStream> stream;
    ZAZ::CObjectPtr<CSplMrgInputDocument> document;
    bool opened;
};

// The library's answer for each page, one digit a line as the walker prints.
inline std::string LibraryAnswers(CSplMrgInputDocument& document) {
    std::string answers;
    for (int number = 1; number <= document.GetPageCount(); ++number)
        answers +=
            CPDFATransparencyTest::OnPage(document.PDF::CDocument::GetPage(number).Get()) ? "1\n" : "0\n";
    return answers;
}

inline std::string WalkerAnswers(const fs::path& path) {
    return Testing::Output(std::string(Testing::kPython) + " " +
                           Quoted(kData / "transparency" / "walker.py") + " " + Quoted(path) +
                           " 2>/dev/null");
}

// The walker's answers on each of files, walked by one process; fewer
// entries than files when the walker stopped before the end.
inline std::vector<std::string> WalkerAnswersOfEach(const std::vector<fs::path>& files) {
    std::string command =
        std::string(Testing::kPython) + " " + Quoted(kData / "transparency" / "walker.py") + " --each";
    for (const fs::path& path : files) command += " " + Quoted(path);
    std::istringstream output(Testing::Output(command + " 2>/dev/null"));
    std::vector<std::string> answers;
    for (std::string count; std::getline(output, count);) {
        std::string lines;
        std::string line;
        for (int left = std::atoi(count.c_str()); left > 0 && std::getline(output, line); --left)
            lines += line + "\n";
        answers.push_back(lines);
    }
    return answers;
}

}  // namespace PDF::CopyInputs
