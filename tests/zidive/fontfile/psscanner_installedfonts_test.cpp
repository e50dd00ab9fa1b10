// The scanner's tokens of the CMaps of poppler-data and of the clear text of
// the installed Type 1 fonts, as ghostscript's token operator reads them.
// Built into the program of the comparisons over installed fonts
// (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "psscanner_support.h"
#include "tool_support.h"
#include "zidive/fontfile/psscanner.h"

namespace PS {
namespace {

namespace fs = std::filesystem;
using Testing::ScannerOver;
using Testing::Shortest;

// Ghostscript's token operator over the same programs, through
// tests/data/psscanner/tokens.ps, prints a line per token; the scanner's
// tokens are printed the same way and compared line by line.
class CTokenPrinter {
public:
    explicit CTokenPrinter(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        m_program.assign(std::istreambuf_iterator<char>(in), {});
        m_scanner = ScannerOver(m_program);
    }

    // The next token's line, "" at the end; valid until the next call.
    std::string_view Next() {
        m_line.clear();
        if (!m_scanner->GetToken()) return m_line;
        const CScanner& s = *m_scanner;
        switch (s.m_token) {
            case CScanner::eInteger:
                return m_line = "I " + std::to_string(s.m_iValue);
            case CScanner::eReal:
                return m_line = "R " + Shortest(s.m_fValue);
            case CScanner::eString:
                return Line("S ", s.m_szString, s.m_nStringLength);
            case CScanner::eName:
                return Line("N ", s.m_szName);
            case CScanner::eLeftSquareBracket:
                return "X 5B";
            case CScanner::eRightSquareBracket:
                return "X 5D";
            case CScanner::eLeftAngleBracket:
                return "X 3C3C";
            case CScanner::eRightAngleBracket:
                return "X 3E3E";
            case CScanner::eLeftCurlyBrace:
                return "{";
            case CScanner::eRightCurlyBrace:
                return "}";
            case CScanner::eError:
                return "error";
            default:
                return Line("X ", s.m_szName);
        }
    }

private:
    std::string_view Line(const char* kind, const unsigned char* bytes, int length) {
        static const char digits[] = "0123456789ABCDEF";
        m_line = kind;
        for (int i = 0; i < length; ++i) m_line += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
        return m_line;
    }
    std::string_view Line(const char* kind, const char* text) {
        return Line(kind, reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
    }

    std::string m_program;
    std::unique_ptr<CScanner> m_scanner;
    std::string m_line;
};

// Ghostscript prints reals with six digits of its single-precision value,
// and keeps integers of 64 bits that the scanner turns into reals.
bool SameNumber(std::string_view ours, std::string_view theirs) {
    if (ours.size() < 2 || theirs.size() < 2 || ours[0] != 'R' || (theirs[0] != 'R' && theirs[0] != 'I'))
        return false;
    const double a = std::strtod(std::string(ours.substr(2)).c_str(), nullptr);
    const double b = std::strtod(std::string(theirs.substr(2)).c_str(), nullptr);
    if (theirs[0] == 'I') return a == b && std::fabs(b) > INT32_MAX;
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

// Ghostscript reads bytes 0x80 to 0x9F as binary tokens, which the scanner
// does not know: an executable name of ours that runs on where ghostscript's
// stops at such a byte ends the comparison of that file (only junk after the
// end of some fonts has them).
bool EntersBinaryToken(std::string_view ours, std::string_view theirs) {
    if (ours.size() <= theirs.size() + 1 || ours[0] != 'X' || ours.substr(0, theirs.size()) != theirs)
        return false;
    const int next = std::stoi(std::string(ours.substr(theirs.size(), 2)), nullptr, 16);
    return next >= 0x80 && next <= 0x9F;
}

// Compares every file of the list; returns the files compared.
int CompareWithGhostscript(const std::vector<fs::path>& files) {
    const fs::path list = fs::temp_directory_path() / ("cvrn-ps-" + std::to_string(getpid()) + ".lst");
    {
        std::ofstream out(list);
        for (const fs::path& file : files) out << file.string() << '\n';
    }
    const std::string command = "gs -q -dNODISPLAY -dNOSAFER -dBATCH -dNOPAUSE -c '/list (" + list.string() +
                                ") def' -f '" + CVRN_TEST_DATA_DIR + "/psscanner/tokens.ps' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    int compared = 0;
    std::unique_ptr<CTokenPrinter> ours;
    std::string current;
    bool stopped = false;  // the rest of the file is not compared
    std::vector<char> buffer(1 << 16);
    long tokens = 0;
    while (pipe != nullptr && std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        std::string_view theirs(buffer.data());
        if (!theirs.empty() && theirs.back() == '\n') theirs.remove_suffix(1);
        if (theirs.substr(0, 2) == "F ") {
            if (ours && !stopped) {
                EXPECT_EQ(ours->Next(), "") << current << " after token " << tokens;
            }
            current = theirs.substr(2);
            ours = std::make_unique<CTokenPrinter>(current);
            stopped = false;
            tokens = 0;
            ++compared;
            continue;
        }
        if (stopped || !ours) continue;
        // Ghostscript met no valid PostScript: binary junk after a font.
        stopped = theirs == "E";
        if (stopped) continue;
        const std::string_view mine = ours->Next();
        ++tokens;
        if (mine == theirs || SameNumber(mine, theirs)) continue;
        stopped = true;
        if (!EntersBinaryToken(mine, theirs))
            ADD_FAILURE() << current << " token " << tokens << ": ours " << mine << ", ghostscript "
                          << theirs;
    }
    if (ours && !stopped) {
        EXPECT_EQ(ours->Next(), "") << current;
    }
    if (pipe != nullptr) pclose(pipe);
    fs::remove(list);
    return compared;
}

bool HasGhostscript() {
    return PDF::Testing::Succeeds("gs -q -dNODISPLAY -dBATCH -c quit");
}

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension = "") {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The comparisons run in batches, which the shards of the test run share.
constexpr int kBatches = 8;

std::vector<fs::path> Batch(const std::vector<fs::path>& files, int batch) {
    std::vector<fs::path> part;
    for (std::size_t i = batch; i < files.size(); i += kBatches) part.push_back(files[i]);
    return part;
}

class PSScannerOracleTest : public testing::TestWithParam<int> {};

TEST_P(PSScannerOracleTest, CMapsTokenizeAsGhostscriptDoes) {
    const std::vector<fs::path> cmaps = Batch(FilesUnder("/usr/share/poppler/cMap"), GetParam());
    if (cmaps.empty() || !HasGhostscript()) GTEST_SKIP() << "needs ghostscript and poppler-data";
    EXPECT_EQ(CompareWithGhostscript(cmaps), static_cast<int>(cmaps.size()));
}

// The clear text that t1disasm (t1utils) makes of each Type 1 font of
// fonts-urw-base35 and lmodern, the Type 1 form of fonts-lmodern.
TEST_P(PSScannerOracleTest, FontProgramsTokenizeAsGhostscriptDoes) {
    std::vector<fs::path> fonts = FilesUnder("/usr/share/fonts/type1/urw-base35", ".t1");
    for (const fs::path& font : FilesUnder("/usr/share/texmf/fonts/type1/public/lm", ".pfb"))
        fonts.push_back(font);
    fonts = Batch(fonts, GetParam());
    if (fonts.empty() || !HasGhostscript() || !PDF::Testing::Succeeds("t1disasm --version"))
        GTEST_SKIP() << "needs ghostscript, t1utils and fonts-urw-base35 or lmodern";
    const fs::path folder = fs::temp_directory_path() /
                            ("cvrn-t1-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    fs::create_directories(folder);
    std::vector<fs::path> texts;
    for (const fs::path& font : fonts) {
        texts.push_back(folder / (font.filename().string() + ".txt"));
        ASSERT_TRUE(
            PDF::Testing::Succeeds("t1disasm '" + font.string() + "' '" + texts.back().string() + "'"));
    }
    EXPECT_EQ(CompareWithGhostscript(texts), static_cast<int>(texts.size()));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Batches, PSScannerOracleTest, testing::Range(0, kBatches));

}  // namespace
}  // namespace PS
