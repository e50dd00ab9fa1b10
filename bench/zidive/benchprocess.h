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

// What GNU time reports of a run: its peak resident memory and the processor
// time it took in user and kernel mode.
struct TRun {
    long peakKB = 0;
    double cpuSeconds = 0;
};

// Runs command once under GNU time, which reports on the command alone (a
// child of this process would count this process's memory too); its
// standard output is dropped. False when it could not start or did not exit
// with 0.
inline bool RunOnce(const std::vector<std::string>& command, TRun& run) {
    const std::string report = (std::filesystem::path(CVRN_BENCH_DATA_DIR) / "peak-rss.txt").string();
    std::vector<std::string> words = {"/usr/bin/time", "-f", "%M %U %S", "-o", report};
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
    double user = 0, system = 0;
    std::ifstream(report) >> run.peakKB >> user >> system;
    run.cpuSeconds = user + system;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times command once per iteration (manual time) and sets the counters
// PeakRSS_MB and CPU_s, the processor time per run, which a loaded machine
// disturbs less than the wall time; the benchmark fails when a run does.
inline void TimeProcess(benchmark::State& state, const std::vector<std::string>& command) {
    TRun run;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunOnce(command, run)) return state.SkipWithError((command[0] + " failed").c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds += run.cpuSeconds;
    }
    state.counters["PeakRSS_MB"] = static_cast<double>(run.peakKB) / 1024.0;
    state.counters["CPU_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

// command with each word FILE replaced by path.
inline std::vector<std::string> OnFile(std::vector<std::string> command, const std::string& path) {
    for (std::string& word : command)
        if (word == "FILE") word = path;
    return command;
}

// The file that maker (FILE standing for it) writes, made on first use, its
// folder created first; empty when it cannot be made.
inline std::string MadeOnce(const std::filesystem::path& file, const std::vector<std::string>& maker) {
    if (std::filesystem::exists(file)) return file.string();
    std::filesystem::create_directories(file.parent_path());
    TRun run;
    return RunOnce(OnFile(maker, file.string()), run) ? file.string() : std::string();
}

// Times command with FILE standing for path; without a path the benchmark
// fails with missing.
inline void TimeOnFile(benchmark::State& state, const std::vector<std::string>& command,
                       const std::string& path, const char* missing) {
    if (path.empty()) return state.SkipWithError(missing);
    TimeProcess(state, OnFile(command, path));
}

// Five runs of one iteration each, timed by hand in milliseconds, reported by
// their aggregates.
inline void FiveRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

}  // namespace PDF::Bench
