#include "zidive/font/pdffontprogramtype1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file_shares.h"
#include "font_support.h"
#include "hang_bound.h"
#include "pfb_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "type1_program_support.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

using PFB::Testing::CharString;
using Testing::CharStringOf;
using Testing::Digest;
using Testing::Names;
using Testing::Read;
using Testing::Subset;
using TGlyphs = std::vector<std::pair<std::string, std::string>>;

const TGlyphs kGlyphs = {{".notdef", "0 500 hsbw endchar"},
                         {"A", "10 600 hsbw 0 0 rmoveto 100 700 rlineto closepath endchar"},
                         {"B", "20 650 hsbw 0 0 rmoveto 0 700 rlineto closepath endchar"},
                         {"acute", "30 300 hsbw 5 600 rmoveto 10 100 rlineto closepath endchar"},
                         {"Aacute", "10 600 hsbw 30 100 100 65 194 seac"},
                         {"space", "0 250 hsbw endchar"}};

PFB::Testing::CFontProgram Font(const TGlyphs& glyphs) {
    PFB::Testing::CFontProgram font;
    for (const auto& [name, text] : glyphs) font.glyphs.emplace_back(name, CharString(text));
    return font;
}

std::unique_ptr<CFontProgramType1> Read(const TGlyphs& glyphs = kGlyphs) {
    return Read(Font(glyphs).Pfb());
}

TEST(Type1ProgramTest, ReadsPfbAndPfa) {
    const PFB::Testing::CFontProgram font = Font(kGlyphs);
    for (const auto& file : {font.Pfb(), font.Pfa(), font.Pfa(false)}) {
        const auto program = Read(file);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->OnGetType(), 1);
        EXPECT_EQ(program->OnGetGlyphCount(), 6);
        EXPECT_EQ(Names(*program),
                  (std::vector<std::string>{".notdef", "A", "B", "acute", "Aacute", "space"}));
        const double* widths = program->OnGetWidths();
        ASSERT_NE(widths, nullptr);
        EXPECT_EQ((std::vector<double>(widths, widths + 6)),
                  (std::vector<double>{500, 600, 650, 300, 600, 250}));
        const unsigned short* name = program->OnGetBaseFont();
        EXPECT_EQ(std::u16string(name, name + 8), u"TestFont");
        EXPECT_STREQ(program->OnGetEncoding()[65], "A");
        EXPECT_EQ(program->OnGetFirstChar(), 32);
        const unsigned short* unicodes = program->OnGetGIDToUnicodeMap();
        EXPECT_EQ((std::vector<unsigned short>(unicodes, unicodes + 6)),
                  (std::vector<unsigned short>{0, 'A', 'B', 0xB4, 0xC1, ' '}));
        const char* names[256] = {};
        names[65] = "A";
        names[66] = ".notdef";
        names[67] = "C";
        const auto map = program->OnGetCIDToGIDMap(256, false, names);
        EXPECT_EQ((std::vector<unsigned short>{map[65], map[66], map[67]}),
                  (std::vector<unsigned short>{1, 0, 0xFFFF}));
    }
    // A PostScript start that is no font: the factory still picks the kind.
    EXPECT_EQ(Read(PFB::Testing::TBytes{'%', '!', 'P', 'S'}), nullptr);
}

TEST(Type1ProgramTest, DescriptorValues) {
    auto program = Read();
    PFB::CPFB& model = program->m_pfb;
    EXPECT_EQ(program->OnGetFlags(), 32U);
    model.m_bIsFixedPitch = true;
    model.m_dItalicAngle = -12;
    model.m_bForceBold = true;
    EXPECT_EQ(program->OnGetFlags(), 1U + 32 + 64 + 0x40000);
    const struct {
        std::vector<double> blues;
        double top;
        double ascent;
    } cases[] = {{{-15, 0}, -5, 0}, {{-15, 0, 500, 510, 700, 710}, 690, 700}, {{-15, 0, 500}, 400, 500}};
    for (const auto& c : cases) {
        model.m_nBlueValues = static_cast<int>(c.blues.size());
        std::copy(c.blues.begin(), c.blues.end(), model.m_aBlueValues);
        model.m_aFontBBox[3] = c.top;
        EXPECT_EQ(program->OnGetAscent(), c.ascent) << c.top;
    }
    model.m_nOtherBlues = 2;
    model.m_aOtherBlues[0] = -250;
    EXPECT_EQ(program->OnGetDescent(), -250);
    EXPECT_TRUE(program->OnSetAscent(900));
    EXPECT_TRUE(program->OnSetAscent(100));
    EXPECT_EQ(model.m_aFontBBox[3], 900);
    EXPECT_TRUE(program->OnSetFontWeight(700));
    EXPECT_EQ(program->OnGetFontWeight(), 700);
    const unsigned short renamed[] = {'N', 0x20AC, 'w', 0x4E00, 0};
    EXPECT_TRUE(program->OnSetBaseFont(renamed));
    EXPECT_STREQ(model.m_szFontName, "N\xA0w?");
}

TEST(Type1ProgramTest, SubsettingKeepsNotdefAndAccentComponents) {
    auto program = Read();
    EXPECT_FALSE(program->OnPrepareSubsetting());
    unsigned char* set = program->GetGIDSet();
    set[2] = 1;  // B
    set[4] = 1;  // Aacute: A and acute come with it
    EXPECT_TRUE(program->OnPrepareSubsetting());
    EXPECT_TRUE(program->OnDoSubsetting(2));
    EXPECT_EQ(Names(*program), (std::vector<std::string>{".notdef", "A", "B", "acute", "Aacute"}));
    EXPECT_FALSE(program->OnDoSubsetting(2));

    auto single = Read();
    single->GetGIDSet()[5] = 1;
    single->OnPrepareSubsetting();
    EXPECT_TRUE(single->OnDoSubsetting(2));
    EXPECT_EQ(Names(*single), (std::vector<std::string>{".notdef", "space"}));
    EXPECT_EQ(single->OnGetWidths()[1], 250);
    // The outlines follow the new numbers.
    EXPECT_EQ(single->OnGetGlyphOutline(1, false), nullptr);
    EXPECT_EQ(single->OnGetGlyphOutline(2, false), nullptr);
}

TEST(Type1ProgramTest, Merging) {
    const TGlyphs base = {{".notdef", "0 500 hsbw endchar"},
                          {"A", "10 600 hsbw 0 0 rmoveto 100 700 rlineto endchar"}};
    TGlyphs withB = base, otherA = base, emptyA = base;
    withB.emplace_back("B", "20 650 hsbw 0 0 rmoveto 0 700 rlineto endchar");
    otherA[1].second = "10 600 hsbw 5 0 rmoveto 100 700 rlineto endchar";
    emptyA[1].second = "endchar";
    TGlyphs differentSubrs = withB;
    const struct {
        const char* name;
        TGlyphs ours, theirs;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {"adds B", base, withB, 1, {".notdef", "A", "B"}},
        {"holds all", withB, base, 2, {".notdef", "A", "B"}},
        {"same name, other drawing", base, otherA, 0, {".notdef", "A"}},
        // Our subset left A empty: their drawing is taken.
        {"empty here", emptyA, withB, 1, {".notdef", "A", "B"}},
    };
    for (const auto& c : cases) {
        auto ours = Read(c.ours), theirs = Read(c.theirs);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(ours->OnMerge(theirs.get(), 0), c.result) << c.name;
        EXPECT_EQ(Names(*ours), c.names) << c.name;
        if (c.result != 1) continue;
        for (int gid = 0; gid < ours->OnGetGlyphCount(); ++gid) {
            EXPECT_EQ(ours->m_pfb.m_anCharStringLengths[gid],
                      theirs->m_pfb.m_anCharStringLengths[std::min(gid, theirs->OnGetGlyphCount() - 1)])
                << c.name << " " << gid;
        }
    }
    auto ours = Read(base), other = Read(withB);
    PFB::Testing::CFontProgram subrs = Font(withB);
    subrs.subrs = {CharString("return")};
    EXPECT_EQ(ours->OnMerge(Read(subrs.Pfb()).get(), 0), 0);
    EXPECT_EQ(ours->OnMerge(nullptr, 0), 0);
    // With encodings: B's code, free here, is taken over.
    ours->m_pfb.m_aszEncoding[66] = nullptr;
    EXPECT_EQ(ours->OnMerge(other.get(), 8), 1);
    EXPECT_STREQ(ours->m_pfb.m_aszEncoding[66], "B");

    // Code 65 gives A in their encoding. Value 8 fills it here or refuses a
    // clash; without it only an appended glyph brings its code.
    const struct {
        const char* name;
        TGlyphs ours;
        const char* ourName;
        int flags, result;
        const char* after;
    } encodings[] = {
        {"free here", base, nullptr, 8, 1, "A"},
        {"other name here", base, "B", 8, 0, "B"},
        {"drawing taken, nothing appended", emptyA, nullptr, 0, 1, nullptr},
    };
    for (const auto& c : encodings) {
        auto mine = Read(c.ours), theirs = Read(base);
        mine->m_pfb.m_aszEncoding[65] = mine->m_pfb.Dup(c.ourName);
        EXPECT_EQ(mine->OnMerge(theirs.get(), c.flags), c.result) << c.name;
        if (c.after == nullptr) {
            EXPECT_EQ(mine->m_pfb.m_aszEncoding[65], nullptr) << c.name;
        } else {
            EXPECT_STREQ(mine->m_pfb.m_aszEncoding[65], c.after) << c.name;
        }
    }
}

// An accented glyph's outline names its components by glyph: a merge or a
// glyph copy that brings the base glyph makes the outline name it.
TEST(Type1ProgramTest, AccentedOutlinesFollowTheirComponents) {
    TGlyphs withoutA = kGlyphs;
    withoutA.erase(withoutA.begin() + 1);
    constexpr int kAacute = 3;
    const auto base = [](CFontProgramType1& program) {
        const auto* compound =
            dynamic_cast<const CFontProgram::CCompound*>(program.OnGetGlyphOutline(kAacute, false));
        return compound != nullptr && !compound->m_aComponents.empty() ? compound->m_aComponents[0].glyph
                                                                       : -1;
    };
    const struct {
        const char* name;
        std::function<void(CFontProgramType1&)> change;
    } cases[] = {
        {"merge", [](CFontProgramType1& program) { EXPECT_EQ(program.OnMerge(Read().get(), 0), 1); }},
        {"copy", [](CFontProgramType1& program) { EXPECT_GT(program.OnDuplicateGlyph(1, 65, "A"), 0); }},
    };
    for (const auto& c : cases) {
        const auto program = Read(withoutA);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(base(*program), 0) << c.name;  // no A: .notdef
        c.change(*program);
        const std::vector<std::string> names = Names(*program);
        const auto a = std::find(names.begin(), names.end(), "A");
        ASSERT_NE(a, names.end()) << c.name;
        EXPECT_EQ(base(*program), a - names.begin()) << c.name;
    }
}

TEST(Type1ProgramTest, FingerprintsAndDuplicates) {
    // A in two subsets of the font: the same glyph fingerprint; the fonts
    // the same font fingerprint, which a subroutine changes.
    auto whole = Read(), subset = Read();
    subset->GetGIDSet()[1] = 1;
    subset->OnPrepareSubsetting();
    subset->OnDoSubsetting(2);
    EXPECT_EQ(Digest(*whole, 1), Digest(*subset, 1));
    EXPECT_NE(Digest(*whole, 1), Digest(*whole, 2));
    EXPECT_EQ(Digest(*whole, -1), Digest(*subset, -1));
    PFB::Testing::CFontProgram withSubrs = Font(kGlyphs);
    withSubrs.subrs = {CharString("return")};
    EXPECT_NE(Digest(*whole, -1), Digest(*Read(withSubrs.Pfb()), -1));

    whole->OnGetWidths();
    whole->GetGIDSet();
    const struct {
        int gid, code;
        const char* name;
        int result;
    } cases[] = {{1, 256, "A.alt", 0}, {6, 1, "A.alt", 0}, {1, 1, nullptr, 0}, {1, 1, "A.alt", 6}};
    for (const auto& c : cases) EXPECT_EQ(whole->OnDuplicateGlyph(c.gid, c.code, c.name), c.result) << c.code;
    EXPECT_EQ(whole->OnGetWidths()[6], 600);
    EXPECT_STREQ(whole->m_pfb.m_aszEncoding[1], "A.alt");
    EXPECT_EQ(Names(*whole).back(), "A.alt");
    EXPECT_EQ(Digest(*whole, 1), Digest(*whole, 6));
}

TEST(Type1ProgramTest, OutlinesAndWriting) {
    auto program = Read();
    EXPECT_TRUE(program->OnHasGlyphOutline(1));
    EXPECT_FALSE(program->OnHasGlyphOutline(6));
    const auto* path = dynamic_cast<const CFontProgram::CPath*>(program->OnGetGlyphOutline(1, false));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->m_nPoints, 2);
    EXPECT_EQ(program->OnGetGlyphOutline(1, false), path);
    EXPECT_NE(dynamic_cast<const CFontProgram::CCompound*>(program->OnGetGlyphOutline(4, false)), nullptr);

    // The PDF form reads back with the same glyphs; its clear text is
    // Length1.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true));
        ASSERT_TRUE(program->OnWrite(output));
    }
    EXPECT_GT(program->OnGetLength1(), 0U);
    PFB::Testing::TBytes written(memory->GetLength());
    memory->Seek(0);
    memory->Read(written.data(), static_cast<unsigned long>(written.size()));
    const auto reread = Read(written);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(Names(*reread), Names(*program));

    // A PFB file with its PFM companion; TrueType and OpenType files are not
    // made.
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("cvrn-type1-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const auto& [file, written] : {std::pair{"font.pfb", true}, std::pair{"font.ttf", false}}) {
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CFileStream((folder / file).c_str(), ZAZ::CFileStream::eWrite, nullptr));
        EXPECT_EQ(program->Write(stream, nullptr, true, false), written) << file;
    }
    EXPECT_TRUE(fs::exists(folder / "font.pfm"));
    PFM::CPFM metrics;
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> pfm(
        new ZAZ::CFileStream((folder / "font.pfm").c_str(), ZAZ::CFileStream::eRead, nullptr));
    EXPECT_TRUE(
        metrics.Read(ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(new ZAZ::CBufferedInputStream(pfm, true))));
    EXPECT_EQ(metrics.dfFirstChar, 32);
    EXPECT_EQ(metrics.dfAscent, 800);
    EXPECT_STREQ(metrics.szFace, "TestFont");

    // Metrics of a hostile font beyond 32 bits are held at their limits.
    program->m_pfb.m_dItalicAngle = std::nan("");
    program->m_pfb.m_aFontBBox[3] = 1e300;
    program->m_pfb.m_aFontMatrix[0] = 1e300;
    {
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CFileStream((folder / "font.pfb").c_str(), ZAZ::CFileStream::eWrite, nullptr));
        EXPECT_TRUE(program->Write(stream, nullptr, true, false));
    }
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> hostile(
        new ZAZ::CFileStream((folder / "font.pfm").c_str(), ZAZ::CFileStream::eRead, nullptr));
    EXPECT_TRUE(metrics.Read(
        ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(new ZAZ::CBufferedInputStream(hostile, true))));
    EXPECT_EQ(metrics.dfItalic, 0);
    EXPECT_EQ(metrics.dfMaxWidth, 0x7FFFFFFF & 0xFFFF);
    fs::remove_all(folder);
}

// A program of many accented characters is subset, and its two halves are
// merged, at once: glyphs are found by name through an index, not by a scan
// of the font for each accented character or merged glyph, and the glyph
// arrays grow once for all the glyphs a merge appends. Counts asserted: the
// merge's answer and the glyphs of the merged font; the time is a hang bound
// only.
TEST(Type1ProgramTest, ManyGlyphsSubsetAndMergeAtOnce) {
    TGlyphs glyphs(kGlyphs.begin(), kGlyphs.begin() + 4);
    for (int i = 0; i < 20000; ++i)
        glyphs.emplace_back("g" + std::to_string(i), "10 600 hsbw 30 100 100 65 194 seac");
    const PFB::Testing::TBytes file = Font(glyphs).Pfb();
    const auto first = Read(file), second = Read(file);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const auto start = std::chrono::steady_clock::now();
    Subset(*first, [](int gid) { return gid % 2 == 0; });
    Subset(*second, [](int gid) { return gid % 2 == 1; });
    EXPECT_EQ(first->OnMerge(second.get(), 0), 1);
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    EXPECT_EQ(first->OnGetGlyphCount(), static_cast<int>(glyphs.size()));
}

// The outlines of many accented characters whose accent the font lacks are
// drawn at once: the components are found by name through a table made once
// for the font, not by a scan of its names for each character (a minute
// under the sanitizers for twice as many). A glyph added later is found.
// Counts asserted: the two components of the compounds; the time is a hang
// bound only.
TEST(Type1ProgramTest, ManyAccentedOutlinesAtOnce) {
    TGlyphs glyphs(kGlyphs.begin(), kGlyphs.begin() + 3);
    for (int i = 0; i < 10000; ++i)
        glyphs.emplace_back("g" + std::to_string(i), "10 600 hsbw 30 100 100 66 194 seac");
    const auto program = Read(Font(glyphs).Pfb());
    ASSERT_NE(program, nullptr);
    const int last = program->OnGetGlyphCount() - 1;
    const auto start = std::chrono::steady_clock::now();
    for (int gid = 0; gid < last; ++gid) program->OnGetGlyphOutline(gid, false);
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    const auto components = [&program](int gid) {
        const auto* compound =
            dynamic_cast<const CFontProgram::CCompound*>(program->OnGetGlyphOutline(gid, false));
        return compound != nullptr
                   ? std::vector<int>{compound->m_aComponents[0].glyph, compound->m_aComponents[1].glyph}
                   : std::vector<int>{};
    };
    EXPECT_EQ(components(3), (std::vector<int>{2, 0}));
    const int acute = program->OnDuplicateGlyph(1, 200, "acute");
    EXPECT_EQ(components(last), (std::vector<int>{2, acute}));
}

// The font file of a simple PDF font carries the PDF font's encoding, and
// its PFM companion the widths of the codes' glyphs through that encoding:
// glyph 0's width for a code without a glyph. Glyphs whose names the glyph
// list lacks keep them when the encoding gives their codes no character,
// also when extractable names are asked for: each code keeps its drawing.
TEST(Type1ProgramTest, FontFileOfSimpleFontCarriesItsEncoding) {
    TGlyphs glyphs = kGlyphs;
    glyphs.emplace_back("g1", "0 400 hsbw 0 0 rmoveto 50 50 rlineto closepath endchar");
    glyphs.emplace_back("g2", "0 400 hsbw 0 0 rmoveto 60 50 rlineto closepath endchar");
    const PFB::Testing::TBytes program = Font(glyphs).Pfa(false);
    Testing::CFontDocument fixture({
        {3,
         "<</Type /Font /Subtype /Type1 /BaseFont /TestFont /FontDescriptor 4 0 R /Encoding <</Type "
         "/Encoding /BaseEncoding /StandardEncoding /Differences [65 /B /A 68 /g1 /g2]>>>>"},
        {4, "<</Type /FontDescriptor /FontName /TestFont /Flags 32 /FontFile 5 0 R>>"},
        {5, "stream:" + std::string(program.begin(), program.end())},
    });
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("cvrn-type1-font-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const bool extractable : {false, true}) {
        SCOPED_TRACE(extractable);
        CFont* font = fixture.Font(3);
        ASSERT_NE(font, nullptr);
        {
            const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> file(
                new ZAZ::CFileStream((folder / "font.pfb").c_str(), ZAZ::CFileStream::eWrite, nullptr));
            ASSERT_TRUE(font->Write(file.Get(), true, extractable));
        }
        const auto written = Read(Testing::LoadFile((folder / "font.pfb").string()));
        ASSERT_NE(written, nullptr);
        const char* const* encoding = written->OnGetEncoding();
        EXPECT_EQ(
            (std::vector<std::string>{encoding[65], encoding[66], encoding[32], encoding[68], encoding[69]}),
            (std::vector<std::string>{"B", "A", "space", "g1", "g2"}));
        for (const int code : {68, 69}) {
            const PFB::Testing::TBytes source =
                CharString(glyphs[static_cast<std::size_t>(code - 68 + 6)].second);
            EXPECT_EQ(CharStringOf(*written, PFB::Testing::GlyphIndex(written->m_pfb, encoding[code])),
                      std::string(source.begin(), source.end()))
                << code;
        }
        PFM::CPFM metrics;
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> pfm(
            new ZAZ::CFileStream((folder / "font.pfm").c_str(), ZAZ::CFileStream::eRead, nullptr));
        ASSERT_TRUE(metrics.Read(
            ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(new ZAZ::CBufferedInputStream(pfm, true))));
        EXPECT_EQ(metrics.dfFirstChar, 32);
        EXPECT_EQ((std::vector<int>{metrics.widths[32], metrics.widths[65], metrics.widths[66],
                                    metrics.widths[67], metrics.widths[68]}),
                  (std::vector<int>{250, 650, 600, 500, 400}));
    }
    fs::remove_all(folder);
}

// Writing makes the font writable: a glyph reached by more than five codes
// gets a copy for the codes beyond them. The per-glyph answers follow the
// glyphs the program has afterwards.
TEST(Type1ProgramTest, GlyphCopiesOfWritingAreAnswered) {
    auto program = Read();
    for (int code = 1; code <= 6; ++code) program->m_pfb.m_aszEncoding[code] = program->m_pfb.Dup("A");
    program->OnGetWidths();
    program->OnGetCharset();
    program->OnGetGIDToUnicodeMap();
    program->GetGIDSet();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true));
        ASSERT_TRUE(program->OnWrite(output));
    }
    const int copy = program->OnGetGlyphCount() - 1;
    ASSERT_EQ(copy, 6);
    EXPECT_EQ(program->OnGetWidths()[copy], 600);
    EXPECT_EQ(program->OnGetGIDToUnicodeMap()[copy], 0);
    EXPECT_STREQ(program->OnGetCharset()[copy], program->m_pfb.m_aszEncoding[6]);
    EXPECT_EQ(program->GetGIDSet()[copy], 0);
    EXPECT_NE(program->GetPrefix(), nullptr);
}

// Glyphs that differ in one detail have different fingerprints; so do fonts
// whose values differ beyond the fingerprint's rounding (a ten-thousandth
// of the matrix, a tenth of a blue zone), while smaller differences do not
// count.
TEST(Type1ProgramTest, FingerprintsTellNearlyIdenticalGlyphsAndFontsApart) {
    const char* const drawings[] = {
        "10 600 hsbw 0 0 rmoveto 100 700 rlineto closepath endchar",
        "10 601 hsbw 0 0 rmoveto 100 700 rlineto closepath endchar",
        "11 600 hsbw 0 0 rmoveto 100 700 rlineto closepath endchar",
        "10 600 hsbw 0 0 rmoveto 100 701 rlineto closepath endchar",
        "10 600 hsbw 0 0 rmoveto 100 700 rlineto endchar",
        "10 600 hsbw 0 0 rmoveto 0 0 100 700 0 0 rrcurveto closepath endchar",
        "10 600 hsbw 0 20 hstem 0 0 rmoveto 100 700 rlineto closepath endchar",
        "10 600 hsbw 0 0 rmoveto 0 callsubr closepath endchar",
    };
    PFB::Testing::CFontProgram font = Font({{".notdef", "0 500 hsbw endchar"}});
    font.subrs = {CharString("100 700 rlineto return")};
    for (const char* drawing : drawings)
        font.glyphs.emplace_back("g" + std::to_string(font.glyphs.size()), CharString(drawing));
    const auto program = Read(font.Pfb());
    ASSERT_NE(program, nullptr);
    std::set<std::vector<unsigned char>> digests;
    for (int gid = 1; gid < program->OnGetGlyphCount(); ++gid) digests.insert(Digest(*program, gid));
    EXPECT_EQ(digests.size(), std::size(drawings));

    const std::vector<unsigned char> original = Digest(*program, -1);
    const struct {
        const char* change;
        void (*apply)(PFB::CPFB&);
        bool differs;
    } changes[] = {
        {"matrix by 0.00005", [](PFB::CPFB& f) { f.m_aFontMatrix[0] += 0.00005; }, true},
        {"matrix by 0.00000001", [](PFB::CPFB& f) { f.m_aFontMatrix[3] += 0.00000001; }, false},
        {"blue zone by 0.1", [](PFB::CPFB& f) { f.m_aBlueValues[2] += 0.1; }, true},
        {"blue zone by 0.01", [](PFB::CPFB& f) { f.m_aBlueValues[2] += 0.01; }, false},
        {"one more other blue", [](PFB::CPFB& f) { f.m_aOtherBlues[f.m_nOtherBlues++] = 0; }, true},
        {"subroutine byte", [](PFB::CPFB& f) { f.m_apSubrs[0][0] ^= 1; }, true},
        {"matrix beyond 32 bits", [](PFB::CPFB& f) { f.m_aFontMatrix[4] = 1e300; }, true},
    };
    for (const auto& c : changes) {
        const auto changed = Read(font.Pfb());
        c.apply(changed->m_pfb);
        EXPECT_EQ(Digest(*changed, -1) != original, c.differs) << c.change;
    }
}

}  // namespace
}  // namespace PDF
