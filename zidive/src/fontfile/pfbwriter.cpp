// Writing the Type 1 model as a font program: a PFB file, or the clear text,
// encrypted part and trailer of a PDF font file stream. Names and strings
// come from documents and font files of any origin, so nothing of them is
// written that a PostScript interpreter could read as more than one token:
// glyph names that cannot stand as name literals are replaced, the font name
// loses such characters, strings are escaped. The program is assembled in
// memory, so that every part's length is known before it is written and no
// line has a limit.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file/pdfgenerator.h"
#include "fontfile/fontoutput.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbeexec.h"

namespace PFB {

using ZAZ::Logging::sz_Zidive;

namespace {

// Every charstring is written with this many leading bytes, the format's
// default, so that the Private dictionary needs no lenIV entry: the model
// holds charstrings plain, whatever lenIV the font was read with.
constexpr int kLenIV = 4;
// An encoding uses one glyph for at most this many codes; each further
// group of codes gets a copy of the glyph.
constexpr int kCodesPerGlyph = 5;
// Names of such copies are cut to this many characters.
constexpr std::size_t kMaxCopyNameLength = 39;

// The program ends by defining the font under its FontName, so a font
// without a name that can be written gets this one.
constexpr const char* kUnnamedFont = "Untitled";

constexpr unsigned char kSegmentMarker = 0x80;
constexpr unsigned char kTextSegment = 1;
constexpr unsigned char kBinarySegment = 2;
constexpr unsigned char kEndSegment = 3;

// Othersubrs 0 to 3 of a PDF font file: those of flex do nothing, that of
// hint replacement calls the interpreter's own where it has one.
constexpr std::string_view kOtherSubrs =
    "% Othersubrs for hint replacement only: 0 to 2 do nothing,\n"
    "% 3 calls the interpreter's hint replacement where there is one\n"
    "% and otherwise answers 3, which keeps the hints.\n"
    "/OtherSubrs\n"
    "[ {} {} {}\n"
    "{\n"
    "systemdict /internaldict known not\n"
    "{pop 3}\n"
    "{1183615869 systemdict /internaldict get exec\n"
    "dup /startlock known\n"
    "{/startlock get exec}\n"
    "{dup /strtlck known\n"
    "{/strtlck get exec}\n"
    "{pop 3}\n"
    "ifelse}\n"
    "ifelse}\n"
    "ifelse\n"
    "} executeonly\n"
    "] noaccess def\n";

// 512 zeros and cleartomark, which end the program after the encrypted part.
std::string Trailer() {
    std::string text;
    for (int line = 0; line < 8; ++line) text.append(64, '0').append(1, '\n');
    return text + "cleartomark\n";
}

bool IsNoGlyph(const char* name) {
    return name == nullptr || *name == 0 || name == CPFB::s_szNotdef ||
           std::strcmp(name, CPFB::s_szNotdef) == 0;
}

// A byte that may stand in a PostScript name literal: printable ASCII apart
// from the delimiters and the comment sign.
bool IsNameByte(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F && std::strchr("()<>[]{}/%", byte) == nullptr;
}

bool IsNameLiteral(const char* name) {
    if (name == nullptr || *name == 0) return false;
    for (const char* p = name; *p != 0; ++p)
        if (!IsNameByte(static_cast<unsigned char>(*p))) return false;
    return true;
}

// The name bytes of text, the others left out.
std::string NameText(const char* text) {
    std::string name;
    for (const char* p = text; p != nullptr && *p != 0; ++p)
        if (IsNameByte(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

// Text for a comment line: printable ASCII only, so that no line end ends
// the comment early.
std::string CommentText(const char* text) {
    std::string comment;
    for (const char* p = text; p != nullptr && *p != 0; ++p)
        if (*p >= 0x20 && *p < 0x7F) comment += *p;
    return comment;
}

// A string literal that reads back as the bytes of text: backslash and
// parentheses escaped, bytes outside printable ASCII (line ends included,
// which an interpreter would change) as octal escapes.
std::string StringLiteral(const char* text) {
    std::string literal = "(";
    for (const char* p = text; *p != 0; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\\' || byte == '(' || byte == ')') {
            literal += '\\';
            literal += *p;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            literal += octal;
        } else {
            literal += *p;
        }
    }
    return literal + ")";
}

std::string Real(double value) {
    // Holds any real the generator writes: 39 digits, or "0." with 37 zeros
    // and 12 digits, with a sign and the terminator.
    char text[64];
    PDF::CGenerator::sprintf(text, "%f", value);
    return text;
}

// ⌊value + 0.5⌋, within the 32-bit integers of an interpreter (NaN gives 0).
std::string Rounded(double value) {
    if (std::isnan(value)) return "0";
    const double rounded = std::clamp(std::floor(value + 0.5), double{INT32_MIN}, double{INT32_MAX});
    return std::to_string(static_cast<std::int32_t>(rounded));
}

const char* Boolean(bool value) {
    return value ? "true" : "false";
}

// The first count values of a fixed array, each followed by a space, in
// brackets; a count beyond the array's capacity is cut to it.
template <class TFormat>
std::string Array(const double* values, std::int32_t count, int capacity, TFormat format) {
    std::string text = "[";
    for (int i = 0; i < std::clamp(count, 0, capacity); ++i) text += format(values[i]) + " ";
    return text + "]";
}

// Reals separated by spaces, between open and close.
std::string Joined(const double* values, int count, char open, char close) {
    std::string text(1, open);
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : " ") + Real(values[i]);
    return text + close;
}

std::string Integers(const double* values, std::int32_t count, int capacity) {
    return Array(values, count, capacity, Rounded);
}

std::string Reals(const double* values, std::int32_t count, int capacity) {
    return Array(values, count, capacity, Real);
}

// The charstring encryption: lenIV leading bytes of 0x80, then the bytes,
// each charstring with a fresh key.
void AppendCharString(std::string& text, const unsigned char* bytes, std::int64_t length) {
    std::uint16_t key = kCharStringKey;
    for (int i = 0; i < kLenIV; ++i) text += static_cast<char>(Encrypt(0x80, key));
    for (std::int64_t i = 0; bytes != nullptr && i < length; ++i)
        text += static_cast<char>(Encrypt(bytes[i], key));
}

// The length a charstring is written with.
std::int64_t WrittenLength(const unsigned char* bytes, std::int64_t length) {
    return (bytes != nullptr ? std::max<std::int64_t>(length, 0) : 0) + kLenIV;
}

// Brings the model into the form that can be written (see Write).
class CPreparation {
public:
    explicit CPreparation(CPFB& font) : m_font(font) {
        // A model made from other data may lack names: its glyphs get
        // "g<n>" names below.
        if (font.m_aszGlyphNames == nullptr && font.m_nGlyphs > 0) {
            font.m_aszGlyphNames =
                static_cast<char**>(std::calloc(static_cast<std::size_t>(font.m_nGlyphs), sizeof(char*)));
            if (font.m_aszGlyphNames == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
        }
        m_glyphs.reserve(static_cast<std::size_t>(std::max(font.m_nGlyphs, 0)));
        for (int g = 0; g < font.m_nGlyphs; ++g)
            if (font.m_aszGlyphNames[g] != nullptr) m_glyphs.emplace(font.m_aszGlyphNames[g], g);
    }

    void Run() {
        CopyBusyGlyphs(CountCodes());
        RenameUnwritableGlyphs();
    }

private:
    // The first glyph of a name, -1 for none.
    int GlyphOf(const char* name) const {
        const auto found = m_glyphs.find(name);
        return found != m_glyphs.end() ? found->second : -1;
    }

    // How many codes name each glyph; codes naming no glyph become ".notdef".
    std::vector<int> CountCodes() {
        std::vector<int> codes(static_cast<std::size_t>(std::max(m_font.m_nGlyphs, 0)));
        for (char*& name : m_font.m_aszEncoding) {
            if (IsNoGlyph(name)) continue;
            const int glyph = GlyphOf(name);
            if (glyph < 0)
                name = CPFB::s_szNotdef;
            else
                ++codes[static_cast<std::size_t>(glyph)];
        }
        return codes;
    }

    void CopyBusyGlyphs(const std::vector<int>& codes) {
        const int glyphs = m_font.m_nGlyphs;
        for (int g = 0; g < glyphs; ++g) {
            const int n = codes[static_cast<std::size_t>(g)];
            if (n <= kCodesPerGlyph) continue;
            const int firstCopy = m_font.m_nGlyphs;
            for (int k = 1; k <= (n - 1) / kCodesPerGlyph; ++k) AppendCopy(g, k);
            int c = 0;
            for (char*& name : m_font.m_aszEncoding) {
                if (IsNoGlyph(name) || GlyphOf(name) != g) continue;
                if (c >= kCodesPerGlyph) name = m_font.m_aszGlyphNames[firstCopy + c / kCodesPerGlyph - 1];
                ++c;
            }
        }
    }

    void AppendCopy(int glyph, int k) {
        std::string name = std::string(m_font.m_aszGlyphNames[glyph]) + "_" + std::to_string(k);
        name.resize(std::min(name.size(), kMaxCopyNameLength));
        const std::int64_t length = std::max<std::int64_t>(m_font.m_anCharStringLengths[glyph], 0);
        const unsigned char* source = m_font.m_apCharStrings[glyph];
        auto* bytes = static_cast<unsigned char*>(
            std::malloc(static_cast<std::size_t>(std::max<std::int64_t>(length, 1))));
        if (bytes == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
        if (source != nullptr && length > 0) std::memcpy(bytes, source, static_cast<std::size_t>(length));
        Grow();
        const int copy = m_font.m_nGlyphs++;
        m_font.m_apCharStrings[copy] = bytes;
        m_font.m_anCharStringLengths[copy] = source != nullptr ? length : 0;
        m_font.m_aszGlyphNames[copy] = FreeName(name, copy);
    }

    // Room for one more glyph in the three glyph arrays.
    void Grow() {
        const auto count = static_cast<std::size_t>(m_font.m_nGlyphs) + 1;
        GrowArray(m_font.m_aszGlyphNames, count);
        GrowArray(m_font.m_apCharStrings, count);
        GrowArray(m_font.m_anCharStringLengths, count);
    }

    template <class T>
    static void GrowArray(T*& array, std::size_t count) {
        void* grown = std::realloc(array, count * sizeof(T));
        if (grown == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
        array = static_cast<T*>(grown);
    }

    // Glyphs whose names cannot be written get "g<n>", and the codes of the
    // first glyph of such a name follow it.
    void RenameUnwritableGlyphs() {
        std::unordered_map<std::string_view, char*> renamed;
        for (int g = 0; g < m_font.m_nGlyphs; ++g) {
            const char* old = m_font.m_aszGlyphNames[g];
            if (IsNameLiteral(old)) continue;
            m_font.m_aszGlyphNames[g] = FreeName("", g);
            if (old != nullptr) renamed.emplace(old, m_font.m_aszGlyphNames[g]);
        }
        if (renamed.empty()) return;
        for (char*& name : m_font.m_aszEncoding) {
            if (IsNoGlyph(name)) continue;
            if (const auto found = renamed.find(name); found != renamed.end()) name = found->second;
        }
    }

    // The wanted name when no glyph has it, else the next free "g<n>"; a
    // pool string, recorded as the name of glyph.
    char* FreeName(std::string name, int glyph) {
        while (name.empty() || m_glyphs.count(name) != 0) name = "g" + std::to_string(m_nNextNumber++);
        char* pooled = m_font.Dup(name.c_str());
        m_glyphs.emplace(pooled, glyph);
        return pooled;
    }

    CPFB& m_font;
    std::unordered_map<std::string_view, int> m_glyphs;
    // Numbers of "g<n>" names rise, so finding free ones costs no more than
    // the names already taken.
    int m_nNextNumber = 0;
};

std::string ClearText(const CPFB& font) {
    std::string fontName = NameText(font.m_szFontName);
    if (fontName.empty()) fontName = kUnnamedFont;
    std::string text = "%!FontType1-1.0: " + fontName + " " +
                       CommentText(font.m_szVersion != nullptr ? font.m_szVersion : "001.000") + "\n";
    text += "11 dict begin\n/FontInfo 16 dict dup begin\n";
    const std::pair<const char*, const char*> strings[] = {
        {"FullName", font.m_szFullName}, {"FamilyName", font.m_szFamilyName}, {"Weight", font.m_szWeight}};
    for (const auto& [key, value] : strings)
        if (value != nullptr) text += "/" + std::string(key) + " " + StringLiteral(value) + " readonly def\n";
    text += "/ItalicAngle " + Real(font.m_dItalicAngle) + " def\n";
    text += "/isFixedPitch " + std::string(Boolean(font.m_bIsFixedPitch)) + " def\n";
    text += "/UnderlinePosition " + Real(font.m_dUnderlinePosition) + " def\n";
    text += "/UnderlineThickness " + Real(font.m_dUnderlineThickness) + " def\nend readonly def\n";
    text += "/FontName /" + fontName + " def\n";
    text += "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    bool anyCode = false;
    for (int code = 0; code < CPFB::kEncodingSize; ++code) {
        const char* name = font.m_aszEncoding[code];
        if (IsNoGlyph(name)) continue;
        text += "dup " + std::to_string(code) + " /" + name + " put\n";
        anyCode = true;
    }
    if (!anyCode) text += "dup 0 /.notdef put\n";
    text += "readonly def\n";
    text += "/PaintType " + std::to_string(font.m_iPaintType) + " def\n";
    text += "/FontType " + std::to_string(font.m_iFontType) + " def\n";
    text += "/FontMatrix " + Joined(font.m_aFontMatrix, 6, '[', ']') + " readonly def\n";
    text += "/FontBBox " + Joined(font.m_aFontBBox, 4, '{', '}') + " readonly def\n";
    if (font.m_iUniqueID != 0) text += "/UniqueID " + std::to_string(font.m_iUniqueID) + " def\n";
    if (font.m_dStrokeWidth != 0) text += "/StrokeWidth " + Real(font.m_dStrokeWidth) + " def\n";
    return text + "currentdict end\ncurrentfile eexec\n";
}

void AppendBlues(std::string& text, const CPFB& font) {
    text +=
        "/BlueValues " + Integers(font.m_aBlueValues, font.m_nBlueValues, CPFB::kMaxBlueValues) + " def\n";
    const struct {
        const char* key;
        const double* values;
        std::int32_t count;
        int capacity;
    } others[] = {
        {"OtherBlues", font.m_aOtherBlues, font.m_nOtherBlues, CPFB::kMaxOtherBlues},
        {"FamilyBlues", font.m_aFamilyBlues, font.m_nFamilyBlues, CPFB::kMaxBlueValues},
        {"FamilyOtherBlues", font.m_aFamilyOtherBlues, font.m_nFamilyOtherBlues, CPFB::kMaxOtherBlues},
    };
    for (const auto& blues : others)
        if (blues.count != 0)
            text += "/" + std::string(blues.key) + " " + Integers(blues.values, blues.count, blues.capacity) +
                    " def\n";
    if (font.m_dBlueScale != 0.039625) text += "/BlueScale " + Real(font.m_dBlueScale) + " def\n";
    if (font.m_iBlueShift != 7) text += "/BlueShift " + std::to_string(font.m_iBlueShift) + " def\n";
    if (font.m_iBlueFuzz != 1) text += "/BlueFuzz " + std::to_string(font.m_iBlueFuzz) + " def\n";
}

void AppendStems(std::string& text, const CPFB& font) {
    if (font.m_dStdHW != 0) text += "/StdHW [" + Real(font.m_dStdHW) + "] def\n";
    if (font.m_dStdVW != 0) text += "/StdVW [" + Real(font.m_dStdVW) + "] def\n";
    if (font.m_nStemSnapH != 0)
        text += "/StemSnapH " + Reals(font.m_aStemSnapH, font.m_nStemSnapH, CPFB::kMaxStemSnaps) + " def\n";
    if (font.m_nStemSnapV != 0)
        text += "/StemSnapV " + Reals(font.m_aStemSnapV, font.m_nStemSnapV, CPFB::kMaxStemSnaps) + " def\n";
}

void AppendCharStrings(std::string& text, const CPFB& font) {
    // Readers expect the Private dictionary to hold Subrs: a font without
    // subroutines gets an empty array.
    const int subrs = font.m_apSubrs != nullptr ? std::max(font.m_nSubrs, 0) : 0;
    text += "/Subrs " + std::to_string(subrs) + " array\n";
    for (int i = 0; i < subrs; ++i) {
        const unsigned char* bytes = font.m_apSubrs[i];
        if (bytes == nullptr) continue;
        const std::int64_t length = font.m_anSubrLengths[i];
        text += "dup " + std::to_string(i) + " " + std::to_string(WrittenLength(bytes, length)) + " RD ";
        AppendCharString(text, bytes, length);
        text += " NP\n";
    }
    text += "ND\n";
    text += "2 index /CharStrings " + std::to_string(std::max(font.m_nGlyphs, 0)) + " dict dup begin\n";
    for (int g = 0; g < font.m_nGlyphs; ++g) {
        const unsigned char* bytes = font.m_apCharStrings[g];
        const std::int64_t length = font.m_anCharStringLengths[g];
        text += "/" + std::string(font.m_aszGlyphNames[g]) + " " +
                std::to_string(WrittenLength(bytes, length)) + " RD ";
        AppendCharString(text, bytes, length);
        text += " ND\n";
    }
}

// The Private dictionary and the charstrings, before the eexec encryption.
std::string PrivateText(const CPFB& font, bool otherSubrs) {
    std::string text =
        "dup /Private 18 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
        "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n";
    if (font.m_iUniqueID != 0) text += "/UniqueID " + std::to_string(font.m_iUniqueID) + " def\n";
    if (otherSubrs) text += kOtherSubrs;
    AppendBlues(text, font);
    AppendStems(text, font);
    text += "/ForceBold " + std::string(Boolean(font.m_bForceBold)) + " def\n";
    if (font.m_iLanguageGroup != 0)
        text += "/LanguageGroup " + std::to_string(font.m_iLanguageGroup) + " def\n/RndStemUp false def\n";
    text += "/MinFeature {16 16} def\n/password 5839 def\n";
    AppendCharStrings(text, font);
    return text +
           "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
           "mark currentfile closefile\n";
}

std::string Eexec(const std::string& plain) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    {
        const ZAZ::CObjectPtr<CPFBEncryptFilter> filter(
            new CPFBEncryptFilter(sink, kEexecKey, kEexecLeadingBytes));
        // A buffer in memory takes everything or throws.
        filter->WriteAll(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
        filter->Flush();
    }
    const auto& bytes = sink->GetBuffer();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A PFB segment: its header, then its body.
void WriteSegment(FontFile::CFontOutput& output, unsigned char type, const std::string& body) {
    output.Byte(kSegmentMarker);
    output.Byte(type);
    output.LittleEndian(static_cast<std::uint32_t>(body.size()), 4);
    output.Bytes(body.data(), body.size());
}

}  // namespace

bool CPFB::Write(ZAZ::CBufferedOutputStream* stream, bool segmented) {
    if (stream == nullptr || !stream->IsValid()) return false;
    stream->SetBigEndian(false);
    CPreparation(*this).Run();
    const std::string clear = ClearText(*this);
    const std::string encrypted = Eexec(PrivateText(*this, !segmented));
    const std::string trailer = Trailer();
    m_nLength1 = static_cast<std::int64_t>(clear.size());
    m_nLength2 = static_cast<std::int64_t>(encrypted.size());
    m_nLength3 = static_cast<std::int64_t>(trailer.size());
    if (segmented && std::max(clear.size(), encrypted.size()) > UINT32_MAX) {
        CVRN_LOG_ERROR(sz_Zidive, "Font program too long for the segments of a PFB file.");
        return false;
    }
    FontFile::CFontOutput output(stream);
    if (segmented) {
        WriteSegment(output, kTextSegment, clear);
        WriteSegment(output, kBinarySegment, encrypted);
        WriteSegment(output, kTextSegment, trailer);
        output.Byte(kSegmentMarker);
        output.Byte(kEndSegment);
    } else {
        for (const std::string* part : {&clear, &encrypted, &trailer})
            output.Bytes(part->data(), part->size());
    }
    if (output.Finish()) return true;
    CVRN_LOG_ERROR(sz_Zidive, "Write error.");
    return false;
}

}  // namespace PFB
