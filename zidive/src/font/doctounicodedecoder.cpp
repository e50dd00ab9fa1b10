// The to-Unicode decoder: the codes of a font turned into Unicode text, from
// its ToUnicode CMap or its simple encoding.
#include "cvrndoc/doctounicodedecoder.h"

#include <algorithm>
#include <cstring>

#include "font/doccidwalk.h"
#include "font/doctexthelpershared.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfglyphlist.h"

namespace DOC {

using namespace TextHelper;

using CResult = CToUnicodeDecoder::CResult;

namespace {

// The largest value the three payload bytes of a code point hold. It lies above 0x10FFFF, so
// AppendResult writes a saturated code point as U+FFFD.
constexpr std::uint32_t kInvalidCodePoint = 0xFFFFFF;
// Where a TrueType symbol subtable places the one-byte codes.
constexpr unsigned short kSymbolArea = 0xF000;

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A surrogate without its partner is no text: a CMap that maps a code to
// one would make the whole text ill-formed UTF-16, which a host cannot
// convert. Each such unit of text from index from on becomes U+FFFD.
void ReplaceLoneSurrogates(ZAZ::CBasicString<unsigned short>& text, std::size_t from) {
    // The scan starts at from, so text that earlier codes appended is not examined again.
    for (std::size_t i = from; i < text.size(); ++i) {
        const unsigned short unit = text[i];
        // A well-formed pair is stepped over whole, so its low half is not taken for a lone one.
        // D83D DE00 stays as it is, while D83D 0041 becomes FFFD 0041, with 0041 still examined on
        // the next pass.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            text[i] = kReplacement;
        }
    }
}

// The Unicode value of an index into the glyph list. An index past the end of the list gives 0,
// which the callers here treat as no text.
unsigned short UnicodeOfGlyph(unsigned short glyph) {
    return glyph < PDF::g_nGlyphs ? PDF::g_iUnicode[glyph] : 0;
}

// True for the letter a followed by decimal digits alone: a12 passes, but a and acute do not.
// UnicodeOfName looks such names up in the glyph list only for a Dingbats font and otherwise reads
// them as numbers.
bool IsDingbatsName(const char* name) {
    if (name[0] != 'a' || name[1] == '\0') return false;
    for (const char* p = name + 1; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// The value of digits in base, or -1 when one is not a digit of it or there
// are none or more than maxDigits.
long ParseNumber(const char* digits, int base, std::size_t maxDigits) {
    const std::size_t length = std::strlen(digits);
    // The length limit also bounds the value: the callers allow at most six digits, so the sum
    // below cannot overflow a long.
    if (length == 0 || length > maxDigits) return -1;
    long value = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        // A character that is no hexadecimal digit leaves -1. A letter from A to F in a decimal
        // number is turned away by the comparison with base instead.
        int digit = -1;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        if (digit < 0 || digit >= base) return -1;
        value = value * base + digit;
    }
    return value;
}

// The longest numbers the numeric glyph-name forms carry: uniXXXX and
// uXXXX..uXXXXXX in hexadecimal, the code forms in decimal up to 255 or in
// hexadecimal (Gxx, g00xx).
constexpr std::size_t kUniDigits = 4;
constexpr std::size_t kUMaxDigits = 6;
constexpr std::size_t kCodeDigits = 4;

// The Unicode value that a numeric glyph name stands for at code, or -1: a
// number equal to the code is the code; otherwise the number by the form
// the producers that write it use.
long NumericNameValue(const char* name, unsigned code) {
    // This form is tested before the plain u form, which would read uni0041 as the digits ni0041
    // and reject it.
    if (std::strncmp(name, "uni", 3) == 0 && std::strlen(name) == 3 + kUniDigits)
        return ParseNumber(name + 3, 16, kUniDigits);
    if (name[0] == 'u' && std::strlen(name + 1) >= kUniDigits) return ParseNumber(name + 1, 16, kUMaxDigits);
    // strchr also finds the terminating zero of its string, so an empty name passes the first test
    // and needs the second one.
    if (std::strchr("acCgG", name[0]) == nullptr || name[0] == '\0') return -1;
    const char* digits = name + 1;
    const long decimal = ParseNumber(digits, 10, kCodeDigits);
    const long hexadecimal = ParseNumber(digits, 16, kCodeDigits);
    // Both readings are compared with the code before the letter decides. At code 65, C65 matches
    // in decimal and g41 in hexadecimal, and both give 65. A failed parse is -1 and matches no
    // code from 0 to 255. At another code, G41 gives 0x41 by its two digits, g0041 gives 0x41 by
    // its four, and a65 gives 65.
    if (decimal == static_cast<long>(code) || hexadecimal == static_cast<long>(code)) return code;
    const std::size_t length = std::strlen(digits);
    if (name[0] == 'G') return length == 2 ? hexadecimal : -1;
    if (name[0] == 'g') return length == 4 ? hexadecimal : -1;
    return decimal;
}

}  // namespace

// The unit is stored low byte first in the first two payload bytes. String stores its index the
// same way, which leaves the third byte for the offset.
CResult CResult::Unit(unsigned short unit) {
    CResult result;
    result.m_kind = eUnit;
    result.m_payload[0] = static_cast<unsigned char>(unit);
    result.m_payload[1] = static_cast<unsigned char>(unit >> 8);
    return result;
}

CResult CResult::CodePoint(std::uint32_t codePoint) {
    CResult result;
    result.m_kind = eCodePoint;
    // The top byte is not stored, so without this limit 0x1000041 would come back as the valid
    // U+0041.
    codePoint = std::min(codePoint, kInvalidCodePoint);
    result.m_payload[0] = static_cast<unsigned char>(codePoint);
    result.m_payload[1] = static_cast<unsigned char>(codePoint >> 8);
    result.m_payload[2] = static_cast<unsigned char>(codePoint >> 16);
    return result;
}

CResult CResult::String(unsigned short index) {
    CResult result = Unit(index);
    result.m_kind = eString;
    return result;
}

// Moves a result n codes along a range that increments. A unit wraps within 16 bits, so FFFF plus
// 1 is 0000, which AppendResult drops. A code point stops at kInvalidCodePoint instead of
// wrapping, and its sum is formed in 64 bits so that it cannot overflow first. A string keeps its
// index and moves the offset in its third byte, which wraps at 256.
CResult& CResult::operator+=(int n) {
    switch (m_kind) {
        case eUnit:
            *this = Unit(static_cast<unsigned short>(GetUnit() + static_cast<unsigned>(n)));
            break;
        case eCodePoint:
            *this = CodePoint(static_cast<std::uint32_t>(
                std::min<std::int64_t>(std::int64_t{GetCodePoint()} + n, kInvalidCodePoint)));
            break;
        default:
            m_payload[2] = static_cast<unsigned char>(m_payload[2] + static_cast<unsigned>(n));
            break;
    }
    return *this;
}

void CToUnicodeDecoder::AppendResult(ZAZ::CBasicString<unsigned short>& text, const CResult& result) const {
    switch (result.GetKind()) {
        case CResult::eUnit: {
            // U+0000 is no text (the font layer's map gives it none either).
            const unsigned short unit = result.GetUnit();
            // A single unit cannot be half of a pair, since each code is appended on its own: two
            // codes mapped to D83D and DE00 give two U+FFFD. Incrementing can also reach this
            // area, as D7FF plus 1 does.
            if (unit != 0) text += IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit;
            return;
        }
        case CResult::eCodePoint: {
            const std::uint32_t codePoint = result.GetCodePoint();
            // The split into two units below holds for 0x10000 to 0x10FFFF only. A range stepped
            // past the top, such as 10FFFF plus 1, ends here.
            if (codePoint < 0x10000 || codePoint > 0x10FFFF) {
                text += kReplacement;
                return;
            }
            // For U+1F600 the distance from 0x10000 is F600: its upper bits 3D give D83D and its
            // lower ten bits 200 give DE00.
            text += static_cast<unsigned short>(0xD800 + ((codePoint - 0x10000) >> 10));
            text += static_cast<unsigned short>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            return;
        }
        default: {
            const unsigned short* listed = m_strings[result.GetIndex()];
            if (listed == nullptr) {
                text += kReplacement;
                return;
            }
            // An empty destination stands for no text. The step below also needs at least one unit
            // to change.
            if (*listed == 0) return;
            const std::size_t from = text.size();
            text += listed;
            // The offset goes to the last unit alone: the destination "fi" at offset 2 reads "fk".
            // Lone surrogates are replaced afterwards, because the sum may have become one.
            text[text.size() - 1] = static_cast<unsigned short>(text[text.size() - 1] + result.GetOffset());
            ReplaceLoneSurrogates(text, from);
            return;
        }
    }
}

// Reads the code at the start of bytes and returns its length: 0 when no table matches, and
// negative when DecodeChar is to give up the rest of the input. known tells whether m_codes had
// real text for the code.
std::int64_t CToUnicodeDecoder::Find(CResult& result, const CBytes& bytes, bool& known) const {
    std::int64_t length = m_codes.Decode(result, bytes);
    // A code mapped to U+0000 is one the producer had no text for: as good
    // as unmapped, and read as U+FFFD when no other source knows it.
    if (length > 0 && result.GetKind() == CResult::eUnit && result.GetUnit() == 0)
        result = CResult::Unit(kReplacement);
    // known is settled before the fallback is asked. A code that only the fallback matches thus
    // has a length but stays unknown, and DecodeChar goes on to ask the font's encoding.
    known = length > 0 && (result.GetKind() != CResult::eUnit || result.GetUnit() != kReplacement);
    if (length == 0) length = m_fallback.Decode(result, bytes);
    return length;
}

// Appends the text of one code and moves bytes past it. Every path takes at least one byte from
// input that is not empty, which is what ends the loop in Decode.
void CToUnicodeDecoder::DecodeChar(ZAZ::CBasicString<unsigned short>& text, CBytes& bytes) const {
    CResult result;
    bool known = false;
    const std::int64_t length = Find(result, bytes, known);
    if (!known && m_pEncoding != nullptr) {
        // The font's encoding answers for a code the ToUnicode CMap left out,
        // when both read a code of the same length there.
        CResult encoded;
        bool encodedKnown = false;
        const std::int64_t encodedLength = m_pEncoding->Find(encoded, bytes, encodedKnown);
        // When this decoder has found a length, the encoding must agree with it, or the next code
        // would start at the wrong byte. If the ToUnicode map reads two bytes and the encoding
        // only one, the encoding's text is ignored. Without a length here, a known code of the
        // encoding is taken at its own length.
        if (encodedKnown && (length <= 0 || encodedLength == length)) {
            m_pEncoding->AppendResult(text, encoded);
            bytes = Advanced(bytes, static_cast<std::size_t>(encodedLength));
            return;
        }
    }
    // Nothing matched: one byte is given up for one U+FFFD, and reading resumes at the next byte.
    if (length == 0) {
        text += kReplacement;
        bytes = Advanced(bytes, 1);
        return;
    }
    if (length < 0) {
        // The whole rest becomes a single U+FFFD, not one for each byte.
        text += kReplacement;
        bytes = Advanced(bytes, bytes.size());
        return;
    }
    AppendResult(text, result);
    bytes = Advanced(bytes, static_cast<std::size_t>(length));
}

void CToUnicodeDecoder::Decode(ZAZ::CBasicString<unsigned short>& text, CBytes& bytes) const {
    while (bytes.size() > 0) DecodeChar(text, bytes);
}

bool CToUnicodeDecoder::AddUnicode(CBytes low, CBytes high, const CResult& value, bool increment) {
    // The last argument lets this range replace earlier ones for the same codes. The load order
    // depends on it: a base map or base encoding goes in first, and the more specific source then
    // overwrites it.
    if (m_codes.AddRange(low, high, value, increment, true)) return true;
    ReportLimit(eTables);
    return false;
}

bool CToUnicodeDecoder::AddDestination(CBytes low, CBytes high, const unsigned short* destination,
                                       std::size_t length) {
    if (length == 1) return AddUnicode(low, high, CResult::Unit(destination[0]), true);
    // A pair is kept as one code point so that incrementing carries into the high half: D83D DFFF
    // plus 1 is U+1F800, or D83E DC00. As a string, the last unit would step to E000 and leave a
    // lone D83D.
    if (length == 2 && IsHighSurrogate(destination[0]) && IsLowSurrogate(destination[1])) {
        const std::uint32_t codePoint =
            0x10000 + ((destination[0] - 0xD800u) << 10) + (destination[1] - 0xDC00u);
        return AddUnicode(low, high, CResult::CodePoint(codePoint), true);
    }
    // Once the string list is full, the codes are still recorded, as U+FFFD without increment, so
    // that they keep their length and the codes after them stay aligned.
    if (m_strings.size() >= kMaxStrings) {
        ReportLimit(eStrings);
        return AddUnicode(low, high, CResult::Unit(kReplacement), false);
    }
    // The index is the list's size before Add, which is the place the new string takes.
    const CResult listed = CResult::String(static_cast<unsigned short>(m_strings.size()));
    m_strings.Add(destination);
    return AddUnicode(low, high, listed, true);
}

void CToUnicodeDecoder::AddRange(CBytes low, CBytes high, const unsigned short* destination) {
    AddDestination(low, high, destination, ZAZ::detail::TextLength(destination));
}

void CToUnicodeDecoder::AddRange(CBytes low, CBytes high, const unsigned short* destination,
                                 std::size_t length) {
    AddDestination(low, high, destination, length);
}

void CToUnicodeDecoder::AddNotdefRange(CBytes low, CBytes high, std::int32_t, const PDF::COrdering*) {
    // The codes get U+FFFD whatever their notdef CID is. Find reports that as unknown, so the
    // font's encoding may still supply text.
    AddUnicode(low, high, CResult::Unit(kReplacement), false);
}

bool CToUnicodeDecoder::AddUndecodable(CBytes low, CBytes high, bool overwrite) {
    // These ranges go into a table of their own. Find asks it only when m_codes has no match, so
    // it supplies code lengths and cannot hide a mapping, whichever of the two was loaded first.
    if (m_fallback.AddRange(low, high, CResult::Unit(kReplacement), false, overwrite)) return true;
    ReportLimit(eTables);
    return false;
}

void CToUnicodeDecoder::LoadToUnicode(CCmapEntrySource& entries) {
    ZAZ::CBuffer<unsigned short, false, 16> units;
    while (const CCmapEntry entry = entries.GetNext()) {
        switch (entry.m_eType) {
            case CCmapEntry::eCodespaceRange:
            case CCmapEntry::eNotdefRange:
                // A code inside the code space but without a mapping is thus consumed whole: with
                // the range 0000 to FFFF, an unmapped 0041 yields one U+FFFD for two bytes, not
                // one for each byte.
                AddUndecodable(entry.m_low, entry.m_high, true);
                break;
            case CCmapEntry::eCidRange: {
                LogError("CID char is not valid in ToUnicode CMap");
                // The entry is logged but still used, with the low 16 bits of its CID read as a
                // Unicode unit.
                const unsigned short unit = static_cast<unsigned short>(entry.m_nCid);
                AddRange(entry.m_low, entry.m_high, &unit, 1);
                break;
            }
            case CCmapEntry::eDestinationRange: {
                // The destination holds big-endian 16-bit units: the bytes 00 66 00 69 become 0066
                // 0069. An odd last byte is dropped by the division.
                const std::size_t count = entry.m_destination.size() / 2;
                units.SetSize(count + 1);
                for (std::size_t i = 0; i < count; ++i) {
                    units[i] = static_cast<unsigned short>(entry.m_destination[2 * i] << 8 |
                                                           entry.m_destination[2 * i + 1]);
                }
                // AddDestination passes strings on to m_strings without their length, so the units
                // need this terminator.
                units[count] = 0;
                AddRange(entry.m_low, entry.m_high, units.data(), count);
                break;
            }
            default:
                LogInvalidType(entry);
                break;
        }
    }
}

void CToUnicodeDecoder::LoadToUnicode(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    CCmapParser parser(stream, context);
    LoadToUnicode(parser);
}

void CToUnicodeDecoder::LoadToUnicode(IToUnicode* toUnicode, ZAZ::IErrorContext* context) {
    if (toUnicode == nullptr) return;
    const CContextScope scope(*this, context);
    // The chain guard is taken before the recursion into the base. When it declines, this map and
    // the bases behind it add nothing.
    const CChainScope chain(*this, toUnicode);
    if (!chain) return;
    // The base is loaded first so that this map's own entries overwrite it.
    if (const ZAZ::CObjectPtr<IToUnicode> base = toUnicode->GetBase()) LoadToUnicode(base.Get(), context);
    LoadToUnicode(toUnicode->GetCMap().Get(), context);
}

// Joins neighbouring codes with consecutive values into one incrementing range, so that fewer
// ranges are stored. Codes 41 to 43 with U+0041 to U+0043 become a single range that starts at
// U+0041. A value of 0 ends a run and adds nothing, so whatever the code had before stays.
void CToUnicodeDecoder::LoadUnicodeRuns(const unsigned short* unicodes) {
    for (unsigned code = 0; code < 256;) {
        const unsigned short first = unicodes[code];
        unsigned last = code;
        while (first != 0 && last < 255 && unicodes[last + 1] != 0 &&
               unicodes[last + 1] == static_cast<unsigned short>(first + (last + 1 - code))) {
            ++last;
        }
        if (first != 0) {
            const unsigned char low = static_cast<unsigned char>(code),
                                high = static_cast<unsigned char>(last);
            AddUnicode(CBytes(&low, 1), CBytes(&high, 1), CResult::Unit(first), true);
        }
        code = last + 1;
    }
}

void CToUnicodeDecoder::LoadEncoding(const unsigned short* glyphIndices) {
    unsigned short unicodes[256];
    for (unsigned code = 0; code < 256; ++code) unicodes[code] = UnicodeOfGlyph(glyphIndices[code]);
    LoadUnicodeRuns(unicodes);
}

void CToUnicodeDecoder::LoadPredefinedSimpleEncoding(IPredefinedSimpleEncoding* encoding) {
    if (encoding == nullptr) return;
    switch (encoding->GetType()) {
        case IPredefinedSimpleEncoding::eMacRomanEncoding:
            LoadEncoding(PDF::g_iMacRomanEncoding);
            break;
        case IPredefinedSimpleEncoding::eMacExpertEncoding:
            LoadEncoding(PDF::g_iMacExpertEncoding);
            break;
        case IPredefinedSimpleEncoding::eWinAnsiEncoding:
            LoadEncoding(PDF::g_iWinAnsiEncoding);
            break;
    }
}

void CToUnicodeDecoder::LoadStandardEncoding() {
    LoadEncoding(PDF::g_iStandardEncoding);
}

// Looks the name up in the glyph list first and tries the numeric forms after that. Outside a
// Dingbats font a65 skips the list and reads as 65; in a Dingbats font the list decides if it has
// the name. The result 0 means no text. A number past FFFF, such as u1F600, also gives 0, since
// the result is a single unit.
unsigned short CToUnicodeDecoder::UnicodeOfName(const char* name, unsigned code) const {
    if (m_bDingbats || !IsDingbatsName(name)) {
        const int glyph = PDF::GlyphListIndex(name);
        if (glyph >= 0) return PDF::g_iUnicode[glyph];
    }
    const long value = NumericNameValue(name, code);
    // Control codes and surrogates are no text.
    if (value < 0x20 || value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return static_cast<unsigned short>(value);
}

void CToUnicodeDecoder::LoadDifferences(const char* const* glyphNames, THeuristic heuristic) {
    unsigned short unicodes[256] = {};
    bool unknown = false;
    for (unsigned code = 0; code < 256; ++code) {
        if (glyphNames[code] == nullptr) continue;
        unicodes[code] = UnicodeOfName(glyphNames[code], code);
        // A name counts as unknown when it has neither a Unicode value nor a place in the glyph
        // list. A listed glyph whose value is 0 does not count.
        if (unicodes[code] == 0 && PDF::GlyphListIndex(glyphNames[code]) < 0) unknown = true;
    }
    LoadUnicodeRuns(unicodes);
    // Without the heuristic flag, a single unknown name discredits all the names. With 41 named A
    // and 42 named foo, both codes lose their mapping, the one from the base encoding included,
    // while codes without a name keep theirs.
    if ((heuristic & eKeepKnownDifferences) != 0 || !unknown) return;
    for (unsigned code = 0; code < 256; ++code) {
        const unsigned char byte = static_cast<unsigned char>(code);
        if (glyphNames[code] != nullptr) m_codes.RemoveRange(CBytes(&byte, 1), CBytes(&byte, 1));
    }
}

void CToUnicodeDecoder::LoadDifferences(IDifferenceEncoding* encoding, THeuristic heuristic) {
    const char* names[256] = {};
    encoding->GetDifferences(names);
    LoadDifferences(names, heuristic);
}

void CToUnicodeDecoder::LoadBuiltinEncoding(ISimpleStreamFont* font, THeuristic heuristic) {
    ZAZ::CBasicString<unsigned short> name;
    font->GetName(name);
    // Only a font that is not embedded takes these tables by its exact name. An embedded one is
    // read from its program, whatever it is called.
    if (!font->IsEmbedded()) {
        static constexpr unsigned short kSymbol[] = {'S', 'y', 'm', 'b', 'o', 'l', 0};
        static constexpr unsigned short kDingbats[] = {'Z', 'a', 'p', 'f', 'D', 'i', 'n',
                                                       'g', 'b', 'a', 't', 's', 0};
        if (name == kSymbol) {
            LoadEncoding(PDF::g_iSymbolEncoding);
            return;
        }
        if (name == kDingbats) {
            LoadEncoding(PDF::g_iZapfDingbatsEncoding);
            return;
        }
    }
    const IStreamFont::TFormat format = font->GetFontFileFormat();
    if (format == IStreamFont::eTrueType || format == IStreamFont::eOpenTypeTrueType) {
        LoadTrueTypeEncoding(font, name, heuristic);
        return;
    }
    if (format != IStreamFont::eType1 && format != IStreamFont::eCFF && format != IStreamFont::eOpenTypeCFF)
        return;
    // Loaded first as the fallback: it remains for codes the program does not name, and for all
    // codes when no program can be created.
    LoadStandardEncoding();
    const std::unique_ptr<PDF::CFontProgram> program(
        PDF::CFontProgram::Create(font->GetFontFile(), name, false));
    if (program == nullptr) return;
    if (const char* const* names = program->OnGetEncoding()) LoadDifferences(names, heuristic);
}

// A TrueType program's glyphs are reached as a viewer reaches them without
// an encoding: a non-symbolic font through WinAnsiEncoding's names in its
// Unicode subtable, a symbolic one by the code in its symbol subtable
// (0xF000 + code), else in its Macintosh subtable. A glyph reached by code
// reads as the Unicode value the program gives it, else as WinAnsiEncoding's
// character of the code: never as a control character (0x80 to 0x9F).
void CToUnicodeDecoder::LoadTrueTypeEncoding(ISimpleStreamFont* font,
                                             const ZAZ::CBasicString<unsigned short>& name,
                                             THeuristic heuristic) {
    LoadEncoding(PDF::g_iWinAnsiEncoding);
    const std::unique_ptr<PDF::CFontProgram> program(
        PDF::CFontProgram::Create(font->GetFontFile(), name, false));
    if (program == nullptr) return;
    if (const char* const* names = program->OnGetEncoding()) LoadDifferences(names, heuristic);
    if (font->GetType() != 1) return;
    const std::unique_ptr<unsigned short[]> glyphs = program->OnGetCIDToGIDMap(256, true, nullptr);
    const unsigned short* unicodes = program->OnGetGIDToUnicodeMap();
    if (glyphs == nullptr) return;
    const int count = program->OnGetGlyphCount();
    unsigned short byCode[256] = {};
    // Codes below 0x20 keep 0 in byCode, so the last step leaves them as they were. The same holds
    // for codes whose glyph is 0 or not below the glyph count.
    for (unsigned code = 0x20; code < 256; ++code) {
        const unsigned short glyph = glyphs[code];
        if (glyph == 0 || glyph >= count) continue;
        // A symbol subtable's own values (0xF000 + code) are no text.
        const unsigned short value = unicodes != nullptr ? unicodes[glyph] : 0;
        // A glyph value of F041 at code 41 lies in the symbol area and is passed over for
        // WinAnsiEncoding's A, whereas a value such as 03B1 is used as it is.
        byCode[code] = value != 0 && (value < kSymbolArea || value > kSymbolArea + 0xFF)
                           ? value
                           : UnicodeOfGlyph(PDF::g_iWinAnsiEncoding[code]);
    }
    LoadUnicodeRuns(byCode);
}

void CToUnicodeDecoder::LoadSimpleFont(ISimpleFont* font, THeuristic heuristic) {
    ZAZ::CBasicString<unsigned short> name;
    font->GetName(name);
    static constexpr unsigned short kDingbatsPart[] = {'D', 'i', 'n', 'g', 'b', 'a', 't', 's', 0};
    // Must be set before any names are loaded, since UnicodeOfName reads it. A partial match is
    // enough, so a name with a subset prefix counts too.
    m_bDingbats = name.Contains(kDingbatsPart);
    const ZAZ::CObjectPtr<ISimpleEncoding> encoding = font->GetEncoding();
    auto* differences = dynamic_cast<IDifferenceEncoding*>(encoding.Get());
    ZAZ::CObjectPtr<IPredefinedSimpleEncoding> base =
        dynamic_cast<IPredefinedSimpleEncoding*>(encoding.Get());
    // A difference encoding may have no base. The kind of font then chooses the starting encoding
    // below.
    if (differences != nullptr) base = differences->GetBase();
    if (base) {
        LoadPredefinedSimpleEncoding(base.Get());
    } else if (dynamic_cast<IType3Font*>(font) != nullptr) {
        if (font->GetType() == 0) LoadStandardEncoding();
    } else if (auto* program = dynamic_cast<ISimpleStreamFont*>(font)) {
        if (font->IsEmbedded() || font->GetType() == 1) {
            LoadBuiltinEncoding(program, heuristic);
        } else {
            LoadStandardEncoding();
        }
    }
    // Comes last so that the named differences overwrite the base encoding loaded above.
    if (differences != nullptr) LoadDifferences(differences, heuristic);
}

void CToUnicodeDecoder::LoadFont(IFont* font, THeuristic heuristic, ZAZ::IErrorContext* context) {
    if (font == nullptr) return;
    const CContextScope scope(*this, context);
    const ZAZ::CObjectPtr<IToUnicode> toUnicode = font->GetToUnicode();
    if (toUnicode == nullptr) {
        // Without a ToUnicode map the encoding is loaded into this decoder itself, and m_pEncoding
        // is not set.
        LoadFontEncoding(font, heuristic, context);
        return;
    }
    LoadToUnicode(toUnicode.Get(), context);
    // The other sources only fill the gaps of the font's own map: what they
    // cannot read is not the font's fault, and leaves those gaps as they are.
    auto encoding = std::make_unique<CToUnicodeDecoder>();
    try {
        // The null context keeps problems of this secondary source out of the caller's report.
        // After an exception, whatever was loaded up to then is still used as m_pEncoding.
        encoding->LoadFontEncoding(font, heuristic, nullptr);
    } catch (const ZAZ::CError&) {
    }
    m_pEncoding = std::move(encoding);
}

void CToUnicodeDecoder::LoadFontEncoding(IFont* font, THeuristic heuristic, ZAZ::IErrorContext* context) {
    if (auto* simple = dynamic_cast<ISimpleFont*>(font)) {
        LoadSimpleFont(simple, heuristic);
    } else if (auto* cidKeyed = dynamic_cast<ICidKeyedFont*>(font)) {
        // The Unicode values from the font program are loaded before those that come through the
        // CMap and the font's CID system.
        LoadProgramCidUnicodes(cidKeyed);
        CCidSystemInfo info;
        cidKeyed->GetCidSystemInfo(info);
        LoadCmapEncoding(cidKeyed->GetEncoding().Get(), info, context);
    }
}

}  // namespace DOC
