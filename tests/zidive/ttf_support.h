// Builds sfnt data for the font tests and loads it into a container the way a
// font reader does: the tables attached through AddTable, then parsed.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "tool_support.h"
#include "ttf_fuzz.h"
#include "zidive/fontfile/ttf.h"

namespace TTF::Testing {

using TBytes = std::vector<unsigned char>;

// Big-endian writer for table bytes.
struct CBytesWriter {
    TBytes bytes;

    CBytesWriter& U16(unsigned value) {
        bytes.push_back(static_cast<unsigned char>(value >> 8));
        bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    CBytesWriter& U32(std::uint32_t value) {
        U16(value >> 16);
        return U16(value & 0xFFFF);
    }
    CBytesWriter& Text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    CBytesWriter& Zeros(std::size_t n) {
        bytes.resize(bytes.size() + n);
        return *this;
    }
};

// Records the messages of the font library while alive.
class CLogCapture {
public:
    CLogCapture() {
        ZAZ::Logging::CLogger::InitializeCallback(
            [this](const ZAZ::Logging::LogMessage& record) { m_messages.emplace_back(record.message); });
        ZAZ::Logging::CLogger::GetInstance().SetLogLevel(ZAZ::Logging::sz_Zidive, ZAZ::Logging::Level::Info);
    }
    ~CLogCapture() { ZAZ::Logging::CLogger::GetInstance().Reset(); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& message : m_messages) n += message.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> m_messages;
};

// Latin-1 text as terminated UTF-16.
inline std::vector<unsigned short> Utf16(const std::string& text) {
    std::vector<unsigned short> units;
    for (char c : text) units.push_back(static_cast<unsigned char>(c));
    units.push_back(0);
    return units;
}

inline std::string Narrow(const unsigned short* text) {
    std::string result;
    for (; text && *text; ++text) result += static_cast<char>(*text);
    return result;
}

// The output of a shell command, empty when it cannot run.
inline std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    return output;
}

// The bytes of a font file.
inline TBytes ReadFile(const std::string& path) {
    return PDF::Testing::LoadFile(path);
}

// The .ttf files of the named folders of /usr/share/fonts/truetype (the font
// packages the tests install), sorted.
inline std::vector<std::string> InstalledTrueTypeFonts(std::initializer_list<const char*> packages) {
    std::vector<std::string> fonts;
    for (const char* package : packages) {
        const std::filesystem::path folder = std::filesystem::path("/usr/share/fonts/truetype") / package;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".ttf") fonts.push_back(entry.path().string());
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// Whether ots-sanitize accepts the font.
inline bool Sanitizes(const TBytes& font) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-sanitize-" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    const bool accepted =
        RunCommand("ots-sanitize '" + path.string() + "' >/dev/null 2>&1 && echo ok") == "ok\n";
    std::filesystem::remove(path);
    return accepted;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Read and Write through memory streams.
inline bool ReadFont(CTTF& font, const TBytes& file, const unsigned short* fontName = nullptr,
                     bool check = true) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream(file.data(), file.size()));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(static_cast<ZAZ::CMemoryStream*>(memory)), false));
    return font.Read(input, fontName, check);
}

inline TBytes WriteFont(CTTF& font, bool* written = nullptr) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, false));
        const bool ok = font.Write(output);
        if (written) *written = ok;
    }
    TBytes bytes(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    if (!bytes.empty()) memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

inline void SetBytes(CTable& table, const TBytes& bytes) {
    table.Alloc(0);
    table.Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(table.m_pData, bytes.data(), bytes.size());
    table.m_nPos = 0;
}

inline TBytes GetBytes(const CTable& table) {
    return TBytes(table.m_pData, table.m_pData + table.m_nLength);
}

// Attaches the tables of an sfnt file (of the font whose directory starts at
// `directory` in a collection) and parses the modelled ones, as the fuzz
// target does. False when the data holds no whole table directory.
inline bool LoadFont(CTTF& font, const TBytes& file, std::size_t directory = 0) {
    if (!Fuzzing::AttachTables(font, file.data(), file.size(), directory)) return false;
    Fuzzing::LoadModelledTables(font);
    return true;
}

// An sfnt file of the given tables in that order, checksums left 0.
inline TBytes MakeFont(const std::vector<std::pair<std::uint32_t, TBytes>>& tables) {
    CBytesWriter file;
    const auto count = static_cast<unsigned>(tables.size());
    unsigned power = count == 0 ? 0 : 1, log = 0;
    while (power != 0 && power * 2 <= count) {
        power *= 2;
        ++log;
    }
    file.U32(0x00010000).U16(count).U16(16 * power).U16(log).U16(16 * (count - power));
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    for (const auto& [tag, bytes] : tables) {
        file.U32(tag).U32(0).U32(offset).U32(static_cast<std::uint32_t>(bytes.size()));
        offset += static_cast<std::uint32_t>((bytes.size() + 3) & ~std::size_t{3});
    }
    for (const auto& [tag, bytes] : tables) {
        file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
        file.Zeros((4 - bytes.size() % 4) % 4);
    }
    return file.bytes;
}

}  // namespace TTF::Testing
