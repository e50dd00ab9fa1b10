// Whole documents copied by the format-neutral copier against peers
// (doccopy_peer_support.h): a ToUnicode map naming itself as its base, one
// with a chain of 20 bases and a CIDFontType2 over an OpenType program (the
// test pages and every PDF file of the tests in pdfdoccopy_corpus_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cvrndoc/docdriver.h"
#include "doccopy_peer_support.h"
#include "pdfdoc_support.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "tool_support.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;

using CopyPeers::CMessages;
using CopyPeers::Compare;
using CopyPeers::CopyDocument;
using CopyPeers::CopyPeer;
using CopyPeers::Difference;
using CopyPeers::Draw;
using CopyPeers::kMaxMeanDifference;
using CopyPeers::TComparison;

// A ToUnicode map naming itself as its base and one with a chain of 20 bases
// are copied with 8 bases each and one report each, and a CIDFontType2 over
// an OpenType program keeps its CIDToGIDMap: the copy draws and reads as
// the source does.
TEST_F(CopyPeer, CapsToUnicodeBaseChainsAndKeepsCidToGidMapsOfOpenTypePrograms) {
    const fs::path source = m_folder / "mends.pdf", copy = m_folder / "mends-copy.pdf";
    PDF::Testing::Succeeds("/usr/bin/python3 '" + m_script + "' mends '" +
                           Testing::DataPath("pdfdoc/fonts.pdf").string() + "' '" + source.string() + "'");
    CMessages context;
    const std::string bytes = CopyDocument(Testing::FileBytes(source), &context);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(copy, std::ios::binary) << bytes;
    const std::string report = "Feature 'ToUnicode bases nested too deeply' is not implemented.";
    EXPECT_EQ(context.m_messages, (std::vector<std::string>{report, report}));
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + copy.string() + "' >/dev/null 2>&1"));
    const std::vector<fs::path> drawn = Draw(source, m_folder / "s"), copied = Draw(copy, m_folder / "c");
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_LE(Difference(drawn[0], copied[0]), kMaxMeanDifference);
    const TComparison comparison = Compare(m_script, {source, copy})[source.string()];
    EXPECT_TRUE(comparison.lines.empty()) << comparison.lines.front();
}

}  // namespace
}  // namespace PDFDOC
