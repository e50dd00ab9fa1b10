// Bitonal conversion of a PDF image and the analysis of the colours it
// holds, with their reduction.
#include <algorithm>
#include <cstring>

#include "image/pdfimagesupport.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

using namespace ImageSupport;

namespace {

bool IsDeviceSpace(CColorSpace* colorSpace) {
    return IsOfType(colorSpace, DOC::IColorSpace::eDeviceGray) ||
           IsOfType(colorSpace, DOC::IColorSpace::eDeviceRGB) ||
           IsOfType(colorSpace, DOC::IColorSpace::eDeviceCMYK);
}

// One-bit samples: one colour when every pixel has the first pixel's bit.
CImage::TColorComplexity ScanBits(ZAZ::CBufferedInputStream& samples, long long width, long long height,
                                  CColor* first) {
    const int firstByte = samples.ReadChar();
    if (firstByte < 0) return CImage::eNotAnalysable;
    const bool light = (firstByte & 0x80) != 0;
    const long long rowBytes = (width + 7) / 8;
    for (long long y = 0; y < height; ++y) {
        for (long long i = 0; i < rowBytes; ++i) {
            const int byte = y == 0 && i == 0 ? firstByte : samples.ReadChar();
            if (byte < 0) return CImage::eNotAnalysable;
            const long long left = width - 8 * i;
            // The pixels of the byte; padding bits are not looked at.
            const int mask = left > 7 ? 0xFF : (0xFF << (8 - left)) & 0xFF;
            if ((byte & mask) != (light ? mask : 0)) return CImage::eTwoColors;
        }
    }
    if (first != nullptr) {
        first->m_count = 1;
        first->m_components[0] = light ? 1.0 : 0.0;
    }
    return CImage::eOneColor;
}

// The colours of pixels of components bytes: the pixels seen first, A and
// B, and the state of the scan.
struct CColorScan {
    bool ReadPixel(ZAZ::CBufferedInputStream& samples, unsigned char* pixel) const {
        for (int k = 0; k < components; ++k) {
            const int byte = samples.ReadChar();
            if (byte < 0) return false;
            pixel[k] = static_cast<unsigned char>(byte);
        }
        return true;
    }
    bool Equal(const unsigned char* left, const unsigned char* right) const {
        return std::memcmp(left, right, static_cast<std::size_t>(components)) == 0;
    }
    // The first count bytes of pixel are equal.
    static bool IsGray(const unsigned char* pixel, int count) {
        return std::all_of(pixel, pixel + count, [pixel](unsigned char byte) { return byte == pixel[0]; });
    }
    // A third colour after A and B: grey when the three are grey (C = M = Y
    // for CMYK).
    CImage::TColorComplexity Third(const unsigned char* pixel) const {
        if (indexed) return CImage::eManyColors;
        const int compared = components == 4 ? 3 : components;
        if (compared <= 1 || (IsGray(pixel, compared) && IsGray(a, compared) && IsGray(b, compared)))
            return CImage::eGrayColors;
        return CImage::eManyColors;
    }

    int components = 1;
    bool indexed = false;
    unsigned char a[kMaxImageComponents] = {};
    unsigned char b[kMaxImageComponents] = {};
};

CImage::TColorComplexity ScanPixels(ZAZ::CBufferedInputStream& samples, CColorScan& scan, long long pixels) {
    if (!scan.ReadPixel(samples, scan.a)) return CImage::eNotAnalysable;
    CImage::TColorComplexity state = CImage::eOneColor;
    unsigned char pixel[kMaxImageComponents] = {};
    for (long long i = 1; i < pixels; ++i) {
        if (!scan.ReadPixel(samples, pixel)) return CImage::eNotAnalysable;
        if (state == CImage::eOneColor) {
            if (!scan.Equal(pixel, scan.a)) {
                std::memcpy(scan.b, pixel, sizeof pixel);
                state = CImage::eTwoColors;
            }
        } else if (state == CImage::eTwoColors) {
            if (scan.Equal(pixel, scan.a) || scan.Equal(pixel, scan.b)) continue;
            state = scan.Third(pixel);
            // More grey levels of one component need no further look.
            if (state != CImage::eGrayColors || scan.components == 1) return state;
        } else if (!CColorScan::IsGray(pixel, scan.components)) {
            return CImage::eManyColors;
        }
    }
    return state;
}

// The colour of a pixel's bytes: its palette entry for an Indexed space.
bool DecodePixel(CColorSpace* colorSpace, bool indexed, const unsigned char* pixel, CColor* color) {
    if (color == nullptr) return true;
    DOC::CColor decoded;
    if (!(indexed ? DecodePaletteEntry(colorSpace, pixel[0], decoded) : colorSpace->Decode(pixel, decoded)))
        return false;
    *color = decoded;
    return true;
}

CImage::TColorComplexity ScanBytes(ZAZ::CBufferedInputStream& samples, CColorSpace* colorSpace,
                                   long long pixels, CColor* first, CColor* second) {
    CColorScan scan;
    scan.indexed = IsOfType(colorSpace, DOC::IColorSpace::eIndexed);
    scan.components = scan.indexed ? 1 : colorSpace->GetComponentsPerPixel();
    const CImage::TColorComplexity result = ScanPixels(samples, scan, pixels);
    if (result == CImage::eOneColor || result == CImage::eTwoColors) {
        const bool decoded =
            DecodePixel(colorSpace, scan.indexed, scan.a, first) &&
            (result == CImage::eOneColor || DecodePixel(colorSpace, scan.indexed, scan.b, second));
        if (!decoded) return CImage::eNotAnalysable;
    }
    return result;
}

// One colour component of 0 and the other of 1 throughout.
bool IsBlackAndWhite(const CColor& first, const CColor& second) {
    const auto all = [&first](const CColor& color, double value) {
        return std::all_of(color.m_components, color.m_components + first.m_count,
                           [value](double component) { return component == value; });
    };
    return (all(first, 0.0) && all(second, 1.0)) || (all(first, 1.0) && all(second, 0.0));
}

// A 1 × 1 image of color in the image's colour space, the base of an
// Indexed one; the depth stays.
bool ReplaceByColor(CImage& image, const CColor& color) {
    CColorSpace* colorSpace = image.GetColorSpace();
    CObjectPtr base;
    if (IsOfType(colorSpace, DOC::IColorSpace::eIndexed)) {
        // The base as the definition writes it.
        base = static_cast<const CObjectPtr&>(*colorSpace).GetProxy()[1];
        if (!base) return false;
    }
    unsigned char bytes[kMaxImageComponents] = {};
    const int count = std::clamp(color.m_count, 0, kMaxImageComponents);
    for (int k = 0; k < count; ++k)
        bytes[k] =
            static_cast<unsigned char>(std::clamp(static_cast<int>(255 * color.m_components[k]), 0, 255));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> pixel = new ZAZ::CMemoryStream(0, ZAZ::kNeutralBufferSize);
    pixel->Write(bytes, static_cast<unsigned long>(count));
    pixel->Reset();
    if (!image.SetSamples(pixel.Get(), nullptr, CObjectPtr())) return false;
    if (base) image.SetColorSpace(base);
    image.SetWidth(1);
    image.SetHeight(1);
    return true;
}

}  // namespace

bool CImage::ConvertToBitonal(TPDFDithering method) {
    if (!*this) return false;
    if (GetBitsPerComponent() == 1) {
        // A stencil mask and a one-bit image are bitonal already.
        CColorSpace* colorSpace = IsImageMask() ? nullptr : GetColorSpace();
        if (IsOfType(colorSpace, DOC::IColorSpace::eIndexed) && IsBlackWhitePalette(colorSpace))
            SetColorSpace(new CNameObject("DeviceGray"));
        return true;
    }
    const bool gray = GetBitsPerComponent() == 8 && IsOfType(GetColorSpace(), DOC::IColorSpace::eDeviceGray);
    if (!gray && !ConvertToGray()) return false;
    CColorConversionParameters parameters;
    parameters.m_pColorSpace = GetColorSpace();
    parameters.m_bitsPerComponent = GetBitsPerComponent();
    parameters.m_width = GetWidth();
    parameters.m_height = GetHeight();
    IByteStream* samples = GetSamples();
    if (samples == nullptr || !samples->Reset()) return false;
    const CByteStreamPtr filter = new CConvertToBitonalFilter(samples, &parameters, method);
    if (!filter->IsValid() || !SetSamples(filter, nullptr, CObjectPtr())) return false;
    SetBitsPerComponent(1);
    SetColorSpace(new CNameObject("DeviceGray"));
    return true;
}

CImage::TColorComplexity CImage::ComputeColorComplexity(CColor* first, CColor* second) {
    const int bits = GetBitsPerComponent();
    CColorSpace* colorSpace = IsImageMask() ? nullptr : GetColorSpace();
    const bool indexed = IsOfType(colorSpace, DOC::IColorSpace::eIndexed);
    const bool bitPath = bits == 1 && !indexed && ComponentsOf(colorSpace) == 1;
    const bool bytePath =
        bits == 8 && (IsDeviceSpace(colorSpace) || (indexed && IsDeviceSpace(colorSpace->GetBase())));
    IByteStream* samples = GetImageSize() != 0 && (bitPath || bytePath) ? GetSamples() : nullptr;
    if (samples == nullptr || !samples->Reset()) return eNotAnalysable;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(CByteStreamPtr(samples), false, ZAZ::kNeutralBufferSize);
    const long long width = GetWidth(), height = GetHeight();
    const TColorComplexity result = bitPath ? ScanBits(*input, width, height, first)
                                            : ScanBytes(*input, colorSpace, width * height, first, second);
    samples->Reset();
    return result;
}

bool CImage::ReduceColorComplexity(TColorComplexity& result) {
    CColor first, second;
    result = ComputeColorComplexity(&first, &second);
    switch (result) {
        case eOneColor:
            return ReplaceByColor(*this, first);
        case eTwoColors:
            return IsBlackAndWhite(first, second) && !IsBitonal() && ConvertToBitonal(ePDFDitherNone);
        case eGrayColors:
            return !IsMonochrome() && ConvertToGray();
        default:
            return false;
    }
}

}  // namespace PDF
