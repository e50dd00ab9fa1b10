#include "zidive/object/pdfobject.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace PDF {

const CObjectPtr CObjectPtr::Null;

void CObject::ReportError(ZAZ::CContextError* error) {
    if (Valid(this))
        OnReportError(error);
    else
        delete error;
}

void CObject::OnReportError(ZAZ::CContextError* error) {
    delete error;
}

bool CObject::NameIs(const char* name) {
    if (!Valid(this) || !OnIsValid() || name == nullptr) return false;
    const char* text = OnGetName();
    return text != nullptr && std::strcmp(text, name) == 0;
}

CObjectPtr CObject::GetEntry(const char* key) {
    return Valid(this) ? OnGetEntry(key) : CObjectPtr();
}
CObjectPtr CObject::operator[](const char* key) {
    return GetEntry(key);
}
CObjectPtr CObject::GetValue(int position) {
    return Valid(this) ? OnGetValue(position) : CObjectPtr();
}
int CObject::AddEntry(const char* key, const CObjectPtr& value) {
    return Valid(this) ? OnAddEntry(key, value) : -1;
}
CObjectPtr CObject::GetAt(int index) {
    return Valid(this) ? OnGetAt(index) : CObjectPtr();
}

void CObject::SetAt(int index, const CObjectPtr& value) {
    if (Valid(this)) OnSetAt(index, value);
}

void CObject::Add(const CObjectPtr& value) {
    if (Valid(this)) OnAdd(value);
}

CByteStreamPtr CObject::GetEncodeFilter(const char* filter, const CObjectPtr& parameters) {
    return Valid(this) ? OnGetEncodeFilter(filter, parameters) : nullptr;
}

bool CObject::Encode(IByteStream* data, const char* filter, const CObjectPtr& parameters) {
    return Valid(this) && OnEncode(data, filter, parameters);
}

CObjectPtr CObject::GetStreamObject() {
    return Valid(this) ? OnGetStreamObject() : CObjectPtr();
}
bool CObject::SetStreamObject(const CObjectPtr& stream) {
    return Valid(this) && OnSetStreamObject(stream);
}
CObjectPtr CObject::GetValueObject() {
    return Valid(this) ? OnGetValueObject() : CObjectPtr();
}
bool CObject::SetValueObject(const CObjectPtr& value) {
    return Valid(this) && OnSetValueObject(value);
}

CObjectPtr CObject::OnGetEntry(const char*) {
    return CObjectPtr();
}
CObjectPtr CObject::OnGetValue(int) {
    return CObjectPtr();
}
CObjectPtr CObject::OnGetAt(int) {
    return CObjectPtr();
}
CObjectPtr CObject::OnGetStreamObject() {
    return CObjectPtr();
}
CObjectPtr CObject::OnGetValueObject() {
    return CObjectPtr();
}

// An absent object is never called through: a member call on a null or small
// pointer is undefined even though the member would answer for it.
CObjectPtr CObjectPtr::CProxy::operator[](const char* key) const {
    return ZAZ::IsValidPointer(m_pObject) ? m_pObject->GetEntry(key) : CObjectPtr();
}
CObjectPtr CObjectPtr::CProxy::operator[](int index) const {
    return ZAZ::IsValidPointer(m_pObject) ? m_pObject->GetAt(index) : CObjectPtr();
}
CObjectPtr CObjectPtr::CProxy::GetValueObject() const {
    return ZAZ::IsValidPointer(m_pObject) ? m_pObject->GetValueObject() : CObjectPtr();
}

void CObjectPtr::CProxy::ReportError(ZAZ::CContextError* error) const {
    if (ZAZ::IsValidPointer(m_pObject)) {
        m_pObject->OnReportError(error);
    } else if (error != nullptr) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Error {:#08X} not reported.", error->GetErrorCode());
        delete error;
    }
}

long long CRealObject::OnTell() const {
    // 2^63 as a double; every double below it in magnitude converts.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(m_dValue)) return 0;
    if (m_dValue >= kLimit) return std::numeric_limits<long long>::max();
    if (m_dValue <= -kLimit) return std::numeric_limits<long long>::min();
    return static_cast<long long>(m_dValue);
}

namespace {

CName NameFromUTF16(const unsigned short* text) {
    constexpr unsigned long kWholeText = static_cast<unsigned long>(-1);
    if (text == nullptr) return CName();
    const unsigned long size = UTF16_to_UTF8(text, kWholeText, nullptr, 0);
    ZAZ::CBasicArray<char> utf8;
    utf8.SetSize(static_cast<int>(size));
    if (size == 0 || UTF16_to_UTF8(text, kWholeText, utf8.begin(), size) == 0) return CName();
    return CName(utf8.begin());
}

}  // namespace

CNameObject::CNameObject(const unsigned short* text) : m_name(NameFromUTF16(text)) {}

// Parsed files repeat the same names and small numbers all over: a page
// tree's "Type", a font's widths. Each thread keeps one value for each of
// them and hands it out again, so that reading a file does not allocate one
// per occurrence; per thread, so that no lock is taken and no reference
// count is contended. The values live as long as their thread or their last
// holder.
namespace {

class CSharedValues {
public:
    CSharedValues() = default;
    CSharedValues(const CSharedValues&) = delete;
    CSharedValues& operator=(const CSharedValues&) = delete;
    ~CSharedValues() {
        for (CObject* value : m_integers) ZAZ::detail::ReleaseObject(value);
        for (CObject* value : m_recentIntegers) ZAZ::detail::ReleaseObject(value);
        for (CObject* value : m_names) ZAZ::detail::ReleaseObject(value);
    }

    // The values of the calling thread, made at its first use; null when
    // they cannot be made, and every use then makes a value of its own. On
    // the heap: as thread-local storage, their 36 KB were reserved and
    // zeroed for each thread of a host, the first at the process's start,
    // whether it ever reads a file or not.
    static CSharedValues* OfThisThread() {
        thread_local const std::unique_ptr<CSharedValues> values(new (std::nothrow) CSharedValues());
        return values.get();
    }

    // The shared value of an integer: one for each in the range kept, and
    // for larger ones the value last seen in its slot of a small cache (the
    // same stream lengths and sizes recur in a file).
    CObject* Integer(long long value) {
        if (value >= kLowestInteger && value <= kHighestInteger) {
            CObject*& slot = m_integers[value - kLowestInteger];
            if (slot == nullptr) slot = Keep(new CIntegerObject(value));
            return slot;
        }
        CObject*& slot = m_recentIntegers[static_cast<unsigned long long>(value) % kRecentIntegers];
        if (slot == nullptr || slot->Tell() != value) {
            CObject* made = Keep(new CIntegerObject(value));
            ZAZ::detail::ReleaseObject(std::exchange(slot, made));
        }
        return slot;
    }

    // The shared value of a name; null when the name is long or the set is
    // full.
    CObject* Name(const char* name) {
        std::uint32_t hash = 2166136261u;  // FNV-1a
        std::size_t length = 0;
        for (; name[length] != 0; ++length) {
            if (length == kMaxNameLength) return nullptr;
            hash = (hash ^ static_cast<unsigned char>(name[length])) * 16777619u;
        }
        for (std::uint32_t slot = hash & kNameSlotMask;; slot = (slot + 1) & kNameSlotMask) {
            CObject*& value = m_names[slot];
            if (value == nullptr) {
                if (m_nNames == kMaxNames) return nullptr;
                ++m_nNames;
                return value = Keep(new CNameObject(name));
            }
            if (std::strcmp(value->OnGetName(), name) == 0) return value;
        }
    }

private:
    // Small counts, sizes, widths and coordinates.
    static constexpr long long kLowestInteger = -256;
    static constexpr long long kHighestInteger = 2047;
    static constexpr unsigned long long kRecentIntegers = 251;  // prime: spreads multiples of 2 and 10
    // The names of real files are short and few hundred; half the slots at
    // most are used, so that probes stay short.
    static constexpr std::size_t kMaxNameLength = 48;
    static constexpr std::uint32_t kNameSlots = 2048;
    static constexpr std::uint32_t kNameSlotMask = kNameSlots - 1;
    static constexpr int kMaxNames = kNameSlots / 2;

    static CObject* Keep(CObject* value) {
        ZAZ::detail::AddRefObject(value);
        return value;
    }

    CObject* m_integers[kHighestInteger - kLowestInteger + 1] = {};
    CObject* m_recentIntegers[kRecentIntegers] = {};
    CObject* m_names[kNameSlots] = {};
    int m_nNames = 0;
};

}  // namespace

CObjectPtr CIntegerObject::Shared(long long value) {
    CSharedValues* values = CSharedValues::OfThisThread();
    CObject* shared = values != nullptr ? values->Integer(value) : nullptr;
    return shared != nullptr ? CObjectPtr(shared) : CObjectPtr(new CIntegerObject(value));
}

CObjectPtr CNameObject::Shared(const char* name) {
    CSharedValues* values = name != nullptr ? CSharedValues::OfThisThread() : nullptr;
    CObject* shared = values != nullptr ? values->Name(name) : nullptr;
    return shared != nullptr ? CObjectPtr(shared) : CObjectPtr(new CNameObject(name));
}

}  // namespace PDF
