// The content parser against pikepdf's content-stream parser (python3-pikepdf,
// contentparser_peer_support.h) on pages of inline images made by pikepdf
// (the files of the tests and the manual in pdfcontentpeer_corpus_test.cpp),
// and against mutool trace (mupdf-tools): the CTM at every image painted,
// forms included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content_support.h"
#include "contentparser_peer_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using ParserPeer::Compare;
using ParserPeer::HasPeer;
using ParserPeer::kData;

TEST(ContentPeer, InlineImagesEndWherePikepdfEndsThem) {
    if (!HasPeer()) GTEST_SKIP() << "python3-pikepdf is not installed";
    // Encrypted, the content is decrypted as a stream and nothing in it
    // again: its strings, those of inline-image dictionaries too, are read
    // in clear.
    for (const char* encryption : {"", "encrypted"}) {
        const fs::path path =
            fs::path(::testing::TempDir()) / ("inline-" + std::to_string(getpid()) + ".pdf");
        ASSERT_TRUE(Testing::Succeeds("/usr/bin/python3 '" + (kData / "content" / "make_inline.py").string() +
                                      "' '" + path.string() + "' " + encryption));
        EXPECT_GT(Compare(path), 30) << encryption;
        fs::remove(path);
    }
}

// Counts the inline images painted.
class CInlineCountingParser : public CContentParser {
public:
    using CContentParser::CContentParser;
    void OnInlineImage(const CObjectPtr&) override { ++m_nImages; }
    int m_nImages = 0;
};

TEST(ContentPeer, InlineImagesThatInflateTwiceAreNotDecoded) {
    if (!HasPeer()) GTEST_SKIP() << "python3-pikepdf is not installed";
    // Five images of 256 MB of samples, four of unknown size and one of
    // 10^10 bytes, each a few kilobytes of data: the parser decodes none of
    // them, so the page parses at once (seconds per image when decoded) and
    // reading goes on after them.
    const fs::path path = fs::path(::testing::TempDir()) / ("bomb-" + std::to_string(getpid()) + ".pdf");
    ASSERT_TRUE(Testing::Succeeds("/usr/bin/python3 '" +
                                  (kData / "content" / "make_inline_bomb.py").string() + "' '" +
                                  path.string() + "'"));
    Testing::CRecordingHandler handler;
    CDocument document(&handler);
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    ASSERT_TRUE(document.Open(input.Get(), CTextString(), false));
    CPage page = document.GetPage(1);
    const CByteStreamPtr content = page.GetContent();
    ASSERT_NE(content, nullptr);
    CRect box;
    page.GetMediaBox(box);
    CInlineCountingParser parser(&document, content.Get(), box, 0);
    CParserContext context(&document, page.GetResources());
    EXPECT_TRUE(parser.ParseContent(&context, false));
    EXPECT_EQ(parser.m_nImages, 5);
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{});
    EXPECT_GT(Compare(path), 5);
    fs::remove(path);
}

// Records the CTM at every image painted, in forms too.
class CImageCtmParser : public CContentParser {
public:
    CImageCtmParser(CDocument* document, IByteStream* stream, const CRect& box, int rotate,
                    std::vector<CTransformMatrix>& ctms)
        : CContentParser(document, stream, box, rotate), m_ctms(ctms) {}

    CContentParser* OnCreate(CDocument* document, IByteStream* stream, const CRect& box,
                             int rotate) override {
        return new CImageCtmParser(document, stream, box, rotate, m_ctms);
    }
    void OnInvokeImageXObject(const char* name) override {
        m_ctms.push_back(m_gs.m_ctm);
        CContentParser::OnInvokeImageXObject(name);
    }
    void OnInlineImage(const CObjectPtr&) override { m_ctms.push_back(m_gs.m_ctm); }

private:
    std::vector<CTransformMatrix>& m_ctms;
};

// What mutool shows for each image, per page: the CTM flipped twice, for the
// image's rows from the top and for the device's y axis downward.
std::vector<std::vector<CTransformMatrix>> TracedImages(const fs::path& path) {
    std::istringstream trace(Testing::Output("/usr/bin/mutool trace '" + path.string() + "' 2>/dev/null"));
    std::vector<std::vector<CTransformMatrix>> pages;
    for (std::string line; std::getline(trace, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("<page ", 0) == 0) pages.emplace_back();
        const std::size_t at = line.find(" transform=\"");
        if (line.rfind("<fill_image", 0) != 0 || at == std::string::npos || pages.empty()) continue;
        CTransformMatrix m;
        std::sscanf(line.c_str() + at + 12, "%lf %lf %lf %lf %lf %lf", &m.a, &m.b, &m.c, &m.d, &m.e, &m.f);
        pages.back().push_back(m);
    }
    return pages;
}

// Compares the pages up to lastPage.
int CompareImageCtms(const fs::path& path, int lastPage) {
    const std::vector<std::vector<CTransformMatrix>> traced = TracedImages(path);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    EXPECT_TRUE(document.Open(input.Get(), CTextString(), false));
    EXPECT_EQ(static_cast<int>(traced.size()), document.GetPageCount());
    int compared = 0;
    for (int position = 1; position <= lastPage && position <= static_cast<int>(traced.size()); ++position) {
        CPage page = document.GetPage(position);
        const CByteStreamPtr content = page.GetContent();
        CRect box;
        page.GetMediaBox(box);
        std::vector<CTransformMatrix> ctms;
        CImageCtmParser parser(&document, content.Get(), box, page.GetRotate(), ctms);
        CParserContext context(&document, page.GetResources());
        parser.SetContext(&context);
        parser.Reset(true);
        parser.ParseContent(&context, false);
        const bool turned = parser.m_iRotate == 90 || parser.m_iRotate == 270;
        const double height = turned ? box.right - box.left : box.top - box.bottom;
        const std::vector<CTransformMatrix>& expected = traced[static_cast<std::size_t>(position - 1)];
        EXPECT_EQ(ctms.size(), expected.size()) << path << " page " << position;
        for (std::size_t i = 0; i < ctms.size() && i < expected.size(); ++i) {
            CTransformMatrix device(1, 0, 0, -1, 0, 1);
            device.RightMultiply(ctms[i]);
            device.RightMultiply(CTransformMatrix(1, 0, 0, -1, 0, height));
            const double got[] = {device.a, device.b, device.c, device.d, device.e, device.f};
            const double want[] = {expected[i].a, expected[i].b, expected[i].c,
                                   expected[i].d, expected[i].e, expected[i].f};
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(got[k], want[k], 1e-4) << path << " page " << position << " image " << i;
            ++compared;
        }
    }
    return compared;
}

TEST(ContentPeer, ImagesArePaintedWithMutoolsTransformations) {
    if (!HasPeer() || !fs::exists("/usr/bin/mutool")) GTEST_SKIP() << "python3-pikepdf or mutool is missing";
    const std::string stem = (fs::path(::testing::TempDir()) / std::to_string(getpid())).string();
    int compared = 0;
    // The last page of inline images has widths that do not fit their data,
    // which mutool does not paint on.
    const std::pair<const char*, int> files[] = {{"make_forms.py", 3}, {"make_inline.py", 9}};
    for (const auto& [script, lastPage] : files) {
        const fs::path path = stem + "-" + script + ".pdf";
        ASSERT_TRUE(Testing::Succeeds("/usr/bin/python3 '" + (kData / "content" / script).string() + "' '" +
                                      path.string() + "'"));
        compared += CompareImageCtms(path, lastPage);
        fs::remove(path);
    }
    EXPECT_EQ(compared, 21);
}

}  // namespace
}  // namespace PDF
