#include "zidive/file/pdffile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_set>

#include "file/pdfgenerator.h"
#include "file/pdfindirect.h"
#include "file/pdfobjectstream.h"
#include "file/pdfparser.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfcontent.h"

namespace PDF {

namespace {

// Identifiers shorter than this are replaced by random ones.
constexpr int kIdentifierLength = 16;

// The string at index, or the empty string.
const CString& StringAt(const CObjectPtr& array, int index) {
    return StringOf(array.GetProxy()[index]);
}

// The 64-bit value of a number, an indirect one followed to its value.
long long NumberValue(const CObjectPtr& number) {
    const CObjectPtr value = number->IsReference() ? number.GetProxy().GetValueObject() : number;
    return value != nullptr ? value->Tell() : 0;
}

// The little-endian word of the 8 bytes from `from`; bytes past the
// identifier's end count as 0.
std::uint64_t LittleEndianWord(const CString& identifier, int from) {
    std::uint64_t word = 0;
    for (int i = from + 7; i >= from; --i)
        word = word << 8 | (i < identifier.GetLength() ? identifier.GetData()[i] : 0U);
    return word;
}

// The two words of an identifier's first 16 bytes combined.
std::uint64_t FoldIdentifier(const CString& identifier) {
    return LittleEndianWord(identifier, 0) ^ LittleEndianWord(identifier, 8);
}

// Sixteen bytes from the system's secure source; false when it fails.
bool DrawIdentifier(CString& identifier) {
    unsigned char bytes[kIdentifierLength];
    if (!ZAZ::CLibrary::GetInstance()->GetSecureRandomBytes(bytes, sizeof bytes)) return false;
    identifier.Copy(bytes, kIdentifierLength);
    return true;
}

// A cross-reference table writes positions in ten digits.
constexpr long long kMaxTablePosition = 9999999999LL;

// Object streams and cross-reference streams exist from PDF 1.5 on.
bool HasObjectStreams(const ZAZ::CMajorMinorVersion& version) {
    return version >= ZAZ::CMajorMinorVersion(1, 5);
}

// Appends the numbered objects that value holds itself (inside its arrays
// and dictionaries, not through other numbered objects), in order. Direct
// values nest only as deep as the parser admits or their builder made them.
void CollectReferences(const CObjectPtr& value, std::vector<CObjectPtr>& references) {
    if (value == nullptr) return;
    switch (value->GetType()) {
        case eIndirect:
            references.push_back(value);
            return;
        case eArray:
            for (int index = 0; index < value->GetSize(); ++index)
                CollectReferences(value->GetAt(index), references);
            return;
        case eDictionary:
            for (int position = value->GetBegin(); position != value->GetEnd();
                 position = value->GetNext(position))
                CollectReferences(value->GetValue(position), references);
            return;
        default:
            return;
    }
}

}  // namespace

CFile::CFile(ZAZ::IErrorContext* context)
    : ZAZ::CBasicErrorContext(context), m_xrefTable(this), m_repairTable(this) {}

CFile::~CFile() {
    DissolveAssociations();
}

void CFile::OnAddContextInfo(ZAZ::CContextError* error) {
    if (const char* name = GetFileName())
        error->GetProperties().Set(ZAZ::CError::g_szFile, new ZAZ::CStrErrorProperty(name));
}

const char* CFile::GetFileName() const {
    if (!m_fileName.empty()) return m_fileName.c_str();
    return m_inputStream != nullptr ? m_inputStream->GetFileName() : nullptr;
}

void CFile::ReportCode(TPDFErrorCode code, int objectNumber) {
    ZAZ::IErrorContext::ReportError(this, new CError(code, objectNumber));
}

void CFile::SetFileName(const char* name) {
    m_fileName = name != nullptr ? name : "";
}

void CFile::SetValidateCompliance(TPDFCompliance code, bool strict) {
    m_validateCompliance = code;
    m_bStrictValidation = strict;
}

bool CFile::SetStream(IByteStream* stream, bool update) {
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid()) return false;
    if (!update) {
        m_inputStream = stream;
        return true;
    }
    const CByteStreamPtr duplicate(stream->Duplicate());
    if (duplicate.Get() == nullptr || !duplicate->IsValid()) {
        m_inputStream = nullptr;
        return false;
    }
    m_inputStream = duplicate;
    m_outputStream = stream;
    return true;
}

// ------------------------------------------------------------------ opening

bool CFile::Open(IByteStream* stream, bool update) {
    if (!SetStream(stream, update)) {
        ReportCode(0x80410101);
        return false;
    }
    m_pParser = std::make_unique<CParser>(this);
    m_nHeaderOffset = 0;
    m_version = {0, 0};
    m_bHeaderWritten = true;
    m_bModified = false;
    if (!m_pParser->ParseHeader(false)) {
        Close();
        return false;
    }
    m_bRevisionSeparatorWritten = !update;
    CheckLinearization();

    m_xrefKind = eXRefNone;
    m_nStartXRef = 0;
    m_xrefTable.Clear();
    m_bRepairScanDone = false;
    // Nothing of a file opened before may survive into this one.
    m_trailer = m_root = m_encrypt = m_info = CObjectPtr();
    DropObjectStreams();
    bool repairNeeded = false, someLoaded = false;
    if (m_pParser->ParseTrailer(m_nStartXRef)) {
        std::vector<CSection> sections;
        const bool walked = ReadTrailerChain(sections);
        const bool loaded = LoadSections(sections, someLoaded);
        repairNeeded = !walked || !loaded;
    }
    if (m_xrefTable.GetSize() == 0 || !m_xrefTable.IsHeadFree())
        ReportCode(0x8041010E);
    else if (m_root == nullptr)
        ReportCode(0x8041010F);
    if (!RepairIfNeeded(repairNeeded, someLoaded)) {
        Close();
        return false;
    }

    m_bOpened = true;
    // Not the end of the last revision: that may lack its "%%EOF", or be
    // followed by bytes that are no revision.
    m_nRevisionStart = m_inputStream->GetLength() - m_nHeaderOffset;
    // References read while opening (the catalog's) made entries for objects
    // the table lacks; from now on such objects are looked for by the repair
    // scan instead.
    DropEntriesWithoutPosition();
    FinishRevisions();
    if (m_root == nullptr) {
        Close();
        return false;
    }
    ApplyCatalogVersion();
    CheckVersion();
    return true;
}

void CFile::CheckLinearization() {
    // Whatever the first object is, its errors concern no one.
    ZAZ::IErrorContext* const parent = m_pParent;
    m_pParent = nullptr;
    m_linearization = nullptr;
    m_nLinearizedLength = 0;
    const CObjectPtr first(new CIndirectObject(CIndirectObject::eSpecialParsed, this, m_pParser->Tell()));
    if (m_pParser->ParseObject(first) != nullptr && first->IsDictionary()) {
        const CObjectPtr flag = first->GetEntry("Linearized"), length = first->GetEntry("L");
        if (flag != nullptr && flag->GetRealValue() >= 1.0 && length != nullptr && length->Tell() != 0 &&
            length->Tell() == m_inputStream->GetLength()) {
            m_linearization = first;
            m_nLinearizedLength = length->Tell();
        }
    }
    m_pParent = parent;
}

bool CFile::ReadTrailerChain(std::vector<CSection>& sections) {
    m_ids = {};
    std::unordered_set<long long> visited;
    for (long long position = m_nStartXRef; position != -1;) {
        // A chain that comes back to a section read before would never end.
        if (!visited.insert(position).second) {
            ReportCode(0x8041010B);
            return false;
        }
        // Seeking first: the position 0 would read on from wherever the
        // parser stands.
        const CObjectPtr trailer =
            m_pParser->Seek(position) ? m_pParser->GetTrailerDictionary(0) : CObjectPtr();
        if (trailer == nullptr) {
            ReportCode(0x8041010B);
            return false;
        }
        if (!trailer->IsDictionary() || !IsTrailerAccepted(trailer)) {
            ReportCode(0x8041010E);
            return false;
        }
        TakeTrailer(trailer, sections.empty());
        AddSection(trailer, position, sections);
        if (!PreviousPosition(trailer, position)) {
            ReportCode(0x8041010E);
            return false;
        }
    }
    return true;
}

bool CFile::PreviousPosition(const CObjectPtr& trailer, long long& position) {
    const CObjectPtr previous = trailer->GetEntry("Prev");
    position = -1;
    if (previous == nullptr) return true;
    // An indirect Prev would load an object while the table that locates it
    // is still being read.
    if (previous->IsReference() || (!previous->IsInteger() && !previous->IsReal())) return false;
    position = previous->Tell();
    return true;
}

bool CFile::IsTrailerAccepted(const CObjectPtr& trailer) {
    const bool hasRoot = trailer->GetEntry("Root") != nullptr;
    // The main trailer of a linearized file may leave the Root to the
    // first-page trailer.
    if (m_linearization != nullptr) return hasRoot || m_root != nullptr;
    return hasRoot || IsInteger(trailer->GetEntry("Size")) || IsInteger(trailer->GetEntry("Prev"));
}

void CFile::TakeTrailer(const CObjectPtr& trailer, bool first) {
    if (first) m_trailer = trailer;
    if (m_root == nullptr) m_root = trailer->GetEntry("Root");
    if (m_encrypt == nullptr) m_encrypt = trailer->GetEntry("Encrypt");
    if (m_info == nullptr) m_info = trailer->GetEntry("Info");

    const CObjectPtr id = trailer->GetEntry("ID");
    if (id == nullptr || !id->IsArray() || id->GetSize() != 2) return;
    if (first) {
        m_ids.first = StringAt(id, 0);
        m_ids.second = StringAt(id, 1);
    } else if (m_validateCompliance.IsPDFA() && m_validateCompliance.GetPart() == 1 &&
               m_linearization != nullptr && m_pParser->Tell() <= m_nLinearizedLength &&
               !m_ids.first.IsEmpty() &&
               (StringAt(id, 0) != m_ids.first || StringAt(id, 1) != m_ids.second)) {
        ReportCode(0x0341851C);
    }
}

void CFile::AddSection(const CObjectPtr& trailer, long long position, std::vector<CSection>& sections) {
    if (trailer->IsStream()) {
        sections.push_back({trailer, 0});
        if (m_xrefKind == eXRefNone) {
            m_xrefKind = eXRefStream;
            m_bUseObjectStreams = true;
        } else if (m_xrefKind != eXRefStream) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "File XRef type {:d} contains XRef stream.",
                          int(m_xrefKind));
        }
        return;
    }
    sections.push_back({CObjectPtr(), position});
    if (m_xrefKind == eXRefNone)
        m_xrefKind = eXRefTable;
    else if (m_xrefKind == eXRefStream)
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "File XRef type {:d} contains XRef table.", int(m_xrefKind));

    const CObjectPtr additional = trailer->GetEntry("XRefStm");
    const long long additionalPosition = additional != nullptr ? NumberValue(additional) : 0;
    if (additionalPosition <= 0) return;
    if (const CObjectPtr stream = m_pParser->GetTrailerDictionary(additionalPosition)) {
        sections.push_back({stream, 0});
        if (m_xrefKind == eXRefTable)
            m_xrefKind = eXRefHybrid;
        else
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "File XRef type {:d} contains XRefStm entry.",
                          int(m_xrefKind));
    }
}

bool CFile::LoadSections(const std::vector<CSection>& sections, bool& someLoaded) {
    someLoaded = false;
    bool all = true;
    // A section that fails leaves the newer ones standing.
    for (std::size_t index = sections.size(); index-- > 0;) {
        CObjectPtr stream = sections[index].stream;
        const bool loaded = stream != nullptr ? m_pParser->ParseXRefStm(stream, m_xrefTable)
                                              : m_pParser->Seek(sections[index].nPosition) &&
                                                    m_pParser->ParseXRef(0, m_xrefTable, nullptr);
        if (!loaded) {
            ReportCode(0x8041010B);
            all = false;
            continue;
        }
        someLoaded = true;
        if (stream != nullptr && m_bStrictValidation) CheckStreamSection(stream, sections, index);
    }
    return all;
}

void CFile::CheckStreamSection(const CObjectPtr& stream, const std::vector<CSection>& sections,
                               std::size_t index) {
    const int number = ObjectNumberAt(stream->Tell());
    const CXRefTable::CEntry& entry = m_xrefTable.GetEntry(number);
    if (entry.kind != CXRefTable::eInUse || entry.nSecond != 0 || entry.nFirst != stream->Tell())
        ReportCode(0x03428309, number);
    for (std::size_t older = index + 1; older < sections.size(); ++older) {
        if (sections[older].stream != nullptr && ObjectNumberAt(sections[older].stream->Tell()) == number)
            ReportCode(0x8342010B, number);
    }
}

int CFile::ObjectNumberAt(long long position) {
    if (!m_pParser->Seek(position)) return 0;
    CScanner& scanner = m_pParser->GetScanner();
    scanner.GetToken();
    return scanner.m_token == CScanner::eTokenInteger && scanner.m_iValue > 0 &&
                   scanner.m_iValue <= std::numeric_limits<int>::max()
               ? static_cast<int>(scanner.m_iValue)
               : 0;
}

bool CFile::RepairIfNeeded(bool repairNeeded, bool someLoaded) {
    if (m_xrefTable.GetSize() > 1) DropEntriesWithoutPosition();
    const bool empty = m_xrefTable.GetSize() == 0;
    // The catalog of an encrypted file may sit in an encrypted object stream:
    // whether it loads is known only once a password is accepted.
    const bool rootMissing = m_root == nullptr || (!IsEncrypted() && !IsRootLoadable());
    if (!empty && !rootMissing && !repairNeeded) return true;
    m_bRepairScanDone = false;
    // A chain that broke off or a section that failed leave a table that
    // lacks objects nobody may ask for by number (walking every entry
    // misses them): the scan rebuilds it whole then.
    if (empty || !someLoaded || repairNeeded) return RebuildXRefTable(rootMissing);
    return RecoverXRefTable(true, rootMissing);
}

bool CFile::RebuildXRefTable(bool needTrailer) {
    // The scan finds objects at byte positions and in the object streams it
    // can read; those of the streams it cannot (encrypted ones, before the
    // password) keep what the sections said.
    std::vector<std::array<int, 3>> compressed;
    m_xrefTable.ForEachEntry([&compressed](int number, const CXRefTable::CEntry& entry) {
        if (entry.kind == CXRefTable::eCompressed)
            compressed.push_back({number, static_cast<int>(entry.nFirst), entry.nSecond});
    });
    if (!RecoverXRefTable(false, needTrailer)) return false;
    for (const auto& [number, stream, index] : compressed) {
        if (m_xrefTable.GetEntry(number).kind == CXRefTable::eFree &&
            m_xrefTable.GetEntry(stream).kind == CXRefTable::eInUse)
            m_xrefTable.AddNewEntry(number, 0, -1, stream, index);
    }
    return true;
}

void CFile::DropEntriesWithoutPosition() {
    bool removed = false;
    m_xrefTable.ForEachEntry([&](int number, const CXRefTable::CEntry& entry) {
        if (entry.kind == CXRefTable::eInUse && entry.nFirst == -1) {
            m_xrefTable.DeleteEntry(number);
            removed = true;
        }
    });
    // Values read so far may hold the objects just removed.
    if (removed) UnloadObjects();
}

void CFile::UnloadObjects() {
    m_xrefTable.ForEachEntry([](int, const CXRefTable::CEntry& entry) {
        if (entry.pObject != nullptr) entry.pObject->OnUnload();
    });
}

bool CFile::IsRootLoadable() {
    return !m_root->IsReference() || m_root->GetValueObject() != nullptr;
}

void CFile::FinishRevisions() {
    std::reverse(m_revisionEnds.begin(), m_revisionEnds.end());
    // The first-page section of a linearized file lies before the main one.
    if (m_revisionEnds.size() >= 2 && m_revisionEnds[1] < m_revisionEnds[0])
        m_revisionEnds.erase(m_revisionEnds.begin() + 1);
}

void CFile::ApplyCatalogVersion() {
    const CObjectPtr version = m_root->GetEntry("Version");
    const char* name = version != nullptr ? version->GetName() : nullptr;
    unsigned int major = 0, minor = 0;
    if (name == nullptr || std::sscanf(name, "%u.%u", &major, &minor) != 2) return;
    const ZAZ::CMajorMinorVersion catalog(major, minor);
    if (CCompliance(catalog).GetCode() > CCompliance(m_version).GetCode()) m_version = catalog;
}

void CFile::CheckVersion() {
    const ZAZ::CErrorHandler* handler = ZAZ::IErrorContext::GetErrorHandler(this);
    if (handler == nullptr || handler->GetReportThreshold() != ZAZ::CErrorHandler::kReportAll) return;
    const bool unknown = CCompliance(m_version).IsUnset();
    if (unknown || (!m_validateCompliance.IsUnset() && m_version < m_validateCompliance.GetVersion()))
        ReportCode(0x00410106);
}

// ------------------------------------------------------------------- repair

namespace {

// Object headers with a number from this on are not taken: no sound file has
// that many objects, and every number taken costs table space.
constexpr long long kMaxRecoveredObjectNumber = 10000000;
constexpr long long kMaxRecoveredGeneration = 65535;

bool IsNamed(const CObjectPtr& name, const char* text) {
    return name != nullptr && name->IsName() && std::strcmp(name->GetName(), text) == 0;
}

}  // namespace

// One pass over the tokens of the whole file: object headers go into the
// table (or, keeping it, corrections into the repair table); trailers, object
// streams and cross-reference streams are collected for afterwards.
class CFile::CRepairScan {
public:
    CRepairScan(CFile& file, bool keep)
        : m_file(file), m_parser(*file.m_pParser), m_scanner(file.m_pParser->GetScanner()), m_keep(keep) {}

    std::vector<CRepairFinding> Run() {
        CScanner::TToken token = m_parser.NextToken();
        while (token != CScanner::eTokenEOF)
            token = Take(token) ? m_parser.NextToken() : m_parser.CurrentToken();
        return std::move(m_findings);
    }

private:
    // Handles the current token; false when it left the token after it
    // current (behind a trailer, or the token that ended a run of integers).
    bool Take(CScanner::TToken token) {
        const bool typeKey = m_bTypeKey;
        m_bTypeKey = false;
        switch (token) {
            case CScanner::eTokenInteger: {
                CParser::CObjectHeader header;
                if (!m_parser.ReadObjectHeader(header, CParser::eHeaderAfterIntegers)) return false;
                TakeHeader(header);
                return true;
            }
            case CScanner::eTokenName:
                TakeName(typeKey);
                return true;
            case CScanner::eTokenStream:
                SkipStreamData();
                return true;
            case CScanner::eTokenTrailer: {
                const CObjectPtr trailer = m_parser.ParseTrailerDictionary();
                if (trailer != nullptr && trailer->IsDictionary())
                    m_findings.push_back({CRepairFinding::eTrailer, trailer, 0, 0, 0});
                return false;
            }
            default:
                return true;
        }
    }

    void TakeHeader(const CParser::CObjectHeader& header) {
        const long long number = header.number, generation = header.generation;
        const long long offset = header.start - m_file.m_nHeaderOffset;
        m_object = {};
        m_objectKind = CRepairFinding::eTrailer;
        if (number < 1 || number >= kMaxRecoveredObjectNumber || generation < 0 ||
            generation > kMaxRecoveredGeneration || offset < 0)
            return;
        m_object = {CRepairFinding::eTrailer, CObjectPtr(), static_cast<int>(number),
                    static_cast<int>(generation), offset};
        m_file.RecoverObjectHeader(m_object.nNumber, m_object.nGeneration, offset, m_keep);
    }

    // "/Type /XRef" or "/Type /ObjStm" in an object marks what its stream
    // holds.
    void TakeName(bool typeKey) {
        const char* name = m_scanner.GetText();
        if (typeKey && m_object.nNumber > 0) {
            if (std::strcmp(name, "XRef") == 0) m_objectKind = CRepairFinding::eXRefStream;
            if (std::strcmp(name, "ObjStm") == 0) m_objectKind = CRepairFinding::eObjectStream;
        }
        m_bTypeKey = std::strcmp(name, "Type") == 0;
    }

    // Stream data is never read as tokens: an object header in it is data.
    // Data without "endstream" is tokenized after all, so that the objects
    // after it are found; from there on, no later stream is searched for an
    // end that the first search did not find.
    void SkipStreamData() {
        if (m_object.nNumber > 0 && m_objectKind != CRepairFinding::eTrailer) {
            m_object.kind = m_objectKind;
            m_findings.push_back(m_object);
        }
        m_object = {};
        m_objectKind = CRepairFinding::eTrailer;
        const long long data = m_scanner.ScanToStartOfStream();
        if (data < 0 || data >= m_nNoEndFrom) return;
        const long long end = m_scanner.ScanToEndOfStream();
        if (end >= 0 && end + kEndStreamLength <= m_file.m_inputStream->GetLength()) return;
        m_nNoEndFrom = data;
        m_file.m_pParser->Seek(data - m_file.m_nHeaderOffset);
    }

    static constexpr long long kEndStreamLength = 9;

    CFile& m_file;
    CParser& m_parser;
    // For the texts of names and the searches through stream data.
    CScanner& m_scanner;
    const bool m_keep;
    bool m_bTypeKey = false;
    // The object whose header was read last, and what its Type says.
    CRepairFinding m_object{};
    CRepairFinding::TKind m_objectKind = CRepairFinding::eTrailer;
    long long m_nNoEndFrom = std::numeric_limits<long long>::max();
    std::vector<CRepairFinding> m_findings;
};

bool CFile::RecoverXRefTable(bool keep, bool needTrailer) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Recover XRef table.");
    m_bRepairScanDone = true;
    m_repairTable.Clear();
    if (m_pParser == nullptr || m_inputStream == nullptr) return false;
    CScanner& scanner = m_pParser->GetScanner();
    CScanner::CScannerState state;
    scanner.Save(state);
    if (!keep) {
        m_bOpened = false;
        m_xrefTable.Clear();
        m_nHeaderOffset = 0;
    }
    const bool recording = scanner.m_bRecordPositions;
    scanner.m_bRecordPositions = true;
    std::vector<CRepairFinding> findings;
    if (scanner.SetBegin()) findings = CRepairScan(*this, keep).Run();
    scanner.m_bRecordPositions = recording;

    // Object streams first: a trailer's Root may lie in one.
    for (const CRepairFinding& found : findings) {
        if (found.kind == CRepairFinding::eObjectStream) RecoverObjectStream(found, keep);
    }
    // The objects of the trailers read before left with the old table.
    if (!keep) {
        for (CObjectPtr* value : {&m_root, &m_info, &m_encrypt}) *value = FromRebuiltTable(*value);
    }
    bool trailerTaken = false;
    for (const CRepairFinding& found : needTrailer ? findings : std::vector<CRepairFinding>()) {
        if (const CObjectPtr trailer = RecoveredTrailer(found)) {
            TakeRecoveredTrailer(trailer);
            trailerTaken = true;
        }
    }
    // The trailer's references to objects the kept table lacks made entries
    // without position: they take the positions found.
    if (keep && trailerTaken) {
        for (const CObjectPtr* value : {&m_root, &m_info, &m_encrypt}) TakeCorrection(*value);
    }
    scanner.Restore(state);

    if (!keep || trailerTaken) NotifyRecovered();
    if (needTrailer) {
        if (!trailerTaken) {
            ReportCode(0x8041010E);
            return false;
        }
        if (!CheckRecoveredRoot()) return false;
    }
    if (!keep) m_bOpened = true;
    return true;
}

void CFile::RecoverObjectHeader(int number, int generation, long long offset, bool keep) {
    if (!keep) {
        // A later header of the number replaces an earlier one.
        m_xrefTable.AddNewEntry(number, generation, offset, -1, -1);
    } else if (!IsEntryStanding(number, generation, offset)) {
        m_repairTable.AddNewEntry(number, generation, offset, -1, -1);
    }
}

bool CFile::IsEntryStanding(int number, int generation, long long offset) {
    const CObjectPtr object = m_xrefTable.GetEntry(number, generation);
    if (object == nullptr) return false;
    const long long position = object->Tell();
    if (position == offset || (object->IsDirty() && object->GetValueObject() != nullptr)) return true;
    // The table's position is checked on the file without losing the
    // scan's place.
    CScanner& scanner = m_pParser->GetScanner();
    CScanner::CScannerState state;
    scanner.Save(state);
    const bool stands = position == 0 ? LoadObject(object) : IsObjectHeaderAt(number, position);
    scanner.Restore(state);
    return stands;
}

bool CFile::IsObjectHeaderAt(int number, long long position) {
    CParser::CObjectHeader header;
    return position >= 0 && position < m_inputStream->GetLength() - m_nHeaderOffset &&
           ObjectNumberAt(position) == number && m_pParser->ReadObjectHeader(header, CParser::eQuietHeader);
}

void CFile::RecoverObjectStream(const CRepairFinding& found, bool keep) {
    // Only the stream the table places here: a later header of its number
    // replaced it.
    const CXRefTable::CEntry& place = m_xrefTable.GetEntry(found.nNumber);
    if (place.kind != CXRefTable::eInUse || place.nSecond != 0 || (!keep && place.nFirst != found.nOffset))
        return;
    CObjectStream* stream = FindObjectStream(found.nNumber);
    if (stream == nullptr || !stream->Load()) return;
    for (int index = 0; index < stream->GetCount(); ++index) {
        const int member = stream->GetObjNumber(index);
        if (member < 1 || member >= kMaxRecoveredObjectNumber) continue;
        // An object found directly keeps its place; one found only referred
        // to (no position) has none yet.
        const CXRefTable::CEntry& entry = m_xrefTable.GetEntry(member);
        if (keep) {
            if (entry.kind == CXRefTable::eFree && m_repairTable.GetEntry(member).kind != CXRefTable::eInUse)
                m_repairTable.AddNewEntry(member, 0, -1, found.nNumber, index);
        } else if (entry.kind != CXRefTable::eInUse || entry.nFirst < 0) {
            m_xrefTable.AddNewEntry(member, 0, -1, found.nNumber, index);
        }
    }
    stream->Unload();
}

CObjectPtr CFile::FromRebuiltTable(const CObjectPtr& value) {
    if (value == nullptr || !value->IsReference()) return value;
    return m_xrefTable.GetEntry(value->GetObjNumber(), value->GetGenNumber());
}

void CFile::TakeCorrection(const CObjectPtr& value) {
    if (value == nullptr || !value->IsReference() || value->Tell() >= 0) return;
    const CXRefTable::CEntry& entry = m_xrefTable.GetEntry(value->GetObjNumber());
    if (entry.pObject == value.Get() && entry.kind == CXRefTable::eInUse && entry.nFirst < 0)
        RecoverObject(value->GetObjNumber());
}

CObjectPtr CFile::RecoveredTrailer(const CRepairFinding& found) {
    if (found.kind == CRepairFinding::eTrailer) return found.trailer;
    if (found.kind != CRepairFinding::eXRefStream) return CObjectPtr();
    // The dictionary of a cross-reference stream is a trailer.
    const CObjectPtr stream(new CIndirectObject(CIndirectObject::eSpecialParsed, this, found.nOffset));
    if (m_pParser->ParseObject(stream) == nullptr || !stream->IsStream() ||
        !IsNamed(stream->GetEntry("Type"), "XRef"))
        return CObjectPtr();
    return stream;
}

void CFile::TakeRecoveredTrailer(const CObjectPtr& trailer) {
    m_trailer = trailer;
    if (CObjectPtr root = trailer->GetEntry("Root")) m_root = root;
    if (CObjectPtr encrypt = trailer->GetEntry("Encrypt")) m_encrypt = encrypt;
    if (CObjectPtr info = trailer->GetEntry("Info")) m_info = info;
    const CObjectPtr id = trailer->GetEntry("ID");
    if (id != nullptr && id->IsArray() && id->GetSize() == 2) m_ids = {StringAt(id, 0), StringAt(id, 1)};
}

bool CFile::CheckRecoveredRoot() {
    const int number = m_root != nullptr ? m_root->GetObjNumber() : 0;
    // A catalog named but found nowhere would open a file without pages;
    // that of an encrypted file may wait for its password.
    if (number < 1 || number >= m_xrefTable.GetSize() || (!IsEncrypted() && !IsRootLoadable())) {
        ReportCode(0x8041010F);
        return false;
    }
    return true;
}

void CFile::NotifyRecovered() {
    // Over a copy: a listener may leave the file while it is told.
    const std::vector<CFileEventListener*> listeners = GetEventListeners();
    for (CFileEventListener* listener : listeners) listener->CFileEvent_RecoveredXRefTable(this);
}

bool CFile::RecoverObject(int number) {
    // A number the newest section freed is the null object: an older body
    // found by the scan was deleted.
    if (m_xrefTable.GetEntry(number).IsDeleted()) return false;
    if (!m_bRepairScanDone) RecoverXRefTable(true, false);
    if (number < 1 || number >= m_repairTable.GetSize()) return false;
    const CXRefTable::CEntry found = m_repairTable.GetEntry(number);
    if (found.kind == CXRefTable::eFree) return false;
    if (found.kind == CXRefTable::eInUse)
        m_xrefTable.AddNewEntry(number, found.nSecond, found.nFirst, -1, -1);
    else
        m_xrefTable.AddNewEntry(number, 0, -1, static_cast<int>(found.nFirst), found.nSecond);
    NotifyRecovered();
    // Each correction is taken once.
    m_repairTable.DeleteEntry(number);
    return true;
}

bool CFile::Close() {
    DissolveAssociations();
    m_inputFiles.clear();
    m_outputFiles.clear();
    m_nNextInputFileNo = 0;
    if (m_inputStream == nullptr) return false;
    const bool flushed = Flush();
    m_root = m_info = m_encrypt = m_trailer = CObjectPtr();
    m_bOpened = false;
    m_bModified = false;
    m_bRepairScanDone = false;
    m_linearization = nullptr;
    DropObjectStreams();
    m_pParser.reset();
    m_pGenerator.reset();
    m_revisionEnds.clear();
    m_nRevisionStart = 0;
    m_pHandler.reset();
    m_inputStream = nullptr;
    m_outputStream = nullptr;
    return flushed;
}

// ------------------------------------------------------------ authentication

bool CFile::Authenticate(const CTextString& password) {
    if (m_encrypt == nullptr) return true;
    try {
        if (m_pHandler == nullptr) {
            m_pHandler.reset(CSecurityHandler::CreateHandler(this));
            if (m_pHandler == nullptr) return false;
        }
        if (!m_pHandler->Authenticate(password, nullptr)) {
            ReportCode(0x80410112);
            return false;
        }
        UnloadAll();
        return IsRootLoadableAfterAuthentication();
    } catch (...) {
        ReportCode(0x80410119);
        return false;
    }
}

bool CFile::IsStoredInClear(int number, const CObjectPtr& type) const {
    if (number < 1) return true;
    // The handler is made from the Encrypt dictionary, so it cannot be
    // encrypted with it.
    if (m_encrypt != nullptr && m_encrypt->GetType() == eIndirect && m_encrypt->GetObjNumber() == number)
        return true;
    if (type == nullptr) return false;
    return type->NameIs("XRef") ||
           (type->NameIs("Metadata") && m_pHandler != nullptr && !m_pHandler->IsMetadataEncrypted());
}

bool CFile::IsStoredInClear(const CObjectPtr& object) const {
    return IsStoredInClear(object->GetObjNumber(), object->GetEntry("Type"));
}

bool CFile::IsRootLoadableAfterAuthentication() {
    if (m_root != nullptr && IsRootLoadable()) return true;
    m_bRepairScanDone = false;
    if (RecoverXRefTable(true, true)) return true;
    ReportCode(0x8041010F);
    return false;
}

void CFile::UnloadAll() {
    DropObjectStreams();
    UnloadObjects();
}

// ---------------------------------------------------------------- revisions

const long long* CFile::GetRevision(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_revisionEnds.size()) return nullptr;
    return &m_revisionEnds[static_cast<std::size_t>(index)];
}

CByteStreamPtr CFile::GetRevisionData(int index) {
    const long long* end = GetRevision(index);
    if (end == nullptr || m_inputStream == nullptr) return CByteStreamPtr();
    return new ZAZ::CEmbeddedStream(m_inputStream, 0, *end);
}

// -------------------------------------------------------------- identifiers

void CreateIDsIfEmpty(std::pair<CString, CString>& identifiers) {
    if (identifiers.first.GetLength() >= kIdentifierLength &&
        identifiers.second.GetLength() >= kIdentifierLength)
        return;
    ZAZ::CLibrary* library = ZAZ::CLibrary::GetInstance();
    unsigned int seed = library->GetRandomSeedSlot().Get();
    if (seed == 0) seed = library->GetRandSeed();
    for (CString* identifier : {&identifiers.first, &identifiers.second}) {
        unsigned char bytes[kIdentifierLength];
        for (int i = 0; i < kIdentifierLength; i += 2) {
            const int value = rand_r(&seed);
            bytes[i] = static_cast<unsigned char>(value & 0xFF);
            bytes[i + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
        }
        identifier->Copy(bytes, kIdentifierLength);
    }
    library->GetRandomSeedSlot().Set(seed);
}

// The first identifier of an opened file may be key material of its
// encryption: only a new file's, before it is secured, may still change.
const CString& CFile::GetDocumentID() {
    if (MayReplaceIdentifiers()) CreateIDsIfEmpty(m_ids);
    return m_ids.first;
}

std::uint64_t CFile::GetID() {
    if (MayReplaceIdentifiers()) CreateIDsIfEmpty(m_ids);
    const std::uint64_t x0 = FoldIdentifier(m_ids.first), x1 = FoldIdentifier(m_ids.second);
    return x0 == x1 ? x1 : x0 ^ x1;
}

// ------------------------------------------------------------------- paths

CObjectPtr CFile::GetObject(const CObjectPtr& start, const char* path) {
    if (path == nullptr) return start;
    CObjectPtr current = start != nullptr ? start : m_root;
    for (const char* p = path; current != nullptr && *p != 0;) {
        if (*p == '/') {
            const char* const key = ++p;
            p += std::strcspn(p, "/[");
            current = current->GetEntry(std::string(key, p).c_str());
        } else if (*p == '[' && IsDigit(p[1])) {
            long long index = 0;
            for (++p; IsDigit(*p); ++p) index = std::min<long long>(index * 10 + (*p - '0'), INT_MAX);
            if (*p++ != ']') return CObjectPtr();
            current = current->GetAt(static_cast<int>(index));
        } else {
            return CObjectPtr();
        }
    }
    return current;
}

// ------------------------------------------------------------------ loading

bool CFile::LoadObject(const CObjectPtr& object) {
    auto* indirect =
        ZAZ::IsValidPointer(object.Get()) ? dynamic_cast<CIndirectObject*>(object.Get()) : nullptr;
    const int number = indirect != nullptr ? indirect->GetObjNumber() : 0;
    const int generation = indirect != nullptr ? indirect->GetGenNumber() : 0;
    if (indirect == nullptr || number < 1 || generation < 0) {
        ReportCode(0x00418309, number);
        return false;
    }
    if (indirect->GetFile() != this) return false;
    // Over a copy: a listener may leave the file while it is told.
    const std::vector<CFileEventListener*> listeners = GetEventListeners();
    for (CFileEventListener* listener : listeners)
        listener->CFileEvent_OnLoadObject(this, number, generation);
    if (m_loadingObjects.size() >= kMaxLoadDepth ||
        std::find(m_loadingObjects.begin(), m_loadingObjects.end(), number) != m_loadingObjects.end()) {
        ReportCode(0x00418114, number);
        return false;
    }
    m_loadingObjects.push_back(number);
    const bool loaded = ParseObject(*indirect);
    m_loadingObjects.pop_back();
    return loaded;
}

bool CFile::ParseObject(CIndirectObject& object) {
    const int number = object.GetObjNumber();
    const int streamNumber = m_xrefTable.GetObjStreamNumber(number);
    if (streamNumber >= 0) return LoadCompressed(object, streamNumber);
    if (m_pParser == nullptr) return false;
    if (m_pParser->ParseObject(CObjectPtr(&object)) != nullptr) return true;
    if (!RecoverObject(number) || !ParseObject(object)) return false;
    ReportCode(0x00418309, number);
    return true;
}

bool CFile::LoadCompressed(CIndirectObject& object, int streamNumber) {
    CObjectStream* stream = FindObjectStream(streamNumber);
    if (stream == nullptr) {
        ReportCode(0x00418309, streamNumber);
        return false;
    }
    const int number = object.GetObjNumber();
    if (stream->LoadObject(CObjectPtr(&object), m_xrefTable.GetObjIndex(number)) == nullptr) {
        ReportCode(0x00418309, number);
        return false;
    }
    object.SetObjStmCategory(0);
    // The text of a stream still collecting objects is its only copy.
    if (!stream->IsCollecting()) KeepDecoded(stream);
    return true;
}

CObjectStream* CFile::FindObjectStream(int number) {
    const auto place = std::lower_bound(m_objectStreams.begin(), m_objectStreams.end(), number,
                                        [](const std::unique_ptr<CObjectStream>& stream, int key) {
                                            return stream->GetStreamNumber() < key;
                                        });
    if (place != m_objectStreams.end() && (*place)->GetStreamNumber() == number) return place->get();
    // Only an object stored directly can hold others: one held in an object
    // stream itself could hold the objects its own data depends on.
    if (m_xrefTable.GetEntry(number).kind != CXRefTable::eInUse) return nullptr;
    const CObjectPtr object = m_xrefTable.GetEntry(number, 0);
    if (object == nullptr) return nullptr;
    return m_objectStreams.insert(place, std::make_unique<CObjectStream>(object))->get();
}

void CFile::KeepDecoded(CObjectStream* stream) {
    const long long bytes = stream->TakeDecodedBytes();
    if (bytes == 0) return;
    m_decodedObjectStreams.emplace_back(stream, bytes);
    m_nDecodedObjectStreamBytes += bytes;
    // The stream just decoded stays, whatever its size.
    while (m_nDecodedObjectStreamBytes > kDecodedObjectStreamBytes && m_decodedObjectStreams.size() > 1) {
        CObjectStream* const oldest = m_decodedObjectStreams.front().first;
        m_nDecodedObjectStreamBytes -= m_decodedObjectStreams.front().second;
        m_decodedObjectStreams.pop_front();
        // A stream decoded again since is kept for its later entry.
        if (std::none_of(m_decodedObjectStreams.begin(), m_decodedObjectStreams.end(),
                         [oldest](const auto& kept) { return kept.first == oldest; }))
            oldest->Unload();
    }
}

void CFile::DropObjectStreams() {
    for (const auto& [stream, bytes] : m_decodedObjectStreams) stream->Unload();
    m_decodedObjectStreams.clear();
    m_nDecodedObjectStreamBytes = 0;
    m_pendingObjectStreams.fill(nullptr);
    m_objectStreams.clear();
}

const std::vector<std::unique_ptr<CObjectStream>>& CFile::GetObjectStreams() {
    m_xrefTable.ForEachEntry([this](int, const CXRefTable::CEntry& entry) {
        if (entry.kind == CXRefTable::eCompressed) FindObjectStream(static_cast<int>(entry.nFirst));
    });
    return m_objectStreams;
}

CObjectPtr CFile::CreateObject(int number, int generation, TObjStmCategory category) {
    if (number != 0) {
        if (CObjectPtr existing = m_xrefTable.GetEntry(number, generation)) return existing;
    } else {
        number = std::max(m_xrefTable.GetSize(), 1);
    }
    m_xrefTable.AddNewEntry(number, generation, -1, -1, -1);
    CObjectPtr created = m_xrefTable.GetEntry(number, generation);
    if (created == nullptr) {
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(0x8041010B));
        return created;
    }
    created->SetObjStmCategory(category);
    return created;
}

// ----------------------------------------------------------------- creating

bool CFile::Create(IByteStream* stream, const CString& id, bool objectStreams) {
    std::pair<CString, CString> ids;
    if (!id.IsEmpty())
        ids.first = id;
    else if (!DrawIdentifier(ids.first)) {
        ReportCode(0x80410102);
        return false;
    }
    if (!DrawIdentifier(ids.second) || !SetStream(stream, true)) {
        ReportCode(0x80410102);
        return false;
    }
    m_ids = std::move(ids);
    m_pParser = std::make_unique<CParser>(this);
    m_pGenerator.reset();
    m_nHeaderOffset = 0;
    m_xrefKind = eXRefNone;
    m_nStartXRef = 0;
    m_xrefTable.Clear();
    m_revisionEnds.clear();
    m_nRevisionStart = 0;
    m_bHeaderWritten = false;
    // A new file has no revisions to separate.
    m_bRevisionSeparatorWritten = true;
    m_bUseObjectStreams = objectStreams;
    m_bModified = false;
    return true;
}

bool CFile::SetVersion(const ZAZ::CMajorMinorVersion& version) {
    if (CCompliance(version).GetCode() == 0) return false;
    // The header can no longer change: the catalog names the new version.
    if (m_bHeaderWritten && version > m_version) {
        if (m_version <= ZAZ::CMajorMinorVersion(1, 3))
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Upgrading PDF version from {}.{}.", m_version.m_nMajor,
                          m_version.m_nMinor);
        if (m_root != nullptr) {
            m_root->AddEntry("Version", new CNameObject(CGenerator::VersionText(version).c_str()));
        }
    }
    m_version = version;
    return true;
}

bool CFile::Secure(CSecurityHandler* handler) {
    std::unique_ptr<CSecurityHandler> owned(handler);
    // The revisions already in the file stay as they are: readers would
    // decrypt their clear objects with the new key, or the old objects with
    // the wrong one.
    if (m_bOpened) {
        ReportCode(0x8041011C);
        return false;
    }
    m_pHandler.reset();
    // A handler whose keys could not be made would write the file in clear.
    if (owned == nullptr || !owned->IsAuthenticated()) return false;
    // Stored while the file has no handler: the dictionary is written in
    // clear.
    const CObjectPtr encrypt = owned->CreateObject(this);
    if (encrypt == nullptr || !StoreObject(encrypt, true)) return false;
    m_encrypt = encrypt;
    m_pHandler = std::move(owned);
    return true;
}

CFile::CHandlerSetAside::CHandlerSetAside(CFile* file)
    : m_pFile(file), m_pHandler(file != nullptr ? std::move(file->m_pHandler) : nullptr) {}

CFile::CHandlerSetAside::~CHandlerSetAside() {
    if (m_pFile != nullptr) m_pFile->m_pHandler = std::move(m_pHandler);
}

// ------------------------------------------------------------------ storing

CGenerator& CFile::Generator() {
    if (m_pGenerator == nullptr) m_pGenerator = std::make_unique<CGenerator>(this);
    return *m_pGenerator;
}

void CFile::BeginRevision() {
    if (!m_bHeaderWritten) {
        Generator().GenerateHeader();
        m_bHeaderWritten = true;
    } else if (!m_bRevisionSeparatorWritten) {
        Generator().GenerateRevSep();
        m_bRevisionSeparatorWritten = true;
    }
}

bool CFile::FlushOutput(long long changedFrom) {
    if (!Generator().GetOutput()->Flush()) return false;
    // With an update in place the input reads the same bytes: what it
    // buffered from there on is stale, and its end has moved.
    if (m_pParser != nullptr) m_pParser->GetInput()->SourceChanged(changedFrom);
    return true;
}

bool CFile::StoreObject(const CObjectPtr& object, bool withReferences) {
    if (m_outputStream == nullptr) return false;
    BeginRevision();
    const bool stored = DoStoreObject(object, withReferences);
    // Objects go after the end of the file, where the input buffered nothing.
    if (m_pParser != nullptr) m_pParser->GetInput()->SourceAppended();
    m_bModified = true;
    return stored;
}

// Objects are written after the objects they refer to, depth first, each
// locked while those are written so that cycles end at it. The walk keeps
// its own stack: a chain of links (outline items, page lists) may be far
// longer than the thread's stack is deep.
bool CFile::DoStoreObject(const CObjectPtr& object, bool withReferences) {
    struct CPending {
        CObjectPtr object;  // null for the value given
        CObjectLockGuard lock;
        std::vector<CObjectPtr> references;
        std::size_t next = 0;
    };
    std::vector<CPending> pending;
    pending.push_back({CObjectPtr(), CObjectLockGuard(CObjectPtr(), false), {}});
    CollectReferences(object, pending.back().references);
    while (!pending.empty()) {
        CPending& top = pending.back();
        if (top.next < top.references.size()) {
            const CObjectPtr next = top.references[top.next++];
            if (!next->IsDirty() || next->IsLocked()) continue;
            if (!withReferences) {
                if (!WriteObject(next)) return false;
                continue;
            }
            std::vector<CObjectPtr> references;
            CollectReferences(next->GetValueObject(), references);
            pending.push_back({next, CObjectLockGuard(next, false), std::move(references)});
            continue;
        }
        const CObjectPtr done = std::move(top.object);
        pending.pop_back();
        if (done != nullptr && !WriteObject(done)) return false;
    }
    return true;
}

bool CFile::WriteObject(const CObjectPtr& object) {
    if (!MayWrite(object)) return false;
    const TObjStmCategory category = object->GetObjStmCategory();
    if (m_bUseObjectStreams && category >= 0 && category < kNoObjectStream) {
        if (IsCompressible(object)) {
            CObjectStream* stream = PendingObjectStream(category);
            return stream != nullptr && stream->StoreObject(object);
        }
        object->SetObjStmCategory(kNoObjectStream);
    }
    if (!Generator().GenerateObject(object)) return false;
    // The parser learns of the new bytes once the store is complete.
    if (Generator().GetOutput()->Flush()) return true;
    // Not in the file: the object stays to be written.
    object->SetDirty(true);
    return false;
}

// Without an accepted password there is no key: an object of an encrypted
// file written in clear would be garbage to every reader.
bool CFile::MayWrite(const CObjectPtr& object) {
    if (!IsEncrypted() || (m_pHandler != nullptr && m_pHandler->IsAuthenticated()) || IsStoredInClear(object))
        return true;
    ReportCode(0x80410112, object->GetObjNumber());
    return false;
}

bool CFile::IsCompressible(const CObjectPtr& object) {
    if (!HasObjectStreams(m_version) || object->IsStream() || object->GetGenNumber() != 0) return false;
    const CObjectPtr value = object->GetValueObject();
    return value != nullptr && value->GetType() != eIndirect && !HoldsPlaceholder(value);
}

// A signature placeholder is patched at the position where it was written,
// which inside an object stream is a position in data that are compressed.
bool CFile::HoldsPlaceholder(const CObjectPtr& value) {
    std::vector<CObjectPtr> pending{value};
    while (!pending.empty()) {
        const CObjectPtr next = std::move(pending.back());
        pending.pop_back();
        // Other numbered objects are written on their own.
        if (next == nullptr || next->GetType() == eIndirect) continue;
        if (next->IsSpecial()) return true;
        if (next->IsArray()) {
            for (int i = 0; i < next->GetSize(); ++i) pending.push_back(next->GetAt(i));
        } else if (next->IsDictionary()) {
            for (int p = next->GetBegin(); p != next->GetEnd(); p = next->GetNext(p))
                pending.push_back(next->GetValue(p));
        }
    }
    return false;
}

CObjectStream* CFile::PendingObjectStream(TObjStmCategory category) {
    CObjectStream*& slot = m_pendingObjectStreams[static_cast<std::size_t>(category)];
    if (slot != nullptr && slot->IsCollecting()) return slot;
    const CObjectPtr object = CreateObject(0, 0, kNoObjectStream);
    if (object == nullptr) return nullptr;
    // Met later in the same pass, it would be written empty.
    if (m_bStoringRevision) object->Lock();
    const int number = object->GetObjNumber();
    const auto place = std::lower_bound(m_objectStreams.begin(), m_objectStreams.end(), number,
                                        [](const std::unique_ptr<CObjectStream>& stream, int key) {
                                            return stream->GetStreamNumber() < key;
                                        });
    slot = m_objectStreams.insert(place, std::make_unique<CObjectStream>(object))->get();
    return slot;
}

bool CFile::FlushObjectStream(TObjStmCategory category) {
    if (category < 0 || category >= kNoObjectStream) return true;
    CObjectStream* stream =
        std::exchange(m_pendingObjectStreams[static_cast<std::size_t>(category)], nullptr);
    return stream == nullptr || stream->Flush(true);
}

bool CFile::FlushPendingObjectStreams() {
    for (TObjStmCategory category = 0; category < kNoObjectStream; ++category) {
        if (!FlushObjectStream(category)) return false;
    }
    return true;
}

// ----------------------------------------------------------------- flushing

bool CFile::Flush() {
    if (!m_bModified) return true;
    if (m_outputStream == nullptr || !DrawMissingIdentifiers()) return false;
    BeginRevision();
    const long long previous = m_nStartXRef;
    const long long revisionStart = m_nRevisionStart;

    // The objects still being collected are written last: the pass over the
    // table must not write their streams half filled.
    for (CObjectStream* stream : m_pendingObjectStreams) {
        if (stream != nullptr && stream->IsCollecting()) (*stream)->Lock();
    }
    m_bStoringRevision = true;
    const bool stored = Generator().StoreObjects(m_xrefTable, revisionStart);
    m_bStoringRevision = false;
    if (!stored) {
        // Streams that were written meanwhile have dropped the lock already.
        for (CObjectStream* stream : m_pendingObjectStreams) {
            if (stream != nullptr && stream->IsCollecting() && (*stream)->IsLocked()) (*stream)->Unlock();
        }
        return false;
    }
    if (!FlushPendingObjectStreams()) return false;
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Saved bytes in object streams: {:d}", m_nSavedBytes);

    const long long position = Generator().GetLength();
    if (!GenerateSection(BuildTrailer(previous), position, revisionStart) || !FlushOutput(0)) return false;
    m_nStartXRef = position;
    m_bModified = false;
    return true;
}

// An opened file that has no identifiers gets them with its first update:
// the same fresh bytes as both. Identifiers read are never replaced, and an
// encrypted file gets none, since readers would take a new first identifier
// for key material.
bool CFile::DrawMissingIdentifiers() {
    if (!m_bOpened || m_encrypt != nullptr || !m_ids.first.IsEmpty() || !m_ids.second.IsEmpty()) return true;
    if (!DrawIdentifier(m_ids.first)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "No random bytes for the file's identifiers.");
        return false;
    }
    m_ids.second = m_ids.first;
    return true;
}

CObjectPtr CFile::BuildTrailer(long long previous) {
    const CObjectPtr trailer(new CDictionaryObject);
    trailer->AddEntry("Size", new CIntegerObject(m_xrefTable.GetSize()));
    if (previous != 0) trailer->AddEntry("Prev", new CIntegerObject(previous));
    if (m_root != nullptr) trailer->AddEntry("Root", m_root);
    if (m_encrypt != nullptr) trailer->AddEntry("Encrypt", m_encrypt);
    if (m_info != nullptr) trailer->AddEntry("Info", m_info);
    const CObjectPtr id(new CArrayObject);
    id->Add(new CStringObject(m_ids.first));
    id->Add(new CStringObject(m_ids.second));
    trailer->AddEntry("ID", id);
    CarryTrailerEntries(trailer);
    return trailer;
}

// The newest trailer's other entries stay in force for the new revision,
// except those that describe the old section itself.
void CFile::CarryTrailerEntries(const CObjectPtr& trailer) {
    static constexpr const char* kRewritten[] = {"Size", "Prev", "Root", "Encrypt", "Info", "ID", "XRefStm"};
    static constexpr const char* kStreamKeys[] = {"Type",        "W", "Index",   "Length",       "Filter",
                                                  "DecodeParms", "F", "FFilter", "FDecodeParms", "DL"};
    if (m_trailer == nullptr) return;
    const bool stream = m_trailer->IsStream();
    const auto named = [](const char* key, const auto& keys) {
        return std::any_of(std::begin(keys), std::end(keys),
                           [key](const char* candidate) { return std::strcmp(key, candidate) == 0; });
    };
    for (int p = m_trailer->GetBegin(); p != m_trailer->GetEnd(); p = m_trailer->GetNext(p)) {
        const char* key = m_trailer->GetKey(p);
        if (key == nullptr || named(key, kRewritten) || (stream && named(key, kStreamKeys))) continue;
        trailer->AddEntry(key, m_trailer->GetValue(p));
    }
}

bool CFile::ChooseXRefStream(long long position) {
    if (m_xrefKind == eXRefNone)
        m_xrefKind = m_bUseObjectStreams && HasObjectStreams(m_version) ? eXRefStream : eXRefTable;
    if (m_xrefKind == eXRefStream) return true;
    if (position <= kMaxTablePosition) return false;
    m_xrefKind = eXRefStream;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Forced to use cross-reference stream because of file size.");
    return true;
}

bool CFile::GenerateSection(const CObjectPtr& trailer, long long position, long long revisionStart) {
    const bool stream = ChooseXRefStream(position);
    // Neither the section nor the trailer is ever encrypted.
    const CHandlerSetAside clear(this);
    CGenerator& generator = Generator();
    if (!stream) {
        generator.GenerateXref(position, m_xrefTable, revisionStart);
        generator.GenerateTrailer(trailer, position);
        return true;
    }
    const long long length = generator.GenerateXrefStm(position, m_xrefTable, revisionStart, trailer);
    if (length < 0) return false;
    m_nSavedBytes += 19 * (m_xrefTable.GetSize() - static_cast<long long>(m_objectStreams.size())) - length;
    generator.GenerateTrailer(CObjectPtr(), position);
    return true;
}

bool CFile::UpdateByteRange(const CObjectPtr& byteRange) {
    if (byteRange == nullptr) return true;
    return Generator().UpdateByteRange(byteRange) && FlushOutput(0);
}

bool CFile::UpdateSignature(const CObjectPtr& contents) {
    if (contents == nullptr) return true;
    return Generator().UpdateSignature(contents) && FlushOutput(0);
}

// ------------------------------------------------------- object association

CFile::CInputFile* CFile::FindInput(CFile* input) {
    if (input == nullptr) return nullptr;
    const auto slot = std::find_if(m_inputFiles.begin(), m_inputFiles.end(),
                                   [input](const CInputFile& candidate) { return candidate.pFile == input; });
    return slot == m_inputFiles.end() ? nullptr : &*slot;
}

const CFile::CInputFile* CFile::FindInput(CFile* input) const {
    return const_cast<CFile*>(this)->FindInput(input);
}

CObjectMap* CFile::InputMap(CFile* input) {
    if (input == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid file.");
        return nullptr;
    }
    CInputFile* slot = FindInput(input);
    if (slot == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Input file not found.");
        return nullptr;
    }
    return &slot->map;
}

bool CFile::AddInputFile(CFile* input) {
    if (input == nullptr || FindInput(input) != nullptr) return true;
    auto slot = std::find_if(m_inputFiles.begin(), m_inputFiles.end(),
                             [](const CInputFile& candidate) { return candidate.pFile == nullptr; });
    if (slot == m_inputFiles.end()) slot = m_inputFiles.insert(slot, CInputFile{});
    slot->pFile = input;
    slot->map.Clear();
    slot->map.SetSize(input->GetXRefTable().GetSize());
    slot->nNumber = m_nNextInputFileNo++;
    return true;
}

void CFile::RemoveInputFile(CFile* input) {
    if (CInputFile* slot = FindInput(input)) {
        slot->map.Clear();
        slot->pFile = nullptr;
    }
}

int CFile::GetInputFileNo(CFile* input) const {
    const CInputFile* slot = FindInput(input);
    return slot != nullptr ? slot->nNumber : -1;
}

void CFile::SetAssociation(CFile* input, int inputNumber, int outputNumber) {
    CInputFile* slot = FindInput(input);
    if (slot != nullptr && inputNumber != 0) slot->map.AddEntry(inputNumber, outputNumber);
}

void CFile::RemoveAssociation(CFile* input, int inputNumber) {
    CInputFile* slot = FindInput(input);
    if (slot != nullptr && inputNumber != 0) slot->map.Delete(inputNumber);
}

void CFile::RemoveAssociation(CFile* input, const CObjectPtr& inputObject) {
    if (inputObject != nullptr) RemoveAssociation(input, inputObject->GetObjNumber());
}

CObjectPtr CFile::GetOutputObject(CFile* input, int inputNumber) {
    if (input != nullptr && inputNumber < 1) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid object number {:d}.", inputNumber);
        return CObjectPtr();
    }
    const CObjectMap* map = InputMap(input);
    const int outputNumber = map != nullptr ? map->GetEntry(inputNumber) : 0;
    return outputNumber != 0 ? m_xrefTable.GetEntry(outputNumber, 0) : CObjectPtr();
}

CObjectPtr CFile::CreateOutputObject(CFile* input, int inputNumber, bool& created, TObjStmCategory category) {
    created = false;
    CObjectMap* map = InputMap(input);
    if (map == nullptr) return CObjectPtr();
    if (const int outputNumber = map->GetEntry(inputNumber)) return m_xrefTable.GetEntry(outputNumber, 0);
    CObjectPtr object = CreateObject(0, 0, category);
    if (object == nullptr) return object;
    created = true;
    if (inputNumber != 0) map->AddEntry(inputNumber, object->GetObjNumber());
    return object;
}

bool CFile::AddOutputFile(CFile* output) {
    if (output == nullptr ||
        std::find(m_outputFiles.begin(), m_outputFiles.end(), output) != m_outputFiles.end())
        return true;
    const auto free = std::find(m_outputFiles.begin(), m_outputFiles.end(), nullptr);
    if (free != m_outputFiles.end())
        *free = output;
    else
        m_outputFiles.push_back(output);
    return true;
}

void CFile::RemoveOutputFile(CFile* output) {
    if (output == nullptr) return;
    std::replace(m_outputFiles.begin(), m_outputFiles.end(), output, static_cast<CFile*>(nullptr));
}

void CFile::DissolveAssociations() {
    for (CInputFile& slot : m_inputFiles) {
        if (slot.pFile != nullptr) slot.pFile->RemoveOutputFile(this);
        slot.pFile = nullptr;
        slot.map.Clear();
    }
    for (CFile*& output : m_outputFiles) {
        if (output != nullptr) output->RemoveInputFile(this);
        output = nullptr;
    }
}

}  // namespace PDF
