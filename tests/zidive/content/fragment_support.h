// A content parser that makes a text fragment of every run Tj, TJ and the
// quote operators show, over the format-neutral adapter of the font in
// force, and records where its glyphs land on the page; shared by the
// text-fragment peer test and its benchmark.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/pdfcontentparser.h"
#include "object/pdfvalueaccess.h"
#include "zidive/content/pdftextfragment.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocfont.h"

namespace PDF::Edit::Peer {

struct TGlyphAt {
    char32_t c;
    double x, y;
};

// A glyph of a fragment as words are made of it: its text (a ligature holds
// all its letters), its origin and the x where its advance ends (without
// the character spacing) on the page, and the on-page font size.
struct TGlyphSpan {
    std::u16string text;
    double x, y, right, size;
};

inline char32_t CodePoint(const unsigned short* units, unsigned long count) {
    if (count == 1) return units[0];
    if (count == 2 && units[0] >= 0xD800 && units[0] < 0xDC00)
        return 0x10000 + ((char32_t{units[0]} - 0xD800) << 10) + (units[1] - 0xDC00);
    return 0;  // several characters
}

// The adapter has no Type 3 font yet: this one answers the font matrix and
// box of the file's font beside the simple font's encoding and widths.
class CType3Double : public PDFDOC::CSimpleFont, public DOC::IType3Font {
public:
    CType3Double(CType3Font* font, PDFDOC::CDocument* document, DOC::ISimpleEncoding* encoding)
        : PDFDOC::CSimpleFont(font, document, encoding), m_pType3(font) {}

    bool GetBoundingBox(ZAZ::CRect& box) const override {
        CRect measured;
        if (!m_pType3->GetCharProcsBBox(measured)) return false;
        box = ZAZ::CRect(measured.left, measured.bottom, measured.right, measured.top);
        return true;
    }
    ZAZ::CTransformMatrix GetMatrix() const override {
        CTransformMatrix matrix;
        m_pType3->GetFontMatrix(matrix);
        return matrix;
    }
    void AddCharProc(DOC::ICharProc*) override {}
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::ICharProc> > > GetCharProcExtractor(
        ZAZ::IErrorContext*) override {
        return nullptr;
    }

private:
    CType3Font* m_pType3;
};

// Records the glyphs of fragment: their origins in page space, spaces
// left out, and every glyph with its advance's end and on-page font size;
// counts the ligatures (glyphs of several characters).
inline void RecordGlyphs(const CTextFragment& fragment, CTextHelperCache& cache,
                         std::vector<TGlyphAt>& glyphs, std::vector<TGlyphSpan>& spans, int& ligatures) {
    const DOC::CTextFragmentParams& params = *fragment.GetParams();
    ZAZ::CTransformMatrix ctm;
    fragment.GetConcatenatedCTM(ctm);
    const auto& text = fragment.GetUnicodeString();
    // mutool puts a vertical glyph's origin at the top of its em: one em
    // above where its glyph space starts, the pen moved back by the
    // glyph's position vector.
    const DOC::CVerticalMetricsDecoder* verticals =
        fragment.GetWritingMode() == DOC::eVertical
            ? cache.GetVerticalMetricsDecoder(dynamic_cast<DOC::ICidKeyedFont*>(params.m_pFont.Get()))
            : nullptr;
    DOC::CBytes raw(fragment.GetRawString().data(), fragment.GetRawString().size());
    for (const auto& glyph : fragment.GetGlyphs()) {
        const unsigned short* units = static_cast<const unsigned short*>(text) + glyph.m_nUnicodeIndex;
        if (glyph.m_nUnicodeCount > 1 && CodePoint(units, glyph.m_nUnicodeCount) == 0) ++ligatures;
        const char32_t c = CodePoint(units, static_cast<unsigned long>(glyph.m_nUnicodeCount));
        const bool vertical = fragment.GetWritingMode() == DOC::eVertical;
        ZAZ::CPoint ends[2] = {{glyph.m_dPosition, params.m_dTextRise},
                               {glyph.m_dPosition + glyph.m_dWidth, params.m_dTextRise}};
        if (vertical) {
            DOC::CVerticalGlyphMetric metric;
            if (verticals != nullptr && raw.size() > 0) verticals->DecodeChar(raw, metric);
            const double perUnit = params.m_dFontSize / 1000;
            ends[0] = ZAZ::CPoint(-metric.m_dX * perUnit, glyph.m_dPosition + (1000 - metric.m_dY) * perUnit);
            ends[1] = ends[0];
        }
        ctm.Transform(ends, 2);
        const ZAZ::CPoint& origin = ends[0];
        if (c > 0x20) glyphs.push_back({c, origin.x, origin.y});
        spans.push_back({std::u16string(units, units + glyph.m_nUnicodeCount), origin.x, origin.y, ends[1].x,
                         params.m_dFontSize * std::hypot(ctm.c, ctm.d)});
    }
}

// Makes a fragment of every run shown, with the font adapter
// of the font in force, and records its glyphs' origins in page space.
class CFragmentParser : public CContentParser {
public:
    CFragmentParser(PDFDOC::CDocument* document, IByteStream* stream, const CRect& box,
                    CTextHelperCache& cache)
        : CContentParser(document, stream, box, 0), m_pDocument(document), m_cache(cache) {}

    int OnOperator(CScanner::TToken token) override {
        for (const char* show : {"Tj", "TJ", "'", "\""}) {
            if (token == CScanner::OperatorToken(show)) ++m_nShows;
        }
        return CContentParser::OnOperator(token);
    }

    // Tj and the quote operators, after these have moved to the next line
    // and set the spacing.
    void OnShowText(const CString& text) override {
        if (m_gs.m_pFont != nullptr) Record(&text, nullptr, 0);
        CContentParser::OnShowText(text);
    }
    void OnShowTextWithAdjustment(CContentOperand* elements, int count) override {
        if (m_gs.m_pFont != nullptr) Record(nullptr, elements, count);
        CContentParser::OnShowTextWithAdjustment(elements, count);
    }

    std::vector<TGlyphAt> m_glyphs;
    // Every glyph, spaces too, in content order.
    std::vector<TGlyphSpan> m_spans;
    // Per fragment: the number of the text-showing operator (from 0, in
    // content order) that made it, and its first entry in m_spans.
    std::vector<int> m_shows;
    std::vector<size_t> m_firstSpans;
    std::vector<ZAZ::CObjectPtr<CTextFragment> > m_fragments;
    int m_nLigatures = 0;
    int m_nRuns = 0;

private:
    DOC::IFont* Adapter(CFont* font) {
        auto& adapter = m_adapters[font];
        if (adapter != nullptr) return adapter;
        if (auto* type0 = dynamic_cast<CType0Font*>(font)) {
            const CObjectPtr encoding = Entry(static_cast<const CObjectPtr&>(*font), "Encoding");
            auto cmap = m_pDocument->CreateCmapEncoding(encoding.Get(), font->GetEncoding(), nullptr);
            adapter = new PDFDOC::CCidKeyedFont(type0, m_pDocument, cmap);
        } else if (auto* type3 = dynamic_cast<CType3Font*>(font)) {
            auto encoding = m_pDocument->CreateSimpleEncoding(font->GetEncoding(), nullptr);
            adapter = static_cast<PDFDOC::CSimpleFont*>(new CType3Double(type3, m_pDocument, encoding));
        } else if (auto* simple = dynamic_cast<CSimpleFont*>(font)) {
            auto encoding = m_pDocument->CreateSimpleEncoding(font->GetEncoding(), nullptr);
            adapter = new PDFDOC::CSimpleFont(simple, m_pDocument, encoding);
        }
        return adapter;
    }

    void Record(const CString* single, const CContentOperand* elements, int count) {
        DOC::IFont* font = Adapter(m_gs.m_pFont);
        if (font == nullptr) return;
        auto owned = std::make_unique<DOC::CTextFragmentParams>(font, m_gs.m_dFontSize);
        DOC::CTextFragmentParams& params = *owned;
        params.m_textMatrix = m_gs.m_textMatrix;
        params.m_dCharSpacing = m_gs.m_dCharSpacing;
        params.m_dWordSpacing = m_gs.m_dWordSpacing;
        params.m_dHorizontalScaling = m_gs.m_dHorizontalScaling;
        params.m_dTextRise = m_gs.m_dRise;
        if (single != nullptr)
            params.m_text.Add(single->GetData(), static_cast<std::uint64_t>(single->GetLength()), 0);
        double adjustment = 0;
        for (int i = 0; i < count; ++i) {
            const CContentOperand& operand = elements[i];
            if (operand.IsNumber()) adjustment += operand.Number();
            if (operand.m_kind != CScanner::eTokenString) continue;
            params.m_text.Add(operand.m_string.GetData(),
                              static_cast<std::uint64_t>(operand.m_string.GetLength()), adjustment);
            adjustment = 0;
        }
        ZAZ::CObjectPtr<CElementStateTerminal> terminal = new CElementStateTerminal(nullptr, m_gs.m_ctm);
        ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(terminal, &params, &m_cache, nullptr);
        fragment->TakeParams(std::move(owned));
        m_fragments.push_back(fragment);
        m_shows.push_back(m_nShows - 1);
        m_firstSpans.push_back(m_spans.size());
        ++m_nRuns;
        RecordGlyphs(*fragment, m_cache, m_glyphs, m_spans, m_nLigatures);
    }

    PDFDOC::CDocument* m_pDocument;
    CTextHelperCache& m_cache;
    int m_nShows = 0;
    std::map<CFont*, ZAZ::CObjectPtr<DOC::IFont> > m_adapters;
};

}  // namespace PDF::Edit::Peer
