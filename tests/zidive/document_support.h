// Documents for the tests of the document model.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Testing {

// A document opened for update on a copy of bytes; the update lands in the
// same stream.
struct CUpdatedDocument {
    explicit CUpdatedDocument(const std::string& bytes) : stream(new ZAZ::CMemoryStream()) {
        stream->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        stream->Reset();
        opened = document.Open(stream.Get(), CTextString(), true);
    }
    // Closes the document and gives what the stream holds.
    std::string Written() {
        document.Close();
        stream->Reset();
        return ReadAll(stream.Get());
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// A new unencrypted document, of that conformance when one is given,
// written to a memory stream.
struct CNewDocument {
    explicit CNewDocument(std::optional<TPDFCompliance> compliance = std::nullopt) {
        if (compliance) creator.SetCompliance(*compliance);
        created =
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false);
    }
    // Closes the document and gives what it wrote.
    std::string Written() {
        creator.Close();
        output->Reset();
        return ReadAll(output.Get());
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output{new ZAZ::CMemoryStream};
    CCreator creator{nullptr};
    bool created = false;
};

// The object numbers of the pages of a file in the order qpdf shows them,
// after qpdf checked the file; empty when it finds fault.
inline std::vector<int> QpdfPages(const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "qpdf-pages-" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<int> numbers;
    if (Succeeds("qpdf --check '" + path + "'")) {
        std::istringstream shown(Output("qpdf --show-pages '" + path + "'"));
        for (std::string line; std::getline(shown, line);) {
            int page = 0, number = 0;
            if (std::sscanf(line.c_str(), "page %d: %d 0 R", &page, &number) == 2) numbers.push_back(number);
        }
    }
    std::filesystem::remove(path);
    return numbers;
}

}  // namespace PDF::Testing
