// Helpers shared by the tests of files, file streams and folder listings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefile.h"
#include "radeze/bselog.h"
#include "radeze/bsethread.h"

namespace ZAZ::filetest {

// A fresh folder below the system's temporary folder, removed with its
// content (links are removed, not followed) when the test ends.
class CScratchFolder {
public:
    CScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bsefile-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~CScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    CFile At(const std::string& name, IErrorContext* context = nullptr) const {
        return CFile((*this / name).c_str(), context);
    }

private:
    std::string m_path;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline const CContextError& LastError() {
    return dynamic_cast<const CContextError&>(*static_cast<IError*>(IError::s_lastError));
}

// The "File" property of an error, or "<none>".
inline std::string FileProperty(const CContextError& error) {
    const CErrorProperty* file = error.GetProperties().Find(CError::g_szFile);
    if (!file) return "<none>";
    std::string text;
    for (const unsigned short* unit = file->GetString(); *unit; ++unit) text += static_cast<char>(*unit);
    return text;
}

// A handler that keeps every error reported to it.
class CCollectingHandler : public CErrorHandler {
public:
    CCollectingHandler() { SetReportThreshold(kReportAll); }
    std::vector<std::unique_ptr<CContextError>> errors;

protected:
    void OnReport(TPDFErrorCode, va_list) override {}
    void DoReportError(CContextError* error, bool& keep) override {
        errors.emplace_back(error);
        keep = true;
    }
};

// Collects the texts of the records written while it lives.
class CLogCapture {
public:
    CLogCapture() {
        Logging::CLogger::InitializeCallback(
            [this](const Logging::LogMessage& record) { records.emplace_back(record.message); });
        Logging::CLogger::GetInstance().SetLogLevel(Logging::sz_Radeze, Logging::Level::Info);
    }
    ~CLogCapture() { Logging::CLogger::InitializeFromEnv(); }
    std::vector<std::string> records;
};

// Sets or clears an environment variable for the test's duration.
class CEnvironmentValue {
public:
    CEnvironmentValue(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvironmentValue() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace ZAZ::filetest
