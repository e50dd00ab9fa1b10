// The small fonts of make_fixtures.py (tests/data/ttf), read, rebuilt and
// read again: the tables the rebuild models keep what the fixtures hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsestreams.h"
#include "ttf_support.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {
namespace {

using Testing::GetBytes;
using Testing::TBytes;

TBytes ReadFixture(const std::string& name) {
    std::ifstream file(CVRN_TEST_DATA_DIR + "/ttf/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The fixture read with the check, written with its modelled tables rebuilt,
// and read again into `rebuilt`.
void ReadRebuilt(const std::string& fixture, CTTF& source, CTTF& rebuilt) {
    ASSERT_TRUE(Testing::ReadFont(source, ReadFixture(fixture)));
    for (CTable* table :
         std::initializer_list<CTable*>{&source.m_cmap, &source.m_head, &source.m_name, &source.m_post})
        table->Alloc(0);
    bool written = false;
    const TBytes bytes = Testing::WriteFont(source, &written);
    ASSERT_TRUE(written);
    ASSERT_TRUE(Testing::ReadFont(rebuilt, bytes));
}

TEST(TtfFixtureFonts, EmptyPostNamesThatGlyphsUseAreWritten) {
    // The table written is the one read: three own names, the last two empty.
    CTTF original, source, rebuilt;
    ASSERT_TRUE(Testing::ReadFont(original, ReadFixture("post-empty-last-names.ttf")));
    ReadRebuilt("post-empty-last-names.ttf", source, rebuilt);
    EXPECT_EQ(rebuilt.m_post.glyphNameIndex, (std::vector<std::uint16_t>{0, 258, 259, 260}));
    EXPECT_EQ(GetBytes(rebuilt.m_post), GetBytes(original.m_post));
}

// A font followed by 2 GiB of zeros, told without length and counting the
// bytes it serves, as an inflated font file stream of a hostile PDF is.
class CFontThenZeros : public ZAZ::CObject, public ZAZ::IBasicStream<unsigned char> {
public:
    static constexpr long long kZeros = 2LL << 30;

    explicit CFontThenZeros(TBytes font) : m_font(std::move(font)) {}

    unsigned long long Served() const { return m_served; }

    using ZAZ::IBasicStream<unsigned char>::IsValid;
    bool OnIsValid() const override { return true; }
    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override {
        m_position = 0;
        return true;
    }
    long long OnTell() const override { return m_position; }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return ZAZ::kNeutralBufferSize; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const auto fontSize = static_cast<long long>(m_font.size());
        const long long left = fontSize + kZeros - m_position;
        const auto got = static_cast<unsigned long>(std::min<long long>(count, left));
        for (unsigned long i = 0; i < got; ++i, ++m_position)
            buffer[i] = m_position < fontSize ? m_font[static_cast<std::size_t>(m_position)] : 0;
        m_served += got;
        return got;
    }

private:
    TBytes m_font;
    long long m_position = 0;
    unsigned long long m_served = 0;
};

// Read through the caching stream over such a source, a font keeps every
// table a read from memory keeps, and learns its length from its directory:
// the zeros behind it are not read (the cache reads ahead a block).
TEST(TtfFixtureFonts, StreamsOfUnknownLengthAreReadToTheFontsEnd) {
    for (const char* fixture : {"right-of-origin.ttf", "cff.otf"}) {
        SCOPED_TRACE(fixture);
        const TBytes bytes = ReadFixture(fixture);
        CTTF known, unknown;
        ASSERT_TRUE(Testing::ReadFont(known, bytes));
        const ZAZ::CObjectPtr<CFontThenZeros> source(new CFontThenZeros(bytes));
        const ZAZ::CObjectPtr<ZAZ::IByteStream> cached(
            new ZAZ::CCachedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(source.Get())));
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(cached, false));
        ASSERT_TRUE(unknown.Read(input, nullptr, true));
        EXPECT_EQ(unknown.m_nFileLength, bytes.size());
        EXPECT_LE(source->Served(), bytes.size() + 2 * ZAZ::kNeutralBufferSize);
        ASSERT_EQ(unknown.m_aDirectory.size(), known.m_aDirectory.size());
        for (std::size_t i = 0; i < known.m_aDirectory.size(); ++i)
            EXPECT_EQ(unknown.m_aDirectory[i].tag, known.m_aDirectory[i].tag);
        EXPECT_EQ(GetBytes(unknown.m_head), GetBytes(known.m_head));
    }
}

TEST(TtfFixtureFonts, CMapSubtablesOfFormatsNotModelledAreKeptAsRead) {
    for (const char* fixture : {"cmap-formats-4-12-14.ttf", "cmap-format-12-only.ttf"}) {
        SCOPED_TRACE(fixture);
        CTTF source, rebuilt;
        ReadRebuilt(fixture, source, rebuilt);
        ASSERT_EQ(rebuilt.m_cmap.m_records.size(), source.m_cmap.m_records.size());
        for (std::size_t i = 0; i < source.m_cmap.m_records.size(); ++i) {
            const CEncodingRecord& before = source.m_cmap.m_records[i];
            const CEncodingRecord& after = rebuilt.m_cmap.m_records[i];
            EXPECT_EQ(after.format, before.format);
            EXPECT_EQ(after.kept != nullptr, before.format == 12 || before.format == 14);
            if (after.kept) EXPECT_EQ(*after.kept, *before.kept);
        }
    }
}

TEST(TtfFixtureFonts, IsoNamesOfOneByteEncodingsKeepEveryCharacter) {
    CTTF source, rebuilt;
    ReadRebuilt("name-iso.ttf", source, rebuilt);
    std::map<unsigned, std::string> iso;
    for (const CNameRecord& record : rebuilt.m_name.m_records)
        if (record.platformID == kPlatformIso) iso[record.encodingID] = Testing::Narrow(record.GetString());
    EXPECT_EQ(iso, (std::map<unsigned, std::string>{
                       {0, "Fixture ASCII"}, {1, "Fixture UCS"}, {2, "Fixture Latin \xE9"}}));
}

TEST(TtfFixtureFonts, CffFontsAreWrittenWithTheVersionRead) {
    CTTF source, rebuilt;
    ReadRebuilt("cff.otf", source, rebuilt);
    EXPECT_EQ(rebuilt.m_iVersion, MakeTag('O', 'T', 'T', 'O'));
    EXPECT_NE(rebuilt.GetTable(MakeTag('C', 'F', 'F', ' ')), nullptr);
}

TEST(TtfFixtureFonts, HeadBoxOfGlyphsRightOfTheOriginStaysTheirs) {
    CTTF source, rebuilt;
    ReadRebuilt("right-of-origin.ttf", source, rebuilt);
    const CHead& head = rebuilt.m_head;
    EXPECT_EQ((std::vector<int>{head.xMin, head.yMin, head.xMax, head.yMax}),
              (std::vector<int>{100, 100, 430, 660}));
}

}  // namespace
}  // namespace TTF
