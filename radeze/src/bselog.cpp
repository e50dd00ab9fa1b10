/*
 * Keeps a process-wide registry of named loggers, each an spdlog logger with its own level and its
 * own fan-out sink, while the real outputs behind those fan-outs are shared. A record passes from
 * Write through formatting and the logger's level check to the fan-out, and from there to each
 * output, without taking the registry's mutex. That mutex guards the maps of loggers and levels,
 * the default level and the sink list. Methods whose names end in Unlocked rely on their caller to
 * hold it; the constructor can do without, since no other thread has the object yet. Set-up resets
 * first, then adds sinks, then applies levels.
 */
#include "radeze/bselog.h"

#include <fmt/args.h>
#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

namespace ZAZ::Logging {

namespace {

// The colour markers enclose just the level, and padding to 8 fits the longest level name,
// "critical", so the columns after it line up. The file pattern differs only in having no colour
// markers.
constexpr const char* kConsolePattern = "[%Y-%m-%d %H:%M:%S.%e][%^%-8l%$] %n(%t):%s:%#: %v";
constexpr const char* kFilePattern = "[%Y-%m-%d %H:%M:%S.%e][%-8l] %n(%t):%s:%#: %v";
constexpr const char* kCallbackPattern = "%n:%s:%#: %v";

// Has this meaning only inside configuration strings; SetLogLevel treats the same text as an
// ordinary logger name.
constexpr std::string_view kDefaultLevelName = "*";

// Converts each record into a LogMessage for the host's function.
class CCallbackSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CCallbackSink(TLogCallback fn) : m_fn(std::move(fn)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Runs under the base sink's mutex, so calls through one sink never overlap. The text view
        // points into the record being logged, which lasts only for the call.
        m_fn(LogMessage{std::string_view(msg.payload.data(), msg.payload.size()),
                        static_cast<Level>(msg.level)});
    }
    void flush_() override {}

private:
    TLogCallback m_fn;
};

// A logger writes through one fan-out sink of its own, so that sinks can be
// added to a logger while other threads write through it: the fan-out sink
// guards its list with its own lock, while spdlog's logger does not.
using CFanOutSink = spdlog::sinks::dist_sink_mt;

spdlog::level::level_enum ToSpdlog(Level level) {
    // Converts by number, so both enumerations must keep the same values in the same order; the
    // casts back to Level rest on this too.
    return static_cast<spdlog::level::level_enum>(level);
}

// The registry's loggers: an spdlog logger behind the library's interface.
class CSpdLogger final : public CNamedLogger {
public:
    CSpdLogger(std::string name, std::shared_ptr<CFanOutSink> fanOut)
        : m_logger(std::move(name), std::move(fanOut)) {}

    spdlog::logger& Get() { return m_logger; }
    const spdlog::logger& Get() const { return m_logger; }
    // The cast holds because the constructor installs the fan-out as the logger's one sink. New
    // outputs must go into the fan-out, not into the logger's own sink list.
    CFanOutSink& FanOut() { return static_cast<CFanOutSink&>(*m_logger.sinks().front()); }

private:
    spdlog::logger m_logger;
};

CSpdLogger& Implementation(CNamedLogger& logger) {
    // Unchecked downcast: it relies on GetByName creating every registered logger as a CSpdLogger.
    return static_cast<CSpdLogger&>(logger);
}

const CSpdLogger& Implementation(const CNamedLogger& logger) {
    return static_cast<const CSpdLogger&>(logger);
}

void PushArg(fmt::dynamic_format_arg_store<fmt::format_context>& store, const LogArg& arg) {
    switch (arg.GetKind()) {
        case LogArg::Kind::Signed:
            store.push_back(arg.GetSigned());
            break;
        case LogArg::Kind::Unsigned:
            store.push_back(arg.GetUnsigned());
            break;
        case LogArg::Kind::Floating:
            store.push_back(arg.GetFloating());
            break;
        case LogArg::Kind::Boolean:
            // Booleans and characters travel in the signed value and get their type back here, so
            // that "{}" prints true or a letter instead of a number.
            store.push_back(arg.GetSigned() != 0);
            break;
        case LogArg::Kind::Character:
            store.push_back(static_cast<char>(arg.GetSigned()));
            break;
        case LogArg::Kind::Text:
            store.push_back(arg.GetText());
            break;
        case LogArg::Kind::Pointer:
            store.push_back(arg.GetPointer());
            break;
    }
}

std::string FormatRecord(std::string_view format, TLogArgs args) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    for (const LogArg& arg : args) PushArg(store, arg);
    try {
        return fmt::vformat(format, store);
    } catch (const fmt::format_error&) {
        // A format that does not fit its arguments must not lose the record: "{:d}" given a text
        // argument is logged as "{:d} [bad log format]".
        return std::string(format) + " [bad log format]";
    }
}

std::optional<Level> ParseLevelWord(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, Level>, 7> kWords{{
        {"trace", Level::Trace},
        {"debug", Level::Debug},
        {"info", Level::Info},
        {"warn", Level::Warning},
        {"error", Level::Error},
        {"critical", Level::Critical},
        {"off", Level::Off},
    }};
    for (const auto& [text, level] : kWords) {
        if (text == word) return level;
    }
    return std::nullopt;
}

}  // namespace

bool CNamedLogger::ShouldLog(Level level) const noexcept {
    return Implementation(*this).Get().should_log(ToSpdlog(level));
}

Level CNamedLogger::GetLevel() const noexcept {
    return static_cast<Level>(Implementation(*this).Get().level());
}

void CNamedLogger::Write(Level level, const SourceLocation& where, std::string_view message) noexcept {
    // The finished message goes in as an argument, never as the format, so braces within it are
    // printed as they are.
    Implementation(*this).Get().log(spdlog::source_loc{where.file, where.line, where.function},
                                    ToSpdlog(level), "{}", message);
}

void CNamedLogger::Write(Level level, const SourceLocation& where, std::string_view format,
                         TLogArgs args) noexcept {
    try {
        Write(level, where, FormatRecord(format, args));
    } catch (const std::bad_alloc&) {
        // With no memory to expand the arguments, the bare format still tells which record it was.
        // Letting the exception out of a noexcept method would end the program.
        Write(level, where, format);
    }
}

// Holds the shared outputs. The list supplies the fan-out of each logger created later, while Add
// also reaches the loggers that exist already.
struct CLogger::CSinks {
    std::vector<spdlog::sink_ptr> list;

    // Only the loggers filter by level.
    void Add(spdlog::sink_ptr sink, const std::string& pattern,
             TNameMap<std::shared_ptr<CNamedLogger>>& loggers) {
        // Level and pattern are set before the sink is attached, because other threads may write
        // through it as soon as a fan-out has it.
        sink->set_level(spdlog::level::trace);
        sink->set_pattern(pattern);
        for (auto& [name, logger] : loggers) Implementation(*logger).FanOut().add_sink(sink);
        list.push_back(std::move(sink));
    }
};

CLogger::CLogger() : m_sinks(std::make_unique<CSinks>()) {
    ConfigureFromEnvUnlocked();
}

CLogger::~CLogger() = default;

CLogger& CLogger::GetInstance() {
    static CLogger s_instance;
    return s_instance;
}

void CLogger::Initialize() {
    CLogger& self = GetInstance();
    // One lock spans the reset and the new sink, so no other thread can obtain a logger from the
    // registry while it has no output.
    std::unique_lock lock(self.m_mutex);
    self.ResetUnlocked();
    self.AddConsoleSinkUnlocked();
}

void CLogger::InitializeCallback(const TLogCallback& fn) {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ResetUnlocked();
    self.AddCallbackSinkUnlocked(fn);
}

void CLogger::InitializeFromString(const std::string& config) {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ResetUnlocked();
    self.AddConsoleSinkUnlocked();
    self.ApplyConfigUnlocked(config);
}

void CLogger::InitializeFromEnv() {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ConfigureFromEnvUnlocked();
}

std::shared_ptr<CNamedLogger> CLogger::GetByName(std::string_view name) {
    {
        std::shared_lock lock(m_mutex);
        if (auto found = m_loggers.find(name); found != m_loggers.end()) return found->second;
    }
    // A shared lock cannot be upgraded, so it is released before the exclusive one is taken.
    std::unique_lock lock(m_mutex);
    // Another thread may have created it between the two locks.
    if (auto found = m_loggers.find(name); found != m_loggers.end()) return found->second;

    // The fan-out starts with the current sink list. The exclusive lock, held until the logger is
    // registered, keeps a sink added meanwhile from being missed.
    auto logger =
        std::make_shared<CSpdLogger>(std::string(name), std::make_shared<CFanOutSink>(m_sinks->list));
    logger->Get().set_level(ToSpdlog(ConfiguredLevelUnlocked(name)));
    logger->Get().flush_on(spdlog::level::off);
    m_loggers.emplace(std::string(name), logger);
    return logger;
}

// Asking for the level of an unknown name creates no logger; it reports the level that one would
// start with.
Level CLogger::GetLogLevel(std::string_view name) {
    std::shared_lock lock(m_mutex);
    if (auto found = m_loggers.find(name); found != m_loggers.end()) return found->second->GetLevel();
    return ConfiguredLevelUnlocked(name);
}

void CLogger::SetLogLevel(std::string_view name, Level level) {
    std::unique_lock lock(m_mutex);
    SetLogLevelUnlocked(name, level);
}

void CLogger::SetDefaultLogLevel(Level level) {
    std::unique_lock lock(m_mutex);
    // Loggers that exist keep their level. If "a" was created at Critical and the default becomes
    // Info, "a" stays at Critical, and a new "b" without an entry of its own starts at Info.
    m_defaultLevel = level;
}

Level CLogger::GetDefaultLogLevel() {
    std::shared_lock lock(m_mutex);
    return m_defaultLevel;
}

void CLogger::AddConsoleSink() {
    std::unique_lock lock(m_mutex);
    AddConsoleSinkUnlocked();
}

bool CLogger::AddFileSink(const std::string& path) {
    std::unique_lock lock(m_mutex);
    return AddFileSinkUnlocked(path);
}

void CLogger::AddCallbackSink(const TLogCallback& fn) {
    std::unique_lock lock(m_mutex);
    AddCallbackSinkUnlocked(fn);
}

void CLogger::Reset() {
    std::unique_lock lock(m_mutex);
    ResetUnlocked();
}

void CLogger::Flush() {
    std::unique_lock lock(m_mutex);
    // Each fan-out passes the flush on to its outputs, so an output shared by three loggers is
    // flushed three times.
    for (auto& [name, logger] : m_loggers) Implementation(*logger).Get().flush();
}

void CLogger::ResetUnlocked() {
    m_defaultLevel = Level::Critical;
    // Whoever still holds a logger keeps it alive with its old sinks, but later level changes and
    // sinks no longer reach it; GetByName then creates a new one for that name.
    m_loggers.clear();
    m_levels.clear();
    m_sinks->list.clear();
}

void CLogger::ConfigureFromEnvUnlocked() {
    ResetUnlocked();
    const char* output = std::getenv("CVRN_LOG_OUTPUT");
    // The second variable counts only when the first is not set at all.
    if (output == nullptr) output = std::getenv("PDF_TRACE_OUTPUT");
    // A log file that cannot be opened leaves the set-up as if none were
    // named, so the operation that first asked for a logger is not disturbed.
    if (output != nullptr && AddFileSinkUnlocked(output))
        m_defaultLevel = Level::Info;
    else
        AddConsoleSinkUnlocked();
    // Applied last, so an item for "*" overrides the Info level that a log file brings: "*:debug"
    // ends at Debug.
    if (const char* config = std::getenv("CVRN_LOG")) ApplyConfigUnlocked(config);
}

// Items "name:level" separated by commas; malformed items and unknown level
// words are skipped silently, and nothing is trimmed.
void CLogger::ApplyConfigUnlocked(std::string_view config) {
    while (!config.empty()) {
        const size_t comma = config.find(',');
        const std::string_view item = config.substr(0, comma);
        // Advanced before the item is examined, so that each continue below moves on.
        // "*:info,net:trace" gives "*:info" and leaves "net:trace", whose missing comma then
        // empties the rest and ends the loop.
        config = comma == std::string_view::npos ? std::string_view() : config.substr(comma + 1);

        const size_t colon = item.find(':');
        // The first colon splits the item, so a logger name cannot contain one: "a:b:info" yields
        // the word "b:info", which is no level, and is skipped.
        if (colon == std::string_view::npos || colon == 0) continue;
        const std::optional<Level> level = ParseLevelWord(item.substr(colon + 1));
        if (!level) continue;
        const std::string_view name = item.substr(0, colon);
        if (name == kDefaultLevelName)
            m_defaultLevel = *level;
        else
            SetLogLevelUnlocked(name, *level);
    }
}

void CLogger::SetLogLevelUnlocked(std::string_view name, Level level) {
    // The level is remembered even when no such logger exists yet, so it can be configured ahead
    // of its first use; a live logger is changed at once as well.
    if (auto found = m_levels.find(name); found != m_levels.end())
        found->second = level;
    else
        m_levels.emplace(std::string(name), level);
    if (auto found = m_loggers.find(name); found != m_loggers.end())
        Implementation(*found->second).Get().set_level(ToSpdlog(level));
}

void CLogger::AddConsoleSinkUnlocked() {
    m_sinks->Add(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(), kConsolePattern, m_loggers);
}

void CLogger::AddCallbackSinkUnlocked(const TLogCallback& fn) {
    m_sinks->Add(std::make_shared<CCallbackSink>(fn), kCallbackPattern, m_loggers);
}

bool CLogger::AddFileSinkUnlocked(const std::string& path) {
    spdlog::sink_ptr sink;
    try {
        // The sink opens the file while it is constructed, so a failure shows here, before
        // anything is registered. Existing contents are kept and appended to.
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, /*truncate=*/false);
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
    m_sinks->Add(std::move(sink), kFilePattern, m_loggers);
    return true;
}

Level CLogger::ConfiguredLevelUnlocked(std::string_view name) const {
    if (auto found = m_levels.find(name); found != m_levels.end()) return found->second;
    return m_defaultLevel;
}

}  // namespace ZAZ::Logging
