#include "radeze/bseerror.h"

#include <string.h>  // the GNU or XSI strerror_r, whichever the C library declares

#include <cstdlib>
#include <cstring>
#include <new>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"
#include "radeze/bsemessagemap.h"

namespace ZAZ {

namespace {

// Length of "(null)", counted for an entry without a usable property.
constexpr unsigned long kNullTextLength = 6;
// A placeholder name has at most this many characters.
constexpr int kMaxPlaceholderName = 19;
// Room of the inner error's message in the joining constructors.
constexpr unsigned long kInnerMessageSize = 512;
// Work buffer of the system's error text.
constexpr std::size_t kSystemTextSize = 256;

const unsigned short kTrueText[] = {'t', 'r', 'u', 'e', 0};
const unsigned short kFalseText[] = {'f', 'a', 'l', 's', 'e', 0};
const unsigned short kPointerFormat[] = {'%', 'p', 0};

unsigned short* DuplicateOrThrow(const unsigned short* text) {
    unsigned short* copy = zaz_wcsdup(text);
    if (copy == nullptr) ThrowMemoryAllocateError();
    return copy;
}

// The 8-bit text of the process's multibyte encoding as a new UTF-16 block
// of twice its length plus 2 bytes; a text that does not convert reads empty.
unsigned short* WidenOrThrow(const char* text) {
    std::size_t length = std::strlen(text);
    auto* wide = static_cast<unsigned short*>(AllocateOrThrow(2 * length + 2));
    if (zaz_a2w(wide, length + 1, text) == 0) wide[0] = 0;
    return wide;
}

// ASCII digits and signs widened unit by unit into text (capacity units).
void WidenInto(unsigned short* text, std::size_t capacity, const char* narrow) {
    std::size_t i = 0;
    for (; i + 1 < capacity && narrow[i] != 0; ++i) text[i] = static_cast<unsigned char>(narrow[i]);
    text[i] = 0;
}

// Text being joined by the joining constructors, on the heap so that any
// length fits.
class CJoinedText {
public:
    CJoinedText() = default;
    CJoinedText(const CJoinedText&) = delete;
    CJoinedText& operator=(const CJoinedText&) = delete;

    void Append(const unsigned short* text, std::size_t length) {
        m_units.SetSize(m_length + length + 1);
        std::memcpy(m_units.data() + m_length, text, length * sizeof(unsigned short));
        m_length += length;
        m_units[m_length] = 0;
    }
    void Append(const unsigned short* text) {
        if (text != nullptr) Append(text, zaz_wcslen(text));
    }
    void AppendNarrow(const char* text) {
        if (text == nullptr) return;
        unsigned short* wide = WidenOrThrow(text);
        try {
            Append(wide);
        } catch (...) {
            std::free(wide);
            throw;
        }
        std::free(wide);
    }
    // A blank and the message of inner, cut to 511 characters; an inner error
    // of code 0 adds nothing, one without a text only the blank.
    void AppendInner(IError* inner) {
        if (!IsValidPointer(inner)) return;
        const auto* context = dynamic_cast<const CContextError*>(inner);
        if (context != nullptr && context->GetErrorCode() == 0) return;
        const unsigned short blank[] = {' ', 0};
        Append(blank);
        unsigned short message[kInnerMessageSize];
        if (inner->FormatMessage(message, kInnerMessageSize) != 0) Append(message);
    }
    const unsigned short* c_str() {
        if (m_length == 0) Append(nullptr, 0);
        return m_units.data();
    }

private:
    CBuffer<unsigned short, false, 0> m_units;
    std::size_t m_length = 0;
};

// Copies a template into a caller's buffer, substituting the properties.
class CMessageWriter {
public:
    CMessageWriter(unsigned short* buffer, unsigned long size) : m_pBuffer(buffer), m_nLimit(size - 1) {}

    bool IsFull() const { return m_nWritten == m_nLimit; }
    void Put(unsigned short unit) {
        if (!IsFull()) m_pBuffer[m_nWritten++] = unit;
    }
    void Put(const unsigned short* text) {
        for (; *text != 0 && !IsFull(); ++text) m_pBuffer[m_nWritten++] = *text;
    }
    // Terminates the text; the result counts the terminator.
    unsigned long Finish() {
        m_pBuffer[m_nWritten] = 0;
        return m_nWritten + 1;
    }

private:
    unsigned short* m_pBuffer;
    unsigned long m_nLimit;
    unsigned long m_nWritten = 0;
};

// Length of the placeholder name after the "%" at text, or -1 when no
// closing "%" follows within the name limit.
int PlaceholderNameLength(const unsigned short* text) {
    for (int length = 0; length <= kMaxPlaceholderName; ++length) {
        if (text[length] == '%') return length;
        if (text[length] == 0) return -1;
    }
    return -1;
}

}  // namespace

void ThrowMemoryAllocateError() {
    throw static_cast<const CError*>(CError::GetMemoryAllocateError());
}

void* CErrorAllocation::operator new(std::size_t size) {
    return AllocateOrThrow(size);
}

void CErrorAllocation::operator delete(void* block) noexcept {
    std::free(block);
}

const unsigned short CErrorProperty::g_szNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};

CStrErrorProperty::CStrErrorProperty(const char* value) {
    if (value != nullptr) m_szValue = WidenOrThrow(value);
}

CStrErrorProperty::CStrErrorProperty(const unsigned short* value) {
    if (value != nullptr) m_szValue = DuplicateOrThrow(value);
}

// The clone of a string property starts unused: a handler printing the clone
// lists the text even when the original's message showed it.
CStrErrorProperty::CStrErrorProperty(const CStrErrorProperty& other) : CErrorProperty() {
    if (other.m_szValue != nullptr) m_szValue = DuplicateOrThrow(other.m_szValue);
}

CStrErrorProperty::~CStrErrorProperty() {
    std::free(m_szValue);
}

CErrorProperty* CStrErrorProperty::Clone() const {
    return new CStrErrorProperty(*this);
}

const unsigned short* CStrErrorProperty::OnGetString() const {
    return m_szValue != nullptr ? m_szValue : g_szNull;
}

CIntErrorProperty::CIntErrorProperty(long long value) : m_nValue(value) {
    char digits[sizeof m_szText];
    WidenInto(m_szText, sizeof m_szText / sizeof m_szText[0],
              zaz_lltoa(value, digits, static_cast<int>(sizeof digits), 0));
}

CErrorProperty* CIntErrorProperty::Clone() const {
    return new CIntErrorProperty(*this);
}

int CIntErrorProperty::OnGetInteger() const {
    return static_cast<int>(static_cast<std::uint32_t>(m_nValue));
}

CRealErrorProperty::CRealErrorProperty(double value) : m_dValue(value) {
    constexpr int kTextSize = sizeof m_szText / sizeof m_szText[0];
    char digits[kTextSize];
    const char* text = zaz_ftoa(digits, kTextSize, -1, -1, value);
    WidenInto(m_szText, kTextSize, text != nullptr ? text : "");
}

CErrorProperty* CRealErrorProperty::Clone() const {
    return new CRealErrorProperty(*this);
}

// Truncated toward zero; values outside the 32-bit range saturate instead of
// being undefined.
int CRealErrorProperty::OnGetInteger() const {
    if (!(m_dValue == m_dValue)) return 0;
    if (m_dValue >= 2147483647.0) return 2147483647;
    if (m_dValue <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(m_dValue);
}

CPtrErrorProperty::CPtrErrorProperty(const void* value) : m_pValue(value) {
    zaz_swprintf(m_szText, sizeof m_szText / sizeof m_szText[0], kPointerFormat, value);
    m_szText[sizeof m_szText / sizeof m_szText[0] - 1] = 0;
}

CErrorProperty* CPtrErrorProperty::Clone() const {
    return new CPtrErrorProperty(*this);
}

int CPtrErrorProperty::OnGetInteger() const {
    return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_pValue)));
}

CErrorProperty* CBoolErrorProperty::Clone() const {
    return new CBoolErrorProperty(*this);
}

const unsigned short* CBoolErrorProperty::OnGetString() const {
    return m_bValue ? kTrueText : kFalseText;
}

CErrorProperties::CErrorProperties(const CErrorProperties& other) {
    try {
        for (int i = other.GetBegin(); i != other.GetEnd(); i = other.GetNext(i)) {
            const CErrorProperty* property = other.GetProperty(i);
            if (IsValidPointer(property)) Add(other.GetName(i), property->Clone());
        }
    } catch (...) {
        Clear();  // the destructor does not run for a constructor that throws
        throw;
    }
}

CErrorProperties& CErrorProperties::operator=(const CErrorProperties& other) {
    if (this != &other) {
        CErrorProperties copy(other);
        Clear();
        std::swap(m_map, copy.m_map);
    }
    return *this;
}

CErrorProperties::~CErrorProperties() {
    Clear();
}

void CErrorProperties::Clear() {
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) {
        CErrorProperty* property = GetProperty(i);
        if (IsValidPointer(property)) delete property;
    }
    m_map.Clear();
}

void CErrorProperties::Add(const char* name, CErrorProperty* property) {
    if (name == nullptr || Find(name) != nullptr) {
        delete property;
        return;
    }
    try {
        m_map.AddEntry(name, std::strlen(name) + 1, property);
    } catch (...) {
        delete property;
        throw;
    }
}

// Each typed Add checks the name first, so that a dropped value costs no
// conversion.
void CErrorProperties::Add(const char* name, const char* value) {
    if (Find(name) == nullptr) Add(name, new CStrErrorProperty(value));
}

void CErrorProperties::Add(const char* name, const unsigned short* value) {
    if (Find(name) == nullptr) Add(name, new CStrErrorProperty(value));
}

void CErrorProperties::Add(const char* name, int value) {
    Add(name, static_cast<long long>(value));
}

void CErrorProperties::Add(const char* name, long long value) {
    if (Find(name) == nullptr) Add(name, new CIntErrorProperty(value));
}

void CErrorProperties::Add(const char* name, double value) {
    if (Find(name) == nullptr) Add(name, new CRealErrorProperty(value));
}

void CErrorProperties::Add(const char* name, bool value) {
    if (Find(name) == nullptr) Add(name, new CBoolErrorProperty(value));
}

void CErrorProperties::Set(const char* name, CErrorProperty* property) {
    const int index = GetIndex(name);
    if (index < 0) {
        Add(name, property);
        return;
    }
    delete GetProperty(index);
    m_map.SetValue(index, property);
}

bool CErrorProperties::Remove(const char* name) {
    if (name == nullptr) return false;
    auto* property = static_cast<CErrorProperty*>(m_map.Delete(name, std::strlen(name) + 1));
    delete property;
    return property != nullptr;
}

int CErrorProperties::GetIndex(const char* name) const {
    return name != nullptr ? m_map.GetIndex(name, std::strlen(name) + 1) : -1;
}

CErrorProperty* CErrorProperties::Find(const char* name) const {
    return GetProperty(GetIndex(name));
}

const char CError::g_szFile[] = "File";
const char CError::g_szPageNo[] = "Page No.";

CError::CError(TPDFErrorCode code, const char* name, std::initializer_list<const char*> texts)
    : CError(code, name, texts, nullptr) {}

CError::CError(TPDFErrorCode code, const char* name, std::initializer_list<const unsigned short*> texts)
    : CError(code, name, texts, nullptr) {}

// The 8-bit texts are joined first and the result converted, so that a
// multibyte character split across two texts still converts.
CError::CError(TPDFErrorCode code, const char* name, std::initializer_list<const char*> texts, IError* inner)
    : CContextError(code) {
    CBuffer<char, false, 0> narrow;
    for (const char* text : texts) {
        for (; text != nullptr && *text != 0; ++text) narrow.push_back(*text);
    }
    narrow.push_back(0);
    CJoinedText joined;
    joined.AppendNarrow(narrow.data());
    joined.AppendInner(inner);
    GetProperties().Add(name, joined.c_str());
}

CError::CError(TPDFErrorCode code, const char* name, std::initializer_list<const unsigned short*> texts,
               IError* inner)
    : CContextError(code) {
    CJoinedText joined;
    for (const unsigned short* text : texts) joined.Append(text);
    joined.AppendInner(inner);
    GetProperties().Add(name, joined.c_str());
}

CError* CError::Clone() const {
    return new CError(*this);
}

const unsigned short* CError::GetTemplate(TPDFErrorCode code) {
    return FindMessageTemplate(code);
}

unsigned long CError::FormatMessage(unsigned short* buffer, unsigned long size) {
    const unsigned short* messageTemplate = GetTemplate(GetErrorCode());
    if (messageTemplate == nullptr) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "Message {:#08X} not found.", GetErrorCode());
        return 0;
    }
    return FormatTemplate(messageTemplate, GetProperties(), buffer, size);
}

unsigned long CError::MeasureTemplate(const unsigned short* messageTemplate,
                                      const CErrorProperties& properties) {
    unsigned long needed = zaz_wcslen(messageTemplate) + 1;
    for (int i = properties.GetBegin(); i != properties.GetEnd(); i = properties.GetNext(i)) {
        const CErrorProperty* property = properties.GetProperty(i);
        if (!IsValidPointer(property)) {
            needed += kNullTextLength;
        } else if (const unsigned short* text = property->GetString(); text != nullptr) {
            needed += zaz_wcslen(text);
        }
    }
    return needed;
}

// The property text for the placeholder name of nameLength characters at
// name, or null when the "%" before it is an ordinary character. An entry
// without a usable property reads "(null)".
const unsigned short* CError::PlaceholderText(const unsigned short* name, int nameLength,
                                              const CErrorProperties& properties, CErrorProperty*& property) {
    property = nullptr;
    if (nameLength < 0 || properties.empty()) return nullptr;
    unsigned short wideName[kMaxPlaceholderName + 1];
    std::memcpy(wideName, name, static_cast<std::size_t>(nameLength) * sizeof(unsigned short));
    wideName[nameLength] = 0;
    char narrowName[4 * (kMaxPlaceholderName + 1)];
    if (zaz_w2a(narrowName, sizeof narrowName, wideName) == 0) return nullptr;
    property = properties.Find(narrowName);
    if (property == nullptr) return nullptr;
    return IsValidPointer(property) ? property->GetString() : CErrorProperty::g_szNull;
}

unsigned long CError::FormatTemplate(const unsigned short* messageTemplate,
                                     const CErrorProperties& properties, unsigned short* buffer,
                                     unsigned long size) {
    if (buffer == nullptr) return MeasureTemplate(messageTemplate, properties);
    if (size == 0) return 0;
    CMessageWriter writer(buffer, size);
    const unsigned short* p = messageTemplate;
    while (*p != 0 && !writer.IsFull()) {
        if (*p != '%') {
            writer.Put(*p++);
            continue;
        }
        const int nameLength = PlaceholderNameLength(p + 1);
        CErrorProperty* property;
        const unsigned short* text = PlaceholderText(p + 1, nameLength, properties, property);
        if (text == nullptr) {
            writer.Put(*p++);
            continue;
        }
        writer.Put(text);
        if (IsValidPointer(property)) property->SetUsed(true);
        p += nameLength + 2;
    }
    return writer.Finish();
}

CError* CError::GetMemoryAllocateError() {
    // Built in static storage, never on the heap and never destroyed, so that
    // it can be thrown when the heap is exhausted and during static
    // destruction.
    alignas(CError) static unsigned char storage[sizeof(CError)];
    static CError* const error = ::new (static_cast<void*>(storage)) CError(kMemoryAllocateError);
    return error;
}

// Created while the library is loaded, before any allocation can fail.
CError* const CError::m_pErrorMemoryAllocate = CError::GetMemoryAllocateError();

namespace {
// strerror_r comes in two forms: the GNU one returns the text (which may be a
// static string instead of the buffer), the XSI one returns 0 and fills the
// buffer. Overloading on the result type handles whichever is declared.
[[maybe_unused]] const char* SystemText(char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* SystemText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

// The GNU form invents "Unknown error N" for numbers the system does not
// know; those have no text of their own.
bool IsKnownErrorNumber([[maybe_unused]] int number) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    return strerrorname_np(number) != nullptr;
#else
    return true;
#endif
}
}  // namespace

unsigned long CErrnoError::FormatMessage(unsigned short* buffer, unsigned long size) {
    const int number = static_cast<int>(GetErrorCode());
    if (!IsKnownErrorNumber(number)) return 0;
    char work[kSystemTextSize] = {};
    const char* text = SystemText(strerror_r(number, work, sizeof work), work);
    if (text == nullptr || *text == 0) return 0;
    const unsigned long written = zaz_a2w(buffer, size, text);
    // A text longer than the buffer comes back cut and unterminated; end it
    // in the last place, as every other message is cut.
    if (buffer != nullptr && size != 0 && written == size) buffer[size - 1] = 0;
    return written;
}

CErrnoError* CErrnoError::Clone() const {
    return new CErrnoError(*this);
}

}  // namespace ZAZ
