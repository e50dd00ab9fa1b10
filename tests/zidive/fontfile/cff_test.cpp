#include "zidive/fontfile/cff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"

namespace CFF {
namespace {

using TBytes = std::vector<unsigned char>;
using TTF::Testing::CLogCapture;

ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> BigEndianInput(const TBytes& bytes) {
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                          bytes.data(), static_cast<unsigned long>(bytes.size()))),
                                      true);
    return input;
}

void SetEntries(CIndex& index, const std::vector<std::string>& entries) {
    index.Alloc(static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        index.m_apData[i]->Alloc(static_cast<unsigned long>(entries[i].size()));
        if (!entries[i].empty())
            std::memcpy(index.m_apData[i]->m_pData, entries[i].data(), entries[i].size());
    }
}

std::vector<std::string> Entries(const CIndex& index) {
    std::vector<std::string> entries;
    for (int i = 0; i < index.m_nCount; ++i)
        entries.emplace_back(reinterpret_cast<const char*>(index.m_apData[i]->m_pData),
                             index.m_apData[i]->m_nLength);
    return entries;
}

TBytes Written(const CIndex& index) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        EXPECT_TRUE(index.Write(output));
    }
    TBytes bytes(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    if (!bytes.empty()) memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

TEST(CFFIndexTest, WrittenIndexesReadBack) {
    struct TCase {
        std::vector<std::string> entries;
        int offSize;
    };
    const std::vector<TCase> cases = {
        {{}, 0},
        {{"", "abc"}, 1},
        {{std::string(254, 'x')}, 1},
        {{std::string(255, 'x')}, 2},
        {{std::string(40000, 'a'), std::string(40000, 'b')}, 3},
    };
    for (const TCase& c : cases) {
        CIndex index;
        SetEntries(index, c.entries);
        const TBytes bytes = Written(index);
        ASSERT_EQ(bytes.size(), index.GetSize());
        if (c.entries.empty()) EXPECT_EQ(bytes, (TBytes{0, 0}));
        if (!c.entries.empty()) EXPECT_EQ(bytes[2], c.offSize);
        CIndex read;
        const auto input = BigEndianInput(bytes);
        ASSERT_TRUE(read.Read(input));
        EXPECT_EQ(Entries(read), c.entries);
        EXPECT_EQ(input->Tell(), static_cast<long long>(bytes.size()))
            << "the stream stands behind the INDEX";
    }
}

TEST(CFFIndexTest, DamagedIndexesAreRefused) {
    struct TCase {
        TBytes bytes;
        std::string message;
        int entriesRead;
    };
    TBytes large = {0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 2};  // one entry of 65,537 bytes
    large.resize(large.size() + 65537);
    TBytes largest = {0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 1};  // one entry of 65,536 bytes
    largest.resize(largest.size() + 65536);
    const std::vector<TCase> cases = {
        {{0}, "Invalid INDEX count       -1.", 0},
        {{0, 1, 0, 1, 1}, "Invalid offset size        0.", 1},
        {{0, 1, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "Invalid offset size        5.", 1},
        {{0, 2, 1, 1, 4, 3, 'a', 'b', 'c'}, "Invalid offset at index 2.", 2},
        {{0, 2, 1, 1, 4, 9, 'a', 'b', 'c'}, "", 2},  // the second entry runs past the data
        {large, "Invalid DICT size    65537", 1},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        CIndex index;
        EXPECT_FALSE(index.Read(BigEndianInput(c.bytes))) << c.message;
        EXPECT_EQ(index.m_nCount, c.entriesRead) << c.message;
        if (!c.message.empty()) EXPECT_EQ(log.Count(c.message), 1) << c.message;
    }
    CIndex index;
    EXPECT_TRUE(index.Read(BigEndianInput(largest)));
    EXPECT_EQ(index.m_apData[0]->m_nLength, 65536u);
    EXPECT_TRUE(index.Read(BigEndianInput({0, 2, 1, 1, 1, 4, 'a', 'b', 'c'})));
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"", "abc"}));
}

// A target that takes a few bytes and then no more.
class CFullMemory : public ZAZ::CMemoryStream {
public:
    explicit CFullMemory(unsigned long capacity) : m_capacity(capacity) {}
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        count = std::min(count, m_capacity);
        m_capacity -= count;
        return ZAZ::CMemoryStream::OnWrite(data, count);
    }

private:
    unsigned long m_capacity;
};

TEST(CFFIndexTest, WriteReportsATargetThatTakesNoMore) {
    CIndex index;
    SetEntries(index, {std::string(100, 'x'), "y"});
    for (const unsigned long capacity : {0ul, 3ul, 50ul, 106ul}) {
        const ZAZ::CObjectPtr<CFullMemory> memory = new CFullMemory(capacity);
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true, 16);
        EXPECT_FALSE(index.Write(output)) << capacity;
    }
    const ZAZ::CObjectPtr<CFullMemory> memory = new CFullMemory(107);
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
        new ZAZ::CBufferedOutputStream(memory, true, 16);
    EXPECT_TRUE(index.Write(output));
}

// Records the operands each operator sees and consumes them all; the
// operator 10 consumes one more than it sees.
class CRecordingParser : public CCharStringParser {
public:
    CRecordingParser() : CCharStringParser(nullptr) {}

    int OnOperation(unsigned char op, unsigned char escOp, int nOperands, Operand* stack) override {
        m_operators.push_back(op == 12 ? 1200 + escOp : op);
        m_operands.assign(stack, stack + nOperands);
        return op == 10 ? nOperands + 1 : nOperands;
    }

    std::vector<int> m_operators;
    std::vector<Operand> m_operands;
};

// Parses bytes under the rules given; the code thrown, or 0.
int ParseBytes(CRecordingParser& parser, TBytes bytes, bool dict) {
    CData block;
    block.Alloc(static_cast<unsigned long>(bytes.size()));
    if (!bytes.empty()) std::memcpy(block.m_pData, bytes.data(), bytes.size());
    try {
        parser.Parse(block, dict);
    } catch (int code) {
        EXPECT_EQ(TBytes(block.m_pData, block.m_pData + block.m_nLength), bytes)
            << "the data stay as they were";
        return code;
    }
    return 0;
}

TEST(CFFCharStringParserTest, Numbers) {
    struct TCase {
        TBytes bytes;
        std::int32_t iValue;
        double dValue;
    };
    TBytes manyExponentDigits = {30, 0x1B};
    manyExponentDigits.insert(manyExponentDigits.end(), 200, 0x99);
    manyExponentDigits.push_back(0xFF);
    const std::vector<TCase> cases = {
        {{139}, 0, 0},
        {{32}, -107, -107},
        {{246}, 107, 107},
        {{247, 0}, 108, 108},
        {{250, 0xFF}, 1131, 1131},
        {{254, 0xFF}, -1131, -1131},
        {{28, 0xFF, 0x38}, -200, -200},
        {{29, 0x80, 0, 0, 0}, INT32_MIN, INT32_MIN},
        {{255, 0xFF, 0xFF, 0x80, 0x00}, -1, -0.5},
        {{255, 0x00, 0x01, 0x80, 0x00}, 1, 1.5},
        {{30, 0x1A, 0x5F}, 2, 1.5},
        {{30, 0xE2, 0xA5, 0xFF}, -2, -2.5},
        {{30, 0x1C, 0x3F}, 0, 0.001},
        {{30, 0xD1, 0x2F}, 12, 12},
        // Beyond the 32-bit range and beyond a double, the readings saturate.
        {{30, 0x1B, 0x30, 0x0F}, INT32_MAX, 1e300},
        {{30, 0xE1, 0xB3, 0x00, 0xFF}, INT32_MIN, -1e300},
        {manyExponentDigits, INT32_MAX, DBL_MAX},
        {{30, 0x0B, 0x99, 0x99, 0xFF}, 0, 0},
    };
    for (const TCase& c : cases) {
        for (const bool dict : {true, false}) {
            if (!dict && (c.bytes[0] == 29 || c.bytes[0] == 30)) continue;
            CRecordingParser parser;
            TBytes bytes = c.bytes;
            bytes.push_back(21);
            ASSERT_EQ(ParseBytes(parser, bytes, dict), 0);
            ASSERT_EQ(parser.m_operands.size(), 1u);
            EXPECT_EQ(parser.m_operands[0].iValue, c.iValue) << int{c.bytes[0]} << " " << c.dValue;
            EXPECT_DOUBLE_EQ(parser.m_operands[0].dValue, c.dValue) << int{c.bytes[0]};
        }
    }
}

TEST(CFFCharStringParserTest, OperatorsAndFailures) {
    CLogCapture log;
    CRecordingParser parser;
    EXPECT_EQ(ParseBytes(parser, {139, 140, 12, 7, 29, 31, 22, 21}, false), 0);
    EXPECT_EQ(parser.m_operators, (std::vector<int>{1207, 29, 31, 22, 21}));
    EXPECT_EQ(ParseBytes(parser, {139, 22}, true), CCharStringParser::eUnsupportedOperand);
    EXPECT_EQ(log.Count("Operand not supported:       22"), 1);
    EXPECT_EQ(ParseBytes(parser, {28, 0xFF}, true), CCharStringParser::eEndOfData);
    EXPECT_EQ(ParseBytes(parser, {139, 12}, false), CCharStringParser::eEndOfData);
    EXPECT_EQ(ParseBytes(parser, {139, 10}, false), CCharStringParser::eStackUnderflow);
    EXPECT_EQ(parser.m_nStack, 0);
    EXPECT_EQ(ParseBytes(parser, TBytes(49, 139), false), CCharStringParser::eStackOverflow);
    EXPECT_EQ(parser.m_nError, CCharStringParser::eStackOverflow);
    EXPECT_EQ(parser.m_nStack, 0);
    EXPECT_EQ(log.Count("Stack overflow"), 1);
}

// A subroutine call parses another block inside the operator; the caller's
// data and position come back.
class CCallingParser : public CCharStringParser {
public:
    CCallingParser() : CCharStringParser(nullptr) {
        m_subroutine.Alloc(2);
        m_subroutine.m_pData[0] = 140;  // 1
        m_subroutine.m_pData[1] = 11;   // return
    }

    int OnOperation(unsigned char op, unsigned char, int nOperands, Operand* stack) override {
        m_seen.push_back(op);
        if (op == 10) {
            Parse(m_subroutine, false);
            return 0;
        }
        if (op == 14) m_sum = stack[0].iValue + stack[1].iValue;
        return op == 11 ? 0 : nOperands;
    }

    CData m_subroutine;
    std::vector<int> m_seen;
    int m_sum = 0;
};

TEST(CFFCharStringParserTest, NestedParsesShareTheStack) {
    CCallingParser parser;
    CData block;
    block.Alloc(3);
    const unsigned char code[] = {141, 10, 14};  // 2 callsubr endchar
    std::memcpy(block.m_pData, code, 3);
    EXPECT_EQ(parser.Parse(block, false), 0);
    EXPECT_EQ(parser.m_seen, (std::vector<int>{10, 11, 14}));
    EXPECT_EQ(parser.m_sum, 3);
    CData empty;
    parser.m_nStack = 0;
    EXPECT_EQ(parser.Parse(empty, false), 0);
    EXPECT_EQ(empty.m_nLength, 0u);
}

// fontTools' CFF reader (python3-fonttools) writes the CFF table of each
// OpenType font (of a collection, its first) and describes the INDEXes that follow its header (names, Top
// DICTs, strings, global subroutines) and the CharStrings INDEX of its first
// font: where each starts, its count and a digest of its entries.
constexpr const char* kFontToolsIndexes = R"(
import io, sys
from fontTools import cffLib
from fontTools.ttLib import TTFont

def digest(entries):
    h = 0xcbf29ce484222325
    for entry in entries:
        for byte in len(entry).to_bytes(4, 'big') + entry:
            h = ((h ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return h

for path, out in zip(sys.argv[1::2], sys.argv[2::2]):
    font = TTFont(path, fontNumber=0) if path.endswith('.ttc') else TTFont(path)
    data = font.getTableData('CFF ')
    open(out, 'wb').write(data)
    print('F ' + out)
    f = io.BytesIO(data)
    f.seek(data[2])
    for i in range(4):
        start = f.tell()
        index = cffLib.Index(f, isCFF2=False)
        end = f.tell()
        print(start, len(index), digest([index[j] for j in range(len(index))]))
        f.seek(end)
    start = font['CFF '].cff.topDictIndex[0].rawDict['CharStrings']
    f.seek(start)
    index = cffLib.Index(f, isCFF2=False)
    print(start, len(index), digest([index[j] for j in range(len(index))]))
)";

std::uint64_t Digest(const CIndex& index) {
    std::uint64_t h = 0xcbf29ce484222325;
    const auto mix = [&h](unsigned char byte) { h = (h ^ byte) * 0x100000001b3; };
    for (int i = 0; i < index.m_nCount; ++i) {
        const CData& entry = *index.m_apData[i];
        for (int shift = 24; shift >= 0; shift -= 8)
            mix(static_cast<unsigned char>(entry.m_nLength >> shift));
        for (std::uint64_t j = 0; j < entry.m_nLength; ++j) mix(entry.m_pData[j]);
    }
    return h;
}

TEST(CFFIndexTest, IndexesOfInstalledFontsMatchFontTools) {
    namespace fs = std::filesystem;
    std::vector<fs::path> fonts;
    std::error_code error;
    for (const char* folder :
         {"/usr/share/fonts/opentype/urw-base35", "/usr/share/texmf/fonts/opentype/public/lm",
          "/usr/share/fonts/opentype/stix", "/usr/share/fonts/opentype/noto"}) {
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".otf" || name.rfind("NotoSansCJK", 0) == 0)
                fonts.push_back(entry.path());
        }
    }
    if (fonts.empty() || !PDF::Testing::HasPython("fontTools.cffLib"))
        GTEST_SKIP() << "needs python3-fonttools and OpenType fonts with CFF outlines";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cff-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string arguments;
    for (const fs::path& font : fonts)
        arguments += "'" + font.string() + "' '" + (folder / font.filename()).string() + ".cff' ";
    std::istringstream reference(PDF::Testing::RunPython(kFontToolsIndexes, arguments));
    int compared = 0;
    std::vector<unsigned char> table;
    for (std::string line; std::getline(reference, line);) {
        if (line.rfind("F ", 0) == 0) {
            std::ifstream in(line.substr(2), std::ios::binary);
            table.assign(std::istreambuf_iterator<char>(in), {});
            ++compared;
            continue;
        }
        long long start = 0;
        int count = 0;
        std::uint64_t digest = 0;
        std::istringstream(line) >> start >> count >> digest;
        const auto input = BigEndianInput(table);
        ASSERT_TRUE(input->Seek(start));
        CIndex index;
        ASSERT_TRUE(index.Read(input)) << line;
        EXPECT_EQ(index.m_nCount, count) << line;
        EXPECT_EQ(Digest(index), digest) << line;
    }
    EXPECT_EQ(compared, static_cast<int>(fonts.size()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CFF

namespace CFF {
namespace {

enum TMode { eDict, eType2, eType1 };

std::string Hex(const TBytes& bytes) {
    std::string text;
    char byte[4];
    for (const unsigned char b : bytes) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(byte);
    }
    return text;
}

template <class T>
std::string Generated(TMode mode, T value, bool* failed = nullptr) {
    CData block;
    CCharStringGenerator generator(block, mode == eDict, mode == eType2);
    generator.PutOpnd(value);
    if (failed != nullptr) *failed = generator.HasFailed();
    return Hex(TBytes(block.m_pData, block.m_pData + generator.m_nPosition));
}

template <class T>
struct TFormCase {
    TMode mode;
    T value;
    std::string bytes;
};

template <class T>
void ExpectForms(const std::vector<TFormCase<T>>& cases) {
    for (const TFormCase<T>& c : cases) EXPECT_EQ(Generated(c.mode, c.value), c.bytes) << c.value;
}

TEST(CFFCharStringGeneratorTest, NumberForms) {
    ExpectForms<int>({
        {eDict, 0, "8B"},
        {eDict, 107, "F6"},
        {eDict, 108, "F7 00"},
        {eDict, 1131, "FA FF"},
        {eDict, -1131, "FE FF"},
        {eDict, 1132, "1C 04 6C"},
        {eDict, -32768, "1C 80 00"},
        {eDict, 32768, "1D 00 00 80 00"},
        {eType2, -107, "20"},
        {eType2, 32767, "1C 7F FF"},
        {eType1, 40000, "FF 00 00 9C 40"},
        {eType1, -1132, "FF FF FF FB 94"},
    });
    ExpectForms<double>({
        {eDict, 0.039625, "1E A0 39 62 5F"},
        {eDict, -2.25, "1E E2 A2 5F"},
        {eDict, 0.06, "1E A0 6F"},
        {eDict, 5.0, "90"},
        {eType2, 0.5, "FF 00 00 80 00"},
        {eType2, 2.0000000001, "8D"},
        {eType2, -32767.5, "FF 80 00 80 00"},
        {eType1, 0.5, "FF 00 00 3E 80 FF 00 00 7D 00 0C 0C"},
        {eType1, 20000.5, "FF 00 00 4E 21"},
    });
}

// A Type 2 charstring has no form for these: nothing is written, and the
// failure is visible, so that no later operand reads as this one.
TEST(CFFCharStringGeneratorTest, NumbersWithoutAType2FormFail) {
    CLogCapture log;
    for (const double value : {40000.0, -40000.0, 32768.0, 32768.5, -32768.5, 1e300}) {
        bool failed = false;
        EXPECT_EQ(Generated(eType2, value, &failed), "") << value;
        EXPECT_TRUE(failed) << value;
    }
    bool failed = false;
    EXPECT_EQ(Generated(eType2, 40000, &failed), "");
    EXPECT_TRUE(failed);
    EXPECT_EQ(Generated(eType2, 32767.75, &failed), "FF 7F FF C0 00");
    EXPECT_FALSE(failed);
    EXPECT_EQ(log.Count("PutOpnd() failed."), 7);
}

TEST(CFFCharStringGeneratorTest, BlockGrowsByDoubling) {
    CData block;
    CCharStringGenerator generator(block, false, true);
    EXPECT_EQ(block.m_nLength, CCharStringGenerator::kInitialCapacity);
    for (int i = 0; i < 20000; ++i) generator.PutOp(i);
    EXPECT_EQ(generator.m_nPosition, 20000u);
    EXPECT_EQ(block.m_nLength, 4 * CCharStringGenerator::kInitialCapacity);
    EXPECT_EQ(block.m_pData[19999], 19999 & 0xFF);
    EXPECT_EQ(block.m_pData[block.m_nLength], 0);
}

// fontTools' encoders (psCharStrings) give the same bytes for integers at
// every boundary of the forms, 16.16 reals and DICT reals; only DICT
// integers beyond 1131 that fit 16 bits differ, which fontTools writes in
// five bytes and the generator in three.
TEST(CFFCharStringGeneratorTest, FormsMatchFontTools) {
    if (!PDF::Testing::HasPython("fontTools.misc.psCharStrings")) GTEST_SKIP() << "needs python3-fonttools";
    const std::vector<int> integers = {0,     107,  108,   1131,  1132,   -107,   -108,   -1131,
                                       -1132, 1000, 32767, 32768, -32768, -32769, 100000, -100000};
    const std::vector<double> fixed = {0.5, -2.25, 1.75, 32767.5, -32767.25, 0.015625};
    const std::vector<double> floats = {0.039625, -2.25, 0.06, 1.5, 123.456, -0.001, 1000.125};
    std::string script =
        "from fontTools.misc.psCharStrings import *\n"
        "h = lambda b: ' '.join('%02X' % x for x in b)\n";
    for (const int v : integers) {
        if (std::abs(v) <= 1131 || v < -32768 || v > 32767)
            script += "print(h(encodeIntCFF(" + std::to_string(v) + ")))\n";
        script += "print(h(encodeIntT1(" + std::to_string(v) + ")))\n";
        if (v >= -32768 && v <= 32767) script += "print(h(encodeIntT2(" + std::to_string(v) + ")))\n";
    }
    for (const double v : fixed) script += "print(h(encodeFixed(" + std::to_string(v) + ")))\n";
    for (const double v : floats) script += "print(h(encodeFloat(" + std::to_string(v) + ")))\n";
    std::istringstream reference(PDF::Testing::RunPython(script));
    const auto next = [&reference] {
        std::string line;
        std::getline(reference, line);
        return line;
    };
    for (const int v : integers) {
        if (std::abs(v) <= 1131 || v < -32768 || v > 32767) EXPECT_EQ(Generated(eDict, v), next()) << v;
        EXPECT_EQ(Generated(eType1, v), next()) << v;
        if (v >= -32768 && v <= 32767) EXPECT_EQ(Generated(eType2, v), next()) << v;
    }
    for (const double v : fixed) EXPECT_EQ(Generated(eType2, v), next()) << v;
    for (const double v : floats) EXPECT_EQ(Generated(eDict, v), next()) << v;
}

}  // namespace
}  // namespace CFF
