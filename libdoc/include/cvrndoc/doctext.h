// Text values and font resources of the format-neutral document model: the
// text of a text fragment, the parameters of the operator that paints a text
// object, font metrics, glyph-metric tables, CID system info, and the font,
// encoding, ToUnicode and glyph-procedure interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cvrndoc/docpath.h"
#include "radeze/bsestring.h"

namespace DOC {

class IFont;

// The text of one text fragment: runs of character codes exactly as they
// stand in the content, each optionally preceded by a displacement in
// thousandths of text space (the numbers between the strings of "TJ").
class CText {
public:
    // Appends a run; the adjustment is recorded only when the text has
    // adjustments or it is not 0.
    void Add(const unsigned char* codes, std::uint64_t length, double adjustment = 0);

    int GetCount() const { return static_cast<int>(m_strings.size()); }
    const unsigned char* GetString(int i) const {
        return reinterpret_cast<const unsigned char*>(m_strings[i].data());
    }
    std::uint64_t GetLength(int i) const { return m_strings[i].size(); }
    // Empty (shown as one string) or one per string.
    const std::vector<double>& GetAdjustments() const { return m_adjustments; }

private:
    std::vector<std::string> m_strings;
    std::vector<double> m_adjustments;
};

// One text fragment: what it shows, with what font and how. The fill paint
// fills the glyphs, the stroke paint strokes their outlines, clip makes the
// text a clip.
struct CTextFragmentParams : CPathParams {
    CTextFragmentParams(IFont* font, double fontSize);

    CText m_text;
    ZAZ::CTransformMatrix m_textMatrix;
    ZAZ::CObjectPtr<IFont> m_pFont;
    double m_dFontSize;
    double m_dCharSpacing = 0;
    double m_dWordSpacing = 0;
    double m_dHorizontalScaling = 1;  // a factor: 1 is 100 %
    double m_dTextRise = 0;
};

// The record of the operator that paints one text object. Copies are deep.
struct CPaintTextParams {
    explicit CPaintTextParams(bool textKnockout) : m_bTextKnockout(textKnockout) {}
    CPaintTextParams(const CPaintTextParams& other);
    CPaintTextParams& operator=(const CPaintTextParams& other);
    CPaintTextParams(CPaintTextParams&&) noexcept = default;
    CPaintTextParams& operator=(CPaintTextParams&&) noexcept = default;
    ~CPaintTextParams() = default;

    // The text-knockout flag in force when the text object began.
    bool m_bTextKnockout;
    // In painting order.
    std::vector<std::unique_ptr<CTextFragmentParams> > m_fragments;
};

// The values of a PDF font descriptor.
struct CFontMetrics {
    CFontMetrics() = default;
    // Null strings stay empty.
    CFontMetrics(const unsigned short* family, const unsigned short* stretch, int weight, TFontFlags flags,
                 const ZAZ::CRect& boundingBox, double italicAngle, double ascent, double descent,
                 double leading, double capHeight, double xHeight, double stemV, double stemH,
                 double averageWidth, double maximumWidth);

    ZAZ::CBasicString<unsigned short> m_family;
    ZAZ::CBasicString<unsigned short> m_stretch;  // a PDF font stretch name
    std::int32_t m_nWeight = 0;                   // 400 normal, 700 bold
    TFontFlags m_eFlags = TFontFlags(0);
    ZAZ::CRect m_boundingBox;
    double m_dItalicAngle = 0;
    double m_dAscent = 0;
    double m_dDescent = 0;
    double m_dLeading = 0;
    double m_dCapHeight = 0;
    double m_dXHeight = 0;
    double m_dStemV = 88;
    double m_dStemH = 0;
    double m_dAverageWidth = 0;
    double m_dMaximumWidth = 0;
};

// The numbers of a W2 entry: vertical displacement, then the position vector.
struct CVerticalGlyphMetric {
    double m_dDisplacement = 0;
    double m_dX = 0;
    double m_dY = 0;

    bool operator==(const CVerticalGlyphMetric&) const = default;
};

// A metric per character code or CID: ranges of codes, scanned in the order
// they were added (the earlier wins where they overlap), and a default for
// every code no range covers.
template <class T>
class CGlyphMetrics {
public:
    // CIDs stop here. A range is refused when it is empty, wraps or reaches
    // past it, so that a count taken from a damaged or hostile width array
    // cannot cover every later code.
    static constexpr std::uint64_t kMaxCode = 65535;

    CGlyphMetrics() = default;
    explicit CGlyphMetrics(const T& defaultMetric) : m_default(defaultMetric) {}

    // True when the default is not zero or a range exists: a false table
    // means that no metrics were given.
    explicit operator bool() const { return !(m_default == T{}) || !m_ranges.empty(); }
    const T& operator[](std::uint64_t code) const;
    const T& GetDefault() const { return m_default; }

    // False, adding nothing, for a refused range (see kMaxCode).
    bool AddConstantRange(std::uint64_t first, std::uint64_t count, const T& metric);
    bool AddExplicitRange(std::uint64_t first, std::uint64_t count, const T* metrics);
    // Extends the range that ends just before code where it can; false for a
    // code past kMaxCode.
    bool Add(std::uint64_t code, const T& metric);

    // The ranges, for walking a table.
    struct TRange {
        enum TKind : std::int32_t {
            eConstant = 0,
            eExplicit = 1,
        };
        TKind m_eKind;
        std::uint64_t m_nFirst;
        std::uint64_t m_nCount;
        T m_metric;                // constant ranges
        std::vector<T> m_metrics;  // explicit ranges, one per code
    };
    const std::vector<TRange>& GetRanges() const { return m_ranges; }

private:
    static bool IsAcceptable(std::uint64_t first, std::uint64_t count) {
        return count > 0 && first <= kMaxCode && count - 1 <= kMaxCode - first;
    }

    T m_default{};
    std::vector<TRange> m_ranges;
};

template <class T>
const T& CGlyphMetrics<T>::operator[](std::uint64_t code) const {
    for (const TRange& range : m_ranges) {
        if (code < range.m_nFirst || code - range.m_nFirst >= range.m_nCount) continue;
        return range.m_eKind == TRange::eConstant ? range.m_metric : range.m_metrics[code - range.m_nFirst];
    }
    return m_default;
}

template <class T>
bool CGlyphMetrics<T>::AddConstantRange(std::uint64_t first, std::uint64_t count, const T& metric) {
    if (!IsAcceptable(first, count)) return false;
    m_ranges.push_back(TRange{TRange::eConstant, first, count, metric, {}});
    return true;
}

template <class T>
bool CGlyphMetrics<T>::AddExplicitRange(std::uint64_t first, std::uint64_t count, const T* metrics) {
    if (!IsAcceptable(first, count)) return false;
    m_ranges.push_back(
        TRange{TRange::eExplicit, first, count, T{}, std::vector<T>(metrics, metrics + count)});
    return true;
}

template <class T>
bool CGlyphMetrics<T>::Add(std::uint64_t code, const T& metric) {
    if (code > kMaxCode) return false;
    for (TRange& range : m_ranges) {
        if (range.m_nFirst + range.m_nCount != code) continue;
        if (range.m_eKind == TRange::eExplicit) {
            range.m_metrics.push_back(metric);
        } else if (range.m_metric == metric) {
            // Extends the constant range below.
        } else if (range.m_nCount == 1) {
            range.m_eKind = TRange::eExplicit;
            range.m_metrics = {range.m_metric, metric};
        } else {
            break;
        }
        ++range.m_nCount;
        return true;
    }
    return AddConstantRange(code, 1, metric);
}

extern template class CGlyphMetrics<double>;
extern template class CGlyphMetrics<CVerticalGlyphMetric>;

struct CCidSystemInfo {
    std::string m_registry;  // such as "Adobe"
    std::string m_ordering;  // such as "Japan1"
    std::int32_t m_nSupplement = 0;
};

enum TWritingMode : std::int32_t {
    eHorizontal = 0,
    eVertical = 1,
};

class IToUnicode : public IResource {
public:
    // A map this one extends, or empty.
    virtual ZAZ::CObjectPtr<IToUnicode> GetBase() = 0;
    // The CMap program.
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() = 0;

protected:
    ~IToUnicode() = default;
};

class ISimpleEncoding : public virtual IResource {
protected:
    ~ISimpleEncoding() = default;
};

class IPredefinedSimpleEncoding : public ISimpleEncoding {
public:
    enum TType : std::int32_t {
        eMacRomanEncoding = 0,
        eMacExpertEncoding = 1,
        eWinAnsiEncoding = 2,
    };

    virtual TType GetType() const = 0;

protected:
    ~IPredefinedSimpleEncoding() = default;
};

class IDifferenceEncoding : public ISimpleEncoding {
public:
    virtual ZAZ::CObjectPtr<IPredefinedSimpleEncoding> GetBase() = 0;
    // Fills 256 glyph names: every entry without a base encoding; with one,
    // only the entries whose name differs from the base.
    virtual void GetDifferences(const char** names) = 0;

protected:
    ~IDifferenceEncoding() = default;
};

class ICmapEncoding : public virtual IResource {
public:
    // Replaces name with the CMap's name.
    virtual void GetName(std::string& name) = 0;
    virtual void GetCidSystemInfo(CCidSystemInfo& info) = 0;

protected:
    ~ICmapEncoding() = default;
};

// A predefined CMap known by its name.
class IStandardCmapEncoding : public ICmapEncoding {
protected:
    ~IStandardCmapEncoding() = default;
};

class ICustomCmapEncoding : public ICmapEncoding {
public:
    virtual ZAZ::CObjectPtr<ICmapEncoding> GetBase() = 0;
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() = 0;
    virtual TWritingMode GetWritingMode() = 0;

protected:
    ~ICustomCmapEncoding() = default;
};

class IFont : public virtual IResource {
public:
    // The base name.
    virtual void GetName(ZAZ::CBasicString<unsigned short>& name) const = 0;
    virtual void GetMetrics(CFontMetrics& metrics) = 0;
    virtual void GetGlyphWidths(CGlyphMetrics<double>& widths) = 0;
    virtual ZAZ::CObjectPtr<IToUnicode> GetToUnicode() = 0;
    virtual bool IsEmbedded() const = 0;

protected:
    ~IFont() = default;
};

// A font with an embedded program.
class IStreamFont : public virtual IFont {
public:
    enum TFormat : std::int32_t {
        eNone = 0,
        eType1 = 1,
        eTrueType = 2,
        eCFF = 3,
        eOpenTypeTrueType = 4,
        eOpenTypeCFF = 5,
    };

    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetFontFile() = 0;
    virtual TFormat GetFontFileFormat() const = 0;

protected:
    ~IStreamFont() = default;
};

class ISimpleFont : public virtual IFont {
public:
    // 1 symbolic, 0 non-symbolic.
    virtual int GetType() const = 0;
    virtual ZAZ::CObjectPtr<ISimpleEncoding> GetEncoding() = 0;

protected:
    ~ISimpleFont() = default;
};

class ICidKeyedFont : public virtual IFont {
public:
    virtual ZAZ::CObjectPtr<ICmapEncoding> GetEncoding() = 0;
    virtual void GetVerticalGlyphMetrics(CGlyphMetrics<CVerticalGlyphMetric>& metrics) = 0;
    virtual void GetCidSystemInfo(CCidSystemInfo& info) = 0;
    // The number of CIDs of the CID-to-glyph map, -1 without one; a
    // non-empty slice receives the glyph of each CID, as many as it holds.
    virtual int GetCidToGidMap(ZAZ::CSlice<unsigned short> glyphs) = 0;

protected:
    ~ICidKeyedFont() = default;
};

class ISimpleStreamFont : public virtual IStreamFont, public virtual ISimpleFont {
protected:
    ~ISimpleStreamFont() = default;
};

class ICidKeyedStreamFont : public virtual IStreamFont, public virtual ICidKeyedFont {
protected:
    ~ICidKeyedStreamFont() = default;
};

// The content that draws one glyph of a Type 3 font.
class ICharProc : public IContentStream, public virtual IResource {
public:
    // Replaces name with the glyph name.
    virtual void GetName(std::string& name) const = 0;
    virtual bool IsColored() const = 0;
    virtual double GetWidth() const = 0;
    virtual void GetBoundingBox(ZAZ::CRect& box) const = 0;

protected:
    ~ICharProc() = default;
};

class IType3Font : public virtual ISimpleFont {
public:
    virtual bool GetBoundingBox(ZAZ::CRect& box) const = 0;
    virtual ZAZ::CTransformMatrix GetMatrix() const = 0;
    virtual void AddCharProc(ICharProc* charProc) = 0;
    virtual ZAZ::CObjectPtr<IExtractor<ZAZ::CObjectPtr<ICharProc> > > GetCharProcExtractor(
        ZAZ::IErrorContext* context) = 0;

protected:
    ~IType3Font() = default;
};

}  // namespace DOC
