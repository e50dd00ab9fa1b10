#include "zidive/fontfile/psscanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "radeze/bsememorystream.h"
#include "tool_support.h"

namespace PS {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<CScanner> ScannerOver(const std::string& program) {
    return std::make_unique<CScanner>(
        new ZAZ::CMemoryStream(program.data(), static_cast<unsigned long>(program.size())));
}

std::string Shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Printable(const unsigned char* bytes, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        char escaped[8];
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
            text += static_cast<char>(bytes[i]);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
            text += escaped;
        }
    }
    return text;
}

// The current token in a short form: I and R numbers, S'bytes', /name, X for
// an executable name, K<kind> and the text for a keyword, E for an error.
std::string Describe(const CScanner& scanner) {
    switch (scanner.m_token) {
        case CScanner::eInteger:
            EXPECT_EQ(scanner.m_fValue, scanner.m_iValue);
            return "I" + std::to_string(scanner.m_iValue);
        case CScanner::eReal:
            return "R" + Shortest(scanner.m_fValue);
        case CScanner::eString:
            EXPECT_EQ(scanner.m_szString[scanner.m_nStringLength], 0);
            return "S'" + Printable(scanner.m_szString, scanner.m_nStringLength) + "'";
        case CScanner::eName:
            return "/" + std::string(scanner.m_szName);
        case CScanner::eOperator:
            return "X" + std::string(scanner.m_szName);
        case CScanner::eLeftSquareBracket:
            return "[";
        case CScanner::eRightSquareBracket:
            return "]";
        case CScanner::eLeftCurlyBrace:
            return "{";
        case CScanner::eRightCurlyBrace:
            return "}";
        case CScanner::eLeftAngleBracket:
            return "<<";
        case CScanner::eRightAngleBracket:
            return ">>";
        case CScanner::eError:
            return "E";
        default:
            return "K" + std::to_string(scanner.m_token) + scanner.m_szName;
    }
}

std::string ScanAll(const std::string& program) {
    const std::unique_ptr<CScanner> scanner = ScannerOver(program);
    std::string tokens;
    while (scanner->GetToken()) tokens += (tokens.empty() ? "" : " ") + Describe(*scanner);
    EXPECT_EQ(scanner->m_token, CScanner::eEndOfFile);
    EXPECT_FALSE(scanner->GetToken()) << "the end of the data stays";
    return tokens;
}

struct TCase {
    std::string program;
    std::string tokens;
};

void ExpectTokens(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) EXPECT_EQ(ScanAll(c.program), c.tokens) << "program: " << c.program;
}

TEST(PSScannerTest, Numbers) {
    ExpectTokens({
        {"123 -7 +8", "I123 I-7 I8"},
        {"-1.5 .5 1E3 1e+3 1.0E3 2.5e-1", "R-1.5 R0.5 R1000 R1000 R1000 R0.25"},
        {"16#FF 16#1E 8#17 2#101", "I255 I30 I15 I5"},
        // Not numbers after all: executable names that are never keywords.
        {"12abc 1x.5 -| 1E5x 8#19z", "X12abc X1x.5 X-| X1E5x X8#19z"},
        {"+ - -(", "X+ X- X- S''"},
        // Beyond 32 bits an integer becomes a real; beyond a double a number
        // saturates, and a vanishing one becomes 0.
        {"2147483647 -2147483648 2147483648 -2147483649 16#FFFFFFFF",
         "I2147483647 I-2147483648 R2147483648 R-2147483649 R4294967295"},
        {"1e400 -1e400 1e-400 0e400 1e99999999999",
         "R" + Shortest(DBL_MAX) + " R" + Shortest(-DBL_MAX) + " R0 R0 R" + Shortest(DBL_MAX)},
        {std::string(400, '9') + " 1e" + std::string(400, '9') + " 1e" + std::string(400, '0') + "1",
         "R" + Shortest(DBL_MAX) + " R" + Shortest(DBL_MAX) + " R10"},
    });
}

TEST(PSScannerTest, RealKeepsItsIntegerPart) {
    const std::unique_ptr<CScanner> scanner = ScannerOver("-1.5 3e2 99999999999.5");
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_iValue, -1);
    EXPECT_STREQ(scanner->m_szName, "-1.5");
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_iValue, 3);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_iValue, INT32_MAX);
}

TEST(PSScannerTest, NamesAndKeywords) {
    ExpectTokens({
        {"def FontDirectory yshow languagelevel Def /def",
         "K105def K14FontDirectory K346yshow K180languagelevel XDef /def"},
        {"/A#42C /A#4Z /a#4", "/ABC E E"},
        {"//a / b", "/ /a / Xb"},
        {") > >> << [ ] { }", "X) E >> << [ ] { }"},
        {"abc", "Xabc"},
        {std::string(200, 'n') + "(x)", "X" + std::string(127, 'n') + " S'x'"},
        {"/" + std::string(200, 'n') + "/x", "/" + std::string(127, 'n') + " /x"},
    });
    EXPECT_EQ(CScanner::m_tokens[CScanner::edef - CScanner::eFirstKeyword].text, std::string("def"));
}

TEST(PSScannerTest, WhiteSpaceAndComments) {
    ExpectTokens({
        {"% only a comment", ""},
        {" \t\r\n\f% one\r% two\r\n% three\n", ""},
        {"1%c\r2%c\r\n3%c\n4", "I1 I2 I3 I4"},
        {std::string("1\0002", 3), "I1 I2"},
        {"\x0B", "X\x0B"},
    });
}

TEST(PSScannerTest, LiteralStrings) {
    ExpectTokens({
        {"(a(b)c)", "S'a(b)c'"},
        {"(a\\)b)", "S'a)b'"},
        {"(\\101\\1012)", "S'AA2'"},
        {"(\\777\\0)", "S'\\xFF\\x00'"},
        {"(x\\qy\\n\\r\\t\\b\\f\\\\)", "S'xqy\\x0A\\x0D\\x09\\x08\\x0C\\'"},
        {"(a\\\nb\\\r\nc\\\rd)", "S'abcd'"},
        {"(a\r\nb\rc\nd)", "S'a\\x0Ab\\x0Ac\\x0Ad'"},
        {"(abc", "S'abc'"},
        {"(abc\\", "S'abc'"},
    });
}

TEST(PSScannerTest, HexadecimalAndBase85Strings) {
    ExpectTokens({
        {"<48 65 6C6C 6F>", "S'Hello'"},
        {"<7> <>", "S'p' S''"},
        {"<4\t1\r\n42\f>", "S'AB'"},
        {"<41#00> 1", "S'A' I1"},
        {"<41x1> 1", "E I1"},
        {"<4142", "S'AB'"},
        {"<~87cURDZ~>1", "S'Hello' I1"},
        {"<~z 87cUR D\x01Z~>", "S'\\x00\\x00\\x00\\x00Hello'"},
        {"<~8z~> <~uuuuu~> <~8~> <~87", "E E E E"},
        {"<~8v~>", "E X~ E"},
    });
}

TEST(PSScannerTest, LongStringIsCutAndReadWhole) {
    const std::unique_ptr<CScanner> scanner = ScannerOver("(" + std::string(70000, 'x') + ")/next");
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_token, CScanner::eString);
    EXPECT_EQ(scanner->m_nStringLength, CScanner::kMaxStringLength);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(Describe(*scanner), "/next");
}

TEST(PSScannerTest, TokenLeavesTheStreamBehindItsText) {
    const std::string program = "RD \x01\x02 (s)abc";
    const std::unique_ptr<CScanner> scanner = ScannerOver(program);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_pStream->Tell(), 2) << "the space after a name stays unread";
    scanner->m_pStream->Seek(6);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_pStream->Tell(), 9) << "a string is read through its parenthesis";
}

TEST(PSScannerTest, NullStreamIsEmpty) {
    CScanner scanner(nullptr);
    EXPECT_FALSE(scanner.GetToken());
    EXPECT_EQ(scanner.m_token, CScanner::eEndOfFile);
}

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
            if (ours && !stopped) EXPECT_EQ(ours->Next(), "") << current << " after token " << tokens;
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
    if (ours && !stopped) EXPECT_EQ(ours->Next(), "") << current;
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
