// The adapter's images and stencil masks, and their conversion from the
// images of PDF content and resources with colour space, mask and
// compression.
#include "zidive/pdfdoc/pdfdocimage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdfdoc/pdfdocdefinitions.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffilter.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

using TStreamPtr = ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >;

// Logged in two cases, a Mask entry that is neither stream nor array and a soft mask refused for a
// cycle or its depth, so the message alone does not tell which one occurred.
constexpr const char* kInvalidMask = "Invalid Mask or SMask value";

// The names of DOC::TRenderingIntent, in its order.
constexpr const char* kIntentNames[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation",
                                        "Perceptual"};

// Element index of array as a real; 0 when it is not there.
double RealAt(const PDF::CObjectPtr& array, int index) {
    // Only the upper bound is checked, so callers pass a non-null array and an index of at least
    // 0. A Decode array that is too short thus reads as zeros instead of failing.
    return index < array->GetSize() ? array->GetAt(index)->GetRealValue() : 0.0;
}

int ComponentsOf(DOC::IColorSpace* colorSpace) {
    // The result sizes loops over the fixed component arrays of DOC::CColor, hence the clamp to
    // kMaxComponents. Null gives 0, which callers treat as having no components to read.
    return colorSpace != nullptr
               ? std::clamp(colorSpace->GetComponentsPerPixel(), 0, DOC::CColor::kMaxComponents)
               : 0;
}

// Where the image layer writes each type, and with which compression.
bool FileOfType(DOC::IImageBase::TImageType type, PDF::TPDFCompression stored, const char*& extension,
                PDF::TPDFCompression& compression) {
    // Here jpeg stands for both DCT and JPX data, so the native and TIFF cases below treat the two
    // alike.
    const bool jpeg = stored == PDF::eCompressionDCT || stored == PDF::eCompressionJPX;
    // Types whose case sets only an extension are written with this default.
    compression = PDF::eCompressionNone;
    switch (type) {
        case DOC::IImageBase::eImageNative:
            // An image stored with DCT or JPX goes out as .jpg with DCT, everything else as .tif
            // with Flate; a CCITT fax image, for example, becomes a Flate TIFF.
            extension = jpeg ? ".jpg" : ".tif";
            compression = jpeg ? PDF::eCompressionDCT : PDF::eCompressionFlate;
            return true;
        case DOC::IImageBase::eImageBMP:
            extension = ".bmp";
            return true;
        case DOC::IImageBase::eImageJPEG:
            extension = ".jpg";
            compression = PDF::eCompressionDCT;
            return true;
        case DOC::IImageBase::eImageJPEG2000:
            extension = ".jpx";
            return true;
        case DOC::IImageBase::eImageJBIG2:
            extension = ".jb2";
            return true;
        case DOC::IImageBase::eImagePNG:
            extension = ".png";
            return true;
        case DOC::IImageBase::eImageGIF:
            extension = ".gif";
            return true;
        case DOC::IImageBase::eImageTIFF:
            extension = ".tif";
            // A TIFF keeps the stored DCT or JPX compression; any other is replaced by Flate.
            compression = jpeg ? stored : PDF::eCompressionFlate;
            return true;
    }
    // Reached for a type without a case. The extension is then still what the caller had, so it
    // must not be used after false.
    return false;
}

// Marks an image as being converted while alive.
class CConverting {
public:
    // The list is held by reference and must outlive this object. The image may be null, as the
    // caller pushes its key unchecked.
    CConverting(std::vector<PDF::CObject*>& images, PDF::CObject* image) : m_images(images) {
        m_images.push_back(image);
    }
    // A copy would pop the list a second time and remove the entry of an enclosing conversion.
    CConverting(const CConverting&) = delete;
    CConverting& operator=(const CConverting&) = delete;
    // Removes the last entry, not a particular image, so instances must end in the reverse order
    // of their creation. As scoped locals they do, also when a conversion throws.
    ~CConverting() { m_images.pop_back(); }

private:
    std::vector<PDF::CObject*>& m_images;
};

}  // namespace

// ------------------------------------------------------------- image base

CImageBase::CImageBase(const PDF::CImage& image, ZAZ::IBasicStream<unsigned char>* data,
                       CImageCompression* compression, bool isInline)
    : m_image(image), m_bInline(isInline), m_pCompression(compression), m_pData(data) {}

double CImageBase::GetResolution(const ZAZ::CTransformMatrix& matrix) const {
    return m_image.GetResolution(matrix);
}

void CImageBase::Finalize() {
    // An inline image is part of its content stream and has no object of its own to store, so only
    // image XObjects are handled.
    if (!m_bInline && m_image != nullptr) m_image->Store(true);
}

bool CImageBase::ExtractImage(ZAZ::IBasicStream<unsigned char>* output, TImageType type) {
    const char* extension = nullptr;
    PDF::TPDFCompression compression = PDF::eCompressionNone;
    // The stored compression takes part in the choice of output, and a type without a file format
    // returns before anything is written to output.
    if (!FileOfType(type, m_image.GetCompressionType(), extension, compression)) return false;
    return m_image.Write(output, extension, compression);
}

// Accepts the full filter names and the abbreviations inline images use, so "Fl" and "FlateDecode"
// give the same result. Names are compared exactly, and an unknown one gives eCompressionOther.
PDF::TPDFCompression CImageBase::GetCompressionType(const char* filter, PDF::CObject* parms) {
    const auto is = [filter](const char* name) { return std::strcmp(filter, name) == 0; };
    // The null test must come before the first call of the lambda, which hands filter to strcmp
    // unchecked.
    if (filter == nullptr) return PDF::eCompressionOther;
    if (is("DCTDecode") || is("DCT")) return PDF::eCompressionDCT;
    if (is("FlateDecode") || is("Fl")) return PDF::eCompressionFlate;
    if (is("LZWDecode") || is("LZW")) return PDF::eCompressionLZW;
    if (is("JBIG2Decode")) return PDF::eCompressionJBIG2;
    if (is("JPXDecode")) return PDF::eCompressionJPX;
    // Past this line the filter is CCITT, and K in its parameters decides which kind of fax coding
    // it is.
    if (!is("CCITTFaxDecode") && !is("CCF")) return PDF::eCompressionOther;
    const PDF::CObjectPtr k = parms != nullptr ? parms->GetEntry("K") : PDF::CObjectPtr();
    if (k == nullptr) return PDF::eCompressionG3;
    if (!k->IsInteger()) return PDF::eCompressionG4;
    const int value = k->GetIntegerValue();
    // The sign of K selects the coding: -1 gives G4, 0 gives G3 and 4 gives G3_2D. A missing K was
    // treated above like 0, its default in PDF.
    return value < 0 ? PDF::eCompressionG4 : value > 0 ? PDF::eCompressionG3_2D : PDF::eCompressionG3;
}

TStreamPtr CImageBase::EncodeSamples(const PDF::CObjectPtr& image, ZAZ::IBasicStream<unsigned char>* samples,
                                     const char* filter, PDF::CObjectPtr& parameters) {
    // The samples are rewound first, so that encoding starts at their first byte wherever the
    // caller left the position. Null is the failure result here and below.
    if (samples == nullptr || !samples->Reset()) return TStreamPtr();
    // Without a filter the caller gets its own stream back, not a copy, so both then share one
    // read position.
    if (filter == nullptr || *filter == 0) return samples;
    const TStreamPtr encoded = new ZAZ::CMemoryStream();
    {
        // Letting the encoder go finishes the encoding.
        const PDF::CByteStreamPtr encoder =
            PDF::CFilter::CreateEncodeFilter(encoded.Get(), filter, image, parameters);
        // Leaving here drops the partly filled stream, so a caller never receives incomplete data.
        if (encoder == nullptr || !encoder->IsValid() || !encoder->Copy(samples)) return TStreamPtr();
    }
    // Writing left the position at the end; the rewind lets the receiver read from the start. It
    // has to follow the block above, as the encoder may still write when it is let go.
    encoded->Reset();
    return encoded;
}

bool CImageBase::GetDecodePair(double& first, double& second) const {
    const PDF::CObjectPtr decode = m_image.GetDecode();
    // On false, first and second keep the caller's values.
    if (decode == nullptr || !decode->IsArray()) return false;
    first = RealAt(decode, 0);
    second = RealAt(decode, 1);
    return true;
}

void CImageBase::ReplaceData(ZAZ::IBasicStream<unsigned char>* data, CImageCompression* compression) {
    // Data and compression are replaced together, since the compression describes how exactly
    // these bytes are encoded.
    m_pData = data;
    m_pCompression = compression;
}

bool CImageMask::IsInverted() const {
    double first = 0, second = 0;
    // A Decode of [1 0] is inverted, [0 1] is not, and without a Decode array the mask counts as
    // not inverted.
    return GetDecodePair(first, second) && first > second;
}

// ------------------------------------------------------------------ image

CImage::CImage(const PDF::CImage& image, ZAZ::IBasicStream<unsigned char>* data,
               CImageCompression* compression, DOC::IColorSpace* colorSpace, DOC::CMask* mask, bool isInline)
    : CImageBase(image, data, compression, isInline), m_pColorSpace(colorSpace), m_pMask(mask) {}

bool CImage::GetMatte(DOC::CColor& matte) const {
    // The matte colour is an entry of the soft mask image, not of the image it masks, so a stencil
    // or colour key mask has none to offer.
    if (m_pMask == nullptr || m_pMask->GetKind() != DOC::CMask::eSoftMask) return false;
    const auto* softMask = dynamic_cast<const CImage*>(m_pMask->GetSoftMask());
    if (softMask == nullptr) return false;
    double values[PDF::kMaxImageComponents];
    int count = 0;
    if (!softMask->Image().GetMatte(values, count)) return false;
    // The buffer holds up to kMaxImageComponents values while a colour holds kMaxComponents, so
    // the count is cut before copying and surplus values are dropped.
    matte.SetCount(std::min(count, DOC::CColor::kMaxComponents));
    std::copy(values, values + matte.GetCount(), matte.m_components);
    return true;
}

bool CImage::GetDecode(DOC::CColor& minima, DOC::CColor& maxima) const {
    const PDF::CObjectPtr decode = Image().GetDecode();
    // A colour space is required because its component count says how many pairs to read.
    if (decode == nullptr || !decode->IsArray() || m_pColorSpace == nullptr) return false;
    const int count = ComponentsOf(m_pColorSpace.Get());
    minima.SetCount(count);
    maxima.SetCount(count);
    for (int i = 0; i < count; ++i) {
        // Decode holds a minimum and a maximum per component in turn: for three components, i = 2
        // reads elements 4 and 5.
        minima.m_components[i] = RealAt(decode, 2 * i);
        maxima.m_components[i] = RealAt(decode, 2 * i + 1);
    }
    return true;
}

void CImage::SetDecode(const DOC::CColor& minima, const DOC::CColor& maxima) {
    const PDF::CObjectPtr decode = new PDF::CArrayObject();
    // The number of pairs comes from minima alone, so maxima must have at least as many components
    // set.
    const int count = std::clamp(minima.GetCount(), 0, DOC::CColor::kMaxComponents);
    for (int i = 0; i < count; ++i) {
        // The two colours are interleaved: minima 0, 0, 0 with maxima 1, 1, 1 become [0 1 0 1 0
        // 1].
        decode->Add(PDF::CObjectPtr(new PDF::CRealObject(minima.m_components[i])));
        decode->Add(PDF::CObjectPtr(new PDF::CRealObject(maxima.m_components[i])));
    }
    if (GetObject() != nullptr) GetObject()->AddEntry("Decode", decode);
}

bool CImage::GetIntent(DOC::TRenderingIntent& intent) {
    const PDF::CObjectPtr entry =
        GetObject() != nullptr ? GetObject()->GetEntry("Intent") : PDF::CObjectPtr();
    // A missing entry is normal and returns false without a log record, unlike an unknown name. In
    // both cases intent is left unchanged.
    if (entry == nullptr) return false;
    const char* name = entry->GetName();
    for (int i = 0; name != nullptr && i < static_cast<int>(std::size(kIntentNames)); ++i) {
        if (std::strcmp(name, kIntentNames[i]) != 0) continue;
        // The position in kIntentNames is the enumerator's value, so that table and the
        // enumeration must change together.
        intent = static_cast<DOC::TRenderingIntent>(i);
        return true;
    }
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid rendering intent");
    return false;
}

void CImage::SetIntent(DOC::TRenderingIntent intent) {
    // The range check protects the table lookup; a value outside it leaves the image's intent as
    // it is.
    if (intent >= 0 && intent < static_cast<int>(std::size(kIntentNames)))
        Image().SetIntent(kIntentNames[intent]);
}

// New samples are stored with Flate, whatever the image had: its filter's
// parameters (CCITT columns, the DCT transform) would describe other data,
// and the compression and data the copier reads must be the new ones.
bool CImage::SetSamples(const unsigned char* samples, unsigned long size) {
    if (samples == nullptr || size == 0) return false;
    const TStreamPtr plain = new ZAZ::CMemoryStream();
    plain->Write(samples, size);
    ZAZ::CObjectPtr<CImageCompression> flate =
        new CGenericDataCompression(DOC::IGenericDataCompression::eFlate, PDF::CObjectPtr());
    PDF::CObjectPtr parameters;
    // Encoding runs before the image is touched, so a failure there leaves its old samples, data
    // and compression in place.
    const TStreamPtr encoded = EncodeSamples(GetObject(), plain.Get(), flate->GetFilter(false), parameters);
    if (encoded == nullptr || !Image().SetSamples(encoded.Get(), nullptr, PDF::CObjectPtr())) return false;
    // The samples were handed over already encoded and with a null filter, so the entry that names
    // their encoding is written here.
    GetObject()->AddEntry("Filter", NewName("FlateDecode"));
    // Done only after the image took the samples, so that the adapter's data and the image change
    // together.
    ReplaceData(encoded.Get(), flate.Get());
    return true;
}

bool CImage::Redact(int top, int bottom, int left, int right, std::vector<unsigned char>& samples) {
    return Image().Redact(top, bottom, left, right, samples);
}

// -------------------------------------------------------------- conversion

ZAZ::CObjectPtr<CImage> CResources::CreateImage(PDF::CImage& image, bool isInline,
                                                ZAZ::IErrorContext* context) {
    PDF::CObject* key = image.Get();
    // Images are cached by their PDF object, so one used in several places is converted once.
    // Inline images are neither looked up nor stored.
    if (!isInline && key != nullptr)
        if (CImage* cached = m_images.Get(key)) return cached;
    // The colour space comes before the mask because a colour key mask is read by its component
    // count.
    const ZAZ::CObjectPtr<PDF::CColorSpace> colorSpace = CreateColorSpace(image.GetColorSpace(), context);
    ZAZ::CObjectPtr<DOC::CMask> mask;
    {
        // Marks the image only while its mask is converted. If A has soft mask B and B has soft
        // mask A, the list holds A and B when A turns up again, and the recursion ends there. The
        // cache cannot stop it, as A is entered only once complete.
        const CConverting converting(m_convertingImages, key);
        mask = ConvertMask(image, colorSpace.Get(), context);
    }
    TStreamPtr stream;
    // This call also fills stream, so it must come before the adapter is built from both.
    const ZAZ::CObjectPtr<CImageCompression> compression = CreateImageCompression(image, stream, context);
    ZAZ::CObjectPtr<CImage> adapter =
        new CImage(image, stream.Get(), compression.Get(), colorSpace.Get(), mask.Get(), isInline);
    if (!isInline && key != nullptr) m_images.Set(key, adapter.Get());
    return adapter;
}

ZAZ::CObjectPtr<CImageMask> CResources::CreateImageMask(PDF::CImage& image, bool isInline,
                                                        ZAZ::IErrorContext* context) {
    PDF::CObject* key = image.Get();
    // Stencils have a cache apart from that of the images, as the adapter types differ. With no
    // mask of their own to convert, they need no cycle guard.
    if (!isInline && key != nullptr)
        if (CImageMask* cached = m_imageMasks.Get(key)) return cached;
    TStreamPtr stream;
    const ZAZ::CObjectPtr<CImageCompression> compression = CreateImageCompression(image, stream, context);
    ZAZ::CObjectPtr<CImageMask> adapter = new CImageMask(image, stream.Get(), compression.Get(), isInline);
    if (!isInline && key != nullptr) m_imageMasks.Set(key, adapter.Get());
    return adapter;
}

// A soft mask before a stencil before colour keys.
ZAZ::CObjectPtr<DOC::CMask> CResources::ConvertMask(PDF::CImage& image, DOC::IColorSpace* colorSpace,
                                                    ZAZ::IErrorContext* context) {
    PDF::CImage softMask = image.GetSMask();
    // A usable soft mask wins even when a Mask entry exists; an SMask that is no stream is passed
    // over and Mask is tried.
    if (softMask != nullptr && softMask->IsStream()) return ConvertSoftMask(softMask, context);
    const PDF::CObjectPtr mask = image.GetMask();
    if (mask == nullptr) return ZAZ::CObjectPtr<DOC::CMask>();
    if (mask->IsStream()) {
        PDF::CImage stencil(mask);
        // A stencil reached through Mask is never inline, so images that share one also share its
        // adapter.
        const ZAZ::CObjectPtr<CImageMask> adapter = CreateImageMask(stencil, false, context);
        return new DOC::CMask(adapter.Get());
    }
    if (!mask->IsArray()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, kInvalidMask);
        return ZAZ::CObjectPtr<DOC::CMask>();
    }
    // Without colour space there is no component count to read ranges for.
    const int count = ComponentsOf(colorSpace);
    // Each component needs a pair. With three components, 5 elements give 2 pairs and are refused,
    // while 7 give 3 and the last element is ignored. This check also keeps the reads below within
    // the array.
    if (count < 1 || mask->GetSize() / 2 < count) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid color key mask.");
        return ZAZ::CObjectPtr<DOC::CMask>();
    }
    std::vector<std::int32_t> minima(count), maxima(count);
    for (int i = 0; i < count; ++i) {
        // For [10 20 30 40 50 60] the minima become 10, 30, 50 and the maxima 20, 40, 60.
        minima[i] = mask->GetAt(2 * i)->GetIntegerValue();
        maxima[i] = mask->GetAt(2 * i + 1)->GetIntegerValue();
    }
    return new DOC::CMask(std::move(minima), std::move(maxima));
}

// A soft mask that leads back to an image being converted, or lies deeper
// than real ones do, is left out.
ZAZ::CObjectPtr<DOC::CMask> CResources::ConvertSoftMask(PDF::CImage& softMask, ZAZ::IErrorContext* context) {
    // Images are compared by object identity, against the chain of conversions currently open.
    const bool cycle = std::find(m_convertingImages.begin(), m_convertingImages.end(), softMask.Get()) !=
                       m_convertingImages.end();
    // The list already includes the outermost image, so its direct soft mask is tested at size 1.
    // Chains of up to kMaxSoftMaskNesting soft masks pass, and the next one is left out.
    if (cycle || static_cast<int>(m_convertingImages.size()) > kMaxSoftMaskNesting) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, kInvalidMask);
        return ZAZ::CObjectPtr<DOC::CMask>();
    }
    // Recurses into CreateImage, which converts the soft mask's own mask in turn; the check above
    // bounds that recursion.
    const ZAZ::CObjectPtr<CImage> adapter = CreateImage(softMask, false, context);
    return new DOC::CMask(adapter.Get());
}

}  // namespace PDFDOC
