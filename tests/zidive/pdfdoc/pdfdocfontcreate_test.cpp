// New fonts through the adapter document: the descriptor, width and CID
// metric entries written from the model's values, the font file each
// program format gets (and what is kept of a program that does not parse),
// the Type 3 fonts' shared resources, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "pdfdoc_support.h"
#include "pdfdocimage_support.h"
#include "pdfdocreadings_support.h"
#include "pdffile_double.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdoccmapencoding.h"
#include "zidive/pdfdoc/pdfdocencoding.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using namespace Testing;
using PDF::Testing::CLogCapture;
using PDF::Testing::CRecordingHandler;

// The tests that need a real TrueType program skip themselves where this file is not installed.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The name is handed over as a bare pointer, so the closing 0 is needed to mark its end. It comes
// out as /Font in FontName and in the Name of a Type 3 font.
const unsigned short kName[] = {'F', 'o', 'n', 't', 0};

// char16_t and unsigned short have the same size here but are distinct types, hence the cast. The
// text ends at the literal's closing zero.
ZAZ::CBasicString<unsigned short> Text(const char16_t* text) {
    return ZAZ::CBasicString<unsigned short>(reinterpret_cast<const unsigned short*>(text));
}

using TWidths = DOC::CGlyphMetrics<double>;
using TVertical = DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>;

// Widths of one explicit range from first.
TWidths Explicit(double byDefault, std::uint64_t first, std::vector<double> widths) {
    // The count comes from the vector: Explicit(500, 32, {250, 300, 350}) covers codes 32 to 34
    // and leaves 500 for the others.
    TWidths table(byDefault);
    table.AddExplicitRange(first, widths.size(), widths.data());
    return table;
}

// An entry as text: names keep their slash, arrays their brackets, and an entry that is not there
// reads "none", so that presence and value are checked with one comparison.
std::string Entry(const PDF::CObjectPtr& dictionary, const char* key) {
    return DescribeValue(dictionary->GetEntry(key));
}

// The bytes after the stream's filters are undone, so a compressed font file can be compared with
// the program it was made from.
std::string Decoded(const PDF::CObjectPtr& stream) {
    return PDF::Testing::ReadAll(stream->GetDecodedStream().Get());
}

// Each case changes at most one field of default metrics and looks at one entry. Zero is not
// treated alike: Ascent and CapHeight are written as 0, XHeight, Leading and FontWeight are left
// out, and CapHeight goes away only when negative. StemV is 88 by default. The nonsymbolic bit 32
// is added unless bit 4 is set, so 64 becomes 96 and 36 becomes 4.
TEST(FontCreation, DescriptorEntries) {
    struct Case {
        const char* what;
        std::function<void(DOC::CFontMetrics&)> change;
        const char* key;
        const char* expected;
    } cases[] = {
        {"nonsymbolic", [](DOC::CFontMetrics& m) { m.m_eFlags = DOC::TFontFlags(0); }, "Flags", "32"},
        {"symbolic", [](DOC::CFontMetrics& m) { m.m_eFlags = DOC::TFontFlags(4); }, "Flags", "4"},
        // The bits are exclusive: symbolic wins.
        {"both bits", [](DOC::CFontMetrics& m) { m.m_eFlags = DOC::TFontFlags(36); }, "Flags", "4"},
        {"italic", [](DOC::CFontMetrics& m) { m.m_eFlags = DOC::TFontFlags(64); }, "Flags", "96"},
        {"zero box", [](DOC::CFontMetrics&) {}, "FontBBox", "none"},
        {"box", [](DOC::CFontMetrics& m) { m.m_boundingBox = ZAZ::CRect(-10, -200, 900, 800); }, "FontBBox",
         "[-10 -200 900 800]"},
        {"cap height 0", [](DOC::CFontMetrics&) {}, "CapHeight", "0"},
        {"negative cap height", [](DOC::CFontMetrics& m) { m.m_dCapHeight = -1; }, "CapHeight", "none"},
        {"x height 0", [](DOC::CFontMetrics&) {}, "XHeight", "none"},
        {"x height", [](DOC::CFontMetrics& m) { m.m_dXHeight = 500; }, "XHeight", "500"},
        {"default stem", [](DOC::CFontMetrics&) {}, "StemV", "88"},
        {"no weight", [](DOC::CFontMetrics&) {}, "FontWeight", "none"},
        {"weight", [](DOC::CFontMetrics& m) { m.m_nWeight = 700; }, "FontWeight", "700"},
        {"no leading", [](DOC::CFontMetrics&) {}, "Leading", "none"},
        {"no stretch", [](DOC::CFontMetrics&) {}, "FontStretch", "none"},
        {"stretch", [](DOC::CFontMetrics& m) { m.m_stretch = Text(u"Condensed"); }, "FontStretch",
         "/Condensed"},
        {"name", [](DOC::CFontMetrics&) {}, "FontName", "/Font"},
        {"ascent always", [](DOC::CFontMetrics&) {}, "Ascent", "0"},
        {"no average width", [](DOC::CFontMetrics&) {}, "AvgWidth", "none"},
    };
    CNewDocument made;
    for (const Case& c : cases) {
        DOC::CFontMetrics metrics;
        c.change(metrics);
        const PDF::CObjectPtr descriptor = made.document->CreateFontDescriptor(kName, metrics);
        ASSERT_NE(descriptor, nullptr);
        // A positive object number means that the descriptor is an indirect object, which a font
        // dictionary can refer to.
        EXPECT_GT(descriptor->GetObjNumber(), 0) << c.what;
        EXPECT_EQ(Entry(descriptor, c.key), c.expected) << c.what;
    }
    DOC::CFontMetrics metrics;
    // The family is a text string, unlike the stretch, which is written as a name. Both sides are
    // compared as text strings, so the test does not depend on how the accented letters are
    // encoded in the entry.
    metrics.m_family = Text(u"Déjà");
    const PDF::CObjectPtr descriptor = made.document->CreateFontDescriptor(kName, metrics);
    const PDF::CTextString family{PDF::CString(descriptor->GetEntry("FontFamily")->GetStringValue())};
    EXPECT_TRUE(family == PDF::CTextString(static_cast<const unsigned short*>(metrics.m_family)));
}

// The expected text joins MissingWidth, Widths, FirstChar and LastChar. Three widths from 32 end
// at 32 + 3 - 1 = 34. A table without ranges still gets one width for code 0, equal to the
// default. Refused are a second range, a constant range even where its codes would fit, and ten
// widths from 250, which would reach 259.
TEST(FontCreation, SimpleWidths) {
    const struct {
        const char* what;
        TWidths widths;
        const char* entries;
    } cases[] = {
        {"one range", Explicit(500, 32, {250, 300, 350}), "500 [250 300 350] 32 34"},
        {"all codes", Explicit(0, 0, std::vector<double>(256, 1)), "0 256 0 255"},
        // Every width the default: no range, one width.
        {"no range", TWidths(500), "500 [500] 0 0"},
        {"two ranges",
         [] {
             TWidths table = Explicit(0, 32, {1});
             table.AddExplicitRange(40, 1, std::vector<double>{2}.data());
             return table;
         }(),
         "refused"},
        {"constant range",
         [] {
             TWidths table;
             table.AddConstantRange(32, 3, 500);
             return table;
         }(),
         "refused"},
        {"past 255", Explicit(0, 250, std::vector<double>(10, 1)), "refused"},
    };
    CNewDocument made;
    for (const auto& c : cases) {
        CLogCapture log;
        // Plain dictionaries outside the document are enough, because the method writes into what
        // it is given: the array and its bounds into the font, MissingWidth into the descriptor.
        const PDF::CObjectPtr font = new PDF::CDictionaryObject(), descriptor = new PDF::CDictionaryObject();
        const bool written = made.document->SetSimpleFontWidths(c.widths, font.Get(), descriptor.Get());
        const PDF::CObjectPtr widths = font->GetEntry("Widths");
        // The array of 256 widths is shortened to its size to keep the expected text readable.
        // After a refusal there may be no array, hence the null check before its size is asked.
        const std::string array =
            widths != nullptr && widths->GetSize() == 256 ? "256" : DescribeValue(widths);
        EXPECT_EQ(written ? Entry(descriptor, "MissingWidth") + " " + array + " " + Entry(font, "FirstChar") +
                                " " + Entry(font, "LastChar")
                          : "refused",
                  c.entries)
            << c.what;
        // Each refusal leaves one message and a table that is accepted leaves none.
        EXPECT_EQ(log.Count("simple fonts must have"), written ? 0 : 1) << c.what;
    }
}

TEST(FontCreation, CidMetrics) {
    // The constant range is given as first and count but written as first and last: 95 CIDs from 1
    // end at 95. The explicit range becomes the list form, 100 [600 700].
    TWidths widths(1000);
    widths.AddConstantRange(1, 95, 500);
    widths.AddExplicitRange(100, 2, std::vector<double>{600, 700}.data());
    // Builds a table with the given default and, on request, a constant range for CIDs 5 and 6 and
    // an explicit one for CID 10, so that both forms of W2 are written: 5 6 with one triple, and
    // 10 with a triple in brackets.
    const auto vertical = [](DOC::CVerticalGlyphMetric byDefault, bool ranges) {
        TVertical table(byDefault);
        if (ranges) {
            table.AddConstantRange(5, 2, {-900, 500, 800});
            table.AddExplicitRange(10, 1, std::vector<DOC::CVerticalGlyphMetric>{{-1000, 1, 2}}.data());
        }
        return table;
    };
    const struct {
        TVertical vertical;
        const char* dw2;
        const char* w2;
    } cases[] = {
        {vertical({-1000, 0, 880}, false), "none", "none"},
        {vertical({-1000, 120, 880}, false), "none", "none"},
        {vertical({-900, 0, 880}, false), "[880 -900]", "none"},
        {vertical({-1000, 0, 800}, true), "[800 -1000]", "[5 6 -900 500 800 10 [-1000 1 2]]"},
    };
    CNewDocument made;
    for (const auto& c : cases) {
        const PDF::CObjectPtr font = new PDF::CDictionaryObject();
        EXPECT_TRUE(made.document->SetCidGlyphMetrics(font.Get(), widths, c.vertical));
        // DW is written even when it is 1000, the value the PDF format assumes. DW2 is left out
        // when displacement and y are -1000 and 880; an x of 120 does not bring it back, as DW2
        // has no place for it. When written, y comes first: [880 -900].
        EXPECT_EQ(Entry(font, "DW"), "1000");
        EXPECT_EQ(Entry(font, "W"), "[1 95 500 100 [600 700]]");
        EXPECT_EQ(Entry(font, "DW2"), c.dw2);
        EXPECT_EQ(Entry(font, "W2"), c.w2);
    }
    const PDF::CObjectPtr empty = new PDF::CDictionaryObject();
    made.document->SetCidGlyphMetrics(empty.Get(), TWidths(), TVertical({-1000, 0, 880}));
    // Without ranges W is an empty array, not a missing entry.
    EXPECT_EQ(Entry(empty, "W"), "[]");

    const unsigned short glyphs[] = {0, 3, 258};
    const PDF::CObjectPtr map =
        made.document->CreateCidToGidMap(ZAZ::CSlice<const unsigned short>(glyphs, 3));
    // Two bytes for each CID, high byte first: 0, 3 and 258 = 0x0102 give 0000 0003 0102.
    EXPECT_EQ(Hex(map->GetDecodedStream()), "000000030102");
    EXPECT_EQ(Entry(map, "Filter"), "/FlateDecode");
    // An empty map yields the name Identity in place of a stream, which stands for glyph indices
    // equal to the CIDs.
    EXPECT_EQ(DescribeValue(made.document->CreateCidToGidMap(ZAZ::CSlice<const unsigned short>())),
              "/Identity");

    const PDF::CObjectPtr info = made.document->CreateCidSystemInfo({"Adobe", "Japan1", 6});
    // Registry and Ordering are strings in the PDF format, not names, so they are read with
    // GetStringValue.
    EXPECT_EQ(info->GetEntry("Registry")->GetStringValue(), PDF::CString("Adobe"));
    EXPECT_EQ(info->GetEntry("Ordering")->GetStringValue(), PDF::CString("Japan1"));
    EXPECT_EQ(Entry(info, "Supplement"), "6");
}

// What each format is embedded as; the font file's Subtype follows the
// parsed program.
TEST(FontCreation, FontFilesByFormat) {
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string dejaVu = FileBytes(kDejaVu);
    const struct {
        DOC::IStreamFont::TFormat format;
        const char* subtype;
        const char* key;
    } cases[] = {
        {DOC::IStreamFont::eTrueType, "/TrueType", "FontFile2"},
        {DOC::IStreamFont::eOpenTypeTrueType, "/TrueType", "FontFile3"},
    };
    // The same bytes go in twice, so the key differs by the format alone: FontFile2 for plain
    // TrueType, FontFile3 for an OpenType font with TrueType outlines. The font's Subtype is
    // /TrueType in both cases.
    for (const auto& c : cases) {
        CNewDocument made;
        const auto font =
            made.document->CreateSimpleFont(kName, DOC::CFontMetrics(), nullptr, nullptr, c.format,
                                            PDF::Testing::Memory(dejaVu).Get(), TWidths(500), true);
        ASSERT_NE(font, nullptr);
        // GetPdfFont belongs to the adapter class, not to the model's interface, so the tests cast
        // down to reach the dictionary that was written.
        auto& adapter = dynamic_cast<CSimpleFont&>(*font);
        PDF::CObject& dictionary = *adapter.GetPdfFont()->Get();
        EXPECT_EQ(Entry(&dictionary, "Subtype"), c.subtype);
        const PDF::CObjectPtr descriptor = dictionary.GetEntry("FontDescriptor");
        const PDF::CObjectPtr file = descriptor->GetEntry(c.key);
        ASSERT_NE(file, nullptr) << c.key;
        EXPECT_EQ(Entry(file, "Filter"), "/FlateDecode");
        EXPECT_TRUE(adapter.IsEmbedded());
        // The widths were given as a bare default of 500, which shows up twice: as MissingWidth
        // and as the single element of Widths.
        EXPECT_EQ(Entry(descriptor, "MissingWidth"), "500");
        EXPECT_EQ(Entry(&dictionary, "Widths"), "[500]");
    }
}

// A program that does not parse is kept as it came where the font file can
// say what it holds; a Type 1 font goes without it.
TEST(FontCreation, UnreadableProgramsAreKeptOrLeftOut) {
    static constexpr char kJunk[] = "\x00\x01\x00\x00 not a font program at all";
    // The length is taken from the array, less the closing zero, because the program begins with a
    // zero byte and a string made from the pointer alone would stop there.
    const std::string program(kJunk, sizeof kJunk - 1);
    const struct {
        DOC::IStreamFont::TFormat format;
        const char* key;
        // The entry of the font file that tells a reader what the bytes are: the uncompressed
        // length for TrueType, a Subtype for the CFF forms. It is null for Type 1, where no font
        // file is expected.
        const char* entry;
        std::string value;
    } cases[] = {
        {DOC::IStreamFont::eTrueType, "FontFile2", "Length1", std::to_string(program.size())},
        {DOC::IStreamFont::eCFF, "FontFile3", "Subtype", "/Type1C"},
        {DOC::IStreamFont::eOpenTypeCFF, "FontFile3", "Subtype", "/OpenType"},
        {DOC::IStreamFont::eType1, "FontFile", nullptr, ""},
    };
    for (const auto& c : cases) {
        CNewDocument made;
        CLogCapture log;
        const auto font =
            made.document->CreateSimpleFont(kName, DOC::CFontMetrics(), nullptr, nullptr, c.format,
                                            PDF::Testing::Memory(program).Get(), TWidths(500), true);
        ASSERT_NE(font, nullptr) << c.key;
        const PDF::CObjectPtr descriptor =
            dynamic_cast<CSimpleFont&>(*font).GetPdfFont()->Get()->GetEntry("FontDescriptor");
        const PDF::CObjectPtr file = descriptor->GetEntry(c.key);
        // The message comes once for each format, also where the program is kept.
        EXPECT_EQ(log.Count("bytes could not be read"), 1) << c.key;
        // FontFile has to state the lengths of the three parts of a Type 1 program, which are
        // known only after parsing. The font is still made, but without the program, and counts as
        // not embedded.
        if (c.entry == nullptr) {
            EXPECT_EQ(file, nullptr);
            EXPECT_FALSE(font->IsEmbedded());
            continue;
        }
        ASSERT_NE(file, nullptr) << c.key;
        // The stream is fetched anew from the document's file by its object number, so the
        // comparison covers what the file holds under that number and not just the object at hand.
        const PDF::CObjectPtr stream = made.document->GetFile()->GetObject(file->GetObjNumber(), 0);
        EXPECT_EQ(Decoded(stream), program) << c.key;
        EXPECT_EQ(Entry(file, c.entry), c.value) << c.key;
    }
    // The CID form of a bare CFF program.
    CNewDocument made;
    // The format is eCFF as in the simple font above, but here the font file's Subtype must be
    // /CIDFontType0C instead of /Type1C: the kind of font decides, since the unreadable program
    // cannot.
    DOC::CCidSystemInfo info{"Adobe", "Identity", 0};
    const auto encoding = made.document->CreateStandardCmapEncoding("Identity-H", info);
    const auto font = made.document->CreateCidFont(
        kName, DOC::CFontMetrics(), encoding.Get(), nullptr, DOC::IStreamFont::eCFF,
        PDF::Testing::Memory(program).Get(), TWidths(1000), TVertical({-1000, 0, 880}), info,
        ZAZ::CSlice<const unsigned short>(), true);
    ASSERT_NE(font, nullptr);
    // In a composite font the descriptor, and with it the font file, belongs to the descendant,
    // not to the Type0 dictionary.
    const PDF::CObjectPtr descendant =
        dynamic_cast<CCidKeyedFont&>(*font).GetPdfFont()->Get()->GetEntry("DescendantFonts")->GetAt(0);
    EXPECT_EQ(Entry(descendant->GetEntry("FontDescriptor")->GetEntry("FontFile3"), "Subtype"),
              "/CIDFontType0C");
}

// The descendant's Subtype follows the format even if nothing is embedded: the last case passes a
// TrueType program as eCFF and gets /CIDFontType0. The map is written for the embedded fonts, as a
// stream or, when empty, as /Identity; without embedding it is dropped although one was given.
TEST(FontCreation, CidFontsByFormatAndEmbedding) {
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string dejaVu = FileBytes(kDejaVu);
    const unsigned short glyphs[] = {0, 3, 258};
    const struct {
        DOC::IStreamFont::TFormat format;
        bool embed;
        ZAZ::CSlice<const unsigned short> map;
        const char* subtype;
        const char* cidToGid;
    } cases[] = {
        {DOC::IStreamFont::eOpenTypeTrueType, true, ZAZ::CSlice<const unsigned short>(glyphs, 3),
         "/CIDFontType2", "stream"},
        {DOC::IStreamFont::eTrueType, true, ZAZ::CSlice<const unsigned short>(), "/CIDFontType2",
         "/Identity"},
        {DOC::IStreamFont::eTrueType, false, ZAZ::CSlice<const unsigned short>(glyphs, 3), "/CIDFontType2",
         "none"},
        {DOC::IStreamFont::eCFF, false, ZAZ::CSlice<const unsigned short>(glyphs, 3), "/CIDFontType0",
         "none"},
    };
    for (const auto& c : cases) {
        CNewDocument made;
        DOC::CCidSystemInfo info{"Adobe", "Identity", 0};
        // The encoding has to come from the same document as the font; CreateCidFont refuses one
        // of another document, as Refusals shows.
        const auto encoding = made.document->CreateStandardCmapEncoding("Identity-H", info);
        TWidths widths(1000);
        widths.AddConstantRange(1, 95, 500);
        // A displacement of -900 differs from the format's own -1000. With the standard default
        // the comparison after reading back would pass even if nothing had been written.
        TVertical vertical({-900, 0, 880});
        const auto font = made.document->CreateCidFont(kName, DOC::CFontMetrics(), encoding.Get(), nullptr,
                                                       c.format, PDF::Testing::Memory(dejaVu).Get(), widths,
                                                       vertical, info, c.map, c.embed);
        ASSERT_NE(font, nullptr);
        auto& adapter = dynamic_cast<CCidKeyedFont&>(*font);
        PDF::CObject& type0 = *adapter.GetPdfFont()->Get();
        EXPECT_EQ(Entry(&type0, "Subtype") + " " + Entry(&type0, "Encoding"), "/Type0 /Identity-H");
        const PDF::CObjectPtr descendant = type0.GetEntry("DescendantFonts")->GetAt(0);
        EXPECT_EQ(Entry(descendant, "Subtype"), c.subtype);
        const PDF::CObjectPtr map = descendant->GetEntry("CIDToGIDMap");
        // For a stream the kind is enough here; its bytes are checked in CidMetrics.
        EXPECT_EQ(map == nullptr ? "none" : map->IsStream() ? "stream" : DescribeValue(map), c.cidToGid);
        EXPECT_EQ(adapter.IsEmbedded(), c.embed);
        // The adapter reads back what was given.
        TWidths read;
        adapter.GetGlyphWidths(read);
        // The CIDs lie on both sides of the edges of the range 1 to 95: 0 and 96 must give the
        // default 1000, 1 and 95 the 500 of the range, and 1000 is far outside.
        for (const std::uint64_t cid : {0, 1, 95, 96, 1000}) EXPECT_EQ(read[cid], widths[cid]) << cid;
        TVertical readVertical;
        adapter.GetVerticalGlyphMetrics(readVertical);
        EXPECT_EQ(readVertical.GetDefault(), vertical.GetDefault());
        DOC::CCidSystemInfo readInfo;
        adapter.GetCidSystemInfo(readInfo);
        EXPECT_EQ(readInfo.m_ordering, "Identity");
    }
}

TEST(FontCreation, Type3FontsShareTheirResources) {
    CNewDocument made;
    const auto encoding = made.document->CreateDifferenceEncoding(OneGlyphName(97, "a").data(), nullptr);
    // Both fonts are made from the same arguments, so whatever they share comes from the document
    // and not from the caller.
    const auto create = [&] {
        return made.document->CreateType3Font(kName, DOC::CFontMetrics(), encoding.Get(), nullptr,
                                              Explicit(0, 97, {600}), ZAZ::CRect(0, -100, 800, 900),
                                              ZAZ::CTransformMatrix(0.001, 0, 0, 0.001, 0, 0));
    };
    const auto first = create(), second = create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    PDF::CObject& a = *dynamic_cast<CType3Font&>(*first).GetPdfFont()->Get();
    PDF::CObject& b = *dynamic_cast<CType3Font&>(*second).GetPdfFont()->Get();
    // The addresses are compared, not the contents: both fonts must refer to the document's one
    // resource dictionary, so that a resource added to it is there for both. A copy with equal
    // entries would fail.
    EXPECT_EQ(a.GetEntry("Resources").Get(), b.GetEntry("Resources").Get());
    EXPECT_EQ(a.GetEntry("Resources").Get(),
              static_cast<PDF::CObjectPtr>(made.document->GetDocumentResources()).Get());
    // The shared dictionary stays locked from here until Finalize, so this check has to come
    // before that call and its counterpart after it.
    EXPECT_TRUE(a.GetEntry("Resources")->IsLocked());
    // One comparison covers the entries given at creation. The single width 600 sits at code 97,
    // so FirstChar is 97.
    EXPECT_EQ(Entry(&a, "Subtype") + " " + Entry(&a, "Name") + " " + Entry(&a, "FontBBox") + " " +
                  Entry(&a, "FontMatrix") + " " + Entry(&a, "Widths") + " " + Entry(&a, "FirstChar"),
              "/Type3 /Font [0 -100 800 900] [0.001 0 0 0.001 0 0] [600] 97");
    // The default width of the table is 0 and is written all the same.
    EXPECT_EQ(Entry(a.GetEntry("FontDescriptor"), "MissingWidth"), "0");
    // An index of -1 means that the key is not there: a new Type 3 font has no CharProcs.
    EXPECT_EQ(a.GetIndex("CharProcs"), -1);
    made.document->Finalize();
    EXPECT_FALSE(a.GetEntry("Resources")->IsLocked());
}

// Arguments of another kind or document, and widths no simple font holds.
TEST(FontCreation, Refusals) {
    // The handler is declared after the documents and so is destroyed before them. That is why it
    // is unplugged at the end of the test: the document would otherwise be left with a pointer to
    // a dead object.
    CNewDocument made, other;
    CRecordingHandler handler;
    CLogCapture log;
    made.document->GetErrorContextPlug()->Plug(&handler);
    // The two maps are made alike and differ only in the document they belong to, so a refusal of
    // the first is due to its origin. Objects of the other document do not report to the handler,
    // which is plugged into the first one.
    const auto foreignMap = other.document->CreateToUnicode(PDF::Testing::Memory("x").Get(), nullptr);
    const auto ownMap = made.document->CreateToUnicode(PDF::Testing::Memory("x").Get(), nullptr);
    const auto foreignCmap = other.document->CreateEmbeddedCMapEncoding(
        "X", PDF::Testing::Memory("x").Get(), nullptr, DOC::eHorizontal, {"Adobe", "Identity", 0});
    DOC::CCidSystemInfo info;
    EXPECT_EQ(made.document->CreateSimpleFont(kName, DOC::CFontMetrics(), nullptr, foreignMap.Get(),
                                              DOC::IStreamFont::eNone, nullptr, TWidths(), false),
              nullptr);
    EXPECT_EQ(made.document->CreateType3Font(kName, DOC::CFontMetrics(), nullptr, foreignMap.Get(), TWidths(),
                                             ZAZ::CRect(), ZAZ::CTransformMatrix()),
              nullptr);
    EXPECT_EQ(made.document->CreateCidFont(kName, DOC::CFontMetrics(), foreignCmap.Get(), nullptr,
                                           DOC::IStreamFont::eNone, nullptr, TWidths(), TVertical(), info,
                                           ZAZ::CSlice<const unsigned short>(), false),
              nullptr);
    // A CID font cannot do without an encoding, so null is refused here, while the simple font at
    // the end of the test is made with none.
    EXPECT_EQ(made.document->CreateCidFont(kName, DOC::CFontMetrics(), nullptr, nullptr,
                                           DOC::IStreamFont::eNone, nullptr, TWidths(), TVertical(), info,
                                           ZAZ::CSlice<const unsigned short>(), false),
              nullptr);
    // Each of the four refusals so far reports this code once. The vector is compared before the
    // width case, which is checked through the log instead.
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>(4, kNotImplemented));
    TWidths twoRanges = Explicit(0, 1, {1});
    // Code 1 and code 5 each get a range of their own. The map is the document's own this time,
    // which leaves the widths as the reason for the refusal.
    twoRanges.AddExplicitRange(5, 1, std::vector<double>{1}.data());
    EXPECT_EQ(made.document->CreateSimpleFont(kName, DOC::CFontMetrics(), nullptr, ownMap.Get(),
                                              DOC::IStreamFont::eNone, nullptr, twoRanges, false),
              nullptr);
    EXPECT_EQ(log.Count("simple fonts must have exactly one width range"), 1);
    // The same call with a table without ranges succeeds, so neither the map nor the missing
    // program stood in the way before. The font's ToUnicode must then be the very object of the
    // map, not a copy.
    const auto font = made.document->CreateSimpleFont(kName, DOC::CFontMetrics(), nullptr, ownMap.Get(),
                                                      DOC::IStreamFont::eNone, nullptr, TWidths(), false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(dynamic_cast<CSimpleFont&>(*font).GetPdfFont()->Get()->GetEntry("ToUnicode").Get(),
              dynamic_cast<CToUnicode&>(*ownMap).GetObject().Get());
    made.document->GetErrorContextPlug()->Plug(nullptr);
}

}  // namespace
}  // namespace PDFDOC
