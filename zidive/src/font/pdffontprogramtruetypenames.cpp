// Glyph names, the built-in encoding and the Unicode maps of TrueType font
// programs: read off the character-map subtable through the standard
// encodings and the glyph list, and completed or overridden by the names of
// the post table.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "radeze/bselog.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {

namespace {

using ZAZ::Logging::sz_Zidive;

constexpr const char* kNotdef = ".notdef";
// post holds its version from this length on.
constexpr std::uint32_t kPostHeaderLength = 32;
// Codes below it are control codes, which name no glyph.
constexpr unsigned kFirstPrintable = 32;
constexpr unsigned kLastByte = 0xFF;
constexpr unsigned kSymbolBase = 0xF000;
constexpr unsigned kPrivateUseFirst = 0xE000;
constexpr unsigned kPrivateUseLast = 0xF8FF;

bool IsWindowsUnicode(const TTF::CEncodingRecord& record) {
    return record.platformID == TTF::kPlatformWindows && record.encodingID == 1;
}

bool IsWindowsSymbol(const TTF::CEncodingRecord& record) {
    return record.platformID == TTF::kPlatformWindows && record.encodingID == 0;
}

bool IsMacRoman(const TTF::CEncodingRecord& record) {
    return record.platformID == TTF::kPlatformMacintosh && record.encodingID == 0;
}

std::size_t GlyphEntries(const TTF::CEncodingRecord& record) {
    return std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size());
}

unsigned short MacRomanUnicode(unsigned code) {
    return g_iUnicode[g_iMacRomanEncoding[code & kLastByte]];
}

unsigned short WinAnsiUnicode(unsigned code) {
    return g_iUnicode[g_iWinAnsiEncoding[code & kLastByte]];
}

// The glyph name of a Unicode value of a (3,1) subtable: the WinAnsiEncoding
// name of a value up to 255 read as a code, else the glyph list's name; null
// when neither has one.
const char* UnicodeGlyphName(unsigned unicode) {
    if (unicode >= 1 && unicode <= kLastByte) {
        const char* name = CEncoding::m_winansi.Decode(static_cast<int>(unicode));
        if (name != nullptr && *name != '\0') return name;
    }
    const char* name = g_unicodetoglyphmap.Load().GetGlyphName(static_cast<unsigned short>(unicode));
    return name != nullptr && *name != '\0' ? name : nullptr;
}

// Calls visit(code, glyph) for each code a subtable of format 4 or 6 maps, in
// the subtable's order; format 4 codes once each.
template <class Visit>
void ForEachUnicodeCode(const TTF::CEncodingRecord& record, Visit visit) {
    if (record.format == 4) {
        ForEachFormat4Code(record, 0, 0xFFFF, visit);
    } else if (record.format == 6) {
        for (std::size_t j = 0; j < GlyphEntries(record) && record.firstCode + j <= 0xFFFF; ++j)
            visit(record.firstCode + static_cast<unsigned>(j), record.glyphIdArray[j]);
    }
}

// Calls visit(unicode, glyph) for each code of a format 0 or 6 subtable with
// the Unicode value it stands for: Mac OS Roman's for (1,0) (codes up to
// 255), WinAnsiEncoding's for a (3,1) format 0, symbolBase + code for a (3,0)
// format 0, the code itself for format 6 of platform 3.
template <class Visit>
void ForEachByteCodeUnicode(const TTF::CEncodingRecord& record, unsigned symbolBase, Visit visit) {
    if (record.format == 0) {
        for (unsigned code = 0; code < std::min<std::size_t>(kLastByte + 1, record.glyphIdArray.size());
             ++code) {
            const unsigned glyph = record.glyphIdArray[code];
            if (IsMacRoman(record)) visit(MacRomanUnicode(code), glyph);
            if (IsWindowsUnicode(record)) visit(WinAnsiUnicode(code), glyph);
            if (IsWindowsSymbol(record)) visit(symbolBase + code, glyph);
        }
    } else if (record.format == 6) {
        for (std::size_t j = 0; j < GlyphEntries(record) && record.firstCode + j <= 0xFFFF; ++j) {
            const unsigned code = record.firstCode + static_cast<unsigned>(j);
            if (IsMacRoman(record) && code <= kLastByte) visit(MacRomanUnicode(code), record.glyphIdArray[j]);
            if (record.platformID == TTF::kPlatformWindows) visit(code, record.glyphIdArray[j]);
        }
    }
}

// The (3,1), else (3,0), else (1,0) subtable of format 0, 4 or 6 (with
// symbol set for (3,0)), else the one GetEncodingIndex chooses; -1 when none.
int UnicodeMapIndex(CFontProgramTrueType& program, bool* symbol = nullptr) {
    for (const TTF::PlatformEncoding pair :
         {TTF::kWindowsUnicodeBmp, TTF::kWindowsSymbol, TTF::kMacintoshRoman}) {
        const int index = program.FindCMap(pair);
        if (index < 0) continue;
        if (symbol != nullptr) *symbol = pair == TTF::kWindowsSymbol;
        return index;
    }
    return program.GetEncodingIndex(false);
}

struct TGlyphRange {
    unsigned short first;
    unsigned short last;
    unsigned short unicode;
};

// Ranges of glyphs sorted by first, then last glyph, made disjoint in one
// pass: of ranges starting at one glyph the longer stays (of equal ones the
// smaller Unicode value), one inside the last kept is dropped, and one
// reaching beyond it is cut to start after it.
std::vector<TGlyphRange> Disjoint(std::vector<TGlyphRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const TGlyphRange& a, const TGlyphRange& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    });
    std::vector<TGlyphRange> kept;
    for (TGlyphRange range : ranges) {
        if (kept.empty()) {
            kept.push_back(range);
            continue;
        }
        TGlyphRange& last = kept.back();
        if (range.first == last.first) {
            if (range.last > last.last || (range.last == last.last && range.unicode < last.unicode))
                last = range;
        } else if (range.last <= last.last) {
            continue;
        } else {
            if (range.first <= last.last) {
                range.unicode = static_cast<unsigned short>(range.unicode + (last.last + 1 - range.first));
                range.first = static_cast<unsigned short>(last.last + 1);
            }
            kept.push_back(range);
        }
    }
    return kept;
}

// Names glyphs by a post table of version 1.0, 2.0 or 2.5 (any other
// version but 3.0 is logged); keep copies the table's own names, which move
// when the table changes.
void NameGlyphsByPost(std::vector<const char*>& names, const TTF::CPost& post,
                      const std::function<const char*(const char*)>& keep) {
    if (post.version == TTF::CPost::kVersion30) return;
    const std::size_t numGlyphs = names.size();
    if (post.version == TTF::CPost::kVersion10) {
        for (std::size_t glyph = 0; glyph < std::min<std::size_t>(numGlyphs, TTF::CPost::kStandardNames);
             ++glyph)
            names[glyph] = TTF::CTTF::m_szGlyph[TTF::CTTF::m_iGlyph[glyph]];
        return;
    }
    if (post.version != TTF::CPost::kVersion20 && post.version != TTF::CPost::kVersion25) {
        CVRN_LOG_ERROR(sz_Zidive, "Unimplemented post table version");
        return;
    }
    const std::size_t named = std::min({numGlyphs, std::size_t{post.numGlyphs}, post.glyphNameIndex.size()});
    const std::vector<std::string>& ownNames = post.Names();
    for (std::size_t glyph = 0; glyph < named; ++glyph) {
        const std::size_t nameIndex = post.glyphNameIndex[glyph];
        if (nameIndex < TTF::CPost::kStandardNames) {
            names[glyph] = TTF::CTTF::m_szGlyph[TTF::CTTF::m_iGlyph[nameIndex]];
        } else if (nameIndex - TTF::CPost::kStandardNames < ownNames.size()) {
            const std::string& own = ownNames[nameIndex - TTF::CPost::kStandardNames];
            names[glyph] = own.empty() ? nullptr : keep(own.c_str());
        }
    }
}

// Gives glyphs without a Unicode value (and, for a symbol font, those with a
// private-use one) the value of their post name in the glyph list.
void UnicodesByPostNames(std::vector<unsigned short>& unicodes, TTF::CTTF& font, bool symbol) {
    if (font.m_post.version == TTF::CPost::kVersion30) return;
    for (std::size_t glyph = 0; glyph < unicodes.size(); ++glyph) {
        unsigned short& unicode = unicodes[glyph];
        if (unicode != 0 && !(symbol && unicode >= kPrivateUseFirst && unicode <= kPrivateUseLast)) continue;
        const char* name = font.m_post.GetName(font, static_cast<std::uint16_t>(glyph));
        if (name == nullptr || *name == '\0' || std::strcmp(name, kNotdef) == 0) continue;
        const int listed = GetGlyphIndex(name);
        if (listed >= 0) unicode = g_iUnicode[listed];
    }
}

}  // namespace

const char* const* CFontProgramTrueType::OnGetCharset() {
    const int index = GetEncodingIndex(false);
    if (index < 0) return nullptr;
    if (!m_aCharsetCache.empty()) return m_aCharsetCache.data();
    const unsigned numGlyphs = m_ttf.m_maxp.numGlyphs;
    ResizeCache(m_aCharsetCache, numGlyphs, kNotdef);
    const TTF::CEncodingRecord& record = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    const auto name = [this, numGlyphs](unsigned glyph, const char* text) {
        if (glyph != 0 && glyph < numGlyphs && text != nullptr) m_aCharsetCache[glyph] = text;
    };
    switch (record.format) {
        case 0:
            for (unsigned code = kFirstPrintable;
                 code < std::min<std::size_t>(kLastByte + 1, record.glyphIdArray.size()); ++code) {
                if (IsMacRoman(record)) {
                    name(record.glyphIdArray[code], TTF::CTTF::m_szGlyph[TTF::CTTF::m_iMacOSEncoding[code]]);
                } else if (IsWindowsUnicode(record)) {
                    name(record.glyphIdArray[code], g_szGlyph[g_iWinAnsiEncoding[code]]);
                }
            }
            break;
        case 4:
        case 6:
            if (IsWindowsUnicode(record))
                ForEachUnicodeCode(record, [&name](unsigned code, unsigned glyph) {
                    if (glyph != 0) name(glyph, UnicodeGlyphName(code));
                });
            break;
        default:
            return m_aCharsetCache.data();
    }
    if (PostLength() >= kPostHeaderLength)
        NameGlyphsByPost(m_aCharsetCache, m_ttf.m_post, [this](const char* name) { return KeepName(name); });
    return m_aCharsetCache.data();
}

const char* const* CFontProgramTrueType::OnGetEncoding() {
    const int index = GetEncodingIndex(false);
    if (index < 0) return nullptr;
    if (!m_aEncodingCache.empty()) return m_aEncodingCache.data();
    const char* const* charset = OnGetCharset();
    ResizeCache(m_aEncodingCache, 256, nullptr);
    for (unsigned code = 0; code <= kLastByte; ++code)
        m_aEncodingCache[code] = g_szGlyph[g_iStandardEncoding[code]];
    const TTF::CEncodingRecord& record = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    const unsigned numGlyphs = m_ttf.m_maxp.numGlyphs;
    const auto name = [&](int code, unsigned glyph) {
        if (code >= 0 && code <= static_cast<int>(kLastByte) && glyph < numGlyphs && charset != nullptr &&
            charset[glyph] != nullptr)
            m_aEncodingCache[static_cast<std::size_t>(code)] = charset[glyph];
    };
    if (record.format == 0) {
        for (unsigned code = 0; code < std::min<std::size_t>(kLastByte + 1, record.glyphIdArray.size());
             ++code)
            name(static_cast<int>(code), record.glyphIdArray[code]);
    } else if (IsWindowsUnicode(record)) {
        ForEachUnicodeCode(record, [&name](unsigned unicode, unsigned glyph) {
            name(CEncoding::m_winansi.Encode(static_cast<unsigned short>(unicode)), glyph);
        });
    }
    return m_aEncodingCache.data();
}

const unsigned short* CFontProgramTrueType::OnGetGIDToUnicodeMap() {
    if (!m_aGIDToUnicodeCache.empty()) return m_aGIDToUnicodeCache.data();
    if (m_ttf.m_cmap.m_records.empty()) return nullptr;
    bool symbol = false;
    const int index = UnicodeMapIndex(*this, &symbol);
    if (index < 0) return nullptr;
    const unsigned numGlyphs = m_ttf.m_maxp.numGlyphs;
    ResizeCache(m_aGIDToUnicodeCache, numGlyphs, 0);
    const TTF::CEncodingRecord& record = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    const bool windows = record.platformID == TTF::kPlatformWindows;
    switch (record.format) {
        case 0:
        case 6:
            ForEachByteCodeUnicode(record, 0, [this, numGlyphs](unsigned unicode, unsigned glyph) {
                if (glyph < numGlyphs) m_aGIDToUnicodeCache[glyph] = static_cast<unsigned short>(unicode);
            });
            break;
        case 4:
            if (!windows) break;
            // The first code of a glyph wins; control codes name nothing.
            ForEachFormat4Code(record, kFirstPrintable, 0xFFFF, [&](unsigned code, std::uint16_t glyph) {
                if (glyph != 0 && glyph < numGlyphs && m_aGIDToUnicodeCache[glyph] == 0)
                    m_aGIDToUnicodeCache[glyph] = static_cast<unsigned short>(code);
            });
            break;
        default:
            break;
    }
    if (PostLength() >= kPostHeaderLength) UnicodesByPostNames(m_aGIDToUnicodeCache, m_ttf, symbol);
    return m_aGIDToUnicodeCache.data();
}

bool CFontProgramTrueType::OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges& glyphToUnicode) {
    unicodeToGlyph.Clear();
    glyphToUnicode.Clear();
    const int index = UnicodeMapIndex(*this);
    if (index < 0) return false;
    const TTF::CEncodingRecord& record = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    const unsigned numGlyphs = m_ttf.m_maxp.numGlyphs;
    const auto add = [&](unsigned unicode, unsigned glyph) {
        if (glyph != 0 && glyph < numGlyphs)
            unicodeToGlyph.Add(static_cast<unsigned short>(unicode), static_cast<unsigned short>(unicode),
                               static_cast<unsigned short>(glyph), false);
    };
    const bool windows = record.platformID == TTF::kPlatformWindows;
    switch (record.format) {
        case 0:
        case 6:
            // Codes of no Unicode value (Mac OS Roman and WinAnsiEncoding
            // control codes) give no range.
            ForEachByteCodeUnicode(record, kSymbolBase, [&add](unsigned unicode, unsigned glyph) {
                if (unicode != 0) add(unicode, glyph);
            });
            break;
        case 4:
            if (!windows) break;
            ForEachFormat4Run(record, 0, 0xFFFF, [&](unsigned first, unsigned last, std::size_t segment) {
                if (record.idRangeOffset[segment] == 0) {
                    // A delta segment maps its whole run as it stands.
                    unicodeToGlyph.Add(static_cast<unsigned short>(first), static_cast<unsigned short>(last),
                                       record.GetGlyph(segment, static_cast<std::uint16_t>(first)), false);
                    return;
                }
                for (unsigned code = first; code <= last; ++code)
                    add(code, record.GetGlyph(segment, static_cast<std::uint16_t>(code)));
            });
            break;
        default:
            break;
    }
    if (unicodeToGlyph.IsEmpty()) return false;

    std::vector<TGlyphRange> glyphRanges;
    glyphRanges.reserve(static_cast<std::size_t>(unicodeToGlyph.GetCount()));
    for (int i = 0; i < unicodeToGlyph.GetCount(); ++i) {
        const CCodeRange& range = unicodeToGlyph[i];
        glyphRanges.push_back({range.m_cid,
                               static_cast<unsigned short>(range.m_cid + (range.m_last - range.m_first)),
                               range.m_first});
    }
    for (const TGlyphRange& range : Disjoint(std::move(glyphRanges)))
        glyphToUnicode.Add(range.first, range.last, range.unicode, false);
    return true;
}

}  // namespace PDF
