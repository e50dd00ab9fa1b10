// Documents for the tests of the document model.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdfbuilder.h"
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

// qpdf's page count of a file; -1 when it counts none.
inline int QpdfPageCount(const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "qpdf-count-" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string count = Output("qpdf --show-npages '" + path + "' 2>/dev/null");
    std::filesystem::remove(path);
    return count.empty() ? -1 : std::stoi(count);
}

// A page tree as degenerate writers make them, and the BaseFont each of its
// pages shows, in page order.
struct CUnusualPageTree {
    const char* name;
    std::string file;
    std::vector<std::string> fonts;
};

// Two such trees: a chain of 1,000 nodes whose foot holds a numbered page and
// one written into it, and a root of three pages written into it. Every page
// shows its own font through the content stream 3.
inline std::vector<CUnusualPageTree> UnusualPageTrees() {
    const char* names[] = {"Helvetica", "Courier", "Times-Roman"};
    const auto page = [](const std::string& parent, int font) {
        return "<</Type /Page /Parent " + parent + " /MediaBox [0 0 200 200] /Contents 3 0 R /Resources " +
               "<</Font <</F " + std::to_string(font) + " 0 R>>>>>>";
    };
    const auto file = [&](const std::function<void(CPdfBuilder&)>& tree, int size) {
        CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
        builder.Stream(3, "", "BT /F 12 Tf (a) Tj ET");
        for (int font = 4; font < 7; ++font)
            builder.Object(font,
                           std::string("<</Type /Font /Subtype /Type1 /BaseFont /") + names[font - 4] + ">>");
        tree(builder);
        builder.XRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        return builder.Text();
    };
    // Nodes 2 and 10 to 1008, the page 1009.
    const auto chain = [&](CPdfBuilder& builder) {
        for (int level = 0; level < 1000; ++level) {
            const int node = level == 0 ? 2 : level + 9;
            const std::string kids = level < 999 ? std::to_string(level + 10) + " 0 R"
                                                 : "1009 0 R " + page(std::to_string(node) + " 0 R", 5);
            const std::string parent =
                level > 0 ? " /Parent " + std::to_string(level == 1 ? 2 : node - 1) + " 0 R" : "";
            builder.Object(node, "<</Type /Pages /Count 2 /Kids [" + kids + "]" + parent + ">>");
        }
        builder.Object(1009, page("1008 0 R", 4));
    };
    const auto flat = [&](CPdfBuilder& builder) {
        builder.Object(2, "<</Type /Pages /Count 3 /Kids [" + page("2 0 R", 4) + " " + page("2 0 R", 5) +
                              " " + page("2 0 R", 6) + "]>>");
    };
    return {{"a page and a page written into its node, 1,000 levels down",
             file(chain, 1010),
             {"Helvetica", "Courier"}},
            {"three pages written into their node", file(flat, 7), {"Helvetica", "Courier", "Times-Roman"}}};
}

}  // namespace PDF::Testing
