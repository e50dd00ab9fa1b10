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
// The format takes "{}" fields with the usual format specifications; a format
// that does not fit its arguments is written as it stands, followed by
// " [bad log format]". Arguments are numbers, characters, texts and pointers.
// Nothing here throws into the caller: failures inside the sinks go to the
// sink library's error handler.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZAZ::Logging {

// A logger passes a record whose level is at least its own; Off passes nothing.
enum class Level : int {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
    Off = 6,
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

// Where a record was written.
struct SourceLocation {
    const char* file;
    int line;
    const char* function;
};

// One argument of a record, referring to the caller's value (texts are not
// copied): it lives only for the call that writes the record.
class LogArg {
public:
    enum class Kind { Signed, Unsigned, Floating, Boolean, Character, Text, Pointer };

    LogArg(int value) : m_kind(Kind::Signed), m_signed(value) {}
    LogArg(long value) : m_kind(Kind::Signed), m_signed(value) {}
    LogArg(long long value) : m_kind(Kind::Signed), m_signed(value) {}
    LogArg(unsigned value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    LogArg(unsigned long value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    LogArg(unsigned long long value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    LogArg(double value) : m_kind(Kind::Floating), m_floating(value) {}
    LogArg(bool value) : m_kind(Kind::Boolean), m_signed(value) {}
    LogArg(char value) : m_kind(Kind::Character), m_signed(value) {}
    LogArg(const char* value) : m_kind(Kind::Text), m_text(value ? value : "") {}
    LogArg(std::string_view value) : m_kind(Kind::Text), m_text(value) {}
    LogArg(const std::string& value) : m_kind(Kind::Text), m_text(value) {}
    LogArg(const void* value) : m_kind(Kind::Pointer), m_pointer(value) {}

    Kind GetKind() const { return m_kind; }
    long long GetSigned() const { return m_signed; }
    unsigned long long GetUnsigned() const { return m_unsigned; }
    double GetFloating() const { return m_floating; }
    std::string_view GetText() const { return m_text; }
    const void* GetPointer() const { return m_pointer; }

private:
    Kind m_kind;
    union {
        long long m_signed;
        unsigned long long m_unsigned;
        double m_floating;
        const void* m_pointer;
    };
    std::string_view m_text;
};

using TLogArgs = std::initializer_list<LogArg>;

// A named logger handed out by the registry. It keeps its sinks when the
// registry is reset; the registry's sink library stays behind this interface.
class CNamedLogger {
public:
    CNamedLogger(const CNamedLogger&) = delete;
    CNamedLogger& operator=(const CNamedLogger&) = delete;

    bool ShouldLog(Level level) const noexcept;
    Level GetLevel() const noexcept;
    // Writes `message` as it stands.
    void Write(Level level, const SourceLocation& where, std::string_view message) noexcept;
    // Substitutes `args` into `format` and writes the result.
    void Write(Level level, const SourceLocation& where, std::string_view format, TLogArgs args) noexcept;

protected:
    CNamedLogger() = default;
    ~CNamedLogger() = default;
};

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
    std::shared_ptr<CNamedLogger> GetByName(std::string_view name);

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

    struct CSinks;

    CLogger();
    ~CLogger();

    // The *Unlocked operations expect the caller to hold the lock: the write
    // lock for those that change anything.
    void ResetUnlocked();
    void ConfigureFromEnvUnlocked();
    void ApplyConfigUnlocked(std::string_view config);
    void SetLogLevelUnlocked(std::string_view name, Level level);
    void AddConsoleSinkUnlocked();
    void AddCallbackSinkUnlocked(const TLogCallback& fn);
    bool AddFileSinkUnlocked(const std::string& path);
    Level ConfiguredLevelUnlocked(std::string_view name) const;

    std::shared_mutex m_mutex;
    TNameMap<std::shared_ptr<CNamedLogger>> m_loggers;
    TNameMap<Level> m_levels;
    Level m_defaultLevel = Level::Critical;
    std::unique_ptr<CSinks> m_sinks;
};

}  // namespace ZAZ::Logging

// Writes one record through the named library logger, with the site's source
// file, line and function. The arguments are evaluated only when the logger
// passes the level. Records below info are not compiled in, hence no debug or
// trace macros.
#define CVRN_LOG_AT_(library, level, format, ...)                                                           \
    do {                                                                                                    \
        const auto cvrnLogger_ = ::ZAZ::Logging::CLogger::GetInstance().GetByName(library);                 \
        if (cvrnLogger_->ShouldLog(level))                                                                  \
            cvrnLogger_->Write(level, ::ZAZ::Logging::SourceLocation{__FILE__, __LINE__, __func__}, format, \
                               {__VA_ARGS__});                                                              \
    } while (false)

#define CVRN_LOG_INFO(library, ...) CVRN_LOG_AT_(library, ::ZAZ::Logging::Level::Info, __VA_ARGS__)
#define CVRN_LOG_WARN(library, ...) CVRN_LOG_AT_(library, ::ZAZ::Logging::Level::Warning, __VA_ARGS__)
#define CVRN_LOG_ERROR(library, ...) CVRN_LOG_AT_(library, ::ZAZ::Logging::Level::Error, __VA_ARGS__)
