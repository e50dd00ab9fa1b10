// The text operators of the adapter's content interpreter: the text state,
// positioning, and showing strings with the advance of the text matrix by
// the font's widths, simple and composite, horizontal and vertical.
#include "content/pdftext.h"
#include "pdfdoc/pdfdocoperators.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfencoding.h"

namespace PDFDOC {

namespace {

using namespace Operators;
using TToken = PDF::CScanner::TToken;

// The highest text rendering mode.
constexpr std::int64_t kMaxRenderingMode = 7;

// Thousandths of text space per glyph-space unit of a composite font's
// widths and of a TJ adjustment.
constexpr double kThousandth = 0.001;

// Word spacing is added for this code only, and in composite fonts only when it is a code of a
// single byte.
constexpr unsigned char kSpace = 32;

}  // namespace

// Returns the number of operands the operator takes, also when their value is refused; a bad name
// or mode thus leaves the text state as it was. The last operand, top, is the value itself, or the
// size in the case of Tf.
int CContentStreamParser::TextState(TToken token) {
    const int needed = token == Op("Tf") ? 2 : 1;
    int at[2];
    if (!TopOperands(needed, at)) return TooFewOperands();
    const PDF::CContentOperand& top = m_pOperands[at[needed - 1]];
    switch (static_cast<int>(token)) {
        case Op("Tc"):
            m_stack.SetCharacterSpacing(top.Number());
            break;
        case Op("Tw"):
            m_stack.SetWordSpacing(top.Number());
            break;
        case Op("Tz"):
            // The operand is a percentage but the state keeps a factor: 50 Tz stores 0.5, by which
            // the advances are multiplied.
            m_stack.SetHorizontalScaling(top.Number() / 100);
            break;
        case Op("TL"):
            m_stack.SetLeading(top.Number());
            break;
        case Op("Ts"):
            m_stack.SetTextRise(top.Number());
            break;
        case Op("Tr"):
            if (top.m_iValue < 0 || top.m_iValue > kMaxRenderingMode) {
                ReportValue(this, static_cast<long long>(top.m_iValue));
            } else {
                m_stack.SetTextRenderingMode(static_cast<int>(top.m_iValue));
            }
            break;
        default: {  // Tf
            const char* name = m_pOperands[at[0]].Name();
            if (name == nullptr) {
                Report(kNotAName);
                break;
            }
            PDF::CFont* font = FindFont(name);
            // Font and size change together or not at all.
            if (font != nullptr) m_stack.SetFont(font, top.Number());
            break;
        }
    }
    return needed;
}

// Looks in the current resources first, then in the default resources of the document's form
// (AcroForm, DR, Font), and at last takes the default font. Each link of the chain may be missing,
// hence the null tests.
PDF::CFont* CContentStreamParser::FindFont(const char* name) {
    if (m_pDocument == nullptr) return nullptr;
    if (PDF::CFont* font = m_resources.GetFont(m_pDocument, name)) return font;
    const PDF::CObjectPtr catalog = m_pDocument->GetCatalog();
    const PDF::CObjectPtr form = catalog != nullptr ? catalog->GetEntry("AcroForm") : PDF::CObjectPtr();
    const PDF::CObjectPtr defaults = form != nullptr ? form->GetEntry("DR") : PDF::CObjectPtr();
    const PDF::CObjectPtr fonts = defaults != nullptr ? defaults->GetEntry("Font") : PDF::CObjectPtr();
    const PDF::CObjectPtr entry = fonts != nullptr ? fonts->GetEntry(name) : PDF::CObjectPtr();
    PDF::CFont* font =
        entry != nullptr && entry->IsDictionary() ? PDF::CFont::Create(m_pDocument, entry) : nullptr;
    // A font nowhere to be found is shown in the standard one, unreported.
    return font != nullptr ? font : m_pDocument->GetDefaultFont();
}

int CContentStreamParser::TextPositioning(TToken token) {
    // Handled ahead of the operand check because T* takes none.
    if (token == Op("T*")) {
        MoveToNextLine();
        return 0;
    }
    const int needed = token == Op("Tm") ? 6 : 2;
    int at[6];
    if (!TopOperands(needed, at)) return TooFewOperands();
    if (token == Op("Tm")) {
        // Passed on as it stands, singular or not.
        m_textLineMatrix = ZAZ::CTransformMatrix(NumberAt(at[0]), NumberAt(at[1]), NumberAt(at[2]),
                                                 NumberAt(at[3]), NumberAt(at[4]), NumberAt(at[5]));
        m_textMatrix = m_textLineMatrix;
        return 6;
    }
    const double tx = NumberAt(at[0]), ty = NumberAt(at[1]);
    // TD sets the leading to the downward distance: 0 -14 TD gives a leading of 14, which later
    // line moves use.
    if (token == Op("TD")) m_stack.SetLeading(-ty);
    ZAZ::CTransformMatrix& line = m_textLineMatrix;
    // The offset is measured in the line matrix's own units and from the start of the line, not
    // from the end of the shown text. With a = d = 2, b = c = 0 and the origin at (100, 700), 10
    // -14 Td moves to (120, 672).
    const double e = tx * line.a + ty * line.c + line.e;
    const double f = tx * line.b + ty * line.d + line.f;
    line.e = e;
    line.f = f;
    m_textMatrix = line;
    return 2;
}

int CContentStreamParser::TextShowing(TToken token) {
    if (token == Op("TJ")) return ShowArray();
    return ShowString(token);
}

int CContentStreamParser::ShowString(TToken token) {
    const int needed = token == Op("\"") ? 3 : 1;
    int at[3];
    if (!TopOperands(needed, at)) return TooFewOperands();
    PDF::CContentOperand& text = m_pOperands[at[needed - 1]];
    if (text.m_kind != PDF::CScanner::eTokenString) {
        Report(kNotAString);
        return needed;
    }
    // The operator takes word spacing, character spacing and string, in this order. Both spacings
    // are set before the text is painted and stay in force after it.
    if (needed == 3) {
        m_stack.SetWordSpacing(NumberAt(at[0]));
        m_stack.SetCharacterSpacing(NumberAt(at[1]));
    }
    // The two quote operators start a new line first; this happens even when the text is not
    // painted, so that the lines after it keep their place.
    if (token != Op("Tj")) MoveToNextLine();
    if (m_stack.IsTextPainted() && IsVisible()) PaintText(&text, 1);
    return needed;
}

int CContentStreamParser::ShowArray() {
    int at[1];
    if (!TopOperands(1, at)) return TooFewOperands();
    if (!IsArrayAt(at[0])) {
        Report(kNotAnArray);
        return 1;
    }
    // The array's entries lie on the operand stack just below at[0], so they are passed on in
    // place. With first at 3 and at[0] at 6, the entries are 3, 4 and 5. The whole array counts as
    // one operand in the result.
    const int first = FirstEntryOf(at[0]) + 1;
    const int count = at[0] - first;
    if (count > 0 && m_stack.IsTextPainted() && IsVisible()) PaintText(&m_pOperands[first], count);
    return 1;
}

void CContentStreamParser::PaintText(PDF::CContentOperand* first, int count) {
    bool fill = false, stroke = false, clip = false;
    GetTextFillStrokeClip(fill, stroke, clip);
    const CTextParams& params = m_stack.GetTextParams();
    const TPaints paints = ChoosePaints(fill, stroke);
    const CGraphicsState* state = nullptr;
    if ((m_option & eDefaultTextState) != 0) {
        // The default state is made at first use and kept for the strings that follow.
        if (m_pDefaultState == nullptr) m_pDefaultState = std::make_unique<CGraphicsState>(m_pDocument);
        state = m_pDefaultState.get();
    } else {
        state = &m_stack.GetCurrent();
    }
    // The handler is optional; the text matrix advances below with or without one.
    if (m_pHandler != nullptr)
        m_pHandler->PaintText(m_resources, *state, first, count, m_textMatrix, params, *paints.fill,
                              *paints.stroke, *paints.shape, clip, m_stack.m_dFlatness, m_stack.m_colorParams,
                              paints.smoothness);

    // The receiver has Tm as it was; what follows starts past the text.
    PDF::CFont* font = params.m_pFont;
    const PDF::CEncoding* encoding = font->GetEncoding();
    const bool vertical = encoding != nullptr && encoding->IsVertical();
    const double scaling = params.m_dHorizontalScaling;
    for (int i = 0; i < count; ++i) {
        const PDF::CContentOperand& element = first[i];
        double advance = 0;
        if (element.m_kind == PDF::CScanner::eTokenString) {
            advance = StringAdvance(element.m_string);
        } else if (element.IsNumber()) {
            // A positive adjustment moves back: 120 at size 10 and scaling 1 gives -1.2.
            // Horizontal scaling does not apply to vertical writing.
            advance = -element.Number() * kThousandth * params.m_dFontSize * (vertical ? 1 : scaling);
        }
        // Only the origin moves, along the matrix's own axis: (c, d) for vertical text, (a, b) for
        // horizontal. With a = 2 and b = 0 an advance of 7 shifts e by 14.
        if (vertical) {
            m_textMatrix.e += m_textMatrix.c * advance;
            m_textMatrix.f += m_textMatrix.d * advance;
        } else {
            m_textMatrix.e += m_textMatrix.a * advance;
            m_textMatrix.f += m_textMatrix.b * advance;
        }
    }
}

double CContentStreamParser::StringAdvance(const PDF::CString& text) const {
    const CTextParams& params = m_stack.m_textParams;
    PDF::CFont* font = params.m_pFont;
    const double size = params.m_dFontSize, scaling = params.m_dHorizontalScaling;
    const double tc = params.m_dCharacterSpacing, tw = params.m_dWordSpacing;
    const unsigned char* bytes = text.GetData();
    const int length = text.GetLength();
    double advance = 0;
    if (!font->IsCID()) {
        const double* widths = font->GetWidths();
        const double scale = font->GetScale();
        for (int i = 0; i < length; ++i) {
            const double width = widths != nullptr ? widths[bytes[i]] : 0;
            // For a width of 500, a scale of 0.001, size 12, character spacing 1 and scaling 1, a
            // byte other than a space advances by 6 + 1 = 7.
            advance += scaling * (scale * width * size + tc + (bytes[i] == kSpace ? tw : 0));
        }
        return advance;
    }
    const PDF::CEncoding* encoding = font->GetEncoding();
    // Without an encoding the bytes cannot be split into codes, so the string takes no room.
    if (encoding == nullptr) return 0;
    const bool vertical = encoding->IsVertical();
    // Codes of one byte, two, or the three or four a CMap's code-space
    // ranges give; a lone last byte that starts a longer code is CID 0.
    for (int i = 0; i < length;) {
        const PDF::TShownCode code = PDF::ReadShownCode(*encoding, bytes + i, length - i);
        const unsigned short cid = code.single || code.length > 1 ? code.cid : 0;
        // A space within a longer code, such as the two bytes 0 and 32, gets no word spacing.
        const double spacing = tc + (code.single && bytes[i] == kSpace ? tw : 0);
        if (vertical) {
            advance += font->GetW1(cid) * kThousandth * size + spacing;
        } else {
            // Scaling covers the spacing as well as the width: a width of 1000 at size 10 with
            // character spacing 1 and scaling 0.5 gives (10 + 1) * 0.5 = 5.5.
            advance += (font->GetW0(cid) * kThousandth * size + spacing) * scaling;
        }
        // The loop ends only because each code read has a length of at least 1; ReadShownCode has
        // to keep to that.
        i += code.length;
    }
    return advance;
}

}  // namespace PDFDOC
