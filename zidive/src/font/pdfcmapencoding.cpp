/*
 * Turns the bytes of a string into CIDs and back, using predefined CMap tables or a CMap program
 * embedded in a file. GetCodeSize tells how many bytes the next code takes, and GetCID looks up a
 * code of that length. An embedded CMap is filled by a reader that collects ranges in file order;
 * Resolve must then sort them, because the lookups are binary searches. Codes its own CID ranges
 * lack go to a base CMap if there is one. The base class maps between CIDs and Unicode through the
 * shared ordering tables.
 */
#include "zidive/font/pdfcmapencoding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "font/pdfrangecover.h"
#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/fontfile/psscanner.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kCIDTooLarge = 0x8041031E;
constexpr TPDFErrorCode kBadValue = 0x80410607;
constexpr unsigned kMaxCID = 0xFFFF;
// Marks a failed lookup. 0 could not serve for that, because it is the notdef CID and a valid
// answer.
constexpr unsigned short kNoCID = 0xFFFF;

// Needs ranges sorted by first code and disjoint, because it examines one candidate only: the last
// range that starts at or before code. With 20 to 7E and A0 to FF, code 90 leads back to the first
// range and fails its upper end, so the result is null.
const CCodeRange* FindRange(const CCodeRange* ranges, int count, unsigned short code) {
    const CCodeRange* end = ranges + count;
    const CCodeRange* it = std::upper_bound(
        ranges, end, code, [](unsigned short key, const CCodeRange& r) { return key < r.m_first; });
    if (it == ranges) return nullptr;
    --it;
    return code <= it->m_last ? it : nullptr;
}

// A CID range counts upwards: if 20 to 7E starts at CID 1, code 41 gives 1 + 33 = 34. A notdef
// range gives the same CID for all its codes.
unsigned short CIDOf(const CCodeRange* ranges, int count, unsigned short code, bool notdef) {
    const CCodeRange* range = FindRange(ranges, count, code);
    if (range == nullptr) return kNoCID;
    return notdef ? range->m_cid : static_cast<unsigned short>(range->m_cid + (code - range->m_first));
}

// Writes the code of cid in ranges (one byte, or two low byte first); 0 when
// no range holds the CID.
int CodeOf(const CCodeRange* ranges, int count, unsigned short cid, int length, unsigned char* out) {
    // The ranges are ordered by code, not by CID, so the search is linear and the first range that
    // holds the CID wins. With 20 to 7E starting at CID 1, CID 34 gives code 41.
    for (int i = 0; i < count; ++i) {
        const CCodeRange& r = ranges[i];
        // The first comparison must come first: it keeps the difference in the second from being
        // negative.
        if (cid < r.m_cid || cid - r.m_cid > r.m_last - r.m_first) continue;
        const unsigned code = r.m_first + (cid - r.m_cid);
        out[0] = static_cast<unsigned char>(code & 0xFF);
        if (length == 2) out[1] = static_cast<unsigned char>(code >> 8);
        return length;
    }
    return 0;
}

// Identity takes exactly one range in total, covering the whole one-byte or two-byte space and
// starting at CID 0. The same mapping split into several ranges is not recognised.
bool IsIdentityTable(const CCodeRange* cid1, int n1, const CCodeRange* cid2, int n2) {
    if (n1 == 1 && n2 == 0) return cid1[0].m_first == 0 && cid1[0].m_last == 0xFF && cid1[0].m_cid == 0;
    if (n1 == 0 && n2 == 1) return cid2[0].m_first == 0 && cid2[0].m_last == 0xFFFF && cid2[0].m_cid == 0;
    return false;
}

// 0 stands for no single length: either both lengths occur or neither does.
int LengthOf(bool one, bool two) {
    if (one == two) return 0;
    return one ? 1 : 2;
}

// One more than the largest CID in the ranges, or 0 when there are none. The range 20 to 7E from
// CID 1 ends at CID 95 and gives 96. The ranges are sorted by code, so all of them must be
// examined.
unsigned LastCID(const CCodeRanges& ranges) {
    unsigned last = 0;
    for (int i = 0; i < ranges.GetCount(); ++i)
        last =
            std::max(last, ranges[i].m_cid + static_cast<unsigned>(ranges[i].m_last - ranges[i].m_first) + 1);
    return last;
}

bool LongBefore(const CLongCodeRange& a, const CLongCodeRange& b) {
    return a.m_length != b.m_length ? a.m_length < b.m_length : a.m_first < b.m_first;
}

// The CID of a long code in disjoint ranges sorted by length and first code:
// the range's CID plus the code's distance (a notdef range: its one CID).
unsigned short LongCIDOf(const CLongCodeRange* ranges, int count, unsigned code, int length, bool notdef) {
    const CLongCodeRange key = {code, code, 0, static_cast<unsigned char>(length)};
    const CLongCodeRange* it = std::upper_bound(ranges, ranges + count, key, LongBefore);
    if (it == ranges) return kNoCID;
    const CLongCodeRange& range = *--it;
    // The candidate may belong to the other length: a four-byte code below all four-byte ranges
    // steps back to the last three-byte one. The length must therefore match as well as the upper
    // end.
    if (range.m_length != length || code > range.m_last) return kNoCID;
    return notdef ? range.m_cid : static_cast<unsigned short>(range.m_cid + (code - range.m_first));
}

// Makes long ranges added in order disjoint, a later one taking the codes it
// shares with earlier ones, sorted by length and first code.
void ResolveLong(std::vector<CLongCodeRange>& ranges, bool notdef) {
    std::vector<CLongCodeRange> resolved;
    resolved.reserve(ranges.size());
    // The two lengths are resolved apart, because the same number written in three and in four
    // bytes is two different codes and must not hide one another.
    for (const unsigned char length : {3, 4}) {
        std::vector<CLongCodeRange> ofLength;
        for (const CLongCodeRange& range : ranges)
            if (range.m_length == length) ofLength.push_back(range);
        KeepUncovered(
            ofLength.size(),
            [&](std::size_t i) {
                return std::pair<unsigned, unsigned>(ofLength[i].m_first, ofLength[i].m_last);
            },
            [&](std::size_t i, unsigned first, unsigned last) {
                const CLongCodeRange& range = ofLength[i];
                // A piece cut from a range must start at its own CID: if 100000 to 1000FF begins
                // at CID 500, a piece that starts at 100010 begins at 516. A notdef piece keeps
                // the one CID.
                const unsigned short cid =
                    notdef ? range.m_cid : static_cast<unsigned short>(range.m_cid + (first - range.m_first));
                resolved.push_back({first, last, cid, length});
            });
    }
    // LongCIDOf searches with the same comparison, so the table must end up in this order.
    std::sort(resolved.begin(), resolved.end(), LongBefore);
    ranges.swap(resolved);
}

// The length of the code at the start of text by code-space ranges: that of
// the range it lies in; for a code in none, that of the shortest range whose
// first byte matches (1 when no range matches at all), so that a code the
// CMap does not know never swallows the start of the next one.
int CodeSizeBySpace(const TCodeSpaceRange* ranges, std::size_t count, const unsigned char* text, int size) {
    if (size <= 0) return 0;
    int fallback = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TCodeSpaceRange& range = ranges[i];
        // A range longer than the remaining text is passed over. The result therefore does not
        // exceed size, even when the text ends in the middle of a code.
        if (range.length > size) continue;
        int matched = 0;
        // Each byte is held against its own bounds, not the code as one number. For 8140 to 9FFC,
        // the code 8230 lies between the ends as a number but fails on its second byte, 30. The
        // first byte matched, so the range still offers its length 2 as the fallback.
        while (matched < range.length && text[matched] >= range.low[matched] &&
               text[matched] <= range.high[matched])
            ++matched;
        if (matched == range.length) return range.length;
        if (matched > 0 && (fallback == 0 || range.length < fallback)) fallback = range.length;
    }
    return fallback != 0 ? fallback : 1;
}

}  // namespace

// --------------------------------------------------------------- base

bool CCMapEncoding::HasUnicodes() const {
    return m_pOrdering != nullptr && m_pOrdering->m_nRanges > 1;
}

unsigned long CCMapEncoding::GetUnicodes(unsigned short cid, unsigned short* out, unsigned long size) const {
    return PDF::GetUnicodes(m_pOrdering, cid, out, size);
}

// Fills out with one value for each CID below count. In the ordering's tables m_first and m_last
// are CIDs, and m_cid is the Unicode value of the first one. CIDs without a value stay 0. The
// result is false when the ordering is absent or has no entries.
bool CCMapEncoding::GetCIDToUnicodeMap(wchar_t* out, int count) const {
    std::fill(out, out + std::max(count, 0), L'\0');
    if (m_pOrdering == nullptr) return false;
    for (int i = 0; i < m_pOrdering->m_nRanges; ++i) {
        const CCodeRange& r = m_pOrdering->m_ranges[i];
        // cid is wider than 16 bits so that the loop can end when m_last is 65535.
        for (unsigned cid = r.m_first; cid <= r.m_last && static_cast<int>(cid) < count; ++cid)
            out[cid] = static_cast<wchar_t>(r.m_cid + (cid - r.m_first));
    }
    // The strings are handled after the ranges so that they overwrite them for the same CID.
    for (int i = 0; i < m_pOrdering->m_nStrings; ++i) {
        const CCodeRange& r = m_pOrdering->m_strings[i];
        for (unsigned cid = r.m_first; cid <= r.m_last && static_cast<int>(cid) < count; ++cid) {
            unsigned short text[2] = {};
            const unsigned long length =
                GetException(m_pOrdering->m_strings, m_pOrdering->m_nStrings, m_pOrdering->m_text,
                             static_cast<unsigned short>(cid), text, 2);
            if (length == 1) out[cid] = text[0];
            // A pair is joined into one value: D840 DC0B gives 2000B. Other texts of two units do
            // not fit one entry and leave what the ranges wrote.
            if (length == 2 && text[0] >= 0xD800 && text[0] < 0xDC00)
                out[cid] = static_cast<wchar_t>(0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00));
        }
    }
    return m_pOrdering->m_nRanges > 0 || m_pOrdering->m_nStrings > 0;
}

// Sets the subset bits of all Unicode ranges in the ordering, in four words that are cleared
// first. Texts in the ordering's string table do not count.
void CCMapEncoding::GetUnicodeSubsets(unsigned int* subsets) const {
    std::fill(subsets, subsets + 4, 0u);
    if (m_pOrdering == nullptr) return;
    for (int i = 0; i < m_pOrdering->m_nRanges; ++i) {
        const CCodeRange& r = m_pOrdering->m_ranges[i];
        SetUSB(r.m_cid, static_cast<unsigned short>(r.m_cid + (r.m_last - r.m_first)), subsets);
    }
}

// Goes from Unicode to a CID, the reverse of the table's direction, so it scans the ranges in turn
// and takes the first match. If CIDs 1 to 95 start at U+0020, U+0041 gives 1 + 33 = 34. The string
// table is not searched, and -1 means not found.
int CCMapEncoding::EncodeEx(unsigned short unicode) const {
    if (m_pOrdering == nullptr) return -1;
    for (int i = 0; i < m_pOrdering->m_nRanges; ++i) {
        const CCodeRange& r = m_pOrdering->m_ranges[i];
        if (unicode >= r.m_cid && unicode - r.m_cid <= r.m_last - r.m_first)
            return r.m_first + (unicode - r.m_cid);
    }
    return -1;
}

const char* CCMapEncoding::GetOrdering() const {
    return m_pOrdering != nullptr ? m_pOrdering->m_ordering : "Identity";
}

// The count is the last CID plus one. Looking at the last entry of each table is enough only while
// the tables are sorted by CID.
int CCMapEncoding::GetCIDCount() const {
    if (m_pOrdering == nullptr) return 0;
    int count = 0;
    if (m_pOrdering->m_nRanges > 0) count = m_pOrdering->m_ranges[m_pOrdering->m_nRanges - 1].m_last + 1;
    if (m_pOrdering->m_nStrings > 0)
        count = std::max(count, m_pOrdering->m_strings[m_pOrdering->m_nStrings - 1].m_last + 1);
    return count;
}

// The rule for a CMap without code-space ranges: a first byte that has a one-byte CID is a code by
// itself, and any other byte starts a two-byte code. Sizes 0 and 1 leave no choice and are
// returned as they are.
int CCMapEncoding::GetCodeSize(const unsigned char* text, int size) const {
    if (size <= 1) return size;
    return GetCID1(text[0]) != kNoCID ? 1 : 2;
}

// Packs the bytes with the highest first and picks the lookup by length. A length outside 1 to 4
// gives kNoCID.
unsigned short CCMapEncoding::GetCID(const unsigned char* code, int length) const {
    switch (length) {
        case 1:
            return GetCID1(code[0]);
        case 2:
            return GetCID2(static_cast<unsigned short>(code[0] << 8 | code[1]));
        case 3:
        case 4: {
            unsigned value = 0;
            for (int i = 0; i < length; ++i) value = value << 8 | code[i];
            return GetLongCID(value, length);
        }
        default:
            return kNoCID;
    }
}

// ---------------------------------------------------------- predefined

CStandardCMapEncoding::CStandardCMapEncoding(const char* name) {
    // Follows the usecmap names from CMap to CMap until one has none, one is unknown or kMaxChain
    // is reached. That limit also ends a chain that loops.
    const char* next = name != nullptr ? name : "Identity-H";
    while (next != nullptr && m_nCMaps < kMaxChain) {
        const CStandardCMap* cmap = GetCMap(next);
        if (cmap == nullptr) {
            // The first place must be filled, since the ordering is read from it below. An unknown
            // first name is therefore replaced by Identity-H, while an unknown later name just
            // ends the chain.
            if (m_nCMaps == 0) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown encoding {}.", next);
                m_cmaps[m_nCMaps++] = GetCMap("Identity-H");
            }
            break;
        }
        m_cmaps[m_nCMaps++] = cmap;
        next = cmap->m_usecmap;
    }
    m_pOrdering = PDF::GetOrdering(m_cmaps[0]->m_ordering);
}

CStandardCMapEncoding::CStandardCMapEncoding(const CStandardCMap** cmaps, int count) {
    for (int i = 0; i < count && i < kMaxChain; ++i) m_cmaps[m_nCMaps++] = cmaps[i];
    if (m_nCMaps > 0) m_pOrdering = PDF::GetOrdering(m_cmaps[0]->m_ordering);
}

// Stricter than the constructor that takes a name: a null name, or an unknown CMap anywhere in the
// followed chain, gives null instead of a substitute. The caller owns the result.
CStandardCMapEncoding* CStandardCMapEncoding::Create(const char* name) {
    if (name == nullptr) return nullptr;
    const CStandardCMap* chain[kMaxChain] = {};
    int count = 0;
    for (const char* next = name; next != nullptr && count < kMaxChain; next = chain[count - 1]->m_usecmap) {
        chain[count] = GetCMap(next);
        if (chain[count] == nullptr) return nullptr;
        ++count;
    }
    return new CStandardCMapEncoding(chain, count);
}

bool CStandardCMapEncoding::IsIdentity() const {
    // A chain of two or more CMaps does not count as identity, whatever its ranges hold.
    return m_nCMaps == 1 &&
           IsIdentityTable(m_cmaps[0]->m_cid1, m_cmaps[0]->m_nCid1, m_cmaps[0]->m_cid2, m_cmaps[0]->m_nCid2);
}

// The CID ranges of every CMap of the chain come before any notdef range.
unsigned short CStandardCMapEncoding::FindCID(unsigned short code, int length) const {
    // The notdef pass is second so that a notdef range of the first CMap cannot hide a real CID
    // that a CMap it uses has for the code. Within a pass, a CMap goes before those it uses.
    for (const bool notdef : {false, true}) {
        for (int i = 0; i < m_nCMaps; ++i) {
            const CStandardCMap& cmap = *m_cmaps[i];
            const CCodeRange* ranges = length == 1 ? (notdef ? cmap.m_notdef1 : cmap.m_cid1)
                                                   : (notdef ? cmap.m_notdef2 : cmap.m_cid2);
            const int count = length == 1 ? (notdef ? cmap.m_nNotdef1 : cmap.m_nCid1)
                                          : (notdef ? cmap.m_nNotdef2 : cmap.m_nCid2);
            if (const unsigned short cid = CIDOf(ranges, count, code, notdef); cid != kNoCID) return cid;
        }
    }
    return kNoCID;
}

// Writes the code of a CID to out and returns its length, so out needs room for two bytes. A
// CMap's one-byte ranges are tried before its two-byte ranges, and the CMap itself before those it
// uses. Codes of three and four bytes are not searched.
int CStandardCMapEncoding::GetCharCode(unsigned short cid, unsigned char* out) const {
    for (int i = 0; i < m_nCMaps; ++i) {
        if (const int n = CodeOf(m_cmaps[i]->m_cid1, m_cmaps[i]->m_nCid1, cid, 1, out); n > 0) return n;
        if (const int n = CodeOf(m_cmaps[i]->m_cid2, m_cmaps[i]->m_nCid2, cid, 2, out); n > 0) return n;
    }
    return 0;
}

int CStandardCMapEncoding::GetCodeLength() const {
    // One-byte and two-byte ranges are gathered over the whole chain, so a one-byte CMap that uses
    // a two-byte one has no single length and gives 0.
    bool one = false;
    bool two = false;
    for (int i = 0; i < m_nCMaps; ++i) {
        one = one || m_cmaps[i]->m_nCid1 > 0;
        two = two || m_cmaps[i]->m_nCid2 > 0;
    }
    return LengthOf(one, two);
}

int CStandardCMapEncoding::GetCIDCount() const {
    if (m_nCMaps == 0) return CCMapEncoding::GetCIDCount();
    const CStandardCMap* last = m_cmaps[m_nCMaps - 1];
    int count = 0;
    if (last->m_nCid1 > 0) count = last->m_cid1[last->m_nCid1 - 1].m_last + 1;
    if (last->m_nCid2 > 0) count = std::max(count, last->m_cid2[last->m_nCid2 - 1].m_last + 1);
    return count;
}

int CStandardCMapEncoding::GetCodeSize(const unsigned char* text, int size) const {
    // The first CMap in the chain that has code-space ranges decides alone; those of later CMaps
    // are not merged in. With none at all, the base class's rule applies.
    for (int i = 0; i < m_nCMaps; ++i) {
        if (m_cmaps[i]->m_nCodeSpace > 0)
            return CodeSizeBySpace(m_cmaps[i]->m_codeSpace,
                                   static_cast<std::size_t>(m_cmaps[i]->m_nCodeSpace), text, size);
    }
    return CCMapEncoding::GetCodeSize(text, size);
}

unsigned short CStandardCMapEncoding::GetLongCID(unsigned code, int length) const {
    // The same two passes as in FindCID, over the tables for three and four bytes.
    for (const bool notdef : {false, true}) {
        for (int i = 0; i < m_nCMaps; ++i) {
            const CStandardCMap& cmap = *m_cmaps[i];
            const unsigned short cid =
                notdef ? LongCIDOf(cmap.m_notdefLong, cmap.m_nNotdefLong, code, length, true)
                       : LongCIDOf(cmap.m_cidLong, cmap.m_nCidLong, code, length, false);
            if (cid != kNoCID) return cid;
        }
    }
    return kNoCID;
}

// ------------------------------------------------------------ embedded

// Reads the entries of a CMap program into an embedded CMap.
class CCMapReader {
public:
    CCMapReader(CEmbeddedCMapEncoding& cmap, ZAZ::IByteStream* stream, ZAZ::IErrorContext* context)
        : m_cmap(cmap), m_context(context), m_scanner(std::make_unique<PS::CScanner>(stream)) {}

    void Read();

private:
    using TToken = PS::CScanner::TToken;
    bool Next() { return m_scanner->GetToken(); }
    TToken Token() const { return m_scanner->m_token; }
    bool IsString() const { return Token() == PS::CScanner::eString; }
    std::string_view Text() const { return m_scanner->m_szName; }
    // A code string: big-endian for two bytes, the byte for one, else 0.
    unsigned short Code() const;
    // A code string of up to four bytes, big-endian.
    unsigned LongCode() const;
    // Codes of three and four bytes of a cidrange, cidchar or notdefrange.
    void AddLongRange(int length, unsigned low, unsigned high, long long cid, bool notdef);
    void Report(TPDFErrorCode code, const char* key = nullptr, const char* value = nullptr,
                const char* expected = nullptr) const;
    void OnWord(std::string_view word);
    void UseCMap();
    void ReadCodeSpace();
    void ReadCIDRanges(bool notdef);
    void ReadCIDChars();
    void AddCIDRange(int length, unsigned short low, unsigned short high, unsigned cid);
    // Null for lengths other than 1 and 2, which have no such table.
    CCodeRanges* Table(int length, bool notdef);

    CEmbeddedCMapEncoding& m_cmap;
    ZAZ::IErrorContext* m_context;
    std::unique_ptr<PS::CScanner> m_scanner;
    // The last name read. It is kept because usecmap comes after its operand.
    std::string m_lastName;
    // True while the token just before the current one was a name, so that usecmap cannot pick up
    // an older name.
    bool m_bLastWasName = false;
};

unsigned short CCMapReader::Code() const {
    const unsigned char* bytes = m_scanner->m_szString;
    switch (m_scanner->m_nStringLength) {
        case 1:
            return bytes[0];
        case 2:
            return static_cast<unsigned short>((bytes[0] << 8) | bytes[1]);
        default:
            // Callers pass the string's length along with this 0, and Table has no table for such
            // a length, so the 0 is not stored as a code.
            return 0;
    }
}

unsigned CCMapReader::LongCode() const {
    unsigned value = 0;
    // Stops after four bytes, the most that value can hold. Callers use the result only for
    // strings of three or four bytes.
    for (int i = 0; i < std::min(m_scanner->m_nStringLength, 4); ++i)
        value = value << 8 | m_scanner->m_szString[i];
    return value;
}

// As AddCIDRange for shorter codes: CIDs above the largest take the notdef
// CID 0. The code FFFFFFFF is left out so that ranges end within 32 bits.
void CCMapReader::AddLongRange(int length, unsigned low, unsigned high, long long cid, bool notdef) {
    high = std::min(high, 0xFFFFFFFEu);
    // Drops reversed ranges, and also one that holds just FFFFFFFF, whose end now lies below its
    // start.
    if (low > high) return;
    std::vector<CLongCodeRange>& notdefs = m_cmap.m_notdefLong;
    std::vector<CLongCodeRange>& cids = m_cmap.m_cidLong;
    // The two long tables share one limit. Once it is reached, further ranges are dropped without
    // a report.
    if (notdefs.size() + cids.size() >= static_cast<std::size_t>(CEmbeddedCMapEncoding::kMaxRanges)) return;
    const auto size = static_cast<unsigned char>(length);
    if (notdef) {
        if (cid > kMaxCID) Report(kCIDTooLarge);
        notdefs.push_back({low, high, static_cast<unsigned short>(cid > kMaxCID ? 0 : cid), size});
        return;
    }
    unsigned fitting = high;
    // The sum is formed in long long, so a large span of 32-bit codes cannot wrap back below the
    // limit.
    if (cid > kMaxCID || cid + (high - low) > kMaxCID) {
        Report(kCIDTooLarge);
        // For the codes 010000 to 010005 from CID 65533, two steps remain to 65535, so firstOver
        // is 010003. The codes from there on get CID 0, and 010000 to 010002 keep 65533 to 65535.
        const unsigned firstOver = cid > kMaxCID ? low : low + static_cast<unsigned>(kMaxCID - cid) + 1;
        notdefs.push_back({firstOver, high, 0, size});
        if (cid > kMaxCID) return;
        fitting = firstOver - 1;
    }
    cids.push_back({low, fitting, static_cast<unsigned short>(cid), size});
}

// value and expected are used only together with key; without a key the error carries just its
// code.
void CCMapReader::Report(TPDFErrorCode code, const char* key, const char* value, const char* expected) const {
    auto* error = new CError(code, 0);
    if (key != nullptr) {
        error->GetProperties().Add("key", key);
        error->GetProperties().Add("v1", value);
        error->GetProperties().Add("v2", expected);
    }
    ZAZ::IErrorContext::ReportError(m_context, error);
}

CCodeRanges* CCMapReader::Table(int length, bool notdef) {
    if (length == 1) return notdef ? &m_cmap.m_notdef1 : &m_cmap.m_cid1;
    if (length == 2) return notdef ? &m_cmap.m_notdef2 : &m_cmap.m_cid2;
    return nullptr;
}

// Keys such as WMode arrive as names and section starts such as begincidrange as operators, so
// both kinds go to OnWord. Other tokens are passed over here, apart from ending the claim of an
// earlier name on usecmap.
void CCMapReader::Read() {
    while (Next()) {
        const TToken token = Token();
        if (token == PS::CScanner::eName) {
            const std::string_view name = Text();
            // Copied, because the view points into the scanner's buffer, which the next token may
            // overwrite.
            m_lastName.assign(name);
            m_bLastWasName = true;
            OnWord(name);
            continue;
        }
        const bool afterName = m_bLastWasName;
        m_bLastWasName = false;
        // Relies on the order of the scanner's token kinds: those below eOperator are values, not
        // words.
        if (token < PS::CScanner::eOperator) continue;
        if (Text() == "usecmap") {
            if (afterName) UseCMap();
        } else {
            OnWord(Text());
        }
    }
}

// Handles one key or section start and reads what follows it from the scanner. A value of the
// wrong kind leaves its field unchanged, but its token has been consumed and Read does not see it
// again.
void CCMapReader::OnWord(std::string_view word) {
    if (word == "begincodespacerange") {
        ReadCodeSpace();
    } else if (word == "begincidrange") {
        ReadCIDRanges(false);
    } else if (word == "beginnotdefrange") {
        ReadCIDRanges(true);
    } else if (word == "begincidchar") {
        ReadCIDChars();
    } else if (word == "CMapName") {
        if (Next() && Token() == PS::CScanner::eName) m_cmap.m_name = Text();
    } else if (word == "WMode") {
        if (Next() && Token() == PS::CScanner::eInteger) m_cmap.m_bVertical = m_scanner->m_iValue != 0;
    } else if (word == "CMapVersion") {
        if (Next() && (Token() == PS::CScanner::eInteger || Token() == PS::CScanner::eReal))
            m_cmap.m_version = m_scanner->m_fValue;
    } else if (word == "Registry" || word == "Ordering") {
        // Decided before Next, since word is a view of the scanner's name buffer and may no longer
        // hold the key afterwards.
        const bool registry = word == "Registry";
        if (!Next() || !IsString()) return;
        std::string value(reinterpret_cast<const char*>(m_scanner->m_szString), m_scanner->m_nStringLength);
        (registry ? m_cmap.m_registry : m_cmap.m_ordering) = std::move(value);
    } else if (word == "Supplement") {
        if (Next() && Token() == PS::CScanner::eInteger) m_cmap.m_supplement = m_scanner->m_iValue;
    }
}

void CCMapReader::UseCMap() {
    // The name is kept even when no predefined CMap has it. In that case m_base stays as it was,
    // and the constructor can still turn to the stream's UseCMap entry.
    m_cmap.m_usecmap = m_lastName;
    if (GetCMap(m_lastName.c_str()) != nullptr) {
        m_cmap.m_base = std::make_unique<CStandardCMapEncoding>(m_lastName.c_str());
        return;
    }
    Report(kBadValue, "usecmap", m_lastName.c_str(), "a predefined CMap");
}

// Code-space ranges: a low and a high string of equal length (1 to 4 bytes).
void CCMapReader::ReadCodeSpace() {
    // The section ends at the first token that is not a string, normally its end operator, which
    // is consumed here.
    while (Next() && IsString()) {
        TCodeSpaceRange range = {};
        range.length = m_scanner->m_nStringLength;
        // The low string is copied before Next replaces it in the scanner. Its length has not been
        // checked yet, so the copy is limited to the four bytes low can take.
        std::memcpy(range.low, m_scanner->m_szString, static_cast<std::size_t>(std::min(range.length, 4)));
        if (!Next() || !IsString()) return;
        const bool usable =
            range.length >= 1 && range.length <= 4 && m_scanner->m_nStringLength == range.length;
        // An unusable pair is skipped only after both strings have been read, so the next pass
        // starts at a low string again.
        if (!usable) continue;
        std::memcpy(range.high, m_scanner->m_szString, static_cast<std::size_t>(range.length));
        if (static_cast<int>(m_cmap.m_codeSpace.size()) < CEmbeddedCMapEncoding::kMaxCodeSpaceRanges)
            m_cmap.m_codeSpace.push_back(range);
    }
}

void CCMapReader::ReadCIDRanges(bool notdef) {
    // Each pass takes three tokens: the low code, the high code and the first CID. In <20> <7e> 1,
    // code 41 gets CID 34. A token of the wrong kind ends the section, while an entry with a
    // negative CID is skipped.
    while (Next() && IsString()) {
        const int length = m_scanner->m_nStringLength;
        // Both forms of the code are taken now, because reading the next token replaces the string
        // in the scanner.
        const unsigned short low = Code();
        const unsigned longLow = LongCode();
        if (!Next() || !IsString()) return;
        const unsigned short high = Code();
        const unsigned longHigh = LongCode();
        if (!Next() || Token() != PS::CScanner::eInteger) return;
        const long long cid = m_scanner->m_iValue;
        if (cid < 0) continue;
        if (length == 3 || length == 4) {
            AddLongRange(length, longLow, longHigh, cid, notdef);
            continue;
        }
        if (low > high) continue;
        if (notdef) {
            if (cid > kMaxCID) Report(kCIDTooLarge);
            CCodeRanges* table = Table(length, true);
            if (table != nullptr && table->GetCount() < CEmbeddedCMapEncoding::kMaxRanges)
                table->Add(low, high, cid > kMaxCID ? 0 : static_cast<unsigned short>(cid), false);
        } else {
            AddCIDRange(length, low, high, static_cast<unsigned>(cid));
        }
    }
}

// Reads pairs of one code and one CID and stores each as a range that starts and ends at that
// code, so that the range code handles limits and overlaps here as well.
void CCMapReader::ReadCIDChars() {
    while (Next() && IsString()) {
        const int length = m_scanner->m_nStringLength;
        const unsigned short code = Code();
        const unsigned longCode = LongCode();
        if (!Next() || Token() != PS::CScanner::eInteger) return;
        if (m_scanner->m_iValue < 0) continue;
        if (length == 3 || length == 4)
            AddLongRange(length, longCode, longCode, m_scanner->m_iValue, false);
        else
            AddCIDRange(length, code, code, static_cast<unsigned>(m_scanner->m_iValue));
    }
}

// A range whose CIDs pass the largest CID keeps the codes that fit; the rest
// get the notdef CID 0.
void CCMapReader::AddCIDRange(int length, unsigned short low, unsigned short high, unsigned cid) {
    CCodeRanges* table = Table(length, false);
    // Not null whenever table is not null, as both depend on the same length. The test of table
    // below therefore covers both.
    CCodeRanges* notdef = Table(length, true);
    if (table == nullptr) return;
    unsigned fitting = high;
    if (cid > kMaxCID || cid + (high - low) > kMaxCID) {
        Report(kCIDTooLarge);
        // For 0000 to FFFF from CID 1, firstOver is 0 + 65534 + 1 = FFFF. Code FFFF gets CID 0,
        // and 0000 to FFFE keep CIDs 1 to 65535.
        const unsigned firstOver = cid > kMaxCID ? low : low + (kMaxCID - cid) + 1;
        if (notdef->GetCount() < CEmbeddedCMapEncoding::kMaxRanges)
            notdef->Add(static_cast<unsigned short>(firstOver), high, 0, false);
        // With even the first CID too large, the notdef range has taken all the codes and nothing
        // is left to add.
        if (cid > kMaxCID) return;
        fitting = firstOver - 1;
    }
    // Resolved once after reading: later entries win where they overlap.
    if (table->GetCount() < CEmbeddedCMapEncoding::kMaxRanges)
        table->Add(low, static_cast<unsigned short>(fitting), static_cast<unsigned short>(cid), false);
}

CEmbeddedCMapEncoding::CEmbeddedCMapEncoding(const CObjectPtr& stream, int depth) {
    if (stream == nullptr || !stream->IsStream()) return;
    CMap(stream->GetDecodedStream().Get(), stream->GetFile());
    // A base named by usecmap inside the program takes precedence over the stream's UseCMap entry.
    if (m_base != nullptr) return;
    const CObjectPtr useCMap = stream->GetEntry("UseCMap");
    if (useCMap == nullptr) return;
    // The depth limit applies to streams alone, since each of them would construct another
    // embedded CMap here.
    if (useCMap->IsStream() && depth + 1 >= kMaxUseCMapDepth) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "UseCMap chain longer than {} CMaps cut.", kMaxUseCMapDepth);
        return;
    }
    // A chain that leads back to a stream being read finds it locked.
    stream->Lock();
    if (!useCMap->IsLocked()) {
        if (useCMap->IsStream())
            m_base = std::make_unique<CEmbeddedCMapEncoding>(useCMap, depth + 1);
        else
            m_base.reset(static_cast<CCMapEncoding*>(CEncoding::Create(useCMap, nullptr, true)));
    }
    stream->Unlock();
}

CEmbeddedCMapEncoding::CEmbeddedCMapEncoding(const CCodeRange* cid1, int nCid1, const CCodeRange* cid2,
                                             int nCid2, const CCodeRange* notdef1, int nNotdef1,
                                             const CCodeRange* notdef2, int nNotdef2, const char* name,
                                             bool vertical, const char* ordering)
    : m_bVertical(vertical),
      m_name(name != nullptr ? name : "Unknown"),
      m_registry("Adobe"),
      m_ordering(ordering != nullptr ? ordering : "") {
    const auto fill = [](CCodeRanges& table, const CCodeRange* ranges, int count) {
        // The ranges are added as given and Resolve is not called here, so the lookups rely on the
        // caller's tables being sorted and disjoint.
        for (int i = 0; i < count; ++i)
            table.Add(ranges[i].m_first, ranges[i].m_last, ranges[i].m_cid, false);
    };
    fill(m_cid1, cid1, nCid1);
    fill(m_cid2, cid2, nCid2);
    fill(m_notdef1, notdef1, nNotdef1);
    fill(m_notdef2, notdef2, nNotdef2);
    m_pOrdering = PDF::GetOrdering(ordering);
}

// Replaces the ranges with those of the program in stream. A stream that is null, not valid or
// cannot be reset gives false and leaves the present ranges untouched, because the tables are
// cleared only after that test.
bool CEmbeddedCMapEncoding::CMap(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context) {
    if (stream == nullptr || !stream->IsValid() || !stream->Reset()) return false;
    m_cid1.Clear();
    m_cid2.Clear();
    m_notdef1.Clear();
    m_notdef2.Clear();
    m_cidLong.clear();
    m_notdefLong.clear();
    m_codeSpace.clear();
    try {
        CCMapReader(*this, stream, context).Read();
        // Has to follow the reading: until then the ranges stand in file order and may overlap,
        // and the binary searches would miss codes.
        Resolve();
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
    // The cached CID count belongs to the former ranges and must be worked out again.
    m_bCountKnown = false;
    return true;
}

void CEmbeddedCMapEncoding::Resolve() {
    m_cid1.Resolve();
    m_cid2.Resolve();
    // Sorted by code, as FindRange needs them.
    m_notdef1.Sort();
    m_notdef2.Sort();
    ResolveLong(m_cidLong, false);
    ResolveLong(m_notdefLong, true);
}

// Own CID ranges come first. After them a base, if there is one, gives the final answer, its
// notdef ranges included; the notdef ranges here serve a CMap without a base.
unsigned short CEmbeddedCMapEncoding::GetLongCID(unsigned code, int length) const {
    if (const unsigned short cid =
            LongCIDOf(m_cidLong.data(), static_cast<int>(m_cidLong.size()), code, length, false);
        cid != kNoCID)
        return cid;
    if (m_base != nullptr) return m_base->GetLongCID(code, length);
    return LongCIDOf(m_notdefLong.data(), static_cast<int>(m_notdefLong.size()), code, length, true);
}

// Adds a range whose ends are given as hexadecimal text. A null high makes it a range of one code,
// and the length of low selects the table. The range is added without being resolved, so Resolve
// has to run before a lookup can depend on it. The result is 0 in all cases.
int CEmbeddedCMapEncoding::AddRange(const char* low, const char* high, unsigned short cid, bool notdef) {
    unsigned short first[2] = {};
    unsigned short last[2] = {};
    const int length = ConvertCode(low, first, 2);
    if (high != nullptr)
        ConvertCode(high, last, 2);
    else
        last[0] = first[0];
    CCodeRanges& table = length == 1 ? (notdef ? m_notdef1 : m_cid1) : (notdef ? m_notdef2 : m_cid2);
    // One byte sits in the high half of the unit it was packed into.
    const auto value = [length](unsigned short unit) {
        // ConvertCode fills a unit from its top digit, so <41> arrives as 4100 and is shifted down
        // to 41, while <8140> is already 8140.
        return length == 1 ? static_cast<unsigned short>(unit >> 8) : unit;
    };
    table.Add(value(first[0]), value(last[0]), cid, false);
    m_bCountKnown = false;
    return 0;
}

int CEmbeddedCMapEncoding::AddCIDRange(const char* low, const char* high, unsigned short cid) {
    return AddRange(low, high, cid, false);
}

int CEmbeddedCMapEncoding::AddNotdefRange(const char* low, const char* high, unsigned short cid) {
    return AddRange(low, high, cid, true);
}

bool CEmbeddedCMapEncoding::IsIdentity() const {
    // A CMap that adds no short CID ranges of its own is as much an identity as its base. With
    // ranges of its own, they alone are judged.
    if (m_cid1.IsEmpty() && m_cid2.IsEmpty()) return m_base != nullptr && m_base->IsIdentity();
    return IsIdentityTable(m_cid1.GetData(), m_cid1.GetCount(), m_cid2.GetData(), m_cid2.GetCount());
}

// Asks in the same order as GetLongCID. When this gives kNoCID, the base class's GetCodeSize takes
// the byte as the start of a two-byte code.
unsigned short CEmbeddedCMapEncoding::GetCID1(unsigned short code) const {
    if (const unsigned short cid = CIDOf(m_cid1.GetData(), m_cid1.GetCount(), code, false); cid != kNoCID)
        return cid;
    if (m_base != nullptr) return m_base->GetCID1(code);
    return CIDOf(m_notdef1.GetData(), m_notdef1.GetCount(), code, true);
}

unsigned short CEmbeddedCMapEncoding::GetCID2(unsigned short code) const {
    if (const unsigned short cid = CIDOf(m_cid2.GetData(), m_cid2.GetCount(), code, false); cid != kNoCID)
        return cid;
    if (m_base != nullptr) return m_base->GetCID2(code);
    return CIDOf(m_notdef2.GetData(), m_notdef2.GetCount(), code, true);
}

// Own ranges are tried before the base, so a CID that both can reach gives this CMap's code. The
// result 0 means that neither has it.
int CEmbeddedCMapEncoding::GetCharCode(unsigned short cid, unsigned char* out) const {
    if (const int n = CodeOf(m_cid1.GetData(), m_cid1.GetCount(), cid, 1, out); n > 0) return n;
    if (const int n = CodeOf(m_cid2.GetData(), m_cid2.GetCount(), cid, 2, out); n > 0) return n;
    return m_base != nullptr ? m_base->GetCharCode(cid, out) : 0;
}

int CEmbeddedCMapEncoding::GetCodeLength() const {
    const int own = LengthOf(!m_cid1.IsEmpty(), !m_cid2.IsEmpty());
    // One length holds for the whole only if the base agrees. A base with mixed lengths returns 0
    // itself, which differs from own and makes the result 0 too.
    if (own != 0 && m_base != nullptr && m_base->GetCodeLength() != own) return 0;
    return own;
}

int CEmbeddedCMapEncoding::GetCIDCount() const {
    // Worked out on first use and then kept, because it scans all short ranges and asks the base.
    // Whatever changes the ranges must clear m_bCountKnown, as CMap and AddRange do.
    if (!m_bCountKnown) {
        unsigned count = std::max(LastCID(m_cid1), LastCID(m_cid2));
        if (m_base != nullptr) count = std::max(count, static_cast<unsigned>(m_base->GetCIDCount()));
        // A count of 0 means that neither the ranges nor the base supplied CIDs; the size of the
        // ordering is used in its place.
        m_nCIDCount = count != 0 ? static_cast<int>(count) : CCMapEncoding::GetCIDCount();
        m_bCountKnown = true;
    }
    return m_nCIDCount;
}

// A code takes the length of the code-space range it lies in (see
// CodeSizeBySpace).
int CEmbeddedCMapEncoding::GetCodeSize(const unsigned char* text, int size) const {
    // Code-space ranges of its own replace those of the base entirely. The base is asked only when
    // this CMap has none.
    if (m_codeSpace.empty())
        return m_base != nullptr ? m_base->GetCodeSize(text, size) : CCMapEncoding::GetCodeSize(text, size);
    return CodeSizeBySpace(m_codeSpace.data(), m_codeSpace.size(), text, size);
}

// ------------------------------------------------------------ codes

int ConvertCode(const char* text, unsigned short* out, int size) {
    std::fill(out, out + size / 2, static_cast<unsigned short>(0));
    if (text == nullptr) return 0;
    int digits = 0;
    for (const char* p = text; *p != '\0' && *p != '>'; ++p) {
        const char c = *p;
        if (c == '<' || static_cast<unsigned char>(c) < '!') continue;
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        if (value < 0) continue;
        // Keeps digits / 4 within the units of out: for a size of 2, a fifth digit would reach a
        // second unit. The digits read so far stay in out.
        if (digits >= size * 2) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unicode too long.");
            return size;
        }
        unsigned short& unit = out[digits / 4];
        // The first digit of a unit goes to its top four bits and the fourth to its lowest, so a
        // short code is filled up with zeros on the right.
        unit = static_cast<unsigned short>(unit | (value << (4 * (3 - digits % 4))));
        ++digits;
    }
    // An odd last digit counts as a whole byte: <4> gives the unit 4000 and the length 1, the same
    // as <40>.
    return (digits + 1) / 2;
}

}  // namespace PDF
