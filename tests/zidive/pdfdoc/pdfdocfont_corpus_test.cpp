// Every font that the pages of the test data name, and those of
// tests/data/pdfdoc/fonts.pdf (made by make_fonts.py with pikepdf and
// fontTools), reads through its adapter as pdffonts (poppler-utils) lists it
// and as pikepdf and fontTools read it (tests/data/pdfdoc/font_readings.py),
// with the widths and vertical metrics the font layer gives each code; the
// test is skipped without the tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/font_support.h"
#include "pdfdocadapters_fuzz.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdocfont.h"

namespace PDFDOC {
namespace {

ZAZ::CObjectPtr<DOC::IFont> Adapt(PDF::CFont* font) {
    // One resources object serves every call and lasts until the program ends, so an adapter can
    // be used after the call that made it.
    static CResources resources;
    EXPECT_NE(font, nullptr);
    return Fuzzing::AdaptFont(font, resources);
}

namespace fs = std::filesystem;

// The encrypted files of the test data open with the user password "user",
// but for rc4-40.pdf, which has none.
std::string PasswordOf(const fs::path& file) {
    // The same password goes to the document, to the reading script and to pdffonts, so all three
    // open a file alike.
    return file.parent_path().filename() == "encrypted" && file.stem() != "rc4-40" ? "user" : "";
}

std::string Escaped(const ZAZ::CBasicString<unsigned short>& text) {
    std::string escaped;
    for (unsigned long i = 0; i < text.size(); ++i) {
        char unit[8];
        if (text[i] < 128) {
            escaped += static_cast<char>(text[i]);
        } else {
            std::snprintf(unit, sizeof unit, "\\u%04x", text[i]);
            escaped += unit;
        }
    }
    return escaped;
}

std::string Number(double value) {
    char text[32];
    // Six significant digits without trailing zeros: 750.0 gives 750 and 0.1234567 gives 0.123457.
    // Both sides of the comparison must round this way, or equal metrics would differ as text.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Fnv(const std::string& bytes) {
    std::uint64_t value = 0xCBF29CE484222325ULL;
    // The xor comes before the multiplication, as in 64-bit FNV-1a. The cast matters where char is
    // signed: a byte of 0x80 or more would otherwise be sign-extended and flip the upper bits too.
    for (const char byte : bytes) value = (value ^ static_cast<unsigned char>(byte)) * 0x100000001B3ULL;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string MetricsLine(const DOC::CFontMetrics& m) {
    const ZAZ::CRect& box = m.m_boundingBox;
    // The flag bit of value 4 is left out of the comparison, so flags of 36 are printed as 32. The
    // order of the fields is part of the format, because the line is compared as text with the
    // script's.
    std::string line = Escaped(m.m_family) + "|" + Escaped(m.m_stretch) + "|" + std::to_string(m.m_nWeight) +
                       "|" + std::to_string(m.m_eFlags & ~4) + "|" + Number(box.left) + " " +
                       Number(box.bottom) + " " + Number(box.right) + " " + Number(box.top);
    for (const double value : {m.m_dItalicAngle, m.m_dAscent, m.m_dDescent, m.m_dLeading, m.m_dCapHeight,
                               m.m_dXHeight, m.m_dStemV, m.m_dStemH, m.m_dAverageWidth, m.m_dMaximumWidth})
        line += "|" + Number(value);
    return line;
}

// The lines font_readings.py prints for one font, as the adapter reads it.
std::string Readings(int number, DOC::IFont& font) {
    // Every line starts with the object number, and the lines come in a fixed order: name,
    // metrics, system, file, map. A part the font lacks leaves its line out instead of printing an
    // empty one.
    const std::string n = std::to_string(number) + " ";
    ZAZ::CBasicString<unsigned short> name;
    font.GetName(name);
    std::string lines = n + "name " + Escaped(name) + "\n";
    DOC::CFontMetrics metrics;
    if (dynamic_cast<CFont&>(font).GetMetricsFromFontDescriptor(metrics))
        lines += n + "metrics " + MetricsLine(metrics) + "\n";
    // Null for a simple font, which then gets neither a system line nor a map line.
    auto* cid = dynamic_cast<DOC::ICidKeyedFont*>(&font);
    if (cid != nullptr) {
        DOC::CCidSystemInfo info;
        cid->GetCidSystemInfo(info);
        lines += n + "system " + info.m_registry + "|" + info.m_ordering + "|" +
                 std::to_string(info.m_nSupplement) + "\n";
    }
    if (const auto file = dynamic_cast<DOC::IStreamFont&>(font).GetFontFile()) {
        const std::string bytes = PDF::Testing::ReadAll(file.Get());
        // The closing 1 is a constant here. The script prints 1 for a program that fontTools can
        // open, so the comparison also demands that it opened this one.
        lines += n + "file " + std::to_string(bytes.size()) + " " + Fnv(bytes) + " 1\n";
    }
    if (cid != nullptr) {
        // An empty slice only asks for the number of entries; the second call fills a vector of
        // that size. A negative count means there is no map and no line, while a count of 0 still
        // gives a line for an empty map.
        const int count = cid->GetCidToGidMap(ZAZ::CSlice<unsigned short>());
        if (count >= 0) {
            std::vector<unsigned short> glyphs(static_cast<std::size_t>(count));
            cid->GetCidToGidMap(ZAZ::CSlice<unsigned short>(glyphs.data(), glyphs.size()));
            std::string bytes;
            // Each glyph index is written high byte first, so 0x0123 becomes 01 23 and the printed
            // size is twice the count. The hash depends on this byte order.
            for (const unsigned short glyph : glyphs)
                bytes += {static_cast<char>(glyph >> 8), static_cast<char>(glyph)};
            lines += n + "map " + std::to_string(bytes.size()) + " " + Fnv(bytes) + "\n";
        }
    }
    return lines;
}

// Every width and vertical metric against the font layer's answer.
void ExpectFontLayerMetrics(DOC::IFont& adapter, PDF::CFont& font, const std::string& where) {
    DOC::CGlyphMetrics<double> widths;
    adapter.GetGlyphWidths(widths);
    // A simple font is checked over its 256 codes. For a CID font the ranges set the limit, one
    // code beyond the last range, so that the default width is compared as well: a range of one
    // code at 72 gives 74, and the loop ends with 73.
    int codes = font.IsCID() ? 0 : 256;
    for (const auto& range : widths.GetRanges())
        codes = std::max(codes, static_cast<int>(range.m_nFirst + range.m_nCount) + 1);
    for (int code = 0; code < codes; ++code)
        ASSERT_EQ(widths[static_cast<unsigned>(code)], font.GetW0(code)) << where << " code " << code;
    auto* cid = dynamic_cast<DOC::ICidKeyedFont*>(&adapter);
    // The null test has to come first: the reference cast throws for a font that is not composite.
    if (cid == nullptr || dynamic_cast<PDF::CType0Font&>(font).GetDescendant() == nullptr) return;
    DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric> vertical;
    cid->GetVerticalGlyphMetrics(vertical);
    // At least 256 CIDs are compared, even when the widths have few ranges or none.
    for (int code = 0; code < std::max(codes, 256); ++code) {
        const PDF::TVerticalMetrics* expected = font.GetW2(code);
        // Kept as a reference because the address is used below: a CID without an entry of its own
        // yields the default object itself, and a copy would never compare equal to it.
        const DOC::CVerticalGlyphMetric& metric = vertical[static_cast<unsigned>(code)];
        ASSERT_EQ(metric.m_dDisplacement, expected->w1y) << where << " CID " << code;
        ASSERT_EQ(metric.m_dY, expected->vy) << where << " CID " << code;
        // A CID without metrics of its own stands at half its width.
        if (&metric != &vertical.GetDefault()) {
            ASSERT_EQ(metric.m_dX, expected->vx) << where << " CID " << code;
        }
    }
}

// pdffonts's type column as a program format.
int FormatOfType(const std::string& type) {
    // Simple and CID fonts share the numbers, so Type 1C and CID Type 0C are both 3. A type that
    // is not in the table gives -1, and the message of the failing comparison then shows its name.
    static const std::map<std::string, int> kFormats = {
        {"Type 1", 1},        {"Type 1C", 3},          {"Type 1C (OT)", 5}, {"TrueType", 2},
        {"TrueType (OT)", 4}, {"CID Type 0", 0},       {"CID Type 0C", 3},  {"CID Type 0C (OT)", 5},
        {"CID TrueType", 2},  {"CID TrueType (OT)", 4}};
    const auto found = kFormats.find(type);
    return found != kFormats.end() ? found->second : -1;
}

struct CListed {
    std::string name;
    std::string type;
    bool embedded;
    bool unicode;
};

// pdffonts's rows by object number.
std::map<int, CListed> PdffontsRows(const fs::path& file, const std::string& password) {
    std::map<int, CListed> rows;
    std::istringstream lines(
        PDF::Testing::Output("pdffonts -upw '" + password + "' '" + file.string() + "' 2>/dev/null"));
    std::string line;
    // Drops the two heading lines, the column names and the rule under them.
    for (int skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
    }
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        // A full row has at least eight words: name, type, encoding, three yes or no columns,
        // object number and generation.
        if (words.size() < 8) continue;
        const std::size_t n = words.size();
        CListed row{words[0], "", words[n - 5] == "yes", words[n - 3] == "yes"};
        // The type may be several words, so the columns after it are counted from the end and it
        // takes what lies between the name and the encoding. In a row of nine words the type is
        // words 1 and 2, such as "Type 1C".
        for (std::size_t i = 1; i + 6 < n; ++i) row.type += (i > 1 ? " " : "") + words[i];
        rows[std::stoi(words[n - 2])] = row;
    }
    return rows;
}

// The numbered fonts other than Type 3 that the pages' resources name.
std::map<int, PDF::CObjectPtr> PageFonts(PDF::CDocument& document) {
    // Ordered by object number, which is also the order in which the test joins the readings it
    // compares with the script's output.
    std::map<int, PDF::CObjectPtr> fonts;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        const PDF::CObjectPtr resources = PDF::CPage::GetAttribute(document.GetPage(position), "Resources");
        const PDF::CObjectPtr dictionary =
            resources != nullptr ? resources->GetEntry("Font") : PDF::CObjectPtr();
        if (dictionary == nullptr || !dictionary->IsDictionary()) continue;
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p)) {
            const PDF::CObjectPtr font = dictionary->GetValue(p);
            const PDF::CObjectPtr subtype = font != nullptr ? font->GetEntry("Subtype") : PDF::CObjectPtr();
            // Fonts written directly in the resources have no number to look up in pdffonts's
            // rows, so they are left out. As emplace keeps the first entry, a font used by several
            // pages is read once.
            if (font->GetObjNumber() > 0 && !(subtype != nullptr && subtype->NameIs("Type3")))
                fonts.emplace(font->GetObjNumber(), font);
        }
    }
    return fonts;
}

std::vector<fs::path> TestDataFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(CVRN_TEST_DATA_DIR))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes failures appear in the same order
    // on each run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(AdapterFont, FontsOfTheTestDataReadAsPdffontsPikepdfAndFontToolsReadThem) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::HasPython("fontTools") ||
        !PDF::Testing::Succeeds("pdffonts -v"))
        GTEST_SKIP() << "python3-pikepdf, python3-fonttools or poppler-utils is missing";
    const fs::path script = fs::path(CVRN_TEST_DATA_DIR) / "pdfdoc" / "font_readings.py";
    int fonts = 0;
    for (const fs::path& file : TestDataFiles()) {
        const std::string password = PasswordOf(file);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        // Files that do not open are passed over silently, as are those without fonts further
        // down; the count at the end of the test keeps such skipping from hiding everything.
        if (!document.Open(PDF::Testing::Memory(bytes), PDF::CTextString(password.c_str()), false)) continue;
        const std::map<int, PDF::CObjectPtr> dictionaries = PageFonts(document);
        if (dictionaries.empty()) continue;
        // Error output is discarded, so a script that fails gives an empty or short text. That
        // still fails the comparison, because every font contributes at least its name line.
        const std::string expected =
            PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + script.string() + "' '" +
                                 file.string() + "' '" + password + "' 2>/dev/null");
        const std::map<int, CListed> listed = PdffontsRows(file, password);
        std::string readings;
        for (const auto& [number, dictionary] : dictionaries) {
            const std::string where = file.filename().string() + " font " + std::to_string(number);
            PDF::CFont* font = PDF::CFont::Create(&document, dictionary);
            const auto adapter = Adapt(font);
            ASSERT_NE(adapter, nullptr) << where;
            readings += Readings(number, *adapter);
            ExpectFontLayerMetrics(*adapter, *font, where);
            const auto row = listed.find(number);
            // Fatal, because the row is dereferenced below; it ends the whole test, not just this
            // file.
            ASSERT_NE(row, listed.end()) << where;
            ZAZ::CBasicString<unsigned short> name;
            adapter->GetName(name);
            EXPECT_EQ(Escaped(name), row->second.name) << where;
            EXPECT_EQ(dynamic_cast<DOC::IStreamFont&>(*adapter).GetFontFileFormat(),
                      FormatOfType(row->second.type))
                << where << " " << row->second.type;
            EXPECT_EQ(adapter->IsEmbedded(), row->second.embedded) << where;
            EXPECT_EQ(adapter->GetToUnicode() != nullptr, row->second.unicode) << where;
            ++fonts;
        }
        // Compared as one text per file, so a missing line, an extra font or another order fails
        // as well as a wrong value.
        EXPECT_EQ(readings, expected) << file;
    }
    // A floor rather than an exact count: new test files may add fonts, but a run that read hardly
    // any must not pass.
    EXPECT_GT(fonts, 100);
}

}  // namespace
}  // namespace PDFDOC
