// Bitonal conversion of a PDF image and the analysis of the colours it
// holds, with their reduction.
#include <algorithm>
#include <cstring>
#include <vector>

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

// Pixels read and looked at a time: a scan of millions of pixels then
// costs a read per block and a loop over bytes, not a read per byte.
constexpr long long kScanBlockPixels = 16384;

// The colours of pixels of components bytes: the pixels seen first, A and
// B, and the state of the scan.
struct CColorScan {
    bool Equal(const unsigned char* left, const unsigned char* right) const {
        for (int k = 0; k < components; ++k)
            if (left[k] != right[k]) return false;
        return true;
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
    // Takes the next pixel; true when the verdict is reached and stands
    // whatever the pixels after it hold.
    bool Take(const unsigned char* pixel) {
        if (state == CImage::eNotAnalysable) {
            std::memcpy(a, pixel, static_cast<std::size_t>(components));
            state = CImage::eOneColor;
        } else if (state == CImage::eOneColor) {
            if (!Equal(pixel, a)) {
                std::memcpy(b, pixel, static_cast<std::size_t>(components));
                state = CImage::eTwoColors;
            }
        } else if (state == CImage::eTwoColors) {
            if (Equal(pixel, a) || Equal(pixel, b)) return false;
            state = Third(pixel);
            // More grey levels of one component need no further look.
            return state != CImage::eGrayColors || components == 1;
        } else if (!IsGray(pixel, components)) {
            state = CImage::eManyColors;
            return true;
        }
        return false;
    }

    int components = 1;
    bool indexed = false;
    // No pixel taken yet while not analysable.
    CImage::TColorComplexity state = CImage::eNotAnalysable;
    unsigned char a[kMaxImageComponents] = {};
    unsigned char b[kMaxImageComponents] = {};
};

// Reads up to size bytes, fewer only where the samples end.
unsigned long ReadBlock(ZAZ::CBufferedInputStream& samples, unsigned char* data, unsigned long size) {
    unsigned long got = 0;
    while (got < size) {
        const unsigned long read = samples.Read(data + got, size - got);
        if (read == 0) break;
        got += read;
    }
    return got;
}

// Samples that end before the last pixel leave the image not analysable,
// unless the pixels before decided it.
CImage::TColorComplexity ScanPixels(ZAZ::CBufferedInputStream& samples, CColorScan& scan, long long pixels) {
    const auto components = static_cast<unsigned long>(scan.components);
    std::vector<unsigned char> block(static_cast<std::size_t>(kScanBlockPixels) * components);
    // A block of A alone, so that a block of one colour costs one comparison.
    std::vector<unsigned char> first;
    for (long long left = pixels; left > 0;) {
        const long long wanted = std::min(left, kScanBlockPixels);
        const unsigned long size = static_cast<unsigned long>(wanted) * components;
        const unsigned long got = ReadBlock(samples, block.data(), size);
        if (scan.state == CImage::eOneColor && first.empty()) {
            first.resize(block.size());
            for (std::size_t i = 0; i < first.size(); ++i) first[i] = scan.a[i % components];
        }
        const bool alike =
            scan.state == CImage::eOneColor && std::memcmp(block.data(), first.data(), got) == 0;
        for (unsigned long at = 0; !alike && at + components <= got; at += components)
            if (scan.Take(block.data() + at)) return scan.state;
        if (got < size) return CImage::eNotAnalysable;
        left -= wanted;
    }
    return scan.state;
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
