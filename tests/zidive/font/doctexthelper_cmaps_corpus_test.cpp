// The text helper against poppler-data: each predefined CMap read from the
// CMap file of its name gives every code the CID the built-in tables give it,
// and the Unicode of that CID in poppler-data's collection tables.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../cvrndoc/support.h"
#include "cvrndoc/doctexthelper.h"
#include "texthelper_support.h"
#include "zidive/font/pdffonttables.h"

namespace DOC {
namespace {

namespace fs = std::filesystem;

const fs::path kPopplerData = "/usr/share/poppler";

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// CIDs of codes, and apart from them the notdef CIDs.
struct TCidTables {
    CCmapDecoder<std::int32_t> cids;
    CCmapDecoder<std::int32_t> notdefs;

    void Load(CCmapEntrySource& entries) {
        while (const CCmapEntry entry = entries.GetNext()) {
            if (entry.m_eType == CCmapEntry::eCidRange) {
                ASSERT_TRUE(cids.AddRange(entry.m_low, entry.m_high, entry.m_nCid, true, true));
            } else if (entry.m_eType == CCmapEntry::eNotdefRange) {
                ASSERT_TRUE(notdefs.AddRange(entry.m_low, entry.m_high, entry.m_nCid, false, true));
            }
        }
    }
};

// Reads the CMap file of a name with the files it uses, those first.
void LoadCmapFile(TCidTables& tables, const fs::path& folder, const std::string& name) {
    const std::string program = ReadFile(folder / name);
    ASSERT_FALSE(program.empty()) << name;
    std::smatch base;
    if (std::regex_search(program, base, std::regex("/(\\S+)\\s+usecmap"))) {
        LoadCmapFile(tables, folder, base[1]);
    }
    CCmapParser parser(Testing::StreamOf(program).Get(), nullptr);
    tables.Load(parser);
}

// The codes of one and two bytes, each as its own byte string.
std::vector<std::vector<unsigned char> > ShortCodes() {
    std::vector<std::vector<unsigned char> > codes;
    for (unsigned first = 0; first < 256; ++first) {
        codes.push_back({static_cast<unsigned char>(first)});
        for (unsigned second = 0; second < 256; ++second) {
            codes.push_back({static_cast<unsigned char>(first), static_cast<unsigned char>(second)});
        }
    }
    return codes;
}

// The codes of the CMap's code-space ranges of three and four bytes (GB
// 18030's for GBK2K), each as its own byte string; none for other CMaps.
std::vector<std::vector<unsigned char> > LongCodes(const PDF::CStandardCMap& cmap) {
    std::vector<std::vector<unsigned char> > codes;
    for (int i = 0; i < cmap.m_nCodeSpace; ++i) {
        const PDF::TCodeSpaceRange& range = cmap.m_codeSpace[i];
        if (range.length <= 2) continue;
        std::vector<unsigned char> code(range.low, range.low + range.length);
        for (bool more = true; more;) {
            codes.push_back(code);
            more = false;
            for (int k = range.length; k-- > 0;) {
                if (code[k] < range.high[k]) {
                    ++code[k];
                    more = true;
                    break;
                }
                code[k] = range.low[k];
            }
        }
    }
    return codes;
}

// What a table gives a code: "length:value", or the length alone for none.
std::string Lookup(const CCmapDecoder<std::int32_t>& table, const std::vector<unsigned char>& code) {
    std::int32_t value = 0;
    const std::int64_t length = table.Decode(value, CBytes(code.data(), code.size()));
    return length > 0 ? std::to_string(length) + ":" + std::to_string(value) : std::to_string(length);
}

// The Unicode text of each CID of a collection, U+FFFD where it has none.
std::vector<ZAZ::CBasicString<unsigned short> > CollectionText(const std::string& ordering) {
    std::vector<ZAZ::CBasicString<unsigned short> > texts;
    std::istringstream lines(ReadFile(kPopplerData / "cidToUnicode" / ("Adobe-" + ordering)));
    for (std::string line; std::getline(lines, line);) {
        const unsigned long value = std::stoul(line, nullptr, 16);
        ZAZ::CBasicString<unsigned short> text;
        if (value == 0) {
            text += static_cast<unsigned short>(0xFFFD);
        } else if (value < 0x10000) {
            text += static_cast<unsigned short>(value);
        } else {
            text += static_cast<unsigned short>(0xD800 + ((value - 0x10000) >> 10));
            text += static_cast<unsigned short>(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
        texts.push_back(text);
    }
    return texts;
}

class PredefinedCmapTest : public ::testing::TestWithParam<int> {};

TEST_P(PredefinedCmapTest, AgreesWithTheCmapFileAndTheCollection) {
    const PDF::CStandardCMap& cmap = PDF::g_StandardCMap[GetParam()];
    // The Identity CMaps lie beside the collections' folders; they have no
    // collection, so their codes decode to U+FFFD.
    const std::string ordering = cmap.m_ordering;
    const fs::path folder = kPopplerData / "cMap" / (ordering == "Identity" ? "" : "Adobe-" + ordering);
    if (!fs::exists(folder / cmap.m_name)) GTEST_SKIP() << "poppler-data is not installed";

    TCidTables parsed, predefined;
    LoadCmapFile(parsed, folder, cmap.m_name);
    CStandardCmapExtractor source(cmap.m_name);
    predefined.Load(source);

    const CCidSystemInfo collection{"Adobe", cmap.m_ordering, 7};
    const ZAZ::CObjectPtr<Testing::CStandardCmapDouble> encoding(
        new Testing::CStandardCmapDouble(cmap.m_name, collection));
    CToUnicodeDecoder decoder;
    decoder.LoadStandardCmapEncoding(encoding, collection, nullptr);
    const std::vector<ZAZ::CBasicString<unsigned short> > texts = CollectionText(cmap.m_ordering);

    ZAZ::CBasicString<unsigned short> replacement;
    replacement += static_cast<unsigned short>(0xFFFD);
    int differences = 0, compared = 0;
    std::vector<std::vector<unsigned char> > codes = ShortCodes();
    const std::vector<std::vector<unsigned char> > longCodes = LongCodes(cmap);
    codes.insert(codes.end(), longCodes.begin(), longCodes.end());
    for (const std::vector<unsigned char>& code : codes) {
        const std::string fromFile = Lookup(parsed.cids, code);
        if (fromFile == "-1") continue;  // the start of a longer code
        ++compared;
        if (fromFile != Lookup(predefined.cids, code) ||
            Lookup(parsed.notdefs, code) != Lookup(predefined.notdefs, code)) {
            if (++differences <= 5)
                ADD_FAILURE() << cmap.m_name << " " << Testing::HexOf(Testing::Bytes(code));
            continue;
        }
        std::int32_t cid = -1;
        if (parsed.cids.Decode(cid, CBytes(code.data(), code.size())) !=
            static_cast<std::int64_t>(code.size())) {
            continue;
        }
        ZAZ::CBasicString<unsigned short> text;
        CBytes bytes(code.data(), code.size());
        decoder.DecodeChar(text, bytes);
        const ZAZ::CBasicString<unsigned short>& expected =
            cid >= 0 && static_cast<std::size_t>(cid) < texts.size() ? texts[cid] : replacement;
        if (!(text == expected) && ++differences <= 5) {
            ADD_FAILURE() << cmap.m_name << " " << Testing::HexOf(Testing::Bytes(code)) << " CID " << cid
                          << " gives " << Testing::Readable(text) << ", the collection "
                          << Testing::Readable(expected);
        }
    }
    EXPECT_EQ(differences, 0) << cmap.m_name;
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(AllPredefined, PredefinedCmapTest, ::testing::Range(0, PDF::g_nStandardCMaps),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = PDF::g_StandardCMap[info.param].m_name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace DOC
