/*
 * Checks how CMaps turn character codes into CIDs, both for predefined CMaps found by name and for
 * embedded ones parsed from program text. Most embedded tests wrap a few mapping operators with
 * Program, parse the result with Read and then look up codes by their byte length. Where bad input
 * matters, a collecting context given to Read counts the reported errors. Other tests cover
 * splitting text into codes, building on another CMap, and adding ranges from code. The last test
 * parses installed CMap files and compares them with the predefined tables.
 */
#include "zidive/font/pdfcmapencoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "font_support.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::CCollectingContext;

constexpr TPDFErrorCode kCIDTooLarge = 0x8041031E;
constexpr TPDFErrorCode kBadValue = 0x80410607;
// The answer for a code that no entry maps. It differs from 0, which a code gets when its entry
// leads past CID 65535.
constexpr unsigned short kNone = 0xFFFF;

// Puts the body between begincmap and endcmap of a full program. Tests assert the fixed header
// values, such as the name Test-H, supplement 6 and version 10.5, so a change here must be made
// there too.
std::string Program(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def /Supplement 6 def "
           "end def\n"
           "/CMapName /Test-H def /CMapVersion 10.5 def /CMapType 1 def\n" +
           body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Parses the text into a CMap made without a PDF object. A reported error does not make the read
// fail: tests with CIDs too large or an unknown base also pass the check on CMap. With no context
// given, a test cannot count errors.
std::unique_ptr<CEmbeddedCMapEncoding> Read(const std::string& text, CCollectingContext* context = nullptr) {
    auto cmap = std::make_unique<CEmbeddedCMapEncoding>(CObjectPtr());
    ZAZ::CObjectPtr<ZAZ::IByteStream> stream =
        new ZAZ::CMemoryStream(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EXPECT_TRUE(cmap->CMap(stream.Get(), context));
    return cmap;
}

TEST(StandardCMap, IdentitiesChainsAndUnknownNames) {
    CStandardCMapEncoding h("Identity-H");
    EXPECT_EQ(h.GetCID2(0x1234), 0x1234);
    EXPECT_TRUE(h.IsIdentity());
    EXPECT_FALSE(h.IsVertical());
    EXPECT_EQ(h.GetCodeLength(), 2);
    EXPECT_EQ(h.GetCIDCount(), 65536);
    EXPECT_STREQ(h.GetOrdering(), "Identity");
    unsigned char code[2] = {};
    // The reverse lookup, from CID to code; it returns the number of code bytes written.
    EXPECT_EQ(h.GetCharCode(0x1234, code), 2);
    EXPECT_EQ(code[0], 0x34);  // low byte first
    EXPECT_EQ(code[1], 0x12);
    EXPECT_TRUE(CStandardCMapEncoding("Identity-V").IsVertical());

    // The vertical CMap holds only what differs and builds on the horizontal one.
    CStandardCMapEncoding v("90ms-RKSJ-V");
    const CStandardCMapEncoding horizontal("90ms-RKSJ-H");
    EXPECT_TRUE(v.IsVertical());
    EXPECT_STREQ(v.GetName(), "90ms-RKSJ-V");
    EXPECT_STREQ(v.GetOrdering(), "Japan1");
    EXPECT_EQ(v.GetCID2(0x889F), horizontal.GetCID2(0x889F));
    EXPECT_EQ(v.GetCID1(0x41), horizontal.GetCID1(0x41));
    EXPECT_NE(v.GetCID2(0x8141), horizontal.GetCID2(0x8141));  // ideographic comma turns
    // A length of 0 means that the codes have no single length; this CMap mixes one-byte and
    // two-byte codes.
    EXPECT_EQ(v.GetCodeLength(), 0);

    // An unknown or null name yields null here, while the CEncoding factory further down answers
    // an unknown name with Identity-H. The caller owns what either factory returns.
    EXPECT_EQ(CStandardCMapEncoding::Create("No-Such-CMap"), nullptr);
    EXPECT_EQ(CStandardCMapEncoding::Create(nullptr), nullptr);
    std::unique_ptr<CStandardCMapEncoding> created(CStandardCMapEncoding::Create("UniJIS-UCS2-H"));
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->GetName(), "UniJIS-UCS2-H");
    std::unique_ptr<CEncoding> fallback(CEncoding::Create(Testing::Name("No-Such-CMap"), nullptr, true));
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), "Identity-H");
    EXPECT_TRUE(fallback->IsIdentity());
}

TEST(EmbeddedCMap, HeaderEntriesAndLaterEntriesWin) {
    // Within a CID range the CID counts up with the code: 0x000F gives 100 + 15 = 115. The later
    // single entry replaces 0x0010 alone, so 0x0011 still gives 117. A notdef range gives the same
    // CID for its whole span, so 0x0250 and 0x02FF both give 1.
    const auto cmap =
        Read(Program("/WMode 1 def\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                     "2 begincidrange <0000> <00FF> 100 <0100> <01FF> 1000 endcidrange\n"
                     "1 begincidchar <0010> 5 endcidchar\n"
                     "1 beginnotdefrange <0200> <02FF> 1 endnotdefrange\n"));
    EXPECT_STREQ(cmap->GetName(), "Test-H");
    EXPECT_STREQ(cmap->GetRegistry(), "Adobe");
    EXPECT_EQ(cmap->GetSupplement(), 6);
    EXPECT_DOUBLE_EQ(cmap->GetVersion(), 10.5);
    EXPECT_TRUE(cmap->IsVertical());
    EXPECT_EQ(cmap->GetCodeLength(), 2);
    EXPECT_FALSE(cmap->IsIdentity());
    const struct {
        unsigned short code;
        unsigned short cid;
    } cases[] = {{0x0000, 100},  {0x000F, 115}, {0x0010, 5}, {0x0011, 117},  {0x00FF, 355},
                 {0x0100, 1000}, {0x0250, 1},   {0x02FF, 1}, {0x0300, kNone}};
    for (const auto& c : cases) EXPECT_EQ(cmap->GetCID2(c.code), c.cid) << std::hex << c.code;
    // Codes of different lengths are distinct: the one-byte code 10 is not the two-byte code 0010.
    EXPECT_EQ(cmap->GetCID1(0x10), kNone);
    // One more than the largest CID: the second range ends at 1000 + 255 = 1255.
    EXPECT_EQ(cmap->GetCIDCount(), 1256);
    unsigned char code[2] = {};
    // CID 1001 is the second of the range that starts at 0x0100, hence code 0x0101. Both bytes are
    // equal, so byte order is pinned by the Identity-H test, not here.
    EXPECT_EQ(cmap->GetCharCode(1001, code), 2);
    EXPECT_EQ(code[0], 0x01);
    EXPECT_EQ(code[1], 0x01);
}

TEST(EmbeddedCMap, CIDsPastTheLargestAndOddCodes) {
    CCollectingContext context;
    const auto cmap = Read(Program("1 begincidrange <0010> <0030> 65520 endcidrange\n"
                                   "1 begincidchar <0040> 70000 endcidchar\n"
                                   "1 begincidrange <000100> <0001FF> 5 endcidrange\n"
                                   "1 begincidrange <41> <5A> 34 endcidrange\n"),
                           &context);
    // One error per entry, not per code: the range from 65520 overflows for the 17 codes 0x0020 to
    // 0x0030 but counts once, and the single CID 70000 is the other.
    EXPECT_EQ(context.Count(kCIDTooLarge), 2);
    EXPECT_EQ(cmap->GetCID2(0x0010), 65520);
    // The last code that fits: 65520 + 15 = 65535. From 0x0020 on the CID would pass 65535, so the
    // code gets 0 instead of a wrapped value.
    EXPECT_EQ(cmap->GetCID2(0x001F), 65535);
    EXPECT_EQ(cmap->GetCID2(0x0020), 0);
    EXPECT_EQ(cmap->GetCID2(0x0030), 0);
    EXPECT_EQ(cmap->GetCID2(0x0040), 0);
    // The three-byte range is no two-byte one.
    EXPECT_EQ(cmap->GetCID2(0x0100), kNone);
    // The code is passed as a number with its length in bytes: 0x000105 is 5 past the range's
    // start, so 5 + 5 = 10.
    EXPECT_EQ(cmap->GetLongCID(0x000105, 3), 10);
    EXPECT_EQ(cmap->GetCID1(0x42), 35);
    EXPECT_EQ(cmap->GetCodeLength(), 0);
}

TEST(EmbeddedCMap, CodesOfThreeAndFourBytesGetCIDs) {
    CCollectingContext context;
    // The code <ABCDEF> has three bytes although no code-space range has that length; the lookup
    // by CID entry still finds it. The second CID range reaches 65535 at its sixth code,
    // <82308135>, and overflows from <82308136> on.
    const auto cmap = Read(Program("3 begincodespacerange <00> <80> <8140> <FEFE> <81308130> <FE39FE39>\n"
                                   "endcodespacerange\n"
                                   "2 begincidrange <81308130> <81308139> 100 <82308130> <82308139> 65530\n"
                                   "endcidrange\n"
                                   "2 begincidchar <81308132> 7 <ABCDEF> 9 endcidchar\n"
                                   "1 beginnotdefrange <FE308130> <FE39FE39> 3 endnotdefrange\n"),
                           &context);
    EXPECT_EQ(context.Count(kCIDTooLarge), 1);
    const struct {
        const char* code;
        int length;
        unsigned short cid;
    } cases[] = {
        {"\x81\x30\x81\x31", 4, 101},   {"\x81\x30\x81\x32", 4, 7},  // the later entry wins
        {"\x81\x30\x81\x33", 4, 103},   {"\x82\x30\x81\x35", 4, 65535},
        {"\x82\x30\x81\x36", 4, 0},  // past the largest CID
        {"\xFE\x31\x90\x30", 4, 3},  // notdef
        {"\x83\x30\x81\x30", 4, kNone}, {"\xAB\xCD\xEF", 3, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cid);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.code);
        EXPECT_EQ(cmap->GetCID(bytes, c.length), c.cid);
    }
    // The literal is split before the A because a hex escape takes in every hex digit that
    // follows; unsplit, \x40A would be one escape.
    const auto* text = reinterpret_cast<const unsigned char*>(
        "\x81\x30\x81\x31\x81\x40"
        "A");
    // The text divides into 81308131, 8140 and 41, and the last argument is the number of bytes
    // left at each step.
    EXPECT_EQ(cmap->GetCodeSize(text, 7), 4);
    EXPECT_EQ(cmap->GetCodeSize(text + 4, 3), 2);
    EXPECT_EQ(cmap->GetCodeSize(text + 6, 1), 1);
}

TEST(StandardCMap, GBK2KCodesOfFourBytes) {
    CStandardCMapEncoding h("GBK2K-H");
    CStandardCMapEncoding v("GBK2K-V");
    const auto* text = reinterpret_cast<const unsigned char*>(
        "\x82\x35\x87\x38\xD6\xD0"
        "A");
    for (const CStandardCMapEncoding* cmap : {&h, &v}) {
        EXPECT_EQ(cmap->GetCodeSize(text, 7), 4);
        EXPECT_EQ(cmap->GetCID(text, 4), 29058);  // U+4DB5
        EXPECT_EQ(cmap->GetCodeSize(text + 4, 3), 2);
        EXPECT_EQ(cmap->GetCodeSize(text + 6, 1), 1);
    }
    // GetCID takes the bytes as they stand in the text, first byte highest, so D6 D0 is the code
    // 0xD6D0.
    EXPECT_EQ(h.GetCID(text + 4, 2), h.GetCID2(0xD6D0));
    // The same four bytes as a number; this CMap maps no such code.
    EXPECT_EQ(CStandardCMapEncoding("GBK-EUC-H").GetLongCID(0x82358738, 4), kNone);
}

TEST(EmbeddedCMap, UseCMapNamesAPredefinedBase) {
    CCollectingContext context;
    // A base name that is not predefined is reported once and leaves the CMap without a base, but
    // the rest of the program is still read.
    const auto unknown = Read(Program("/Adobe-Japan1-UCS2 usecmap\n"), &context);
    EXPECT_EQ(context.Count(kBadValue), 1);
    EXPECT_EQ(unknown->GetBase(), nullptr);

    // Shows the order of lookup: the CMap's own CID entries come before the base, and the base's
    // mapping comes before the CMap's own notdef range. So 0x3044 keeps the base's CID although
    // the notdef range covers it.
    const auto cmap =
        Read(Program("/UniJIS-UCS2-H usecmap\n"
                     "1 begincidchar <3042> 9999 endcidchar\n"
                     "1 beginnotdefrange <0000> <FFFF> 1 endnotdefrange\n"));
    ASSERT_NE(cmap->GetBase(), nullptr);
    const CStandardCMapEncoding base("UniJIS-UCS2-H");
    EXPECT_EQ(cmap->GetCID2(0x3042), 9999);
    EXPECT_EQ(cmap->GetCID2(0x3044), base.GetCID2(0x3044));
    // Makes sure that the base really maps 0x3044; otherwise the comparison above would not show
    // the base winning over the notdef range.
    EXPECT_NE(base.GetCID2(0x3044), kNone);
    EXPECT_EQ(cmap->GetCID2(0xE000), base.GetCID2(0xE000));
}

TEST(EmbeddedCMap, StreamsReadThroughTheFactoryWithoutLooping) {
    const std::string body = Program("1 begincidrange <0000> <00FF> 10 endcidrange\n");
    // Object 3 names itself as its UseCMap, so following that entry without a guard would never
    // end. It is written out in full because the "stream:" form, used for object 4, cannot add
    // dictionary entries. Both must give 10 + 1 = 11 for code 0x0001.
    Testing::CFontDocument file({{3, "<</UseCMap 3 0 R /Length " + std::to_string(body.size()) +
                                         ">>\nstream\n" + body + "\nendstream"},
                                 {4, "stream:" + body}});
    for (int number : {3, 4}) {
        std::unique_ptr<CEncoding> cmap(CEncoding::Create(file.Object(number), nullptr, true));
        ASSERT_NE(cmap, nullptr) << number;
        EXPECT_EQ(cmap->GetCID2(0x0001), 11);
        EXPECT_STREQ(cmap->GetName(), "Test-H");
    }
}

// A code takes the length of its code-space range, and an unknown code does
// not swallow the start of the next.
TEST(EmbeddedCMap, CodesSplitByCodeSpaceRanges) {
    const auto cmap =
        Read(Program("4 begincodespacerange <00> <80> <8140> <FEFE> <81308130> <FE39FE39>\n"
                     "<FF> <FF> endcodespacerange\n"));
    // The last cases are broken codes. 81 30 20 30 starts like a four-byte code, but 20 is outside
    // that range's third byte, 81 to FE, so two bytes are taken and reading resumes at 20. Input
    // that ends early, such as 81 alone, never gives a size beyond the bytes present.
    const struct {
        std::string bytes;
        int size;
    } cases[] = {
        {"\x41\x81\x40", 1}, {"\x81\x40", 2}, {"\x81\x30\x81\x30", 4}, {"\x81\x30", 2},
        {"\xFF\x41", 1},     {"\x81", 1},     {"\x81\x20\x41", 2},     {"\x81\x30\x20\x30\x41", 2},
    };
    for (const auto& c : cases) {
        const auto* text = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(cmap->GetCodeSize(text, static_cast<int>(c.bytes.size())), c.size) << c.bytes;
    }
    // Without code-space ranges the tables decide.
    const auto tables = Read(Program("1 begincidrange <20> <7E> 1 endcidrange\n"));
    // 0x41 lies in the one-byte range and takes one byte; 0x81 does not, and takes two.
    const unsigned char text[] = {0x41, 0x81, 0x40};
    EXPECT_EQ(tables->GetCodeSize(text, 3), 1);
    EXPECT_EQ(tables->GetCodeSize(text + 1, 2), 2);
}

TEST(EmbeddedCMap, BuiltInCode) {
    // Built from a caller's array of ranges instead of a program; the null tables go with counts
    // of 0. The range maps 0x0000 to 0x00FF onto CIDs 0 to 255, which gives the CID count of 256
    // below.
    const CCodeRange two[] = {{0x0000, 0x00FF, 0}};
    CEmbeddedCMapEncoding cmap(nullptr, 0, two, 1, nullptr, 0, nullptr, 0, "Built", false, "Japan1");
    EXPECT_STREQ(cmap.GetRegistry(), "Adobe");
    EXPECT_STREQ(cmap.GetOrdering(), "Japan1");
    // Codes are given as hex strings in angle brackets, and 0 means success. In the next call the
    // null end makes a range of the single code 0x0100.
    EXPECT_EQ(cmap.AddCIDRange("<41>", "<5A>", 34), 0);
    EXPECT_EQ(cmap.AddNotdefRange("<0100>", nullptr, 1), 0);
    EXPECT_EQ(cmap.GetCID1(0x42), 35);
    EXPECT_EQ(cmap.GetCID2(0x0100), 1);
    EXPECT_EQ(cmap.GetCIDCount(), 256);

    unsigned short out[2] = {};
    // The result counts bytes, not units. Characters that are not hex digits, here the blank and
    // the x, are skipped, leaving 81 40.
    EXPECT_EQ(ConvertCode("<81 4x0>", out, 4), 2);
    EXPECT_EQ(out[0], 0x8140);
    // The string holds five bytes, but the limit of 4 stops the conversion; that is exactly the
    // size of out, two 16-bit units.
    EXPECT_EQ(ConvertCode("<8140 8141 82>", out, 4), 4);
}

// Ranges that all overlap are resolved once, not each against every other.
TEST(EmbeddedCMap, ManyOverlappingRangesStayFast) {
    // All 100 ranges cover every two-byte code, so the last one, starting at CID 99, must win:
    // 0x1234 gives 0x1234 + 99.
    std::string body = "100 begincidrange\n";
    for (int i = 0; i < 100; ++i) body += "<0000> <FFFF> " + std::to_string(i) + "\n";
    body += "endcidrange\n";
    std::string chars;
    // Makes 656 blocks of 100 entries, 65600 in all. The mask wraps the last 64 onto codes 0 to
    // 63, which are thus mapped twice; the code checked, 0x0065 = 101, is outside them and is
    // entry 1 of block 1, so its CID is 1.
    for (int block = 0; block < 65536 / 100 + 1; ++block) {
        chars += "100 begincidchar\n";
        for (int i = 0; i < 100; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "<%04X> %d\n", (block * 100 + i) & 0xFFFF, i);
            chars += line;
        }
        chars += "endcidchar\n";
    }
    const auto ranges = Read(Program(body));
    const auto singles = Read(Program(chars));
    EXPECT_EQ(ranges->GetCID2(0x1234), 0x1234 + 99);
    EXPECT_EQ(singles->GetCID2(0x0065), 1);
}

// Every predefined CMap, read from poppler-data's file of its name as an
// embedded CMap, gives the predefined tables' CID for every code.
TEST(EmbeddedCMap, PublishedFilesMatchThePredefinedTables) {
    const std::string folder = "/usr/share/poppler/cMap/";
    // One file stands for the whole package: without it the test is skipped, but once it exists a
    // missing file of another CMap is a failure.
    if (!std::ifstream(folder + "Adobe-Japan1/H")) GTEST_SKIP() << "poppler-data is not installed";
    for (const CStandardCMap& record : g_StandardCMap) {
        // Identity CMaps lie directly in the folder, the others in a subfolder named after their
        // ordering, such as Adobe-Japan1.
        const bool identity = std::string_view(record.m_ordering) == "Identity";
        const std::string path =
            folder + (identity ? "" : "Adobe-" + std::string(record.m_ordering) + "/") + record.m_name;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        const auto embedded = Read(text.str());
        const CStandardCMapEncoding predefined(record.m_name);
        // Compares all 256 one-byte and then all 65536 two-byte codes. ASSERT ends the test at the
        // first difference, so one bad table does not print thousands of failures.
        for (unsigned code = 0; code < 0x100; ++code)
            ASSERT_EQ(embedded->GetCID1(code), predefined.GetCID1(code)) << record.m_name << " " << code;
        for (unsigned code = 0; code < 0x10000; ++code)
            ASSERT_EQ(embedded->GetCID2(code), predefined.GetCID2(code)) << record.m_name << " " << code;
    }
}

}  // namespace
}  // namespace PDF
