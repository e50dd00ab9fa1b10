// Free-text annotations: text shown on the page inside the rectangle, with
// its default appearance (DA: font, size and colour), alignment (Q), the
// insets of the text from the rectangle (RD), a rotation in quarter turns
// (Rotate, also kept in the appearance's Matrix) and rich text (RC) with its
// default style (DS). The appearance is drawn by pdffreetextappearance.cpp.
//
// The DA has two forms: the string read from the file, which is the
// authority while it is not empty, and decoded values (a standard font, a
// size and a colour). ParseDA decodes the string and empties it; CreateDA,
// run by Store, builds it from the values while a font is pending. The value
// setters decode a DA first, so that what they leave alone keeps the file's
// values; a loaded annotation has no font pending, so that its DA is written
// back as read until something changes it.
#pragma once

#include <memory>

#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdfrichtext.h"

namespace PDF {

struct CStandardFont;

class CFreeTextAnnotation : public CMarkupAnnotation {
public:
    // A rich text of at least this many bytes is written as a Flate stream
    // in files of PDF 1.5 and later.
    static constexpr int kRichTextStreamBytes = 32768;

    CFreeTextAnnotation();
    ~CFreeTextAnnotation() override;

    bool IsFreeText() const override { return true; }
    TPDFAnnotation GetType() const override { return eFreeText; }

    // Each decodes the DA first.
    const CStandardFont* GetFont();
    double GetFontSize();
    const CColor& GetFontColor();
    // A standard font's name, a synonym such as "Arial,Bold" or a four-letter
    // resource name such as "TiRo" (UTF-16, not null). An unknown name gives
    // Helvetica when no font is pending, else false with nothing changed.
    bool SetFont(const unsigned short* name);
    // Both decode the DA first. Null is allowed: the DA then gets no font
    // until one is set.
    void SetFont(const CStandardFont* font);
    void SetFontSize(double size);
    void SetFontColor(const CColor& color);
    // The device space of the font colour's count (1, 3, 4); null otherwise.
    CColorSpace* GetFontColorSpace();

    const CRect& GetRectDiff() const { return m_rectDiff; }
    void SetRectDiff(const CRect& diff);
    // Left when no Q is present.
    TQuadding GetQuadding() const { return m_bHasQuadding ? m_eQuadding : eQuaddingLeft; }
    // Always a change, also for the same value; clamped to left..right.
    void SetQuadding(TQuadding quadding);
    int GetRotate() const { return m_nRotate; }
    // Any multiple of 90 (others are logged and ignored); turns the normal
    // appearance's Matrix by the difference.
    void SetRotate(int angle);

    // Decodes a non-empty DA string into the values and empties it; without
    // one, whether a font is pending.
    bool ParseDA();
    // Builds the DA string from the values while a font is pending; without
    // one, whether the DA string is not empty.
    bool CreateDA();
    const CString& GetDA() const { return m_da; }

    // The plain contents; also drops the rich text, the default style and
    // the appearances, even for the same text.
    void SetContents(const CString& contents) override;
    // The rich text; the contents become the text of its runs.
    void SetRichText(const CString& richText);
    // The rich text with the default style merged into the body's style
    // attribute (in front of its own declarations); the rich text as it is
    // without a default style or when it is no XML with a body.
    const CTextString& GetRichText();
    // Without rich text: a rich text of one paragraph holding the plain
    // contents and, without a default style, one of the DA's font family,
    // size and colour (Helvetica 12 black when there is no DA to read).
    void GenerateRichtextFromContents();
    const CTextString& GetRawRichText() const { return m_richText; }
    const CTextString& GetDefaultStyle() const { return m_defaultStyle; }
    void SetDefaultStyle(const CString& style);
    CRichTextParser& GetParser() { return *m_pParser; }

    // A new rectangle, then a new normal appearance when on a page.
    bool Resize(const CRect& rect) override;
    // Moves, scales and turns by quarter turns (added to the rotation);
    // false for a skew, another angle or an invalid matrix.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;

    // Background, border and opacity, then the rich text or the plain
    // contents, turned with the annotation. False, with the previous
    // appearance kept and nothing written, when the rich text does not parse
    // or cannot be laid out; false, the appearance stored, after a style
    // warning of the rich text or text that could not be shown.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    PDF::CObject* Store(CDocument* document) override;

private:
    // Points the parser at the texts held now.
    void HandTextsToParser();
    void StoreRichText(const CObjectPtr& dictionary);
    void TurnAppearanceMatrix(int degrees);

    CString m_da;
    const CStandardFont* m_pPendingFont;
    double m_dFontSize = 12;
    CColor m_fontColor;
    CRect m_rectDiff;
    CTextString m_richText;
    std::unique_ptr<CRichTextParser> m_pParser;
    CTextString m_defaultStyle;
    bool m_bHasQuadding = false;
    TQuadding m_eQuadding = eQuaddingLeft;
    CTextString m_mergedRichText;
    int m_nRotate = 0;
};

}  // namespace PDF
