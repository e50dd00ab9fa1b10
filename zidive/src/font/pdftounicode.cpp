/*
 * Maps character keys (CIDs or codes) to Unicode text and back, from ToUnicode CMaps, identity
 * names, font programs or single additions. Additions wait in a pending list until Invert resolves
 * overlaps into two sorted tables, one of ranges with single-unit values and one of ranges with
 * longer texts, and indexes the first by value for the way back; lookups do not see pending
 * entries. Keys the tables lack fall to a character collection and then to the encoding. A reader
 * class scans CMap streams and feeds the map, and the factories at the end choose between a stream
 * and an identity name.
 */
#include "zidive/font/pdftounicode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "font/pdfrangecover.h"
#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/psscanner.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
namespace {

// The names a "usecmap" refers to are short; longer ones are cut.
constexpr std::size_t kMaxNameLength = 79;

// The identity collection names no character: its CIDs are glyph numbers or
// a producer's own codes, not Unicode values.
constexpr COrdering kIdentityOrdering = {"Identity", nullptr, 0, nullptr, 0, nullptr};

// Whether two ranges map their keys by the same offset.
bool SameMapping(const CCodeRange& a, const CCodeRange& b) {
    // The offsets are compared modulo 0x10000, so a value below its key is no special case: keys
    // from 0x10 with value 5 and keys from 0x20 with value 0x15 both have the offset 0xFFF5.
    return static_cast<unsigned short>(a.m_cid - a.m_first) ==
           static_cast<unsigned short>(b.m_cid - b.m_first);
}

// The count is unsigned because the range 0 to 0xFFFF has 0x10000 keys, one more than an unsigned
// short holds.
unsigned Length(const CCodeRange& range) {
    return static_cast<unsigned>(range.m_last) - range.m_first + 1;
}

// The range holding key in sorted, disjoint ranges.
template <class Range>
const Range* FindContaining(const Range* begin, const Range* end, unsigned short key) {
    // This finds the first range that begins after key, so the range before it is the one
    // candidate; with none before it, key lies below the whole table.
    const Range* found = std::upper_bound(
        begin, end, key, [](unsigned short k, const Range& range) { return k < range.m_first; });
    if (found == begin) return nullptr;
    --found;
    return key <= found->m_last ? found : nullptr;
}

// Copies the 0-ended text into out and raises its last unit by distance,
// carrying into the unit before it; the number of units.
unsigned long CopyRaised(const unsigned short* text, unsigned distance, unsigned short key,
                         unsigned short* out, unsigned long size) {
    unsigned long length = 0;
    while (text[length] != 0) ++length;
    if (length == 0) return 0;
    // A text that does not fit is cut and copied without being raised, as the unit to raise may
    // lie beyond the cut.
    if (length > size) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ToUnicode string overflow for CID {:d}.", key);
        std::copy(text, text + size, out);
        return size;
    }
    std::copy(text, text + length, out);
    // The carry is plain 16-bit arithmetic: 0x0041 0xFFFF raised by 2 becomes 0x0042 0x0001. A
    // carry out of the first unit is dropped.
    for (unsigned long i = length; i-- > 0 && distance != 0;) {
        const unsigned raised = out[i] + distance;
        out[i] = static_cast<unsigned short>(raised);
        distance = raised >> 16;
    }
    return length;
}

// Raises the last unit of a text by one, carrying; false when the carry runs
// out of units.
bool Increment(unsigned short* text, unsigned long length) {
    // A unit that wraps to 0 passes the carry to the one before it. On false each unit has become
    // 0, so the text must not be used any more.
    for (unsigned long i = length; i-- > 0;) {
        if (++text[i] != 0) return true;
    }
    return false;
}

// Gives the CIDs of CMap ranges (code ranges with their first CID) their
// codes as text, but for ranges whose CIDs pass the last CID and a range of
// the code 0 alone; false once the map is full.
bool AddCodesAsText(CToUnicode& map, const CCodeRange* ranges, int count) {
    for (int i = 0; i < count; ++i) {
        const CCodeRange& range = ranges[i];
        // The range is turned round, its CIDs becoming keys and its codes values: codes 0x20 to
        // 0x7E with first CID 1 give the CIDs 1 to 95 the texts U+0020 to U+007E. A first CID of
        // 0xFFF0 with 0x20 codes would end at 0x1000F and is passed over.
        const unsigned lastCID = range.m_cid + static_cast<unsigned>(range.m_last - range.m_first);
        if (lastCID > 0xFFFF || (range.m_first == 0 && range.m_last == 0)) continue;
        const unsigned short code = range.m_first;
        if (!map.AddUnicodeRange(range.m_cid, static_cast<unsigned short>(lastCID), &code, 1)) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- ranges

void CCodeRanges::Sort() {
    // The stable sort keeps ranges with the same keys in the order they were added, which Simplify
    // relies on when such ranges conflict.
    std::stable_sort(m_ranges.begin(), m_ranges.end(), [](const CCodeRange& a, const CCodeRange& b) {
        return a.m_first != b.m_first ? a.m_first < b.m_first : a.m_last < b.m_last;
    });
}

const CCodeRange* CCodeRanges::Find(unsigned short key) const {
    return FindContaining(m_ranges.data(), m_ranges.data() + m_ranges.size(), key);
}

bool CCodeRanges::Add(unsigned short first, unsigned short last, unsigned short value, bool resolve) {
    const CCodeRange added = {first, last, value};
    // A run of keys added one at a time thus stays a single range. The sum is an int, so a range
    // ending at 0xFFFF gives 0x10000 and no key can follow it.
    if (!m_ranges.empty() && first == m_ranges.back().m_last + 1 && SameMapping(m_ranges.back(), added))
        m_ranges.back().m_last = last;
    else
        m_ranges.push_back(added);
    return !resolve || ResolveLast();
}

// Cuts the keys of the last range out of the ranges before it, and returns false when one of them
// had to give up keys. There must be at least one range. The result is not sorted by key, so Sort
// has to run before Find can search it.
bool CCodeRanges::ResolveLast() {
    const CCodeRange n = m_ranges.back();
    std::vector<CCodeRange> kept;
    std::vector<CCodeRange> after;
    bool clean = true;
    for (std::size_t i = 0; i + 1 < m_ranges.size(); ++i) {
        CCodeRange e = m_ranges[i];
        // An overlap with the same mapping is no conflict, as both ranges give a shared key the
        // same value, so such ranges stay whole.
        if (e.m_first > n.m_last || n.m_first > e.m_last || SameMapping(e, n)) {
            kept.push_back(e);
            continue;
        }
        clean = false;
        if (n.m_first <= e.m_first && e.m_last <= n.m_last) continue;
        // The last range lies strictly inside e and splits it. With 10 to 50 mapped from 100 and a
        // last range of 20 to 30, e keeps 10 to 19 and a new range 31 to 50 starts at 121.
        if (e.m_first < n.m_first && n.m_last < e.m_last) {
            after.push_back({static_cast<unsigned short>(n.m_last + 1), e.m_last,
                             static_cast<unsigned short>(e.m_cid + (n.m_last + 1 - e.m_first))});
            e.m_last = static_cast<unsigned short>(n.m_first - 1);
        } else if (e.m_first < n.m_first) {
            e.m_last = static_cast<unsigned short>(n.m_first - 1);
        } else {
            // Only the head of e is covered, so its first value moves along with its first key: 10
            // to 50 from 100, cut by 5 to 20, becomes 21 to 50 from 111. As e ends after n here,
            // the key after n cannot pass 0xFFFF.
            e.m_cid = static_cast<unsigned short>(e.m_cid + (n.m_last + 1 - e.m_first));
            e.m_first = static_cast<unsigned short>(n.m_last + 1);
        }
        kept.push_back(e);
    }
    kept.push_back(n);
    kept.insert(kept.end(), after.begin(), after.end());
    m_ranges.swap(kept);
    return clean;
}

void CCodeRanges::MergeAdjacent() {
    // The ranges must be sorted. They are packed in place, which works because the write position
    // never gets ahead of the range being read. For example, 1 to 5 from 10 and 6 to 9 from 15
    // become 1 to 9 from 10.
    std::size_t kept = 0;
    for (const CCodeRange& range : m_ranges) {
        if (kept > 0 && range.m_first == m_ranges[kept - 1].m_last + 1 &&
            SameMapping(m_ranges[kept - 1], range))
            m_ranges[kept - 1].m_last = range.m_last;
        else
            m_ranges[kept++] = range;
    }
    m_ranges.resize(kept);
}

void CCodeRanges::Resolve() {
    std::vector<CCodeRange> all;
    // The old ranges are moved out first, because the callback below refills m_ranges while the
    // walk still reads them.
    all.swap(m_ranges);
    KeepUncovered(
        all.size(),
        [&](std::size_t i) { return std::pair<unsigned, unsigned>(all[i].m_first, all[i].m_last); },
        [&](std::size_t i, unsigned first, unsigned last) {
            m_ranges.push_back({static_cast<unsigned short>(first), static_cast<unsigned short>(last),
                                static_cast<unsigned short>(all[i].m_cid + (first - all[i].m_first))});
        });
    // The walk goes from the last range to the first and so delivers parts out of key order;
    // MergeAdjacent compares neighbours and needs them sorted.
    Sort();
    MergeAdjacent();
}

bool CCodeRanges::Simplify() {
    // Here the length of two conflicting ranges decides which keeps the shared keys, not the order
    // of adding as in Resolve. The result tells whether no conflict was met.
    Sort();
    std::vector<CCodeRange> merged;
    bool clean = true;
    for (CCodeRange p : m_ranges) {
        if (merged.empty()) {
            merged.push_back(p);
            continue;
        }
        CCodeRange& k = merged.back();
        if (p.m_first <= k.m_last) {
            if (SameMapping(k, p)) {
                k.m_last = std::max(k.m_last, p.m_last);
                continue;
            }
            clean = false;
            // On equal lengths k stays, which for two ranges with the same keys is the one added
            // first.
            if (Length(k) < Length(p)) {
                if (k.m_first == p.m_first) {
                    k = p;
                } else {
                    k.m_last = static_cast<unsigned short>(p.m_first - 1);
                    merged.push_back(p);
                }
            } else if (p.m_last > k.m_last) {
                // With k from 10 to 40 and p from 35 to 50, p is the shorter one and keeps 41 to
                // 50, its first value rising by 6. A p that ends within k is dropped.
                p.m_cid = static_cast<unsigned short>(p.m_cid + (k.m_last + 1 - p.m_first));
                p.m_first = static_cast<unsigned short>(k.m_last + 1);
                merged.push_back(p);
            }
        } else if (p.m_first == k.m_last + 1 && SameMapping(k, p)) {
            k.m_last = p.m_last;
        } else {
            merged.push_back(p);
        }
    }
    m_ranges.swap(merged);
    return clean;
}

// ------------------------------------------------------------- building

bool CToUnicode::IsFull() const {
    // Pending entries count as much as resolved ones, so the limit also holds between two calls of
    // Invert.
    return m_keyToUnicode.m_ranges.size() + m_stringRanges.size() + m_pending.size() >=
           static_cast<std::size_t>(kMaxEntries);
}

bool CToUnicode::AddPending(unsigned short first, unsigned short last, unsigned value, bool text) {
    if (!text && !m_pending.empty()) {
        TPending& back = m_pending.back();
        // Single values that continue the last entry extend it: key 5 with U+0041 and then key 6
        // with U+0042 make one entry. This comes before the check for a full map because it takes
        // no new entry.
        if (!back.text && first == back.last + 1 &&
            static_cast<unsigned short>(value) ==
                static_cast<unsigned short>(back.value + (first - back.first))) {
            back.last = last;
            m_bIndexed = false;
            return true;
        }
    }
    if (IsFull()) return false;
    m_pending.push_back({first, last, value, text});
    // The new entry is not part of the resolved tables yet. Clearing the flag makes EncodeEx scan
    // the ranges until Invert or IndexValues has rebuilt the index.
    m_bIndexed = false;
    return true;
}

bool CToUnicode::AddUnicode(int key, unsigned short value) {
    if (key < 0 || key > 0xFFFF) return false;
    const auto k = static_cast<unsigned short>(key);
    return AddPending(k, k, value, false);
}

bool CToUnicode::AddUnicodeRange(unsigned short first, unsigned short last, const unsigned short* text,
                                 unsigned long length) {
    if (last < first) return false;
    // A text of one unit needs no storage of its own, as the entry carries the value itself. Other
    // lengths go into m_unicodes with a closing 0 and are known by their offset. An empty text is
    // stored too: it displaces earlier entries for its keys, and GetUnicodes then goes on to the
    // collection and the encoding.
    if (length == 1) return AddUnitRange(first, last, text[0]);
    // Asked before the text is stored, so that a full map does not gather texts that no entry
    // refers to.
    if (IsFull()) return false;
    const std::size_t offset = m_unicodes.size();
    try {
        m_unicodes.insert(m_unicodes.end(), text, text + length);
        m_unicodes.push_back(0);
    } catch (const std::bad_alloc&) {
        // The text may have been appended before the closing 0 failed; going back to the old size
        // leaves the offsets in use untouched.
        m_unicodes.resize(offset);
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to reallocate memory for m_Unicodes");
        return false;
    }
    return AddPending(first, last, static_cast<unsigned>(offset), true);
}

// The key whose value would wrap to 0 is left out, as a single key mapped to
// U+0000 always was, so that a map written out reads back with the same texts.
bool CToUnicode::AddUnitRange(unsigned short first, unsigned short last, unsigned short value) {
    // The key whose value comes to 0. For keys 0x10 to 0x20 from 0xFFFA it is 0x16, so 0x10 to
    // 0x15 get 0xFFFA to 0xFFFF and 0x17 to 0x20 start again at 1. For a value of 0 it is the
    // first key itself.
    const unsigned zero = first + ((0x10000u - value) & 0xFFFFu);
    if (zero > last) return AddPending(first, last, value, false);
    bool added = true;
    if (zero > first) added = AddPending(first, static_cast<unsigned short>(zero - 1), value, false);
    // The call stands before added in the condition, so the second part is tried even when the
    // first was refused.
    if (zero < last) added = AddPending(static_cast<unsigned short>(zero + 1), last, 1, false) && added;
    return added;
}

bool CToUnicode::SetUnicode(int key, const unsigned short* text, unsigned long length) {
    if (key < 0 || key > 0xFFFF) return false;
    AddUnicodeRange(static_cast<unsigned short>(key), static_cast<unsigned short>(key), text, length);
    // Makes the new text visible to lookups at once, at the price of resolving the whole map on
    // each call. To add many keys, use the Add methods and call Invert once.
    Invert();
    return true;
}

void CToUnicode::SetCIDToUnicodeMap(const unsigned short* map, int count) {
    Clear();
    // A 0 in the map means that the key has no text. The keys rise one by one, so the ranges come
    // out sorted and disjoint and need just the index, without Resolve.
    for (int key = 0; key < std::min(count, 0x10000); ++key) {
        if (map[key] != 0)
            m_keyToUnicode.Add(static_cast<unsigned short>(key), static_cast<unsigned short>(key), map[key],
                               false);
    }
    IndexValues();
}

void CToUnicode::SetEncoding(CFontProgram* program) {
    // The program writes straight into both tables, past the pending list, so an index built
    // earlier no longer matches the ranges.
    if (program != nullptr) program->OnGetUnicodeRanges(m_unicodeToKey, m_keyToUnicode);
    m_bIndexed = false;
}

void CToUnicode::Clear() {
    // The collection and the encoding stay in place, so a cleared map still answers through them.
    m_unicodeToKey.Clear();
    m_keyToUnicode.Clear();
    m_stringRanges.clear();
    m_pending.clear();
    m_unicodes.clear();
    m_bIndexed = false;
}

unsigned CToUnicode::AppendRaisedText(unsigned offset, unsigned distance) {
    // The raised text goes through a local buffer, because appending to m_unicodes may move the
    // very units being copied.
    unsigned short raised[kMaxTextLength + 1] = {};
    const unsigned long length = CopyRaised(&m_unicodes[offset], distance, 0, raised, kMaxTextLength);
    const auto copy = static_cast<unsigned>(m_unicodes.size());
    m_unicodes.insert(m_unicodes.end(), raised, raised + length);
    m_unicodes.push_back(0);
    return copy;
}

// Keeps of each range only the keys no later range took.
void CToUnicode::Resolve() {
    std::vector<TPending> all;
    // The position in this list is the precedence, later entries winning. The resolved tables go
    // first and the pending entries last, so a new text for a key displaces what an earlier Invert
    // had settled.
    all.reserve(m_keyToUnicode.m_ranges.size() + m_stringRanges.size() + m_pending.size());
    for (const CCodeRange& range : m_keyToUnicode.m_ranges)
        all.push_back({range.m_first, range.m_last, range.m_cid, false});
    for (const TStringRange& range : m_stringRanges)
        all.push_back({range.m_first, range.m_last, range.m_offset, true});
    all.insert(all.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    m_keyToUnicode.Clear();
    m_stringRanges.clear();

    const auto keep = [this](const TPending& range, unsigned first, unsigned last) {
        // A part that starts later in its range needs its text raised by as much. If keys 10 to 20
        // start with the text "AB" and 10 to 12 are taken, the rest starts at 13 with "AE". A part
        // that starts with the range shares the stored text.
        const unsigned distance = first - range.first;
        if (range.text) {
            const unsigned offset = distance == 0 ? range.value : AppendRaisedText(range.value, distance);
            m_stringRanges.push_back(
                {static_cast<unsigned short>(first), static_cast<unsigned short>(last), offset});
        } else {
            m_keyToUnicode.m_ranges.push_back({static_cast<unsigned short>(first),
                                               static_cast<unsigned short>(last),
                                               static_cast<unsigned short>(range.value + distance)});
        }
    };
    KeepUncovered(
        all.size(), [&](std::size_t i) { return std::pair<unsigned, unsigned>(all[i].first, all[i].last); },
        [&](std::size_t i, unsigned first, unsigned last) { keep(all[i], first, last); });
    MergeKeyRanges();
    // The parts are disjoint, so no two begin at the same key and a plain sort is enough.
    std::sort(m_stringRanges.begin(), m_stringRanges.end(),
              [](const TStringRange& a, const TStringRange& b) { return a.m_first < b.m_first; });
}

void CToUnicode::MergeKeyRanges() {
    m_keyToUnicode.Sort();
    m_keyToUnicode.MergeAdjacent();
}

void CToUnicode::Invert() {
    try {
        // Resolve must come first, as the index stores positions in the table it rebuilds. Call
        // Invert after a batch of additions: until then lookups answer from the old tables.
        Resolve();
        IndexValues();
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
    // EncodeEx searches this table by halves, and a font program may have filled it in another
    // order.
    m_unicodeToKey.Sort();
}

void CToUnicode::IndexValues() {
    m_byValue.clear();
    m_reach.clear();
    const std::vector<CCodeRange>& ranges = m_keyToUnicode.m_ranges;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const unsigned first = ranges[i].m_cid;
        // The last value is not cut to 16 bits: 0x20 keys from 0xFFF0 give 0xFFF0 to 0x1000F,
        // which keeps first at or below last. EncodeEx allows for this with a second search.
        m_byValue.push_back({first, first + (ranges[i].m_last - ranges[i].m_first), static_cast<int>(i)});
    }
    std::sort(m_byValue.begin(), m_byValue.end(),
              [](const TValueRange& a, const TValueRange& b) { return a.first < b.first; });
    unsigned reach = 0;
    // Each entry of m_reach is the highest last value among the ranges up to it, which tells
    // FindValue when no earlier range can hold the value.
    for (const TValueRange& range : m_byValue) m_reach.push_back(reach = std::max(reach, range.last));
    m_bIndexed = true;
}

// Walks back from the last range beginning at or below value while some range
// up to there reaches value: one step for ranges that do not overlap.
int CToUnicode::FindValue(unsigned value) const {
    const auto end = std::upper_bound(m_byValue.begin(), m_byValue.end(), value,
                                      [](unsigned v, const TValueRange& range) { return v < range.first; });
    int found = -1;
    // With values 10 to 50, 20 to 25 and 30 to 32, a search for 40 passes the last two and finds
    // the first, while a search for 60 stops at once, as nothing reaches beyond 50. Of several
    // matches the lowest position wins, which is the lowest key in a table sorted by key.
    for (auto i = static_cast<std::size_t>(end - m_byValue.begin()); i-- > 0 && m_reach[i] >= value;) {
        if (m_byValue[i].last >= value && (found < 0 || m_byValue[i].range < found))
            found = m_byValue[i].range;
    }
    return found;
}

bool CToUnicode::GetRanges(CCodeRanges& ranges) const {
    // Ranges with longer texts are not part of the copy, so false does not mean that the map is
    // empty; HasTextRange tells about those.
    ranges.m_ranges = m_keyToUnicode.m_ranges;
    return !ranges.IsEmpty();
}

bool CToUnicode::HasTextRange(unsigned short key) const {
    return FindContaining(m_stringRanges.data(), m_stringRanges.data() + m_stringRanges.size(), key) !=
           nullptr;
}

// --------------------------------------------------------------- lookups

bool CToUnicode::HasUnicodes() const {
    if (!m_keyToUnicode.IsEmpty() || !m_stringRanges.empty()) return true;
    // The identity collection has no ranges, so it does not count as a source of text.
    if (m_pOrdering != nullptr && m_pOrdering->m_nRanges > 1) return true;
    return m_pEncoding != nullptr && m_pEncoding->HasUnicodes();
}

unsigned long CToUnicode::GetUnicodes(unsigned short key, unsigned short* out, unsigned long size) const {
    if (const CCodeRange* range = m_keyToUnicode.Find(key)) {
        // With a size of 0 nothing is written, yet the result is still 1, which lets a caller ask
        // whether a key has text without giving a buffer.
        if (size > 0) out[0] = static_cast<unsigned short>(range->m_cid + (key - range->m_first));
        return 1;
    }
    if (const TStringRange* range =
            FindContaining(m_stringRanges.data(), m_stringRanges.data() + m_stringRanges.size(), key)) {
        if (const unsigned long length =
                CopyRaised(&m_unicodes[range->m_offset], key - range->m_first, key, out, size))
            return length;
    }
    if (m_pOrdering != nullptr) {
        // The namespace is named because the plain name would find this member function instead of
        // the one that searches a collection.
        if (const unsigned long length = PDF::GetUnicodes(m_pOrdering, key, out, size)) return length;
    }
    return m_pEncoding != nullptr ? m_pEncoding->GetUnicodes(key, out, size) : 0;
}

int CToUnicode::EncodeEx(unsigned short unicode) const {
    // When a table from Unicode to keys is there, it alone decides: a character it lacks gives -1
    // without asking the ranges or the encoding.
    if (!m_unicodeToKey.IsEmpty()) {
        const CCodeRange* range = m_unicodeToKey.Find(unicode);
        return range != nullptr ? range->m_cid + (unicode - range->m_first) : -1;
    }
    const std::vector<CCodeRange>& ranges = m_keyToUnicode.m_ranges;
    int found = -1;
    if (m_bIndexed) {
        // A range whose values wrap past 0xFFFF holds the low values above it.
        const int low = FindValue(unicode);
        const int wrapped = FindValue(unicode + 0x10000u);
        // The lower of the two positions is taken, so that the index finds the same range as the
        // scan below, which stops at the first match.
        found = low < 0 || (wrapped >= 0 && wrapped < low) ? wrapped : low;
    } else {
        for (std::size_t i = 0; i < ranges.size() && found < 0; ++i) {
            // The 16-bit difference covers wrapped values too: for keys 10 to 15 from 0xFFFE,
            // U+0001 is 3 steps on and gives key 13.
            if (static_cast<unsigned short>(unicode - ranges[i].m_cid) <=
                ranges[i].m_last - ranges[i].m_first)
                found = static_cast<int>(i);
        }
    }
    if (found >= 0) return ranges[found].m_first + static_cast<unsigned short>(unicode - ranges[found].m_cid);
    return m_pEncoding != nullptr ? m_pEncoding->EncodeEx(unicode) : -1;
}

bool CToUnicode::GetCIDToUnicodeMap(wchar_t* out, int count) const {
    // Without room for output this just tells whether there is a map to ask for.
    if (count <= 0) return m_pEncoding != nullptr || !m_keyToUnicode.IsEmpty() || !m_stringRanges.empty();
    std::fill(out, out + count, 0);
    // The encoding fills the array first and the map's own entries are written over it, so they
    // take precedence as they do in GetUnicodes.
    const bool encoded = m_pEncoding != nullptr && m_pEncoding->GetCIDToUnicodeMap(out, count);
    for (const CCodeRange& range : m_keyToUnicode.m_ranges) {
        for (int key = range.m_first; key <= range.m_last && key < count; ++key)
            out[key] = static_cast<unsigned short>(range.m_cid + (key - range.m_first));
    }
    for (const TStringRange& range : m_stringRanges) {
        const unsigned short* text = &m_unicodes[range.m_offset];
        unsigned scalar = 0;
        // An output element holds a single character, so a text counts here when it is one unit or
        // one surrogate pair: 0xD83D 0xDE00 gives 0x1F600. Each unit is tested before the next is
        // read, which keeps the reads within the closing 0.
        if (text[0] != 0 && text[1] == 0 && (text[0] < 0xD800 || text[0] > 0xDFFF))
            scalar = text[0];
        else if (text[0] >= 0xD800 && text[0] < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000 &&
                 text[2] == 0)
            scalar = 0x10000 + ((text[0] - 0xD800u) << 10) + (text[1] - 0xDC00u);
        // Longer texts, empty ones and lone surrogates leave the output as the encoding set it.
        if (scalar == 0) continue;
        for (int key = range.m_first; key <= range.m_last && key < count; ++key)
            out[key] = static_cast<wchar_t>(scalar + (key - range.m_first));
    }
    return encoded || !m_keyToUnicode.IsEmpty() || !m_stringRanges.empty();
}

void CToUnicode::GetUnicodeSubsets(unsigned int* subsets) const {
    // The subset bits must be set to a known state before the ranges add theirs: either the
    // encoding writes them or they are cleared.
    if (m_pEncoding != nullptr)
        m_pEncoding->GetUnicodeSubsets(subsets);
    else
        std::fill(subsets, subsets + 4, 0u);
    for (const CCodeRange& range : m_keyToUnicode.m_ranges)
        SetUSB(range.m_cid, static_cast<unsigned short>(range.m_cid + (range.m_last - range.m_first)),
               subsets);
}

// ------------------------------------------------------ character collections

const COrdering* GetOrdering(const char* name) {
    if (name == nullptr) return nullptr;
    // Identity is answered before the collection tables are loaded, as it needs none of them.
    if (std::strcmp(name, "Identity") == 0) return &kIdentityOrdering;
    g_cjk.Load();
    for (int i = 0; i < g_cjk.m_nOrderings; ++i) {
        if (std::strcmp(name, g_cjk.m_orderings[i].m_ordering) == 0) return &g_cjk.m_orderings[i];
    }
    return nullptr;
}

unsigned long GetUnicodes(const COrdering* ordering, unsigned short cid, unsigned short* out,
                          unsigned long size) {
    if (ordering == nullptr) return 0;
    if (const CCodeRange* range =
            FindContaining(ordering->m_ranges, ordering->m_ranges + ordering->m_nRanges, cid)) {
        // In a range from CID 1 with value 0x20, CID 34 gives 34 + 32 - 1 = 65, U+0041. A result
        // of 0 or above 0xFFFE is not taken as a character, and the exception strings are tried
        // instead.
        const unsigned unicode = cid + range->m_cid - range->m_first;
        if (unicode >= 1 && unicode <= 0xFFFE) {
            if (size > 0) out[0] = static_cast<unsigned short>(unicode);
            return 1;
        }
    }
    const unsigned long length =
        GetException(ordering->m_strings, ordering->m_nStrings, ordering->m_text, cid, out, size);
    if (length == 0) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unicode for CID {:d} not found.", cid);
    return length;
}

unsigned long GetException(const CCodeRange* ranges, int count, const unsigned short* text,
                           unsigned short key, unsigned short* out, unsigned long size) {
    if (ranges == nullptr || text == nullptr || count <= 0) return 0;
    const CCodeRange* range = FindContaining(ranges, ranges + count, key);
    // In these ranges m_cid is an offset into text, not a value. Keys after the first share its
    // string, raised by their distance from the first key.
    return range != nullptr ? CopyRaised(text + range->m_cid, key - range->m_first, key, out, size) : 0;
}

bool IsMeaningfulUnicode(const IToUnicode* map, int key) {
    if (map == nullptr || key < 0 || key > 0xFFFF) return false;
    // Two units are enough to tell one from several, and a text of several units counts as
    // meaningful whatever it holds.
    unsigned short units[2] = {};
    const unsigned long length = map->GetUnicodes(static_cast<unsigned short>(key), units, 2);
    if (length > 1) return true;
    if (length == 0) return false;
    const unsigned short unit = units[0];
    // Rules out control codes below U+0020, the byte order mark, lone surrogates, the private use
    // area up to U+F8FF and the values above U+FFF8. U+0041 passes, U+E001 does not.
    return unit >= 0x0020 && unit <= 0xFFF8 && unit != 0xFEFF && (unit < 0xD800 || unit > 0xF8FF);
}

// ---------------------------------------------------------------- reading

// Reads the entries of a ToUnicode CMap into a map. A text is at most
// kMaxTextLength units; a range's text is raised by one for each code.
class CToUnicodeReader {
public:
    CToUnicodeReader(CToUnicode& map, CEncoding& encoding, bool strict, ZAZ::IByteStream* stream)
        : m_map(map),
          m_encoding(encoding),
          m_strict(strict),
          m_cidCount(encoding.GetCIDCount() != 0 ? encoding.GetCIDCount() : 0x10000),
          m_identity(encoding.IsIdentity()),
          m_codeLength(encoding.GetCodeLength()),
          m_scanner(std::make_unique<PS::CScanner>(stream)) {}

    // False when the map must be discarded.
    bool Read();

private:
    // Units past length are not set, so readers must go by length and not look for a closing 0.
    struct TText {
        unsigned short units[CToUnicode::kMaxTextLength];
        unsigned long length = 0;
    };
    // A run of codes whose keys follow each other, each with the text of the
    // one before raised by one.
    struct TRun {
        bool open = false;
        // The last code taken into the run, whose key is last; text belongs to first.
        unsigned code = 0;
        unsigned short first = 0;
        unsigned short last = 0;
        TText text;
    };

    bool Next() { return m_scanner->GetToken(); }
    bool IsString() const { return m_scanner->m_token == PS::CScanner::eString; }
    // The code of the current string token: its last two bytes.
    unsigned short Code() const;
    // The current token as a destination text; false when it is none.
    bool ReadText(TText& text) const;
    // The key of a code of length bytes; false when the code is skipped.
    bool KeyOf(unsigned short code, int length, unsigned short& key) const;
    bool AddKey(unsigned short key, const TText& text);
    void UseCMap();
    // False when reading must end.
    bool ReadCodeSpace();
    // False when the map is full.
    bool ReadChars();
    // -1 to discard the map, 0 when the map is full, 1 otherwise.
    int ReadRanges();
    bool ReadRangeArray(unsigned short low, unsigned short high, int length);
    bool ReadRangeText(unsigned short low, unsigned short high, int length, TText& text);
    bool AddRun(TRun& run);

    CToUnicode& m_map;
    CEncoding& m_encoding;
    // When set, a code whose length does not fit the encoding is dropped; otherwise KeyOf may
    // still accept it.
    const bool m_strict;
    // Keys from this count on are left out of the map; an encoding that reports 0 gets the full
    // 0x10000.
    const int m_cidCount;
    const bool m_identity;
    const int m_codeLength;
    std::unique_ptr<PS::CScanner> m_scanner;
    std::string m_lastName;
};

unsigned short CToUnicodeReader::Code() const {
    const int length = m_scanner->m_nStringLength;
    const unsigned char* bytes = m_scanner->m_szString;
    if (length == 0) return 0;
    // The high byte comes first: the string 01 02 03 gives 0x0203, and a single byte 41 gives
    // 0x41.
    return length == 1 ? bytes[0] : static_cast<unsigned short>((bytes[length - 2] << 8) | bytes[length - 1]);
}

bool CToUnicodeReader::ReadText(TText& text) const {
    // CID blocks give their destination as a number, which is taken as a text of one unit and cut
    // to 16 bits.
    if (m_scanner->m_token == PS::CScanner::eInteger) {
        text.units[0] = static_cast<unsigned short>(m_scanner->m_iValue);
        text.length = 1;
        return true;
    }
    if (!IsString()) return false;
    const int bytes = m_scanner->m_nStringLength;
    const unsigned char* data = m_scanner->m_szString;
    // An odd byte at the end forms a unit of its own: 00 41 42 gives 0x0041 and 0x0042. An empty
    // string is a valid text of length 0.
    unsigned long units = (static_cast<unsigned long>(bytes) + 1) / 2;
    if (units > CToUnicode::kMaxTextLength) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unicode string too long ({:d}).", bytes / 2);
        units = CToUnicode::kMaxTextLength;
    }
    for (unsigned long i = 0; i < units; ++i) {
        const int at = static_cast<int>(2 * i);
        text.units[i] =
            at + 1 < bytes ? static_cast<unsigned short>((data[at] << 8) | data[at + 1]) : data[at];
    }
    text.length = units;
    return true;
}

bool CToUnicodeReader::KeyOf(unsigned short code, int length, unsigned short& key) const {
    if (m_identity) {
        // The key is the code itself, but a code of another length might name a different
        // character. Unless strict, it is accepted when the encoding has no meaningful text of its
        // own to lose.
        if (length != m_codeLength && (m_strict || IsMeaningfulUnicode(&m_encoding, code))) return false;
        if (code == 0xFFFF) return false;
        key = code;
        return true;
    }
    // 0xFFFF stands for no CID, so it can never be a key.
    key = length == 1 ? m_encoding.GetCID1(code) : m_encoding.GetCID2(code);
    if (key != 0xFFFF) return true;
    if (m_strict) return false;
    // The code may have been written with the wrong number of bytes, so the other table is tried,
    // and its key is accepted only where the encoding offers no meaningful text.
    key = length == 1 ? m_encoding.GetCID2(code) : m_encoding.GetCID1(code);
    return key != 0xFFFF && !IsMeaningfulUnicode(&m_encoding, key);
}

bool CToUnicodeReader::AddKey(unsigned short key, const TText& text) {
    // A key beyond the encoding is passed over but reported as success, because false would end
    // the reading.
    if (key >= m_cidCount) return true;
    return m_map.AddUnicodeRange(key, key, text.units, text.length);
}

bool CToUnicodeReader::Read() {
    while (Next()) {
        const PS::CScanner::TToken token = m_scanner->m_token;
        if (token == PS::CScanner::eName) {
            // The name is kept because in a CMap an operand stands before its operator: usecmap is
            // met after the name it refers to.
            m_lastName = std::string_view(m_scanner->m_szName).substr(0, kMaxNameLength);
            continue;
        }
        if (token != PS::CScanner::eOperator) continue;
        const std::string_view keyword = m_scanner->m_szName;
        if (keyword == "usecmap") {
            UseCMap();
        } else if (keyword == "begincodespacerange") {
            // Apart from ranges whose ends differ in length, an early stop keeps the map with what
            // was read so far.
            if (!ReadCodeSpace()) return true;
        } else if (keyword == "beginbfchar" || keyword == "begincidchar") {
            if (!ReadChars()) return true;
        } else if (keyword == "beginbfrange" || keyword == "begincidrange") {
            const int read = ReadRanges();
            if (read < 0) return false;
            if (read == 0) return true;
        } else if (keyword == "endcmap") {
            return true;
        }
    }
    return true;
}

void CToUnicodeReader::UseCMap() {
    const std::size_t dash = m_lastName.find('-');
    if (dash == std::string::npos) return;
    // Takes what stands between the first and the second dash: "Adobe-Japan1-UCS2" gives "Japan1".
    // An unknown part sets the collection to null, while a name without a dash leaves it alone.
    std::string part = m_lastName.substr(dash + 1);
    part = part.substr(0, part.find('-'));
    m_map.m_pOrdering = GetOrdering(part.c_str());
}

bool CToUnicodeReader::ReadCodeSpace() {
    if (!Next() || !IsString() || !Next() || !IsString()) return false;
    Next();
    return true;
}

bool CToUnicodeReader::ReadChars() {
    while (Next() && IsString()) {
        // The code and its length must be taken now, since the next token replaces the string in
        // the scanner.
        const unsigned short code = Code();
        const int length = m_scanner->m_nStringLength;
        TText text;
        if (!Next() || !ReadText(text)) return true;
        unsigned short key = 0;
        if (KeyOf(code, length, key) && !AddKey(key, text)) return false;
    }
    return true;
}

int CToUnicodeReader::ReadRanges() {
    while (Next() && IsString()) {
        const unsigned short low = Code();
        const int length = m_scanner->m_nStringLength;
        if (!Next() || !IsString()) return 1;
        // The ends of a range must have the same number of bytes; a mismatch discards the whole
        // map, not just this range.
        if (m_scanner->m_nStringLength != length) return -1;
        unsigned short high = Code();
        // With 500 CIDs, a range ending at 511 is cut to end at 499. If low then lies above high,
        // the range adds nothing, but its destination is still read past.
        if (m_identity && high >= m_cidCount) high = static_cast<unsigned short>(m_cidCount - 1);
        if (!Next()) return 1;
        TText text;
        if (m_scanner->m_token == PS::CScanner::eLeftSquareBracket) {
            if (!ReadRangeArray(low, high, length)) return 0;
        } else if (ReadText(text)) {
            if (!ReadRangeText(low, high, length, text)) return 0;
        } else {
            return 1;
        }
    }
    return 1;
}

bool CToUnicodeReader::ReadRangeArray(unsigned short low, unsigned short high, int length) {
    // The counter is wider than a code, so a range ending at 0xFFFF comes to an end instead of
    // starting over at 0.
    for (unsigned code = low; code <= high; ++code) {
        TText text;
        if (!Next()) return true;
        if (!IsString() || !ReadText(text)) break;
        unsigned short key = 0;
        if (KeyOf(static_cast<unsigned short>(code), length, key) && !AddKey(key, text)) return false;
        // Steps past the last text, so that the loop below finds the closing bracket as the
        // current token, or skips surplus entries up to it.
        if (code == high && !Next()) return true;
    }
    // What the array holds beyond its codes belongs to it all the same.
    while (m_scanner->m_token != PS::CScanner::eRightSquareBracket && Next()) {
    }
    return true;
}

bool CToUnicodeReader::ReadRangeText(unsigned short low, unsigned short high, int length, TText& text) {
    // Keys equal codes here, so the whole range is one entry and need not be walked code by code.
    if (m_identity && length == m_codeLength) {
        if (low >= m_cidCount || high >= m_cidCount || low > high) return true;
        if (text.length == 1 && text.units[0] + (high - low) > 0xFFFF) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unicode overflow");
            // The range ends where its text would pass 0xFFFF: codes 0 to 0x20 from 0xFFF0 are cut
            // to 0 to 0x0F.
            high = static_cast<unsigned short>(low + (0xFFFF - text.units[0]));
        }
        return m_map.AddUnicodeRange(low, high, text.units, text.length);
    }
    TRun run;
    for (unsigned code = low; code <= high; ++code) {
        unsigned short key = 0;
        if (KeyOf(static_cast<unsigned short>(code), length, key) && key < m_cidCount) {
            // Both code and key must follow on. With codes 1 to 4, keys 10, 11, 20 and 21 and the
            // text "A", the runs are 10 to 11 from "A" and 20 to 21 from "C". A skipped code ends
            // the run even if the keys join up, because the text has moved on by more than one.
            if (run.open && code == run.code + 1 && key == run.last + 1) {
                run.last = key;
                run.code = code;
            } else {
                if (!AddRun(run)) return false;
                run.open = true;
                run.code = code;
                run.first = run.last = key;
                run.text = text;
            }
        }
        // Leaving before the text is raised once more keeps a range that ends exactly at 0xFFFF
        // from being reported as an overflow.
        if (code == high) break;
        if (!Increment(text.units, text.length)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unicode overflow");
            break;
        }
    }
    return AddRun(run);
}

bool CToUnicodeReader::AddRun(TRun& run) {
    // A closed run counts as success, so this can be called before the first run is opened and
    // after a range without keys.
    if (!run.open) return true;
    run.open = false;
    return m_map.AddUnicodeRange(run.first, run.last, run.text.units, run.text.length);
}

// ---------------------------------------------------------------- factories

IToUnicode* CFontToUnicode::Get(const CObjectPtr& dictionary, CEncoding* encoding) {
    if (!m_bRead) {
        // Set before the map is made, so an entry that is absent or unusable is not tried again;
        // the encoding then answers for good unless Create makes a map.
        m_bRead = true;
        const CObjectPtr entry = dictionary.GetProxy()["ToUnicode"];
        if (entry != nullptr) m_pMap.reset(CToUnicode::Create(entry, encoding, false));
    }
    if (m_pMap != nullptr) return m_pMap.get();
    return encoding;
}

CToUnicode* CFontToUnicode::Create(const CObjectPtr& dictionary, CEncoding* encoding) {
    // Reading comes first, so that additions extend the font's own map. An empty map is made only
    // when there is none, and it answers through the encoding until something is added.
    Get(dictionary, encoding);
    if (m_pMap == nullptr) m_pMap = std::make_unique<CToUnicode>(encoding);
    return m_pMap.get();
}

CToUnicode* CToUnicode::Create(const CObjectPtr& entry, CEncoding* encoding, bool strict) {
    if (entry == nullptr || encoding == nullptr) return nullptr;
    if (entry->IsStream()) return Create(entry->GetDecodedStream(), encoding, strict);
    const char* name = entry->GetName();
    // Comparing 8 characters accepts Identity-H and Identity-V alike; another name gives no map.
    if (name == nullptr || std::strncmp(name, "Identity", 8) != 0) return nullptr;
    auto map = std::make_unique<CToUnicode>(encoding);
    // An identity map gives each CID of a CMap encoding its code as text;
    // simple encodings have no CIDs of their own.
    if (const auto* standard = dynamic_cast<const CStandardCMapEncoding*>(encoding)) {
        // The named CMap comes last, so that its codes win over its bases'.
        for (int i = standard->GetChainLength(); i-- > 0;) {
            const CStandardCMap& cmap = standard->GetChain(i);
            // One-byte ranges go before two-byte ones, so a CID reached by both gets its two-byte
            // code as text. A full map ends the loop but is still inverted and returned.
            if (!AddCodesAsText(*map, cmap.m_cid1, cmap.m_nCid1)) break;
            if (!AddCodesAsText(*map, cmap.m_cid2, cmap.m_nCid2)) break;
        }
    } else if (const auto* embedded = dynamic_cast<const CEmbeddedCMapEncoding*>(encoding)) {
        const CCodeRanges& one = embedded->GetCIDRanges(1);
        const CCodeRanges& two = embedded->GetCIDRanges(2);
        if (AddCodesAsText(*map, one.GetData(), one.GetCount()))
            AddCodesAsText(*map, two.GetData(), two.GetCount());
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Non standard Identity ToUnicode not implemented for encoding type.");
        // The map has no entries of its own, so its lookups fall through to the encoding. The
        // caller owns it, as with the other results.
        return map.release();
    }
    map->Invert();
    return map.release();
}

CToUnicode* CToUnicode::Create(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                               CEncoding* encoding, bool strict) {
    if (encoding == nullptr || stream == nullptr || !stream->IsValid()) return nullptr;
    try {
        auto map = std::make_unique<CToUnicode>(encoding);
        CToUnicodeReader reader(*map, *encoding, strict, stream.Get());
        if (!reader.Read()) return nullptr;
        // The reader leaves its entries pending, and this makes them visible before the map is
        // handed to the caller.
        map->Invert();
        return map.release();
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
}

}  // namespace PDF
