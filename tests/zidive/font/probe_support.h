// Probe pages of fonts compared with poppler: files made by the scripts of
// tests/data/fonts, read back through the peers' tools.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsecharset.h"
#include "tool_support.h"
#include "zidive/font/pdftounicode.h"

namespace PDF::Testing {

struct TShown {
    std::string text;
    double width;
};

// A new folder of the temporary directory for the files a test makes.
inline std::filesystem::path NewFolder(const std::string& prefix) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The bytes of a file, handed over by the stream buffer at once (a character
// iterator costs a call per byte in the unoptimised test build).
inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

inline std::string Utf8Of(unsigned long scalar) {
    wchar_t wide[2] = {static_cast<wchar_t>(scalar), 0};
    char utf8[8] = {};
    UTF32_to_UTF8(wide, static_cast<unsigned long>(-1), utf8, sizeof utf8);
    return utf8;
}

// The text of XML character data: entities and character references
// replaced.
inline std::string Unescaped(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    for (const auto& [entity, character] : kEntities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::strlen(entity), character);
    }
    for (std::size_t at; (at = text.find("&#x")) != std::string::npos;) {
        const std::size_t end = text.find(';', at);
        text.replace(at, end + 1 - at, Utf8Of(std::stoul(text.substr(at + 3, end - at - 3), nullptr, 16)));
    }
    for (std::size_t at; (at = text.find("&amp;")) != std::string::npos;) text.replace(at, 5, "&");
    return text;
}

// What pdftotext shows of each code of a probe page that shows code i as a
// word of its own STEP * (i + 1) below the top: its text and advance.
inline std::map<int, TShown> PopplerShows(const std::string& path, double step) {
    std::map<int, TShown> shown;
    const std::string xhtml = Output("pdftotext -bbox '" + path + "' -");
    static const std::regex kWord(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
    for (auto word = std::sregex_iterator(xhtml.begin(), xhtml.end(), kWord); word != std::sregex_iterator();
         ++word) {
        const double yCenter = (std::stod((*word)[2]) + std::stod((*word)[4])) / 2;
        const int code = static_cast<int>(std::lround(yCenter / step)) - 1;
        shown[code] = {Unescaped((*word)[5]), std::stod((*word)[3]) - std::stod((*word)[1])};
    }
    return shown;
}

inline std::string Utf8Text(IToUnicode* map, int code) {
    unsigned short units[CToUnicode::kMaxTextLength + 1] = {};
    const unsigned long length =
        map->GetUnicodes(static_cast<unsigned short>(code), units, CToUnicode::kMaxTextLength);
    char utf8[4 * CToUnicode::kMaxTextLength + 1] = {};
    if (length == 0 || UTF16_to_UTF8(units, length, utf8, sizeof utf8 - 1) == 0) return "";
    return utf8;
}

// A ligature character as its letters, as poppler and MuPDF write it; any
// other text as it is.
inline std::string AsLetters(const std::string& text) {
    static const std::map<std::string, std::string> kLigatures = {
        {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
    const auto ligature = kLigatures.find(text);
    return ligature != kLigatures.end() ? ligature->second : text;
}

// pdffonts' rows of a file by object number: name, type, emb, sub, uni.
inline std::map<int, std::vector<std::string>> PopplerFonts(const std::string& path) {
    std::map<int, std::vector<std::string>> fonts;
    std::istringstream lines(Output("pdffonts '" + path + "'"));
    static const std::regex kRow(
        R"re((\S+) +(CID Type 0C|CID Type 0|CID TrueType|Type 1C|Type 1|TrueType|Type 3) +.* (yes|no) +(yes|no) +(yes|no) +(\d+) +\d+)re");
    std::smatch row;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, row, kRow))
            fonts[std::stoi(row[6])] = {row[1], row[2], row[3], row[4], row[5]};
    }
    return fonts;
}

}  // namespace PDF::Testing
