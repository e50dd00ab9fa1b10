// The references the tests of TrueType programs' maps compare with: what
// fontTools and FreeType read of a font's cmap, post and glyph order
// (tests/data/fontprogram/fonttools_maps.py), and where a program's maps
// differ from FreeType's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF::Testing {

inline constexpr unsigned short kNone = 0xFFFF;

inline std::unique_ptr<CFontProgramTrueType> Open(const std::string& path) {
    const auto bytes = LoadFile(path);
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    auto* program = dynamic_cast<CFontProgramTrueType*>(CFontProgram::Create(stream, nullptr, true));
    return std::unique_ptr<CFontProgramTrueType>(program);
}

inline std::vector<unsigned short> Values(const unsigned short* values, int count) {
    return values ? std::vector<unsigned short>(values, values + count) : std::vector<unsigned short>{};
}

// What fonttools_maps.py prints of a font.
struct TReference {
    using TSubtable = std::tuple<int, int, int>;  // platform, encoding, format
    std::string path;
    int glyphs = 0;
    std::string post;
    std::vector<std::string> order;
    std::map<unsigned, unsigned> unicodeCmap;  // the (3,1) subtable, fontTools
    // FreeType's get_char_index of every code 0 to 0xFFFF that is not 0, per
    // (3,1), (3,0) and (1,0) subtable.
    std::map<TSubtable, std::map<unsigned, unsigned>> freeType;
};

// Reads the pairs code:glyph that follow on a line.
inline void ReadPairs(std::istringstream& words, std::map<unsigned, unsigned>& pairs) {
    unsigned code = 0, glyph = 0;
    char colon = 0;
    while (words >> code >> colon >> glyph) pairs[code] = glyph;
}

inline std::vector<TReference> FontToolsMaps(const std::vector<std::string>& fonts) {
    std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR + "/fontprogram/fonttools_maps.py'";
    for (const std::string& font : fonts) command += " '" + font + "'";
    std::vector<TReference> references;
    std::istringstream output(TTF::Testing::RunCommand(command));
    for (std::string line; std::getline(output, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "==") {
            references.emplace_back();
            words >> references.back().path;
        } else if (references.empty()) {
            continue;
        } else if (key == "glyphs") {
            words >> references.back().glyphs >> key >> references.back().post;
        } else if (key == "order") {
            for (std::string name; words >> name;) references.back().order.push_back(name);
        } else if (key == "cmap") {
            int platform = 0, encoding = 0, format = 0;
            words >> platform >> encoding >> format;
            if (platform != 3 || encoding != 1 || !references.back().unicodeCmap.empty()) continue;
            ReadPairs(words, references.back().unicodeCmap);
        } else if (key == "freetype") {
            int platform = 0, encoding = 0, format = 0;
            words >> platform >> encoding >> format;
            ReadPairs(words, references.back().freeType[{platform, encoding, format}]);
        }
    }
    return references;
}

// FreeType's glyph of a code in the first subtable it read of platform and
// encoding; -1 when it read none.
inline int FreeTypeGlyph(const TReference& font, int platform, int encoding, unsigned code) {
    for (const auto& [subtable, glyphs] : font.freeType) {
        if (std::get<0>(subtable) != platform || std::get<1>(subtable) != encoding) continue;
        const auto found = glyphs.find(code);
        return found != glyphs.end() ? static_cast<int>(found->second) : 0;
    }
    return -1;
}

// Where the program's code-to-glyph maps differ from FreeType's: each
// subtable FreeType read, loaded code by code (glyphs past the glyph count,
// which no map stores and FreeType refuses, as 0); then the maps of the
// subtables the program chooses, the symbolic one by the codes' low bytes
// ((3,0) codes 0xF0xx) and the (3,1) one by Unicode value, where a code
// without glyph may hold 0 or none. Run it on a program freshly read: the
// choice converts a format-2 subtable in place.
inline std::vector<std::string> FreeTypeDifferences(CFontProgramTrueType& program, const TReference& font) {
    std::vector<std::string> wrong;
    const auto check = [&wrong](bool ok, const std::string& what, unsigned code) {
        if (!ok) wrong.push_back(what + " " + std::to_string(code));
    };
    const std::vector<TTF::CEncodingRecord>& records = program.m_ttf.m_cmap.m_records;
    const unsigned numGlyphs = program.m_ttf.m_maxp.numGlyphs;
    for (const auto& [subtable, glyphs] : font.freeType) {
        const int platform = std::get<0>(subtable), encoding = std::get<1>(subtable),
                  format = std::get<2>(subtable);
        const std::string name = "(" + std::to_string(platform) + "," + std::to_string(encoding) +
                                 ") format " + std::to_string(format);
        const auto record = std::find_if(records.begin(), records.end(), [&](const TTF::CEncodingRecord& r) {
            return r.platformID == platform && r.encodingID == encoding && r.format == format;
        });
        CTTFcmapHelper ranges;
        check(record != records.end() && ranges.Load(*record), name + " read", 0);
        std::vector<unsigned> ours(0x10000, 0);
        for (int i = 0; i < ranges.GetCount(); ++i) {
            for (unsigned code = ranges[i].first; code <= ranges[i].last; ++code) {
                const unsigned glyph = static_cast<std::uint16_t>(ranges[i].glyph + (code - ranges[i].first));
                ours[code] = glyph < numGlyphs ? glyph : 0;
            }
        }
        // Laid out as ours: a lookup per code costs more than the program's own.
        std::vector<unsigned> theirs(ours.size(), 0);
        for (const auto& [code, glyph] : glyphs)
            if (code < theirs.size()) theirs[code] = glyph;
        for (unsigned code = 0; code < ours.size(); ++code) check(ours[code] == theirs[code], name, code);
    }

    const auto chosen = [&](bool symbolic) {
        const int index = program.GetEncodingIndex(symbolic);
        return index >= 0 ? &records[static_cast<std::size_t>(index)] : nullptr;
    };
    const auto agrees = [](unsigned short mapped, int expected) {
        return expected > 0 ? mapped == expected : mapped == 0 || mapped == kNone;
    };
    if (const TTF::CEncodingRecord* symbol = chosen(true);
        symbol != nullptr && (symbol->platformID == 3 || symbol->platformID == 1) &&
        symbol->encodingID == 0) {
        const int platform = symbol->platformID;
        const auto map = program.OnGetCIDToGIDMap(256, true, nullptr);
        for (unsigned code = 0; code < 256; ++code) {
            int expected = FreeTypeGlyph(font, platform, 0, code);
            if (expected == 0 && platform == 3) expected = FreeTypeGlyph(font, 3, 0, 0xF000 | code);
            if (expected >= 0) check(agrees(map[code], expected), "symbolic map", code);
        }
    }
    if (const TTF::CEncodingRecord* unicode = chosen(false);
        unicode != nullptr && unicode->platformID == 3 && unicode->encodingID == 1) {
        std::vector<wchar_t> codes(0x10000);
        for (unsigned code = 0; code < codes.size(); ++code) codes[code] = static_cast<wchar_t>(code);
        const auto map = program.OnGetCIDToGIDMap(static_cast<int>(codes.size()), codes.data());
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            const int expected = FreeTypeGlyph(font, 3, 1, code);
            // A value without glyph may reach one through its decomposition.
            if (expected > 0 || (expected == 0 && GetCanonicalDecomposition(static_cast<wchar_t>(code)) == 0))
                check(agrees(map[code], expected), "map by Unicode", code);
        }
    }
    return wrong;
}

}  // namespace PDF::Testing
