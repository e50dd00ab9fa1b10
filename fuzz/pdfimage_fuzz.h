// The image path that pdfimage_fuzzer feeds: the input, behind a PDF header
// and before a catalog, opened as a file whose cross-reference table is
// rebuilt from the objects found, with a document over it; objects 1 to 3 are
// then read as images: every getter, their samples with the decode array
// applied, each pixel filter over those samples (8 bits, gray, RGB, CMYK,
// palette entries, colour key, un-matting against the soft mask, channels, the
// size filter, one-bit dithering, shrinking, enlarging, antialiasing), the
// colour analysis with a reduction, an antialiasing, a resampling or a bitonal
// conversion, a redaction with a clip, an inversion or the pixels turned
// upright, and the image conversions with their new samples read back. Before
// that each image is also mapped through the document adapter as an image and
// as a stencil mask: every getter, its compression's getters, its data stream
// and, for images of bounded size, its PNG file. A matte
// that writes past its room, a row or image size beyond the bounds, or a
// filter that delivers more than it was asked for aborts; so does anything the
// sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pdfdocument_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Fuzzing {

inline constexpr int kMaxFuzzedImages = 3;
// Bytes read from one stream and the largest read: enough for every branch
// of small images, few enough that a hostile size stays fast.
inline constexpr unsigned long kMaxFuzzedImageBytes = 1 << 16;
inline constexpr unsigned long kMaxFuzzedImageRead = 1 << 14;
inline constexpr double kImageGuard = -12345.0;

// Reads stream up to the bounds in reads of its preferred size.
inline void Drain(IByteStream* stream) {
    if (stream == nullptr || !stream->IsValid()) return;
    const unsigned long size = std::clamp(stream->GetPreferredBufferSize(), 1ul, kMaxFuzzedImageRead);
    std::vector<unsigned char> buffer(size + 1);
    unsigned long total = 0;
    while (total < kMaxFuzzedImageBytes) {
        const unsigned long got = stream->Read(buffer.data(), size);
        if (got > size) std::abort();
        if (got == 0) break;
        total += got;
    }
}

inline void CheckGetters(CImage& image) {
    double matte[kMaxImageComponents + 1];
    matte[kMaxImageComponents] = kImageGuard;
    int count = 0;
    if (image.GetMatte(matte, count) && (count < 0 || count > kMaxImageComponents)) std::abort();
    if (matte[kMaxImageComponents] != kImageGuard) std::abort();
    const unsigned long long row = image.GetRowSize(), size = image.GetImageSize();
    // At most 2^24 pixels of 32 components of 16 bits a row, 2^24 rows.
    if (row > (1ull << 30) || size > (1ull << 54) || (size != 0 && size % row != 0)) std::abort();
    image.IsBitonal();
    image.IsMonochrome();
    image.IsColor();
    image.GetFilterName();
    double x = 0, y = 0;
    image.ComputeDPI(CTransformMatrix(100, 0, 0, 50, 0, 0), x, y, true);
}

inline CColorConversionParameters RecordOf(CImage& image) {
    CColorConversionParameters record;
    record.m_pColorSpace = image.GetColorSpace();
    record.m_bitsPerComponent = image.GetBitsPerComponent();
    record.m_width = image.GetWidth();
    record.m_height = image.GetHeight();
    return record;
}

// Each filter over a fresh start of the image's samples.
inline void RunFilters(CImage& image) {
    IByteStream* samples = image.GetSamples();
    const auto fresh = [samples] {
        samples->Reset();
        return samples;
    };
    if (samples == nullptr) return;
    Drain(fresh());
    const CColorConversionParameters record = RecordOf(image);
    for (int family = 0; family < 3; ++family) {
        const CByteStreamPtr filter = new CConvertColorFilter(fresh(), &record, family);
        Drain(filter);
    }
    Drain(CByteStreamPtr(new CConvertTo8BPCFilter(fresh(), &record)));
    CConvertToBaseCSParameters palette;
    static_cast<CColorConversionParameters&>(palette) = record;
    if (record.m_pColorSpace != nullptr && record.m_pColorSpace->GetType() == DOC::IColorSpace::eIndexed) {
        palette.m_gray = record.m_width % 2 == 0;
        Drain(CByteStreamPtr(new CConvertToBaseCSFilter(fresh(), &palette)));
    }
    const CObjectPtr mask = image.GetMask();
    if (mask != nullptr && mask->IsArray()) Drain(CByteStreamPtr(new CColorKeyFilter(image, fresh(), mask)));
    CImage softMask = image.GetSMask();
    CUnmatteParameters unmatte;
    static_cast<CColorConversionParameters&>(unmatte) = record;
    double matte[kMaxImageComponents];
    int count = 0;
    if (softMask.GetMatte(matte, count) && softMask.GetSamples() != nullptr) {
        softMask.GetSamples()->Reset();
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> alpha =
            new ZAZ::CBufferedInputStream(CByteStreamPtr(softMask.GetSamples()), false);
        unmatte.m_pSoftMask = alpha.Get();
        unmatte.m_softMaskBitsPerComponent = softMask.GetBitsPerComponent();
        unmatte.m_matte.m_count = count;
        std::copy(matte, matte + count, unmatte.m_matte.m_components);
        Drain(CByteStreamPtr(new CUnmatteFilter(fresh(), &unmatte)));
    }
    const unsigned char flags[] = {1, 0, 1, 1};
    const CByteStreamPtr channels = new CChannelFilter(fresh(), flags, 1 + record.m_width % 4);
    channels->GetLength();
    channels->Seek(record.m_height % 7);
    Drain(channels);
    Drain(CByteStreamPtr(new CImageSizeFilter(
        fresh(), nullptr, static_cast<unsigned long>(image.GetImageSize()), record.m_pColorSpace)));
    // Codes 7 and beyond stand for unknown methods.
    const auto method = static_cast<TPDFDithering>(record.m_width % 8);
    Drain(CByteStreamPtr(new CConvertToBitonalFilter(fresh(), &record, method)));
    CResampleParameters shrink;
    shrink.m_pColorSpace = record.m_pColorSpace;
    shrink.m_bitsPerComponent = record.m_bitsPerComponent;
    shrink.m_width = record.m_width;
    shrink.m_height = record.m_height;
    shrink.m_horizontalFactor = 0.4;
    shrink.m_verticalFactor = 0.7;
    Drain(CByteStreamPtr(new CResampleFilter(fresh(), &shrink)));
    CUpsampleParameters grow;
    static_cast<CResampleParameters&>(grow) = shrink;
    grow.m_width = record.m_width;
    grow.m_height = record.m_height;
    grow.m_horizontalFactor = 1.5;
    grow.m_verticalFactor = 2.5;
    grow.m_interpolate = record.m_height % 2 == 0;
    Drain(CByteStreamPtr(new CUpsampleFilter(CByteStreamPtr(fresh()), grow)));
    const CAntialiasParameters blocks{record.m_width, record.m_height, 1 + record.m_width % 5};
    Drain(CByteStreamPtr(new CAntialiasFilter(fresh(), &blocks)));
}

// The colour analysis, then a reduction with antialiasing, a resampling or a
// bitonal conversion; colours written beyond their room abort.
inline void RunBitonal(CImage& image, int index) {
    CColor first, second;
    image.ComputeColorComplexity(&first, &second);
    if (first.m_count < 0 || first.m_count > CColor::kMaxComponents || second.m_count < 0 ||
        second.m_count > CColor::kMaxComponents)
        std::abort();
    CImage::TColorComplexity result = CImage::eNotAnalysable;
    const auto method = static_cast<TPDFDithering>(index * 3 + image.GetHeight() % 2);
    switch (index) {
        case 0:
            image.ReduceColorComplexity(result);
            image.Antialias(2);
            break;
        case 1:
            image.Resample(0.3, 0.6, method);
            break;
        default:
            image.ConvertToBitonal(method);
    }
}

// Redaction of the decoded samples, then a clip, an inversion or the
// samples turned upright.
inline void RunClipping(CImage& image, int index) {
    const int width = image.GetWidth(), height = image.GetHeight();
    IByteStream* samples = image.GetSamples();
    if (samples == nullptr || !samples->Reset()) return;
    std::vector<unsigned char> bytes(kMaxFuzzedImageBytes);
    bytes.resize(samples->Read(bytes.data(), kMaxFuzzedImageBytes));
    image.Redact(height - 1, height / 3, width / 4 - 1, width + 1, bytes);
    switch (index) {
        case 0:
            image.Clip(width / 3, height - 1, 1, width + 2);
            break;
        case 1:
            image.Invert();
            break;
        default: {
            CColorSpace* colorSpace = image.GetColorSpace();
            const long long components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
            if (width < 1 || height < 1 || components < 1 ||
                static_cast<long long>(bytes.size()) / width / height < components)
                return;
            int turnedWidth = width, turnedHeight = height;
            const ZAZ::CObjectPtr<ZAZ::CMemoryStream> turned =
                CImage::ChangeOrientation(bytes.data(), turnedWidth, turnedHeight,
                                          image.GetBitsPerComponent(), static_cast<int>(components),
                                          static_cast<ZAZ::CTransformMatrix::TOrientation>(1 + width % 9));
            if (turned && turned->GetLength() != width * components * height) std::abort();
        }
    }
}

inline void RunConversion(CImage& image, int index) {
    switch (index) {
        case 0:
            image.ConvertToRGB();
            break;
        case 1:
            image.ConvertToBaseColorSpace();
            image.ConvertToGray();
            break;
        default:
            image.ConvertToCMYKIndexed();
            image.ConvertToCMYK();
    }
    if (IByteStream* samples = image.GetSamples()) {
        samples->Reset();
        Drain(samples);
    }
}

// Every getter of a compression adapter.
inline void ReadCompression(DOC::IImageCompression* compression) {
    if (auto* jpeg = dynamic_cast<DOC::IJpegCompression*>(compression)) jpeg->GetTransform();
    if (auto* generic = dynamic_cast<DOC::IGenericDataCompression*>(compression)) {
        generic->GetType();
        generic->GetPredictor();
        generic->GetColors();
        generic->GetBitsPerComponent();
        generic->GetColumns();
        generic->IsEarlyChange();
    }
    if (auto* fax = dynamic_cast<DOC::ICcittFaxCompression*>(compression)) {
        fax->GetK();
        fax->GetFlags();
        fax->GetColumns();
    }
    if (auto* jbig2 = dynamic_cast<DOC::IJbig2Compression*>(compression)) Drain(jbig2->GetGlobals().Get());
}

inline void ReadImageBase(DOC::IImageBase& adapter, CImage& image) {
    adapter.GetWidth();
    adapter.GetHeight();
    adapter.GetInterpolate();
    adapter.GetResolution(CTransformMatrix(100, 0, 0, 50, 0, 0));
    ReadCompression(adapter.GetCompression());
    if (IByteStream* data = adapter.GetStream()) {
        data->Reset();
        Drain(data);
    }
    // The PNG writer goes through every row the size names.
    if (image.GetImageSize() == 0 || image.GetImageSize() > kMaxFuzzedImageBytes) return;
    const CByteStreamPtr png = new ZAZ::CMemoryStream();
    adapter.ExtractImage(png.Get(), DOC::IImageBase::eImagePNG);
}

// The adapters of the image as an image and as a stencil mask.
inline void RunAdapters(PDFDOC::CResources& resources, CImage& image) {
    const ZAZ::CObjectPtr<PDFDOC::CImage> adapter = resources.CreateImage(image, false, nullptr);
    ReadImageBase(*adapter, image);
    DOC::CColor low, high, matte;
    if (adapter->GetDecode(low, high) && (low.GetCount() < 0 || low.GetCount() > DOC::CColor::kMaxComponents))
        std::abort();
    if (adapter->GetMatte(matte) && (matte.GetCount() < 0 || matte.GetCount() > DOC::CColor::kMaxComponents))
        std::abort();
    DOC::TRenderingIntent intent;
    adapter->GetIntent(intent);
    adapter->GetBitsPerComponent();
    if (DOC::IColorSpace* colorSpace = adapter->GetColorSpace()) colorSpace->GetComponentsPerPixel();
    const ZAZ::CObjectPtr<PDFDOC::CImageMask> mask = resources.CreateImageMask(image, false, nullptr);
    ReadImageBase(*mask, image);
    mask->IsInverted();
}

// The images among the input's objects 1 to 3.
inline int ReachPDFImages(const std::uint8_t* data, std::size_t size) {
    int reached = 0;
    WithFuzzedDocument(data, size, [&reached](CFile& file, CDocument& document) {
        PDFDOC::CResources resources;
        for (int number = 1; number <= kMaxFuzzedImages; ++number) {
            CImage image(file.GetObject(number, 0), &document);
            reached += image.GetImageSize() > 0 ? 1 : 0;
            CheckGetters(image);
            RunAdapters(resources, image);
            RunFilters(image);
            RunBitonal(image, number - 1);
            RunClipping(image, number - 1);
            RunConversion(image, number - 1);
            CheckGetters(image);
        }
    });
    return reached;
}

inline int FuzzPDFImage(const std::uint8_t* data, std::size_t size) {
    ReachPDFImages(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
