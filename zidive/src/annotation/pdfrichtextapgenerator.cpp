/*
 * Lays parsed rich text out in a rectangle and writes it as PDF content. Each run is measured in
 * its font and cut into word boxes, the boxes are gathered into lines, and the lines are shown one
 * below another from the top. While a line is shown, its underlines and line-throughs are only
 * recorded; they are drawn once the text object has ended. The stages hand their results on in
 * m_boxes, m_lines and m_decorations, and lines refer to boxes by index, so the stages have to run
 * in that order.
 */
#include "annotation/pdfrichtextapgenerator.h"

#include <algorithm>

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffonttables.h"

namespace PDF {

namespace {

// "Rich text string: %msg%", a warning.
constexpr TPDFErrorCode kRichTextWarning = 0x00418810;

// The text stays this far inside the rectangle's left and right edges, and
// its first line this far below the top.
constexpr double kSideInset = 2;
constexpr double kTopInset = 1.4;
// Lines reach this share of the font size beyond the font's ascent and
// descent.
constexpr double kLineGap = 0.14;

// Underlines sit these shares of the size below the baseline (the second
// line of a double one lower), line-throughs at this share of the x-height
// above it; lines are as wide as these shares of the size.
constexpr double kUnderlineOffset = 0.065;
constexpr double kSecondUnderlineOffset = 0.13;
constexpr double kLineThroughOffset = 0.6;
constexpr double kLineWidth = 0.035;
constexpr double kDoubleLineWidth = 0.02;
// Projecting caps and bevelled joins.
constexpr int kSquareCap = 2;
constexpr int kBevelJoin = 2;

// Places in g_StandardFont by family, then regular, bold, italic, bold
// italic: only Helvetica and Times have faces.
constexpr int kFaces[5][4] = {{4, 5, 7, 6}, {12, 9, 11, 10}, {0, 0, 0, 0}, {8, 8, 8, 8}, {13, 13, 13, 13}};

// Family 1 in bold italic gives face 1 | 2 = 3 and so entry 10 of g_StandardFont. A family outside
// the table gives null, on which ConstructWordBoxes fails.
const CStandardFont* StandardFontOf(const CRichTextStyle& style) {
    if (style.m_iFamily < 0 || style.m_iFamily >= static_cast<int>(std::size(kFaces))) return nullptr;
    const int face = (style.m_bBold ? 1 : 0) | (style.m_bItalic ? 2 : 0);
    return &g_StandardFont[kFaces[style.m_iFamily][face]];
}

bool IsLineEnd(unsigned short c) {
    return c == '\n' || c == '\r';
}

// 2 for a carriage return followed by a line feed, else 1.
int BreakLength(const unsigned short* text, int length) {
    return text[0] == '\r' && length > 1 && text[1] == '\n' ? 2 : 1;
}

CColor Rgb(unsigned packed) {
    CColor color;
    color.SetRGB(packed & 0xFFFFFF);
    return color;
}

double Ascent(const CWordBox& box) {
    return box.m_pFont->m_ascent * box.m_dSize / 1000 + kLineGap * box.m_dSize;
}

// Negative below the baseline, so the gap is subtracted: -200 at size 10 gives -2 - 1.4 = -3.4. A
// line's height is ascent - descent, here 8.4 + 3.4 = 11.8.
double Descent(const CWordBox& box) {
    return box.m_pFont->m_descent * box.m_dSize / 1000 - kLineGap * box.m_dSize;
}

}  // namespace

// ------------------------------------------------------------------ word boxes

CWordBox::CWordBox(const CStandardFont* font, const CRichTextStyle& style, const unsigned short* text,
                   int length, const double* widths)
    : m_pFont(font),
      m_pText(text),
      m_dSize(style.m_dSize),
      m_color(style.m_color),
      m_decoration(style.m_decoration) {
    // Of "ab  cd" the first box takes "ab" and both spaces, an extent of 4, and the next starts at
    // "cd"; leading spaces thus occur only at the start of a run or after a line break. With
    // length at least 1 a box takes at least one unit, which the loop in ConstructWordBoxes needs
    // to move on.
    int i = 0;
    for (; i < length && text[i] == ' '; ++i, ++m_nLeading) m_dLeadingWidth += widths[i];
    while (i < length && text[i] != ' ') {
        const unsigned short c = text[i];
        // The break counts only in m_nBreakLength, so GetExtent steps over it while it is neither
        // measured nor shown.
        if (IsLineEnd(c)) {
            m_bLineBreak = true;
            m_nBreakLength = BreakLength(text + i, length - i);
            return;
        }
        m_dBodyWidth += widths[i];
        ++m_nBody;
        ++i;
        // A line may break after a hyphen.
        if (c == '-') break;
    }
    for (; i < length && text[i] == ' '; ++i, ++m_nTrailing) m_dTrailingWidth += widths[i];
    if (i < length && IsLineEnd(text[i])) {
        m_bLineBreak = true;
        m_nBreakLength = BreakLength(text + i, length - i);
    }
}

double CWordBox::GetWidth(unsigned parts) const {
    return ((parts & eLeading) != 0 ? m_dLeadingWidth : 0) + ((parts & eBody) != 0 ? m_dBodyWidth : 0) +
           ((parts & eTrailing) != 0 ? m_dTrailingWidth : 0);
}

int CWordBox::GetLength(unsigned parts) const {
    return ((parts & eLeading) != 0 ? m_nLeading : 0) + ((parts & eBody) != 0 ? m_nBody : 0) +
           ((parts & eTrailing) != 0 ? m_nTrailing : 0);
}

// ------------------------------------------------------------------ generator

CRichTextAPGenerator::CRichTextAPGenerator(CDocument* document, const CObjectPtr& resources,
                                           IByteStream* stream, CRichTextParser* parser, bool flag)
    : CAPGenerator(document, resources, stream, flag), m_pDocument(document), m_pParser(parser) {}

// The rectangle and the available width are set first because the later steps read them. On a
// false return EndStream has not been called.
bool CRichTextAPGenerator::GenerateRichTextAP(const CRect& rect) {
    m_rect = rect;
    m_dAvailableWidth = rect.right - rect.left - 2 * kSideInset;
    // Written as a negation so that a width that is not a number is refused too.
    if (!(m_dAvailableWidth > 0) || m_pParser == nullptr || m_pDocument == nullptr) return false;
    if (!ConstructWordBoxes()) return false;
    ComputeLineInfos();
    GenerateAppearance();
    EndStream();
    return true;
}

bool CRichTextAPGenerator::ShowsUnicode() {
    // Reads the font selected last, so SetFont has to come first. Measuring and showing both ask
    // here, which keeps the box widths in step with the glyphs shown.
    CFont* font = GetPendingState().m_pFont;
    return font != nullptr && (font->IsCID() || !font->IsSymbolic());
}

std::vector<double> CRichTextAPGenerator::GetWidths(const unsigned short* text, int length) {
    // Everything starts at 0, so tabs, line ends and units for which no advance comes back keep
    // that width.
    std::vector<double> widths(static_cast<std::size_t>(std::max(length, 0)), 0.0);
    const bool unicode = ShowsUnicode();
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && text[end] != '\t' && !IsLineEnd(text[end])) ++end;
        if (end > start) {
            const TTextWidths measured = GetWidthsEx(text + start, end - start, unicode);
            const std::size_t count =
                std::min(measured.advances.size(), static_cast<std::size_t>(end - start));
            std::copy_n(measured.advances.begin(), count, widths.begin() + start);
        }
        start = end + 1;
    }
    return widths;
}

bool CRichTextAPGenerator::ConstructWordBoxes() {
    m_boxes.clear();
    const ZAZ::CObjectArray<CRichTextElement*>& runs = m_pParser->GetRuns();
    for (int r = 0; r < runs.size(); ++r) {
        const CRichTextElement* run = runs[r];
        if (run == nullptr || run->m_text.empty()) continue;
        const CStandardFont* font = StandardFontOf(run->m_style);
        const unsigned short* text = run->m_text;
        const int length = static_cast<int>(run->m_text.size());
        // Comes before GetWidths, which measures in the current font. On failure the boxes of
        // earlier runs stay in m_boxes, but GenerateRichTextAP builds no lines from them.
        if (font == nullptr || SetFont(font, text, length) == nullptr) return false;
        SetFontSize(run->m_style.m_dSize);
        const std::vector<double> widths = GetWidths(text, length);
        // Text and widths move by the same offset, so a box finds the advance of its first unit at
        // widths[0].
        for (int at = 0; at < length; at += m_boxes.back().GetExtent())
            m_boxes.emplace_back(font, run->m_style, text + at, length - at, widths.data() + at);
    }
    return true;
}

// Fills lines greedily. With 100 available and words of 40, 50 and 30 parted by spaces of 5, used
// goes from 40 to 40 + 5 + 50 = 95; the third word would make it 130, so the line ends with free =
// 5.
void CRichTextAPGenerator::ComputeLineInfos() {
    m_lines.clear();
    const int count = static_cast<int>(m_boxes.size());
    for (int first = 0; first < count;) {
        const CWordBox& start = m_boxes[first];
        // The first box is taken without a test, so each line holds at least one and the loop
        // moves on. A word wider than the rectangle leaves free negative.
        TLineInfo line{first, first, Ascent(start), Descent(start), 0, start.m_bLineBreak};
        double used = start.GetWidth(CWordBox::eLeading | CWordBox::eBody);
        while (!line.endsWithBreak && line.last + 1 < count && used < m_dAvailableWidth) {
            const CWordBox& next = m_boxes[line.last + 1];
            // Trailing spaces count only once another box follows them, so spaces at the end of a
            // line never make it too wide.
            const double added =
                m_boxes[line.last].m_dTrailingWidth + next.GetWidth(CWordBox::eLeading | CWordBox::eBody);
            if (used + added > m_dAvailableWidth) break;
            used += added;
            line.ascent = std::max(line.ascent, Ascent(next));
            line.descent = std::min(line.descent, Descent(next));
            line.endsWithBreak = next.m_bLineBreak;
            ++line.last;
        }
        line.free = m_dAvailableWidth - used;
        m_lines.push_back(line);
        first = line.last + 1;
    }
}

CFont* CRichTextAPGenerator::SelectBoxFont(const CWordBox& box) {
    CFont* font = SetFont(box.m_pFont, box.m_pText, box.GetLength(CWordBox::eAll));
    SetFontSize(box.m_dSize);
    SetFillColor(Rgb(box.m_color), CObjectPtr());
    return font;
}

void CRichTextAPGenerator::ShowBox(const CWordBox& box) {
    CFont* font = SelectBoxFont(box);
    const int count = box.GetLength(CWordBox::eAll);
    if (ShowTextEx(box.m_pText, nullptr, count, ShowsUnicode()) || font == nullptr) return;
    char name[128];
    font->GetFontName(name, sizeof name);
    ZAZ::CBasicString<unsigned short> message;
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would widen
    // to 0xFFE9.
    for (const char* c : {"Missing glyphs in font '", static_cast<const char*>(name), "' for text: '"})
        for (; *c != 0; ++c) message += static_cast<unsigned short>(static_cast<unsigned char>(*c));
    message += ZAZ::CBasicString<unsigned short>(box.m_pText, static_cast<unsigned long>(count));
    message += static_cast<unsigned short>('\'');
    ZAZ::IErrorContext::ReportError(
        m_pDocument->GetFile(),
        new ZAZ::CError(kRichTextWarning, "msg", static_cast<const unsigned short*>(message)));
}

void CRichTextAPGenerator::GenerateAppearance() {
    m_decorations.clear();
    // The document's own DeviceRGB, in PDF/A documents as well.
    CContentGeneratorEx::SetFillColorSpace(m_pDocument->CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    SetFillColor(Rgb(0), CObjectPtr());
    BeginText();
    // The upper edge of the line at hand. With a rectangle top of 100 and lines reaching 8.4 above
    // and 3.4 below the baseline, the first baseline is 100 - 1.4 - 8.4 = 90.2 and the second line
    // starts at 98.6 - 11.8 = 86.8.
    double top = m_rect.top - kTopInset;
    for (const TLineInfo& line : m_lines) {
        GenerateLine(line, top - line.ascent);
        top -= line.ascent - line.descent;
    }
    // PDF allows no path operators inside a text object, so the decorations wait until it has
    // ended.
    EndText();
    GenerateTextDecorationAppearance();
}

void CRichTextAPGenerator::GenerateLine(const TLineInfo& line, double y) {
    const CRichTextParser::TAlignment alignment = m_pParser->GetTextAlignment();
    double x = m_rect.left + kSideInset;
    if (alignment == CRichTextParser::eAlignRight)
        x += line.free;
    else if (alignment == CRichTextParser::eAlignCenter)
        x += line.free / 2;
    SetTextPosition(x, y);
    TUnderlineRun underline;
    int lineThrough = -1;
    const int boxes = line.last - line.first + 1;
    // A line ended by a break keeps its natural spacing, and a single box has no gap to widen,
    // which also keeps the divisor below from being 0. With free = 12 and four boxes, extra is 4.
    const bool justify = alignment == CRichTextParser::eAlignJustify && boxes > 1 && !line.endsWithBreak;
    const double extra = justify ? line.free / (boxes - 1) : 0;
    for (int i = line.first; i <= line.last; ++i) {
        const CWordBox& box = m_boxes[i];
        // Such a box holds just a line break and is therefore the last of its line.
        if (box.GetLength(CWordBox::eAll) == 0) continue;
        ShowBox(box);
        CreateTextDecorations(x, y, box, underline, lineThrough);
        const double width = box.GetWidth(CWordBox::eAll);
        x += width;
        if (!justify) continue;
        // The next word starts where the spread puts it, not where the
        // shown text ended.
        AdvanceTextPosition(width + extra, 0);
        x += extra;
    }
    // Underline and line-through are local to the line, so neither runs on into the next; an
    // underline still open must get its size now.
    EndUnderline(underline);
}

void CRichTextAPGenerator::EndUnderline(TUnderlineRun& underline) {
    // The size is known only at the end: over words of size 10 and 14 each segment gets 14, so
    // that all of them lie 0.065 * 14 = 0.91 below the baseline.
    for (const int i : underline.segments) m_decorations[i].m_dSize = underline.size;
    underline.segments.clear();
}

void CRichTextAPGenerator::CreateTextDecorations(double x, double y, const CWordBox& box,
                                                 TUnderlineRun& underline, int& lineThrough) {
    const unsigned flags = box.m_decoration;
    // Stops at the end of the word. If the next box continues the decoration, the end is moved on
    // and the spaces between are covered after all.
    const double end = x + box.GetWidth(CWordBox::eLeading | CWordBox::eBody);
    const double xHeight = box.m_pFont->m_xHeight * box.m_dSize / 1000;
    const unsigned underlineFlags =
        flags & (CRichTextStyle::eUnderline | CRichTextStyle::eWord | CRichTextStyle::eDouble);
    // Gives back an index, not a reference, because a later push_back can move the elements.
    const auto add = [&](unsigned segmentFlags, double start) {
        m_decorations.push_back(
            CDecorationInfo{segmentFlags, box.m_color, box.m_dSize, xHeight, start, end, y});
        return static_cast<int>(m_decorations.size()) - 1;
    };
    if ((flags & CRichTextStyle::eUnderline) == 0) {
        EndUnderline(underline);
    } else if ((flags & CRichTextStyle::eWord) != 0) {
        // Only the word itself, not the spaces around it.
        add(underlineFlags, x + box.m_dLeadingWidth);
        EndUnderline(underline);
    } else {
        if (underline.segments.empty()) {
            underline.segments.push_back(add(underlineFlags, x));
            underline.size = box.m_dSize;
        } else if (m_decorations[underline.segments.back()].m_color != box.m_color) {
            // A change of colour splits the underline without ending it: the old segment stops at
            // x, a copy in the new colour starts there, and both stay in the run to get the common
            // size.
            CDecorationInfo recolored = m_decorations[underline.segments.back()];
            m_decorations[underline.segments.back()].m_dEndX = x;
            recolored.m_color = box.m_color;
            recolored.m_dStartX = x;
            m_decorations.push_back(recolored);
            underline.segments.push_back(static_cast<int>(m_decorations.size()) - 1);
        }
        // One continuous underline takes the largest size of its words.
        m_decorations[underline.segments.back()].m_dEndX = end;
        underline.size = std::max(underline.size, box.m_dSize);
    }
    if ((flags & CRichTextStyle::eLineThrough) == 0) {
        lineThrough = -1;
        return;
    }
    // Unlike underlines, line-throughs share no size: another colour, size or x-height starts a
    // new segment, since the height of the line follows the x-height. The open one is first drawn
    // out to x, so that no gap is left.
    if (lineThrough >= 0) {
        CDecorationInfo& open = m_decorations[lineThrough];
        if (open.m_color == box.m_color && open.m_dSize == box.m_dSize && open.m_dXHeight == xHeight) {
            open.m_dEndX = end;
            return;
        }
        open.m_dEndX = x;
    }
    lineThrough = add(CRichTextStyle::eLineThrough, x);
}

// Only adds to the current path; the caller's StrokePath paints it, so a double underline can put
// two lines into one path.
void CRichTextAPGenerator::StrokeLine(double x0, double x1, double y, bool close) {
    Move(x0, y);
    Line(x1, y);
    if (close) CloseSubpath();
}

void CRichTextAPGenerator::GenerateTextDecorationAppearance() {
    if (m_decorations.empty()) return;
    // Keeps the caps, joins, widths and colours set below from outlasting the decorations.
    Save();
    LineCap(kSquareCap);
    LineJoin(kBevelJoin);
    CContentGeneratorEx::SetStrokeColorSpace(m_pDocument->CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    for (const CDecorationInfo& segment : m_decorations) {
        SetStrokeColor(Rgb(segment.m_color), CObjectPtr());
        const double size = segment.m_dSize;
        // Tested first, as a double underline also carries the plain underline bit. At size 10 its
        // lines are 0.2 wide and lie 0.65 and 1.3 below the baseline.
        if ((segment.m_flags & CRichTextStyle::eUnderline) != 0 &&
            (segment.m_flags & CRichTextStyle::eDouble) != 0) {
            LineWidth(kDoubleLineWidth * size);
            StrokeLine(segment.m_dStartX, segment.m_dEndX, segment.m_dY - kUnderlineOffset * size, true);
            StrokeLine(segment.m_dStartX, segment.m_dEndX, segment.m_dY - kSecondUnderlineOffset * size,
                       true);
        } else if ((segment.m_flags & CRichTextStyle::eUnderline) != 0) {
            LineWidth(kLineWidth * size);
            StrokeLine(segment.m_dStartX, segment.m_dEndX, segment.m_dY - kUnderlineOffset * size, false);
        } else {
            // Without the underline bit the segment is a line-through; an x-height of 5 puts it 3
            // above the baseline.
            LineWidth(kLineWidth * size);
            StrokeLine(segment.m_dStartX, segment.m_dEndX,
                       segment.m_dY + kLineThroughOffset * segment.m_dXHeight, false);
        }
        StrokePath();
    }
    Restore();
}

}  // namespace PDF
