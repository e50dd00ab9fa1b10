/*
 * Checks the operators of a PDF content stream and turns them into calls of the On... handlers for
 * graphics state, paths, text and images. Loop pulls operators until the content ends; OnOperator
 * charges each one to a budget, lets CheckGraphicsObject judge it against the current state (page,
 * path, clipping path or text object) and then has Execute read its operands from the top of the
 * stack. The check may drop an operator, or first repair the state by opening or closing a text
 * object. Execute and its helpers return the number of operands used, an array or dictionary
 * counting as one. m_iGraphicsObject, m_bPathOpen and the current point carry over between
 * operators, so checking has to come before executing.
 */
#include "content/pdfcontentparser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/pdfindirect.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

using T = CScanner;

constexpr TPDFErrorCode kInvalidOperator = 0x80410502;
constexpr TPDFErrorCode kOperandCount = 0x80410503;
constexpr TPDFErrorCode kNotAString = 0x80410506;
constexpr TPDFErrorCode kNotAName = 0x80410507;
constexpr TPDFErrorCode kNotAnArray = 0x80410508;
constexpr TPDFErrorCode kNotADictionary = 0x80410509;
constexpr TPDFErrorCode kOutOfRange = 0x8041050A;
constexpr TPDFErrorCode kBeginTextMissing = 0x80410512;
constexpr TPDFErrorCode kEndTextMissing = 0x80410513;
constexpr TPDFErrorCode kPathStartMissing = 0x80410514;
constexpr TPDFErrorCode kPathStartMissingWarning = 0x00418514;
constexpr TPDFErrorCode kPathNotPainted = 0x00410516;
constexpr TPDFErrorCode kEmptyPathPainted = 0x00410518;
// The three kNotAllowed codes go out through ReportNotAllowed, which adds the operator and the
// graphics object. The conformance form is reported only where IsConformanceChecked holds.
constexpr TPDFErrorCode kNotAllowed = 0x8041051A;
constexpr TPDFErrorCode kNotAllowedWarning = 0x0041851A;
constexpr TPDFErrorCode kNotAllowedConformance = 0x0342851A;
constexpr TPDFErrorCode kImageLength = 0x80410218;
constexpr TPDFErrorCode kNumberAbove15Bits = 0x0041831F;
constexpr TPDFErrorCode kNumberAbove31Bits = 0x00418320;
constexpr TPDFErrorCode kBudgetSpent = 0x80410510;

// Blocks of the copy of inline-image data.
constexpr unsigned long kInlineDataBlock = 8192;

// Largest number of components a colour operator passes: a colour holds 32,
// one kept free as in every colour operator's check.
constexpr int kMaxColorComponents = 31;

// Operator tokens as the case labels of the dispatch.
consteval int Op(const char* name) {
    // Being consteval, this runs in the compiler alone, which is what lets Op("re") stand as a
    // case label.
    return T::OperatorToken(name);
}

// The categories of the operator table.
enum TCategory : int {
    // These values are compared with the entries of m_iCategory, so renumbering them without that
    // table would send operators to the wrong rule.
    eGeneralState = 0,
    eSpecialState = 1,
    ePathConstruction = 2,
    ePathPainting = 3,
    eClipping = 4,
    eTextObjectOps = 5,
    eTextState = 6,
    eTextPositioning = 7,
    eTextShowing = 8,
    eType3 = 9,
    eColor = 10,
    eShading = 11,
    eInlineImage = 12,
    eXObject = 13,
    eMarkedContent = 14,
    eCompatibility = 15,
};

// Copies without a bounds check, so count must fit m_components. Callers pass at most
// kMaxColorComponents values.
CColor MakeColor(const double* values, int count) {
    CColor color;
    for (int i = 0; i < count; ++i) color.m_components[i] = values[i];
    color.m_count = count;
    return color;
}

}  // namespace

CParserContext::CParserContext(CDocument* document, const CObjectPtr& resources)
    : m_resources(resources), m_gs(document) {}

CContentParser::CContentParser(CDocument* document, IByteStream* stream, const CRect& box, int rotate)
    : CContentParserBase(document, stream),
      m_gs(document),
      m_iRotate(rotate),
      m_clipRect(box),
      m_pOperatorBudget(&m_nOperatorBudget) {
    const CFile* file = document != nullptr ? document->GetFile() : nullptr;
    const CCompliance* compliance = file != nullptr ? file->GetValidateCompliance() : nullptr;
    // Kept as a flag because CheckNumberValue asks for it on every number it checks. It stays
    // false without a document, file or compliance.
    m_bPDFA1 = compliance != nullptr && compliance->IsPDFA() && compliance->GetPart() == 1;
}

CContentParser::~CContentParser() = default;

void CContentParser::ReportName(TPDFErrorCode code, const char* name) {
    ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(code, "name", name != nullptr ? name : ""));
}

void CContentParser::ReportValue(TPDFErrorCode code, long long value) {
    ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(code, "value", value));
}

// The token must be an operator token, since its distance from eTokenFirstOperator indexes the
// name table. A state outside 0 to 6 is shown as entry 0 rather than read past the names.
void CContentParser::ReportNotAllowed(TPDFErrorCode code, CScanner::TToken token) {
    const int state = m_iGraphicsObject >= 0 && m_iGraphicsObject < 7 ? m_iGraphicsObject : 0;
    ZAZ::IErrorContext::ReportError(
        this, new ZAZ::CError(code, "op", CScanner::m_szOperator[token - T::eTokenFirstOperator], "obj",
                              m_szGraphicsObject[state]));
}

// Returns false once the budget is used up. The error is reported only by the charge that crosses
// zero; later calls leave at the first line without a word. With 1 left, Charge(1) brings it to 0,
// reports and refuses, so the operator that spends the last unit is not run.
bool CContentParser::Charge(long long cost) {
    if (*m_pOperatorBudget <= 0) return false;
    *m_pOperatorBudget -= cost;
    if (*m_pOperatorBudget > 0) return true;
    ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kBudgetSpent, "limit", kMaxOperatorsPerPage));
    return false;
}

// Returns -1 when the budget is spent and 0 when the check drops the operator; otherwise Execute's
// count of operands used.
int CContentParser::OnOperator(CScanner::TToken token) {
    if (!Charge(1)) return -1;
    if (!CheckGraphicsObject(token)) return 0;
    const int category = m_iCategory[token - T::eTokenFirstOperator];
    // Set only after the check, which reads m_bPathOpen to learn whether a path was open before
    // this operator. Setting it earlier would hide a missing "m" or "re".
    if (category == ePathConstruction) m_bPathOpen = true;
    if (category == ePathPainting) m_bPathOpen = false;
    return Execute(token);
}

// The graphics-object state machine ----------------------------------------

void CContentParser::BeginTextImplicitly() {
    Report(kBeginTextMissing);
    OnBeginText();
    if (m_bTextMatrixSaved) {
        CTransformMatrix saved = m_savedTextMatrix;
        OnTextMatrix(saved);
        m_bTextMatrixSaved = false;
    }
    m_iGraphicsObject = eTextObject;
}

void CContentParser::EndTextImplicitly() {
    Report(kEndTextMissing);
    // Saved before OnEndText, so that nothing the handler does to the text state can reach the
    // copy.
    m_savedTextMatrix = m_gs.m_textLineMatrix;
    m_bTextMatrixSaved = true;
    OnEndText();
    m_iGraphicsObject = ePageDescription;
    m_bPathOpen = false;
}

// Handles a path operator met outside a path. A path already open here was begun inside a text
// object and is carried on after a report. With none open, "h" has nothing to close and is
// dropped, while a segment operator gets a start point.
bool CContentParser::CheckPathConstruction(CScanner::TToken token) {
    if (m_bPathOpen) {
        ReportNotAllowed(kNotAllowed, token);
    } else if (token == Op("h")) {
        if (Admits(kPathStartMissingWarning)) Report(kPathStartMissingWarning);
        return false;
    } else if (token != Op("m") && token != Op("re")) {
        Report(kPathStartMissing);
        // The missing start becomes the origin: a lone "10 10 l" gives a move to (0, 0) and then
        // the line. The current point is set to match, because "v" takes it as its first control
        // point.
        OnMove(0, 0);
        m_dCurrentX = m_dCurrentY = 0;
    }
    m_iGraphicsObject = ePathObject;
    return true;
}

// Returns whether the operator is to be executed, and moves m_iGraphicsObject to the state that
// follows it. Text objects have rules of their own in CheckInTextObject.
bool CContentParser::CheckGraphicsObject(CScanner::TToken token) {
    const int category = m_iCategory[token - T::eTokenFirstOperator];
    if (m_iGraphicsObject == eTextObject) return CheckInTextObject(token, category);
    const bool inPath = m_iGraphicsObject == ePathObject || m_iGraphicsObject == eClippingPathObject;
    switch (category) {
        case ePathConstruction:
            if (inPath) {
                // Construction after "W" is reported only under PDF/A; the path is extended in
                // either case.
                if (m_iGraphicsObject == eClippingPathObject && IsConformanceChecked())
                    ReportNotAllowed(kNotAllowedConformance, token);
                return true;
            }
            return CheckPathConstruction(token);
        case ePathPainting:
            if (inPath) {
                // Painting ends the path, whether or not "W" came before it, and returns to page
                // level.
                m_iGraphicsObject = ePageDescription;
                m_bPathOpen = false;
                return true;
            }
            // The path was begun inside a text object that "ET" has since closed. It is still
            // painted, after a report.
            if (m_bPathOpen) {
                ReportNotAllowed(kNotAllowed, token);
                return true;
            }
            if (Admits(kEmptyPathPainted)) Report(kEmptyPathPainted);
            return false;
        case eClipping:
            if (inPath) {
                // Remembers that "W" was seen, so that further construction operators before the
                // painting operator can be told apart.
                m_iGraphicsObject = eClippingPathObject;
            } else if (IsConformanceChecked()) {
                ReportNotAllowed(kNotAllowedConformance, token);
            }
            return true;
        case eTextObjectOps:
            // An explicit BT starts afresh, so a matrix left by EndTextImplicitly must not leak
            // into a later implicit text object.
            m_bTextMatrixSaved = false;
            if (token == Op("ET")) {
                ReportNotAllowed(kNotAllowedWarning, token);
                return false;
            }
            m_iGraphicsObject = eTextObject;
            return true;
        case eTextPositioning:
        case eTextShowing:
            BeginTextImplicitly();
            return true;
        case eColor:
            return true;
        default:
            // Other operators between construction and painting are only reported. The state stays
            // as it is, so the path can still be finished and painted.
            if (inPath && Admits(kPathNotPainted)) Report(kPathNotPainted);
            return true;
    }
}

// The counterpart of CheckGraphicsObject while a text object is open. Misplaced operators are
// tolerated where they can still be given a meaning, and false drops those that cannot.
bool CContentParser::CheckInTextObject(CScanner::TToken token, int category) {
    switch (category) {
        case eSpecialState:
            if (token == Op("Q")) {
                // Tells whether the state about to be restored was saved in this same text object.
                // A "q" from before BT gets the heavier code, as "Q" then reaches out of the text
                // object. The size test comes first because the index would otherwise fall below
                // zero. The restore runs in all cases.
                const bool savedInside = m_gsStack.size() == 0 ||
                                         m_gsStack[m_gsStack.size() - 1].m_iTextObject == m_gs.m_iTextObject;
                ReportNotAllowed(savedInside ? kNotAllowedWarning : kNotAllowed, token);
            } else {
                ReportNotAllowed(kNotAllowedWarning, token);
            }
            return true;
        case ePathConstruction:
            ReportNotAllowed(kNotAllowed, token);
            // A path may grow inside the text object, which stays open meanwhile. As at page
            // level, "h" without a path is dropped and other segments start from the origin.
            if (!m_bPathOpen && token != Op("m") && token != Op("re")) {
                Report(kPathStartMissing);
                if (token == Op("h")) return false;
                OnMove(0, 0);
                m_dCurrentX = m_dCurrentY = 0;
            }
            m_bPathOpen = true;
            return true;
        case ePathPainting:
            if (m_bPathOpen) {
                // Painting a path built inside the text object closes the text first, so the paint
                // operator runs at page level. The text matrix is kept for text that may follow.
                EndTextImplicitly();
                return true;
            }
            ReportNotAllowed(kNotAllowed, token);
            return false;
        case eClipping:
            if (IsConformanceChecked()) ReportNotAllowed(kNotAllowedConformance, token);
            return true;
        case eTextObjectOps:
            if (token == Op("BT")) {
                ReportNotAllowed(kNotAllowedWarning, token);
                // A nested BT opens no second text object. Only its effect on the matrix is
                // carried out, by setting the identity, and the operator itself is dropped.
                CTransformMatrix identity;
                OnTextMatrix(identity);
                return false;
            }
            m_iGraphicsObject = ePageDescription;
            return true;
        case eShading:
        case eInlineImage:
        case eXObject:
            // Shadings, inline images and XObjects do not belong in a text object, so it is closed
            // around them and text that follows reopens it through BeginTextImplicitly.
            EndTextImplicitly();
            return true;
        default:
            return true;
    }
}

// True only when the document's file is validated as PDF/A. It gates the reports that matter for
// conformance alone.
bool CContentParser::IsConformanceChecked() {
    const CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    return file != nullptr && file->GetValidateCompliance()->IsPDFA();
}

// Operands ----------------------------------------------------------------

bool CContentParser::HasOperands(int n) {
    if (m_nOperands >= n) return true;
    Report(kOperandCount);
    return false;
}

// Depth counts down from the top of the stack, 0 being the last operand written. The caller must
// have made sure that more than depth entries are there. A number out of range is clamped in the
// stack entry itself, so later reads of that entry see the clamped value.
double CContentParser::NumberAt(int depth) {
    CContentOperand& operand = m_pOperands[m_nOperands - 1 - depth];
    if (m_bCheckNumbers && operand.IsNumber()) CheckNumberValue(operand);
    return operand.Number();
}

// Returns the values in written order although depth runs backwards: for "10 20 Td", values[0] is
// NumberAt(1) = 10 and values[1] is NumberAt(0) = 20.
void CContentParser::Numbers(int n, double* values) {
    for (int i = 0; i < n; ++i) values[i] = NumberAt(n - 1 - i);
}

// False means there is nothing to draw: no font, size 0, an empty string or hidden content.
bool CContentParser::ShowsText(const CString& text) const {
    return m_gs.m_pFont != nullptr && m_gs.m_dFontSize != 0 && text.GetLength() > 0 && IsVisible();
}

// Brings a number into the range the file may use and reports it if the code is admitted. PDF/A
// part 1 gets the 15-bit range, so 40000 becomes 32767; other files get the 32-bit integer range,
// so 3000000000 becomes 2147483647. The real and the integer form are rewritten together, since
// operators read one or the other.
void CContentParser::CheckNumberValue(CContentOperand& operand) {
    if (m_bPDFA1) {
        // The small margin keeps a real that rounding has put just above 32767 from being
        // reported.
        if (std::fabs(operand.m_dValue) > 32767.00000001) {
            const bool positive = operand.m_iValue > 0;
            operand.m_dValue = positive ? 32767.0 : -32767.0;
            operand.m_iValue = positive ? 32767 : -32767;
            if (Admits(kNumberAbove15Bits)) Report(kNumberAbove15Bits);
        }
        return;
    }
    if (operand.m_dValue > 2147483647.0 || operand.m_dValue < -2147483648.0) {
        const bool positive = operand.m_dValue > 0;
        operand.m_dValue = positive ? 2147483647.0 : -2147483648.0;
        operand.m_iValue = positive ? 2147483647LL : -2147483648LL;
        if (Admits(kNumberAbove31Bits)) Report(kNumberAbove31Bits);
    }
}

// Execution ---------------------------------------------------------------

namespace {

// Operands each operator needs, or -1 where the operator checks them itself.
int OperandsNeeded(CScanner::TToken token) {
    switch (static_cast<int>(token)) {
        case Op("G"):
        case Op("g"):
        case Op("J"):
        case Op("j"):
        case Op("M"):
        case Op("w"):
        case Op("i"):
        case Op("TL"):
        case Op("Tc"):
        case Op("Tw"):
        case Op("Tz"):
        case Op("Ts"):
        case Op("Tr"):
        case Op("CS"):
        case Op("cs"):
        case Op("Do"):
        case Op("gs"):
        case Op("ri"):
        case Op("sh"):
        case Op("BMC"):
        case Op("MP"):
        case Op("Tj"):
        case Op("'"):
        case Op("TJ"):
            return 1;
        case Op("Td"):
        case Op("TD"):
        case Op("Tf"):
        case Op("d0"):
        case Op("l"):
        case Op("m"):
        case Op("BDC"):
        case Op("DP"):
            return 2;
        case Op("RG"):
        case Op("rg"):
        case Op("\""):
            return 3;
        case Op("K"):
        case Op("k"):
        case Op("re"):
        case Op("v"):
        case Op("y"):
            return 4;
        case Op("Tm"):
        case Op("cm"):
        case Op("c"):
        case Op("d1"):
            return 6;
        default:
            return 0;
    }
}

}  // namespace

// Returns the number of operands used. Range errors are mostly repaired or skipped here, so one
// bad operand does not end the parse.
int CContentParser::Execute(CScanner::TToken token) {
    const int needed = OperandsNeeded(token);
    if (needed > 0 && m_nOperands < needed) {
        // What a path operator can still do with the current point.
        const double x = m_dCurrentX, y = m_dCurrentY;
        // With operands missing, a path operator falls back on the current point, which keeps the
        // path alive: "5 l" at (10, 20) gives a line to (10, 20). The operands are then thrown
        // away as a whole, so 0 is returned.
        if (token == Op("l")) OnLine(x, y);
        if (token == Op("m")) OnMove(x, y);
        if (token == Op("re")) OnRectangle(x, y, 0, 0);
        if (token == Op("c") || token == Op("v") || token == Op("y")) OnCurve(x, y, x, y, x, y);
        Report(kOperandCount);
        EmptyStack();
        return 0;
    }
    // Six is the most that is read into it, by "Tm", "cm", "c" and "d1".
    double v[6];
    switch (static_cast<int>(token)) {
        case Op("'"):
        case Op("\""):
        case Op("Tj"):
        case Op("TJ"):
            return ExecuteTextShowing(token);
        case Op("B"):
        case Op("B*"):
        case Op("b"):
        case Op("b*"):
            // The path must be closed and the fill rule set before painting, as the painting call
            // works on both.
            if (token == Op("b") || token == Op("b*")) OnClosePath();
            OnFillMode(token == Op("B*") || token == Op("b*"));
            if (IsVisible()) {
                OnStrokeAndFill();
                m_bEmpty = false;
            } else {
                // A hidden path is not painted but must still be ended, or its segments would run
                // into the next path.
                OnEndPath();
            }
            return 0;
        case Op("F"):
        case Op("f"):
        case Op("f*"):
            OnFillMode(token == Op("f*"));
            if (IsVisible()) {
                OnFill();
                m_bEmpty = false;
            } else {
                OnEndPath();
            }
            return 0;
        case Op("S"):
        case Op("s"):
            if (token == Op("s")) OnClosePath();
            if (IsVisible()) {
                OnStroke();
                m_bEmpty = false;
            } else {
                OnEndPath();
            }
            return 0;
        case Op("n"):
            OnEndPath();
            return 0;
        case Op("BDC"):
        case Op("DP"):
            return ExecuteMarkedContent(token == Op("DP"));
        case Op("BMC"):
        case Op("MP"): {
            const char* tag = m_pOperands[m_nOperands - 1].Name();
            if (tag == nullptr) {
                Report(kNotAName);
            } else if (token == Op("BMC")) {
                OnBeginMarkedContent(tag, nullptr, 0);
            } else {
                OnDesignateMarkedContentPoint(tag, nullptr, 0);
            }
            return 1;
        }
        case Op("EMC"):
            OnEndMarkedContent();
            return 0;
        case Op("BI"):
            return ExecuteInlineImage();
        case Op("BT"):
            OnBeginText();
            return 0;
        case Op("ET"):
            OnEndText();
            return 0;
        case Op("BX"):
            m_bCompatibility = !IsConformanceChecked();
            return 0;
        case Op("EX"):
            m_bCompatibility = false;
            return 0;
        // For a complete image both are read inside ExecuteInlineImage, so one that arrives here
        // stands on its own.
        case Op("EI"):
        case Op("ID"):
            Report(kInvalidOperator);
            return 0;
        case Op("I"):
        case Op("rl"):
            Report(kInvalidOperator);
            EmptyStack();
            return 0;
        case Op("CS"):
        case Op("cs"):
        case Op("Do"):
        case Op("gs"):
        case Op("ri"):
        case Op("sh"): {
            const char* name = m_pOperands[m_nOperands - 1].Name();
            if (name == nullptr) {
                Report(kNotAName);
                return 1;
            }
            // State operators run even for hidden content, since visible content after it depends
            // on them. Only "Do" and "sh", which draw, are held back.
            if (token == Op("CS")) OnStrokeColorSpace(name);
            if (token == Op("cs")) OnFillColorSpace(name);
            if (token == Op("gs")) OnGraphicsStateParameters(name);
            if (token == Op("ri")) OnRenderingIntent(name);
            if (token == Op("Do") && IsVisible()) OnInvokeXObject(name);
            if (token == Op("sh") && IsVisible()) {
                OnFillWithShading(name);
                m_bEmpty = false;
            }
            return 1;
        }
        case Op("G"):
        case Op("g"):
        case Op("RG"):
        case Op("rg"):
        case Op("K"):
        case Op("k"):
        case Op("SC"):
        case Op("sc"):
        case Op("SCN"):
        case Op("scn"):
            return ExecuteColor(token);
        case Op("J"):
        case Op("j"):
        case Op("Tr"): {
            const std::int64_t value = m_pOperands[m_nOperands - 1].m_iValue;
            // Rendering modes run from 0 to 7, caps and joins from 0 to 2. A value outside is
            // reported and the setting in force is kept.
            const std::int64_t highest = token == Op("Tr") ? 7 : 2;
            if (value < 0 || value > highest) {
                ReportValue(kOutOfRange, value);
            } else if (token == Op("J")) {
                OnLineCap(static_cast<int>(value));
            } else if (token == Op("j")) {
                OnLineJoin(static_cast<int>(value));
            } else {
                OnTextRenderingMode(static_cast<int>(value));
            }
            return 1;
        }
        case Op("M"):
        case Op("w"): {
            double value = NumberAt(0);
            if (value < 0) {
                ReportValue(kOutOfRange, m_pOperands[m_nOperands - 1].m_iValue);
                // Unlike a bad cap or join, a negative value is replaced and still set: "-3 w"
                // gives a width of 0.
                value = 0.0;
            }
            if (token == Op("M")) {
                OnMiterLimit(value);
            } else {
                OnLineWidth(value);
            }
            return 1;
        }
        case Op("i"): {
            double value = NumberAt(0);
            if (value < 0 || value > 100) {
                ReportValue(kOutOfRange, m_pOperands[m_nOperands - 1].m_iValue);
                // Clamped to the nearer end of 0 to 100, so 250 is set as 100.
                value = value < 0 ? 0.0 : 100.0;
            }
            OnFlatnessTolerance(value);
            return 1;
        }
        case Op("Q"):
            OnRestore();
            return 0;
        case Op("q"):
            OnSave();
            return 0;
        case Op("T*"):
            OnMoveToNextLine(0, m_gs.m_dLeading);
            return 0;
        case Op("TD"):
        case Op("Td"):
            Numbers(2, v);
            // TD is Td that also sets the leading: "0 -14 TD" passes 14 to OnTextLeading and then
            // moves by (0, -14).
            if (token == Op("TD")) OnTextLeading(-v[1]);
            OnMoveToNextLine(v[0], v[1]);
            return 2;
        case Op("TL"):
            OnTextLeading(NumberAt(0));
            return 1;
        case Op("Tc"):
            OnCharacterSpacing(NumberAt(0));
            return 1;
        case Op("Tw"):
            OnWordSpacing(NumberAt(0));
            return 1;
        case Op("Ts"):
            OnTextRise(NumberAt(0));
            return 1;
        case Op("Tz"):
            // The operand is a percentage and the handler takes a factor, so 80 becomes 0.8.
            OnHorizontalScaling(NumberAt(0) / 100);
            return 1;
        case Op("Tf"): {
            // The font name lies below the size, hence the second entry from the top.
            const char* name = m_pOperands[m_nOperands - 2].Name();
            if (name == nullptr) {
                Report(kNotAName);
            } else {
                OnFont(name, NumberAt(0));
            }
            return 2;
        }
        case Op("Tm"):
        case Op("cm"): {
            Numbers(6, v);
            CTransformMatrix matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
            if (token == Op("Tm")) {
                OnTextMatrix(matrix);
            } else {
                OnCTM(matrix);
            }
            return 6;
        }
        case Op("W"):
        case Op("W*"):
            // The rule is set first because OnIntersectClipping takes no argument that would tell
            // it which one applies.
            OnClipPathFillMode(token == Op("W*"));
            OnIntersectClipping();
            return 0;
        case Op("c"):
            Numbers(6, v);
            OnCurve(v[0], v[1], v[2], v[3], v[4], v[5]);
            // Handlers are not asked for the current point; it is tracked here for "v" and for
            // operators short of operands.
            m_dCurrentX = v[4];
            m_dCurrentY = v[5];
            return 6;
        case Op("v"):
            Numbers(4, v);
            // "v" leaves out the first control point, which is the current point. The point must
            // therefore be updated only after this call.
            OnCurve(m_dCurrentX, m_dCurrentY, v[0], v[1], v[2], v[3]);
            m_dCurrentX = v[2];
            m_dCurrentY = v[3];
            return 4;
        case Op("y"):
            Numbers(4, v);
            // "y" leaves out the second control point, which coincides with the end point.
            OnCurve(v[0], v[1], v[2], v[3], v[2], v[3]);
            m_dCurrentX = v[2];
            m_dCurrentY = v[3];
            return 4;
        case Op("l"):
        case Op("m"):
            Numbers(2, v);
            if (token == Op("l")) {
                OnLine(v[0], v[1]);
            } else {
                OnMove(v[0], v[1]);
            }
            m_dCurrentX = v[0];
            m_dCurrentY = v[1];
            return 2;
        case Op("re"):
            Numbers(4, v);
            OnRectangle(v[0], v[1], v[2], v[3]);
            m_dCurrentX = v[0];
            m_dCurrentY = v[1];
            return 4;
        case Op("h"):
            OnClosePath();
            return 0;
        case Op("d"):
            return ExecuteDash();
        case Op("d0"):
            Numbers(2, v);
            OnGlyphWidth(v[0], v[1]);
            return 2;
        case Op("d1"):
            Numbers(6, v);
            // A glyph opened with "d1" describes a shape only and takes its colour from the text
            // that shows it. The flag is set before the handler is called, so the handler already
            // sees it.
            m_gs.m_bShapeOnlyGlyph = true;
            OnBoundingBox(v[0], v[1], v[2], v[3], v[4], v[5]);
            return 6;
        default:
            return 0;
    }
}

int CContentParser::ExecuteTextShowing(CScanner::TToken token) {
    if (token == Op("TJ")) return ExecuteTextArray();
    const CContentOperand& top = m_pOperands[m_nOperands - 1];
    const int consumed = token == Op("\"") ? 3 : 1;
    // The string is tested before anything takes effect, so a bad operand to ' or " changes
    // neither the spacing nor the line.
    if (top.m_kind != T::eTokenString) {
        Report(kNotAString);
        return consumed;
    }
    if (token == Op("\"")) {
        // For 1 0.5 (Hi) " the word spacing 1 is at depth 2 and the character spacing 0.5 at depth
        // 1. Both are set before the text is shown, as they apply to it.
        OnWordSpacing(NumberAt(2));
        OnCharacterSpacing(NumberAt(1));
    }
    // ' and " go to the next line even when the string is empty or hidden, so that later text
    // lands in the right place.
    if (token != Op("Tj")) OnMoveToNextLine(0, m_gs.m_dLeading);
    if (ShowsText(top.m_string)) {
        OnShowText(top.m_string);
        m_bEmpty = false;
    }
    return consumed;
}

int CContentParser::ExecuteTextArray() {
    const int top = m_nOperands - 1;
    if (!IsArrayAt(top)) {
        Report(kNotAnArray);
        return 1;
    }
    // An array lies on the stack between an opening and a closing entry. For [(A) -120 (B)] these
    // are entries 0 and 4, so top is 4, first is 1 and count is 3.
    const int first = FirstEntryOf(top) + 1;
    const int count = top - first;
    if (count == 0 || m_gs.m_pFont == nullptr || m_gs.m_dFontSize == 0 || !IsVisible()) return 1;
    if (m_bCheckNumbers) {
        // The handler gets the stack entries themselves, bypassing NumberAt, so its range check is
        // done here.
        for (int i = first; i < top; ++i) {
            if (m_pOperands[i].IsNumber()) CheckNumberValue(m_pOperands[i]);
        }
    }
    OnShowTextWithAdjustment(&m_pOperands[first], count);
    m_bEmpty = false;
    return 1;
}

int CContentParser::ExecuteColor(CScanner::TToken token) {
    const bool stroke =
        token == Op("G") || token == Op("RG") || token == Op("K") || token == Op("SC") || token == Op("SCN");
    if (token == Op("SC") || token == Op("sc")) return ExecuteSetColor(stroke, false);
    if (token == Op("SCN") || token == Op("scn")) return ExecuteSetColor(stroke, true);
    const bool gray = token == Op("G") || token == Op("g");
    const bool rgb = token == Op("RG") || token == Op("rg");
    const int count = gray ? 1 : rgb ? 3 : 4;
    const char* space = gray ? "DeviceGray" : rgb ? "DeviceRGB" : "DeviceCMYK";
    double values[4];
    Numbers(count, values);
    const CColor color = MakeColor(values, count);
    if (stroke) {
        // The space comes first, because the components are read in terms of the space in force.
        OnStrokeColorSpace(space);
        OnStrokeColor(color, nullptr);
    } else {
        OnFillColorSpace(space);
        OnFillColor(color, nullptr);
    }
    return count;
}

int CContentParser::ExecuteSetColor(bool stroke, bool withPattern) {
    CColorSpace* space = stroke ? m_gs.m_pStrokeColorSpace : m_gs.m_pFillColorSpace;
    int count = space != nullptr ? space->GetComponentsPerPixel() : 0;
    const char* pattern = withPattern ? m_pOperands[m_nOperands > 0 ? m_nOperands - 1 : 0].Name() : nullptr;
    if (m_nOperands == 0) pattern = nullptr;
    if (pattern != nullptr) {
        const CObjectPtr object =
            m_pContext != nullptr ? m_pContext->m_resources.GetPattern(m_pDocument, pattern) : CObjectPtr();
        const CObjectPtr paintType = object != nullptr ? object->GetEntry("PaintType") : CObjectPtr();
        // Only an uncoloured pattern, PaintType 2, takes colour components along with its name.
        // For other patterns, or one not found, the name alone is used.
        if (object == nullptr || paintType == nullptr || paintType->GetIntegerValue() != 2) count = 0;
    }
    const int taken = count + (pattern != nullptr ? 1 : 0);
    // The component limit also guards the array below, which has room for just that many. Too few
    // operands or no colour space leave the colour unchanged.
    if (space == nullptr || count > kMaxColorComponents || m_nOperands < taken) {
        Report(kOperandCount);
        EmptyStack();
        return 0;
    }
    double values[kMaxColorComponents];
    const int offset = pattern != nullptr ? 1 : 0;
    // The offset skips the pattern name on top. For "0.2 0.4 0.6 /P1 scn" with three components,
    // values[0] is NumberAt(3) = 0.2 and four operands are taken.
    for (int i = 0; i < count; ++i) values[i] = NumberAt(offset + count - 1 - i);
    const CColor color = MakeColor(values, count);
    if (stroke) {
        OnStrokeColor(color, pattern);
    } else {
        OnFillColor(color, pattern);
    }
    return taken;
}

int CContentParser::ExecuteDash() {
    if (m_nOperands == 0) {
        Report(kOperandCount);
        return 0;
    }
    const double phase = NumberAt(0);
    if (m_nOperands == 1) {
        // A phase without an array is passed on as an empty dash array, with no elements.
        OnDashPattern(nullptr, 0, phase);
        return 1;
    }
    const int arrayEnd = m_nOperands - 2;
    if (!IsArrayAt(arrayEnd)) {
        Report(kNotAnArray);
        return 2;
    }
    // For "[3 5] 6 d" the phase is entry 4 and the array ends at entry 3, so first is 1 and count
    // is 2.
    const int first = FirstEntryOf(arrayEnd) + 1;
    const int count = arrayEnd - first;
    // Guards the fixed array below. An array that is too long is dropped whole, and the dash
    // pattern in force stays.
    if (count > CGraphicsState::kMaxDash) {
        ReportValue(kOutOfRange, count);
        return 2;
    }
    double values[CGraphicsState::kMaxDash];
    for (int i = 0; i < count; ++i) {
        CContentOperand& element = m_pOperands[first + i];
        if (m_bCheckNumbers && element.IsNumber()) CheckNumberValue(element);
        values[i] = element.Number();
    }
    OnDashPattern(values, count, phase);
    return 2;
}

// Serves BDC, or DP when point is set. The properties are a name or an inline dictionary, and the
// tag lies just below them. In "/Span << /MCID 0 >> BDC" top is 4, first is 1, the tag is entry 0
// and count is 4, opening and closing entries included. For a named list count is 1.
int CContentParser::ExecuteMarkedContent(bool point) {
    const int top = m_nOperands - 1;
    const bool dictionary = IsDictionaryAt(top);
    const bool name = m_pOperands[top].m_kind == T::eTokenName;
    const int first = dictionary ? FirstEntryOf(top) : top;
    if (!dictionary && !name) {
        Report(kNotADictionary);
        Report(kNotAName);
        return 2;
    }
    // A dictionary reaching the bottom of the stack leaves no room for a
    // tag.
    if (first == 0) return 2;
    const char* tag = m_pOperands[first - 1].Name();
    if (tag == nullptr) {
        Report(kNotAName);
        return 2;
    }
    CContentOperand* properties = &m_pOperands[first];
    const int count = top - first + 1;
    if (point) {
        OnDesignateMarkedContentPoint(tag, properties, count);
    } else {
        OnBeginMarkedContent(tag, properties, count);
    }
    return 2;
}

// Inline images -----------------------------------------------------------

namespace {

// Bytes of the decoded samples of an inline image; 0 when a part is unknown
// or beyond the sides an image may have.
unsigned long long InlineImageSize(const CObjectPtr& dictionary, CDocument* document) {
    return CImage(dictionary, document).GetImageSize();
}

// The bytes samples decode to, read no further than limit.
unsigned long long DecodedBytes(const CByteStreamPtr& samples, unsigned long long limit) {
    if (samples == nullptr) return 0;
    // At least one byte, since an empty buffer would ask for 0 bytes and end the loop as if the
    // data were over; at most 65536, however much the stream prefers.
    std::vector<unsigned char> buffer(std::max(1ul, std::min(samples->GetPreferredBufferSize(), 65536ul)));
    unsigned long long got = 0;
    while (got < limit) {
        // The last read is cut to what is left: with a limit of 100000 and a 65536-byte buffer,
        // the second read asks for 34464.
        const auto want =
            static_cast<unsigned long>(std::min<unsigned long long>(buffer.size(), limit - got));
        const unsigned long read = samples->Read(buffer.data(), want);
        if (read == 0) break;
        got += read;
    }
    return got;
}

bool HasFilter(const CObjectPtr& dictionary) {
    // An inline image may use the full key or its abbreviation.
    return dictionary->GetEntry("Filter") != nullptr || dictionary->GetEntry("F") != nullptr;
}

}  // namespace

// Returns the position of the "E" of the closing "EI", or a negative value when there is none.
long long CContentParser::FindInlineDataEnd(long long start, const CObjectPtr& image) {
    CScanner& scanner = GetScanner();
    // Unfiltered samples of known size end where the size says, when "EI"
    // stands there; anything else is searched for.
    const unsigned long long size = HasFilter(image) ? 0 : InlineImageSize(image, m_pDocument);
    if (size > 0 && Seek(start + static_cast<long long>(size)) && scanner.GetToken() &&
        scanner.m_token == Op("EI"))
        return Tell() - 2;
    // The probe above may have moved the input, so the search has to go back to the first data
    // byte.
    if (!Seek(start)) return -1;
    return scanner.ScanToEndOfImage();
}

void CContentParser::CheckInlineSamples(const CObjectPtr& image) {
    // A colour-space name stands for a resource of the page when it names
    // one: size and decoding go by the resource, the dictionary keeps the
    // name.
    if (image->GetEntry("CS") == nullptr && image->GetEntry("ColorSpace") != nullptr) {
        image->AddEntry("CS", image->GetEntry("ColorSpace"));
        image->DeleteEntry("ColorSpace");
    }
    const CObjectPtr name = image->GetEntry("CS");
    CObjectPtr resource;
    if (name != nullptr && name->IsName()) resource = Resources().GetResource("ColorSpace", name->GetName());
    // The resource stands in only while the size is computed and the samples are decoded. The name
    // is put back before the error report, so OnInlineImage gets the dictionary with its name.
    if (resource != nullptr) image->AddEntry("CS", resource);
    const unsigned long long expected = InlineImageSize(image, m_pDocument);
    // An unknown size, 0, has nothing to compare with, and very large images are not decoded just
    // for this check.
    const bool checked = expected > 0 && expected <= kMaxCheckedInlineSamples;
    const unsigned long long got = checked ? DecodedBytes(image->GetDecodedStream(), expected) : 0;
    if (resource != nullptr) image->AddEntry("CS", name);
    // Only too little data is reported. Surplus goes unnoticed, because DecodedBytes stops at the
    // expected count.
    if (checked && got < expected) {
        ZAZ::IErrorContext::ReportError(
            this, new ZAZ::CError(kImageLength, "l1", static_cast<long long>(expected), "l2",
                                  static_cast<long long>(got)));
    }
}

// Handles everything from BI through EI, reading the dictionary and the data straight from the
// scanner instead of the operand stack. Even if the image cannot be decoded, parsing goes on
// behind its end.
int CContentParser::ExecuteInlineImage() {
    CScanner& scanner = GetScanner();
    const CObjectPtr image = ReadInlineDictionary();
    if (scanner.m_token != Op("ID")) {
        Report(kOperandCount);
        EmptyStack();
        return 0;
    }
    const long long start = scanner.ScanToStartOfImage();
    const long long end = FindInlineDataEnd(start, image);
    // The data end before the white space that precedes "EI", or with the
    // content.
    const long long length = end < 0 ? ZAZ::kCopyAll : end > start ? end - 1 - start : 0;
    CByteStreamPtr data = new ZAZ::CMemoryStream(0, kInlineDataBlock);
    if (length > 0 && Seek(start)) data->Copy(GetInput(), length);
    // Copying leaves the stream at its end, so it is rewound before the filters read it.
    data->Reset();
    image->SetStreamObject(new CStreamObject(data.Get()));
    const CByteStreamPtr decoded = image->GetDecodedStream();
    if (decoded == nullptr || !decoded->IsValid()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error decoding inline image");
        Report(kOperandCount);
    } else if (IsVisible()) {
        CheckInlineSamples(image);
        // The check has read the data through the filters, so the handler needs it rewound once
        // more.
        data->Reset();
        OnInlineImage(image);
        m_bEmpty = false;
    }
    // Reading resumes after "EI", found however the data ended.
    if (end < 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error with inline image");
        Report(kOperandCount);
        // Without an end mark, the bytes ahead may still be image data, which must not be read as
        // operators.
        GetScanner().SetEnd();
    } else {
        // Goes to the "E", so that the GetToken below consumes "EI" and it never reaches the
        // dispatch.
        Seek(end);
    }
    scanner.GetToken();
    return 0;
}

// Parsing -----------------------------------------------------------------

void CContentParser::Reset(bool pageSetUp) {
    CContentParserBase::Reset();
    m_bPathOpen = false;
    m_bTextMatrixSaved = false;
    m_dCurrentX = m_dCurrentY = 0;
    if (!pageSetUp) return;
    m_iRotate %= 360;
    // The remainder keeps the sign in C++, so -90 stays -90 and becomes 270 here; 450 has already
    // become 90.
    if (m_iRotate < 0) m_iRotate += 360;
    const double w = m_clipRect.right - m_clipRect.left;
    const double h = m_clipRect.top - m_clipRect.bottom;
    // The offsets turn the box back into positive coordinates. For a 612 by 792 box turned by 90,
    // (0, 0) goes to (0, 612) and (612, 0) to (0, 0). This presumes a box with its lower left
    // corner at the origin, which the translation multiplied in last provides.
    if (m_iRotate == 90) m_gs.m_ctm.LeftMultiply(CTransformMatrix(0, -1, 1, 0, 0, w));
    if (m_iRotate == 180) m_gs.m_ctm.LeftMultiply(CTransformMatrix(-1, 0, 0, -1, w, h));
    if (m_iRotate == 270) m_gs.m_ctm.LeftMultiply(CTransformMatrix(0, 1, -1, 0, h, 0));
    m_gs.m_ctm.LeftMultiply(CTransformMatrix(1, 0, 0, 1, -m_clipRect.left, -m_clipRect.bottom));
}

// Parses one content with the given context. Returns false without a context or when the parse
// stops before the end; empty content counts as success.
bool CContentParser::ParseContent(CParserContext* context, bool compatibility) {
    if (context == nullptr) return false;
    SetContext(context);
    Reset(false);
    if (GetScanner().m_token == T::eTokenEOF) {
        // The caller owns the context: none is kept past the parse.
        SetContext(nullptr);
        return true;
    }
    m_bCompatibility = compatibility;
    return Loop();
}

bool CContentParser::Loop() {
    CScanner::TToken token;
    do {
        token = GetNextOperator();
    } while (token != T::eTokenEOF && token != T::eTokenInvalid);
    // A text object or path still open at the end is reported and closed, so the handlers get an
    // end for whatever was begun.
    if (m_iGraphicsObject == eTextObject) {
        Report(kEndTextMissing);
        OnEndText();
    }
    if (m_bPathOpen) {
        if (Admits(kPathNotPainted)) Report(kPathNotPainted);
        OnEndPath();
    }
    SetContext(nullptr);
    // True only if the end of the content was reached, not an invalid token.
    return token == T::eTokenEOF;
}

}  // namespace PDF
