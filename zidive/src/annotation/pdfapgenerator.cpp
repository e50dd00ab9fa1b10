/*
 * Builds the content of PDF annotation appearances: field text, comb text, check marks and line
 * endings. A caller first picks a font, through DefaultAppearance (which runs CDAParser over the
 * DA string) or SetFont, and then calls a layout method. LayoutText measures with TryLayoutText,
 * which fills m_aLines and the required width and height, and then DoLayoutText writes those
 * lines, so measuring must come first. A font size of 0 asks the layout methods to find a size
 * themselves. The free functions at the end draw line endings, wrap a finished appearance in a
 * form that applies opacity, and compute bounding boxes of coordinate lists.
 */
#include "annotation/pdfapgenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"
#include "zidive/object/pdfos2codepages.h"

namespace PDF {

namespace {

// The standard fonts the generator falls back to or draws check marks with,
// by their place in g_StandardFont.
constexpr int kHelvetica = 4;
constexpr int kZapfDingbats = 13;
// Lines are this many font sizes apart.
constexpr double kLeadingFactor = 1.15;
// The code pages that a Latin, Greek, Cyrillic, Turkish or Hebrew font
// serves (Latin-1, Latin-2, Cyrillic, Greek, Turkish, Hebrew): a text in one
// of them is shown with the standard font's installed stand-in.
constexpr unsigned kWesternCodePages = 0x3F;
// The private use area of the basic plane.
constexpr unsigned short kPrivateUseFirst = 0xE000, kPrivateUseLast = 0xF8FF;
// "The font %font% must be embedded.", a warning.
constexpr TPDFErrorCode kFontMustBeEmbedded = 0x00418704;

// The gap kept at the left and at the right of a line: 2.0 at size 12. LayoutText solves this
// formula for the size, so its constants 3.4 and 0.05 are twice the ones here and must change with
// them.
double Margin(double size) {
    return 0.025 * size + 1.7;
}

// Counts UTF-16 units. A negative length means the text ends at a zero unit; a given length is
// used as it is, and a null text has length 0 whatever was passed.
int Length(const unsigned short* text, int length) {
    if (text == nullptr) return 0;
    if (length >= 0) return length;
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Zero counts as a break because WrapLines feeds a 0 at the end of the text to close the last
// line.
bool IsBreak(unsigned short c) {
    return c == 0 || c == 10 || c == 13;
}

// EncodeEx gives a negative value for a character the encoding lacks.
bool HasPDFDocCode(unsigned short c) {
    return CEncoding::m_pdfdoc.EncodeEx(c) >= 0;
}

// The code pages of the range that holds c; false when none does.
bool CodePagesOf(unsigned short c, unsigned& codePages) {
    // The search needs ranges sorted by their last character. It finds the first range that ends
    // at or after c, which may still begin after c: with ranges 0x20-0x7E and 0xA0-0xFF, 0x90
    // lands on the second and is rejected by the test on m_first. On false, codePages is left
    // unchanged.
    const TOs2CprRange* end = g_Os2CprMap + g_nOs2CprMaps;
    const TOs2CprRange* range = std::lower_bound(
        g_Os2CprMap, end, c, [](const TOs2CprRange& r, unsigned short v) { return r.m_last < v; });
    if (range == end || c < range->m_first) return false;
    codePages = range->m_codePages;
    return true;
}

// A font without an encoding name counts as not standard, so CreatorFont and PlainFont create it
// by name with no encoding and do not look at the text.
bool IsStandardEncoding(const CStandardFont& standard) {
    return standard.m_encoding != nullptr && std::strcmp(standard.m_encoding, g_szStandardEncoding) == 0;
}

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Works by pointer distance, so the argument must be an element of g_StandardFont itself and not a
// copy.
int StandardIndex(const CStandardFont& standard) {
    return static_cast<int>(&standard - g_StandardFont);
}

// A font shows its glyphs without a program of its own in the file: a
// composite font is asked through its descendant.
bool LacksProgram(CFont& font) {
    // The composite font is tested first since the program hangs on its descendant; one with no
    // descendant counts as lacking a program.
    if (auto* composite = dynamic_cast<CType0Font*>(&font)) {
        CFont* descendant = composite->GetDescendant();
        return descendant == nullptr || descendant->GetFontFile() == nullptr;
    }
    return font.GetFontFile() == nullptr;
}

// Whether the space is DeviceGray, DeviceRGB or DeviceCMYK, and which.
bool IsDeviceSpace(CColorSpace* space, DOC::IColorSpace::TType& kind) {
    // A null space returns before kind is written, so kind may be read only after a true result.
    if (space == nullptr) return false;
    kind = space->GetType();
    return kind == DOC::IColorSpace::eDeviceGray || kind == DOC::IColorSpace::eDeviceRGB ||
           kind == DOC::IColorSpace::eDeviceCMYK;
}

}  // namespace

CAPGenerator::CAPGenerator(CDocument* document, const CObjectPtr& resources, IByteStream* stream, bool flag)
    : CContentGeneratorEx(document, resources, stream),
      m_pDoc(document),
      m_pResourceDictionary(resources),
      m_bFlag(flag) {
    m_iPrecision = 6;
}

// Decides whether text goes to the measuring and showing calls as Unicode. Only a symbolic font
// that is not a CID font gets its units passed as the font's own codes.
bool CAPGenerator::IsUnicodeFont() {
    CFont* font = GetPendingState().m_pFont;
    return font != nullptr && (font->IsCID() || !font->IsSymbolic());
}

// The single-line constants 0.32 and 0.0005 are repeated in LayoutText's height formula, and both
// formulas in FirstBaseline as the pad. Changing one place alone would make the chosen size or the
// baseline disagree with the required height.
double CAPGenerator::BottomInset(double size, bool multiline) {
    return multiline ? 0.4 * size + 2 : 0.32 * size + 0.0005;
}

// In single-line mode the value is negative, taking back part of the leading: at size 10 one line
// needs 11.5 + 3.2005 - 0.4995 = 14.201.
double CAPGenerator::TopInset(double size, bool multiline) {
    return multiline ? 0.8 * size + 6 : -0.05 * size + 0.0005;
}

// Lines are kept as offsets into the caller's text, so DoLayoutText must be given the same text
// that was measured.
void CAPGenerator::RecordLine(int first, int count, double width) {
    m_aLines.push_back(TLine{first, count, width});
    m_dWidestLine = std::max(m_dWidestLine, width);
}

// Breaks at line ends and, in multi-line mode, before the word that does not
// fit; a walk that resumes after a break never goes back further than the
// last space, so each character is measured at most twice.
void CAPGenerator::WrapLines(const CRect& rect, const unsigned short* text, int length, bool multiline) {
    const TTextWidths measured = GetWidthsEx(text, length, IsUnicodeFont());
    auto advance = [&measured](int i) {
        return i < static_cast<int>(measured.advances.size()) ? measured.advances[i] : 0.0;
    };
    // The limit holds for the current font size, so a changed size in multi-line mode needs a new
    // walk and not just scaled widths.
    const double available = (rect.right - rect.left) - 2 * Margin(GetFontSize());
    int start = 0, space = -1;
    // toSpace is the width before the last space, sinceSpace the width from that space on. Keeping
    // them apart lets a line broken at the space be recorded without the space's own width.
    double toSpace = 0, sinceSpace = 0;
    auto restart = [&](int at) {
        // One space at the start of the new line is dropped, so that the space which caused the
        // break does not indent the next line.
        start = at < length && text[at] == ' ' ? at + 1 : at;
        space = -1;
        toSpace = sinceSpace = 0;
    };
    // Runs one step past the end, where c is 0, so that the last line is closed by the same branch
    // as a line break.
    for (int i = 0; i <= length;) {
        const unsigned short c = i < length ? text[i] : 0;
        if (IsBreak(c)) {
            // An empty line between two breaks is recorded and keeps its height, but nothing is
            // added after a final break: "a" plus a line feed gives one line, "a", two line feeds
            // and "b" give three.
            if (i < length || i > start) RecordLine(start, i - start, toSpace + sinceSpace);
            // A carriage return followed by a line feed is one break, not two.
            if (c == 13 && i + 1 < length && text[i + 1] == 10) ++i;
            start = ++i;
            space = -1;
            toSpace = sinceSpace = 0;
            continue;
        }
        const double w = advance(i);
        if (multiline && toSpace + sinceSpace + w > available) {
            // With 50 available and each character 10 wide, "aaa bbb" reaches 60 at the second b;
            // the line "aaa" is recorded with width 30 and the walk resumes at the first b.
            if (space > start) {
                RecordLine(start, space - start, toSpace);
                restart(space + 1);
            } else if (i > start) {
                // A word with no space before it on this line is cut in front of the character
                // that does not fit.
                RecordLine(start, i - start, toSpace + sinceSpace);
                restart(i);
            } else {
                // A single character wider than the line gets a line of its own. Without this case
                // the walk would stay at the same index for ever.
                RecordLine(i, 1, w);
                restart(i + 1);
            }
            i = start;
            continue;
        }
        // A space at the very start of a line is no break point, as breaking there would record an
        // empty line.
        if (c == ' ' && i > start) {
            toSpace += sinceSpace;
            sinceSpace = w;
            space = i;
        } else {
            sinceSpace += w;
        }
        ++i;
    }
}

// Measures at the current font size and replaces the results of the previous run; nothing is shown
// yet. With fitLeading the lines may be moved closer together when they are too tall for the
// rectangle.
void CAPGenerator::TryLayoutText(const CRect& rect, const unsigned short* text, bool multiline,
                                 bool fitLeading) {
    const double size = GetFontSize();
    m_dLeading = kLeadingFactor * size;
    TextLeading(m_dLeading);
    m_dWidestLine = m_dRequiredWidth = 0;
    m_aLines.clear();
    const int length = Length(text, -1);
    if (length == 0) return;
    WrapLines(rect, text, length, multiline);
    const int lines = static_cast<int>(m_aLines.size());
    const double bottom = BottomInset(size, multiline), top = TopInset(size, multiline);
    if (fitLeading && lines > 1) {
        const double room = (rect.top - rect.bottom) - bottom;
        // Leading shrinks until the last line fits, but never below the font size. At size 10 in
        // multi-line mode with height 38, room is 32; three lines need 2 * 11.5 + 10 = 33, so the
        // leading becomes (32 - 10) / 2 = 11.
        if ((lines - 1) * m_dLeading + size > room) {
            m_dLeading = std::max(size, (room - size) / (lines - 1));
            TextLeading(m_dLeading);
        }
    }
    m_dTextHeight = lines * m_dLeading;
    m_dRequiredWidth = m_dWidestLine + 2 * Margin(size);
    m_dRequiredHeight = m_dTextHeight + bottom + top;
}

// Changes the size without measuring again, by scaling the recorded widths in proportion. The line
// breaks stay, which suits single-line mode, where the width plays no part in choosing them.
void CAPGenerator::UpdateSize(double size, bool multiline) {
    // The old size must be read before SetFontSize, since the ratio of the two scales the widths.
    // An old size of 0 gives no ratio, and the widths are left alone.
    const double old = GetFontSize();
    if (old != 0)
        for (TLine& line : m_aLines) line.width *= size / old;
    m_dLeading = kLeadingFactor * size;
    TextLeading(m_dLeading);
    SetFontSize(size);
    m_dTextHeight = static_cast<double>(m_aLines.size()) * m_dLeading;
    m_dRequiredHeight = m_dTextHeight + BottomInset(size, multiline) + TopInset(size, multiline);
}

// Returns false when no font is set or when some line could not be shown. The rectangle's height
// does not cause a failure: text too tall for it is still written.
bool CAPGenerator::LayoutText(const CRect& rect, const unsigned short* text, bool multiline,
                              CAnnotation::TQuadding quadding) {
    if (GetPendingState().m_pFont == nullptr) return false;
    // A size given by the caller is kept, and only the leading adapts to the rectangle.
    if (GetFontSize() != 0) {
        TryLayoutText(rect, text, multiline, true);
        return DoLayoutText(rect, text, multiline, quadding);
    }
    constexpr double kStartSize = 12, kMinSize = 4;
    const double width = rect.right - rect.left, height = rect.top - rect.bottom;
    SetFontSize(kStartSize);
    TryLayoutText(rect, text, multiline, false);
    // Captures by reference, so each call judges the latest layout.
    auto exceeds = [&] { return m_dRequiredWidth > width || m_dRequiredHeight > height; };
    if (multiline) {
        // Text that fits at size 12 stays at 12; multi-line text is never enlarged beyond the
        // start size to fill the box.
        if (exceeds()) {
            double size = kStartSize;
            for (int k = 1; k <= 9; ++k) {
                // The steps are 1/2, 1/4 and so on to 1/512. Each one shrinks the size if the last
                // layout was too big and grows it otherwise: 12 becomes 6, and then 7.5 if 6
                // fitted or 4.5 if it did not.
                const double step = std::ldexp(1.0, -k);
                size = std::max(kMinSize, size * (exceeds() ? 1 - step : 1 + step));
                SetFontSize(size);
                TryLayoutText(rect, text, multiline, true);
                // At the minimum the search ends, even if the text still exceeds the box: 12, 6,
                // 4.5, then 3.94 raised to 4.
                if (size == kMinSize) break;
            }
        }
    } else {
        const double byWidth = (width - 3.4) / (m_dWidestLine / kStartSize + 0.05);
        // Solves the single-line required height in the same way. One line in a height of 20 gives
        // 19.999 / 1.42 = 14.08, which would win over a width result of 19.1.
        const double byHeight = (height - 0.0005 - 0.0005) / (m_dTextHeight / kStartSize + 0.32 - 0.05);
        UpdateSize(std::max(kMinSize, std::min(byWidth, byHeight)), false);
    }
    return DoLayoutText(rect, text, multiline, quadding);
}

// Takes the ascent as 0.75 of the size and depends on m_dRequiredHeight, so a layout must have run
// before. The tests go from the roomiest box to the tightest.
double CAPGenerator::FirstBaseline(const CRect& rect, bool multiline) {
    const double size = GetFontSize(), ascent = 0.75 * size, height = rect.top - rect.bottom;
    const double pad = multiline ? 0.4 * size + 2 : 0.32 * size + 0.0005;
    // Spare height is split evenly above and below. At size 10 in a height of 30, the spare is 30
    // - 14.201 = 15.799, and the baseline lies 7.5 + 3.2005 + 7.8995 = 18.6 below the top.
    if (!multiline && height >= m_dRequiredHeight)
        return rect.top - ascent - pad - std::max(0.0, (height - m_dRequiredHeight) / 2);
    if (height > 2 * pad + ascent) return rect.top - ascent - pad;
    // Too low for the padding: the ascent alone is centred in the height.
    if (height > ascent) return rect.top - ascent - (height - ascent) / 2;
    // Lower than the ascent itself: the baseline is measured from the bottom, and the tops of the
    // letters run over the upper edge.
    return rect.bottom + 0.2898 * size + 0.25;
}

// Writes the lines that TryLayoutText left in m_aLines, at the current size and leading. An empty
// text still gets an empty text object and counts as success.
bool CAPGenerator::DoLayoutText(const CRect& rect, const unsigned short* text, bool multiline,
                                CAnnotation::TQuadding quadding) {
    BeginText();
    if (Length(text, -1) == 0) {
        EndText();
        return true;
    }
    const double margin = Margin(GetFontSize()), width = rect.right - rect.left;
    const bool unicode = IsUnicodeFont();
    double y = FirstBaseline(rect, multiline);
    bool shown = true;
    for (const TLine& line : m_aLines) {
        double x = rect.left + margin;
        if (quadding == CAnnotation::eQuaddingCentered)
            x = rect.left + (width - line.width) / 2;
        else if (quadding == CAnnotation::eQuaddingRight)
            x = rect.right - line.width - margin;
        // A single line too wide for the box would start left of it when centred or right-aligned;
        // this keeps its beginning in view and lets the end run over.
        if (!multiline) x = std::max(x, rect.left + margin);
        // Trailing blanks and control characters are not shown, though a line's recorded width can
        // still include them. A line left with nothing is skipped but still moves y down.
        int count = line.count;
        while (count > 0 && text[line.first + count - 1] <= 0x20) --count;
        if (count > 0) {
            SetTextPosition(x, y);
            // A line that fails does not stop the others; the failure is only reported at the end.
            if (!ShowTextEx(text + line.first, nullptr, count, unicode)) shown = false;
        }
        y -= m_dLeading;
    }
    EndText();
    return shown;
}

void CAPGenerator::LayoutCombText(const CRect& rect, const unsigned short* text, int cells) {
    CFont* font = GetPendingState().m_pFont;
    const int length = Length(text, -1);
    if (font == nullptr || length == 0 || cells < 1) return;
    // The rectangle is divided into equal cells, one for each UTF-16 unit of the text.
    const double cell = (rect.right - rect.left) / cells;
    // The size must be settled before the widths are measured below. The automatic size follows
    // the cell's width only, not the height.
    if (GetFontSize() == 0) SetFontSize(std::max(4.0, 0.7 * cell));
    bool unicode = !font->IsSymbolic();
    // A symbolic font is given plain codes unless some character has no PDFDocEncoding code; then
    // the whole text goes as Unicode.
    for (int i = 0; i < length && !unicode; ++i) unicode = !HasPDFDocCode(text[i]);
    // Centres the ascent in the height: with height 20 and size 12 the baseline is 14.5 below the
    // top, leaving 5.5 under the baseline and 5.5 over the ascent.
    const double y = rect.top - ((rect.top - rect.bottom) + 0.75 * GetFontSize()) / 2;
    const TTextWidths measured = GetWidthsEx(text, length, unicode);
    BeginText();
    for (int i = 0; i < length; ++i) {
        const double w = i < static_cast<int>(measured.advances.size()) ? measured.advances[i] : 0.0;
        // Centres each character in its own cell. With cells of 20, the third character, 8 wide,
        // starts at 2.5 * 20 - 4 = 46 from the left.
        SetTextPosition(rect.left + (i + 0.5) * cell - w / 2, y);
        ShowTextEx(text + i, nullptr, 1, unicode);
    }
    EndText();
}

void CAPGenerator::LayoutCheck(const CRect& rect, unsigned short code) {
    if (SetFont(&g_StandardFont[kZapfDingbats], nullptr, 0) == nullptr) return;
    const double width = rect.right - rect.left, height = rect.top - rect.bottom;
    // The mark is taken to be 0.83 of the size wide and 0.65 high. A box of 20 by 20 gives min(18,
    // 19.28) = 18, and the mark then starts 2.53 from the left and 4.15 from the bottom.
    if (GetFontSize() == 0) SetFontSize(std::min(0.9 * height, 0.8 * width / 0.83));
    const double size = GetFontSize();
    BeginText();
    SetTextPosition((width - 0.83 * size) / 2 + rect.left, (height - 0.65 * size) / 2 + rect.bottom);
    // The last argument is false because code is a code of the symbol font and not a Unicode
    // character.
    ShowTextEx(&code, nullptr, 1, false);
    EndText();
}

// A creating document shows a text of one code page with an installed font:
// the standard font's stand-in for the western code pages, else a font that
// serves them all.
CFont* CAPGenerator::CreatorFont(const CStandardFont& standard, const unsigned short* text, int length) {
    // The cast is unchecked; SetFont calls this method only after a dynamic_cast has shown the
    // document to be a CCreator.
    auto& creator = static_cast<CCreator&>(*m_pDoc);
    if (!IsStandardEncoding(standard)) return creator.CreateStandardFont(Units(standard.m_name), nullptr);
    // Starts with every code page allowed and keeps those shared by the characters seen: 0x05
    // followed by 0x04 leaves 0x04. With no text the lowest bit alone selects the western path
    // below.
    unsigned mask = text != nullptr ? ~0u : 1u;
    // A character of a script beyond the western code pages; private-use
    // characters belong to none.
    bool beyondWestern = false;
    for (int i = 0; i < length; ++i) {
        unsigned codePages = 0;
        if (!CodePagesOf(text[i], codePages)) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "No code page found for Unicode U+{:04X}.", text[i]);
            // A character without a known code page does not narrow the choice.
            continue;
        }
        const bool privateUse = text[i] >= kPrivateUseFirst && text[i] <= kPrivateUseLast;
        beyondWestern = beyondWestern || ((codePages & kWesternCodePages) == 0 && !privateUse);
        mask &= codePages;
        if (mask == 0) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                          "Abort, text cannot be represented using single code page.");
            break;
        }
    }
    const bool pdfa = creator.GetCompliance().IsPDFA();
    CLibrary* library = CLibrary::GetInstance();
    CInstalledFontCollection* installed =
        library != nullptr ? library->GetInstalledFontCollection() : nullptr;
    // A null result is not final here: SetFont then goes on to PlainFont.
    if (installed == nullptr) return nullptr;
    CInstalledFont* found = nullptr;
    if ((mask & kWesternCodePages) == 0) {
        const unsigned codePages[2] = {mask, 0};
        found = installed->GetFont(codePages);
    }
    if (found == nullptr) found = installed->GetNearestStandardFont(StandardIndex(standard));
    if (found == nullptr) return nullptr;
    // Text beyond the western code pages needs the composite font in every
    // document: a simple font's WinAnsi codes would show it as bullets.
    const bool composite = pdfa || beyondWestern;
    return creator.CreateEmbeddedFont(found, composite ? "Identity-H" : "WinAnsiEncoding", true, pdfa);
}

// Without an installed font: the standard font itself, or a font of its
// names that covers characters PDFDocEncoding lacks.
CFont* CAPGenerator::PlainFont(const CStandardFont& standard, const unsigned short* text, int length) {
    if (!IsStandardEncoding(standard)) return m_pDoc->CreateStandardFont(Units(standard.m_name), nullptr);
    bool beyondPDFDoc = false;
    // Characters up to the space are ignored, so a line break does not force a composite font.
    for (int i = 0; i < length && !beyondPDFDoc; ++i)
        beyondPDFDoc = text[i] > 0x20 && !HasPDFDocCode(text[i]);
    if (!beyondPDFDoc) return m_pDoc->CreateStandardFont(Units(standard.m_name), "PDFDocEncoding");
    // Tries the font's own synonym, then the other synonyms of the same font, then its plain name;
    // the first that can be created wins. If none can, the standard font with WinAnsiEncoding is
    // the last resort.
    if (CFont* font = m_pDoc->CreateNonEmbeddedFont(Units(standard.m_synonym), "Identity-H")) return font;
    const int index = StandardIndex(standard);
    for (const CStandardFontSynonym& synonym : g_StandardFontSynonym) {
        if (synonym.m_font != index) continue;
        if (CFont* font = m_pDoc->CreateNonEmbeddedFont(Units(synonym.m_name), "Identity-H")) return font;
    }
    if (CFont* font = m_pDoc->CreateNonEmbeddedFont(Units(standard.m_name), "Identity-H")) return font;
    return m_pDoc->CreateStandardFont(Units(standard.m_name), "WinAnsiEncoding");
}

// Chooses a font for the text, enters it in the appearance's resources and makes it current.
// Returns null, leaving the current font as it was, if the pointer is not into g_StandardFont or
// no font could be created.
CFont* CAPGenerator::SetFont(const CStandardFont* standard, const unsigned short* text, int length) {
    if (standard == nullptr || m_pDoc == nullptr || standard < g_StandardFont ||
        standard >= g_StandardFont + g_nStandardFonts)
        return nullptr;
    length = Length(text, length);
    CFont* font = dynamic_cast<CCreator*>(m_pDoc) != nullptr ? CreatorFont(*standard, text, length) : nullptr;
    if (font == nullptr) font = PlainFont(*standard, text, length);
    if (font == nullptr) return nullptr;
    // The content refers to a font through the resource dictionary, so the font is entered there
    // before it is made current.
    CResources(m_pResourceDictionary).AddFont(m_pDoc, *font);
    CContentGeneratorEx::SetFont(font);
    const CCompliance& compliance = m_pDoc->GetCompliance();
    // Checked on the font actually obtained, since the fallback to PlainFont can bring in one
    // without a program even in a PDF/A document.
    if (compliance.IsPDFA() && LacksProgram(*font)) {
        // Kept readable by every viewer, the file no longer claims PDF/A;
        // the caller learns which font cost the claim.
        char name[128];
        font->GetFontName(name, sizeof name);
        m_pDoc->SetCompliance(CCompliance(compliance.GetVersion()));
        ZAZ::IErrorContext::ReportError(m_pDoc->GetFile(),
                                        new ZAZ::CError(kFontMustBeEmbedded, "font", name));
    }
    return font;
}

// Takes over font, size and colours from a DA string. The text is passed along because its
// characters influence which font is created.
bool CAPGenerator::DefaultAppearance(const CString& da, const unsigned short* text) {
    CDAParser parser(m_pDoc, da);
    // The result can be ignored: when parsing fails, the parser names Helvetica as its standard
    // font.
    parser.Parse();
    if (SetFont(parser.GetStandardFont(), text, -1) == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to create font.");
        return false;
    }
    // A size of 0 is passed on unchanged and makes the layout methods compute one.
    SetFontSize(parser.m_gs.m_dFontSize);
    if (parser.m_gs.m_pStrokeColorSpace != nullptr) {
        // The space is set before the colour, whose components only have a meaning within it. A
        // colour the string did not set stays as the generator has it.
        SetStrokeColorSpace(parser.m_gs.m_pStrokeColorSpace);
        SetStrokeColor(parser.m_gs.m_strokeColor, parser.m_gs.m_pStrokePattern);
    }
    if (parser.m_gs.m_pFillColorSpace != nullptr) {
        SetFillColorSpace(parser.m_gs.m_pFillColorSpace);
        SetFillColor(parser.m_gs.m_fillColor, parser.m_gs.m_pFillPattern);
    }
    return true;
}

// Exchanges a device colour space for the one a creating document provides in its place. Other
// spaces, other documents and a failed creation give back the space that was passed, so callers
// need no error path.
CColorSpace* CAPGenerator::AptSpace(CColorSpace* colorSpace) {
    DOC::IColorSpace::TType kind;
    auto* creator = dynamic_cast<CCreator*>(m_pDoc);
    if (creator == nullptr || !IsDeviceSpace(colorSpace, kind)) return colorSpace;
    CColorSpace* apt = creator->CreateAptDeviceColorSpace(kind);
    return apt != nullptr ? apt : colorSpace;
}

void CAPGenerator::SetStrokeColorSpace(CColorSpace* colorSpace) {
    CContentGeneratorEx::SetStrokeColorSpace(AptSpace(colorSpace));
}

void CAPGenerator::SetFillColorSpace(CColorSpace* colorSpace) {
    CContentGeneratorEx::SetFillColorSpace(AptSpace(colorSpace));
}

// DA parser -----------------------------------------------------------------

namespace {

ZAZ::CObjectPtr<ZAZ::CMemoryStream> DAStream(const CString& da) {
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(da.GetData(), static_cast<unsigned long>(da.GetLength())));
}

// The standard font of a DA font name that no resource defines: the
// resource tags of the standard fonts, then their synonyms.
const CStandardFont* StandardFontNamed(const CString& name) {
    if (name.IsEmpty()) return &g_StandardFont[kHelvetica];
    // Tags are compared first, so a name that is both a tag and a synonym is taken as the tag.
    for (const CStandardFont& standard : g_StandardFont)
        if (standard.m_tag != nullptr && name.ToStringView() == standard.m_tag) return &standard;
    std::u16string wide;
    // Going through unsigned char keeps bytes above 0x7F in the range 0x80 to 0xFF; a signed char
    // would be extended to 0xFFxx and match nothing.
    for (const char c : name.ToStringView()) wide.push_back(static_cast<unsigned char>(c));
    const CStandardFontSynonym* end = g_StandardFontSynonym + g_nStandardFontSynonyms;
    const CStandardFontSynonym* found = std::lower_bound(
        g_StandardFontSynonym, end, wide, [](const CStandardFontSynonym& s, const std::u16string& v) {
            return std::u16string_view(s.m_name) < v;
        });
    // The binary search relies on the table's order; a miss is followed by a full scan, which also
    // finds an entry that is out of order. An unknown name ends as Helvetica.
    if (found == end || std::u16string_view(found->m_name) != wide)
        found = std::find_if(g_StandardFontSynonym, end, [&wide](const CStandardFontSynonym& s) {
            return std::u16string_view(s.m_name) == wide;
        });
    return found != end ? &g_StandardFont[found->m_font] : &g_StandardFont[kHelvetica];
}

}  // namespace

CDAParser::CDAParser(CDocument* document, const CString& da)
    : CContentParser(document, DAStream(da).Get(), CRect(), 0), m_pDoc(document) {}

// Only records the name and size; Parse looks the font up once the whole string has been read. A
// later call overwrites an earlier one, so the last font counts.
void CDAParser::OnFont(const char* name, double size) {
    m_fontName = name;
    m_gs.m_dFontSize = size;
}

// Reads the string and settles m_pStandardFont, which is set on success and on failure alike. A
// font from the form's default resources is preferred, then the name itself is matched against the
// standard fonts.
bool CDAParser::Parse() {
    const CObjectPtr resources =
        m_pDoc != nullptr ? Entry(Entry(m_pDoc->GetCatalog(), "AcroForm"), "DR") : CObjectPtr();
    CParserContext context(m_pDoc, resources);
    context.m_gs.m_dFontSize = 0;
    if (!ParseContent(&context, false)) {
        m_pStandardFont = &g_StandardFont[kHelvetica];
        return false;
    }
    CFont* font = nullptr;
    if (resources != nullptr && !m_fontName.IsEmpty()) {
        const std::string name(m_fontName.ToStringView());
        font = CResources(resources).GetFont(m_pDoc, name.c_str());
    }
    // A font found in the resources is reduced to its nearest standard font, which is what
    // DefaultAppearance uses; the font itself is kept in m_gs.
    if (font != nullptr) m_pStandardFont = font->GetNearestStandardFont();
    if (m_pStandardFont == nullptr) m_pStandardFont = StandardFontNamed(m_fontName);
    // m_pStandardFont cannot be null here, because StandardFontNamed falls back to Helvetica.
    if (font == nullptr && m_pDoc != nullptr)
        font = m_pDoc->CreateStandardFont(Units(m_pStandardFont->m_name), "WinAnsiEncoding");
    m_gs.m_pFont = font;
    return true;
}

// Line endings, the opacity wrapper and boxes ------------------------------

const char* const g_aLineEndingStrings[kLineEndings] = {
    "None",    "OpenArrow", "ClosedArrow", "Square",       "Circle",
    "Diamond", "Butt",      "ROpenArrow",  "RClosedArrow", "Slash"};

namespace {

constexpr double kPi = 3.14159265358979323846;

ZAZ::CPoint Along(const ZAZ::CPoint& from, double distance, double angle) {
    return ZAZ::CPoint(from.x + distance * std::cos(angle), from.y + distance * std::sin(angle));
}

// The arrow's two wings meet at its tip, a width ahead of the end point.
void DrawArrow(CContentGeneratorEx& generator, const ZAZ::CPoint& point, double width, double angle,
               bool closed) {
    // The angle points from the tip towards the open side of the arrow. With width 1, angle 0 and
    // the end point at the origin, the tip is (1, 0) and the wings end at (8.79, 4.5) and (8.79,
    // -4.5).
    const ZAZ::CPoint tip = Along(point, width, angle);
    const double wing = kPi / 6;
    const ZAZ::CPoint first = Along(tip, 9 * width, angle + wing),
                      second = Along(tip, 9 * width, angle - wing);
    generator.Move(first.x, first.y);
    generator.Line(tip.x, tip.y);
    generator.Line(second.x, second.y);
    if (closed) generator.CloseSubpath();
}

}  // namespace

// Draws one ending at the given point, scaled by the line width. With fillOnly the outline is left
// out, so an ending without an interior colour draws nothing.
void drawLineEnding(CContentGeneratorEx& generator, ZAZ::CPoint point, CAnnotation::TLineEnding ending,
                    const CColor& interior, double width, double angle, bool fillOnly) {
    const bool filled = interior.m_count > 0;
    if (ending == CAnnotation::eLineEndingNone || (fillOnly && !filled)) return;
    // Set before the path begins, because PDF allows no colour operators between building a path
    // and painting it.
    if (filled) generator.SetFillColor(interior, CObjectPtr());
    const double s = 3 * width;
    switch (ending) {
        case CAnnotation::eLineEndingOpenArrow:
        case CAnnotation::eLineEndingROpenArrow:
        case CAnnotation::eLineEndingClosedArrow:
        case CAnnotation::eLineEndingRClosedArrow: {
            // Arrows have no fill-only form. The fill colour set above stays in force after this
            // return.
            if (fillOnly) return;
            const bool reversed = ending == CAnnotation::eLineEndingROpenArrow ||
                                  ending == CAnnotation::eLineEndingRClosedArrow;
            const bool closed = ending == CAnnotation::eLineEndingClosedArrow ||
                                ending == CAnnotation::eLineEndingRClosedArrow;
            // A reversed arrow is the same shape turned by half a circle. An open arrow is only
            // stroked, even with an interior colour.
            DrawArrow(generator, point, width, reversed ? angle - kPi : angle, closed);
            if (closed && filled)
                generator.StrokeAndFillPath();
            else
                generator.StrokePath();
            return;
        }
        case CAnnotation::eLineEndingSquare:
            generator.Move(point.x - s, point.y);
            generator.Rectangle(point.x - s, point.y - s, 2 * s, 2 * s);
            break;
        case CAnnotation::eLineEndingCircle:
            generator.Move(point.x, point.y);
            generator.Circle(point.x, point.y, s);
            break;
        case CAnnotation::eLineEndingDiamond:
            generator.Move(point.x, point.y - s);
            generator.Line(point.x + s, point.y);
            generator.Line(point.x, point.y + s);
            generator.Line(point.x - s, point.y);
            generator.CloseSubpath();
            break;
        case CAnnotation::eLineEndingButt:
            // A bar across the line, 6 widths long: at angle 0 it runs from s above the point to s
            // below it.
            generator.Move(point.x - s * std::sin(angle), point.y + s * std::cos(angle));
            generator.Line(point.x + s * std::sin(angle), point.y - s * std::cos(angle));
            break;
        case CAnnotation::eLineEndingSlash: {
            // A stroke through the point, turned 60 degrees from the line and reaching 9 widths to
            // either side.
            const ZAZ::CPoint from = Along(point, 9 * width, angle + kPi / 3);
            const ZAZ::CPoint to = Along(point, -9 * width, angle + kPi / 3);
            generator.Move(from.x, from.y);
            generator.Line(to.x, to.y);
            break;
        }
        default:
            // Returns before painting, as no path has been started.
            return;
    }
    if (fillOnly)
        generator.FillPath();
    else if (filled)
        generator.StrokeAndFillPath();
    else
        generator.StrokePath();
}

CAnnotation::TLineEnding LineEndingFromName(const CName& name) {
    // The index is cast straight to the enum, so the strings must stand in the order of
    // CAnnotation::TLineEnding. An unknown name gives no ending.
    for (int i = 0; i < static_cast<int>(std::size(g_aLineEndingStrings)); ++i)
        if (name.ToStringView() == g_aLineEndingStrings[i]) return static_cast<CAnnotation::TLineEnding>(i);
    return CAnnotation::eLineEndingNone;
}

// Returns a new form that draws the appearance under a graphics state with the given opacity.
// Without a file, or if the object cannot be created, the appearance comes back unwrapped and the
// opacity is not applied.
CObjectPtr MakeAS(CFile* file, CObjectPtr& appearance, double opacity) {
    if (file == nullptr) return appearance;
    CRect box;
    box = Entry(appearance, "BBox");
    const CObjectPtr wrapper = file->CreateObject(0, 0, kNoObjectStream);
    if (wrapper == nullptr) return appearance;
    {
        // The encoder completes its data when the last reference to it goes.
        const CByteStreamPtr encoder = wrapper->GetEncodeFilter("FlateDecode", CObjectPtr());
        // The names R0 and MWFOForm must match the resource entries added below. The length passed
        // to WriteAll leaves out the terminating zero.
        static const char kContent[] = "/R0 gs\n/MWFOForm Do\n";
        if (encoder != nullptr)
            encoder->WriteAll(reinterpret_cast<const unsigned char*>(kContent), sizeof kContent - 1);
    }
    // As a transparency group the appearance is composed first and then faded as one, so
    // overlapping parts do not show through each other. At full opacity this makes no difference
    // and the group is left out.
    if (opacity != 1 && appearance != nullptr) {
        const CObjectPtr group(new CDictionaryObject());
        group->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
        appearance->AddEntry("Group", group);
    }
    const CObjectPtr state(new CDictionaryObject());
    state->AddEntry("Type", CObjectPtr(new CNameObject("ExtGState")));
    state->AddEntry("AIS", CObjectPtr(new CBooleanObject(false)));
    // CA is the opacity for strokes and ca the one for fills and other painting.
    state->AddEntry("CA", CObjectPtr(new CRealObject(opacity)));
    state->AddEntry("ca", CObjectPtr(new CRealObject(opacity)));
    const CObjectPtr states(new CDictionaryObject()), xobjects(new CDictionaryObject()),
        resources(new CDictionaryObject());
    states->AddEntry("R0", state);
    xobjects->AddEntry("MWFOForm", appearance);
    resources->AddEntry("XObject", xobjects);
    resources->AddEntry("ExtGState", states);
    wrapper->AddEntry("Type", CObjectPtr(new CNameObject("XObject")));
    wrapper->AddEntry("Subtype", CObjectPtr(new CNameObject("Form")));
    wrapper->AddEntry("FormType", CIntegerObject::Shared(1));
    wrapper->AddEntry("Resources", resources);
    wrapper->AddEntry("Matrix", static_cast<CObjectPtr>(CTransformMatrix::Identity));
    // The box keeps the appearance's size but starts at the origin: 10 20 110 70 becomes 0 0 100
    // 50.
    wrapper->AddEntry("BBox",
                      static_cast<CObjectPtr>(CRect(0, 0, box.right - box.left, box.top - box.bottom)));
    return wrapper;
}

namespace {

// Widens box by the pairs of list; the first pair starts it when fresh.
void Widen(ZAZ::CRect& box, const ZAZ::CBasicArray<double>& list, bool& fresh) {
    for (int i = 0; i < list.size(); i += 2) {
        // In a list of odd length the last x is paired with a y of 0: 10, 20, 5 gives the points
        // (10, 20) and (5, 0).
        const double x = list[i], y = i + 1 < list.size() ? list[i + 1] : 0.0;
        // Starting from the first point matters: widening the zero box instead would always
        // include the origin.
        if (fresh) {
            box = ZAZ::CRect(x, y, x, y);
            fresh = false;
            continue;
        }
        box.left = std::min(box.left, x);
        box.bottom = std::min(box.bottom, y);
        box.right = std::max(box.right, x);
        box.top = std::max(box.top, y);
    }
}

}  // namespace

// An empty list leaves the default box.
void GetBBox(ZAZ::CRect& box, const ZAZ::CBasicArray<double>& coordinates) {
    box = ZAZ::CRect();
    bool fresh = true;
    Widen(box, coordinates, fresh);
}

void GetBBox(ZAZ::CRect& box, const ZAZ::CPtrArray<ZAZ::CBasicArray<double>*>& lists) {
    box = ZAZ::CRect();
    // One flag serves all the lists, so only the first point found starts the box and later lists
    // widen it.
    bool fresh = true;
    for (int i = 0; i < lists.size(); ++i) {
        const ZAZ::CBasicArray<double>* list = lists[i];
        if (list == nullptr) continue;
        // An empty list's box is the origin's.
        static const ZAZ::CBasicArray<double> origin = [] {
            ZAZ::CBasicArray<double> zero;
            zero.SetSize(2);
            return zero;
        }();
        // Unlike a null entry, which is skipped, an empty list counts as a point at the origin:
        // next to a list 10, 10, 20, 20 it stretches the box to 0 0 20 20.
        if (list->size() == 0) list = &origin;
        Widen(box, *list, fresh);
    }
}

}  // namespace PDF
