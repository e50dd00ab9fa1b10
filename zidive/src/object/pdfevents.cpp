/*
 * Keeps sparse integer values by object number, attaches an object number to a PDF error, and
 * gathers reported errors into a list without duplicates. From Start to Stop the recorder takes
 * the place of an error handler's observer. Meanwhile ErrorCallback turns an incoming error into a
 * record, looks it up by binary search, and either raises the count of an equal record or inserts
 * a new one and announces it. That search needs the list sorted by key, so m_order tracks the
 * current order and the callback sorts again when Sort or MoveErrors left another one.
 */
#include "zidive/object/pdfevents.h"

#include <algorithm>
#include <new>

#include "radeze/bsebuffer.h"
#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"

namespace PDF {

// ------------------------------------------------------------- object map

bool CObjectMap::SetSize(int size) {
    // Rounds up to whole pages. Only the table of pages grows here: AddEntry allocates a page at
    // its first value, and a smaller size leaves the table as it is.
    const std::size_t pages = size <= 0 ? 0 : (static_cast<std::size_t>(size) + kPageSize - 1) >> kPageShift;
    if (pages <= m_pages.size()) return true;
    try {
        m_pages.resize(pages);
    } catch (const std::bad_alloc&) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to allocate object map of size {:d}.", size);
        ZAZ::ThrowMemoryAllocateError();
    }
    return true;
}

void CObjectMap::AddEntry(int number, int value) {
    if (number < 0) return;
    const std::size_t page = static_cast<std::size_t>(number) >> kPageShift;
    if (page >= m_pages.size()) SetSize(number + 1);
    if (m_pages[page] == nullptr) {
        // The trailing parentheses zero the page, so numbers not yet set in it read as 0, the
        // answer GetEntry also gives for a missing page.
        m_pages[page].reset(new (std::nothrow) std::int32_t[kPageSize]());
        if (m_pages[page] == nullptr) ZAZ::ThrowMemoryAllocateError();
    }
    m_pages[page][number & (kPageSize - 1)] = value;
}

int CObjectMap::GetEntry(int number) const {
    if (number < 0) return 0;
    const std::size_t page = static_cast<std::size_t>(number) >> kPageShift;
    if (page >= m_pages.size() || m_pages[page] == nullptr) return 0;
    return m_pages[page][number & (kPageSize - 1)];
}

void CObjectMap::Delete(int number) {
    // A nonzero entry proves that the number is in range and its page exists, so the write needs
    // no checks of its own. The page stays allocated.
    if (GetEntry(number) != 0)
        m_pages[static_cast<std::size_t>(number) >> kPageShift][number & (kPageSize - 1)] = 0;
}

// ------------------------------------------------------------------ errors

const char CError::g_szObjNo[] = "Object No.";

CError::CError(TPDFErrorCode code, int objectNumber) : ZAZ::CError(code) {
    // Number 0 means no object: the property is left out, and IntegerProperty reads a missing
    // property back as 0.
    if (objectNumber != 0) GetProperties().Add(g_szObjNo, objectNumber);
}

CError* CError::Clone() const {
    return new CError(*this);
}

// ---------------------------------------------------------- error recorder

namespace {

constexpr char kCategory[] = "PdfIssueCat";
constexpr char kContextDesc[] = "ContextDesc";

int IntegerProperty(const ZAZ::CContextError& error, const char* name) {
    const ZAZ::CErrorProperty* property = error.GetProperties().Find(name);
    return property != nullptr ? property->GetInteger() : 0;
}

const unsigned short* TextProperty(const ZAZ::CContextError& error, const char* name) {
    const ZAZ::CErrorProperty* property = error.GetProperties().Find(name);
    return property != nullptr ? property->GetString() : nullptr;
}

// The order of records sorted by key; the category is not part of it.
int CompareKeys(const CErrorRecorder::CError& a, const CErrorRecorder::CError& b) {
    if (a.code != b.code) return a.code < b.code ? -1 : 1;
    if (a.nPageNo != b.nPageNo) return a.nPageNo < b.nPageNo ? -1 : 1;
    if (const int byMessage = zaz_wcscmp(a.message, b.message)) return byMessage;
    return zaz_wcscmp(a.file, b.file);
}

// A record equals another when code, category, page, message and file agree.
int CompareRecords(const CErrorRecorder::CError& a, const CErrorRecorder::CError& b) {
    if (const int byKey = CompareKeys(a, b)) return byKey;
    return a.nCategory == b.nCategory ? 0 : (a.nCategory < b.nCategory ? -1 : 1);
}

}  // namespace

CErrorRecorder::~CErrorRecorder() {
    // The handler must let go of this observer before the records it would write to are gone.
    Stop();
    Clear();
}

bool CErrorRecorder::Start() {
    if (!m_bStarted && m_pHandler != nullptr) {
        // The observer found here is put back by Stop, so nested recorders have to stop in the
        // reverse order of their start.
        m_pPrevious = m_pHandler->GetObserver();
        m_pHandler->SetObserver(this);
        m_bStarted = true;
    }
    return true;
}

void CErrorRecorder::Stop() {
    if (!m_bStarted) return;
    m_pHandler->SetObserver(m_pPrevious);
    m_bStarted = false;
}

void CErrorRecorder::Sort(TOrder order) {
    if (order == eByIndex) {
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const auto& a, const auto& b) { return a->nIndex < b->nIndex; });
    } else {
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const auto& a, const auto& b) { return CompareRecords(*a, *b) < 0; });
    }
    m_order = order;
}

void CErrorRecorder::ErrorCallback(ZAZ::CContextError* error) {
    // The callback owns the error from here on, and each return below frees it.
    std::unique_ptr<ZAZ::CContextError> owned(error);
    if (error == nullptr) return;
    if (m_order != eByKey) Sort(eByKey);

    auto record = std::make_unique<CError>();
    record->code = error->GetErrorCode();
    record->nCategory = IntegerProperty(*error, kCategory);
    record->nObjectNo = IntegerProperty(*error, PDF::CError::g_szObjNo);
    record->nPageNo = IntegerProperty(*error, ZAZ::CError::g_szPageNo);
    if (const unsigned short* file = TextProperty(*error, ZAZ::CError::g_szFile)) record->file = file;
    const unsigned short* contextDesc = TextProperty(*error, kContextDesc);
    unsigned short message[ZAZ::CErrorHandler::kMessageSize] = {};
    if (error->FormatMessage(message, ZAZ::CErrorHandler::kMessageSize) > 0) record->message = message;

    const auto place =
        std::lower_bound(m_records.begin(), m_records.end(), record,
                         [](const auto& a, const auto& b) { return CompareRecords(*a, *b) < 0; });
    if (place != m_records.end() && CompareRecords(**place, *record) == 0) {
        CError& found = **place;
        // A repeat only raises the count: the first record keeps its object number and index, and
        // OnNewError is not called. A context description is taken from the first repeat that
        // brings one.
        ++found.nCount;
        if (!found.bHasContextDesc && contextDesc != nullptr) {
            found.contextDesc = contextDesc;
            found.bHasContextDesc = true;
        }
        return;
    }
    // Taken before the insert, the index keeps the order of arrival, which Sort(eByIndex) restores
    // after the list was sorted by key.
    record->nIndex = GetCount();
    record->nCount = 1;
    if (contextDesc != nullptr) {
        record->contextDesc = contextDesc;
        record->bHasContextDesc = true;
    }
    const CError& added = **m_records.insert(place, std::move(record));
    OnNewError(added);
}

void CErrorRecorder::MoveErrors(CErrorRecorder& other) {
    const int offset = GetCount();
    for (auto& record : other.m_records) {
        // Moved records are numbered after the present ones: with a count of 3 here, index 0
        // becomes 3. Equal records of the two lists are not merged.
        record->nIndex += offset;
        m_records.push_back(std::move(record));
    }
    other.m_records.clear();
    m_order = eUnsorted;
}

}  // namespace PDF
