#include "file/pdfindirect.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdffilter.h"
#include "zidive/file/pdfstream.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

// A value that is itself a numbered object is followed to that object's
// value. Real files chain at most a few such references; a longer chain is
// taken for a cycle ("7 0 obj 7 0 R endobj", or two objects naming each other)
// and reads as null rather than recursing without end.
constexpr int kMaxReferenceChain = 32;

// The list of releases waiting on a thread keeps room for this many between
// releases; a longer chain's list is given back once it is worked off.
constexpr std::size_t kKeptReleaseRoom = 1024;

// A table empties its objects this many at a time, their contents held on
// the stack meanwhile (two pointers each).
constexpr std::size_t kEmptiedAtOnce = 128;

// The next link of a chain: the numbered object that value is, or null when
// value is an ordinary value.
CIndirectObject* NextLink(CObject* value) {
    return value != nullptr && value->OnGetType() == eIndirect ? dynamic_cast<CIndirectObject*>(value)
                                                               : nullptr;
}

// Stands for a missing value: every operation answers its default.
class CAbsentValue : public CObject {
public:
    TObjectType OnGetType() const override { return eNull; }
};

// The value, or the absent value when there is none (a member is never called
// through a null pointer). The caller keeps value alive for the call.
CObject& OrAbsent(const CObjectPtr& value) {
    static CAbsentValue absent;
    return value != nullptr ? *value : absent;
}

}  // namespace

ZAZ::SelfDestructionTracker CIndirectObject::s_selfDestructionTracker;

CIndirectObject::CIndirectObject(int objectNumber, int generationNumber, CFile* file, long long offset,
                                 TObjStmCategory category)
    : CObject(kLowCountHook),
      m_nOffset(offset),
      m_pFile(file),
      m_nObjNumber(objectNumber),
      m_nGenNumber(generationNumber),
      m_category(category) {}

CIndirectObject::CIndirectObject(TSpecialType kind, CFile* file, long long offset)
    : CIndirectObject(-1, kind, file, offset, kNoObjectStream) {}

CIndirectObject::~CIndirectObject() {
    s_selfDestructionTracker.unregisterObject(m_registration);
}

// ------------------------------------------------------------------ errors

ZAZ::CErrorHandler* CIndirectObject::OnGetErrorHandler() {
    return ZAZ::IErrorContext::GetErrorHandler(m_pFile);
}

void CIndirectObject::OnReportError(ZAZ::CContextError* error) {
    if (m_pFile != nullptr && error != nullptr) OnAddContextInfo(error);
    ZAZ::IErrorContext::ReportError(m_pFile, error);
}

void CIndirectObject::OnReport(TPDFErrorCode code, va_list arguments) {
    ZAZ::IErrorContext::ReportV(m_pFile, code, arguments);
}

void CIndirectObject::OnAddContextInfo(ZAZ::CContextError* error) {
    if (m_nObjNumber != 0)
        error->GetProperties().Set(CError::g_szObjNo, new ZAZ::CIntErrorProperty(m_nObjNumber));
}

// ------------------------------------------------------- state and loading

void CIndirectObject::EnsureLoaded() {
    if (NeedsLoading() && m_pFile != nullptr) m_pFile->LoadObject(CObjectPtr(this));
}

void CIndirectObject::OnSetDirty(bool dirty) {
    if (dirty) {
        if (m_nOffset > 0 && m_value == nullptr)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "SetDirty called for object that has not been loaded");
        m_nOffset = -1;
        return;
    }
    if (m_nOffset != -1) return;
    m_nOffset = 0;
    if (m_pFile != nullptr && m_nObjNumber > 0) {
        const CXRefTable::CEntry& entry = m_pFile->GetXRefTable().GetEntry(m_nObjNumber);
        if (entry.kind == CXRefTable::eInUse) m_nOffset = entry.nFirst;
    }
}

bool CIndirectObject::OnIsEqual(const CObject& other) {
    if (IsSpecialObject()) return &other == this;
    if (!ZAZ::IsValidPointer(&other)) return m_nObjNumber == 0 && m_pFile == nullptr;
    return other.GetObjNumber() == m_nObjNumber && other.GetFile() == m_pFile;
}

void CIndirectObject::OnSeek(long long position) {
    m_nOffset = position;
    if (m_pFile != nullptr) m_pFile->GetXRefTable().AddNewEntry(m_nObjNumber, m_nGenNumber, position, -1, -1);
}

CObjectPtr CIndirectObject::OnGetStreamObject() {
    EnsureLoaded();
    return m_streamObject;
}

bool CIndirectObject::OnSetStreamObject(const CObjectPtr& stream) {
    m_streamObject = stream;
    OnSetDirty(true);
    return true;
}

CObjectPtr CIndirectObject::OnGetValueObject() {
    if (m_value == nullptr && m_nOffset >= 0) EnsureLoaded();
    return m_value;
}

bool CIndirectObject::OnSetValueObject(const CObjectPtr& value) {
    m_value = value;
    OnSetDirty(true);
    return true;
}

bool CIndirectObject::OnStore(bool withReferences) {
    if (m_nOffset >= 0) return true;
    if (OnIsLocked() || IsSpecialObject() || m_pFile == nullptr) return false;
    if (!m_pFile->StoreObject(CObjectPtr(this), withReferences)) return false;
    // Written, hence clean: the next access loads it from where it now is.
    if (m_streamObject != nullptr) m_streamObject->OnUnload();
    Empty();
    return true;
}

bool CIndirectObject::OnLock() {
    EnsureLoaded();
    ++m_nLockCount;
    return true;
}

bool CIndirectObject::OnUnlock() {
    --m_nLockCount;
    return true;
}

bool CIndirectObject::OnLoad() {
    return m_nOffset >= 0 && m_pFile != nullptr && m_pFile->LoadObject(CObjectPtr(this));
}

void CIndirectObject::OnUnload() {
    if (m_nOffset >= 0 && !OnIsLocked()) Empty();
}

void CIndirectObject::SetLoaded(const CObjectPtr& value, const CObjectPtr& stream) {
    m_value = value;
    m_streamObject = stream;
}

// Releasing a value may unload the objects it refers to, whose values refer
// to further objects: along a chain of links (an outline's Next entries)
// the releases would nest as deep as the chain is long. A release that
// starts while another is running on the thread waits in that one's list,
// which the outermost release works off.
void CIndirectObject::Empty() {
    Release(std::move(m_value), std::move(m_streamObject));
}

void CIndirectObject::EmptyLocked() {
    CObjectPtr value, stream;
    {
        const ZAZ::PreReleaseLock lock = s_selfDestructionTracker.lock(m_registration);
        value = std::move(m_value);
        stream = std::move(m_streamObject);
    }
    // Released unlocked: the value may hold the object itself.
    Release(std::move(value), std::move(stream));
}

void CIndirectObject::EmptyAllLocked(std::span<CIndirectObject* const> objects) {
    for (std::size_t start = 0; start < objects.size(); start += kEmptiedAtOnce)
        EmptyFewLocked(objects.subspan(start, std::min(kEmptiedAtOnce, objects.size() - start)));
}

void CIndirectObject::EmptyFewLocked(std::span<CIndirectObject* const> objects) {
    // On the stack: a table empties as the values of its objects are freed,
    // and a block taken from the heap between those frees would make the
    // allocator sort every freed piece into its bins first, for each block.
    std::array<CObjectPtr, 2 * kEmptiedAtOnce> contents;
    std::size_t taken = 0;
    std::vector<CIndirectObject*> busy;
    {
        const ZAZ::SelfDestructionTracker::Quiet quiet(s_selfDestructionTracker);
        for (CIndirectObject* object : objects) {
            if (!quiet.isIdle(object->m_registration)) {
                busy.push_back(object);
                continue;
            }
            contents[taken++] = std::move(object->m_value);
            contents[taken++] = std::move(object->m_streamObject);
        }
    }
    // Being released on another thread at this moment: waits for it.
    for (CIndirectObject* object : busy) object->EmptyLocked();
    // Released with the tracker free again: the contents may hold the objects.
    for (std::size_t index = 0; index < taken; index += 2)
        Release(std::move(contents[index]), std::move(contents[index + 1]));
}

void CIndirectObject::Release(CObjectPtr value, CObjectPtr stream) {
    // The list keeps its room between releases: nearly every release of a
    // loaded object passes here, and most of them nest no release at all.
    thread_local std::vector<CObjectPtr> t_waiting;
    thread_local bool t_bReleasing = false;
    if (t_bReleasing) {
        if (value != nullptr) t_waiting.push_back(std::move(value));
        if (stream != nullptr) t_waiting.push_back(std::move(stream));
        return;
    }
    t_bReleasing = true;
    value = nullptr;
    stream = nullptr;
    while (!t_waiting.empty()) {
        // Moved out first: releasing it may add to the list.
        CObjectPtr next = std::move(t_waiting.back());
        t_waiting.pop_back();
        next = nullptr;
    }
    // A long chain leaves no large list behind on the thread.
    if (t_waiting.capacity() > kKeptReleaseRoom) std::vector<CObjectPtr>().swap(t_waiting);
    t_bReleasing = false;
}

ZAZ::PreReleaseLock CIndirectObject::OnRefCountChangeLow(int newCount) {
    ZAZ::PreReleaseLock lock = s_selfDestructionTracker.lock(m_registration);
    // At 1 only the cross-reference table holds the object: its value is
    // dropped and loaded again on the next access.
    if (lock && newCount == 1 && !IsSpecialObject()) OnUnload();
    return lock;
}

// ------------------------------------------------------------- forwarding

CObjectPtr CIndirectObject::Target() {
    CIndirectObject* link = this;
    for (int depth = 0; depth < kMaxReferenceChain; ++depth) {
        link->EnsureLoaded();
        CIndirectObject* next = NextLink(link->m_value);
        if (next == nullptr) return link->m_value;
        link = next;
    }
    return CObjectPtr();
}

void CIndirectObject::PrepareChange(TObjectType kind) {
    if (m_value != nullptr) return;
    if (m_nOffset >= 0) {
        EnsureLoaded();
    } else if (kind == eArray) {
        m_value = new CArrayObject();
    } else {
        m_value = new CDictionaryObject();
    }
}

CObjectPtr CIndirectObject::ChangeTarget(TObjectType kind) {
    CIndirectObject* link = this;
    for (int depth = 0; depth < kMaxReferenceChain; ++depth) {
        link->PrepareChange(kind);
        CObjectPtr value = link->m_value;
        link->OnSetDirty(true);
        CIndirectObject* next = NextLink(value);
        if (next == nullptr) return value;
        link = next;
    }
    return CObjectPtr();
}

bool CIndirectObject::OnIsBoolean() {
    return OrAbsent(Target()).IsBoolean();
}
bool CIndirectObject::OnIsInteger() {
    return OrAbsent(Target()).IsInteger();
}
bool CIndirectObject::OnIsReal() {
    return OrAbsent(Target()).IsReal();
}
bool CIndirectObject::OnIsString() {
    return OrAbsent(Target()).IsString();
}
bool CIndirectObject::OnIsName() {
    return OrAbsent(Target()).IsName();
}
bool CIndirectObject::OnIsArray() {
    return OrAbsent(Target()).IsArray();
}
bool CIndirectObject::OnIsDictionary() {
    return OrAbsent(Target()).IsDictionary();
}

bool CIndirectObject::OnIsStream() {
    EnsureLoaded();
    return m_streamObject != nullptr;
}

IByteStream* CIndirectObject::OnGetStream() {
    EnsureLoaded();
    return m_streamObject != nullptr ? m_streamObject->GetStream() : nullptr;
}

bool CIndirectObject::OnGetBooleanValue() {
    return OrAbsent(Target()).GetBooleanValue();
}
int CIndirectObject::OnGetIntegerValue() {
    return OrAbsent(Target()).GetIntegerValue();
}
double CIndirectObject::OnGetRealValue() {
    return OrAbsent(Target()).GetRealValue();
}
int CIndirectObject::OnGetLength() {
    return OrAbsent(Target()).GetLength();
}
const CString& CIndirectObject::OnGetStringValue() {
    return OrAbsent(Target()).GetStringValue();
}
const char* CIndirectObject::OnGetName() {
    return OrAbsent(Target()).GetName();
}
CObjectPtr CIndirectObject::OnGetEntry(const char* key) {
    return OrAbsent(Target()).GetEntry(key);
}
int CIndirectObject::OnGetIndex(const char* key) {
    return OrAbsent(Target()).GetIndex(key);
}
int CIndirectObject::OnGetBegin() {
    return OrAbsent(Target()).GetBegin();
}
int CIndirectObject::OnGetNext(int position) {
    return OrAbsent(Target()).GetNext(position);
}
int CIndirectObject::OnGetEnd() {
    return OrAbsent(Target()).GetEnd();
}
const char* CIndirectObject::OnGetKey(int position) {
    return OrAbsent(Target()).GetKey(position);
}
CObjectPtr CIndirectObject::OnGetValue(int position) {
    return OrAbsent(Target()).GetValue(position);
}
int CIndirectObject::OnGetSize() {
    return OrAbsent(Target()).GetSize();
}
CObjectPtr CIndirectObject::OnGetAt(int index) {
    return OrAbsent(Target()).GetAt(index);
}

int CIndirectObject::OnAddEntry(const char* key, const CObjectPtr& value) {
    return OrAbsent(ChangeTarget(eDictionary)).AddEntry(key, value);
}
void CIndirectObject::OnDeleteEntry(const char* key) {
    OrAbsent(ChangeTarget(eDictionary)).DeleteEntry(key);
}
void CIndirectObject::OnSetAt(int index, const CObjectPtr& value) {
    OrAbsent(ChangeTarget(eArray)).SetAt(index, value);
}
void CIndirectObject::OnAdd(const CObjectPtr& value) {
    OrAbsent(ChangeTarget(eArray)).Add(value);
}
void CIndirectObject::OnSetSize(int size) {
    OrAbsent(ChangeTarget(eArray)).SetSize(size);
}
void CIndirectObject::OnInsert(int index) {
    OrAbsent(ChangeTarget(eArray)).Insert(index);
}
void CIndirectObject::OnDelete(int index) {
    OrAbsent(ChangeTarget(eArray)).Delete(index);
}

// ------------------------------------------------------------ stream data

namespace {

constexpr TPDFErrorCode kUnknownFilter = 0x80410201;
constexpr TPDFErrorCode kForbiddenKey = 0x00418608;
constexpr TPDFErrorCode kAbbreviationOutsideInlineImage = 0x0041862E;
// JPEG 2000 came with PDF 1.5: older versions and PDF/A-1 forbid the filter.
constexpr TPDFCompliance kFirstWithJPX = 0x1403;
// New stream data is collected in memory blocks of this size.
constexpr unsigned long kEncodeBlockSize = 8192;

// The entry under key, else under its inline-image abbreviation, which
// abbreviated then tells.
CObjectPtr EntryOrAbbreviation(CObject& dictionary, const char* key, const char* abbreviation,
                               bool& abbreviated) {
    CObjectPtr value = dictionary.GetEntry(key);
    abbreviated = value == nullptr;
    return abbreviated ? dictionary.GetEntry(abbreviation) : value;
}

bool SameName(const char* name, const char* candidate) {
    return name != nullptr && std::strcmp(name, candidate) == 0;
}

}  // namespace

const CCompliance& CIndirectObject::ValidateCompliance() const {
    static const CCompliance unset;
    return m_pFile != nullptr ? *m_pFile->GetValidateCompliance() : unset;
}

void CIndirectObject::ReportAbbreviation(const char* name) {
    OnReportError(new ZAZ::CError(kAbbreviationOutsideInlineImage, "name", name));
}

CByteStreamPtr CIndirectObject::OnGetDecodedStream() {
    EnsureLoaded();
    CByteStreamPtr raw;
    if (m_streamObject != nullptr) {
        // Data held unencoded is its own decoded stream.
        CByteStreamPtr decoded = m_streamObject->GetDecodedStream();
        if (decoded != nullptr && decoded->IsValid()) return decoded;
        raw = m_streamObject->GetStream();
    }
    if (raw == nullptr || !raw->IsValid()) return nullptr;
    raw->Reset();

    CObject& dictionary = OrAbsent(m_value);
    bool filterAbbreviated = false, parametersAbbreviated = false;
    const CObjectPtr filterEntry = EntryOrAbbreviation(dictionary, "Filter", "F", filterAbbreviated);
    const CObjectPtr parameterEntry =
        EntryOrAbbreviation(dictionary, "DecodeParms", "DP", parametersAbbreviated);
    CObject& filter = OrAbsent(filterEntry);
    CObject& parameters = OrAbsent(parameterEntry);
    if (ValidateCompliance().IsPDFA() && m_nGenNumber != eSpecialInlineImage) {
        if (filterAbbreviated && (filter.IsName() || filter.IsArray())) ReportAbbreviation("F");
        if (parametersAbbreviated && (parameters.IsDictionary() || parameters.IsArray()))
            ReportAbbreviation("DP");
    }
    if (filter.IsName()) return Decode(filter.GetName(), parameterEntry, raw);
    if (!filter.IsArray()) return raw;
    // Array order is the order of decoding.
    CByteStreamPtr current = raw;
    for (int stage = 0; stage < filter.GetSize() && current != nullptr; ++stage) {
        const CObjectPtr stageParameters = parameters.IsArray() ? parameters.GetAt(stage) : CObjectPtr();
        current = Decode(OrAbsent(filter.GetAt(stage)).GetName(), stageParameters, current);
    }
    return current;
}

CByteStreamPtr CIndirectObject::Decode(const char* filterName, CObject* decodeParms, IByteStream* source) {
    CByteStreamPtr filter =
        CFilter::CreateDecodeFilter(source, filterName, CObjectPtr(this), CObjectPtr(decodeParms));
    if (filter == nullptr || !filter->IsValid()) {
        OnReportError(new ZAZ::CError(kUnknownFilter, "name", filterName));
        return nullptr;
    }
    const CCompliance& compliance = ValidateCompliance();
    if (compliance.GetCode() == ePDFUnknown) return filter;
    if (IsForbiddenFilter(filterName, decodeParms, compliance))
        OnReportError(new ZAZ::CError(kForbiddenKey, "key", filterName));
    if (m_nGenNumber != eSpecialInlineImage && CFilter::IsAbbreviation(filterName))
        ReportAbbreviation(filterName);
    return filter;
}

bool CIndirectObject::IsForbiddenFilter(const char* name, CObject* decodeParms,
                                        const CCompliance& compliance) const {
    if (SameName(name, "JPXDecode") && compliance.GetCode() < kFirstWithJPX) return true;
    if (m_nGenNumber == eSpecialInlineImage && (SameName(name, "JBIG2Decode") || SameName(name, "JPXDecode")))
        return true;
    if (!compliance.IsPDFA()) return false;
    if (SameName(name, "LZWDecode") || SameName(name, "LZW")) return true;
    if (!SameName(name, "Crypt") || !ZAZ::IsValidPointer(decodeParms)) return false;
    const CObjectPtr cryptFilter = decodeParms->GetEntry("Name");
    return cryptFilter != nullptr && !cryptFilter->NameIs("Identity");
}

void CIndirectObject::PrepareStreamDictionary() {
    if (m_value == nullptr) {
        m_value = new CDictionaryObject();
        return;
    }
    for (const char* key : {"Filter", "DecodeParms", "F", "DP", "Length"}) m_value->DeleteEntry(key);
}

void CIndirectObject::SetFilterEntries(const char* filter, const CObjectPtr& parameters) {
    const bool abbreviated = CFilter::IsAbbreviation(filter);
    m_value->AddEntry(abbreviated ? "F" : "Filter", new CNameObject(filter));
    if (parameters != nullptr) m_value->AddEntry(abbreviated ? "DP" : "DecodeParms", parameters);
}

CByteStreamPtr CIndirectObject::OnGetEncodeFilter(const char* filter, const CObjectPtr& parameters) {
    CByteStreamPtr memory = new ZAZ::CMemoryStream(0UL, kEncodeBlockSize);
    OnSetStreamObject(new CStreamObject(memory));
    PrepareStreamDictionary();
    if (filter == nullptr) return memory;
    // The factory may replace the parameters, or drop those the filter
    // does not take.
    CObjectPtr filterParameters = parameters;
    CByteStreamPtr encoder = CFilter::CreateEncodeFilter(memory, filter, CObjectPtr(this), filterParameters);
    if (encoder == nullptr || !encoder->IsValid()) {
        // Stored unencoded: the dictionary names no filter.
        OnReportError(new ZAZ::CError(kUnknownFilter, "name", filter));
        return memory;
    }
    SetFilterEntries(filter, filterParameters);
    return encoder;
}

bool CIndirectObject::OnEncode(IByteStream* source, const char* filter, const CObjectPtr& parameters) {
    PrepareStreamDictionary();
    IByteStream* output = m_pFile != nullptr ? m_pFile->GetOutputStream() : nullptr;
    if (filter != nullptr && !(ZAZ::IsValidPointer(output) && output->IsValid()))
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to create encode filter, file is not writable.");
    CObjectPtr stream;
    if (filter != nullptr)
        stream = new CEncodedStreamObject(source, filter, CObjectPtr(this), parameters);
    else
        stream = new CStreamObject(source);
    OnSetStreamObject(stream);
    return true;
}

}  // namespace PDF
