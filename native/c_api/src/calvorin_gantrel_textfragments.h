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
struct TQlxPdfContent_TextFragment : CApiObject {
    TQlxPdfContent_TextFragment(TQlxPdf_Document* document, PDF::Edit::CTextFragment* fragment)
        : CApiObject(document), m_pDocument(document), m_pFragment(fragment) {}

    bool OnIsValid() const override {
        return m_pFragment != nullptr && m_pFragment->GetParams() != nullptr && m_pDocument != nullptr &&
               m_pDocument->OnIsValid();
    }
    bool DoClose() override {
        m_pFragment = nullptr;
        m_pDocument = nullptr;
        return true;
    }

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
    ZAZ::CObjectPtr<PDF::Edit::CTextFragment> m_pFragment;
};

// A value: the glyph's record, its text and its fragment's writing mode as
// they were when it was made. Closing its document leaves it usable.
struct TQlxPdfContent_Glyph : CApiObject {
    TQlxPdfContent_Glyph(TQlxPdf_Document* document, const PDF::Edit::CTextFragment& fragment, int index);

    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // Over the values compared, so that equal glyphs hash alike.
    std::uint32_t GetHashCode() const override;
    using CApiObject::Equals;
    bool Equals(CApiObject* other) override { return other->Equals(this); }
    bool Equals(TQlxPdfContent_Glyph* other) override;

    PDF::Edit::CTextFragment::TGlyph m_glyph;
    ZAZ::CBasicString<unsigned short> m_text;
    DOC::TWritingMode m_eWritingMode;
};

// A font of an opened document as a fragment shows it, with its name,
// metrics and widths read once. Metrics times the scale are fractions of
// the font size.
struct TQlxPdfContent_ExtractedFont : TQlxPdfContent_Font {
    // A null font gives a handle that is never valid.
    TQlxPdfContent_ExtractedFont(TQlxPdf_Document* document, DOC::IFont* font);

    bool OnIsValid() const override {
        return m_pFont != nullptr && m_pDocument != nullptr && m_pDocument->OnIsValid();
    }
    bool DoClose() override {
        m_pFont = nullptr;
        m_pDocument = nullptr;
        return true;
    }
    // Of the font object's address.
    std::uint32_t GetHashCode() const override;
    using CApiObject::Equals;
    bool Equals(CApiObject* other) override { return other->Equals(this); }
    bool Equals(TQlxPdfContent_ExtractedFont* other) override {
        return m_pFont != nullptr && m_pFont.Get() == other->m_pFont.Get();
    }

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

private:
    ZAZ::CBasicString<unsigned short> m_baseName;
    DOC::CFontMetrics m_metrics;
    DOC::CGlyphMetrics<double> m_widths;
    double m_dScale = 0.001;
};
