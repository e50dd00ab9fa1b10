// Outlines of the fixture pikepdf makes (tests/data/navigation/navigation.py)
// edited and saved as an update and as a rewrite are clean for qpdf's check
// and pikepdf, and read back as pikepdf reads them (navigation_peer_support.h);
// damaged outlines end at once (every file of tests/data and of
// CVRN_PDF_CORPUS beside the tools in pdfnavigation_corpus_test.cpp).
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
#include "navigation_peer_support.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/document/pdfoutline.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using NavigationPeer::HasPeers;
using NavigationPeer::OurListing;
using NavigationPeer::OutlineLines;
using NavigationPeer::Python;
using NavigationPeer::WorkFolder;

// Edits the copier's input document and then copies it into a new file in memory. An empty string
// means that opening or saving failed.
std::string SavedAsRewrite(const std::string& bytes, const std::function<void(CDocument&)>& edit) {
    CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!copier.Open(Testing::Memory(bytes), CTextString())) return std::string();
    // The edit has to come before SaveAs, which writes the input document as it stands at that
    // moment.
    edit(*copier.GetInputDocument());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!copier.SaveAs(output.Get(), CTextString(), CTextString(), -1, 128, "", "")) return std::string();
    // Back to the start, so that ReadAll begins at the first byte written.
    output->Reset();
    return Testing::ReadAll(output.Get());
}

// Counterpart of SavedAsRewrite with the same signature and the same empty string when the file
// does not open, so the test can treat both results alike.
std::string SavedAsUpdate(const std::string& bytes, const std::function<void(CDocument&)>& edit) {
    Testing::CUpdatedDocument updated(bytes);
    if (!updated.opened) return std::string();
    edit(updated.document);
    return updated.Written();
}

// Returns a bare pointer that the caller has to take over. Both uses wrap it in a temporary
// CObjectPtr, which lives until the insert or append call has finished.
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
    // Each edit gets the outline's root. Its top level has three items, so deleting 0, 1 and 2
    // covers the first, a middle and the last one, which touch different First, Last, Next and
    // Prev links. Inserting at 1 puts the new item between the first two.
    const struct {
        const char* name;
        std::function<void(COutline&)> edit;
    } edits[] = {
        {"insert",
         [](COutline& root) { root.InsertChild(1, ZAZ::CObjectPtr<COutlineItem>(NewItem("new")).Get()); }},
        {"append",
         [](COutline& root) {
             // Goes one level down: the new item becomes a child of the last top-level item, not
             // its sibling.
             root.GetLast()->AddChild(ZAZ::CObjectPtr<COutlineItem>(NewItem("end")).Get());
         }},
        {"delete first", [](COutline& root) { root.DeleteChild(0); }},
        {"delete middle", [](COutline& root) { root.DeleteChild(1); }},
        {"delete last", [](COutline& root) { root.DeleteChild(2); }},
        {"reopen", [](COutline& root) { root.GetChildren()[1]->GetLast()->SetOpen(true); }},
        {"close", [](COutline& root) { root.GetChildren()[1]->SetOpen(false); }},
    };
    for (const auto& e : edits) {
        // Store follows the edit and hands the changed outline to the document, ahead of either
        // way of saving.
        const auto edit = [&](CDocument& document) {
            e.edit(*document.GetOutlines());
            document.GetOutlines()->Store(&document);
        };
        // Both ways open the original bytes anew, so no edit builds on an earlier one.
        const struct {
            const char* kind;
            std::string bytes;
        } saved[] = {{"update", SavedAsUpdate(bytes, edit)}, {"rewrite", SavedAsRewrite(bytes, edit)}};
        for (const auto& [kind, written] : saved) {
            ASSERT_FALSE(written.empty()) << e.name << " " << kind;
            // Named by kind only, so each edit overwrites the two files of the edit before.
            const fs::path target = folder / (std::string(kind) + ".pdf");
            Testing::SaveFile(target, std::vector<unsigned char>(written.begin(), written.end()));
            // qpdf reports warnings through its exit status too, so a file it merely has to repair
            // also fails.
            EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + target.string() + "' >/dev/null"))
                << e.name << " " << kind;
            EXPECT_EQ(Python("check '" + target.string() + "'"), "") << e.name << " " << kind;
            // Our side reads the bytes in memory and pikepdf the same bytes from disk; the
            // listings must match as text.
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
        // Opening lies outside the timed span, which covers the walk, SetOpen and Store.
        Testing::CUpdatedDocument file(Testing::ReadFileBytes(folder / (std::string(c.file) + ".pdf")));
        ASSERT_TRUE(file.opened) << c.file;
        const auto start = std::chrono::steady_clock::now();
        std::string lines;
        // Appends one line per item, starting at depth 1, so the newlines counted below are the
        // items visited.
        OutlineLines(*file.document.GetOutlines(), file.document, 1, lines);
        file.document.GetOutlines()->SetOpen(true);
        // Storing walks the damaged tree as well and must end just as reading does.
        EXPECT_NE(file.document.GetOutlines()->Store(&file.document), nullptr) << c.file;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.items) << c.file;
        EXPECT_LT(took, PDF::Testing::kHangBound) << c.file;
        // Keeps the measured time in the test report, also when the bound is met.
        RecordProperty(c.file,
                       std::to_string(std::chrono::duration<double, std::milli>(took).count()) + " ms");
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
