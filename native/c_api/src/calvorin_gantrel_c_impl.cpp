// The last-error exports, reference counting and the close entry shared by
// documents and generators.
#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_text.h"

// ---- Last error ----------------------------------------------------------------

QLX_EXPORT TQlx_ErrorCode Qlx_GetLastError(void) {
    ZAZ::IError* error = ZAZ::IError::s_lastError;
    if (const auto* apiError = dynamic_cast<const CAPIError*>(error)) return apiError->GetCode();
    if (const auto* coreError = dynamic_cast<const ZAZ::CContextError*>(error))
        return static_cast<TQlx_ErrorCode>(coreError->GetErrorCode());
    return QLX_ERROR_SUCCESS;
}

QLX_EXPORT size_t Qlx_GetLastErrorMessageW(unsigned short* buffer, size_t size) {
    ZAZ::IError* error = ZAZ::IError::s_lastError;
    return error->FormatMessage(buffer, static_cast<unsigned long>(size));
}

QLX_EXPORT size_t Qlx_GetLastErrorMessageA(char* buffer, size_t size) {
    const size_t length = Qlx_GetLastErrorMessageW(nullptr, 0);
    if (length == 0) return 0;
    ZAZ::CBasicString<unsigned short> message(static_cast<unsigned long>(length));
    Qlx_GetLastErrorMessageW(message, length);
    message.AdjustLength(ZAZ::CBasicString<unsigned short>::npos);
    return WriteTextA(message, buffer, size);
}

QLX_EXPORT void Qlx_SetLastErrorW(int code, const unsigned short* message) {
    ZAZ::IError::s_lastError.Replace(new CAPIError(code, message));
}

QLX_EXPORT void Qlx_SetLastErrorA(int code, const char* message) {
    ZAZ::IError::s_lastError.Replace(new CAPIError(code, message));
}

// ---- Reference counts and closing ---------------------------------------------

QLX_EXPORT void Qlx_AddRef(void* handle) {
    if (ZAZ::IsValidPointer(handle)) AsApiObject(handle)->OnAddRef();
}

QLX_EXPORT void Qlx_Release(void* handle) {
    if (handle == nullptr) return;
    if (ZAZ::IsValidPointer(handle)) AsApiObject(handle)->OnRelease();
    ZAZ::CAPIObject::ScheduleCleanup();
}

namespace {

// Closes the children and the object (without testing its validity, so that
// what is left of an invalid object is closed too), takes over the last error
// its DoClose may have stored, and gives back the caller's reference.
bool CloseHandle(void* handle) {
    ZAZ::CLastErrorSetter lastError;
    if (!ZAZ::IsValidPointer(handle)) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    CApiObject* object = AsApiObject(handle);
    // Only an error that closing stores is taken over, not an older one.
    ZAZ::IError::s_lastError.Replace(nullptr);
    const bool closed = object->Close();
    lastError.Propagate();
    object->OnRelease();
    return closed;
}

}  // namespace

QLX_EXPORT bool QlxPdf_Document_Close(TQlxPdf_Document* document) {
    return CloseHandle(document);
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_Close(TQlxPdfContent_ContentGenerator* generator) {
    return CloseHandle(generator);
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_Close(TQlxPdfContent_PathGenerator* generator) {
    return CloseHandle(generator);
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_Close(TQlxPdfContent_TextGenerator* generator) {
    return CloseHandle(generator);
}
