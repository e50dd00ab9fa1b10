// Resampling and antialiasing of a PDF image.

#include "image/pdfimagesupport.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

using namespace ImageSupport;

namespace {

// Why the image's colour space keeps it from being resampled; null when
// nothing does.
const char* ResamplingRefusal(CColorSpace* colorSpace) {
    // A sample here is a palette index, and averaging indices gives a wrong colour: the mean of
    // entries 2 and 4 is entry 3, which need not lie between them.
    if (IsOfType(colorSpace, DOC::IColorSpace::eIndexed)) return "indexed";
    if (IsOfType(colorSpace, DOC::IColorSpace::eDeviceN)) return "DeviceN";
    return nullptr;
}

}  // namespace

bool CImage::Resample(double horizontalFactor, double verticalFactor, TPDFDithering method) {
    CColorSpace* colorSpace = *this && !IsImageMask() ? GetColorSpace() : nullptr;
    if (colorSpace == nullptr) return false;
    if (const char* kind = ResamplingRefusal(colorSpace)) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Unable to resample {} image.", kind);
        return false;
    }
    // One factor below 1 is enough to go on: 0.5 by 1 passes, 1 by 1 and 2 by 1 do not. Written
    // with negations, the test also refuses two NaN factors.
    if (!(horizontalFactor < 1) && !(verticalFactor < 1)) return false;
    IByteStream* samples = GetSamples();
    if (samples == nullptr || !samples->Reset()) return false;
    CColorConversionParameters widening;
    widening.m_pColorSpace = colorSpace;
    widening.m_bitsPerComponent = GetBitsPerComponent();
    widening.m_width = GetWidth();
    widening.m_height = GetHeight();
    CByteStreamPtr source = samples;
    // One-bit gray is averaged in 8 bits and dithered back.
    bool bitonal = widening.m_bitsPerComponent == 1 && colorSpace->GetComponentsPerPixel() == 1;
    if (bitonal) {
        const CByteStreamPtr widened = new CConvertTo8BPCFilter(samples, &widening);
        bitonal = widened->IsValid();
        // When widening fails, bitonal turns false and the one-bit samples go to the resampler as
        // they are.
        if (bitonal) source = widened;
    }
    CResampleParameters record;
    record.m_pColorSpace = colorSpace;
    record.m_bitsPerComponent = bitonal ? 8 : widening.m_bitsPerComponent;
    record.m_width = widening.m_width;
    record.m_height = widening.m_height;
    record.m_horizontalFactor = horizontalFactor;
    record.m_verticalFactor = verticalFactor;
    CByteStreamPtr filter = new CResampleFilter(source, &record);
    if (!filter->IsValid()) return false;
    // The record is passed by address and read back after the filter is built. Factors of 1 there
    // mean nothing to scale, so the image keeps its samples and the call still succeeds.
    if (record.m_horizontalFactor == 1 && record.m_verticalFactor == 1) return true;
    if (bitonal) {
        CColorConversionParameters gray = widening;
        gray.m_bitsPerComponent = 8;
        gray.m_width = record.m_width;
        gray.m_height = record.m_height;
        filter = new CConvertToBitonalFilter(filter, &gray, method);
        if (!filter->IsValid()) return false;
    }
    // Samples are replaced before the size and resolution, so a refusal here leaves those as they
    // were. The depth needs no update, since bitonal data are back at one bit.
    if (!SetSamples(filter, nullptr, CObjectPtr())) return false;
    SetWidth(record.m_width);
    SetHeight(record.m_height);
    // Resolution scales with the pixel count, which keeps the printed size: 300 dpi at a factor of
    // 0.5 becomes 150.
    SetXDPI(GetXDPI() * record.m_horizontalFactor);
    SetYDPI(GetYDPI() * record.m_verticalFactor);
    return true;
}

bool CImage::Antialias(int factor) {
    if (!*this || IsImageMask() || GetBitsPerComponent() != 1 || factor < 1) return false;
    CColorSpace* colorSpace = GetColorSpace();
    if (colorSpace == nullptr || colorSpace->GetComponentsPerPixel() != 1) return false;
    // Light and dark of other palettes are no gray levels.
    if (IsOfType(colorSpace, DOC::IColorSpace::eIndexed) && !IsBlackWhitePalette(colorSpace)) return false;
    IByteStream* samples = GetSamples();
    if (samples == nullptr || !samples->Reset()) return false;
    CAntialiasParameters record;
    record.m_width = GetWidth();
    record.m_height = GetHeight();
    record.m_factor = factor;
    const CByteStreamPtr filter = new CAntialiasFilter(samples, &record);
    if (!filter->IsValid() || !SetSamples(filter, nullptr, CObjectPtr())) return false;
    // Rounds up so that a partial block at the edge still gets a pixel: width 101 with factor 4
    // gives (101 + 3) / 4 = 26. The sum is taken in long long because a large factor could
    // overflow int.
    SetWidth(static_cast<int>((static_cast<long long>(record.m_width) + factor - 1) / factor));
    SetHeight(static_cast<int>((static_cast<long long>(record.m_height) + factor - 1) / factor));
    SetBitsPerComponent(8);
    SetColorSpace(new CNameObject("DeviceGray"));
    return true;
}

}  // namespace PDF
