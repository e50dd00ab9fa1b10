/*
 * Lets a TIFF writer read a PDF image through page getters. The document fixes the photometric
 * value once, from its own copy of the image, and that value decides whether the document is valid
 * and how a page is labelled. Pages hold no image data: the getters for size, resolution and
 * samples go through the document to the image at the time of the call. Both the decoded samples
 * and the stored LZW bytes are rewound before they are handed out.
 */
#include "image/pdfimagetiff.h"

#include "object/pdfvalueaccess.h"
#include "zidive/color/pdfcolorspace.h"

namespace PDF {

namespace {

// TIFF photometric interpretations and the class of 8-bit RGB pages.
constexpr int kBlackIsZero = 1;
constexpr int kRGB = 2;
constexpr int kSeparated = 5;
constexpr TIFF::TClass kRGBClass = 8;
constexpr int kCompressionNone = 1;
constexpr int kCompressionLZW = 5;

int PhotometricOf(CImage& image) {
    CColorSpace* colorSpace = image.GetColorSpace();
    if (colorSpace == nullptr) return -1;
    switch (colorSpace->GetType()) {
        case DOC::IColorSpace::eDeviceGray:
        case DOC::IColorSpace::eCalGray:
            return kBlackIsZero;
        case DOC::IColorSpace::eDeviceRGB:
        case DOC::IColorSpace::eCalRGB:
            return kRGB;
        case DOC::IColorSpace::eDeviceCMYK:
        case DOC::IColorSpace::eSeparation:
            return kSeparated;
        default:
            return -1;
    }
}

}  // namespace

// m_photometric is computed from m_image, so the image must stay declared before it in the class.
CTiffDocument::CTiffDocument(CImage& image, ZAZ::IErrorContext* errorContext)
    : TIFF::CDocument(nullptr, nullptr, false),
      m_image(image),
      m_errorContext(errorContext),
      m_photometric(PhotometricOf(m_image)) {
    if (ZAZ::IBasicStream<unsigned char>* samples = m_image.GetSamples()) samples->Reset();
}

CTiffDocument::~CTiffDocument() = default;

bool CTiffDocument::OnIsValid() const {
    return m_image.Get() != nullptr && m_image->IsValid() && m_photometric >= 0;
}

TIFF::CPage* CTiffDocument::GetPage(int) {
    if (!IsValid()) return nullptr;
    return new CTiffPage(this, m_errorContext);
}

CTiffPage::CTiffPage(CTiffDocument* document, ZAZ::IErrorContext*)
    : TIFF::CPage(document), m_tiffDocument(document), m_valid(document->IsValid()) {
    if (m_valid && document->GetPhotometric() == kRGB) {
        SetClass(kRGBClass);
    } else {
        m_compression = kCompressionNone;
    }
}

double CTiffPage::GetXResolution() const {
    return Image().GetXDPI();
}

double CTiffPage::GetYResolution() const {
    return Image().GetYDPI();
}

int CTiffPage::GetWidth() const {
    return Image().GetWidth();
}

int CTiffPage::GetHeight() const {
    return Image().GetHeight();
}

int CTiffPage::GetSamplesPerPixel() const {
    CColorSpace* colorSpace = Image().GetColorSpace();
    return colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
}

int CTiffPage::GetBitsPerSample() const {
    return Image().GetBitsPerComponent();
}

int CTiffPage::GetPhotometric() const {
    return m_tiffDocument->GetPhotometric();
}

ZAZ::IByteStream* CTiffPage::GetSamples() const {
    ZAZ::CObjectPtr<ZAZ::IByteStream> samples(Image().GetSamples());
    if (!samples || !samples->Reset()) return nullptr;
    // Detach passes the reference on to the caller; on the failed path above, the smart pointer
    // drops it instead.
    return samples.Detach();
}

bool CTiffPage::HasTiffLZWData() const {
    const CObjectPtr& image = Image();
    CObjectPtr filter = Entry(image, "Filter");
    CObjectPtr parameters = Entry(image, "DecodeParms");
    // A filter array of one is the same as the bare name, so both it and its parameters are
    // unwrapped. A longer chain stays an array and matches neither LZW name below.
    if (IsArray(filter) && filter->GetSize() == 1) {
        filter = filter.GetProxy()[0];
        parameters = parameters.GetProxy()[0];
    }
    // TIFF's LZW changes code width early and differences no samples.
    const CObjectPtr earlyChange = Entry(parameters, "EarlyChange");
    const CObjectPtr predictor = Entry(parameters, "Predictor");
    // A missing entry counts as 1, PDF's default for both keys. With a Predictor of 2, say, the
    // bytes would decode to differences and not to samples.
    return (NameIs(filter, "LZWDecode") || NameIs(filter, "LZW")) && Image().GetDecode() == nullptr &&
           (earlyChange == nullptr || IntegerOf(earlyChange) == 1) &&
           (predictor == nullptr || IntegerOf(predictor) == 1);
}

ZAZ::IByteStream* CTiffPage::GetCompressedStream() const {
    if (!m_valid || GetCompression() != kCompressionLZW || GetBitsPerSample() > 8 || !HasTiffLZWData())
        return nullptr;
    // The stream object holds the bytes as stored, still LZW coded, whereas GetSamples gives them
    // decoded.
    const CObjectPtr stored = Image()->GetStreamObject();
    ZAZ::CObjectPtr<ZAZ::IByteStream> data(stored != nullptr ? stored->GetStream() : nullptr);
    if (!data || !data->Reset()) return nullptr;
    return data.Detach();
}

}  // namespace PDF
