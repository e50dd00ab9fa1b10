/*
 * Turns failures into the error objects that callers of the C interface read back, and supplies
 * their texts. A CAPIError carries an interface code and perhaps a text of its own; when it has
 * none, formatting falls back to a table of standard texts. Core codes are translated by a second
 * table with a generic default. An exception that escapes an export is caught elsewhere and handed
 * to StoreEscapedException, which wraps it and places it in the shared s_lastError. The texts are
 * constants of static storage, so pointers to them stay valid while the program runs.
 */
#include "calvorin_gantrel_error.h"

#include <cstdint>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsethread.h"

namespace {

constexpr CWideLiteral kDocReadOnly("The document is not writable.");
constexpr CWideLiteral kIndex("Index out of bounds.");
constexpr CWideLiteral kFFReadOnly("The form field is marked as read-only.");
constexpr CWideLiteral kFFHasWidgets("The form field has widgets.");
constexpr CWideLiteral kDocHasImplCopFF("The document has implicitly copied form fields.");

// Has no row in kCodeTexts; GetCodeText answers it when its search finds nothing, as for
// QLX_ERROR_FATAL.
constexpr CWideLiteral kUnknown("Unknown error");
constexpr CWideLiteral kNotSupported("The operation is not supported on this object");
constexpr CWideLiteral kIllegalState("The object is in an illegal state");
constexpr CWideLiteral kIllegalArgument("An illegal argument was passed");
constexpr CWideLiteral kReadWrite("An error occurred while reading or writing");
constexpr CWideLiteral kNotFound("The item could not be found");
constexpr CWideLiteral kGeneric("A generic error occurred.");
constexpr CWideLiteral kUnknownFormat("The format is not known.");
constexpr CWideLiteral kCorrupt("The file is corrupt and cannot be opened.");
constexpr CWideLiteral kPassword("Invalid password specified.");
constexpr CWideLiteral kConformance("The document has an invalid conformance level.");
constexpr CWideLiteral kUnsupportedFeature("The document contains an unsupported feature.");
constexpr CWideLiteral kExists("The specified item already exists.");
constexpr CWideLiteral kHttp("An error occurred while processing an HTTP request.");

struct TCodeText {
    TQlx_ErrorCode code;
    const unsigned short* text;
};

constexpr TCodeText kCodeTexts[] = {
    {QLX_ERROR_NOT_SUPPORTED, kNotSupported.units},
    {QLX_ERROR_ILLEGAL_STATE, kIllegalState.units},
    {QLX_ERROR_ILLEGAL_ARGUMENT, kIllegalArgument.units},
    {QLX_ERROR_IO, kReadWrite.units},
    {QLX_ERROR_NOT_FOUND, kNotFound.units},
    {QLX_ERROR_GENERIC, kGeneric.units},
    {QLX_ERROR_UNKNOWN_FORMAT, kUnknownFormat.units},
    {QLX_ERROR_CORRUPT, kCorrupt.units},
    {QLX_ERROR_PASSWORD, kPassword.units},
    {QLX_ERROR_CONFORMANCE, kConformance.units},
    {QLX_ERROR_UNSUPPORTED_FEATURE, kUnsupportedFeature.units},
    {QLX_ERROR_EXISTS, kExists.units},
    {QLX_ERROR_HTTP, kHttp.units},
};

struct TCodeMapping {
    TPDFErrorCode core;
    TQlx_ErrorCode interface;
};

// Several core codes may share one interface code, but a core code has one row, so the order of
// the rows does not matter.
constexpr TCodeMapping kCodeMappings[] = {
    {0x8030001F, QLX_ERROR_HTTP},              // sending an HTTP request failed
    {0x80300020, QLX_ERROR_HTTP},              // HTTP error status
    {0x80300022, QLX_ERROR_HTTP},              // malformed HTTP message
    {0x80300052, QLX_ERROR_ILLEGAL_ARGUMENT},  // invalid argument
    {0x80300060, QLX_ERROR_IO},                // stream read
    {0x80300061, QLX_ERROR_IO},                // stream write
    {0x80300062, QLX_ERROR_IO},                // stream seek
    {0x80300101, QLX_ERROR_NOT_SUPPORTED},     // the generic codes, text in "error"
    {0x80300103, QLX_ERROR_ILLEGAL_ARGUMENT},
    {0x80300104, QLX_ERROR_IO},
    {0x80300105, QLX_ERROR_NOT_FOUND},
    {0x8030010F, QLX_ERROR_UNKNOWN_FORMAT},
    {0x80300110, QLX_ERROR_CORRUPT},
    {0x80300111, QLX_ERROR_PASSWORD},
    {0x80300113, QLX_ERROR_UNSUPPORTED_FEATURE},
    {0x80300116, QLX_ERROR_EXISTS},
    {0x80301018, QLX_ERROR_HTTP},
    {0x8030FFFE, QLX_ERROR_FATAL},           // unexpected fatal error
    {0x8041011D, QLX_ERROR_UNKNOWN_FORMAT},  // unknown crypt filter of a wrapped payload
    {0x83410612, QLX_ERROR_CONFORMANCE},     // not conforming to the requested standard
};

}  // namespace

// The extern declarations in the header give these pointers external linkage. A const at namespace
// scope would otherwise be local to this source, and other sources using it would not link.
const unsigned short* const g_szErrorDocReadOnly = kDocReadOnly.units;
const unsigned short* const g_szErrorIndex = kIndex.units;
const unsigned short* const g_szErrorFFReadOnly = kFFReadOnly.units;
const unsigned short* const g_szErrorFFHasWidgets = kFFHasWidgets.units;
const unsigned short* const g_szErrorDocHasImplCopFF = kDocHasImplCopFF.units;

CAPIError::CAPIError(TQlx_ErrorCode code, const unsigned short* message) : m_code(code), m_message(message) {}

// The converted text is a temporary that ends once the delegated constructor has returned, which
// suffices because that one copies it.
CAPIError::CAPIError(TQlx_ErrorCode code, const char* message) : CAPIError(code, CWideArgument(message)) {}

CAPIError::CAPIError(TQlx_ErrorCode code, ZAZ::IError* core) : m_code(code) {
    if (core == nullptr) return;
    unsigned short text[kCoreMessageUnits];
    const unsigned long needed = core->FormatMessage(nullptr, 0);
    // The limit includes the terminator: a message needing 512 units is taken over, one needing
    // 513 is dropped whole and not cut. m_message then stays empty and the code's standard text is
    // shown.
    if (needed == 0 || needed > kCoreMessageUnits) return;
    // The array is not initialised, so it may be read only after the second call reports that it
    // wrote something.
    if (core->FormatMessage(text, kCoreMessageUnits) != 0) m_message = text;
}

// An empty text of its own counts as none. For QLX_ERROR_NOT_FOUND without a text, the standard
// message has 27 characters, so a null buffer gives 28 and a size of 27 gives 0.
unsigned long CAPIError::FormatMessage(unsigned short* buffer, unsigned long size) {
    const unsigned short* text =
        m_message.empty() ? GetCodeText(m_code) : static_cast<const unsigned short*>(m_message);
    return static_cast<unsigned long>(WriteTextW(text, buffer, size));
}

const unsigned short* CAPIError::GetCodeText(TQlx_ErrorCode code) {
    for (const TCodeText& entry : kCodeTexts)
        if (entry.code == code) return entry.text;
    return kUnknown.units;
}

// Near matches do not count: 0x80300111 gives QLX_ERROR_PASSWORD, while the unlisted 0x80300112
// gives QLX_ERROR_GENERIC.
TQlx_ErrorCode MapErrorCode(TPDFErrorCode code) {
    for (const TCodeMapping& entry : kCodeMappings)
        if (entry.core == code) return entry.interface;
    return QLX_ERROR_GENERIC;
}

namespace {

// The last error for the exception being handled, which is rethrown to be
// told apart: one of the library's errors gives its text.
CAPIError* EscapedFailure() {
    // A bare throw needs an exception in flight; without one the program terminates. Library
    // errors may arrive as pointers or as objects, and a handler for one form does not catch the
    // other, hence two handlers before the catch-all.
    try {
        throw;
    } catch (const ZAZ::IError* error) {
        return new CAPIError(QLX_ERROR_GENERIC, const_cast<ZAZ::IError*>(error));
    } catch (ZAZ::IError& error) {
        return new CAPIError(QLX_ERROR_GENERIC, &error);
    } catch (...) {
        return new CAPIError(QLX_ERROR_GENERIC);
    }
}

}  // namespace

// Call this from inside a catch handler, because EscapedFailure rethrows the current exception.
// Building the CAPIError allocates and can throw in turn; the inner catch keeps that from leaving
// a noexcept function, which would end the program.
void StoreEscapedException() noexcept {
    try {
        ZAZ::IError::s_lastError.Replace(EscapedFailure());
    } catch (...) {
        // Not even the failure could be made (no memory left): the call
        // still answers its failure value.
    }
}
