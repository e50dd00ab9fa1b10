// The handles of extracted text: a fragment of a text element, a copy of one
// of its glyphs, and the font a fragment is shown in.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_fonts.h"
#include "calvorin_gantrel_handles.h"
#include "cvrndoc/doctext.h"
#include "radeze/bsestring.h"
#include "zidive/content/pdftextfragment.h"

// A fragment shared with the text element it came from: a removal through
// one handle is seen through every other and by the element.
struct TQlxPdfContent_TextFragment : TModelChild<TQlxPdfContent_TextFragment, TParentTest::eOpen> {
    TQlxPdfContent_TextFragment(TQlxPdf_Document* document, PDF::Edit::CTextFragment* fragment)
        : TModelChild(document), m_pFragment(fragment) {}

    bool OnIsValid() const override {
        return TModelChild::OnIsValid() && m_pFragment->GetParams() != nullptr;
    }

    ZAZ::CObjectPtr<PDF::Edit::CTextFragment> m_pFragment;
    static constexpr std::tuple kHeld{&TQlxPdfContent_TextFragment::m_pFragment};
};

// A value: the glyph's record, its text and its fragment's writing mode as
// they were when it was made. Closing its document leaves it usable.
struct TQlxPdfContent_Glyph : CApiObject {
    TQlxPdfContent_Glyph(TQlxPdf_Document* document, const PDF::Edit::CTextFragment& fragment, int index);

    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // Over the values compared, so that equal glyphs hash alike.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfContent_Glyph* other);

    PDF::Edit::CTextFragment::TGlyph m_glyph;
    ZAZ::CBasicString<unsigned short> m_text;
    DOC::TWritingMode m_eWritingMode;
};

// A font of an opened document as a fragment shows it, with its name,
// metrics and widths read once. Metrics times the scale are fractions of
// the font size.
struct TQlxPdfContent_ExtractedFont : TFontOf<TQlxPdfContent_ExtractedFont> {
    // A null font gives a handle that is never valid.
    TQlxPdfContent_ExtractedFont(TQlxPdf_Document* document, DOC::IFont* font);

    bool IsCreatedFont() const override { return false; }
    const unsigned short* GetBaseName() override { return m_baseName; }
    int GetWeight() override { return m_metrics.m_nWeight; }
    double GetItalicAngle() override { return m_metrics.m_dItalicAngle; }
    double GetAscent() override { return m_metrics.m_dAscent * m_dScale; }
    double GetDescent() override { return m_metrics.m_dDescent * m_dScale; }
    double GetCapHeight() override { return m_metrics.m_dCapHeight * m_dScale; }
    // Of a character code of the font.
    double GetCharacterWidth(int code) override;
    // Absent only when the font's leading is exactly 0.
    bool GetLeading(double& leading) override;
    bool IsEmbedded() override { return m_pFont->IsEmbedded(); }

    ZAZ::CObjectPtr<DOC::IFont> m_pFont;
    static constexpr std::tuple kHeld{&TQlxPdfContent_ExtractedFont::m_pFont};

private:
    ZAZ::CBasicString<unsigned short> m_baseName;
    DOC::CFontMetrics m_metrics;
    DOC::CGlyphMetrics<double> m_widths;
    double m_dScale = 0.001;
};
