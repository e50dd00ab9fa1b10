// Running a contender of the process benchmarks: a program of the library or
// of a peer, in a process of its own, timed with its peak resident memory.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace PDF::Bench {

// Runs command once under GNU time, which reports the peak resident memory
// of the command alone (a child of this process would count this process's
// memory too); its standard output is dropped. False when it could not
// start or did not exit with 0.
inline bool RunOnce(const std::vector<std::string>& command, long& peakKB) {
    const std::string report = (std::filesystem::path(CVRN_BENCH_DATA_DIR) / "peak-rss.txt").string();
    std::vector<std::string> words = {"/usr/bin/time", "-f", "%M", "-o", report};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || waitpid(child, &status, 0) != child) return false;
    std::ifstream(report) >> peakKB;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times command once per iteration (manual time) and sets the counter
// PeakRSS_MB; the benchmark fails when a run does.
inline void TimeProcess(benchmark::State& state, const std::vector<std::string>& command) {
    long peakKB = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunOnce(command, peakKB)) return state.SkipWithError((command[0] + " failed").c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["PeakRSS_MB"] = static_cast<double>(peakKB) / 1024.0;
}

}  // namespace PDF::Bench
