// Conversions of a PDF image's samples into other colour spaces: device
// families, the base of an Indexed space, and palettes in another family.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/pdfimagesupport.h"
#include "radeze/bsefilterinvert.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

using namespace ImageSupport;

namespace {

// The device families' names, by DOC::IColorSpace type.
constexpr const char* kDeviceNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};

// Every palette entry has all its bytes equal; a base of one component has
// no grey palette of its own to find.
bool IsGrayPalette(const ZAZ::CSlice<unsigned char>& lookup, int entry) {
    if (entry < 2) return false;
    // A tail shorter than one entry is left out: of 7 bytes in entries of 3, bytes 0 to 2 and 3 to
    // 5 are tested. An empty lookup passes here, and the size check in
    // CConvertToBaseCSFilter::OnIsValid then refuses it.
    for (std::size_t start = 0; start + entry <= lookup.size(); start += entry) {
        if (!std::all_of(lookup.begin() + start, lookup.begin() + start + entry,
                         [&](unsigned char byte) { return byte == lookup[start]; }))
            return false;
    }
    return true;
}

}  // namespace

// Depth and colour space are set only once the new samples have been accepted. The filters handed
// in here deliver one byte per component, which is why the depth is fixed at 8.
bool CImage::Replace(ZAZ::IBasicStream<unsigned char>* samples, const CObjectPtr& colorSpace) {
    if (!SetSamples(samples, nullptr, CObjectPtr())) return false;
    SetBitsPerComponent(8);
    SetColorSpace(colorSpace);
    return true;
}

// family indexes kDeviceNames, so it must be 0 to 2. The new samples are a filter stacked on the
// present ones, and the image is changed only after that filter has proved valid. An image already
// in the target family at 8 bits is left alone and counts as converted.
bool CImage::ConvertToDevice(int family) {
    CColorSpace* colorSpace = m_pDocument != nullptr ? GetColorSpace() : nullptr;
    if (colorSpace == nullptr) return false;
    const char* target = kDeviceNames[family];
    const bool same = std::strcmp(colorSpace->GetName(), target) == 0;
    if (same && GetBitsPerComponent() == 8) return true;
    CColorConversionParameters parameters;
    parameters.m_pColorSpace = colorSpace;
    parameters.m_bitsPerComponent = GetBitsPerComponent();
    parameters.m_width = GetWidth();
    parameters.m_height = GetHeight();
    CByteStreamPtr filter;
    // Grey that stays grey changes its depth alone: a 2-bit sample of 1 becomes 85. This path also
    // takes 16-bit samples, which CConvertColorFilter refuses.
    if (same && family == DOC::IColorSpace::eDeviceGray) {
        filter = new CConvertTo8BPCFilter(GetSamples(), &parameters);
    } else {
        filter = new CConvertColorFilter(GetSamples(), &parameters, family);
        // Rows the colour space cannot convert would leave the image empty.
        if (!static_cast<CConvertColorFilter*>(filter.Get())->CanConvert()) return false;
    }
    if (!filter->IsValid() || !Replace(filter, new CNameObject(target))) return false;
    if (family == DOC::IColorSpace::eDeviceRGB) (*this)->DeleteEntry("ImageMask");
    return true;
}

bool CImage::ConvertToGray() {
    return ConvertToDevice(DOC::IColorSpace::eDeviceGray);
}

bool CImage::ConvertToRGB() {
    return ConvertToDevice(DOC::IColorSpace::eDeviceRGB);
}

bool CImage::ConvertToCMYK() {
    return ConvertToDevice(DOC::IColorSpace::eDeviceCMYK);
}

// At one bit the indices 0 and 1 can serve as grey samples themselves, since DeviceGray shows 0 as
// black and 1 as white. A black and white palette in that order needs a new label only; in the
// opposite order the samples are inverted first. Any other pair of colours answers false, and
// ConvertToBaseColorSpace goes on with the full conversion.
bool CImage::RelabelTwoColors(CColorSpace* indexed) {
    double rgb[2][3] = {};
    if (!PaletteRGB(indexed, 0, rgb[0]) || !PaletteRGB(indexed, 1, rgb[1])) return false;
    if (IsRGB(rgb[0], false) && IsRGB(rgb[1], true)) {
        SetColorSpace(new CNameObject("DeviceGray"));
        return true;
    }
    if (!IsRGB(rgb[0], true) || !IsRGB(rgb[1], false)) return false;
    const CByteStreamPtr inverted = new ZAZ::CInvertDecodeFilter(GetSamples());
    if (!inverted->IsValid() || !SetSamples(inverted, nullptr, CObjectPtr())) return false;
    SetColorSpace(new CNameObject("DeviceGray"));
    return true;
}

// Replaces each index by the palette entry it points to. An image that is not Indexed has nothing
// to resolve and answers true.
bool CImage::ConvertToBaseColorSpace() {
    CColorSpace* indexed = m_pDocument != nullptr ? GetColorSpace() : nullptr;
    if (indexed == nullptr) return false;
    if (indexed->GetType() != DOC::IColorSpace::eIndexed) return true;
    CColorSpace* base = indexed->GetBase();
    if (base == nullptr) return false;
    if (GetBitsPerComponent() == 1 && RelabelTwoColors(indexed)) return true;
    // Past the two-colour shortcut a base must be a device space; its type decides below whether
    // grey has to be inverted.
    auto* device = dynamic_cast<DOC::IDeviceColorSpace*>(base);
    if (device == nullptr) return false;
    CConvertToBaseCSParameters parameters;
    parameters.m_pColorSpace = indexed;
    parameters.m_bitsPerComponent = GetBitsPerComponent();
    parameters.m_width = GetWidth();
    parameters.m_height = GetHeight();
    // A palette such as 40 40 40, 90 90 90 in RGB lets the image become DeviceGray with a single
    // byte per pixel. The filter has to know, because its output must agree with the colour space
    // set at the end.
    parameters.m_gray = IsGrayPalette(indexed->GetLookup(), base->GetComponentsPerPixel());
    CByteStreamPtr stream = new CConvertToBaseCSFilter(GetSamples(), &parameters);
    // Grey in CMYK is how much black is missing.
    if (parameters.m_gray && device->GetDeviceType() == DOC::IDeviceColorSpace::eCMYK)
        stream = new ZAZ::CInvertDecodeFilter(stream);
    if (!stream->IsValid()) return false;
    // The base as the Indexed space knows it, whatever form the definition
    // gives it.
    return Replace(stream, parameters.m_gray ? CObjectPtr(new CNameObject("DeviceGray"))
                                             : static_cast<const CObjectPtr&>(*base));
}

// Rewrites the palette alone: the number and order of its entries stay the same, so the indices in
// the samples remain valid. If the conversion fails, the old colour space stays in place.
bool CImage::ConvertPalette(int family) {
    CColorSpace* indexed = GetColorSpace();
    if (indexed == nullptr || indexed->GetType() != DOC::IColorSpace::eIndexed) return false;
    CColorSpace* base = indexed->GetBase();
    if (base == nullptr) return false;
    const char* target = kDeviceNames[family];
    if (std::strcmp(base->GetName(), target) == 0) return true;
    const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
    const int entry = base->GetComponentsPerPixel();
    // Whole entries only: 768 bytes of RGB give 256 entries, for which a CMYK target takes 1024
    // bytes.
    const int count = entry > 0 ? static_cast<int>(lookup.size() / static_cast<std::size_t>(entry)) : 0;
    if (count == 0) return false;
    // In the order of kDeviceNames, as family indexes both.
    static constexpr int kEntrySizes[] = {1, 3, 4};
    std::vector<unsigned char> converted(static_cast<std::size_t>(count) * kEntrySizes[family]);
    bool done = false;
    switch (family) {
        case DOC::IColorSpace::eDeviceGray:
            done = base->ColorToGray(lookup.begin(), converted.data(), count);
            break;
        case DOC::IColorSpace::eDeviceRGB:
            done = base->ColorToRGB(lookup.begin(), converted.data(), count, DOC::CCMS::eFormatRGB);
            break;
        default:
            done = base->ColorToCMYK(lookup.begin(), converted.data(), count);
    }
    if (!done) return false;
    const CObjectPtr definition = new CArrayObject;
    definition->Add(new CNameObject("Indexed"));
    definition->Add(new CNameObject(target));
    // An Indexed space states its highest index, not its number of entries: 256 entries give 255.
    definition->Add(new CIntegerObject(count - 1));
    definition->Add(new CStringObject(converted.data(), static_cast<int>(converted.size())));
    SetColorSpace(definition);
    return true;
}

bool CImage::ConvertToGrayIndexed() {
    return ConvertPalette(DOC::IColorSpace::eDeviceGray);
}

bool CImage::ConvertToRGBIndexed() {
    return ConvertPalette(DOC::IColorSpace::eDeviceRGB);
}

bool CImage::ConvertToCMYKIndexed() {
    return ConvertPalette(DOC::IColorSpace::eDeviceCMYK);
}

}  // namespace PDF
