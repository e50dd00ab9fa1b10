#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cffprogram_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "subset_support.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace PDF {
namespace {

using Testing::CreateCFFProgram;
using Testing::MakeCFF;
using Testing::TCFFGlyph;

// Keeps every byte fed, so that two fingerprints compare as their inputs.
class CRecordingHash : public ZAZ::CHashFunction {
public:
    std::size_t GetHashSize() const override { return 0; }
    bool BeginHash() override { return true; }
    bool ContinueHash(const void* data, std::size_t length) override {
        m_bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    bool EndHash(unsigned char*) override { return true; }

    std::string m_bytes;
};

const std::vector<TCFFGlyph> kNameKeyed = {
    {".notdef", "500 endchar"},
    {"A", "600 0 0 rmoveto 100 200 rlineto -100 0 rlineto endchar"},
    {"uni20AC", "0 0 rmoveto 10 0 rlineto endchar"},
    {"A", "0 0 rmoveto 1 1 rlineto endchar"},
    {"Custom", "endchar"},
};

std::unique_ptr<CFontProgramType1C> NameKeyed(
    const std::function<void(CFF::CCFF&, CFF::CDictionary&)>& adjust = {}) {
    return CreateCFFProgram(MakeCFF(kNameKeyed, false, 1, [&](CFF::CCFF& cff, CFF::CDictionary& top) {
        top.m_aEncoding[65] = static_cast<unsigned short>(cff.PutString("A"));
        top.m_aEncoding[128] = static_cast<unsigned short>(cff.PutString("uni20AC"));
        top.m_dNominalWidthX = 100;
        top.m_dDefaultWidthX = 250;
        if (adjust) adjust(cff, top);
    }));
}

// Glyphs of CIDs 0, 7 and 3 over two Font DICTs; the second scales by 0.002.
std::unique_ptr<CFontProgramType1C> CIDKeyed() {
    return CreateCFFProgram(
        MakeCFF({{"", "300 endchar", 0, 0}, {"", "400 endchar", 7, 1}, {"", "endchar", 3, 0}}, true, 2,
                [](CFF::CCFF&, CFF::CDictionary& top) {
                    CFF::CDictionary& second = *top.m_apFDArray[1];
                    second.m_bFontMatrix = true;
                    const double matrix[] = {0.002, 0, 0, 0.002, 0, 0};
                    std::copy_n(matrix, 6, second.m_aFontMatrix);
                    top.m_bIsFixedPitch = false;
                }));
}

TEST(CFFProgramTest, HeaderProbe) {
    const struct {
        std::vector<unsigned char> header;
        bool accepted;
    } cases[] = {
        {{1, 0, 4, 2}, true},  {{1, 0, 8, 4}, true},  {{1, 0, 12, 1}, true}, {{1, 0, 3, 2}, false},
        {{1, 0, 4, 5}, false}, {{1, 0, 4, 0}, false}, {{1, 0, 4}, false},
    };
    for (const auto& c : cases) {
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> stream(
            new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                              c.header.data(), static_cast<unsigned long>(c.header.size()))),
                                          true));
        EXPECT_EQ(CFontProgramType1C::CanRead(stream), c.accepted)
            << c.header.size() << " " << int(c.header[2]);
    }
}

TEST(CFFProgramTest, NameKeyedFontAnswersFromItsDicts) {
    const auto program = NameKeyed([](CFF::CCFF&, CFF::CDictionary& top) {
        top.m_bIsFixedPitch = true;
        const double box[] = {-50, -250, 900, 690};
        std::copy_n(box, 4, top.m_aFontBBox);
        const double blues[] = {-15, 0, 500, 510, 700, 710};
        std::copy_n(blues, 6, top.m_aBlueValues);
        top.m_nBlueValues = 6;
        const double others[] = {-300, -290};
        std::copy_n(others, 2, top.m_aOtherBlues);
        top.m_nOtherBlues = 2;
        top.m_dStdVW = 80;
        top.m_dStdHW = 30;
    });
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->OnGetType(), 3);
    EXPECT_EQ(program->OnGetFontFileType(), 3);
    EXPECT_FALSE(program->OnIsCID());
    EXPECT_EQ(program->OnGetCharOffset(), 0xF000);
    EXPECT_EQ(program->OnGetFlags(), 33U);
    EXPECT_EQ(program->OnGetGlyphCount(), 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(program->OnGetBaseFont())), u"Test");
    EXPECT_EQ(program->OnGetFirstChar(), 65);
    EXPECT_EQ(program->OnGetLastChar(), 128);
    EXPECT_EQ(program->OnGetAscent(), 700);
    EXPECT_EQ(program->OnGetDescent(), -300);
    EXPECT_EQ(program->OnGetStemV(), 80);
    EXPECT_EQ(program->OnGetStemH(), 30);
    EXPECT_EQ(program->OnGetCIDCount(nullptr), 5);

    const char* const* charset = program->OnGetCharset();
    ASSERT_NE(charset, nullptr);
    EXPECT_STREQ(charset[0], ".notdef");
    EXPECT_STREQ(charset[2], "uni20AC");
    const char* const* encoding = program->OnGetEncoding();
    ASSERT_NE(encoding, nullptr);
    EXPECT_STREQ(encoding[0], ".notdef");
    EXPECT_STREQ(encoding[1], "");
    EXPECT_STREQ(encoding[65], "A");
    const unsigned short* unicodes = program->OnGetGIDToUnicodeMap();
    ASSERT_NE(unicodes, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(unicodes, unicodes + 5),
              (std::vector<unsigned short>{0, 0x41, 0x20AC, 0x41, 0}));
    // A width operand adds to nominalWidthX; without one the glyph is
    // defaultWidthX wide.
    const double* widths = program->OnGetWidths();
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(std::vector<double>(widths, widths + 3), (std::vector<double>{600, 700, 250}));
    EXPECT_EQ(program->OnGetGIDToCIDMap(), nullptr);

    // Codes by name take the first glyph of the name; without names glyph
    // numbers are the keys.
    const char* names[] = {".notdef", "A", "Custom", "missing", nullptr};
    const auto byName = program->OnGetCIDToGIDMap(5, false, names);
    EXPECT_EQ(std::vector<unsigned short>(byName.get(), byName.get() + 5),
              (std::vector<unsigned short>{0, 1, 4, 0xFFFF, 0xFFFF}));
    const auto byNumber = program->OnGetCIDToGIDMap(7, L"");
    EXPECT_EQ(std::vector<unsigned short>(byNumber.get(), byNumber.get() + 7),
              (std::vector<unsigned short>{0, 1, 2, 3, 4, 0xFFFF, 0xFFFF}));
}

TEST(CFFProgramTest, CIDKeyedFontMapsCIDsAndScalesByItsFontDicts) {
    const auto program = CIDKeyed();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->OnIsCID());
    EXPECT_EQ(program->OnGetCharOffset(), 0x8000);
    EXPECT_EQ(program->OnGetFlags(), 4U);
    EXPECT_EQ(program->OnGetCharset(), nullptr);
    EXPECT_EQ(program->OnGetEncoding(), nullptr);
    EXPECT_EQ(program->OnGetCIDCount(nullptr), 8);
    const char* simpleCodes[256] = {};
    EXPECT_EQ(program->OnGetCIDCount(simpleCodes), 256);
    const unsigned short* cids = program->OnGetGIDToCIDMap();
    ASSERT_NE(cids, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(cids, cids + 3), (std::vector<unsigned short>{0, 7, 3}));
    const auto map = program->OnGetCIDToGIDMap(8, false, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(map.get(), map.get() + 8),
              (std::vector<unsigned short>{0, 0xFFFF, 0xFFFF, 2, 0xFFFF, 0xFFFF, 0xFFFF, 1}));
    const double* widths = program->OnGetWidths();
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(std::vector<double>(widths, widths + 3), (std::vector<double>{300, 800, 0}));
    CTransformMatrix matrix;
    ASSERT_TRUE(program->OnGetFontMatrix(matrix, 1));
    EXPECT_DOUBLE_EQ(matrix.a, 0.002);
    ASSERT_TRUE(program->OnGetFontMatrix(matrix));
    EXPECT_DOUBLE_EQ(matrix.a, 0.001);
}

TEST(CFFProgramTest, SettersChangeTheFont) {
    const auto program = NameKeyed();
    ASSERT_NE(program, nullptr);
    const unsigned short name[] = {'N', 0xE9, 0x4E00, 0};  // é has a PDFDocEncoding code, U+4E00 none
    ASSERT_TRUE(program->OnSetBaseFont(name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(program->m_cff.m_nameIndex.Entry(0).m_pData)), "N\xE9?");
    EXPECT_STREQ(program->m_cff.GetString(program->Dictionary()->m_nFullName), "N\xE9?");
    EXPECT_EQ(program->OnGetBaseFont()[1], 0xE9);
    EXPECT_FALSE(program->OnSetBaseFont(nullptr));
    EXPECT_EQ(program->m_cff.m_nameIndex.Entry(0).m_nLength, 0U);

    ASSERT_TRUE(program->OnSetFontBBox(CRect(-100, 0, 10, 950)));
    ASSERT_TRUE(program->OnSetAscent(900));
    ASSERT_TRUE(program->OnSetDescent(-20));
    ZAZ::CRect box;
    ASSERT_TRUE(program->OnGetFontBBox(box));
    EXPECT_EQ((std::vector<double>{box.left, box.bottom, box.right, box.top}),
              (std::vector<double>{-100, -20, 10, 950}));
    program->OnSetFlags(0x40001);
    program->OnSetItalicAngle(-12);
    EXPECT_EQ(program->OnGetFlags(), 1U + 32 + 64 + 0x40000);
    program->OnSetFontWeight(700);
    EXPECT_STREQ(program->m_cff.GetString(program->Dictionary()->m_nWeight), "Bold");

    std::vector<const char*> codes(256, nullptr);
    codes[66] = "B";
    ASSERT_TRUE(program->SetEncoding(codes.data()));
    EXPECT_STREQ(program->OnGetEncoding()[66], "B");
    EXPECT_STREQ(program->OnGetEncoding()[65], "");
    EXPECT_EQ(program->OnGetFirstChar(), 66);
    EXPECT_FALSE(program->SetEncoding(nullptr));
    EXPECT_STREQ(program->OnGetEncoding()[66], "B");
    const char* glyphs[] = {".notdef", "a", "b", "c", "d"};
    ASSERT_TRUE(program->OnSetCharset(glyphs));
    EXPECT_STREQ(program->OnGetCharset()[3], "c");

    const auto cid = CIDKeyed();
    ASSERT_TRUE(cid->OnSetBaseFont(name));
    for (int i = 0; i < 2; ++i)
        EXPECT_STREQ(cid->m_cff.GetString(cid->Dictionary()->m_apFDArray[i]->m_nFontName), "N\xE9?");
    EXPECT_FALSE(cid->OnSetCharset(glyphs));
    EXPECT_FALSE(cid->SetEncoding(codes.data()));
}

TEST(CFFProgramTest, OutlinesOnlyOfGlyphsThatDraw) {
    const struct {
        const char* charstring;
        bool drawn;
    } cases[] = {
        {"endchar", false},
        {"0 0 rmoveto 100 100 rmoveto endchar", false},
        {"0 0 rmoveto 0 0 rlineto endchar", false},
        {"0 0 rmoveto 0 0 0 0 0 0 rrcurveto endchar", false},
        {"0 0 rmoveto 10 0 rlineto endchar", true},
        {"0 0 rmoveto 0 0 5 0 -5 0 rrcurveto endchar", true},
        {"0 0 rmoveto -107 callsubr endchar", true},
        {"0 0 0 65 194 endchar", true},
    };
    std::vector<TCFFGlyph> glyphs;
    for (const auto& c : cases) glyphs.push_back({"g" + std::to_string(glyphs.size()), c.charstring});
    const auto program = CreateCFFProgram(MakeCFF(glyphs, false, 1, [](CFF::CCFF&, CFF::CDictionary& top) {
        CFF::Testing::SetCharstrings(top.m_subrs, {"0 20 rlineto return"});
    }));
    ASSERT_NE(program, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(program->OnHasGlyphOutline(static_cast<int>(i)), cases[i].drawn) << cases[i].charstring;
    EXPECT_FALSE(program->OnHasGlyphOutline(-1));
    EXPECT_FALSE(program->OnHasGlyphOutline(static_cast<int>(std::size(cases))));
    CFontProgram::COutline* outline = program->OnGetGlyphOutline(4, false);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(program->OnGetGlyphOutline(4, false), outline);
    EXPECT_EQ(program->OnGetGlyphOutline(99, false), nullptr);
}

// More glyphs than the program keeps outlines of, lines of lengths 1 to
// 300: one held stays valid while the kept others are drawn, and one let
// go is drawn again the same.
TEST(CFFProgramTest, KeepsTheOutlinesLastHandedOut) {
    constexpr int kLines = 300;
    std::vector<TCFFGlyph> glyphs;
    for (int gid = 0; gid < kLines; ++gid)
        glyphs.push_back(
            {"g" + std::to_string(gid), "0 0 rmoveto " + std::to_string(gid + 1) + " 0 rlineto endchar"});
    const auto program = CreateCFFProgram(MakeCFF(glyphs));
    ASSERT_NE(program, nullptr);
    const auto length = [&program](int gid) {
        const auto* path = dynamic_cast<const CFontProgram::CPath*>(program->OnGetGlyphOutline(gid, false));
        return path != nullptr && path->m_nPoints >= 2 ? path->m_aPoints[1].x : -1.0;
    };
    const auto* held = dynamic_cast<const CFontProgram::CPath*>(program->OnGetGlyphOutline(0, false));
    ASSERT_NE(held, nullptr);
    for (int gid = 1; gid < 256; ++gid) ASSERT_EQ(length(gid), gid + 1);
    EXPECT_EQ(held->m_aPoints[1].x, 1);
    for (int gid = 256; gid < kLines; ++gid) ASSERT_EQ(length(gid), gid + 1);
    EXPECT_EQ(length(0), 1);
}

// A CID-keyed glyph's outline is drawn by the one interpretation that also
// repairs it (div is logged each time a glyph is interpreted); a glyph that
// fails is emptied and draws nothing, also when asked again.
TEST(CFFProgramTest, CIDKeyedOutlinesInterpretEachGlyphOnce) {
    const std::vector<TCFFGlyph> glyphs = {
        {"", "endchar", 0},
        {"", "0 0 rmoveto 100 0 rlineto 1 2 div 0 100 rlineto endchar", 1},
        {"", "0 0 rmoveto 100 0 rlineto callsubr endchar", 2},
    };
    const TTF::Testing::CLogCapture log;
    const auto program = CreateCFFProgram(MakeCFF(glyphs, true));
    ASSERT_NE(program, nullptr);
    const auto* path = dynamic_cast<const CFontProgram::CPath*>(program->OnGetGlyphOutline(1, false));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->m_nPoints, 3);
    EXPECT_EQ(path->m_aPoints[2].y, 100);
    EXPECT_EQ(log.Count("Operator not supported: 12"), 1);
    for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(program->OnGetGlyphOutline(2, false), nullptr);
    EXPECT_EQ(log.Count("Glyph 2 cannot be interpreted"), 1);
    EXPECT_EQ(log.Count("Operator not supported: 12"), 1);
}

// Near-identical DICTs: each change beyond the tolerances makes the DICTs
// and their fingerprints differ; changes within them do neither.
TEST(CFFProgramTest, FontDictComparisonAndFingerprint) {
    const struct {
        const char* change;
        std::function<void(CFF::CDictionary&)> apply;
        bool same;
    } cases[] = {
        {"nothing", [](CFF::CDictionary&) {}, true},
        {"matrix within 1e-5", [](CFF::CDictionary& d) { d.m_aFontMatrix[0] += 0.000001; }, true},
        {"matrix", [](CFF::CDictionary& d) { d.m_aFontMatrix[3] += 0.0001; }, false},
        {"matrix not given", [](CFF::CDictionary& d) { d.m_bFontMatrix = false; }, false},
        {"box", [](CFF::CDictionary& d) { d.m_aFontBBox[2] += 1; }, false},
        {"charstring type", [](CFF::CDictionary& d) { d.m_nCharstringType = 1; }, false},
        {"blue", [](CFF::CDictionary& d) { d.m_aBlueValues[1] += 0.5; }, false},
        {"blue count", [](CFF::CDictionary& d) { d.m_nBlueValues = 2; }, false},
        {"other blues", [](CFF::CDictionary& d) { d.m_nOtherBlues = 2; }, false},
        {"stem snap", [](CFF::CDictionary& d) { d.m_nStemSnapV = 1; }, false},
        {"StdVW", [](CFF::CDictionary& d) { d.m_dStdVW = 81; }, false},
        {"subrs",
         [](CFF::CDictionary& d) { CFF::Testing::SetCharstrings(d.m_subrs, {"1 2 rlineto return"}); }, false},
    };
    CFF::CCFF cff;
    const auto make = [&cff](const std::function<void(CFF::CDictionary&)>& change) {
        auto dict = std::make_unique<CFF::CDictionary>(&cff);
        const double blues[] = {-10, 0, 500, 510};
        std::copy_n(blues, 4, dict->m_aBlueValues);
        dict->m_nBlueValues = 4;
        dict->m_dStdVW = 80;
        dict->m_bFontMatrix = true;
        CFF::Testing::SetCharstrings(dict->m_subrs, {"0 10 rlineto return"});
        change(*dict);
        return dict;
    };
    const auto base = make([](CFF::CDictionary&) {});
    CRecordingHash baseHash;
    HashFontDICTdata(baseHash, cff, *base);
    for (const auto& c : cases) {
        const auto changed = make(c.apply);
        EXPECT_EQ(CompareFontDICTdata(*base, *changed), c.same) << c.change;
        CRecordingHash hash;
        HashFontDICTdata(hash, cff, *changed);
        EXPECT_EQ(hash.m_bytes == baseHash.m_bytes, c.same) << c.change;
    }
}

// A glyph's fingerprint is its charstring (and CID-keyed its Font DICT):
// the same glyph in two fonts agrees, a glyph differing in one byte or
// drawn through another Font DICT does not.
TEST(CFFProgramTest, GlyphFingerprints) {
    const auto fingerprint = [](CFontProgram& program, int gid) {
        CRecordingHash hash;
        EXPECT_TRUE(program.OnComputeGlyphFingerprint(hash, gid, false));
        return hash.m_bytes;
    };
    const auto one = NameKeyed();
    const auto two = CreateCFFProgram(MakeCFF({kNameKeyed[1], kNameKeyed[0], kNameKeyed[3]}));
    EXPECT_EQ(fingerprint(*one, 1), fingerprint(*two, 0));
    // Glyphs near the glyph "0 0 rmoveto 10 0 rlineto endchar".
    const std::vector<TCFFGlyph> near = {
        {"base", "0 0 rmoveto 10 0 rlineto endchar"},
        {"longer", "0 0 rmoveto 11 0 rlineto endchar"},
        {"width", "5 0 0 rmoveto 10 0 rlineto endchar"},
        {"start", "0 1 rmoveto 10 0 rlineto endchar"},
        {"hline", "0 0 rmoveto 10 hlineto endchar"},
        {"hinted", "0 5 hstem 0 0 rmoveto 10 0 rlineto endchar"},
    };
    const auto nearby = CreateCFFProgram(MakeCFF(near));
    ASSERT_NE(nearby, nullptr);
    for (int gid = 1; gid < static_cast<int>(near.size()); ++gid)
        EXPECT_NE(fingerprint(*nearby, 0), fingerprint(*nearby, gid))
            << near[static_cast<std::size_t>(gid)].name;
    CRecordingHash font;
    EXPECT_TRUE(one->OnComputeFingerprint(font));
    EXPECT_FALSE(one->OnComputeGlyphFingerprint(font, 5, false));

    const auto cid = CreateCFFProgram(
        MakeCFF({{"", "endchar", 0, 0},
                 {"", "0 0 rmoveto 5 5 rlineto endchar", 1, 0},
                 {"", "0 0 rmoveto 5 5 rlineto endchar", 2, 1}},
                true, 2, [](CFF::CCFF&, CFF::CDictionary& top) { top.m_apFDArray[1]->m_dStdVW = 90; }));
    ASSERT_NE(cid, nullptr);
    EXPECT_NE(fingerprint(*cid, 1), fingerprint(*cid, 2));
}

TEST(CFFProgramTest, UnreadableDataGiveNoProgram) {
    const Testing::TCFFBytes good = MakeCFF(kNameKeyed);
    for (const std::size_t length : {std::size_t{4}, std::size_t{20}, good.size() / 2}) {
        const Testing::TCFFBytes cut(good.begin(), good.begin() + static_cast<long>(length));
        EXPECT_EQ(Testing::CreateProgram(cut), nullptr) << length;
    }
}

// What fontTools and FreeType read of a written font file: the glyph count
// of each, as "<fontTools> <FreeType>", or "error" for a reader that refuses
// it. fontTools reads a ".cff" name as CFF data, a ".pfb" name as a Type 1
// font and any other as an sfnt.
std::string ReadByPeers(const std::filesystem::path& file) {
    return Testing::RunPython(
        "import io, sys, freetype\n"
        "from fontTools.cffLib import CFFFontSet\n"
        "from fontTools.t1Lib import T1Font\n"
        "from fontTools.ttLib import TTFont\n"
        "path = sys.argv[1]\n"
        "try:\n"
        "    if path.lower().endswith('.cff'):\n"
        "        cff = CFFFontSet()\n"
        "        cff.decompile(open(path, 'rb'), None)\n"
        "        counted = len(cff[cff.fontNames[0]].CharStrings)\n"
        "    elif path.endswith('.pfb'):\n"
        "        font = T1Font(path)\n"
        "        font.parse()\n"
        "        counted = len(font['CharStrings'])\n"
        "    else:\n"
        "        counted = len(TTFont(path).getGlyphOrder())\n"
        "except Exception:\n"
        "    counted = 'error'\n"
        "try:\n"
        "    faced = freetype.Face(path).num_glyphs\n"
        "except Exception:\n"
        "    faced = 'error'\n"
        "print(counted, faced)\n",
        "'" + file.string() + "'");
}

// Font files by name and form, of a name-keyed and a CID-keyed program: the
// bare CFF data for a ".cff" name (also stand-alone) and for another name
// outside the stand-alone form, a Type 1 font with its PFM file for ".pfb";
// OpenType and TrueType files, and the stand-alone form of other names (an
// OpenType file), are conversions that take their character map from the
// PDF font, so without one they are refused with their reason, and the file
// they leave empty is removed. Each file written is read by fontTools and
// FreeType with every glyph.
TEST(CFFProgramTest, FontFilesByNameAndForm) {
    namespace fs = std::filesystem;
    if (!Testing::HasPython("fontTools.t1Lib") || !Testing::HasPython("freetype"))
        GTEST_SKIP() << "needs python3-fonttools and python3-freetype";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffprogram-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Type 1 fonts name each glyph once.
    const std::unique_ptr<CFontProgramType1C> programs[] = {
        CreateCFFProgram(MakeCFF({kNameKeyed[0], kNameKeyed[1], kNameKeyed[2], kNameKeyed[4]})), CIDKeyed()};
    const struct {
        const char* file;
        bool fileForm;
        const char* failure;  // null when written
    } cases[] = {
        {"font.cff", false, nullptr},
        {"other.CFF", true, nullptr},
        {"font.pfb", true, nullptr},
        {"font.bin", false, nullptr},
        {"font.otf", false, "its OpenType form could not be made"},
        {"other.bin", true, "its OpenType form could not be made"},
        {"font.ttf", true, "its TrueType form could not be made"},
    };
    for (const auto& program : programs) {
        ASSERT_NE(program, nullptr);
        const Testing::TCFFBytes embedded = Testing::WriteProgram(*program);
        const std::string glyphs = std::to_string(program->OnGetGlyphCount());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (c.fileForm ? " stand-alone" : "") +
                         (program->OnIsCID() ? " CID-keyed" : " name-keyed"));
            const fs::path path = folder / c.file;
            TTF::Testing::CLogCapture log;
            {
                const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
                    new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
                EXPECT_EQ(program->Write(stream, nullptr, c.fileForm, false), c.failure == nullptr);
            }
            if (c.failure != nullptr) {
                EXPECT_FALSE(fs::exists(path));
                EXPECT_EQ(
                    log.Count("CFF font program not written to " + path.string() + ": " + c.failure + "."),
                    1);
                continue;
            }
            const bool bare = path.extension() != ".pfb";
            if (bare)
                EXPECT_EQ(Testing::ReadFileBytes(path.string()), embedded);
            else
                EXPECT_TRUE(fs::exists(folder / "font.pfm"));
            // fontTools reads the other name as an sfnt, which bare CFF is not;
            // FreeType numbers the glyphs of CID-keyed CFF data by CID, up to
            // the highest (7).
            const std::string faced = bare && program->OnIsCID() ? "8" : glyphs;
            EXPECT_EQ(ReadByPeers(path),
                      (std::string(c.file) == "font.bin" ? "error" : glyphs) + " " + faced + "\n");
        }
    }
    fs::remove_all(folder);
}

// A CID-keyed font (fontTools' subset of Noto Sans CJK, make_cid_subset.py)
// written to a stream named "font.pfb" in a folder whose name has a dot:
// the Type 1 font names its glyphs after their CIDs and holds an empty Subrs
// array, which fontTools reads; its PFM file lands beside it, not cut at the
// folder's dot. A ".pfb" in a folder's name does not make a Type 1 file.
TEST(CFFProgramTest, CIDKeyedFontWrittenAsType1File) {
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc") ||
        !Testing::HasPython("fontTools.subset"))
        GTEST_SKIP() << "needs fonts-noto-cjk, python3-fonttools";
    const fs::path root = fs::temp_directory_path() / ("cvrn-cidtype1-" + std::to_string(::getpid()));
    const fs::path folder = root / "out.d", other = root / "x.pfb.d";
    fs::create_directories(folder);
    fs::create_directories(other);
    std::ifstream script(CVRN_TEST_DATA_DIR + "/cff/make_cid_subset.py");
    const std::string made = Testing::RunPython(std::string(std::istreambuf_iterator<char>(script), {}),
                                                "'" + (root / "cid.cff").string() + "'");
    ASSERT_EQ(made, "11 cid\n");
    const auto program = CreateCFFProgram(Testing::ReadFileBytes((root / "cid.cff").string()));
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->OnIsCID());
    const auto write = [&program](const fs::path& path, bool fileForm) {
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
        return program->Write(stream, nullptr, fileForm, false);
    };
    ASSERT_TRUE(write(folder / "font.pfb", true));
    EXPECT_TRUE(fs::exists(folder / "font.pfm"));
    EXPECT_FALSE(fs::exists(root / "out.pfm"));
    const std::string read = Testing::RunPython(
        "import sys\nfrom fontTools.t1Lib import T1Font\nfont = T1Font(sys.argv[1])\nfont.parse()\n"
        "names = sorted(font['CharStrings'].keys())\n"
        "print(len(names), len(font['Private']['Subrs']), names[0], names[1][:3])\n",
        "'" + (folder / "font.pfb").string() + "'");
    EXPECT_EQ(read, "11 0 .notdef cid\n");

    ASSERT_TRUE(write(other / "font.cff", false));
    EXPECT_EQ(Testing::ReadFileBytes((other / "font.cff").string()), Testing::WriteProgram(*program));
    fs::remove_all(root);
}

// Every glyph runs some 64,500 operators, under its own limit; 65,535 of
// them together would run 4 billion. Read without repair, such a font reads
// (the glyphs wait for the operations that use them), and each whole-font
// operation (the widths, a write, the conversion to a CID-keyed font that
// the document creator asks for) is refused once its glyphs pass the font's
// budget; a font of 20 of those glyphs does them all.
TEST(CFFProgramTest, FontsWhoseGlyphsTogetherRunTooLongAreRefused) {
    const auto font = [](int glyphs) {
        return MakeCFF({{".notdef", "endchar"}}, false, 1, [glyphs](CFF::CCFF&, CFF::CDictionary& top) {
            // Subroutine 0 calls subroutine 1 64 times, which runs 250
            // operators; the glyph calls subroutine 0 four times.
            std::string calls, operators;
            for (int i = 0; i < 64; ++i) calls += "-106 callsubr ";
            for (int i = 0; i < 250; ++i) operators += "dotsection ";
            CFF::Testing::SetCharstrings(top.m_subrs, {calls + "return", operators + "return"});
            const CFF::Testing::TBytes glyph =
                CFF::Testing::Charstring("-107 callsubr -107 callsubr -107 callsubr -107 callsubr endchar");
            CFF::Testing::SetBytes(top.m_charStrings, std::vector<CFF::Testing::TBytes>(
                                                          static_cast<std::size_t>(glyphs), glyph));
            std::free(top.m_pCharset);
            top.m_pCharset = static_cast<unsigned short*>(std::calloc(static_cast<std::size_t>(glyphs), 2));
        });
    };
    const auto read = [](const Testing::TCFFBytes& bytes) {
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
        return std::unique_ptr<CFontProgram>(CFontProgram::Create(stream, nullptr, false));
    };
    const Testing::TCFFBytes hostile = font(65535);
    CFF::CCFF cff;
    ASSERT_TRUE(CFF::Testing::ReadCFF(cff, hostile, false));
    CFF::CType2Parser one(cff.m_apFonts[0]);
    one.Parse(0);
    EXPECT_EQ(one.m_nError, 0);
    EXPECT_GT(one.OperatorsRun(), 64000);
    const auto write = [](CFontProgram& program) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, false));
        return program.OnWrite(output);
    };
    const auto convert = [](CFontProgram& program) {
        return dynamic_cast<CFontProgramType1C&>(program).m_cff.ConvertToCID(nullptr);
    };
    const std::vector<std::function<bool(CFontProgram&)>> operations = {
        [](CFontProgram& program) { return program.OnGetWidths() != nullptr; }, write, convert};
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        const TTF::Testing::CLogCapture log;
        const auto program = read(hostile);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(log.Count("Too many operators"), 0);
        EXPECT_FALSE(operations[i](*program));
        EXPECT_EQ(log.Count("Too many operators"), 1);
        // Past the budget once, every whole-font operation is refused.
        EXPECT_FALSE(write(*program));
        EXPECT_FALSE(program->OnIsCID());
        const auto small = read(font(20));
        ASSERT_NE(small, nullptr);
        EXPECT_TRUE(operations[i](*small));
    }

    // A set read back from what a font wrote (the document creator's
    // conversion copy) takes over what the font's glyphs ran: the copy of a
    // font past its budget is refused without interpreting a glyph again,
    // and a font of other glyphs takes nothing over.
    const auto deferred = [](CFF::CCFF& cff, const Testing::TCFFBytes& bytes) {
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
            new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                              bytes.data(), static_cast<unsigned long>(bytes.size()))),
                                          true));
        return cff.Read(input, false, true);
    };
    const TTF::Testing::CLogCapture log;
    CFF::CCFF source, copy, other;
    ASSERT_TRUE(deferred(source, hostile) && deferred(copy, hostile) && deferred(other, font(20)));
    EXPECT_FALSE(source.RepairGlyphs());
    copy.TakeGlyphRepairs(source);
    other.TakeGlyphRepairs(source);
    EXPECT_FALSE(copy.RepairGlyph(5));
    EXPECT_FALSE(copy.ConvertToCID(nullptr));
    EXPECT_EQ(log.Count("Too many operators"), 1);
    EXPECT_TRUE(other.ConvertToCID(nullptr));
}

}  // namespace
}  // namespace PDF
