#include "zidive/fontfile/psparser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PS {

using PDF::CObject;
using PDF::CObjectPtr;
using ZAZ::Logging::sz_Zidive;

namespace {

// When the stream does not know its length, "array" may create this many
// entries in one run: far more than the few hundred subroutines and the
// encoding of a font program need.
constexpr long long kArrayEntriesWithoutLength = 1 << 20;

// Containment checks visit at most this many values in one run, so that a
// program storing a large value again and again stays linear; a font stores
// a few containers of some thousand entries once.
constexpr long long kMaxContainmentVisits = 1 << 24;

// Each store of a container adds at most the containers it holds to the
// depth of the values built, which are released recursively; a font stores
// some dozens. Together with kMaxNesting this bounds that depth.
constexpr long long kMaxStoredContainers = 1024;

// Keys, as the scanner's names, keep at most this many bytes.
constexpr std::size_t kMaxKeyLength = CScanner::kMaxNameLength;

// What the operator matrix makes: a new identity matrix.
CObjectPtr IdentityMatrix() {
    const CObjectPtr matrix = new PDF::CArrayObject;
    for (const int value : {1, 0, 0, 1, 0, 0}) matrix->Add(new PDF::CIntegerObject(value));
    return matrix;
}

bool IsContainer(const CObjectPtr& value) {
    return value && (value->IsArray() || value->IsDictionary());
}

}  // namespace

CParser::CParser(ZAZ::IByteStream* stream) : m_scanner(stream) {}

CParser::~CParser() = default;

void CParser::Clear() {
    m_pCurrentDict = nullptr;
    while (m_nOperands > 0) Pop();
    while (m_nDictionaries > 0) PopDictionary();
}

void CParser::Push(const CObjectPtr& value) {
    if (m_nOperands < kMaxOperands) m_aOperands[m_nOperands++] = value;
}

CObjectPtr CParser::Pop() {
    return m_nOperands > 0 ? std::move(m_aOperands[--m_nOperands]) : CObjectPtr();
}

void CParser::PushDictionary(const CObjectPtr& dictionary) {
    if (m_nDictionaries < kMaxDictionaries) m_aDictionaries[m_nDictionaries++] = dictionary;
}

CObjectPtr CParser::PopDictionary() {
    return m_nDictionaries > 0 ? std::move(m_aDictionaries[--m_nDictionaries]) : CObjectPtr();
}

bool CParser::Seek(long long position) {
    return m_scanner.m_pStream && m_scanner.m_pStream->Seek(position);
}

void CParser::Parse() {
    StartRun();
    while (m_scanner.m_token != CScanner::eEndOfFile) {
        const CScanner::TToken token = m_scanner.m_token;
        if (token != CScanner::eOperator && IsValueToken()) {
            PushValue();
            continue;
        }
        if (token == CScanner::eclosefile) break;
        const bool known = token != CScanner::eOperator && RunKeyword(token);
        if (!known && !OnOperator(token, m_scanner.m_szName)) SkipOperator();
        m_nOperandsAfterOperator = m_nOperands;
        m_scanner.GetToken();
    }
    Clear();
}

// An operator nobody here knows takes the operands pushed since the
// operator before it and gives nothing, as far as can be told: real programs
// run such operators on values of their own (a device's matrix, a version
// test) before they define their charstrings, and the definitions around
// them still read. The first of a run is logged.
void CParser::SkipOperator() {
    if (!m_bUnknownOperatorLogged)
        CVRN_LOG_ERROR(sz_Zidive, "Unimplemented PS operator {}", m_scanner.m_szName);
    m_bUnknownOperatorLogged = true;
    while (m_nOperands > m_nOperandsAfterOperator) Pop();
}

void CParser::StartRun() {
    const long long length = m_scanner.m_pStream ? m_scanner.m_pStream->GetLength() : 0;
    if (m_scanner.m_pStream) m_scanner.m_pStream->Reset();
    m_nArrayBudget = length >= 0 ? length : kArrayEntriesWithoutLength;
    m_nContainmentVisits = kMaxContainmentVisits;
    m_nStoredContainers = kMaxStoredContainers;
    m_bIndexTwoUsed = false;
    m_bNestingLogged = false;
    m_bUnknownOperatorLogged = false;
    m_nOperandsAfterOperator = 0;
    m_scanner.GetToken();
}

void CParser::PushValue() {
    if (m_scanner.m_token == CScanner::eName) ApplyNameRules(m_scanner.m_szName);
    const CObjectPtr value = ParseObject(false);
    const char* name = NameOf(value);
    if (name != nullptr && std::strcmp(name, "shareddict") == 0)
        SkipToCurrentFile();
    else
        Push(value);
}

bool CParser::IsValueToken() const {
    const CScanner::TToken token = m_scanner.m_token;
    return (token >= CScanner::eInteger && token <= CScanner::eError) || token == CScanner::etrue ||
           token == CScanner::efalse || token == CScanner::enull;
}

bool CParser::RunKeyword(CScanner::TToken token) {
    using TAction = void (*)(CParser&);
    using S = CScanner;
    static constexpr TAction kNothing = [](CParser&) {};
    static constexpr std::pair<CScanner::TToken, TAction> kActions[] = {
        {S::earray, [](CParser& p) { p.NewArray(); }},
        {S::ebegin, [](CParser& p) { p.Begin(); }},
        {S::eend, [](CParser& p) { p.m_pCurrentDict = p.PopDictionary(); }},
        {S::edef, [](CParser& p) { p.Define(); }},
        {S::edict, [](CParser& p) { p.Pop(), p.Push(new PDF::CDictionaryObject); }},
        {S::euserdict, [](CParser& p) { p.Push(new PDF::CDictionaryObject); }},
        {S::ecurrentdict, [](CParser& p) { p.Push(p.m_pCurrentDict); }},
        {S::edup, [](CParser& p) { p.Duplicate(); }},
        {S::eexch, [](CParser& p) { p.Exchange(); }},
        {S::epop, [](CParser& p) { p.Pop(); }},
        {S::eindex, [](CParser& p) { p.Index(); }},
        {S::emark, [](CParser& p) { p.Push(nullptr); }},
        {S::ematrix, [](CParser& p) { p.Push(IdentityMatrix()); }},
        // There is no device: its default matrix is the identity.
        {S::edefaultmatrix, [](CParser& p) { p.Pop(), p.Push(IdentityMatrix()); }},
        {S::ecleartomark, [](CParser& p) { p.ClearToMark(); }},
        {S::eget, [](CParser& p) { p.Get(); }},
        {S::eput, [](CParser& p) { p.Put(); }},
        {S::eknown, [](CParser& p) { p.Known(); }},
        {S::ewhere, [](CParser& p) { p.Where(); }},
        {S::ecvn, [](CParser& p) { p.ConvertToName(); }},
        // Procedures are never run: the control operators drop their operands.
        {S::eif, [](CParser& p) { p.Discard(2); }},
        {S::eifelse, [](CParser& p) { p.Discard(3); }},
        {S::efor, [](CParser& p) { p.Discard(4); }},
        {S::ebind, kNothing},
        {S::ecurrentfile, kNothing},
        {S::ecvx, kNothing},
        {S::eexec, kNothing},
        {S::eexecuteonly, kNothing},
        {S::enoaccess, kNothing},
        {S::ereadonly, kNothing},
        {S::esystemdict, [](CParser& p) { p.SkipSystemDictionary(); }},
    };
    for (const auto& [keyword, action] : kActions) {
        if (keyword == token) {
            action(*this);
            return true;
        }
    }
    return false;
}

void CParser::Begin() {
    PushDictionary(m_pCurrentDict);
    m_pCurrentDict = Pop();
}

void CParser::Duplicate() {
    const CObjectPtr top = Pop();
    Push(top);
    Push(top);
}

void CParser::Exchange() {
    const CObjectPtr top = Pop();
    const CObjectPtr below = Pop();
    Push(top);
    Push(below);
}

// The rules that find the font dictionary and the Private dictionary of the
// usual layouts, whatever the program left on the stack.
void CParser::ApplyNameRules(const char* name) {
    if (std::strcmp(name, "FontName") == 0) {
        if (!m_pFontDict) m_pFontDict = m_pCurrentDict;
    } else if (std::strcmp(name, "BlueValues") == 0) {
        if (!m_pPrivateDict) m_pPrivateDict = m_pCurrentDict;
    } else if (std::strcmp(name, "CharStrings") == 0 && m_pCurrentDict.Get() == m_pPrivateDict.Get()) {
        // The glyphs belong to the font dictionary, whose Private dictionary
        // the program is about to leave.
        while (m_nOperands > 0 && m_aOperands[m_nOperands - 1].Get() != m_pFontDict.Get()) Pop();
        Push(m_pFontDict);
        m_pCurrentDict = m_pFontDict;
        if (m_pFontDict && m_pPrivateDict) StoreEntry(m_pFontDict, "Private", m_pPrivateDict);
    }
}

// After "shareddict" the program defines its font in a shared dictionary:
// everything up to "currentfile" is skipped, and the current dictionary
// becomes the font's.
void CParser::SkipToCurrentFile() {
    while (m_scanner.m_token != CScanner::eEndOfFile && m_scanner.m_token != CScanner::ecurrentfile)
        m_scanner.GetToken();
    if (m_scanner.m_token != CScanner::ecurrentfile) return;
    Push(m_pCurrentDict);
    m_pCurrentDict = PopDictionary();
}

// "systemdict" starts a test of the interpreter's internals that ends in a
// definition: the test is skipped and the value before it defined.
void CParser::SkipSystemDictionary() {
    do {
        m_scanner.GetToken();
    } while (m_scanner.m_token != CScanner::eEndOfFile && m_scanner.m_token != CScanner::eOperator &&
             m_scanner.m_token != CScanner::edef && std::strcmp(m_scanner.m_szName, "|-") != 0);
    // A program cut short inside the test defines nothing.
    if (m_scanner.m_token == CScanner::eEndOfFile) return;
    const CObjectPtr value = Pop();
    const CObjectPtr key = Pop();
    StoreEntry(m_pCurrentDict, NameOf(key), value);
}

void CParser::Define() {
    const CObjectPtr value = Pop();
    const CObjectPtr key = Pop();
    const char* name = NameOf(key);
    if (name == nullptr) CVRN_LOG_ERROR(sz_Zidive, "edef: szKey == nullptr");
    if (!m_pCurrentDict) CVRN_LOG_ERROR(sz_Zidive, "edef: m_pCurrentDict == nullptr");
    StoreEntry(m_pCurrentDict, name, value);
}

// The entries of all arrays of a run are bounded by the bytes of the
// program: an entry the program never fills costs memory it did not pay for.
void CParser::NewArray() {
    const CObjectPtr operand = Pop();
    const int size = operand ? operand->GetIntegerValue() : 0;
    const CObjectPtr array = new PDF::CArrayObject;
    if (size < 0 || size > m_nArrayBudget) {
        CVRN_LOG_ERROR(sz_Zidive, "Array size {} refused: the program holds no data for it", size);
    } else {
        m_nArrayBudget -= size;
        array->SetSize(size);
    }
    Push(array);
}

// Only the first "2 index" of a run copies: the later ones of the usual font
// programs belong to code this interpreter does not run.
void CParser::Index() {
    const CObjectPtr operand = Pop();
    const int n = operand ? operand->GetIntegerValue() : 0;
    if (n == 2) {
        if (m_bIndexTwoUsed) return;
        m_bIndexTwoUsed = true;
    }
    Push(n >= 0 && n < m_nOperands ? m_aOperands[m_nOperands - 1 - n] : CObjectPtr());
}

void CParser::Get() {
    const CObjectPtr keyName = Pop();
    const char* key = NameOf(keyName);
    const CObjectPtr container = Pop();
    Push(container && container->IsDictionary() && key != nullptr ? container->GetEntry(key) : CObjectPtr());
}

void CParser::Put() {
    const CObjectPtr value = Pop();
    const CObjectPtr key = Pop();
    const CObjectPtr container = Pop();
    if (!container) return;
    if (container->IsDictionary() && NameOf(key) != nullptr) {
        StoreEntry(container, NameOf(key), value);
    } else if (container->IsArray() && key && (key->IsInteger() || key->IsReal())) {
        StoreElement(container, key->GetIntegerValue(), value);
    }
}

void CParser::Known() {
    const CObjectPtr keyName = Pop();
    const char* key = NameOf(keyName);
    const CObjectPtr container = Pop();
    const bool known = container && container->IsDictionary() && key != nullptr && container->GetEntry(key);
    Push(new PDF::CBooleanObject(known));
}

void CParser::Where() {
    const CObjectPtr keyName = Pop();
    const char* key = NameOf(keyName);
    for (int i = m_nDictionaries - 1; key != nullptr && i >= 0; --i) {
        if (m_aDictionaries[i] && m_aDictionaries[i]->GetEntry(key)) {
            Push(m_aDictionaries[i]);
            Push(new PDF::CBooleanObject(true));
            return;
        }
    }
    Push(new PDF::CBooleanObject(false));
}

void CParser::ConvertToName() {
    const CObjectPtr operand = Pop();
    PDF::CString bytes;
    if (operand) bytes = operand->GetStringValue();
    const PDF::CString text = PDF::CTextString(std::move(bytes)).GetPDFDocEncodedString();
    const std::string name(reinterpret_cast<const char*>(text.GetData()),
                           std::min<std::size_t>(text.GetLength(), kMaxKeyLength));
    Push(new PDF::CNameObject(name.c_str()));
}

// Pops through the topmost mark, all when there is none.
void CParser::ClearToMark() {
    for (bool marked = false; m_nOperands > 0 && !marked;) marked = !Pop();
}

void CParser::Discard(int count) {
    for (int i = 0; i < count; ++i) Pop();
}

bool CParser::StoreEntry(const CObjectPtr& dictionary, const char* key, const CObjectPtr& value) {
    if (!dictionary || !dictionary->IsDictionary() || key == nullptr || !MayHold(dictionary, value))
        return false;
    dictionary->AddEntry(key, value);
    return true;
}

bool CParser::StoreElement(const CObjectPtr& array, int index, const CObjectPtr& value) {
    if (!array || !array->IsArray() || index < 0 || index >= array->GetSize() || !MayHold(array, value))
        return false;
    array->SetAt(index, value);
    return true;
}

// Walks the containers value holds, each once, looking for container.
bool CParser::MayHold(const CObjectPtr& container, const CObjectPtr& value) {
    if (!IsContainer(value)) return true;
    std::unordered_set<CObject*> visited{value.Get()};
    std::vector<CObject*> pending{value.Get()};
    bool cycle = false;
    // With the budgets spent there is nothing to walk for.
    if (m_nStoredContainers <= 0) pending.clear();
    while (!pending.empty() && !cycle && m_nContainmentVisits > 0) {
        CObject* held = pending.back();
        pending.pop_back();
        cycle = held == container.Get();
        const bool isArray = held->IsArray();
        const int end = isArray ? held->GetSize() : held->GetEnd();
        for (int i = isArray ? 0 : held->GetBegin(); i < end && !cycle;
             i = isArray ? i + 1 : held->GetNext(i), --m_nContainmentVisits) {
            const CObjectPtr element = isArray ? held->GetAt(i) : held->GetValue(i);
            if (IsContainer(element) && visited.insert(element.Get()).second)
                pending.push_back(element.Get());
        }
    }
    if (cycle) {
        CVRN_LOG_ERROR(sz_Zidive, "Value not stored: the container would hold itself");
        return false;
    }
    if (m_nContainmentVisits <= 0 || static_cast<long long>(visited.size()) > m_nStoredContainers) {
        CVRN_LOG_ERROR(sz_Zidive, "Value not stored: the program stores too many containers");
        return false;
    }
    m_nStoredContainers -= static_cast<long long>(visited.size());
    return true;
}

CObjectPtr CParser::ParseObject(bool inProcedure) {
    CObjectPtr value;
    switch (m_scanner.m_token) {
        case CScanner::eInteger:
            value = PDF::CIntegerObject::Shared(m_scanner.m_iValue);
            break;
        case CScanner::eReal:
            value = new PDF::CRealObject(m_scanner.m_fValue);
            break;
        case CScanner::eString:
            value = new PDF::CStringObject(m_scanner.m_szString, m_scanner.m_nStringLength);
            break;
        case CScanner::etrue:
            value = new PDF::CBooleanObject(true);
            break;
        case CScanner::efalse:
            value = new PDF::CBooleanObject(false);
            break;
        case CScanner::eLeftSquareBracket:
        case CScanner::eLeftCurlyBrace:
        case CScanner::eLeftAngleBracket:
            return ParseCollection(inProcedure);
        case CScanner::enull:
            break;
        case CScanner::eEndOfFile:
            return value;
        // Names, operators inside procedures, and whatever else stands where
        // a value is expected.
        default:
            value = PDF::CNameObject::Shared(m_scanner.m_szName);
    }
    m_scanner.GetToken();
    return value;
}

CObjectPtr CParser::ParseCollection(bool inProcedure) {
    if (m_nNesting >= kMaxNesting) {
        if (!m_bNestingLogged)
            CVRN_LOG_ERROR(sz_Zidive, "Values nested deeper than {} levels are cut", kMaxNesting);
        m_bNestingLogged = true;
        return nullptr;
    }
    ++m_nNesting;
    CObjectPtr value;
    switch (m_scanner.m_token) {
        case CScanner::eLeftSquareBracket:
            value = ParseArray(inProcedure);
            break;
        case CScanner::eLeftCurlyBrace:
            value = ParseProcedure(inProcedure);
            break;
        default:
            value = ParseDictionary(inProcedure);
    }
    --m_nNesting;
    return value;
}

CObjectPtr CParser::ParseArray(bool inProcedure) {
    return ParseElements(CScanner::eRightSquareBracket, inProcedure);
}

CObjectPtr CParser::ParseProcedure(bool) {
    return ParseElements(CScanner::eRightCurlyBrace, true);
}

// A null element is kept as an empty slot; the end of the data, or a value
// nested too deep, ends the array.
CObjectPtr CParser::ParseElements(CScanner::TToken closing, bool inProcedure) {
    const CObjectPtr array = new PDF::CArrayObject;
    m_scanner.GetToken();
    while (m_scanner.m_token != closing) {
        if (m_scanner.m_token == CScanner::enull) {
            array->Add(nullptr);
            m_scanner.GetToken();
            continue;
        }
        const CObjectPtr element = ParseObject(inProcedure);
        if (!element) return array;
        array->Add(element);
    }
    m_scanner.GetToken();
    return array;
}

// A key with a null value is left out, as PDF dictionaries do; a key that is
// no literal name ends the dictionary, unconsumed.
CObjectPtr CParser::ParseDictionary(bool inProcedure) {
    const CObjectPtr dictionary = new PDF::CDictionaryObject;
    if (m_scanner.m_token == CScanner::eLeftAngleBracket) m_scanner.GetToken();
    while (m_scanner.m_token == CScanner::eName) {
        char key[kMaxKeyLength + 1];
        std::strncpy(key, m_scanner.m_szName, kMaxKeyLength);
        key[kMaxKeyLength] = '\0';
        m_scanner.GetToken();
        if (m_scanner.m_token == CScanner::enull) {
            m_scanner.GetToken();
            continue;
        }
        const CObjectPtr value = ParseObject(inProcedure);
        if (!value) return dictionary;
        dictionary->AddEntry(key, value);
    }
    if (m_scanner.m_token == CScanner::eRightAngleBracket) m_scanner.GetToken();
    return dictionary;
}

}  // namespace PS
