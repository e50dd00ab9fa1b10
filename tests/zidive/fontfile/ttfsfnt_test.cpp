// Reading and writing whole sfnt fonts and collections, on small hand-made
// files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hang_bound.h"
#include "radeze/bsefilestream.h"
#include "ttf_support.h"
#include "zidive/fontfile/otf.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {
namespace {

using Testing::CBytesWriter;
using Testing::CLogCapture;
using Testing::GetBytes;
using Testing::MakeFont;
using Testing::Narrow;
using Testing::ReadFont;
using Testing::TBytes;
using Testing::Utf16;
using Testing::WriteFont;
using TTables = std::vector<std::pair<std::uint32_t, TBytes>>;

// Tags are compared as 32-bit numbers, which gives the byte order of their letters: cmap, glyf,
// head, name.
constexpr std::uint32_t kHead = MakeTag('h', 'e', 'a', 'd');
constexpr std::uint32_t kGlyf = MakeTag('g', 'l', 'y', 'f');
constexpr std::uint32_t kCmap = MakeTag('c', 'm', 'a', 'p');
constexpr std::uint32_t kName = MakeTag('n', 'a', 'm', 'e');

// Reads a big-endian 32-bit value, the byte order of sfnt files. The caller must make sure that
// four bytes follow from at onwards.
std::uint32_t U32At(const TBytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Adds the big-endian words of a range modulo 2 to the 32nd, as sfnt checksums are defined. The
// range is copied because a last partial word counts as if zero bytes followed it: 5 bytes are
// padded to (5 + 3) & ~3 = 8 and give two words.
std::uint32_t Checksum(const TBytes& bytes, std::size_t offset, std::size_t length) {
    TBytes padded(bytes.begin() + static_cast<long>(offset),
                  bytes.begin() + static_cast<long>(offset + length));
    padded.resize((length + 3) & ~std::size_t{3});
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < padded.size(); i += 4) sum += U32At(padded, i);
    return sum;
}

// A written file's table records, in file order.
struct CRecord {
    std::uint32_t tag, checkSum, offset, length;
};

// The table count is the 16-bit value at byte 4, and the 16-byte records follow the 12-byte offset
// table, so record 2 lies at 12 + 32 = 44. The file must hold all the records it counts.
std::vector<CRecord> Records(const TBytes& file) {
    std::vector<CRecord> records;
    const unsigned count = file[4] << 8 | file[5];
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = 12 + 16 * i;
        records.push_back({U32At(file, at), U32At(file, at + 4), U32At(file, at + 8), U32At(file, at + 12)});
    }
    return records;
}

// Returns the bytes without their padding. An empty result stands for a missing table as well as
// for one of length zero.
TBytes TableOf(const TBytes& file, std::uint32_t tag) {
    for (const CRecord& record : Records(file)) {
        if (record.tag == tag)
            return TBytes(file.begin() + record.offset, file.begin() + record.offset + record.length);
    }
    return {};
}

// Builds the 54 bytes of a head table. The word at byte 8, checkSumAdjustment, is nonzero, so a
// test can see the reader clear it. The last value but one, indexToLocFormat, is 0: loca then
// holds 16-bit offsets divided by two, the form FontTables writes.
TBytes Head() {
    CBytesWriter head;
    head.U32(0x00010000).U32(0x00010000).U32(0x12345678).U32(0x5F0F3CF5).U16(0).U16(1000).Zeros(16);
    head.U16(0).U16(0).U16(100).U16(100);  // box
    head.U16(0).U16(8).U16(2).U16(0).U16(0);
    return head.bytes;
}

// Family (name 1) and PostScript name (name 6) in US English for Windows.
TBytes NameTable(const std::string& family) {
    // The strings start after the 6-byte header and two 12-byte records, at byte 30. Both records
    // have string offset 0 and share one copy of the text, so the PostScript name equals the
    // family name, spaces included.
    CBytesWriter name;
    name.U16(0).U16(2).U16(6 + 2 * 12);
    name.U16(3).U16(1).U16(0x409).U16(1).U16(2 * family.size()).U16(0);
    name.U16(3).U16(1).U16(0x409).U16(6).U16(2 * family.size()).U16(0);
    for (char c : family) name.U16(static_cast<unsigned char>(c));
    return name.bytes;
}

// Glyph 0 empty, glyph 1 a triangle.
TTables FontTables(const std::string& family) {
    // Flag 1 marks a point on the curve with 16-bit deltas. The x deltas 0, 100, -50 and y deltas
    // 0, 0, 100 give the points (0, 0), (100, 0) and (50, 100). That takes 14 + 3 + 12 = 29 bytes,
    // and three zeros bring the glyph to 32.
    CBytesWriter glyf;
    glyf.U16(1).U16(0).U16(0).U16(100).U16(100).U16(2).U16(0);
    glyf.bytes.insert(glyf.bytes.end(), {1, 1, 1});
    glyf.U16(0).U16(100).U16(static_cast<std::uint16_t>(-50)).U16(0).U16(0).U16(100).Zeros(3);
    // The counts must agree: hhea announces two metrics, maxp two glyphs, and loca holds 0, 0, 16.
    // Doubled, these put glyph 0 at 0 to 0 and glyph 1 at 0 to 32, the whole of glyf.
    return {{kHead, Head()},
            {MakeTag('h', 'h', 'e', 'a'), CBytesWriter().U32(0x00010000).Zeros(30).U16(2).bytes},
            {MakeTag('m', 'a', 'x', 'p'), CBytesWriter().U32(0x00005000).U16(2).bytes},
            {MakeTag('h', 'm', 't', 'x'), CBytesWriter().U16(500).U16(0).U16(600).U16(0).bytes},
            {MakeTag('l', 'o', 'c', 'a'), CBytesWriter().U16(0).U16(0).U16(16).bytes},
            {kGlyf, glyf.bytes},
            {kName, NameTable(family)}};
}

// Needs a file with a head table, since its adjustment word brings the sum of the whole file to
// the fixed value. A failing ASSERT_LE ends this helper before the table is copied, but the
// calling test goes on.
void ExpectWellFormed(const TBytes& file) {
    EXPECT_EQ(Checksum(file, 0, file.size()), 0xB1B0AFBAu);
    std::uint32_t previous = 0;
    for (const CRecord& record : Records(file)) {
        // Strictly less also rules out two records with the same tag.
        EXPECT_LT(previous, record.tag);
        previous = record.tag;
        EXPECT_EQ(record.offset % 4, 0u);
        ASSERT_LE(std::size_t{record.offset} + record.length, file.size());
        TBytes table(file.begin() + record.offset, file.begin() + record.offset + record.length);
        // The checksum of head is defined with checkSumAdjustment taken as zero, because the
        // adjustment is worked out from the finished file.
        if (record.tag == kHead) std::memset(table.data() + 8, 0, 4);
        EXPECT_EQ(record.checkSum, Checksum(table, 0, table.size())) << std::hex << record.tag;
    }
}

TEST(TtfSfnt, ReadsAcceptedTablesAndWritesThemBack) {
    TTables tables = FontTables("Alpha");
    tables.push_back({MakeTag('z', 'z', 'z', 'z'), TBytes(8, 7)});  // private tag
    tables.push_back({MakeTag('k', 'e', 'r', 'n'), {}});
    tables.push_back({MakeTag('g', 'a', 's', 'p'), TBytes(8, 1)});
    tables.push_back({MakeTag('G', 'P', 'O', 'S'), TBytes(8, 2)});
    TBytes file = MakeFont(tables);
    // gasp's record claims the whole file: dropped. GPOS lies past the end:
    // listed without data.
    auto patch = [&file](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    // FontTables fills records 0 to 6, so gasp is record 9 and GPOS record 10. Within a record the
    // offset starts at byte 8 and the length at byte 12.
    patch(12 + 16 * 9 + 12, static_cast<std::uint32_t>(file.size()));
    patch(12 + 16 * 10 + 8, 0x10000);

    CTTF font;
    const CLogCapture log;
    ASSERT_TRUE(ReadFont(font, file));
    EXPECT_EQ(log.Count("Reading TrueType font \"Alpha\"..."), 1);
    EXPECT_EQ(log.Count("TTF: Unable to read data of table 0x47504f53"), 1);
    EXPECT_EQ(log.Count("Offset table contains invalid entries."), 0);
    EXPECT_EQ(font.GetTable(MakeTag('z', 'z', 'z', 'z')), nullptr);
    EXPECT_EQ(font.GetTable(MakeTag('g', 'a', 's', 'p')), nullptr);
    ASSERT_NE(font.GetTable(MakeTag('G', 'P', 'O', 'S')), nullptr);
    EXPECT_EQ(font.GetTable(MakeTag('G', 'P', 'O', 'S'))->m_nLength, 0u);
    EXPECT_EQ(font.GetTable(MakeTag('k', 'e', 'r', 'n')), nullptr);
    EXPECT_EQ(font.m_aDirectory.size(), 9u);
    EXPECT_EQ(font.m_nFileLength, file.size());
    EXPECT_EQ(font.GetTable(kHead), &font.m_head);
    // The file held 0x12345678 here, so the reader clears the adjustment in its copy. Writing
    // works out a new one, which is why the comparison below blanks these four bytes on both
    // sides.
    EXPECT_EQ(U32At(GetBytes(font.m_head), 8), 0u);
    EXPECT_EQ(font.m_maxp.numGlyphs, 2);

    bool written = false;
    const TBytes out = WriteFont(font, &written);
    ASSERT_TRUE(written);
    EXPECT_EQ(font.m_nFileLength, out.size());
    ExpectWellFormed(out);
    // The GPOS entry without data is not written, nor is the private tag; the seven tables of
    // FontTables remain.
    EXPECT_EQ(Records(out).size(), 7u);
    for (auto [tag, expected] : FontTables("Alpha")) {
        TBytes got = TableOf(out, tag);
        if (tag == kHead) {
            ASSERT_EQ(got.size(), 54u);
            std::memset(got.data() + 8, 0, 4);
            std::memset(expected.data() + 8, 0, 4);
        }
        EXPECT_EQ(got, expected) << std::hex << tag;
    }

    // Fields changed and bytes dropped: those tables are rebuilt, and the
    // result reads back to the same file.
    font.m_head.unitsPerEm = 2048;
    // Without bytes, the writer has to build these tables from their parsed fields. loca and glyf
    // are not in the list and keep their bytes.
    for (CTable* table :
         std::initializer_list<CTable*>{&font.m_head, &font.m_hhea, &font.m_maxp, &font.m_hmtx, &font.m_name})
        table->Alloc(0);
    const TBytes rebuilt = WriteFont(font);
    ExpectWellFormed(rebuilt);
    CTTF again;
    ASSERT_TRUE(ReadFont(again, rebuilt));
    EXPECT_EQ(again.m_head.unitsPerEm, 2048);
    EXPECT_EQ(WriteFont(again), rebuilt);
}

TEST(TtfSfnt, OffsetTableAndVersionAreChecked) {
    TBytes file = MakeFont(FontTables("Alpha"));
    // Byte 7 is the low byte of searchRange. Seven tables call for 16 * 4 = 0x40, since 4 is the
    // largest power of two not above 7. The wrong 0x80 is logged once, and the read still
    // succeeds.
    file[7] = 0x80;  // searchRange 0x80 + 0x40 for 7 tables
    CTTF font;
    {
        const CLogCapture log;
        EXPECT_TRUE(ReadFont(font, file));
        EXPECT_EQ(log.Count("Offset table contains invalid entries."), 1);
    }
    for (std::uint32_t version : {0x00010000u, MakeTag('t', 'r', 'u', 'e'), MakeTag('O', 'T', 'T', 'O')}) {
        for (int i = 0; i < 4; ++i) file[i] = static_cast<unsigned char>(version >> (24 - 8 * i));
        EXPECT_TRUE(ReadFont(font, file)) << std::hex << version;
    }
    // The last version tried was OTTO, so its last two bytes stay and the version becomes
    // 0x0002544F, none of those accepted above.
    file[0] = 0x00, file[1] = 0x02;
    EXPECT_FALSE(ReadFont(font, file));
    EXPECT_FALSE(ReadFont(font, TBytes()));
    EXPECT_FALSE(font.Read(nullptr, nullptr, true));
}

TEST(TtfSfnt, WriteSortsTheDirectoryAndReportsFailures) {
    CTTF empty;
    bool written = false;
    EXPECT_EQ(WriteFont(empty, &written), (TBytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(written);

    CTTF font;
    CTable glyf, cmap;
    Testing::SetBytes(font.m_head, Head());
    font.m_head.OnLoad(&font);
    Testing::SetBytes(cmap, TBytes(6, 3));
    Testing::SetBytes(glyf, TBytes(5, 9));
    // The tables are added as head, cmap, glyf, which is not tag order, so the sorted records
    // below are the writer's work.
    font.AddTable(kHead, &font.m_head);
    font.AddTable(kCmap, &cmap);
    font.AddTable(kGlyf, &glyf);
    const TBytes out = WriteFont(font);
    ExpectWellFormed(out);
    const std::vector<CRecord> records = Records(out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tag, kCmap);
    EXPECT_EQ(records[1].tag, kGlyf);
    EXPECT_EQ(records[2].tag, kHead);
    // Three records end at 12 + 48 = 60, where cmap starts. Its 6 bytes and the 5 of glyf are each
    // padded to 8, which puts glyf at 68 and head at 76.
    EXPECT_EQ(records[0].offset, 12u + 3 * 16);
    EXPECT_EQ(records[1].offset, records[0].offset + 8);
    EXPECT_EQ(records[2].offset, records[1].offset + 8);
    // Write sorts the font's own directory, so a position in m_aDirectory may not survive a write.
    EXPECT_EQ(font.m_aDirectory[0].tag, kCmap);

    EXPECT_FALSE(font.Write(nullptr));
    // On Linux a write to /dev/full fails for lack of space. The output is buffered, so Write must
    // also report a failure that shows up when the buffer is passed on.
    const ZAZ::CObjectPtr<ZAZ::CFileStream> full(
        new ZAZ::CFileStream("/dev/full", ZAZ::CFileStream::eWrite, nullptr));
    if (!full->IsValid()) GTEST_SKIP() << "no /dev/full";
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(full, false));
    EXPECT_FALSE(font.Write(output));
}

// A collection of the given fonts: header, every directory, then the tables.
TBytes MakeCollection(const std::vector<TTables>& fonts) {
    CBytesWriter file;
    file.Text("ttcf").U32(0x00010000).U32(static_cast<std::uint32_t>(fonts.size()));
    // The header and one 4-byte offset per font come first. For two fonts of seven tables the
    // directories lie at 20 and 20 + 124 = 144, and the table data starts at 268.
    std::uint32_t directory = static_cast<std::uint32_t>(12 + 4 * fonts.size());
    for (const TTables& tables : fonts) {
        file.U32(directory);
        directory += static_cast<std::uint32_t>(12 + 16 * tables.size());
    }
    std::uint32_t offset = directory;
    for (const TTables& tables : fonts) {
        file.U32(0x00010000).U16(static_cast<unsigned>(tables.size())).U16(0).U16(0).U16(0);
        for (const auto& [tag, bytes] : tables) {
            file.U32(tag).U32(0).U32(offset).U32(static_cast<std::uint32_t>(bytes.size()));
            // Offsets count from the start of the collection and must advance by the padded sizes
            // that the last loop writes, in the same order; otherwise later records point at the
            // wrong bytes. A table of 54 bytes takes 56.
            offset += static_cast<std::uint32_t>((bytes.size() + 3) & ~std::size_t{3});
        }
    }
    for (const TTables& tables : fonts) {
        for (const auto& [tag, bytes] : tables) {
            file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
            file.Zeros((4 - bytes.size() % 4) % 4);
        }
    }
    return file.bytes;
}

std::string FamilyRead(const CTTF& font) {
    return Narrow(font.m_name.GetName(kFontFamily, kPlatformWindows));
}

TEST(TtfCollection, PicksTheFontByName) {
    const TBytes file = MakeCollection({FontTables("Alpha"), FontTables("Beta Sans")});
    struct Case {
        const char* asked;
        const char* family;
        int notFound;
    };
    // A null name takes the first font without a message. BetaSans finds the family stored as Beta
    // Sans, so the match disregards spaces. Gamma matches nothing, so the first font is read and
    // one message logged.
    for (const Case& c : {Case{nullptr, "Alpha", 0}, Case{"BetaSans", "Beta Sans", 0},
                          Case{"Alpha", "Alpha", 0}, Case{"Gamma", "Alpha", 1}}) {
        CTTF font;
        const CLogCapture log;
        const std::vector<unsigned short> asked = Utf16(c.asked ? c.asked : "");
        ASSERT_TRUE(ReadFont(font, file, c.asked ? asked.data() : nullptr));
        EXPECT_EQ(FamilyRead(font), c.family);
        EXPECT_EQ(log.Count("not found in collection."), c.notFound);
        EXPECT_EQ(font.m_nFileLength, file.size());
    }
}

TEST(TtfCollection, DamagedCollectionsAreRefusedQuickly) {
    const TBytes good = MakeCollection({FontTables("Alpha"), FontTables("Beta")});
    auto withCount = [&good](std::uint32_t numFonts) {
        TBytes file = good;
        for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<unsigned char>(numFonts >> (24 - 8 * i));
        return file;
    };
    // Every offset of a 1 MB collection at one directory of 65,535 records
    // that all name one name table claiming nearly the whole file.
    CBytesWriter hostile;
    const std::uint32_t fonts = 200000;
    hostile.Text("ttcf").U32(0x00010000).U32(fonts);
    const std::uint32_t directory = 12 + 4 * fonts;
    // Neighbouring offsets differ by four bytes, so a search that skips only a repeat of the
    // previous offset would still reread the directories.
    for (std::uint32_t i = 0; i < fonts; ++i) hostile.U32(directory + 4 * (i % 2));
    hostile.U32(0x00010000).U16(0xFFFF).Zeros(6);
    while (hostile.bytes.size() < directory + 12 + 16 * 0xFFFF) hostile.Text("name").U32(0).U32(0).U32(100);

    // A search that rereads directories takes minutes on the hostile file.
    // Count asserted: the one report of each refusal, the search's own stop
    // among them; the time is a hang bound only.
    struct Case {
        const char* what;
        TBytes file;
        const char* name;
        bool read;
        const char* message;
    };
    // A count fits when its 4-byte offsets, placed after the 12-byte header, end within the file;
    // 0x7FFFFFFF of them would need almost 8 GiB. For zero fonts the message depends on whether a
    // name was asked for.
    const Case cases[] = {
        {"numFonts 0x7FFFFFFF", withCount(0x7FFFFFFF), nullptr, false,
         "Collection of 2147483647 fonts exceeds"},
        {"numFonts 0", withCount(0), nullptr, false, "Collection holds no fonts."},
        {"numFonts 0, a name asked", withCount(0), "Beta", false, "Font \"Beta\" not found in collection."},
        {"numFonts just fits", withCount(static_cast<std::uint32_t>((good.size() - 12) / 4)), nullptr, 1,
         "Reading TrueType font \"Alpha\""},
        // The first font, taken when nothing matches, has no usable tables.
        {"overlapping directories", hostile.bytes, "Nothing", false, "search stopped."},
    };
    for (const Case& c : cases) {
        CTTF font;
        const CLogCapture log;
        const std::vector<unsigned short> name = Utf16(c.name ? c.name : "");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ReadFont(font, c.file, c.name ? name.data() : nullptr), c.read) << c.what;
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start)) << c.what;
        EXPECT_EQ(log.Count(c.message), 1) << c.what;
    }
}

TEST(OtfFont, CffAndVorgTablesAreKeptAsBytes) {
    // These bytes are not real CFF or VORG data, so the tables have to pass through without being
    // parsed. The length 37 also needs padding to 40 in the file, yet must come back as 37.
    const TBytes cff(37, 0xCF), vorg(8, 0x56);
    TTables tables = FontTables("Alpha");
    tables.push_back({MakeTag('C', 'F', 'F', ' '), cff});
    tables.push_back({MakeTag('V', 'O', 'R', 'G'), vorg});
    TBytes file = MakeFont(tables);
    std::memcpy(file.data(), "OTTO", 4);

    OTF::COTF otf;
    ASSERT_TRUE(ReadFont(otf, file));
    EXPECT_EQ(otf.GetTable(MakeTag('C', 'F', 'F', ' ')), &otf.m_cff);
    EXPECT_EQ(GetBytes(otf.m_cff), cff);
    // The VORG bytes are not loaded into m_vorg, yet the file written below holds them in full.
    EXPECT_EQ(otf.m_vorg.m_nLength, 0u);
    const TBytes out = WriteFont(otf);
    ExpectWellFormed(out);
    EXPECT_EQ(U32At(out, 0), MakeTag('O', 'T', 'T', 'O'));
    EXPECT_EQ(TableOf(out, MakeTag('C', 'F', 'F', ' ')), cff);
    EXPECT_EQ(TableOf(out, MakeTag('V', 'O', 'R', 'G')), vorg);

    CTTF plain;
    ASSERT_TRUE(ReadFont(plain, file));
    const CTable* table = plain.GetTable(MakeTag('C', 'F', 'F', ' '));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetBytes(*table), cff);

    // Nothing was read into this font, so the OTTO version comes from COTF itself; an empty CTTF
    // writes 0x00010000.
    OTF::COTF fresh;
    fresh.AddTable(kHead, &fresh.m_head);
    EXPECT_EQ(U32At(WriteFont(fresh), 0), MakeTag('O', 'T', 'T', 'O'));
}

}  // namespace
}  // namespace TTF
