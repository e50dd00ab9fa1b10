#include "zidive/file/pdffile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_set>

#include "file/pdffilewriter.h"
#include "file/pdfgenerator.h"
#include "file/pdfindirect.h"
#include "file/pdfobjectstream.h"
#include "file/pdfparser.h"
#include "file/pdfxrefstream.h"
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
// A free entry of this generation is never used again.
constexpr int kMaxGeneration = 65535;

// A trailer names its objects before the sections are read; a newer section
// may free the number and use it again, which leaves the object named
// outside the table: value becomes the table's object of the number then.
// A number left free keeps its object, for the repair to judge.
void TakeTableObject(CXRefTable& table, CObjectPtr& value) {
    if (value == nullptr || !value->IsReference()) return;
    const int number = value->GetObjNumber();
    const CXRefTable::CEntry& entry = table.GetEntry(number);
    if (entry.pObject == value.Get() || entry.kind == CXRefTable::eFree) return;
    const int generation = entry.kind == CXRefTable::eInUse ? entry.nSecond : 0;
    if (CObjectPtr held = table.GetEntry(number, generation)) value = held;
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

}  // namespace

CFile::CFile(ZAZ::IErrorContext* context)
    : ZAZ::CBasicErrorContext(context),
      m_xrefTable(this),
      m_repairTable(this),
      m_pWriter(std::make_unique<CFileWriter>(*this)) {}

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

bool CFile::BeginReading(IByteStream* stream, bool update, bool fdf) {
    if (!SetStream(stream, update)) {
        ReportCode(0x80410101);
        return false;
    }
    m_pParser = std::make_unique<CParser>(this);
    m_nHeaderOffset = m_nRebuiltHeaderOffset = 0;
    m_version = {0, 0};
    m_bModified = false;
    m_bFdf = fdf;
    if (!m_pParser->ParseHeader(fdf)) {
        Close();
        return false;
    }
    m_pWriter->BeginOpenedFile(update);
    return true;
}

void CFile::ForgetTable() {
    m_xrefKind = eXRefNone;
    m_nStartXRef = 0;
    m_xrefTable.Clear();
    m_nUnusedNumberFrom = m_nReusedNumberFrom = 1;
    m_bRepairScanDone = false;
    m_bTableRebuilt = false;
    // Nothing of a file opened before may survive into this one.
    m_trailer = m_root = m_encrypt = m_info = CObjectPtr();
    DropObjectStreams();
    m_streamLengths.clear();
}

bool CFile::Open(IByteStream* stream, bool update) {
    if (!BeginReading(stream, update, false)) return false;
    CheckLinearization();
    ForgetTable();
    bool repairNeeded = false, someLoaded = false;
    if (m_pParser->ParseTrailer(m_nStartXRef)) {
        std::vector<CSection> sections;
        const bool walked = ReadTrailerChain(sections);
        const bool loaded = LoadSections(sections, someLoaded);
        repairNeeded = !walked || !loaded;
        for (CObjectPtr* value : {&m_root, &m_info, &m_encrypt}) TakeTableObject(m_xrefTable, *value);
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
    m_pWriter->SetRevisionStart(m_inputStream->GetLength() - m_nHeaderOffset);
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

bool CFile::OpenFdf(IByteStream* stream, bool update) {
    if (!BeginReading(stream, update, true)) return false;
    m_linearization = nullptr;
    ForgetTable();
    // The scan reports a file without trailer or root.
    if (!RecoverXRefTable(false, true)) {
        Close();
        return false;
    }
    m_pWriter->SetRevisionStart(m_inputStream->GetLength() - m_nHeaderOffset);
    DropEntriesWithoutPosition();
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
    m_bFdf = false;
    m_bRepairScanDone = false;
    m_linearization = nullptr;
    DropObjectStreams();
    m_streamLengths.clear();
    m_pParser.reset();
    m_pWriter->End();
    m_revisionEnds.clear();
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
            if (m_pHandler == nullptr) {
                // The factory reports the handlers it lacks; an encryption
                // entry that is no dictionary names none, and no password
                // opens the file.
                if (!IsDictionary(m_encrypt)) ReportCode(0x80410112);
                return false;
            }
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

std::optional<CFile::CStreamLength> CFile::FindStreamLength(int number, long long position) const {
    const auto found = m_streamLengths.find(number);
    if (found == m_streamLengths.end() || found->second.nPosition != position) return std::nullopt;
    return found->second;
}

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
    if (stream->LoadObject(CObjectPtr(&object), IndexInStream(*stream, number)) == nullptr) {
        ReportCode(0x00418309, number);
        return false;
    }
    object.SetObjStmCategory(0);
    // The text of a stream still collecting objects is its only copy.
    if (!stream->IsCollecting()) KeepDecoded(stream);
    // Objects are mostly read stream after stream: the stream read last
    // keeps its parser for the next of its objects, the others only their
    // data.
    if (m_pLastReadObjectStream != stream) {
        if (m_pLastReadObjectStream != nullptr) m_pLastReadObjectStream->KeepOnlyData();
        m_pLastReadObjectStream = stream;
    }
    return true;
}

int CFile::IndexInStream(CObjectStream& stream, int number) {
    const int index = m_xrefTable.GetObjIndex(number);
    if (!stream.Load() || stream.GetObjNumber(index) == number) return index;
    // Producers that wrote indexes modulo 65,536, or swapped two, leave the
    // object where the stream's header numbers it: it is taken from there,
    // and the table mended so that the next load needs no search.
    const int found = stream.FindIndex(number);
    if (found < 0) return index;
    ReportCode(0x00418309, number);
    m_xrefTable.UpdateObjectIndex(number, found);
    return found;
}

CObjectStream* CFile::FindObjectStream(int number) {
    if (const auto found = m_objectStreamIndex.find(number); found != m_objectStreamIndex.end())
        return found->second;
    // Only an object stored directly can hold others: one held in an object
    // stream itself could hold the objects its own data depends on.
    if (m_xrefTable.GetEntry(number).kind != CXRefTable::eInUse) return nullptr;
    const CObjectPtr object = m_xrefTable.GetEntry(number, 0);
    if (object == nullptr) return nullptr;
    return AddObjectStream(object);
}

CObjectStream* CFile::AddObjectStream(const CObjectPtr& object) {
    auto stream = std::make_unique<CObjectStream>(object);
    CObjectStream* const added = stream.get();
    if (!m_objectStreams.empty() && m_objectStreams.back()->GetStreamNumber() > added->GetStreamNumber())
        m_bObjectStreamsInOrder = false;
    m_objectStreamIndex.emplace(added->GetStreamNumber(), added);
    m_objectStreams.push_back(std::move(stream));
    return added;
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
    m_pLastReadObjectStream = nullptr;
    m_pWriter->ForgetPendingObjectStreams();
    m_objectStreams.clear();
    m_objectStreamIndex.clear();
    m_bObjectStreamsInOrder = true;
}

const std::vector<std::unique_ptr<CObjectStream>>& CFile::GetObjectStreams() {
    m_xrefTable.ForEachEntry([this](int, const CXRefTable::CEntry& entry) {
        if (entry.kind == CXRefTable::eCompressed) FindObjectStream(static_cast<int>(entry.nFirst));
    });
    if (!m_bObjectStreamsInOrder) {
        std::stable_sort(m_objectStreams.begin(), m_objectStreams.end(),
                         [](const auto& one, const auto& other) {
                             return one->GetStreamNumber() < other->GetStreamNumber();
                         });
        m_bObjectStreamsInOrder = true;
    }
    return m_objectStreams;
}

CObjectPtr CFile::CreateObject(int number, int generation, TObjStmCategory category) {
    if (number != 0) {
        if (CObjectPtr existing = m_xrefTable.GetEntry(number, generation)) return existing;
    } else {
        std::tie(number, generation) = NewObjectNumber();
        if (number == 0) {
            // A section naming a number beyond the limit would be dropped by
            // every reader, this one too.
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "No object number left for a new object.");
            ReportCode(0x8041010B);
            return CObjectPtr();
        }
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

std::pair<int, int> CFile::NewObjectNumber() {
    const int next = std::max(m_xrefTable.GetSize(), 1);
    if (next <= CXRefStream::kMaxObjectNumber) return {next, 0};
    // A file whose numbers reach the limit: a number no revision used, the
    // search going on from the last one taken.
    for (; m_nUnusedNumberFrom <= CXRefStream::kMaxObjectNumber; ++m_nUnusedNumberFrom) {
        const CXRefTable::CEntry& entry = m_xrefTable.GetEntry(m_nUnusedNumberFrom);
        if (entry.kind == CXRefTable::eFree && !entry.IsDeleted() && entry.pObject == nullptr)
            return {m_nUnusedNumberFrom++, 0};
    }
    // Then a deleted number, with the generation its free entry gives for
    // its next use, so that references to the deleted object stay null; one
    // at the greatest generation is never used again.
    for (; m_nReusedNumberFrom <= CXRefStream::kMaxObjectNumber; ++m_nReusedNumberFrom) {
        const CXRefTable::CEntry& entry = m_xrefTable.GetEntry(m_nReusedNumberFrom);
        if (entry.IsDeleted() && entry.pObject == nullptr && entry.nSecond < kMaxGeneration)
            return {m_nReusedNumberFrom++, entry.nSecond};
    }
    return {0, 0};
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
    m_pWriter->BeginNewFile();
    m_nHeaderOffset = m_nRebuiltHeaderOffset = 0;
    m_xrefKind = eXRefNone;
    m_nStartXRef = 0;
    m_xrefTable.Clear();
    m_nUnusedNumberFrom = m_nReusedNumberFrom = 1;
    m_bTableRebuilt = false;
    m_revisionEnds.clear();
    m_bUseObjectStreams = objectStreams;
    m_bModified = false;
    m_bFdf = false;
    return true;
}

bool CFile::CreateFdf(IByteStream* stream) {
    if (!Create(stream, CString(), false)) return false;
    m_bFdf = true;
    m_version = {1, 2};
    m_bBinaryHeader = true;
    return m_pWriter->WriteHeader();
}

bool CFile::SetVersion(const ZAZ::CMajorMinorVersion& version) {
    if (CCompliance(version).GetCode() == 0) return false;
    // The header can no longer change: the catalog names the new version.
    if (m_pWriter->IsHeaderWritten() && version > m_version) {
        if (m_version <= ZAZ::CMajorMinorVersion(1, 3))
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Upgrading PDF version from {}.{}.", m_version.m_nMajor,
                          m_version.m_nMinor);
        if (m_root != nullptr) {
            m_root->AddEntry("Version", new CNameObject(CGenerator::VersionText(version).c_str()));
        }
        // A new file's header follows where the output can go back to it:
        // readers that take the header alone read the version too.
        if (!m_bOpened && !m_bFdf) m_pWriter->UpdateHeaderVersion(m_version, version);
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

// ------------------------------------------------------------------ writing

bool CFile::StoreObject(const CObjectPtr& object, bool withReferences) {
    return m_pWriter->StoreObject(object, withReferences);
}

bool CFile::Flush() {
    return m_pWriter->Flush();
}

bool CFile::FlushObjectStream(TObjStmCategory category) {
    return m_pWriter->FlushObjectStream(category);
}

bool CFile::UpdateByteRange(const CObjectPtr& byteRange) {
    return m_pWriter->UpdateByteRange(byteRange);
}

bool CFile::UpdateSignature(const CObjectPtr& contents) {
    return m_pWriter->UpdateSignature(contents);
}

long long CFile::GetSavedBytes() const {
    return m_pWriter->GetSavedBytes();
}

void CFile::AddSavedBytes(long long count) {
    m_pWriter->AddSavedBytes(count);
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

void CFile::RemoveInputFiles() {
    for (CInputFile& slot : m_inputFiles) {
        slot.map.Clear();
        slot.pFile = nullptr;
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
