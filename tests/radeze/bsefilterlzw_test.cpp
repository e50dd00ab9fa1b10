#include "radeze/bsefilterlzw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "codec_test_support.h"

namespace ZAZ {
namespace {

using Testing::CCollectingHandler;
using Testing::CTestStream;
using Testing::ReportedCodes;
using Testing::TBytes;

constexpr TPDFErrorCode kMissingEndCode = 0x80300019;
constexpr TPDFErrorCode kInvalidCode = 0x8030001A;
constexpr int kClear = 256;
constexpr int kEnd = 257;

TBytes Encode(const TBytes& input, int earlyChange = 1, size_t piece = 4096) {
    CLZWParameters parameters;
    parameters.m_earlyChange = earlyChange;
    return Testing::EncodeWith([&](IByteStream* target) { return new CLZWEncodeFilter(target, &parameters); },
                               input, piece);
}

TBytes Decode(const TBytes& encoded, IErrorContext* context = nullptr, int earlyChange = 1,
              size_t piece = 1000) {
    CLZWParameters parameters;
    parameters.m_earlyChange = earlyChange;
    return Testing::DecodeWith(
        [&](IByteStream* source) { return new CLZWDecodeFilter(source, &parameters, context); }, encoded,
        piece);
}

// Packs codes of the given widths, most or least significant bit first.
class CCodePacker {
public:
    explicit CCodePacker(bool leastSignificantFirst = false)
        : m_leastSignificantFirst(leastSignificantFirst) {}

    CCodePacker& Put(int code, int width) {
        for (int bit = 0; bit < width; ++bit) {
            const int value = m_leastSignificantFirst ? (code >> bit) & 1 : (code >> (width - 1 - bit)) & 1;
            if (m_bitCount % 8 == 0) m_bytes.push_back(0);
            const int shift = m_leastSignificantFirst ? m_bitCount % 8 : 7 - m_bitCount % 8;
            m_bytes.back() = static_cast<unsigned char>(m_bytes.back() | value << shift);
            ++m_bitCount;
        }
        return *this;
    }
    CCodePacker& Put(std::initializer_list<int> codes, int width = 9) {
        for (const int code : codes) Put(code, width);
        return *this;
    }
    const TBytes& Bytes() const { return m_bytes; }

private:
    bool m_leastSignificantFirst;
    TBytes m_bytes;
    int m_bitCount = 0;
};

const TBytes kExampleInput = {45, 45, 45, 45, 45, 65, 45, 45, 45, 66};
const TBytes kExampleEncoded = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};

TEST(LZWFilterTest, ReferenceExampleEncodesAndDecodes) {
    EXPECT_EQ(Encode(kExampleInput), kExampleEncoded);
    EXPECT_EQ(Encode(kExampleInput, 1, 1), kExampleEncoded);
    CCollectingHandler handler;
    EXPECT_EQ(Decode(kExampleEncoded, &handler), kExampleInput);
    EXPECT_EQ(Decode(kExampleEncoded, &handler, 1, 1), kExampleInput);
    EXPECT_TRUE(handler.errors.empty());
}

TEST(LZWFilterTest, RoundTripsEveryInputWithAndWithoutEarlyChange) {
    for (const auto& input : Testing::RoundTripInputs()) {
        for (const int earlyChange : {0, 1}) {
            SCOPED_TRACE(input.name + " EarlyChange " + std::to_string(earlyChange));
            CCollectingHandler handler;
            EXPECT_EQ(Decode(Encode(input.bytes, earlyChange, 3001), &handler, earlyChange, 777),
                      input.bytes);
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

// Inputs that end just before, at and after the points where the codes widen
// (this random data reaches them at 255, 771, 1818 and, after the table-full
// clear code, 4197 bytes with EarlyChange 1, one byte later with 0): there the
// decoder defines one last entry and widens before it reads the end code.
TEST(LZWFilterTest, RoundTripsEndingWhereCodesWiden) {
    const TBytes random = Testing::RandomBytes(4400, 5);
    std::vector<size_t> sizes = {0, 1, 2, 3};
    for (const size_t boundary : {255, 771, 1818, 4197})
        for (size_t size = boundary - 2; size <= boundary + 2; ++size) sizes.push_back(size);
    for (const int earlyChange : {0, 1}) {
        for (const size_t size : sizes) {
            SCOPED_TRACE(std::to_string(size) + " bytes, EarlyChange " + std::to_string(earlyChange));
            const TBytes input(random.begin(), random.begin() + static_cast<long>(size));
            CCollectingHandler handler;
            EXPECT_EQ(Decode(Encode(input, earlyChange), &handler, earlyChange, 4096), input);
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

TEST(LZWFilterTest, CodesWidenOneCodeEarlierWithEarlyChange) {
    // Each literal after the first defines a table entry: the 255th literal
    // finds the next free code at 511, the 256th at 512.
    for (const int earlyChange : {0, 1}) {
        const int firstWideLiteral = earlyChange == 1 ? 255 : 256;
        CCodePacker packer;
        packer.Put(kClear, 9);
        TBytes expected;
        int width = 9;
        for (int n = 1; n <= 300; ++n) {
            if (n == firstWideLiteral) width = 10;
            packer.Put(n % 256, width);
            expected.push_back(static_cast<unsigned char>(n % 256));
        }
        packer.Put(kEnd, width);
        CCollectingHandler handler;
        EXPECT_EQ(Decode(packer.Bytes(), &handler, earlyChange), expected) << earlyChange;
        EXPECT_TRUE(handler.errors.empty());
    }
}

TEST(LZWFilterTest, EarlyChangeOutsideZeroAndOneIsClamped) {
    // Past 511 codes, so that every code width is used.
    const TBytes input = Testing::RandomBytes(3000, 9);
    for (const auto& [given, effective] : {std::pair{-1, 0}, std::pair{-7, 0}, std::pair{2, 1}}) {
        SCOPED_TRACE("EarlyChange " + std::to_string(given));
        EXPECT_EQ(Encode(input, given), Encode(input, effective));
        CLZWParameters parameters;
        parameters.m_earlyChange = given;
        const CObjectPtr<CTestStream> source(new CTestStream(Encode(input, effective)));
        const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(source, &parameters, nullptr));
        EXPECT_EQ(parameters.m_earlyChange, effective);
        EXPECT_EQ(Testing::ReadRest(decoder), input);
    }
}

TEST(LZWFilterTest, CodeAboutToBeDefinedRepeatsThePreviousString) {
    // 65 66 then 259 (the next free code): "AB" + "B" + "BB".
    const TBytes encoded = CCodePacker().Put({kClear, 65, 66, 259, kEnd}).Bytes();
    EXPECT_EQ(Decode(encoded), Testing::BytesOf("ABBB"));
}

TEST(LZWFilterTest, LeastSignificantBitFirstDataIsDetected) {
    const TBytes encoded = CCodePacker(true).Put({kClear, 65, 66, 258, kEnd}).Bytes();
    ASSERT_EQ(encoded[0], 0x00);
    ASSERT_EQ(encoded[1] % 2, 1);
    CLZWParameters parameters;  // asks for EarlyChange 1
    const CObjectPtr<CTestStream> source(new CTestStream(encoded));
    const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(source, &parameters, nullptr));
    EXPECT_TRUE(parameters.m_leastSignificantBitFirst);
    EXPECT_EQ(parameters.m_earlyChange, 0);
    EXPECT_EQ(Testing::ReadRest(decoder), Testing::BytesOf("ABAB"));

    struct Case {
        TBytes source;
        bool leastSignificantFirst;
    };
    for (const Case& c :
         {Case{{0x00}, true}, Case{{}, false}, Case{{0x00, 0x02}, false}, Case{kExampleEncoded, false}}) {
        CLZWParameters detected;
        detected.m_leastSignificantBitFirst = !c.leastSignificantFirst;
        const CObjectPtr<CTestStream> other(new CTestStream(c.source));
        const CObjectPtr<CLZWDecodeFilter> filter(new CLZWDecodeFilter(other, &detected, nullptr));
        EXPECT_EQ(detected.m_leastSignificantBitFirst, c.leastSignificantFirst) << c.source.size();
    }
}

TEST(LZWFilterTest, LiteralWidthOutsideOneToEightFallsBackToEight) {
    CLZWParameters parameters;
    parameters.m_literalBits = 12;
    const CObjectPtr<CTestStream> source(new CTestStream(kExampleEncoded));
    const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(source, &parameters, nullptr));
    EXPECT_EQ(parameters.m_literalBits, 8);
    EXPECT_EQ(Testing::ReadRest(decoder), kExampleInput);
}

TEST(LZWFilterTest, DamagedDataReportsOnceAndKeepsEarlierBytes) {
    struct Case {
        const char* name;
        TBytes encoded;
        TBytes expected;
        TPDFErrorCode code;
    };
    const Case cases[] = {
        {"missing end code", CCodePacker().Put({kClear, 65, 66, 258}).Bytes(), Testing::BytesOf("ABAB"),
         kMissingEndCode},
        {"empty source", {}, {}, kMissingEndCode},
        {"code above the next free code", CCodePacker().Put({kClear, 65, 66, 260, 67, kEnd}).Bytes(),
         Testing::BytesOf("AB"), kInvalidCode},
        {"next free code after a clear", CCodePacker().Put({kClear, 65, kClear, 258, kEnd}).Bytes(),
         Testing::BytesOf("A"), kInvalidCode},
        {"next free code at the start", CCodePacker().Put({258, kEnd}).Bytes(), {}, kInvalidCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCollectingHandler handler;
        const CObjectPtr<CTestStream> source(new CTestStream(c.encoded));
        const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(source, nullptr, &handler));
        EXPECT_EQ(Testing::ReadRest(decoder, 1), c.expected);
        unsigned char byte;
        EXPECT_EQ(decoder->Read(&byte, 1), 0u);
        EXPECT_EQ(ReportedCodes(handler), std::vector<TPDFErrorCode>{c.code});
    }
}

// A run of one byte codes as strings one byte longer each, the last of them
// longer than most of these reads: what does not fit waits for the next read.
// Repeated lines code as strings of differing bytes, short and long, which
// reads around 8 bytes cut at every offset.
TEST(LZWFilterTest, StringsLongerThanTheReadArriveWhole) {
    TBytes lines;
    for (int line = 0; lines.size() < 30000; ++line) {
        const std::string row = "0 " + std::to_string(line % 13) + " Td (Hello, world) Tj\n";
        lines.insert(lines.end(), row.begin(), row.end());
    }
    for (const TBytes& input : {TBytes(5000, 'x'), lines}) {
        const TBytes encoded = Encode(input);
        for (const size_t piece : {1, 2, 7, 8, 9, 99, 100, 101, 4096}) {
            CCollectingHandler handler;
            EXPECT_EQ(Decode(encoded, &handler, 1, piece), input) << piece;
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

// Literals fill the table up to its last code, which still decodes; the next
// free code cannot occur once the table is full.
TEST(LZWFilterTest, FullTableRefusesTheNextFreeCode) {
    for (const int earlyChange : {0, 1}) {
        CCodePacker packer;
        packer.Put(kClear, 9);
        TBytes expected;
        int width = 9, nextCode = kEnd + 1;
        for (int n = 0; nextCode <= 4094; ++n) {
            packer.Put(n % 256, width);
            expected.push_back(static_cast<unsigned char>(n % 256));
            if (n == 0) continue;
            ++nextCode;
            if (nextCode > (1 << width) - 1 - earlyChange && width < 12) ++width;
        }
        // Code 4094 is the last two literals.
        expected.insert(expected.end(), expected.end() - 2, expected.end());
        packer.Put(4094, width).Put(4095, width);
        CCollectingHandler handler;
        EXPECT_EQ(Decode(packer.Bytes(), &handler, earlyChange), expected) << earlyChange;
        EXPECT_EQ(ReportedCodes(handler), std::vector<TPDFErrorCode>{kInvalidCode});
    }
}

// Codes with the strings they stand for, kept whole: a model of the
// decoder's table that packs each code at the width the decoder expects.
class CCodeModel {
public:
    CCodeModel(int literalBits, int earlyChange, bool leastSignificantFirst)
        : m_packer(leastSignificantFirst),
          m_literalBits(literalBits),
          m_earlyChange(leastSignificantFirst ? 0 : earlyChange),
          m_width(literalBits + 1) {
        Put(Clear());
    }

    int Clear() const { return 1 << m_literalBits; }
    int NextCode() const { return Clear() + 2 + static_cast<int>(m_strings.size()); }
    bool CanRepeat() const { return m_previous >= 0 && NextCode() <= 4094; }

    // The code's string goes to the expected bytes; the code about to be
    // defined must have a previous string.
    void Put(int code) {
        m_packer.Put(code, m_width);
        if (code == Clear()) {
            m_strings.clear();
            m_width = m_literalBits + 1;
            m_previous = -1;
            return;
        }
        if (code == Clear() + 1) return;
        const TBytes string = StringFor(code);
        m_expected.insert(m_expected.end(), string.begin(), string.end());
        if (CanRepeat()) {
            m_strings.push_back(StringOf(m_previous));
            m_strings.back().push_back(string[0]);
            if (NextCode() > (1 << m_width) - 1 - m_earlyChange && m_width < 12) ++m_width;
        }
        m_previous = code;
    }
    const TBytes& Bytes() const { return m_packer.Bytes(); }
    const TBytes& Expected() const { return m_expected; }

private:
    TBytes StringOf(int code) const {
        return code < Clear() ? TBytes{static_cast<unsigned char>(code)}
                              : m_strings[static_cast<size_t>(code - Clear() - 2)];
    }
    // The code about to be defined stands for the previous string and its
    // first byte.
    TBytes StringFor(int code) const {
        if (code < NextCode()) return StringOf(code);
        TBytes string = StringOf(m_previous);
        string.push_back(string[0]);
        return string;
    }

    CCodePacker m_packer;
    int m_literalBits;
    int m_earlyChange;
    int m_width;
    int m_previous = -1;
    std::vector<TBytes> m_strings;
    TBytes m_expected;
};

// Random literals and table codes, runs of the code about to be defined
// (strings growing by a byte each, past the eight a head holds), clears and
// tables left full, in both bit orders and at literal widths below 8: every
// code decodes to its string, whatever the reads.
TEST(LZWFilterTest, RandomCodesDecodeToTheirStrings) {
    struct Case {
        int literalBits;
        int earlyChange;
        bool leastSignificantFirst;
    };
    for (const Case c :
         {Case{8, 1, false}, Case{8, 0, false}, Case{8, 0, true}, Case{4, 1, false}, Case{7, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.literalBits) + " bits, EarlyChange " + std::to_string(c.earlyChange) +
                     (c.leastSignificantFirst ? ", least significant bit first" : ""));
        std::mt19937 random(static_cast<unsigned>(c.literalBits * 2 + c.earlyChange));
        CCodeModel model(c.literalBits, c.earlyChange, c.leastSignificantFirst);
        for (int n = 0; n < 12000; ++n) {
            const unsigned pick = random() % 1000;
            if (pick == 0 && n % 3 == 0) {
                model.Put(model.Clear());
            } else if (pick < 30 && model.CanRepeat()) {
                for (unsigned run = random() % 30; run > 0 && model.CanRepeat(); --run)
                    model.Put(model.NextCode());
            } else if (pick < 500 || model.NextCode() == model.Clear() + 2) {
                model.Put(static_cast<int>(random() % static_cast<unsigned>(model.Clear())));
            } else {
                const auto defined = static_cast<unsigned>(model.NextCode() - model.Clear() - 2);
                model.Put(model.Clear() + 2 + static_cast<int>(random() % defined));
            }
        }
        model.Put(model.Clear() + 1);
        for (const size_t piece : {40, 4099, 100000}) {
            CCollectingHandler handler;
            CLZWParameters parameters;
            parameters.m_literalBits = c.literalBits;
            parameters.m_earlyChange = c.earlyChange;
            const CObjectPtr<CTestStream> source(new CTestStream(model.Bytes()));
            const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(source, &parameters, &handler));
            EXPECT_EQ(parameters.m_leastSignificantBitFirst, c.leastSignificantFirst);
            EXPECT_EQ(Testing::ReadRest(decoder, piece), model.Expected()) << piece;
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

TEST(LZWFilterTest, EncoderWithoutDataWritesOnlyTheEndCode) {
    EXPECT_EQ(Encode({}), (TBytes{0x80, 0x80}));
    CCollectingHandler handler;
    EXPECT_TRUE(Decode(Encode({}), &handler).empty());
    EXPECT_TRUE(handler.errors.empty());
}

// Long strings are copied from where the read before wrote them: after a
// reset they must come from the new reads.
TEST(LZWFilterTest, ResetDecodesAgainFromTheStart) {
    TBytes runs;
    for (int run = 0; runs.size() < 50000; ++run)
        runs.insert(runs.end(), 1 + run % 97, static_cast<unsigned char>(run));
    for (const TBytes& input : {Testing::Pattern(50000), runs}) {
        const CObjectPtr<CTestStream> source(new CTestStream(Encode(input)));
        const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(source, nullptr, nullptr));
        EXPECT_EQ(decoder->GetPreferredBufferSize(), 8192u);
        unsigned char head[12345];
        ASSERT_EQ(decoder->Read(head, sizeof head), sizeof head);
        EXPECT_EQ(decoder->Tell(), 12345);
        EXPECT_TRUE(decoder->Reset());
        EXPECT_EQ(decoder->Tell(), 0);
        EXPECT_EQ(Testing::ReadRest(decoder), input);
    }
}

TEST(LZWFilterTest, MissingStreamsMoveNothing) {
    const CObjectPtr<CLZWDecodeFilter> decoder(new CLZWDecodeFilter(nullptr, nullptr, nullptr));
    unsigned char buffer[4] = {1, 2, 3, 4};
    EXPECT_FALSE(decoder->IsValid());
    EXPECT_EQ(decoder->Read(buffer, 4), 0u);
    const CObjectPtr<CLZWEncodeFilter> encoder(new CLZWEncodeFilter(nullptr, nullptr));
    EXPECT_FALSE(encoder->IsValid());
    EXPECT_EQ(encoder->Write(buffer, 4), 0u);
}

TEST(LZWFilterTest, ArbitraryInputNeverCrashesOrHangs) {
    int round = 0;
    for (const auto& input : Testing::DamagedInputs(Encode(Testing::RandomBytes(8000, 11)), 400, 7)) {
        CCollectingHandler handler;
        const TBytes decoded = Decode(input.bytes, &handler, ++round % 2, input.piece);
        // No code stands for more than 4096 bytes.
        EXPECT_LE(decoded.size(), input.bytes.size() * 8 * 4096 / 9);
    }
}

}  // namespace
}  // namespace ZAZ
