/*
 * Loads a CFF font from a stream and then, if asked, runs its glyphs through the Type 2 parser to
 * find those that fail. Read takes the header and the INDEXes in stream order; ReadFont then
 * follows the offsets in a Top DICT to the charstrings, the charset and either the encoding and
 * Private DICT or, for a CID-keyed font, the FDSelect and Font DICTs. The CharStrings count comes
 * first because it sizes the per-glyph arrays. Glyph repair is a second phase over the first font
 * alone, done at once or glyph by glyph later. Its state is m_aUnrepaired, the glyphs still
 * waiting, and m_nRepairOperators, a budget that runs on across calls.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// The four bytes of the header this version writes.
constexpr int kHeaderSize = 4;
// The Type 2 operator that ends a glyph.
constexpr unsigned char kEndChar = 14;

// Missing bytes at the end of the data read as all ones.
int Byte(ZAZ::CBufferedInputStream* stream) {
    const int c = stream->ReadChar();
    return c < 0 ? 0xFF : c;
}

// The end of the data cannot be told from a stored 0xFFFF, so callers must bound what they do with
// a count by the glyphs or codes they have room for.
int Short(ZAZ::CBufferedInputStream* stream) {
    const int value = stream->ReadShort();
    return value < 0 ? 0xFFFF : value;
}

// Offsets come from DICT operands, which can be negative; those fail here before the stream is
// asked.
bool SeekTo(ZAZ::CBufferedInputStream* stream, long long offset) {
    return offset >= 0 && stream->Seek(offset);
}

template <class T>
T* Allocate(int n) {
    // At least one element is requested, since calloc may return null for a size of zero and that
    // would pass for a lack of memory. Callers rely on the zeroed block: entries they never reach
    // stay glyph name 0, Font DICT 0 or a null pointer. The block must be released with free, not
    // delete.
    auto* block = static_cast<T*>(std::calloc(static_cast<std::size_t>(std::max(n, 1)), sizeof(T)));
    if (block == nullptr) ZAZ::ThrowMemoryAllocateError();
    return block;
}

// Parses DICT data into the dictionary; a broken operator throws its code.
void ParseDict(CDictionary& dictionary, CData& block) {
    CDictParser parser(&dictionary);
    parser.Parse(block, true);
}

bool ReadCharset(ZAZ::CBufferedInputStream* stream, CDictionary& font, int n) {
    unsigned short* charset = font.m_pCharset = Allocate<unsigned short>(n);
    const long long offset = font.m_nCharsetOffset;
    // Offsets 0 to 2 are not positions but the numbers of the predefined charsets. When the font
    // has more glyphs than the table, the rest keep name 0.
    if (offset >= 0 && offset <= 2) {
        const unsigned short* tables[] = {StandardCharset, ExpertCharset, ExpertSubset};
        const int sizes[] = {nStandardCharset, nExpertCharset, nExpertSubset};
        std::copy_n(tables[offset], std::min(n, sizes[offset]), charset);
        return true;
    }
    // A failed seek gives 0xFF, which is no known format, so it ends in the same refusal as a bad
    // format byte.
    const int format = SeekTo(stream, offset) ? Byte(stream) : 0xFF;
    if (format == 0) {
        // Glyph 0 is .notdef and is not stored in the charset, so filling starts at 1 and
        // charset[0] stays 0.
        for (int g = 1; g < n; ++g) charset[g] = static_cast<unsigned short>(Short(stream));
        return true;
    }
    if (format != 1 && format != 2) {
        CVRN_LOG_ERROR(sz_Zidive, "Charset format not supported: {:8d}", format);
        return false;
    }
    // Each range sets at least one glyph, so the ranges end with the glyphs.
    for (int g = 1; g < n;) {
        const int first = Short(stream);
        // The two formats differ only in the width of this count, which leaves out the first glyph
        // of the range: first 10 and left 2 name three glyphs, 10, 11 and 12.
        const int left = format == 1 ? Byte(stream) : Short(stream);
        for (int k = 0; k <= left && g < n; ++k) charset[g++] = static_cast<unsigned short>(first + k);
    }
    return true;
}

// Nothing fails here: with an unknown format or a table that ends early, the glyphs not reached
// stay with Font DICT 0. Entries are stored unchecked, and ReadFDArray corrects them once it knows
// how many Font DICTs there are.
void ReadFDSelect(ZAZ::CBufferedInputStream* stream, CDictionary& font, int n) {
    unsigned char* select = font.m_pFDSelect = Allocate<unsigned char>(n);
    const int format = SeekTo(stream, font.m_nFDSelectOffset) ? Byte(stream) : 0xFF;
    if (format == 0) {
        for (int g = 0; g < n; ++g) select[g] = static_cast<unsigned char>(Byte(stream));
    } else if (format == 3) {
        const int ranges = Short(stream);
        int first = Short(stream);
        for (int r = 0; r < ranges; ++r) {
            // Each range ends where the next begins, so only the end is read. With first 0 and the
            // pairs (1, 5) and (0, 9), glyphs 0 to 4 get Font DICT 1 and glyphs 5 to 8 get 0.
            const int fd = Byte(stream), next = Short(stream);
            // Ranges go up: one going back ends the table, so that no glyph is
            // set more than once.
            if (next < first) break;
            for (int g = first; g < next && g < n; ++g) select[g] = static_cast<unsigned char>(fd);
            first = next;
        }
    } else {
        CVRN_LOG_INFO(sz_Zidive, "Unknown FDSelect format {:8d}.", format);
    }
}

// The Private DICT at the dictionary's offset and size, and its local
// subroutines; font is the Font DICT's index, or -1 for a name-keyed font.
bool ReadPrivate(ZAZ::CBufferedInputStream* stream, CDictionary& dictionary, int font) {
    // A dictionary without a Private DICT is valid and simply has no local subroutines.
    if (dictionary.m_nPrivateSize == 0) return true;
    CData block;
    if (dictionary.m_nPrivateSize < 0 || !block.Read(stream, dictionary.m_nPrivateOffset,
                                                     static_cast<unsigned long>(dictionary.m_nPrivateSize))) {
        if (font < 0)
            CVRN_LOG_ERROR(sz_Zidive, "Invalid Private DICT");
        else
            CVRN_LOG_INFO(sz_Zidive, "Invalid Private DICT in Font {:d}.", font);
        return false;
    }
    ParseDict(dictionary, block);
    if (dictionary.m_nSubrsOffset == 0) return true;
    // The Subrs offset counts from the start of the Private DICT, not of the font: a Private DICT
    // at 2000 with an offset of 120 has its subroutines at 2120. It is an operand of the Private
    // DICT, so that must be parsed first.
    if (SeekTo(stream, dictionary.m_nPrivateOffset + dictionary.m_nSubrsOffset) &&
        (dictionary.m_pFont->ReadsGlyphsOnUse() ? dictionary.m_subrs.ReadOnUse(stream)
                                                : dictionary.m_subrs.Read(stream, true)))
        return true;
    if (font < 0)
        CVRN_LOG_ERROR(sz_Zidive, "Invalid Subrs Index");
    else
        CVRN_LOG_ERROR(sz_Zidive, "Invalid Subrs Index in Font {:d}", font);
    return false;
}

// Needs m_pFDSelect filled already, as the last loop checks it. One bad Private DICT refuses the
// whole font.
bool ReadFDArray(ZAZ::CBufferedInputStream* stream, CCFF& cff, CDictionary& font, int n) {
    CIndex fonts;
    if (!SeekTo(stream, font.m_nFDArrayOffset) || !fonts.Read(stream) || fonts.m_nCount == 0 ||
        fonts.m_nCount > CCFF::kMaxFontDicts) {
        CVRN_LOG_INFO(sz_Zidive, "Invalid Font DICT INDEX.");
        return false;
    }
    font.m_apFDArray = Allocate<CDictionary*>(fonts.m_nCount);
    // The count is set before the entries exist, so a failure part way leaves null pointers at the
    // end of the array. Code walking it has to test each entry.
    font.m_nFDArray = fonts.m_nCount;
    for (int j = 0; j < fonts.m_nCount; ++j) {
        CDictionary& fd = *(font.m_apFDArray[j] = new CDictionary(&cff));
        ParseDict(fd, fonts.Entry(j));
        if (!ReadPrivate(stream, fd, j)) return false;
    }
    for (int g = 0; g < n; ++g) {
        if (font.m_pFDSelect[g] < font.m_nFDArray) continue;
        CVRN_LOG_ERROR(sz_Zidive, "Invalid FDSelect entry {:d} (max {:d}).", font.m_pFDSelect[g],
                       font.m_nFDArray - 1);
        // A glyph pointing past the Font DICTs is moved to the first one rather than refusing the
        // font; later lookups can then index the array without a check.
        font.m_pFDSelect[g] = 0;
    }
    return true;
}

// Maps codes to string numbers through m_pCharset, so the charset has to be read first. Codes the
// table does not mention are left as they were.
bool ReadEncoding(ZAZ::CBufferedInputStream* stream, CDictionary& font, int n) {
    unsigned short* encoding = font.m_aEncoding;
    if (font.m_nEncodingOffset == 0 || font.m_nEncodingOffset == 1) {
        std::copy_n(font.m_nEncodingOffset == 0 ? StandardEncoding : ExpertEncoding, 256, encoding);
        return true;
    }
    const int format = SeekTo(stream, font.m_nEncodingOffset) ? Byte(stream) : 0xFF;
    // The low seven bits are the format and the top bit announces supplements: 0x81 is format 1
    // followed by supplements.
    if ((format & 0x7F) == 0) {
        const int codes = Byte(stream);
        for (int k = 1; k <= codes; ++k) {
            const int code = Byte(stream);
            // The code is read even when the font has no such glyph, to keep the stream in step
            // for the supplements that may follow.
            if (k < n) encoding[code] = font.m_pCharset[k];
        }
    } else if ((format & 0x7F) == 1) {
        const int ranges = Byte(stream);
        for (int r = 0, g = 1; r < ranges; ++r) {
            const int first = Byte(stream), left = Byte(stream);
            // Glyphs are numbered on across ranges, starting at 1: first 65 and left 2 give codes
            // 65, 66 and 67 to glyphs 1, 2 and 3. A code above 255 is dropped but still uses up
            // its glyph, so later ranges keep their numbering.
            for (int code = first; code <= first + left; ++code, ++g)
                if (g < n && code <= 0xFF) encoding[code] = font.m_pCharset[g];
        }
    } else {
        CVRN_LOG_ERROR(sz_Zidive, "Encoding format not supported: {:8d}", format & 0x7F);
        return false;
    }
    if ((format & 0x80) != 0) {
        const int supplements = Byte(stream);
        for (int s = 0; s < supplements; ++s) {
            const int code = Byte(stream);
            // A supplement gives a further code to a glyph by its string number directly, without
            // going through the charset.
            encoding[code] = static_cast<unsigned short>(Short(stream));
        }
    }
    return true;
}

// A glyph whose charstring cannot be interpreted (a damaged one, one calling
// a subroutine the font lacks) becomes an empty glyph; the font stays.
void RefuseGlyph(CDictionary& font, int gid) {
    CVRN_LOG_ERROR(sz_Zidive, "Glyph {:d} cannot be interpreted; it is left empty.", gid);
    CData& charString = font.m_charStrings.Entry(gid);
    charString.Alloc(1);
    charString.m_pData[0] = kEndChar;
}

}  // namespace

bool CCFF::Read(ZAZ::CBufferedInputStream* stream, bool repair, bool deferGlyphs, bool glyphsOnUse) {
    Clear();
    m_bGlyphsOnUse = glyphsOnUse;
    if (stream == nullptr || !stream->Reset()) return false;
    // Must come before the first multi-byte read, as CFF numbers are stored high byte first.
    stream->SetBigEndian(true);
    for (unsigned char& byte : m_header) byte = static_cast<unsigned char>(Byte(stream));
    // hdrSize only tells where the Name INDEX starts: a later version's
    // longer header is read too, as its peers read it.
    const int hdrSize = m_header[2], offSize = m_header[3];
    if (offSize < 1 || offSize > 4 || hdrSize < kHeaderSize || !stream->Seek(hdrSize)) return false;
    // These INDEXes lie one after the other, so each read starts where the last one ended and the
    // order cannot change. The int caught below is the code a broken DICT operator throws.
    try {
        if (!m_nameIndex.Read(stream)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid Names Index");
            return false;
        }
        if (m_nameIndex.m_nCount == 0) {
            CVRN_LOG_ERROR(sz_Zidive, "Empty Names Index");
            return false;
        }
        if (m_nameIndex.m_nCount > kMaxFonts) {
            CVRN_LOG_ERROR(sz_Zidive, "Too many fonts: {:8d}", m_nameIndex.m_nCount);
            return false;
        }
        CVRN_LOG_INFO(sz_Zidive, "Reading CFF font \"{}\"...",
                      reinterpret_cast<const char*>(m_nameIndex.Entry(0).m_pData));
        if (!m_topDictIndex.Read(stream)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid TopDict Index");
            return false;
        }
        if (!m_stringIndex.Read(stream)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid Strings Index");
            return false;
        }
        if (!m_globalSubrIndex.Read(stream, true)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid Global Subrs Index");
            return false;
        }
        if (m_topDictIndex.m_nCount < m_nameIndex.m_nCount) {
            CVRN_LOG_ERROR(sz_Zidive, "TopDict Count < NameIndex Count");
            return false;
        }
        // Top DICTs beyond the names belong to no font: they are not kept.
        m_topDictIndex.Alloc(m_nameIndex.m_nCount);
        for (int i = 0; i < m_nameIndex.m_nCount; ++i) {
            if (!ReadFont(stream, i)) return false;
            if (repair) RepairStrings(*m_apFonts[i]);
        }
    } catch (int) {
        return false;
    }
    // With repair alone, the glyphs are checked before returning. With deferGlyphs they are only
    // marked, and RepairGlyph or RepairGlyphs does the work later. Deferring without repair still
    // interprets the glyphs and counts their operators, but failing ones are not emptied.
    if (!repair && !deferGlyphs) return true;
    m_bRepairEmpties = repair;
    m_aUnrepaired.assign(static_cast<std::size_t>(m_apFonts[0]->m_charStrings.m_nCount), true);
    return deferGlyphs || RepairGlyphs();
}

bool CCFF::ReadFont(ZAZ::CBufferedInputStream* stream, int i) {
    // Stored in m_apFonts before parsing, so a throw or an early return does not lose the
    // dictionary.
    CDictionary& font = *(m_apFonts[i] = new CDictionary(this));
    ParseDict(font, m_topDictIndex.Entry(i));
    if (font.m_nCharStringsOffset == 0) {
        CVRN_LOG_ERROR(sz_Zidive, "No charstrings.");
        return false;
    }
    const bool read =
        SeekTo(stream, font.m_nCharStringsOffset) &&
        (m_bGlyphsOnUse ? font.m_charStrings.ReadOnUse(stream) : font.m_charStrings.Read(stream, true));
    if (!read) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid CharStrings Index");
        return false;
    }
    const int n = font.m_charStrings.m_nCount;
    // The charset precedes ReadEncoding, which looks glyph names up in it, and ReadFDSelect
    // precedes ReadFDArray, which corrects its entries.
    if (!ReadCharset(stream, font, n)) return false;
    if (font.IsCIDKeyed()) {
        ReadFDSelect(stream, font, n);
        return ReadFDArray(stream, *this, font, n);
    }
    return ReadEncoding(stream, font, n) && ReadPrivate(stream, font, -1);
}

void CCFF::RepairStrings(CDictionary& font) {
    // A number whose string cannot be found becomes 0, which here stands for no entry.
    for (unsigned short* sid : {&font.m_nVersion, &font.m_nNotice, &font.m_nCopyright, &font.m_nFullName,
                                &font.m_nFamilyName, &font.m_nWeight, &font.m_nPostScript})
        if (*sid != 0 && GetString(*sid) == nullptr) *sid = 0;
    if (font.IsCIDKeyed()) {
        // A CID-keyed font has to name its character collection, so these two get replacement text
        // instead of 0.
        if (GetString(font.m_nRegistry) == nullptr)
            font.m_nRegistry = static_cast<unsigned short>(PutString("Adobe"));
        if (GetString(font.m_nOrdering) == nullptr)
            font.m_nOrdering = static_cast<unsigned short>(PutString("Identity"));
        if (font.m_nFontName != 0 && GetString(font.m_nFontName) == nullptr) font.m_nFontName = 0;
    }
    if (font.m_nBaseFontName != 0 && GetString(font.m_nBaseFontName) == nullptr) font.m_nBaseFontName = 0;
}

bool CCFF::RepairWith(CType2Parser& parser, int gid) {
    // Cleared before parsing, so a glyph is tried once whatever the outcome.
    m_aUnrepaired[static_cast<std::size_t>(gid)] = false;
    parser.Parse(gid);
    if (m_bRepairEmpties && parser.m_nError != CCharStringParser::eNoError) RefuseGlyph(*m_apFonts[0], gid);
    // The total runs over all glyphs and calls, and reaching the limit exactly is still allowed.
    // The glyph that exceeds it has already been parsed; the flag set below then makes later
    // repair calls fail at once.
    if ((m_nRepairOperators += parser.OperatorsRun()) <= kMaxRepairOperators) return true;
    CVRN_LOG_ERROR(sz_Zidive, "Too many operators in font, at glyph {:8d}", gid);
    m_bRepairRefused = true;
    return false;
}

bool CCFF::RepairGlyph(int gid) {
    // A glyph already done, out of range or never marked counts as success unless the budget was
    // exceeded earlier.
    if (m_bRepairRefused || !RepairDue(gid)) return !m_bRepairRefused;
    CType2Parser parser(m_apFonts[0]);
    return RepairWith(parser, gid);
}

// Lets the caller keep the parser's results. interpreted is true only if the parser ran here and
// the glyph was not emptied; otherwise the parser does not hold the glyph as it now stands. With
// emptying off it is true even after an error, so m_nError still matters.
bool CCFF::RepairGlyph(int gid, CType2Parser& parser, bool& interpreted) {
    interpreted = false;
    if (m_bRepairRefused || !RepairDue(gid)) return !m_bRepairRefused;
    const bool repaired = RepairWith(parser, gid);
    interpreted = !(m_bRepairEmpties && parser.m_nError != CCharStringParser::eNoError);
    return repaired;
}

bool CCFF::RepairDue(int gid) const {
    return gid >= 0 && static_cast<std::size_t>(gid) < m_aUnrepaired.size() &&
           m_aUnrepaired[static_cast<std::size_t>(gid)];
}

// Without kept the whole font is done. With it, only glyphs with a nonzero entry are; the others,
// and those past its end, stay marked for a later call.
bool CCFF::RepairGlyphs(const std::vector<unsigned char>* kept) {
    if (m_bRepairRefused) return false;
    if (m_aUnrepaired.empty()) return true;
    if (kept == nullptr) ReadWaitingGlyphData();
    CType2Parser parser(m_apFonts[0]);
    const std::size_t count =
        kept != nullptr ? std::min(kept->size(), m_aUnrepaired.size()) : m_aUnrepaired.size();
    for (std::size_t gid = 0; gid < count; ++gid) {
        if (!m_aUnrepaired[gid] || (kept != nullptr && (*kept)[gid] == 0)) continue;
        if (!RepairWith(parser, static_cast<int>(gid))) return false;
    }
    // An emptied list makes later calls return at once and RepairDue answer false.
    if (kept == nullptr) m_aUnrepaired = {};
    return true;
}

void CCFF::ReadWaitingGlyphData() {
    // Read refuses a name count above kMaxFonts but leaves it in m_nameIndex, so the loop tests
    // the limit itself.
    for (int i = 0; i < m_nameIndex.m_nCount && i < kMaxFonts; ++i) {
        CDictionary* font = m_apFonts[i];
        if (font == nullptr) continue;
        font->m_charStrings.ReadWaitingEntries();
        font->m_subrs.ReadWaitingEntries();
        for (int j = 0; j < font->m_nFDArray && font->m_apFDArray != nullptr; ++j)
            if (font->m_apFDArray[j] != nullptr) font->m_apFDArray[j]->m_subrs.ReadWaitingEntries();
    }
}

// Copies only the repair state, not the charstrings. The marks are indexed by glyph number, so
// with differing glyph counts nothing is taken.
void CCFF::TakeGlyphRepairs(const CCFF& source) {
    const CDictionary* mine = m_apFonts[0];
    const CDictionary* theirs = source.m_apFonts[0];
    if (mine == nullptr || theirs == nullptr ||
        mine->m_charStrings.m_nCount != theirs->m_charStrings.m_nCount)
        return;
    m_aUnrepaired = source.m_aUnrepaired;
    m_nRepairOperators = source.m_nRepairOperators;
    m_bRepairRefused = source.m_bRepairRefused;
    m_bRepairEmpties = source.m_bRepairEmpties;
}

}  // namespace CFF
