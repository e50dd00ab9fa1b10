// CFF subsetting: the glyphs kept glyphs need, the font cut to its glyph set
// (made CID-keyed first for a CID font) and written without subroutines
// where that is smaller, and copies of glyphs under new codes.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "font/pdffontprogramtype1c.h"
#include "radeze/bseerror.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

constexpr int kModeCIDFont = 1;
constexpr int kModeSimpleFont = 2 | 4;
constexpr int kCodes = 256;

// Moves glyph from's data to glyph to, whose data were dropped before.
void MoveGlyph(CFF::CDictionary& top, int from, int to) {
    top.m_charStrings.SwapEntries(from, to);
    top.m_pCharset[to] = top.m_pCharset[from];
    if (top.m_pFDSelect != nullptr) top.m_pFDSelect[to] = top.m_pFDSelect[from];
}

void DropGlyph(CFF::CDictionary& top, int gid) {
    top.m_charStrings.FreeEntry(gid);
    top.m_pCharset[gid] = 0;
}

}  // namespace

bool CFontProgramType1C::OnPrepareSubsetting() {
    std::vector<unsigned char>& set = GlyphSet();
    CFF::CDictionary* top = Dictionary();
    if (set.empty() || top == nullptr) return false;
    // The kept glyphs of a name-keyed font are interpreted, as repaired, for
    // the components of their accented characters; the others wait for the
    // subsetting, which interprets only what it keeps.
    const int count = std::min(OnGetGlyphCount(), static_cast<int>(set.size()));
    if (top->IsCIDKeyed()) set[0] = 1;
    CType2SeacChecker seacs(top, set.data());
    for (int gid = 0; gid < count; ++gid) {
        // Components marked above gid are parsed in their turn.
        if (!top->IsCIDKeyed() && set[static_cast<std::size_t>(gid)] != 0) {
            if (!m_cff.RepairGlyph(gid)) return false;
            seacs.Parse(gid);
        }
        if (top->m_pCharset != nullptr && top->m_pCharset[gid] == 0) set[static_cast<std::size_t>(gid)] = 1;
    }
    return true;
}

bool CFontProgramType1C::OnDoSubsetting(int mode) {
    std::vector<unsigned char>& set = GlyphSet();
    CFF::CDictionary* top = Dictionary();
    if (set.empty() || top == nullptr || top->m_pCharset == nullptr) return false;
    // Only the kept glyphs are interpreted; the others are dropped unread.
    if (!m_cff.RepairGlyphs(&set)) return false;
    if ((mode & kModeCIDFont) != 0 && !top->IsCIDKeyed()) {
        if ((mode & kModeSimpleFont) != 0 || !m_cff.ConvertToCID(nullptr)) return false;
        // Names and codes are gone; glyph numbers stay.
        m_aCharsetCache = {};
        m_aEncodingCache = {};
        m_aGIDToUnicodeCache = {};
    }
    const int count = std::min(OnGetGlyphCount(), static_cast<int>(set.size()));
    std::vector<bool> usedFontDicts(static_cast<std::size_t>(std::max(top->m_nFDArray, 0)));
    int kept = 0;
    for (int gid = 0; gid < count; ++gid) {
        if (set[static_cast<std::size_t>(gid)] == 0) {
            DropGlyph(*top, gid);
            continue;
        }
        if (kept != gid) MoveGlyph(*top, gid, kept);
        set[static_cast<std::size_t>(kept)] = 1;
        if (top->IsCIDKeyed() && top->m_pFDSelect != nullptr && top->m_pFDSelect[kept] < top->m_nFDArray)
            usedFontDicts[top->m_pFDSelect[kept]] = true;
        ++kept;
    }
    m_cff.ForgetUnrepairedGlyphs();
    if (kept == OnGetGlyphCount()) return false;
    for (int gid = count; gid < OnGetGlyphCount(); ++gid) DropGlyph(*top, gid);
    top->m_charStrings.Alloc(kept);
    // The kept charstrings no longer hold those of the whole font.
    top->m_charStrings.OwnEntries();
    set.resize(static_cast<std::size_t>(kept));
    // The FDArray keeps its length, so that FDSelect entries stay valid.
    for (std::size_t fd = 0; fd < usedFontDicts.size(); ++fd)
        if (!usedFontDicts[fd] && top->m_apFDArray[fd] != nullptr) top->m_apFDArray[fd]->Clear();
    // The kept glyphs seldom need more than a few of the subroutines the
    // whole font shares; written without them the subset is far smaller.
    m_cff.InlineSubroutines();
    DropGlyphCaches();
    return true;
}

int CFontProgramType1C::OnDuplicateGlyph(int gid, int code, const char* name) {
    CFF::CDictionary* top = Dictionary();
    const int count = OnGetGlyphCount();
    if (gid < 0 || gid >= count || code == 0 || count >= kMaxCFFGlyphs || top->m_pCharset == nullptr ||
        !GlyphsRepaired())
        return 0;
    // A CID takes 16 bits.
    if (top->IsCIDKeyed() && (code < 0 || code > 0xFFFF)) return 0;
    GrowGlyphArrays(*top, count + 1);
    const CFF::CData& source = top->m_charStrings.Entry(gid);
    CFF::CData& copy = top->m_charStrings.Entry(count);
    copy.Alloc(static_cast<unsigned long>(source.m_nLength));
    if (source.m_nLength != 0)
        std::memcpy(copy.m_pData, source.m_pData, static_cast<std::size_t>(source.m_nLength));
    if (top->IsCIDKeyed()) {
        top->m_pCharset[count] = static_cast<unsigned short>(code);
        if (top->m_pFDSelect != nullptr) top->m_pFDSelect[count] = top->m_pFDSelect[gid];
    } else {
        top->m_pCharset[count] =
            static_cast<unsigned short>(name != nullptr ? m_cff.PutString(name) : NewDuplicateName(gid));
        if (code > 0 && code < kCodes) top->m_aEncoding[code] = top->m_pCharset[count];
        m_aEncodingCache = {};
    }
    ExtendCaches(gid);
    return count;
}

void CFontProgramType1C::ExtendCaches(int gid) {
    try {
        if (!m_aWidthCache.empty()) m_aWidthCache.push_back(m_aWidthCache[static_cast<std::size_t>(gid)]);
        if (!GlyphSet().empty()) GlyphSet().push_back(0);
        if (!m_aCharsetCache.empty())
            m_aCharsetCache.push_back(GlyphName(m_cff, Dictionary()->m_pCharset[OnGetGlyphCount() - 1]));
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
    m_aGIDToUnicodeCache = {};
    m_aGIDToCID = {};
}

int CFontProgramType1C::NewDuplicateName(int gid) {
    for (int n = 0;; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "g%d.dup%d", gid, n);
        const int strings = m_cff.m_stringIndex.m_nCount;
        const int sid = m_cff.PutString(name);
        if (m_cff.m_stringIndex.m_nCount > strings) return sid;
    }
}

}  // namespace PDF
