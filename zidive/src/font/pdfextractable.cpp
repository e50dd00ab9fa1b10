/*
 * Gives the codes of a PDF font Unicode values that text can be extracted by, and separates codes
 * that share a value but show different glyphs. Both entry points collect records for codes that
 * have a value or show a glyph, sort them by value and glyph, and pass them to ResolveDuplicates
 * with two callbacks: one picks the record that gives way, the other finds it a new value.
 * CUsedValues must be filled from all records before that step. If nothing changed, the existing
 * map fills the output array; otherwise WriteRecords does, and refills a ToUnicode map on request.
 */
#include "zidive/font/pdfextractable.h"

#include <algorithm>
#include <vector>

#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontencoding.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {

namespace {

constexpr int kPrivateFirst = 0xE000;
// 0xF8FF is left to the system's own mark.
constexpr int kPrivateLast = 0xF8FE;
constexpr int kNoGlyph = 0xFFFF;
// Codes and CIDs are 16-bit, and so are the values a record can take.
constexpr int kMaxCodes = 0x10000;

// Turns away zero, controls, direction marks, line separators, surrogate halves and the specials
// near the end of the 16-bit range. Private-use values pass, so CollectSimple keeps one that comes
// from the map and tests guesses separately with IsPrivateUse.
bool IsUsable(int v) {
    return v != 0 && !(v >= 1 && v <= 31) && !(v >= 0x7F && v <= 0x9F) && !(v >= 0x200E && v <= 0x200F) &&
           !(v >= 0x2028 && v <= 0x202E) && !(v >= 0xD800 && v <= 0xDFFF) && !(v >= 0xFFF9 && v <= 0xFFFC);
}

bool IsPrivateUse(int v) {
    return v >= kPrivateFirst && v <= 0xF8FF;
}

// The value of a code when its text is one unit; -1 otherwise.
int SingleValue(const IToUnicode* map, int code) {
    // No map and a text of several units both give -1, while a single zero unit gives 0, so
    // callers that need a character test for a value above zero.
    if (map == nullptr) return -1;
    unsigned short text[2] = {};
    return map->GetUnicodes(static_cast<unsigned short>(code), text, 2) == 1 ? text[0] : -1;
}

// The glyphs of a font's codes: its code-to-glyph map, else the code itself,
// with outlines asked of the program once per glyph.
class CGlyphSource {
public:
    // The map pointer is borrowed from the font, which drops its map when the CID count grows or
    // programs are merged, so a glyph source must not be kept across such calls.
    explicit CGlyphSource(CFont* font)
        : m_map(font->GetToGIDMap()), m_mapCount(font->GetCIDCount()), m_program(font->GetFontProgram()) {
        m_glyphCount = m_program != nullptr ? m_program->OnGetGlyphCount() : 0;
    }

    bool HasMap() const { return m_map != nullptr; }
    CFontProgram* Program() const { return m_program; }
    int Glyph(int code) const {
        if (m_map == nullptr) return code;
        // With a map of 256 entries, code 300 has no glyph and gives 0xFFFF; with no map at all,
        // the same code is glyph 300.
        return code < m_mapCount ? m_map[code] : kNoGlyph;
    }
    bool HasOutline(int glyph) {
        if (m_program == nullptr || glyph < 0 || glyph >= m_glyphCount) return false;
        // Filled at the first question, with -1 for a glyph not asked about yet. The element type
        // is signed because plain char may not be.
        if (m_outline.empty()) m_outline.assign(static_cast<std::size_t>(m_glyphCount), -1);
        signed char& known = m_outline[static_cast<std::size_t>(glyph)];
        if (known < 0) known = m_program->OnHasGlyphOutline(glyph) ? 1 : 0;
        return known == 1;
    }
    // A glyph to show: a number in range, and with an outline when the font
    // has no map to vouch for it.
    bool Shows(int code) {
        const int glyph = Glyph(code);
        return glyph >= 1 && glyph <= 0xFFFE && (m_map != nullptr || HasOutline(glyph));
    }

private:
    const unsigned short* m_map;
    int m_mapCount;
    CFontProgram* m_program;
    int m_glyphCount = 0;
    std::vector<signed char> m_outline;
};

// How many records hold each value.
class CUsedValues {
public:
    // Counts rather than flags, since several records can start with one value, and it becomes
    // free when the last of them moves away.
    CUsedValues() : m_count(kMaxCodes, 0) {}
    bool Has(int value) const { return value >= 0 && value < kMaxCodes && m_count[value] != 0; }
    void Add(int value) {
        if (value >= 0 && value < kMaxCodes) ++m_count[value];
    }
    void Move(int from, int to) {
        if (from >= 0 && from < kMaxCodes) --m_count[from];
        Add(to);
    }
    // The first value from cursor up to last that no record holds, the
    // cursor moved past it; -1 when none is left.
    int TakeFree(int& cursor, int last) {
        while (cursor <= last && Has(cursor)) ++cursor;
        // The caller keeps the cursor, so repeated calls cross the range once in total; a value
        // freed behind the cursor is not offered again.
        return cursor <= last ? cursor++ : -1;
    }

private:
    std::vector<int> m_count;
};

void SortRecords(std::vector<TMappingRecord>& records) {
    std::sort(records.begin(), records.end(), [](const TMappingRecord& a, const TMappingRecord& b) {
        return mapping_comp_unicode(&a, &b) < 0;
    });
}

// The small letter of a capital and the other way round, when no record has
// it; -1 otherwise.
int SwappedCase(int value, const CUsedValues& used) {
    int swapped = -1;
    if (value >= 'A' && value <= 'Z') swapped = value + 32;
    if (value >= 'a' && value <= 'z') swapped = value - 32;
    return swapped >= 0 && !used.Has(swapped) ? swapped : -1;
}

// Gives every run of records of one value a single glyph. The runs are
// sorted by glyph; walking a run pair by pair, the record that loses a
// collision takes a value no record has (newValue; -1 leaves the pair as it
// is), and the winner meets the next record. A value handed out is new, so
// the records never need sorting again: one pass, however long the runs.
template <class ChangeFirst, class NewValue>
bool ResolveDuplicates(std::vector<TMappingRecord>& records, CUsedValues& used, ChangeFirst changeFirst,
                       NewValue newValue) {
    bool changed = false;
    for (std::size_t start = 0; start < records.size();) {
        std::size_t end = start + 1;
        while (end < records.size() && records[end].unicode == records[start].unicode) ++end;
        // The survivor still holds the run's original value at each step, so changeFirst can rely
        // on p and q having equal values.
        std::size_t survivor = start;
        for (std::size_t next = start + 1; next < end; ++next) {
            TMappingRecord& p = records[survivor];
            TMappingRecord& q = records[next];
            // Codes that show the same glyph may share their text, so neither is changed.
            if (p.glyph == q.glyph) {
                survivor = next;
                continue;
            }
            const bool first = changeFirst(p, q);
            TMappingRecord& loser = first ? p : q;
            const int value = newValue(loser);
            if (value < 0) {
                survivor = next;
                continue;
            }
            // The count moves before the record is overwritten, because the old value is needed to
            // release it. If value 65 is on glyphs 3 and 7 and the second gives way, glyph 7's
            // record becomes 97 when that is free.
            used.Move(loser.unicode, value);
            loser.unicode = value;
            changed = true;
            if (first) survivor = next;
        }
        start = end;
    }
    return changed;
}

void WriteRecords(const std::vector<TMappingRecord>& records, wchar_t* unicodes, int count, CToUnicode* map) {
    // Codes without a record read as 0. A record with value 0 does too, and is left out of the
    // map. Clearing comes first so that no former entry remains, and Invert follows the last
    // addition.
    std::fill(unicodes, unicodes + count, 0);
    if (map != nullptr) map->Clear();
    for (const TMappingRecord& record : records) {
        if (record.code < count) unicodes[record.code] = static_cast<wchar_t>(record.unicode);
        if (map != nullptr && record.unicode > 0)
            map->AddUnicode(record.code, static_cast<unsigned short>(record.unicode));
    }
    if (map != nullptr) map->Invert();
}

// The simple font's records before duplicates are resolved; changed tells
// whether any value is not the ToUnicode map's.
std::vector<TMappingRecord> CollectSimple(CGlyphSource& glyphs, const IToUnicode* map,
                                          const IToUnicode* guessed, int count, bool& changed) {
    std::vector<TMappingRecord> records;
    int cursor = kPrivateFirst;
    for (int code = 0; code < count; ++code) {
        const int glyph = glyphs.Glyph(code);
        const int value = SingleValue(map, code);
        if (value > 0 && IsUsable(value)) {
            records.push_back({static_cast<unsigned short>(code), glyph, value, 0});
            continue;
        }
        // A code without a value is dropped unless it shows a glyph. Code 0, and codes whose value
        // is unusable, go on to be given another one.
        if (value <= 0 && code != 0 && !glyphs.Shows(code)) continue;
        const int guess = SingleValue(guessed, code);
        if (guess > 0 && IsUsable(guess) && !IsPrivateUse(guess)) {
            records.push_back({static_cast<unsigned short>(code), glyph, guess, 0});
            changed = true;
            continue;
        }
        // Private values follow the code where they can: code 5 gets 0xE005. If the map already
        // uses 0xE005, code 5 takes 0xE006 and code 6 then 0xE007, as the cursor does not go back.
        // From code 0x18FF on, the start lies past kPrivateLast and no record is made.
        cursor = std::max(cursor, kPrivateFirst + code);
        while (cursor <= kPrivateLast && map != nullptr &&
               map->Encode(static_cast<unsigned short>(cursor)) >= 0)
            ++cursor;
        if (cursor > kPrivateLast) continue;
        records.push_back({static_cast<unsigned short>(code), glyph, cursor++, 0});
        changed = true;
    }
    return records;
}

}  // namespace

int mapping_comp_unicode(const void* left, const void* right) {
    const auto* a = static_cast<const TMappingRecord*>(left);
    const auto* b = static_cast<const TMappingRecord*>(right);
    if (a->unicode != b->unicode) return a->unicode < b->unicode ? -1 : 1;
    if (a->glyph != b->glyph) return a->glyph < b->glyph ? -1 : 1;
    return 0;
}

void MakeEncodingExtractable(CEncoding* encoding, CFont* font, wchar_t* unicodes, int count,
                             bool rewriteToUnicode) {
    // A null encoding fails the cast as well. These returns leave the caller's array untouched.
    if (dynamic_cast<CSimpleEncoding*>(encoding) == nullptr || font == nullptr || font->IsCID() ||
        unicodes == nullptr || count <= 0)
        return;
    count = std::min(count, kMaxCodes);
    IToUnicode* map = font->GetToUnicode();
    if (map == nullptr) map = encoding;
    CGlyphSource glyphs(font);
    bool changed = false;
    std::vector<TMappingRecord> records = CollectSimple(glyphs, map, font->GuessToUnicode(), count, changed);
    SortRecords(records);
    const bool ownValues = static_cast<IToUnicode*>(encoding) != map && encoding->HasUnicodes();
    const auto* differences = dynamic_cast<CDifferenceEncoding*>(encoding);
    const CEncoding* base = differences != nullptr ? differences->GetBase() : nullptr;
    CUsedValues used;
    for (const TMappingRecord& record : records) used.Add(record.unicode);
    const auto changeFirst = [&](const TMappingRecord& p, const TMappingRecord& q) {
        const int value = p.unicode;
        // When just one of the two has no glyph, that one gives way, and the value stays with the
        // code that has one.
        if ((p.glyph == kNoGlyph) != (q.glyph == kNoGlyph)) return p.glyph == kNoGlyph;
        if (glyphs.Program() != nullptr && value > 32 &&
            glyphs.HasOutline(p.glyph) != glyphs.HasOutline(q.glyph))
            return false;
        if (ownValues) return encoding->Encode(static_cast<unsigned short>(value)) == p.code;
        if (base != nullptr) return base->Encode(static_cast<unsigned short>(value)) == p.code;
        return value == p.code;
    };
    // Starts again at 0xE000, apart from the cursor in CollectSimple; values given out there are
    // already in used and get skipped.
    int cursor = kPrivateFirst;
    const auto newValue = [&](const TMappingRecord& record) {
        if (const int swapped = SwappedCase(record.unicode, used); swapped >= 0) return swapped;
        const int winAnsi = record.code < 256 ? SingleValue(&CEncoding::m_winansi, record.code) : -1;
        if (winAnsi > 0 && !used.Has(winAnsi)) return winAnsi;
        if (const int free = used.TakeFree(cursor, kPrivateLast); free >= 0) return free;
        // With private use exhausted, the code falls back to its WinAnsi value, which another
        // record may hold, or to 0, which WriteRecords stores as no text.
        return std::max(winAnsi, 0);
    };
    if (records.size() >= 2 && ResolveDuplicates(records, used, changeFirst, newValue)) changed = true;
    // The existing map serves as it is, so no new ToUnicode map is made here even when
    // rewriteToUnicode is set.
    if (!changed) {
        map->GetCIDToUnicodeMap(unicodes, count);
        return;
    }
    WriteRecords(records, unicodes, count, rewriteToUnicode ? font->CreateToUnicode() : nullptr);
}

namespace {

// The ToUnicode map of a CID-keyed font without one whose CMap gives no
// values: its codes as far as they are characters, controls and invisibles
// moved to private use.
void FillDefaultRanges(CToUnicode& map, int count) {
    struct TRange {
        unsigned short first, last, value;
    };
    // The moved ranges lie end to end: codes 1 to 31 take 0xE000 to 0xE01E, 0x7F to 0x9F take
    // 0xE01F to 0xE03F, and the last of them ends at 0xE048. The table stops at 0xD7FF, just below
    // the surrogates.
    static constexpr TRange kLarge[] = {
        {1, 31, 0xE000},          {32, 126, 32},
        {0x7F, 0x9F, 0xE01F},     {0xA0, 0x200D, 0xA0},
        {0x200E, 0x200F, 0xE040}, {0x2010, 0x2027, 0x2010},
        {0x2028, 0x202E, 0xE042}, {0x202F, 0xD7FF, 0x202F},
    };
    // Fills private use exactly: code 0x18FF gets 0xE000 + 0x18FE, which is kPrivateLast. Neither
    // table covers code 0.
    static constexpr TRange kSmall[] = {{1, 0x18FF, 0xE000}};
    // A font of this many CIDs is taken for one whose CIDs are characters.
    constexpr int kCharacterCollection = 6400;
    const bool large = count >= kCharacterCollection;
    const TRange* begin = large ? std::begin(kLarge) : std::begin(kSmall);
    const TRange* end = large ? std::end(kLarge) : std::end(kSmall);
    for (const TRange* range = begin; range != end; ++range)
        map.AddUnicodeRange(range->first, range->last, &range->value, 1);
    map.Invert();
}

// The CMap's values are its private-use default when they run 0xE000 + CID.
bool IsPrivateUseDefault(const CCMapEncoding& encoding, int count) {
    // Looks at the two ends alone: with 100 codes, code 0 must give 0xE000 and code 99 must give
    // 0xE063.
    return count > 0 && SingleValue(&encoding, 0) == kPrivateFirst &&
           SingleValue(&encoding, count - 1) == kPrivateFirst + count - 1;
}

class CCidCollector {
public:
    CCidCollector(CCMapEncoding* encoding, CFont* font, int count)
        : m_encoding(encoding), m_glyphs(font), m_count(count) {
        CFontProgram* program = m_glyphs.Program();
        m_glyphCount = program != nullptr && font->GetFontDescriptor() != nullptr ? program->OnGetGlyphCount()
                                                                                  : kNoGlyph;
        // Without a map a code is its own glyph number, so codes past the last glyph are not
        // visited: 500 glyphs limit a count of 65536 to 500 codes.
        m_codes = m_glyphCount < count && !m_glyphs.HasMap() ? m_glyphCount : count;
        m_ignoreCMap = IsPrivateUseDefault(*encoding, m_codes);
    }

    int Codes() const { return m_codes; }
    bool IgnoresCMap() const { return m_ignoreCMap; }
    CGlyphSource& Glyphs() { return m_glyphs; }
    int& Cursor() { return m_cursor; }

    std::vector<TMappingRecord> Collect(const CToUnicode& map, const IToUnicode* guessed, bool& changed) {
        CCodeRanges single;
        map.GetRanges(single);
        std::vector<TMappingRecord> records;
        for (int code = 0; code < m_codes; ++code) {
            int value = -1;
            int priority = kPriorityToUnicode;
            // Values run on within a range: if it starts at code 10 with value 65, code 12 gets
            // 67.
            if (const CCodeRange* range = single.Find(static_cast<unsigned short>(code)))
                value = range->m_cid + (code - range->m_first);
            if (value < 1) {
                // Such a code takes its value from elsewhere, so the result differs from the map
                // and must be written from the records.
                if (map.HasTextRange(static_cast<unsigned short>(code))) changed = true;
                value = m_ignoreCMap ? -1 : SingleValue(m_encoding, code);
                priority = kPriorityCMap;
            }
            if (value < 1) {
                value = SingleValue(guessed, code);
                priority = kPriorityGuessed;
                if (value >= 1) changed = true;
            }
            Record(records, code, value, priority, changed);
        }
        return records;
    }

private:
    // A usable value is stored as it is. An unusable one is replaced by a private-use value but
    // keeps its priority. A code without a value gets a record if it shows a glyph or is code 0,
    // at private-use priority.
    void Record(std::vector<TMappingRecord>& records, int code, int value, int priority, bool& changed) {
        const int glyph = m_glyphs.Glyph(code);
        if (value >= 1 && IsUsable(value)) {
            records.push_back({static_cast<unsigned short>(code), glyph, value, priority});
            return;
        }
        const bool fallback = value >= 1;
        if (!fallback) {
            const bool shows =
                glyph > 0 && glyph < m_glyphCount && (m_glyphs.HasMap() || m_glyphs.HasOutline(glyph));
            if (code != 0 && !shows) return;
            priority = kPriorityPrivateUse;
        }
        if (fallback && m_cursor > kPrivateLast) {
            records.push_back({static_cast<unsigned short>(code), glyph, value, priority});
            return;
        }
        while (m_cursor <= kPrivateLast && IsTaken(m_cursor)) ++m_cursor;
        // Values held by records collected so far are not tested; a clash with one is left to
        // ResolveDuplicates.
        if (m_cursor <= kPrivateLast) {
            records.push_back({static_cast<unsigned short>(code), glyph, m_cursor++, priority});
            changed = true;
        } else if (fallback) {
            records.push_back({static_cast<unsigned short>(code), glyph, value, priority});
        }
    }

    // A private-use value the CMap gives a code that shows a glyph.
    bool IsTaken(int value) {
        const int code = m_encoding->EncodeEx(static_cast<unsigned short>(value));
        if (code < 1) return false;
        if (!m_glyphs.HasMap()) return code < m_glyphCount && m_glyphs.HasOutline(code);
        if (code >= m_count) return false;
        const int glyph = m_glyphs.Glyph(code);
        // Glyph 0 counts as shown if it has an outline, other glyphs in range on the map's word
        // alone. A private value whose code shows nothing can therefore go to another code.
        return glyph < m_glyphCount && (glyph != 0 || m_glyphs.HasOutline(0));
    }

    CCMapEncoding* m_encoding;
    CGlyphSource m_glyphs;
    int m_count;
    int m_glyphCount = kNoGlyph;
    int m_codes = 0;
    bool m_ignoreCMap = false;
    int m_cursor = kPrivateFirst;
};

}  // namespace

void MakeCmapEncodingExtractable(CCMapEncoding* encoding, CFont* font, wchar_t* unicodes, int count,
                                 bool rewriteToUnicode) {
    if (encoding == nullptr || font == nullptr || !font->IsCID() || unicodes == nullptr || count <= 0) return;
    count = std::min(count, kMaxCodes);
    auto* map = dynamic_cast<CToUnicode*>(font->GetToUnicode());
    if (map == nullptr) {
        if (encoding->HasUnicodes()) {
            encoding->GetCIDToUnicodeMap(unicodes, count);
            return;
        }
        // Declared outside the choice below so that the reference stays valid until the values
        // have been read.
        CToUnicode local(encoding);
        CToUnicode& made = rewriteToUnicode ? *font->CreateToUnicode() : local;
        FillDefaultRanges(made, count);
        made.GetCIDToUnicodeMap(unicodes, count);
        return;
    }
    CCidCollector collector(encoding, font, count);
    // Ignoring the CMap's default values counts as a change from the start, so the array is
    // written from the records.
    bool changed = collector.IgnoresCMap();
    std::vector<TMappingRecord> records = collector.Collect(*map, font->GuessToUnicode(), changed);
    SortRecords(records);
    CUsedValues used;
    for (const TMappingRecord& record : records) used.Add(record.unicode);
    CGlyphSource& glyphs = collector.Glyphs();
    const auto changeFirst = [&](const TMappingRecord& p, const TMappingRecord& q) {
        const auto missing = [](int glyph) { return glyph == 0 || glyph == kNoGlyph; };
        // Any other glyph wins over glyph 0, and glyph 0 wins over no glyph: against glyph 12 the
        // record with glyph 0 gives way, against 0xFFFF it stays.
        if ((q.glyph == kNoGlyph && p.glyph != kNoGlyph) || (!missing(p.glyph) && q.glyph == 0)) return false;
        if ((p.glyph == kNoGlyph && q.glyph != kNoGlyph) || (p.glyph == 0 && !missing(q.glyph))) return true;
        if (glyphs.Program() != nullptr && p.unicode > 32 &&
            glyphs.HasOutline(p.glyph) != glyphs.HasOutline(q.glyph))
            return false;
        // The lower priority number gives way. At equal priority the first record does if the
        // second's value equals its code, so a second record with code 65 keeps value 65.
        if (p.priority != q.priority) return p.priority < q.priority;
        return q.unicode == q.code;
    };
    int& cursor = collector.Cursor();
    // Last resort once private use is exhausted: the next usable value from 32 up that no record
    // holds. When these run out too, -1 makes ResolveDuplicates leave the pair as it is.
    int usable = 32;
    const auto newValue = [&](const TMappingRecord& record) {
        if (const int swapped = SwappedCase(record.unicode, used); swapped >= 0) return swapped;
        const int winAnsi = record.code < 256 ? SingleValue(&CEncoding::m_winansi, record.code) : -1;
        if (winAnsi > 0 && !used.Has(winAnsi)) return winAnsi;
        if (const int free = used.TakeFree(cursor, kPrivateLast); free >= 0) return free;
        while (usable < 0xFFFF && (used.Has(usable) || !IsUsable(usable))) ++usable;
        return usable < 0xFFFF ? usable++ : -1;
    };
    if (records.size() >= 2 && ResolveDuplicates(records, used, changeFirst, newValue)) changed = true;
    if (!changed) {
        map->GetCIDToUnicodeMap(unicodes, count);
        return;
    }
    WriteRecords(records, unicodes, count, rewriteToUnicode ? font->CreateToUnicode() : nullptr);
}

}  // namespace PDF
