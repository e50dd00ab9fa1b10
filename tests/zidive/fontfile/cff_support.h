// CFF data for tests: Type 2 charstrings written as text (numbers, operator
// names and raw bytes in hexadecimal after '#').
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

inline void SetBytes(CIndex& index, const std::vector<TBytes>& entries) {
    index.Alloc(0);
    index.Alloc(static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        index.m_apData[i]->Alloc(static_cast<unsigned long>(entries[i].size()));
        if (!entries[i].empty())
            std::memcpy(index.m_apData[i]->m_pData, entries[i].data(), entries[i].size());
    }
}

inline void SetCharstrings(CIndex& index, const std::vector<std::string>& texts) {
    std::vector<TBytes> entries;
    for (const std::string& text : texts) entries.push_back(Charstring(text));
    SetBytes(index, entries);
}

}  // namespace CFF::Testing
