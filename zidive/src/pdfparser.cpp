#include "zidive/pdfparser.h"

#include <limits>
#include <string>

#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "zidive/pdfcontainers.h"
#include "zidive/pdfevents.h"
#include "zidive/pdffile.h"
#include "zidive/pdfindirect.h"
#include "zidive/pdfstream.h"

namespace PDF {

namespace {

// Highest object number a reference may create while the file's
// cross-reference sections are still being read.
constexpr long long kMaxCreatedObjectNumber = 8388606;
constexpr long long kMaxGeneration = 65535;

// Element and entry counts above which a validated file is warned about, for
// conformance codes up to PDF 1.5 (PDF/A-1 included).
constexpr int kMaxArraySize = 8191;
constexpr int kMaxDictionarySize = 4095;
constexpr TPDFCompliance kHighestCountLimitedCompliance = 0x15FF;

bool IsValidUtf8(const char* text, std::uint32_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p < end) {
        int codePoint = 0;
        p = UTF8_to_UTF32_char(&codePoint, p, end);
        if (codePoint < 0) return false;
    }
    return true;
}

bool IsEndOfLine(int c) {
    return c == '\r' || c == '\n';
}

// Counts one level of nesting for as long as it lives.
class CDepthGuard {
public:
    explicit CDepthGuard(int& depth) : m_depth(++depth) {}
    ~CDepthGuard() { --m_depth; }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
    int& m_depth;
};

// Sets the object number reported with errors for as long as it lives; a
// load nested in the middle of a parse gets the outer number back.
class CObjectNumberScope {
public:
    CObjectNumberScope(int& current, int number) : m_current(current), m_saved(current) { current = number; }
    ~CObjectNumberScope() { m_current = m_saved; }
    CObjectNumberScope(const CObjectNumberScope&) = delete;
    CObjectNumberScope& operator=(const CObjectNumberScope&) = delete;

private:
    int& m_current;
    const int m_saved;
};

// The stream length a dictionary claims: -1 without dictionary or "Length".
long long ClaimedLength(const CObjectPtr& dictionary) {
    if (dictionary == nullptr || !dictionary->IsDictionary()) return -1;
    CObjectPtr length = dictionary->GetEntry("Length");
    if (length != nullptr && length->IsReference()) length = length.GetProxy().GetValueObject();
    if (length == nullptr) return -1;
    return length->IsInteger() || length->IsReal() ? length->Tell() : 0;
}

// Whether the dictionary points the stream's data to another file.
bool IsExternalStream(const CObjectPtr& dictionary) {
    if (dictionary == nullptr || !dictionary->IsDictionary()) return false;
    for (const char* key : {"F", "FFilter", "FDecodeParms"})
        if (dictionary->GetEntry(key) != nullptr) return true;
    return false;
}

}  // namespace

CParser::CParser(CFile* file, ZAZ::CBufferedInputStream* stream)
    : ZAZ::CBasicErrorContext(file),
      m_pStream(stream),
      m_pScanner(std::make_unique<CScanner>(stream, this,
                                            file != nullptr ? file->GetValidateCompliance()->GetCode() : 0)),
      m_pFile(file) {}

CParser::CParser(CFile* file)
    : CParser(file, new ZAZ::CBufferedInputStream(file != nullptr ? file->GetInputStream() : nullptr, false,
                                                  kFileBufferSize)) {
    m_bReadsFileInput = file != nullptr;
}

CParser::~CParser() = default;

long long CParser::BaseOffset() const {
    return m_bReadsFileInput && m_pFile != nullptr ? m_pFile->GetHeaderOffset() : 0;
}

long long CParser::Tell() const {
    return m_pStream != nullptr ? m_pStream->Tell() - BaseOffset() : 0;
}

bool CParser::Seek(long long position) {
    if (SeekQuietly(position)) return true;
    Report(0x80410103);
    return false;
}

void CParser::Report(TPDFErrorCode code) {
    ZAZ::IErrorContext::ReportError(this, new CError(code, m_nObjectNumber));
}

void CParser::OnAddContextInfo(ZAZ::CContextError* error) {
    if (m_nObjectNumber != 0)
        error->GetProperties().Set(CError::g_szObjNo, new ZAZ::CIntErrorProperty(m_nObjectNumber));
}

const CCompliance* CParser::GetCompliance() const {
    return m_pFile != nullptr ? m_pFile->GetValidateCompliance() : nullptr;
}

bool CParser::IsValidatingPDFA() const {
    const CCompliance* compliance = GetCompliance();
    return compliance != nullptr && compliance->IsPDFA();
}

bool CParser::IsCountLimited() const {
    const CCompliance* compliance = GetCompliance();
    return compliance != nullptr && !compliance->IsUnset() &&
           compliance->GetCode() <= kHighestCountLimitedCompliance;
}

void CParser::CheckNameEncoding() {
    const CCompliance* compliance = GetCompliance();
    if (compliance != nullptr && compliance->IsPDFA() && compliance->GetPart() >= 2 &&
        !IsValidUtf8(m_pScanner->GetText(), m_pScanner->m_nLength))
        Report(0x0041860E);
}

int CParser::PeekByte() {
    const long long position = m_pStream->Tell();
    const int c = m_pStream->ReadChar();
    m_pStream->Seek(position);
    return c;
}

bool CParser::SeekQuietly(long long position) {
    const long long base = BaseOffset();
    return position >= 0 && m_pStream != nullptr &&
           position <= std::numeric_limits<long long>::max() - base && m_pStream->Seek(position + base);
}

bool CParser::IsValueStart() const {
    const CScanner::TToken token = m_pScanner->m_token;
    return (token >= CScanner::eTokenNull && token <= CScanner::eTokenArrayBegin) ||
           token == CScanner::eTokenDictBegin;
}

CObjectPtr CParser::ParseValue() {
    CScanner& scanner = *m_pScanner;
    CObjectPtr value;
    switch (scanner.m_token) {
        case CScanner::eTokenNull:
            break;
        case CScanner::eTokenFalse:
        case CScanner::eTokenTrue:
            value = new CBooleanObject(scanner.m_token == CScanner::eTokenTrue);
            break;
        case CScanner::eTokenInteger:
            if (m_pFile != nullptr && IsReference()) return ParseReference();
            value = new CIntegerObject(static_cast<long long>(scanner.m_iValue));
            break;
        case CScanner::eTokenReal:
            value = new CRealObject(scanner.m_fValue);
            break;
        case CScanner::eTokenString:
            value = new CStringObject(reinterpret_cast<const unsigned char*>(scanner.GetText()),
                                      static_cast<int>(scanner.m_nLength));
            break;
        case CScanner::eTokenName:
            CheckNameEncoding();
            value = new CNameObject(scanner.GetText());
            break;
        case CScanner::eTokenArrayBegin:
            return ParseArray();
        case CScanner::eTokenDictBegin:
            return ParseDictionary();
        default:
            return value;
    }
    scanner.GetToken();
    return value;
}

CObjectPtr CParser::ParseArray() {
    if (m_nDepth >= kMaxNestingDepth) {
        SkipNested();
        return CObjectPtr();
    }
    const CDepthGuard guard(m_nDepth);
    CObjectPtr array(new CArrayObject());
    m_pScanner->GetToken();
    while (IsValueStart()) array->Add(ParseValue());
    if (m_pScanner->m_token == CScanner::eTokenArrayEnd) {
        if (array->GetSize() > kMaxArraySize && IsCountLimited()) Report(0x00418310);
        m_pScanner->GetToken();
    }
    return array;
}

CObjectPtr CParser::ParseDictionary() {
    CObjectPtr dictionary(new CDictionaryObject());
    if (m_pScanner->m_token != CScanner::eTokenDictBegin) return dictionary;
    if (m_nDepth >= kMaxNestingDepth) {
        SkipNested();
        return CObjectPtr();
    }
    const CDepthGuard guard(m_nDepth);
    m_pScanner->GetToken();
    std::string key;
    int added = 0;
    while (m_pScanner->m_token == CScanner::eTokenName) {
        CheckNameEncoding();
        key.assign(m_pScanner->GetText(), m_pScanner->m_nLength);
        m_pScanner->GetToken();
        const CObjectPtr value = ParseValue();
        if (value) {
            dictionary->AddEntry(key.c_str(), value);
            ++added;
        }
    }
    if (added > kMaxDictionarySize && IsCountLimited()) Report(0x00418313);
    if (m_pScanner->m_token == CScanner::eTokenDictEnd) m_pScanner->GetToken();
    return dictionary;
}

void CParser::SkipNested() {
    long long level = 0;
    do {
        switch (m_pScanner->m_token) {
            case CScanner::eTokenArrayBegin:
            case CScanner::eTokenDictBegin:
                ++level;
                break;
            case CScanner::eTokenArrayEnd:
            case CScanner::eTokenDictEnd:
                --level;
                break;
            default:
                if (!IsValueStart() && m_pScanner->m_token != CScanner::eTokenR) return;
        }
        m_pScanner->GetToken();
    } while (level > 0);
}

bool CParser::SeekToObject(long long position, bool validate) {
    if (!validate) return Seek(position);
    // Standing one byte before the object lets the scanner observe the
    // white space that precedes the object number.
    if (position > 0 && SeekQuietly(position - 1)) {
        const int before = m_pStream->ReadChar();
        const int at = PeekByte();
        if (before >= 0 &&
            CScanner::m_iCharType[static_cast<unsigned char>(before)] == CScanner::eWhiteSpace && at >= '0' &&
            at <= '9')
            return Seek(position - 1);
    }
    Report(0x00418309);
    return Seek(position);
}

bool CParser::ReadFramingToken(CScanner::TToken expected, TPDFErrorCode missing) {
    m_pScanner->GetToken();
    if (m_pScanner->m_token == expected) return true;
    Report(missing);
    return false;
}

CObjectPtr CParser::ParseObject(const CObjectPtr& object) {
    if (object == nullptr || object->GetType() != eIndirect) return CObjectPtr();
    auto& target = static_cast<CIndirectObject&>(*object.Get());
    const CObjectNumberScope scope(m_nObjectNumber, target.GetObjNumber());
    const bool validate = IsValidatingPDFA();
    if (!SeekToObject(target.Tell(), validate)) return CObjectPtr();
    CScanner& scanner = *m_pScanner;
    scanner.GetToken();
    if (scanner.m_token != CScanner::eTokenInteger && validate && Seek(target.Tell())) scanner.GetToken();
    if (scanner.m_token != CScanner::eTokenInteger) {
        Report(0x80410301);
        return CObjectPtr();
    }
    if (validate && !scanner.m_bEndsWithEOL) Report(0x03418523);
    const long long number = scanner.m_iValue;
    if (!ReadFramingToken(CScanner::eTokenInteger, 0x80410302)) return CObjectPtr();
    if (validate && !scanner.m_bSingleSpace) Report(0x03418521);
    const long long generation = scanner.m_iValue;
    if (!ReadFramingToken(CScanner::eTokenObj, 0x80410304)) return CObjectPtr();
    const bool spaceBeforeObj = scanner.m_bSingleSpace;
    const bool lineAfterObj = validate && IsEndOfLine(PeekByte());
    if (target.GetGenNumber() < 0) {
        if (number > 0 && number <= std::numeric_limits<int>::max())
            m_nObjectNumber = static_cast<int>(number);
    } else if (number != target.GetObjNumber() || generation != target.GetGenNumber()) {
        auto* error = new CError(0x80410303, 0);
        error->GetProperties().Add("n1", number);
        error->GetProperties().Add("n2", static_cast<long long>(target.GetObjNumber()));
        ZAZ::IErrorContext::ReportError(this, error);
        return CObjectPtr();
    }
    if (validate && !spaceBeforeObj) Report(0x03418522);
    if (validate && !lineAfterObj) Report(0x03418525);
    scanner.GetToken();
    const CObjectPtr value = ParseValue();
    target.SetLoaded(value, CObjectPtr());
    if (value == nullptr) ReportEmptyObject();
    if (scanner.m_token == CScanner::eTokenStream && !ParseStreamData(target, value, validate)) return object;
    if (scanner.m_token != CScanner::eTokenEndObj) {
        Report(0x80410308);
    } else if (validate) {
        if (!scanner.m_bEndsWithEOL) Report(0x03418524);
        if (!IsEndOfLine(PeekByte())) Report(0x03418526);
    }
    return object;
}

CObjectPtr CParser::ParseCompressedObject(const CObjectPtr& object, long long position) {
    if (object == nullptr || object->GetType() != eIndirect) return CObjectPtr();
    auto& target = static_cast<CIndirectObject&>(*object.Get());
    const CObjectNumberScope scope(m_nObjectNumber, target.GetObjNumber());
    m_pFile = target.GetFile();
    if (!Seek(position)) return CObjectPtr();
    m_pScanner->GetToken();
    const CObjectPtr value = ParseValue();
    if (value == nullptr) {
        ReportEmptyObject();
        return CObjectPtr();
    }
    target.SetLoaded(value, CObjectPtr());
    return object;
}

void CParser::ReportEmptyObject() {
    // Informational only: asked for by handlers that take every message.
    const ZAZ::CErrorHandler* handler = OnGetErrorHandler();
    if (handler == nullptr || handler->GetReportThreshold() != ZAZ::CErrorHandler::kReportAll) return;
    auto* error = new CError(0x00410305, m_nObjectNumber);
    error->GetProperties().Add("obj", static_cast<long long>(m_nObjectNumber));
    ZAZ::IErrorContext::ReportError(this, error);
}

bool CParser::IsEndStreamAt(long long position) {
    if (!SeekQuietly(position)) return false;
    m_pScanner->GetToken();
    return m_pScanner->m_token == CScanner::eTokenEndStream;
}

bool CParser::ParseStreamData(CIndirectObject& object, const CObjectPtr& dictionary, bool validate) {
    CScanner& scanner = *m_pScanner;
    const long long afterKeyword = Tell();
    // Resolving an indirect "Length" may load another object through this
    // parser, which moves the input.
    long long length = ClaimedLength(dictionary);
    if (!Seek(afterKeyword)) return false;
    long long start = scanner.ScanToStartOfStream();
    if (start >= 0) start -= BaseOffset();
    if (validate && !scanner.m_bStreamEOL) Report(0x0341851F);
    // A claimed length beyond the end of any input is wrong, not a position.
    const bool representable = start >= 0 && length <= std::numeric_limits<long long>::max() - start;
    if (!representable || !IsEndStreamAt(start + length)) {
        Report(0x80410306);
        if (!Seek(start)) return false;
        const long long end = scanner.ScanToEndOfStream();
        scanner.GetToken();
        if (end >= 0 && scanner.m_token == CScanner::eTokenEndStream) {
            length = end - BaseOffset() - start;
            if (dictionary != nullptr && dictionary->IsDictionary())
                dictionary->AddEntry("Length", new CIntegerObject(length));
        } else if (!representable) {
            length = 0;
        }
    }
    const CObjectPtr stream = length > 0
                                  ? CObjectPtr(new CEmbeddedStreamObject(CObjectPtr(&object), start, length))
                                  : CObjectPtr(new CStreamObject(new ZAZ::CMemoryStream()));
    object.SetLoaded(dictionary, stream);
    if (!IsEndStreamAt(start + length)) {
        Report(0x80410307);
        return false;
    }
    if (validate && !scanner.m_bEndsWithEOL) Report(0x03418520);
    scanner.GetToken();
    if (validate && IsExternalStream(dictionary)) Report(0x03418616);
    return true;
}

bool CParser::IsReference() {
    CScanner& scanner = *m_pScanner;
    CScanner::CScannerState state;
    scanner.Save(state);
    bool reference = false;
    if (scanner.GetToken() && scanner.m_token == CScanner::eTokenInteger)
        reference = scanner.GetToken() && scanner.m_token == CScanner::eTokenR;
    scanner.Restore(state);
    return reference;
}

CObjectPtr CParser::ParseReference() {
    CScanner& scanner = *m_pScanner;
    const long long number = scanner.m_iValue;
    scanner.GetToken();
    const long long generation = scanner.m_iValue;
    scanner.GetToken();
    scanner.GetToken();
    // References are resolved lazily: the object is created in the file's
    // table and loads on first use. Recovering an object the table lacks
    // after opening needs the repair scan, which this reader does not have.
    if (m_pFile == nullptr || number <= 0 || number > kMaxCreatedObjectNumber || generation < 0 ||
        generation > kMaxGeneration)
        return CObjectPtr();
    return m_pFile->CreateObject(static_cast<int>(number), static_cast<int>(generation), kNoObjectStream);
}

}  // namespace PDF
