#include "zidive/file/pdfxref.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

#include "file/pdfindirect.h"
#include "radeze/bsebuffer.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kGenerationMismatch = 0x00410116;
// The highest generation a section can state.
constexpr int kMaxGeneration = 65535;

// Whether the file's handler wants information messages.
bool WantsInformation(CFile* file) {
    ZAZ::CErrorHandler* handler = ZAZ::IErrorContext::GetErrorHandler(file);
    return handler != nullptr && handler->GetReportThreshold() == ZAZ::CErrorHandler::kReportAll;
}

}  // namespace

CXRefTable::CEntry& CXRefTable::ScratchEntry() {
    // Per thread, so that lookups in tables of files on different threads do
    // not share it.
    static thread_local CEntry g_null;
    g_null = CEntry{};
    return g_null;
}

CXRefTable::CEntry* CXRefTable::FindEntry(int number) const {
    if (number < 0 || number / kBlockSize >= m_nBlockCount) return nullptr;
    CEntry* block = m_ppBlocks[number / kBlockSize];
    return block == nullptr ? nullptr : &block[number % kBlockSize];
}

CXRefTable::CEntry& CXRefTable::GetEntry(int number) {
    CEntry* entry = FindEntry(number);
    return entry != nullptr ? *entry : ScratchEntry();
}

int CXRefTable::SkipUnused(int number) const {
    if (number < 0) number = 0;
    while (number < m_nSize && m_ppBlocks[number / kBlockSize] == nullptr)
        number = static_cast<int>(std::min<long long>((number / kBlockSize + 1LL) * kBlockSize, m_nSize));
    return number;
}

bool CXRefTable::SetSize(int size) {
    const int blocks = static_cast<int>((static_cast<long long>(size) + kBlockSize - 1) / kBlockSize);
    if (blocks <= m_nBlockCount) return true;
    void* grown = std::realloc(m_ppBlocks, static_cast<std::size_t>(blocks) * sizeof(CEntry*));
    if (grown == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to allocate XRef table of size {:d}.", size);
        ZAZ::ThrowMemoryAllocateError();
    }
    m_ppBlocks = static_cast<CEntry**>(grown);
    std::memset(m_ppBlocks + m_nBlockCount, 0,
                static_cast<std::size_t>(blocks - m_nBlockCount) * sizeof(CEntry*));
    m_nBlockCount = blocks;
    return true;
}

CXRefTable::CEntry& CXRefTable::CreateEntry(int number) {
    if (number < 0) return ScratchEntry();
    if (number / kBlockSize >= m_nBlockCount) SetSize(number + 1);
    CEntry*& block = m_ppBlocks[number / kBlockSize];
    if (block == nullptr) {
        block = static_cast<CEntry*>(std::calloc(kBlockSize, sizeof(CEntry)));
        if (block == nullptr) ZAZ::ThrowMemoryAllocateError();
    }
    if (number >= m_nSize) m_nSize = number + 1;
    return block[number % kBlockSize];
}

CObjectPtr CXRefTable::GetEntry(int number, int generation) {
    CEntry* entry = FindEntry(number);
    if (entry == nullptr || entry->kind == eFree) return CObjectPtr();
    if (entry->pObject == nullptr && (entry->pObject = NewObject(number, *entry)) == nullptr)
        return CObjectPtr();
    if (entry->kind == eInUse && generation != entry->nSecond) {
        if (m_pFile == nullptr) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Radeze, "No error context.");
        } else if (WantsInformation(m_pFile)) {
            ZAZ::IErrorContext::ReportError(
                m_pFile,
                new ZAZ::CError(kGenerationMismatch, "n1", new ZAZ::CIntErrorProperty(entry->nSecond), "n2",
                                new ZAZ::CIntErrorProperty(generation)));
        }
    }
    return CObjectPtr(entry->pObject);
}

CIndirectObject* CXRefTable::NewObject(int number, const CEntry& entry) const {
    try {
        // Objects found in object streams may go into one again when they are
        // rewritten; the others are written directly.
        CIndirectObject* object =
            entry.kind == eCompressed
                ? new CIndirectObject(number, 0, m_pFile, 0, 0)
                : new CIndirectObject(number, entry.nSecond, m_pFile, entry.nFirst, kNoObjectStream);
        object->OnAddRef();
        return object;
    } catch (const ZAZ::CError*) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "new CIndirectObject() failed.");
        return nullptr;
    }
}

int CXRefTable::GetObjStreamNumber(int number) {
    const CEntry* entry = FindEntry(number);
    return entry != nullptr && entry->kind == eCompressed ? static_cast<int>(entry->nFirst) : -1;
}

int CXRefTable::GetObjIndex(int number) {
    const CEntry* entry = FindEntry(number);
    return entry != nullptr && entry->kind == eCompressed ? entry->nSecond : -1;
}

bool CXRefTable::UpdateObjectIndex(int number, int index) {
    CEntry* entry = FindEntry(number);
    if (entry == nullptr || entry->kind != eCompressed || entry->nFirst <= 0) return false;
    entry->nSecond = index;
    return true;
}

void CXRefTable::DeleteEntry(int number) {
    if (number < 0 || number >= m_nSize) return;
    CEntry* entry = FindEntry(number);
    if (entry == nullptr) return;
    ReleaseObject(*entry);
    const bool stored = entry->kind == eCompressed || (entry->kind == eInUse && entry->nFirst >= 0);
    const int generation = entry->kind == eInUse ? entry->nSecond : 0;
    *entry = CEntry{};
    if (!stored) return;
    entry->bFreed = true;
    // A generation at the maximum is never used again.
    entry->nSecond = std::min(generation + 1, kMaxGeneration);
}

// The object may live on through other references, but loses its contents
// with its entry: a value referring back to the object (a catalog naming
// itself) would otherwise keep both alive for ever once the table no longer
// empties it. Another thread's release may be unloading the object at the
// same moment: the contents are taken under its lock.
void CXRefTable::ReleaseObject(CEntry& entry) {
    CIndirectObject* object = std::exchange(entry.pObject, nullptr);
    if (object == nullptr) return;
    CObjectPtr keep(object);
    object->OnRelease();
    object->EmptyLocked();
}

void CXRefTable::ReleaseBlock(CEntry* entries) {
    std::array<CIndirectObject*, kBlockSize> objects;
    std::size_t count = 0;
    for (int slot = 0; slot < kBlockSize; ++slot) {
        if (CIndirectObject* object = std::exchange(entries[slot].pObject, nullptr))
            objects[count++] = object;
    }
    const std::span<CIndirectObject* const> held(objects.data(), count);
    CIndirectObject::EmptyAllLocked(held);
    // The table's references go last: it kept the objects alive meanwhile.
    for (CIndirectObject* object : held) object->OnRelease();
}

void CXRefTable::MoveObject(CEntry& entry, long long offset, int generation) {
    CIndirectObject* object = entry.pObject;
    if (object == nullptr) return;
    object->AdoptGenNumber(generation);
    object->OnUnload();  // acts only on a clean, unlocked object
    object->SetOffset(offset);
}

void CXRefTable::AddNewEntry(int number, int generation, long long offset, int streamNumber, int index) {
    if (streamNumber >= 0 && streamNumber == number) return;
    CEntry& entry = CreateEntry(number);
    if (number < 0) return;
    entry.bFreed = entry.bListedFree = false;
    if (streamNumber < 0) {
        entry.kind = eInUse;
        entry.nFirst = offset;
        entry.nSecond = generation;
        const CIndirectObject* object = entry.pObject;
        if (object != nullptr && (object->OnTell() != offset || object->OnGetGenNumber() != generation))
            MoveObject(entry, offset, generation);
    } else {
        entry.kind = eCompressed;
        entry.nFirst = streamNumber;
        entry.nSecond = index;
        // Objects in object streams have generation 0.
        MoveObject(entry, 0, 0);
    }
}

void CXRefTable::AddFreeEntry(int number, int generation, int nextFree) {
    CEntry& entry = CreateEntry(number);
    if (number < 0) return;
    // A freed number's object is gone: a later reference to the number gets
    // a new one rather than reviving this one, perhaps while it is loading.
    ReleaseObject(entry);
    entry.kind = eFree;
    entry.bFreed = false;
    entry.bListedFree = true;
    entry.nFirst = nextFree;
    entry.nSecond = generation;
    if (number == 0) m_bHeadFree = true;
}

void CXRefTable::Clear() {
    for (int block = 0; block < m_nBlockCount; ++block) {
        CEntry* entries = m_ppBlocks[block];
        if (entries == nullptr) continue;
        ReleaseBlock(entries);
        std::free(entries);
    }
    std::free(m_ppBlocks);
    m_ppBlocks = nullptr;
    m_nSize = 0;
    m_nBlockCount = 0;
    m_bHeadFree = false;
}

}  // namespace PDF
