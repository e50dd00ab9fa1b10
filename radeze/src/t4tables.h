// Code tables of the fax codings (modified Huffman run codes, the two-
// dimensional mode codes) and the bit-reversal table, shared read-only by the
// CCITT fax filters.
//
// Decoding tables are indexed directly by the next bits of the coded data
// (12 for white runs, 13 for black runs, 7 for modes), so that one lookup
// finds a code: a code shorter than the index fills every entry that begins
// with it. Encoding tables give each code right-aligned with its length.
#pragma once

#include <array>

namespace ZAZ {

// Every byte mapped to the byte with its bit order reversed (0x01 to 0x80).
extern const std::array<unsigned char, 256> g_swapbits;

namespace T4 {

// What a run-table entry found.
enum TRunKind : unsigned char {
    kNoCode = 0,          // no valid run code begins here
    kEolPrefix = 1,       // eleven zero bits: the start of an EOL
    kExtendedMakeup = 2,  // 1792 to 2560, the same for both colours
    kWhiteMakeup = 3,
    kBlackMakeup = 4,
    kWhiteTerminating = 5,
    kBlackTerminating = 6,
};

struct TRunCode {
    short run;
    unsigned char length;
    unsigned char kind;
};

// What a mode-table entry found; vertical codes carry b1 - a1 as offset.
enum TMode : unsigned char {
    kNoMode = 0,  // 0000000 or 0000001: an EOL, an extension or no code
    kPass = 7,
    kHorizontal = 8,
    kVertical = 9,
};

struct TModeCode {
    short offset;
    unsigned char length;
    unsigned char mode;
};

inline constexpr int kWhiteIndexBits = 12;
inline constexpr int kBlackIndexBits = 13;
inline constexpr int kModeIndexBits = 7;

extern const std::array<TRunCode, 1 << kWhiteIndexBits> g_White;
extern const std::array<TRunCode, 1 << kBlackIndexBits> g_Black;
extern const std::array<TModeCode, 1 << kModeIndexBits> g_2D;

// A code to write: its bits right-aligned, the run or value it stands for,
// and its length in bits.
struct TCode {
    unsigned short code;
    unsigned short value;
    unsigned short length;
};

inline constexpr int kMakeupStep = 64;
inline constexpr int kLargestMakeup = 2560;

// Terminating codes of the runs 0 to 63.
extern const std::array<TCode, 64> g_TermW;
extern const std::array<TCode, 64> g_TermB;
// Make-up codes of 64 to 2560, indexed by run / 64 - 1.
extern const std::array<TCode, kLargestMakeup / kMakeupStep> g_MakeupW;
extern const std::array<TCode, kLargestMakeup / kMakeupStep> g_MakeupB;
// Vertical codes indexed by b1 - a1 + 3 (VR3 to VL3).
extern const std::array<TCode, 7> g_V;
extern const TCode g_H;
extern const TCode g_P;

}  // namespace T4
}  // namespace ZAZ
