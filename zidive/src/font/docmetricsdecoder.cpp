// The widths and vertical-metrics decoders: the codes of a font turned into
// glyph widths and vertical metrics.
#include "cvrndoc/docmetricsdecoder.h"

#include <algorithm>
#include <map>

#include "font/doccidwalk.h"
#include "font/doctexthelpershared.h"

namespace DOC {

using namespace TextHelper;

namespace {

// A glyph-metric table resolved for bisection: its ranges cut into sorted,
// disjoint pieces, where ranges overlap the one added first keeping the
// CIDs, as the table itself answers them.
template <class T>
class CMetricLookup {
public:
    using TRange = typename CGlyphMetrics<T>::TRange;

    // Both ends are inclusive. The pointer leads to the table's own range, which holds the
    // metrics, so the table has to outlive the lookup and keep its ranges unchanged.
    struct TPiece {
        std::int64_t first;
        std::int64_t last;
        const TRange* range;
    };

    explicit CMetricLookup(const CGlyphMetrics<T>& table) : m_table(table) {
        const std::vector<TRange>& ranges = table.GetRanges();
        // In the plain case each range becomes one piece as it stands, and the merging in Resolve
        // is spared.
        if (IsSortedAndDisjoint(ranges)) {
            for (const TRange& range : ranges) m_pieces.push_back(PieceOf(range));
        } else {
            Resolve(ranges);
        }
    }

    // The piece holding cid, or null.
    const TPiece* Find(std::int64_t cid) const {
        // Finds the first piece that does not end before cid; cid then lies in it or in the gap
        // ahead of it. With pieces 10-19 and 30-39, CID 25 arrives at 30-39, which starts too
        // late, and the answer is null.
        const auto found =
            std::lower_bound(m_pieces.begin(), m_pieces.end(), cid,
                             [](const TPiece& piece, std::int64_t c) { return piece.last < c; });
        return found != m_pieces.end() && found->first <= cid ? &*found : nullptr;
    }
    // The first CID above cid that a piece holds; past the last CID when none.
    std::int64_t NextFirst(std::int64_t cid) const {
        const auto found =
            std::upper_bound(m_pieces.begin(), m_pieces.end(), cid,
                             [](std::int64_t c, const TPiece& piece) { return c < piece.first; });
        // The value past the last CID lets callers subtract cid and get the length of the gap,
        // even behind the last piece.
        return found != m_pieces.end() ? found->first : kMaxCid + 1;
    }
    // The cid has to lie in the piece. The index counts from the start of the range and not of the
    // piece, which may have lost its beginning to an earlier range: if a range from 10 is cut to a
    // piece from 15, CID 17 still reads element 7.
    static const T& MetricOf(const TPiece& piece, std::int64_t cid) {
        const TRange& range = *piece.range;
        return range.m_eKind == TRange::eConstant ? range.m_metric
                                                  : range.m_metrics[static_cast<std::size_t>(
                                                        cid - static_cast<std::int64_t>(range.m_nFirst))];
    }
    // The metric of cid, the default when no range lists it.
    const T& operator[](std::int64_t cid) const {
        const TPiece* piece = Find(cid);
        return piece != nullptr ? MetricOf(*piece, cid) : m_table.GetDefault();
    }
    const T& GetDefault() const { return m_table.GetDefault(); }

private:
    static TPiece PieceOf(const TRange& range) {
        const auto first = static_cast<std::int64_t>(range.m_nFirst);
        return TPiece{first, first + static_cast<std::int64_t>(range.m_nCount) - 1, &range};
    }

    static bool IsSortedAndDisjoint(const std::vector<TRange>& ranges) {
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            // Comparing neighbours is enough, as each range then starts behind all those before
            // it. Ranges that merely touch pass.
            if (ranges[i].m_nFirst < ranges[i - 1].m_nFirst + ranges[i - 1].m_nCount) return false;
        }
        return true;
    }

    // Gives each CID to the first range that holds it: each range keeps only
    // the gaps that the union of the ranges before it leaves, a union kept
    // merged so that every range is visited once in all.
    void Resolve(const std::vector<TRange>& ranges) {
        std::map<std::int64_t, std::int64_t> covered;  // first CID to last, disjoint
        for (const TRange& range : ranges) {
            const TPiece whole = PieceOf(range);
            auto it = covered.upper_bound(whole.first);
            // Steps back to the stretch that starts at or before this range if it overlaps or
            // touches it, so that the two are merged below.
            if (it != covered.begin() && std::prev(it)->second + 1 >= whole.first) --it;
            std::int64_t next = whole.first, first = whole.first, last = whole.last;
            for (; it != covered.end() && it->first <= whole.last + 1; it = covered.erase(it)) {
                // Here next is the lowest CID of the range not yet settled, while first and last
                // grow to the merged stretch. With 10-19 covered, a range 5-25 yields the piece
                // 5-9, moves next to 20, and yields 20-25 after the loop; the covered stretch
                // becomes 5-25.
                if (it->first > next)
                    m_pieces.push_back(TPiece{next, std::min(it->first - 1, whole.last), &range});
                next = std::max(next, it->second + 1);
                first = std::min(first, it->first);
                last = std::max(last, it->second);
            }
            if (next <= whole.last) m_pieces.push_back(TPiece{next, whole.last, &range});
            covered[first] = last;
        }
        // The pieces were added in the order of their ranges, but both searches need them in the
        // order of CIDs.
        std::sort(m_pieces.begin(), m_pieces.end(),
                  [](const TPiece& a, const TPiece& b) { return a.first < b.first; });
    }

    const CGlyphMetrics<T>& m_table;
    std::vector<TPiece> m_pieces;
};

// The widths of CIDs for the widths decoder.
class CWidthSource {
public:
    explicit CWidthSource(const CGlyphMetrics<double>& widths) : m_widths(widths) {}

    // Notdef, Missing and Find are what the loading templates ask of a source. CVerticalSource
    // offers the same three, so both decoders share one way of loading.
    double Notdef(std::int64_t cid) const { return m_widths[cid]; }
    double Missing() const { return m_widths.GetDefault(); }
    // The value of CID c and how many CIDs from c (at most left + 1) share
    // it; a count with no value for CIDs without width.
    template <class Add>
    TSpan Find(std::int64_t c, unsigned left, Add&& add) const {
        return FindIn(m_widths, c, left, add);
    }

    template <class T, class Add>
    static TSpan FindIn(const CMetricLookup<T>& lookup, std::int64_t c, unsigned left, Add&& add) {
        const auto* piece = lookup.Find(c);
        if (piece == nullptr) {
            // A CID outside the valid span has no value, and all codes left share that. Past
            // kMaxCid the subtraction could give zero or less, a count that makes no progress.
            // Inside the span the gap ends at the next piece: from CID 25 with left 9 and a piece
            // at 30, the count is 5.
            const std::int64_t gap = c < 0 || c > kMaxCid ? left + 1 : lookup.NextFirst(c) - c;
            return {static_cast<std::uint32_t>(std::min<std::int64_t>(left + 1, gap)), false};
        }
        // An explicit range has a metric for each CID, so the run is one long. Otherwise the
        // metric holds to the end of the piece: in 30-39, CID 35 with left 20 gives min(21, 5) =
        // 5.
        const std::int64_t count = piece->range->m_eKind == CMetricLookup<T>::TRange::eExplicit
                                       ? 1
                                       : std::min<std::int64_t>(left + 1, piece->last - c + 1);
        TSpan span{static_cast<std::uint32_t>(count), true};
        // A refusal by the code table travels back in the span to the walk over the row.
        span.refused = !add(CMetricLookup<T>::MetricOf(*piece, c), span.count);
        return span;
    }

private:
    CMetricLookup<double> m_widths;
};

// The vertical metrics of CIDs, with the default metric built from their
// widths where the vertical metrics do not list them.
class CVerticalSource {
public:
    CVerticalSource(const CGlyphMetrics<double>& widths, const CGlyphMetrics<CVerticalGlyphMetric>& metrics)
        : m_widths(widths), m_metrics(metrics) {}

    CVerticalGlyphMetric Notdef(std::int64_t cid) const {
        const auto* piece = m_metrics.Find(cid);
        return piece != nullptr ? CMetricLookup<CVerticalGlyphMetric>::MetricOf(*piece, cid)
                                : DefaultWith(m_widths[cid]);
    }
    CVerticalGlyphMetric Missing() const { return DefaultWith(m_widths.GetDefault()); }
    // A listed vertical metric wins, then one built from the width. A CID is without value here
    // when neither table lists it.
    template <class Add>
    TSpan Find(std::int64_t c, unsigned left, Add&& add) const {
        TSpan span = CWidthSource::FindIn(m_metrics, c, left, add);
        if (span.found) return span;
        const auto* width = m_widths.Find(c);
        if (width == nullptr) {
            const std::int64_t gap = c < 0 || c > kMaxCid ? left + 1 : m_widths.NextFirst(c) - c;
            // The count already ends where the vertical metrics resume, and is cut to where the
            // widths resume if that comes first. With 8 CIDs to the one and 3 to the other, the
            // span is 3.
            span.count = static_cast<std::uint32_t>(std::min<std::int64_t>(span.count, gap));
            return span;
        }
        // One CID at a time, even where many share a width, so that the next CID is looked up in
        // the vertical metrics again.
        span = TSpan{1, true};
        span.refused = !add(DefaultWith(CMetricLookup<double>::MetricOf(*width, c)), 1);
        return span;
    }

private:
    // The displacement and the last value come from the default metric, and the middle one is half
    // the glyph's width: a width of 1000 gives 500.
    CVerticalGlyphMetric DefaultWith(double width) const {
        const CVerticalGlyphMetric& fallback = m_metrics.GetDefault();
        return CVerticalGlyphMetric{fallback.m_dDisplacement, width / 2, fallback.m_dY};
    }

    CMetricLookup<double> m_widths;
    CMetricLookup<CVerticalGlyphMetric> m_metrics;
};

}  // namespace

// Asks the CID ranges first and the notdef ranges only when those do not know the code, shown by
// length 0. A negative length means that the bytes stop inside a code, and this throws without
// trying the fallback if the first table says so. The bytes move on after a success alone, so
// after a throw they still start at the code that failed.
template <class T>
T CMetricsDecoder<T>::DecodeValue(CBytes& bytes) const {
    T value{};
    std::int64_t length = m_codes.Decode(value, bytes);
    if (length == 0) {
        length = m_fallback.Decode(value, bytes);
        if (length == 0) {
            LogError("Error decoding text fragment: Invalid code sequence.");
            throw ZAZ::CError(kDecodeFailed);
        }
    }
    if (length < 0) {
        LogError("Error decoding text fragment: Incomplete code sequence.");
        throw ZAZ::CError(kDecodeFailed);
    }
    bytes = Advanced(bytes, static_cast<std::size_t>(length));
    return value;
}

// The code table refuses a range by returning false. That is reported as the table limit and
// handed on, so that callers can stop adding.
template <class T>
bool CMetricsDecoder<T>::Add(CCmapDecoder<T>& table, CBytes low, CBytes high, const T& value) {
    if (table.AddRange(low, high, value, false, true)) return true;
    ReportLimit(eTables);
    return false;
}

// A null encoding, or one of neither kind, matches no cast and loads nothing. The source is built
// once by the caller and serves the whole chain of base CMaps.
template <class T>
template <class Source>
void CMetricsDecoder<T>::LoadEncoding(ICmapEncoding* encoding, const Source& source,
                                      ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    if (auto* standard = dynamic_cast<IStandardCmapEncoding*>(encoding)) {
        std::string name;
        standard->GetName(name);
        // Both names read the same entries, since the writing direction does not change which CID
        // a code has.
        if (name == "Identity-H" || name == "Identity-V") {
            CIdentityCmapExtractor identity;
            LoadEntries(identity, source);
        } else {
            CStandardCmapExtractor predefined(name.c_str());
            LoadEntries(predefined, source);
        }
    } else if (auto* custom = dynamic_cast<ICustomCmapEncoding*>(encoding)) {
        // Without this a CMap that is its own base would recurse without end. A refused CMap adds
        // neither its base nor its own entries, but those that led to it still load theirs.
        const CChainScope chain(*this, custom);
        if (!chain) return;
        if (const ZAZ::CObjectPtr<ICmapEncoding> base = custom->GetBase())
            LoadEncoding(base.Get(), source, context);
        CCmapParser parser(custom->GetCMap().Get(), context);
        LoadEntries(parser, source);
    }
}

// All kinds of CMap meet here. CID ranges end up in m_codes and notdef ranges in m_fallback, which
// is what lets DecodeValue prefer the former.
template <class T>
template <class Source>
void CMetricsDecoder<T>::LoadEntries(CCmapEntrySource& entries, const Source& source) {
    ReadEncodingEntries(
        entries, [&](const CCmapEntry& entry) { AddCids(entry.m_low, entry.m_high, entry.m_nCid, source); },
        [&](const CCmapEntry& entry) { AddNotdefs(entry.m_low, entry.m_high, entry.m_nCid, source); });
}

template <class T>
template <class Source>
void CMetricsDecoder<T>::AddCids(CBytes low, CBytes high, std::int32_t cid, const Source& source) {
    // The whole range is charged before its first row is walked, so one that is too large is
    // refused as a unit and not loaded in part.
    if (!TakeCidCodes(low, high)) return;
    ForEachRow(low, high, cid, [&](CRow& row, std::int64_t rowCid) {
        const auto find = [&](unsigned code, std::int64_t c, unsigned left) {
            return source.Find(c, left, [&](const T& value, std::uint32_t count) {
                // Both ends of a range are inclusive, hence the minus one: 5 codes from 0x20 end
                // at 0x24.
                return Add(m_codes, row.Low(code), row.High(code + count - 1), value);
            });
        };
        // Codes whose CID has no metric are stored with the default one. They are thus found in
        // m_codes, and decoding them neither falls back to the notdef ranges nor fails.
        const auto missing = [&](unsigned from, unsigned to) {
            return Add(m_codes, row.Low(from), row.High(to), source.Missing());
        };
        return WalkRow(row, rowCid, find, missing);
    });
}

template <class T>
template <class Source>
void CMetricsDecoder<T>::AddNotdefs(CBytes low, CBytes high, std::int32_t cid, const Source& source) {
    // The range has one CID for all its codes, so a single value covers it. No rows are walked and
    // nothing is charged to the limit on CID codes.
    Add(m_fallback, low, high, source.Notdef(cid));
}

double CWidthsDecoder::DecodeChar(CBytes& bytes) const {
    return DecodeValue(bytes);
}

// An invalid code throws out of the loop. The widths before it are then in the buffer already, and
// bytes starts at that code.
void CWidthsDecoder::Decode(ZAZ::CBuffer<double, false, 0>& widths, CBytes& bytes) const {
    while (bytes.size() > 0) widths.push_back(DecodeValue(bytes));
}

void CWidthsDecoder::LoadFont(IFont* font, ZAZ::IErrorContext* context) {
    if (font == nullptr) return;
    const CContextScope scope(*this, context);
    CGlyphMetrics<double> widths;
    font->GetGlyphWidths(widths);
    if (dynamic_cast<ISimpleFont*>(font) != nullptr) {
        // One-byte codes with the widths the table gives them.
        const CMetricLookup<double> lookup(widths);
        // The code itself is the index into the widths. Unlisted codes get the default width, so
        // each of the 256 bytes is given an entry.
        for (unsigned code = 0; code < 256; ++code) {
            const unsigned char byte = static_cast<unsigned char>(code);
            Add(m_codes, CBytes(&byte, 1), CBytes(&byte, 1), lookup[code]);
        }
    } else if (auto* cidKeyed = dynamic_cast<ICidKeyedFont*>(font)) {
        LoadCmapEncoding(cidKeyed->GetEncoding().Get(), widths, context);
    }
}

void CWidthsDecoder::LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                                      ZAZ::IErrorContext* context) {
    // Building the source resolves the whole width table, which happens once here for all entries
    // of the encoding.
    LoadEncoding(encoding, CWidthSource(widths), context);
}

void CWidthsDecoder::LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths) {
    LoadEntries(entries, CWidthSource(widths));
}

// The lookup over the widths is built anew on each call. For many ranges, LoadCmapEncoding with an
// entry source builds it just once.
void CWidthsDecoder::AddCidRange(CBytes low, CBytes high, std::int32_t cid,
                                 const CGlyphMetrics<double>& widths) {
    AddCids(low, high, cid, CWidthSource(widths));
}

void CWidthsDecoder::AddNotdefRange(CBytes low, CBytes high, std::int32_t cid,
                                    const CGlyphMetrics<double>& widths) {
    AddNotdefs(low, high, cid, CWidthSource(widths));
}

void CVerticalMetricsDecoder::DecodeChar(CBytes& bytes, CVerticalGlyphMetric& metric) const {
    metric = DecodeValue(bytes);
}

void CVerticalMetricsDecoder::Decode(ZAZ::CBuffer<CVerticalGlyphMetric, false, 0>& metrics,
                                     CBytes& bytes) const {
    while (bytes.size() > 0) metrics.push_back(DecodeValue(bytes));
}

// The widths are fetched along with the vertical metrics, because a CID that the latter do not
// list gets its metric from its width.
void CVerticalMetricsDecoder::LoadFont(ICidKeyedFont* font, ZAZ::IErrorContext* context) {
    if (font == nullptr) return;
    CGlyphMetrics<double> widths;
    font->GetGlyphWidths(widths);
    CGlyphMetrics<CVerticalGlyphMetric> metrics;
    font->GetVerticalGlyphMetrics(metrics);
    LoadCmapEncoding(font->GetEncoding().Get(), widths, metrics, context);
}

void CVerticalMetricsDecoder::LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                                               const CGlyphMetrics<CVerticalGlyphMetric>& metrics,
                                               ZAZ::IErrorContext* context) {
    LoadEncoding(encoding, CVerticalSource(widths, metrics), context);
}

// For entries from a source the caller already has. The lookups over both tables are built once
// and serve all entries.
void CVerticalMetricsDecoder::LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths,
                                               const CGlyphMetrics<CVerticalGlyphMetric>& metrics) {
    LoadEntries(entries, CVerticalSource(widths, metrics));
}

void CVerticalMetricsDecoder::AddCidRange(CBytes low, CBytes high, std::int32_t cid,
                                          const CGlyphMetrics<double>& widths,
                                          const CGlyphMetrics<CVerticalGlyphMetric>& metrics) {
    AddCids(low, high, cid, CVerticalSource(widths, metrics));
}

// The CID's listed vertical metric applies to the whole range or, failing that, one built from its
// width. As with AddCidRange, both lookups are built for this call alone.
void CVerticalMetricsDecoder::AddNotdefRange(CBytes low, CBytes high, std::int32_t cid,
                                             const CGlyphMetrics<double>& widths,
                                             const CGlyphMetrics<CVerticalGlyphMetric>& metrics) {
    AddNotdefs(low, high, cid, CVerticalSource(widths, metrics));
}

}  // namespace DOC
