// Resolving ranges of keys that overlap, a range added later taking the keys
// it shares with earlier ones: shared by the CMaps, ToUnicode maps and the
// width tables of CID fonts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>

namespace PDF {

// Walks the ranges 0 to count - 1 (keys spanOf(i)) from the last to the
// first, handing keep each part of a range's keys that no later range took:
// the covered keys are a set of disjoint intervals, so each range costs a
// logarithm per interval it meets, and the intervals it meets merge into one.
template <class SpanOf, class Keep>
void KeepUncovered(std::size_t count, SpanOf spanOf, Keep keep) {
    std::map<unsigned, unsigned> covered;  // first key -> last key
    for (std::size_t i = count; i-- > 0;) {
        const auto [rangeFirst, rangeLast] = spanOf(i);
        unsigned position = rangeFirst;
        auto next = covered.upper_bound(position);
        if (next != covered.begin() && std::prev(next)->second >= position)
            position = std::prev(next)->second + 1;
        while (position <= rangeLast) {
            next = covered.lower_bound(position);
            const bool last = next == covered.end() || next->first > rangeLast;
            const unsigned end = last ? rangeLast : next->first - 1;
            if (position <= end) keep(i, position, end);
            if (last) break;
            position = next->second + 1;
        }
        unsigned first = rangeFirst;
        unsigned lastKey = rangeLast;
        auto it = covered.upper_bound(first);
        if (it != covered.begin() && std::prev(it)->second + 1 >= first) --it;
        while (it != covered.end() && it->first <= lastKey + 1) {
            first = std::min(first, it->first);
            lastKey = std::max(lastKey, it->second);
            it = covered.erase(it);
        }
        covered.emplace(first, lastKey);
    }
}

}  // namespace PDF
