// Text output of the state-tracking generator: the positioning operator
// chosen against what the stream holds, Unicode text encoded into codes of
// simple and CID-keyed fonts with replacements, "TJ" adjustments that land
// where the caller asked, the tracked text matrix after each kind of show,
// and width queries that measure what is painted.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "content/pdfcontentreader.h"
#include "font/creatorfont_support.h"
#include "font/font_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"

namespace PDF {
namespace {

// Widths of the simple test font: 500 for every code but these.
constexpr double kSpace = 250, kA = 600, kV = 700, kBullet = 350;

std::string SimpleWidths() {
    std::string widths;
    for (int code = 32; code <= 255; ++code) {
        const double width = code == 32    ? kSpace
                             : code == 'A' ? kA
                             : code == 'V' ? kV
                             : code == 149 ? kBullet
                                           : 500;
        widths += std::to_string(static_cast<int>(width)) + " ";
    }
    return widths;
}

std::string ToUnicode(const std::string& pairs, int count) {
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 "
        "begincodespacerange <0000> <FFFF> endcodespacerange " +
        std::to_string(count) + " beginbfchar " + pairs +
        " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    return "stream:" + cmap;
}

// 3: a simple WinAnsi font; 4: an Identity-H font whose CIDs 1, 2, 3 show
// A, V and the space, 9 the same in Identity-V; 7: one whose CID 0 has the
// B and that lacks every replacement character.
const std::map<int, std::string> kFonts = {
    {3,
     "<</Type/Font/Subtype/Type1/BaseFont/Plain/Encoding/WinAnsiEncoding/FirstChar 32/LastChar 255"
     "/Widths[" +
         SimpleWidths() + "]>>"},
    {4,
     "<</Type/Font/Subtype/Type0/BaseFont/Wide/Encoding/Identity-H/DescendantFonts[5 0 R]/ToUnicode 6 0 R>>"},
    {5,
     "<</Type/Font/Subtype/CIDFontType2/BaseFont/Wide/CIDSystemInfo<</Registry(Test)/Ordering(Plain)"
     "/Supplement 0>>/DW 1000/W[1[600 700 250]]>>"},
    {6, ToUnicode("<0001> <0041> <0002> <0056> <0003> <0020>", 3)},
    {7,
     "<</Type/Font/Subtype/Type0/BaseFont/Bare/Encoding/Identity-H/DescendantFonts[5 0 R]/ToUnicode 8 0 R>>"},
    {8, ToUnicode("<0000> <0042> <0001> <0041>", 2)},
    {9,
     "<</Type/Font/Subtype/Type0/BaseFont/Wide/Encoding/Identity-V/DescendantFonts[5 0 R]/ToUnicode 6 0 R>>"},
};

// A generator over the fonts' document, in a conformance.
class CTextFixture {
public:
    explicit CTextFixture(TPDFCompliance compliance = ePDF17) : m_fonts(kFonts) {
        m_fonts.document.SetCompliance(compliance);
        m_generator = std::make_unique<CContentGeneratorEx>(&m_fonts.document, m_resources, m_output.Get());
    }

    CContentGeneratorEx& operator*() { return *m_generator; }
    CContentGeneratorEx* operator->() { return m_generator.get(); }
    CFont* Font(int number) { return m_fonts.Font(number); }

    // Font at size with the font's resource name written as /F.
    void Use(int number, double size) {
        m_generator->SetFont(Font(number));
        m_generator->SetFontSize(size);
    }

    std::string Text() {
        m_generator->EndStream();
        m_output->Reset();
        return std::regex_replace(Testing::ReadAll(m_output.Get()), std::regex("/[A-Za-z0-9]+ (\\S+) Tf"),
                                  "/F $1 Tf");
    }

    // The position the generator tracks for the next text: a CTM change
    // inside the text object makes it write the text matrix.
    std::pair<double, double> TrackedPosition() {
        m_generator->CTM(CTransformMatrix(1, 0, 0, 1, 0, 1));
        m_generator->ShowText(u16(u""), nullptr, 0, true);
        const std::string text = Text();
        std::smatch match;
        EXPECT_TRUE(std::regex_search(text, match, std::regex("1 0 0 1 (\\S+) (\\S+) Tm\n")));
        if (match.empty()) return {NAN, NAN};
        return {std::stod(match[1]), std::stod(match[2])};
    }
    double TrackedX() { return TrackedPosition().first; }

    static const unsigned short* u16(const char16_t* text) {
        return reinterpret_cast<const unsigned short*>(text);
    }

private:
    Testing::CFontDocument m_fonts;
    CResources m_resources{Testing::Dict({})};
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_output{new ZAZ::CMemoryStream()};
    std::unique_ptr<CContentGeneratorEx> m_generator;
};

const unsigned short* u16(const char16_t* text) {
    return CTextFixture::u16(text);
}

bool Show(CContentGeneratorEx& g, const char16_t* text, const double* widths = nullptr) {
    return g.ShowText(u16(text), widths, -1, true);
}

using TScript = std::function<void(CTextFixture&)>;

struct Case {
    const char* what;
    TScript script;
    std::string written;
};

void Check(const std::vector<Case>& cases, TPDFCompliance compliance = ePDF17) {
    for (const Case& c : cases) {
        CTextFixture fixture(compliance);
        fixture.Use(3, 10);
        c.script(fixture);
        EXPECT_EQ(fixture.Text(), c.written + "ET\n") << c.what;
    }
}

TEST(ContentGeneratorText, PositionsWithTheShortestOperator) {
    Check({
        {"first line",
         [](CTextFixture& f) {
             f->SetTextPosition(72, 700);
             Show(*f, u"A");
         },
         "/F 10 Tf\nBT\n72 700 Td\n(A) Tj\n"},
        {"next line at the written leading",
         [](CTextFixture& f) {
             f->TextLeading(14);
             f->UpdateGS(false, true);
             f->SetTextPosition(72, 700);
             Show(*f, u"A");
             f->SetTextPosition(72, 686);
             Show(*f, u"V");
         },
         "/F 10 Tf\n14 TL\nBT\n72 700 Td\n(A) Tj\nT*\n(V) Tj\n"},
        {"another leading, then the one TD set",
         [](CTextFixture& f) {
             f->SetTextPosition(72, 700);
             Show(*f, u"A");
             f->MoveToNextLine(0, -14);
             Show(*f, u"A");
             f->MoveToNextLine(0, -14);
             Show(*f, u"A");
         },
         "/F 10 Tf\nBT\n72 700 Td\n(A) Tj\n0 -14 TD\n(A) Tj\nT*\n(A) Tj\n"},
        {"same line again after text",
         [](CTextFixture& f) {
             f->SetTextPosition(72, 700);
             Show(*f, u"A");
             f->SetTextPosition(72, 700);
             Show(*f, u"V");
         },
         "/F 10 Tf\nBT\n72 700 Td\n(A) Tj\n0 0 Td\n(V) Tj\n"},
        {"nothing for the position the text reached",
         [](CTextFixture& f) {
             Show(*f, u"A");
             Show(*f, u"V");
         },
         "/F 10 Tf\nBT\n(A) Tj\n(V) Tj\n"},
        {"a rotated line moves in its own space",
         [](CTextFixture& f) {
             const double r = std::sqrt(0.5);
             f->TextMatrix(CTransformMatrix(r, r, -r, r, 100, 100));
             Show(*f, u"A");
             f->AdvanceTextPosition(10, 10);
             Show(*f, u"A");
         },
         "/F 10 Tf\nBT\n0.707106781187 0.707106781187 -0.707106781187 0.707106781187 100 100 Tm\n(A) "
         "Tj\n14.1421 0 Td\n(A) Tj\n"},
        {"a skewed line",
         [](CTextFixture& f) {
             f->TextMatrix(CTransformMatrix(1, 0, 0.5, 1, 0, 0));
             Show(*f, u"A");
             f->SetTextPosition(15, 10);
             Show(*f, u"A");
         },
         "/F 10 Tf\nBT\n1 0 0.5 1 0 0 Tm\n(A) Tj\n10 10 Td\n(A) Tj\n"},
        {"six digits",
         [](CTextFixture& f) {
             f->MoveToNextLine(123.456789, 0.0000004);
             Show(*f, u"A");
         },
         "/F 10 Tf\nBT\n123.457 0 Td\n(A) Tj\n"},
        {"a singular line matrix",
         [](CTextFixture& f) {
             f->TextMatrix(CTransformMatrix(0, 0, 0, 1, 10, 10));
             Show(*f, u"A");
             f->SetTextPosition(20, 30);
             Show(*f, u"A");
         },
         "/F 10 Tf\nBT\n0 0 0 1 10 10 Tm\n(A) Tj\n0 0 0 1 20 30 Tm\n(A) Tj\n"},
        {"a CTM change inside the text object",
         [](CTextFixture& f) {
             f->SetTextPosition(72, 700);
             Show(*f, u"A");
             f->CTM(CTransformMatrix(2, 0, 0, 2, 0, 0));
             Show(*f, u"V");
         },
         "/F 10 Tf\nBT\n72 700 Td\n(A) Tj\nET\n2 0 0 2 0 0 cm\nBT\n1 0 0 1 78 700 Tm\n(V) Tj\n"},
    });
}

TEST(ContentGeneratorText, MovesBeyondTheNumberLimits) {
    for (const TPDFCompliance compliance : {ePDFA1b, ePDF17}) {
        CTextFixture f(compliance);
        f.Use(3, 10);
        f->SetTextPosition(72, 700);
        Show(*f, u"A");
        f->SetTextPosition(40072, 700);
        Show(*f, u"A");
        EXPECT_EQ(f.Text(), compliance == ePDFA1b
                                ? "/F 10 Tf\nBT\n72 700 Td\n(A) Tj\n1 0 0 1 32767 700 Tm\n(A) Tj\nET\n"
                                : "/F 10 Tf\nBT\n72 700 Td\n(A) Tj\n40000 0 Td\n(A) Tj\nET\n");
    }
}

TEST(ContentGeneratorText, EncodesWhatTheFontShows) {
    struct EncodeCase {
        int font;
        TPDFCompliance compliance;
        const char16_t* text;
        bool complete;
        std::string written;
    };
    const EncodeCase cases[] = {
        {3, ePDF17, u"AV", true, "(AV) Tj\n"},
        // A character the font lacks becomes the bullet.
        {3, ePDF17, u"A\u4E2D", false, "<4195> Tj\n"},
        {4, ePDF17, u"A V", true, "<000100030002> Tj\n"},
        {4, ePDF17, u"A\u4E2D", false, "<00010003> Tj\n"},
        // CID 0 is written as it is, in a TJ array; PDF/A-2 drops it into an
        // adjustment of its advance, or shows a replacement.
        {7, ePDF17, u"ABA", true, "[<000100000001>] TJ\n"},
        {7, ePDFA2b, u"ABA", true, "[<0001>-1000<0001>] TJ\n"},
        {4, ePDFA2b, u"B", false, "<0003> Tj\n"},
        {7, ePDFA2b, u"BA", true, "[ -1000<0001>] TJ\n"},
    };
    for (const EncodeCase& c : cases) {
        CTextFixture f(c.compliance);
        f.Use(c.font, 10);
        EXPECT_EQ(Show(*f, c.text), c.complete) << c.font << " " << c.compliance;
        EXPECT_EQ(f.Text(), "/F 10 Tf\nBT\n" + c.written + "ET\n") << c.font << " " << c.compliance;
    }
}

TEST(ContentGeneratorText, CodesAndCountsAsGiven) {
    CTextFixture f;
    f.Use(3, 10);
    const unsigned short codes[] = {'A', 149, 0};
    EXPECT_TRUE(f->ShowText(codes, nullptr, -1, false));
    EXPECT_FALSE(f->ShowText(nullptr, nullptr, 3, true));
    EXPECT_TRUE(f->ShowTextEx(u16(u""), nullptr, -1, true));
    EXPECT_EQ(f.Text(), "/F 10 Tf\nBT\n<4195> Tj\nET\n");

    CTextFixture empty;
    empty.Use(3, 10);
    EXPECT_TRUE(empty->ShowTextEx(u16(u"A"), nullptr, 0, true));
    EXPECT_EQ(empty.Text(), "");
    CTextFixture opened;
    opened.Use(3, 10);
    EXPECT_TRUE(opened->ShowText(u16(u"A"), nullptr, 0, true));
    EXPECT_EQ(opened.Text(), "/F 10 Tf\nBT\nET\n");
}

TEST(ContentGeneratorText, AdjustmentsReachTheTargets) {
    struct AdjustCase {
        std::vector<double> widths;
        std::string written;
    };
    const AdjustCase cases[] = {
        {{6, 7}, "[(AV)] TJ\n"},
        {{7, 7}, "[(A)-100(V)] TJ\n"},
        // Rounded to the nearest thousandth of the size: -1.6 is -2.
        {{6.016, 7}, "[(A)-2(V)] TJ\n"},
        {{5.984, 7}, "[(A)2(V)] TJ\n"},
    };
    for (const AdjustCase& c : cases) {
        CTextFixture f;
        f.Use(3, 10);
        Show(*f, u"AV", c.widths.data());
        EXPECT_EQ(f.Text(), "/F 10 Tf\nBT\n" + c.written + "ET\n");
    }
}

// A long justified line whose every advance is 0.4 thousandths of the size
// wider than the glyph: the numbers written keep the text within half a
// thousandth of each target, and the tracked matrix ends where the array
// really puts the text.
// Moves are written with six significant digits, and a move across less
// than 1e-4 is written as none: each next move starts from where the
// written ones reached, so that the lines keep to the asked positions.
TEST(ContentGeneratorText, LineMovesDoNotDrift) {
    CTextFixture f;
    f.Use(3, 10);
    f->SetTextPosition(0, 700);
    Show(*f, u"A");
    const int lines = 100;
    for (int line = 0; line < lines; ++line) {
        f->AdvanceTextPosition(0.00009, -12.3456789);
        Show(*f, u"A");
    }
    const std::string written = f.Text();
    double x = 0, y = 0, leading = 0;
    const std::regex move(R"((-?[0-9.]+) (-?[0-9.]+) (Td|TD)\n|T\*\n)");
    for (std::sregex_iterator it(written.begin(), written.end(), move), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (m[3].matched) {
            x += std::stod(m[1]);
            y += std::stod(m[2]);
            if (m[3] == "TD") leading = -std::stod(m[2]);
        } else {
            y -= leading;
        }
    }
    EXPECT_NEAR(x, lines * 0.00009, 1e-4) << written;
    EXPECT_NEAR(y, 700 - lines * 12.3456789, 1e-4) << written;
}

TEST(ContentGeneratorText, LongAdjustedLinesDoNotDrift) {
    for (const double scaling : {1.0, 0.5, 1.5}) {
        CTextFixture f;
        f.Use(3, 10);
        f->HorizontalScaling(scaling);
        const int count = 200;
        std::u16string text(count, u'A');
        const double natural = kA / 100 * scaling;
        const double unit = 0.01 * scaling;
        std::vector<double> widths(count, natural + 0.4 * unit);
        f->SetTextPosition(0, 0);
        f->ShowText(u16(text.c_str()), widths.data(), count, true);
        const double tracked = f.TrackedX();
        const std::string written = f.Text();
        double numbers = 0;
        const std::regex number("\\)(-?\\d+)");
        for (std::sregex_iterator it(written.begin(), written.end(), number), end; it != end; ++it)
            numbers += std::stod((*it)[1]);
        const double painted = count * natural - numbers * unit;
        EXPECT_NEAR(tracked, painted, 1e-6) << scaling;
        EXPECT_LE(std::fabs(painted - count * widths[0]), 0.5 * unit + 1e-9) << scaling;
    }
}

// The text matrix follows each kind of show, as a reader would place the
// next glyph.
TEST(ContentGeneratorText, TrackedMatrixFollowsTheShows) {
    struct TrackCase {
        const char* what;
        int font;
        std::function<void(CContentGeneratorEx&)> show;
        double x, y;
    };
    const TrackCase cases[] = {
        {"codes", 3, [](CContentGeneratorEx& g) { g.ShowText(CString("AV")); }, 72 + 13, 700},
        // Two-byte codes: the space's code is not the byte 32, so no word
        // spacing.
        {"CID codes", 4,
         [](CContentGeneratorEx& g) {
             g.WordSpacing(2);
             CString codes;
             const unsigned char bytes[] = {0, 1, 0, 3, 0, 2};
             codes.Copy(bytes, sizeof bytes);
             g.ShowText(codes);
         },
         72 + 6 + 2.5 + 7, 700},
        // Vertical text moves down by the default vertical advance.
        {"vertical text", 9, [](CContentGeneratorEx& g) { Show(g, u"AV"); }, 72, 700 - 20},
        {"codes with numbers", 3,
         [](CContentGeneratorEx& g) {
             CContentOperand elements[3];
             elements[0].m_kind = elements[2].m_kind = CScanner::eTokenString;
             elements[0].m_string = "A";
             elements[2].m_string = "V";
             elements[1] = CContentOperand(-1000.0);
             g.ShowTextWithAdjustment(elements, 3);
         },
         72 + 23, 700},
        {"text with word spacing", 3,
         [](CContentGeneratorEx& g) {
             g.WordSpacing(2);
             Show(g, u"A V");
         },
         72 + 6 + 2.5 + 2 + 7, 700},
    };
    for (const TrackCase& c : cases) {
        CTextFixture f;
        f.Use(c.font, 10);
        f->SetTextPosition(72, 700);
        c.show(*f);
        const auto [x, y] = f.TrackedPosition();
        EXPECT_NEAR(x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(y, c.y, 1e-9) << c.what;
    }
}

// Widths measure what painting gives: word spacing only for the one-byte
// code 32, so not for the two-byte space of Identity-H.
TEST(ContentGeneratorText, WidthsMeasureThePaintedAdvance) {
    struct WidthCase {
        int font;
        double charSpacing, wordSpacing, scaling;
        double width;
    };
    const WidthCase cases[] = {
        {3, 0, 0, 1, 6 + 7},
        {3, 1, 2, 1.5, (6 + 1 + 2.5 + 1 + 2 + 7 + 1) * 1.5},
        {4, 1, 2, 1.5, (6 + 1 + 2.5 + 1 + 7 + 1) * 1.5},
        {4, 0, 0, 0.5, (6 + 2.5 + 7) * 0.5},
    };
    for (const WidthCase& c : cases) {
        CTextFixture f;
        f.Use(c.font, 10);
        f->CharacterSpacing(c.charSpacing);
        f->WordSpacing(c.wordSpacing);
        f->HorizontalScaling(c.scaling);
        const char16_t* text = c.charSpacing == 0 && c.wordSpacing == 0 && c.scaling == 1 ? u"AV" : u"A V";
        EXPECT_NEAR(f->GetWidthEx(u16(text), -1, true), c.width, 1e-9) << c.font;
        f->SetTextPosition(0, 0);
        Show(*f, text);
        EXPECT_NEAR(f.TrackedX(), c.width, 1e-9) << c.font;
    }
    CTextFixture f;
    f.Use(3, 10);
    const CContentGeneratorEx::TTextWidths missing = f->GetWidthsEx(u16(u"A\u4E2D"), -1, true);
    EXPECT_FALSE(missing.complete);
    ASSERT_EQ(missing.advances.size(), 2u);
    EXPECT_NEAR(missing.advances[0], 6, 1e-9);
    EXPECT_NEAR(missing.advances[1], kBullet / 100, 1e-9);
    EXPECT_FALSE(f->GetWidthsEx(nullptr, 1, true).complete);
    EXPECT_TRUE(f->GetWidthsEx(u16(u"A"), 0, true).complete);
    EXPECT_EQ(f->GetWidthEx(u16(u""), -1, true), 0);
}

// A font the document is still building learns the codes and glyphs shown.
TEST(ContentGeneratorText, MarksUsedCodesOfFontsBeingBuilt) {
    CTextFixture f;
    f.Use(3, 10);
    CFont* font = f.Font(3);
    ASSERT_TRUE(static_cast<const CObjectPtr&>(*font)->Lock());
    Show(*f, u"A\u4E2D");
    f->ShowText(CString("V"));
    const unsigned char* used = font->GetCIDSet();
    for (int code = 0; code < font->GetCIDCount(); ++code)
        EXPECT_EQ(used[code] != 0, code == 'A' || code == 'V' || code == 149) << code;
}

// The fonts of a compound font take the runs of text their code pages hold;
// spaces and ASCII characters stay in the run they follow, and the font of
// the last run stays current.
TEST(ContentGeneratorText, CompoundFontsShowRunsOfCodePages) {
    CCreator creator(nullptr);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(new ZAZ::CMemoryStream());
    ASSERT_TRUE(creator.Create(file.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CFont* font = creator.CreateEmbeddedFont(
        Testing::Memory(Testing::FileBytes(CVRN_TEST_DATA_DIR + "/creatorfonts/codepages.ttf")).Get(),
        nullptr, "WinAnsiEncoding", false, false);
    ASSERT_NE(font, nullptr);
    const CObjectPtr resources = Testing::Dict({});
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CContentGeneratorEx generator(&creator, resources, output.Get());
    const char16_t* text = u"A \u03B1\u03B2 \u0430 A";
    generator.SetFontSize(10);
    generator.SetFont(font);
    const CContentGeneratorEx::TTextWidths widths = generator.GetWidthsEx(u16(text), -1, true);
    EXPECT_TRUE(widths.complete);
    const std::vector<double> advances = {6, 2.5, 6.1, 6.3, 2.5, 6.2, 2.5, 6};
    ASSERT_EQ(widths.advances.size(), advances.size());
    for (std::size_t i = 0; i < advances.size(); ++i) EXPECT_NEAR(widths.advances[i], advances[i], 1e-9) << i;
    // The Cyrillic font stays current: it has a code for a Cyrillic b.
    EXPECT_TRUE(generator.ShowText(u16(u"\u0431"), nullptr, -1, true));
    generator.SetFont(font);
    // A Tibetan character goes to the Identity-H font, which lacks it.
    EXPECT_FALSE(generator.ShowTextEx(u16(u"A \u03B1\u03B2 \u0430 A\u0F00"), nullptr, -1, true));
    generator.EndStream();
    output->Reset();
    const std::string written = Testing::ReadAll(output.Get());
    EXPECT_EQ(std::regex_replace(written, std::regex("/[A-Za-z0-9]+ 10 Tf"), "Tf"),
              "Tf\nBT\n<E1> Tj\nTf\n(A ) Tj\nTf\n<E1E220> Tj\nTf\n<E02041> Tj\nTf\n<0001> Tj\nET\n");
    // Cyrillic, Latin, Greek, Cyrillic again and Identity-H.
    std::vector<std::string> names;
    const std::regex selection("/([A-Za-z0-9]+) 10 Tf");
    for (auto match = std::sregex_iterator(written.begin(), written.end(), selection);
         match != std::sregex_iterator(); ++match)
        names.push_back((*match)[1]);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[3], names[0]);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u);
    const CObjectPtr fonts = resources->GetEntry("Font");
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->GetSize(), 4);
}

}  // namespace
}  // namespace PDF
