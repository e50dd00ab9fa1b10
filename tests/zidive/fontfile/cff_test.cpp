/*
 * Checks how CFF INDEXes, charstring and DICT data, dictionaries and string IDs are read, changed
 * and written, first on small byte sequences and then against fontTools. Data mostly travel in a
 * circle: a test fills an INDEX or dictionary, has it written to memory, and reads the bytes back
 * or compares them with the expected ones. Subclasses of the parser record what each operator
 * sees, and a log capture counts the messages that damaged input causes. For installed fonts, a
 * Python script prints its own reading as lines of text, and the model is turned into the same
 * text form before the two are compared. Those comparisons are skipped where fontTools or, if
 * needed, the fonts are missing.
 */
#include "zidive/fontfile/cff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cff_fuzz.h"
#include "cff_support.h"
#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {
namespace {

using TBytes = std::vector<unsigned char>;
using TTF::Testing::CLogCapture;

// The stream starts at offset 0 and is given the same true flag as the output stream in Written,
// so that numbers of several bytes are read in the order in which they were written.
ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> BigEndianInput(const TBytes& bytes) {
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                          bytes.data(), static_cast<unsigned long>(bytes.size()))),
                                      true);
    return input;
}

// Allocates the INDEX first and then each entry, because Entry(i) needs the slot to exist. Calling
// it again on a filled INDEX replaces the contents, as the tests of changed string tables rely on.
void SetEntries(CIndex& index, const std::vector<std::string>& entries) {
    index.Alloc(static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        index.Entry(i).Alloc(static_cast<unsigned long>(entries[i].size()));
        // An empty entry is skipped, since memcpy requires valid pointers even for a count of
        // zero.
        if (!entries[i].empty()) std::memcpy(index.Entry(i).m_pData, entries[i].data(), entries[i].size());
    }
}

// Builds each string from pointer and length, so entries holding zero bytes compare in full and
// empty ones come out as empty strings.
std::vector<std::string> Entries(const CIndex& index) {
    std::vector<std::string> entries;
    for (int i = 0; i < index.m_nCount; ++i)
        entries.emplace_back(reinterpret_cast<const char*>(index.Entry(i).m_pData), index.Entry(i).m_nLength);
    return entries;
}

TBytes Written(const CIndex& index) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        // The inner scope lets go of the buffered stream before the length is taken below, so that
        // bytes it may still hold reach the memory stream first.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        EXPECT_TRUE(index.Write(output));
    }
    TBytes bytes(static_cast<std::size_t>(memory->GetLength()));
    // Writing left the position at the end, so the stream has to go back to its start before the
    // bytes can be read.
    memory->Reset();
    if (!bytes.empty()) memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

TEST(CFFIndexTest, WrittenIndexesReadBack) {
    struct TCase {
        std::vector<std::string> entries;
        int offSize;
    };
    // The offset size follows from the last offset, which is 1 plus the bytes of data. 254 bytes
    // give 255, which fits one byte; 255 bytes give 256, which needs two; 80,000 bytes give
    // 80,001, beyond 65,535, which needs three.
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
        // An INDEX without entries is just its two-byte count: there is no offset size, and so no
        // third byte to look at.
        if (c.entries.empty()) EXPECT_EQ(bytes, (TBytes{0, 0}));
        if (!c.entries.empty()) EXPECT_EQ(bytes[2], c.offSize);
        // Both ways of reading must give the same entries and leave the stream at the same place:
        // false copies entry by entry, true makes the entries views into one block.
        for (const bool views : {false, true}) {
            CIndex read;
            const auto input = BigEndianInput(bytes);
            ASSERT_TRUE(read.Read(input, views));
            EXPECT_EQ(Entries(read), c.entries);
            EXPECT_EQ(input->Tell(), static_cast<long long>(bytes.size()))
                << "the stream stands behind the INDEX";
        }
    }
}

// Entries read as views into one block change as owned ones do: a changed
// entry takes a block of its own, keeping its leading bytes, and leaves the
// others as they were; entries swap, shrink away, grow again, are read anew
// and take blocks of their own, every block freed once (the sanitizer build
// sees a double free or a view of a freed block).
TEST(CFFIndexTest, ViewsBecomeBlocksOfTheirOwnWhenChanged) {
    CIndex written;
    SetEntries(written, {"alpha", "", "gamma", "delta"});
    const TBytes bytes = Written(written);
    CIndex index;
    ASSERT_TRUE(index.Read(BigEndianInput(bytes), true));
    CData& changed = index.Entry(0);
    // Growing from 5 to 7 bytes keeps "alpha" in front, so only bytes 5 and 6 have to be filled in
    // below.
    changed.Alloc(7);
    std::memcpy(changed.m_pData + 5, "!?", 2);
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"alpha!?", "", "gamma", "delta"}));
    // The byte just behind the 7 bytes of data is zero, which lets an entry be used as a C string.
    EXPECT_EQ(changed.m_pData[7], 0);
    CData owned;
    owned.Alloc(3);
    std::memcpy(owned.m_pData, "new", 3);
    // After the exchange the entry holds the block with "new", and the local object holds what the
    // entry had, the view of "gamma".
    index.Entry(2).Swap(owned);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(owned.m_pData), owned.m_nLength), "gamma");
    index.SwapEntries(1, 3);
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"alpha!?", "delta", "new", ""}));
    // Shrinking to 2 drops the entries from index 2 on; growing to 5 then adds three empty ones
    // and must not bring "new" back.
    index.Alloc(2);
    index.Alloc(5);
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"alpha!?", "delta", "", "", ""}));
    ASSERT_TRUE(index.Read(BigEndianInput(bytes), true));
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"alpha", "", "gamma", "delta"}));
    // Owning its entries, the INDEX frees the block they viewed.
    index.Alloc(3);
    index.OwnEntries();
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"alpha", "", "gamma"}));
    // In the data of the INDEX the byte behind "gamma" is the d of "delta". A zero at index 5
    // therefore shows that the entry has a block of its own with its own end.
    EXPECT_EQ(index.Entry(2).m_pData[5], 0);
}

// An INDEX read on use takes each entry from the stream when it is first
// asked for: an entry changed in the stream meanwhile reads as changed.
// Entries exchanged or freed before they are read keep their places, and
// the INDEX measures and writes as the one read whole. One whose data run
// past the stream is refused as Read refuses it.
TEST(CFFIndexTest, EntriesReadOnUseComeFromTheStreamWhenAskedFor) {
    const std::string a(40, 'a'), c(40, 'c'), d(40, 'd'), e(40, 'e'), x(40, 'x');
    CIndex whole;
    SetEntries(whole, {a, "", c, d, e});
    const TBytes bytes = Written(whole);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    // A buffer smaller than an entry: every entry asked for is read anew.
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), true, 16));
    CIndex index;
    ASSERT_TRUE(index.ReadOnUse(input));
    EXPECT_EQ(index.m_nCount, 5);
    // The size is known before the data are read: 2 bytes of count, 1 of offset size, 6 of offsets
    // and 160 of data make 169.
    EXPECT_EQ(index.GetSize(), bytes.size());
    // Asking for entry 0 here reads it while the stream is still unchanged; the other entries are
    // still waiting.
    EXPECT_EQ(index.Entry(0).m_nLength, 40u);
    // The count, the offset size and six 1-byte offsets precede the data.
    constexpr long long kFourthEntry = 2 + 1 + 6 + 80;
    // The data begin at 9, and a, the empty entry and c take 80 bytes, so d starts at 89. Writing
    // x over it before it has been asked for shows when it is read.
    ASSERT_TRUE(memory->Seek(kFourthEntry));
    ASSERT_EQ(memory->Write(reinterpret_cast<const unsigned char*>(x.data()), 40), 40u);
    // One side of this exchange has been read and the other has not. The waiting entry must
    // remember its old place in the stream, or slot 0 would later read the wrong 40 bytes.
    index.SwapEntries(0, 3);
    // Freeing a waiting entry empties it but keeps its slot: the count stays 5, while the size
    // falls from 169 to 129.
    index.FreeEntry(4);
    EXPECT_EQ(index.GetSize(), bytes.size() - 40);
    EXPECT_EQ(Entries(index), (std::vector<std::string>{x, "", c, a, ""}));
    SetEntries(whole, {x, "", c, a, ""});
    // The count and the offset size do not change, so the INDEX read on use has to write the same
    // bytes as one filled in memory with these five entries.
    EXPECT_EQ(Written(index), Written(whole));

    ASSERT_TRUE(input->Seek(0));
    ASSERT_TRUE(index.ReadOnUse(input));
    // The INDEX is cut to three entries while they still wait, so the read that follows concerns
    // a, the empty entry and c and leaves the last two alone.
    index.Alloc(3);
    EXPECT_TRUE(index.ReadWaitingEntries());
    EXPECT_EQ(Entries(index), (std::vector<std::string>{a, "", c}));

    // With the last byte gone, the final offset points one byte past the stream. Reading on use
    // has to notice this at once, though it would not need the data until later.
    const TBytes cut(bytes.begin(), bytes.end() - 1);
    CIndex eager, lazy;
    EXPECT_FALSE(eager.Read(BigEndianInput(cut), true));
    EXPECT_FALSE(lazy.ReadOnUse(BigEndianInput(cut)));
    // A refused INDEX keeps a count, and both ways of reading must leave the same one.
    EXPECT_EQ(lazy.m_nCount, eager.m_nCount);
}

TEST(CFFIndexTest, DamagedIndexesAreRefused) {
    struct TCase {
        TBytes bytes;
        std::string message;
        int entriesRead;
    };
    // With 4-byte offsets the two values are 1 and 0x10002, and their difference is the entry's
    // length: 65,538 - 1 = 65,537. The next one ends at 0x10001 and is one byte shorter, the
    // largest length that is accepted.
    TBytes large = {0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 2};  // one entry of 65,537 bytes
    large.resize(large.size() + 65537);
    TBytes largest = {0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 1};  // one entry of 65,536 bytes
    largest.resize(largest.size() + 65536);
    // The messages set their numbers right-aligned in eight columns, so the runs of spaces belong
    // to the text searched for. In the fourth case the offsets are 1, 4 and 3: the one at index 2
    // falls back. In the fifth the last offset is 9, which claims 8 bytes where 3 follow.
    const std::vector<TCase> cases = {
        {{0}, "Invalid INDEX count       -1.", 0},
        {{0, 1, 0, 1, 1}, "Invalid offset size        0.", 1},
        {{0, 1, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "Invalid offset size        5.", 1},
        {{0, 2, 1, 1, 4, 3, 'a', 'b', 'c'}, "Invalid offset at index 2.", 2},
        {{0, 2, 1, 1, 4, 9, 'a', 'b', 'c'}, "", 2},  // the second entry runs past the data
        {large, "Invalid DICT size    65537", 1},
    };
    // Read as views into one block, a damaged INDEX fails as read entry by
    // entry.
    for (const bool views : {false, true}) {
        for (const TCase& c : cases) {
            CLogCapture log;
            CIndex index;
            EXPECT_FALSE(index.Read(BigEndianInput(c.bytes), views)) << c.message;
            // The count already read stays in place after a failure: an INDEX that declares two
            // entries still reports two, and one whose count could not be read reports none.
            EXPECT_EQ(index.m_nCount, c.entriesRead) << c.message;
            // An empty message stands for a case in which only the failure and the count are
            // checked.
            if (!c.message.empty()) EXPECT_EQ(log.Count(c.message), 1) << c.message;
        }
        CIndex index;
        EXPECT_TRUE(index.Read(BigEndianInput(largest), views));
        EXPECT_EQ(index.Entry(0).m_nLength, 65536u);
    }
    CIndex index;
    // Equal neighbouring offsets are valid and mean an empty entry: 1, 1 and 4 give lengths 0 and
    // 3. This also takes the path on which the second argument is left out.
    EXPECT_TRUE(index.Read(BigEndianInput({0, 2, 1, 1, 1, 4, 'a', 'b', 'c'})));
    EXPECT_EQ(Entries(index), (std::vector<std::string>{"", "abc"}));
}

// A target that takes a few bytes and then no more.
class CFullMemory : public ZAZ::CMemoryStream {
public:
    // The capacity is the number of bytes the target still takes, counted over its whole life and
    // not for a single call.
    explicit CFullMemory(unsigned long capacity) : m_capacity(capacity) {}
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        // A request is cut to the room left, and the smaller count returned is how the caller
        // learns that the target is full. With 10 bytes left, a request for 16 passes on 10, and
        // the next one passes on none.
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
    // The whole INDEX takes 107 bytes: 2 of count, 1 of offset size, 3 of offsets and 101 of data.
    // The capacities end it before the count, before the offsets, within the first entry and one
    // byte short of the end; the last shows that a failure in the final buffer is reported too.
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
    // A count beyond 16 bits has no INDEX form: nothing is written.
    CIndex tooLong;
    tooLong.Alloc(CIndex::kMaxCount + 1);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> target = new ZAZ::CMemoryStream();
    // The buffered stream is a temporary and is gone at the end of this statement, so the length
    // checked next includes anything it might have flushed.
    EXPECT_FALSE(tooLong.Write(
        ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream>(new ZAZ::CBufferedOutputStream(target, true))));
    EXPECT_EQ(target->GetLength(), 0);
}

// Records the operands each operator sees and consumes them all; the
// operator 10 consumes one more than it sees.
class CRecordingParser : public CCharStringParser {
public:
    // The recorder does not touch a dictionary, so it can do without one.
    CRecordingParser() : CCharStringParser(nullptr) {}

    // The value returned is the number of operands the parser takes off the stack. Returning one
    // more than there are, as for operator 10, provokes an underflow.
    int OnOperation(unsigned char op, unsigned char escOp, int nOperands, Operand* stack) override {
        // A two-byte operator becomes one number, so 12 7 is recorded as 1207 and cannot be
        // mistaken for the one-byte operator 7.
        m_operators.push_back(op == 12 ? 1200 + escOp : op);
        m_operands.assign(stack, stack + nOperands);
        return op == 10 ? nOperands + 1 : nOperands;
    }

    // Operators add up over the life of the parser, also across several parses, while the operands
    // below are replaced at each operator and show what the latest one saw.
    std::vector<int> m_operators;
    std::vector<Operand> m_operands;
};

// Parses bytes under the rules given; the code thrown, or 0.
int ParseBytes(CRecordingParser& parser, TBytes bytes, bool dict) {
    CData block;
    block.Alloc(static_cast<unsigned long>(bytes.size()));
    if (!bytes.empty()) std::memcpy(block.m_pData, bytes.data(), bytes.size());
    try {
        // The parser reports failures by throwing an int, which is turned into a return value here
        // so that tests can compare it; 0 means that the data were parsed to the end.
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
    // A real number is a chain of half bytes after 30: here the digit 1, the exponent sign B, 400
    // nines and the end mark F. So many exponent digits would overflow an integer that simply
    // collected them.
    TBytes manyExponentDigits = {30, 0x1B};
    manyExponentDigits.insert(manyExponentDigits.end(), 200, 0x99);
    manyExponentDigits.push_back(0xFF);
    // Each number is read twice, as an integer and as a double. 250 FF is 3 * 256 + 255 + 108 =
    // 1131. A 16.16 number takes its high half as the integer, so FFFF 8000 is -1 and -0.5. A real
    // adds 0.5 and drops the fraction: 1.5 gives 2 and -2.5 gives -2. The reserved half byte D is
    // passed over, and zero stays zero whatever its exponent.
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
            // In a charstring 29 and 30 are operators, so these two number forms exist in DICT
            // data alone.
            if (!dict && (c.bytes[0] == 29 || c.bytes[0] == 30)) continue;
            CRecordingParser parser;
            TBytes bytes = c.bytes;
            // Operands become visible when an operator arrives, so one is added behind the number.
            // 21 is an operator under both sets of rules.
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
    // Under charstring rules 29, 31 and 22 are operators, although DICT data use or reserve these
    // bytes otherwise. The two numbers in front go to the operator 12 7.
    EXPECT_EQ(ParseBytes(parser, {139, 140, 12, 7, 29, 31, 22, 21}, false), 0);
    EXPECT_EQ(parser.m_operators, (std::vector<int>{1207, 29, 31, 22, 21}));
    // The same byte 22 is refused in a DICT, where operators end at 21 and it is not the start of
    // a number either.
    EXPECT_EQ(ParseBytes(parser, {139, 22}, true), CCharStringParser::eUnsupportedOperand);
    EXPECT_EQ(log.Count("Operand not supported:       22"), 1);
    // The data end within an item in both cases: 28 announces two more bytes and finds one, and 12
    // lacks the byte that completes the operator.
    EXPECT_EQ(ParseBytes(parser, {28, 0xFF}, true), CCharStringParser::eEndOfData);
    EXPECT_EQ(ParseBytes(parser, {139, 12}, false), CCharStringParser::eEndOfData);
    // One operand is on the stack and operator 10 claims two. The stack must be empty afterwards,
    // so that the same parser can be used again.
    EXPECT_EQ(ParseBytes(parser, {139, 10}, false), CCharStringParser::eStackUnderflow);
    EXPECT_EQ(parser.m_nStack, 0);
    // A charstring's stack holds 48 operands, so the last of these 49 zeros overflows it.
    EXPECT_EQ(ParseBytes(parser, TBytes(49, 139), false), CCharStringParser::eStackOverflow);
    EXPECT_EQ(parser.m_nError, CCharStringParser::eStackOverflow);
    // As after an underflow, nothing stays on the stack; the error code, however, remains readable
    // in the parser.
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
        // The call runs a complete nested parse before the operator returns. It returns 0 so that
        // neither the caller's 2 nor the 1 pushed by the subroutine is taken away.
        if (op == 10) {
            Parse(m_subroutine, false);
            return 0;
        }
        // Both operands are needed here: 2 comes from the outer block and 1 from the subroutine,
        // which gives 3 if the nested parse left the stack alone.
        if (op == 14) m_sum = stack[0].iValue + stack[1].iValue;
        // The return operator must leave its operands in place, because they are the subroutine's
        // result for its caller.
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
    // The order shows the nesting: 10 is recorded first, 11 comes from within the call, and 14 is
    // reached because the outer position was restored.
    EXPECT_EQ(parser.m_seen, (std::vector<int>{10, 11, 14}));
    EXPECT_EQ(parser.m_sum, 3);
    CData empty;
    // The earlier parse may have left operands behind; the stack is emptied by hand so that
    // parsing an empty block starts from a known state.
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

// Has to agree step for step with digest in the script above: the same start value, multiplier and
// order. Unsigned 64-bit arithmetic wraps by itself where the script has to mask.
std::uint64_t Digest(const CIndex& index) {
    std::uint64_t h = 0xcbf29ce484222325;
    const auto mix = [&h](unsigned char byte) { h = (h ^ byte) * 0x100000001b3; };
    for (int i = 0; i < index.m_nCount; ++i) {
        const CData& entry = index.Entry(i);
        // The length goes in before the bytes, high byte first, so that the borders of entries
        // count: "ab", "c" and "a", "bc" would otherwise give one digest.
        for (int shift = 24; shift >= 0; shift -= 8)
            mix(static_cast<unsigned char>(entry.m_nLength >> shift));
        for (std::uint64_t j = 0; j < entry.m_nLength; ++j) mix(entry.m_pData[j]);
    }
    return h;
}

TEST(CFFIndexTest, IndexesOfInstalledFontsMatchFontTools) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> fonts = Testing::InstalledCFFFonts();
    if (fonts.empty() || !PDF::Testing::HasPython("fontTools.cffLib"))
        GTEST_SKIP() << "needs python3-fonttools and OpenType fonts with CFF outlines";
    // The process number in the name keeps test processes running at the same time from writing
    // into each other's tables.
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cff-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string arguments;
    // Paths go in pairs, the font and the file for its table, which is how the script steps
    // through its arguments; the quotes keep spaces in a path from splitting it.
    for (const fs::path& font : fonts)
        arguments += "'" + font.string() + "' '" + (folder / font.filename()).string() + ".cff' ";
    std::istringstream reference(PDF::Testing::RunPython(kFontToolsIndexes, arguments));
    int compared = 0;
    std::vector<unsigned char> table;
    for (std::string line; std::getline(reference, line);) {
        // A line with F names the table that the following five lines describe: four INDEXes
        // behind the header and the CharStrings INDEX. The table therefore stays loaded until the
        // next such line.
        if (line.rfind("F ", 0) == 0) {
            table = PDF::Testing::LoadFile(line.substr(2));
            ++compared;
            continue;
        }
        long long start = 0;
        int count = 0;
        std::uint64_t digest = 0;
        std::istringstream(line) >> start >> count >> digest;
        // Each line gets a fresh stream placed at the offset fontTools reported, so an INDEX read
        // to a wrong end cannot disturb the next comparison.
        const auto input = BigEndianInput(table);
        ASSERT_TRUE(input->Seek(start));
        CIndex index;
        ASSERT_TRUE(index.Read(input)) << line;
        EXPECT_EQ(index.m_nCount, count) << line;
        EXPECT_EQ(Digest(index), digest) << line;
    }
    // Without this count, a script that stopped early or printed nothing would pass, because the
    // loop would find no line to disagree with.
    EXPECT_EQ(compared, static_cast<int>(fonts.size()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CFF

namespace CFF {
namespace {

// The generator knows two flags, DICT and Type 2; eType1 is the mode in which both are false.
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
    // The block must outlive the generator, which writes into it by reference, and a new pair for
    // each call keeps the numbers apart.
    CData block;
    CCharStringGenerator generator(block, mode == eDict, mode == eType2);
    generator.PutOpnd(value);
    if (failed != nullptr) *failed = generator.HasFailed();
    // The generator's position marks the end of the output, not the block's length, which includes
    // room that has not been used yet.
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
    // Integers take the shortest form their mode has. 1132 is just past the two-byte range and
    // becomes 1C with 046C; 32768 exceeds 16 signed bits and needs 1D with four bytes. Type 1
    // lacks the 1C form, so -1132 goes straight to FF with a 32-bit integer.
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
    // DICT reals are half bytes, A for the point, E for minus and F for the end, without a zero
    // before the point. A whole 5.0 becomes the integer 139 + 5 = 0x90. Type 1 has no fractions:
    // 0.5 is written as 16000 divided by 32000, while 20000.5 is rounded to 20001.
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
    // A 16.16 number ends just below 32768 and begins at -32768. Whole numbers such as 32768.0 are
    // included because their two-byte form ends at 32767 as well.
    for (const double value : {40000.0, -40000.0, 32768.0, 32768.5, -32768.5, 1e300}) {
        bool failed = false;
        EXPECT_EQ(Generated(eType2, value, &failed), "") << value;
        EXPECT_TRUE(failed) << value;
    }
    bool failed = false;
    EXPECT_EQ(Generated(eType2, 40000, &failed), "");
    EXPECT_TRUE(failed);
    // The largest whole part still works with a fraction: 7FFF is 32767 and C000 is three quarters
    // of 65536.
    EXPECT_EQ(Generated(eType2, 32767.75, &failed), "FF 7F FF C0 00");
    EXPECT_FALSE(failed);
    // Six reals and the integer 40000 failed, one message each; 32767.75 must not add an eighth.
    EXPECT_EQ(log.Count("PutOpnd() failed."), 7);
}

TEST(CFFCharStringGeneratorTest, BlockGrowsByDoubling) {
    CData block;
    CCharStringGenerator generator(block, false, true);
    EXPECT_EQ(block.m_nLength, CCharStringGenerator::kInitialCapacity);
    // PutOp keeps the low byte of its argument, so the block fills with a repeating count from
    // which a byte lost in a move to a larger block would show.
    for (int i = 0; i < 20000; ++i) generator.PutOp(i);
    EXPECT_EQ(generator.m_nPosition, 20000u);
    // Two doublings make four times the first capacity, so 20,000 bytes must lie above twice that
    // capacity and within four times it. A change of kInitialCapacity can break this expectation.
    EXPECT_EQ(block.m_nLength, 4 * CCharStringGenerator::kInitialCapacity);
    EXPECT_EQ(block.m_pData[19999], 19999 & 0xFF);
    // The zero lies behind the whole capacity, not behind the bytes written, and has to be there
    // again after each growth.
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
        // The conditions here must equal those in the comparing loop below. The script prints one
        // line for each call, and a line too many or too few would shift all later comparisons.
        if (std::abs(v) <= 1131 || v < -32768 || v > 32767)
            script += "print(h(encodeIntCFF(" + std::to_string(v) + ")))\n";
        script += "print(h(encodeIntT1(" + std::to_string(v) + ")))\n";
        if (v >= -32768 && v <= 32767) script += "print(h(encodeIntT2(" + std::to_string(v) + ")))\n";
    }
    // std::to_string prints six decimals, so the values in both lists must need no more than that:
    // 0.039625 just fits, while a seventh decimal would have Python encode another number.
    for (const double v : fixed) script += "print(h(encodeFixed(" + std::to_string(v) + ")))\n";
    for (const double v : floats) script += "print(h(encodeFloat(" + std::to_string(v) + ")))\n";
    std::istringstream reference(PDF::Testing::RunPython(script));
    // Takes the next line of the script's output with each call, which ties the comparisons to the
    // order in which the script was built. When the output has ended, it gives an empty string,
    // and the comparison fails.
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

namespace CFF {
namespace {

using TBytes = std::vector<unsigned char>;
using TTF::Testing::CLogCapture;

void Fill(CData& block, const TBytes& bytes) {
    block.Alloc(static_cast<unsigned long>(bytes.size()));
    if (!bytes.empty()) std::memcpy(block.m_pData, bytes.data(), bytes.size());
}

// Uses the block's length, which suits blocks filled by Fill or a writer; a block still held by a
// generator can be longer than its contents.
TBytes BytesOf(const CData& block) {
    return TBytes(block.m_pData, block.m_pData + block.m_nLength);
}

// Parses DICT data into the dictionary; the code thrown, or 0.
int ParseDict(CDictionary& dictionary, const TBytes& bytes) {
    CData block;
    Fill(block, bytes);
    // The parser stores each operator's values straight into the dictionary, so entries set before
    // a failure remain set when a code is returned.
    CDictParser parser(&dictionary);
    try {
        parser.Parse(block, true);
    } catch (int code) {
        return code;
    }
    return 0;
}

TBytes StoredTop(const CDictionary& dictionary) {
    CData block;
    EXPECT_TRUE(dictionary.StoreTopDict(block));
    return BytesOf(block);
}

TBytes StoredPrivate(const CDictionary& dictionary) {
    CData block;
    EXPECT_TRUE(dictionary.StorePrivateDict(block));
    return BytesOf(block);
}

// Sets a bit above the byte range, so 12 7 becomes 0x107 and differs from the plain operator 7.
// Being constexpr, it can also serve as a case label.
constexpr int Esc(int op2) {
    return 0x100 | op2;
}

// DICT data of one operator with its operands, in the generator's forms;
// Esc(b) is the operator 12 b.
TBytes Entry(const std::vector<double>& operands, int key) {
    CData block;
    CCharStringGenerator generator(block, true, false);
    for (const double value : operands) generator.PutOpnd(value);
    // Operands stand before their operator in a DICT. For Esc(1) the 12 goes out first and then
    // the low byte, so one operand 1 gives 140, 12, 1.
    if (key >= 0x100) generator.PutOp(12);
    generator.PutOp(key & 0xFF);
    return TBytes(block.m_pData, block.m_pData + generator.m_nPosition);
}

TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(CFFDictionaryTest, OperatorsFillTheirEntries) {
    CCFF font;
    CDictionary top(&font);
    const TBytes data = Concat({
        Entry({391}, 0), Entry({392}, 1), Entry({393}, Esc(0)), Entry({-10, -20, 30.5, 40}, 5),
        Entry({0.002, 0, 0.1, 0.002, 1, 2}, Esc(7)), Entry({1}, Esc(1)), Entry({300}, 15),
        Entry({40, 500}, 18), Entry({394, 395, 6}, Esc(30)), Entry({9000}, Esc(34)),
        Entry({396 + 65536}, Esc(38)),                 // string IDs keep their low 16 bits
        Entry({-12.5}, Esc(2)), Entry({99}, Esc(15)),  // read and ignored
    });
    ASSERT_EQ(ParseDict(top, data), 0);
    EXPECT_EQ(top.m_nVersion, 391);
    EXPECT_EQ(top.m_nNotice, 392);
    EXPECT_EQ(top.m_nCopyright, 393);
    EXPECT_EQ(std::vector<double>(top.m_aFontBBox, top.m_aFontBBox + 4),
              (std::vector<double>{-10, -20, 30.5, 40}));
    EXPECT_TRUE(top.m_bFontMatrix);
    EXPECT_EQ(std::vector<double>(top.m_aFontMatrix, top.m_aFontMatrix + 6),
              (std::vector<double>{0.002, 0, 0.1, 0.002, 1, 2}));
    EXPECT_TRUE(top.m_bIsFixedPitch);
    EXPECT_EQ(top.m_nCharsetOffset, 300);
    // The Private operator gives the size first and the offset second: 40 bytes at 500.
    EXPECT_EQ(top.m_nPrivateSize, 40);
    EXPECT_EQ(top.m_nPrivateOffset, 500);
    // The font counts as CID-keyed once ROS has been read; its operands are two string IDs and a
    // plain number.
    EXPECT_TRUE(top.IsCIDKeyed());
    EXPECT_EQ(top.m_nRegistry, 394);
    EXPECT_EQ(top.m_nOrdering, 395);
    EXPECT_EQ(top.m_nSupplement, 6);
    EXPECT_EQ(top.m_nCIDCount, 9000);
    EXPECT_EQ(top.m_nFontName, 396);
    EXPECT_EQ(top.m_dItalicAngle, -12.5);
}

TEST(CFFDictionaryTest, ArrayEntries) {
    const auto ones = [](int n) { return std::vector<double>(static_cast<std::size_t>(n), 1.0); };
    struct TCase {
        int key;
        int operands;  // each 1
        std::string message;
        int count;  // the last value kept is the running sum, count
    };
    // Deltas of 1 add up to 1, 2, 3 and so on. Fifteen BlueValues exceed the room for 14, and the
    // rest is dropped. Thirteen fit but do not form pairs, so the last goes and 12 remain. Stem
    // snaps need no pairs. An empty BlueValues is accepted in silence, while an empty StemSnapH is
    // reported.
    const std::vector<TCase> cases = {
        {6, 15, "BlueValues: Array overflow.", 14},      {6, 13, "Odd number of BlueValues.", 12},
        {7, 11, "OtherBlues: Array overflow.", 10},      {8, 3, "Odd number of FamilyBlues.", 2},
        {9, 1, "Odd number of FamilyOtherBlues.", 0},    {Esc(12), 0, "StemSnapH: Empty array.", 0},
        {Esc(13), 13, "StemSnapV: Array overflow.", 12}, {6, 0, "", 0},
    };
    // Brings an operator together with its array and count. The default branch is StemSnapV, so an
    // operator added to the cases needs a branch here, or it would be compared with the wrong
    // array.
    const auto array = [](const CDictionary& d, int key) -> std::pair<const double*, int> {
        switch (key) {
            case 6:
                return {d.m_aBlueValues, d.m_nBlueValues};
            case 7:
                return {d.m_aOtherBlues, d.m_nOtherBlues};
            case 8:
                return {d.m_aFamilyBlues, d.m_nFamilyBlues};
            case 9:
                return {d.m_aFamilyOtherBlues, d.m_nFamilyOtherBlues};
            case Esc(12):
                return {d.m_aStemSnapH, d.m_nStemSnapH};
            default:
                return {d.m_aStemSnapV, d.m_nStemSnapV};
        }
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        CCFF font;
        CDictionary d(&font);
        ASSERT_EQ(ParseDict(d, Entry(ones(c.operands), c.key)), 0) << c.message;
        const auto [values, count] = array(d, c.key);
        EXPECT_EQ(count, c.count) << c.message;
        // The last running sum of ones equals the number of values kept, which also shows that
        // nothing was added after the array was full.
        if (count > 0) EXPECT_EQ(values[count - 1], count) << c.message;
        if (c.message.empty()) EXPECT_TRUE(log.m_messages.empty());
        if (!c.message.empty()) EXPECT_EQ(log.Count(c.message), 1) << c.message;
    }
    CCFF font;
    CDictionary d(&font);
    // XUID as it is, BaseFontBlend as running sums.
    ASSERT_EQ(ParseDict(d, Concat({Entry({1, 2, 3}, 14), Entry({1, 2, 3}, Esc(23))})), 0);
    EXPECT_EQ(std::vector<int>(d.m_aXUID, d.m_aXUID + d.m_nXUID), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(d.m_aBaseFontBlend, d.m_aBaseFontBlend + d.m_nBaseFontBlend),
              (std::vector<int>{1, 3, 6}));
}

// An operator short of operands changes nothing and drops them, and the
// parse goes on, as the peers read such DICTs; so do the reserved bytes 25
// and 31.
TEST(CFFDictionaryTest, OperatorsShortOfOperands) {
    struct TCase {
        TBytes data;
        const char* what;
        const char* message;
    };
    const std::vector<TCase> cases = {
        {Entry({1, 2}, 5), "FontBBox", "Dictionary operator 5 lacks operands."},
        {Entry({1, 2, 3, 4, 5}, Esc(7)), "FontMatrix", "Dictionary operator 12 7 lacks operands."},
        {Entry({7}, 18), "Private", "Dictionary operator 18 lacks operands."},
        {Entry({391, 392}, Esc(30)), "ROS", "Dictionary operator 12 30 lacks operands."},
        {Entry({}, 0), "version", "Dictionary operator 0 lacks operands."},
        {Entry({}, Esc(9)), "BlueScale", "Dictionary operator 12 9 lacks operands."},
        {Entry({}, Esc(16)), "an ignored operator", "Dictionary operator 12 16 lacks operands."},
        {Entry({5, 6}, 25), "the reserved byte 25", "Dictionary operator not supported:       25"},
        {Entry({5, 6}, 31), "the reserved byte 31", "Dictionary operator not supported:       31"},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        CCFF font;
        CDictionary d(&font);
        // The faulty entry stands between two good ones. If its operands stayed on the stack,
        // FamilyName would find them in front of 392, and if the parse ended early, FamilyName
        // would be missing.
        const TBytes data = Concat({Entry({391}, 2), c.data, Entry({392}, 3)});
        CData block;
        Fill(block, data);
        CDictParser parser(&d);
        EXPECT_EQ(parser.Parse(block, true), 0) << c.what;
        EXPECT_EQ(log.Count(c.message), 1) << c.what;
        // Success alone is not enough: the parser must also leave the DICT data themselves
        // unchanged.
        EXPECT_EQ(BytesOf(block), data) << c.what;
        CDictionary expected(&font);
        expected.m_nFullName = 391;
        expected.m_nFamilyName = 392;
        // Comparing the written forms covers many entries at once, but not those the writers leave
        // out, such as XUID.
        EXPECT_EQ(StoredTop(d), StoredTop(expected)) << c.what;
        EXPECT_EQ(StoredPrivate(d), StoredPrivate(expected)) << c.what;
    }
}

TEST(CFFDictionaryTest, WritersLeaveOutDefaults) {
    CCFF font;
    CDictionary d(&font);
    // Private with size and offset 0, FontName with SID 0.
    EXPECT_EQ(StoredTop(d), (TBytes{139, 139, 18, 139, 12, 38}));
    // A Private DICT holding just defaults comes out empty, unlike the Top DICT above, which has
    // entries that are written in any case.
    EXPECT_EQ(StoredPrivate(d), TBytes{});
    struct TCase {
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*change)(CDictionary&);
        bool top;
        TBytes added;  // what the change adds to the DICT data, empty: nothing
    };
    // Two tolerances show here. The italic angle differs from its default 0 by 0.00000005 and is
    // left out, but by 0.0000002 it is written. BlueScale is told from its default more finely: a
    // difference of 0.0000000001 is enough to write it.
    const std::vector<TCase> cases = {
        {[](CDictionary& c) { c.m_dItalicAngle = 0.00000005; }, true, {}},
        {[](CDictionary& c) { c.m_dItalicAngle = 0.0000002; }, true, Entry({0.0000002}, Esc(2))},
        {[](CDictionary& c) { c.m_dUnderlinePosition = -100.00000001; }, true, {}},
        {[](CDictionary& c) { c.m_dBlueScale = 0.0396250001; }, false, Entry({0.0396250001}, Esc(9))},
        {[](CDictionary& c) { c.m_dExpansionFactor = 0.06; }, false, {}},
        {[](CDictionary& c) { c.m_nSubrsOffset = 70000; }, false, Entry({70000}, 19)},
        {[](CDictionary& c) { c.m_bForceBold = true; }, false, Entry({1}, Esc(14))},
        {[](CDictionary& c) {
             // The model holds positions and the DICT holds differences: -15, 0, 500 and 515 are
             // written as -15, 15, 500 and 15.
             c.m_nBlueValues = 4;
             const double blues[] = {-15, 0, 500, 515};
             std::copy(blues, blues + 4, c.m_aBlueValues);
         },
         false, Entry({-15, 15, 500, 15}, 6)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        CDictionary changed(&font);
        cases[i].change(changed);
        const TBytes before = cases[i].top ? StoredTop(d) : StoredPrivate(d);
        const TBytes after = cases[i].top ? StoredTop(changed) : StoredPrivate(changed);
        const TBytes& added = cases[i].added;
        if (added.empty()) EXPECT_EQ(after, before) << i;
        if (added.empty()) continue;
        EXPECT_EQ(after.size(), before.size() + added.size()) << i;
        // The added bytes are looked for anywhere, so the order of the operators stays free;
        // together with the size check this shows that the change brought in exactly one entry.
        EXPECT_NE(std::search(after.begin(), after.end(), added.begin(), added.end()), after.end()) << i;
    }
    // CID-keyed: ROS first, CIDCount only when not 8720, FDArray and FDSelect
    // always, no Private.
    CDictionary cid(&font);
    cid.m_nRegistry = 391;
    cid.m_nOrdering = 392;
    EXPECT_EQ(StoredTop(cid),
              Concat({Entry({391, 392, 0}, Esc(30)), Entry({0}, Esc(36)), Entry({0}, Esc(37))}));
    // One above the default is enough to have CIDCount written, and its place is directly behind
    // ROS.
    cid.m_nCIDCount = 8721;
    EXPECT_EQ(StoredTop(cid), Concat({Entry({391, 392, 0}, Esc(30)), Entry({8721}, Esc(34)),
                                      Entry({0}, Esc(36)), Entry({0}, Esc(37))}));
}

// Set takes over what the writers emit and the local subroutines, and drops
// everything else.
TEST(CFFDictionaryTest, SetCopiesTheWrittenEntries) {
    CCFF font;
    CDictionary source(&font);
    const TBytes topData = Concat({
        Entry({391}, 0),
        Entry({-10, -20, 30.5, 40}, 5),
        Entry({0.002, 0, 0.1, 0.002, 1, 2}, Esc(7)),
        Entry({40, 500}, 18),
        Entry({300}, 15),
        Entry({100000}, 17),
        Entry({7}, Esc(22)),
        Entry({1, 2}, 14),
        Entry({1, 2}, Esc(23)),
        Entry({397}, Esc(38)),
    });
    const TBytes privateData = Concat({
        Entry({-15, 15, 500, 15}, 6),
        Entry({0.05}, Esc(9)),
        Entry({40, 10}, Esc(12)),
        Entry({2}, Esc(17)),
        Entry({1}, Esc(14)),
        Entry({80}, 19),
        Entry({500.5}, 20),
        Entry({-3}, 21),
    });
    ASSERT_EQ(ParseDict(source, topData), 0);
    ASSERT_EQ(ParseDict(source, privateData), 0);
    // These three fields get values other than their defaults, 1, 0 and 4, so that the checks at
    // the end can tell whether Set took them over.
    source.m_nFontType = 2;
    source.m_nFID = 9;
    source.m_nLenIV = -1;
    // The second subroutine is longer than 255 bytes, so its length would not survive being kept
    // in a single byte.
    SetEntries(source.m_subrs, {"\x8b\x0b", std::string(300, '\x8c')});
    SetEntries(source.m_charStrings, {"\x0e"});
    source.m_pCharset = static_cast<unsigned short*>(std::calloc(1, sizeof(unsigned short)));

    CDictionary copy(&font);
    // The target already has a FamilyName and the source has none. Set must put it back to 0
    // instead of merging the two dictionaries.
    ParseDict(copy, Entry({395}, 3));
    ASSERT_TRUE(copy.Set(source));
    EXPECT_EQ(StoredTop(copy), StoredTop(source));
    EXPECT_EQ(StoredPrivate(copy), StoredPrivate(source));
    EXPECT_EQ(copy.m_nFamilyName, 0);
    EXPECT_EQ(copy.m_nCharStringsOffset, 100000);
    EXPECT_EQ(copy.m_nBlueValues, 4);
    // The sums -15, 0, 500 and 515 must come back as they were; adding up sums a second time would
    // give another last value.
    EXPECT_EQ(copy.m_aBlueValues[3], 515);
    EXPECT_EQ(copy.m_dDefaultWidthX, 500.5);
    EXPECT_EQ(Entries(copy.m_subrs), Entries(source.m_subrs));
    EXPECT_EQ(copy.m_charStrings.m_nCount, 0);
    EXPECT_EQ(copy.m_pCharset, nullptr);
    // Never written, so never copied.
    EXPECT_EQ(copy.m_nXUID, 0);
    EXPECT_EQ(copy.m_nBaseFontName, 0);
    EXPECT_EQ(copy.m_nBaseFontBlend, 0);
    EXPECT_EQ(copy.m_nFontType, 1);
    EXPECT_EQ(copy.m_nFID, 0);
    EXPECT_EQ(copy.m_nLenIV, 4);
}

// A number without a DICT form fails the writer; Set then leaves its target
// as it was.
TEST(CFFDictionaryTest, ValuesWithoutADictFormFail) {
    CLogCapture log;
    CCFF font;
    CDictionary source(&font);
    // Each round spoils one value, so that each writer meets it alone: the matrix and the angle
    // belong to the Top DICT, the stem width to the Private DICT.
    for (const int field : {0, 1, 2}) {
        CDictionary d(&font);
        CData block;
        // The matrix is written when this flag is set, so the round with the NaN has to set it for
        // the value to reach the generator.
        d.m_bFontMatrix = field == 0;
        if (field == 0) d.m_aFontMatrix[0] = std::nan("");
        if (field == 1) d.m_dItalicAngle = INFINITY;
        if (field == 2) d.m_dStdHW = -INFINITY;
        const bool written = field < 2 ? d.StoreTopDict(block) : d.StorePrivateDict(block);
        EXPECT_FALSE(written) << field;
        // A failed writer must leave an empty block, not the entries it had finished before the
        // bad number.
        EXPECT_EQ(block.m_nLength, 0u) << field;
    }
    // Both values are finite, but BlueValues are written as differences, and DBL_MAX - (-DBL_MAX)
    // overflows to infinity.
    source.m_nBlueValues = 2;
    source.m_aBlueValues[0] = -DBL_MAX;
    source.m_aBlueValues[1] = DBL_MAX;  // the difference is beyond a double
    CDictionary target(&font);
    target.m_nWeight = 392;
    EXPECT_FALSE(target.Set(source));
    EXPECT_EQ(target.m_nWeight, 392);
    // One message for each of the three bad fields above and one for the overflowing difference.
    EXPECT_EQ(log.Count("PutOpnd() failed."), 4);
}

TEST(CFFFontTest, Strings) {
    CLogCapture log;
    CCFF font;
    // IDs 0 to 390 belong to the standard strings, and the font's own begin at 391 with entry 0 of
    // its String INDEX.
    EXPECT_EQ(font.PutString("space"), 1);
    EXPECT_EQ(font.PutString(".notdef"), 0);
    EXPECT_EQ(font.PutString("Semibold"), 390);
    // Empty and null strings give 0, the ID that also stands for .notdef, so 0 does not tell the
    // caller which of them it was.
    EXPECT_EQ(font.PutString(""), 0);
    EXPECT_EQ(font.PutString(nullptr), 0);
    // "a1" occurs twice, as 391 and 393, and the first one is the answer. "new" becomes the fourth
    // entry, 391 + 3 = 394, and asking again must not add a fifth.
    SetEntries(font.m_stringIndex, {"a1", "b1", "a1"});
    EXPECT_EQ(font.PutString("a1"), 391);
    EXPECT_EQ(font.PutString("new"), 394);
    EXPECT_EQ(font.PutString("new"), 394);
    EXPECT_EQ(font.m_stringIndex.m_nCount, 4);
    EXPECT_STREQ(font.GetString(394), "new");
    EXPECT_STREQ(font.GetString(1), "space");
    EXPECT_STREQ(font.GetString(390), "Semibold");
    // ID 0 reads as null without a message, although .notdef has that ID; callers have to expect
    // the null.
    EXPECT_EQ(font.GetString(0), nullptr);
    EXPECT_TRUE(log.m_messages.empty());
    // Two different failures: 395 is a possible ID without an entry so far, while 65000 lies
    // beyond the largest ID there can be.
    EXPECT_EQ(font.GetString(395), nullptr);
    EXPECT_EQ(log.Count("String not defined:      395"), 1);
    EXPECT_EQ(font.GetString(65000), nullptr);
    EXPECT_EQ(log.Count("Invalid SID:    65000"), 1);

    // Entries changed in place or dropped behind PutString's back.
    font.m_stringIndex.Entry(0).m_pData[0] = 'z';  // "z1"
    // Entry 0 is no longer "a1", so the lookup has to move on to the duplicate at index 2, which
    // is 393. An answer remembered from before would be wrong here.
    EXPECT_EQ(font.PutString("a1"), 393);
    EXPECT_EQ(font.PutString("z1"), 391);
    SetEntries(font.m_stringIndex, {"b1"});
    // With "b1" as the single entry, "new" is added at index 1 and gets 392; its former ID 394
    // would point past the table.
    EXPECT_EQ(font.PutString("new"), 392);

    // A String INDEX as large as a font has: every new string is one more
    // entry, found again by the same ID, up to the last valid ID. A string
    // beyond is refused, and the set is not written: its names would wrap
    // onto other strings.
    CCFF large;
    // Counts the IDs from 391 up to kMaxSID with both ends included, hence the + 1.
    constexpr int kRoom = CCFF::kMaxSID - 391 + 1;
    for (int i = 0; i < kRoom; ++i) ASSERT_EQ(large.PutString(("g" + std::to_string(i)).c_str()), 391 + i);
    EXPECT_EQ(large.PutString(("g" + std::to_string(kRoom - 1)).c_str()), CCFF::kMaxSID);
    EXPECT_EQ(large.PutString("g0"), 391);
    EXPECT_FALSE(large.StringsRefused());
    // A refused string also gives 0, so the return value alone does not show the loss.
    // StringsRefused keeps it, and two refusals make a single message.
    EXPECT_EQ(large.PutString("one more"), 0);
    EXPECT_EQ(large.PutString("and another"), 0);
    EXPECT_EQ(large.m_stringIndex.m_nCount, kRoom);
    EXPECT_EQ(log.Count("String table full:"), 1);
    EXPECT_TRUE(large.StringsRefused());
    // A full table still finds the strings it holds; just the adding of new ones has ended.
    EXPECT_EQ(large.PutString("g0"), 391);
    // The set gets what a small font needs, a name, a Top DICT, one glyph and a charset, so that
    // the refused strings are what stops the writing.
    auto* top = new CDictionary(&large);
    large.m_apFonts[0] = top;
    Testing::SetBytes(large.m_nameIndex, {TBytes{'F'}});
    large.m_topDictIndex.Alloc(1);
    Testing::SetCharstrings(top->m_charStrings, {"endchar"});
    top->m_pCharset = static_cast<unsigned short*>(std::calloc(1, sizeof(unsigned short)));
    // Starts as true so that the check below sees the false that writing has to deliver.
    bool written = true;
    EXPECT_TRUE(Testing::WriteCFF(large, written).empty());
    EXPECT_FALSE(written);
    // Clear takes back the refusal too, so the same object can be used for another font.
    large.Clear();
    EXPECT_FALSE(large.StringsRefused());
}

TEST(CFFFontTest, PredefinedTables) {
    // StandardSIDs lists string IDs in the byte order of their strings, as a binary search by text
    // would need. The comparison is strict, so equal neighbours fail as well.
    for (int i = 1; i < nStandardStrings; ++i)
        EXPECT_LT(std::strcmp(StandardStrings[StandardSIDs[i - 1]], StandardStrings[StandardSIDs[i]]), 0)
            << i;
    CCFF font;
    // An encoding maps a character code to a string ID and a charset maps a glyph number to one,
    // so both are checked through GetString. Looking at the last entries catches a table shifted
    // by a missing element.
    EXPECT_STREQ(font.GetString(StandardEncoding[0x41]), "A");
    EXPECT_STREQ(font.GetString(StandardEncoding[0xE1]), "AE");
    EXPECT_STREQ(font.GetString(ExpertEncoding[0x21]), "exclamsmall");
    EXPECT_EQ(StandardEncoding[0x80], 0);
    EXPECT_STREQ(font.GetString(StandardCharset[nStandardCharset - 1]), "zcaron");
    EXPECT_STREQ(font.GetString(ExpertCharset[1]), "space");
    EXPECT_STREQ(font.GetString(ExpertSubset[nExpertSubset - 1]), "commainferior");
}

TEST(CFFFontTest, ClearDeletesTheFonts) {
    CCFF font;
    font.m_header[2] = 5;
    font.m_apFonts[0] = new CDictionary(&font);
    // The count and the array belong together: code that walks the Font DICTs goes by m_nFDArray,
    // so that many pointers must be filled in.
    font.m_apFonts[0]->m_nFDArray = 2;
    // The pointer array comes from malloc and the dictionaries in it from new, so each kind has to
    // be released in its own way.
    font.m_apFonts[0]->m_apFDArray = static_cast<CDictionary**>(std::malloc(2 * sizeof(CDictionary*)));
    font.m_apFonts[0]->m_apFDArray[0] = new CDictionary(&font);
    font.m_apFonts[0]->m_apFDArray[1] = new CDictionary(&font);
    font.m_apFonts[0]->m_pFDSelect = static_cast<unsigned char*>(std::calloc(4, 1));
    SetEntries(font.m_apFonts[0]->m_apFDArray[1]->m_subrs, {"x"});
    SetEntries(font.m_stringIndex, {"kept"});
    EXPECT_EQ(font.GetDictionary(0), font.m_apFonts[0]);
    // An index outside the font slots gives null instead of reading past the array, and so does a
    // negative one.
    EXPECT_EQ(font.GetDictionary(16), nullptr);
    EXPECT_EQ(font.GetDictionary(-1), nullptr);
    font.Clear();
    EXPECT_EQ(font.GetDictionary(0), nullptr);
    // The header size returns to 4 from the 5 set above, but Clear leaves the String INDEX alone:
    // ID 391 still finds its string.
    EXPECT_EQ(font.m_header[2], 4);
    EXPECT_STREQ(font.GetString(391), "kept");
    // The destructor deletes the fonts it holds; the sanitizer sees any leak.
    font.m_apFonts[3] = new CDictionary(&font);
}

}  // namespace
}  // namespace CFF

namespace CFF {
namespace {

// Entries of DICTs as fonttools_cff.py prints them: "<scope> <name>" and the
// values, numbers as text and string IDs as "s:" with the hex of the string
// ("-" for none).
using TEntries = std::map<std::string, std::vector<std::string>>;

std::string Number(double value) {
    char text[40];
    // Seventeen significant digits are enough to bring any double back exactly, so the text loses
    // nothing; 40 characters hold the longest such number.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// An entry the model keeps as an integer, from the integer reading of its
// operand.
std::string Integer(long long value) {
    // The prefix tells ExpectSameEntries that the other side has to be rounded before comparing,
    // as the model did when it read the operand.
    return "i:" + std::to_string(value);
}

std::string StringOf(const CCFF& font, unsigned short sid) {
    // ID 0 is treated as no string before GetString is asked. An unknown ID gives the same "-",
    // but also leaves a message in the log.
    const char* text = sid == 0 ? nullptr : font.GetString(sid);
    if (text == nullptr) return "-";
    std::string hex = "s:";
    for (const char* c = text; *c != '\0'; ++c) {
        char byte[3];
        // The cast matters for bytes from 0x80 on: as a negative char, 0xE9 would be widened to
        // ffffffe9, and the buffer would keep its first two digits, ff.
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(*c));
        hex += byte;
    }
    return hex;
}

// A count of 0 gives an empty list, which still becomes an entry of its own, so an absent array is
// compared as well.
std::vector<std::string> Numbers(const double* values, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(Number(values[i]));
    return texts;
}

std::vector<std::string> Integers(const int* values, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(Integer(values[i]));
    return texts;
}

void AddTopEntries(TEntries& entries, const std::string& scope, const CCFF& font, const CDictionary& d) {
    // Joins scope and name into the key, such as "T0 Weight". The names must match the script's
    // spelling, because a key that is not found fails the comparison.
    const auto add = [&](const char* name, std::vector<std::string> values) {
        entries[scope + " " + name] = std::move(values);
    };
    const std::pair<const char*, unsigned short> names[] = {
        {"version", d.m_nVersion},       {"Notice", d.m_nNotice},
        {"Copyright", d.m_nCopyright},   {"FullName", d.m_nFullName},
        {"FamilyName", d.m_nFamilyName}, {"Weight", d.m_nWeight},
        {"PostScript", d.m_nPostScript}, {"BaseFontName", d.m_nBaseFontName},
        {"FontName", d.m_nFontName}};
    for (const auto& [name, sid] : names) add(name, {StringOf(font, sid)});
    const std::pair<const char*, double> reals[] = {
        {"ItalicAngle", d.m_dItalicAngle},
        {"UnderlinePosition", d.m_dUnderlinePosition},
        {"UnderlineThickness", d.m_dUnderlineThickness},
        {"StrokeWidth", d.m_dStrokeWidth},
    };
    for (const auto& [name, value] : reals) add(name, {Number(value)});
    // Flags are widened to 0 or 1 here, so isFixedPitch goes through the same comparison as the
    // numbers.
    const std::pair<const char*, long long> integers[] = {
        {"isFixedPitch", d.m_bIsFixedPitch},
        {"PaintType", d.m_nPaintType},
        {"CharstringType", d.m_nCharstringType},
        {"UniqueID", d.m_nUniqueID},
        {"charset", d.m_nCharsetOffset},
        {"Encoding", d.m_nEncodingOffset},
        {"CharStrings", d.m_nCharStringsOffset},
        {"SyntheticBase", d.m_nSyntheticBase},
        {"CIDFontVersion", d.m_nCIDFontVersion},
        {"CIDFontRevision", d.m_nCIDFontRevision},
        {"CIDFontType", d.m_nCIDFontType},
        {"CIDCount", d.m_nCIDCount},
        {"UIDBase", d.m_nUIDBase},
        {"FDArray", d.m_nFDArrayOffset},
        {"FDSelect", d.m_nFDSelectOffset},
    };
    for (const auto& [name, value] : integers) add(name, {Integer(value)});
    // The matrix is listed whether or not the font gave one, so its default values are compared
    // too.
    add("FontMatrix", Numbers(d.m_aFontMatrix, 6));
    add("FontBBox", Numbers(d.m_aFontBBox, 4));
    add("XUID", Integers(d.m_aXUID, d.m_nXUID));
    add("BaseFontBlend", Integers(d.m_aBaseFontBlend, d.m_nBaseFontBlend));
    add("Private", {Integer(d.m_nPrivateSize), Integer(d.m_nPrivateOffset)});
    add("ROS", {StringOf(font, d.m_nRegistry), StringOf(font, d.m_nOrdering), Integer(d.m_nSupplement)});
}

void AddPrivateEntries(TEntries& entries, const std::string& scope, const CDictionary& d) {
    const auto add = [&](const char* name, std::vector<std::string> values) {
        entries[scope + " " + name] = std::move(values);
    };
    add("BlueValues", Numbers(d.m_aBlueValues, d.m_nBlueValues));
    add("OtherBlues", Numbers(d.m_aOtherBlues, d.m_nOtherBlues));
    add("FamilyBlues", Numbers(d.m_aFamilyBlues, d.m_nFamilyBlues));
    add("FamilyOtherBlues", Numbers(d.m_aFamilyOtherBlues, d.m_nFamilyOtherBlues));
    add("StemSnapH", Numbers(d.m_aStemSnapH, d.m_nStemSnapH));
    add("StemSnapV", Numbers(d.m_aStemSnapV, d.m_nStemSnapV));
    const std::pair<const char*, double> reals[] = {
        {"BlueScale", d.m_dBlueScale},
        {"StdHW", d.m_dStdHW},
        {"StdVW", d.m_dStdVW},
        {"ExpansionFactor", d.m_dExpansionFactor},
        {"defaultWidthX", d.m_dDefaultWidthX},
        {"nominalWidthX", d.m_dNominalWidthX},
    };
    for (const auto& [name, value] : reals) add(name, {Number(value)});
    // These are the Private values held as integers; they take the rounding comparison, the reals
    // above the one with a tolerance.
    const std::pair<const char*, long long> integers[] = {
        {"BlueShift", d.m_nBlueShift},
        {"BlueFuzz", d.m_nBlueFuzz},
        {"ForceBold", d.m_bForceBold},
        {"LanguageGroup", d.m_nLanguageGroup},
        {"initialRandomSeed", d.m_nInitialRandomSeed},
        {"Subrs", d.m_nSubrsOffset},
    };
    for (const auto& [name, value] : integers) add(name, {Integer(value)});
}

// Calls visit(scope, dictionary, top) for every DICT of the set, scoped as
// the script scopes them: the Top DICTs "T<i>" and Font DICTs "D<i>.<j>"
// (top true), and their Private DICTs "P<i>" and "Q<i>.<j>".
template <class TVisit>
void ForEachDict(const CCFF& font, TVisit visit) {
    for (int i = 0; i < CCFF::kMaxFonts; ++i) {
        const CDictionary* top = font.m_apFonts[i];
        // Slots may be empty, and the scope uses the slot's number, not a running count of the
        // fonts found.
        if (top == nullptr) continue;
        const std::string n = std::to_string(i);
        visit("T" + n, *top, true);
        // A CID-keyed font has no Private DICT of its own at the top; its Font DICTs carry them
        // and are visited in the loop below.
        if (!top->IsCIDKeyed()) visit("P" + n, *top, false);
        for (int j = 0; j < top->m_nFDArray; ++j) {
            visit("D" + n + "." + std::to_string(j), *top->m_apFDArray[j], true);
            visit("Q" + n + "." + std::to_string(j), *top->m_apFDArray[j], false);
        }
    }
}

// The prefix keeps fonts apart when the entries of several are collected in one map; for a single
// font it is empty.
TEntries EntriesOf(const CCFF& font, const std::string& prefix) {
    TEntries entries;
    ForEachDict(font, [&](const std::string& scope, const CDictionary& d, bool top) {
        if (top)
            AddTopEntries(entries, prefix + scope, font, d);
        else
            AddPrivateEntries(entries, prefix + scope, d);
    });
    return entries;
}

// Lines asking the script to decompile what the writers make of every DICT
// of the set, scoped as table:scope.
std::string WrittenDicts(const CCFF& font, const std::string& table) {
    std::string requests;
    ForEachDict(font, [&](const std::string& scope, const CDictionary& d, bool top) {
        CData block;
        EXPECT_TRUE(top ? d.StoreTopDict(block) : d.StorePrivateDict(block)) << table << " " << scope;
        // A request has four words: the table, the scope made unique by the table's name, the kind
        // of DICT and its bytes in hexadecimal. An empty Private DICT leaves the fourth word out.
        requests += table + " " + table + ":" + scope + (top ? " top " : " private ");
        for (std::uint64_t i = 0; i < block.m_nLength; ++i) {
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02x", block.m_pData[i]);
            requests += byte;
        }
        requests += "\n";
    });
    return requests;
}

// Adds an entry line of the script to entries.
void AddLine(TEntries& entries, const std::string& line) {
    std::istringstream words(line);
    std::string scope, name;
    words >> scope >> name;
    // The entry is created even when no value follows, so an empty array is told from a missing
    // one.
    std::vector<std::string>& values = entries[scope + " " + name];
    for (std::string value; words >> value;) values.push_back(value);
}

// Equal entries: strings alike, integers equal to the integer reading of the
// operand (a real rounded half up, toward zero), reals within what two
// decimal conversions of one real may differ by.
void ExpectSameEntries(const TEntries& ours, const TEntries& reference, const std::string& where) {
    // Walks through the reference, so an entry missing from ours fails, while extra entries of
    // ours go unnoticed here; callers that care compare the sizes themselves.
    for (const auto& [key, values] : reference) {
        const auto found = ours.find(key);
        ASSERT_NE(found, ours.end()) << where << " " << key;
        ASSERT_EQ(found->second.size(), values.size()) << where << " " << key;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string& a = found->second[i];
            const std::string& b = values[i];
            if (b == "-" || b.rfind("s:", 0) == 0) {
                EXPECT_EQ(a, b) << where << " " << key;
                continue;
            }
            if (a.rfind("i:", 0) == 0) {
                // Repeats the integer reading: adding 0.5 and cutting the fraction turns 2.5 into
                // 3 and -2.5 into -2.
                EXPECT_EQ(a, Integer(static_cast<long long>(std::stod(b) + 0.5)))
                    << where << " " << key << " " << b;
                continue;
            }
            const double x = std::stod(a), y = std::stod(b);
            // The tolerance is relative for large values and absolute below 1: around 1000 it
            // allows 0.000001, near zero 0.000000001.
            EXPECT_LE(std::fabs(x - y), 1e-9 * std::max(1.0, std::fabs(y)))
                << where << " " << key << " " << a << " " << b;
        }
    }
}

// fontTools' cffLib reads the same values from every Top, Font and Private
// DICT, and the same strings by string ID; it decompiles what the writers
// make of these DICTs to the same values again, but for the entries that are
// never written.
TEST(CFFDictionaryTest, DictionariesOfInstalledFontsMatchFontTools) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> fonts = Testing::InstalledCFFFonts();
    if (fonts.empty() || !PDF::Testing::HasPython("fontTools.cffLib"))
        GTEST_SKIP() << "needs python3-fonttools and OpenType fonts with CFF outlines";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffdicts-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string arguments = "fonts ";
    for (const fs::path& font : fonts)
        arguments += "'" + font.string() + "' '" + (folder / font.filename()).string() + ".cff' ";
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/fonttools_cff.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    std::istringstream reference(PDF::Testing::RunPython(script, arguments));
    int compared = 0;
    std::unique_ptr<CCFF> font;
    TEntries expected, read;
    std::string name, requests;
    // Finishes the font read so far, once its expected lines have been collected. The first call
    // comes before there is a font and does nothing.
    const auto compare = [&] {
        if (font == nullptr) return;
        ExpectSameEntries(EntriesOf(*font, ""), expected, name);
        // The entries are kept under the table's name for the second comparison, since the font
        // itself is replaced by the next one.
        read.merge(EntriesOf(*font, name + ":"));
        requests += WrittenDicts(*font, name);
        ++compared;
    };
    for (std::string line; std::getline(reference, line);) {
        if (line.rfind("F ", 0) == 0) {
            // The lines since the previous F belong to the font still held, so it has to be
            // compared before name, font and expected are replaced.
            compare();
            name = line.substr(2);
            const TBytes table = PDF::Testing::LoadFile(name);
            font = std::make_unique<CCFF>();
            expected.clear();
            const auto input = BigEndianInput(table);
            // Byte 2 of the table is the size of its header, and the Name INDEX starts right
            // behind it.
            ASSERT_TRUE(input->Seek(table.at(2))) << name;
            // The four INDEXes follow one another without offsets, so the order of this list is
            // the order in the file, and each read has to end where the next begins.
            for (CIndex* index :
                 {&font->m_nameIndex, &font->m_topDictIndex, &font->m_stringIndex, &font->m_globalSubrIndex})
                ASSERT_TRUE(index->Read(input)) << name;
            // Runs after the INDEXes are in place, as the DICT data to be read lie in the Top DICT
            // INDEX.
            EXPECT_TRUE(Fuzzing::ReadFonts(input, *font, 0)) << name;
        } else if (line.rfind("S ", 0) == 0) {
            std::istringstream words(line.substr(2));
            int sid = 0;
            std::string hex;
            words >> sid >> hex;
            // Checks a string by its ID directly, including strings that no DICT entry refers to.
            EXPECT_EQ(StringOf(*font, static_cast<unsigned short>(sid)), "s:" + hex) << name << " " << sid;
        } else {
            AddLine(expected, line);
        }
    }
    // The last font has no F line behind it and is compared here.
    compare();
    EXPECT_EQ(compared, static_cast<int>(fonts.size()));

    const fs::path requestFile = folder / "requests";
    // The file stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before the script opens it.
    std::ofstream(requestFile) << requests;
    std::istringstream decompiled(
        PDF::Testing::RunPython(script, "decompile '" + requestFile.string() + "'"));
    TEntries written;
    for (std::string line; std::getline(decompiled, line);) AddLine(written, line);
    // The sizes are compared before anything is removed: the script lists the unwritten entries
    // too, with the values they have by default.
    EXPECT_EQ(written.size(), read.size());
    // Never written, so never read back.
    for (const std::string never : {" XUID", " BaseFontName", " BaseFontBlend"})
        std::erase_if(written, [&never](const auto& entry) { return entry.first.ends_with(never); });
    // What was read from the fonts is compared with what fontTools finds in the DICTs written from
    // the same model, which closes the circle from font to model to bytes.
    ExpectSameEntries(read, written, "written");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CFF
