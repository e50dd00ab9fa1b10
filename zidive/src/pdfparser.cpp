#include "zidive/pdfparser.h"

#include <string>

#include "radeze/bseerror.h"
#include "zidive/pdfcontainers.h"
#include "zidive/pdfevents.h"
#include "zidive/pdffile.h"

namespace PDF {

namespace {

// Highest object number a reference may create while the file's
// cross-reference sections are still being read.
constexpr long long kMaxCreatedObjectNumber = 8388606;
constexpr long long kMaxGeneration = 65535;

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

}  // namespace

CParser::CParser(CFile* file, ZAZ::CBufferedInputStream* stream)
    : ZAZ::CBasicErrorContext(file),
      m_pScanner(std::make_unique<CScanner>(stream, this,
                                            file != nullptr ? file->GetValidateCompliance()->GetCode() : 0)),
      m_pFile(file) {}

CParser::~CParser() = default;

void CParser::OnAddContextInfo(ZAZ::CContextError* error) {
    if (m_nObjectNumber != 0)
        error->GetProperties().Set(CError::g_szObjNo, new ZAZ::CIntErrorProperty(m_nObjectNumber));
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
    if (m_pScanner->m_token == CScanner::eTokenArrayEnd) m_pScanner->GetToken();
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
    while (m_pScanner->m_token == CScanner::eTokenName) {
        key.assign(m_pScanner->GetText(), m_pScanner->m_nLength);
        m_pScanner->GetToken();
        const CObjectPtr value = ParseValue();
        if (value) dictionary->AddEntry(key.c_str(), value);
    }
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
