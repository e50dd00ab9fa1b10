// Encryption parameters of the C interface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"

// ---- Encryption parameters ---------------------------------------------------

namespace {

using TPasswordField = ZAZ::CBasicString<unsigned short> TQlxPdf_Encryption::*;

// The member pointer picks the password, so the user and owner getters share one handle test and
// one copy. WriteTextW answers 0 for too small a buffer, as an unusable handle does here, so a
// caller needs the last error to tell the two apart. A null buffer asks for the length: for the
// password "abc" that is 4, the terminator included, and a size of 3 then gets nothing.
size_t GetPasswordW(TQlxPdf_Encryption* encryption, TPasswordField field, unsigned short* buffer,
                    size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    return WriteTextW(encryption->*field, buffer, size);
}

// Here size counts char, not UTF-16 units. A multibyte encoding can need several of them for one
// character, so the length GetPasswordW reports does not size this buffer.
size_t GetPasswordA(TQlxPdf_Encryption* encryption, TPasswordField field, char* buffer, size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    return WriteTextA(encryption->*field, buffer, size);
}

// The handle is tested before the member pointer is applied, since encryption->*field on an
// unusable handle would touch memory that is no encryption object. The password itself is not
// examined here: the pointer goes as it is to the string's assignment.
bool SetPassword(TQlxPdf_Encryption* encryption, TPasswordField field, const unsigned short* password) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    encryption->*field = password;
    return true;
}

}  // namespace

// Neither password is tested before it reaches the constructor, and no value of permissions is
// refused. An exception, such as a failed allocation, ends in Barrier and gives the call's failure
// value.
QLX_EXPORT TQlxPdf_Encryption* QlxPdf_Encryption_NewW(const unsigned short* userPassword,
                                                      const unsigned short* ownerPassword,
                                                      TQlxPdf_Permission permissions) {
    return Barrier([&]() -> TQlxPdf_Encryption* {
        ZAZ::CLastErrorSetter lastError;
        auto* encryption = new TQlxPdf_Encryption(userPassword, ownerPassword, permissions);
        // The handle goes out as a raw pointer, so this reference is the one the caller holds.
        encryption->OnAddRef();
        return encryption;
    });
}

QLX_EXPORT TQlxPdf_Encryption* QlxPdf_Encryption_NewA(const char* userPassword, const char* ownerPassword,
                                                      TQlxPdf_Permission permissions) {
    return Barrier([&]() -> TQlxPdf_Encryption* {
        // Both converted texts are temporaries that last until the W call has returned. That call
        // makes its own CLastErrorSetter and takes the caller's reference, so neither is done
        // here.
        return QlxPdf_Encryption_NewW(CWideArgument(userPassword), CWideArgument(ownerPassword), permissions);
    });
}

QLX_EXPORT size_t QlxPdf_Encryption_GetUserPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                                     size_t size) {
    return Barrier([&]() -> size_t {
        return GetPasswordW(encryption, &TQlxPdf_Encryption::m_userPassword, buffer, size);
    });
}

QLX_EXPORT size_t QlxPdf_Encryption_GetUserPasswordA(TQlxPdf_Encryption* encryption, char* buffer,
                                                     size_t size) {
    return Barrier([&]() -> size_t {
        return GetPasswordA(encryption, &TQlxPdf_Encryption::m_userPassword, buffer, size);
    });
}

QLX_EXPORT bool QlxPdf_Encryption_SetUserPasswordW(TQlxPdf_Encryption* encryption,
                                                   const unsigned short* password) {
    return Barrier(
        [&]() -> bool { return SetPassword(encryption, &TQlxPdf_Encryption::m_userPassword, password); });
}

// The password is converted before the W setter tests the handle; an unusable handle still gives
// false with QLX_ERROR_ILLEGAL_STATE.
QLX_EXPORT bool QlxPdf_Encryption_SetUserPasswordA(TQlxPdf_Encryption* encryption, const char* password) {
    return Barrier(
        [&]() -> bool { return QlxPdf_Encryption_SetUserPasswordW(encryption, CWideArgument(password)); });
}

QLX_EXPORT size_t QlxPdf_Encryption_GetOwnerPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                                      size_t size) {
    return Barrier([&]() -> size_t {
        return GetPasswordW(encryption, &TQlxPdf_Encryption::m_ownerPassword, buffer, size);
    });
}

QLX_EXPORT size_t QlxPdf_Encryption_GetOwnerPasswordA(TQlxPdf_Encryption* encryption, char* buffer,
                                                      size_t size) {
    return Barrier([&]() -> size_t {
        return GetPasswordA(encryption, &TQlxPdf_Encryption::m_ownerPassword, buffer, size);
    });
}

QLX_EXPORT bool QlxPdf_Encryption_SetOwnerPasswordW(TQlxPdf_Encryption* encryption,
                                                    const unsigned short* password) {
    return Barrier(
        [&]() -> bool { return SetPassword(encryption, &TQlxPdf_Encryption::m_ownerPassword, password); });
}

QLX_EXPORT bool QlxPdf_Encryption_SetOwnerPasswordA(TQlxPdf_Encryption* encryption, const char* password) {
    return Barrier(
        [&]() -> bool { return QlxPdf_Encryption_SetOwnerPasswordW(encryption, CWideArgument(password)); });
}

// A result of 0 is ambiguous: it is the failure value and also what a stored 0 reads as. The last
// error tells them apart.
QLX_EXPORT TQlxPdf_Permission QlxPdf_Encryption_GetPermissions(TQlxPdf_Encryption* encryption) {
    return Barrier([&]() -> TQlxPdf_Permission {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(encryption)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 0;
        }
        return encryption->m_permissions;
    });
}

QLX_EXPORT bool QlxPdf_Encryption_SetPermissions(TQlxPdf_Encryption* encryption,
                                                 TQlxPdf_Permission permissions) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(encryption)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // Replaces the whole value and merges nothing of the former one. A caller who wants to
        // keep part of it reads it first with QlxPdf_Encryption_GetPermissions.
        encryption->m_permissions = permissions;
        return true;
    });
}
