// Document-level properties of the C interface: the open destination, the
// permissions of an encrypted document, linearization and the PDF/UA
// declaration.
#include <string_view>

#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"
#include "zidive/cvrn/cvrnstruct.h"
#include "zidive/document/pdfaction.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"

namespace {

constexpr CWideLiteral kDestinationElsewhere("The destination object belongs to a different document.");

// What OpenAction leads to: itself when it is a destination, the D of a
// go-to action (files in the wild, and named destinations set here, open
// through one); null for any other action.
PDF::CObjectPtr OpenDestinationObject(const PDF::CObjectPtr& openAction) {
    // A destination written directly is an array, name or string, not a dictionary, so it passes
    // through unchanged. A missing OpenAction takes the same way out and stays null.
    if (openAction == nullptr || !openAction->IsDictionary()) return openAction;
    const PDF::CAction action(openAction);
    const char* type = action.GetType();
    // The null test has to come first, because a string_view must not be built from a null
    // pointer. An action without a type counts as one that leads nowhere.
    if (type == nullptr || std::string_view(type) != "GoTo") return PDF::CObjectPtr();
    return action.GetDestination();
}

}  // namespace

QLX_EXPORT TQlxPdfNav_Destination* QlxPdf_Document_GetOpenDestination(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfNav_Destination* {
        using R = TQlxPdfNav_Destination*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const PDF::CObjectPtr catalog = document->GetDocument()->GetCatalog();
        // No catalog means no open destination: the result is null, but no failure is stored,
        // unlike for an unusable handle.
        if (catalog == nullptr) return nullptr;
        const PDF::CObjectPtr destination = OpenDestinationObject(catalog->GetEntry("OpenAction"));
        // Create also receives the null that stands for a missing OpenAction or an action other
        // than go-to.
        return HandedOut(TQlxPdfNav_Destination::Create(document, destination));
    });
}

QLX_EXPORT bool QlxPdf_Document_SetOpenDestination(TQlxPdf_Document* document,
                                                   TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        // Opening a document sets only its input document, so an opened document is refused here,
        // before the destination is even looked at.
        if (output == nullptr) return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        if (!IsUsableHandle(destination)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Handles are compared, not files: a destination from a second handle opened on the same
        // PDF is refused too.
        if (destination->m_pDocument != document)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kDestinationElsewhere.units);
        const PDF::CObjectPtr catalog = output->GetCatalog();
        if (catalog == nullptr) return true;
        // A viewer opens a named destination only through a go-to action.
        const bool direct = dynamic_cast<TQlxPdfNav_DirectDestination*>(destination) != nullptr;
        // A named destination is wrapped in a go-to action here, and OpenDestinationObject unwraps
        // it again through the action's D when the getter reads it back.
        catalog->AddEntry("OpenAction",
                          direct ? destination->GetObject()
                                 : PDF::CActionGoTo::CreateNew(destination->GetObject()).GetObject());
        return true;
    });
}

QLX_EXPORT bool QlxPdf_Document_GetPermissions(TQlxPdf_Document* document, TQlxPdf_Permission* permissions) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (permissions == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CFile* file = document->GetDocument()->GetFile();
        // The cast of a null handler gives null, so a document without a file, a file without a
        // handler and a handler of another kind all end in the one test below.
        const auto* handler = dynamic_cast<const PDF::CStandardSecurityHandler*>(
            file != nullptr ? file->GetHandler() : nullptr);
        // -1 has every bit set, which means all permissions. A file encrypted with -1 therefore
        // answers false just like an unencrypted one. No failure is stored and the caller's value
        // stays untouched, so only the last error tells this false from a refusal.
        if (handler == nullptr || handler->GetPermissions() == -1) return false;
        *permissions = handler->GetPermissions();
        return true;
    });
}

QLX_EXPORT bool QlxPdf_Document_IsLinearized(TQlxPdf_Document* document) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        const PDF::CFile* file = document->GetDocument()->GetFile();
        // Only the presence of the linearization object counts. A document without a file is
        // simply not linearized, which is no failure.
        return file != nullptr && file->GetLinearizationObject() != nullptr;
    });
}

QLX_EXPORT bool QlxPdf_Document_SetPdfUaConformant(TQlxPdf_Document* document) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        // Needs a created document, as setting the open destination does, but an opened one is
        // refused with a different code and without the read-only text.
        if (output == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // This only makes the declaration; nothing in this function checks the content against
        // PDF/UA.
        cvrn::declareAsAccessible(*output, true);
        return true;
    });
}

QLX_EXPORT bool QlxPdf_Document_IsPdfUaConformant(TQlxPdf_Document* document) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        // GetDocument gives the input document if there is one, else the output document, so the
        // question works for opened and created documents alike.
        return cvrn::isDeclaredAsAccessible(*document->GetDocument());
    });
}
