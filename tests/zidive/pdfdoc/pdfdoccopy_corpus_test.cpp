// Whole documents copied by the format-neutral copier against peers
// (doccopy_peer_support.h): the adapter's test pages (every colour family,
// shadings 1 to 7, both pattern kinds, groups with their options, both kinds
// of soft mask, images of every filter and mask, fonts of every kind) and
// every PDF file of the tests, with their text and images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "doccopy_peer_support.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using CopyPeers::Comparable;
using CopyPeers::Compare;
using CopyPeers::CopyAndCompare;
using CopyPeers::CopyPeer;
using CopyPeers::KnownComparison;
using CopyPeers::Read;
using CopyPeers::TComparison;
using CopyPeers::TCopies;
using CopyPeers::TReading;

TEST_F(CopyPeer, DocumentsCopyWholeWithTheirTextAndImages) {
    // The groups of every option and a luminosity mask, and one page sharing
    // a pattern and a function with both kinds of soft mask.
    const fs::path groups = m_folder / "groups.pdf", shared = m_folder / "shared.pdf";
    PDF::Testing::Succeeds("/usr/bin/python3 '" + Testing::DataPath("pdfdoc/groups.py").string() +
                           "' pages '" + groups.string() + "'");
    PDF::Testing::Succeeds("/usr/bin/python3 '" + m_script + "' shared '" + shared.string() + "'");
    // The fonts of every kind, each showing text.
    const fs::path fonts = m_folder / "fonts.pdf";
    PDF::Testing::Succeeds("/usr/bin/python3 '" + m_script + "' painted '" +
                           Testing::DataPath("pdfdoc/fonts.pdf").string() + "' '" + fonts.string() + "'");
    // Every PDF file of the tests; damaged files stay damaged in a copy,
    // so only those qpdf finds sound are taken.
    std::vector<std::pair<fs::path, fs::path> > sources = {
        {groups, "groups.py pages"}, {shared, "copies.py shared"}, {fonts, "fonts.pdf painted"}};
    for (const auto& entry : fs::recursive_directory_iterator(Testing::DataPath(""))) {
        if (entry.path().extension() != ".pdf" || entry.file_size() >= (1 << 20) ||
            entry.path().string().find("/fuzz/") != std::string::npos ||
            !PDF::Testing::Succeeds("qpdf --check '" + entry.path().string() + "' >/dev/null 2>&1"))
            continue;
        sources.emplace_back(entry.path(), entry.path());
    }
    std::sort(sources.begin() + 3, sources.end());

    TCopies copies;
    std::vector<fs::path> compared;
    std::map<fs::path, fs::path> named;
    for (const auto& [source, name] : sources) {
        // Numbered: files of one name lie in several folders.
        const fs::path copy = m_folder / ("copy-" + std::to_string(compared.size()) + ".pdf");
        if (!CopyAndCompare(source, name, copy, m_folder, copies)) continue;
        compared.push_back(source);
        compared.push_back(copy);
        named[source] = name;
    }
    std::map<std::string, TReading> readings = Read(m_script, compared);
    for (std::size_t i = 0; i + 1 < compared.size(); i += 2) {
        const TReading &source = readings[compared[i].string()], &copy = readings[compared[i + 1].string()];
        const fs::path& name = named[compared[i]];
        EXPECT_EQ(Comparable(name, source.lines), Comparable(name, copy.lines)) << name;
        if (compared[i] == shared) {
            EXPECT_EQ(copy.objects, "objects tiling 1 functions 1");
        }
    }
    double largest = 0;
    int differing = 0;
    const std::map<std::string, TComparison> comparisons = Compare(m_script, compared);
    for (std::size_t i = 0; i + 1 < compared.size(); i += 2) {
        const fs::path& name = named[compared[i]];
        const auto found = comparisons.find(compared[i].string());
        ASSERT_NE(found, comparisons.end()) << name;
        const TComparison& comparison = found->second;
        EXPECT_GT(comparison.sourceObjects, 0) << name;
        largest = std::max(largest, comparison.copyObjects / std::max(1.0, 1.0 * comparison.sourceObjects));
        differing += !comparison.lines.empty();
        for (const std::string& line : comparison.lines) {
            if (const char* reason = KnownComparison(name, line))
                std::printf("%s: %s (%s)\n", name.c_str(), line.c_str(), reason);
            else
                ADD_FAILURE() << name << ": " << line;
        }
    }
    std::printf(
        "%d files, %d pages copied, %d drawn differently, %d reports, %d compared otherwise, "
        "at most %.2f times the objects\n",
        copies.files, copies.pages, copies.different, copies.reports, differing, largest);
    EXPECT_GT(copies.pages, 100);
}

}  // namespace
}  // namespace PDFDOC
