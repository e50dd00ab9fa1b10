// A content parser that makes a text fragment of every run Tj and TJ show,
// over the format-neutral adapter of the font in force, and records where
// its glyphs land on the page; shared by the text-fragment peer test and
// its benchmark.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "content/pdfcontentparser.h"
#include "content/pdftextfragment.h"
#include "object/pdfvalueaccess.h"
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

inline char32_t CodePoint(const unsigned short* units, unsigned long count) {
    if (count == 1) return units[0];
    if (count == 2 && units[0] >= 0xD800 && units[0] < 0xDC00)
        return 0x10000 + ((char32_t{units[0]} - 0xD800) << 10) + (units[1] - 0xDC00);
    return 0;  // several characters
}

// Makes a fragment of every run shown by Tj and TJ, with the font adapter
// of the font in force, and records its glyphs' origins in page space.
class CFragmentParser : public CContentParser {
public:
    CFragmentParser(PDFDOC::CDocument* document, IByteStream* stream, const CRect& box,
                    CTextHelperCache& cache)
        : CContentParser(document, stream, box, 0), m_pDocument(document), m_cache(cache) {}

    int OnOperator(CScanner::TToken token) override {
        const bool tj = token == CScanner::OperatorToken("Tj"),
                   array = token == CScanner::OperatorToken("TJ");
        if ((tj || array) && m_gs.m_pFont != nullptr) Record();
        return CContentParser::OnOperator(token);
    }

    std::vector<TGlyphAt> m_glyphs;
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
        } else if (auto* simple = dynamic_cast<CSimpleFont*>(font)) {
            auto encoding = m_pDocument->CreateSimpleEncoding(font->GetEncoding(), nullptr);
            adapter = new PDFDOC::CSimpleFont(simple, m_pDocument, encoding);
        }
        return adapter;
    }

    void Record() {
        DOC::IFont* font = Adapter(m_gs.m_pFont);
        if (font == nullptr) return;
        auto owned = std::make_unique<DOC::CTextFragmentParams>(font, m_gs.m_dFontSize);
        DOC::CTextFragmentParams& params = *owned;
        params.m_textMatrix = m_gs.m_textMatrix;
        params.m_dCharSpacing = m_gs.m_dCharSpacing;
        params.m_dWordSpacing = m_gs.m_dWordSpacing;
        params.m_dHorizontalScaling = m_gs.m_dHorizontalScaling;
        params.m_dTextRise = m_gs.m_dRise;
        double adjustment = 0;
        for (int i = 0; i < m_nOperands; ++i) {
            const CContentOperand& operand = m_pOperands[i];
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
        ++m_nRuns;
        ZAZ::CTransformMatrix ctm;
        fragment->GetConcatenatedCTM(ctm);
        const auto& text = fragment->GetUnicodeString();
        for (const auto& glyph : fragment->GetGlyphs()) {
            const unsigned short* units = static_cast<const unsigned short*>(text) + glyph.m_nUnicodeIndex;
            if (glyph.m_nUnicodeCount > 1 && CodePoint(units, glyph.m_nUnicodeCount) == 0) ++m_nLigatures;
            const char32_t c = CodePoint(units, static_cast<unsigned long>(glyph.m_nUnicodeCount));
            ZAZ::CPoint origin(glyph.m_dPosition, m_gs.m_dRise);
            if (fragment->GetWritingMode() == DOC::eVertical) origin = ZAZ::CPoint(0, glyph.m_dPosition);
            ctm.Transform(&origin, 1);
            if (c > 0x20) m_glyphs.push_back({c, origin.x, origin.y});
        }
    }

    PDFDOC::CDocument* m_pDocument;
    CTextHelperCache& m_cache;
    std::map<CFont*, ZAZ::CObjectPtr<DOC::IFont> > m_adapters;
};

}  // namespace PDF::Edit::Peer
