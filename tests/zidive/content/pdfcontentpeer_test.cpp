// The content parser against pikepdf's content-stream parser (python3-pikepdf):
// every operator of every page with its operands, numbers within 1e-9 and
// strings byte for byte, on the PDF files of the tests, on pages of inline
// images made by pikepdf and, when CVRN_PDF_CORPUS is set, on source3.pdf of
// texlive-latex-base-doc. And against mutool trace (mupdf-tools): the CTM at
// every image painted, forms included.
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
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);

std::string Hex(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string Hex(const char* text) {
    return Hex(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// The tokens of the value at position (moved past it), in the peer's form.
void ValueTokens(const CContentOperand*& position, const CContentOperand* end,
                 std::vector<std::string>& out) {
    const CContentOperand& entry = *position++;
    switch (entry.m_kind) {
        case CScanner::eTokenNull:
            out.push_back("null");
            return;
        case CScanner::eTokenFalse:
        case CScanner::eTokenTrue:
            out.push_back(entry.m_bValue ? "true" : "false");
            return;
        case CScanner::eTokenInteger:
        case CScanner::eTokenReal: {
            char number[40];
            std::snprintf(number, sizeof number, "n%.17g", entry.m_dValue);
            out.push_back(number);
            return;
        }
        case CScanner::eTokenString:
            out.push_back(
                "s" + Hex(entry.m_string.GetData(), static_cast<std::size_t>(entry.m_string.GetLength())));
            return;
        case CScanner::eTokenName:
            out.push_back("/" + Hex(entry.m_name));
            return;
        case CScanner::eTokenArrayBegin:
            out.push_back("[");
            while (position < end && position->m_kind != CScanner::eTokenArrayEnd)
                ValueTokens(position, end, out);
            if (position < end) ++position;
            out.push_back("]");
            return;
        case CScanner::eTokenDictBegin: {
            std::vector<std::pair<std::string, std::vector<std::string>>> entries;
            while (position < end && position->m_kind != CScanner::eTokenDictEnd) {
                std::string key = "/" + Hex(position->m_name);
                ++position;
                std::vector<std::string> value;
                if (position < end && position->m_kind != CScanner::eTokenDictEnd)
                    ValueTokens(position, end, value);
                entries.emplace_back(key, value);
            }
            if (position < end) ++position;
            std::sort(entries.begin(), entries.end());
            out.push_back("<<");
            for (const auto& [key, value] : entries) {
                out.push_back(key);
                out.insert(out.end(), value.begin(), value.end());
            }
            out.push_back(">>");
            return;
        }
        default:
            out.push_back("?");
    }
}

// Writes each operator it meets as the peer's script does.
class CDumpingParser : public CContentParser {
public:
    CDumpingParser(CDocument* document, IByteStream* stream, const CRect& box,
                   std::vector<std::string>& lines)
        : CContentParser(document, stream, box, 0), m_lines(lines) {}

    int OnOperator(CScanner::TToken token) override {
        if (token != CScanner::OperatorToken("BI")) {
            std::vector<std::string> tokens;
            const CContentOperand* position = m_pOperands.get();
            const CContentOperand* end = position + m_nOperands;
            while (position < end) ValueTokens(position, end, tokens);
            std::string line;
            for (const std::string& text : tokens) line += text + " ";
            m_lines.push_back(line + "op:" + CScanner::m_szOperator[token - CScanner::eTokenFirstOperator]);
        }
        return CContentParser::OnOperator(token);
    }
    void OnInlineImage(const CObjectPtr& image) override {
        const std::string data = Testing::ReadAll(image->GetStream());
        m_lines.push_back("BI " + Hex(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    }

private:
    std::vector<std::string>& m_lines;
};

// The lines of every page as the library reads them; empty when the file
// does not open.
std::vector<std::string> LibraryLines(const fs::path& path) {
    std::vector<std::string> lines;
    Testing::CRecordingHandler handler;
    CDocument document(&handler);
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    if (!document.Open(input.Get(), CTextString(), false)) return lines;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        lines.push_back("page " + std::to_string(position));
        CPage page = document.GetPage(position);
        const CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        CRect box;
        page.GetMediaBox(box);
        CDumpingParser parser(&document, content.Get(), box, lines);
        CParserContext context(&document, page.GetResources());
        parser.ParseContent(&context, false);
    }
    return lines;
}

std::vector<std::string> PeerLines(const fs::path& path) {
    std::istringstream output(Testing::Output("/usr/bin/python3 '" +
                                              (kData / "content" / "dump_content.py").string() + "' '" +
                                              path.string() + "'"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
}

// Equal tokens, numbers within 1e-9.
bool SameLine(const std::string& ours, const std::string& peer) {
    std::istringstream a(ours), b(peer);
    std::string x, y;
    while (true) {
        const bool moreA = static_cast<bool>(a >> x), moreB = static_cast<bool>(b >> y);
        if (moreA != moreB) return false;
        if (!moreA) return true;
        if (x == y) continue;
        if (x[0] != 'n' || y[0] != 'n') return false;
        if (std::fabs(std::strtod(x.c_str() + 1, nullptr) - std::strtod(y.c_str() + 1, nullptr)) > 1e-9)
            return false;
    }
}

// Compares the file's pages; the number of operators compared.
int Compare(const fs::path& path) {
    const std::vector<std::string> peer = PeerLines(path);
    if (peer.empty() || std::find(peer.begin(), peer.end(), "unparsed") != peer.end()) return 0;
    const std::vector<std::string> ours = LibraryLines(path);
    if (ours.empty()) return 0;
    EXPECT_EQ(ours.size(), peer.size()) << path;
    for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i) {
        if (!SameLine(ours[i], peer[i])) {
            ADD_FAILURE() << path << " line " << i << "\nlibrary: " << ours[i] << "\npikepdf: " << peer[i];
            break;
        }
    }
    return static_cast<int>(ours.size());
}

bool HasPeer() {
    return Testing::HasPython("pikepdf");
}

TEST(ContentPeer, TestFilesReadAsPikepdfReadsThem) {
    if (!HasPeer()) GTEST_SKIP() << "python3-pikepdf is not installed";
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kData)) {
        if (entry.path().extension() == ".pdf" && entry.file_size() < (4 << 20))
            compared += Compare(entry.path());
    }
    EXPECT_GT(compared, 1000);
}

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

TEST(ContentPeer, ManualReadsAsPikepdfReadsIt) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    const fs::path source = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";
    if (corpus == nullptr || !HasPeer() || !fs::exists(source)) GTEST_SKIP() << "CVRN_PDF_CORPUS is not set";
    EXPECT_GT(Compare(source), 1'000'000);
}

}  // namespace
}  // namespace PDF
