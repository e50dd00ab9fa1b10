#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "file/pdfindirect.h"
#include "file/pdfobjectstream.h"
#include "file/pdfparser.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"

namespace PDF {

// Repairing a file's table: the scan of the whole file for object headers,
// object streams and trailers, and the corrections it finds.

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

}  // namespace PDF
