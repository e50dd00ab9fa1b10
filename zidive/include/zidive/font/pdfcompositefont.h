// Composite fonts: a Type 0 font turns multi-byte codes into CIDs through its
// CMap encoding, and its descendant CID font gives each CID its horizontal
// width (W, DW), its vertical metrics (W2, DW2) and its glyph (CIDToGIDMap).
// Both are made by CFont::Create and owned by the document; the Type 0 font
// answers the glyph-level questions through its descendant.
#pragma once

#include <memory>
#include <vector>

#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {

class CCIDFont;

class CType0Font : public CFont {
public:
    CType0Font(CDocument* document, const CObjectPtr& dictionary) : CFont(document, dictionary) {}
    ~CType0Font() override;

    bool IsCID() const override { return true; }
    double GetLegacySpaceWidth() override { return OnGetSpaceWidth(); }
    // The descendant's answers; 0 (or null) without a descendant.
    double GetW0(int cid) override;
    double GetW1(int cid) override;
    const TVerticalMetrics* GetW2(int cid) override;
    int GetType() override;
    // The raw name as UTF-8, else decoded through the CMap, else as a name.
    const ZAZ::CBasicString<unsigned short>& GetBaseFont() override;
    // The descendant's raw name; this font's without a descendant.
    const char* _GetBaseFont() override;
    // The CMap of Encoding (Identity-H when it gives none), with the
    // descendant's ordering; never null.
    CEncoding* GetEncoding() override;
    IToUnicode* GetToUnicode() override;
    CToUnicode* CreateToUnicode() override;
    const double* GetWidths() override;
    CFontDescriptor* GetFontDescriptor() override;
    // The descendant's count; when it knows none, the program's or the
    // encoding's, which the descendant then takes.
    int GetCIDCount() override;
    const unsigned short* GetToGIDMap() override;
    void OnUpdateCIDCount(int oldCount, int newCount) override;
    double OnGetSpaceWidth() override;

    // The CID font of the first DescendantFonts element, sought once; null
    // when that is no CID font.
    CCIDFont* GetDescendant();

private:
    // The base font name decoded code by code through the CMap; false when a
    // code has no CID or its CID no single Unicode value.
    bool DecodeThroughCMap(const char* raw, ZAZ::CBasicString<unsigned short>& name);

    std::unique_ptr<CCMapEncoding> m_pEncoding;
    CFontToUnicode m_toUnicode;
    CCIDFont* m_pDescendant = nullptr;
    bool m_bDescendantSought = false;
};

// A CID font (a descendant of a Type 0 font): metrics and glyphs by CID.
class CCIDFont : public CFont {
public:
    // A range of CIDs with one horizontal width.
    struct TWidthRange {
        unsigned short first;
        unsigned short last;
        double width;
    };

    CCIDFont(CDocument* document, const CObjectPtr& dictionary);
    ~CCIDFont() override;

    bool IsCID() const override { return true; }
    // The default width as held so far (1000 before the widths were read).
    double GetLegacySpaceWidth() override { return m_dDefaultWidth; }
    double GetW0(int cid) override;
    double GetW1(int cid) override;
    // A CID without W2 entry gets the DW2 record with vx half its width.
    const TVerticalMetrics* GetW2(int cid) override;
    // The encoding and the Unicode map belong to the Type 0 font.
    CEncoding* GetEncoding() override { return nullptr; }
    IToUnicode* GetToUnicode() override { return nullptr; }
    CToUnicode* CreateToUnicode() override { return nullptr; }
    // The width of every CID below GetCIDCount.
    const double* GetWidths() override;
    CFontDescriptor* GetFontDescriptor() override;
    // Known once GetToGIDMap has run.
    int GetCIDCount() override;
    // The glyph of each CID from a CIDToGIDMap stream (or the CFF program's
    // charset); null when CIDs are glyph numbers.
    const unsigned short* GetToGIDMap() override;
    void OnUpdateCIDCount(int oldCount, int newCount) override;
    // The average width over W, else the default width.
    double OnGetSpaceWidth() override;

    // Add ranges (ignored when first > last); where ranges overlap, the one
    // added last holds the CIDs it names.
    void AddW0(unsigned short first, unsigned short last, double width);
    void AddW2(unsigned short first, unsigned short last, double w1y, double vx, double vy);

    // The tables that GetW0 and GetW2 answer from: the ranges of W and W2
    // made disjoint (a later range holding the CIDs it names) and sorted,
    // and the defaults of DW and DW2 (the latter with vx 0).
    const std::vector<TWidthRange>& GetWidthRanges();
    double GetDefaultWidth();
    const std::vector<TVerticalMetrics>& GetVerticalRanges();
    TVerticalMetrics GetDefaultVerticalMetrics();

    // Bound of a CIDToGIDMap stream: two bytes for each of the 65,536 CIDs,
    // so that a huge map or a compression bomb sizes nothing beyond them.
    static constexpr long kMaxToGIDMapBytes = 131072;

private:
    void ReadWidths();
    void ReadVerticalMetrics();
    // The range holding cid after the tables were resolved; null when none.
    const TWidthRange* FindWidth(int cid);
    const TVerticalMetrics* FindVerticalMetrics(int cid);
    // Width of a CID from the ranges and the default, not the dense widths.
    double RangeWidth(int cid);
    // Reads the CIDToGIDMap stream; false when it is no readable stream.
    bool ReadToGIDMap(const CObjectPtr& entry);
    void MapByProgram();

    std::vector<TWidthRange> m_widths;
    bool m_bWidthsRead = false;
    bool m_bWidthsResolved = true;
    double m_dDefaultWidth = 1000;
    std::vector<TVerticalMetrics> m_vertical;
    bool m_bVerticalRead = false;
    bool m_bVerticalResolved = true;
    TVerticalMetrics m_defaultVertical = {0, 0xFFFF, -1000, 0, 880};
    std::vector<double> m_denseWidths;
    bool m_bDenseWidths = false;
    std::vector<unsigned short> m_toGIDMap;
    bool m_bToGIDMap = false;
};

// CIDFontType0 with a program that is not CFF (or none).
class CCIDType0Font : public CCIDFont {
public:
    using CCIDFont::CCIDFont;
    bool IsDescendant() const override { return true; }
    int GetType() override { return kCIDType0; }
};

// CIDFontType0 (or CIDFontType2) with a CFF program.
class CCIDType0CFont : public CCIDFont {
public:
    using CCIDFont::CCIDFont;
    bool IsDescendant() const override { return true; }
    int GetType() override { return kCFF; }
};

class CCIDType2Font : public CCIDFont {
public:
    using CCIDFont::CCIDFont;
    bool IsDescendant() const override { return true; }
    int GetType() override { return kTrueType; }
};

}  // namespace PDF
