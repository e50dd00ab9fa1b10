#include "zidive/font/pdfcompositefont.h"

#include <algorithm>
#include <new>
#include <string>

#include "font/pdfrangecover.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsebuffer.h"
#include "radeze/bsecharset.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

constexpr unsigned short kNoCID = 0xFFFF;
constexpr int kFixedPitch = 0x1;
// Names are decoded in work areas of this size, as in the font descriptor's
// FontName limits of common producers.
constexpr std::size_t kNameBufferSize = 256;

// A number's value, 0 for anything else.
double RealOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0;
}

bool IsNumber(const CObjectPtr& value) {
    return value != nullptr && (value->IsInteger() || value->IsReal());
}

unsigned short CIDOf(const CObjectPtr& value) {
    return static_cast<unsigned short>(IntegerOf(value));
}

// Walks a metrics array of Values numbers per CID (W: the width; W2: w1y,
// vx and vy): entries (first, [values of first, values of first + 1, ...])
// give consecutive CIDs (counted on in 16 bits) their values, entries
// (first last values) a range. Calls add(first, last, values) for each CID or
// range in array order, but not for a range whose last CID is below its
// first; reserve(n) before the n CIDs of an inner array. Missing and
// mistyped numbers count as 0.
template <int Values, class Reserve, class Add>
void WalkMetrics(const CObjectPtr& metrics, Reserve reserve, Add add) {
    if (!IsArray(metrics)) return;
    const int size = metrics->GetSize();
    double values[Values];
    const auto readValues = [&values](const CObjectPtr& array, int from) {
        for (int k = 0; k < Values; ++k) values[k] = RealOf(array->GetAt(from + k));
    };
    for (int i = 0; i < size;) {
        const unsigned short first = CIDOf(metrics->GetAt(i));
        const CObjectPtr next = metrics->GetAt(i + 1);
        if (IsArray(next)) {
            const int count = next->GetSize();
            reserve((count + Values - 1) / Values);
            for (int j = 0; j < count; j += Values) {
                const auto cid = static_cast<unsigned short>(first + j / Values);
                readValues(next, j);
                add(cid, cid, values);
            }
            i += 2;
            continue;
        }
        const unsigned short last = CIDOf(next);
        if (last >= first) {
            readValues(metrics, i + 2);
            add(first, last, values);
        }
        i += 2 + Values;
    }
}

bool SameValues(const CCIDFont::TWidthRange& a, const CCIDFont::TWidthRange& b) {
    return a.width == b.width;
}

bool SameValues(const TVerticalMetrics& a, const TVerticalMetrics& b) {
    return a.w1y == b.w1y && a.vx == b.vx && a.vy == b.vy;
}

// Makes ranges added in order disjoint, each later range holding all the
// CIDs it names, sorted by first CID, with neighbours of equal values joined.
// One pass over the ranges, however many overlap.
template <class Range>
void ResolveRanges(std::vector<Range>& ranges) {
    std::vector<Range> resolved;
    try {
        resolved.reserve(ranges.size());
        KeepUncovered(
            ranges.size(),
            [&](std::size_t i) { return std::pair<unsigned, unsigned>(ranges[i].first, ranges[i].last); },
            [&](std::size_t i, unsigned first, unsigned last) {
                Range part = ranges[i];
                part.first = static_cast<unsigned short>(first);
                part.last = static_cast<unsigned short>(last);
                resolved.push_back(part);
            });
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
    std::sort(resolved.begin(), resolved.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (const Range& range : resolved) {
        if (kept > 0 && range.first == resolved[kept - 1].last + 1 && SameValues(resolved[kept - 1], range))
            resolved[kept - 1].last = range.last;
        else
            resolved[kept++] = range;
    }
    resolved.resize(kept);
    ranges.swap(resolved);
}

template <class Range>
const Range* FindRange(const std::vector<Range>& ranges, int cid) {
    if (cid < 0 || cid > 0xFFFF) return nullptr;
    const auto found = std::upper_bound(ranges.begin(), ranges.end(), cid,
                                        [](int key, const Range& range) { return key < range.first; });
    if (found == ranges.begin()) return nullptr;
    const Range& range = *std::prev(found);
    return cid <= range.last ? &range : nullptr;
}

// Room for count more values; the capacity at least doubles, so that many
// small inner arrays do not copy the table once each.
template <class T>
void ReserveMore(std::vector<T>& values, int count) {
    const std::size_t needed = values.size() + static_cast<std::size_t>(count);
    if (needed <= values.capacity()) return;
    try {
        values.reserve(std::max(needed, 2 * values.capacity()));
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
}

template <class T>
void Append(std::vector<T>& values, const T& value) {
    try {
        values.push_back(value);
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
}

}  // namespace

// ------------------------------------------------------------------ Type 0

CType0Font::~CType0Font() = default;

CCIDFont* CType0Font::GetDescendant() {
    // Asked for every CID: a descendant that cannot be made is looked for
    // once.
    if (m_bDescendantSought) return m_pDescendant;
    m_bDescendantSought = true;
    const CObjectPtr descendants = Entry(*this, "DescendantFonts");
    const CObjectPtr first = IsArray(descendants) ? descendants->GetAt(0) : CObjectPtr();
    if (first == nullptr) return nullptr;
    // The font made stays registered with the document whatever its kind.
    m_pDescendant = dynamic_cast<CCIDFont*>(CFont::CreateDescendant(GetDocument(), first));
    return m_pDescendant;
}

double CType0Font::GetW0(int cid) {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetW0(cid) : 0;
}

double CType0Font::GetW1(int cid) {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetW1(cid) : 0;
}

const TVerticalMetrics* CType0Font::GetW2(int cid) {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetW2(cid) : nullptr;
}

int CType0Font::GetType() {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetType() : kCIDType0;
}

const char* CType0Font::_GetBaseFont() {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->_GetBaseFont() : CFont::_GetBaseFont();
}

bool CType0Font::DecodeThroughCMap(const char* raw, ZAZ::CBasicString<unsigned short>& name) {
    const CCMapEncoding& encoding = *static_cast<CCMapEncoding*>(GetEncoding());
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    const int size = static_cast<int>(std::char_traits<char>::length(raw));
    std::u16string decoded;
    for (int at = 0; at < size;) {
        const int length = encoding.GetCodeSize(bytes + at, size - at);
        unsigned short cid = kNoCID;
        if (length == 1) cid = encoding.GetCID1(bytes[at]);
        if (length == 2) cid = encoding.GetCID2(static_cast<unsigned short>(bytes[at] << 8 | bytes[at + 1]));
        unsigned short unit[2] = {};
        if (cid == kNoCID || encoding.GetUnicodes(cid, unit, 2) != 1 || unit[0] == 0) return false;
        decoded += static_cast<char16_t>(unit[0]);
        at += length;
    }
    name.Set(reinterpret_cast<const unsigned short*>(decoded.c_str()), decoded.size());
    return true;
}

const ZAZ::CBasicString<unsigned short>& CType0Font::GetBaseFont() {
    if (!m_baseFont.empty()) return m_baseFont;
    const char* raw = _GetBaseFont();
    unsigned short units[kNameBufferSize] = {};
    if (UTF8_to_UTF16(raw, static_cast<unsigned long>(-1), units, kNameBufferSize) != 0) {
        m_baseFont.Set(units);
    } else if (!DecodeThroughCMap(raw, m_baseFont)) {
        CName::Name2UTF16(units, kNameBufferSize, raw);
        m_baseFont.Set(units);
    }
    return m_baseFont;
}

CEncoding* CType0Font::GetEncoding() {
    if (m_pEncoding != nullptr) return m_pEncoding.get();
    // With asCMap only CMap encodings are made.
    auto* encoding = static_cast<CCMapEncoding*>(CEncoding::Create(Entry(*this, "Encoding"), this, true));
    m_pEncoding.reset(encoding != nullptr ? encoding : new CStandardCMapEncoding("Identity-H"));
    if (CCIDFont* descendant = GetDescendant()) {
        CObjectPtr info = Entry(*descendant, "CIDSystemInfo");
        if (info == nullptr) info = Entry(*this, "CIDSystemInfo");
        const CObjectPtr ordering = Entry(info, "Ordering");
        if (ordering != nullptr && ordering->IsString()) {
            const CString& text = ordering->GetStringValue();
            const std::string name(reinterpret_cast<const char*>(text.GetData()),
                                   static_cast<std::size_t>(text.GetLength()));
            m_pEncoding->SetOrdering(name.c_str());
        }
    }
    return m_pEncoding.get();
}

IToUnicode* CType0Font::GetToUnicode() {
    return m_toUnicode.Get(*this, GetEncoding());
}

CToUnicode* CType0Font::CreateToUnicode() {
    return m_toUnicode.Create(*this, GetEncoding());
}

const double* CType0Font::GetWidths() {
    GetCIDCount();
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetWidths() : nullptr;
}

CFontDescriptor* CType0Font::GetFontDescriptor() {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetFontDescriptor() : nullptr;
}

int CType0Font::GetCIDCount() {
    if (m_nCIDCount >= 0) return m_nCIDCount;
    CCIDFont* descendant = GetDescendant();
    int count = descendant != nullptr ? descendant->GetCIDCount() : 0;
    if (count == 0) {
        count = CFont::GetCIDCount();
        if (descendant != nullptr) descendant->OnUpdateCIDCount(0, count);
    }
    m_nCIDCount = count;
    return count;
}

const unsigned short* CType0Font::GetToGIDMap() {
    CCIDFont* descendant = GetDescendant();
    return descendant != nullptr ? descendant->GetToGIDMap() : nullptr;
}

void CType0Font::OnUpdateCIDCount(int oldCount, int newCount) {
    if (CCIDFont* descendant = GetDescendant()) descendant->OnUpdateCIDCount(oldCount, newCount);
    CFont::OnUpdateCIDCount(oldCount, newCount);
}

double CType0Font::OnGetSpaceWidth() {
    const int space = GetToUnicode()->EncodeEx(0x20);
    if (space > 0) {
        if (const double width = GetW0(space); width != 0) return width;
    }
    CCIDFont* descendant = GetDescendant();
    if (descendant != nullptr) {
        // Its default width is its DW once its widths are read: a font whose
        // widths are all 0 gets the space of step 4, not 1000.
        descendant->GetW0(0);
        if (const double width = descendant->GetSpaceWidth(); width != 0) return width;
    }
    if (GetEncoding()->IsVertical()) return 1000;
    const CFontDescriptor* descriptor = GetFontDescriptor();
    const int flags = descriptor != nullptr ? descriptor->GetFlags() : 0;
    return (flags & kFixedPitch) != 0 ? 600 : 278;
}

// ---------------------------------------------------------------- CID font

CCIDFont::CCIDFont(CDocument* document, const CObjectPtr& dictionary) : CFont(document, dictionary) {}

CCIDFont::~CCIDFont() = default;

CFontDescriptor* CCIDFont::GetFontDescriptor() {
    if (m_pDescriptor == nullptr) {
        const CObjectPtr entry = Entry(*this, "FontDescriptor");
        if (IsDictionary(entry)) m_pDescriptor = CFontDescriptor::Create(GetDocument(), this, entry);
    }
    return m_pDescriptor;
}

void CCIDFont::AddW0(unsigned short first, unsigned short last, double width) {
    if (first > last) return;
    Append(m_widths, TWidthRange{first, last, width});
    m_bWidthsResolved = false;
}

void CCIDFont::AddW2(unsigned short first, unsigned short last, double w1y, double vx, double vy) {
    if (first > last) return;
    Append(m_vertical, TVerticalMetrics{first, last, w1y, vx, vy});
    m_bVerticalResolved = false;
}

void CCIDFont::ReadWidths() {
    m_bWidthsRead = true;
    const CObjectPtr dw = Entry(*this, "DW");
    m_dDefaultWidth = IsNumber(dw) ? dw->GetRealValue() : 1000;
    WalkMetrics<1>(
        Entry(*this, "W"), [this](int count) { ReserveMore(m_widths, count); },
        [this](unsigned short first, unsigned short last, const double* width) {
            AddW0(first, last, *width);
        });
}

void CCIDFont::ReadVerticalMetrics() {
    m_bVerticalRead = true;
    const CObjectPtr dw2 = Entry(*this, "DW2");
    if (IsArray(dw2)) {
        const CObjectPtr vy = dw2->GetAt(0);
        const CObjectPtr w1y = dw2->GetAt(1);
        m_defaultVertical.vx = 0;
        m_defaultVertical.vy = IsNumber(vy) ? vy->GetRealValue() : 880;
        m_defaultVertical.w1y = IsNumber(w1y) ? w1y->GetRealValue() : -1000;
    }
    WalkMetrics<3>(
        Entry(*this, "W2"), [this](int count) { ReserveMore(m_vertical, count); },
        [this](unsigned short first, unsigned short last, const double* values) {
            AddW2(first, last, values[0], values[1], values[2]);
        });
}

const std::vector<CCIDFont::TWidthRange>& CCIDFont::GetWidthRanges() {
    if (!m_bWidthsRead) ReadWidths();
    if (!m_bWidthsResolved) {
        ResolveRanges(m_widths);
        m_bWidthsResolved = true;
    }
    return m_widths;
}

double CCIDFont::GetDefaultWidth() {
    if (!m_bWidthsRead) ReadWidths();
    return m_dDefaultWidth;
}

const std::vector<TVerticalMetrics>& CCIDFont::GetVerticalRanges() {
    if (!m_bVerticalRead) ReadVerticalMetrics();
    if (!m_bVerticalResolved) {
        ResolveRanges(m_vertical);
        m_bVerticalResolved = true;
    }
    return m_vertical;
}

TVerticalMetrics CCIDFont::GetDefaultVerticalMetrics() {
    if (!m_bVerticalRead) ReadVerticalMetrics();
    TVerticalMetrics metrics = m_defaultVertical;
    metrics.vx = 0;
    return metrics;
}

const CCIDFont::TWidthRange* CCIDFont::FindWidth(int cid) {
    return FindRange(GetWidthRanges(), cid);
}

const TVerticalMetrics* CCIDFont::FindVerticalMetrics(int cid) {
    return FindRange(GetVerticalRanges(), cid);
}

double CCIDFont::RangeWidth(int cid) {
    const TWidthRange* range = FindWidth(cid);
    return range != nullptr ? range->width : m_dDefaultWidth;
}

double CCIDFont::GetW0(int cid) {
    if (m_bDenseWidths && cid >= 0 && cid < GetCIDCount() &&
        static_cast<std::size_t>(cid) < m_denseWidths.size())
        return m_denseWidths[static_cast<std::size_t>(cid)];
    return RangeWidth(cid);
}

double CCIDFont::GetW1(int cid) {
    const TVerticalMetrics* metrics = FindVerticalMetrics(cid);
    return metrics != nullptr ? metrics->w1y : m_defaultVertical.w1y;
}

const TVerticalMetrics* CCIDFont::GetW2(int cid) {
    if (const TVerticalMetrics* metrics = FindVerticalMetrics(cid)) return metrics;
    m_defaultVertical.vx = GetW0(cid) * 0.5;
    return &m_defaultVertical;
}

const double* CCIDFont::GetWidths() {
    if (m_bDenseWidths) return m_denseWidths.data();
    const int count = GetCIDCount();
    try {
        m_denseWidths.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        ZAZ::ThrowMemoryAllocateError();
    }
    for (int cid = 0; cid < count; ++cid) m_denseWidths[static_cast<std::size_t>(cid)] = RangeWidth(cid);
    m_bDenseWidths = true;
    return m_denseWidths.data();
}

int CCIDFont::GetCIDCount() {
    if (m_nCIDCount < 0) GetToGIDMap();
    return m_nCIDCount;
}

bool CCIDFont::ReadToGIDMap(const CObjectPtr& entry) {
    if (entry == nullptr || !entry->IsStream()) return false;
    const CByteStreamPtr data = entry->GetDecodedStream();
    if (data == nullptr || !data->IsValid()) return false;
    std::vector<unsigned char> bytes(kMaxToGIDMapBytes);
    const unsigned long read = data->ReadAll(bytes.data(), kMaxToGIDMapBytes);
    // A stream that knows its length gets one entry per two bytes of it, those
    // past the data read 0xFFFF; a decoded one as many as it gave.
    const long long length = data->GetLength();
    const long long usable = length >= 0 ? std::min<long long>(length, kMaxToGIDMapBytes) : read;
    const int count = static_cast<int>(usable / 2);

    CFontProgram* program = GetFontProgram();
    std::unique_ptr<unsigned short[]> charset;
    int charsetCount = 0;
    int glyphCount = 0xFFFF;
    if (program != nullptr) {
        if (program->OnGetType() == kCFF) {
            charsetCount = program->OnGetCIDCount(nullptr);
            charset = program->OnGetCIDToGIDMap(charsetCount, IsSymbolic(), nullptr);
        }
        glyphCount = program->OnGetGlyphCount();
    }
    m_toGIDMap.assign(static_cast<std::size_t>(count), 0);
    m_bToGIDMap = true;
    for (int cid = 0; cid < count; ++cid) {
        const auto at = static_cast<unsigned long>(2 * cid);
        int glyph = at + 1 < read ? bytes[at] << 8 | bytes[at + 1] : -1;
        if (charset != nullptr && glyph >= 0 && glyph < charsetCount) glyph = charset[glyph];
        m_toGIDMap[static_cast<std::size_t>(cid)] =
            glyph >= glyphCount ? 0 : static_cast<unsigned short>(glyph);
    }
    m_nCIDCount = count;
    return true;
}

const unsigned short* CCIDFont::GetToGIDMap() {
    if (m_nCIDCount < 0) {
        m_nCIDCount = 0;
        try {
            if (!ReadToGIDMap(Entry(*this, "CIDToGIDMap"))) MapByProgram();
        } catch (const std::bad_alloc&) {
            ZAZ::ThrowMemoryAllocateError();
        }
    }
    return m_bToGIDMap ? m_toGIDMap.data() : nullptr;
}

// Without a map stream CIDs are glyph numbers, but for a CFF program's
// charset.
void CCIDFont::MapByProgram() {
    CFontProgram* program = GetFontProgram();
    if (program == nullptr) return;
    m_nCIDCount = program->OnGetCIDCount(nullptr);
    if (program->OnGetType() != kCFF) return;
    const std::unique_ptr<unsigned short[]> map =
        program->OnGetCIDToGIDMap(m_nCIDCount, IsSymbolic(), nullptr);
    if (map == nullptr) return;
    m_toGIDMap.assign(map.get(), map.get() + m_nCIDCount);
    m_bToGIDMap = true;
}

void CCIDFont::OnUpdateCIDCount(int oldCount, int newCount) {
    if (newCount > oldCount) {
        try {
            const auto count = static_cast<std::size_t>(newCount);
            if (m_bDenseWidths && m_denseWidths.size() < count) {
                const std::size_t from = m_denseWidths.size();
                m_denseWidths.resize(count);
                for (std::size_t cid = from; cid < count; ++cid)
                    m_denseWidths[cid] = RangeWidth(static_cast<int>(cid));
            }
            if (m_bToGIDMap && m_toGIDMap.size() < count) m_toGIDMap.resize(count, kNoCID);
        } catch (const std::bad_alloc&) {
            ZAZ::ThrowMemoryAllocateError();
        }
    }
    CFont::OnUpdateCIDCount(oldCount, newCount);
}

double CCIDFont::OnGetSpaceWidth() {
    double sum = 0;
    double count = 0;
    WalkMetrics<1>(
        Entry(*this, "W"), [](int) {},
        [&](unsigned short first, unsigned short last, const double* width) {
            const double cids = static_cast<double>(last - first) + 1;
            sum += cids * *width;
            count += cids;
        });
    if (count > 0 && sum / count != 0) return sum / count;
    return m_dDefaultWidth;
}

}  // namespace PDF
