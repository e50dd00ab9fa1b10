// Bytes as hexadecimal text and the last error's text, for the signature
// library's tests.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsecharset.h"
#include "radeze/bsedate.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"
#include "radeze/bsethread.h"

namespace SIG::Testing {

// Pairs of hexadecimal digits; blanks between them are skipped.
inline std::vector<unsigned char> FromHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (const char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const void* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<const unsigned char*>(data)[i];
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The message of the thread's last error; empty after success.
inline std::string LastErrorText() {
    if (ZAZ::IError::s_lastError.GetErrorCode() == 0) return "";
    const char* message = ZAZ::IError::GetLastErrorMessage();
    return message != nullptr ? message : "";
}

// What a shell command writes to its standard output; empty when it cannot
// run.
inline std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

inline bool HasTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A new folder in the temporary folder named for this process, removed with
// the object.
class CTempFolder {
public:
    explicit CTempFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 ("cvrnsig-" + std::to_string(getpid()) + "-" + name)) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A path in single quotes, for a shell command.
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Whether a shell command exits with 0; its output is dropped.
inline bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The octets of one line of openssl's hexadecimal dumps
// ("0000 - e3 27 ...-a8 e4   .'.."), as upper-case digits: they end before
// the three blanks ahead of the characters.
inline std::string HexDumpOctets(const std::string& line) {
    const std::size_t start = line.find(" - ");
    if (start == std::string::npos) return "";
    std::string octets = line.substr(start + 3);
    octets = octets.substr(0, octets.find("   "));
    std::string digits;
    for (const char c : octets)
        if (c != ' ' && c != '-') digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digits;
}

// The fixture set `part` of tests/data/cvrnsig/make_fixtures.sh in the
// folder; empty when the tools are missing.
inline std::filesystem::path MakeFixtures(const CTempFolder& folder, const char* part) {
    const std::filesystem::path script =
        std::filesystem::path(CVRN_TEST_DATA_DIR) / "cvrnsig" / "make_fixtures.sh";
    const std::string command =
        "sh '" + script.string() + "' '" + folder.Path().string() + "' " + part + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? folder.Path() : std::filesystem::path();
}

// UTF-16 units (up to `units`, the whole text when npos) as UTF-8.
inline std::string Utf8Of(const unsigned short* text, unsigned long units = ~0UL) {
    std::string out;
    if (text == nullptr) return out;
    for (unsigned long i = 0; i < units && (units != ~0UL || text[i] != 0); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        unsigned char bytes[4];
        unsigned char* end = UTF32_to_UTF8_char(bytes, bytes + 4, static_cast<int>(c));
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
    }
    return out;
}

inline std::string Utf8Of(const ZAZ::CBasicString<unsigned short>& text) {
    return Utf8Of(text, text.size());
}

inline std::string Utf8Text(const CDataValue* value) {
    ZAZ::CBasicString<unsigned short> text;
    if (value == nullptr || !value->OnGetStringValue(text)) return "<none>";
    return Utf8Of(text);
}

// A date as openssl prints times: "Jun  4 11:04:38 2015 GMT".
inline std::string OpenSslDate(const ZAZ::CDate& date) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (date.GetMonth() < 1 || date.GetMonth() > 12) return "<none>";
    char text[64];
    std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d %d GMT", kMonths[date.GetMonth() - 1],
                  date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond(), date.GetYear());
    return text;
}

inline std::string OpenSslDate(const CDataValue* value) {
    ZAZ::CDate date;
    if (value == nullptr || !value->OnGetDate(date)) return "<none>";
    return OpenSslDate(date);
}

}  // namespace SIG::Testing
