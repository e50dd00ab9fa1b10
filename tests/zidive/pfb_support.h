// Builds Type 1 charstrings and font files for the tests: charstrings from
// their text form ("0 500 hsbw 10 20 rmoveto endchar"), and PFB or PFA files
// around a font program of given glyphs and subroutines, encrypted as the
// format requires.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbeexec.h"

namespace PFB::Testing {

using TBytes = std::vector<unsigned char>;

// Writes value in the shortest charstring form: one byte from -107 to 107, two bytes up to 1131
// either way, otherwise 255 and four bytes. For 500, 500 - 108 = 392, so the bytes are 247 + 1 =
// 248 and 392 % 256 = 136; a reader gets back 1 * 256 + 136 + 108 = 500.
inline void AppendNumber(TBytes& out, long long value) {
    if (value >= -107 && value <= 107) {
        out.push_back(static_cast<unsigned char>(value + 139));
    } else if (value >= 108 && value <= 1131) {
        value -= 108;
        out.push_back(static_cast<unsigned char>(247 + value / 256));
        out.push_back(static_cast<unsigned char>(value % 256));
    } else if (value >= -1131 && value <= -108) {
        // Mirrors the positive range with 251 as its base: -500 also leaves 392 and is written as
        // 252 136.
        value = -value - 108;
        out.push_back(static_cast<unsigned char>(251 + value / 256));
        out.push_back(static_cast<unsigned char>(value % 256));
    } else {
        // The cast keeps the low 32 bits, so negative numbers go out in two's complement, highest
        // byte first: -2000 becomes FF FF F8 30. The value has to fit in 32 bits to be read back
        // the same.
        const auto bits = static_cast<std::uint32_t>(value);
        out.push_back(255);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(bits >> shift));
    }
}

// A charstring from its text: numbers and operator names; "op:N" and
// "esc:N" write unknown operator bytes.
inline TBytes CharString(const std::string& text) {
    // Operators of two bytes start with the escape byte 12. Numbers have no entry here, so they
    // fall through to the last branch below.
    static const std::map<std::string, std::vector<int>> kOperators = {
        {"hstem", {1}},      {"vstem", {3}},
        {"vmoveto", {4}},    {"rlineto", {5}},
        {"hlineto", {6}},    {"vlineto", {7}},
        {"rrcurveto", {8}},  {"closepath", {9}},
        {"callsubr", {10}},  {"return", {11}},
        {"hsbw", {13}},      {"endchar", {14}},
        {"moveto", {15}},    {"rmoveto", {21}},
        {"hmoveto", {22}},   {"vhcurveto", {30}},
        {"hvcurveto", {31}}, {"dotsection", {12, 0}},
        {"vstem3", {12, 1}}, {"hstem3", {12, 2}},
        {"seac", {12, 6}},   {"sbw", {12, 7}},
        {"div", {12, 12}},   {"callothersubr", {12, 16}},
        {"pop", {12, 17}},   {"setcurrentpoint", {12, 33}},
    };
    TBytes out;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (const auto found = kOperators.find(word); found != kOperators.end()) {
            for (int byte : found->second) out.push_back(static_cast<unsigned char>(byte));
        } else if (word.rfind("op:", 0) == 0) {
            // N is decimal and should lie between 0 and 255, as only its low byte is written.
            out.push_back(static_cast<unsigned char>(std::stoi(word.substr(3))));
        } else if (word.rfind("esc:", 0) == 0) {
            out.push_back(12);
            out.push_back(static_cast<unsigned char>(std::stoi(word.substr(4))));
        } else {
            // Whatever is neither an operator nor prefixed must be a number; std::stoll throws on
            // a word that does not begin with one, such as a misspelt operator.
            AppendNumber(out, std::stoll(word));
        }
    }
    return out;
}

// key is a local copy that changes with each byte encrypted, so the leading bytes must come first:
// they determine the key that the first plain byte meets. A reader decrypts them too and then
// drops them. They are encrypted zeros and not random values, so equal input gives equal output.
inline TBytes EncryptBytes(const TBytes& plain, std::uint16_t key, int leading) {
    TBytes out;
    for (int i = 0; i < leading; ++i) out.push_back(Encrypt(0, key));
    for (unsigned char byte : plain) out.push_back(Encrypt(byte, key));
    return out;
}

// The parts of a font program; the charstrings are given plain.
struct CFontProgram {
    std::string name = "TestFont";
    std::vector<std::pair<std::string, TBytes>> glyphs;
    // Written under their index here, so "3 callsubr" runs subrs[3]; inserting an element
    // renumbers those after it.
    std::vector<TBytes> subrs;
    // Further Private entries, as PostScript text.
    std::string privateEntries;
    // Further font dictionary entries, as PostScript text.
    std::string fontEntries;
    // The count of leading bytes in each charstring. It is also written into the Private
    // dictionary, from which a reader learns how many to drop; a negative value leaves the
    // charstrings unencrypted.
    int lenIV = 4;

    // The text ends with the eexec line because Pfb and Pfa put the encrypted part straight after
    // it.
    std::string ClearText() const {
        return "%!PS-AdobeFont-1.0: " + name + "\n12 dict begin\n/FontName /" + name +
               " def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
               "/FontBBox {0 -200 1000 800} readonly def\n" +
               fontEntries +
               "/FontInfo 2 dict dup begin\n/FullName (Test Font) readonly def\nend readonly def\n"
               "/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n";
    }

    TBytes Encrypted(const TBytes& plain) const {
        // The inner of two layers: charstrings are encrypted with their own key, 4330, and then
        // once more with the whole private part under kEexecKey.
        return lenIV < 0 ? plain : EncryptBytes(plain, 4330, lenIV);
    }

    // The private part before eexec encryption.
    TBytes PrivateText() const {
        std::string text =
            "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
            "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n"
            "/BlueValues [-20 0 700 720] def\n/lenIV " +
            std::to_string(lenIV) + " def\n" + privateEntries;
        TBytes out(text.begin(), text.end());
        const auto append = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
        append("/Subrs " + std::to_string(subrs.size()) + " array\n");
        for (std::size_t i = 0; i < subrs.size(); ++i) {
            const TBytes bytes = Encrypted(subrs[i]);
            // The size counts the leading bytes: a plain charstring of 10 bytes with lenIV 4 is
            // announced as 14. Exactly one blank may follow RD, as readstring starts right behind
            // it and would take a second blank for the first data byte.
            append("dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + " RD ");
            out.insert(out.end(), bytes.begin(), bytes.end());
            append(" NP\n");
        }
        // The PostScript stack now holds the font dictionary, the name Private and its dictionary,
        // so "2 index" fetches the font dictionary. The two puts in the closing text then store
        // CharStrings first and Private second, in the reverse order of their opening.
        append("ND\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n");
        for (const auto& [glyph, plain] : glyphs) {
            const TBytes bytes = Encrypted(plain);
            append("/" + glyph + " " + std::to_string(bytes.size()) + " RD ");
            out.insert(out.end(), bytes.begin(), bytes.end());
            append(" ND\n");
        }
        append(
            "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
            "mark currentfile closefile\n");
        return out;
    }

    // The 512 zeros and cleartomark that conventionally close a Type 1 font; cleartomark removes
    // the mark set at the end of the private part.
    static std::string Trailer() {
        std::string zeros;
        for (int line = 0; line < 8; ++line) zeros += std::string(64, '0') + "\n";
        return zeros + "cleartomark\n";
    }

    TBytes Pfb() const {
        const std::string clear = ClearText();
        const TBytes encrypted = EncryptBytes(PrivateText(), kEexecKey, kEexecLeadingBytes);
        const std::string trailer = Trailer();
        TBytes out;
        // Each segment starts with the byte 80 hexadecimal, its type (1 for text, 2 for binary)
        // and its size in four bytes, lowest first: 300 bytes give 2C 01 00 00. A reader finds the
        // next segment by this size alone.
        const auto segment = [&](int type, const unsigned char* data, std::size_t size) {
            out.push_back(0x80);
            out.push_back(static_cast<unsigned char>(type));
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<unsigned char>(size >> shift));
            out.insert(out.end(), data, data + size);
        };
        segment(1, reinterpret_cast<const unsigned char*>(clear.data()), clear.size());
        segment(2, encrypted.data(), encrypted.size());
        segment(1, reinterpret_cast<const unsigned char*>(trailer.data()), trailer.size());
        // The end marker, type 3, has neither size nor data.
        out.push_back(0x80);
        out.push_back(3);
        return out;
    }

    // The text form; hex false writes the encrypted part as binary.
    TBytes Pfa(bool hex = true) const {
        const std::string clear = ClearText();
        TBytes out(clear.begin(), clear.end());
        const TBytes encrypted = EncryptBytes(PrivateText(), kEexecKey, kEexecLeadingBytes);
        if (hex) {
            // Two digits and the zero that snprintf adds; only the digits are copied.
            char digits[3];
            for (std::size_t i = 0; i < encrypted.size(); ++i) {
                std::snprintf(digits, sizeof digits, "%02x", encrypted[i]);
                out.insert(out.end(), digits, digits + 2);
                // A line ends after 32 bytes, which are 64 digits, and after the last byte, so the
                // trailer begins on a new line. One condition covers both, so a length divisible
                // by 32 does not give an empty line.
                if (i % 32 == 31 || i + 1 == encrypted.size()) out.push_back('\n');
            }
        } else {
            out.insert(out.end(), encrypted.begin(), encrypted.end());
            out.push_back('\n');
        }
        const std::string trailer = Trailer();
        out.insert(out.end(), trailer.begin(), trailer.end());
        return out;
    }
};

inline ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> Input(const TBytes& bytes) {
    return new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                             bytes.data(), static_cast<unsigned long>(bytes.size()))),
                                         false);
}

inline bool ReadFont(CPFB& font, const TBytes& file, bool check = true) {
    return font.Read(Input(file), check);
}

// The font written as a PFB file; empty when the writer refuses it.
inline TBytes WritePfb(CPFB& font) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    {
        // The writer may still hold bytes in its buffer, so its pointer ends with this block,
        // before the sink is read below.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(sink, true));
        if (!font.Write(output, true)) return {};
    }
    const auto& bytes = sink->GetBuffer();
    return TBytes(bytes.data(), bytes.data() + bytes.size());
}

// The glyph index of a name, -1 when absent.
inline int GlyphIndex(const CPFB& font, const std::string& name) {
    // Glyphs without a name are stepped over, and of several equal names the lowest index is
    // returned.
    for (int i = 0; i < font.m_nGlyphs; ++i)
        if (font.m_aszGlyphNames[i] != nullptr && name == font.m_aszGlyphNames[i]) return i;
    return -1;
}

// t1lint's message lines about each font, with the folders of the files
// left out. Each font gets a run of its own: one run carries Private values
// over from one font to the next.
inline std::vector<std::set<std::string>> LintMessages(const std::vector<std::filesystem::path>& files) {
    // Each path stands in single quotes, so it must not contain one itself. The shell prints a
    // line with "@" before each font, and 2>&1 puts the messages from standard error into the same
    // output behind it.
    std::string command = "for font in";
    for (const std::filesystem::path& file : files) command += " '" + file.string() + "'";
    std::istringstream output(PDF::Testing::Output(command + "; do echo @; t1lint \"$font\"; done 2>&1"));
    std::vector<std::set<std::string>> messages;
    for (std::string line; std::getline(output, line);) {
        // "@" opens the set of the next file, so messages.size() - 1 is the index of the file
        // whose lines are being read, and that holds for a font without messages too. Repeated
        // lines count once, as they go into a set.
        if (line == "@") {
            messages.emplace_back();
        } else if (!messages.empty()) {
            const std::string path = files[messages.size() - 1].string();
            if (line.rfind(path, 0) == 0) line.replace(0, path.size(), files[messages.size() - 1].filename());
            messages.back().insert(line);
        }
    }
    return messages;
}

// Fails each file whose t1lint messages are not all among those of its
// source (expected, in the order of files).
inline void ExpectNoLintMessagesOfTheirOwn(const std::vector<std::filesystem::path>& files,
                                           const std::vector<std::set<std::string>>& expected) {
    const std::vector<std::set<std::string>> messages = LintMessages(files);
    // Checked before the loop, which indexes messages by the position in files; expected is
    // indexed the same way and needs a set for each file.
    ASSERT_EQ(messages.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        for (const std::string& line : messages[i])
            EXPECT_EQ(expected[i].count(line), 1U) << files[i] << ": " << line;
}

struct TFreeTypeVerdicts {
    int same = 0;    // pairs drawn alike
    int glyphs = 0;  // glyphs compared
};

// Runs tests/data/pfb/compare_freetype.py over arguments (its options, then
// the quoted source and written file of each pair); each pair it does not
// find drawn alike fails the test.
inline TFreeTypeVerdicts CompareInFreeType(const std::string& arguments) {
    const std::string script =
        (std::filesystem::path(CVRN_TEST_DATA_DIR) / "pfb" / "compare_freetype.py").string();
    // arguments follows the closing quote directly, so it has to begin with a blank.
    std::istringstream lines(
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + script + "'" + arguments));
    TFreeTypeVerdicts verdicts;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string verdict, path;
        int count = 0;
        // A line holds a verdict, a path without blanks and a count. A count that cannot be read
        // adds 0. If the script prints nothing, no check here fails and both sums stay 0, so a
        // caller has to compare same with the number of pairs it passed.
        words >> verdict >> path >> count;
        EXPECT_EQ(verdict, "same") << line;
        verdicts.same += verdict == "same";
        verdicts.glyphs += count;
    }
    return verdicts;
}

}  // namespace PFB::Testing
