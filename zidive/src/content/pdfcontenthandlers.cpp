// The handlers of the content parser: graphics state, text state, resources,
// forms and marked content.
#include <cstring>
#include <string>

#include "content/pdfcontentparser.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfcontent.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kStackUnderflow = 0x80410321;
constexpr TPDFErrorCode kStackOverflow = 0x80410511;
constexpr TPDFErrorCode kUnknownFont = 0x8041050B;
constexpr TPDFErrorCode kUnknownColorSpace = 0x8041050C;
constexpr TPDFErrorCode kUnknownGraphicsState = 0x8041050D;
constexpr TPDFErrorCode kUnknownPattern = 0x8041050E;
constexpr TPDFErrorCode kUnknownXObject = 0x8041050F;
constexpr TPDFErrorCode kUnreadableForm = 0x80410515;
constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;
constexpr TPDFErrorCode kInvalidOperator = 0x80410502;
constexpr TPDFErrorCode kOperandCount = 0x80410503;

// The number of a value; 0 for anything else, an absent value included.
double RealOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0.0;
}

}  // namespace

// Falls back to one shared empty resource set when no context is attached, so callers always get a
// valid reference and their lookups need no context test of their own.
const CResources& CContentParser::Resources() const {
    static const CResources s_none{CObjectPtr()};
    return m_pContext != nullptr ? m_pContext->m_resources : s_none;
}

// Ownership passes to the caller. ParseForm obtains the parser for a nested form here and wraps
// the result in a unique_ptr, so it must be a fresh heap object.
CContentParser* CContentParser::OnCreate(CDocument* document, IByteStream* stream, const CRect& box,
                                         int rotate) {
    return new CContentParser(document, stream, box, rotate);
}

// ParseForm calls this for each nested form and passes its own context last, which this
// implementation ignores. The state the form starts from is filled in by ParseForm afterwards, not
// here.
CParserContext* CContentParser::OnCreateContext(CDocument* document, const CObjectPtr& resources,
                                                const CParserContext*) {
    return new CParserContext(document, resources);
}

// The graphics state is loaded only when the context really changes. Setting the same context
// again keeps the state the parser has reached, and a null context detaches without touching m_gs.
void CContentParser::SetContext(CParserContext* context) {
    if (context != nullptr && context != m_pContext) m_gs = context->m_gs;
    m_pContext = context;
}

// Graphics state ----------------------------------------------------------

void CContentParser::OnSave() {
    if (m_gsStack.size() >= static_cast<std::size_t>(kMaxSavedStates)) {
        // Reported once for a run of refusals: a stream of nothing but "q"
        // would otherwise report millions of times.
        if (m_nRefusedSaves++ == 0) Report(kStackOverflow);
        // The refused save is counted, not stored, so that its matching restore can be swallowed
        // in OnRestore and the outer levels stay paired.
        return;
    }
    m_gsStack.emplace_back(m_gs);
}

// Undoes the latest OnSave. Refused saves are the innermost ones, so they must be used up before
// the stack is popped: after three refusals, the next three restores only lower the counter and
// the fourth pops a state. Once the counter is back at 0, a new run of refusals is reported again.
void CContentParser::OnRestore() {
    if (m_nRefusedSaves > 0) {
        --m_nRefusedSaves;
        return;
    }
    if (m_gsStack.size() == 0) {
        // Only the first underflow is reported; later surplus restores are just counted.
        if (m_nUnderflows++ == 0) Report(kStackUnderflow);
        return;
    }
    // The text object number must survive the restore. If a state saved at -1 put its number back
    // after a second text object had ended at -2, the next one would be numbered 2 again instead
    // of 3.
    const std::int32_t textObject = m_gs.m_iTextObject;
    m_gs = m_gsStack[m_gsStack.size() - 1];
    m_gs.m_iTextObject = textObject;
    m_gsStack.ShrinkSize(m_gsStack.size() - 1, false);
}

// The new matrix goes on the left of the product, so it acts on coordinates before the matrix
// already in force. ParseForm applies a form's Matrix in the same way.
void CContentParser::OnCTM(const CTransformMatrix& matrix) {
    m_gs.m_ctm.LeftMultiply(matrix);
}

void CContentParser::OnLineWidth(double width) {
    m_gs.m_dLineWidth = width;
}

void CContentParser::OnLineCap(int cap) {
    m_gs.m_iLineCap = cap;
}

void CContentParser::OnLineJoin(int join) {
    m_gs.m_iLineJoin = join;
}

void CContentParser::OnMiterLimit(double limit) {
    m_gs.m_dMiterLimit = limit;
}

// Copies the values into the state's fixed array, so the caller's buffer may be temporary, as it
// is for the D entry. Dashes beyond kMaxDash are dropped, and a null array or a negative count
// gives an empty pattern, while the phase is stored in either case.
void CContentParser::OnDashPattern(double* values, int count, double phase) {
    if (count > CGraphicsState::kMaxDash) count = CGraphicsState::kMaxDash;
    if (count < 0 || values == nullptr) count = 0;
    for (int i = 0; i < count; ++i) m_gs.m_dDash[i] = values[i];
    m_gs.m_nDash = count;
    m_gs.m_dDashPhase = phase;
}

void CContentParser::OnRenderingIntent(const char* name) {
    m_gs.SetRenderingIntent(name);
}

void CContentParser::OnFlatnessTolerance(double flatness) {
    m_gs.m_dFlatness = flatness;
}

// Applies the entries of a named parameter dictionary one by one, in the order the dictionary
// yields them. An unknown name, or one that is no dictionary, is reported and leaves the state
// unchanged.
void CContentParser::OnGraphicsStateParameters(const char* name) {
    const CObjectPtr state = Resources().GetGraphicsState(m_pDocument, name);
    if (state == nullptr || !state->IsDictionary()) {
        ReportName(kUnknownGraphicsState, name);
        return;
    }
    for (int p = state->GetBegin(); p != state->GetEnd(); p = state->GetNext(p))
        ApplyGraphicsStateEntry(state->GetKey(p), state->GetValue(p));
}

// Routes each entry to the handler of the matching operator where there is one, so that code
// hooked into that handler sees both sources, and writes the field directly otherwise. Unknown
// keys are ignored.
void CContentParser::ApplyGraphicsStateEntry(const char* key, const CObjectPtr& value) {
    if (key == nullptr) return;
    const std::string_view k(key);
    // The value is read once in each form the keys may need. A value of another type reads as 0 or
    // false; integer stays 0 for a real, so 1.0 counts as 0 where an integer is wanted.
    const double number =
        value != nullptr && (value->IsInteger() || value->IsReal()) ? value->GetRealValue() : 0;
    const int integer = value != nullptr && value->IsInteger() ? value->GetIntegerValue() : 0;
    const bool flag = value != nullptr && value->IsBoolean() && value->GetBooleanValue();
    if (k == "LW") return OnLineWidth(number);
    if (k == "LC") return OnLineCap(integer);
    if (k == "LJ") return OnLineJoin(integer);
    if (k == "ML") return OnMiterLimit(number);
    if (k == "D") {
        // The entry holds the dash array and then the phase: [[3 2] 1] gives values 3 and 2, a
        // count of 2 and a phase of 1. Anything without an inner array is skipped, leaving the old
        // pattern.
        if (!IsArray(value) || !IsArray(value->GetAt(0))) return;
        const CObjectPtr dashes = value->GetAt(0);
        double values[CGraphicsState::kMaxDash];
        int count = 0;
        for (; count < dashes->GetSize() && count < CGraphicsState::kMaxDash; ++count)
            values[count] = RealOf(dashes->GetAt(count));
        return OnDashPattern(values, count, RealOf(value->GetAt(1)));
    }
    if (k == "RI") return OnRenderingIntent(NameOf(value));
    if (k == "OP") {
        m_gs.m_bStrokeOverprint = flag;
    } else if (k == "op") {
        m_gs.m_bFillOverprint = flag;
    } else if (k == "OPM") {
        m_gs.m_iOverprintMode = integer;
    } else if (k == "Font") {
        // The array holds the font and then its size; any other shape leaves the current font in
        // place.
        if (value == nullptr || !value->IsArray() || value->GetSize() != 2) return;
        // Kept apart from the page's resources: reading content changes no
        // resource dictionary.
        CContentOperand size(RealOf(value->GetAt(1)));
        if (m_bCheckNumbers) CheckNumberValue(size);
        std::string local = "ExtGStateFont";
        while (Resources().GetResource("Font", local.c_str()) != nullptr) local += '_';
        // Created on first need, which is why GetLocalFont tests for null. OnFont finds the font
        // registered here through that second lookup, after the context's own resources.
        if (m_localFonts == nullptr) m_localFonts = CObjectPtr(new CDictionaryObject());
        return OnFont(m_localFonts.AddResource(nullptr, "Font", (local + "%d").c_str(), value->GetAt(0)),
                      size.m_dValue);
    } else if (k == "BG" || k == "BG2" || k == "UCR" || k == "UCR2" || k == "TR" || k == "TR2" || k == "HT") {
        // The two arrays run in parallel: a key's position in keys selects its field in fields. A
        // new entry needs the same place in both, a larger loop bound and its key in the condition
        // above.
        CObjectPtr* fields[] = {&m_gs.m_pBG, &m_gs.m_pBG2, &m_gs.m_pUCR, &m_gs.m_pUCR2,
                                &m_gs.m_pTR, &m_gs.m_pTR2, &m_gs.m_pHT};
        const char* keys[] = {"BG", "BG2", "UCR", "UCR2", "TR", "TR2", "HT"};
        for (int i = 0; i < 7; ++i) {
            if (k == keys[i]) *fields[i] = value;
        }
    } else if (k == "FL") {
        OnFlatnessTolerance(number);
    } else if (k == "SM") {
        m_gs.m_dSmoothness = number;
    } else if (k == "SA") {
        m_gs.m_bStrokeAdjustment = flag;
    } else if (k == "BM") {
        m_gs.SetBlendMode(value.Get());
    } else if (k == "SMask") {
        // A dictionary installs a mask and a name removes it. A name other than None is logged but
        // still removes the mask, while a value of any other type leaves the current one alone.
        if (value != nullptr && value->IsDictionary()) {
            m_gs.m_pSoftMask = value;
        } else if (value != nullptr && value->IsName()) {
            m_gs.m_pSoftMask = nullptr;
            if (!NameIs(value, "None"))
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "GS: Soft mask {}.", value->GetName());
        }
    } else if (k == "CA") {
        m_gs.m_dStrokeAlpha = number;
    } else if (k == "ca") {
        m_gs.m_dFillAlpha = number;
    } else if (k == "AIS") {
        m_gs.m_bAlphaIsShape = flag;
    } else if (k == "TK") {
        m_gs.m_bKnockout = flag;
    }
}

// Colour ------------------------------------------------------------------

void CContentParser::SelectColorSpace(CColorSpace*& space, const char* name) {
    space = Resources().GetColorSpace(m_pDocument, name);
    if (space == nullptr) ReportName(kUnknownColorSpace, name);
}

// The old pattern is cleared before the new name is looked at, so a plain colour set after a
// pattern does not keep painting with it. An unknown pattern is reported and leaves the colour
// with no pattern.
void CContentParser::SelectColor(CColor& target, CObjectPtr& targetPattern, const CColor& color,
                                 const char* pattern) {
    target = color;
    targetPattern = nullptr;
    if (pattern == nullptr) return;
    targetPattern = Resources().GetPattern(m_pDocument, pattern);
    if (targetPattern == nullptr) ReportName(kUnknownPattern, pattern);
}

void CContentParser::OnStrokeColorSpace(const char* name) {
    SelectColorSpace(m_gs.m_pStrokeColorSpace, name);
}

void CContentParser::OnFillColorSpace(const char* name) {
    SelectColorSpace(m_gs.m_pFillColorSpace, name);
}

void CContentParser::OnStrokeColor(const CColor& color, const char* pattern) {
    SelectColor(m_gs.m_strokeColor, m_gs.m_pStrokePattern, color, pattern);
}

void CContentParser::OnFillColor(const CColor& color, const char* pattern) {
    SelectColor(m_gs.m_fillColor, m_gs.m_pFillPattern, color, pattern);
}

// XObjects ----------------------------------------------------------------

void CContentParser::OnInvokeXObject(const char* name) {
    const CObjectPtr xobject = Resources().GetXObject(m_pDocument, name);
    if (xobject == nullptr || !xobject->IsDictionary()) {
        ReportName(kUnknownXObject, name);
        return;
    }
    if (!m_bIgnoreOptionalContent && m_pDocument != nullptr) {
        const CObjectPtr oc = xobject->GetEntry("OC");
        if (oc != nullptr && !m_pDocument->DetermineOcVisibility(oc)) return;
    }
    const CObjectPtr subtype = xobject->GetEntry("Subtype");
    // Subtype decides when it says Form or Image. Otherwise the entries do: a BBox makes it a
    // form, and failing that a Width makes it an image. An object with none of these is passed
    // over without a report.
    if (NameIs(subtype, "Form") || (!NameIs(subtype, "Image") && xobject->GetEntry("BBox") != nullptr)) {
        OnInvokeFormXObject(name);
    } else if (NameIs(subtype, "Image") || xobject->GetEntry("Width") != nullptr) {
        OnInvokeImageXObject(name);
    }
}

void CContentParser::OnInvokeImageXObject(const char* name) {
    const CObjectPtr image = Resources().GetXObject(m_pDocument, name);
    // The image is decoded only to learn whether it yields data; here a usable one does no more
    // than mark the content as not empty.
    const CByteStreamPtr data = image != nullptr ? image->GetDecodedStream() : CByteStreamPtr();
    if (data != nullptr && data->IsValid()) {
        m_bEmpty = false;
    } else {
        ReportName(kUnreadableForm, name);
    }
}

// Looks the form up again by name, so it can be called without OnInvokeXObject, then refuses a
// form that is already being read further out.
void CContentParser::OnInvokeFormXObject(const char* name) {
    const CObjectPtr form = Resources().GetXObject(m_pDocument, name);
    if (form == nullptr) {
        ReportName(kUnknownXObject, name);
        return;
    }
    if (IsBeingRead(form.Get())) {
        ReportName(kFormContainsItself, name);
        return;
    }
    ParseNestedForm(form, name);
}

// Walks from this parser out through the enclosing ones and compares object identity. If form A
// draws B and B draws A, the parser of B finds A one step out and the call is refused. The walk
// relies on the links ParseForm sets before it starts a child.
bool CContentParser::IsBeingRead(const CObject* form) const {
    for (const CContentParser* parser = this; parser != nullptr; parser = parser->m_pEnclosing)
        if (parser->m_pReadForm == form) return true;
    return false;
}

void CContentParser::ParseNestedForm(const CObjectPtr& form, const char* name) {
    if (m_nFormDepth >= kMaxFormNesting) {
        ReportName(kFormTooDeep, name);
        return;
    }
    // Each invocation costs a fixed amount from the budget that nested parsers share, so a form
    // drawn over and over uses it up even when its own content is short.
    if (!Charge(kFormInvocationCost)) return;
    // The guard lasts to the end of the function and so covers both the decoding and the whole
    // parse of the form.
    const CObjectLockGuard lock(form, false);
    const CByteStreamPtr content = form->GetDecodedStream();
    if (content == nullptr || !content->IsValid()) {
        ReportName(kUnreadableForm, name);
        return;
    }
    ParseForm(form, name, content.Get());
}

// Reads a form with a child parser and a context of its own. The child starts from a copy of the
// current graphics state, so whatever the form changes there ends with it; only m_bEmpty is passed
// back.
void CContentParser::ParseForm(const CObjectPtr& form, const char* name, IByteStream* content) {
    CObjectPtr resources = form->GetEntry("Resources");
    // A form without Resources uses those of the content that draws it.
    if (resources == nullptr) resources = Resources();
    // The current clip rectangle stands in when BBox is missing or does not have exactly four
    // elements.
    CRect box = m_clipRect;
    const CObjectPtr bbox = form->GetEntry("BBox");
    if (bbox != nullptr && bbox->IsArray() && bbox->GetSize() == 4) box = bbox;

    std::unique_ptr<CContentParser> child(OnCreate(m_pDocument, content, box, 0));
    std::unique_ptr<CParserContext> context(OnCreateContext(m_pDocument, resources, m_pContext));
    if (child == nullptr || context == nullptr) return;
    context->m_gs = m_gs;
    context->m_pObject = form;
    const CObjectPtr matrix = form->GetEntry("Matrix");
    if (matrix != nullptr) {
        CTransformMatrix formMatrix;
        formMatrix = matrix;
        // Multiplied into the copy in the context, so the caller's matrix is unchanged once the
        // form is done.
        context->m_gs.m_ctm.LeftMultiply(formMatrix);
    }
    child->m_bIgnoreOptionalContent = m_bIgnoreOptionalContent;
    // The pointer is copied, not the amount, so all nesting levels draw on one budget.
    child->m_pOperatorBudget = m_pOperatorBudget;
    child->m_nFormDepth = m_nFormDepth + 1;
    // These two links are what IsBeingRead follows. They have to be set before ParseContent, since
    // the form may invoke others as it is read.
    child->m_pEnclosing = this;
    child->m_pReadForm = form.Get();
    const CObjectPtr structParents = form->GetEntry("StructParents");
    const CObjectPtr structParent = form->GetEntry("StructParent");
    // StructParents takes precedence when a form carries both keys, and values that are not
    // integers are ignored.
    if (structParents != nullptr && structParents->IsInteger()) {
        child->SetStructParents(structParents->GetIntegerValue());
    } else if (structParent != nullptr && structParent->IsInteger()) {
        child->SetStructParent(structParent->GetIntegerValue());
    }
    child->ParseContent(context.get(), false);
    // Anything drawn in the child counts as content of this parser too. An empty child is reported
    // only if its scanner met the end with the input still at position 0, so a form that holds
    // operators but draws nothing is no error.
    if (!child->m_bEmpty) {
        m_bEmpty = false;
    } else if (child->GetScanner().m_token == CScanner::eTokenEOF && child->GetInput()->Tell() == 0) {
        ReportName(kUnreadableForm, name);
    }
}

// Text --------------------------------------------------------------------

void CContentParser::OnBeginText() {
    m_gs.m_textMatrix = CTransformMatrix();
    m_gs.m_textLineMatrix = CTransformMatrix();
    // The magnitude numbers the text objects and the sign tells whether one is open. From 0, begin
    // gives 1, end gives -1, the next begin 2 and its end -2. A begin inside an open object also
    // moves on to the next number.
    m_gs.m_iTextObject = (m_gs.m_iTextObject < 0 ? -m_gs.m_iTextObject : m_gs.m_iTextObject) + 1;
}

void CContentParser::OnEndText() {
    // Ending an object that is already closed keeps the negative number, so a surplus end does no
    // harm to the numbering.
    m_gs.m_iTextObject = m_gs.m_iTextObject < 0 ? m_gs.m_iTextObject : -m_gs.m_iTextObject;
}

// The offset is measured in the axes of the line matrix, so its scale and rotation apply. With a
// and d of 2, b and c of 0, e of 10 and f of 100, a move by 5 and -12 gives e of 20 and f of 76.
void CContentParser::OnMoveToNextLine(double tx, double ty) {
    CTransformMatrix& line = m_gs.m_textLineMatrix;
    line.e += tx * line.a + ty * line.c;
    line.f += tx * line.b + ty * line.d;
    // Restarts from the line's beginning, discarding the advances that shown text has added to the
    // text matrix.
    m_gs.m_textMatrix = line;
}

void CContentParser::OnTextMatrix(CTransformMatrix& matrix) {
    m_gs.m_textMatrix = matrix;
    m_gs.m_textLineMatrix = matrix;
}

void CContentParser::OnCharacterSpacing(double spacing) {
    m_gs.m_dCharSpacing = spacing;
}

void CContentParser::OnWordSpacing(double spacing) {
    m_gs.m_dWordSpacing = spacing;
}

// The advance computations multiply by this value as it is, so 1 means normal width and 0.5 half
// of it.
void CContentParser::OnHorizontalScaling(double scaling) {
    m_gs.m_dHorizontalScaling = scaling;
}

void CContentParser::OnTextLeading(double leading) {
    // Kept with its sign turned: a leading of 12 is stored as -12, and code that reads m_dLeading
    // must expect that.
    m_gs.m_dLeading = -leading;
}

void CContentParser::OnTextRenderingMode(int mode) {
    m_gs.m_iRenderingMode = mode;
}

void CContentParser::OnTextRise(double rise) {
    m_gs.m_dRise = rise;
}

CFont* CContentParser::GetLocalFont(const char* name) {
    return m_localFonts != nullptr ? m_localFonts.GetFont(m_pDocument, name) : nullptr;
}

// Resolves the name in the context's resources first and among the local graphics state fonts
// second. A font without an encoding, or a descendant font, counts as unknown here.
void CContentParser::OnFont(const char* name, double size) {
    CFont* font = Resources().GetFont(m_pDocument, name);
    if (font == nullptr) font = GetLocalFont(name);
    if (font == nullptr || font->GetEncoding() == nullptr || font->IsDescendant()) {
        ReportName(kUnknownFont, name);
        // The document's default font stands in; without one the state
        // keeps its font.
        font = m_pDocument != nullptr ? m_pDocument->GetDefaultFont() : nullptr;
        if (font == nullptr || font->GetEncoding() == nullptr) return;
    }
    // The fields below depend only on the font and size, so an unchanged pair needs no work.
    if (font == m_gs.m_pFont && size == m_gs.m_dFontSize) return;
    m_gs.m_pFont = font;
    m_gs.m_dFontSize = size;
    m_gs.m_bCIDFont = font->IsCID();
    m_gs.m_bVertical = font->GetEncoding()->IsVertical();
    m_gs.m_dFontScale = font->GetScale();
    // The widths are stored for the current size and must be recomputed with it: a scale of 0.001,
    // a space width of 250 and a size of 12 give 3.
    m_gs.m_dSpaceWidth = m_gs.m_dFontScale * font->GetSpaceWidth() * size;
    m_gs.m_dLegacySpaceWidth = font->GetLegacySpaceWidth() * m_gs.m_dFontScale * size;
}

namespace {

// The advance of a string in a CID-keyed font, in text space before the text
// matrix: each code one byte, or two when the encoding has no one-byte CID
// for the first (a last lone byte standing for byte × 256), or the three or
// four bytes a CMap's code-space ranges give it.
double CIDAdvance(const CGraphicsState& gs, CFont& font, CEncoding& encoding, const CString& text) {
    const double tc = gs.m_dCharSpacing, tw = gs.m_dWordSpacing, th = gs.m_dHorizontalScaling;
    const double size = gs.m_dFontSize;
    const auto* cmap = dynamic_cast<const CCMapEncoding*>(&encoding);
    double advance = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char byte = text[i];
        // Without a CMap the length is 1, so the CMap is dereferenced below only when it exists.
        // Lengths of 1 and 2 are treated alike; the one-byte lookup then decides between them.
        const int length = cmap != nullptr ? cmap->GetCodeSize(text.GetData() + i, text.GetLength() - i) : 1;
        unsigned short cid = length > 2 ? cmap->GetCID(text.GetData() + i, length) : encoding.GetCID1(byte);
        const bool single = length <= 2 && cid != 0xFFFF;
        if (length > 2) {
            // The loop itself steps over one byte, so only the rest of the code is skipped here.
            i += length - 1;
            if (cid == 0xFFFF) cid = 0;
        } else if (!single) {
            // The first byte is the high one: 0x12 followed by 0x34 gives code 0x1234. The
            // increment consumes the second byte. A code with no CID is measured as CID 0.
            const unsigned short code = static_cast<unsigned short>(byte << 8 | text[++i]);
            cid = encoding.GetCID2(code);
            if (cid == 0xFFFF) cid = 0;
        }
        // Word spacing belongs to the one-byte code 32 only; a longer code that contains a byte 32
        // gets none.
        const double word = single && byte == 32 ? tw : 0.0;
        // Horizontal scaling applies to horizontal writing alone, where it covers the spacings
        // too: a width of 500 at size 10 with character spacing 1 advances 6, or 3 at a scaling of
        // 0.5.
        if (gs.m_bVertical) {
            advance += 0.001 * font.GetW1(cid) * size + tc + word;
        } else {
            advance += (tc + 0.001 * font.GetW0(cid) * size) * th + word * th;
        }
    }
    return advance;
}

// Measures a string whose codes are single bytes. With width 500, font scale 0.001, size 12,
// character spacing 0.5 and word spacing 2, a space advances 8.5 before scaling. A font without
// widths still advances by the spacings.
double SimpleAdvance(const CGraphicsState& gs, CFont& font, const CString& text) {
    const double* widths = font.GetWidths();
    double advance = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char byte = text[i];
        const double width = widths != nullptr ? widths[byte] : 0.0;
        advance += (width * gs.m_dFontScale * gs.m_dFontSize + gs.m_dCharSpacing +
                    (byte == 32 ? gs.m_dWordSpacing : 0.0)) *
                   gs.m_dHorizontalScaling;
    }
    return advance;
}

}  // namespace

// Moves the text matrix past the string without drawing. The advance runs along the matrix's
// second axis in vertical writing and its first otherwise. The line matrix stays put, so the next
// line move still starts from the line's beginning. Without a font nothing moves.
void CContentParser::OnText(const CString& text) {
    CFont* font = m_gs.m_pFont;
    if (font == nullptr) return;
    CEncoding* encoding = font->GetEncoding();
    double advance = 0;
    if (m_gs.m_bCIDFont) {
        if (encoding == nullptr) return;
        advance = CIDAdvance(m_gs, *font, *encoding, text);
    } else {
        advance = SimpleAdvance(m_gs, *font, text);
    }
    CTransformMatrix& matrix = m_gs.m_textMatrix;
    if (m_gs.m_bVertical) {
        matrix.e += advance * matrix.c;
        matrix.f += advance * matrix.d;
    } else {
        matrix.e += advance * matrix.a;
        matrix.f += advance * matrix.b;
    }
}

void CContentParser::OnAdjustment(double adjustment) {
    // Adjustments are thousandths of the font size and are subtracted: 200 at size 10 gives -2,
    // which moves horizontal text back.
    const double t = -adjustment * 0.001 * m_gs.m_dFontSize;
    CTransformMatrix& matrix = m_gs.m_textMatrix;
    if (m_gs.m_bVertical) {
        matrix.e += t * matrix.c;
        matrix.f += t * matrix.d;
    } else {
        matrix.e += t * m_gs.m_dHorizontalScaling * matrix.a;
        matrix.f += t * m_gs.m_dHorizontalScaling * matrix.b;
    }
}

// The elements must be handled in order, because each one starts from the text matrix the one
// before it left.
void CContentParser::OnShowTextWithAdjustment(CContentOperand* elements, int count) {
    for (int i = 0; i < count; ++i) {
        if (elements[i].m_kind == CScanner::eTokenString && elements[i].m_string.GetLength() > 0) {
            OnText(elements[i].m_string);
        } else {
            OnAdjustment(elements[i].m_dValue);
        }
    }
}

// Marked content ----------------------------------------------------------

void CContentParser::OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) {
    if (m_iMarkedContentDepth >= kMaxMarkedContentDepth) {
        // Its EMC must pop nothing: the content after it keeps the
        // visibility of the level the refused BDC stood in.
        if (m_nRefusedMarkedContents++ == 0)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Marked content stack overflow.");
        return;
    }
    // A new level inherits the visibility around it. Content nested in a hidden group therefore
    // stays hidden whatever its own group says, and marked content that names no known group
    // changes nothing.
    const unsigned char visible = m_pVisibility[m_iMarkedContentDepth];
    // The depth may reach kMaxMarkedContentDepth itself, and entry 0 is the level outside all
    // marked content, so the array needs one element more than that limit.
    m_pVisibility[++m_iMarkedContentDepth] = visible;
    if (!visible || m_bIgnoreOptionalContent || m_pDocument == nullptr || tag == nullptr ||
        std::strcmp(tag, "OC") != 0 || count != 1 || properties == nullptr ||
        properties->m_kind != CScanner::eTokenName)
        return;
    const CObjectPtr group = Resources().GetProperties(m_pDocument, properties->Name());
    if (group != nullptr)
        m_pVisibility[m_iMarkedContentDepth] = m_pDocument->DetermineOcVisibility(group) ? 1 : 0;
}

void CContentParser::OnEndMarkedContent() {
    // Refused levels are the innermost and close first, as with the saved graphics states.
    if (m_nRefusedMarkedContents > 0) {
        --m_nRefusedMarkedContents;
        return;
    }
    if (m_iMarkedContentDepth <= 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Marked content stack underflow.");
        return;
    }
    --m_iMarkedContentDepth;
}

// Turns the operands of a marked-content operator into one object. Operands left over after a
// complete value are reported, but the value is still returned.
CObjectPtr CContentParser::GetMCProperties(const CContentOperand* first, int count) {
    if (first == nullptr || count <= 0) return CObjectPtr();
    const CContentOperand* position = first;
    const CContentOperand* end = first + count;
    CObjectPtr value = DoGetMCProperties(position, end);
    // A null result alone is no error, since a null operand is a proper value. Failure is told
    // apart by position having been set to null as well.
    if (value == nullptr && position == nullptr) {
        Report(kInvalidOperator);
        return CObjectPtr();
    }
    if (position != end) Report(kOperandCount);
    return value;
}

namespace {

// Values nest this deep at most in marked-content properties: the operand
// stack bounds their size, this their recursion.
constexpr int kMaxPropertiesNesting = 64;

CObjectPtr ReadProperty(const CContentOperand*& position, const CContentOperand* end, int depth);

// Reads an array or dictionary whose opening token is at position and leaves position just behind
// the closing one. For a dictionary of MCID and 3, it steps over the opening, the name, the
// integer and the closing. If the closing token is missing, the whole value fails.
CObjectPtr ReadContainer(const CContentOperand*& position, const CContentOperand* end, int depth,
                         bool dictionary) {
    const CScanner::TToken closing = dictionary ? CScanner::eTokenDictEnd : CScanner::eTokenArrayEnd;
    CObjectPtr container = dictionary ? CObjectPtr(new CDictionaryObject()) : CObjectPtr(new CArrayObject());
    ++position;
    while (position != nullptr && position < end && position->m_kind != closing) {
        const char* key = nullptr;
        if (dictionary) {
            key = position->Name();
            // A key that is no name ends the loop short of the closing token, which the check
            // after it turns into a failure.
            if (key == nullptr) break;
            ++position;
        }
        CObjectPtr value = ReadProperty(position, end, depth + 1);
        // A failure deeper down is passed straight up, so no partly filled container is returned.
        if (position == nullptr) return CObjectPtr();
        if (dictionary) {
            container->AddEntry(key, value);
        } else {
            container->Add(value);
        }
    }
    if (position == nullptr || position >= end || position->m_kind != closing) {
        position = nullptr;
        return CObjectPtr();
    }
    ++position;
    return container;
}

// position becomes null when the entries form no value.
CObjectPtr ReadProperty(const CContentOperand*& position, const CContentOperand* end, int depth) {
    // The outermost value has depth 0 and each container adds one. Going past the limit fails the
    // whole value rather than cutting it short.
    if (position >= end || depth > kMaxPropertiesNesting) {
        position = nullptr;
        return CObjectPtr();
    }
    const CContentOperand& entry = *position;
    switch (entry.m_kind) {
        case CScanner::eTokenNull:
            ++position;
            return CObjectPtr();
        case CScanner::eTokenFalse:
        case CScanner::eTokenTrue:
            ++position;
            return new CBooleanObject(entry.m_bValue);
        case CScanner::eTokenInteger:
            ++position;
            return new CIntegerObject(static_cast<long long>(entry.m_iValue));
        case CScanner::eTokenReal:
            ++position;
            return new CRealObject(entry.m_dValue);
        case CScanner::eTokenString:
            ++position;
            return new CStringObject(entry.m_string);
        case CScanner::eTokenName:
            ++position;
            return new CNameObject(static_cast<const char*>(entry.m_name));
        case CScanner::eTokenArrayBegin:
            return ReadContainer(position, end, depth, false);
        case CScanner::eTokenDictBegin:
            return ReadContainer(position, end, depth, true);
        // Tokens that cannot begin a value end up here, such as a closing bracket of the wrong
        // kind inside a container.
        default:
            position = nullptr;
            return CObjectPtr();
    }
}

}  // namespace

// Starts the recursion at depth 0. The caller's position is advanced in place, which lets
// GetMCProperties see how far the value reached.
CObjectPtr DoGetMCProperties(const CContentOperand*& position, const CContentOperand* end) {
    return ReadProperty(position, end, 0);
}

}  // namespace PDF
