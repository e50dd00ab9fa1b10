// Links and outlines of PDF files and of the fixtures pikepdf makes
// (tests/data/navigation/navigation.py), listed by the library as pikepdf
// reads them (destinations resolved through Dests and the name tree) and the
// outline's depth, open state and titles as qpdf shows them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "hang_bound.h"
#include "pdfcopy/copier_support.h"
#include "python_server.h"
#include "tool_support.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/document/pdfoutline.h"

namespace PDF::NavigationPeer {

namespace fs = std::filesystem;

inline const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "navigation" / "navigation.py";

inline std::string Python(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

// The same from the interpreter the test program keeps, for the loops over
// many files.
inline std::string SharedPython(const std::vector<std::string>& arguments) {
    return Testing::PythonFileOutput(kScript.string(), arguments);
}

inline std::string Hex(const std::string& bytes) {
    std::string text;
    char pair[3];
    for (const char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
        text += pair;
    }
    return text;
}

inline std::string Utf8(const unsigned short* units) {
    std::string text;
    for (; units != nullptr && *units != 0; ++units) {
        unsigned code = *units;
        if (code >= 0xD800 && code < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (*++units - 0xDC00);
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

inline std::string Number(const CObjectPtr& value) {
    if (value == nullptr || !(value->IsInteger() || value->IsReal())) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value->GetRealValue());
    return text;
}

// page/kind/left,top,right,bottom,zoom as navigation.py shows it.
inline std::string Shown(const CDestination& destination, CDocument& document) {
    if (destination.IsEmpty()) return "-";
    const char* kind = destination.GetType();
    return std::to_string(destination.GetPage(&document)) + "/" + (kind != nullptr ? kind : "-") + "/" +
           Number(destination.GetLeft()) + "," + Number(destination.GetTop()) + "," +
           Number(destination.GetRight()) + "," + Number(destination.GetBottom()) + "," +
           Number(destination.GetZoom());
}

inline std::string LinkLines(CDocument& document) {
    std::string lines;
    Testing::ForEachAnnotation(document, [&](int page, int index, CAnnotation& annotation) {
        if (!annotation.IsLink()) return;
        const auto& link = static_cast<const CLinkAnnotation&>(annotation);
        const char* type = link.GetAction().GetType();
        const std::string uri = Utf8(link.GetAction().GetURI());
        lines += "link p" + std::to_string(page) + " i" + std::to_string(index) +
                 " dest=" + Shown(link.GetDestination(&document), document) +
                 " action=" + (type != nullptr ? type : "-") + " uri=" + (uri.empty() ? "-" : Hex(uri)) +
                 "\n";
    });
    return lines;
}

inline void OutlineLines(COutline& node, CDocument& document, int depth, std::string& lines) {
    for (COutlineItem* item = node.GetFirst(); item != nullptr; item = item->GetNext()) {
        const CDestination destination = item->GetDestination(&document);
        lines += "item " + std::to_string(depth) + " " + Hex(Utf8(item->GetTitle())) +
                 " open=" + (item->IsOpen() ? "1" : "0") + " count=" + std::to_string(item->GetOpenCount()) +
                 " page=" + std::to_string(destination.IsEmpty() ? 0 : destination.GetPage(&document)) + "\n";
        OutlineLines(*item, document, depth + 1, lines);
    }
}

// Links, then the outline, as navigation.py lists them; "not opened" when
// the file does not open.
inline std::string OurListing(const std::string& bytes, std::string* qpdfView = nullptr) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Testing::Memory(bytes), CTextString(), false)) return "not opened";
    std::string outline;
    OutlineLines(*document.GetOutlines(), document, 1, outline);
    const std::string listing = LinkLines(document) + outline;
    if (qpdfView != nullptr) {
        // depth open title, the fields qpdf shows.
        qpdfView->clear();
        std::size_t start = 0;
        while (start < outline.size()) {
            const std::size_t end = outline.find('\n', start);
            char depth[16], title[4096], open[16];
            if (std::sscanf(outline.c_str() + start, "item %15s %4095s open=%15s", depth, title, open) == 3)
                *qpdfView += std::string(depth) + " " + open + " " + title + "\n";
            start = end + 1;
        }
    }
    document.Close();
    return listing;
}

inline bool HasPeers() {
    return Testing::SharedPythonHas("pikepdf") && Testing::Succeeds("qpdf --version");
}

inline fs::path WorkFolder(const char* name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// Compares every file that has links or an outline; gives the findings and
// counts the files, links and items compared.
inline std::string CompareFiles(const std::vector<fs::path>& files, int& compared, int& links, int& items) {
    std::string findings;
    compared = links = items = 0;
    for (const fs::path& file : files) {
        const std::string bytes = Testing::ReadFileBytes(file);
        std::string ourQpdf;
        const std::string ours = OurListing(bytes, &ourQpdf);
        if (ours == "not opened" || ours.empty()) continue;
        const std::string theirs = SharedPython({"list", file.string()});
        if (ours != theirs)
            findings += file.string() + " is read otherwise:\n" + ours + "pikepdf:\n" + theirs;
        const std::string qpdf = SharedPython({"qpdf", file.string()});
        if (ourQpdf != qpdf)
            findings += file.string() + " has another outline:\n" + ourQpdf + "qpdf:\n" + qpdf;
        ++compared;
        for (std::size_t at = 0; at < ours.size(); at = ours.find('\n', at) + 1)
            (ours.compare(at, 4, "link") == 0 ? links : items) += 1;
    }
    return findings;
}

}  // namespace PDF::NavigationPeer
