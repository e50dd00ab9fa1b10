// Links and outlines of every PDF file of tests/data (but the kept fuzz
// inputs), of the fixtures pikepdf makes (tests/data/navigation/
// navigation.py) and, when CVRN_PDF_CORPUS names a folder (tests/data/
// pdffiles/corpus.sh makes one of the manuals of texlive-latex-base-doc), of
// every PDF file in it: read as pikepdf reads them (destinations resolved
// through Dests and the name tree), the outline's depth, open state and
// titles as qpdf shows them; outlines edited and saved as an update and as
// a rewrite are clean for qpdf's check and pikepdf, and read back as
// pikepdf reads them. Damaged outlines end at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
#include "python_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/document/pdfoutline.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "navigation" / "navigation.py";

std::string Python(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

std::string Hex(const std::string& bytes) {
    std::string text;
    char pair[3];
    for (const char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
        text += pair;
    }
    return text;
}

std::string Utf8(const unsigned short* units) {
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

std::string Number(const CObjectPtr& value) {
    if (value == nullptr || !(value->IsInteger() || value->IsReal())) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value->GetRealValue());
    return text;
}

// page/kind/left,top,right,bottom,zoom as navigation.py shows it.
std::string Shown(const CDestination& destination, CDocument& document) {
    if (destination.IsEmpty()) return "-";
    const char* kind = destination.GetType();
    return std::to_string(destination.GetPage(&document)) + "/" + (kind != nullptr ? kind : "-") + "/" +
           Number(destination.GetLeft()) + "," + Number(destination.GetTop()) + "," +
           Number(destination.GetRight()) + "," + Number(destination.GetBottom()) + "," +
           Number(destination.GetZoom());
}

std::string LinkLines(CDocument& document) {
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

void OutlineLines(COutline& node, CDocument& document, int depth, std::string& lines) {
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
std::string OurListing(const std::string& bytes, std::string* qpdfView = nullptr) {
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

std::vector<fs::path> PdfFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".pdf" && path.string().find("/fuzz/") == std::string::npos)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool HasPeers() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("qpdf --version");
}

fs::path WorkFolder(const char* name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// Compares every file that has links or an outline; gives the findings and
// counts the files, links and items compared.
std::string CompareFiles(const std::vector<fs::path>& files, int& compared, int& links, int& items) {
    std::string findings;
    compared = links = items = 0;
    for (const fs::path& file : files) {
        const std::string bytes = Testing::ReadFileBytes(file);
        std::string ourQpdf;
        const std::string ours = OurListing(bytes, &ourQpdf);
        if (ours == "not opened" || ours.empty()) continue;
        const std::string theirs = Python("list '" + file.string() + "'");
        if (ours != theirs)
            findings += file.string() + " is read otherwise:\n" + ours + "pikepdf:\n" + theirs;
        const std::string qpdf = Python("qpdf '" + file.string() + "'");
        if (ourQpdf != qpdf)
            findings += file.string() + " has another outline:\n" + ourQpdf + "qpdf:\n" + qpdf;
        ++compared;
        for (std::size_t at = 0; at < ours.size(); at = ours.find('\n', at) + 1)
            (ours.compare(at, 4, "link") == 0 ? links : items) += 1;
    }
    return findings;
}

TEST(NavigationPeers, LinksAndOutlinesReadAsPikepdfAndQpdfReadThem) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf or pikepdf missing";
    const fs::path folder = WorkFolder("navigation-peers");
    Python("make '" + folder.string() + "'");
    std::vector<fs::path> files = PdfFiles(CVRN_TEST_DATA_DIR);
    files.push_back(folder / "nav.pdf");
    int compared = 0, links = 0, items = 0;
    EXPECT_EQ(CompareFiles(files, compared, links, items), "");
    RecordProperty("files", compared);
    EXPECT_GE(links, 9);
    EXPECT_GE(items, 6);
    fs::remove_all(folder);
}

TEST(NavigationPeers, LargerSetReadsAsPikepdfAndQpdfReadIt) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    if (corpus == nullptr || *corpus == 0) GTEST_SKIP() << "CVRN_PDF_CORPUS names no folder";
    if (!HasPeers()) GTEST_SKIP() << "qpdf or pikepdf missing";
    int compared = 0, links = 0, items = 0;
    EXPECT_EQ(CompareFiles(PdfFiles(corpus), compared, links, items), "");
    std::printf("%d files with %d links and %d outline items compared\n", compared, links, items);
}

// Named destinations as pdfinfo -dests lists them ("page kind name" per
// line, both Dests and the name tree), and the URI links without a Dest of
// their own (which poppler would follow instead) as pdfinfo -url lists them.
std::string PopplerView(const fs::path& file) {
    std::string view;
    std::istringstream dests(Testing::Output("pdfinfo -dests '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(dests, line);) {
        int page = 0;
        char kind[16];
        const std::size_t quote = line.find('"');
        if (quote == std::string::npos || std::sscanf(line.c_str(), "%d [ %15s", &page, kind) != 2) continue;
        view += "dest " + std::to_string(page) + " " + kind + " " + line.substr(quote) + "\n";
    }
    std::istringstream urls(Testing::Output("pdfinfo -url '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(urls, line);) {
        // page, type and the address, which may hold blanks.
        int page = 0, end = 0;
        char type[32];
        if (std::sscanf(line.c_str(), "%d %31s %n", &page, type, &end) == 2 &&
            std::string(type) == "Annotation")
            view += "url " + std::to_string(page) + " " + line.substr(static_cast<std::size_t>(end)) + "\n";
    }
    return view;
}

std::string OurPopplerView(const std::string& bytes, const fs::path& file) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Testing::Memory(bytes), CTextString(), false)) return "not opened";
    std::string view;
    // The names in pdfinfo's order, looked up as a name in Dests and as a
    // string in the name tree.
    std::istringstream dests(Testing::Output("pdfinfo -dests '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(dests, line);) {
        const std::size_t quote = line.find('"');
        if (quote == std::string::npos || line.back() != '"') continue;
        const std::string name = line.substr(quote + 1, line.size() - quote - 2);
        CDestination destination = document.GetDestination(CObjectPtr(new CNameObject(name.c_str())));
        if (destination.IsEmpty())
            destination = document.GetDestination(CObjectPtr(new CStringObject(
                reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()))));
        const char* kind = destination.GetType();
        view += "dest " + std::to_string(destination.GetPage(&document)) + " " +
                (kind != nullptr ? kind : "-") + " \"" + name + "\"\n";
    }
    Testing::ForEachAnnotation(document, [&](int page, int index, CAnnotation& annotation) {
        if (!annotation.IsLink() ||
            document.GetPage(page + 1)->GetEntry("Annots")->GetAt(index)->GetEntry("Dest") != nullptr)
            return;
        const CAction& action = static_cast<const CLinkAnnotation&>(annotation).GetAction();
        if (action.GetType() != nullptr && std::string(action.GetType()) == "URI")
            view += "url " + std::to_string(page + 1) + " " + Utf8(action.GetURI()) + "\n";
    });
    document.Close();
    return view;
}

TEST(NavigationPeers, NamedDestinationsAndUrlsAsPopplerShowsThem) {
    if (!HasPeers() || !Testing::Succeeds("pdfinfo -v 2>/dev/null"))
        GTEST_SKIP() << "pikepdf or poppler-utils missing";
    const fs::path folder = WorkFolder("navigation-poppler");
    Python("make '" + folder.string() + "'");
    std::vector<fs::path> files = PdfFiles(CVRN_TEST_DATA_DIR);
    files.push_back(folder / "nav.pdf");
    if (const char* corpus = std::getenv("CVRN_PDF_CORPUS"); corpus != nullptr && *corpus != 0)
        for (const fs::path& file : PdfFiles(corpus)) files.push_back(file);
    std::string findings;
    int names = 0;
    for (const fs::path& file : files) {
        const std::string theirs = PopplerView(file);
        if (theirs.empty()) continue;
        const std::string ours = OurPopplerView(Testing::ReadFileBytes(file), file);
        if (ours != theirs) findings += file.string() + ":\n" + ours + "poppler:\n" + theirs;
        names += static_cast<int>(std::count(theirs.begin(), theirs.end(), '\n'));
    }
    EXPECT_EQ(findings, "");
    EXPECT_GE(names, 3);
    fs::remove_all(folder);
}

std::string SavedAsRewrite(const std::string& bytes, const std::function<void(CDocument&)>& edit) {
    CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!copier.Open(Testing::Memory(bytes), CTextString())) return std::string();
    edit(*copier.GetInputDocument());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!copier.SaveAs(output.Get(), CTextString(), CTextString(), -1, 128, "", "")) return std::string();
    output->Reset();
    return Testing::ReadAll(output.Get());
}

std::string SavedAsUpdate(const std::string& bytes, const std::function<void(CDocument&)>& edit) {
    Testing::CUpdatedDocument updated(bytes);
    if (!updated.opened) return std::string();
    edit(updated.document);
    return updated.Written();
}

COutlineItem* NewItem(const char* title) {
    auto* item = new COutlineItem();
    item->SetTitle(CString(title));
    return item;
}

TEST(NavigationPeers, EditedOutlinesSaveCleanly) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf or pikepdf missing";
    const fs::path folder = WorkFolder("navigation-edits");
    Python("make '" + folder.string() + "'");
    const std::string bytes = Testing::ReadFileBytes(folder / "nav.pdf");
    const struct {
        const char* name;
        std::function<void(COutline&)> edit;
    } edits[] = {
        {"insert",
         [](COutline& root) { root.InsertChild(1, ZAZ::CObjectPtr<COutlineItem>(NewItem("new")).Get()); }},
        {"append",
         [](COutline& root) {
             root.GetLast()->AddChild(ZAZ::CObjectPtr<COutlineItem>(NewItem("end")).Get());
         }},
        {"delete first", [](COutline& root) { root.DeleteChild(0); }},
        {"delete middle", [](COutline& root) { root.DeleteChild(1); }},
        {"delete last", [](COutline& root) { root.DeleteChild(2); }},
        {"reopen", [](COutline& root) { root.GetChildren()[1]->GetLast()->SetOpen(true); }},
        {"close", [](COutline& root) { root.GetChildren()[1]->SetOpen(false); }},
    };
    for (const auto& e : edits) {
        const auto edit = [&](CDocument& document) {
            e.edit(*document.GetOutlines());
            document.GetOutlines()->Store(&document);
        };
        const struct {
            const char* kind;
            std::string bytes;
        } saved[] = {{"update", SavedAsUpdate(bytes, edit)}, {"rewrite", SavedAsRewrite(bytes, edit)}};
        for (const auto& [kind, written] : saved) {
            ASSERT_FALSE(written.empty()) << e.name << " " << kind;
            const fs::path target = folder / (std::string(kind) + ".pdf");
            Testing::SaveFile(target, std::vector<unsigned char>(written.begin(), written.end()));
            EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + target.string() + "' >/dev/null"))
                << e.name << " " << kind;
            EXPECT_EQ(Python("check '" + target.string() + "'"), "") << e.name << " " << kind;
            EXPECT_EQ(OurListing(written), Python("list '" + target.string() + "'")) << e.name << " " << kind;
        }
    }
    fs::remove_all(folder);
}

// Each ends at once: nothing is followed twice, and nothing below the depth
// bound. Count asserted: the outline items listed, each once (two of the
// cycle, the depth bound's of the deep one); the time is a hang bound only.
TEST(NavigationPeers, DamagedOutlinesEndAtOnce) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf or pikepdf missing";
    const fs::path folder = WorkFolder("navigation-damage");
    Python("make '" + folder.string() + "'");
    const struct {
        const char* file;
        int items;
    } cases[] = {{"next-cycle", 2}, {"first-root", 1}, {"parent-annot", 1}, {"deep", kMaxOutlineDepth}};
    for (const auto& c : cases) {
        Testing::CUpdatedDocument file(Testing::ReadFileBytes(folder / (std::string(c.file) + ".pdf")));
        ASSERT_TRUE(file.opened) << c.file;
        const auto start = std::chrono::steady_clock::now();
        std::string lines;
        OutlineLines(*file.document.GetOutlines(), file.document, 1, lines);
        file.document.GetOutlines()->SetOpen(true);
        EXPECT_NE(file.document.GetOutlines()->Store(&file.document), nullptr) << c.file;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.items) << c.file;
        EXPECT_LT(took, PDF::Testing::kHangBound) << c.file;
        RecordProperty(c.file,
                       std::to_string(std::chrono::duration<double, std::milli>(took).count()) + " ms");
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
