// A test over many files (or fonts, or documents) runs as a fixed number of
// cases, each over every n-th item of the sorted list, so that the test
// shards of the run spread it instead of one shard taking it whole. A
// figure the whole test once asserted over all its items is asserted by
// each share for its own part: a share that holds more than its part of the
// bound makes the sum hold the bound too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace PDF::Testing {

struct TShare {
    int index = 0;
    int count = 1;
};

inline void PrintTo(const TShare& share, std::ostream* out) {
    *out << "share " << share.index << " of " << share.count;
}

// The shares 0 .. count - 1 of count.
inline std::vector<TShare> Shares(int count) {
    std::vector<TShare> shares;
    for (int index = 0; index < count; ++index) shares.push_back({index, count});
    return shares;
}

// The items at index, index + count, index + 2 count ... of the sorted list.
template <class T>
std::vector<T> ShareOf(std::vector<T> items, TShare share) {
    std::sort(items.begin(), items.end());
    std::vector<T> taken;
    for (std::size_t at = static_cast<std::size_t>(share.index); at < items.size();
         at += static_cast<std::size_t>(share.count))
        taken.push_back(items[at]);
    return taken;
}

// True when a share's figure, counted as often as there are shares, is
// above bound: then the figures of all the shares sum to more than bound.
inline bool AboveItsPart(long long figure, TShare share, long long bound) {
    return figure * share.count > bound;
}

// "Share3of8", the case name of a share.
inline std::string ShareName(const ::testing::TestParamInfo<TShare>& info) {
    return "Share" + std::to_string(info.param.index) + "of" + std::to_string(info.param.count);
}

}  // namespace PDF::Testing
