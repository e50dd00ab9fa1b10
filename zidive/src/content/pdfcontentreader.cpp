/*
 * Turns the tokens of a content stream into operators with their operands. The scanner holds one
 * token ahead: Reset loads the first, and GetNextOperator pushes operand tokens until an operator
 * comes, calls OnOperator while that operator is still the current token, removes the operands it
 * consumed and moves on. An array or a dictionary stays on the stack as separate entries, and the
 * count in its closing entry lets Clear and FirstEntryOf take it as one operand. The caching
 * stream at the end passes reads to its source and writes the bytes obtained to a second stream.
 */
#include "content/pdfcontentreader.h"

#include <string>
#include <utility>

#include "file/pdfindirect.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorhandling.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kUnexpectedToken = 0x80410501;
constexpr TPDFErrorCode kInvalidOperator = 0x80410502;
constexpr TPDFErrorCode kOperandCount = 0x80410503;
constexpr TPDFErrorCode kStackOverflow = 0x80410504;

constexpr unsigned long kContentBufferSize = 8192;

// The integer part of value; 0 for NaN and values beyond 64 bits, whose
// conversion would be undefined.
std::int64_t IntegerPart(double value) {
    // NaN fails both comparisons and so takes the 0 branch. The upper bound is strict because the
    // largest 64-bit integer is 2^63 - 1. Example: -2.7 gives -2, 1e19 gives 0.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return value > -kLimit && value < kLimit ? static_cast<std::int64_t>(value) : 0;
}

}  // namespace

CContentOperand::CContentOperand(double value)
    : m_kind(CScanner::eTokenReal), m_iValue(IntegerPart(value)), m_dValue(value) {}

CContentOperand::CContentOperand(const CContentOperand& other)
    : m_kind(other.m_kind),
      m_bValue(other.m_bValue),
      m_iValue(other.m_iValue),
      m_dValue(other.m_dValue),
      m_string(other.m_string),
      m_name(other.m_name) {}

CContentOperand::CContentOperand(CContentOperand&& other) noexcept
    : m_kind(other.m_kind),
      m_bValue(other.m_bValue),
      m_iValue(other.m_iValue),
      m_dValue(other.m_dValue),
      m_string(std::move(other.m_string)),
      m_name(std::move(other.m_name)) {}

// Fields that do not belong to the new kind keep their old values: a number assigned over a name
// leaves the old name in m_name. Readers must therefore look at m_kind first, as Name and Number
// do.
CContentOperand& CContentOperand::operator=(const CContentOperand& other) {
    m_kind = other.m_kind;
    if (m_kind == CScanner::eTokenString) {
        m_string = other.m_string;
    } else if (m_kind == CScanner::eTokenName) {
        m_name = other.m_name;
    } else {
        m_bValue = other.m_bValue;
        m_iValue = other.m_iValue;
        m_dValue = other.m_dValue;
    }
    return *this;
}

CContentOperand& CContentOperand::operator=(CContentOperand&& other) noexcept {
    m_kind = other.m_kind;
    if (m_kind == CScanner::eTokenString) {
        m_string = std::move(other.m_string);
    } else if (m_kind == CScanner::eTokenName) {
        m_name = std::move(other.m_name);
    } else {
        m_bValue = other.m_bValue;
        m_iValue = other.m_iValue;
        m_dValue = other.m_dValue;
    }
    return *this;
}

// The kind and the scalar values stay, so a removed entry still looks like an operand; only
// m_nOperands tells which entries are live.
void CContentOperand::Clear() {
    if (m_kind == CScanner::eTokenString) m_string.Clear();
    if (m_kind == CScanner::eTokenName) m_name.Clear();
}

// TGraphicsObject names the first four indexes.
const std::array<const char*, 7> CContentParserBase::m_szGraphicsObject = {
    "page description", "path object",         "clipping path object", "text object",
    "shading object",   "inline image object", "external object"};

// 0 general graphics state, 1 special graphics state, 2 path construction,
// 3 path painting, 4 clipping, 5 text object, 6 text state, 7 text
// positioning, 8 text showing, 9 Type 3 glyph, 10 colour, 11 shading,
// 12 inline image, 13 XObject, 14 marked content, 15 compatibility.
const std::array<std::int32_t, 75> CContentParserBase::m_iCategory = {
    8,  8, 3,  3,  14, 12, 14, 5, 15, 10, 13, 14, 12, 14, 5,  //  ' " B B* BDC BI BMC BT BX CS Do DP EI EMC ET
    15, 3, 10, 0,  12, 0,  10, 0, 14, 1,  10, 3,  10, 10, 7,  //  EX F G I ID J K M MP Q RG S SC SCN T*
    7,  8, 6,  6,  7,  6,  8,  7, 6,  6,  6,  6,  4,  4,  3,  //  TD TJ TL Tc Td Tf Tj Tm Tr Ts Tw Tz W* W b
    3,  2, 1,  10, 0,  9,  9,  3, 3,  10, 0,  2,  0,  0,  10,  //  b* c cm cs d d0 d1 f f* g gs h i j k
    2,  2, 3,  1,  2,  10, 0,  0, 3,  10, 10, 11, 2,  0,  2};  // l m n q re rg ri rl s sc scn sh v w y

// The base class is built before the members, so the file is taken from the parameter and not from
// m_pDocument.
CContentParserBase::CContentParserBase(CDocument* document, IByteStream* stream)
    : CParser(document != nullptr ? document->GetFile() : nullptr,
              new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(stream), false, kContentBufferSize)),
      m_pOperands(new CContentOperand[kInitialOperands]),
      m_nOperandCapacity(kInitialOperands),
      m_pDocument(document) {}

CContentParserBase::~CContentParserBase() = default;

void CContentParserBase::Report(TPDFErrorCode code) {
    ZAZ::IErrorContext::ReportError(this, new CError(code, 0));
}

// Without a handler nothing is admitted. Asking first spares building an error object for a code
// whose level lies below the threshold.
bool CContentParserBase::Admits(TPDFErrorCode code) {
    const ZAZ::CErrorHandler* handler = ZAZ::IErrorContext::GetErrorHandler(this);
    return handler != nullptr && (code & ZAZ::CErrorHandler::kLevelMask) >= handler->GetReportThreshold();
}

// Expects "BI" to be the current token and leaves the first token that is no name current. The
// loop relies on ParseValue to stop on the token after the value, which is then tested as the next
// key.
CObjectPtr CContentParserBase::ReadInlineDictionary() {
    CScanner& scanner = GetScanner();
    CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    CObjectPtr image = new CIndirectObject(CIndirectObject::eSpecialInlineImage, file, 0);
    CObjectPtr dictionary = new CDictionaryObject();
    // Values are read outside the loading of a numbered object, where the
    // parser never decrypts: inline-image strings are stored in clear.
    scanner.GetToken();
    while (scanner.m_token == CScanner::eTokenName) {
        // Copied, because the scanner's text is that of the current token and the next line moves
        // on.
        const std::string key = scanner.GetText();
        scanner.GetToken();
        CObjectPtr value = ParseValue();
        dictionary->AddEntry(key.c_str(), value);
    }
    image->SetValueObject(dictionary);
    return image;
}

void CContentParserBase::EmptyStack() {
    while (m_nOperands > 0) m_pOperands[--m_nOperands].Clear();
}

// Makes room for the one entry that Push writes. The capacity goes from 170 to 4096 to 20480; with
// 20480 entries in use the result is false.
bool CContentParserBase::GrowIfFull() {
    if (m_nOperands < 0) m_nOperands = 0;
    if (m_nOperands < m_nOperandCapacity) return true;
    if (m_nOperandCapacity >= kMaxOperands) return false;
    const int capacity = m_nOperandCapacity < kGrownOperands ? kGrownOperands : kMaxOperands;
    auto grown = std::make_unique<CContentOperand[]>(static_cast<std::size_t>(capacity));
    // Only live entries are moved. References to entries taken before this are invalid once the
    // old array is released below.
    for (int i = 0; i < m_nOperands; ++i) grown[i] = std::move(m_pOperands[i]);
    m_pOperands = std::move(grown);
    m_nOperandCapacity = capacity;
    return true;
}

// Push calls this before it counts the closing entry, which will stand at index m_nOperands; the +
// 1 includes it. For "[ [ 1 ] 2 ]" the inner "]" at index 3 finds "[" at 1 and gets 3 - 1 + 1 = 3.
// The outer one at index 5 steps over the 2, jumps from index 3 to 0 and gets 5 - 0 + 1 = 6.
std::int64_t CContentParserBase::ClosedEntries(CScanner::TToken opening, CScanner::TToken closing) const {
    // Closed operands of the same kind below are passed over in one step.
    for (int i = m_nOperands - 1; i >= 0;) {
        if (m_pOperands[i].m_kind == opening) return m_nOperands - i + 1;
        i = m_pOperands[i].m_kind == closing ? FirstEntryOf(i) - 1 : i - 1;
    }
    // No opening delimiter: the entries present, which IsArrayAt and
    // IsDictionaryAt tell from a real array or dictionary.
    return m_nOperands + 1;
}

// The index must be that of a live entry; it is not checked. Push stores at most index + 1 as the
// count, so the bound at 0 matters only for an entry changed afterwards. Example: "]" at index 5
// with count 4 begins at 5 - 4 + 1 = 2.
int CContentParserBase::FirstEntryOf(int index) const {
    const CContentOperand& entry = m_pOperands[index];
    if (entry.m_kind != CScanner::eTokenArrayEnd && entry.m_kind != CScanner::eTokenDictEnd) return index;
    const std::int64_t first = index - entry.m_iValue + 1;
    return first < 0 ? 0 : static_cast<int>(first);
}

// The range is tested before the entry is read, so -1, the top of an empty stack, gives false.
bool CContentParserBase::IsArrayAt(int index) const {
    return index >= 0 && index < m_nOperands && m_pOperands[index].m_kind == CScanner::eTokenArrayEnd &&
           m_pOperands[FirstEntryOf(index)].m_kind == CScanner::eTokenArrayBegin;
}

bool CContentParserBase::IsDictionaryAt(int index) const {
    return index >= 0 && index < m_nOperands && m_pOperands[index].m_kind == CScanner::eTokenDictEnd &&
           m_pOperands[FirstEntryOf(index)].m_kind == CScanner::eTokenDictBegin;
}

// Needs a free entry, which GrowIfFull has made. Every scalar field is set anew because the entry
// may still hold the values of a removed operand.
void CContentParserBase::Push() {
    const CScanner& scanner = const_cast<CContentParserBase*>(this)->GetScanner();
    CContentOperand& entry = m_pOperands[m_nOperands];
    entry.m_kind = scanner.m_token;
    entry.m_bValue = scanner.m_token == CScanner::eTokenTrue;
    entry.m_iValue = 0;
    entry.m_dValue = 0.0;
    switch (scanner.m_token) {
        case CScanner::eTokenInteger:
        case CScanner::eTokenReal:
            entry.m_iValue = scanner.m_iValue;
            entry.m_dValue = scanner.m_fValue;
            break;
        case CScanner::eTokenString:
            // The length is passed along because a PDF string may contain zero bytes.
            entry.m_string.Copy(reinterpret_cast<const unsigned char*>(scanner.GetText()), scanner.m_nLength);
            break;
        case CScanner::eTokenName:
            entry.m_name = scanner.GetText();
            break;
        case CScanner::eTokenArrayEnd:
            entry.m_iValue = ClosedEntries(CScanner::eTokenArrayBegin, CScanner::eTokenArrayEnd);
            break;
        case CScanner::eTokenDictEnd:
            entry.m_iValue = ClosedEntries(CScanner::eTokenDictBegin, CScanner::eTokenDictEnd);
            break;
        default:
            break;
    }
    ++m_nOperands;
}

CScanner::TToken CContentParserBase::GetNextOperator() {
    CScanner& scanner = GetScanner();
    for (;;) {
        // Checked before the token is looked at, so a stack at its bound ends the stream whatever
        // comes next.
        if (!GrowIfFull()) {
            Report(kStackOverflow);
            return CScanner::eTokenEOF;
        }
        const CScanner::TToken token = scanner.m_token;
        // Relies on the operand tokens lying together in the enumeration, from eTokenNull to
        // eTokenDictEnd; the operators below form such a range too.
        if (token >= CScanner::eTokenNull && token <= CScanner::eTokenDictEnd) {
            Push();
            scanner.GetToken();
            continue;
        }
        if (token >= CScanner::eTokenFirstOperator && token <= CScanner::eTokenLastOperator) {
            // The scanner still stands on the operator, so a handler may read on from it, as
            // ReadInlineDictionary does. A result of 0 leaves the operands on the stack for the
            // next operator; a negative one returns at once, without removing operands or
            // advancing.
            const int consumed = OnOperator(token);
            if (consumed < 0) return CScanner::eTokenInvalid;
            if (consumed > 0) Clear(consumed);
            scanner.GetToken();
            return token;
        }
        switch (token) {
            case CScanner::eTokenUnknown:
                // An operator this reader does not know: inside a
                // compatibility section it is dropped silently with its
                // operands, outside it is reported; reading goes on.
                if (!m_bCompatibility && Admits(kInvalidOperator)) Report(kInvalidOperator);
                EmptyStack();
                scanner.GetToken();
                return token;
            case CScanner::eTokenInvalid:
                // The scanner is not advanced, so another call would meet the same token again.
                if (Admits(kUnexpectedToken)) Report(kUnexpectedToken);
                return CScanner::eTokenEOF;
            case CScanner::eTokenEOF:
                if (m_nOperands > 0) {
                    Report(kOperandCount);
                    EmptyStack();
                }
                return CScanner::eTokenEOF;
            default:
                scanner.GetToken();
                return token;
        }
    }
}

// Counts operands, not entries: with "5 [ 1 2 ]" on the stack, Clear(1) removes the four entries
// of the array and leaves the 5. A closing entry without its opening one counts everything below
// it and so empties the stack.
void CContentParserBase::Clear(int n) {
    for (int item = 0; item < n; ++item) {
        if (m_nOperands <= 0) {
            Report(kStackOverflow);
            return;
        }
        const CContentOperand& top = m_pOperands[m_nOperands - 1];
        std::int64_t entries = 1;
        if (top.m_kind == CScanner::eTokenArrayEnd || top.m_kind == CScanner::eTokenDictEnd)
            entries = top.m_iValue;
        for (; entries > 0 && m_nOperands > 0; --entries) m_pOperands[--m_nOperands].Clear();
        if (entries > 0) Report(kStackOverflow);
    }
}

// The first token is loaded here because GetNextOperator begins with the current token instead of
// reading one. The scanner must be set back before that.
void CContentParserBase::Reset() {
    EmptyStack();
    m_iGraphicsObject = ePageDescription;
    m_bCompatibility = false;
    GetScanner().SetBegin();
    GetScanner().GetToken();
}

CCachingReader::CCachingReader(const CByteStreamPtr& source, const CByteStreamPtr& copy)
    : m_source(source), m_copy(copy) {}

bool CCachingReader::OnIsValid() const {
    return m_source != nullptr && m_source->IsValid() && m_copy != nullptr && m_copy->IsValid();
}

long long CCachingReader::OnGetLength() const {
    return m_source != nullptr ? m_source->GetLength() : 0;
}

long long CCachingReader::OnTell() const {
    return m_source != nullptr ? m_source->Tell() : 0;
}

unsigned long CCachingReader::OnGetPreferredBufferSize() const {
    return m_source != nullptr ? m_source->GetPreferredBufferSize() : 1;
}

// The copy gets the number of bytes really read, not the number asked for, so a short read adds
// nothing extra to it.
unsigned long CCachingReader::OnRead(unsigned char* buffer, unsigned long count) {
    if (m_source == nullptr) return 0;
    const unsigned long got = m_source->Read(buffer, count);
    if (got > 0 && m_copy != nullptr) m_copy->Write(buffer, got);
    return got;
}

bool CCachingReader::OnReset() {
    return m_source != nullptr && m_copy != nullptr && m_source->Reset() && m_copy->Reset();
}

// Nothing is written for skipped bytes; the copy is only told to skip as many. When the source
// fails, the copy is left where it was.
bool CCachingReader::OnSkip(unsigned long count) {
    return m_source != nullptr && m_copy != nullptr && m_source->Skip(count) && m_copy->Skip(count);
}

bool CCachingReader::OnSeek(long long position) {
    return m_source != nullptr && m_copy != nullptr && m_source->Seek(position) && m_copy->Seek(position);
}

}  // namespace PDF
