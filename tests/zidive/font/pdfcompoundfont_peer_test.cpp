// A page of Latin, Central European, Greek, Cyrillic, Turkish, Hebrew, Baltic
// and symbol text in DejaVu Sans (fonts-dejavu-core) and of Chinese in
// WenQuanYi Zen Hei (fonts-wqy-zenhei), both asked for without embedding,
// each line shown in one call that switches between the fonts of the code
// pages; checked by tests/data/creatorfonts/check_compound.py with qpdf,
// pdffonts, pdftotext, pdftoppm (against the same page in the fonts
// embedded through Identity-H), pikepdf and fontTools, in a plain, a
// PDF/A-1b and a PDF/A-2b document, with whole fonts and fonts completed at
// the end of the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "creatorfont_peer_support.h"
#include "document/pdfbtree.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Both paths serve as the skip condition of the test and as the source of the fonts; this one also
// goes into each font line of the manifest, so the checker is told which file a code-page font
// stands for.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// One line of the page. The flag picks between the two fonts made by WritePage, and the text is
// kept in UTF-16 because ShowTextEx and GetWidthEx take 16-bit units.
struct TLine {
    bool cjk;
    std::u16string text;
};

// The order here is the order on the page and in the manifest. A Latin-font line that needs a
// further code page also needs that page in the list WritePage walks at its end, or the manifest
// will not mention its font.
const TLine kLines[] = {
    {false, u"Quick brown fox: \u00E0\u00E9\u00EE\u00F5\u00FC \u00DF \u20AC"},
    {false,
     u"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144, P\u0159\u00EDli\u0161 "
     u"\u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
    {false,
     u"\u039E\u03B5\u03C3\u03BA\u03B5\u03C0\u03AC\u03B6\u03C9 \u03C4\u03B7\u03BD "
     u"\u03C8\u03C5\u03C7\u03BF\u03C6\u03B8\u03CC\u03C1\u03B1"},
    {false,
     u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
     u"\u043C\u044F\u0433\u043A\u0438\u0445 \u0431\u0443\u043B\u043E\u043A"},
    {false, u"Pijamal\u0131 hasta ya\u011F\u0131z \u015Fof\u00F6re \u00E7abucak g\u00FCvendi"},
    {false, u"\u05D3\u05D2 \u05E1\u05E7\u05E8\u05DF"},
    {false, u"Gl\u0101\u017E\u0161\u0137\u016B\u0146a r\u016B\u0137\u012B\u0161i \u012Elinkdama"},
    {false, u"\u25A0\u25B2\u25CF \u2663\u2666\u2665\u2660 \u2192\u2194"},
    // Japanese, then Chinese: the character collection of the former
    // gives U+0020 no CID.
    {true, u"\u4E2D\u6587\u5B57\u4F53\u6D4B\u8BD5"},
};

std::string UTF8(const std::u16string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+20AC, the euro sign of the first line, gives E2
            // 82 AC.
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// What distinguishes one written document from another. With embed set, the same lines go through
// embedded Identity-H fonts, which gives the page the others are compared with.
struct TDocument {
    TPDFCompliance compliance;
    bool subset;
    bool embed;  // the reference
};

// The page of the lines in the fonts of the two files; the manifest lines
// of the code-page fonts the page came to use.
std::string WritePage(const TDocument& document, std::string& written) {
    CCreator creator(nullptr);
    // Set before the document and its fonts are created, because the conformance level decides
    // their form: PDF/A-1b turns the code-page fonts into Type 1 fonts.
    if (document.compliance != ePDFUnknown) creator.SetCompliance(document.compliance);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    EXPECT_TRUE(
        creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    const char* encoding = document.embed ? "Identity-H" : "WinAnsiEncoding";
    CFont* latin = creator.CreateEmbeddedFont(Testing::Memory(Testing::FileBytes(kDejaVu)).Get(), nullptr,
                                              encoding, document.subset, document.embed);
    CFont* cjk = creator.CreateEmbeddedFont(Testing::Memory(Testing::FileBytes(kZenHei)).Get(), nullptr,
                                            encoding, document.subset, document.embed);
    // These are EXPECT checks with a return after them, since the fatal ASSERT macros cannot be
    // used in a function that returns a value. On failure the manifest is empty and the output
    // string stays as it was.
    EXPECT_NE(latin, nullptr);
    EXPECT_NE(cjk, nullptr);
    if (latin == nullptr || cjk == nullptr) return {};
    // A compound font belongs only to the variant that is not embedded; the reference has to show
    // every script through the one Identity-H font.
    EXPECT_EQ(latin->GetCompoundFont() != nullptr, !document.embed);
    const CObjectPtr resources(new CDictionaryObject());
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    std::string manifest;
    {
        // The inner scope destroys the generator before the content stream is read back below.
        CContentGeneratorEx g(&creator, resources, content.Get());
        g.SetFontSize(16);
        // Nine lines at steps of 30 run from 740 down to 500, well inside the page height of 792.
        double y = 740;
        for (const TLine& line : kLines) {
            g.SetFont(line.cjk ? cjk : latin);
            g.SetTextPosition(40, y);
            y -= 30;
            const auto* text = reinterpret_cast<const unsigned short*>(line.text.c_str());
            const int count = static_cast<int>(line.text.size());
            // A width query first: it switches fonts as showing does.
            EXPECT_GT(g.GetWidthEx(text, count, true), 0);
            // The width query may have left the font of another code page selected, so the
            // starting font is put back and showing begins from the same state as the query did.
            g.SetFont(line.cjk ? cjk : latin);
            EXPECT_TRUE(g.ShowTextEx(text, nullptr, count, true)) << UTF8(line.text);
            manifest += "text " + UTF8(line.text) + "\n";
        }
        EXPECT_TRUE(g.EndStream());
    }
    // Null for the reference, whose manifest therefore has text lines only.
    if (CCompoundFont* compound = latin->GetCompoundFont()) {
        // 1252 is missing because its font is the first font itself. GetFont answers a repeated
        // key with the same font, so asking after the text was shown yields the fonts the page
        // refers to.
        for (const int page : {1250, 1251, 1253, 1254, 1255, 1257, CCompoundFont::kSymbols}) {
            CFont* font = compound->GetFont(page);
            EXPECT_NE(font, nullptr) << page;
            if (font != nullptr)
                manifest += "font " + std::to_string(Testing::CreatorFonts::Number(font)) + " " +
                            std::to_string(page) + " " + kDejaVu + "\n";
        }
    }
    // Back to the start, so that Encode reads the whole content the generator wrote.
    content->Reset();
    const CObjectPtr contents = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    contents->Encode(content.Get(), "FlateDecode", CObjectPtr());
    contents->Store(true);
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("Resources", resources);
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 612, 792)));
    page->AddEntry("Contents", contents);
    EXPECT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    // Fonts made with subset set are completed here, so the output can be read only afterwards.
    EXPECT_TRUE(creator.Close());
    output->Reset();
    written = Testing::ReadAll(output.Get());
    return manifest;
}

// Each variant is written twice, once with code-page fonts and once as the embedded reference, and
// both files go to the checker together with a manifest of the expected texts and fonts.
TEST(CompoundFontPeer, ScriptsOfOnePage) {
    if (!fs::exists(kDejaVu) || !fs::exists(kZenHei) || !Testing::HasPython("pikepdf") ||
        !Testing::HasPython("fontTools.ttLib") || !Testing::HasPython("PIL") ||
        !Testing::Succeeds("{ command -v pdffonts && command -v pdftotext && command -v pdftoppm && "
                           "command -v qpdf; } >/dev/null"))
        GTEST_SKIP() << "needs fonts-dejavu-core, fonts-wqy-zenhei, python3-pikepdf, python3-fonttools, "
                        "python3-pil, poppler-utils and qpdf";
    // Shared by all variants: each pass overwrites the same three files.
    const Testing::CreatorFonts::CScratchFolder scratch;
    const TDocument documents[] = {
        {ePDFUnknown, false, false},
        {ePDFUnknown, true, false},
        {ePDFA1b, true, false},
        {ePDFA2b, true, false},
    };
    for (const TDocument& document : documents) {
        SCOPED_TRACE(std::to_string(document.compliance) + (document.subset ? " subset" : " whole"));
        std::string shown, reference;
        std::string manifest = WritePage(document, shown);
        // The reference keeps the conformance level but is always subset and embedded. Its
        // manifest is dropped, as the one of the shown document already lists the same texts.
        WritePage({document.compliance, true, true}, reference);
        // Only PDF/A-1b expects Type 1 for the code-page fonts; the plain and PDF/A-2b documents
        // expect TrueType.
        manifest += std::string("type ") + (document.compliance == ePDFA1b ? "Type 1" : "TrueType") + "\n";
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the checker opens it.
        std::ofstream(scratch.path / "shown.pdf", std::ios::binary) << shown;
        std::ofstream(scratch.path / "reference.pdf", std::ios::binary) << reference;
        std::ofstream(scratch.path / "manifest.txt") << manifest;
        // Standard error is merged in, so that a Python traceback ends up in the failure message.
        const std::string report = Testing::Output(
            std::string(Testing::kPython) + " '" + CVRN_TEST_DATA_DIR + "/creatorfonts/check_compound.py' '" +
            (scratch.path / "shown.pdf").string() + "' '" + (scratch.path / "reference.pdf").string() +
            "' '" + (scratch.path / "manifest.txt").string() + "' 2>&1");
        // The verdict has to stand on a line of its own with other report lines before it, so an
        // "ok" inside a longer line does not count.
        EXPECT_NE(report.find("\nok\n"), std::string::npos) << report;
        std::cout << report;
    }
}

}  // namespace
}  // namespace PDF
