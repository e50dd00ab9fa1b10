// The appearance of parsed rich text: the runs are cut into measured word
// boxes in the standard-14 fonts, broken into lines inside a rectangle
// (after spaces and hyphens; a word wider than the rectangle stands alone
// past its right edge), aligned left, right, centred or justified, painted
// in their colours, and underlined or struck through after the text.
//
// Calling order: construct over the new form's resources and stream with a
// parser whose Parse succeeded, then GenerateRichTextAP once, which also ends
// the stream. The document, resources, stream and parser are borrowed and
// must outlive the generator. One thread at a time.
#pragma once

#include <vector>

#include "annotation/pdfapgenerator.h"
#include "zidive/annotation/pdfrichtext.h"

namespace PDF {

// One word of a run, measured: the spaces before it, its characters and the
// spaces after it, and the line break that follows it.
struct CWordBox {
    enum TPart : unsigned { eLeading = 1, eBody = 2, eTrailing = 4, eAll = 7 };

    // The box that starts at text (length units left in the run, widths the
    // advances from there on).
    CWordBox(const CStandardFont* font, const CRichTextStyle& style, const unsigned short* text, int length,
             const double* widths);

    // The sums over the parts selected by TPart bits.
    double GetWidth(unsigned parts) const;
    int GetLength(unsigned parts) const;
    // The units the box takes of its run, the line break included.
    int GetExtent() const { return GetLength(eAll) + m_nBreakLength; }

    const CStandardFont* m_pFont;
    double m_dLeadingWidth = 0;
    int m_nLeading = 0;
    double m_dBodyWidth = 0;
    int m_nBody = 0;
    double m_dTrailingWidth = 0;
    int m_nTrailing = 0;
    bool m_bLineBreak = false;
    // 1 for a line feed or a lone carriage return, 2 for both.
    int m_nBreakLength = 0;
    // The first leading space, inside the parser's run.
    const unsigned short* m_pText;
    double m_dSize;
    unsigned m_color;
    unsigned m_decoration;
};

class CRichTextAPGenerator : public CAPGenerator {
public:
    // One segment of an underline (flags of bits 1, 2, 4) or a line-through
    // (flag 8).
    struct CDecorationInfo {
        unsigned m_flags;
        unsigned m_color;
        double m_dSize;
        double m_dXHeight;
        double m_dStartX;
        double m_dEndX;
        double m_dY;
    };
    // Boxes first to last; ascent above and descent below the baseline; the
    // width left of the available one.
    struct TLineInfo {
        int first;
        int last;
        double ascent;
        double descent;
        double free;
        bool endsWithBreak;
    };

    CRichTextAPGenerator(CDocument* document, const CObjectPtr& resources, IByteStream* stream,
                         CRichTextParser* parser, bool flag);

    // Lays the runs out in rect and ends the stream; false, with nothing
    // further written, when the rectangle is narrower than 4 points, a run
    // names no standard family or its font cannot be made.
    bool GenerateRichTextAP(const CRect& rect);

    const std::vector<CWordBox>& GetWordBoxes() const { return m_boxes; }
    const std::vector<TLineInfo>& GetLineInfos() const { return m_lines; }
    const std::vector<CDecorationInfo>& GetDecorations() const { return m_decorations; }

    // The steps of GenerateRichTextAP.
    bool ConstructWordBoxes();
    void ComputeLineInfos();
    void GenerateAppearance();
    void GenerateTextDecorationAppearance();
    // The segments of one continuous underline, which all take the largest
    // size of its words: written into them when the underline ends, so that
    // each segment is written once however many words grow it.
    struct TUnderlineRun {
        std::vector<int> segments;
        double size = 0;
    };
    // Records the decorations of box shown at x on baseline y, continuing the
    // open underline and line-through segment (-1: none).
    void CreateTextDecorations(double x, double y, const CWordBox& box, TUnderlineRun& underline,
                               int& lineThrough);
    // One advance per unit of text in the current font; tabs and line ends 0.
    std::vector<double> GetWidths(const unsigned short* text, int length);

private:
    // The font of box selected for its characters, at its size and colour.
    CFont* SelectBoxFont(const CWordBox& box);
    bool ShowsUnicode();
    // The boxes of one line on baseline y, and their decorations.
    void GenerateLine(const TLineInfo& line, double y);
    // Shows the box's characters; missing glyphs are reported.
    void ShowBox(const CWordBox& box);
    void StrokeLine(double x0, double x1, double y, bool close);
    // Gives the underline's segments its size and empties it.
    void EndUnderline(TUnderlineRun& underline);

    CDocument* m_pDocument;
    CRichTextParser* m_pParser;
    CRect m_rect;
    double m_dAvailableWidth = 0;
    std::vector<CWordBox> m_boxes;
    std::vector<TLineInfo> m_lines;
    std::vector<CDecorationInfo> m_decorations;
};

}  // namespace PDF
