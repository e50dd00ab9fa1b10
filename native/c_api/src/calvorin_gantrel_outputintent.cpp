// The output intent of a document being created, taken from an ICC-based
// colour space of that document.
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_text.h"
#include "zidive/color/pdfciecolorspace.h"

namespace {

constexpr CWideLiteral kColorSpaceElsewhere("The color space object belongs to a different document.");
constexpr CWideLiteral kHasOutputIntent("The document already has an output intent.");

bool Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    return false;
}

}  // namespace

bool TQlxPdfContent_IccBasedColorSpace::SetAsOutputIntent() {
    if (!IsUsableHandle(this)) return false;
    PDF::GTL::COutputDocument* output = m_pDocument->GetOutputDocument();
    auto* profile = dynamic_cast<PDF::CICCBasedColorSpace*>(m_pColorSpace);
    return output != nullptr && profile != nullptr &&
           output->SetOutputIntent(profile, nullptr, nullptr, nullptr);
}

QLX_EXPORT bool QlxPdf_Document_SetOutputIntent(TQlxPdf_Document* document,
                                                TQlxPdfContent_IccBasedColorSpace* colorSpace) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refuse(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) return Refuse(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        if (!IsUsableHandle(colorSpace)) return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (colorSpace->m_pDocument != document)
            return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kColorSpaceElsewhere.units);
        if (!output->IsOutputIntentDetermined()) output->DetermineOutputIntent();
        if (output->GetOutputIntentColorSpace() != PDF::CDocument::eOutputIntentNone)
            return Refuse(lastError, QLX_ERROR_NOT_SUPPORTED, kHasOutputIntent.units);
        return colorSpace->SetAsOutputIntent() || Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    });
}
