/*
 * Reads the names and metrics of an installed font, derives the traits wanted by a PDF font, and
 * scores how badly one fits the other. ReadFont finds the right start in the stream, then ReadSfnt
 * parses a few tables or ReadOtherKind asks a font program for the name, and KeepSource records
 * where the font data can be had again. GetFromFont fills the wanted traits, which GetPenalty then
 * compares with the font's own, a lower sum being the better fit. CTrueTypeCollection lists the
 * fonts of a collection file so that one can be chosen by name. The readers share one stream and
 * rely on its big-endian setting and current position.
 */
#include "zidive/font/pdfinstalledfont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestringutils.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/ttf.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

using ZAZ::CBasicString;
using ZAZ::CBufferedInputStream;
using ZAZ::Logging::sz_Zidive;
using TText = CBasicString<unsigned short>;

constexpr std::uint32_t kCollectionTag = TTF::MakeTag('t', 't', 'c', 'f');
constexpr std::uint32_t kTrueTypeTag = TTF::MakeTag('t', 'r', 'u', 'e');
constexpr std::uint32_t kOpenTypeTag = TTF::MakeTag('O', 'T', 'T', 'O');
// The version number that opens fonts with TrueType outlines; the tags above do the same job for
// other flavours.
constexpr std::uint32_t kVersion1 = 0x00010000;
constexpr std::uint32_t kNameTag = TTF::MakeTag('n', 'a', 'm', 'e');
// A collection header up to its offsets: tag, version and font count.
constexpr std::uint64_t kCollectionHeaderSize = 12;
// An offset table (version, count, three search values) and a table record.
constexpr std::uint64_t kOffsetTableSize = 12;
constexpr std::uint64_t kTableRecordSize = 16;
// OS/2 lengths below which its later fields are absent.
constexpr std::uint32_t kOs2WithTypoMetrics = 78;
// The code page ranges fill bytes 78 to 85 of the table, and the x-height and cap height follow
// them up to byte 90.
constexpr std::uint32_t kOs2WithCodePages = 86;
constexpr std::uint32_t kOs2WithHeights = 96;
// The PDF font name searched for words: cut like a PDF name.
constexpr std::size_t kMaxSearchedName = 255;

// Serves the log messages only, so a stream without a file name gets a placeholder.
std::string FileNameOf(const CBufferedInputStream& stream) {
    const char* name = stream.GetFileName();
    return name != nullptr ? name : "stream";
}

TText WithoutSpaces(const unsigned short* text) {
    TText result;
    if (text == nullptr) return result;
    for (; *text != 0; ++text) {
        // Only the plain space is dropped; tabs and no-break spaces stay in the name.
        if (*text != 0x20) result += TText(text, 1);
    }
    return result;
}

// A null name equals nothing, not even another null, so a missing name can never select a font.
bool EqualIgnoringSpaces(const unsigned short* a, const unsigned short* b) {
    return a != nullptr && b != nullptr &&
           ZAZ::CStringTraits<unsigned short>::CompareIgnoringSpaces(a, b) == 0;
}

bool HasName(const TText& name, const ZAZ::CStringArray<unsigned short*>& further,
             const unsigned short* wanted) {
    if (EqualIgnoringSpaces(name, wanted)) return true;
    return std::any_of(further.begin(), further.end(),
                       [wanted](const unsigned short* other) { return EqualIgnoringSpaces(other, wanted); });
}

// The bytes of one table, read when they lie wholly inside the stream: a
// length from the file never allocates more than the file holds.
bool ReadTable(CBufferedInputStream& stream, std::uint32_t offset, std::uint32_t length, TTF::CTable& table) {
    // The offset is checked first, so the subtraction cannot wrap, whereas offset plus length
    // could in 32 bits. With 1000 bytes, an offset of 900 and a length of 200, 200 exceeds the
    // remaining 100 and the table is refused. A length of 0 is refused too, which is how an absent
    // table is noticed.
    const long long streamLength = stream.GetLength();
    if (length == 0 || streamLength < 0 || offset > static_cast<std::uint64_t>(streamLength) ||
        length > static_cast<std::uint64_t>(streamLength) - offset)
        return false;
    table.Alloc(length);
    return stream.Seek(offset) && stream.ReadAll(table.m_pData, length) == length;
}

// The cast keeps tags, offsets and lengths of 0x80000000 and more from being taken as negative.
// The byte order is that of the stream, so SetBigEndian must have been called.
std::uint32_t ReadULong(CBufferedInputStream& stream) {
    return static_cast<std::uint32_t>(stream.ReadLong());
}

std::uint16_t ReadUShort(CBufferedInputStream& stream) {
    return static_cast<std::uint16_t>(stream.ReadShort());
}

// The whole stream from its start; empty when it cannot be reset.
std::vector<unsigned char> ReadToEnd(ZAZ::IBasicStream<unsigned char>& stream) {
    std::vector<unsigned char> bytes;
    if (!stream.Reset()) return bytes;
    unsigned char block[8192];
    unsigned long count;
    // A short block is not taken as the end; only a read that returns nothing stops the loop.
    while ((count = stream.ReadAll(block, sizeof block)) != 0)
        bytes.insert(bytes.end(), block, block + count);
    return bytes;
}

// A length of 0 marks a table that the directory did not list.
struct TTableSpan {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Truncating toward zero like the integer arithmetic of the font format.
double Scaled(long long value, long long unitsPerEm) {
    // Brings font units to thousandths of an em, the scale of PDF metrics. With 2048 units per em,
    // 1854 gives 905 and -434 gives -211, not -212. The caller must rule out a unitsPerEm of 0.
    return static_cast<double>(value * 1000 / unitsPerEm);
}

}  // namespace

std::string FontNameToUtf8(const unsigned short* name) {
    if (name == nullptr) return std::string();
    // The first call only measures, the second writes into a string of that size. Trailing zeros
    // are then cut off, so a terminator included in the count does not become part of the text.
    const unsigned long size = UTF16_to_UTF8(name, ~0UL, nullptr, 0);
    std::string text(size, '\0');
    if (size != 0) UTF16_to_UTF8(name, ~0UL, text.data(), size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------
// Reading an installed font

CInstalledFont::CInstalledFont(const ZAZ::CObjectPtr<CBufferedInputStream>& stream,
                               const unsigned short* name) {
    if (stream) ReadFont(*stream, nullptr, name);
}

CInstalledFont::CInstalledFont(const ZAZ::CObjectPtr<CBufferedInputStream>& stream, std::uint64_t offset) {
    // The offset goes by pointer so that an offset of 0 still counts as given. ReadFont then skips
    // the choice by name.
    if (stream) ReadFont(*stream, &offset, nullptr);
}

CInstalledFont::CInstalledFont(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                               bool synthesized)
    : m_bSynthesized(synthesized) {
    // Keeps the bytes without parsing them, so the names and metrics are not filled from the font
    // here.
    if (stream) m_program = ReadToEnd(*stream);
}

// Every branch below must leave the stream just behind the four-byte version, because ReadSfnt
// goes on with the table count from there.
void CInstalledFont::ReadFont(CBufferedInputStream& stream, const std::uint64_t* offset,
                              const unsigned short* name) {
    if (!stream.Reset()) return;
    stream.SetBigEndian(true);
    std::uint32_t version = ReadULong(stream);
    if (offset != nullptr) {
        if (!stream.Seek(static_cast<long long>(*offset))) return;
        version = ReadULong(stream);
    } else if (name != nullptr && version == kCollectionTag) {
        // The constructor moves the stream while it reads the headers, hence the new seek
        // afterwards. If no font has the wanted name, the first one of the collection is taken.
        const CTrueTypeCollection collection(&stream);
        const CTrueTypeCollection::SEntry* entry = collection.GetEntry(name);
        std::uint64_t chosen = 0;
        if (entry != nullptr) {
            chosen = entry->offset;
        } else if (!collection.GetFirstOffset(chosen)) {
            return;
        }
        if (!stream.Seek(static_cast<long long>(chosen))) return;
        version = ReadULong(stream);
    } else {
        if (!stream.Reset()) return;
        version = ReadULong(stream);
    }
    if (version == kTrueTypeTag || version == kVersion1 || version == kOpenTypeTag) {
        ReadSfnt(stream);
    } else {
        ReadOtherKind(stream);
    }
    // A font without a name counts as unreadable and keeps neither path nor data. This check
    // covers failures in both readers, whose own results are not looked at here.
    if (!m_name.empty()) KeepSource(stream);
}

// Only head, name, OS/2 and post are read, each with one seek and one read.
bool CInstalledFont::ReadSfnt(CBufferedInputStream& stream) {
    const std::uint16_t numTables = ReadUShort(stream);
    // Skips the three search values, which a linear pass over the directory does not need.
    for (int i = 0; i < 3; ++i) ReadUShort(stream);
    TTableSpan name, os2, head, post;
    for (std::uint16_t i = 0; i < numTables; ++i) {
        const std::uint32_t tag = ReadULong(stream);
        // Skips the checksum between the tag and the offset.
        ReadULong(stream);
        // The braces matter: they make the two reads happen from left to right, offset before
        // length. Function arguments would give no such order.
        const TTableSpan span{ReadULong(stream), ReadULong(stream)};
        if (tag == kNameTag) name = span;
        if (tag == TTF::MakeTag('O', 'S', '/', '2')) os2 = span;
        if (tag == TTF::MakeTag('h', 'e', 'a', 'd')) head = span;
        if (tag == TTF::MakeTag('p', 'o', 's', 't')) post = span;
    }
    TTF::CTTF font;
    // All four tables are required. One that is missing from the directory still has length 0 and
    // fails here, before any member has been set.
    if (!ReadTable(stream, head.offset, head.length, font.m_head) ||
        !ReadTable(stream, name.offset, name.length, font.m_name) ||
        !ReadTable(stream, os2.offset, os2.length, font.m_os2) ||
        !ReadTable(stream, post.offset, post.length, font.m_post)) {
        CVRN_LOG_ERROR(sz_Zidive, "Font {} is missing required tables.", FileNameOf(stream));
        return false;
    }
    // The head table comes first because its unitsPerEm divides every metric below.
    font.m_head.OnLoad(&font);
    const long long unitsPerEm = font.m_head.unitsPerEm;
    if (unitsPerEm == 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Font {} has invalid head table.", FileNameOf(stream));
        return false;
    }
    font.m_name.OnLoad(&font);
    TText family, style, fontName;
    ZAZ::CStringArray<unsigned short*> further;
    // If no names can be read, the metrics are still filled in, but m_name stays empty and
    // ReadFont drops the font.
    if (font.m_name.GetFontNames(family, style, fontName, further)) {
        m_family = family;
        m_style = style;
        m_name = WithoutSpaces(fontName);
        for (const unsigned short* other : further) m_aFurtherNames.Add(WithoutSpaces(other));
    }
    font.m_os2.OnLoad(&font);
    font.m_post.OnLoad(&font);
    const TTF::COS_2& os2Table = font.m_os2;
    const std::uint32_t os2Length = os2.length;
    // The second range supplies bits 32 to 63. Bit numbers thus match those of the OS/2 table,
    // which GetFromFont also uses for the wanted code pages.
    if (os2Length >= kOs2WithCodePages)
        m_codePages = std::uint64_t{os2Table.ulCodePageRange2} << 32 | os2Table.ulCodePageRange1;
    if (os2Length >= kOs2WithTypoMetrics) {
        m_ascent = Scaled(os2Table.sTypoAscender, unitsPerEm);
        m_descent = Scaled(os2Table.sTypoDescender, unitsPerEm);
    }
    if (os2Length >= kOs2WithHeights) {
        m_xHeight = Scaled(os2Table.sxHeight, unitsPerEm);
        m_capHeight = Scaled(os2Table.sCapHeight, unitsPerEm);
    }
    m_avgWidth = Scaled(os2Table.xAvgCharWidth, unitsPerEm);
    m_weight = os2Table.usWeightClass;
    m_bold = os2Table.usWeightClass >= 600;
    // Either table may declare the font italic: bit 1 of macStyle in head or bit 0 of fsSelection
    // in OS/2.
    m_italic = (font.m_head.macStyle & 2) != 0 || (os2Table.fsSelection & 1) != 0;
    m_fixedPitch = font.m_post.isFixedPitch != 0;
    // The high byte is the family class and the low byte the subclass, so 0x0802 means class 8,
    // subclass 2. The cast to unsigned comes before the shift so that a negative value does not
    // carry its sign into the class.
    const unsigned familyClass = static_cast<std::uint16_t>(os2Table.sFamilyClass) >> 8;
    const unsigned subclass = static_cast<std::uint16_t>(os2Table.sFamilyClass) & 0xFF;
    if ((subclass & 7) == 0) m_unclassified = true;
    // These are the IBM font classes: 1, 3, 4, 5 and 7 have serifs, 8 has none, 10 is script and
    // 12 symbolic. Class 0 and the ones not listed end up as unclassified, which costs 9000 in
    // GetPenalty.
    switch (familyClass) {
        case 1:
            m_serif = m_oldStyle = true;
            break;
        case 3:
            m_serif = true;
            // Subclass 2 of the modern serifs is itself a script style, so such a font gets both
            // traits.
            if ((subclass & 7) == 2) m_script = true;
            break;
        case 4:
        case 5:
            m_serif = true;
            break;
        case 7:
            m_serif = m_unclassified = true;
            break;
        case 8:
            m_serif = false;
            break;
        case 10:
            m_script = true;
            break;
        case 12:
            m_symbolic = true;
            break;
        default:
            m_unclassified = true;
    }
    return true;
}

// A Type 1 font or anything else: the font program factory names it.
void CInstalledFont::ReadOtherKind(CBufferedInputStream& stream) {
    // Only the name is taken from the program; style and metrics are not set on this path.
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> source(&stream);
    const std::unique_ptr<CFontProgram> program(CFontProgram::Create(source, nullptr, true));
    if (program == nullptr) return;
    const unsigned short* baseFont = program->OnGetBaseFont();
    if (baseFont != nullptr && *baseFont != 0) {
        m_name = baseFont;
    } else {
        CVRN_LOG_ERROR(sz_Zidive, "Unable to extract font name of font {}.", FileNameOf(stream));
    }
}

void CInstalledFont::KeepSource(CBufferedInputStream& stream) {
    // A font in a file is remembered by its path alone, which saves memory. Other streams are read
    // whole from their start, so for a collection all of its fonts are kept.
    if (const char* file = stream.GetFileName()) {
        m_path = file;
        return;
    }
    m_program = ReadToEnd(stream);
}

// ---------------------------------------------------------------------------
// Fitting a font

double CInstalledFont::GetPenalty(const CFontCharacteristics* wanted) const {
    // The weighting makes a wrong script or a symbol font far worse than any single difference in
    // style. The argument must not be null.
    double penalty = 0;
    // Every wanted bit has to be present, not just one of them. This penalty and the symbolic one
    // are assigned rather than added, so a font with both still starts from 65000.
    if (wanted->m_codePages != 0 && (m_codePages & wanted->m_codePages) != wanted->m_codePages)
        penalty = 65000;
    if (m_symbolic) penalty = 65000;
    if (m_unclassified) penalty += 9000;
    if (m_oldStyle) penalty += 9000;
    // The two directions differ on purpose of layout: a proportional font in place of a
    // fixed-pitch one costs 15000, the reverse only 350.
    if (wanted->m_fixedPitch && !m_fixedPitch) penalty += 15000;
    if (m_fixedPitch && !wanted->m_fixedPitch) penalty += 350;
    if (m_serif != wanted->m_serif) penalty += 9000;
    if (m_script != wanted->m_script) penalty += 9000;
    // A mismatch has a flat price. The angles are compared only when both are italic, at one point
    // per degree.
    if (m_italic != wanted->m_italic) {
        penalty += 350;
    } else if (m_italic) {
        penalty += std::fabs(m_italicAngle - wanted->m_italicAngle);
    }
    // A weight of 0 means unknown and costs nothing. Regular against bold, 400 against 700, costs
    // 9000, the same as a serif mismatch.
    if (m_weight != 0) penalty += std::fabs(m_weight - wanted->m_weight) * 30;
    if (m_avgWidth != 0 && wanted->m_avgWidth != 0) {
        const double difference = std::fabs(m_avgWidth - wanted->m_avgWidth);
        // Between two fixed-pitch fonts a width difference of 20 costs 1000, otherwise 2, since a
        // different pitch shifts every column of text.
        penalty += m_fixedPitch && wanted->m_fixedPitch ? difference * 50 : difference / 10;
    }
    const std::pair<double, double> metrics[] = {{m_ascent, wanted->m_ascent},
                                                 {m_descent, wanted->m_descent},
                                                 {m_xHeight, wanted->m_xHeight},
                                                 {m_capHeight, wanted->m_capHeight}};
    for (const auto& [own, want] : metrics) {
        // A metric that is 0 on either side is taken as unknown and skipped, so an incomplete
        // descriptor does not count against a font.
        if (own != 0 && want != 0) penalty += std::fabs(own - want) / 10;
    }
    return penalty;
}

namespace {

// Null words are passed over, which lets a weight rule leave its second word empty. The words must
// be lower case, like the names from SearchedName.
bool Contains(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&text](const char* word) {
        return word != nullptr && text.find(word) != std::string::npos;
    });
}

// The base name as searched for words: without subset tag and spaces, cut,
// in lower case.
std::string SearchedName(CFont& font) {
    const TText& baseFont = font.GetBaseFont();
    const unsigned short* text = baseFont;
    if (baseFont.size() >= 8 && baseFont[6] == '+') text += 7;
    std::string name;
    for (; *text != 0 && name.size() < kMaxSearchedName; ++text) {
        if (*text == 0x20) continue;
        const unsigned short unit = *text;
        // Characters beyond ASCII become one filler byte that occurs in no searched word. This
        // also keeps tolower within the values it accepts. "ABCDEF+Times New Roman" comes out as
        // "timesnewroman".
        name += unit < 0x80 ? static_cast<char>(std::tolower(unit)) : '\x80';
    }
    return name;
}

// A rule needs both a word in the name and a weight on the given side of its limit, so a name can
// correct a weight but a matching rule never applies to one already at its limit.
struct TWeightRule {
    bool below;  // applies when the weight is below the limit, else above it
    double limit;
    const char* words[2];
    double weight;
    bool bold;
};

// The first rule that applies sets the weight and decides bold.
const TWeightRule kWeightRules[] = {
    {true, 900, {"black", "heavy"}, 900, true},
    {true, 800, {"extrabold", "ultrabold"}, 800, true},
    {true, 600, {"semibold", "demibold"}, 600, true},
    {true, 700, {"bold", "fett"}, 700, true},
    {true, 500, {"medium", nullptr}, 500, false},
    {false, 300, {"light", nullptr}, 300, false},
    {false, 200, {"extralight", "ultralight"}, 200, false},
    {false, 100, {"thin", nullptr}, 100, false},
};

// The weights of the letters a to z in the average width of OS/2 tables
// before version 3, and of the space.
constexpr int kLetterWeight[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                   56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
// Together with the 834 of the letters this makes 1000.
constexpr int kSpaceWeight = 166;

}  // namespace

void CFontCharacteristics::GetFromFont(CFont* font) {
    if (font == nullptr) return;
    CEncoding* encoding = font->GetEncoding();
    // Bit 0 stands for Latin 1, which is asked for in every case. The character collection of a
    // CID font adds its own bit, so Japan1 gives 0x20001.
    m_codePages = 1;
    if (font->IsCID() && encoding != nullptr) {
        const char* ordering = encoding->GetOrdering();
        const std::pair<const char*, int> bits[] = {
            {"Japan1", 17}, {"GB1", 18}, {"Korea1", 19}, {"CNS1", 20}};
        for (const auto& [name, bit] : bits) {
            if (ordering != nullptr && std::string(ordering) == name) m_codePages |= std::uint64_t{1} << bit;
        }
    }
    const std::string name = SearchedName(*font);
    CFontDescriptor* descriptor = font->GetFontDescriptor();
    if (descriptor != nullptr) {
        // The flags are read first because the words in the name then refine them. A name can add
        // fixed pitch or italic but not remove them, while serif can be changed either way.
        const int flags = descriptor->GetFlags();
        m_fixedPitch = (flags & 1) != 0;
        m_serif = (flags & 2) != 0;
        m_script = (flags & 8) != 0;
        m_italic = (flags & 64) != 0;
        m_bold = (flags & 0x40000) != 0;
        m_symbolic = font->IsSymbolic();
    }
    if (!m_fixedPitch && Contains(name, {"courier", "console"})) m_fixedPitch = true;
    // Has to be tested before "serif", because a name such as "sansserif" contains both words.
    if (Contains(name, {"helvetica", "arial", "sans"})) {
        m_serif = false;
    } else if (Contains(name, {"times", "book", "serif"})) {
        m_serif = true;
    }
    if (!m_italic && Contains(name, {"italic", "oblique"})) m_italic = true;
    if (descriptor != nullptr) m_italicAngle = descriptor->GetItalicAngle();
    // An italic font without a stated angle gets a typical slant, so that GetPenalty has something
    // to compare.
    if (m_italicAngle == 0 && m_italic) m_italicAngle = -15;
    if (descriptor != nullptr) {
        // The weight must be settled before the rules below test it. The bold flag of the
        // descriptor counts only when no weight is given, then standing for 700.
        m_weight = descriptor->GetFontWeight();
        if (m_weight == 0) m_weight = m_bold ? 700 : 400;
    }
    // The order decides, since "semibold" also contains "bold": at weight 400 the earlier rule
    // gives 600, where the plain one would give 700.
    const TWeightRule* rule =
        std::find_if(std::begin(kWeightRules), std::end(kWeightRules), [this, &name](const TWeightRule& r) {
            return (r.below ? m_weight < r.limit : m_weight > r.limit) &&
                   Contains(name, {r.words[0], r.words[1]});
        });
    if (rule != std::end(kWeightRules)) {
        m_weight = rule->weight;
        m_bold = rule->bold;
    } else {
        // Without a matching word, bold follows the weight, with the same limit of 600 that
        // ReadSfnt uses.
        m_bold = m_weight >= 600;
    }
    m_avgWidth = descriptor != nullptr ? descriptor->GetAvgWidth() : 0;
    if (m_avgWidth == 0) {
        // No letter widths are measured for these fonts, so a typical width has to do.
        if (font->IsCID() || font->IsSymbolic()) {
            m_avgWidth = m_fixedPitch ? 600 : 400;
        } else {
            bool sameWidths = true;
            const double* widths = font->GetWidths();
            double sum = 0, total = 0, first = -1;
            for (int letter = 0; letter < 26 && encoding != nullptr && widths != nullptr; ++letter) {
                const int code = encoding->Encode(static_cast<unsigned short>('a' + letter));
                // Letters without a usable code or width are left out of both sum and total, so
                // they do not pull the average down.
                if (code < 0 || code > 255 || widths[code] == 0) continue;
                if (first < 0) first = widths[code];
                sameWidths = sameWidths && widths[code] == first;
                sum += widths[code] * kLetterWeight[letter];
                total += kLetterWeight[letter];
            }
            const int space = encoding != nullptr ? encoding->Encode(static_cast<unsigned short>(' ')) : -1;
            if (space >= 0 && font->GetW0(space) != 0) {
                // The space counts in the average but not in the test for equal widths. With a of
                // 500, e of 450 and a space of 250, the sum is 118500 over a total of 330, about
                // 359.
                sum += font->GetW0(space) * kSpaceWeight;
                total += kSpaceWeight;
            }
            if (total != 0) m_avgWidth = sum / total;
            if (sameWidths) m_fixedPitch = true;
            // Comes after the fixed-pitch test because the fallback depends on its outcome.
            if (m_avgWidth == 0) m_avgWidth = m_fixedPitch ? 600 : 400;
        }
    }
    if (descriptor != nullptr) {
        m_ascent = descriptor->GetAscent();
        m_descent = descriptor->GetDescent();
        m_xHeight = descriptor->GetXHeight();
        m_capHeight = descriptor->GetCapHeight();
    }
}

// ---------------------------------------------------------------------------
// Collection headers

bool CTrueTypeCollection::CanRead(CBufferedInputStream* stream) {
    if (stream == nullptr || !stream->Reset()) return false;
    stream->SetBigEndian(true);
    // Leaves the stream right behind the tag, where the constructor continues with the version.
    return ReadULong(*stream) == kCollectionTag;
}

// The font count is bounded by the offsets the file can hold, and the names
// are read within a budget of the file's length (a name table that several
// fonts share is read once and gives its first font only): a hostile header
// can make neither 2^32 seeks nor one parse of the file per font.
CTrueTypeCollection::CTrueTypeCollection(CBufferedInputStream* stream) {
    if (!CanRead(stream)) return;
    // A negative length becomes 0 and is then refused by the size check below.
    const std::uint64_t streamLength = static_cast<std::uint64_t>(std::max(0LL, stream->GetLength()));
    ReadULong(*stream);
    const std::uint32_t numFonts = ReadULong(*stream);
    // Each font needs a four-byte offset after the header, so a file of 100 bytes can list at most
    // 22 fonts. The division avoids an overflow that a multiplication of the count could cause.
    if (streamLength < kCollectionHeaderSize || numFonts > (streamLength - kCollectionHeaderSize) / 4) {
        CVRN_LOG_ERROR(sz_Zidive, "Collection of {} fonts exceeds its length.", numFonts);
        return;
    }
    m_aOffsets.resize(numFonts);
    for (std::uint64_t& offset : m_aOffsets) offset = ReadULong(*stream);
    std::uint64_t budget = streamLength;
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    TTF::CTTF font;
    for (std::uint64_t index = 0; index < m_aOffsets.size(); ++index) {
        if (!stream->Seek(static_cast<long long>(m_aOffsets[index]))) continue;
        ReadULong(*stream);
        const std::uint16_t numTables = ReadUShort(*stream);
        for (int i = 0; i < 3; ++i) ReadUShort(*stream);
        // A font with 20 tables uses 332 bytes of the budget. Once the budget is spent the loop
        // ends, but the entries found so far and the full list of offsets remain.
        const std::uint64_t directory = kOffsetTableSize + kTableRecordSize * numTables;
        if (directory > budget) break;
        budget -= directory;
        TTableSpan name;
        for (std::uint16_t i = 0; i < numTables; ++i) {
            const std::uint32_t tag = ReadULong(*stream);
            ReadULong(*stream);
            const TTableSpan span{ReadULong(*stream), ReadULong(*stream)};
            if (tag == kNameTag) {
                name = span;
                // The rest of the directory can stay unread, because each round starts with its
                // own seek.
                break;
            }
        }
        if (name.length == 0 || !seen.emplace(name.offset, name.length).second) continue;
        if (name.length > budget) break;
        budget -= name.length;
        TTF::CName table;
        if (!ReadTable(*stream, name.offset, name.length, table)) continue;
        table.OnLoad(&font);
        SEntry entry;
        TText family, style;
        entry.offset = m_aOffsets[index];
        // The position in the collection, which differs from the position in m_aEntries as soon as
        // a font has been skipped.
        entry.index = index;
        if (table.GetFontNames(family, style, entry.name, entry.furtherNames))
            m_aEntries.push_back(std::move(entry));
    }
}

const CTrueTypeCollection::SEntry* CTrueTypeCollection::GetEntry(const unsigned short* name) const {
    if (m_aEntries.empty()) return nullptr;
    // Without a name the first font whose names could be read is returned. The pointer refers to
    // an element of m_aEntries and is valid only as long as this collection.
    if (name == nullptr) return &m_aEntries.front();
    for (const SEntry& entry : m_aEntries) {
        if (HasName(entry.name, entry.furtherNames, name)) return &entry;
    }
    CVRN_LOG_INFO(sz_Zidive, "Font {} not found in collection.", FontNameToUtf8(name));
    return nullptr;
}

// Works on the raw offsets, so it finds a font even where no name table could be read. On failure
// the argument keeps its value.
bool CTrueTypeCollection::GetFirstOffset(std::uint64_t& offset) const {
    if (m_aOffsets.empty()) return false;
    offset = m_aOffsets.front();
    return true;
}

}  // namespace PDF
