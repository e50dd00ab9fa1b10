// What annotation and widget appearances are drawn with: a content writer
// that lays text out inside a rectangle (line breaking, alignment, automatic
// font size, comb cells, check marks), chooses a font able to show a text
// and applies a default-appearance string (DA); the DA parser; the line
// endings of lines and polylines; the opacity wrapper of a finished
// appearance; and bounding boxes of coordinate lists.
//
// Calling order for a text appearance: construct the generator on the new
// form's resources and stream, DefaultAppearance (or SetFont with the size and
// colours directly), LayoutText / LayoutCombText / LayoutCheck, then the
// caller ends the stream. The document, resources and stream are borrowed
// and must outlive the generator. One thread at a time, like the document.
#pragma once

#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "content/pdfcontentparser.h"
#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "zidive/annotation/pdfannotation.h"

namespace PDF {

class CFile;
class CFont;
struct CStandardFont;

class CAPGenerator : public CContentGeneratorEx {
public:
    // One line of the last layout pass: the first character's index, the
    // number of characters and the width at the current font size.
    struct TLine {
        int first;
        int count;
        double width;
    };

    // flag is kept for callers that tell their generators apart; no
    // operation reads it.
    CAPGenerator(CDocument* document, const CObjectPtr& resources, IByteStream* stream, bool flag);

    // One layout pass at the current font size: fills the line table and
    // the measures below. A null or empty text leaves only the widest line,
    // the required width and the table cleared.
    void TryLayoutText(const CRect& rect, const unsigned short* text, bool multiline, bool fitLeading);
    // The lines of the last pass as one text object; false when a line could
    // not be shown (the others are still written).
    bool DoLayoutText(const CRect& rect, const unsigned short* text, bool multiline,
                      CAnnotation::TQuadding quadding);
    // Sizes the text when the font size is 0, then DoLayoutText; false
    // without a font.
    bool LayoutText(const CRect& rect, const unsigned short* text, bool multiline,
                    CAnnotation::TQuadding quadding);
    // Rescales the last layout to size.
    void UpdateSize(double size, bool multiline);
    // One character per cell, centred in it; characters beyond the cells go
    // on to the right. Nothing without a font, for an empty text or fewer
    // than one cell.
    void LayoutCombText(const CRect& rect, const unsigned short* text, int cells);
    // The ZapfDingbats code centred in the rectangle.
    void LayoutCheck(const CRect& rect, unsigned short code);

    // Chooses, makes and selects a font of the standard font's kind able to
    // show text (length -1: up to the terminator; text may be null). A
    // PDF/A document given a font without an embedded program falls back to
    // plain PDF of its version, reported as a warning naming the font. Null,
    // with nothing changed, without a standard font or when no font can be
    // made. The font is the document's.
    CFont* SetFont(const CStandardFont* standard, const unsigned short* text, int length);
    using CContentGeneratorEx::SetFont;
    // Applies the DA: a font for text, the size (0: automatic) and both
    // colours. False, logged, when no font can be made.
    bool DefaultAppearance(const CString& da, const unsigned short* text);
    // Device spaces become the creating document's apt space of their kind.
    void SetStrokeColorSpace(CColorSpace* colorSpace);
    void SetFillColorSpace(CColorSpace* colorSpace);

    double GetFontSize() { return GetPendingState().m_dFontSize; }
    // Whether text goes to the writer as Unicode rather than font codes.
    bool IsUnicodeFont();
    double GetLeading() const { return m_dLeading; }
    double GetWidestLine() const { return m_dWidestLine; }
    double GetTextHeight() const { return m_dTextHeight; }
    double GetRequiredWidth() const { return m_dRequiredWidth; }
    double GetRequiredHeight() const { return m_dRequiredHeight; }
    const std::vector<TLine>& GetLines() const { return m_aLines; }

private:
    // The creating document's apt space for a device space, else the space.
    CColorSpace* AptSpace(CColorSpace* colorSpace);
    CFont* CreatorFont(const CStandardFont& standard, const unsigned short* text, int length);
    CFont* PlainFont(const CStandardFont& standard, const unsigned short* text, int length);
    void RecordLine(int first, int count, double width);
    void WrapLines(const CRect& rect, const unsigned short* text, int length, bool multiline);
    // The insets below and above the text block at size.
    static double BottomInset(double size, bool multiline);
    static double TopInset(double size, bool multiline);
    double FirstBaseline(const CRect& rect, bool multiline);

    CDocument* m_pDoc;
    CObjectPtr m_pResourceDictionary;
    double m_dWidestLine = 0;
    double m_dTextHeight = 0;
    double m_dRequiredWidth = 0;
    double m_dRequiredHeight = 0;
    [[maybe_unused]] bool m_bFlag;
    std::vector<TLine> m_aLines;
    // The leading of the last pass, which the written lines advance by.
    double m_dLeading = 0;
};

// Reads a DA against the interactive form's default resources: the standard
// font that stands for its Tf font, its size (0 without Tf) and the colours
// in the parser's graphics state.
class CDAParser : public CContentParser {
public:
    CDAParser(CDocument* document, const CString& da);

    // False when the DA cannot be parsed (the font is then Helvetica).
    bool Parse();
    void OnFont(const char* name, double size) override;

    const CStandardFont* GetStandardFont() const { return m_pStandardFont; }
    const CString& GetFontName() const { return m_fontName; }

private:
    CDocument* m_pDoc;
    const CStandardFont* m_pStandardFont = nullptr;
    CString m_fontName;
};

// The ending at point of a line coming from angle (radians, the direction
// from the point into the line), with line width width; interior fills the
// closed shapes when it has components. fillOnly fills without stroking and
// draws no arrows.
void drawLineEnding(CContentGeneratorEx& generator, ZAZ::CPoint point, CAnnotation::TLineEnding ending,
                    const CColor& interior, double width, double angle, bool fillOnly);
// The names of the line endings, by CAnnotation::TLineEnding.
constexpr int kLineEndings = 10;
extern const char* const g_aLineEndingStrings[kLineEndings];
// The ending of that name; None for an empty or unknown name.
CAnnotation::TLineEnding LineEndingFromName(const CName& name);
// A new form that paints appearance with constant opacity; the appearance
// itself without file. Not shared: each call makes one.
CObjectPtr MakeAS(CFile* file, CObjectPtr& appearance, double opacity);
// The box of x, y pairs (a missing last y reads 0); zeros for no pair.
void GetBBox(ZAZ::CRect& box, const ZAZ::CBasicArray<double>& coordinates);
// The union of the lists' boxes (null lists skipped); zeros for no list.
void GetBBox(ZAZ::CRect& box, const ZAZ::CPtrArray<ZAZ::CBasicArray<double>*>& lists);

}  // namespace PDF
