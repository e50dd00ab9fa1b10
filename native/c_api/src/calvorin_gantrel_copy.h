// The copy-flags word of a page copy and its checks against the target.
#pragma once

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_handles.h"

// The word of options; a null options pointer gives the default settings'
// word without page content.
unsigned CreateCopyOptions(const TQlxPdf_PageCopyOptions* options);
// The same for a page copied into a group, where null options give the
// default settings' word with the page's content: a group without content
// would be empty.
unsigned CreateGroupCopyOptions(const TQlxPdf_PageCopyOptions* options);

// Checks a copy under word from source into target before anything is
// copied: null when the copy may go ahead (the target then takes the
// structure kind and version the copy needs), else the error to report,
// with nothing changed.
CAPIError* AdmitCopy(unsigned word, PDF::GTL::COutputDocument& target, PDF::GTL::CInputDocument& source);

// Which of the two documents of a copy is checked first.
enum class TCopyCheckOrder { eTargetFirst, eSourceFirst };

// The output document of target that a copy of an object of source's
// document goes into, once target is created (else refused with code 3 and
// "The document is not writable."), source's document is opened (else code
// 3), in the given order, and its conformance merges with target's (else the
// conformance code); null with the refusal stored otherwise.
PDF::GTL::COutputDocument* MergedCopyTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document& target,
                                            TQlxPdf_Document& source,
                                            TCopyCheckOrder order = TCopyCheckOrder::eTargetFirst);

// The same for the object of a handle of type H, after both handles are
// found usable (else code 3).
template <class H>
PDF::GTL::COutputDocument* CopyTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* target, H* source) {
    if (!IsUsableHandle(target) || !IsUsableHandle(source)) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    return MergedCopyTarget(lastError, *target, *source->m_pDocument);
}

// The same for a copy of an annotation or link: code 2 when target is not
// usable, code 3 when the source handle is not, then source's document found
// opened before target found created.
template <class H>
PDF::GTL::COutputDocument* AnnotationCopyTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* target,
                                                H* source) {
    if (!IsUsableHandle(target)) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    if (!IsUsableHandle(source)) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    return MergedCopyTarget(lastError, *target, *source->m_pDocument, TCopyCheckOrder::eSourceFirst);
}
