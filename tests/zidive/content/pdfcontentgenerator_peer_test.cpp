// Pages written back through the content generator, operator by operator,
// against the tools that read them (contentgenerator_peer_support.h):
// pikepdf's pages of inline images (the files of the tests and the manual
// in pdfcontentgenerator_corpus_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "contentgenerator_peer_support.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using GeneratorPeer::CompareRewritten;
using GeneratorPeer::HasPeers;
using GeneratorPeer::kData;

TEST(ContentGeneratorPeer, RewrittenInlineImagesDrawAsTheirSources) {
    if (!HasPeers()) GTEST_SKIP() << "python3-pikepdf, mupdf-tools or qpdf is not installed";
    const fs::path inline_images =
        fs::path(::testing::TempDir()) / ("inline-" + std::to_string(getpid()) + ".pdf");
    ASSERT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " '" +
                                  (kData / "content" / "make_inline.py").string() + "' '" +
                                  inline_images.string() + "'"));
    // Page 9 holds " EI " inside its data, which the generator refuses to
    // write inline; page 10 gives widths that do not match the data: pikepdf
    // and the library end the data at "EI", mutool after the width's bytes.
    EXPECT_GT(CompareRewritten(inline_images, {9, 10}), 0);
    fs::remove(inline_images);
}

}  // namespace
}  // namespace PDF
