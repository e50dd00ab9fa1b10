// The widths and vertical-metrics decoders of the text helper: the codes of
// a font turned into glyph widths and vertical metrics.
#pragma once

#include <cstdint>

#include "cvrndoc/doccmapdecoder.h"
#include "cvrndoc/doccmaploader.h"
#include "cvrndoc/doccmapsource.h"
#include "cvrndoc/docresource.h"
#include "cvrndoc/doctext.h"
#include "radeze/bsebuffer.h"
#include "radeze/bseerrorcontext.h"

namespace DOC {

// What the widths and vertical-metrics decoders share: a code table and a
// fallback table for notdef ranges, both written without increment and with
// overwrite, loaded from CMap entries with the values a source gives CIDs.
template <class T>
class CMetricsDecoder : public CCmapLoader {
protected:
    // The value of the code at the front of bytes, which it removes. Unknown
    // and incomplete codes are logged and thrown as ZAZ::CError 0x80310002.
    T DecodeValue(CBytes& bytes) const;
    // False when the table refused the codes (reported).
    bool Add(CCmapDecoder<T>& table, CBytes low, CBytes high, const T& value);

    template <class Source>
    void LoadEncoding(ICmapEncoding* encoding, const Source& source, ZAZ::IErrorContext* context);
    template <class Source>
    void LoadEntries(CCmapEntrySource& entries, const Source& source);
    template <class Source>
    void AddCids(CBytes low, CBytes high, std::int32_t cid, const Source& source);
    template <class Source>
    void AddNotdefs(CBytes low, CBytes high, std::int32_t cid, const Source& source);

    CCmapDecoder<T> m_codes;
    CCmapDecoder<T> m_fallback;
};

// Glyph widths of character codes. CID ranges above 65,535 and CIDs no
// width range lists take the default width.
class CWidthsDecoder : public CMetricsDecoder<double> {
public:
    void LoadFont(IFont* font, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                          ZAZ::IErrorContext* context);
    void LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths);
    void AddCidRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths);
    void AddNotdefRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths);

    // The width of the code at the front of bytes, which it removes.
    double DecodeChar(CBytes& bytes) const;
    void Decode(ZAZ::CBuffer<double, false, 0>& widths, CBytes& bytes) const;
};

// Vertical metrics of the character codes of a CID-keyed font. A CID the
// vertical metrics do not list gets the default vertical metric with half
// its width as x.
class CVerticalMetricsDecoder : public CMetricsDecoder<CVerticalGlyphMetric> {
public:
    void LoadFont(ICidKeyedFont* font, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                          const CGlyphMetrics<CVerticalGlyphMetric>& metrics, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths,
                          const CGlyphMetrics<CVerticalGlyphMetric>& metrics);
    void AddCidRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths,
                     const CGlyphMetrics<CVerticalGlyphMetric>& metrics);
    void AddNotdefRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths,
                        const CGlyphMetrics<CVerticalGlyphMetric>& metrics);

    // The metric of the code at the front of bytes, which it removes.
    void DecodeChar(CBytes& bytes, CVerticalGlyphMetric& metric) const;
    void Decode(ZAZ::CBuffer<CVerticalGlyphMetric, false, 0>& metrics, CBytes& bytes) const;
};

extern template class CCmapDecoder<double>;
extern template class CCmapDecoder<CVerticalGlyphMetric>;

}  // namespace DOC
