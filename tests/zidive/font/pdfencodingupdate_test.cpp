/*
 * Feeds INI text to a document's UpdateEncodings and reads the fonts' ToUnicode maps back to see
 * what changed. COpenedFonts opens a small PDF built in memory and keeps its fonts, so most tests
 * open, call Update and compare through TextOf. The last test works on producer PDFs instead: a
 * Python script strips their maps and writes them out as INI text, and the update has to bring
 * every mapping back. It is skipped when the Python modules are absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {
namespace {

using Testing::CLogCapture;

// Binary mode matters because the cross-reference offsets of a PDF count bytes. A path that cannot
// be opened gives an empty string, so the failure shows up only in the caller.
std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A file of three fonts: Helvetica (simple), a Type 0 font "Comp" over the
// descendant "Desc" (Identity-H, 65,536 codes) and a Type 3 font "Glyphs".
std::string ThreeFonts() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    // An empty page tree is enough, since the tests fetch the fonts by object number and not
    // through a page.
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.Object(3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    // Identity-H reads two-byte codes, so codes such as 300 and 1000 exist in this font, while the
    // simple Helvetica above stops at 255.
    builder.Object(
        4, "<</Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [5 0 R]>>");
    builder.Object(5,
                   "<</Type /Font /Subtype /CIDFontType2 /BaseFont /Desc /CIDSystemInfo "
                   "<</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor 6 0 R>>");
    builder.Object(
        6,
        "<</Type /FontDescriptor /FontName /Desc /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80>>");
    builder.Object(
        7,
        "<</Type /Font /Subtype /Type3 /BaseFont /Glyphs /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
        "/CharProcs <<>> /Encoding <</Differences [65 /A]>> /FirstChar 65 /LastChar 65 /Widths [1]>>");
    // Size is one more than the highest object number, 7.
    builder.XRefTable("/Size 8 /Root 1 0 R");
    return builder.Text();
}

// Owns the document and keeps plain pointers to fonts made for it; nothing here deletes them.
struct COpenedFonts {
    COpenedFonts() {
        // The result is stored because gtest's ASSERT macros cannot be used in a constructor; a
        // test that depends on it asserts it itself.
        opened = document.Open(Testing::Memory(ThreeFonts()), CTextString(), false);
        for (int object : {3, 4, 7})
            fonts[object] = CFont::Create(&document, document.GetFile()->GetObject(object, 0));
    }
    bool Update(const std::string& ini) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(ini.data(), ini.size()));
        return document.UpdateEncodings(stream.Get());
    }
    // The text the font's map gives a code.
    std::u16string TextOf(int object, int code) {
        // Holds UTF-16 units, so a character above U+FFFF fills two of them. A font without a map,
        // or a code without a value, gives an empty string.
        unsigned short units[64] = {};
        // The object must be 3, 4 or 7: for another number operator[] would insert a null pointer,
        // and this line would call through it.
        IToUnicode* map = fonts[object]->GetToUnicode();
        const unsigned long count = map != nullptr ? map->GetUnicodes(code, units, 64) : 0;
        return std::u16string(reinterpret_cast<const char16_t*>(units), count);
    }

    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
    std::map<int, CFont*> fonts;
};

TEST(EncodingUpdateTest, EntriesExtendTheFontsMaps) {
    COpenedFonts opened;
    ASSERT_TRUE(opened.opened);
    for (const auto& [object, font] : opened.fonts) ASSERT_NE(font, nullptr) << object;
    // The section [helvetica] reaches the font Helvetica, so letter case does not count in names.
    // A value may be one number, several numbers separated by spaces, or a quoted character.
    // Sections that match no font, here [Desc] and [Unknown], do not turn the result to false.
    EXPECT_TRUE(
        opened.Update("[helvetica]\n200=0x41\n7=0x66 0x69\n\n[Comp]\n300=0x1F600\n1000='x'\n"
                      "[Glyphs]\n65=0x263A\n[Desc]\n5=0x42\n[Unknown]\n1=0x43\n"));
    EXPECT_EQ(opened.TextOf(3, 200), u"A");
    EXPECT_EQ(opened.TextOf(3, 7), u"fi");
    // This character comes back as the two units 0xD83D 0xDE00, which also form the expected
    // literal.
    EXPECT_EQ(opened.TextOf(4, 300), u"\U0001F600");
    EXPECT_EQ(opened.TextOf(4, 1000), u"x");
    EXPECT_EQ(opened.TextOf(7, 65), u"\u263A");
    // The descendant's own name is no section of the Type 0 font.
    EXPECT_NE(opened.TextOf(4, 5), u"B");
    // The update leaves this flag bit set on a font it changed; UnreadableTextChangesNothing
    // checks that it stays clear after a failed call.
    EXPECT_EQ(opened.fonts[3]->GetFlags() & 0x400, 0x400u);
}

TEST(EncodingUpdateTest, BadEntriesAreLoggedAndTheRestApplied) {
    // A comma or a zero ends the value early without an error, so only the f before it remains.
    // 0xFEFF, a number above 0x10FFFF and a code above 255 in a simple font are refused, logged,
    // and make the whole call return false.
    const struct {
        const char* entry;
        bool result;
        // Empty means that the text of code 7 is not compared, not that it is expected to be
        // empty.
        std::u16string text;  // of code 7 afterwards
        const char* logged;
    } cases[] = {
        {"7=0x66,0x69", true, u"f", nullptr},
        {"7=0x66 0 0x69", true, u"f", nullptr},
        {"7=0xFEFF", false, u"", "Invalid cid 7 or unicode 0xfeff for font Helvetica."},
        {"7=0x110000", false, u"", "Invalid cid 7 or unicode 0x110000 for font Helvetica."},
        {"300=0x41", false, u"", "Invalid cid 300 or unicode 0x41 for font Helvetica."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // A new capture and a new document for each case keep the count at exactly one and stop
        // entries of an earlier case from showing.
        CLogCapture log;
        COpenedFonts opened;
        EXPECT_EQ(opened.Update(std::string("[Helvetica]\n") + c.entry + "\n65=0x263A\n"), c.result);
        if (!c.text.empty()) EXPECT_EQ(opened.TextOf(3, 7), c.text);
        if (c.logged != nullptr) EXPECT_EQ(log.Count(c.logged), 1);
        // The good entry follows the bad one in the text, so this fails if the update stops at the
        // first error.
        EXPECT_EQ(opened.TextOf(3, 65), u"\u263A");
    }
}

TEST(EncodingUpdateTest, UnreadableTextChangesNothing) {
    COpenedFonts opened;
    EXPECT_FALSE(opened.document.UpdateEncodings(nullptr));
    EXPECT_EQ(opened.fonts[3]->GetFlags() & 0x400, 0u);
    // This document was never opened, so it has no font for the section; readable text still
    // counts as success.
    CDocument empty(static_cast<ZAZ::IErrorContext*>(nullptr));
    // The length 8 is the text without its terminating zero.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream("[A]\n1=2\n", 8));
    EXPECT_TRUE(empty.UpdateEncodings(stream.Get()));
}

// Files of pdflatex and LibreOffice whose ToUnicode maps pikepdf removes,
// with an INI text made from the removed maps (ligatures included): after
// the update each code gives the text the original map gave, as pdfminer
// reads it.
const char* kStripMaps = R"(
import sys, pikepdf
from pdfminer.cmapdb import CMapParser, FileUnicodeMap
source, stripped, ini = sys.argv[1:4]
sections = {}
with pikepdf.open(source) as pdf:
    for page in pdf.pages:
        fonts = page.Resources.get('/Font', {})
        for key in fonts.keys():
            font = fonts[key]
            if '/ToUnicode' not in font:
                continue
            cmap = FileUnicodeMap()
            CMapParser(cmap, __import__('io').BytesIO(font.ToUnicode.read_bytes())).run()
            entries = sections.setdefault(str(font.BaseFont)[1:], {})
            for code, text in cmap.cid2unichr.items():
                entries[code] = ' '.join('0x%X' % ord(c) for c in text)
            del font['/ToUnicode']
    pdf.save(stripped)
with open(ini, 'w') as out:
    for name, entries in sections.items():
        out.write('[%s]\n' % name)
        for code, text in sorted(entries.items()):
            out.write('%d=%s\n' % (code, text))
)";

TEST(EncodingUpdateTest, RemovedMapsComeBackFromTheirText) {
    if (!Testing::HasPython("pikepdf") || !Testing::HasPython("pdfminer"))
        GTEST_SKIP() << "needs pikepdf, pdfminer";
    namespace fs = std::filesystem;
    for (const char* name : {"latex.pdf", "writer.pdf"}) {
        SCOPED_TRACE(name);
        // The process id keeps test programs that run at the same time out of each other's folder.
        const fs::path folder = fs::temp_directory_path() / ("cvrn-encupd-" + std::to_string(getpid()));
        fs::create_directories(folder);
        const fs::path stripped = folder / "stripped.pdf", ini = folder / "maps.ini";
        // The three quoted arguments stand in the order in which the script unpacks them: source,
        // stripped, ini.
        Testing::RunPython(kStripMaps, std::string("'") + CVRN_TEST_DATA_DIR + "/producers/" + name + "' '" +
                                           stripped.string() + "' '" + ini.string() + "'");
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(Slurp(stripped.string())), CTextString(), false));
        const CObjectPtr fonts = document.GetPage(1).GetResources().GetProxy()["Font"];
        std::map<std::string, CFont*> byName;
        for (int p = fonts->GetBegin(); p != fonts->GetEnd(); p = fonts->GetNext(p)) {
            const CObjectPtr dictionary = fonts->GetValue(p);
            // The key has to equal the section name, which the script writes as BaseFont without
            // its slash. Two fonts of one name would leave only the later one here.
            byName[NameOf(Entry(dictionary, "BaseFont"))] = CFont::Create(&document, dictionary);
        }
        const std::string maps = Slurp(ini.string());
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(maps.data(), maps.size()));
        EXPECT_TRUE(document.UpdateEncodings(stream.Get()));
        // Every entry of the text, as the font's map now gives it.
        std::istringstream lines(maps);
        CFont* font = nullptr;
        int checked = 0;
        for (std::string line; std::getline(lines, line);) {
            // front() needs a non-empty line; the script writes no blank ones.
            if (line.front() == '[') {
                // Cuts off both brackets. An unknown name makes operator[] insert null, which the
                // assertion below reports at the first entry of that section.
                font = byName[line.substr(1, line.size() - 2)];
                continue;
            }
            ASSERT_NE(font, nullptr) << line;
            // stoi stops at the equals sign, so a line such as 27=0x66 0x69 gives 27.
            const int code = std::stoi(line);
            std::u16string expected;
            std::istringstream values(line.substr(line.find('=') + 1));
            for (std::string value; values >> value;) {
                const unsigned long unit = std::stoul(value, nullptr, 16);
                if (unit < 0x10000) {
                    expected += static_cast<char16_t>(unit);
                } else {
                    // Splits a value above 0xFFFF into a surrogate pair: 0x1D400 less 0x10000 is
                    // 0xD400, whose upper bits give 0xD835 and whose low ten bits give 0xDC00.
                    expected += static_cast<char16_t>(0xD800 + ((unit - 0x10000) >> 10));
                    expected += static_cast<char16_t>(0xDC00 + ((unit - 0x10000) & 0x3FF));
                }
            }
            unsigned short units[64] = {};
            const unsigned long count = font->GetToUnicode()->GetUnicodes(code, units, 64);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units), count), expected) << line;
            ++checked;
        }
        // Without this the test would pass on an empty INI file, having compared nothing.
        EXPECT_GT(checked, 20);
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace PDF
