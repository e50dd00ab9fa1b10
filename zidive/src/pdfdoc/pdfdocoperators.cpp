// The operator switch of the adapter's content interpreter: the dispatch of
// every operator with its steps before the operator itself, the general and
// special graphics state with graphics-state dictionaries, colours, paths
// and clipping. The text operators are in pdfdoctextshowing.cpp.
//
// Content values that other readers take in their stride are reported and
// passed over rather than ending the pass: a value out of range is kept or
// clamped, a missing colour space keeps the current one, a missing pattern
// is none, an operand of the wrong kind skips its operator. Only too few
// operands end it.
#include "pdfdoc/pdfdocoperators.h"

#include <algorithm>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdffont.h"

namespace PDFDOC {

namespace {

using namespace Operators;
using TToken = PDF::CScanner::TToken;

// The categories of the operator table (CContentParserBase::m_iCategory).
enum : std::int32_t {
    // These values are compared with the entries of m_iCategory, which OnOperator looks up by
    // token. A number changed here without the table would send operators to the wrong method.
    eInGeneralState = 0,
    eInSpecialState = 1,
    eInPathConstruction = 2,
    eInPathPainting = 3,
    eInClipping = 4,
    eInTextObject = 5,
    eInTextState = 6,
    eInTextPositioning = 7,
    eInTextShowing = 8,
    eInGlyphMetrics = 9,
    eInColor = 10,
    eInShading = 11,
    eInInlineImage = 12,
    eInXObject = 13,
    eInMarkedContent = 14,
    eInCompatibility = 15,
};

// The highest flatness tolerance; "i" clamps to 0 to this.
constexpr double kMaxFlatness = 100;

// What each path-painting operator does.
struct TPainting {
    // The operator's token value, by which PathPainting finds its row.
    int op;
    bool fill;
    bool stroke;
    TPDFFillRule rule;
    // Whether the open subpath is closed before painting, as "s", "b" and "b*" do.
    bool close;
};
constexpr TPainting kPaintings[] = {
    {Op("S"), false, true, ePDFNonZeroWinding, false}, {Op("s"), false, true, ePDFNonZeroWinding, true},
    {Op("f"), true, false, ePDFNonZeroWinding, false}, {Op("F"), true, false, ePDFNonZeroWinding, false},
    {Op("f*"), true, false, ePDFEvenOdd, false},       {Op("B"), true, true, ePDFNonZeroWinding, false},
    {Op("B*"), true, true, ePDFEvenOdd, false},        {Op("b"), true, true, ePDFNonZeroWinding, true},
    {Op("b*"), true, true, ePDFEvenOdd, true},         {Op("n"), false, false, ePDFNonZeroWinding, false},
};

// Operators whose category ends the handler's text block first.
bool EndsTextBlock(std::int32_t category) {
    // Colour, text state, general state, path construction, clipping and marked content are not
    // listed, so they may come between two strings without splitting the block.
    return category == eInSpecialState || category == eInPathPainting || category == eInShading ||
           category == eInInlineImage || category == eInXObject;
}

// A missing value reads as 0, so callers can pass the result of a lookup unchecked.
double RealOf(const PDF::CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0.0;
}

bool BooleanOf(const PDF::CObjectPtr& value) {
    return value != nullptr && value->GetBooleanValue();
}

// "D" of a graphics-state dictionary: [lengths phase], the lengths kept
// when they are no array.
void ApplyDash(CGraphicsState& state, const PDF::CObjectPtr& value) {
    // Anything but an array of exactly two entries leaves the current dash as it is. With [[3 2]
    // 1] the phase becomes 1 and the lengths 3 and 2.
    if (!PDF::IsArray(value) || value->GetSize() != 2) return;
    const PDF::CObjectPtr lengths = value->GetAt(0);
    const double phase = RealOf(value->GetAt(1));
    if (!PDF::IsArray(lengths)) {
        state.SetDashPattern(phase, CGraphicsState::kKeepDash);
        return;
    }
    const int count = lengths->GetSize();
    // SetDashPattern returns the room for the lengths, which has to be filled here. An empty array
    // gives count 0 and the loop writes nothing.
    double* target = state.SetDashPattern(phase, static_cast<unsigned long>(count));
    for (int i = 0; i < count; ++i) target[i] = RealOf(lengths->GetAt(i));
}

// The entries of a graphics-state dictionary that set one parameter each
// from their value alone; false for any other key.
bool ApplyPlainEntry(CGraphicsState& state, std::string_view key, const PDF::CObjectPtr& value) {
    // Keys are compared with case, since "CA" is the stroke alpha and "ca" the fill alpha. A null
    // value still sets a number to 0 or a flag to false, through RealOf and BooleanOf.
    if (key == "LW") {
        state.SetLineWidth(RealOf(value));
    } else if (key == "LC") {
        state.SetLineCap(static_cast<TPDFLineCap>(PDF::IntegerOf(value)));
    } else if (key == "LJ") {
        state.SetLineJoin(static_cast<TPDFLineJoin>(PDF::IntegerOf(value)));
    } else if (key == "ML") {
        state.SetMiterLimit(RealOf(value));
    } else if (key == "D") {
        ApplyDash(state, value);
    } else if (key == "RI") {
        state.SetRenderingIntent(PDF::NameOf(value));
    } else if (key == "OPM") {
        state.SetOverprintMode(PDF::IntegerOf(value));
    } else if (key == "FL") {
        state.SetFlatnessTolerance(RealOf(value));
    } else if (key == "SM") {
        state.SetSmoothnessTolerance(RealOf(value));
    } else if (key == "SA") {
        state.SetStrokeAdjust(BooleanOf(value));
    } else if (key == "BM") {
        state.SetBlendMode(value.Get());
    } else if (key == "CA") {
        state.SetStrokeAlpha(RealOf(value));
    } else if (key == "ca") {
        state.SetFillAlpha(RealOf(value));
    } else if (key == "AIS") {
        state.SetAlphaIsShape(BooleanOf(value));
    } else if (key == "TK") {
        state.SetTextKnockout(BooleanOf(value));
    } else {
        // Tells ApplyGraphicsState to hand the key on to ApplyNotedEntry.
        return false;
    }
    return true;
}

// A noted value of a pair whose second key wins whatever the order.
struct TPair {
    // May be null even when an entry was noted, which is why present is kept apart from it.
    PDF::CObjectPtr value;
    bool present = false;
    bool second = false;

    // With TR2 noted first, a later TR is ignored; with TR first, TR2 replaces it. Either way the
    // value of TR2 remains. Between two notes of the same rank the later one stands.
    void Note(const PDF::CObjectPtr& v, bool isSecond) {
        if (second && !isSecond) return;
        value = v;
        present = true;
        second = isSecond;
    }
    // Present with anything but the name Default.
    bool NotDefault() const { return present && !PDF::NameIs(value, "Default"); }
};

}  // namespace

// Entries whose effect depends on another key. They are collected while the dictionary is walked
// and applied by ApplyNotedEntries afterwards, so that the order of the keys does not matter.
struct CContentStreamParser::TNotedEntries {
    TPair strokeOverprint;  // OP
    TPair fillOverprint;    // op
    TPair blackGeneration;  // BG, BG2
    TPair undercolor;       // UCR, UCR2
    TPair transfer;         // TR, TR2
};

// ------------------------------------------------------------ dispatch

int CContentStreamParser::OnOperator(TToken token) {
    // The result is the number of operands the operator took from the top of the stack, or -1 to
    // end the pass. These four are dropped ahead of the category lookup, so they neither end a
    // text block nor reach a category's method: ID and EI have a meaning only inside the inline
    // image that BI reads.
    switch (static_cast<int>(token)) {
        case Op("I"):
        case Op("rl"):
        case Op("ID"):
        case Op("EI"):
            return DropOperator();
        default:
            break;
    }
    // The table starts at the first operator, so the token must be an operator and not an operand
    // or delimiter.
    const std::int32_t category = m_iCategory[token - PDF::CScanner::eTokenFirstOperator];
    // Has to come before the dispatch: the handler must get EndText before the painting or the
    // change of state that the operator brings.
    if (m_bInText && EndsTextBlock(category)) EndTextBlock();
    switch (category) {
        case eInGeneralState:
            return GeneralState(token);
        case eInSpecialState:
            return SpecialState(token);
        case eInPathConstruction:
            return PathConstruction(token);
        case eInPathPainting:
            return PathPainting(token);
        case eInClipping:
            // The clip takes effect with the next path-painting operator, "n" included: PaintPath
            // passes m_bClip and m_eClipRule to the handler along with the path.
            RequestClip(token == Op("W*") ? ePDFEvenOdd : ePDFNonZeroWinding);
            return 0;
        case eInTextObject:
            return TextObject(token);
        case eInTextState:
            return TextState(token);
        case eInTextPositioning:
            // Text positioned or shown outside BT and ET, or after an operator that ended the
            // block, opens a block of its own.
            OpenTextBlock();
            return TextPositioning(token);
        case eInTextShowing:
            OpenTextBlock();
            return TextShowing(token);
        case eInColor:
            return Color(token);
        case eInShading:
            return PaintShadingOperator();
        case eInInlineImage:  // BI: ID and EI are dropped above
            return InlineImage();
        case eInXObject:
            return InvokeXObject();
        case eInMarkedContent:
            return MarkedContent(token);
        case eInGlyphMetrics:
            return GlyphMetrics(token);
        case eInCompatibility:
            // Unknown operators are dropped silently inside; never in a
            // PDF/A file.
            m_bCompatibility =
                token == Op("BX") && (m_pDocument == nullptr || !m_pDocument->GetCompliance().IsPDFA());
            return 0;
        default:
            return DropOperator();
    }
}

int CContentStreamParser::DropOperator() {
    // Between BX and EX nothing is reported. The operands are discarded in either case, so that
    // they cannot be taken for those of the next operator; 0 is returned because none are left to
    // take.
    if (!m_bCompatibility && Admits(kInvalidOperator)) Report(kInvalidOperator);
    EmptyStack();
    return 0;
}

int CContentStreamParser::TooFewOperands() {
    // The negative result is passed up unchanged by the operator methods and ends the pass.
    Report(kOperandCount);
    return -1;
}

// Finds the last n operands and stores their positions in at, in the order they were written. An
// array fills several stack entries and counts as one operand, known by its last entry. For "[3 2]
// 1" the entries are 0 to 4; n = 2 gives at[1] = 4 and at[0] = 3, the closing bracket. Surplus
// operands below are ignored. On false, at is only partly filled and must not be used.
bool CContentStreamParser::TopOperands(int n, int* at) const {
    int index = m_nOperands - 1;
    for (int k = n - 1; k >= 0; --k) {
        if (index < 0) return false;
        at[k] = index;
        index = FirstEntryOf(index) - 1;
    }
    return true;
}

// On null the caller returns result as it is: -1 when there was no operand, which ends the pass,
// or 1 when the operand was no name, which skips just this operator.
const char* CContentStreamParser::TopName(int& result) {
    int at[1];
    if (!TopOperands(1, at)) {
        result = TooFewOperands();
        return nullptr;
    }
    result = 1;
    const char* name = m_pOperands[at[0]].Name();
    if (name == nullptr) Report(kNotAName);
    return name;
}

void CContentStreamParser::ReportName(TPDFErrorCode code, const char* name) {
    ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(code, "name", name != nullptr ? name : ""));
}

// Does nothing while a block is open, so consecutive strings share one. The handler is given the
// knockout setting that holds at the opening.
void CContentStreamParser::OpenTextBlock() {
    if (m_bInText) return;
    m_stack.Use(CGraphicsState::eTextKnockout);
    m_bInText = true;
    if (m_pHandler != nullptr) m_pHandler->BeginText(m_stack.m_bTextKnockout);
}

// Does not test for an open block; OnOperator calls it only when there is one, which keeps
// BeginText and EndText paired. The text matrices are left alone, so text that follows in a new
// block goes on from the same place.
void CContentStreamParser::EndTextBlock() {
    m_bInText = false;
    if (m_pHandler != nullptr) m_pHandler->EndText();
}

// BT within an open block only resets the matrices, and ET without one is ignored. The latter is
// common: in "BT ... q ... Q ET" the q has already ended the block, and unless more text opened
// another, ET finds none.
int CContentStreamParser::TextObject(TToken token) {
    if (token == Op("BT")) {
        if (!m_bInText) return BeginText(), 0;
    } else if (m_bInText) {
        CloseText();
    } else {
        return 0;
    }
    m_textLineMatrix = ZAZ::CTransformMatrix();
    m_textMatrix = ZAZ::CTransformMatrix();
    return 0;
}

// ------------------------------------------------------- graphics state

int CContentStreamParser::GeneralState(TToken token) {
    // Handled first because "d" takes two operands, while the operators below take one each.
    if (token == Op("d")) return SetDash();
    int at[1];
    if (!TopOperands(1, at)) return TooFewOperands();
    const PDF::CContentOperand& operand = m_pOperands[at[0]];
    switch (static_cast<int>(token)) {
        case Op("w"):
        case Op("M"): {
            double value = operand.Number();
            // A negative width or miter limit is reported and then set as 0, so "-2 w" gives a
            // width of 0.
            if (value < 0) {
                ReportValue(this, value);
                value = 0;
            }
            if (token == Op("w")) {
                m_stack.SetLineWidth(value);
            } else {
                m_stack.SetMiterLimit(value);
            }
            return 1;
        }
        case Op("J"):
        case Op("j"): {
            const std::int64_t value = operand.m_iValue;
            // One bound serves both operators, since PDF numbers caps and joins alike from 0 to 2.
            // A value outside keeps the current setting, but its operand is still taken.
            if (value < 0 || value > ePDFProjectingSquareCap) {
                ReportValue(this, static_cast<long long>(value));
            } else if (token == Op("J")) {
                m_stack.SetLineCap(static_cast<TPDFLineCap>(value));
            } else {
                m_stack.SetLineJoin(static_cast<TPDFLineJoin>(value));
            }
            return 1;
        }
        case Op("i"): {
            const double value = operand.Number();
            // The report comes before the clamping so that it shows the value as written: "150 i"
            // reports 150 and sets 100.
            if (value < 0 || value > kMaxFlatness) ReportValue(this, value);
            m_stack.SetFlatnessTolerance(std::clamp(value, 0.0, kMaxFlatness));
            return 1;
        }
        case Op("ri"):
            if (operand.Name() == nullptr) {
                Report(kNotAName);
            } else {
                m_stack.SetRenderingIntent(operand.Name());
            }
            return 1;
        default:  // gs
            return ApplyGraphicsState(operand);
    }
}

int CContentStreamParser::SetDash() {
    // A lone operand is taken as the phase of a dash without lengths. "[] d" does not come here,
    // as its two brackets are two entries; it fails below for want of a phase.
    if (m_nOperands == 1) {
        m_stack.SetDashPattern(m_pOperands[0].Number(), 0);
        return 1;
    }
    int at[2];
    if (!TopOperands(2, at)) return TooFewOperands();
    if (!IsArrayAt(at[0])) {
        Report(kNotAnArray);
        return 2;
    }
    // The entries between the brackets are the lengths. For "[3 2] 1 d", at[0] is 3 and the
    // opening bracket is entry 0, so first is 1 and the count 3 - 1 = 2. For "[] 0 d", first
    // equals at[0] and the count is 0.
    const int first = FirstEntryOf(at[0]) + 1;
    double* lengths = m_stack.SetDashPattern(NumberAt(at[1]), static_cast<unsigned long>(at[0] - first));
    for (int i = first; i < at[0]; ++i) lengths[i - first] = NumberAt(i);
    return 2;
}

int CContentStreamParser::SpecialState(TToken token) {
    // q and Q take no operands and return before the six of cm are looked for.
    if (token == Op("q")) {
        if (!SaveState()) Report(kStackOverflow);
        return 0;
    }
    if (token == Op("Q")) {
        // A refused level's Q is answered false with the stack still deep:
        // it pops nothing and is no underflow.
        if (!RestoreState() && !m_stack.CanRestore()) Report(kStackUnderflow);
        return 0;
    }
    int at[6];
    if (!TopOperands(6, at)) return TooFewOperands();
    const ZAZ::CTransformMatrix matrix(NumberAt(at[0]), NumberAt(at[1]), NumberAt(at[2]), NumberAt(at[3]),
                                       NumberAt(at[4]), NumberAt(at[5]));
    // Nothing changes, so neither the state nor the handler is told, but the six operands are
    // still taken.
    if (matrix.IsIdentity()) return 6;
    // The soft mask keeps mapping into the space it was set in.
    m_stack.ModifyTransform(matrix);
    // The handler gets the same matrix as the state above; leaving out either call would make the
    // two disagree about where later content lies.
    if (m_pHandler != nullptr) m_pHandler->ModifyTransform(matrix);
    return 6;
}

int CContentStreamParser::ApplyGraphicsState(const PDF::CContentOperand& operand) {
    const char* name = operand.Name();
    if (name == nullptr) {
        Report(kNotAName);
        return 1;
    }
    // A name that leads to no dictionary is passed over without a report from here, and the state
    // stays as it was.
    const PDF::CObjectPtr state = m_resources.GetGraphicsState(m_pDocument, name);
    if (!PDF::IsDictionary(state)) return 1;
    TNotedEntries noted;
    for (int p = state->GetBegin(); p != state->GetEnd(); p = state->GetNext(p)) {
        const char* key = state->GetKey(p);
        if (key == nullptr) continue;
        const PDF::CObjectPtr value = state->GetValue(p);
        // Entries that stand alone take effect at once, in dictionary order; the rest are noted or
        // handled by ApplyNotedEntry.
        if (!ApplyPlainEntry(m_stack, key, value)) ApplyNotedEntry(key, value, name, noted);
    }
    // Must follow the loop: only then is it known whether "op" accompanies "OP", or a second key
    // its first.
    ApplyNotedEntries(noted);
    return 1;
}

void CContentStreamParser::ApplyNotedEntry(const char* key, const PDF::CObjectPtr& value, const char* name,
                                           TNotedEntries& noted) {
    // Overprint, black generation, undercolor and transfer entries are only noted here. Font, HT
    // and SMask depend on no other key and are dealt with at once. Any other key, such as Type, is
    // ignored.
    const std::string_view k(key);
    if (k == "OP") {
        noted.strokeOverprint.Note(value, false);
    } else if (k == "op") {
        noted.fillOverprint.Note(value, false);
    } else if (k == "BG" || k == "BG2") {
        noted.blackGeneration.Note(value, k == "BG2");
    } else if (k == "UCR" || k == "UCR2") {
        noted.undercolor.Note(value, k == "UCR2");
    } else if (k == "TR" || k == "TR2") {
        noted.transfer.Note(value, k == "TR2");
    } else if (k == "Font") {
        ApplyFontEntry(value, name);
    } else if (k == "HT") {
        if (!PDF::NameIs(value, "Default")) ReportNotImplemented(this, "half tone");
    } else if (k == "SMask") {
        ApplySoftMaskEntry(value);
    }
}

// The value is [font size]. The font may be a dictionary, from which a font is created, or a name
// looked up in the resources. The name parameter is that of the graphics state, not of the font,
// and serves the error report.
void CContentStreamParser::ApplyFontEntry(const PDF::CObjectPtr& value, const char* name) {
    if (!PDF::IsArray(value)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Expected array");
        return;
    }
    const PDF::CObjectPtr font = value->GetAt(0);
    PDF::CFont* found = nullptr;
    if (m_pDocument != nullptr && PDF::IsDictionary(font)) found = PDF::CFont::Create(m_pDocument, font);
    if (found == nullptr && PDF::NameOf(font) != nullptr)
        found = m_resources.GetFont(m_pDocument, PDF::NameOf(font));
    // An unknown font is passed over: the text keeps the font it had.
    if (found == nullptr) return ReportName(kUnknownFont, name);
    m_stack.SetFont(found, RealOf(value->GetAt(1)));
}

void CContentStreamParser::ApplySoftMaskEntry(const PDF::CObjectPtr& value) {
    // A dictionary is a mask; None and anything else mean none.
    const PDF::CObjectPtr mask = PDF::IsDictionary(value) ? value : PDF::CObjectPtr();
    const CGraphicsState& current = m_stack.GetCurrent();
    // The handler is called before the state changes, so current still holds the previous mask. A
    // null mask tells it that there is none from now on.
    if (m_pHandler != nullptr) m_pHandler->SetSoftMask(m_resources, mask, current);
    m_stack.SetSoftMask(mask.Get());
}

void CContentStreamParser::ApplyNotedEntries(const TNotedEntries& noted) {
    // "OP" alone sets both flags, while "op" overrides it for fills. {OP true} gives true for
    // both, {OP true, op false} gives stroke true and fill false, and {op true} leaves the stroke
    // flag as it was.
    if (noted.strokeOverprint.present) {
        const bool overprint = BooleanOf(noted.strokeOverprint.value);
        m_stack.SetStrokeOverprint(overprint);
        if (!noted.fillOverprint.present) m_stack.SetFillOverprint(overprint);
    }
    if (noted.fillOverprint.present) m_stack.SetFillOverprint(BooleanOf(noted.fillOverprint.value));
    if (noted.blackGeneration.NotDefault()) ReportNotImplemented(this, "black generation");
    if (noted.undercolor.NotDefault()) ReportNotImplemented(this, "undercolor removal");
    if (!noted.transfer.present) return;
    const PDF::CObjectPtr& transfer = noted.transfer.value;
    // Four functions are set one by one, and a single dictionary or stream serves for all four.
    // Everything else clears them: Identity and Default silently, other values, such as an array
    // of three, with a log entry.
    if (PDF::IsArray(transfer) && transfer->GetSize() == 4) {
        m_stack.SetTransferFunctions(transfer->GetAt(0).Get(), transfer->GetAt(1).Get(),
                                     transfer->GetAt(2).Get(), transfer->GetAt(3).Get());
    } else if (PDF::IsDictionary(transfer) || (transfer != nullptr && transfer->IsStream())) {
        m_stack.SetTransferFunctions(transfer.Get(), transfer.Get(), transfer.Get(), transfer.Get());
    } else {
        if (!PDF::NameIs(transfer, "Identity") && !PDF::NameIs(transfer, "Default"))
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid transfer function (TR/TR2) parameter");
        m_stack.SetTransferFunctions(nullptr, nullptr, nullptr, nullptr);
    }
}

// ---------------------------------------------------------------- colour

int CContentStreamParser::Color(TToken token) {
    // In each pair the upper-case operator sets the stroke colour and the lower-case one the fill
    // colour.
    switch (static_cast<int>(token)) {
        case Op("CS"):
        case Op("cs"):
            return SelectColorSpace(token == Op("CS"));
        case Op("G"):
        case Op("g"):
            return SetDeviceColor(token == Op("G"), DOC::IColorSpace::eDeviceGray, 1);
        case Op("RG"):
        case Op("rg"):
            return SetDeviceColor(token == Op("RG"), DOC::IColorSpace::eDeviceRGB, 3);
        case Op("K"):
        case Op("k"):
            return SetDeviceColor(token == Op("K"), DOC::IColorSpace::eDeviceCMYK, 4);
        case Op("SC"):
        case Op("sc"):
            return SetColorComponents(token == Op("SC"), false);
        default:  // SCN, scn
            return SetColorComponents(token == Op("SCN"), true);
    }
}

int CContentStreamParser::SelectColorSpace(bool stroke) {
    int result = 0;
    const char* name = TopName(result);
    if (name == nullptr) return result;
    PDF::CColorSpace* space = m_resources.GetColorSpace(m_pDocument, name);
    // The operand is taken even when the space is unknown, so the content goes on with the space
    // it had.
    if (space == nullptr) {
        ReportName(kUnknownColorSpace, name);
    } else if (stroke) {
        m_stack.SetStrokeColorSpace(space);
    } else {
        m_stack.SetFillColorSpace(space);
    }
    return 1;
}

int CContentStreamParser::SetDeviceColor(bool stroke, DOC::IColorSpace::TType type, int count) {
    int at[4];
    // Checked before anything is set, so that an operator short of operands leaves both colour
    // space and colour untouched. The count must not exceed 4, the size of at.
    if (!TopOperands(count, at)) return TooFewOperands();
    PDF::CColorSpace* space = m_pDocument != nullptr ? m_pDocument->CreateColorSpace(type) : nullptr;
    if (stroke) {
        m_stack.SetStrokeColorSpace(space);
    } else {
        m_stack.SetFillColorSpace(space);
    }
    // Asked for only after the space is set, because the colour belongs to the space now current.
    // The null argument means no pattern.
    DOC::CColor* color = stroke ? m_stack.SetStrokeColor(nullptr) : m_stack.SetFillColor(nullptr);
    if (color == nullptr) return count;
    // Keeps the loop within both the components the colour has and the operands that were found.
    color->m_count = std::min(color->m_count, count);
    for (int i = 0; i < color->m_count; ++i) color->m_components[i] = NumberAt(at[i]);
    return count;
}

int CContentStreamParser::SetColorComponents(bool stroke, bool named) {
    // Only SCN and scn may end in a pattern name. For SC and sc, or with a number on top, name
    // stays null and all operands are components.
    const char* name = named && m_nOperands > 0 ? m_pOperands[m_nOperands - 1].Name() : nullptr;
    PDF::CObjectPtr pattern;
    bool components = true;
    if (name != nullptr) {
        pattern = m_resources.GetPattern(m_pDocument, name);
        // A fill pattern must be there; a coloured one takes no tints.
        if (!stroke && pattern == nullptr) ReportName(kUnknownPattern, name);
        // PaintType 2 marks an uncoloured tiling pattern, which is painted in the tints given
        // before its name. With another PaintType, count below becomes 0 and only the name is
        // taken.
        if (!stroke) components = PDF::IntegerOf(PDF::Entry(pattern, "PaintType")) == 2;
    }
    PDF::CColorSpace* space = stroke ? m_stack.m_stroke.m_pColorSpace : m_stack.m_fill.m_pColorSpace;
    // Without a colour space the number of components is unknown, so the pass ends as for missing
    // operands.
    if (space == nullptr) return TooFewOperands();
    const int count =
        components ? std::clamp(space->GetComponentsPerPixel(), 0, DOC::CColor::kMaxComponents) : 0;
    // The name counts as one more operand, hence the extra place in at. "0.2 0.4 0.6 /P1 scn" with
    // an uncoloured pattern and three components gives count 3 and taken 4: at[0] to at[2] are the
    // tints and at[3] the name.
    const int taken = count + (name != nullptr ? 1 : 0);
    int at[DOC::CColor::kMaxComponents + 1];
    if (!TopOperands(taken, at)) return TooFewOperands();
    DOC::CColor* color = stroke ? m_stack.SetStrokeColor(pattern.Get()) : m_stack.SetFillColor(pattern.Get());
    color->m_count = count;
    for (int i = 0; i < count; ++i) color->m_components[i] = NumberAt(at[i]);
    return taken;
}

// ----------------------------------------------------------------- paths

int CContentStreamParser::PathConstruction(TToken token) {
    // Only "m" and "re" can begin a path. Closing an empty path does nothing; a line or curve
    // without a start is reported and made to start at the origin, with the current point set to
    // match because "v" reads it.
    if (token != Op("m") && token != Op("re") && m_path.GetCount() == 0) {
        if (token == Op("h")) return 0;
        Report(kPathStartMissing);
        m_path.MoveTo(0, 0);
        m_dCurrentX = m_dCurrentY = 0;
    }
    if (token == Op("h")) {
        m_path.CloseSubPath();
        return 0;
    }
    // Six numbers for "c", two for "m" and "l", four for "v", "y" and "re".
    const int needed = token == Op("c") ? 6 : token == Op("m") || token == Op("l") ? 2 : 4;
    int at[6];
    if (!TopOperands(needed, at)) return TooFewOperands();
    double v[6];
    for (int i = 0; i < needed; ++i) v[i] = NumberAt(at[i]);
    switch (static_cast<int>(token)) {
        case Op("m"):
            m_path.MoveTo(v[0], v[1]);
            break;
        case Op("l"):
            m_path.LineTo(v[0], v[1]);
            break;
        case Op("c"):
            m_path.Bezier3To(v[0], v[1], v[2], v[3], v[4], v[5]);
            // Each curve moves its end point into v[0] and v[1], from where the lines after the
            // switch take the new current point.
            v[0] = v[4];
            v[1] = v[5];
            break;
        case Op("v"):
            // The current point doubles as the first control point. After "10 10 m", "20 30 40 10
            // v" draws with the controls (10, 10) and (20, 30) to (40, 10), which becomes the
            // current point.
            m_path.Bezier3To(m_dCurrentX, m_dCurrentY, v[0], v[1], v[2], v[3]);
            v[0] = v[2];
            v[1] = v[3];
            break;
        case Op("y"):
            // Here the second control point coincides with the end point, so v[2] and v[3] are
            // passed twice.
            m_path.Bezier3To(v[0], v[1], v[2], v[3], v[2], v[3]);
            v[0] = v[2];
            v[1] = v[3];
            break;
        default:  // re
            m_path.Rectangle(v[0], v[1], v[2], v[3]);
            break;
    }
    // For "re" this is the corner given by its first two operands, where the closed rectangle
    // begins and ends.
    m_dCurrentX = v[0];
    m_dCurrentY = v[1];
    return needed;
}

int CContentStreamParser::PathPainting(TToken token) {
    // The result is used without a test for the end of the table, so every operator of the
    // path-painting category needs a row in kPaintings.
    const TPainting* painting = std::find_if(std::begin(kPaintings), std::end(kPaintings),
                                             [token](const TPainting& p) { return p.op == token; });
    if (painting->close && m_path.GetCount() > 0) m_path.CloseSubPath();
    // Hidden content still clips.
    const bool visible = IsVisible();
    // Called even when nothing is to be painted, since PaintPath also passes on the pending clip
    // and clears the path.
    PaintPath(painting->fill && visible, painting->stroke && visible, painting->rule);
    return 0;
}

// The pointers lead to the static defaults or into the current state, so they are meant for use at
// once, before the state changes. Where m_bColored is false, fill and stroke both take the
// uncoloured paint instead of the colours the content has set.
CContentStreamParser::TPaints CContentStreamParser::ChoosePaints(bool fill, bool stroke) {
    static const CPaint kNoPaint;
    static const DOC::CStrokeShape kDefaultShape;
    TPaints paints{&kNoPaint, &kNoPaint, &kDefaultShape, -1.0};
    if (fill) paints.fill = m_bColored ? &m_stack.GetFillPaint() : &m_stack.GetUncoloredPaint();
    if (stroke) {
        paints.stroke = m_bColored ? &m_stack.GetStrokePaint() : &m_stack.GetUncoloredPaint();
        paints.shape = &m_stack.GetStrokeShape();
    }
    m_stack.Use(CGraphicsState::TParam{CGraphicsState::eFlatness} | CGraphicsState::eColorParams);
    // Smoothness matters only to shadings; unless a shading pattern is really painted with, it
    // stays at -1.
    if ((fill && IsShadingPattern(m_stack.m_fill.m_pPattern)) ||
        (stroke && IsShadingPattern(m_stack.m_stroke.m_pPattern)))
        paints.smoothness = m_stack.GetSmoothnessTolerance();
    return paints;
}

// Every path-painting operator ends here, "n" with neither fill nor stroke. The handler gets path,
// paints and clip in one call.
void CContentStreamParser::PaintPath(bool fill, bool stroke, TPDFFillRule rule) {
    const TPaints paints = ChoosePaints(fill, stroke);
    if (m_pHandler != nullptr)
        m_pHandler->PaintPath(m_resources, m_path, *paints.fill, rule, *paints.stroke, *paints.shape, m_bClip,
                              m_eClipRule, m_stack.m_dFlatness, m_stack.m_colorParams, paints.smoothness);
    // Path and clip request last for one painting operator. Both are dropped even without a
    // handler, or they would leak into the next path.
    m_path.Clear();
    m_bClip = false;
}

}  // namespace PDFDOC
