// zidive_textout LINES FONT OUT: shows the UTF-8 lines of the file LINES,
// 60 to a page at 12 points, in the font file FONT embedded as Identity-H,
// through the state-tracking generator's ShowText, and writes the document
// to OUT. cairo_textout does the same with cairo's PDF surface.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "document/pdfbtree.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace {

// Both the loop in main and AddPage step by this count. The last line of a full page lies at 760 -
// 59 * 12 = 52, still above the lower edge.
constexpr int kLinesPerPage = 60;
constexpr double kTop = 760;
constexpr double kLineStep = 12;

// UTF-16 of UTF-8 text of the Basic Multilingual Plane.
std::u16string Utf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = text[i];
        // The lead byte gives the length and its low bits start the unit. For C3 A9 the length is
        // 2, C3 leaves 3, and 3 << 6 | 0x29 gives 0xE9.
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
        char16_t unit = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
        // The second condition stops at the end of a text cut off inside a character; i then
        // passes the end and the outer loop finishes.
        for (int k = 1; k < length && i + k < text.size(); ++k)
            unit = static_cast<char16_t>(unit << 6 | (text[i + k] & 0x3F));
        out.push_back(unit);
        i += length;
    }
    return out;
}

bool AddPage(PDF::CCreator& creator, PDF::CFont* font, const std::vector<std::u16string>& lines,
             std::size_t first) {
    // The generator and the page share this dictionary, so resources the generator enters here are
    // there for the page's content.
    const PDF::CObjectPtr resources(new PDF::CDictionaryObject());
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    {
        PDF::CContentGeneratorEx g(&creator, resources, content.Get());
        g.SetFont(font);
        g.SetFontSize(12);
        for (std::size_t i = first; i < lines.size() && i < first + kLinesPerPage; ++i) {
            // Each position is counted from the top of the page, not from the line before: the
            // third line is at 760 - 2 * 12 = 736.
            g.SetTextPosition(40, kTop - kLineStep * static_cast<double>(i - first));
            g.ShowText(reinterpret_cast<const unsigned short*>(lines[i].c_str()), nullptr,
                       static_cast<int>(lines[i].size()), true);
        }
        // The stream has to be ended before the content is encoded below; a failure here drops the
        // page.
        if (!g.EndStream()) return false;
    }
    content->Reset();
    // A PDF stream object may not itself lie in an object stream.
    const PDF::CObjectPtr contents = creator.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
    contents->Encode(content.Get(), "FlateDecode", PDF::CObjectPtr());
    contents->Store(true);
    PDF::CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("Resources", resources);
    page->AddEntry("MediaBox", static_cast<PDF::CObjectPtr>(PDF::CRect(0, 0, 612, 792)));
    page->AddEntry("Contents", contents);
    return creator.GetPageTree()->AddPage(page, -1) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LINES FONT OUT\n", argv[0]);
        return 2;
    }
    std::vector<std::u16string> lines;
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) lines.push_back(Utf16(line));
    PDF::CCreator creator(nullptr);
    const PDF::CByteStreamPtr output = new ZAZ::CFileStream(argv[3], ZAZ::CFileStream::eWrite, nullptr);
    if (!creator.Create(output, PDF::CTextString(), PDF::CTextString(), -1, 128, "", "", PDF::CString(),
                        false))
        return 1;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> fontFile =
        new ZAZ::CFileStream(argv[2], ZAZ::CFileStream::eRead, nullptr);
    // Created once, after the document, and shared by all pages.
    PDF::CFont* font = creator.CreateEmbeddedFont(fontFile.Get(), nullptr, "Identity-H", false, true);
    if (font == nullptr) return 1;
    // With 150 lines first is 0, 60 and 120, and the last page shows 30; an empty file adds no
    // page.
    for (std::size_t first = 0; first < lines.size(); first += kLinesPerPage)
        if (!AddPage(creator, font, lines, first)) return 1;
    // Finishing the document can fail too, so its result decides the exit code.
    return creator.Close() ? 0 : 1;
}
