/*
 * Turns drawing calls into the operators of a PDF content stream, written as text to a buffered
 * output. Painting a path is spread over several calls, so closing and clipping are only noted as
 * pending and written once the painting operator, or the next subpath, is known. The methods here
 * keep a path and a text object from being open together: starting one ends the other, and
 * operators such as cm, Do, sh and BI end both first. Inline images take a separate route, in
 * which their values are freed of references and their samples checked before a byte is written.
 * EndStream comes last; it closes what is open, flushes and gives up the output.
 */
#include "content/pdfcontentgenerator.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "content/pdfcontentreader.h"
#include "radeze/bselog.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Room for any number RealText writes (at most 39 integer digits and ".0",
// or "0." with 37 zeros and 12 digits), its sign and terminator.
constexpr int kNumberText = 64;
// Colour components keep at most this many fraction digits by default.
constexpr int kColorFractionDigits = 7;
// ... and at most this many when a precision is set.
constexpr int kSetColorFractionDigits = 3;

// Turns an inline image's values into values without references. Every
// value is visited through its own path, so a shared node costs each time;
// the entry budget bounds that work and the depth bound the recursion.
class CDirectValues {
public:
    // The value with each reference replaced by what it refers to, the same
    // pointer when it holds none; false when that cannot be done.
    bool Resolve(const CObjectPtr& value, CObjectPtr& direct) { return Resolve(value, 0, false, direct); }

private:
    // Lookup is true only for the fourth element of an Indexed colour space and is passed on
    // through references, since a stream is accepted in that place alone. After a false result the
    // content of direct means nothing, and callers drop it.
    bool Resolve(const CObjectPtr& value, int depth, bool lookup, CObjectPtr& direct) {
        // Following a reference adds to the depth just as nesting does, so references that lead
        // back to themselves end here too.
        if (++m_nEntries > CContentGenerator::kMaxInlineValueEntries ||
            depth > CContentGenerator::kMaxInlineValueDepth)
            return false;
        // The value itself is the default answer; callers compare pointers to learn whether
        // anything was replaced.
        direct = value;
        if (value == nullptr) return true;
        switch (value->GetType()) {
            case eIndirect:
                // A palette may be given as a stream or as a string; an inline image can hold only
                // the string, so the stream's bytes are turned into one. A reference to any other
                // stream fails the whole value.
                if (value->IsStream()) return lookup && ReadLookup(value, direct);
                return Resolve(value->GetValueObject(), depth + 1, lookup, direct);
            case eStream:
                return false;
            case eArray:
                return ResolveArray(value, depth, direct);
            case eDictionary:
                return ResolveDictionary(value, depth, direct);
            default:
                return true;
        }
    }

    // [/Indexed base hival lookup], "I" abbreviating the family inline.
    static bool IsIndexedSpace(const CObjectPtr& array) {
        if (array->GetSize() != 4) return false;
        const CObjectPtr family = array->GetAt(0);
        return family != nullptr && (family->NameIs("Indexed") || family->NameIs("I"));
    }

    // Copies only on the first change. For [1 2 0 R 3] the number 1 is passed over, the reference
    // makes a new array that receives 1 and then the resolved value, and 3 is added after it. With
    // no reference anywhere the original array is returned, and the document's own array is never
    // altered.
    bool ResolveArray(const CObjectPtr& array, int depth, CObjectPtr& direct) {
        const int size = array->GetSize();
        const bool indexed = IsIndexedSpace(array);
        CObjectPtr copy;
        for (int index = 0; index < size; ++index) {
            const CObjectPtr element = array->GetAt(index);
            CObjectPtr resolved;
            if (!Resolve(element, depth + 1, indexed && index == 3, resolved)) return false;
            // The copy holds the earlier elements as they are: each of them resolved to itself, or
            // the copy would exist already.
            if (resolved.Get() != element.Get() && copy == nullptr) {
                copy = new CArrayObject();
                for (int before = 0; before < index; ++before) copy->Add(array->GetAt(before));
            }
            if (copy != nullptr) copy->Add(resolved);
        }
        if (copy != nullptr) direct = copy;
        return true;
    }

    // All values are resolved before a new dictionary is made, so one without references comes
    // back as the same pointer. The keys are held as pointers rather than copies until the new
    // dictionary is filled.
    bool ResolveDictionary(const CObjectPtr& dictionary, int depth, CObjectPtr& direct) {
        std::vector<std::pair<const char*, CObjectPtr>> entries;
        bool changed = false;
        const int end = dictionary->GetEnd();
        for (int position = dictionary->GetBegin(); position != end;
             position = dictionary->GetNext(position)) {
            const CObjectPtr value = dictionary->GetValue(position);
            CObjectPtr resolved;
            if (!Resolve(value, depth + 1, false, resolved)) return false;
            changed = changed || resolved.Get() != value.Get();
            entries.emplace_back(dictionary->GetKey(position), resolved);
        }
        if (!changed) return true;
        direct = new CDictionaryObject();
        for (const auto& [key, value] : entries) direct->AddEntry(key, value);
        return true;
    }

    // The decoded bytes of a palette stream as a string.
    static bool ReadLookup(const CObjectPtr& stream, CObjectPtr& direct) {
        const CByteStreamPtr data = stream->GetDecodedStream();
        if (data == nullptr || !data->IsValid()) return false;
        unsigned char bytes[CContentGenerator::kMaxLookupBytes];
        unsigned long length = 0;
        // A read may deliver less than was asked for, so reading goes on until the buffer is full
        // or a read gives nothing. The string gets at most kMaxLookupBytes bytes.
        while (length < sizeof bytes) {
            const unsigned long got = data->Read(bytes + length, sizeof bytes - length);
            if (got == 0) break;
            length += got;
        }
        direct = new CStringObject(bytes, static_cast<int>(length));
        return true;
    }

    // Counts across all calls on one object and is never reset, so one resolver covers a whole
    // image dictionary: many small entries use up the budget as one large entry does.
    int m_nEntries = 0;
};

// Everything data holds from its start; nothing for null.
std::vector<unsigned char> ReadAll(IByteStream* data) {
    std::vector<unsigned char> bytes;
    // Data that cannot be rewound give the same empty result as null. Rewinding first also lets
    // the same data be read by TakesInlineImage and then again by InlineImage.
    if (data == nullptr || !data->Reset()) return bytes;
    unsigned char buffer[4096];
    while (const unsigned long got = data->Read(buffer, sizeof buffer))
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

// The six white-space bytes of PDF: null, tab, line feed, form feed, carriage return and space.
// The vertical tab (11) is not one of them, which is why isspace would not do.
bool IsWhiteSpace(unsigned char byte) {
    return byte == 0 || byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 32;
}

bool IsDelimiter(unsigned char byte) {
    // The test for zero is needed because strchr also finds the terminator of its string and would
    // report a null byte as a delimiter.
    return byte != 0 && std::strchr("()<>[]{}/%", byte) != nullptr;
}

// Whether inline-image data hold "EI" after white space and before white
// space, a delimiter or their end (the data are written between "ID" and a
// line feed, and "\nEI"): a reader that looks for the end of the data could
// stop there and read the rest as operators.
bool HoldsEndMarker(const std::vector<unsigned char>& data) {
    // Written as i + 1 < size because size - 1 would wrap round for empty data.
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] != 'E' || data[i + 1] != 'I') continue;
        // The ends of the data count as white space: "EI" as the first two bytes follows the line
        // feed after ID, and as the last two it precedes the line feed written before the real EI.
        // "xEI " and " EIx" are no markers.
        const bool after = i + 2 == data.size() || IsWhiteSpace(data[i + 2]) || IsDelimiter(data[i + 2]);
        if (after && (i == 0 || IsWhiteSpace(data[i - 1]))) return true;
    }
    return false;
}

// An indirect colour space is named rather than written.
bool IsIndirectColorSpace(const char* key, const CObjectPtr& value) {
    return key != nullptr && std::strcmp(key, "CS") == 0 && value != nullptr && value->GetType() == eIndirect;
}

}  // namespace

// The buffered output is created even for a null stream, so its presence says nothing; the flag
// records whether there is anywhere to write. Without a stream WriteText drops its text while the
// path and text states are still kept.
CContentGenerator::CContentGenerator(IByteStream* stream)
    : CGenerator(new ZAZ::CBufferedOutputStream(stream, false), false), m_bHasStream(stream != nullptr) {}

CContentGenerator::~CContentGenerator() = default;

// ------------------------------------------------------------------ writing

void CContentGenerator::WriteText(const char* text) {
    if (HasStream() && text != nullptr)
        GetOutput()->Write(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

void CContentGenerator::WriteSpace() {
    if (HasStream()) GetOutput()->WriteChar(' ');
}

void CContentGenerator::WriteNumber(double value) {
    char text[kNumberText];
    WriteText(RealText(value, text, kNumberText, m_iPrecision));
}

void CContentGenerator::WriteColorNumber(double value) {
    // A precision of -1 means none is set and gives 7 fraction digits; a precision of 5 is cut to
    // 3, and one of 2 stays 2.
    const int fraction =
        m_iPrecision == -1 ? kColorFractionDigits : std::min(m_iPrecision, kSetColorFractionDigits);
    char text[kNumberText];
    WriteText(RealText(value, text, kNumberText, m_iPrecision, fraction));
}

// Spaces go between the numbers only, so op must bring its own leading space, as in " re\n".
// WriteColor puts a space after each operand instead, and its operators have none.
void CContentGenerator::WriteNumbers(const double* values, int count, const char* op) {
    for (int i = 0; i < count; ++i) {
        if (i != 0) WriteSpace();
        WriteNumber(values[i]);
    }
    WriteText(op);
}

void CContentGenerator::WriteColor(const CColor& color, const char* pattern, const char* op) {
    // The count is held to the array's size as well, so a colour claiming more components than it
    // can store does not read past them.
    for (int i = 0; i < color.m_count && i < CColor::kMaxComponents; ++i) {
        WriteColorNumber(color.m_components[i]);
        WriteSpace();
    }
    // The pattern name follows the components because scn and SCN take it as their last operand;
    // an uncoloured pattern has both.
    if (pattern != nullptr) {
        WriteName(pattern);
        WriteSpace();
    }
    WriteText(op);
}

// Leaves the pending flag set; EndPendingPath and Paint clear it. W only marks the path, and the
// clip takes effect with the painting operator or n that follows, so this must be written directly
// before one of those.
void CContentGenerator::WriteClip() {
    if (m_bClipPending) WriteText(m_bEvenOddClip ? "W*\n" : "W\n");
}

// ------------------------------------------------------------------- states

void CContentGenerator::EndPendingPath() {
    if (!m_bPathOpen) return;
    if (m_bClosePending) WriteText("h\n");
    WriteClip();
    WriteText("n\n");
    m_bClosePending = m_bClipPending = m_bPathOpen = false;
}

// A close is pending only while a path is open, so h cannot appear without one. The path itself
// stays open for the next subpath.
void CContentGenerator::WritePendingClose() {
    if (m_bClosePending) WriteText("h\n");
    m_bClosePending = false;
}

// Does nothing outside a text object, so an EndText after an operator that already closed the text
// writes no second ET. Text shown after such an operator is dropped until the next BeginText.
void CContentGenerator::CloseText() {
    if (!m_bInTextObject) return;
    WriteText("ET\n");
    m_bInTextObject = false;
}

void CContentGenerator::StartSubpath() {
    CloseText();
    WritePendingClose();
}

// Knows no name for any space, which makes InlineImage fall back to DeviceGray.
const char* CContentGenerator::OnInlineColorSpaceName(const CObjectPtr&) {
    return nullptr;
}

// ----------------------------------------------------------- graphics state

bool CContentGenerator::Save() {
    CloseText();
    WriteText("q\n");
    return true;
}

// The path is ended before Q, so a clip still pending is applied in the state being left and goes
// away with it.
bool CContentGenerator::Restore() {
    EndPendingPath();
    CloseText();
    WriteText("Q\n");
    return true;
}

void CContentGenerator::CTM(const CTransformMatrix& m) {
    // An identity matrix returns before anything is ended, so an open path or text object carries
    // on undisturbed.
    if (m.IsIdentity()) return;
    EndPendingPath();
    CloseText();
    const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    WriteNumbers(values, 6, " cm\n");
}

void CContentGenerator::LineWidth(double width) {
    WriteNumbers(&width, 1, " w\n");
}

void CContentGenerator::LineCap(int cap) {
    char text[kNumberText];
    CGenerator::sprintf(text, "%d J\n", cap);
    WriteText(text);
}

void CContentGenerator::LineJoin(int join) {
    char text[kNumberText];
    CGenerator::sprintf(text, "%d j\n", join);
    WriteText(text);
}

void CContentGenerator::MiterLimit(double limit) {
    WriteNumbers(&limit, 1, " M\n");
}

// Each value is followed by a space: {3, 2} with phase 0 gives "[3 2 ] 0 d". A count of 0 gives
// "[] 0 d", a solid line.
void CContentGenerator::DashPattern(const double* values, int count, double phase) {
    WriteText("[");
    for (int i = 0; i < count; ++i) {
        WriteNumber(values[i]);
        WriteSpace();
    }
    WriteText("] ");
    WriteNumbers(&phase, 1, " d\n");
}

void CContentGenerator::RenderingIntent(const char* name) {
    if (name == nullptr) return;
    WriteName(name);
    WriteText(" ri\n");
}

void CContentGenerator::FlatnessTolerance(double flatness) {
    WriteNumbers(&flatness, 1, " i\n");
}

void CContentGenerator::SetGraphicsStateParameters(const char* name) {
    if (name == nullptr) return;
    WriteName(name);
    WriteText(" gs\n");
}

// ------------------------------------------------------------------- colour

void CContentGenerator::FillColorSpace(const char* name) {
    // The null test matters: SetColorSpace takes null to mean the Pattern space, whereas here it
    // means that nothing is set.
    if (name != nullptr) SetColorSpace(name, false);
}

void CContentGenerator::StrokeColorSpace(const char* name) {
    if (name != nullptr) SetColorSpace(name, true);
}

void CContentGenerator::FillColor(const CColor& color, const char* pattern) {
    WriteColor(color, pattern, "scn\n");
}

void CContentGenerator::StrokeColor(const CColor& color, const char* pattern) {
    WriteColor(color, pattern, "SCN\n");
}

void CContentGenerator::SetColorSpace(const char* name, bool stroke) {
    if (name == nullptr) return WriteText(stroke ? "/Pattern CS\n" : "/Pattern cs\n");
    WriteName(name);
    WriteText(stroke ? " CS\n" : " cs\n");
}

void CContentGenerator::SetColor(const CColor& color, const char* pattern, bool stroke) {
    WriteColor(color, pattern, stroke ? "SCN\n" : "scn\n");
}

// The device operators choose the space and the colour in one step, so no cs or CS is needed. The
// array c must hold 1, 3 or 4 values for gray, RGB or CMYK; for any other type nothing is written.
void CContentGenerator::SetColorSpaceAndColor(DOC::IColorSpace::TType type, const double* c, bool stroke) {
    int count = 0;
    const char* op = nullptr;
    switch (type) {
        case DOC::IColorSpace::eDeviceGray:
            count = 1;
            op = stroke ? " G\n" : " g\n";
            break;
        case DOC::IColorSpace::eDeviceRGB:
            count = 3;
            op = stroke ? " RG\n" : " rg\n";
            break;
        case DOC::IColorSpace::eDeviceCMYK:
            count = 4;
            op = stroke ? " K\n" : " k\n";
            break;
        default:
            return;
    }
    for (int i = 0; i < count; ++i) {
        if (i != 0) WriteSpace();
        WriteColorNumber(c[i]);
    }
    WriteText(op);
}

// The open path and text object are ended even when the name is null and false is returned.
bool CContentGenerator::FillWithShading(const char* name) {
    EndPendingPath();
    CloseText();
    if (name == nullptr) return false;
    WriteName(name);
    WriteText(" sh\n");
    return true;
}

// --------------------------------------------------------------------- path

bool CContentGenerator::Move(double x, double y) {
    StartSubpath();
    const double values[] = {x, y};
    WriteNumbers(values, 2, " m\n");
    m_bPathOpen = true;
    // The current point is kept for Curve, which compares its first control point with it.
    m_dCurrentX = x;
    m_dCurrentY = y;
    return true;
}

bool CContentGenerator::Line(double x, double y) {
    if (!m_bPathOpen) return false;
    const double values[] = {x, y};
    WriteNumbers(values, 2, " l\n");
    m_dCurrentX = x;
    m_dCurrentY = y;
    return true;
}

bool CContentGenerator::Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!m_bPathOpen) return false;
    // Picks the shortest operator. From (0, 0), control points (0, 0) and (10, 20) with end (30,
    // 20) give "10 20 30 20 v", as v takes the current point for its first control point. Control
    // points (5, 5) and (30, 20) with the same end give "5 5 30 20 y", as y takes the end for its
    // second. The comparison is exact and uses the values passed in, not their rounded text.
    if (x1 == m_dCurrentX && y1 == m_dCurrentY) {
        const double values[] = {x2, y2, x3, y3};
        WriteNumbers(values, 4, " v\n");
    } else if (x2 != x3 || y2 != y3) {
        const double values[] = {x1, y1, x2, y2, x3, y3};
        WriteNumbers(values, 6, " c\n");
    } else {
        const double values[] = {x1, y1, x3, y3};
        WriteNumbers(values, 4, " y\n");
    }
    m_dCurrentX = x3;
    m_dCurrentY = y3;
    return true;
}

bool CContentGenerator::Rectangle(double x, double y, double w, double h) {
    StartSubpath();
    const double values[] = {x, y, w, h};
    WriteNumbers(values, 4, " re\n");
    m_bPathOpen = true;
    // After re the current point is the corner given by x and y, because the operator closes its
    // subpath there.
    m_dCurrentX = x;
    m_dCurrentY = y;
    return true;
}

bool CContentGenerator::CloseSubpath() {
    // Only noted, so that StrokePath can write the single operator s in place of h and S. Closing
    // twice in a row still yields one close.
    if (m_bPathOpen) m_bClosePending = true;
    return m_bPathOpen;
}

void CContentGenerator::SetFillMode(bool evenOdd) {
    m_bEvenOddFill = evenOdd;
}

bool CContentGenerator::SetClipPath() {
    if (m_bPathOpen) m_bClipPending = true;
    return m_bPathOpen;
}

void CContentGenerator::SetClipPathFillMode(bool evenOdd) {
    // The rule is read when the clip is written, not when SetClipPath is called, and it stays in
    // force for later paths until set again.
    m_bEvenOddClip = evenOdd;
}

// With a close pending, closingOp is the form of the operator that closes by itself; null means
// there is none, as for filling, and h is written first. A closed path with a pending clip thus
// gives W and s when stroked, but h, W and f when filled. Returns false, writing nothing, when no
// path is open.
bool CContentGenerator::Paint(const char* op, const char* closingOp) {
    if (!m_bPathOpen) return false;
    if (m_bClosePending && closingOp == nullptr) WriteText("h\n");
    WriteClip();
    WriteText(m_bClosePending && closingOp != nullptr ? closingOp : op);
    m_bClosePending = m_bClipPending = m_bPathOpen = false;
    return true;
}

bool CContentGenerator::StrokePath() {
    return Paint("S\n", "s\n");
}

bool CContentGenerator::FillPath() {
    // Filling has no closing variant, hence the null.
    return Paint(m_bEvenOddFill ? "f*\n" : "f\n", nullptr);
}

bool CContentGenerator::StrokeAndFillPath() {
    return m_bEvenOddFill ? Paint("B*\n", "b*\n") : Paint("B\n", "b\n");
}

bool CContentGenerator::EndNoPaintPath() {
    if (!m_bPathOpen) return false;
    EndPendingPath();
    return true;
}

void CContentGenerator::InvokeXObject(const char* name) {
    if (name == nullptr) return;
    EndPendingPath();
    CloseText();
    WriteName(name);
    WriteText(" Do\n");
}

// --------------------------------------------------------------------- text

void CContentGenerator::BeginText() {
    // The path must end before BT, since a text object cannot begin inside a path.
    EndPendingPath();
    WriteText("BT\n");
    m_bInTextObject = true;
}

void CContentGenerator::EndText() {
    CloseText();
}

void CContentGenerator::CharacterSpacing(double spacing) {
    WriteNumbers(&spacing, 1, " Tc\n");
}

void CContentGenerator::WordSpacing(double spacing) {
    WriteNumbers(&spacing, 1, " Tw\n");
}

void CContentGenerator::HorizontalScaling(double factor) {
    // Tz takes a percentage, so a factor of 1 is written as 100.
    const double percent = factor * 100;
    WriteNumbers(&percent, 1, " Tz\n");
}

void CContentGenerator::TextLeading(double leading) {
    WriteNumbers(&leading, 1, " TL\n");
}

void CContentGenerator::TextRise(double rise) {
    WriteNumbers(&rise, 1, " Ts\n");
}

void CContentGenerator::TextRenderingMode(int mode) {
    const double value = mode;
    WriteNumbers(&value, 1, " Tr\n");
}

void CContentGenerator::Font(const char* name, double size) {
    WriteName(name);
    WriteSpace();
    WriteNumbers(&size, 1, " Tf\n");
}

void CContentGenerator::MoveToNextLine(double tx, double ty) {
    const double values[] = {tx, ty};
    WriteNumbers(values, 2, " Td\n");
}

void CContentGenerator::TextMatrix(const CTransformMatrix& m) {
    const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    WriteNumbers(values, 6, " Tm\n");
}

// Writes the bare operand without an operator, as Adjustment does; the caller supplies what goes
// around it.
void CContentGenerator::Text(const CString& text) {
    WriteString(text);
}

void CContentGenerator::Adjustment(double adjustment) {
    WriteNumber(adjustment);
}

void CContentGenerator::ShowText(const CString& text) {
    // Outside a text object the text is dropped without notice; of the four methods that show
    // text, only ShowTextWithAdjustment reports this.
    if (!m_bInTextObject) return;
    WriteString(text);
    WriteText(" Tj\n");
}

void CContentGenerator::ShowTextQuote(const CString& text) {
    if (!m_bInTextObject) return;
    WriteString(text);
    WriteText("'\n");
}

void CContentGenerator::ShowTextDblQuote(double wordSpacing, double characterSpacing, const CString& text) {
    if (!m_bInTextObject) return;
    WriteNumber(wordSpacing);
    WriteSpace();
    // No space is needed after this number, because the opening delimiter of the string ends it.
    WriteNumber(characterSpacing);
    WriteString(text);
    WriteText("\"\n");
}

// Makes strings and numbers alternate strictly. The strings A and B followed by -20 and -30 come
// out as A, 0, B, -20, an empty string, -30. The added 0 moves nothing and the empty string shows
// nothing, and they also keep two numbers from running together. An element of any other kind than
// a string is written through its m_dValue.
bool CContentGenerator::ShowTextWithAdjustment(const CContentOperand* elements, int count) {
    if (!m_bInTextObject) return false;
    WriteText("[");
    bool afterString = false;
    for (int i = 0; i < count; ++i) {
        const CContentOperand& element = elements[i];
        if (element.m_kind == CScanner::eTokenString) {
            if (afterString) WriteText("0");
            WriteString(element.m_string);
            afterString = true;
        } else {
            if (!afterString) WriteText("<>");
            WriteNumber(element.m_dValue);
            afterString = false;
        }
    }
    WriteText("] TJ\n");
    return true;
}

void CContentGenerator::GlyphWidth(double wx, double wy) {
    const double values[] = {wx, wy};
    WriteNumbers(values, 2, " d0\n");
}

void CContentGenerator::BoundingBox(double wx, double wy, double llx, double lly, double urx, double ury) {
    const double values[] = {wx, wy, llx, lly, urx, ury};
    WriteNumbers(values, 6, " d1\n");
}

// ----------------------------------------------------------- marked content

void CContentGenerator::WriteMarkedContentOperands(const CContentOperand* operands, int count, bool point) {
    for (int i = 0; i < count; ++i) {
        const CContentOperand& operand = operands[i];
        switch (operand.m_kind) {
            case CScanner::eTokenNull:
                WriteText("null ");
                break;
            case CScanner::eTokenFalse:
                WriteText("false ");
                break;
            case CScanner::eTokenTrue:
                WriteText("true ");
                break;
            case CScanner::eTokenInteger:
                WriteInt(operand.m_iValue);
                WriteSpace();
                break;
            case CScanner::eTokenReal:
                WriteNumber(operand.m_dValue);
                WriteSpace();
                break;
            case CScanner::eTokenString:
                WriteString(operand.m_string);
                break;
            case CScanner::eTokenName:
                WriteName(operand.m_name);
                WriteSpace();
                break;
            case CScanner::eTokenArrayBegin:
                WriteText("[");
                break;
            case CScanner::eTokenArrayEnd:
                WriteText("]");
                break;
            case CScanner::eTokenDictBegin:
                WriteText("<<");
                break;
            case CScanner::eTokenDictEnd:
                WriteText(">>");
                break;
            default:
                break;
        }
    }
    WriteText(point ? "DP\n" : "BDC\n");
}

void CContentGenerator::BeginMarkedContent(const char* tag, const CContentOperand* properties, int count) {
    WriteName(tag);
    WriteSpace();
    // Without properties the operator is BMC, which takes the tag alone; BDC would need a second
    // operand.
    if (count < 1) return WriteText("BMC\n");
    WriteMarkedContentOperands(properties, count, false);
}

void CContentGenerator::BeginMarkedContent(const char* tag, const CObjectPtr& properties) {
    WriteName(tag);
    WriteSpace();
    if (properties == nullptr) return WriteText("BMC\n");
    GenerateValue<false>(properties);
    WriteText("BDC\n");
}

void CContentGenerator::DesignateMarkedContentPoint(const char* tag, const CContentOperand* properties,
                                                    int count) {
    WriteName(tag);
    WriteSpace();
    if (count < 1) return WriteText("MP\n");
    WriteMarkedContentOperands(properties, count, true);
}

void CContentGenerator::EndMarkedContent() {
    WriteText("EMC\n");
}

// The text goes out as it is and the states are not updated, so a path or text object opened or
// ended this way is unknown to the other methods.
void CContentGenerator::Operator(const char* text) {
    WriteText(text);
    WriteText("\n");
}

// ------------------------------------------------------------ inline images

bool CContentGenerator::InlineImage(const CObjectPtr& dictionary, IByteStream* data) {
    // Everything is resolved before anything is written: a refused image
    // leaves no trace in the content.
    std::vector<std::pair<const char*, CObjectPtr>> entries;
    // One resolver serves all entries, so its budget applies to the dictionary as a whole.
    CDirectValues direct;
    // For a null dictionary both bounds are 0 and the loop does not run.
    const int end = dictionary != nullptr ? dictionary->GetEnd() : 0;
    for (int position = dictionary != nullptr ? dictionary->GetBegin() : 0; position != end;
         position = dictionary->GetNext(position)) {
        const char* key = dictionary->GetKey(position);
        const CObjectPtr value = dictionary->GetValue(position);
        CObjectPtr written;
        if (IsIndirectColorSpace(key, value)) {
            // The space is named instead of resolved, so this entry can never cause the image to
            // be refused.
            const char* name = OnInlineColorSpaceName(value);
            if (name == nullptr)
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                               "Error resolving color space, falling back to /DeviceGray");
            written = new CNameObject(name != nullptr ? name : "DeviceGray");
        } else if (!direct.Resolve(value, written)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Inline image entry /{} has no direct form; the image is not written",
                           key != nullptr ? key : "");
            return false;
        }
        entries.emplace_back(key, written);
    }
    const std::vector<unsigned char> samples = ReadAll(data);
    // The samples are checked after all entries are resolved but still ahead of the first write.
    if (HoldsEndMarker(samples)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Inline image data hold EI; the image is not written");
        return false;
    }
    // Reached only once the image is accepted, so a refused one also leaves an open path or text
    // object as it was.
    EndPendingPath();
    CloseText();
    WriteText("BI\n");
    // A second generator on the same output, so its values fall in sequence between the keys
    // written here.
    CGenerator values(GetOutput(), false);
    for (const auto& [key, value] : entries) {
        WriteName(key);
        WriteSpace();
        values.GenerateValue<true>(value);
        WriteText("\n");
    }
    // The one line feed after ID is the white space a reader skips; the samples start with the
    // byte after it.
    WriteText("ID\n");
    if (HasStream() && !samples.empty())
        GetOutput()->Write(samples.data(), static_cast<unsigned long>(samples.size()));
    // The line feed in front sets EI apart from the last sample byte, whatever that byte is.
    WriteText("\nEI\n");
    return true;
}

// Makes the same tests as InlineImage and writes nothing, so a caller can choose another way to
// place the image beforehand. An indirect colour space passes untested, since InlineImage names it
// in any case. The resolved values are thrown away, and the data are read to their end.
bool CContentGenerator::TakesInlineImage(const CObjectPtr& dictionary, IByteStream* data) {
    CDirectValues direct;
    const int end = dictionary != nullptr ? dictionary->GetEnd() : 0;
    for (int position = dictionary != nullptr ? dictionary->GetBegin() : 0; position != end;
         position = dictionary->GetNext(position)) {
        const CObjectPtr value = dictionary->GetValue(position);
        CObjectPtr written;
        if (!IsIndirectColorSpace(dictionary->GetKey(position), value) && !direct.Resolve(value, written))
            return false;
    }
    return !HoldsEndMarker(ReadAll(data));
}

// -------------------------------------------------------------------- end

bool CContentGenerator::EndStream() {
    EndPendingPath();
    CloseText();
    if (!HasStream()) return false;
    const bool flushed = GetOutput()->Flush();
    ReleaseOutput();
    m_bHasStream = false;
    return flushed;
}

}  // namespace PDF
