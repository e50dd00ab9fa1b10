#include "file/pdfparser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file/pdfindirect.h"
#include "file/pdfsigplaceholder.h"
#include "file/pdfxrefstream.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/file/pdfstream.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

// Highest object number a reference may create while the file's
// cross-reference sections are still being read.
constexpr long long kMaxCreatedObjectNumber = 8388606;
constexpr long long kMaxGeneration = 65535;

// The version of a file whose header names none that reads.
constexpr ZAZ::CMajorMinorVersion kAssumedVersion(1, 4);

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

bool IsWhiteSpace(int c) {
    return c >= 0 && CScanner::m_iCharType[static_cast<unsigned char>(c)] == CScanner::eWhiteSpace;
}

// Reads bytes straight from the window of a buffered stream.
class CByteCursor {
public:
    explicit CByteCursor(ZAZ::CBufferedInputStream& stream) : m_stream(stream) {}

    // The next byte without consuming it, or -1 at the end.
    int Peek() {
        if (m_stream.GetReadPointer() == m_stream.GetWindowEnd() && !m_stream.Fill()) return -1;
        return *m_stream.GetReadPointer();
    }
    // Consumes the byte Peek returned.
    void Skip() { m_stream.SetReadPointer(m_stream.GetReadPointer() + 1); }
    int Next() {
        const int c = Peek();
        if (c >= 0) Skip();
        return c;
    }
    // A run of digits as a number that stops growing at its largest value.
    long long ReadNumber() {
        long long value = 0;
        for (int c; IsDigit(c = Peek()); Skip())
            value = value > (kSaturated - 9) / 10 ? kSaturated : value * 10 + (c - '0');
        return value;
    }
    // Exactly count digits; -1 when another byte or the end comes first.
    long long ReadFixedNumber(int count) {
        long long value = 0;
        for (int i = 0; i < count; ++i) {
            const int c = Next();
            if (!IsDigit(c)) return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    }

    enum TLineEnd { eEndOfLine, eStopped, eEndOfInput };
    // Skips white space through the first end-of-line (LF, CR or CR LF),
    // counting the bytes; a byte that is no white space stops it.
    TLineEnd SkipThroughEndOfLine(int& skipped) {
        skipped = 0;
        for (;;) {
            const int c = Peek();
            if (c < 0) return eEndOfInput;
            if (!IsWhiteSpace(c)) return eStopped;
            Skip();
            ++skipped;
            if (c == '\n') return eEndOfLine;
            if (c == '\r') {
                if (Peek() == '\n') {
                    Skip();
                    ++skipped;
                }
                return eEndOfLine;
            }
        }
    }
    // Skips white space and comments.
    void SkipWhiteSpaceAndComments() {
        for (int c; (c = Peek()) >= 0;) {
            if (c == '%') {
                while ((c = Peek()) >= 0 && !IsEndOfLine(c)) Skip();
            } else if (IsWhiteSpace(c)) {
                Skip();
            } else {
                return;
            }
        }
    }
    // Consumes text when the input continues with it.
    bool Match(std::string_view text) {
        for (const char c : text)
            if (Next() != static_cast<unsigned char>(c)) return false;
        return true;
    }

private:
    static constexpr long long kSaturated = std::numeric_limits<long long>::max();
    ZAZ::CBufferedInputStream& m_stream;
};

// A version number of the header: optional spaces, tabs or line ends, and
// digits. The text ends at its first zero byte.
bool ReadVersionNumber(const char*& p, std::uint32_t& value) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (!IsDigit(*p)) return false;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t number = 0;
    for (; IsDigit(*p); ++p) number = std::min(number * 10 + static_cast<std::uint64_t>(*p - '0'), kLargest);
    value = static_cast<std::uint32_t>(number);
    return true;
}

// The version "major.minor" of a header line after its prefix.
bool ReadVersion(const char* text, ZAZ::CMajorMinorVersion& version) {
    if (!ReadVersionNumber(text, version.m_nMajor) || *text++ != '.') return false;
    return ReadVersionNumber(text, version.m_nMinor);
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

// Makes the strings parsed while it lives decrypted by handler (none: kept
// as stored) under the key of object (number, generation); a load nested in
// the middle of a parse gets the outer object's decryption back.
class CDecryptionScope {
public:
    CDecryptionScope(CSecurityHandler*& current, CSecurityHandler* handler, int number, int generation)
        : m_current(current), m_saved(current), m_handler(handler) {
        if (handler != nullptr) {
            m_savedNumber = handler->GetObjNumber();
            m_savedGeneration = handler->GetGenNumber();
            handler->SetObject(number, generation);
        }
        current = handler;
    }
    ~CDecryptionScope() {
        m_current = m_saved;
        if (m_handler != nullptr) m_handler->SetObject(m_savedNumber, m_savedGeneration);
    }
    CDecryptionScope(const CDecryptionScope&) = delete;
    CDecryptionScope& operator=(const CDecryptionScope&) = delete;

private:
    CSecurityHandler*& m_current;
    CSecurityHandler* const m_saved;
    CSecurityHandler* const m_handler;
    int m_savedNumber = 0;
    int m_savedGeneration = 0;
};

// Whether the input, past white space, may go on with an integer: only then
// can the integer read before it begin a reference. A comment may hide the
// next token, and bytes beyond the window at hand are not looked at: both
// count as may.
bool MayContinueWithInteger(const ZAZ::CBufferedInputStream& input) {
    const unsigned char* p = input.GetReadPointer();
    const unsigned char* const end = input.GetWindowEnd();
    while (p != end && CScanner::m_iCharType[*p] == CScanner::eWhiteSpace) ++p;
    return p == end || IsDigit(*p) || *p == '+' || *p == '-' || *p == '.' || *p == '%';
}

// The stream length a dictionary claims: -1 without dictionary or "Length".
long long ClaimedLength(const CObjectPtr& dictionary) {
    if (dictionary == nullptr || !dictionary->IsDictionary()) return -1;
    CObjectPtr length = dictionary->GetEntry("Length");
    if (length != nullptr && length->IsReference()) length = length.GetProxy().GetValueObject();
    if (length == nullptr) return -1;
    return length->IsInteger() || length->IsReal() ? length->Tell() : 0;
}

bool IsLengthByReference(const CObjectPtr& dictionary) {
    if (dictionary == nullptr || !dictionary->IsDictionary()) return false;
    const CObjectPtr length = dictionary->GetEntry("Length");
    return length != nullptr && length->IsReference();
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
      m_pFile(file),
      m_pRecovery(file) {}

CParser::CParser(CFile* file)
    : CParser(file, new ZAZ::CBufferedInputStream(file != nullptr ? file->GetInputStream() : nullptr, false,
                                                  kFileBufferSize)) {
    m_bReadsFileInput = file != nullptr;
    m_pStream->KeepWindows(kKeptFileWindows);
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
            value = CIntegerObject::Shared(static_cast<long long>(scanner.m_iValue));
            break;
        case CScanner::eTokenReal:
            value = new CRealObject(scanner.m_fValue);
            break;
        case CScanner::eTokenString:
            value = NewString(reinterpret_cast<const unsigned char*>(scanner.GetText()),
                              static_cast<int>(scanner.m_nLength));
            break;
        case CScanner::eTokenName:
            CheckNameEncoding();
            value = CNameObject::Shared(scanner.GetText());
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
    auto* entries = new CDictionaryObject();
    CObjectPtr dictionary(entries);
    if (m_pScanner->m_token != CScanner::eTokenDictBegin) return dictionary;
    if (m_nDepth >= kMaxNestingDepth) {
        SkipNested();
        return CObjectPtr();
    }
    const CDepthGuard guard(m_nDepth);
    m_pScanner->GetToken();
    std::string key;
    int added = 0;
    std::optional<CString> storedContents;
    while (m_pScanner->m_token == CScanner::eTokenName) {
        CheckNameEncoding();
        key.assign(m_pScanner->GetText(), m_pScanner->m_nLength);
        m_pScanner->GetToken();
        // The bytes of an encrypted /Contents string as the file has them.
        if (key == "Contents" && m_pDecryptor != nullptr && m_pScanner->m_token == CScanner::eTokenString)
            storedContents.emplace().Copy(reinterpret_cast<const unsigned char*>(m_pScanner->GetText()),
                                          static_cast<std::size_t>(m_pScanner->m_nLength));
        const CObjectPtr value = ParseValue();
        if (value) {
            dictionary->AddEntry(key.c_str(), value);
            ++added;
        } else if (m_pScanner->m_token == CScanner::eTokenInvalid) {
            // A value that reads as no token (a hexadecimal string with a
            // byte that is no digit, skipped through its ">") is left out:
            // the entries after it still belong to the dictionary.
            m_pScanner->GetToken();
        }
    }
    // The signature value is never encrypted: what was decrypted is noise.
    if (storedContents && IsSignatureDictionary(dictionary))
        dictionary->AddEntry("Contents", CObjectPtr(new CStringObject(*storedContents)));
    entries->Compact();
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

bool CParser::ReadObjectHeader(CObjectHeader& header, THeaderReading reading) {
    CScanner& scanner = *m_pScanner;
    const bool reported = reading == eReportedHeader;
    const bool validate = reported && IsValidatingPDFA();
    if (scanner.m_token != CScanner::eTokenInteger) {
        if (reported) Report(0x80410301);
        return false;
    }
    if (validate && !scanner.m_bEndsWithEOL) Report(0x03418523);
    header = {scanner.m_iValue, 0, scanner.m_tokenStart, false};
    scanner.GetToken();
    if (scanner.m_token != CScanner::eTokenInteger) {
        if (reported) Report(0x80410302);
        return false;
    }
    if (validate && !scanner.m_bSingleSpace) Report(0x03418521);
    header.generation = scanner.m_iValue;
    long long generationStart = scanner.m_tokenStart;
    for (;;) {
        scanner.GetToken();
        if (scanner.m_token == CScanner::eTokenObj) {
            header.singleSpaceBeforeObj = scanner.m_bSingleSpace;
            return true;
        }
        if (reading != eHeaderAfterIntegers || scanner.m_token != CScanner::eTokenInteger) {
            if (reported) Report(0x80410304);
            return false;
        }
        header.number = header.generation;
        header.start = generationStart;
        header.generation = scanner.m_iValue;
        generationStart = scanner.m_tokenStart;
    }
}

CScanner::TToken CParser::NextToken() {
    m_pScanner->GetToken();
    return m_pScanner->m_token;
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
    CObjectHeader header;
    if (!ReadObjectHeader(header, eReportedHeader)) return CObjectPtr();
    const long long number = header.number, generation = header.generation;
    const bool spaceBeforeObj = header.singleSpaceBeforeObj;
    const bool lineAfterObj = validate && IsEndOfLine(PeekByte());
    if (target.GetGenNumber() < 0) {
        if (number > 0 && number <= std::numeric_limits<int>::max()) {
            m_nObjectNumber = static_cast<int>(number);
            target.AdoptObjNumber(m_nObjectNumber);
        }
    } else if (number != target.GetObjNumber() || generation != target.GetGenNumber()) {
        auto* error = new CError(0x80410303, 0);
        error->GetProperties().Add("n1", number);
        error->GetProperties().Add("n2", static_cast<long long>(target.GetObjNumber()));
        ZAZ::IErrorContext::ReportError(this, error);
        return CObjectPtr();
    }
    if (validate && !spaceBeforeObj) Report(0x03418522);
    if (validate && !lineAfterObj) Report(0x03418525);
    const CDecryptionScope decryption(m_pDecryptor, DecryptorFor(target), target.GetObjNumber(),
                                      target.GetGenNumber());
    const long long valueStart = m_pStream->Tell();
    scanner.GetToken();
    const CObjectPtr value = ParseClearValue(valueStart);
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

std::optional<CObjectPtr> CParser::ParseCompressedValue(int number, long long position) {
    const CObjectNumberScope scope(m_nObjectNumber, number);
    if (!Seek(position)) return std::nullopt;
    m_pScanner->GetToken();
    const bool null = m_pScanner->m_token == CScanner::eTokenNull;
    CObjectPtr value = ParseValue();
    if (value == nullptr) ReportEmptyObject();
    // The keyword null is a value like any other, as it is at a byte
    // position; text that starts no value is no object.
    if (value == nullptr && !null) return std::nullopt;
    return value;
}

CSecurityHandler* CParser::DecryptorFor(const CIndirectObject& object) const {
    // Trailers and cross-reference streams read at a position are never
    // encrypted.
    if (m_pFile == nullptr || object.GetGenNumber() < 0) return nullptr;
    CSecurityHandler* handler = m_pFile->GetHandler();
    if (handler == nullptr || !handler->IsAuthenticated()) return nullptr;
    return m_pFile->IsStoredInClear(object.GetObjNumber(), CObjectPtr()) ? nullptr : handler;
}

CObjectPtr CParser::ParseClearValue(long long start) {
    CObjectPtr value = ParseValue();
    // Whether a dictionary is stored in clear is known from its type only:
    // read again without decryption.
    if (m_pDecryptor == nullptr || value == nullptr || !value->IsDictionary()) return value;
    if (!m_pFile->IsStoredInClear(m_nObjectNumber, value->GetEntry("Type")) || !m_pStream->Seek(start))
        return value;
    m_pDecryptor = nullptr;
    m_pScanner->GetToken();
    return ParseValue();
}

CObjectPtr CParser::NewString(const unsigned char* bytes, int length) {
    if (m_pDecryptor == nullptr) return new CStringObject(bytes, length);
    CString stored;
    stored.Copy(bytes, static_cast<std::size_t>(std::max(length, 0)));
    CString plain = stored;
    m_pDecryptor->Decrypt(stored, plain);
    return new CStringObject(plain);
}

void CParser::ReportEmptyObject() {
    // Informational only: asked for by handlers that take every message.
    const ZAZ::CErrorHandler* handler = OnGetErrorHandler();
    if (handler == nullptr || handler->GetReportThreshold() != ZAZ::CErrorHandler::kReportAll) return;
    auto* error = new CError(0x00410305, m_nObjectNumber);
    error->GetProperties().Add("obj", static_cast<long long>(m_nObjectNumber));
    ZAZ::IErrorContext::ReportError(this, error);
}

bool CParser::IsTokenAt(long long position, std::initializer_list<CScanner::TToken> tokens) {
    if (!SeekQuietly(position)) return false;
    m_pScanner->GetToken();
    return std::find(tokens.begin(), tokens.end(), m_pScanner->m_token) != tokens.end();
}

long long CParser::FindEndOfData(long long start) {
    // A search that found no end finds none from any later place either:
    // without this, every stream of a file that lacks its end would search
    // to the end of the input again.
    const long long inputLength = m_pStream->GetLength();
    if (inputLength == m_nNoEndOfDataLength && start >= m_nNoEndOfDataFrom) return -1;
    const long long end = m_pScanner->ScanToEndOfStreamData();
    if (end >= 0) return end - BaseOffset();
    if (inputLength != m_nNoEndOfDataLength || start < m_nNoEndOfDataFrom) {
        m_nNoEndOfDataFrom = start;
        m_nNoEndOfDataLength = inputLength;
    }
    return -1;
}

std::span<const unsigned char> CParser::BufferedStreamData(long long start, long long length) const {
    if (!m_bReadsFileInput || length <= 0 || length > static_cast<long long>(kKeptStreamBytes)) return {};
    const unsigned char* bytes =
        m_pStream->GetWindowBytes(start + BaseOffset(), static_cast<unsigned long>(length));
    if (bytes == nullptr) return {};
    return {bytes, static_cast<std::size_t>(length)};
}

bool CParser::ParseStreamData(CIndirectObject& object, const CObjectPtr& dictionary, bool validate) {
    CScanner& scanner = *m_pScanner;
    const long long afterKeyword = Tell();
    // A Length by reference is resolved once per load of the file: the
    // object it names may be a stream whose Length names the next, and so on.
    const int number = object.GetObjNumber();
    const bool byReference = number > 0 && m_pFile != nullptr && IsLengthByReference(dictionary);
    const std::optional<CFile::CStreamLength> known =
        byReference ? m_pFile->FindStreamLength(number, afterKeyword) : std::nullopt;
    // Resolving an indirect "Length" may load another object through this
    // parser, which moves the input.
    long long length = known ? known->nLength : ClaimedLength(dictionary);
    if (!Seek(afterKeyword)) return false;
    long long start = scanner.ScanToStartOfStream();
    if (start >= 0) start -= BaseOffset();
    if (validate && !scanner.m_bStreamEOL) Report(0x0341851F);
    // A claimed length beyond the end of any input is wrong, not a position.
    const bool representable = start >= 0 && length <= std::numeric_limits<long long>::max() - start;
    bool corrected = known && known->bCorrected;
    // A Length followed by "endobj" is kept: only "endstream" is missing.
    if (!known &&
        (!representable || !IsTokenAt(start + length, {CScanner::eTokenEndStream, CScanner::eTokenEndObj}))) {
        corrected = true;
        if (!Seek(start)) return false;
        const long long end = FindEndOfData(start);
        if (end >= 0) {
            length = end - start;
        } else if (!representable) {
            length = 0;
        }
    }
    if (corrected) {
        Report(0x80410306);
        if (dictionary != nullptr && dictionary->IsDictionary())
            dictionary->AddEntry("Length", new CIntegerObject(length));
    }
    if (byReference && !known) m_pFile->KeepStreamLength(number, {afterKeyword, length, corrected});
    const bool ended = IsTokenAt(start + length, {CScanner::eTokenEndStream});
    const CObjectPtr stream =
        length > 0 ? CObjectPtr(new CEmbeddedStreamObject(CObjectPtr(&object), start, length, ended,
                                                          BufferedStreamData(start, length)))
                   : CObjectPtr(new CStreamObject(new ZAZ::CMemoryStream()));
    object.SetLoaded(dictionary, stream);
    if (!ended) {
        Report(0x80410307);
        return false;
    }
    if (validate && !scanner.m_bEndsWithEOL) Report(0x03418520);
    scanner.GetToken();
    if (validate && IsExternalStream(dictionary)) Report(0x03418616);
    return true;
}

bool CParser::IsReference() {
    // Most integers are followed by a name or a delimiter: no look-ahead.
    if (m_pStream == nullptr || !MayContinueWithInteger(*m_pStream)) return false;
    CScanner& scanner = *m_pScanner;
    const long long number = scanner.m_iValue;
    CScanner::CScannerState state;
    scanner.Save(state);
    if (scanner.GetToken() && scanner.m_token == CScanner::eTokenInteger) {
        const long long generation = scanner.m_iValue;
        if (scanner.GetToken() && scanner.m_token == CScanner::eTokenR) {
            m_nReferenceNumber = number;
            m_nReferenceGeneration = generation;
            return true;
        }
    }
    scanner.Restore(state);
    return false;
}

CObjectPtr CParser::ParseReference() {
    const long long number = m_nReferenceNumber;
    const long long generation = m_nReferenceGeneration;
    m_pScanner->GetToken();
    // No cross-reference table holds a number past the file's limit.
    if (m_pFile == nullptr || number <= 0 || number > CXRefStream::kMaxObjectNumber || generation < 0 ||
        generation > kMaxGeneration)
        return CObjectPtr();
    const int objectNumber = static_cast<int>(number), generationNumber = static_cast<int>(generation);
    if (CObjectPtr known = m_pFile->GetObject(objectNumber, generationNumber)) return known;
    // While the file is being opened, references are resolved lazily: the
    // object is created in the table and loads on first use. Once it is
    // open, an object the table lacks can only come from a repair scan.
    // A number a section freed is the null object either way.
    if (m_pFile->GetXRefTable().GetEntry(objectNumber).IsDeleted()) return CObjectPtr();
    if (!m_pFile->IsOpened()) {
        if (number > kMaxCreatedObjectNumber) return CObjectPtr();
        return m_pFile->CreateObject(objectNumber, generationNumber, kNoObjectStream);
    }
    if (!m_pRecovery->RecoverObject(objectNumber)) return CObjectPtr();
    CObjectPtr recovered = m_pFile->GetObject(objectNumber, generationNumber);
    if (recovered != nullptr) {
        const CObjectNumberScope scope(m_nObjectNumber, objectNumber);
        Report(0x00418309);
    }
    return recovered;
}

// ------------------------------------------------------------ file structure

bool CParser::ParseHeader(bool fdf) {
    CScanner& scanner = *m_pScanner;
    if (!scanner.SetBegin() || m_pFile == nullptr) return false;
    m_pFile->SetBinaryHeader(false);
    const long long offset = scanner.ForwardScanTo(fdf ? "%FDF" : "%PDF");
    // The header line is only looked at up to this length.
    char line[256];
    if (offset < 0 || !scanner.ScanLine(line, sizeof line)) {
        Report(0x80410104);
        return false;
    }
    ZAZ::CMajorMinorVersion version;
    // A header without a version that reads, or with one of no PDF
    // generation (0.9, 3.0), is taken for the most common one; the catalog
    // may still name a later one.
    if (line[4] != '-' || !ReadVersion(line + 5, version) || version.m_nMajor < 1 || version.m_nMajor > 2) {
        Report(0x00410106);
        version = kAssumedVersion;
    }
    m_pFile->SetHeaderOffset(offset);
    m_pFile->SetHeaderVersion(version);
    const long long nextLine = m_pStream->Tell();
    char comment[6];
    if (!scanner.ScanLine(comment, sizeof comment)) return true;
    const auto binary = [&comment](int i) { return static_cast<unsigned char>(comment[i]) >= 0x80; };
    m_pFile->SetBinaryHeader(comment[0] == '%' && binary(1) && binary(2) && binary(3) && binary(4));
    // A line that is no comment may be the first object: it is left for
    // the reader after the header.
    if (comment[0] != '%') m_pStream->Seek(nextLine);
    return true;
}

bool CParser::ParseTrailer(long long& startxref) {
    startxref = -1;
    CScanner& scanner = *m_pScanner;
    if (!scanner.SetEnd()) return false;
    if (scanner.ReverseScanTo("%%EOF") < 0) {
        Report(0x80410108);
        scanner.SetEnd();
    } else if (IsValidatingPDFA()) {
        scanner.ScanLine(nullptr, 0);
        if (PeekByte() >= 0) Report(0x0341851B);
        scanner.SetEnd();
    }
    if (scanner.ReverseScanTo("startxref") >= 0 && scanner.GetToken() &&
        scanner.m_token == CScanner::eTokenStartXRef && scanner.GetToken()) {
        const bool integer = scanner.m_token == CScanner::eTokenInteger;
        if ((integer && scanner.m_iValue >= 0) ||
            (scanner.m_token == CScanner::eTokenReal && scanner.m_fValue >= 0)) {
            startxref = scanner.m_iValue;
            return true;
        }
    }
    Report(0x8041010A);
    return false;
}

CObjectPtr CParser::GetTrailerDictionary(long long position) {
    if (position != 0 && !Seek(position)) return CObjectPtr();
    CScanner& scanner = *m_pScanner;
    const long long start = Tell();
    scanner.GetToken();
    CObjectPtr trailer;
    if (scanner.m_token == CScanner::eTokenInteger) {
        // A cross-reference stream, whose dictionary is the trailer.
        trailer =
            ParseObject(CObjectPtr(new CIndirectObject(CIndirectObject::eSpecialParsed, m_pFile, start)));
        if (trailer != nullptr) scanner.GetToken();
    } else if (scanner.m_token == CScanner::eTokenXRef) {
        scanner.ForwardScanTo("trailer");
        trailer = ParseTrailerDictionary();
    }
    if (trailer != nullptr && m_pFile != nullptr && scanner.m_token == CScanner::eTokenStartXRef &&
        !RecordRevisionEnd())
        return CObjectPtr();
    return trailer;
}

bool CParser::RecordRevisionEnd() {
    CScanner& scanner = *m_pScanner;
    scanner.GetToken();
    if (scanner.m_token != CScanner::eTokenInteger && scanner.m_token != CScanner::eTokenReal) return true;
    // The rest of the position's line, then the line that may hold "%%EOF".
    char line[20];
    m_pStream->OnReadLine(line, sizeof line);
    m_pStream->OnReadLine(line, sizeof line);
    if (std::strstr(line, "%%EOF") == nullptr) return true;
    const long long end = m_pStream->Tell();
    std::vector<long long>& ends = m_pFile->GetRevisionEnds();
    // The set mirrors the file's list, so that a long chain of revisions is
    // checked in constant time per revision.
    if (m_knownRevisionEnds.size() != ends.size()) m_knownRevisionEnds = {ends.begin(), ends.end()};
    if (!m_knownRevisionEnds.insert(end).second) return false;
    ends.push_back(end);
    return true;
}

CObjectPtr CParser::ParseTrailerDictionary() {
    m_pScanner->GetToken();
    if (m_pScanner->m_token == CScanner::eTokenTrailer) m_pScanner->GetToken();
    return ParseDictionary();
}

bool CParser::ParseXRef(long long position, CXRefTable& table, bool* several) {
    if (position != 0 && !Seek(position)) return false;
    CScanner& scanner = *m_pScanner;
    scanner.GetToken();
    if (scanner.m_token == CScanner::eTokenInteger) return false;
    if (scanner.m_token != CScanner::eTokenXRef || !SkipToSubsections(IsValidatingPDFA())) {
        Report(0x8041010B);
        return false;
    }
    const long long entries = Tell();
    if (ParseXRefEntriesFast(table, several)) return true;
    return Seek(entries) && ParseXRefEntriesTolerant(table);
}

bool CParser::SkipToSubsections(bool validate) {
    if (m_pStream == nullptr) return false;
    CByteCursor input(*m_pStream);
    const int first = input.Peek();
    const bool lineEnd = IsEndOfLine(first);
    if (lineEnd) {
        input.Skip();
        if (first == '\r' && input.Peek() == '\n') input.Skip();
    } else if (validate) {
        Report(0x0341851E);
    }
    bool more = false;
    for (; IsWhiteSpace(input.Peek()); input.Skip()) more = true;
    if (validate && lineEnd && more) Report(0x0341851E);
    return input.Peek() >= 0;
}

void CParser::AddXRefEntry(CXRefTable& table, long long number, long long first, long long generation,
                           bool inUse) {
    // Numbers no reference can name and generations that are no real ones
    // are left out, so that no entry makes the table grow without bound.
    if (number < 0 || number > CXRefStream::kMaxObjectNumber || generation < 0 ||
        generation > CXRefStream::kMaxGeneration)
        return;
    if (inUse)
        table.AddNewEntry(static_cast<int>(number), static_cast<int>(generation), first, -1, -1);
    else
        table.AddFreeEntry(
            static_cast<int>(number), static_cast<int>(generation),
            static_cast<int>(std::clamp<long long>(first, 0, std::numeric_limits<int>::max())));
}

bool CParser::ParseXRefEntriesFast(CXRefTable& table, bool* several) {
    if (several != nullptr) *several = false;
    const auto corrupt = [this] {
        Report(0x00418114);
        return false;
    };
    if (m_pStream == nullptr) return corrupt();
    const bool validate = IsValidatingPDFA();
    CByteCursor input(*m_pStream);
    int skipped = 0;
    for (bool firstSubsection = true; IsDigit(input.Peek()); firstSubsection = false) {
        const long long first = input.ReadNumber();
        const int separator = input.Next();
        if (validate && separator != ' ') Report(0x0341851D);
        if (!IsDigit(input.Peek())) return corrupt();
        const long long count = input.ReadNumber();
        const CByteCursor::TLineEnd headerEnd = input.SkipThroughEndOfLine(skipped);
        if (headerEnd == CByteCursor::eEndOfInput) return corrupt();
        if (validate && headerEnd == CByteCursor::eStopped) Report(0x0041810D);
        if (!firstSubsection && several != nullptr) *several = true;
        for (long long i = 0; i < count; ++i) {
            const long long offset = input.ReadFixedNumber(10);
            if (offset < 0) return corrupt();
            if (validate && input.Peek() != ' ') Report(0x0041810D);
            input.Next();
            const long long generation = input.ReadFixedNumber(5);
            if (generation < 0) return corrupt();
            if (validate && input.Peek() != ' ') Report(0x0041810D);
            input.Next();
            const int type = input.Next();
            if (type < 0) return corrupt();
            if (type != 'n' && type != 'f') {
                Report(0x8041010B);
                return false;
            }
            const bool inRange = first <= CXRefStream::kMaxObjectNumber && i <= CXRefStream::kMaxObjectNumber;
            AddXRefEntry(table, inRange ? first + i : -1, offset, generation, type == 'n');
            const CByteCursor::TLineEnd entryEnd = input.SkipThroughEndOfLine(skipped);
            if (entryEnd == CByteCursor::eEndOfInput) return corrupt();
            if (validate && (entryEnd != CByteCursor::eEndOfLine || skipped != 2)) Report(0x0041810D);
        }
    }
    input.SkipWhiteSpaceAndComments();
    if (!input.Match("trailer")) return corrupt();
    const int after = input.Peek();
    if (after < 0 || CScanner::m_iCharType[static_cast<unsigned char>(after)] == CScanner::eRegular)
        return corrupt();
    return true;
}

bool CParser::ParseXRefEntriesTolerant(CXRefTable& table) {
    static constexpr CScanner::TToken kFree = CScanner::OperatorToken("f");
    static constexpr CScanner::TToken kInUse = CScanner::OperatorToken("n");
    CScanner& scanner = *m_pScanner;
    const auto isInteger = [&scanner] { return scanner.m_token == CScanner::eTokenInteger; };
    for (;;) {
        scanner.GetToken();
        if (scanner.m_token == CScanner::eTokenTrailer) return true;
        if (!isInteger()) return false;
        const long long first = scanner.m_iValue;
        scanner.GetToken();
        if (!isInteger()) return false;
        const long long count = scanner.m_iValue;
        // A subsection that ends early leaves the token that ended it behind.
        for (long long i = 0; i < count; ++i) {
            scanner.GetToken();
            if (!isInteger() && scanner.m_token != CScanner::eTokenReal) break;
            const long long offset = scanner.m_iValue;
            scanner.GetToken();
            if (!isInteger()) break;
            const long long generation = scanner.m_iValue;
            scanner.GetToken();
            if (scanner.m_token != kFree && scanner.m_token != kInUse) {
                Report(0x8041010B);
                return false;
            }
            const bool inRange =
                first >= 0 && first <= CXRefStream::kMaxObjectNumber && i <= CXRefStream::kMaxObjectNumber;
            AddXRefEntry(table, inRange ? first + i : -1, offset, generation, scanner.m_token == kInUse);
        }
    }
}

bool CParser::ParseXRefStm(CObjectPtr& stream, CXRefTable& table) {
    const CCompliance* compliance = GetCompliance();
    if (compliance != nullptr && compliance->IsPDFA() && compliance->GetPart() == 1)
        ZAZ::IErrorContext::ReportError(m_pFile, new CError(0x03418533, 0));
    return CXRefStream(stream).LoadXRefTable(table);
}

// ---------------------------------------------------------------- signatures

bool CParser::ReadSignatureFraming(long long position) {
    CScanner& scanner = *m_pScanner;
    CObjectHeader header;
    if (!Seek(position) || !scanner.GetToken() || !ReadObjectHeader(header, eQuietHeader)) return false;
    if (header.number > 0 && header.number <= std::numeric_limits<int>::max())
        m_nObjectNumber = static_cast<int>(header.number);
    return scanner.GetToken() && scanner.m_token == CScanner::eTokenDictBegin && scanner.GetToken();
}

long long CParser::ValueEnd(long long start) {
    CScanner& scanner = *m_pScanner;
    const long long resume = m_pStream->Tell();
    long long end = scanner.m_token == CScanner::eTokenEOF ? resume : scanner.m_tokenStart;
    while (end > start && m_pStream->Seek(end - 1) && IsWhiteSpace(m_pStream->ReadChar())) --end;
    m_pStream->Seek(resume);
    return end;
}

bool CParser::ParseSignature(CObjectPtr signature, CByteRangeObject& range) {
    range.SetPlacement(0, 0);
    auto* contents = dynamic_cast<CContentsObject*>(range.GetContents().Get());
    if (contents != nullptr) {
        contents->SetPosition(0);
        contents->SetWidth(0);
    }
    if (signature == nullptr || signature->GetType() != eIndirect || m_pStream == nullptr) return false;
    const CObjectNumberScope scope(m_nObjectNumber, signature->GetObjNumber());
    if (!ReadSignatureFraming(signature->Tell())) return false;
    CScanner& scanner = *m_pScanner;
    scanner.m_bRecordPositions = true;
    long long contentsWidth = 0, rangeLength = 0;
    std::string key;
    while (scanner.m_token == CScanner::eTokenName && (contentsWidth == 0 || rangeLength == 0)) {
        key.assign(scanner.GetText(), scanner.m_nLength);
        scanner.GetToken();
        const long long start = scanner.m_tokenStart;
        ParseValue();
        // The exact width of the value's text, which is what the writer
        // recorded and what patching the signature in place relies on.
        const long long width = ValueEnd(start) - start;
        if (key == "Contents") {
            contentsWidth = width;
            if (contents != nullptr) {
                contents->SetPosition(start - BaseOffset());
                contents->SetWidth(width);
            }
        } else if (key == "ByteRange") {
            rangeLength = width;
            range.SetPlacement(start - BaseOffset(), width);
        }
    }
    scanner.m_bRecordPositions = false;
    return contentsWidth != 0 && rangeLength != 0;
}

}  // namespace PDF
