// The font dictionaries the parser reads of the installed Type 1 fonts, as
// fontTools reads them. Built into the program of the comparisons over
// installed fonts (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "psparser_fuzz.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/psparser.h"

namespace PS {
namespace {

using PDF::CObjectPtr;

// fontTools' reader of Type 1 fonts writes each font's program with its
// encrypted part decrypted, and prints the font dictionary it reads: the
// values of the font, FontInfo and Private dictionaries (procedures as lists
// of their names), the number of subroutines and the glyph names.
constexpr const char* kFontToolsDump = R"(
import sys
from fontTools import t1Lib
from fontTools.misc import eexec, psLib

def fmt(v):
    if isinstance(v, (bool, int)): return str(int(v))
    if isinstance(v, float): return '%g' % v
    if isinstance(v, str): return v
    if isinstance(v, (list, tuple)): return '[' + ' '.join(fmt(x) for x in v) + ']'
    return '?'

for path, out in zip(sys.argv[1::2], sys.argv[2::2]):
    data, kind = t1Lib.read(path)
    with open(out, 'wb') as program:
        for encrypted, chunk in t1Lib.findEncryptedChunks(data):
            program.write(eexec.decrypt(chunk, 55665)[0][4:] if encrypted else chunk)
            program.write(b'\n')
    # T1Font.parse's reading of the dictionaries, without its decryption of
    # every charstring and subroutine, of which only the names and the
    # count are compared (a third of the time), but with its checks.
    top = psLib.suckfont(data, 'ascii')
    assert top['Private'].get('lenIV', 4) >= 0 and 'Subrs' in top['Private']
    lines = []
    for group, values in (('', top), ('FontInfo ', top['FontInfo']), ('Private ', top['Private'])):
        for key, value in values.items():
            if key in ('FontInfo', 'Private', 'CharStrings') and not group: continue
            lines.append(group + key + ' ' + (str(len(value)) if key == 'Subrs' else fmt(value)))
    lines.append('CharStrings ' + ' '.join(sorted(top['CharStrings'].keys())))
    print('F ' + out)
    print('\n'.join(sorted(lines)))
)";

std::string Format(const CObjectPtr& value) {
    if (!value) return "null";
    if (value->IsBoolean()) return value->GetBooleanValue() ? "1" : "0";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    if (value->IsReal()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value->GetRealValue());
        return text;
    }
    if (value->IsName()) return value->GetName();
    if (value->IsString()) {
        const PDF::CString& bytes = value->GetStringValue();
        return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
    }
    if (!value->IsArray()) return "?";
    std::string text;
    for (int i = 0; i < value->GetSize(); ++i) text += (i ? " " : "") + Format(value->GetAt(i));
    return "[" + text + "]";
}

// The same lines of the font dictionary the parser builds.
std::vector<std::string> DumpFont(const CObjectPtr& font) {
    std::vector<std::string> lines;
    const auto add = [&lines](const std::string& group, const CObjectPtr& dictionary) {
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p)) {
            const std::string key = dictionary->GetKey(p);
            const CObjectPtr value = dictionary->GetValue(p);
            if (group.empty() && (key == "FontInfo" || key == "Private" || key == "CharStrings")) continue;
            lines.push_back(group + key + " " +
                            (key == "Subrs" ? std::to_string(value->GetSize()) : Format(value)));
        }
    };
    add("", font);
    add("FontInfo ", font->GetEntry("FontInfo"));
    add("Private ", font->GetEntry("Private"));
    const CObjectPtr glyphs = font->GetEntry("CharStrings");
    std::vector<std::string> names;
    for (int p = glyphs->GetBegin(); p != glyphs->GetEnd(); p = glyphs->GetNext(p))
        names.push_back(glyphs->GetKey(p));
    std::sort(names.begin(), names.end());
    std::string line = "CharStrings";
    for (const std::string& name : names) line += " " + name;
    lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> ReadFontProgram(const std::filesystem::path& program) {
    std::ifstream in(program, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto parser = std::make_unique<Fuzzing::CFuzzParser>(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    parser->Parse();
    if (!parser->Font()) return {"no font defined"};
    return DumpFont(parser->Font());
}

// Where fontTools runs code the parser does not: the test of the
// interpreter's internals that the URW fonts wrap around their stem snaps
// (fontTools takes the short arrays it leaves, the parser keeps the full
// ones), and the operators inside the array of OtherSubrs (executeonly,
// which the parser keeps as a name).
bool RunsCodeForIt(const std::string& line) {
    for (const char* key : {"Private StemSnapH ", "Private StemSnapV ", "Private OtherSubrs "})
        if (line.rfind(key, 0) == 0) return true;
    return false;
}

// The parser runs no loop, so the codes an encoding array does not name
// stay null where fontTools's "for" set them to .notdef.
std::string NotdefForNull(std::string line) {
    if (line.rfind("Encoding [", 0) != 0) return line;
    for (std::size_t at; (at = line.find("null")) != std::string::npos;) line.replace(at, 4, ".notdef");
    return line;
}

constexpr int kBatches = 8;

class PSParserFontToolsTest : public testing::TestWithParam<int> {};

TEST_P(PSParserFontToolsTest, FontDictionariesMatchFontTools) {
    namespace fs = std::filesystem;
    std::vector<fs::path> fonts;
    std::error_code error;
    for (const char* folder :
         {"/usr/share/fonts/type1/urw-base35", "/usr/share/texmf/fonts/type1/public/lm"}) {
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".t1" || extension == ".pfb") fonts.push_back(entry.path());
        }
    }
    std::sort(fonts.begin(), fonts.end());
    if (fonts.empty() || !PDF::Testing::HasPython("fontTools.t1Lib"))
        GTEST_SKIP() << "needs python3-fonttools and fonts-urw-base35 or lmodern";
    const fs::path folder = fs::temp_directory_path() /
                            ("cvrn-ps-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    fs::create_directories(folder);
    std::string arguments;
    for (std::size_t i = GetParam(); i < fonts.size(); i += kBatches)
        arguments += "'" + fonts[i].string() + "' '" + (folder / fonts[i].filename()).string() + ".ps' ";
    std::istringstream reference(PDF::Testing::RunPython(kFontToolsDump, arguments));
    std::map<std::string, std::vector<std::string>> expected;
    std::vector<std::string>* lines = nullptr;
    for (std::string line; std::getline(reference, line);) {
        if (line.rfind("F ", 0) == 0)
            lines = &expected[line.substr(2)];
        else if (lines != nullptr && !RunsCodeForIt(line))
            lines->push_back(line);
    }
    EXPECT_EQ(expected.size(), (fonts.size() - GetParam() + kBatches - 1) / kBatches);
    for (const auto& [program, theirs] : expected) {
        std::vector<std::string> ours = ReadFontProgram(program);
        ours.erase(std::remove_if(ours.begin(), ours.end(), RunsCodeForIt), ours.end());
        std::transform(ours.begin(), ours.end(), ours.begin(), NotdefForNull);
        std::sort(ours.begin(), ours.end());
        std::vector<std::string> onlyOurs, onlyTheirs;
        std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                            std::back_inserter(onlyOurs));
        std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                            std::back_inserter(onlyTheirs));
        for (const std::string& line : onlyOurs) ADD_FAILURE() << program << " ours: " << line;
        for (const std::string& line : onlyTheirs) ADD_FAILURE() << program << " fontTools: " << line;
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Batches, PSParserFontToolsTest, testing::Range(0, kBatches));

}  // namespace
}  // namespace PS
