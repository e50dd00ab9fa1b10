#include "file/pdffilewriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "file/pdfgenerator.h"
#include "file/pdfindirect.h"
#include "file/pdfobjectstream.h"
#include "file/pdfparser.h"
#include "file/pdfsigplaceholder.h"
#include "radeze/bselog.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfcontent.h"

namespace PDF {

namespace {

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

// Whether value holds itself a numbered object that is still to be written
// (dirty and not locked by a store under way), as CollectReferences walks.
bool HoldsUnwrittenReference(const CObjectPtr& value) {
    if (value == nullptr) return false;
    switch (value->GetType()) {
        case eIndirect:
            return value->IsDirty() && !value->IsLocked();
        case eArray:
            for (int index = 0; index < value->GetSize(); ++index)
                if (HoldsUnwrittenReference(value->GetAt(index))) return true;
            return false;
        case eDictionary:
            for (int position = value->GetBegin(); position != value->GetEnd();
                 position = value->GetNext(position))
                if (HoldsUnwrittenReference(value->GetValue(position))) return true;
            return false;
        default:
            return false;
    }
}

}  // namespace

CFileWriter::CFileWriter(CFile& file) : m_file(file) {}

CFileWriter::~CFileWriter() = default;

void CFileWriter::BeginNewFile() {
    m_pGenerator.reset();
    m_nRevisionStart = 0;
    m_unwritten.clear();
    m_bHeaderWritten = false;
    // A new file has no revisions to separate.
    m_bRevisionSeparatorWritten = true;
}

void CFileWriter::BeginOpenedFile(bool update) {
    m_bHeaderWritten = true;
    m_bRevisionSeparatorWritten = !update;
}

bool CFileWriter::WriteHeader() {
    BeginRevision();
    return Generator().GetOutput()->Flush();
}

void CFileWriter::End() {
    m_pGenerator.reset();
    m_nRevisionStart = 0;
    m_unwritten.clear();
}

void CFileWriter::ForgetPendingObjectStreams() {
    m_pendingObjectStreams.fill(nullptr);
}

CGenerator& CFileWriter::Generator() {
    if (m_pGenerator == nullptr) m_pGenerator = std::make_unique<CGenerator>(&m_file);
    return *m_pGenerator;
}

void CFileWriter::BeginRevision() {
    if (!m_bHeaderWritten) {
        Generator().GenerateHeader();
        m_bHeaderWritten = true;
    } else if (!m_bRevisionSeparatorWritten) {
        Generator().GenerateRevSep();
        m_bRevisionSeparatorWritten = true;
    }
}

bool CFileWriter::FlushOutput(long long changedFrom) {
    if (!Generator().GetOutput()->Flush()) return false;
    // With an update in place the input reads the same bytes: what it
    // buffered from there on is stale, and its end has moved.
    if (m_file.m_pParser != nullptr) m_file.m_pParser->GetInput()->SourceChanged(changedFrom);
    return true;
}

bool CFileWriter::StoreObject(const CObjectPtr& object, bool withReferences) {
    if (m_file.m_outputStream == nullptr) return false;
    BeginRevision();
    const bool stored = DoStoreObject(object, withReferences);
    // Objects go after the end of the file, where the input buffered nothing.
    if (m_file.m_pParser != nullptr) m_file.m_pParser->GetInput()->SourceAppended();
    m_file.m_bModified = true;
    return stored;
}

// Objects are written after the objects they refer to, depth first, each
// locked while those are written so that cycles end at it. The walk keeps
// its own stack: a chain of links (outline items, page lists) may be far
// longer than the thread's stack is deep.
bool CFileWriter::DoStoreObject(const CObjectPtr& object, bool withReferences) {
    // Usually everything a numbered object refers to is written already (a
    // copy is stored after the copies it refers to): it is written alone,
    // without the walk's lists.
    if (object != nullptr && object->GetType() == eIndirect) {
        if (!object->IsDirty() || object->IsLocked()) return true;
        if (!withReferences || !HoldsUnwrittenReference(object->GetValueObject())) return WriteObject(object);
    }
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

bool CFileWriter::StoreUnwritten() {
    for (const int number : std::exchange(m_unwritten, {})) {
        const CObjectPtr object(m_file.m_xrefTable.GetEntry(number).pObject);
        if (object != nullptr && object->IsDirty() && !object->IsLocked() && !object->Store(true))
            return false;
    }
    return true;
}

bool CFileWriter::WriteObject(const CObjectPtr& object) {
    const bool written = TryWriteObject(object);
    if (!written)
        m_unwritten.insert(object->GetObjNumber());
    else if (!m_unwritten.empty())
        m_unwritten.erase(object->GetObjNumber());
    return written;
}

bool CFileWriter::TryWriteObject(const CObjectPtr& object) {
    if (!MayWrite(object)) return false;
    const TObjStmCategory category = object->GetObjStmCategory();
    if (m_file.m_bUseObjectStreams && category >= 0 && category < kNoObjectStream) {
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
bool CFileWriter::MayWrite(const CObjectPtr& object) {
    if (!m_file.IsEncrypted() || (m_file.m_pHandler != nullptr && m_file.m_pHandler->IsAuthenticated()) ||
        m_file.IsStoredInClear(object))
        return true;
    m_file.ReportCode(0x80410112, object->GetObjNumber());
    return false;
}

bool CFileWriter::IsCompressible(const CObjectPtr& object) {
    if (!HasObjectStreams(m_file.m_version) || object->IsStream() || object->GetGenNumber() != 0)
        return false;
    const CObjectPtr value = object->GetValueObject();
    return value != nullptr && value->GetType() != eIndirect &&
           !(CLivePlaceholder::AnyAlive() && HoldsPlaceholder(value));
}

// A signature placeholder is patched at the position where it was written,
// which inside an object stream is a position in data that are compressed.
bool CFileWriter::HoldsPlaceholder(const CObjectPtr& value) {
    // Other numbered objects are written on their own.
    if (value == nullptr || value->GetType() == eIndirect) return false;
    if (value->IsSpecial()) return true;
    if (value->IsArray()) {
        for (int i = 0; i < value->GetSize(); ++i)
            if (HoldsPlaceholder(value->GetAt(i))) return true;
    } else if (value->IsDictionary()) {
        for (int p = value->GetBegin(); p != value->GetEnd(); p = value->GetNext(p))
            if (HoldsPlaceholder(value->GetValue(p))) return true;
    }
    return false;
}

CObjectStream* CFileWriter::PendingObjectStream(TObjStmCategory category) {
    CObjectStream*& slot = m_pendingObjectStreams[static_cast<std::size_t>(category)];
    if (slot != nullptr && slot->IsCollecting()) return slot;
    const CObjectPtr object = m_file.CreateObject(0, 0, kNoObjectStream);
    if (object == nullptr) return nullptr;
    // Met later in the same pass, it would be written empty.
    if (m_bStoringRevision) object->Lock();
    slot = m_file.AddObjectStream(object);
    return slot;
}

bool CFileWriter::FlushObjectStream(TObjStmCategory category) {
    if (category < 0 || category >= kNoObjectStream) return true;
    CObjectStream* stream =
        std::exchange(m_pendingObjectStreams[static_cast<std::size_t>(category)], nullptr);
    return stream == nullptr || stream->Flush(true);
}

bool CFileWriter::FlushPendingObjectStreams() {
    for (TObjStmCategory category = 0; category < kNoObjectStream; ++category) {
        if (!FlushObjectStream(category)) return false;
    }
    return true;
}

bool CFileWriter::Flush() {
    // Objects changed since the last flush (or since opening for an update)
    // without a store are written here too.
    if (!m_file.m_bModified && (m_file.m_outputStream == nullptr ||
                                !CGenerator::HasObjectsToStore(m_file.m_xrefTable, m_nRevisionStart)))
        return true;
    if (m_file.m_outputStream == nullptr || !m_file.DrawMissingIdentifiers()) return false;
    BeginRevision();
    // After a rebuild the section states the whole table: the sections
    // before are wrong or missing, and a reader that followed them (or one
    // that took a Prev of -1) would lose every object this revision does not
    // list.
    const bool complete = m_file.m_bTableRebuilt;
    const long long previous = complete ? 0 : m_file.m_nStartXRef;
    const long long revisionStart = m_nRevisionStart;
    if (complete) RenewObjectsBeforeHeader();

    // The objects still being collected are written last: the pass over the
    // table must not write their streams half filled.
    for (CObjectStream* stream : m_pendingObjectStreams) {
        if (stream != nullptr && stream->IsCollecting()) (*stream)->Lock();
    }
    m_bStoringRevision = true;
    const bool stored = StoreUnwritten() && Generator().StoreObjects(m_file.m_xrefTable, revisionStart);
    m_bStoringRevision = false;
    if (!stored) {
        // Streams that were written meanwhile have dropped the lock already.
        for (CObjectStream* stream : m_pendingObjectStreams) {
            if (stream != nullptr && stream->IsCollecting() && (*stream)->IsLocked()) (*stream)->Unlock();
        }
        return false;
    }
    if (m_file.m_bFdf) return FinishFdf();
    if (!FlushPendingObjectStreams()) return false;
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Saved bytes in object streams: {:d}", m_nSavedBytes);

    const long long position = Generator().GetLength();
    if (!GenerateSection(BuildTrailer(previous), position, complete ? 0 : revisionStart, complete) ||
        !FlushOutput(0))
        return false;
    m_file.m_nStartXRef = position;
    m_file.m_bTableRebuilt = false;
    m_file.m_bModified = false;
    return true;
}

void CFileWriter::RenewObjectsBeforeHeader() {
    const long long header = m_file.GetRebuiltHeaderOffset();
    if (header == 0) return;
    std::vector<std::pair<int, int>> before;
    m_file.m_xrefTable.ForEachEntry([header, &before](int number, const CXRefTable::CEntry& entry) {
        if (entry.kind == CXRefTable::eInUse && entry.nFirst >= 0 && entry.nFirst < header)
            before.emplace_back(number, entry.nSecond);
    });
    for (const auto& [number, generation] : before) {
        const CObjectPtr object = m_file.GetObject(number, generation);
        if (object != nullptr && object->Load()) object->SetDirty(true);
    }
}

bool CFileWriter::FinishFdf() {
    const CObjectPtr trailer(new CDictionaryObject);
    if (m_file.m_root != nullptr) trailer->AddEntry("Root", m_file.m_root);
    Generator().GenerateTrailer(trailer, 0);
    if (!FlushOutput(0)) return false;
    m_file.m_bModified = false;
    return true;
}

CObjectPtr CFileWriter::BuildTrailer(long long previous) {
    const CObjectPtr trailer(new CDictionaryObject);
    trailer->AddEntry("Size", new CIntegerObject(m_file.m_xrefTable.GetSize()));
    if (previous > 0)
        trailer->AddEntry("Prev", new CIntegerObject(previous - m_file.GetRebuiltHeaderOffset()));
    if (m_file.m_root != nullptr) trailer->AddEntry("Root", m_file.m_root);
    if (m_file.m_encrypt != nullptr) trailer->AddEntry("Encrypt", m_file.m_encrypt);
    if (m_file.m_info != nullptr) trailer->AddEntry("Info", m_file.m_info);
    const CObjectPtr id(new CArrayObject);
    id->Add(new CStringObject(m_file.m_ids.first));
    id->Add(new CStringObject(m_file.m_ids.second));
    trailer->AddEntry("ID", id);
    CarryTrailerEntries(trailer);
    return trailer;
}

// The newest trailer's other entries stay in force for the new revision,
// except those that describe the old section itself.
void CFileWriter::CarryTrailerEntries(const CObjectPtr& trailer) {
    static constexpr const char* kRewritten[] = {"Size", "Prev", "Root", "Encrypt", "Info", "ID", "XRefStm"};
    static constexpr const char* kStreamKeys[] = {"Type",        "W", "Index",   "Length",       "Filter",
                                                  "DecodeParms", "F", "FFilter", "FDecodeParms", "DL"};
    if (m_file.m_trailer == nullptr) return;
    const bool stream = m_file.m_trailer->IsStream();
    const auto named = [](const char* key, const auto& keys) {
        return std::any_of(std::begin(keys), std::end(keys),
                           [key](const char* candidate) { return std::strcmp(key, candidate) == 0; });
    };
    for (int p = m_file.m_trailer->GetBegin(); p != m_file.m_trailer->GetEnd();
         p = m_file.m_trailer->GetNext(p)) {
        const char* key = m_file.m_trailer->GetKey(p);
        if (key == nullptr || named(key, kRewritten) || (stream && named(key, kStreamKeys))) continue;
        trailer->AddEntry(key, m_file.m_trailer->GetValue(p));
    }
}

bool CFileWriter::HasCompressedEntries() {
    bool found = false;
    m_file.m_xrefTable.ForEachEntry([&found](int, const CXRefTable::CEntry& entry) {
        found = found || entry.kind == CXRefTable::eCompressed;
    });
    return found;
}

bool CFileWriter::ChooseXRefStream(long long position) {
    if (m_file.m_xrefKind == CFile::eXRefNone)
        m_file.m_xrefKind = m_file.m_bUseObjectStreams && HasObjectStreams(m_file.m_version)
                                ? CFile::eXRefStream
                                : CFile::eXRefTable;
    if (m_file.m_xrefKind == CFile::eXRefStream) return true;
    if (position <= kMaxTablePosition) return false;
    m_file.m_xrefKind = CFile::eXRefStream;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Forced to use cross-reference stream because of file size.");
    return true;
}

bool CFileWriter::GenerateSection(const CObjectPtr& trailer, long long position, long long revisionStart,
                                  bool complete) {
    // A table cannot list objects in object streams: a complete section of
    // a table that has some is a stream.
    if (complete && m_file.m_xrefKind != CFile::eXRefStream && HasCompressedEntries())
        m_file.m_xrefKind = CFile::eXRefStream;
    const bool stream = ChooseXRefStream(position);
    // Neither the section nor the trailer is ever encrypted.
    const CFile::CHandlerSetAside clear(&m_file);
    CGenerator& generator = Generator();
    if (!stream) {
        generator.GenerateXref(position, m_file.m_xrefTable, revisionStart);
        generator.GenerateTrailer(trailer, position);
        return true;
    }
    const long long length = generator.GenerateXrefStm(position, m_file.m_xrefTable, revisionStart, trailer);
    if (length < 0) return false;
    m_nSavedBytes += 19 * (m_file.m_xrefTable.GetSize() - m_file.CountObjectStreams()) - length;
    generator.GenerateTrailer(CObjectPtr(), position);
    return true;
}

bool CFileWriter::UpdateByteRange(const CObjectPtr& byteRange) {
    if (byteRange == nullptr) return true;
    return Generator().UpdateByteRange(byteRange) && FlushOutput(0);
}

bool CFileWriter::UpdateHeaderVersion(const ZAZ::CMajorMinorVersion& was,
                                      const ZAZ::CMajorMinorVersion& version) {
    return Generator().UpdateHeaderVersion(was, version) && FlushOutput(0);
}

bool CFileWriter::UpdateSignature(const CObjectPtr& contents) {
    if (contents == nullptr) return true;
    return Generator().UpdateSignature(contents) && FlushOutput(0);
}

}  // namespace PDF
