// Replays every input a fuzz target once failed on, kept under
// tests/data/fuzz/<target>/, through the same path the fuzz target takes, so
// the ordinary sanitizer build guards the fixes. A path aborts on a broken
// promise; the sanitizers report the rest.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ZAZ::Fuzzing {

using FuzzPath = int (*)(const std::uint8_t* data, std::size_t size);

inline void ReplayKeptInputs(const std::filesystem::path& folder, FuzzPath run) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(run(data.data(), data.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

// Runs every seed of a target's corpus folder through reach, which answers
// how many of the objects the target is about the seed reached, and expects
// every seed to reach one: a seed that the layers below refuse leaves the
// target fuzzing that refusal alone.
inline void ExpectSeedsReach(const std::filesystem::path& folder, FuzzPath reach) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
        EXPECT_GT(reach(data.data(), data.size()), 0) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << folder;
}

}  // namespace ZAZ::Fuzzing
