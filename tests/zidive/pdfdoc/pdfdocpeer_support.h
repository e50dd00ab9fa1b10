// What the peer tests of the adapter's content generator share: a new page
// of a new document, pikepdf's reading of a page's operators (python3-pikepdf)
// compared with expected ones, and the page drawn by pdftoppm and mutool
// beside the page that pikepdf rewrote from those.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "stream_support.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {

// A paint of components in space.
inline DOC::CPaint Paint(DOC::IColorSpace* space, std::vector<double> components) {
    DOC::CPaint paint;
    paint.m_pColorSpace = space;
    paint.m_color.m_count = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) paint.m_color.m_components[i] = components[i];
    return paint;
}

// Whether pikepdf, qpdf, mutool and pdftoppm are there.
inline bool HasPeers() {
    return PDF::Testing::HasPython("pikepdf") && PDF::Testing::Succeeds("qpdf --version") &&
           PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eMutool) &&
           PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler);
}

// A new document with one page of box, written when it closes, and the
// page's content generator, which stores the content when the page closes.
struct CNewPage {
    explicit CNewPage(const ZAZ::CRect& box) {
        document = CDocument::Create(output, nullptr);
        page = document->AppendNewPage(box);
        sink = page->GetContentGenerator(nullptr);
    }
    CContentGenerator& Generator() { return dynamic_cast<CContentGenerator&>(*sink); }
    std::string Close() {
        sink = nullptr;
        page->Finalize();
        page = nullptr;
        EXPECT_TRUE(document->Close());
        output->Reset();
        return PDF::Testing::ReadAll(output.Get());
    }

    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    ZAZ::CObjectPtr<CDocument> document;
    ZAZ::CObjectPtr<DOC::IPage> page;
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > sink;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The line with the brackets of arrays as tokens of their own.
inline std::vector<std::string> Tokens(std::string line) {
    for (std::size_t at = line.find_first_of("[]"); at != std::string::npos;
         at = line.find_first_of("[]", at + 2))
        line.replace(at, 1, std::string(" ") + line[at] + " ");
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), {}};
}

// Every token of each line; numbers within 1e-5 count as equal.
inline bool SameOperators(const std::string& read, const std::string& expected, std::string& difference) {
    std::istringstream a(read), b(expected);
    std::string x, y;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, x)),
                   moreB = static_cast<bool>(std::getline(b, y));
        if (!moreA && !moreB) return true;
        const std::vector<std::string> wa = Tokens(x), wb = Tokens(y);
        bool same = moreA == moreB && wa.size() == wb.size();
        for (std::size_t i = 0; same && i < wa.size(); ++i) {
            char *endA = nullptr, *endB = nullptr;
            const double va = std::strtod(wa[i].c_str(), &endA), vb = std::strtod(wb[i].c_str(), &endB);
            same = wa[i] == wb[i] || (*endA == 0 && *endB == 0 && std::fabs(va - vb) <= 1e-5);
        }
        if (!same) {
            difference = "line " + std::to_string(line) + ": read '" + x + "', expected '" + y + "'";
            return false;
        }
    }
}

// pikepdf's reading of page 1: one operator per line, its operands first,
// strings in hexadecimal.
inline constexpr const char* kParse = R"(
import sys, pikepdf
def text(o):
    if isinstance(o, pikepdf.Array):
        return '[' + ' '.join(text(e) for e in o) + ']'
    if isinstance(o, pikepdf.String):
        return '<' + bytes(o).hex() + '>'
    if isinstance(o, (int, float)) or type(o).__name__ == 'Decimal':
        return repr(float(o))
    return str(o)
pdf = pikepdf.open(sys.argv[1])
for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
    print(' '.join([text(o) for o in operands] + [str(op)]))
)";

// The file again, its page content written by pikepdf from the operators
// of a text file.
inline constexpr const char* kRewrite = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
ops = pikepdf.parse_content_stream(pdf.make_stream(open(sys.argv[2], 'rb').read()))
pdf.pages[0].Contents = pdf.make_stream(pikepdf.unparse_content_stream(ops))
pdf.save(sys.argv[3])
)";

// A page written by the generator in a scratch folder of the test process,
// read by pikepdf and drawn beside pikepdf's rewriting of it.
class CPeerCheck {
public:
    CPeerCheck(const std::string& name, const std::string& file)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("cvrn-" + name + "-" + std::to_string(getpid()))),
          m_file(file) {
        std::filesystem::create_directories(m_folder);
        std::ofstream(Path("written.pdf"), std::ios::binary) << file;
    }
    ~CPeerCheck() { std::filesystem::remove_all(m_folder); }
    CPeerCheck(const CPeerCheck&) = delete;
    CPeerCheck& operator=(const CPeerCheck&) = delete;

    std::string Path(const char* name) const { return (m_folder / name).string(); }
    // pikepdf's operators of page 1, one a line.
    std::string Read() const { return PDF::Testing::RunPython(kParse, "'" + Path("written.pdf") + "'"); }

    // The operators read are expected, and pdftoppm and mutool draw the page
    // as they draw it with its content rewritten by pikepdf from expected.
    void Compare(const std::string& read, const std::string& expected) const {
        std::string difference;
        EXPECT_TRUE(SameOperators(read, expected, difference)) << difference << "\n" << read;
        std::ofstream(Path("golden.txt"), std::ios::binary) << expected;
        PDF::Testing::RunPython(kRewrite, "'" + Path("written.pdf") + "' '" + Path("golden.txt") + "' '" +
                                              Path("rewritten.pdf") + "'");
        const std::string peer = ReadFile(Path("rewritten.pdf"));
        ASSERT_FALSE(peer.empty());
        for (const auto renderer : {PDF::Testing::TRenderer::ePoppler, PDF::Testing::TRenderer::eMutool}) {
            const auto ours = PDF::Testing::Render(renderer, m_file),
                       theirs = PDF::Testing::Render(renderer, peer);
            ASSERT_TRUE(ours && theirs) << PDF::Testing::RendererName(renderer);
            EXPECT_LE(DifferingShare(*ours, *theirs), 0.005) << PDF::Testing::RendererName(renderer);
        }
    }

private:
    std::filesystem::path m_folder;
    std::string m_file;
};

}  // namespace PDFDOC
