#include <algorithm>
#include <cstring>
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
    if (empty || !someLoaded || repairNeeded) return RecoverXRefTable(false, rootMissing);
    return RecoverXRefTable(true, rootMissing);
}

std::vector<CFile::CSectionEntry> CFile::SectionEntries() {
    std::vector<CSectionEntry> entries;
    m_xrefTable.ForEachEntry([&entries](int number, const CXRefTable::CEntry& entry) {
        if (entry.kind != CXRefTable::eFree || entry.bListedFree)
            entries.push_back({number, entry.kind, entry.nFirst, entry.nSecond});
    });
    return entries;
}

// What the sections that loaded say stands over what the scan found: they
// are the newest revision a reader sees, and the scan takes the last header
// of a number in the file, which may be an older revision's or one inside
// data. An entry only stands where it can: its position holds its header,
// its object stream was found, and a deleted number's body found by the scan
// is older than the deletion (of a lower generation).
void CFile::KeepSectionEntries(const std::vector<CSectionEntry>& entries, long long headerOffset) {
    for (const CSectionEntry& kept : entries) {
        const CXRefTable::CEntry found = m_xrefTable.GetEntry(kept.nNumber);
        if (kept.kind == CXRefTable::eInUse) {
            const long long position = kept.nFirst + headerOffset;
            const bool same =
                found.kind == CXRefTable::eInUse && found.nFirst == position && found.nSecond == kept.nSecond;
            if (!same && IsObjectHeaderAt(kept.nNumber, kept.nSecond, position))
                m_xrefTable.AddNewEntry(kept.nNumber, kept.nSecond, position, -1, -1);
        } else if (kept.kind == CXRefTable::eFree) {
            const int generation = found.kind == CXRefTable::eCompressed ? 0 : found.nSecond;
            if (generation < kept.nSecond) m_xrefTable.AddFreeEntry(kept.nNumber, kept.nSecond, 0);
        }
    }
    // The objects of the streams, once the streams' own entries stand.
    for (const CSectionEntry& kept : entries) {
        if (kept.kind != CXRefTable::eCompressed) continue;
        const int stream = static_cast<int>(kept.nFirst);
        if (m_xrefTable.GetEntry(stream).kind == CXRefTable::eInUse)
            m_xrefTable.AddNewEntry(kept.nNumber, 0, -1, stream, kept.nSecond);
    }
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
        const bool typeKey = m_bTypeKey, lengthKey = m_bLengthKey;
        m_bTypeKey = m_bLengthKey = false;
        switch (token) {
            case CScanner::eTokenInteger: {
                if (lengthKey) m_nClaimedLength = m_scanner.m_iValue;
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
        m_nClaimedLength = -1;
        if (number < 1 || number >= kMaxRecoveredObjectNumber || generation < 0 ||
            generation > kMaxRecoveredGeneration || offset < 0)
            return;
        m_object = {CRepairFinding::eTrailer, CObjectPtr(), static_cast<int>(number),
                    static_cast<int>(generation), offset};
        m_file.RecoverObjectHeader(m_object.nNumber, m_object.nGeneration, offset, m_keep);
    }

    // "/Type /XRef" or "/Type /ObjStm" in an object marks what its stream
    // holds; "/Type /Catalog" a catalog, for a trailer whose Root is none.
    void TakeName(bool typeKey) {
        const char* name = m_scanner.GetText();
        if (typeKey && m_object.nNumber > 0) {
            if (std::strcmp(name, "XRef") == 0) m_objectKind = CRepairFinding::eXRefStream;
            if (std::strcmp(name, "ObjStm") == 0) m_objectKind = CRepairFinding::eObjectStream;
            if (std::strcmp(name, "Catalog") == 0) {
                m_findings.push_back(m_object);
                m_findings.back().kind = CRepairFinding::eCatalog;
            }
        }
        m_bTypeKey = std::strcmp(name, "Type") == 0;
        m_bLengthKey = std::strcmp(name, "Length") == 0;
    }

    // Stream data is never read as tokens: an object header in it is data.
    // Data whose direct Length does not end at "endstream" is searched for
    // its end; an object header, "xref", "trailer" or "startxref" at a line
    // start (also after "endobj") before it ends the data unterminated, and
    // the scan goes on there (an unbalanced "(" in such data would otherwise
    // hide every later object).
    void SkipStreamData() {
        if (m_object.nNumber > 0 && m_objectKind != CRepairFinding::eTrailer) {
            m_object.kind = m_objectKind;
            m_findings.push_back(m_object);
        }
        m_object = {};
        m_objectKind = CRepairFinding::eTrailer;
        const long long claimed = std::exchange(m_nClaimedLength, -1);
        const long long data = m_scanner.ScanToStartOfStream();
        if (data < 0 || IsEndOfData(data, claimed)) return;
        if (!m_file.m_pParser->Seek(data - m_file.m_nHeaderOffset)) return;
        bool ended = false;
        const long long stop = m_scanner.ScanToEndOfUnsizedStream(ended);
        // Data that nothing ends is read as tokens from its start: the
        // objects and the trailer after it are found then.
        if (stop < 0)
            m_file.m_pParser->Seek(data - m_file.m_nHeaderOffset);
        else if (!ended)
            m_file.m_pParser->Seek(stop - m_file.m_nHeaderOffset);
    }

    // Whether "endstream" follows the data of the claimed length; the input
    // is then behind it.
    bool IsEndOfData(long long data, long long claimed) {
        const long long length = m_file.m_inputStream->GetLength();
        if (claimed < 0 || claimed > length - data ||
            !m_file.m_pParser->Seek(data + claimed - m_file.m_nHeaderOffset))
            return false;
        return m_scanner.GetToken() && m_scanner.m_token == CScanner::eTokenEndStream;
    }

    CFile& m_file;
    CParser& m_parser;
    // For the texts of names and the searches through stream data.
    CScanner& m_scanner;
    const bool m_keep;
    bool m_bTypeKey = false;
    bool m_bLengthKey = false;
    // The direct Length of the object whose header was read last; -1 for
    // none.
    long long m_nClaimedLength = -1;
    // The object whose header was read last, and what its Type says.
    CRepairFinding m_object{};
    CRepairFinding::TKind m_objectKind = CRepairFinding::eTrailer;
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
    std::vector<CSectionEntry> sectionEntries;
    const long long headerOffset = m_nHeaderOffset;
    if (!keep) {
        sectionEntries = SectionEntries();
        m_bOpened = false;
        m_xrefTable.Clear();
        m_nRebuiltHeaderOffset += m_nHeaderOffset;
        m_nHeaderOffset = 0;
    }
    const bool recording = scanner.m_bRecordPositions;
    scanner.m_bRecordPositions = true;
    scanner.m_bStringsEndAtStructure = true;
    std::vector<CRepairFinding> findings;
    if (scanner.SetBegin()) findings = CRepairScan(*this, keep).Run();
    scanner.m_bRecordPositions = recording;
    scanner.m_bStringsEndAtStructure = false;

    // Object streams first: a trailer's Root may lie in one.
    for (const CRepairFinding& found : findings) {
        if (found.kind == CRepairFinding::eObjectStream) RecoverObjectStream(found, keep);
    }
    // The objects of the trailers read before left with the old table.
    if (!keep) {
        KeepSectionEntries(sectionEntries, headerOffset);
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
    if (trailerTaken && !IsEncrypted() && (m_root == nullptr || !IsRootLoadable()))
        TakeFoundCatalog(findings);
    scanner.Restore(state);

    if (!keep || trailerTaken) NotifyRecovered();
    if (needTrailer) {
        if (!trailerTaken) {
            ReportCode(0x8041010E);
            return false;
        }
        if (!CheckRecoveredRoot()) return false;
    }
    if (!keep) m_bOpened = m_bTableRebuilt = true;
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
    // The object is read as every load reads it.
    scanner.m_bStringsEndAtStructure = false;
    const bool stands = position == 0 ? LoadObject(object) : IsObjectHeaderAt(number, generation, position);
    scanner.m_bStringsEndAtStructure = true;
    scanner.Restore(state);
    return stands;
}

bool CFile::IsObjectHeaderAt(int number, int generation, long long position) {
    CParser::CObjectHeader header;
    return position >= 0 && position < m_inputStream->GetLength() - m_nHeaderOffset &&
           ObjectNumberAt(position) == number && m_pParser->ReadObjectHeader(header, CParser::eQuietHeader) &&
           header.generation == generation;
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

void CFile::TakeFoundCatalog(const std::vector<CRepairFinding>& findings) {
    // A catalog listed as free by a damaged section, or a Root naming what
    // is no object: the catalog the file holds is taken, where its number
    // is not another object's.
    for (auto found = findings.rbegin(); found != findings.rend(); ++found) {
        if (found->kind != CRepairFinding::eCatalog) continue;
        const CXRefTable::CEntry entry = m_xrefTable.GetEntry(found->nNumber);
        if (entry.kind == CXRefTable::eInUse && entry.nFirst != found->nOffset) continue;
        if (entry.kind == CXRefTable::eCompressed) continue;
        m_xrefTable.AddNewEntry(found->nNumber, found->nGeneration, found->nOffset, -1, -1);
        m_root = m_xrefTable.GetEntry(found->nNumber, found->nGeneration);
        if (m_root != nullptr && IsRootLoadable()) {
            CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive, "Root replaced by catalog {:d} found in the file.",
                          found->nNumber);
            return;
        }
    }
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
