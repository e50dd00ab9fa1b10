// CFF data for tests: Type 2 charstrings and DICT data written as text
// (numbers, operator names and raw bytes in hexadecimal after '#'), INDEXes,
// and whole font sets with their structures at chosen offsets.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cff.h"

namespace CFF::Testing {

using TBytes = std::vector<unsigned char>;

inline TBytes Encode(const std::string& text, bool dict,
                     const std::map<std::string, std::vector<int>>& operators) {
    CData block;
    CCharStringGenerator generator(block, dict, !dict);
    std::istringstream tokens(text);
    for (std::string token; tokens >> token;) {
        if (token[0] == '#') {
            for (std::size_t i = 1; i + 1 < token.size(); i += 2)
                generator.PutOp(std::stoi(token.substr(i, 2), nullptr, 16));
        } else if (const auto found = operators.find(token); found != operators.end()) {
            for (int b : found->second) generator.PutOp(b);
        } else if (token.find('.') != std::string::npos) {
            generator.PutOpnd(std::stod(token));
        } else {
            generator.PutOpnd(std::stoi(token));
        }
    }
    EXPECT_FALSE(generator.HasFailed()) << text;
    return TBytes(block.m_pData, block.m_pData + generator.m_nPosition);
}

inline TBytes Dict(const std::string& text) {
    static const std::map<std::string, std::vector<int>> operators = {
        {"version", {0}},        {"Notice", {1}},   {"FullName", {2}},     {"FamilyName", {3}},
        {"Weight", {4}},         {"FontBBox", {5}}, {"charset", {15}},     {"Encoding", {16}},
        {"CharStrings", {17}},   {"Private", {18}}, {"Subrs", {19}},       {"defaultWidthX", {20}},
        {"nominalWidthX", {21}}, {"ROS", {12, 30}}, {"FDArray", {12, 36}}, {"FDSelect", {12, 37}},
        {"FontName", {12, 38}},
    };
    return Encode(text, true, operators);
}

inline TBytes Charstring(const std::string& text) {
    static const std::map<std::string, std::vector<int>> operators = {
        {"hstem", {1}},          {"vstem", {3}},       {"vmoveto", {4}},     {"rlineto", {5}},
        {"hlineto", {6}},        {"vlineto", {7}},     {"rrcurveto", {8}},   {"callsubr", {10}},
        {"return", {11}},        {"endchar", {14}},    {"hstemhm", {18}},    {"hintmask", {19}},
        {"cntrmask", {20}},      {"rmoveto", {21}},    {"hmoveto", {22}},    {"vstemhm", {23}},
        {"rcurveline", {24}},    {"rlinecurve", {25}}, {"vvcurveto", {26}},  {"hhcurveto", {27}},
        {"callgsubr", {29}},     {"vhcurveto", {30}},  {"hvcurveto", {31}},  {"div", {12, 12}},
        {"hflex", {12, 34}},     {"flex", {12, 35}},   {"hflex1", {12, 36}}, {"flex1", {12, 37}},
        {"dotsection", {12, 0}},
    };
    return Encode(text, false, operators);
}

// An INDEX written here, apart from the code under test.
inline TBytes Index(const std::vector<TBytes>& entries) {
    TBytes bytes = {static_cast<unsigned char>(entries.size() >> 8),
                    static_cast<unsigned char>(entries.size())};
    if (entries.empty()) return bytes;
    std::size_t last = 1;
    for (const TBytes& entry : entries) last += entry.size();
    const int offSize = last <= 0xFF ? 1 : last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : 4;
    bytes.push_back(static_cast<unsigned char>(offSize));
    std::size_t offset = 1;
    for (std::size_t i = 0; i <= entries.size(); ++i) {
        for (int shift = 8 * (offSize - 1); shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(offset >> shift));
        if (i < entries.size()) offset += entries[i].size();
    }
    for (const TBytes& entry : entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
    return bytes;
}

inline std::vector<TBytes> Texts(const std::vector<std::string>& texts) {
    std::vector<TBytes> entries;
    for (const std::string& text : texts) entries.emplace_back(text.begin(), text.end());
    return entries;
}

// A font set: the header, the Name, Top DICT, String and (empty) Global
// Subrs INDEXes, then each block at its offset, zeros between.
inline TBytes Assemble(const TBytes& header, const std::vector<std::string>& names,
                       const std::vector<TBytes>& tops, const std::vector<std::string>& strings,
                       const std::map<int, TBytes>& blocks) {
    TBytes bytes = header;
    for (const TBytes& index : {Index(Texts(names)), Index(tops), Index(Texts(strings)), Index({})})
        bytes.insert(bytes.end(), index.begin(), index.end());
    for (const auto& [offset, block] : blocks) {
        EXPECT_LE(bytes.size(), static_cast<std::size_t>(offset));
        bytes.resize(static_cast<std::size_t>(offset));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

inline bool ReadCFF(CCFF& cff, const TBytes& bytes, bool repair) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                          bytes.data(), static_cast<unsigned long>(bytes.size()))),
                                      true);
    return cff.Read(input, repair);
}

// The bytes Write gives, false in written when it fails.
inline TBytes WriteCFF(CCFF& cff, bool& written) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        written = cff.Write(output);
    }
    TBytes bytes(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    if (!bytes.empty()) memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// The bytes Write gives, a failure of the test where it fails.
inline TBytes WrittenCFF(CCFF& cff) {
    bool written = false;
    const TBytes bytes = WriteCFF(cff, written);
    EXPECT_TRUE(written);
    return bytes;
}

// The OpenType fonts with CFF outlines of fonts-urw-base35, fonts-lmodern,
// fonts-stix and the Noto Sans CJK collections of fonts-noto-cjk, or only
// its Noto Sans CJK Regular collection (oneCJKFace).
inline std::vector<std::filesystem::path> InstalledCFFFonts(bool oneCJKFace = false) {
    namespace fs = std::filesystem;
    std::vector<fs::path> fonts;
    std::error_code error;
    for (const char* folder :
         {"/usr/share/fonts/opentype/urw-base35", "/usr/share/texmf/fonts/opentype/public/lm",
          "/usr/share/fonts/opentype/stix", "/usr/share/fonts/opentype/noto"}) {
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".otf" ||
                (oneCJKFace ? name == "NotoSansCJK-Regular.ttc" : name.rfind("NotoSansCJK", 0) == 0))
                fonts.push_back(entry.path());
        }
    }
    return fonts;
}

// What fonttools_cff.py's outlines mode draws of fonts: for each font a
// line "F <file>" naming its CFF table, which it writes into folder, then
// a line per glyph with its number, width and the CRC-32 of its outline.
inline std::string FontToolsOutlines(const std::vector<std::filesystem::path>& fonts,
                                     const std::filesystem::path& folder) {
    std::string arguments = "outlines ";
    for (const std::filesystem::path& font : fonts)
        arguments += "'" + font.string() + "' '" + (folder / font.filename()).string() + ".cff' ";
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/fonttools_cff.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    return PDF::Testing::RunPython(script, arguments);
}

inline void SetBytes(CIndex& index, const std::vector<TBytes>& entries) {
    index.Alloc(0);
    index.Alloc(static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        index.Entry(i).Alloc(static_cast<unsigned long>(entries[i].size()));
        if (!entries[i].empty()) std::memcpy(index.Entry(i).m_pData, entries[i].data(), entries[i].size());
    }
}

inline void SetCharstrings(CIndex& index, const std::vector<std::string>& texts) {
    std::vector<TBytes> entries;
    for (const std::string& text : texts) entries.push_back(Charstring(text));
    SetBytes(index, entries);
}

}  // namespace CFF::Testing
