/*
 * Exercises the CLogger registry both inside this process and in child processes started with a
 * prepared environment. The in-process tests install a configuration string or a callback sink,
 * log through the macros or Write, and then compare levels or recorded messages. They share one
 * registry, which the LoggerTest fixture sets up again from the environment after each test. The
 * environment tests go through RunChild, which starts this same binary on a disabled test that
 * logs under three names. ReadRecords then turns the child's log or console file into short
 * strings to compare with the expected lists.
 */
#include "radeze/bselog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using ZAZ::Logging::CLogger;
using ZAZ::Logging::Level;
using ZAZ::Logging::LogMessage;

// Location handed to Write by the tests that call it directly instead of through the macros.
const ZAZ::Logging::SourceLocation kHere{__FILE__, __LINE__, "test"};

// Collects what a callback sink receives.
struct CRecorder {
    // Guards records, because the concurrent test has several threads logging into one recorder.
    std::mutex mutex;
    std::vector<std::pair<std::string, Level>> records;

    ZAZ::Logging::TLogCallback Callback() {
        // The lambda holds a bare pointer to this recorder, so nothing may log through the sink
        // once the recorder is gone. The text is copied into a string of its own, which keeps the
        // record independent of the message object.
        return [this](const LogMessage& message) {
            std::lock_guard lock(mutex);
            records.emplace_back(std::string(message.message), message.level);
        };
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return records.size();
    }
};

// Every test reconfigures the process-wide registry; put back what the
// environment says so that other tests log as usual.
class LoggerTest : public ::testing::Test {
protected:
    // Runs after the test body has ended, also when an ASSERT cut it short, so a failed test does
    // not leave its configuration behind.
    void TearDown() override { CLogger::InitializeFromEnv(); }
};

// The cases run in order on one registry, so each also shows that levels from the previous string
// are dropped. For instance, "*:warn" in the fourth string must not linger, since the fifth
// expects radeze back at Critical.
TEST_F(LoggerTest, ConfigurationStringSetsLevelsPerNameAndDefault) {
    struct Case {
        const char* config;
        // Names to look up after parsing. A name without an item of its own shows the default:
        // with "*:info,zidive:off,c_api:warn", radeze has none and gets Info from the star.
        std::vector<std::pair<const char*, Level>> expected;
    };
    const Case cases[] = {
        {"", {{"zidive", Level::Critical}}},
        {"*:info,zidive:off,c_api:warn",
         {{"radeze", Level::Info}, {"zidive", Level::Off}, {"c_api", Level::Warning}}},
        {"*:trace,libxml:debug,libsig:critical,libxmp:error",
         {{"radeze", Level::Trace},
          {"libxml", Level::Debug},
          {"libsig", Level::Critical},
          {"libxmp", Level::Error}}},
        // Later items for the same name win.
        {"zidive:info,zidive:error,*:off,*:warn", {{"zidive", Level::Error}, {"x", Level::Warning}}},
        // "warning" is not a level word, words are case-sensitive, nothing is trimmed.
        {"zidive:warning,radeze:INFO,c_api: info",
         {{"zidive", Level::Critical}, {"radeze", Level::Critical}, {"c_api", Level::Critical}}},
        {" zidive:info", {{"zidive", Level::Critical}, {" zidive", Level::Info}}},
        // Items without colon, name or word, empty items, extra colons.
        {",zidive,:info,radeze:,,c_api:info:x,libdoc:info,",
         {{"zidive", Level::Critical},
          {"radeze", Level::Critical},
          {"c_api", Level::Critical},
          {"", Level::Critical},
          {"libdoc", Level::Info}}},
    };
    for (const Case& c : cases) {
        CLogger::InitializeFromString(c.config);
        for (const auto& [name, level] : c.expected)
            EXPECT_EQ(CLogger::GetInstance().GetLogLevel(name), level)
                << "config \"" << c.config << "\", logger \"" << name << "\"";
    }
}

TEST_F(LoggerTest, CallbackReceivesSubstitutedMessagesThatPassTheLoggerLevel) {
    CRecorder recorder;
    CLogger::InitializeCallback(recorder.Callback());
    CLogger& registry = CLogger::GetInstance();
    // Configured before the logger exists: applied when it is created.
    registry.SetLogLevel(ZAZ::Logging::sz_Zidive, Level::Info);

    // The width of 8 counts the 0X prefix, so 8001 is padded to six digits and gives 0X008001.
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Error {:#08X} not reported.", 0x8001u);
    CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive, "page {:d} of {}", 3, "doc");
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Radeze, "below the default");  // default is critical
    // A string does not fit {:d}, and the second placeholder has no argument. Such a record is
    // still delivered, as the raw format text followed by a marker, and logging does not throw
    // into the caller.
    CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive, "{:d} of {}", "not a number");

    // Four records are logged and one is filtered. This has to be an ASSERT, because the lines
    // below index the vector and would read past its end if records were missing.
    ASSERT_EQ(recorder.records.size(), 3u);
    EXPECT_EQ(recorder.records[0].first, "Error 0X008001 not reported.");
    EXPECT_EQ(recorder.records[0].second, Level::Info);
    EXPECT_EQ(recorder.records[1].first, "page 3 of doc");
    EXPECT_EQ(recorder.records[1].second, Level::Warning);
    EXPECT_EQ(recorder.records[2].first, "{:d} of {} [bad log format]");
}

TEST_F(LoggerTest, ArgumentsOfFilteredRecordsAreNotEvaluated) {
    CRecorder recorder;
    CLogger::InitializeCallback(recorder.Callback());
    int evaluated = 0;
    // The logger is at the default, Critical, so Error is filtered. The macro has to check the
    // level before it touches its arguments; otherwise the increment would leave evaluated at 1.
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Radeze, "{}", ++evaluated);
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(LoggerTest, LevelsOfExistingAndLaterLoggers) {
    // The sink discards its input, as this test looks at levels and not at output.
    CLogger::InitializeCallback([](const LogMessage&) {});
    CLogger& registry = CLogger::GetInstance();
    // Has to be created before the default changes, so that it takes the old default, Critical.
    const auto existing = registry.GetByName("existing");
    EXPECT_EQ(registry.GetByName("existing"), existing);

    registry.SetDefaultLogLevel(Level::Info);
    EXPECT_EQ(registry.GetDefaultLogLevel(), Level::Info);
    EXPECT_EQ(registry.GetLogLevel("existing"), Level::Critical) << "default changes only later loggers";
    // No logger of this name has been requested yet, so the answer is the new default. The logger
    // fetched on the next line must carry the same level.
    EXPECT_EQ(registry.GetLogLevel("later"), Level::Info);
    EXPECT_EQ(registry.GetByName("later")->GetLevel(), Level::Info);

    registry.SetLogLevel("existing", Level::Error);
    EXPECT_EQ(registry.GetLogLevel("existing"), Level::Error);
    // The change by name also reaches the pointer handed out earlier, so holders need not look the
    // logger up again.
    EXPECT_EQ(existing->GetLevel(), Level::Error);
}

TEST_F(LoggerTest, SinkAddedLaterReachesExistingAndNewLoggers) {
    CRecorder first, second;
    CLogger::InitializeCallback(first.Callback());
    CLogger& registry = CLogger::GetInstance();
    // Lowered before any logger is created, since a logger takes the default at its creation. At
    // Critical both Info records below would be dropped.
    registry.SetDefaultLogLevel(Level::Info);
    const auto before = registry.GetByName("before");

    registry.AddCallbackSink(second.Callback());
    before->Write(Level::Info, kHere, "one");
    registry.GetByName("after")->Write(Level::Info, kHere, "two");

    // Two records in each recorder: the added sink serves the old and the new logger, and it joins
    // the first sink instead of replacing it.
    EXPECT_EQ(first.Count(), 2u);
    EXPECT_EQ(second.Count(), 2u);
}

TEST_F(LoggerTest, ResetForgetsLoggersButHandedOutOnesKeepTheirSinks) {
    CRecorder recorder;
    CLogger::InitializeCallback(recorder.Callback());
    CLogger& registry = CLogger::GetInstance();
    registry.SetLogLevel("kept", Level::Info);
    const auto kept = registry.GetByName("kept");

    registry.Reset();
    // Delivery at Info shows that the logger held here kept its own level as well as its sink,
    // although the registry has gone back to Critical.
    kept->Write(Level::Info, kHere, "still delivered");
    EXPECT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(registry.GetDefaultLogLevel(), Level::Critical);
    EXPECT_EQ(registry.GetLogLevel("kept"), Level::Critical);
    // The old logger is still held by kept, so the registry must have made a new one for the name.
    EXPECT_NE(registry.GetByName("kept"), kept);
}

TEST_F(LoggerTest, UnopenableFileIsRefusedWithoutThrowing) {
    CRecorder recorder;
    CLogger::InitializeCallback(recorder.Callback());
    EXPECT_FALSE(CLogger::GetInstance().AddFileSink(""));
    // /dev/null is not a directory, so opening a path beneath it fails whatever rights the test
    // runs with.
    EXPECT_FALSE(CLogger::GetInstance().AddFileSink("/dev/null/x.log"));
}

// Sinks are added while other threads create loggers and write through them.
TEST_F(LoggerTest, ConcurrentLoggingLookupsAndSinkChanges) {
    CRecorder recorder;
    CLogger::InitializeCallback(recorder.Callback());
    CLogger& registry = CLogger::GetInstance();
    registry.SetDefaultLogLevel(Level::Info);

    constexpr int kThreads = 4;
    constexpr int kAddedSinks = 64;
    std::atomic<bool> done{false};
    // Counts the finished log calls, to be compared with what the first recorder received.
    std::atomic<size_t> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            while (!done) {
                // Threads 0 and 2 share one name, threads 1 and 3 the other, so two threads at a
                // time compete to look up and create the same logger.
                CVRN_LOG_INFO(t % 2 ? ZAZ::Logging::sz_Libdoc : ZAZ::Logging::sz_Libxml, "{}", t);
                ++written;
            }
        });
    }
    // Held by pointer because the callbacks keep the recorder's address, which must not change
    // while this vector grows.
    std::vector<std::shared_ptr<CRecorder>> added;
    for (int i = 0; i < kAddedSinks; ++i) {
        added.push_back(std::make_shared<CRecorder>());
        registry.AddCallbackSink(added.back()->Callback());
        std::this_thread::yield();
    }
    done = true;
    // All writers must have finished before the counts are read, and before the recorders they log
    // into are destroyed.
    for (auto& writer : writers) writer.join();

    // The first sink was there from the start, so it must get each record exactly once despite the
    // sink changes. How many records the added sinks get depends on timing, so they are not
    // counted.
    EXPECT_EQ(recorder.Count(), written.load());
    EXPECT_EQ(registry.GetByName(ZAZ::Logging::sz_Libdoc), registry.GetByName(ZAZ::Logging::sz_Libdoc));
}

// ---------------------------------------------------------------------------
// Configuration from the environment happens once per process, so it is tested
// in child processes: the test binary runs itself with a filter selecting the
// writer below and an environment prepared by the parent.

constexpr const char* kChildTest = "LogEnvironmentChild.DISABLED_WriteRecords";

// Uses no fixture, so the registry keeps what the environment gave it. The message repeats the
// logger name, which lets the parent check header and text separately, as in "radeze info radeze
// info".
TEST(LogEnvironmentChild, DISABLED_WriteRecords) {
    for (std::string_view name : {ZAZ::Logging::sz_Radeze, ZAZ::Logging::sz_Zidive, ZAZ::Logging::sz_CApi}) {
        CVRN_LOG_INFO(name, "{} info", name);
        CVRN_LOG_WARN(name, "{} warning", name);
        CVRN_LOG_ERROR(name, "{} error", name);
    }
}

// Runs the writer with the logging variables replaced by `settings`; its
// standard output and error go to `console`. Returns the exit status.
int RunChild(const std::vector<std::string>& settings, const std::string& console) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The child runs its one test whatever shard of the tests the parent runs.
        const bool sharding =
            text.starts_with("GTEST_TOTAL_SHARDS=") || text.starts_with("GTEST_SHARD_INDEX=");
        // The prefix CVRN_LOG covers both CVRN_LOG and CVRN_LOG_OUTPUT, so nothing set for the
        // parent leaks into the child.
        if (!text.starts_with("CVRN_LOG") && !text.starts_with("PDF_TRACE_OUTPUT=") && !sharding)
            env.emplace_back(text);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    // The pointers lead into the strings of env, so they are collected only once env is complete;
    // adding an entry later could move the strings and leave them dangling.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Names the running binary itself, independent of the working directory and of how the tests
    // were started.
    std::string exe = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + kChildTest;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Comes after the open above, so that standard error shares that file and its write offset.
    // Two separate opens would overwrite each other's output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1, like a failed start, so
    // callers expecting 0 fail in both cases.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The records of a log, as "logger level message" in file order. Lines that
// do not start with a time stamp (the test framework's own output) are
// skipped; a line that does must have exactly the record layout.
std::vector<std::string> ReadRecords(const std::string& path) {
    // Group 1 is the level, group 2 the logger and group 3 the message. The stamp with its
    // brackets takes 25 characters and the next bracket one more, so the level begins at index 26,
    // where the column check below starts.
    static const std::regex kRecord(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[([a-z]+) *\] ([a-z_]+)\(\d+\):bselog_test\.cpp:\d+: (.*))");
    // Deliberately looser than kRecord: a damaged record still counts as one and is reported,
    // while framework lines such as "[ RUN      ]" do not match.
    static const std::regex kStamp(R"(\[\d{4}-.*)");
    std::vector<std::string> records;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_match(line, kStamp)) continue;
        std::smatch m;
        if (!std::regex_match(line, m, kRecord)) {
            ADD_FAILURE() << "malformed record: " << line;
            continue;
        }
        // The level name fills eight columns.
        EXPECT_EQ(line.find(']', 26) - 26, 8u) << line;
        records.push_back(m[2].str() + " " + m[1].str() + " " + m[3].str());
    }
    return records;
}

class LogEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes running at the same time out of each
        // other's directories.
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("bselog_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left files here, and appended logs would
        // then hold too many records.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

// Builds what a log holds after several identical runs, with the whole block repeated in order.
std::vector<std::string> Repeat(const std::vector<std::string>& lines, int times) {
    std::vector<std::string> result;
    for (int i = 0; i < times; ++i) result.insert(result.end(), lines.begin(), lines.end());
    return result;
}

TEST_F(LogEnvironment, OutputFileGetsInfoAndAboveFilteredPerLoggerAndAppended) {
    const std::string log = Path("out.log");
    // Both output variables are set to show that CVRN_LOG_OUTPUT wins: unused.log must not even be
    // created.
    const std::vector<std::string> settings = {"CVRN_LOG_OUTPUT=" + log,
                                               "PDF_TRACE_OUTPUT=" + Path("unused.log"),
                                               "CVRN_LOG=zidive:error,c_api:off"};
    // The second run has to append to out.log, while the console file is truncated by each run.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(RunChild(settings, Path("console")), 0);

    // radeze has no item, yet its info record appears: with an output file the default is Info,
    // not Critical. zidive passes just its error and c_api nothing, which leaves four of the nine
    // records.
    const std::vector<std::string> once = {"radeze info radeze info", "radeze warning radeze warning",
                                           "radeze error radeze error", "zidive error zidive error"};
    EXPECT_EQ(ReadRecords(log), Repeat(once, 2));
    EXPECT_FALSE(std::filesystem::exists(Path("unused.log")));
    EXPECT_TRUE(ReadRecords(Path("console")).empty());
}

TEST_F(LogEnvironment, TraceOutputAndDefaultLevelFromStar) {
    const std::string log = Path("trace.log");
    // The star replaces the file's Info default with Warning, and radeze's own item overrides the
    // star. That gives 3 + 2 + 2 records.
    ASSERT_EQ(RunChild({"PDF_TRACE_OUTPUT=" + log, "CVRN_LOG=*:warn,radeze:info"}, Path("console")), 0);
    EXPECT_EQ(ReadRecords(log),
              (std::vector<std::string>{"radeze info radeze info", "radeze warning radeze warning",
                                        "radeze error radeze error", "zidive warning zidive warning",
                                        "zidive error zidive error", "c_api warning c_api warning",
                                        "c_api error c_api error"}));
}

TEST_F(LogEnvironment, ConsoleWithoutOutputVariable) {
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> expected;
    };
    // Expected records follow the order in which the child logs (radeze, zidive, c_api), not the
    // order of the items in CVRN_LOG.
    const Case cases[] = {
        // Nothing configured: every logger stays at critical.
        {{}, {}},
        {{"CVRN_LOG=c_api:warn,zidive:debug"},
         {"zidive info zidive info", "zidive warning zidive warning", "zidive error zidive error",
          "c_api warning c_api warning", "c_api error c_api error"}},
        // A log file that cannot be opened falls back to the console set-up.
        {{"CVRN_LOG_OUTPUT=", "CVRN_LOG=radeze:error"}, {"radeze error radeze error"}},
    };
    for (const Case& c : cases) {
        // One path serves all cases because RunChild truncates the file before each child writes
        // to it.
        const std::string console = Path("console");
        ASSERT_EQ(RunChild(c.settings, console), 0);
        // Not a terminal, so no colour codes: the line has the plain layout.
        EXPECT_EQ(ReadRecords(console), c.expected) << ::testing::PrintToString(c.settings);
    }
}

}  // namespace
