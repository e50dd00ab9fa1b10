#include "radeze/bsedynlib.h"

#include <dlfcn.h>

#include <cerrno>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

using CText = CBasicString<unsigned short>;

// Longest system message taken into the error text.
constexpr unsigned long kMaxSystemMessage = 256;

void AppendAscii(CText& text, const char* ascii) {
    for (; *ascii != 0; ++ascii) text += static_cast<unsigned short>(*ascii);
}

// `Error loading "<name>": ` and the reason: the system's message for the
// error number, followed by the loader's own reason in parentheses, which
// tells more (a missing dependency, a wrong architecture). The loader often
// sets no error number at all; its reason then stands alone rather than after
// a message of success.
CText DescribeLoadFailure(const char* name, int errorNumber, const char* loaderReason) {
    CText text;
    AppendAscii(text, "Error loading \"");
    text += CStringAdapter<char, unsigned short>(name);
    AppendAscii(text, "\": ");
    const CStringAdapter<char, unsigned short> reason(loaderReason);
    if (errorNumber == 0) {
        text += reason;
        return text;
    }
    unsigned short message[kMaxSystemMessage + 1] = {};
    CErrnoError(static_cast<TPDFErrorCode>(errorNumber)).FormatMessage(message, kMaxSystemMessage + 1);
    text += message;
    if (!reason.empty()) {
        AppendAscii(text, " (");
        text += reason;
        AppendAscii(text, ")");
    }
    return text;
}

// The loader leaves errno alone on some failures: cleared first, it cannot
// carry a stale number from unrelated earlier calls into the error text.
void* Open(const char* name) {
    errno = 0;
    return dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

}  // namespace

CDynamicLibrary::CDynamicLibrary(const char* name) : m_pHandle(Open(name)) {
    if (m_pHandle != nullptr) return;
    const int errorNumber = errno;  // before anything else can change it
    m_errorText = DescribeLoadFailure(name, errorNumber, dlerror());
    const CStringAdapter<unsigned short, char> record(m_errorText);
    CVRN_LOG_ERROR(Logging::sz_Radeze, "{}", static_cast<const char*>(record));
}

CDynamicLibrary::~CDynamicLibrary() {
    Unload();
}

bool CDynamicLibrary::OnIsValid() const {
    return m_pHandle != nullptr;
}

void* CDynamicLibrary::GetSymbolAddress(const char* name) const {
    // Without a handle the system would search the whole process instead.
    if (m_pHandle == nullptr || name == nullptr) return nullptr;
    return dlsym(m_pHandle, name);
}

void* CDynamicLibrary::GetRequiredSymbol(const char* library, const char* name,
                                         std::string_view logger) const {
    void* address = GetSymbolAddress(name);
    if (address == nullptr && m_pHandle != nullptr) CVRN_LOG_ERROR(logger, "{} has no {}", library, name);
    return address;
}

void CDynamicLibrary::Unload() {
    if (m_pHandle != nullptr) dlclose(m_pHandle);
    m_pHandle = nullptr;
}

}  // namespace ZAZ
