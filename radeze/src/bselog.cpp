#include "radeze/bselog.h"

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

constexpr const char* kConsolePattern = "[%Y-%m-%d %H:%M:%S.%e][%^%-8l%$] %n(%t):%s:%#: %v";
constexpr const char* kFilePattern = "[%Y-%m-%d %H:%M:%S.%e][%-8l] %n(%t):%s:%#: %v";
constexpr const char* kCallbackPattern = "%n:%s:%#: %v";

constexpr std::string_view kDefaultLevelName = "*";

// Converts each record into a LogMessage for the host's function.
class CCallbackSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CCallbackSink(TLogCallback fn) : m_fn(std::move(fn)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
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

CFanOutSink& FanOutOf(spdlog::logger& logger) {
    return static_cast<CFanOutSink&>(*logger.sinks().front());
}

spdlog::level::level_enum ToSpdlog(Level level) {
    return static_cast<spdlog::level::level_enum>(level);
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

CLogger::CLogger() {
    ConfigureFromEnvUnlocked();
}

CLogger& CLogger::GetInstance() {
    static CLogger s_instance;
    return s_instance;
}

void CLogger::Initialize() {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ResetUnlocked();
    self.AddSinkUnlocked(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(), kConsolePattern);
}

void CLogger::InitializeCallback(const TLogCallback& fn) {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ResetUnlocked();
    self.AddSinkUnlocked(std::make_shared<CCallbackSink>(fn), kCallbackPattern);
}

void CLogger::InitializeFromString(const std::string& config) {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ResetUnlocked();
    self.AddSinkUnlocked(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(), kConsolePattern);
    self.ApplyConfigUnlocked(config);
}

void CLogger::InitializeFromEnv() {
    CLogger& self = GetInstance();
    std::unique_lock lock(self.m_mutex);
    self.ConfigureFromEnvUnlocked();
}

std::shared_ptr<spdlog::logger> CLogger::GetByName(std::string_view name) {
    {
        std::shared_lock lock(m_mutex);
        if (auto found = m_loggers.find(name); found != m_loggers.end()) return found->second;
    }
    std::unique_lock lock(m_mutex);
    // Another thread may have created it between the two locks.
    if (auto found = m_loggers.find(name); found != m_loggers.end()) return found->second;

    auto logger = std::make_shared<spdlog::logger>(std::string(name), std::make_shared<CFanOutSink>(m_sinks));
    logger->set_level(ToSpdlog(ConfiguredLevelUnlocked(name)));
    logger->flush_on(spdlog::level::off);
    m_loggers.emplace(std::string(name), logger);
    return logger;
}

Level CLogger::GetLogLevel(std::string_view name) {
    std::shared_lock lock(m_mutex);
    if (auto found = m_loggers.find(name); found != m_loggers.end())
        return static_cast<Level>(found->second->level());
    return ConfiguredLevelUnlocked(name);
}

void CLogger::SetLogLevel(std::string_view name, Level level) {
    std::unique_lock lock(m_mutex);
    SetLogLevelUnlocked(name, level);
}

void CLogger::SetDefaultLogLevel(Level level) {
    std::unique_lock lock(m_mutex);
    m_defaultLevel = level;
}

Level CLogger::GetDefaultLogLevel() {
    std::shared_lock lock(m_mutex);
    return m_defaultLevel;
}

void CLogger::AddConsoleSink() {
    std::unique_lock lock(m_mutex);
    AddSinkUnlocked(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(), kConsolePattern);
}

bool CLogger::AddFileSink(const std::string& path) {
    std::unique_lock lock(m_mutex);
    return AddFileSinkUnlocked(path);
}

void CLogger::AddCallbackSink(const TLogCallback& fn) {
    std::unique_lock lock(m_mutex);
    AddSinkUnlocked(std::make_shared<CCallbackSink>(fn), kCallbackPattern);
}

void CLogger::Reset() {
    std::unique_lock lock(m_mutex);
    ResetUnlocked();
}

void CLogger::Flush() {
    std::unique_lock lock(m_mutex);
    for (auto& [name, logger] : m_loggers) logger->flush();
}

void CLogger::ResetUnlocked() {
    m_defaultLevel = Level::Critical;
    m_loggers.clear();
    m_levels.clear();
    m_sinks.clear();
}

void CLogger::ConfigureFromEnvUnlocked() {
    ResetUnlocked();
    const char* output = std::getenv("CVRN_LOG_OUTPUT");
    if (output == nullptr) output = std::getenv("PDF_TRACE_OUTPUT");
    // A log file that cannot be opened leaves the set-up as if none were
    // named, so the operation that first asked for a logger is not disturbed.
    if (output != nullptr && AddFileSinkUnlocked(output))
        m_defaultLevel = Level::Info;
    else
        AddSinkUnlocked(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(), kConsolePattern);
    if (const char* config = std::getenv("CVRN_LOG")) ApplyConfigUnlocked(config);
}

// Items "name:level" separated by commas; malformed items and unknown level
// words are skipped silently, and nothing is trimmed.
void CLogger::ApplyConfigUnlocked(std::string_view config) {
    while (!config.empty()) {
        const size_t comma = config.find(',');
        const std::string_view item = config.substr(0, comma);
        config = comma == std::string_view::npos ? std::string_view() : config.substr(comma + 1);

        const size_t colon = item.find(':');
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
    if (auto found = m_levels.find(name); found != m_levels.end())
        found->second = level;
    else
        m_levels.emplace(std::string(name), level);
    if (auto found = m_loggers.find(name); found != m_loggers.end())
        found->second->set_level(ToSpdlog(level));
}

void CLogger::AddSinkUnlocked(spdlog::sink_ptr sink, const std::string& pattern) {
    // Only the loggers filter by level.
    sink->set_level(spdlog::level::trace);
    sink->set_pattern(pattern);
    for (auto& [name, logger] : m_loggers) FanOutOf(*logger).add_sink(sink);
    m_sinks.push_back(std::move(sink));
}

bool CLogger::AddFileSinkUnlocked(const std::string& path) {
    spdlog::sink_ptr sink;
    try {
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, /*truncate=*/false);
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
    AddSinkUnlocked(std::move(sink), kFilePattern);
    return true;
}

Level CLogger::ConfiguredLevelUnlocked(std::string_view name) const {
    if (auto found = m_levels.find(name); found != m_levels.end()) return found->second;
    return m_defaultLevel;
}

}  // namespace ZAZ::Logging
