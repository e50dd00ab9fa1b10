// Process-wide registry of named loggers.
//
// Every library of the product logs through its own logger ("radeze",
// "zidive", "libdoc", "libxml", "libxmp", "libsig", "c_api"); all loggers share
// one list of sinks. The registry configures itself from the environment on
// first use, under its own lock:
//   CVRN_LOG_OUTPUT, else PDF_TRACE_OUTPUT  names a log file (appended to);
//                                           the default level is then info.
//   neither set                             records go to the console; the
//                                           default level stays critical.
//   CVRN_LOG                                comma-separated "name:level"
//                                           items, "*" setting the default.
// Level words: "trace", "debug", "info", "warn", "error", "critical", "off".
//
// Write records with the macros at the end of this header, which add the
// source file, line and function:
//   CVRN_LOG_ERROR(ZAZ::Logging::sz_Radeze, "Error {:#08X} not reported.", code);
// The format is checked at compile time, so it must be a literal; log a text
// made at run time with "{}" as the format.
// Nothing here throws into the caller: failures inside the sinks go to
// spdlog's error handler.
#pragma once

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZAZ::Logging {

// The values are those of spdlog's level enumeration. A logger passes a record
// whose level is at least its own; Off passes nothing.
enum class Level : int {
    Trace = spdlog::level::trace,
    Debug = spdlog::level::debug,
    Info = spdlog::level::info,
    Warning = spdlog::level::warn,
    Error = spdlog::level::err,
    Critical = spdlog::level::critical,
    Off = spdlog::level::off,
};

// Logger names of the libraries of the product.
inline constexpr std::string_view sz_Radeze = "radeze";
inline constexpr std::string_view sz_Zidive = "zidive";
inline constexpr std::string_view sz_Libdoc = "libdoc";
inline constexpr std::string_view sz_Libxml = "libxml";
inline constexpr std::string_view sz_Libxmp = "libxmp";
inline constexpr std::string_view sz_Libsig = "libsig";
inline constexpr std::string_view sz_CApi = "c_api";

// What a callback sink hands to its function: the message after argument
// substitution (no time, name or source location), valid only during the call.
struct LogMessage {
    std::string_view message;
    Level level;
};

using TLogCallback = std::function<void(const LogMessage&)>;

class CLogger {
public:
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // The registry, created and configured from the environment on first call.
    static CLogger& GetInstance();

    // Each of these resets the registry first: loggers handed out earlier keep
    // the sinks they hold, but the registry forgets them.
    static void Initialize();  // console sink
    static void InitializeCallback(const TLogCallback& fn);
    static void InitializeFromString(const std::string& config);  // console + config
    static void InitializeFromEnv();

    // Records below this level are not compiled into the library.
    static constexpr Level GetCompiledLogLevel() { return Level::Info; }

    // The logger of that name, created on first request with the sinks and the
    // level configured at that moment. Never null.
    std::shared_ptr<spdlog::logger> GetByName(std::string_view name);

    // Level of the existing logger of that name, else the level configured for
    // the name, else the default. Lets sites skip preparing costly arguments.
    Level GetLogLevel(std::string_view name);
    // Records the level for the name (also for loggers created later) and
    // applies it to the existing logger.
    void SetLogLevel(std::string_view name, Level level);

    // The default applies to loggers created later, not to existing ones.
    void SetDefaultLogLevel(Level level);
    Level GetDefaultLogLevel();

    // Each new sink goes to every existing logger and to those created later.
    void AddConsoleSink();
    // Appends to the file; false (and no sink added) when it cannot be opened.
    bool AddFileSink(const std::string& path);
    // fn runs on the logging thread under the sink's lock; it must not log
    // through the same sink.
    void AddCallbackSink(const TLogCallback& fn);

    void Reset();
    void Flush();

private:
    // Transparent hashing lets lookups by string_view avoid a copy.
    struct CNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };
    template <class T>
    using TNameMap = std::unordered_map<std::string, T, CNameHash, std::equal_to<>>;

    CLogger();

    // The *Unlocked operations expect the caller to hold the lock: the write
    // lock for those that change anything.
    void ResetUnlocked();
    void ConfigureFromEnvUnlocked();
    void ApplyConfigUnlocked(std::string_view config);
    void SetLogLevelUnlocked(std::string_view name, Level level);
    void AddSinkUnlocked(spdlog::sink_ptr sink, const std::string& pattern);
    bool AddFileSinkUnlocked(const std::string& path);
    Level ConfiguredLevelUnlocked(std::string_view name) const;

    std::shared_mutex m_mutex;
    TNameMap<std::shared_ptr<spdlog::logger>> m_loggers;
    TNameMap<Level> m_levels;
    Level m_defaultLevel = Level::Critical;
    std::vector<spdlog::sink_ptr> m_sinks;
};

}  // namespace ZAZ::Logging

// Writes one record through the named library logger, with the site's source
// file, line and function. The arguments are evaluated only when the logger
// passes the level. Records below info are not compiled in, hence no debug or
// trace macros.
#define CVRN_LOG_AT_(library, level, ...)                                                                    \
    do {                                                                                                     \
        const auto cvrnLogger_ = ::ZAZ::Logging::CLogger::GetInstance().GetByName(library);                  \
        if (cvrnLogger_->should_log(level))                                                                  \
            cvrnLogger_->log(::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, level, __VA_ARGS__); \
    } while (false)

#define CVRN_LOG_INFO(library, ...) CVRN_LOG_AT_(library, ::spdlog::level::info, __VA_ARGS__)
#define CVRN_LOG_WARN(library, ...) CVRN_LOG_AT_(library, ::spdlog::level::warn, __VA_ARGS__)
#define CVRN_LOG_ERROR(library, ...) CVRN_LOG_AT_(library, ::spdlog::level::err, __VA_ARGS__)
