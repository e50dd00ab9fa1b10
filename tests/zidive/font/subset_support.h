// TrueType programs of the subsetting and merging tests: loaded from
// fixtures, written, and looked at glyph by glyph and code by code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "font/pdfttfglyphdata.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdfttfcmaphelper.h"

namespace PDF::Testing {

using TBytes = std::vector<unsigned char>;

inline TBytes ReadFileBytes(const std::string& path) {
    return LoadFile(path);
}

inline bool LoadProgram(CFontProgramTrueType& program, const TBytes& bytes) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    return program.Read(stream, nullptr, true);
}

// A fixture of tests/data/fontprogram by name, or a font by path.
inline bool LoadProgram(CFontProgramTrueType& program, const std::string& file) {
    const std::string path = file.front() == '/' ? file : CVRN_TEST_DATA_DIR + "/fontprogram/" + file;
    return LoadProgram(program, ReadFileBytes(path));
}

inline TBytes WriteProgram(CFontProgram& program) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, false));
        EXPECT_TRUE(program.OnWrite(output));
    }
    TBytes bytes(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    if (!bytes.empty()) memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// Marks the glyphs used in a new glyph set.
inline void UseGlyphs(CFontProgramTrueType& program, const std::vector<int>& glyphs) {
    unsigned char* set = program.GetGIDSet();
    ASSERT_NE(set, nullptr);
    for (const int gid : glyphs) set[gid] = 1;
}

// Prepares and cuts the program to the glyphs and what they need.
inline void Subset(CFontProgramTrueType& program, const std::vector<int>& glyphs) {
    UseGlyphs(program, glyphs);
    ASSERT_TRUE(program.OnPrepareSubsetting());
    ASSERT_TRUE(program.OnDoSubsetting(1));
}

inline TBytes GlyphBytes(CFontProgramTrueType& program, int gid) {
    const TGlyphSpan span = GetGlyphSpan(program.m_ttf, gid);
    const unsigned char* data = program.m_ttf.m_glyf.m_pData + span.start;
    return TBytes(data, data + span.length);
}

// The codes of a subtable of format 0, 4 or 6 that map to a glyph other
// than 0.
inline std::map<unsigned, int> CodeGlyphs(const TTF::CEncodingRecord& record) {
    std::map<unsigned, int> codes;
    const auto add = [&codes](unsigned code, int glyph) {
        if (glyph != 0) codes[code] = glyph;
    };
    if (record.format == 4)
        ForEachFormat4Code(record, 0, 0xFFFF, add);
    else if (record.format == 6)
        for (std::size_t j = 0; j < record.glyphCount; ++j)
            add(record.firstCode + static_cast<unsigned>(j), record.glyphIdArray[j]);
    else if (record.format == 0)
        for (unsigned code = 0; code < record.glyphIdArray.size(); ++code)
            add(code, record.glyphIdArray[code]);
    return codes;
}

// A font written to a temporary file for the outside tools, removed with
// the object.
class CTempFont {
public:
    explicit CTempFont(const TBytes& font, const std::string& tag = "font")
        : m_path(std::filesystem::temp_directory_path() /
                 ("cvrn-" + tag + "-" + std::to_string(::getpid()) + ".ttf")) {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    }
    CTempFont(const CTempFont&) = delete;
    CTempFont& operator=(const CTempFont&) = delete;
    ~CTempFont() { std::filesystem::remove(m_path); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// What compare_outlines.py says of the glyphs of the code pairs in two
// fonts: "ok\n" when each pair draws alike.
inline std::string CompareOutlines(const std::string& first, const std::string& second,
                                   const std::vector<std::pair<unsigned, unsigned>>& codes) {
    std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR + "/fontprogram/compare_outlines.py' '" +
                          first + "' '" + second + "'";
    char pair[24];
    for (const auto& [a, b] : codes) {
        std::snprintf(pair, sizeof pair, " %X:%X", a, b);
        command += pair;
    }
    return TTF::Testing::RunCommand(command);
}

// The glyphs and advances hb-shape gives the text in the font, through the
// character map and the horizontal metrics alone (embedded programs have no
// layout tables).
inline std::string Shape(const std::string& font, const std::u32string& text) {
    std::string command = "hb-shape --shapers=fallback --no-glyph-names --unicodes=";
    char unit[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::snprintf(unit, sizeof unit, "%sU+%04X", i == 0 ? "" : ",", static_cast<unsigned>(text[i]));
        command += unit;
    }
    return TTF::Testing::RunCommand(command + " '" + font + "'");
}

// The glyph numbers of hb-shape's output.
inline std::vector<int> ShapedGlyphs(const std::string& shaped) {
    std::vector<int> glyphs;
    for (std::size_t at = 0; at < shaped.size(); ++at)
        if (shaped[at] == '[' || shaped[at] == '|') glyphs.push_back(std::atoi(shaped.c_str() + at + 1));
    return glyphs;
}

}  // namespace PDF::Testing
