/*
 * Creates font objects from PDF font dictionaries and holds what the font classes share: the CID
 * count, glyph map, embedded program and names. Create looks first in the document's indexes, by
 * object for a referenced dictionary and by content hash for a direct one, and otherwise builds a
 * font whose class depends on Subtype, DescendantFonts and the first bytes of the embedded
 * program. Count, glyph map, base name and guessed text are worked out at first use and kept.
 * Merging programs must therefore renew the count and the map, while UpdateBaseFont renews the
 * name wherever it is stored.
 */
#include "zidive/font/pdffont.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "radeze/bsebuffer.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramtype1.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/font/pdftounicodeguesser.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {
namespace {

// A subset tag is six letters and "+".
constexpr unsigned long kSubsetTagLength = 7;
// Names are converted to UTF-8 in work areas of this size, as in the font
// descriptor's FontName limits of common producers.
constexpr unsigned long kNameBufferSize = 256;
// The kind probe of an embedded program reads only its first bytes.
constexpr unsigned long kProbeBufferSize = 256;

// Describes the program format more than the dictionary's Subtype. eCFF has no Subtype in the
// table below and comes from ProbeEmbeddedProgram.
enum class TKind { eUnknown, eType0, eType1, eTrueType, eCFF, eType3 };

struct TSubtype {
    const char* name;
    TKind kind;
    bool cid;
};

// The cid flag comes from the Subtype and is kept when the probe changes the kind: a CIDFontType0
// dictionary with an embedded TrueType program becomes a CCIDType2Font.
constexpr TSubtype kSubtypes[] = {
    {"Type1", TKind::eType1, false},          {"MMType1", TKind::eType1, false},
    {"TrueType", TKind::eTrueType, false},    {"Type3", TKind::eType3, false},
    {"Type0", TKind::eType0, false},          {"CIDFontType0", TKind::eType1, true},
    {"CIDFontType2", TKind::eTrueType, true},
};

// Tests the length and the plus sign at index 6, not the six letters. A name of exactly seven
// units does not count as tagged, so cutting the tag leaves at least one unit.
bool HasSubsetTag(const unsigned short* name, unsigned long length) {
    return length > kSubsetTagLength && name[kSubsetTagLength - 1] == '+';
}

// The kind of the embedded program of a font dictionary, from its first bytes;
// unknown when it has none or none is recognised.
TKind ProbeEmbeddedProgram(const CObjectPtr& dictionary) {
    const CObjectPtr descriptor = Entry(dictionary, "FontDescriptor");
    CObjectPtr fontFile;
    // The first key present is the one that is read. The format is then judged by content, so a
    // CFF program is recognised whichever key it is stored under.
    for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
        fontFile = Entry(descriptor, key);
        if (fontFile != nullptr) break;
    }
    if (fontFile == nullptr) return TKind::eUnknown;
    const CByteStreamPtr data = fontFile->GetDecodedStream();
    if (data == nullptr) return TKind::eUnknown;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> stream =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(data.Get()), false, kProbeBufferSize);
    if (CFontProgramTrueType::CanRead(stream.Get(), 0)) return TKind::eTrueType;
    if (CFontProgramType1::CanRead(stream.Get())) return TKind::eType1;
    if (CFontProgramType1C::CanRead(stream.Get())) return TKind::eCFF;
    return TKind::eUnknown;
}

// Returns a new font that Create enters in the document's list, or null. An unknown kind is still
// tried as Type 1 if the dictionary has a BaseFont name or an Encoding entry.
CFont* MakeFont(CDocument* document, const CObjectPtr& dictionary, TKind kind, bool cid) {
    switch (kind) {
        case TKind::eType0:
            return new CType0Font(document, dictionary);
        case TKind::eType1:
            if (cid) return new CCIDType0Font(document, dictionary);
            return new CType1Font(document, dictionary);
        case TKind::eTrueType:
            if (cid) return new CCIDType2Font(document, dictionary);
            return new CTrueTypeFont(document, dictionary);
        case TKind::eCFF:
            if (cid) return new CCIDType0CFont(document, dictionary);
            return new CType1CFont(document, dictionary);
        case TKind::eType3:
            return new CType3Font(document, dictionary);
        default:
            if (NameOf(Entry(dictionary, "BaseFont")) != nullptr || Entry(dictionary, "Encoding") != nullptr)
                return new CType1Font(document, dictionary);
            return nullptr;
    }
}

bool Contains(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (text.find(part) != std::string_view::npos) return true;
    }
    return false;
}

// Decodes every byte through a single-byte encoding; false when a byte has no
// single non-zero value.
bool DecodeBytes(const CEncoding& encoding, std::string_view raw, ZAZ::CBasicString<unsigned short>& out) {
    std::u16string decoded;
    for (const char byte : raw) {
        unsigned short unit = 0;
        // The cast keeps bytes from 0x80 up from turning into negative codes where char is signed.
        if (encoding.GetUnicodes(static_cast<unsigned char>(byte), &unit, 1) != 1 || unit == 0) return false;
        decoded += static_cast<char16_t>(unit);
    }
    // Set once all bytes have been decoded, so a failed attempt leaves out as it was and the
    // caller can try another encoding.
    out.Set(reinterpret_cast<const unsigned short*>(decoded.c_str()), decoded.size());
    return true;
}

}  // namespace

CFont* CFont::Create(CDocument* document, const CObjectPtr& dictionary) {
    return Create(document, dictionary, false);
}

CFont* CFont::CreateDescendant(CDocument* document, const CObjectPtr& dictionary) {
    return Create(document, dictionary, true);
}

// A font found in an index is handed out again as the same pointer, so a caller must not delete
// the result.
CFont* CFont::Create(CDocument* document, const CObjectPtr& dictionary, bool descendant) {
    if (document == nullptr) return nullptr;
    CDocument::CFontObjects& objects = document->GetFontObjects();
    // A referenced dictionary is known by its object, which spares hashing it. A direct one has no
    // lasting identity, so fonts with equal contents are shared through the digest.
    const bool numbered = dictionary != nullptr && dictionary->IsReference();
    std::string digest;
    if (numbered) {
        const auto found = objects.fontsByObject.find(dictionary.Get());
        if (found != objects.fontsByObject.end()) return found->second;
    } else {
        CObjectHasher hasher;
        const char* hash = hasher.Hash(dictionary);
        digest = hash != nullptr ? hash : "";
        const auto found = objects.fontsByDigest.find(digest);
        // An empty digest is neither looked up nor stored; otherwise all dictionaries without a
        // hash would share one font.
        if (!digest.empty() && found != objects.fontsByDigest.end()) return found->second;
    }

    TKind kind = TKind::eUnknown;
    bool cid = false;
    for (const TSubtype& subtype : kSubtypes) {
        if (NameIs(Entry(dictionary, "Subtype"), subtype.name)) {
            kind = subtype.kind;
            cid = subtype.cid;
            break;
        }
    }
    // An unknown Subtype is logged but does not end the work: the descendants, the program probe
    // or the last case of MakeFont may still settle on a class.
    if (kind == TKind::eUnknown) {
        const char* name = NameOf(Entry(dictionary, "Subtype"));
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unimplemented font type {}", name != nullptr ? name : "");
    }
    // A descendant is a CID font by its place: a DescendantFonts entry that
    // it also carries does not make it a Type 0 font.
    if (!descendant && Entry(dictionary, "DescendantFonts") != nullptr) {
        kind = TKind::eType0;
    } else if (const TKind embedded = ProbeEmbeddedProgram(dictionary); embedded != TKind::eUnknown) {
        kind = embedded;
    }

    CFont* font = MakeFont(document, dictionary, kind, cid);
    // A failure is not entered in the indexes, so a later call for the same dictionary tries
    // again.
    if (font == nullptr) return nullptr;
    objects.fonts.emplace_back(font);
    if (numbered)
        objects.fontsByObject[dictionary.Get()] = font;
    else if (!digest.empty())
        objects.fontsByDigest[digest] = font;
    return font;
}

CFont::CFont(CDocument* document, const CObjectPtr& dictionary) : CFontBase(document, dictionary) {}

CFont::~CFont() = default;

void CFont::SetCompoundFont(CCompoundFont* compound, int codePage) {
    m_pCompoundFont = compound;
    m_codePage = codePage;
}

IToUnicode* CFont::GuessToUnicode() {
    if (!m_bGuessed) {
        // Set before the guesser is created, so that a failed attempt is not repeated and a call
        // made back during creation gets GetToUnicode instead of starting another guess.
        m_bGuessed = true;
        m_pGuesser.reset(CToUnicodeGuesser::Create(this, true, false, true, true));
    }
    return m_pGuesser != nullptr ? static_cast<IToUnicode*>(m_pGuesser.get()) : GetToUnicode();
}

// ------------------------------------------------------------------ CID data

int CFont::GetCIDCount() {
    // A negative count means not yet known, so a count of 0 is kept like any other. A CID font
    // asks its program; simple fonts, and CID fonts without a program, ask the encoding.
    if (m_nCIDCount >= 0) return m_nCIDCount;
    CFontProgram* program = IsCID() ? GetFontProgram() : nullptr;
    if (program != nullptr) {
        m_nCIDCount = program->OnGetCIDCount(nullptr);
    } else {
        const CEncoding* encoding = GetEncoding();
        m_nCIDCount = encoding != nullptr ? encoding->GetCIDCount() : 0;
    }
    return m_nCIDCount;
}

unsigned char* CFont::GetCIDSet() {
    if (m_aCIDSet.empty()) {
        try {
            // At least one element is allocated, because an empty vector stands for marks not made
            // yet. The returned pointer becomes invalid when OnUpdateCIDCount enlarges the vector.
            m_aCIDSet.assign(static_cast<std::size_t>(std::max(GetCIDCount(), 1)), 0);
        } catch (const std::bad_alloc&) {
            ZAZ::ThrowMemoryAllocateError();
        }
    }
    return m_aCIDSet.data();
}

// Glyph numbers are the program's, below its 16-bit glyph count.
void CFont::NoteShownCharacter(int glyph, unsigned short character) {
    if (glyph < 0 || glyph > 0xFFFF || character == 0) return;
    const auto index = static_cast<std::size_t>(glyph);
    if (index >= m_aShownCharacters.size()) m_aShownCharacters.resize(index + 1, 0);
    // The first character noted for a glyph stays; 0 marks a free place, which is why character 0
    // is refused above. Noting glyph 40 in an empty list makes 41 places.
    if (m_aShownCharacters[index] == 0) m_aShownCharacters[index] = character;
}

const unsigned short* CFont::GetToGIDMap() {
    if (m_pToGIDMap != nullptr) return m_pToGIDMap.get();
    CFontProgram* program = GetFontProgram();
    if (program == nullptr) return nullptr;
    // Glyph names are passed on for simple fonts alone; a CID font hands over null.
    const CEncoding* encoding = IsCID() ? nullptr : GetEncoding();
    const char* const* names = encoding != nullptr ? encoding->GetEncoding() : nullptr;
    // Made for the present CID count, so it has to be dropped when the count grows. A null result
    // is not remembered, and the next call asks the program again.
    m_pToGIDMap = program->OnGetCIDToGIDMap(GetCIDCount(), IsSymbolic(), names);
    return m_pToGIDMap.get();
}

void CFont::OnUpdateCIDCount(int oldCount, int newCount) {
    // Going from 200 to 260 keeps the 200 marks and adds 60 zeros. Marks that do not exist yet are
    // left to GetCIDSet, and a smaller count leaves both marks and map in place.
    if (newCount > oldCount) {
        if (!m_aCIDSet.empty()) {
            try {
                m_aCIDSet.resize(static_cast<std::size_t>(newCount), 0);
            } catch (const std::bad_alloc&) {
                ZAZ::ThrowMemoryAllocateError();
            }
        }
        m_pToGIDMap.reset();
    }
    m_nCIDCount = newCount;
}

// ------------------------------------------------------------ font program

CFontFile* CFont::GetFontFile() {
    CFontDescriptor* descriptor = GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetFontFile(this) : nullptr;
}

CFontProgram* CFont::GetFontProgram() {
    CFontDescriptor* descriptor = GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetFontProgram(this) : nullptr;
}

bool CFont::MergeFontPrograms(CFont* other, int flags) {
    if (other == nullptr || other->GetFontDescriptor() == nullptr) return false;
    CFontProgram* program = GetFontProgram();
    CFontProgram* otherProgram = other->GetFontProgram();
    if (program == nullptr || otherProgram == nullptr) return false;
    // Read before the merge, since the count may come from the very program that the merge
    // changes.
    const int oldCount = GetCIDCount();
    const int result = program->OnMerge(otherProgram, flags);
    if (result == 1) {
        m_pToGIDMap.reset();
        // Makes GetCIDCount ask again instead of returning the kept count; OnUpdateCIDCount then
        // enlarges the marks if the count grew.
        m_nCIDCount = -1;
        const int newCount = GetCIDCount();
        if (newCount != oldCount) OnUpdateCIDCount(oldCount, newCount);
    } else if (result != 2) {
        return false;
    }
    // The delete has to come before SetFontFile, while the other font still refers to its own
    // file. Afterwards both fonts use this font's file, and pointers to the deleted program are
    // invalid.
    delete other->GetFontFile()->GetFontProgram(true);
    other->GetFontDescriptor()->SetFontFile(GetFontFile());
    return true;
}

bool CFont::Write(ZAZ::IBasicStream<unsigned char>* stream, bool fileForm, bool extractableNames) {
    CFontProgram* program = GetFontDescriptor() != nullptr ? GetFontProgram() : nullptr;
    if (program == nullptr || stream == nullptr) return false;
    bool written;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> buffered =
            new ZAZ::CBufferedOutputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(stream), false);
        const char* fileName = stream->IsFile() ? stream->GetFileName() : nullptr;
        // A failed flush counts as a failed write. The buffer goes out of scope before
        // RemoveIfLeftEmpty looks at the stream, so it cannot still be holding it.
        written =
            program->OnWrite(buffered.Get(), this, fileName, fileForm, extractableNames) && buffered->Flush();
    }
    if (!written) CFontProgram::RemoveIfLeftEmpty(*stream);
    return written;
}

// ------------------------------------------------------------------- names

const char* CFont::_GetBaseFont() {
    // An empty BaseFont is treated like a missing one and gives way to Name, then to "Unknown".
    // The result is neither null nor empty, and DecodeBaseFont relies on the former when it makes
    // a view of it.
    const char* baseFont = NameOf(Entry(*this, "BaseFont"));
    if (baseFont != nullptr && *baseFont != '\0') return baseFont;
    const char* name = NameOf(Entry(*this, "Name"));
    if (name != nullptr) return *name != '\0' ? name : "Unknown";
    return "Unknown";
}

ZAZ::CBasicString<unsigned short> CFont::DecodeBaseFont(const char* raw) {
    ZAZ::CBasicString<unsigned short> name;
    const std::string_view text = raw;
    if (text.empty()) return name;
    // UTF-8 text does not decode to more UTF-16 units than it has bytes, so its length plus a
    // terminator is enough room.
    std::u16string units(text.size() + 1, u'\0');
    auto* out = reinterpret_cast<unsigned short*>(units.data());
    if (UTF8_to_UTF16(raw, static_cast<unsigned long>(-1), out, units.size()) != 0 ||
        zaz_a2w(out, units.size(), raw) != 0) {
        name.Set(out);
        return name;
    }
    const bool macRoman = NameIs(Entry(*this, "Encoding"), "MacRomanEncoding");
    const CEncoding& simple = macRoman ? static_cast<const CEncoding&>(CEncoding::m_macroman)
                                       : static_cast<const CEncoding&>(CEncoding::m_winansi);
    // Reached when neither conversion above accepts the bytes. The simple encoding is tried first
    // and PDFDoc second, and "Unknown" stands in if some byte has no value in either.
    if (!DecodeBytes(simple, text, name) && !DecodeBytes(CEncoding::m_pdfdoc, text, name))
        name.Set(reinterpret_cast<const unsigned short*>(u"Unknown"));
    return name;
}

const ZAZ::CBasicString<unsigned short>& CFont::GetBaseFont() {
    // An empty name means not decoded yet; UpdateBaseFont clears it to force a new reading.
    if (m_baseFont.empty()) m_baseFont = DecodeBaseFont(_GetBaseFont());
    return m_baseFont;
}

std::string CFont::BaseFontUTF8() {
    const ZAZ::CBasicString<unsigned short>& name = GetBaseFont();
    char buffer[kNameBufferSize];
    if (name.empty() || UTF16_to_UTF8(name, static_cast<unsigned long>(-1), buffer, sizeof buffer) == 0)
        return std::string();
    return buffer;
}

void CFont::GetFontName(char* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) return;
    std::string_view name;
    const std::string utf8 = BaseFontUTF8();
    name = utf8;
    const std::size_t plus = name.rfind('+');
    // Cuts through the last plus sign wherever it stands, unlike GetFontNameUTF8, which takes off
    // just a seven-byte tag: "A+B" becomes "B" here and stays whole there. A plus at the very end
    // is kept.
    if (plus != std::string_view::npos && plus + 1 < name.size()) name.remove_prefix(plus + 1);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    unsigned long written = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x21 && byte <= 0x7E) {
            if (written + 1 < size) buffer[written++] = c;
        } else if (written + 3 < size) {
            buffer[written++] = '#';
            buffer[written++] = kDigits[byte >> 4];
            buffer[written++] = kDigits[byte & 15];
        }
    }
    buffer[written] = '\0';
}

void CFont::GetFontNameUTF8(char* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) return;
    const ZAZ::CBasicString<unsigned short>& name = GetBaseFont();
    if (name.empty() || UTF16_to_UTF8(name, static_cast<unsigned long>(-1), buffer, size) == 0) {
        buffer[0] = '\0';
        return;
    }
    const std::size_t length = std::strlen(buffer);
    // The ranges overlap, hence memmove. For "ABCDEF+Arial", 12 bytes long, it moves 12 - 7 + 1 =
    // 6 bytes, the terminator included.
    if (length > kSubsetTagLength && buffer[kSubsetTagLength - 1] == '+')
        std::memmove(buffer, buffer + kSubsetTagLength, length - kSubsetTagLength + 1);
}

const CStandardFont* CFont::GetNearestStandardFont() {
    // Positions in g_StandardFont.
    constexpr int kSymbol = 8;
    constexpr int kZapfDingbats = 13;
    const std::string utf8 = BaseFontUTF8();
    const std::string_view name = utf8;
    const CFontDescriptor* descriptor = GetFontDescriptor();
    const int flags = descriptor != nullptr ? descriptor->GetFlags() : 0;
    // The search is case-sensitive, so "Semibold" needs its own entry next to "Bold".
    const bool bold =
        Contains(name, {"Semibold", "Demibold", "Bold", "Extrabold", "Ultrabold", "Heavy", "Black"});
    const bool italic = Contains(name, {"Italic", "Oblique"}) || (flags & 0x40) != 0;
    // Indexes the family tables: a bold italic Times name gives style 3 and kTimes[3], which is
    // position 10.
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    // Regular, bold, italic and bold italic members of each family.
    static constexpr int kCourier[4] = {0, 1, 3, 2};
    static constexpr int kHelvetica[4] = {4, 5, 7, 6};
    static constexpr int kTimes[4] = {12, 9, 11, 10};
    // Words in the name come before the descriptor's flags, and their order matters when a name
    // has several. Helvetica is what remains when neither decides.
    const int* family = kHelvetica;
    if (Contains(name, {"Arial"}))
        family = kHelvetica;
    else if (Contains(name, {"Courier", "Elite", "Pica"}))
        family = kCourier;
    else if (Contains(name, {"Times", "Roman", "Century"}))
        family = kTimes;
    else if (Contains(name, {"Symbol"}))
        return &g_StandardFont[kSymbol];
    else if (Contains(name, {"Dingbats"}))
        return &g_StandardFont[kZapfDingbats];
    else if ((flags & 0x1) != 0)
        family = kCourier;
    else if ((flags & 0x2) != 0)
        family = kTimes;
    return &g_StandardFont[family[style]];
}

int CFont::PeekFlags() {
    // Reads the flags straight from the dictionaries when no descriptor object exists yet, so
    // asking for them does not create one.
    if (m_pDescriptor != nullptr) return m_pDescriptor->GetFlags();
    // A composite font's descriptor is its descendant's.
    const CObjectPtr descendants = Entry(*this, "DescendantFonts");
    const CObjectPtr font = descendants != nullptr ? descendants.GetProxy()[0] : CObjectPtr(*this);
    return IntegerOf(Entry(Entry(font, "FontDescriptor"), "Flags"));
}

bool CFont::OnIsSymbolic() {
    const int flags = PeekFlags();
    const CObjectPtr encoding = Entry(*this, "Encoding");
    if (SubtypeIs("TrueType")) {
        // For TrueType, bit 0x20 settles the question first, so flags of 0x24 give false although
        // 0x4 is set. Other fonts go by bit 0x4 whenever the flags are not zero.
        if ((flags & 0x20) != 0) return false;
        if (NameIs(encoding, "WinAnsiEncoding") || NameIs(encoding, "MacRomanEncoding")) {
            // Without a program whose cmap could be asked, such a font reads
            // as the encoding names it.
            return false;
        }
        if ((flags & 0x4) != 0) return true;
    } else if (flags != 0) {
        return (flags & 0x4) != 0;
    }
    const CStandardFont* standard = FindStandardFont(GetBaseFont());
    if (standard != nullptr)
        return standard->m_encoding == g_szSymbolEncoding || standard->m_encoding == g_szZapfDingbatsEncoding;
    // With neither flags nor a standard font to go by, a font without an Encoding entry is taken
    // for symbolic.
    return encoding == nullptr;
}

void CFont::UpdateBaseFont() {
    m_baseFont.Clear();
    // A copy, so that cutting tags does not touch the kept name. The loop removes stacked tags:
    // "ABCDEF+GHIJKL+Arial" ends as "Arial" before the program's own tag is put in front.
    ZAZ::CBasicString<unsigned short> name = GetBaseFont();
    while (HasSubsetTag(name, name.size())) name.CutOut(0, kSubsetTagLength);
    ZAZ::CBasicString<unsigned short> subset = name;
    CFontDescriptor* descriptor = GetFontDescriptor();
    CFontProgram* program = descriptor != nullptr ? descriptor->GetFontProgram(this) : nullptr;
    if (program != nullptr && *program->GetSubsetTag() != '\0') {
        std::u16string tagged;
        for (const char* p = program->GetSubsetTag(); *p != '\0'; ++p) tagged += static_cast<char16_t>(*p);
        tagged += u'+';
        subset.Set(reinterpret_cast<const unsigned short*>(tagged.c_str()));
        subset += name;
    }
    if (program != nullptr) program->OnSetBaseFont(subset);
    char utf8[kNameBufferSize * 4];
    if (UTF16_to_UTF8(subset, static_cast<unsigned long>(-1), utf8, sizeof utf8) == 0) utf8[0] = '\0';
    const CObjectPtr pdfName = new CNameObject(utf8);
    if (descriptor != nullptr && *descriptor != nullptr) (*descriptor)->AddEntry("FontName", pdfName);
    if (*this != nullptr) (*this)->AddEntry("BaseFont", pdfName);
    // Keeps the tagged name, so later calls to GetBaseFont return it without decoding the
    // dictionary again.
    m_baseFont = subset;
}

}  // namespace PDF
