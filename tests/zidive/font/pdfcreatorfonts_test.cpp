// Fonts the creating document makes from font files (the small fonts of
// tests/data/creatorfonts/make_fonts.py, and Debian's fonts-urw-base35 where
// installed) and installed fonts, their widths and request cache, and the
// ToUnicode CMaps of new fonts byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "creatorfont_support.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdfinstalledfont.h"

namespace PDF {
namespace {

using Testing::FileBytes;
using Testing::CreatorFonts::CCreatorFonts;
using Testing::CreatorFonts::Decoded;
using Testing::CreatorFonts::kCreatorFonts;
using Testing::CreatorFonts::Number;
using Testing::CreatorFonts::Text;

// UnreadableProgramsAndStreams counts this code: bytes that are no font raise it once, while a
// null stream or an empty installed font fails without raising it.
constexpr TPDFErrorCode kUnreadableProgram = 0x8A1A0001;

// The package that holds this file may be absent, so its user checks that the path exists and
// skips the Type 1 checks otherwise.
const std::string kUrwSans = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Gives the zero-terminated 16-bit text the creator takes. The vector is usually a temporary, so
// Wide("Reg").data() is valid only until the end of the call it is passed to. Meant for ASCII:
// where char is signed, a byte above 0x7F would be sign-extended into a different unit.
std::vector<unsigned short> Wide(const std::string& text) {
    std::vector<unsigned short> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

// ---------------------------------------------------------------- ToUnicode

const std::string kHeader =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Reg) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Reg def\n/CMapType 2 def\n";
// Ranges() also searches for this text to find where the mapping blocks end, so it must match the
// written CMap exactly.
const std::string kTrailer = "endcmap CMapName\ncurrentdict /CMap defineresource pop\nend\nend\n";

// The CMap text of a ToUnicode stream the creator made, once written as a
// font writes it; empty without one.
std::string ToUnicodeText(CCreatorFonts& made, const CObjectPtr& stream) {
    // The object number is read before Reread(), because the stream is found again by that number
    // afterwards. A null stream and one with number 0 both give empty text.
    const int number = stream != nullptr ? stream->GetObjNumber() : 0;
    if (number == 0) return {};
    stream->Store(true);
    made.Reread();
    return Decoded(made.Object(number));
}

// Codes 1 to 3 map to the consecutive values 0041 to 0043 and share one range. Code 4 jumps to
// 0061 and needs its own. Code 0 has the value 0 and is left out of the ranges, yet the code space
// still runs over all five codes, <0000> to <0004>.
TEST(CreateToUnicode, WorkedExampleByteForByte) {
    CCreatorFonts made;
    const unsigned short unicodes[] = {0x0000, 0x0041, 0x0042, 0x0043, 0x0061};
    const CObjectPtr stream =
        made.creator.CreateToUnicode(nullptr, 5, unicodes, true, false, Wide("Reg").data());
    EXPECT_EQ(ToUnicodeText(made, stream),
              kHeader +
                  "1 begincodespacerange\n<0000> <0004>\nendcodespacerange\n2 beginbfrange\n"
                  "<0001> <0003> <0041>\n<0004> <0004> <0061>\nendbfrange\n" +
                  kTrailer);
}

// The part between the code space and the trailer.
std::string Ranges(const std::string& text) {
    // A missing marker gives "(no CMap)", which equals none of the expected texts, so a stream
    // that was not made fails the comparison instead of passing as an empty list. The 18 below is
    // the length of "endcodespacerange\n", newline included.
    const std::size_t start = text.find("endcodespacerange\n");
    const std::size_t end = text.find(kTrailer);
    if (start == std::string::npos || end == std::string::npos) return "(no CMap)";
    return text.substr(start + 18, end - start - 18);
}

// A range grows only while the next code is used, its value is not 0 and is one more than the
// last, and neither the code nor the value passes from low byte FF to 00. Each case breaks one of
// these conditions, except the last, which tests the limit of 100 ranges in a block.
TEST(CreateToUnicode, RangesEndAtGapsBlocksAndLowBytes) {
    struct Case {
        const char* what;
        std::vector<unsigned short> unicodes;
        std::vector<bool> used;  // empty: every code
        bool twoBytes;
        std::string ranges;
    };
    // Codes 10 to 12 (hex) map to FE, FF and 100. The values are consecutive, but the third passes
    // a low byte of FF, so the range ends at code 11. Both ranges stay in one block.
    std::vector<unsigned short> wrap(0x13, 0);
    wrap[0x10] = 0x00FE, wrap[0x11] = 0x00FF, wrap[0x12] = 0x0100;
    // Here the values 0100 and 0101 do not wrap, but the codes pass from 00FF to 0100. That ends
    // the range and, unlike a wrap of the value, also the block: the expected text has two blocks
    // of one range each.
    std::vector<unsigned short> boundary(0x101, 0);
    boundary[0xFF] = 0x0100, boundary[0x100] = 0x0101;
    // The 101 even codes from 0 to 200 get values 14 apart and the odd codes stay 0, so no two
    // codes can share a range. That makes 101 ranges: a full block of 100 and a second block with
    // the last one.
    std::vector<unsigned short> sparse(201, 0);
    for (int code = 0; code <= 200; code += 2) sparse[code] = static_cast<unsigned short>(0x4E00 + 7 * code);
    std::string hundred;
    // Stops before code 200, which gives exactly the 100 lines of the first block. The last range
    // stands in the table itself: code 200 is C8, and 4E00 + 7 * 200 is 5378 in hex.
    for (int code = 0; code < 200; code += 2) {
        char line[32];
        std::snprintf(line, sizeof line, "<%02X> <%02X> <%04X>\n", code, code, 0x4E00 + 7 * code);
        hundred += line;
    }
    const Case cases[] = {
        {"a value 0 breaks a run",
         {0, 'A', 0, 'C'},
         {},
         false,
         "2 beginbfrange\n<01> <01> <0041>\n<03> <03> <0043>\nendbfrange\n"},
        {"an unused code breaks a run",
         {0, 'A', 'B', 'C'},
         {false, true, false, true},
         false,
         "2 beginbfrange\n<01> <01> <0041>\n<03> <03> <0043>\nendbfrange\n"},
        {"a range stays within 256 codes",
         boundary,
         {},
         true,
         "1 beginbfrange\n<00FF> <00FF> <0100>\nendbfrange\n1 beginbfrange\n<0100> <0100> "
         "<0101>\nendbfrange\n"},
        {"a value's low byte never wraps",
         wrap,
         {},
         true,
         "2 beginbfrange\n<0010> <0011> <00FE>\n<0012> <0012> <0100>\nendbfrange\n"},
        {"blocks of a hundred",
         sparse,
         {},
         false,
         "100 beginbfrange\n" + hundred + "endbfrange\n1 beginbfrange\n<C8> <C8> <5378>\nendbfrange\n"},
    };
    for (const Case& c : cases) {
        CCreatorFonts made;
        // The creator takes a plain bool array, and std::vector<bool> packs its bits and cannot
        // supply a pointer to one, so the flags are copied.
        std::unique_ptr<bool[]> used(new bool[c.unicodes.size()]);
        for (std::size_t i = 0; i < c.unicodes.size(); ++i) used[i] = c.used.empty() || c.used[i];
        const CObjectPtr stream =
            made.creator.CreateToUnicode(used.get(), static_cast<int>(c.unicodes.size()), c.unicodes.data(),
                                         c.twoBytes, !c.used.empty(), Wide("Reg").data());
        EXPECT_EQ(Ranges(ToUnicodeText(made, stream)), c.ranges) << c.what;
    }
}

// The code space ends at the count less one, so a single code gives a space that starts and ends
// at <00>. One-byte codes are written with two hex digits.
TEST(CreateToUnicode, CodeSpaceOfOneCode) {
    CCreatorFonts made;
    const unsigned short unicodes[] = {'A'};
    const std::string text = ToUnicodeText(
        made, made.creator.CreateToUnicode(nullptr, 1, unicodes, false, false, Wide("Reg").data()));
    EXPECT_NE(text.find("1 begincodespacerange\n<00> <00>\nendcodespacerange\n"), std::string::npos) << text;
}

TEST(CreateToUnicode, ByteOrderMarksBecomePrivateUseOnlyAtLevelU) {
    // 6401 entries make 6400 (hex 1900) the last code. Code 7 turns into E007. For code 6400 the
    // same sum would give F900, just past the private use area E000 to F8FF, so the expected value
    // starts over at E001.
    std::vector<unsigned short> unicodes(6401, 0);
    unicodes[7] = 0xFEFF;
    unicodes[6400] = 0xFFFE;
    const struct {
        TPDFCompliance compliance;
        const char* first;
        const char* last;
    } cases[] = {
        {ePDFA2u, "<0007> <0007> <E007>", "<1900> <1900> <E001>"},
        {ePDFA3u, "<0007> <0007> <E007>", "<1900> <1900> <E001>"},
        {ePDFA2b, "<0007> <0007> <FEFF>", "<1900> <1900> <FFFE>"},
        {ePDFA2a, "<0007> <0007> <FEFF>", "<1900> <1900> <FFFE>"},
    };
    for (const auto& c : cases) {
        CCreatorFonts made;
        // The level has to be set before the stream is made, since it decides whether the two
        // marks are replaced. Levels 2b and 2a keep them as they are.
        made.creator.SetCompliance(c.compliance);
        const std::string text = ToUnicodeText(
            made,
            made.creator.CreateToUnicode(nullptr, 6401, unicodes.data(), true, false, Wide("Reg").data()));
        EXPECT_NE(text.find(c.first), std::string::npos) << c.compliance;
        EXPECT_NE(text.find(c.last), std::string::npos) << c.compliance;
    }
}

// One name is written in two syntaxes. In the Registry string, parentheses and backslashes get a
// backslash; in the CMapName they become #28 and #29 while the backslash stays as it is. The omega
// turns into a question mark in both, and 200 characters are cut to 127 in both.
TEST(CreateToUnicode, RegistryEscapedEncodedAndCut) {
    const unsigned short unicodes[] = {'A'};
    const std::u16string long200(200, u'x');
    const struct {
        std::u16string name;
        std::string registry;
        std::string cmapName;
    } cases[] = {
        {u"A(b)\\c", "A\\(b\\)\\\\c", "/A#28b#29\\c"},
        {u"Ω-Font", "?-Font", "/?-Font"},
        {long200, std::string(127, 'x'), "/" + std::string(127, 'x')},
    };
    for (const auto& c : cases) {
        CCreatorFonts made;
        std::vector<unsigned short> name(c.name.begin(), c.name.end());
        name.push_back(0);
        const std::string text = ToUnicodeText(
            made, made.creator.CreateToUnicode(nullptr, 1, unicodes, false, false, name.data()));
        EXPECT_NE(text.find("/Registry (" + c.registry + ") /Ordering"), std::string::npos) << text;
        EXPECT_NE(text.find("/CMapName " + c.cmapName + " def\n"), std::string::npos) << text;
    }
}

TEST(CreateToUnicode, NothingToMapGivesNoStream) {
    CCreatorFonts made;
    const unsigned short zeros[] = {0, 0, 0};
    const unsigned short one[] = {'A'};
    // The used array counts only when the last flag before the name is true. With it the single
    // code is dropped and no stream is made; the final check passes the same array with the flag
    // false and gets a stream.
    const bool unused[] = {false};
    EXPECT_EQ(made.creator.CreateToUnicode(nullptr, 3, nullptr, false, false, Wide("R").data()), nullptr);
    EXPECT_EQ(made.creator.CreateToUnicode(nullptr, 0, one, false, false, Wide("R").data()), nullptr);
    EXPECT_EQ(made.creator.CreateToUnicode(nullptr, 3, zeros, false, false, Wide("R").data()), nullptr);
    EXPECT_EQ(made.creator.CreateToUnicode(unused, 1, one, false, true, Wide("R").data()), nullptr);
    EXPECT_NE(made.creator.CreateToUnicode(unused, 1, one, false, false, Wide("R").data()), nullptr);
}

// ------------------------------------------------------------ composite

TEST(CreateEmbeddedFont, WidthsOfCompositeFonts) {
    // DW holds the common width and W lists only glyphs that differ from it, as a first glyph
    // followed by the widths of a run. For widths-5.ttf, glyphs 1 and 2 are 600 and glyph 4 is
    // 700; glyph 3 has the default 500, which splits the list in two. With equal widths W is an
    // empty array.
    const struct {
        const char* file;
        int defaultWidth;
        const char* widths;
    } cases[] = {
        {"widths-3.ttf", 500, "[1 [600]]"},
        {"widths-5.ttf", 500, "[1 [600 600] 4 [700]]"},
        {"equal.ttf", 500, "[]"},
    };
    for (const auto& c : cases) {
        CCreatorFonts made;
        const int font = Number(made.FontFile(c.file, "Identity-H", false, true));
        ASSERT_NE(font, 0) << c.file;
        made.Reread();
        const CObjectPtr cid = made.Entry(font, "DescendantFonts")->GetAt(0);
        EXPECT_EQ(Text(cid->GetEntry("DW")), std::to_string(c.defaultWidth)) << c.file;
        EXPECT_EQ(Text(cid->GetEntry("W")), c.widths) << c.file;
        // A composite font states its default through DW, so its descriptor has no MissingWidth.
        // The simple fonts tested further down do carry one.
        EXPECT_EQ(cid->GetEntry("FontDescriptor")->GetEntry("MissingWidth"), nullptr) << c.file;
    }
}

TEST(CreateEmbeddedFont, IdentityCMapsNameTheFont) {
    for (const char* cmap : {"Identity-H", "Identity-V"}) {
        CCreatorFonts made;
        const int font = Number(made.FontFile("widths-3.ttf", cmap, false, true));
        ASSERT_NE(font, 0) << cmap;
        made.Reread();
        EXPECT_EQ(Text(made.Entry(font, "Subtype")), "/Type0");
        // The Type0 font is named after its CID font with a hyphen and the CMap name added, as in
        // WidthsThree-Identity-H, while the CID font keeps the plain name.
        EXPECT_EQ(Text(made.Entry(font, "BaseFont")), std::string("/WidthsThree-") + cmap);
        EXPECT_EQ(Text(made.Entry(font, "Encoding")), std::string("/") + cmap);
        const CObjectPtr cid = made.Entry(font, "DescendantFonts")->GetAt(0);
        EXPECT_EQ(Text(cid->GetEntry("Subtype")), "/CIDFontType2");
        EXPECT_EQ(Text(cid->GetEntry("BaseFont")), "/WidthsThree");
        EXPECT_EQ(Text(cid->GetEntry("CIDToGIDMap")), "/Identity");
        EXPECT_EQ(Text(cid->GetEntry("CIDSystemInfo")->GetEntry("Registry")), "(Adobe)");
        EXPECT_EQ(Text(cid->GetEntry("CIDSystemInfo")->GetEntry("Ordering")), "(Identity)");
        // With Identity encoding the codes are glyph indices. The code space 0000 to 0002 covers
        // the three glyphs; glyph 0 has no Unicode value, and glyphs 1 and 2 are a and b, one
        // range from 0061.
        EXPECT_NE(Decoded(made.Entry(font, "ToUnicode"))
                      .find("1 begincodespacerange\n<0000> <0002>\nendcodespacerange\n1 beginbfrange\n"
                            "<0001> <0002> <0061>\nendbfrange\n"),
                  std::string::npos);
        const CObjectPtr file = cid->GetEntry("FontDescriptor")->GetEntry("FontFile2");
        EXPECT_GT(Decoded(file).size(), 100u);
        EXPECT_NE(file->GetEntry("Length1"), nullptr);
    }
}

TEST(CreateEmbeddedFont, CFFBecomesCIDKeyedType1Stays) {
    CCreatorFonts made;
    const int cff = Number(made.FontFile("bare.cff", "Identity-H", false, true));
    // -1 stands for a file that is not installed, which keeps it apart from 0, the result of a
    // font that could not be made. The assertion on type1 therefore passes without the package.
    const int type1 = std::filesystem::exists(kUrwSans)
                          ? Number(made.Font(FileBytes(kUrwSans), "Identity-H", false, true))
                          : -1;
    ASSERT_NE(cff, 0);
    ASSERT_NE(type1, 0);
    made.Reread();
    const CObjectPtr cid = made.Entry(cff, "DescendantFonts")->GetAt(0);
    EXPECT_EQ(Text(cid->GetEntry("Subtype")), "/CIDFontType0");
    // CIDToGIDMap belongs to TrueType-based CID fonts only, so one made from a CFF program must
    // not have it.
    EXPECT_EQ(cid->GetEntry("CIDToGIDMap"), nullptr);
    EXPECT_NE(made.Entry(cff, "ToUnicode"), nullptr);
    EXPECT_EQ(Text(cid->GetEntry("FontDescriptor")->GetEntry("FontFile3")->GetEntry("Subtype")),
              "/CIDFontType0C");
    // Placed after the CFF checks so that these run on every machine; only the Type 1 part depends
    // on the installed package.
    if (type1 < 0) GTEST_SKIP() << "needs fonts-urw-base35";
    // Identity-H was asked for, but a Type 1 program gives a simple font: its encoding falls back
    // to WinAnsiEncoding and its name gets no CMap suffix.
    EXPECT_EQ(Text(made.Entry(type1, "Subtype")), "/Type1");
    EXPECT_EQ(Text(made.Entry(type1, "BaseFont")), "/NimbusSans-Regular");
    EXPECT_EQ(Text(made.Entry(type1, "Encoding")), "/WinAnsiEncoding");
    const CObjectPtr file = made.Entry(type1, "FontDescriptor")->GetEntry("FontFile");
    for (const char* key : {"Length1", "Length2", "Length3"}) EXPECT_NE(file->GetEntry(key), nullptr) << key;
}

// ---------------------------------------------------------- simple fonts

TEST(CreateEmbeddedFont, SimpleFontWidthsAndDescriptor) {
    CCreatorFonts made;
    const int embedded = Number(made.FontFile("widths-3.ttf", "WinAnsiEncoding", false, true));
    const int referenced = Number(made.FontFile("widths-3.ttf", "WinAnsiEncoding", false, false));
    ASSERT_NE(embedded, 0);
    ASSERT_NE(referenced, 0);
    made.Reread();
    // Both fonts must agree in everything but the font program, which the two checks after the
    // loop tell apart.
    for (const int font : {embedded, referenced}) {
        EXPECT_EQ(Text(made.Entry(font, "Subtype")), "/TrueType");
        EXPECT_EQ(Text(made.Entry(font, "Encoding")), "/WinAnsiEncoding");
        // The texts of the two numbers are joined, so "0255" means a first code of 0 and a last
        // code of 255. The widths of a, b and c are joined below in the same way.
        EXPECT_EQ(Text(made.Entry(font, "FirstChar")) + Text(made.Entry(font, "LastChar")), "0255");
        const CObjectPtr widths = made.Entry(font, "Widths");
        ASSERT_EQ(widths->GetSize(), 256);
        // The font has no glyph for c, so that code gets 500, the same as MissingWidth.
        EXPECT_EQ(Text(widths->GetAt('a')) + Text(widths->GetAt('b')) + Text(widths->GetAt('c')),
                  "600500500");
        EXPECT_EQ(made.Entry(font, "ToUnicode"), nullptr);
        EXPECT_EQ(Text(made.Entry(font, "FontDescriptor")->GetEntry("MissingWidth")), "500");
    }
    EXPECT_NE(made.Entry(embedded, "FontDescriptor")->GetEntry("FontFile2"), nullptr);
    EXPECT_EQ(made.Entry(referenced, "FontDescriptor")->GetEntry("FontFile2"), nullptr);
}

// A request is its font file's bytes, face, encoding and flags; fonts not
// embedded share a descriptor per program, embedded ones never.
TEST(CreateEmbeddedFont, RequestsAndDescriptorsShared) {
    CCreatorFonts made;
    const std::string bytes = FileBytes(kCreatorFonts + "widths-3.ttf");
    CFont* first = made.Font(bytes, "WinAnsiEncoding", false, false);
    ASSERT_NE(first, nullptr);
    // The second request opens its own stream on the same bytes, so getting the same pointer back
    // shows that the content is the key and not the stream object.
    EXPECT_EQ(made.Font(bytes, "WinAnsiEncoding", false, false), first);
    EXPECT_EQ(made.FontFile("widths-3.ttf", "WinAnsiEncoding", false, false), first);
    CFont* embedded = made.Font(bytes, "WinAnsiEncoding", false, true);
    CFont* composite = made.Font(bytes, "UniGB-UCS2-H", false, false);
    CFont* subset = made.Font(bytes, "UniGB-UCS2-H", true, false);
    CFont* identity = made.Font(bytes, "Identity-H", false, true);
    CFont* other = made.FontFile("widths-5.ttf", "WinAnsiEncoding", false, false);
    // Each font differs from the others in at least one part of the request; composite and subset
    // differ in the subset flag alone. The loop compares every pair, so a flag dropped from the
    // key would show up as two equal pointers.
    const std::vector<CFont*> fonts = {first, embedded, composite, subset, identity, other};
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        ASSERT_NE(fonts[i], nullptr) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(fonts[i], fonts[j]) << i << " " << j;
    }
    // Compares the underlying dictionary objects, so equality means that two fonts really refer to
    // one descriptor and not to two with equal content.
    const auto descriptor = [](CFont* font) {
        return static_cast<const CObjectPtr&>(*font->GetFontDescriptor());
    };
    EXPECT_EQ(descriptor(composite), descriptor(first));
    EXPECT_EQ(descriptor(subset), descriptor(first));
    EXPECT_NE(descriptor(embedded), descriptor(first));
    EXPECT_NE(descriptor(other), descriptor(first));
    // Two embedded fonts of one program and kind (a code-page file that is
    // refused gives the first one's encoding).
    CFont* again = made.Font(bytes, "no-such-codepage", false, true);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(descriptor(again), descriptor(embedded));
}

// Fonts to be subset wait, locked, for the end of the document, which
// completes and writes them: embedded ones under a subset tag.
TEST(CreateEmbeddedFont, DeferredFontsCompletedAtTheEnd) {
    // The last row asks for neither a subset nor embedding, yet Identity-H is still deferred and
    // ends up tagged. WinAnsiEncoding without embedding is deferred too, but keeps its plain name.
    const struct {
        const char* encoding;
        bool subset;
        bool embed;
        bool tagged;
    } cases[] = {
        {"Identity-H", true, true, true},
        {"WinAnsiEncoding", true, true, true},
        {"WinAnsiEncoding", true, false, false},
        {"Identity-H", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + (c.subset ? " subset" : "") + (c.embed ? " embedded" : ""));
        CCreatorFonts made;
        CFont* font = made.FontFile("widths-3.ttf", c.encoding, c.subset, c.embed);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(static_cast<const CObjectPtr&>(*font)->IsLocked());
        // A repeated request must find the font while it is still waiting; otherwise the document
        // would end up with two fonts for one request.
        EXPECT_EQ(made.FontFile("widths-3.ttf", c.encoding, c.subset, c.embed), font);
        const int number = Number(font);
        made.Reread();
        const std::string name = Text(made.Entry(number, "BaseFont"));
        // The text starts with the slash of the name, so a six-letter tag fills positions 1 to 6
        // and the plus sign stands at 7. The size is tested first to keep the index within short
        // names.
        EXPECT_EQ(name.size() > 7 && name[7] == '+', c.tagged) << name;
        // A simple font has its descriptor directly and a composite one has it in its descendant,
        // so either entry shows that the dictionary was completed.
        EXPECT_NE(made.Entry(number, "FontDescriptor") != nullptr ? made.Entry(number, "FontDescriptor")
                                                                  : made.Entry(number, "DescendantFonts"),
                  nullptr);
    }
}

TEST(CreateEmbeddedFont, UnreadableProgramsAndStreams) {
    CCreatorFonts made;
    EXPECT_EQ(made.Font("not a font at all", "WinAnsiEncoding", false, true), nullptr);
    EXPECT_EQ(made.Reported(kUnreadableProgram), 1);
    EXPECT_EQ(made.creator.CreateEmbeddedFont(nullptr, nullptr, "WinAnsiEncoding", false, true), nullptr);
    // Has neither a path nor program data, so there is nothing to read. The count of 1 checked
    // below shows that this and the null stream report no error of their own.
    CInstalledFont none;
    EXPECT_EQ(made.creator.CreateEmbeddedFont(&none, "WinAnsiEncoding", false, true), nullptr);
    EXPECT_EQ(made.Reported(kUnreadableProgram), 1);
}

// A font file whose reads fail after the first block: its digest would be
// that of its start, so the request gives no font.
class CFailingStream : public ZAZ::CMemoryStream {
public:
    CFailingStream(const std::string& bytes, bool fail)
        : ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())), m_bFail(fail) {}

    long OnRead2(unsigned char* buffer, unsigned long count) override {
        // The counter is tested before it is raised, so the first read succeeds and each later one
        // returns -1. With m_bFail false the stream behaves like its base class.
        if (m_bFail && m_nReads++ > 0) return -1;
        return ZAZ::CMemoryStream::OnRead2(buffer, count);
    }

private:
    const bool m_bFail;
    int m_nReads = 0;
};

TEST(CreateEmbeddedFont, FontFileFailingWhileHashedGivesNoFont) {
    std::string bytes = FileBytes(kCreatorFonts + "widths-3.ttf");
    // The zeros after the font data do no harm to parsing: the run with fail false still gives a
    // font, which proves that the failed read, and not the padding, is what prevents it in the
    // other run.
    bytes.resize(200000, '\0');  // past the first block of the digest
    for (const bool fail : {false, true}) {
        CCreatorFonts made;
        const ZAZ::CObjectPtr<CFailingStream> stream(new CFailingStream(bytes, fail));
        CFont* font = made.creator.CreateEmbeddedFont(stream.Get(), nullptr, "WinAnsiEncoding", false, true);
        EXPECT_EQ(font == nullptr, fail);
        // Holds for both runs: the failing read gives a null font but adds no error code.
        EXPECT_TRUE(made.errors.m_codes.empty());
    }
}

// ------------------------------------------------------------ code pages

// Code-page files are read from the working directory: the tests run in a
// folder of their own holding tests/data/creatorfonts/codepage.txt under
// each name a refused encoding name would reach.
class CodePageFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        // The process number keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = std::filesystem::path(::testing::TempDir()) / ("codepages-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "inner");
        // All these copies exist so that a refused name cannot pass merely because its file is
        // missing: if one were opened, its Differences would appear in the result. The backslash
        // is an ordinary character in a Linux file name, so that entry is a single file, not a
        // folder.
        for (const char* name :
             {"codepage.txt", ".codepage.txt", "sub\\codepage.txt", "..codepage.txt", "inner/codepage.txt"})
            std::filesystem::copy_file(kCreatorFonts + "codepage.txt", m_folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override {
        // The old directory is restored before the folder is deleted, so later tests in this
        // process do not run in a directory that is gone.
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_folder);
    }

    // The Encoding entry of a simple font made with encoding.
    std::string Encoding(const char* encoding) {
        CCreatorFonts made;
        const int font = Number(made.FontFile("widths-3.ttf", encoding, false, false));
        if (font == 0) return "(no font)";
        made.Reread();
        const CObjectPtr entry = made.Entry(font, "Encoding");
        // A predefined encoding is a plain name and is returned as such. Only a dictionary goes on
        // to the longer text, which ends with the width of code 0x41 to show that a remapped code
        // also takes the width of its new glyph.
        if (entry == nullptr || !entry->IsDictionary()) return Text(entry);
        return Text(entry->GetEntry("Type")) + " " + Text(entry->GetEntry("BaseEncoding")) + " " +
               Text(entry->GetEntry("Differences")) + " " + Text(made.Entry(font, "Widths")->GetAt(0x41));
    }

    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

TEST_F(CodePageFile, LinesBecomeDifferences) {
    // 0x41 takes the font's own name for U+0061 (and its width), 0x42 and
    // 0x43 the glyph list's for U+0410 and U+0411; 0x80 is Euro already, 0x10
    // lies below the codes listed, and the other lines do not parse.
    EXPECT_EQ(Encoding("codepage"), "/Encoding /WinAnsiEncoding [65 /a /Acyrillic /afii10018] 600");
    // A missing file gives the same result as a refused name, so this check alone could not tell
    // the two apart.
    EXPECT_EQ(Encoding("missing"), "/WinAnsiEncoding");
}

TEST_F(CodePageFile, NamesReachingOtherFilesAreRefused) {
    // Leaves the folder and comes back into it, so it leads to the same codepage.txt that the
    // plain name reaches. The absolute name below does so as well.
    const std::string outside = "../" + m_folder.filename().string() + "/codepage";
    const std::string absolute = (m_folder / "codepage").string();
    for (const std::string& name :
         {outside, absolute, std::string("inner/codepage"), std::string(".codepage"),
          std::string("sub\\codepage"), std::string("..codepage"), std::string("inner/../codepage"),
          std::string(300, 'c')})
        EXPECT_EQ(Encoding(name.c_str()), "/WinAnsiEncoding") << name;
}

// ------------------------------------------------------- installed fonts

TEST(CreateEmbeddedFont, InstalledFontsKeyedByTheirFile) {
    CCreatorFonts made;
    CInstalledFont three, five, memory;
    three.m_path = (kCreatorFonts + "widths-3.ttf").c_str();
    five.m_path = (kCreatorFonts + "widths-5.ttf").c_str();
    const std::string bytes = FileBytes(kCreatorFonts + "widths-5.ttf");
    // The same bytes as the file behind five, held in memory without a path, so a key made from
    // the content treats both as one font.
    memory.m_program.assign(bytes.begin(), bytes.end());
    CFont* first = made.creator.CreateEmbeddedFont(&three, "WinAnsiEncoding", false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(made.creator.CreateEmbeddedFont(&three, "WinAnsiEncoding", false, true), first);
    // Two fonts without a name are two fonts; the same data as a stream
    // request is the stream request's font.
    CFont* second = made.creator.CreateEmbeddedFont(&five, "WinAnsiEncoding", false, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(made.creator.CreateEmbeddedFont(&memory, "WinAnsiEncoding", false, true), second);
    EXPECT_EQ(made.Font(bytes, "WinAnsiEncoding", false, true), second);
    // The embedding flag is part of the key for installed fonts too.
    EXPECT_NE(made.creator.CreateEmbeddedFont(&three, "WinAnsiEncoding", false, false), first);
}

}  // namespace
}  // namespace PDF
