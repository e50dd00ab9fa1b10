// The fax code tables, built by the compiler from the code lists of the
// modified Huffman and modified READ codings, so that the lookup tables and
// the encoding tables cannot disagree.
#include "t4tables.h"

#include <array>
#include <cstddef>

namespace ZAZ {

namespace {

// Bit k of the index lands at bit 7 - k: 0x06 has bits 1 and 2 set, which move to 6 and 5 and give
// 0x60. Reversing twice gives the byte back, so the one table serves both directions.
constexpr std::array<unsigned char, 256> MakeSwapBits() {
    std::array<unsigned char, 256> table{};
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit) reversed |= ((byte >> bit) & 1) << (7 - bit);
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(reversed);
    }
    return table;
}

}  // namespace

// A const at namespace scope is private to its source file unless it was declared extern before.
// The declaration in t4tables.h makes this table, and those at the end of the file, visible to
// other sources.
const std::array<unsigned char, 256> g_swapbits = MakeSwapBits();

namespace T4 {

namespace {

// A code written as its bits, first bit first.
struct TCodeText {
    const char* bits;
    int value;
};

// Each character shifts the code left and adds its bit: "0111" runs through 0, 1, 3 and 7. Leading
// zeros vanish from the number, so the length is part of the code's identity: white 2 ("0111") and
// white 10 ("00111") both give 7, with lengths 4 and 5. The text may hold only 0 and 1, and at
// most 16 of them to fit an unsigned short.
constexpr TCode Code(TCodeText text) {
    unsigned code = 0, length = 0;
    for (const char* p = text.bits; *p != 0; ++p, ++length)
        code = code << 1 | static_cast<unsigned>(*p - '0');
    // A negative value wraps in the unsigned field: the vertical offset -3 is stored as 65533.
    return {static_cast<unsigned short>(code), static_cast<unsigned short>(text.value),
            static_cast<unsigned short>(length)};
}

// Entry i must stand for run i. The decoding table uses the value beside the code, but g_TermW
// takes entries by position, so a swapped pair would spoil encoding while decoding still worked.
constexpr TCodeText kWhiteTermCodes[64] = {
    {"00110101", 0},  {"000111", 1},    {"0111", 2},      {"1000", 3},      {"1011", 4},
    {"1100", 5},      {"1110", 6},      {"1111", 7},      {"10011", 8},     {"10100", 9},
    {"00111", 10},    {"01000", 11},    {"001000", 12},   {"000011", 13},   {"110100", 14},
    {"110101", 15},   {"101010", 16},   {"101011", 17},   {"0100111", 18},  {"0001100", 19},
    {"0001000", 20},  {"0010111", 21},  {"0000011", 22},  {"0000100", 23},  {"0101000", 24},
    {"0101011", 25},  {"0010011", 26},  {"0100100", 27},  {"0011000", 28},  {"00000010", 29},
    {"00000011", 30}, {"00011010", 31}, {"00011011", 32}, {"00010010", 33}, {"00010011", 34},
    {"00010100", 35}, {"00010101", 36}, {"00010110", 37}, {"00010111", 38}, {"00101000", 39},
    {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43}, {"00101101", 44},
    {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48}, {"01010010", 49},
    {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53}, {"00100101", 54},
    {"01011000", 55}, {"01011001", 56}, {"01011010", 57}, {"01011011", 58}, {"01001010", 59},
    {"01001011", 60}, {"00110010", 61}, {"00110011", 62}, {"00110100", 63},
};

// Ordered by run like the white list, for the same reason. Together with the black make-up and
// extended codes, no code may be the beginning of another, or their ranges in g_Black would
// overlap.
constexpr TCodeText kBlackTermCodes[64] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
};

// Make-up codes of 64 to 1728; those of 1792 to 2560 are shared by both colours.
constexpr int kColourMakeups = 27;
// 27 colour codes reach 27 * 64 = 1728, and 13 more reach 40 * 64 = 2560, so both lists together
// fill the kLargestMakeup / kMakeupStep = 40 entries of an encoding table.
constexpr int kExtendedMakeups = 13;

// Entry i stands for (i + 1) * 64, without gaps, because g_MakeupW is indexed by run / 64 - 1.
constexpr TCodeText kWhiteMakeupCodes[kColourMakeups] = {
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},
    {"00110111", 384},   {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},
    {"011001100", 704},  {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},
    {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600},
    {"011000", 1664},    {"010011011", 1728},
};

// The 13-bit codes here are the longest of all and set kBlackIndexBits; the white table gets by
// with 12, the length of the longest extended codes.
constexpr TCodeText kBlackMakeupCodes[kColourMakeups] = {
    {"0000001111", 64},      {"000011001000", 128},   {"000011001001", 192},   {"000001011011", 256},
    {"000000110011", 320},   {"000000110100", 384},   {"000000110101", 448},   {"0000001101100", 512},
    {"0000001101101", 576},  {"0000001001010", 640},  {"0000001001011", 704},  {"0000001001100", 768},
    {"0000001001101", 832},  {"0000001110010", 896},  {"0000001110011", 960},  {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Seven zeros and a one begin each of these codes. No colour code starts with seven zeros, and the
// EOL prefix needs eleven, so these can join either table without a clash.
constexpr TCodeText kExtendedMakeupCodes[kExtendedMakeups] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// Vertical codes by b1 - a1 from -3 (VR3) to +3 (VL3).
constexpr TCodeText kVerticalCodes[7] = {
    {"0000011", -3}, {"000011", -2}, {"011", -1}, {"1", 0}, {"010", 1}, {"000010", 2}, {"0000010", 3},
};

// The value 0 is only a filler, as this code and the pass code carry no offset.
constexpr TCodeText kHorizontalCode = {"001", 0};
constexpr TCodeText kPassCode = {"0001", 0};

constexpr int kEolPrefixLength = 11;

// Fills the entries of an index width of `bits` that begin with `code`.
template <class TEntry, std::size_t N>
constexpr void Place(std::array<TEntry, N>& table, int bits, TCode code, TEntry entry) {
    // White 2 in the 12-bit table: code 7, length 4, so 8 bits are spare; the entries start at 7
    // << 8 = 1792 and 256 of them are filled, up to 2047. The code must not be longer than the
    // index, as the shift would become negative.
    const int spare = bits - code.length;
    const std::size_t first = static_cast<std::size_t>(code.code) << spare;
    for (std::size_t i = 0; i < (std::size_t{1} << spare); ++i) table[first + i] = entry;
}

template <std::size_t N>
constexpr void PlaceRuns(std::array<TRunCode, N>& table, int bits, const TCodeText* codes, int count,
                         TRunKind kind) {
    for (int i = 0; i < count; ++i) {
        const TCode code = Code(codes[i]);
        Place(table, bits, code,
              TRunCode{static_cast<short>(code.value), static_cast<unsigned char>(code.length), kind});
    }
}

// The array references fix the list sizes at 64 and 27, so a list of another length does not
// compile. The order of the fills does not matter, since their ranges do not overlap.
template <std::size_t N>
constexpr std::array<TRunCode, N> MakeRunTable(int bits, const TCodeText (&terminating)[64],
                                               const TCodeText (&makeup)[kColourMakeups],
                                               TRunKind terminatingKind, TRunKind makeupKind) {
    // Entries no code reaches stay zero: kind kNoCode and length 0. A decoder has to test the
    // kind, since skipping by a length of 0 would leave it at the same bit.
    std::array<TRunCode, N> table{};
    PlaceRuns(table, bits, terminating, 64, terminatingKind);
    PlaceRuns(table, bits, makeup, kColourMakeups, makeupKind);
    PlaceRuns(table, bits, kExtendedMakeupCodes, kExtendedMakeups, kExtendedMakeup);
    // Code 0 of length 11 covers entries 0 and 1 of the white table and 0 to 3 of the black one.
    Place(table, bits, TCode{0, 0, kEolPrefixLength}, TRunCode{0, kEolPrefixLength, kEolPrefix});
    return table;
}

constexpr std::array<TModeCode, 1 << kModeIndexBits> MakeModeTable() {
    std::array<TModeCode, 1 << kModeIndexBits> table{};
    for (const TCodeText& text : kVerticalCodes) {
        const TCode code = Code(text);
        // The offset comes from text.value, which is still signed, not from code.value, which has
        // passed through an unsigned short. "1" leaves 6 bits spare and fills entries 64 to 127,
        // half the table.
        Place(table, kModeIndexBits, code,
              TModeCode{static_cast<short>(text.value), static_cast<unsigned char>(code.length), kVertical});
    }
    // The lengths 3 and 4 are written out and must match the code texts. Horizontal fills entries
    // 16 to 31 and pass 8 to 15; with the vertical codes, only 0 and 1 remain kNoMode.
    Place(table, kModeIndexBits, Code(kHorizontalCode), TModeCode{0, 3, kHorizontal});
    Place(table, kModeIndexBits, Code(kPassCode), TModeCode{0, 4, kPass});
    return table;
}

// The codes of `first`, continued by those of `second` from firstCount on.
template <std::size_t N>
constexpr std::array<TCode, N> Codes(const TCodeText* first, const TCodeText* second = nullptr,
                                     std::size_t firstCount = N) {
    std::array<TCode, N> codes{};
    // With the default firstCount of N, second is not read and may be null. For make-up codes
    // firstCount is 27: index 27 takes second[0], the run 1792, which agrees with 1792 / 64 - 1 =
    // 27.
    for (std::size_t i = 0; i < N; ++i) codes[i] = Code(i < firstCount ? first[i] : second[i - firstCount]);
    return codes;
}

}  // namespace

// The table size and the index width passed along must come from the same constant, because Place
// computes its positions from the width alone.
const std::array<TRunCode, 1 << kWhiteIndexBits> g_White = MakeRunTable<1 << kWhiteIndexBits>(
    kWhiteIndexBits, kWhiteTermCodes, kWhiteMakeupCodes, kWhiteTerminating, kWhiteMakeup);
const std::array<TRunCode, 1 << kBlackIndexBits> g_Black = MakeRunTable<1 << kBlackIndexBits>(
    kBlackIndexBits, kBlackTermCodes, kBlackMakeupCodes, kBlackTerminating, kBlackMakeup);
const std::array<TModeCode, 1 << kModeIndexBits> g_2D = MakeModeTable();

const std::array<TCode, 64> g_TermW = Codes<64>(kWhiteTermCodes);
const std::array<TCode, 64> g_TermB = Codes<64>(kBlackTermCodes);
// A white run of 200 is written as the make-up code for 192, at index 200 / 64 - 1 = 2, followed
// by the terminating code for 8.
const std::array<TCode, kLargestMakeup / kMakeupStep> g_MakeupW =
    Codes<kLargestMakeup / kMakeupStep>(kWhiteMakeupCodes, kExtendedMakeupCodes, kColourMakeups);
const std::array<TCode, kLargestMakeup / kMakeupStep> g_MakeupB =
    Codes<kLargestMakeup / kMakeupStep>(kBlackMakeupCodes, kExtendedMakeupCodes, kColourMakeups);
// Entry 0 is VR3, whose value reads as 65533; convert it to a signed short to get -3 back.
const std::array<TCode, 7> g_V = Codes<7>(kVerticalCodes);
const TCode g_H = Code(kHorizontalCode);
const TCode g_P = Code(kPassCode);

}  // namespace T4
}  // namespace ZAZ
