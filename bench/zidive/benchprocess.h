// Running a contender of the process benchmarks: a program of the library or
// of a peer, in a process of its own, timed with its peak resident memory.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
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

// Runs words (the first a path) in a process of its own, its standard output
// dropped, and waits for it; false when it could not start or did not exit
// with 0. usage, when given, receives the process's resource usage.
inline bool Spawn(std::vector<std::string> words, rusage* usage = nullptr) {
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
    if (started != 0 || wait4(child, &status, 0, usage) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs command once under GNU time, which reports on the command alone (a
// child of this process would count this process's memory too); its
// standard output is dropped. False when it could not start or did not exit
// with 0.
inline bool RunOnce(const std::vector<std::string>& command, TRun& run) {
    const std::string report = (std::filesystem::path(CVRN_BENCH_DATA_DIR) / "peak-rss.txt").string();
    std::vector<std::string> words = {"/usr/bin/time", "-f", "%M %U %S", "-o", report};
    words.insert(words.end(), command.begin(), command.end());
    if (!Spawn(words)) return false;
    double user = 0, system = 0;
    std::ifstream(report) >> run.peakKB >> user >> system;
    run.cpuSeconds = user + system;
    return true;
}

// The processor time, user and kernel, that command takes, to the
// microsecond: GNU time gives hundredths of a second, which for a process
// of a few milliseconds say more of the rounding than of the process. A
// negative time when it could not start or did not exit with 0.
inline double ProcessorSeconds(const std::vector<std::string>& command) {
    rusage usage{};
    if (!Spawn(command, &usage)) return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The middle of values, the upper one of an even count; 0 for none.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The medians of the processor times of first and second, which each
// iteration runs one after the other so that both meet the same load (the
// iteration's manual time being first's); false, and the benchmark failed,
// when a run fails.
inline bool MedianSecondsSideBySide(benchmark::State& state, const std::vector<std::string>& first,
                                    const std::vector<std::string>& second, double& firstMedian,
                                    double& secondMedian) {
    std::vector<double> firstSeconds, secondSeconds;
    for (auto _ : state) {
        firstSeconds.push_back(ProcessorSeconds(first));
        secondSeconds.push_back(ProcessorSeconds(second));
        if (firstSeconds.back() < 0 || secondSeconds.back() < 0) {
            state.SkipWithError("a run failed");
            return false;
        }
        state.SetIterationTime(firstSeconds.back());
    }
    firstMedian = Median(firstSeconds);
    secondMedian = Median(secondSeconds);
    return true;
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

// pattern with its word IN replaced by inputs and OUT by output.
inline std::vector<std::string> ExpandCommand(const std::vector<std::string>& pattern,
                                              const std::vector<std::string>& inputs,
                                              const std::string& output) {
    std::vector<std::string> command;
    for (const std::string& word : pattern) {
        if (word == "IN")
            command.insert(command.end(), inputs.begin(), inputs.end());
        else
            command.push_back(word == "OUT" ? output : word);
    }
    return command;
}

// count links to file in folder, named stem0.pdf, stem1.pdf and so on,
// made where missing, so that no contender takes them for one file; empty
// when one cannot be made.
inline std::vector<std::string> LinkedCopies(const std::filesystem::path& file,
                                             const std::filesystem::path& folder, const std::string& stem,
                                             int count) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (int copy = 0; copy < count; ++copy) {
        const std::filesystem::path name = folder / (stem + std::to_string(copy) + ".pdf");
        if (!std::filesystem::exists(name)) std::filesystem::create_hard_link(file, name, error);
        if (!std::filesystem::exists(name)) return {};
        names.push_back(name.string());
    }
    return names;
}

// Times a merge, pattern with IN the inputs and OUT output, and sets the
// counter Output_MB, the size of what it wrote; fails without inputs.
inline void TimeMerge(benchmark::State& state, const std::vector<std::string>& pattern,
                      const std::vector<std::string>& inputs, const std::filesystem::path& output) {
    if (inputs.empty()) return state.SkipWithError("no input file");
    TimeProcess(state, ExpandCommand(pattern, inputs, output.string()));
    std::error_code error;
    state.counters["Output_MB"] =
        static_cast<double>(std::filesystem::file_size(output, error)) / (1024.0 * 1024.0);
}

}  // namespace PDF::Bench
