#include <algorithm>
#include <cstdint>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// Offsets not known yet: the smallest number that takes the longest DICT
// form, so that the real offsets never make a DICT longer.
constexpr long long kPlaceholder = 0x8000;
// The layout starts from an end that every real one lies below.
constexpr std::uint64_t kNoEnd = 0x7FFFFFFE;
// The header written: major, minor, its size and the offset size follow.
constexpr int kHeaderSize = 4;
// The count of an encoding's supplements takes one byte.
constexpr int kMaxSupplements = 255;
// Encoding offsets that name the predefined encodings.
constexpr long long kStandardEncoding = 0;
constexpr long long kExpertEncoding = 1;

std::uint64_t Size(const CData& block) {
    return block.m_nLength;
}

// The encoding of a name-keyed font in format 0 with supplements, or none
// when it is a predefined one (offset then its own).
struct TEncoding {
    long long predefined = -1;
    std::vector<unsigned char> bytes;
};

unsigned short SidOf(const CDictionary& font, int glyph) {
    return font.m_pCharset != nullptr ? font.m_pCharset[glyph] : 0;
}

bool BuildEncoding(const CDictionary& font, TEncoding& encoding) {
    const int n = font.m_charStrings.m_nCount;
    if (std::equal(font.m_aEncoding, font.m_aEncoding + 256, StandardEncoding)) {
        encoding.predefined = kStandardEncoding;
        return true;
    }
    if (std::equal(font.m_aEncoding, font.m_aEncoding + 256, ExpertEncoding)) {
        encoding.predefined = kExpertEncoding;
        return true;
    }
    std::vector<unsigned char>& bytes = encoding.bytes;
    if (n < 2) {
        bytes = {0, 0};
        return true;
    }
    // The codes of each glyph, lowest first.
    const auto codesOf = [&font](unsigned short sid) {
        std::vector<int> codes;
        for (int code = 0; sid != 0 && code < 256; ++code)
            if (font.m_aEncoding[code] == sid) codes.push_back(code);
        return codes;
    };
    std::vector<bool> encoded(65536);
    for (const unsigned short sid : font.m_aEncoding) encoded[sid] = sid != 0;
    int nCodes = 0;
    for (int g = 1; g < n; ++g)
        if (encoded[SidOf(font, g)]) nCodes = g;
    if (nCodes > 255) {
        CVRN_LOG_INFO(sz_Zidive, "Number of encoded glyphs is {:8d} (greater than 255).", nCodes);
        nCodes = 255;
    }
    bytes = {0, static_cast<unsigned char>(nCodes)};
    std::vector<unsigned char> supplements;
    for (int g = 1; g < n; ++g) {
        if (!encoded[SidOf(font, g)]) continue;
        const std::vector<int> codes = codesOf(SidOf(font, g));
        for (std::size_t k = 0; k < codes.size(); ++k) {
            if (g <= nCodes && k == 0) continue;
            supplements.insert(supplements.end(), {static_cast<unsigned char>(codes[k]),
                                                   static_cast<unsigned char>(SidOf(font, g) >> 8),
                                                   static_cast<unsigned char>(SidOf(font, g))});
        }
    }
    // Format 0 gives every glyph up to the last encoded one a code. An
    // unencoded glyph among them takes the code of the next encoded glyph,
    // whose own entry or supplement comes later and takes the code back, so
    // the glyph stays unencoded and no free code (0 included) reaches it.
    std::vector<unsigned char> formatCodes(static_cast<std::size_t>(nCodes) + 1);
    int following = 0;
    for (int g = n - 1; g >= 1; --g) {
        if (encoded[SidOf(font, g)]) following = codesOf(SidOf(font, g)).front();
        if (g <= nCodes) formatCodes[static_cast<std::size_t>(g)] = static_cast<unsigned char>(following);
    }
    bytes.insert(bytes.end(), formatCodes.begin() + 1, formatCodes.end());
    const std::size_t nSups = supplements.size() / 3;
    if (nSups == 0) return true;
    CVRN_LOG_INFO(sz_Zidive, "No. of supplemental encodings is {:8d} (more than 0).", nSups);
    if (nSups > kMaxSupplements) {
        CVRN_LOG_ERROR(sz_Zidive, "Too many supplemental encodings: {:8d}", nSups);
        return false;
    }
    bytes[0] = 0x80;
    bytes.push_back(static_cast<unsigned char>(nSups));
    bytes.insert(bytes.end(), supplements.begin(), supplements.end());
    return true;
}

bool StoreFailed() {
    CVRN_LOG_ERROR(sz_Zidive, "A DICT of the font has no written form.");
    return false;
}

// Lays a Private DICT out at p and its local subroutines right behind it.
bool PlacePrivate(CDictionary& dictionary, std::uint64_t& p) {
    const bool subrs = dictionary.m_subrs.m_nCount > 0;
    dictionary.m_nSubrsOffset = subrs ? kPlaceholder : 0;
    CData block;
    if (!dictionary.StorePrivateDict(block)) return StoreFailed();
    dictionary.m_nPrivateOffset = static_cast<long long>(p);
    dictionary.m_nPrivateSize = static_cast<long long>(Size(block));
    p += Size(block);
    if (!subrs) return true;
    // The subroutines follow the room of the longer placeholder form; the
    // bytes the real offset saves stay zeros.
    dictionary.m_nSubrsOffset = static_cast<long long>(Size(block));
    p += dictionary.m_subrs.GetSize();
    if (!dictionary.StorePrivateDict(block)) return StoreFailed();
    dictionary.m_nPrivateSize = static_cast<long long>(Size(block));
    return true;
}

// The Font DICTs of a CID-keyed font, encoded with their Private offsets.
bool StoreFontDicts(const CDictionary& font, CIndex& fontDicts) {
    fontDicts.Alloc(font.m_nFDArray);
    for (int j = 0; j < font.m_nFDArray; ++j)
        if (!font.m_apFDArray[j]->StoreTopDict(fontDicts.Entry(j))) return StoreFailed();
    return true;
}

std::uint64_t FDSelectSize(const CDictionary& font, int n) {
    return font.m_nFDArray == 1 ? 8 : static_cast<std::uint64_t>(n) + 1;
}

bool Written(bool written) {
    if (!written) CVRN_LOG_ERROR(sz_Zidive, "Write error.");
    return written;
}

bool WriteBytes(ZAZ::CBufferedOutputStream* stream, const std::vector<unsigned char>& bytes) {
    bool written = true;
    for (const unsigned char b : bytes) written = stream->WriteChar(b) && written;
    return written;
}

bool WriteFDSelect(ZAZ::CBufferedOutputStream* stream, const CDictionary& font, int n) {
    if (font.m_nFDArray == 1)
        return WriteBytes(
            stream, {3, 0, 1, 0, 0, 0, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    bool written = stream->WriteChar(0);
    for (int g = 0; g < n; ++g)
        written = stream->WriteChar(font.m_pFDSelect != nullptr ? font.m_pFDSelect[g] : 0) && written;
    return written;
}

bool WriteCharset(ZAZ::CBufferedOutputStream* stream, const CDictionary& font, int n) {
    bool written = stream->WriteChar(0);
    for (int g = 1; g < n; ++g) written = stream->WriteShort(SidOf(font, g)) && written;
    return written;
}

bool WritePrivate(ZAZ::CBufferedOutputStream* stream, const CDictionary& dictionary) {
    CData block;
    if (!dictionary.StorePrivateDict(block)) return StoreFailed();
    if (!FillToPosition(stream, static_cast<unsigned long>(dictionary.m_nPrivateOffset)) ||
        !Written(block.Write(stream)))
        return false;
    if (dictionary.m_subrs.m_nCount == 0) return true;
    return FillToPosition(
               stream, static_cast<unsigned long>(dictionary.m_nPrivateOffset + dictionary.m_nSubrsOffset)) &&
           Written(dictionary.m_subrs.Write(stream));
}

}  // namespace

bool FillToPosition(ZAZ::CBufferedOutputStream* stream, unsigned long position) {
    if (stream == nullptr) return false;
    const long long at = stream->Tell();
    if (at > static_cast<long long>(position)) {
        CVRN_LOG_ERROR(sz_Zidive, "Positioning error.");
        return false;
    }
    bool written = true;
    for (long long i = at; i < static_cast<long long>(position); ++i)
        written = stream->WriteChar(0) && written;
    return Written(written);
}

namespace {

// Every font of a name has glyphs and, CID-keyed, Font DICTs a byte can
// address; the encodings of the others fit their format.
bool CheckFonts(CCFF& cff, std::vector<TEncoding>& encodings) {
    const int fonts = cff.m_nameIndex.m_nCount;
    if (fonts < 1 || fonts > CCFF::kMaxFonts) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid number of fonts: {:8d}", fonts);
        return false;
    }
    encodings.resize(static_cast<std::size_t>(fonts));
    for (int i = 0; i < fonts; ++i) {
        const CDictionary* font = cff.m_apFonts[i];
        if (font == nullptr || font->m_charStrings.m_nCount == 0) {
            CVRN_LOG_ERROR(sz_Zidive, "Font {:d} has no glyphs.", i);
            return false;
        }
        if (font->IsCIDKeyed() && (font->m_nFDArray < 1 || font->m_nFDArray > CCFF::kMaxFontDicts)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid number of Font DICTs: {:8d}", font->m_nFDArray);
            return false;
        }
        if (!font->IsCIDKeyed() && !BuildEncoding(*font, encodings[i])) return false;
    }
    cff.m_topDictIndex.Alloc(fonts);
    return true;
}

// The offsets of one font's structures from p on, its Top DICT encoded
// with them; p moves past them.
bool PlaceFont(CDictionary& font, const TEncoding& encoding, CData& topDict, std::uint64_t& p) {
    const int n = font.m_charStrings.m_nCount;
    const std::uint64_t charsetSize = 2 * static_cast<std::uint64_t>(n) - 1;
    if (font.IsCIDKeyed()) {
        font.m_nCharsetOffset = static_cast<long long>(p);
        font.m_nFDSelectOffset = static_cast<long long>(p + charsetSize);
        font.m_nCharStringsOffset = static_cast<long long>(p + charsetSize + FDSelectSize(font, n));
    } else {
        font.m_nEncodingOffset = encoding.predefined >= 0 ? encoding.predefined : static_cast<long long>(p);
        p += encoding.bytes.size();
        font.m_nCharsetOffset = static_cast<long long>(p);
        font.m_nCharStringsOffset = static_cast<long long>(p + charsetSize);
    }
    p = static_cast<std::uint64_t>(font.m_nCharStringsOffset) + font.m_charStrings.GetSize();
    if (!font.IsCIDKeyed()) {
        if (!PlacePrivate(font, p)) return false;
    } else {
        for (int j = 0; j < font.m_nFDArray; ++j)
            font.m_apFDArray[j]->m_nPrivateOffset = font.m_apFDArray[j]->m_nPrivateSize = kPlaceholder;
        CIndex fontDicts;
        if (!StoreFontDicts(font, fontDicts)) return false;
        font.m_nFDArrayOffset = static_cast<long long>(p);
        p += fontDicts.GetSize();
        for (int j = 0; j < font.m_nFDArray; ++j)
            if (!PlacePrivate(*font.m_apFDArray[j], p)) return false;
    }
    return font.StoreTopDict(topDict) || StoreFailed();
}

void SetPlaceholders(CDictionary& font) {
    font.m_nPrivateOffset = font.m_nPrivateSize = font.m_nSubrsOffset = 0;
    font.m_nEncodingOffset = font.m_nFDArrayOffset = font.m_nFDSelectOffset = 0;
    font.m_nCharsetOffset = font.m_nCharStringsOffset = kPlaceholder;
    if (font.IsCIDKeyed()) {
        font.m_nFDArrayOffset = font.m_nFDSelectOffset = kPlaceholder;
        return;
    }
    font.m_nEncodingOffset = font.m_nPrivateOffset = font.m_nPrivateSize = kPlaceholder;
    font.m_nSubrsOffset = font.m_subrs.m_nCount > 0 ? kPlaceholder : 0;
}

bool WriteFont(ZAZ::CBufferedOutputStream* stream, const CDictionary& font, const TEncoding& encoding) {
    const int n = font.m_charStrings.m_nCount;
    if (!font.IsCIDKeyed() && encoding.predefined < 0 &&
        !(FillToPosition(stream, static_cast<unsigned long>(font.m_nEncodingOffset)) &&
          Written(WriteBytes(stream, encoding.bytes))))
        return false;
    if (!FillToPosition(stream, static_cast<unsigned long>(font.m_nCharsetOffset)) ||
        !Written(WriteCharset(stream, font, n)))
        return false;
    if (font.IsCIDKeyed() && !(FillToPosition(stream, static_cast<unsigned long>(font.m_nFDSelectOffset)) &&
                               Written(WriteFDSelect(stream, font, n))))
        return false;
    if (!FillToPosition(stream, static_cast<unsigned long>(font.m_nCharStringsOffset)) ||
        !Written(font.m_charStrings.Write(stream)))
        return false;
    if (!font.IsCIDKeyed()) return WritePrivate(stream, font);
    CIndex fontDicts;
    if (!StoreFontDicts(font, fontDicts) ||
        !FillToPosition(stream, static_cast<unsigned long>(font.m_nFDArrayOffset)) ||
        !Written(fontDicts.Write(stream)))
        return false;
    for (int j = 0; j < font.m_nFDArray; ++j)
        if (!WritePrivate(stream, *font.m_apFDArray[j])) return false;
    return true;
}

}  // namespace

bool CCFF::Write(ZAZ::CBufferedOutputStream* stream) {
    if (stream == nullptr || !stream->IsValid()) return false;
    // Names refused a string ID would be written as no name at all.
    if (m_bStringsRefused) {
        CVRN_LOG_ERROR(sz_Zidive, "Strings were refused: the font set is not written");
        return false;
    }
    stream->SetBigEndian(true);
    std::vector<TEncoding> encodings;
    if (!CheckFonts(*this, encodings)) return false;
    const int fonts = m_nameIndex.m_nCount;
    ReadWaitingGlyphData();
    for (int i = 0; i < fonts; ++i) {
        SetPlaceholders(*m_apFonts[i]);
        if (!m_apFonts[i]->StoreTopDict(m_topDictIndex.Entry(i))) return StoreFailed();
    }
    // Each pass can only shorten the Top DICTs, which moves what follows
    // them forward; the layout is final once the end stops moving.
    for (std::uint64_t previous = kNoEnd;;) {
        std::uint64_t p = kHeaderSize + m_nameIndex.GetSize() + m_topDictIndex.GetSize() +
                          m_stringIndex.GetSize() + m_globalSubrIndex.GetSize();
        for (int i = 0; i < fonts; ++i)
            if (!PlaceFont(*m_apFonts[i], encodings[i], m_topDictIndex.Entry(i), p)) return false;
        if (p >= previous) break;
        previous = p;
    }
    // A header longer than its four bytes would only leave a gap before the
    // Name INDEX: it is written with its own size.
    const std::vector<unsigned char> header = {m_header[0], m_header[1], kHeaderSize, m_header[3]};
    if (!Written(WriteBytes(stream, header) && m_nameIndex.Write(stream) && m_topDictIndex.Write(stream) &&
                 m_stringIndex.Write(stream) && m_globalSubrIndex.Write(stream)))
        return false;
    for (int i = 0; i < fonts; ++i)
        if (!WriteFont(stream, *m_apFonts[i], encodings[i])) return false;
    return Written(stream->Flush());
}

}  // namespace CFF
