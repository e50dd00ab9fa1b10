// Destinations through the split/merge copier's page copy: links copied in
// page ranges name the output pages of their targets, read back by pikepdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "splmrg_support.h"

namespace PDF {
namespace {

using Testing::CMerge;

// What script says of a merged file (given after arguments).
std::string ReadLinks(const std::string& bytes, const char* script = "readlinks.py",
                      const std::string& arguments = "") {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Calls within one process reuse the same path one after another, which works because each
    // call removes the file before it returns.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-destmerge-" + std::to_string(getpid()) + ".pdf");
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before Python and qpdf open it.
    std::ofstream(path, std::ios::binary) << bytes;
    // The merged file's path comes last on the command line, after whatever the caller passes; the
    // comparison script thus gets the source first and the merge second.
    std::string links = Testing::RunPython(Testing::ReadFileBytes(Testing::CopierData(script)),
                                           arguments + " '" + path.string() + "'");
    // A non-zero exit from qpdf adds a line to the script's output, so the callers' text
    // comparisons fail on a damaged file without a check of their own.
    if (std::system(("qpdf --check '" + path.string() + "' >/dev/null 2>&1").c_str()) != 0)
        links += "qpdf finds faults\n";
    std::filesystem::remove(path);
    return links;
}

// Copies page ranges, 1-based with both ends included, into one output and returns its bytes. An
// input that does not open or a range that is refused gives an empty string, which callers test
// for first.
std::string Merge(const std::string& bytes, const std::vector<std::pair<int, int>>& ranges) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(bytes);
    if (input == nullptr) return std::string();
    // One driver serves all the ranges, so a link copied in an early range can still get its
    // destination when a later range brings the target page.
    Fuzzing::CPageCopyDriver driver(input, merge.Output(), CSplMrgCopier::kCopyLinks);
    for (const auto& [first, last] : ranges)
        if (!driver.CopyRange(first, last)) return std::string();
    return merge.Close();
}

// Each expected line reads: output page of the link, its name, the key that holds the destination,
// then target page and view. A link left without a destination reads "none|-". In the last case
// source page 4 becomes output page 3, so dest-4 expects "p3 Fit", while links to the uncopied
// page 3 lose their targets. The string "nowhere" matches no target and is kept as it is.
TEST(SplMrgDestMergeTest, LinksNameTheOutputPagesOfTheirTargets) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "no pikepdf";
    const std::string links = Testing::ReadFileBytes(Testing::CopierData("links.pdf"));
    const struct {
        std::vector<std::pair<int, int>> ranges;
        const char* expected;
    } cases[] = {
        {{{1, 3}},
         "1|dest-2|Dest|p2 XYZ 100 700 0\n1|dest-3|Dest|p3 FitH 500\n1|dest-4|none|-\n"
         "1|goto-3|A|p3 XYZ null 600 null\n1|index-2|Dest|p3 Fit\n1|goto-index-2|A|p3 FitV 30\n"
         "1|string-third|Dest|p3 FitH 400\n1|name-fourth|none|-\n1|goto-string-third|A|p3 FitH 400\n"
         "1|string-nowhere|Dest|(nowhere)\n1|index-max|none|-\n3|dest-1|Dest|p1 FitR 10 20 30 40\n"},
        {{{1, 2}, {3, 4}},
         "1|dest-2|Dest|p2 XYZ 100 700 0\n1|dest-3|Dest|p3 FitH 500\n1|dest-4|Dest|p4 Fit\n"
         "1|goto-3|A|p3 XYZ null 600 null\n1|index-2|Dest|p3 Fit\n1|goto-index-2|A|p3 FitV 30\n"
         "1|string-third|Dest|p3 FitH 400\n1|name-fourth|Dest|p4 Fit\n1|goto-string-third|A|p3 FitH 400\n"
         "1|string-nowhere|Dest|(nowhere)\n1|index-max|none|-\n3|dest-1|Dest|p1 FitR 10 20 30 40\n"},
        {{{1, 2}, {4, 4}},
         "1|dest-2|Dest|p2 XYZ 100 700 0\n1|dest-3|none|-\n1|dest-4|Dest|p3 Fit\n1|goto-3|none|-\n"
         "1|index-2|none|-\n1|goto-index-2|none|-\n1|string-third|none|-\n1|name-fourth|Dest|p3 Fit\n"
         "1|goto-string-third|none|-\n1|string-nowhere|Dest|(nowhere)\n1|index-max|none|-\n"},
    };
    for (const auto& test : cases) {
        const std::string merged = Merge(links, test.ranges);
        ASSERT_FALSE(merged.empty()) << test.expected;
        EXPECT_EQ(ReadLinks(merged), test.expected);
    }
}

// A link written inline whose target is already set up is finished while its
// dictionary is still being copied: the entries after Dest stay.
TEST(SplMrgDestMergeTest, InlineLinkKeepsTheEntriesAfterItsDestination) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    // The link is a direct dictionary inside Annots, with Contents and Border placed after Dest on
    // purpose: they are the entries that would be lost if copying stopped at the destination.
    pdf.Object(
        3,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [<< /Subtype /Link /Rect [0 0 1 1] "
        "/Dest [4 0 R /Fit] /Contents (after) /Border [0 0 0] >>] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    Testing::COpenedCopy copy(Merge(pdf.Text(), {{1, 2}}));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr link = copy.Page(1)->GetEntry("Annots")->GetAt(0);
    // Compares object pointers: the destination must refer to the very object that is output page
    // 2, not to an equal copy of it.
    EXPECT_EQ(link->GetEntry("Dest")->GetAt(0).Get(), copy.Page(2).Get());
    EXPECT_EQ(link->GetEntry("Contents")->GetStringValue(), CString("after"));
    EXPECT_NE(link->GetEntry("Border"), nullptr);
}

// Two pages; the first holds count links to the second, by an index of
// 2147483647 when indexed.
std::string ManyLinks(int count, bool indexed = false) {
    // 2147483647 is the largest 32-bit signed int, so a copier that added one to turn the index
    // into a page number would overflow.
    const std::string link =
        std::string("<</Subtype/Link/Rect[0 0 1 1]/Dest[") + (indexed ? "2147483647" : "4 0 R") + "/Fit]>>";
    std::string links;
    for (int i = 0; i < count; ++i) links += link;
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [" + links + "] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    return pdf.Text();
}

// Hostile link sets: all waiting for one page, all into a page never
// copied, all by the largest index.
TEST(SplMrgDestMergeTest, ManyLinksEndTogether) {
    // The field named is the number of links expected to keep a Dest. In the first case the links
    // are copied a range before their page and are completed by the second range; in the other two
    // no target is ever found, so none may remain.
    const struct {
        int links;
        bool indexed;
        std::vector<std::pair<int, int>> ranges;
        int named;
    } cases[] = {
        {10000, false, {{1, 1}, {2, 2}}, 10000},
        {100000, false, {{1, 1}}, 0},
        {1000, true, {{1, 2}}, 0},
    };
    for (const auto& test : cases) {
        const std::string merged = Merge(ManyLinks(test.links, test.indexed), test.ranges);
        ASSERT_FALSE(merged.empty()) << test.links;
        int dests = 0;
        // Counts in the raw bytes, which relies on the annotation dictionaries being written
        // uncompressed and on no other key starting with /Dest.
        for (std::size_t at = merged.find("/Dest"); at != std::string::npos;
             at = merged.find("/Dest", at + 1))
            ++dests;
        EXPECT_EQ(dests, test.named) << test.links;
        Testing::COpenedCopy copy(merged);
        ASSERT_TRUE(copy.opened) << test.links;
        // A link that loses its destination still stays in the page's Annots array.
        EXPECT_EQ(copy.Page(1)->GetEntry("Annots")->GetSize(), test.links);
    }
}

// The LaTeX manuals, whose links are GoTo actions by name, copied whole and
// in two ranges: every link names the output page of its target.
TEST(SplMrgDestMergeTest, ManualLinksNameTheMappedPages) {
    const std::filesystem::path folder = "/usr/share/doc/texlive-doc/latex/base";
    if (!Testing::HasPython("pikepdf") || !std::filesystem::exists(folder / "clsguide.pdf"))
        GTEST_SKIP() << "no pikepdf or no texlive-latex-base-doc";
    for (const char* manual : {"clsguide.pdf", "fntguide.pdf", "usrguide.pdf", "cfgguide.pdf"}) {
        const std::string source = (folder / manual).string();
        const std::string bytes = Testing::ReadFileBytes(source);
        // This document is opened only to learn the page count; the cast gives the null argument a
        // definite pointer type.
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false)) << manual;
        const int count = document.GetPageCount();
        // The second entry splits the manual in the middle: 7 pages give 1-3 and 4-7, so links
        // across the split point both backwards and forwards.
        for (const auto& ranges :
             {std::vector<std::pair<int, int>>{{1, count}},
              std::vector<std::pair<int, int>>{{1, count / 2}, {count / 2 + 1, count}}}) {
            const std::string result = ReadLinks(Merge(bytes, ranges), "comparelinks.py", "'" + source + "'");
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            EXPECT_EQ(result.rfind("links ", 0), 0u) << manual << " " << ranges.size() << "\n" << result;
            // The first line break must be the last character, so the script may print just one
            // line, and a qpdf complaint fails here too. An empty result would pass this check,
            // since both sides wrap to the same value; the prefix test above catches it.
            EXPECT_EQ(result.find('\n'), result.size() - 1) << manual << "\n" << result;
        }
    }
}

}  // namespace
}  // namespace PDF
