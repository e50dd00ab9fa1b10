/*
 * Converts colours of a colour space to RGB, CMYK, gray and XYZ, either as floating-point
 * components or as rows of 8-bit pixels. The base class packs components into one pixel in the
 * layout its profile expects and sends it through a transform of the colour engine, which it
 * creates once per output format and owns. The device spaces and the YCC space replace some of
 * these routes with direct arithmetic that needs no engine. Failure is reported as false, except
 * for calibration queries, which throw.
 */
#include "cvrndoc/doccolorspaceimpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "radeze/bseerror.h"

namespace DOC {

namespace {

// "Unknown fatal error.": the calibration of a space that has none.
constexpr TPDFErrorCode kUnknownFatalError = 0x8030FFFF;

double Limit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Truncates instead of rounding: 0.5 gives 127, and only 1 or more gives 255. Values outside 0 to
// 1 are caught first, because converting an out-of-range double to a byte is undefined.
unsigned char ToByte(double v) {
    return v < 0 ? 0 : v > 1 ? 255 : static_cast<unsigned char>(255 * v);
}

// The 8-bit Lab pixel encodes L* as 255 for 100 and a*, b* offset by 128,
// whatever range the colour space gives its components.
void MakeLabPixel(const CColor& color, unsigned char* pixel) {
    // Written so that a component that is no number gives 0.
    const auto byte = [](double v) { return static_cast<unsigned char>(v >= 0 ? (v < 255 ? v : 255) : 0); };
    // The added 0.5 rounds to the nearest byte: L* 50 gives 127.5 + 0.5 = 128.
    pixel[0] = byte(color.m_components[0] * 255 / 100 + 0.5);
    // 128 is the offset and 0.5 the rounding, so a* = 0 gives 128 and a* = -128 gives 0.
    pixel[1] = byte(color.m_components[1] + 128.5);
    pixel[2] = byte(color.m_components[2] + 128.5);
}

// An index outside the list gives null, not an error.
const char* Colorant(const char* const* names, int count, int index) {
    return index >= 0 && index < count ? names[index] : nullptr;
}

// Callers test this before PutRGB, which writes any format other than BGRA as three bytes.
bool IsRGBFormat(CCMS::TColorFormat format) {
    return format == CCMS::eFormatRGB || format == CCMS::eFormatBGRA;
}

// Writes one RGB pixel as R, G, B or as B, G, R, 255; the next pixel.
unsigned char* PutRGB(unsigned char* p, CCMS::TColorFormat format, unsigned char r, unsigned char g,
                      unsigned char b) {
    if (format == CCMS::eFormatBGRA) {
        p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        return p + 4;
    }
    p[0] = r, p[1] = g, p[2] = b;
    return p + 3;
}

}  // namespace

// The transforms and the profile belong to the colour space; the engine m_pCMS is not deleted
// here.
CColorSpace::~CColorSpace() {
    for (CColorTransform* transform : m_transforms) delete transform;
    delete m_pProfile;
}

void CColorSpace::GetWhitePoint(CColor&) const {
    // Thrown as a pointer to const, so a handler must catch const ZAZ::CError*; one for a plain
    // ZAZ::CError* or for the object itself does not match.
    throw static_cast<const ZAZ::CError*>(new ZAZ::CError(kUnknownFatalError));
}

void CColorSpace::GetBlackPoint(CColor&) const {
    throw static_cast<const ZAZ::CError*>(new ZAZ::CError(kUnknownFatalError));
}

void CColorSpace::GetGamma(CColor&) const {
    throw static_cast<const ZAZ::CError*>(new ZAZ::CError(kUnknownFatalError));
}

void CColorSpace::GetMatrix(ZAZ::CSlice<double>&) const {
    throw static_cast<const ZAZ::CError*>(new ZAZ::CError(kUnknownFatalError));
}

int CColorSpace::ComponentCount() const {
    // Counting components changes nothing, whatever the interface's constness.
    return const_cast<CColorSpace*>(this)->GetComponentsPerPixel();
}

// Holds a minimum and maximum per component, those of component i at 2 * i and 2 * i + 1. The
// default of 0 to 1 is filled in on the first call, unless a constructor has already set a range,
// as that of CColorSpaceYCC does.
ZAZ::CSlice<double> CColorSpace::GetRange() const {
    if (m_range.empty()) {
        const int n = ComponentCount();
        for (int i = 0; i < n; ++i) m_range.insert(m_range.end(), {0.0, 1.0});
    }
    return ZAZ::CSlice<double>(m_range.data(), m_range.size());
}

bool CColorSpace::Decode(const unsigned char* samples, CColor& color) const {
    const int n = ComponentCount();
    // Guards the fixed array in CColor; on false the colour is left untouched.
    if (n < 0 || n > CColor::kMaxComponents) return false;
    const ZAZ::CSlice<double> range = GetRange();
    color.m_count = n;
    for (int i = 0; i < n; ++i) {
        const double low = range[2 * i], high = range[2 * i + 1];
        // Spreads 0 to 255 over the component's range: for -0.5 to 0.5, sample 0 gives -0.5 and
        // 255 gives 0.5.
        color.m_components[i] = low + (high - low) * samples[i] / 255;
    }
    return true;
}

// Packs a colour into the layout named by m_pixelFormat, which is also the input layout given to
// the transform in Convert; the two must agree. Gray, RGB and CMYK components are taken as 0 to 1
// without a look at GetRange, Lab has its fixed encoding, and other layouts scale each component
// from its range to a byte.
void CColorSpace::MakePixel(const CColor& color, unsigned char* pixel) const {
    int direct = 0;
    switch (m_pixelFormat) {
        case CCMS::eFormatGray:
            direct = 1;
            break;
        case CCMS::eFormatRGB:
            direct = 3;
            break;
        case CCMS::eFormatCMYK:
            direct = 4;
            break;
        case CCMS::eFormatLab:
            MakeLabPixel(color, pixel);
            return;
        default:
            break;
    }
    if (direct > 0) {
        for (int i = 0; i < direct; ++i) pixel[i] = ToByte(color.m_components[i]);
        return;
    }
    // The pixel buffers of the callers hold kMaxComponents bytes, so no more are written.
    const int n = std::min(ComponentCount(), static_cast<int>(CColor::kMaxComponents));
    const ZAZ::CSlice<double> range = GetRange();
    for (int i = 0; i < n; ++i) {
        const double low = range[2 * i], high = range[2 * i + 1];
        // An empty range holds only its minimum.
        if (!(high > low)) {
            pixel[i] = 0;
            continue;
        }
        // Limited first so that the scaled value fits a byte. For a range of -0.5 to 0.5, the
        // component 0 gives 0.5 * 255 = 127.5, cut to 127.
        const double v = std::clamp(color.m_components[i], low, high);
        pixel[i] = static_cast<unsigned char>((v - low) / (high - low) * 255);
    }
}

// The transform is cached by output format alone. Target profile and black point setting matter
// only on the call that creates it, so a format must always come with the same profile; the
// callers here ensure this by taking it from the engine. A failed creation leaves null and is
// tried again next time.
bool CColorSpace::Convert(CColorProfile* target, CCMS::TColorFormat format, const unsigned char* source,
                          unsigned char* output, int count) const {
    // Also keeps the index into m_transforms within bounds.
    if (format < 0 || format >= CCMS::kFormatCount) return false;
    CColorTransform*& transform = m_transforms[format];
    if (transform == nullptr && m_pCMS != nullptr) {
        transform =
            m_pCMS->CreateTransform(m_pProfile, target, m_pixelFormat, format, CCMS::eRelativeColorimetric,
                                    m_pCMS->GetBlackPointCompensation(), true);
    }
    return transform != nullptr && transform->TransformColor(source, output, count);
}

bool CColorSpace::ColorToAlternate(const unsigned char* source, unsigned char* target, int count) const {
    if (count < 0) return false;
    // The base class treats the space as its own alternate and copies the samples; memmove lets
    // the buffers overlap.
    std::memmove(target, source, static_cast<std::size_t>(count) * ComponentCount());
    return true;
}

bool CColorSpace::ColorToRGB(const CColor& color, double* rgb) const {
    // Zero-filled so that bytes MakePixel does not write have a defined value.
    unsigned char pixel[CColor::kMaxComponents] = {};
    unsigned char out[4];
    MakePixel(color, pixel);
    if (!ColorToRGB(pixel, out, 1, CCMS::eFormatBGRA)) return false;
    // The pixel comes back as B, G, R and a fourth byte that is ignored, hence the reversed
    // indices.
    rgb[0] = out[2] / 255.0;
    rgb[1] = out[1] / 255.0;
    rgb[2] = out[0] / 255.0;
    return true;
}

bool CColorSpace::ColorToCMYK(const CColor& color, double* cmyk) const {
    unsigned char pixel[CColor::kMaxComponents] = {};
    unsigned char out[4];
    MakePixel(color, pixel);
    // Going through one 8-bit pixel limits the result to steps of 1/255.
    if (!ColorToCMYK(pixel, out, 1)) return false;
    for (int i = 0; i < 4; ++i) cmyk[i] = out[i] / 255.0;
    return true;
}

bool CColorSpace::ColorToGray(const CColor& color, double& gray) const {
    unsigned char pixel[CColor::kMaxComponents] = {};
    unsigned char out;
    MakePixel(color, pixel);
    // The engine is tested first because the profile is fetched from it; the same order holds in
    // the pixel conversions below.
    if (m_pCMS == nullptr || !Convert(m_pCMS->GetGrayProfile(), CCMS::eFormatGray, pixel, &out, 1))
        return false;
    gray = out / 255.0;
    return true;
}

// Here count is in pixels while the output is 16-bit values; the cast only fits them to the byte
// pointer that Convert takes.
bool CColorSpace::ColorToXYZ(const unsigned char* source, unsigned short* target, int count) const {
    return m_pCMS != nullptr && Convert(m_pCMS->GetXYZProfile(), CCMS::eFormatXYZ, source,
                                        reinterpret_cast<unsigned char*>(target), count);
}

bool CColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                             CCMS::TColorFormat format) const {
    return m_pCMS != nullptr && Convert(m_pCMS->GetRGBProfile(), format, source, target, count);
}

bool CColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    return m_pCMS != nullptr && Convert(m_pCMS->GetCMYKProfile(), CCMS::eFormatCMYK, source, target, count);
}

bool CColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    return m_pCMS != nullptr && Convert(m_pCMS->GetGrayProfile(), CCMS::eFormatGray, source, target, count);
}

CDeviceGrayColorSpace::CDeviceGrayColorSpace(CCMS* engine) : CColorSpace(engine) {
    // Without an engine there is no profile, but the gray, RGB and CMYK conversions below still
    // work, as they use neither.
    m_pProfile = engine != nullptr ? engine->CreateGrayProfile() : nullptr;
    m_pixelFormat = CCMS::eFormatGray;
}

const char* CDeviceGrayColorSpace::GetColorantName(int index) const {
    static const char* const kNames[] = {"Gray"};
    return Colorant(kNames, 1, index);
}

bool CDeviceGrayColorSpace::ColorToRGB(const CColor& color, double* rgb) const {
    rgb[0] = rgb[1] = rgb[2] = Limit(color.m_components[0]);
    return true;
}

bool CDeviceGrayColorSpace::ColorToCMYK(const CColor& color, double* cmyk) const {
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    // Gray is printed with black ink alone: 0.25 becomes k = 0.75.
    cmyk[3] = 1 - Limit(color.m_components[0]);
    return true;
}

bool CDeviceGrayColorSpace::ColorToGray(const CColor& color, double& gray) const {
    gray = Limit(color.m_components[0]);
    return true;
}

bool CDeviceGrayColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                       CCMS::TColorFormat format) const {
    if (!IsRGBFormat(format) || count < 0) return false;
    // Each source byte grows to three or four, so the buffers must not overlap: the first pixel
    // written would cover source bytes not yet read.
    for (int i = 0; i < count; ++i) target = PutRGB(target, format, source[i], source[i], source[i]);
    return true;
}

bool CDeviceGrayColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    for (int i = 0; i < count; ++i, target += 4) {
        target[0] = target[1] = target[2] = 0;
        target[3] = static_cast<unsigned char>(255 - source[i]);
    }
    // A negative count skips the loop and is reported here as failure.
    return count >= 0;
}

bool CDeviceGrayColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    if (count < 0) return false;
    // Source and target may be the same buffer, which needs no copy, or overlap, which memmove
    // handles.
    if (source != target) std::memmove(target, source, static_cast<std::size_t>(count));
    return true;
}

CDeviceRGBColorSpace::CDeviceRGBColorSpace(CCMS* engine) : CColorSpace(engine) {
    m_pProfile = engine != nullptr ? engine->CreatesRGBProfile() : nullptr;
    m_pixelFormat = CCMS::eFormatRGB;
}

const char* CDeviceRGBColorSpace::GetColorantName(int index) const {
    static const char* const kNames[] = {"Red", "Green", "Blue"};
    // The count passed must match the length of kNames, since it is the only bound on the index.
    return Colorant(kNames, 3, index);
}

bool CDeviceRGBColorSpace::ColorToRGB(const CColor& color, double* rgb) const {
    for (int i = 0; i < 3; ++i) rgb[i] = Limit(color.m_components[i]);
    return true;
}

bool CDeviceRGBColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                      CCMS::TColorFormat format) const {
    if (!IsRGBFormat(format) || count < 0) return false;
    // RGB output has the source's layout and is copied whole, also in place. BGRA output is wider
    // than its source, so the loop below needs separate buffers.
    if (format == CCMS::eFormatRGB) {
        if (source != target) std::memmove(target, source, static_cast<std::size_t>(count) * 3);
        return true;
    }
    for (int i = 0; i < count; ++i, source += 3)
        target = PutRGB(target, format, source[0], source[1], source[2]);
    return true;
}

CDeviceCMYKColorSpace::CDeviceCMYKColorSpace(CCMS* engine) : CColorSpace(engine) {
    m_pProfile = engine != nullptr ? engine->CreateCMYKProfile() : nullptr;
    m_pixelFormat = CCMS::eFormatCMYK;
}

const char* CDeviceCMYKColorSpace::GetColorantName(int index) const {
    static const char* const kNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
    return Colorant(kNames, 4, index);
}

// CMYK output needs neither engine nor profile: components are only limited to 0 to 1, and pixels
// are copied as they are in the overload below.
bool CDeviceCMYKColorSpace::ColorToCMYK(const CColor& color, double* cmyk) const {
    for (int i = 0; i < 4; ++i) cmyk[i] = Limit(color.m_components[i]);
    return true;
}

bool CDeviceCMYKColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    if (count < 0) return false;
    if (source != target) std::memmove(target, source, static_cast<std::size_t>(count) * 4);
    return true;
}

CColorSpaceYCC::CColorSpaceYCC(CCMS* engine) : CColorSpace(engine) {
    // Y runs from 0 to 1 and both chroma components are centred on 0. Setting the range here keeps
    // GetRange from filling in 0 to 1 for all three.
    m_range = {0, 1, -0.5, 0.5, -0.5, 0.5};
}

const char* CColorSpaceYCC::GetColorantName(int index) const {
    static const char* const kNames[] = {"Y", "Cb", "Cr"};
    return Colorant(kNames, 3, index);
}

bool CColorSpaceYCC::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                CCMS::TColorFormat format) const {
    if (!IsRGBFormat(format) || count < 0) return false;
    for (int i = 0; i < count; ++i, source += 3) {
        // Bytes have no exact centre: 128 / 255 - 0.5 is about 0.002, not 0. The pixel 128, 128,
        // 128 therefore decodes to 128, 127, 128 after truncation.
        const double y = source[0] / 255.0, cb = source[1] / 255.0 - 0.5, cr = source[2] / 255.0 - 0.5;
        // The factors follow from the luma weights in RGBToColor: 1.402 = 2 * (1 - 0.299) and
        // 1.772 = 2 * (1 - 0.114). Change them only together.
        const double r = y + 1.402 * cr;
        const double g = y - 0.3441362862010222 * cb - 0.7141362862010222 * cr;
        const double b = y + 1.772 * cb;
        target = PutRGB(target, format, ToByte(r), ToByte(g), ToByte(b));
    }
    return true;
}

bool CColorSpaceYCC::RGBToColor(const unsigned char* rgb, unsigned char* ycc, int count) const {
    if (count < 0) return false;
    for (int i = 0; i < count; ++i, rgb += 3, ycc += 3) {
        // All three bytes are read before any is written and both pointers advance by three, so
        // the conversion also works in place.
        const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        ycc[0] = ToByte(y);
        // The factor is 1 / 1.772, and 1 / 1.402 for Cr, which brings the differences to -0.5 to
        // 0.5; adding 0.5 makes them fit a byte. Black gives 0, 127, 127, since 127.5 is
        // truncated.
        ycc[1] = ToByte(0.5643340857787811 * (b - y) + 0.5);
        ycc[2] = ToByte(0.7132667617689015 * (r - y) + 0.5);
    }
    return true;
}

}  // namespace DOC
