// The failure object of the C interface, the mapping of core error codes onto
// the interface's codes, and the message texts that many exports share.
#pragma once

#include <cstddef>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"

// Marks a definition of an exported function (also listed in exports.txt),
// whose body runs in Barrier.
#define QLX_EXPORT extern "C" __attribute__((visibility("default")))

// Shared failure texts (UTF-16, zero-terminated).
extern const unsigned short* const g_szErrorDocReadOnly;   // "The document is not writable."
extern const unsigned short* const g_szErrorIndex;         // "Index out of bounds."
extern const unsigned short* const g_szErrorFFReadOnly;    // "The form field is marked as read-only."
extern const unsigned short* const g_szErrorFFHasWidgets;  // "The form field has widgets."
extern const unsigned short* const
    g_szErrorDocHasImplCopFF;  // "The document has implicitly copied form fields."

// An interface code with an optional text of its own; without one, its
// message is the code's standard text.
class CAPIError : public ZAZ::IError {
public:
    // The size, in UTF-16 units with the terminator, up to which a core
    // error's message is taken over.
    static constexpr unsigned long kCoreMessageUnits = 512;

    // A null text gives no text of its own; the text is copied.
    explicit CAPIError(TQlx_ErrorCode code, const unsigned short* message = nullptr);
    // The text converted from the process locale's multibyte encoding.
    CAPIError(TQlx_ErrorCode code, const char* message);
    // Takes the formatted message of core (not kept) when it fits into
    // kCoreMessageUnits; a null core error gives no text.
    CAPIError(TQlx_ErrorCode code, ZAZ::IError* core);
    CAPIError(const CAPIError&) = default;

    // The W protocol of the interface over the text: with a null buffer the
    // length including the terminator; a buffer smaller than that gets
    // nothing and 0 is returned.
    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    int GetLevel() const override { return ZAZ::kLevelError; }
    CAPIError* Clone() const override { return new CAPIError(*this); }

    TQlx_ErrorCode GetCode() const { return m_code; }

    // The standard text of an interface code ("Unknown error" for codes
    // without one).
    static const unsigned short* GetCodeText(TQlx_ErrorCode code);

private:
    TQlx_ErrorCode m_code;
    ZAZ::CBasicString<unsigned short> m_message;
};

// The interface code of a core error code: an exact-match table, 10 (generic
// error) for every code it does not list.
TQlx_ErrorCode MapErrorCode(TPDFErrorCode code);
