// Paints of the C interface: colour spaces of a document (its process spaces,
// ICC-based ones and copies from opened documents), paints in them and the
// transparency they carry, under the conformance the document was made for.
#include "calvorin_gantrel_paints.h"

#include <cmath>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/gtl/gtldocument.h"

namespace {

// Backs the C functions that create and read colour spaces, paints and transparency values.
// Exported functions run their body inside Barrier, check the handles first, store a failure code
// in a CLastErrorSetter and answer with a neutral value such as null, false, 0 or -1. Colour
// spaces come first, since a paint can only be made from one that belongs to the same document.
// Paints copy their colour, alpha and blend mode, so a transparency handle can change later
// without touching them. Creating a paint or a process space may also change the conformance of a
// document that was made for none.
constexpr CWideLiteral kColorSpaceElsewhere("The color space object belongs to a different document.");
constexpr CWideLiteral kWrongCount(
    "The number of color values does not correspond to the number of color space components.");
constexpr CWideLiteral kOutOfRange("A color value is out of range.");
constexpr CWideLiteral kNoTransparency("Transparency is not supported by the requested conformance level.");

// Transparency came with PDF 1.4; PDF/A-1 forbids it.
constexpr ZAZ::CMajorMinorVersion kTransparencyVersion{1, 4};

// Both ends are allowed, so 0 and 1 pass. NaN fails the comparisons and is rejected without a test
// of its own.
bool IsValidAlpha(double alpha) {
    return alpha >= 0 && alpha <= 1;
}

// Blend mode 0 with alpha 1 has no effect on the page, so a handle left at these values counts as
// no transparency and does not touch the conformance.
bool InUse(const TQlxPdfContent_Transparency& transparency) {
    return transparency.m_blendMode != 0 || transparency.m_alpha < 1;
}

// Whether every value is finite and, when the space gives ranges, inside
// them; a non-finite value would reach the content as a number no reader
// takes.
bool ValuesFit(PDF::CColorSpace& colorSpace, const double* values, int count) {
    // The ranges lie flat as minimum and maximum pairs, with component i at 2i and 2i + 1. Three
    // components therefore need six entries; with fewer, only the test for finite values applies.
    const ZAZ::CSlice<double> range = colorSpace.GetRange();
    const bool ranged = range.size() >= 2 * static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
        // With the range {0, 1, 0, 1, 0, 1} and the values {0.2, 1.5, 0}, i = 1 compares 1.5 with
        // entries 2 and 3, that is 0 and 1, and the whole colour is refused. Values equal to a
        // bound pass.
        if (ranged && !(range[2 * i] <= values[i] && values[i] <= range[2 * i + 1])) return false;
    }
    return true;
}

// The answer of a creation that refuses: code (with text) and null.
template <class R>
R* Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    // R only sets the type of the null that is returned, so a creation can store its failure and
    // leave in one return statement. Without a text the error carries the code alone.
    lastError = new CAPIError(code, text);
    return nullptr;
}

template <class H>
H* Handed(H* handle) {
    // Adds the reference that the caller of the C function receives. A new handle returned without
    // going through here would lack it.
    handle->OnAddRef();
    return handle;
}

}  // namespace

// Whether a conformance cannot carry transparency.
bool ForbidsTransparency(const PDF::CCompliance& compliance) {
    const ZAZ::CMajorMinorVersion version = compliance.GetVersion();
    // PDF/A-1 needs its own test because it builds on PDF 1.4, which the version test alone would
    // let through. PDF 1.3 is caught by the last comparison, and a default version, meaning none
    // is known, counts as unable to carry transparency.
    return (compliance.IsPDFA() && compliance.GetPart() == 1) || version == ZAZ::CMajorMinorVersion() ||
           version < kTransparencyVersion;
}

// A document made for a conformance without transparency refuses it (false);
// one made for none is raised to plain PDF 1.4 when its current conformance
// forbids it.
bool AdmitTransparency(PDF::GTL::COutputDocument& document) {
    // A conformance the document was made for is a fixed promise: it is only tested here and never
    // raised to make room for transparency.
    if (!document.GetRequestedCompliance().IsUnset())
        return !ForbidsTransparency(document.GetRequestedCompliance());
    // Changes the document, so callers run this after their other checks. A current conformance
    // that already allows transparency is kept as it is, for instance a plain version above 1.4.
    if (ForbidsTransparency(document.GetCompliance())) document.SetCompliance(PDF::ePDF14);
    return true;
}

std::uint32_t TQlxPdfContent_Transparency::GetHashCode() const {
    // The two fields are chained one by one rather than hashing the object as a block, which keeps
    // padding bytes and the base class out of the result. They are the same two fields that
    // IsEqualTo compares.
    return Crc32(Crc32(0, &m_blendMode, sizeof m_blendMode), &m_alpha, sizeof m_alpha);
}

// ---- Paints --------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfContent_Paint_Create(TQlxPdf_Document* document,
                                                            TQlxPdfContent_ColorSpace* colorSpace,
                                                            const double* values, size_t count,
                                                            TQlxPdfContent_Transparency* transparency) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        using R = TQlxPdfContent_Paint;
        ZAZ::CLastErrorSetter lastError;
        // The handles must pass before anything is read through them, as the next test already
        // takes m_pDocument from the colour space.
        if (!IsUsableHandle(document) || !IsUsableHandle(colorSpace))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Compares the document handles by identity. The paint keeps a pointer to a colour space
        // that its document owns, so mixing documents would tie the paint to an object with
        // another lifetime.
        if (colorSpace->m_pDocument != document)
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kColorSpaceElsewhere.units);
        if (values == nullptr) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::CColorSpace& space = *colorSpace->m_pColorSpace;
        const int components = space.GetComponentsPerPixel();
        // The count must match exactly, neither more nor fewer: a space with four components
        // refuses three values as well as five. From here on, components is the length of values.
        if (count != static_cast<std::size_t>(components))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kWrongCount.units);
        // A paint holds at least one component and no more than a colour has
        // slots, which every reader of the paint relies on.
        if (components < 1 || components > DOC::CColor::kMaxComponents)
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Runs after the count checks, because it reads as many entries of values as there are
        // components.
        if (!ValuesFit(space, values, components))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kOutOfRange.units);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
        // Last of the checks, since AdmitTransparency may raise the document's conformance: a call
        // refused for a wrong count or value leaves the document unchanged. InUse is asked first,
        // so an opaque paint with normal blending never raises it.
        if (transparency != nullptr && InUse(*transparency) && !AdmitTransparency(*output))
            return Refuse<R>(lastError, QLX_ERROR_CONFORMANCE, kNoTransparency.units);
        DOC::CPaint paint;
        paint.m_pColorSpace = static_cast<DOC::IColorSpace*>(&space);
        paint.m_color.SetCount(components);
        // The values are copied, so the caller may reuse its array after the call. The check
        // against kMaxComponents above keeps this loop inside the colour's slots.
        for (int i = 0; i < components; ++i) paint.m_color.m_components[i] = values[i];
        // Without a transparency the paint keeps the defaults of DOC::CPaint. With one, alpha and
        // blend mode are copied at this moment, and later setter calls on the handle do not reach
        // the paint.
        if (transparency != nullptr) {
            paint.m_transparency.m_dAlpha = transparency->m_alpha;
            paint.m_transparency.m_eBlendMode = static_cast<DOC::TBlendMode>(transparency->m_blendMode);
        }
        return Handed(new TQlxPdfContent_Paint(document, paint));
    });
}

QLX_EXPORT TQlxPdfContent_ColorSpace* QlxPdfContent_Paint_GetColorSpace(TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> TQlxPdfContent_ColorSpace* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(paint))
            return Refuse<TQlxPdfContent_ColorSpace>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // The paint stores its space through the DOC::IColorSpace interface, while the handle
        // needs the PDF class, hence the cast back. The result is a new handle on the same colour
        // space object.
        auto* colorSpace = dynamic_cast<PDF::CColorSpace*>(paint->m_paint.m_pColorSpace.Get());
        return Handed(new TQlxPdfContent_ColorSpace(paint->m_pDocument, colorSpace));
    });
}

QLX_EXPORT int QlxPdfContent_Paint_GetColor(TQlxPdfContent_Paint* paint, double* buffer, size_t size) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(paint)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        const DOC::CColor& color = paint->m_paint.m_color;
        // A null buffer asks for the size, so a caller can call once for the count, allocate, and
        // call again for the values.
        if (buffer == nullptr) return color.m_count;
        // A buffer that is too small gets the leading components and no error. Four components
        // with size 2 write two values and return 2; size 0 writes nothing and returns 0.
        const std::size_t copied = std::min(static_cast<std::size_t>(color.m_count), size);
        for (std::size_t i = 0; i < copied; ++i) buffer[i] = color.m_components[i];
        return static_cast<int>(copied);
    });
}

QLX_EXPORT TQlxPdfContent_Transparency* QlxPdfContent_Paint_GetTransparency(TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> TQlxPdfContent_Transparency* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(paint))
            return Refuse<TQlxPdfContent_Transparency>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const DOC::CTransparency& transparency = paint->m_paint.m_transparency;
        // Null without a stored failure means that the paint has nothing to report: normal
        // blending, alpha 1 and no soft mask. An unusable handle also gives null, but with the
        // illegal state code.
        if (transparency.m_eBlendMode == DOC::eBlendNormal && transparency.m_dAlpha == 1.0 &&
            transparency.m_pSoftMask == nullptr)
            return nullptr;
        // A detached copy of the paint's values: setting the alpha or blend mode on it does not
        // change the paint.
        return Handed(new TQlxPdfContent_Transparency(transparency.m_dAlpha, transparency.m_eBlendMode));
    });
}

// ---- Transparency --------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Transparency* QlxPdfContent_Transparency_New(double alpha) {
    return Barrier([&]() -> TQlxPdfContent_Transparency* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsValidAlpha(alpha))
            return Refuse<TQlxPdfContent_Transparency>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return Handed(new TQlxPdfContent_Transparency(alpha));
    });
}

QLX_EXPORT TQlxPdfContent_BlendMode
QlxPdfContent_Transparency_GetBlendMode(TQlxPdfContent_Transparency* transparency) {
    return Barrier([&]() -> TQlxPdfContent_BlendMode {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(transparency)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            // 0 is also the blend mode a new transparency starts with, so a caller can tell the
            // failure only by the stored error.
            return 0;
        }
        return transparency->m_blendMode;
    });
}

QLX_EXPORT bool QlxPdfContent_Transparency_SetBlendMode(TQlxPdfContent_Transparency* transparency,
                                                        TQlxPdfContent_BlendMode mode) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(transparency)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        transparency->m_blendMode = mode;
        return true;
    });
}

QLX_EXPORT double QlxPdfContent_Transparency_GetAlpha(TQlxPdfContent_Transparency* transparency) {
    return Barrier([&]() -> double {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(transparency)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            // Lies outside the valid range of 0 to 1, so it cannot be mistaken for a real alpha.
            return -1.0;
        }
        return transparency->m_alpha;
    });
}

QLX_EXPORT bool QlxPdfContent_Transparency_SetAlpha(TQlxPdfContent_Transparency* transparency, double alpha) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(transparency)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // The same test as at creation, so an alpha set through this interface stays within 0 to
        // 1. A refused value leaves the old one in place.
        if (!IsValidAlpha(alpha)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        transparency->m_alpha = alpha;
        return true;
    });
}

// ---- Colour spaces -------------------------------------------------------------

namespace {

// Whether a process space of the type needs an output intent the document
// lacks.
bool DoesNotSuitIntent(PDF::CDocument& document, TQlxPdfContent_ProcessColorSpaceType type) {
    // The output intent is worked out on demand; the colour space read below is meaningful only
    // after this has run once for the document.
    if (!document.IsOutputIntentDetermined()) document.DetermineOutputIntent();
    const auto intent = document.GetOutputIntentColorSpace();
    switch (type) {
        // Type 1 goes with any output intent and is unsuited only when there is none. Types 2 and
        // 3 need the matching RGB or CMYK intent, so type 2 in a document with a CMYK intent does
        // not suit.
        case 1:
            return intent == PDF::CDocument::eOutputIntentNone;
        case 2:
            return intent != PDF::CDocument::eOutputIntentRGB;
        // Stands for type 3: the caller has already turned away numbers outside 1 to 3.
        default:
            return intent != PDF::CDocument::eOutputIntentCMYK;
    }
}

// The writable document of a creation, or null with the refusal stored.
PDF::GTL::COutputDocument* WritableTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* document) {
    if (!IsUsableHandle(document))
        return Refuse<PDF::GTL::COutputDocument>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // A document without an output document was opened for reading, and this case carries its own
    // text. On any null from here the failure is already stored, so callers just return null
    // themselves.
    if (document->GetOutputDocument() == nullptr)
        return Refuse<PDF::GTL::COutputDocument>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
    return document->GetOutputDocument();
}

}  // namespace

QLX_EXPORT TQlxPdfContent_ColorSpace* QlxPdfContent_ColorSpace_CreateProcessColorSpace(
    TQlxPdf_Document* document, TQlxPdfContent_ProcessColorSpaceType type) {
    return Barrier([&]() -> TQlxPdfContent_ColorSpace* {
        using R = TQlxPdfContent_ColorSpace;
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = WritableTarget(lastError, document);
        if (output == nullptr) return nullptr;
        if (type < 1 || type > 3) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Device colours in a document made for no conformance lower it to the
        // plain version rather than be written calibrated.
        if (output->GetRequestedCompliance().IsUnset() && DoesNotSuitIntent(*output, type)) {
            const PDF::CCompliance current = output->GetCompliance();
            // Keeps the version and drops the rest: a document currently at PDF/A-2 with version
            // 1.7 becomes plain PDF 1.7. With no conformance at all it becomes PDF 1.4. This must
            // happen before the space is created, because the creation depends on the conformance
            // in force.
            output->SetCompliance(current.IsUnset() ? PDF::ePDF14
                                                    : PDF::CCompliance(current.GetVersion()).GetCode());
        }
        // The C types count from 1 and the core types from 0, so 1 to 3 become 0 to 2.
        PDF::CColorSpace* colorSpace =
            output->CreateAptDeviceColorSpace(static_cast<DOC::IColorSpace::TType>(type - 1));
        if (colorSpace == nullptr) return Refuse<R>(lastError, QLX_ERROR_IO);
        return Handed(new TQlxPdfContent_ColorSpace(document, colorSpace));
    });
}

QLX_EXPORT TQlxPdfContent_IccBasedColorSpace* QlxPdfContent_IccBasedColorSpace_Create(
    TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* profile) {
    return Barrier([&]() -> TQlxPdfContent_IccBasedColorSpace* {
        using R = TQlxPdfContent_IccBasedColorSpace;
        // Set up ahead of the checks, so that the handed descriptor is covered on each way out,
        // the early refusals included.
        CHandedDescriptor handed(profile);
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document) || profile == nullptr)
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = WritableTarget(lastError, document);
        if (output == nullptr) return nullptr;
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> stream(handed.Wrap());
        // A stream that cannot be used or read is an I/O failure, while readable data from which
        // no colour space can be made is reported below as an unknown format.
        if (!stream->IsValid() || !stream->CanRead()) return Refuse<R>(lastError, QLX_ERROR_IO);
        PDF::CColorSpace* colorSpace = output->CreateICCColorSpace(stream.Get());
        if (colorSpace == nullptr) return Refuse<R>(lastError, QLX_ERROR_UNKNOWN_FORMAT);
        return Handed(new TQlxPdfContent_IccBasedColorSpace(document, colorSpace));
    });
}

namespace {

// The colour space copied from its opened document into target, as a new
// handle of type H.
template <class H>
H* CopyColorSpace(TQlxPdf_Document* target, TQlxPdfContent_ColorSpace* colorSpace) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(target) || !IsUsableHandle(colorSpace))
        return Refuse<H>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    PDF::GTL::COutputDocument* output = WritableTarget(lastError, target);
    if (output == nullptr) return nullptr;
    // Only a space from an opened document can be copied. One that was created in an output
    // document has no input document behind it and is refused.
    PDF::GTL::CInputDocument* input = colorSpace->m_pDocument->GetInputDocument();
    if (input == nullptr) return Refuse<H>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // The conformances are merged before anything is copied, so a source that does not fit the
    // target is refused before its colour space enters it.
    if (!output->MergeCompliance(input)) return Refuse<H>(lastError, QLX_ERROR_CONFORMANCE);
    PDF::CColorSpace* copy = output->CopyColorSpace(input, colorSpace->m_pColorSpace);
    if (copy == nullptr) return Refuse<H>(lastError, QLX_ERROR_IO);
    // The handle belongs to the target, not to the source document, so the copy can be used for
    // paints in the target.
    return Handed(new H(target, copy));
}

}  // namespace

QLX_EXPORT TQlxPdfContent_ColorSpace* QlxPdfContent_ColorSpace_Copy(TQlxPdf_Document* target,
                                                                    TQlxPdfContent_ColorSpace* colorSpace) {
    return Barrier([&]() -> TQlxPdfContent_ColorSpace* {
        return CopyColorSpace<TQlxPdfContent_ColorSpace>(target, colorSpace);
    });
}

QLX_EXPORT TQlxPdfContent_IccBasedColorSpace* QlxPdfContent_IccBasedColorSpace_Copy(
    TQlxPdf_Document* target, TQlxPdfContent_IccBasedColorSpace* colorSpace) {
    return Barrier([&]() -> TQlxPdfContent_IccBasedColorSpace* {
        // The argument is already an ICC-based handle, which is what entitles the copy to be
        // handed out as one; the shared code does not look at the kind again.
        return CopyColorSpace<TQlxPdfContent_IccBasedColorSpace>(target, colorSpace);
    });
}

QLX_EXPORT int32_t QlxPdfContent_ColorSpace_GetComponentCount(TQlxPdfContent_ColorSpace* colorSpace) {
    return Barrier([&]() -> int32_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(colorSpace)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 0;
        }
        // This is the number of values that QlxPdfContent_Paint_Create demands for the space.
        return colorSpace->m_pColorSpace->GetComponentsPerPixel();
    });
}

QLX_EXPORT TQlxPdfContent_ColorSpaceType
QlxPdfContent_ColorSpace_GetType(TQlxPdfContent_ColorSpace* colorSpace) {
    return Barrier([&]() -> TQlxPdfContent_ColorSpaceType {
        // By the core kind: YCbCr and Pattern have no type of their own.
        constexpr TQlxPdfContent_ColorSpaceType kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 9, 10, 10};
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(colorSpace)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 0;
        }
        const int kind = colorSpace->m_pColorSpace->GetType();
        // The bounds test comes before the lookup, so a kind outside the table gives 0. Kind 10
        // gives 9, kinds 11 and 12 share 10, and kinds 8 and 9 give 0, the same answer as for an
        // unusable handle.
        return kind >= 0 && kind < static_cast<int>(std::size(kTypes)) ? kTypes[kind] : 0;
    });
}
