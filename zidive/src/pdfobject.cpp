#include "zidive/pdfobject.h"

#include <cmath>
#include <cstring>
#include <limits>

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

}  // namespace PDF
