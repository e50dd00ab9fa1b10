// The conversions between Type 1, CFF and CID-keyed CFF fonts over every
// installed URW font, checked with fontTools, tx, cfftot1, t1lint and
// ots-sanitize.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "file_shares.h"
#include "pfb_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/otf.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfm.h"

namespace CFF {
namespace {

namespace fs = std::filesystem;

using Testing::TBytes;
using Testing::WrittenCFF;

// The CFF font of an OpenType font file.
bool ReadOpenTypeCFF(CCFF& cff, const fs::path& path) {
    OTF::COTF otf;
    return TTF::Testing::ReadFont(otf, PDF::Testing::LoadFile(path), nullptr, false) &&
           Testing::ReadCFF(cff, TTF::Testing::GetBytes(otf.m_cff), true);
}

// Writes into folder what the conversions make of the URW font name: its
// Type 1 font as CFF (name.cff), the CFF of its OpenType font as Type 1
// (name.pfb) and made CID-keyed (name-cid.cff).
void ConvertURWFont(const fs::path& folder, const std::string& name) {
    PFB::CPFB type1;
    ASSERT_TRUE(PFB::Testing::ReadFont(
        type1, PDF::Testing::LoadFile("/usr/share/fonts/type1/urw-base35/" + name + ".t1")))
        << name;
    CCFF fromType1;
    ASSERT_TRUE(fromType1.ConvertFromType1(type1)) << name;
    PDF::Testing::SaveFile(folder / (name + ".cff"), WrittenCFF(fromType1));

    const fs::path otf = "/usr/share/fonts/opentype/urw-base35/" + name + ".otf";
    CCFF cff;
    ASSERT_TRUE(ReadOpenTypeCFF(cff, otf)) << name;
    PFB::CPFB toType1;
    PFM::CPFM metrics;
    ASSERT_TRUE(cff.m_apFonts[0]->ConvertToType1(toType1, metrics)) << name;
    PDF::Testing::SaveFile(folder / (name + ".pfb"), PFB::Testing::WritePfb(toType1));

    CCFF cid;
    ASSERT_TRUE(ReadOpenTypeCFF(cid, otf)) << name;
    ASSERT_TRUE(cid.ConvertToCID(nullptr));
    PDF::Testing::SaveFile(folder / (name + "-cid.cff"), WrittenCFF(cid));
}

// The URW fonts in shares that the test shards run side by side.
class CFFConvertURWFonts : public ::testing::TestWithParam<PDF::Testing::TShare> {};

// Every URW font converted each way keeps its outlines and widths: the CFF
// made of its Type 1 font draws as the source and as tx's CFF of it, and
// passes ots-sanitize inside an OpenType font; the Type 1 font made of its
// OpenType font draws as the source and as cfftot1's Type 1 font, with the
// hmtx widths, and t1lint finds nothing in it that it does not find in
// cfftot1's; made CID-keyed, the CFF reads as Adobe-Identity with one Font
// DICT, holds no accented endchar, draws as the source and passes
// ots-sanitize.
TEST_P(CFFConvertURWFonts, URWFontsConvertWithTheirOutlines) {
    const fs::path type1 = "/usr/share/fonts/type1/urw-base35";
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(type1, error))
        if (entry.path().extension() == ".t1" &&
            fs::exists("/usr/share/fonts/opentype/urw-base35/" + entry.path().stem().string() + ".otf"))
            names.push_back(entry.path().stem().string());
    if (names.empty() || !PDF::Testing::HasPython("fontTools.pens.recordingPen") ||
        !PDF::Testing::Succeeds("ots-sanitize --version") || !PDF::Testing::Succeeds("t1lint --version") ||
        !PDF::Testing::Succeeds("cfftot1 --version") || !fs::exists("/usr/libexec/afdko/tx"))
        GTEST_SKIP() << "needs fonts-urw-base35, python3-fonttools, opentype-sanitizer, t1utils, "
                        "lcdf-typetools and afdko-bin";
    names = PDF::Testing::ShareOf(names, GetParam());
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffconvert-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string arguments = "'" + folder.string() + "'";
    for (const std::string& name : names) {
        ConvertURWFont(folder, name);
        arguments += " " + name;
    }
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/conversions.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    std::istringstream report(PDF::Testing::RunPython(script, arguments));
    int checked = 0;
    for (std::string line; std::getline(report, line);) {
        std::printf("%s\n", line.c_str());
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        std::vector<double> v{std::istream_iterator<double>(words), {}};
        if (kind == "D") {
            ADD_FAILURE() << line;
        } else if (kind == "T" && v.size() == 5) {
            EXPECT_EQ(v[0], 0) << "ots-sanitize " << line;
            EXPECT_EQ(v[2] + v[3], 0) << line;
            ++checked;
        } else if (kind == "P" && v.size() == 6) {
            EXPECT_EQ(v[0] + v[2] + v[3] + v[4], 0) << line;
            ++checked;
        } else if (kind == "C" && v.size() == 6) {
            EXPECT_EQ(v[0], 0) << "ots-sanitize " << line;
            EXPECT_EQ(v[1], 1) << line;
            EXPECT_EQ(v[2] + v[4], 0) << line;
            ++checked;
        } else {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(checked, 3 * static_cast<int>(names.size()));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Installed, CFFConvertURWFonts, ::testing::ValuesIn(PDF::Testing::Shares(6)),
                         PDF::Testing::ShareName);

}  // namespace
}  // namespace CFF
