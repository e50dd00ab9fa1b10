/*
 * Supplies Unicode values for the codes of a PDF font that its own map leaves without text. Create
 * chooses the composite or the simple route, and each route tries its sources from the most to the
 * least telling: glyph names, an installed font of the same name, then private-use values for what
 * is left. Guesses end up in m_keyToUnicode, so Invert runs before that table is read. The query
 * methods ask the font's own map, m_pOwn, first and fall back on the guesses the base class holds.
 */
#include "zidive/font/pdftounicodeguesser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsefilestream.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestringutils.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontencoding.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdfglyphlist.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {

namespace {

constexpr int kSimpleCodes = 256;
// Texts of a code longer than this do not matter to whether it has one.
constexpr unsigned long kProbeUnits = 32;

bool IsHexDigit(char c) {
    // The cast matters: the character functions are undefined for negative values, which bytes
    // above 127 have where char is signed.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Needs a character that passed IsHexDigit. 'B' is lowered to 'b' and gives 1 + 10 = 11.
int HexValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c))
               ? c - '0'
               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

bool StartsNumberedName(char c) {
    return c == 'C' || c == 'c' || c == 'G' || c == 'g' || c == '.';
}

// "C65", "g42", ".7": a leading letter (or dot) and hexadecimal digits.
bool IsNumberedName(const char* name) {
    // A lone letter such as "C" is an ordinary glyph name and is refused here.
    if (!StartsNumberedName(name[0]) || name[1] == 0) return false;
    for (const char* c = name + 1; *c != 0; ++c) {
        if (!IsHexDigit(*c)) return false;
    }
    return true;
}

bool HasOnlyDecimalDigits(const char* name) {
    for (const char* c = name + 1; *c != 0; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    }
    return true;
}

// The number after a numbered name's first character, up to its end or a
// final "._"; -1 for other characters. In decimal mode digits count in base
// 10 and a letter multiplies by 16 and adds its value.
long ReadNumber(const char* name, bool decimal) {
    // In decimal mode "C65" gives 6 * 10 + 5 = 65, otherwise 6 * 16 + 5 = 101. "g1A._" gives 1 *
    // 16 + 10 = 26 in either mode.
    long value = 0;
    const char* c = name + 1;
    for (; *c != 0 && IsHexDigit(*c); ++c) {
        const bool letter = !std::isdigit(static_cast<unsigned char>(*c));
        value = value * (decimal && !letter ? 10 : 16) + HexValue(*c);
        // Numbers past a code's range give nothing anyway.
        if (value > 0xFFFF) return -1;
    }
    if (c == name + 1) return -1;
    // Ordinary names that begin like numbered ones fail here: "cedilla" stops at the "i" after two
    // hexadecimal letters and gives -1, so the caller goes on to its other sources.
    return *c == 0 || std::strcmp(c, "._") == 0 ? value : -1;
}

// The value of a "uniXXXX" name (any case of "uni"), else 0.
unsigned short UniNameValue(const char* name) {
    if (std::strlen(name) != 7 || ::strncasecmp(name, "uni", 3) != 0) return 0;
    unsigned value = 0;
    for (int i = 3; i < 7; ++i) {
        if (!IsHexDigit(name[i])) return 0;
        value = value * 16 + static_cast<unsigned>(HexValue(name[i]));
    }
    return static_cast<unsigned short>(value);
}

// The glyph list's value of a name, -1 when the list lacks it.
int GlyphListValue(const char* name) {
    const int index = GlyphListIndex(name);
    return index < 0 ? -1 : g_iUnicode[index];
}

// The single value an encoding gives a code, else 0.
unsigned short SingleValue(const IToUnicode& map, int code) {
    unsigned short units[2] = {};
    // Exactly one unit is required because the callers keep a single 16-bit value per code.
    return map.GetUnicodes(static_cast<unsigned short>(code), units, 2) == 1 ? units[0] : 0;
}

// The raw base font name without a subset tag ("ABCDEF+"), as the UTF-16
// text of its bytes (installed fonts are entered under such names).
ZAZ::CBasicString<unsigned short> FontNameWithoutTag(CFont& font) {
    const char* raw = font._GetBaseFont();
    if (raw == nullptr) raw = "";
    // The length test keeps raw[6] inside the string and leaves at least one character of name:
    // "ABCDEF+Demo" becomes "Demo", while a bare "ABCDEF+" stays as it is. Only the plus sign is
    // tested, not the six characters before it.
    if (std::strlen(raw) > 7 && raw[6] == '+') raw += 7;
    std::vector<unsigned short> units(raw, raw + std::strlen(raw));
    units.push_back(0);
    return ZAZ::CBasicString<unsigned short>(units.data());
}

// The installed font's program; null when it cannot be read.
std::unique_ptr<CFontProgram> ReadInstalledProgram(const CInstalledFont& installed) {
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream;
    // A path takes precedence over a program held in memory; an entry with neither gives null.
    if (!installed.m_path.empty()) {
        ZAZ::CObjectPtr<ZAZ::CFileStream> file(
            new ZAZ::CFileStream(installed.m_path, ZAZ::CFileStream::eRead, nullptr));
        if (!file->IsValid()) return nullptr;
        stream = file.Get();
    } else if (!installed.m_program.empty()) {
        stream = new ZAZ::CMemoryStream(installed.m_program.data(),
                                        static_cast<unsigned long>(installed.m_program.size()));
    } else {
        return nullptr;
    }
    return std::unique_ptr<CFontProgram>(CFontProgram::Create(stream, installed.m_name, false));
}

// The raw SHA-1 digest of a glyph's fingerprint; empty when there is none.
std::string GlyphDigest(CFontProgram& program, int glyph) {
    ZAZ::CHashSHA1 hash;
    unsigned char digest[20];
    // The three steps must run in this order, and a failure in any of them gives the empty string
    // that callers take as "no fingerprint".
    if (!hash.BeginHash() || !program.OnComputeGlyphFingerprint(hash, glyph, false) || !hash.EndHash(digest))
        return std::string();
    // The length is passed because a raw digest may contain zero bytes, which would end a plain C
    // string early.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace

void GetGlyphHash(ZAZ::CBasicString<unsigned short>& out, CFontProgram* program, int glyph) {
    // Cleared first, so that a null program or a glyph without fingerprint leaves an empty string
    // and not the caller's old text.
    out = ZAZ::CBasicString<unsigned short>();
    const std::string digest = program != nullptr ? GlyphDigest(*program, glyph) : std::string();
    if (digest.empty()) return;
    // Two hexadecimal digits for each of the 20 digest bytes, plus the terminator.
    unsigned short text[41];
    ZAZ::CStringTraits<unsigned short>::ToHex(text, 41, reinterpret_cast<const unsigned char*>(digest.data()),
                                              static_cast<unsigned long>(digest.size()));
    out = ZAZ::CBasicString<unsigned short>(text);
}

namespace {

// The map a guesser consults first. The Identity collection's values of a
// CID-keyed font without ToUnicode map are the CIDs themselves, no text, so
// such a font has no map of its own to consult.
IToUnicode* OwnMap(CFont& font, CEncoding& encoding) {
    IToUnicode* own = font.GetToUnicode();
    const char* ordering = encoding.GetOrdering();
    const bool identity = ordering != nullptr && std::strcmp(ordering, "Identity") == 0;
    // A map that is the encoding object itself shows that the font brought no separate ToUnicode
    // map. A null ordering does not count as Identity, so the map is then kept.
    return font.IsCID() && own == &encoding && identity ? nullptr : own;
}

}  // namespace

CToUnicodeGuesser::CToUnicodeGuesser(CFont* font, CEncoding* encoding)
    : CToUnicode(encoding), m_pFont(font), m_pOwn(OwnMap(*font, *encoding)) {}

// Returns null when the font or its encoding is missing and also when no guess was found.
// Otherwise the caller owns the returned object.
CToUnicodeGuesser* CToUnicodeGuesser::Create(CFont* font, bool installed, bool fingerprints, bool names,
                                             bool privateUse) {
    CEncoding* encoding = font != nullptr ? font->GetEncoding() : nullptr;
    if (encoding == nullptr) return nullptr;
    std::unique_ptr<CToUnicodeGuesser> guesser(new CToUnicodeGuesser(font, encoding));
    if (font->IsCID())
        guesser->GuessComposite(installed, fingerprints, privateUse);
    else
        guesser->GuessSimple(installed, fingerprints, names, privateUse);
    guesser->Invert();
    return guesser->m_keyToUnicode.IsEmpty() ? nullptr : guesser.release();
}

void CToUnicodeGuesser::GuessComposite(bool installed, bool fingerprints, bool privateUse) {
    CEncoding* encoding = m_pFont->GetEncoding();
    const char* ordering = encoding->GetOrdering();
    // Any other composite encoding gets no guesses from here, not even private-use ones.
    if (!encoding->IsIdentity() || ordering == nullptr || std::strcmp(ordering, "Identity") != 0) return;
    if (installed) AddGuessesFromInstalledFont(fingerprints);
    if (privateUse) AddPrivateUseGuesses(kCidPrivateUse, kCidPrivateUseCount);
}

void CToUnicodeGuesser::GuessSimple(bool installed, bool fingerprints, bool names, bool privateUse) {
    CEncoding* encoding = m_pFont->GetEncoding();
    const bool trueType = m_pFont->GetType() == CFont::kTrueType;
    // Only TrueType fonts count as symbolic here, so for other simple fonts the installed font is
    // not consulted.
    const bool symbolic = trueType && m_pFont->IsSymbolic();
    const bool named = dynamic_cast<CDifferenceEncoding*>(encoding) != nullptr ||
                       dynamic_cast<CIntrinsicEncoding*>(encoding) != nullptr;
    if (names && named) AddGuessesFromEncoding(encoding, symbolic);
    // A single guess from the names is enough to skip the installed font.
    if (installed && !HasGuesses() && symbolic) AddGuessesFromInstalledFont(fingerprints);
    if (privateUse) AddPrivateUseGuesses(kSimplePrivateUse, kSimpleCodes);
}

// Looks at m_pending as well, so the answer also holds before Invert has run.
bool CToUnicodeGuesser::HasGuesses() const {
    return !m_pending.empty() || !m_keyToUnicode.IsEmpty() || !m_stringRanges.empty();
}

// Works in two passes. The first collects the codes without text and settles how the names of the
// whole font are to be read; the second guesses a value for each of these codes. The result tells
// only whether the encoding has names, not whether a guess was added.
bool CToUnicodeGuesser::AddGuessesFromEncoding(CEncoding* encoding, bool symbolic) {
    const char* const* names = encoding->GetEncoding();
    if (names == nullptr) return false;
    const auto* difference = dynamic_cast<CDifferenceEncoding*>(encoding);
    const CEncoding* base = difference != nullptr ? difference->GetBase() : nullptr;

    std::vector<int> needed;
    // Decimal reading holds until one numbered name contains a letter: with "g10" alone the number
    // is 10, but next to "g1A" it is 16. Names of codes that already have text have no say in
    // this.
    bool numbered = false, decimal = true, twoCharacters = true;
    for (int code = 0; code < kSimpleCodes; ++code) {
        const char* name = names[code];
        if (name == nullptr || name[0] == 0 || std::strcmp(name, ".notdef") == 0) continue;
        unsigned short units[kProbeUnits];
        if (m_pOwn != nullptr &&
            m_pOwn->GetUnicodes(static_cast<unsigned short>(code), units, kProbeUnits) != 0)
            continue;
        needed.push_back(code);
        if (IsNumberedName(name)) {
            numbered = true;
            decimal = decimal && HasOnlyDecimalDigits(name);
        }
        twoCharacters = twoCharacters && std::strlen(name) == 2;
    }
    for (const int code : needed) {
        const char* name = names[code];
        long candidate = 0;
        // Once one fully numbered name is found, the looser test on the first character suffices,
        // which lets "g42._" through to ReadNumber.
        const long number = numbered && StartsNumberedName(name[0]) ? ReadNumber(name, decimal) : -1;
        if (number >= 0) {
            // The number is taken as a WinAnsi code: "C65" in decimal mode gives code 65 and so
            // U+0041. Numbers above 255 leave the candidate at 0 for the fallbacks below.
            candidate = number <= 255 ? SingleValue(CEncoding::m_winansi, static_cast<int>(number)) : 0;
        } else if (const unsigned short uni = UniNameValue(name); uni != 0) {
            candidate = uni;
        } else if (base != nullptr) {
            const int inBase = base->Encode(name);
            candidate = inBase >= 1 ? inBase : 0;
        }
        if (candidate == 0 && base != nullptr) candidate = SingleValue(*base, code);
        long value = candidate;
        // The glyph list overrides the candidate, except where all the names considered have two
        // characters and a candidate exists. "C65" is not a listed name, so its U+0041 stays.
        if (!twoCharacters || candidate == 0) {
            const int listed = GlyphListValue(name);
            if (listed >= 0) value = listed;
        }
        // Last resort for fonts not marked symbolic: the standard encoding's glyph for the code,
        // so code 65 gives "A". In a symbolic font the code says nothing about the character, and
        // it stays without a guess.
        if (value <= 0 && !symbolic) value = g_iUnicode[g_iStandardEncoding[code]];
        if (value > 0) AddUnicode(code, static_cast<unsigned short>(value));
    }
    return true;
}

bool CToUnicodeGuesser::AddGuessesFromInstalledFont(bool fingerprints) {
    CInstalledFont* installed =
        CLibrary::GetInstance()->GetInstalledFontCollection()->GetFont(FontNameWithoutTag(*m_pFont));
    if (installed == nullptr) return false;
    const std::unique_ptr<CFontProgram> program = ReadInstalledProgram(*installed);
    if (program == nullptr) return false;
    CFontProgram* embedded = m_pFont->GetFontProgram();
    // Glyph numbers and fingerprints are compared only between programs of the same type.
    if (embedded != nullptr && embedded->OnGetType() != program->OnGetType()) return false;
    // With no embedded program there is nothing to take fingerprints from, so matching goes by
    // number.
    if (embedded == nullptr) fingerprints = false;
    // Both match methods index this map without testing it for null.
    if (program->OnGetGIDToUnicodeMap() == nullptr) return false;
    const int count = m_pFont->GetCIDCount();
    if (count <= 0) return false;
    // Zero marks a code without a value.
    std::vector<unsigned short> values(static_cast<std::size_t>(count), 0);
    bool found = false;
    // When fingerprints are in use and none match, glyph numbers are not tried afterwards.
    if (fingerprints) {
        found = MatchByFingerprint(*program, *embedded, values.data(), count);
    } else if (embedded == nullptr || AgreeOnGlyphs(*program, *embedded)) {
        // An embedded subset whose glyphs were renumbered would read wrong
        // text by number, so numbers serve only where the programs agree.
        found = MatchByNumber(*program, values.data(), count);
    }
    if (found) SetCIDToUnicodeMap(values.data(), count);
    return found;
}

bool CToUnicodeGuesser::MatchByFingerprint(CFontProgram& installed, CFontProgram& embedded,
                                           unsigned short* values, int count) {
    const unsigned short* unicodes = installed.OnGetGIDToUnicodeMap();
    std::map<std::string, unsigned short> byDigest;
    for (int glyph = 0; glyph < installed.OnGetGlyphCount(); ++glyph) {
        if (unicodes[glyph] == 0) continue;
        const std::string digest = GlyphDigest(installed, glyph);
        // The first entry wins: if glyphs 3 and 9 have the same outline, as a Latin A and a Greek
        // Alpha may, the digest keeps the value of glyph 3.
        if (!digest.empty()) byDigest.emplace(digest, unicodes[glyph]);
    }
    const unsigned short* toGlyph = m_pFont->GetToGIDMap();
    bool found = false;
    for (int code = 0; code < count; ++code) {
        // Without a map the code itself is the glyph number.
        const int glyph = toGlyph != nullptr ? toGlyph[code] : code;
        if (glyph >= embedded.OnGetGlyphCount()) continue;
        // Empty digests were never entered, so a glyph without fingerprint finds nothing here.
        const auto hit = byDigest.find(GlyphDigest(embedded, glyph));
        if (hit == byDigest.end()) continue;
        values[code] = hit->second;
        found = true;
    }
    return found;
}

bool CToUnicodeGuesser::MatchByNumber(CFontProgram& installed, unsigned short* values, int count) {
    const unsigned short* unicodes = installed.OnGetGIDToUnicodeMap();
    const int glyphs = installed.OnGetGlyphCount();
    const CFontProgram* embedded = m_pFont->GetFontProgram();
    // Keeps a map built below alive for as long as toGlyph points into it; the font's own map is
    // only borrowed.
    std::unique_ptr<unsigned short[]> owned;
    const unsigned short* toGlyph = nullptr;
    if (m_pFont->IsCID() && embedded != nullptr && embedded->OnGetType() == CFont::kTrueType) {
        toGlyph = m_pFont->GetToGIDMap();
    } else {
        owned =
            installed.OnGetCIDToGIDMap(count, m_pFont->IsSymbolic(), m_pFont->GetEncoding()->GetEncoding());
        toGlyph = owned.get();
    }
    bool found = false;
    for (int code = 0; code < count; ++code) {
        const int glyph = toGlyph != nullptr ? toGlyph[code] : code;
        // If code 5 leads to glyph 36 and the installed font gives glyph 36 the value 0x41, code 5
        // gets 0x41. Glyphs beyond the installed program or without a value are passed over.
        if (glyph >= glyphs || unicodes[glyph] == 0) continue;
        values[code] = unicodes[glyph];
        found = true;
    }
    return found;
}

bool CToUnicodeGuesser::AgreeOnGlyphs(CFontProgram& installed, CFontProgram& embedded) {
    // A subset that kept the glyph numbers has at most the installed glyphs.
    const int glyphs = embedded.OnGetGlyphCount();
    if (glyphs <= 0 || glyphs > installed.OnGetGlyphCount()) return false;
    std::vector<int> drawn;
    // Starts at 1 because glyph 0 is the missing-glyph shape and says nothing about the numbering.
    for (int glyph = 1; glyph < glyphs; ++glyph) {
        if (embedded.OnHasGlyphOutline(glyph)) drawn.push_back(glyph);
    }
    if (drawn.empty()) return false;
    // Spreads the comparisons over the whole font. Fewer drawn glyphs than twice the sample give a
    // step of 1, so each is compared; the lower bound of 1 keeps the loop from standing still when
    // there are fewer than the sample.
    const std::size_t step = std::max<std::size_t>(1, drawn.size() / kAgreementSample);
    for (std::size_t i = 0; i < drawn.size(); i += step) {
        const std::string digest = GlyphDigest(embedded, drawn[i]);
        // One differing or missing fingerprint is enough to reject matching by number.
        if (digest.empty() || digest != GlyphDigest(installed, drawn[i])) return false;
    }
    return true;
}

// Gives each code below count that has no guess yet the value base + code. With a guessed range 3
// to 5 and a count of 10, codes 0 to 2 and 6 to 9 are filled. Codes the font's own map covers may
// be filled too, but GetUnicodes asks that map first.
bool CToUnicodeGuesser::AddPrivateUseGuesses(unsigned short base, int count) {
    Invert();
    int next = 0;
    const auto fill = [&](int last) {
        // An empty gap is skipped, as when a range starts at code 0 and last is -1.
        if (last >= next) {
            const unsigned short value = static_cast<unsigned short>(base + next);
            AddUnicodeRange(static_cast<unsigned short>(next), static_cast<unsigned short>(last), &value, 1);
        }
    };
    // Works on a copy, so that adding ranges cannot disturb the loop over the existing ones.
    const std::vector<CCodeRange> ranges(m_keyToUnicode.GetData(),
                                         m_keyToUnicode.GetData() + m_keyToUnicode.GetCount());
    for (const CCodeRange& range : ranges) {
        // Stopping here relies on the ranges being sorted by first code.
        if (range.m_first >= count) break;
        fill(range.m_first - 1);
        next = std::max<int>(next, range.m_last + 1);
    }
    fill(count - 1);
    return true;
}

bool CToUnicodeGuesser::HasUnicodes() const {
    if (m_pOwn != nullptr && m_pOwn->HasUnicodes()) return true;
    if (!m_stringRanges.empty()) return true;
    for (int i = 0; i < m_keyToUnicode.GetCount(); ++i) {
        const CCodeRange& range = m_keyToUnicode[i];
        // A range whose first value is its first code plus a private-use base is what
        // AddPrivateUseGuesses writes. It is no real text, so a guesser holding nothing else
        // reports false although GetUnicodes still returns those values.
        if (range.m_cid != range.m_first + kCidPrivateUse && range.m_cid != range.m_first + kSimplePrivateUse)
            return true;
    }
    return false;
}

unsigned long CToUnicodeGuesser::GetUnicodes(unsigned short code, unsigned short* out,
                                             unsigned long size) const {
    if (m_pOwn != nullptr) {
        if (const unsigned long length = m_pOwn->GetUnicodes(code, out, size); length != 0) return length;
    }
    return CToUnicode::GetUnicodes(code, out, size);
}

bool CToUnicodeGuesser::GetCIDToUnicodeMap(wchar_t* out, int count) const {
    if (m_pOwn == nullptr || !m_pOwn->GetCIDToUnicodeMap(out, count))
        return CToUnicode::GetCIDToUnicodeMap(out, count);
    // The upper bound keeps the cast below from wrapping, which would give entry 0x10000 the text
    // of code 0.
    for (int code = 0; code < count && code <= 0xFFFF; ++code) {
        if (out[code] != 0) continue;
        // The guesses alone: the font's map gave this code nothing.
        unsigned short units[2] = {};
        // The qualified call bypasses this class's own GetUnicodes. Only a text of one unit fits
        // the single entry.
        if (CToUnicode::GetUnicodes(static_cast<unsigned short>(code), units, 2) == 1) out[code] = units[0];
    }
    return true;
}

void CToUnicodeGuesser::GetUnicodeSubsets(unsigned int* subsets) const {
    // Collected apart and merged last, so the base class call can fill subsets without losing the
    // own map's bits. The caller's array needs four elements.
    unsigned int own[4] = {};
    if (m_pOwn != nullptr) m_pOwn->GetUnicodeSubsets(own);
    CToUnicode::GetUnicodeSubsets(subsets);
    for (int i = 0; i < 4; ++i) subsets[i] |= own[i];
}

int CToUnicodeGuesser::EncodeEx(unsigned short unicode) const {
    const int code = m_pOwn != nullptr ? m_pOwn->EncodeEx(unicode) : -1;
    // The test is against -1 because 0 is a valid code. A character found in both maps gets the
    // code from the font's own map.
    return code != -1 ? code : CToUnicode::EncodeEx(unicode);
}

}  // namespace PDF
