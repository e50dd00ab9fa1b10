// The path that afnumber_fuzzer feeds and the regression test replays: a
// format script line and a field value through the number formatter.
//
// Input: the script line up to the first line feed, then the value, each
// byte one UTF-16 unit. A refused call must leave the output as it was; a
// formatted text holds at most the decimals, the digits of 2^53 with their
// separators, the currency and the sign or parentheses. Anything else, and
// anything the sanitizers see, aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "annotation/pdfjsnumberformat.h"

namespace PDF::Fuzzing {

inline std::vector<unsigned short> FuzzedUnits(const std::uint8_t* begin, const std::uint8_t* end) {
    std::vector<unsigned short> units(begin, end);
    units.push_back(0);
    return units;
}

inline int FuzzAFNumber(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* end = data + size;
    const std::uint8_t* split = data;
    while (split != end && *split != '\n') ++split;
    const std::vector<unsigned short> script = FuzzedUnits(data, split);
    const std::vector<unsigned short> value = FuzzedUnits(split == end ? end : split + 1, end);
    static const unsigned short kKept[] = {'x', 0};
    ZAZ::CBasicString<unsigned short> out(kKept);
    const int result = JSNumberFormat(out, value.data(), script.data());
    if (result < eNumberFormatRefused || result > eNumberFormatBlack) std::abort();
    if (result == eNumberFormatRefused && !(out.size() == 1 && out[0UL] == 'x')) std::abort();
    // "0." and the decimals, 16 digits with 5 group separators, the
    // parentheses: the rest is the currency, no longer than the script.
    const unsigned long bound = 1 + 2 + kMaxNumberFormatDecimals + 16 + 5 + 2 + script.size();
    if (out.size() > bound) std::abort();
    return 0;
}

}  // namespace PDF::Fuzzing
