// Images and image masks of the C interface: created from image files in a
// document being created, described, their samples read, replaced and
// redacted.
#include "calvorin_gantrel_images.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfciecolorspace.h"

namespace {

// These texts go into the last error as the units of the literal. The allocation, read, redaction
// and write texts belong to the steps of QlxPdfContent_Image_Redact, and the extraction text to
// Extract. The other refusals here carry a code alone, apart from the read-only text of
// CreateFromFile.
constexpr CWideLiteral kAllocationFailed("Failed to allocate samples buffer.");
constexpr CWideLiteral kExtractionFailed("Failed to extract image.");
constexpr CWideLiteral kReadFailed("Failed to read samples.");
constexpr CWideLiteral kRedactionFailed("Failed to redact image.");
constexpr CWideLiteral kWriteFailed("Failed to write samples.");

// Stores a refusal of code (with text) and gives the failure value.
template <class R = bool>
R Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    // A value-initialised R is the failure value: false for bool, null for a pointer, 0 for a
    // number. So a caller can write "return Refuse<H*>(...)" and need not name the value.
    return R();
}

// The image or mask of the first page of file, written into document, as a
// new handle of type H.
template <class H>
H* CreateFromFile(TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* file, bool mask) {
    // Built before the first test, so the descriptor has its owner on each refusal path as well,
    // and the owner's destructor runs however the function is left.
    CHandedDescriptor handed(file);
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(document) || file == nullptr)
        return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    PDF::GTL::COutputDocument* output = document->GetOutputDocument();
    // A document that was opened rather than created has no output document. It passes the handle
    // test above, so it needs this refusal of its own, with the read-only text.
    if (output == nullptr) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> stream(handed.Wrap());
    // Both tests come before the stream reaches the document, so a stream that cannot be read is
    // told as an I/O error and not as an unknown format.
    if (!stream->IsValid() || !stream->CanRead()) return Refuse<H*>(lastError, QLX_ERROR_IO);
    const PDF::CImage image =
        mask ? output->CreateImageMask(stream.Get()) : output->CreateImage(stream.Get());
    if (!image) return Refuse<H*>(lastError, QLX_ERROR_UNKNOWN_FORMAT);
    auto* handle = new H(document, image);
    // The new handle is a child of the document. This reference is the caller's, the one a close
    // export gives back.
    handle->OnAddRef();
    return handle;
}

// Extraction needs the painted image of an extracted element, which created
// images lack: code 2.
template <class H>
bool Extract(H* image, const TQlxSys_StreamDescriptor* stream, const TQlxPdfContent_ImageType* type) {
    CHandedDescriptor handed(stream);
    ZAZ::CLastErrorSetter lastError;
    // The stream is tested before the handle, so a call with both a null stream and an unusable
    // image reports the illegal argument, not the illegal state.
    if (stream == nullptr) return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!IsUsableHandle(image) || image->m_pExtracted == nullptr)
        return Refuse(lastError, QLX_ERROR_ILLEGAL_STATE);
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> output(handed.Wrap());
    const auto coreType = static_cast<DOC::IImageBase::TImageType>(GetInternalImageType(type));
    // The tests run from left to right: ExtractImage is not called on a stream that is invalid or
    // cannot be written. All three failures share one code and one text.
    if (!output->IsValid() || !output->CanWrite() ||
        !image->m_pExtracted->ExtractImage(output.Get(), coreType))
        return Refuse(lastError, QLX_ERROR_GENERIC, kExtractionFailed.units);
    return true;
}

// Finite with a non-zero determinant.
bool IsValidTransform(const TQlxGeomReal_AffineTransform* t) {
    if (t == nullptr) return false;
    for (const double entry : {t->a, t->b, t->c, t->d, t->e, t->f})
        if (!std::isfinite(entry)) return false;
    // The determinant uses the four linear entries only; e and f merely have to be finite. For
    // example a=2, b=0, c=0, d=3 gives 6 and passes, while a=1, b=2, c=2, d=4 gives 4 - 4 = 0 and
    // is refused, since such a matrix flattens the image to a line.
    return t->a * t->d - t->b * t->c != 0;
}

// The resolution, too, needs the painted image: code 2 once the arguments
// pass.
template <class H>
double GetResolution(H* image, const TQlxGeomReal_AffineTransform* transform) {
    ZAZ::CLastErrorSetter lastError;
    // An unusable handle counts as an illegal argument here, whereas Extract and GetSize report it
    // as an illegal state. Callers that compare codes see the difference.
    if (!IsUsableHandle(image) || !IsValidTransform(transform))
        return Refuse<double>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (image->m_pExtracted == nullptr) return Refuse<double>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const TQlxGeomReal_AffineTransform& t = *transform;
    return image->m_pExtracted->GetResolution(ZAZ::CTransformMatrix(t.a, t.b, t.c, t.d, t.e, t.f));
}

// Reads the image object itself and not the painted image, so it works for created images too,
// unlike extraction and resolution. The handle is tested before the size pointer, and a refusal
// leaves the caller's structure untouched.
template <class H>
bool GetSize(H* image, TQlxGeomInt_Size* size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(image)) return Refuse(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (size == nullptr) return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    size->width = image->m_image.GetWidth();
    size->height = image->m_image.GetHeight();
    return true;
}

// Whether the image names its colour space, or its data told it (JPEG 2000
// data without entry store theirs when decoded).
bool HasOwnColorSpace(PDF::CImage& image) {
    // A stencil mask has no colour space entry in PDF, so the lack of one says nothing about it
    // and must not count against it.
    if (image.IsImageMask()) return true;
    // Called for its effect, with the result dropped: it lets the data's own colour space be
    // stored before the entries are looked up. After the lookup it would come too late, and such
    // an image would be taken for one without a colour space. CS is the short form of the key that
    // inline images use.
    image.GetColorSpace();
    return image.GetProxy()["ColorSpace"] || image.GetProxy()["CS"];
}

// Reads the samples into buffer (null: only counts them), refusing what
// GetBufferSize refuses; the byte count, or those read with code 16.
std::int64_t ReadSamples(ZAZ::CLastErrorSetter& lastError, TQlxPdfContent_Image& image, unsigned char* buffer,
                         std::uint64_t size) {
    const std::uint64_t bufferSize = GetBufferSize(image);
    // A zero stands for an image without its own colour space or one above the size limit, so even
    // a call that only counts is refused for these.
    if (bufferSize == 0) return Refuse<std::int64_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    ZAZ::IBasicStream<unsigned char>* samples = image.m_image.GetSamples();
    if (samples == nullptr) return 0;
    // The stream belongs to the image and may have been read by an earlier call; without the reset
    // a second read would go on where the last one stopped.
    samples->Reset();
    const long long length = samples->GetLength();
    // The stream's own length wins when it has one; a length of zero or less falls back to the
    // computed size.
    const std::uint64_t count = length > 0 ? static_cast<std::uint64_t>(length) : bufferSize;
    if (buffer == nullptr) return static_cast<std::int64_t>(count);
    // A buffer that is too small is refused whole, before any byte is copied: with 300 bytes of
    // samples and room for 200, the result is 0 and the buffer is unchanged.
    if (size < count) return Refuse<std::int64_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    std::uint64_t read = 0;
    // One Read may give fewer bytes than asked for, so the loop goes on behind those already
    // stored. A read of 0 bytes ends it, which keeps data that stops early from looping forever.
    while (read < count) {
        const unsigned long got = samples->Read(buffer + read, static_cast<unsigned long>(count - read));
        if (got == 0) break;
        read += got;
    }
    if (read < count) lastError = new CAPIError(QLX_ERROR_CORRUPT);
    return static_cast<std::int64_t>(read);
}

// Whether new samples can be compressed with the image's filter without
// decode parameters: the CCITT encoder cannot do without the columns and
// kind of coding they give (and one-bit images are created with it).
bool TakesNewSamples(const TQlxPdfContent_Image& image) {
    // The name is asked for only when an image object is held. No filter name means uncompressed
    // samples, which are accepted.
    const char* filter = image.m_image ? image.m_image.GetFilterName() : nullptr;
    return image.m_image && (filter == nullptr || std::string(filter) != "CCITTFaxDecode");
}

// Replaces the samples by count bytes of the buffer size, compressed again
// with the image's filter and without decode parameters. The image object
// is written again at once: a created image was written when created, and
// the page that paints it may be written already too.
bool WriteSamples(TQlxPdfContent_Image& image, const unsigned char* buffer, std::uint64_t count) {
    const std::uint64_t size = GetBufferSize(image);
    // All refusals come before the image is changed. The count must match the buffer size exactly;
    // a shorter or longer buffer is not padded or cut.
    if (buffer == nullptr || size == 0 || count != size || !TakesNewSamples(image)) return false;
    const char* filterName = image.m_image.GetFilterName();
    // Copied, because SetSamples replaces the data this name describes, and the copy stays valid
    // whatever happens to the image's own string.
    const std::string filter = filterName != nullptr ? filterName : "";
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data(
        new ZAZ::CMemoryStream(buffer, static_cast<unsigned long>(count)));
    // An empty name is handed on as null, meaning no filter, and the empty object pointer means no
    // decode parameters. The object is stored only when the new samples were accepted.
    return image.m_image.SetSamples(data.Get(), filter.empty() ? nullptr : filter.c_str(),
                                    PDF::CObjectPtr()) &&
           static_cast<const PDF::CObjectPtr&>(image.m_image)->Store(true);
}

// A side of the rectangle in samples: scaled by the placement's extent when
// the image has one, else taken as samples, cut to 0 to limit.
int ToSamples(double value, int samples, double extent, int limit) {
    // With 200 samples over an extent of 100, a value of 50 becomes 100, and a value of 150
    // becomes 300 and is then cut to a limit of 200. With an extent of 0, 50.9 is taken as it is
    // and becomes 50.
    const double scaled = extent != 0 ? value * samples / extent : value;
    // Cut while still a double: converting a value outside the range of int is undefined, so the
    // clamp has to come before the cast.
    return static_cast<int>(std::clamp(std::trunc(scaled), 0.0, static_cast<double>(limit)));
}

}  // namespace

// Handles over one image object hash alike. Without an object the handle's own address is used, so
// the hash of a handle changes if its image is let go of while it serves as a key.
std::uint32_t TQlxPdfContent_ImageBase::GetHashCode() const {
    const PDF::CObject* object = m_image.Get();
    return object != nullptr ? Crc32(0, &object, sizeof object) : CApiObject::GetHashCode();
}

// Zero means that the samples are not available through a buffer; ReadSamples, WriteSamples and
// the redaction all refuse on it. A size equal to the limit still passes. The image is not const
// because the colour space test may complete its entries.
std::uint64_t GetBufferSize(TQlxPdfContent_Image& image) {
    if (!HasOwnColorSpace(image.m_image)) return 0;
    const std::uint64_t size = image.m_image.GetImageSize();
    return size <= kMaxSampleBufferBytes ? size : 0;
}

// ---- Creation ------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Image* QlxPdfContent_Image_Create(TQlxPdf_Document* document,
                                                            const TQlxSys_StreamDescriptor* file) {
    return Barrier([&]() -> TQlxPdfContent_Image* {
        return CreateFromFile<TQlxPdfContent_Image>(document, file, false);
    });
}

// Differs from the image export only in the flag, which selects CreateImageMask, and in the handle
// type; the tests and codes are the same.
QLX_EXPORT TQlxPdfContent_ImageMask* QlxPdfContent_ImageMask_Create(TQlxPdf_Document* document,
                                                                    const TQlxSys_StreamDescriptor* file) {
    return Barrier([&]() -> TQlxPdfContent_ImageMask* {
        return CreateFromFile<TQlxPdfContent_ImageMask>(document, file, true);
    });
}

// ---- Extraction and resolution -------------------------------------------------

QLX_EXPORT bool QlxPdfContent_Image_Extract(TQlxPdfContent_Image* image,
                                            const TQlxSys_StreamDescriptor* stream,
                                            const TQlxPdfContent_ImageType* type) {
    return Barrier([&]() -> bool { return Extract(image, stream, type); });
}

// The handle type fixes what the template's usability test accepts: a live handle that is not a
// TQlxPdfContent_ImageMask is refused as an illegal state.
QLX_EXPORT bool QlxPdfContent_ImageMask_Extract(TQlxPdfContent_ImageMask* mask,
                                                const TQlxSys_StreamDescriptor* stream,
                                                const TQlxPdfContent_ImageType* type) {
    return Barrier([&]() -> bool { return Extract(mask, stream, type); });
}

// JPEG for JPEG and JPEG 2000 data, else TIFF.
QLX_EXPORT TQlxPdfContent_ImageType QlxPdfContent_Image_GetDefaultImageType(TQlxPdfContent_Image* image) {
    return Barrier([&]() -> TQlxPdfContent_ImageType {
        constexpr TQlxPdfContent_ImageType kJpeg = 1, kTiff = 6;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(image) || image->m_pExtracted == nullptr)
            return Refuse<TQlxPdfContent_ImageType>(lastError, QLX_ERROR_ILLEGAL_STATE);
        DOC::IImageCompression* compression = image->m_pExtracted->GetCompression();
        // The casts also cover a null compression, which matches neither class and gives TIFF.
        const bool jpeg = dynamic_cast<DOC::IJpegCompression*>(compression) != nullptr ||
                          dynamic_cast<DOC::IJpeg2000Compression*>(compression) != nullptr;
        return jpeg ? kJpeg : kTiff;
    });
}

QLX_EXPORT double QlxPdfContent_Image_GetResolution(TQlxPdfContent_Image* image,
                                                    const TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> double { return GetResolution(image, transform); });
}

QLX_EXPORT double QlxPdfContent_ImageMask_GetResolution(TQlxPdfContent_ImageMask* mask,
                                                        const TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> double { return GetResolution(mask, transform); });
}

// ---- Description ---------------------------------------------------------------

QLX_EXPORT bool QlxPdfContent_Image_GetSize(TQlxPdfContent_Image* image, TQlxGeomInt_Size* size) {
    return Barrier([&]() -> bool { return GetSize(image, size); });
}

QLX_EXPORT bool QlxPdfContent_ImageMask_GetSize(TQlxPdfContent_ImageMask* mask, TQlxGeomInt_Size* size) {
    return Barrier([&]() -> bool { return GetSize(mask, size); });
}

// Gives 0 on refusal, so the last error tells a refused call from a result.
QLX_EXPORT int32_t QlxPdfContent_Image_GetBitsPerComponent(TQlxPdfContent_Image* image) {
    return Barrier([&]() -> int32_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(image)) return Refuse<int32_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return image->m_image.GetBitsPerComponent();
    });
}

QLX_EXPORT TQlxPdfContent_ColorSpace* QlxPdfContent_Image_GetColorSpace(TQlxPdfContent_Image* image) {
    return Barrier([&]() -> TQlxPdfContent_ColorSpace* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(image))
            return Refuse<TQlxPdfContent_ColorSpace*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Null without a refusal being stored: an image that names no colour space is an answer
        // here, not an error.
        if (!HasOwnColorSpace(image->m_image)) return nullptr;
        PDF::CColorSpace* colorSpace = image->m_image.GetColorSpace();
        // ICC based spaces get the more specific handle class, so that exports which need one can
        // recognise it by its type. Either handle is a child of the document and not of the image
        // handle.
        TQlxPdfContent_ColorSpace* handle =
            dynamic_cast<PDF::CICCBasedColorSpace*>(colorSpace) != nullptr
                ? new TQlxPdfContent_IccBasedColorSpace(image->m_pDocument, colorSpace)
                : new TQlxPdfContent_ColorSpace(image->m_pDocument, colorSpace);
        handle->OnAddRef();
        return handle;
    });
}

// ---- Samples -------------------------------------------------------------------

QLX_EXPORT int64_t QlxPdfContent_Image_GetSamples(TQlxPdfContent_Image* image, unsigned char* buffer,
                                                  size_t size) {
    // Meant to be called twice: with a null buffer for the byte count, then with a buffer of at
    // least that size.
    return Barrier([&]() -> int64_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(image)) return Refuse<int64_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return ReadSamples(lastError, *image, buffer, size);
    });
}

QLX_EXPORT bool QlxPdfContent_Image_SetSamples(TQlxPdfContent_Image* image, const unsigned char* buffer,
                                               size_t count) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(image)) return Refuse(lastError, QLX_ERROR_ILLEGAL_STATE);
        // The refusal is evaluated only when writing failed. Every cause, from a wrong count to a
        // failed store, ends in the same code.
        return WriteSamples(*image, buffer, count) || Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    });
}

QLX_EXPORT bool QlxPdfContent_Image_Redact(TQlxPdfContent_Image* image,
                                           const TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        // The negated comparisons refuse NaN sides as well as empty and inverted rectangles, since
        // a comparison with NaN is false; "left >= right" would let NaN through to the conversion
        // to int.
        if (!IsUsableHandle(image) || rectangle == nullptr || !(rectangle->left < rectangle->right) ||
            !(rectangle->bottom < rectangle->top))
            return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const std::uint64_t size = GetBufferSize(*image);
        std::vector<unsigned char> samples;
        if (size == 0) return Refuse(lastError, QLX_ERROR_GENERIC, kAllocationFailed.units);
        // Caught here so that a lack of memory is reported with the allocation text, as an
        // unusable size is.
        try {
            samples.resize(size);
        } catch (const std::bad_alloc&) {
            return Refuse(lastError, QLX_ERROR_GENERIC, kAllocationFailed.units);
        }
        // Only a complete read will do, as the whole buffer is written back later. A code that
        // ReadSamples stored itself is replaced by this one.
        if (ReadSamples(lastError, *image, samples.data(), size) != static_cast<std::int64_t>(size))
            return Refuse(lastError, QLX_ERROR_CORRUPT, kReadFailed.units);
        // Tested before the image is touched: redaction changes its masks too.
        if (!TakesNewSamples(*image)) return Refuse(lastError, QLX_ERROR_GENERIC, kWriteFailed.units);
        PDF::CImage& pdfImage = image->m_image;
        const int width = pdfImage.GetWidth();
        const int height = pdfImage.GetHeight();
        const double extentX = image->m_x1 - image->m_x0;
        const double extentY = image->m_y1 - image->m_y0;
        // Each side is scaled by the placement's width or height, and the limit is the sample
        // count of the same axis, so all four lie within the image.
        const int left = ToSamples(rectangle->left, width, extentX, width);
        const int right = ToSamples(rectangle->right, width, extentX, width);
        const int bottom = ToSamples(rectangle->bottom, height, extentY, height);
        const int top = ToSamples(rectangle->top, height, extentY, height);
        // Four ints in the order top, bottom, left, right: a swapped pair would still compile. The
        // same vector is then written back as the image's new samples.
        if (!pdfImage.Redact(top, bottom, left, right, samples))
            return Refuse(lastError, QLX_ERROR_GENERIC, kRedactionFailed.units);
        return WriteSamples(*image, samples.data(), size) ||
               Refuse(lastError, QLX_ERROR_GENERIC, kWriteFailed.units);
    });
}
