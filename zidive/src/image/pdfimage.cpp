#include "zidive/image/pdfimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilterinvert.h"
#include "radeze/bsefilterjpx.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdffilter.h"
#include "zidive/file/pdfstream.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Bits of the widest sample.
constexpr int kMaxBitsPerComponent = 16;

// A component's samples mapped linearly: sample × scale + offset, rounded
// and clamped to the sample's range.
struct TSampleMap {
    double scale = 1.0;
    double offset = 0.0;

    int Apply(int sample, int maximum) const {
        const double mapped = std::floor(sample * scale + offset + 0.5);
        // Decode values beyond a double's range make infinite or undefined
        // results, which count as 0.
        if (!(mapped > 0)) return 0;
        return mapped >= maximum ? maximum : static_cast<int>(mapped);
    }
};

// Maps every sample through its component's map. Samples below 8 bits go
// through one byte table per phase (the component of a byte's first sample),
// restarting at each row, whose last byte may hold padding; 16-bit samples
// are mapped whole, a low byte that did not fit waiting for the next read.
class CDecodeMapFilter : public ZAZ::CBufferedDecodeFilter {
public:
    CDecodeMapFilter(IByteStream* source, int bits, unsigned long long rowSize,
                     const std::vector<TSampleMap>& maps)
        : CBufferedDecodeFilter(source, nullptr), m_bits(bits), m_rowSize(rowSize), m_maps(maps) {
        if (bits <= 8) BuildTables();
    }

    bool OnReset() override {
        m_rowOffset = 0;
        m_phase = 0;
        m_pendingLow = -1;
        return CBufferedDecodeFilter::OnReset();
    }

    unsigned long OnRead(unsigned char* data, unsigned long size) override {
        if (data == nullptr || size == 0 || !ZAZ::IsValidPointer(m_input.Get())) return 0;
        const unsigned long stored = m_bits <= 8 ? ReadBytes(data, size) : ReadWords(data, size);
        m_position += static_cast<long long>(stored);
        return stored;
    }

private:
    int Components() const { return static_cast<int>(m_maps.size()); }

    void BuildTables() {
        const int perByte = 8 / m_bits;
        const int maximum = (1 << m_bits) - 1;
        m_tables.resize(static_cast<std::size_t>(Components()) * 256);
        for (int phase = 0; phase < Components(); ++phase) {
            for (int byte = 0; byte < 256; ++byte) {
                int mapped = 0;
                for (int s = 0; s < perByte; ++s) {
                    const int shift = 8 - m_bits * (s + 1);
                    const int sample = (byte >> shift) & maximum;
                    mapped |= m_maps[(phase + s) % Components()].Apply(sample, maximum) << shift;
                }
                m_tables[static_cast<std::size_t>(phase) * 256 + byte] = static_cast<unsigned char>(mapped);
            }
        }
    }

    unsigned long ReadBytes(unsigned char* data, unsigned long size) {
        const int step = 8 / m_bits % Components();
        unsigned long stored = 0;
        while (stored < size) {
            const int byte = m_input->ReadChar();
            if (byte < 0) {
                m_endOfData = true;
                break;
            }
            data[stored++] = m_tables[static_cast<std::size_t>(m_phase) * 256 + byte];
            m_phase = (m_phase + step) % Components();
            if (++m_rowOffset == m_rowSize) {
                m_rowOffset = 0;
                m_phase = 0;
            }
        }
        return stored;
    }

    unsigned long ReadWords(unsigned char* data, unsigned long size) {
        unsigned long stored = 0;
        if (m_pendingLow >= 0) {
            data[stored++] = static_cast<unsigned char>(m_pendingLow);
            m_pendingLow = -1;
        }
        while (stored < size) {
            const int high = m_input->ReadChar();
            const int low = high < 0 ? -1 : m_input->ReadChar();
            if (low < 0) {
                m_endOfData = true;
                break;
            }
            const int mapped = m_maps[m_phase].Apply(high << 8 | low, 0xFFFF);
            m_phase = (m_phase + 1) % Components();
            data[stored++] = static_cast<unsigned char>(mapped >> 8);
            if (stored < size)
                data[stored++] = static_cast<unsigned char>(mapped);
            else
                m_pendingLow = mapped & 0xFF;
        }
        return stored;
    }

    const int m_bits;
    const unsigned long long m_rowSize;
    const std::vector<TSampleMap> m_maps;
    std::vector<unsigned char> m_tables;
    unsigned long long m_rowOffset = 0;
    int m_phase = 0;
    int m_pendingLow = -1;
};

// The decode pair of every component when a sample means its value as
// stored: the index range for an Indexed space, else the colour space's
// range.
std::vector<std::pair<double, double>> DefaultDecode(CColorSpace* colorSpace, int components, int bits) {
    std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(components), {0.0, 1.0});
    if (colorSpace == nullptr) return ranges;
    if (colorSpace->GetType() == DOC::IColorSpace::eIndexed) {
        ranges[0] = {0.0, static_cast<double>((1 << bits) - 1)};
        return ranges;
    }
    const ZAZ::CSlice<double> range = colorSpace->GetRange();
    for (int i = 0; i < components && 2 * static_cast<std::size_t>(i) + 1 < range.size(); ++i)
        ranges[i] = {range[2 * i], range[2 * i + 1]};
    return ranges;
}

// The number at index of an array; 0 for anything else.
double RealAt(const CObjectPtr& array, int index) {
    const CObjectPtr value = array.GetProxy()[index];
    return value != nullptr ? value->GetRealValue() : 0.0;
}

bool BooleanOf(const CObjectPtr& value) {
    return value != nullptr && value->GetBooleanValue();
}

// The device families' names, by DOC::IColorSpace type.
constexpr const char* kDeviceNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};

bool IsRGB(const double* rgb, bool white) {
    return std::all_of(rgb, rgb + 3, [white](double value) { return white ? value > 0.99 : value < 0.01; });
}

// Every palette entry has all its bytes equal; a base of one component has
// no grey palette of its own to find.
bool IsGrayPalette(const ZAZ::CSlice<unsigned char>& lookup, int entry) {
    if (entry < 2) return false;
    for (std::size_t start = 0; start + entry <= lookup.size(); start += entry) {
        if (!std::all_of(lookup.begin() + start, lookup.begin() + start + entry,
                         [&](unsigned char byte) { return byte == lookup[start]; }))
            return false;
    }
    return true;
}

int ComponentsOf(CColorSpace* colorSpace) {
    return colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 1;
}

// Palette entry index of an Indexed space decoded by its base; an index
// beyond the palette takes its last entry. False for a palette without
// entries or a base that does not decode.
bool DecodePaletteEntry(CColorSpace* indexed, long long index, DOC::CColor& color) {
    CColorSpace* base = indexed->GetBase();
    if (base == nullptr) return false;
    const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
    const int entry = base->GetComponentsPerPixel();
    if (entry < 1 || entry > kMaxImageComponents || lookup.size() < static_cast<std::size_t>(entry))
        return false;
    const long long last = static_cast<long long>(lookup.size() / static_cast<std::size_t>(entry)) - 1;
    const auto start =
        static_cast<std::size_t>(std::clamp(index, 0LL, last)) * static_cast<std::size_t>(entry);
    return base->Decode(lookup.begin() + start, color);
}

// The same entry in RGB.
bool PaletteRGB(CColorSpace* indexed, long long index, double* rgb) {
    DOC::CColor color;
    return DecodePaletteEntry(indexed, index, color) && indexed->GetBase()->ColorToRGB(color, rgb);
}

}  // namespace

CImage::CImage(const CObjectPtr& object, CDocument* document) : CTypedObject(object), m_pDocument(document) {
    // JPEG 2000 data fill in the depth and colour space the dictionary lacks
    // when their decoder is made: made now, every size agrees from the first
    // question on.
    if (*this && IsJPX() && !IsImageMask() &&
        (!Lookup("BitsPerComponent", "BPC") || !Lookup("ColorSpace", "CS")))
        GetSamples();
}

CImage::CImage(const CImage& other) = default;

CImage& CImage::operator=(const CImage& other) = default;

CImage::~CImage() = default;

CObjectPtr CImage::Lookup(const char* key, const char* abbreviation) const {
    const CObjectPtr value = GetProxy()[key];
    return value || abbreviation == nullptr ? value : GetProxy()[abbreviation];
}

void CImage::SetEntry(const char* key, const CObjectPtr& value) {
    if (*this) (*this)->AddEntry(key, value);
}

bool CImage::IsImage() const {
    return SubtypeIs("Image");
}

void CImage::SetImage() {
    SetType("XObject");
    SetSubtype("Image");
}

int CImage::GetWidth() const {
    return IntegerOf(Lookup("Width", "W"));
}

int CImage::GetHeight() const {
    return IntegerOf(Lookup("Height", "H"));
}

int CImage::GetBitsPerComponent() const {
    const CObjectPtr bits = Lookup("BitsPerComponent", "BPC");
    return bits ? bits->GetIntegerValue() : 1;
}

bool CImage::IsImageMask() const {
    return BooleanOf(Lookup("ImageMask", "IM"));
}

bool CImage::GetInterpolate() const {
    return BooleanOf(Lookup("Interpolate", nullptr));
}

CObjectPtr CImage::GetDecode() const {
    return Lookup("Decode", "D");
}

CObjectPtr CImage::GetMask() const {
    return Lookup("Mask", nullptr);
}

CObjectPtr CImage::GetAlternates() const {
    return Lookup("Alternates", nullptr);
}

CImage CImage::GetSMask() const {
    return CImage(Lookup("SMask", nullptr), m_pDocument);
}

bool CImage::GetMatte(double* values, int& count) const {
    const CObjectPtr matte = Lookup("Matte", nullptr);
    if (!IsArray(matte)) return false;
    count = std::min(matte->GetSize(), kMaxImageComponents);
    for (int i = 0; i < count; ++i) values[i] = RealAt(matte, i);
    return true;
}

const char* CImage::GetFilterName() const {
    const CObjectPtr filter = Lookup("Filter", nullptr);
    const char* name = NameOf(filter);
    return name != nullptr ? name : "";
}

bool CImage::IsJPX() const {
    CObjectPtr filter = Lookup("Filter", nullptr);
    if (IsArray(filter)) filter = filter.GetProxy()[filter->GetSize() - 1];
    return NameIs(filter, "JPXDecode");
}

CColorSpace* CImage::MakeColorSpace(const CObjectPtr& definition) {
    if (m_pDocument != nullptr) return CColorSpace::Create(m_pDocument, definition);
    m_ownColorSpace = CColorSpace::Create(nullptr, definition);
    return m_ownColorSpace.Get();
}

CColorSpace* CImage::DeviceGray() {
    if (m_pDocument != nullptr) return m_pDocument->CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    if (m_ownGray == nullptr) m_ownGray = CColorSpace::Create(nullptr, "DeviceGray");
    return m_ownGray.Get();
}

CColorSpace* CImage::GetColorSpace() {
    if (!*this) return m_pColorSpace;
    if (m_pColorSpace != nullptr) return m_pColorSpace;
    if (IsImageMask()) return DeviceGray();
    CObjectPtr definition = Lookup("ColorSpace", nullptr);
    if (!definition && IsJPX()) {
        // Decoding JPEG 2000 data stores the colour space they describe.
        GetSamples();
        definition = Lookup("ColorSpace", nullptr);
    }
    if (!definition) definition = Lookup("CS", nullptr);
    if (definition) m_pColorSpace = MakeColorSpace(definition);
    return m_pColorSpace != nullptr ? m_pColorSpace : DeviceGray();
}

ZAZ::IBasicStream<unsigned char>* CImage::GetSamples() {
    if (m_samples == nullptr && *this) {
        // Cached before the decode array is read: resolving the colour space
        // of JPEG 2000 data may ask for the samples again.
        m_samples = (*this)->GetDecodedStream();
        if (m_samples != nullptr) m_samples = ApplyDecode(m_samples);
    }
    return m_samples.Get();
}

CByteStreamPtr CImage::ApplyDecode(const CByteStreamPtr& decoded) {
    const CObjectPtr decode = GetDecode();
    if (!IsArray(decode) || decode->GetSize() < 2) return decoded;
    CColorSpace* colorSpace = GetColorSpace();
    const int bits = IsImageMask() ? 1 : GetBitsPerComponent();
    const int components = IsImageMask() ? 1 : ComponentsOf(colorSpace);
    const unsigned long long rowSize = GetRowSize();
    if (rowSize == 0 || !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) return decoded;
    const auto defaults = DefaultDecode(IsImageMask() ? nullptr : colorSpace, components, bits);
    const int maximum = (1 << bits) - 1;
    std::vector<TSampleMap> maps(static_cast<std::size_t>(components));
    bool identity = true, reversed = true;
    for (int i = 0; i < components; ++i) {
        const auto [low, high] = defaults[i];
        double min = low, max = high;
        if (2 * i + 1 < decode->GetSize()) {
            min = RealAt(decode, 2 * i);
            max = RealAt(decode, 2 * i + 1);
        }
        identity = identity && min == low && max == high;
        reversed = reversed && min == high && max == low;
        if (high == low) {
            maps[i] = {0.0, 0.0};
        } else {
            // The decoded value min + v × (max − min) / maximum, brought back
            // to a sample of the default range.
            maps[i] = {(max - min) / (high - low), (min - low) / (high - low) * maximum};
        }
    }
    if (identity) return decoded;
    if (reversed) return new ZAZ::CInvertDecodeFilter(decoded);
    return new CDecodeMapFilter(decoded, bits, rowSize, maps);
}

unsigned long long CImage::GetRowSize() {
    const long long width = GetWidth();
    const long long bits = GetBitsPerComponent();
    const long long components = ComponentsOf(GetColorSpace());
    if (width < 1 || width > kMaxImageSide || bits < 1 || bits > kMaxBitsPerComponent || components < 1 ||
        components > kMaxImageComponents)
        return 0;
    return static_cast<unsigned long long>((width * components * bits + 7) / 8);
}

unsigned long long CImage::GetImageSize() {
    const long long height = GetHeight();
    if (height < 1 || height > kMaxImageSide) return 0;
    return GetRowSize() * static_cast<unsigned long long>(height);
}

bool CImage::IsBitonal() {
    if (GetBitsPerComponent() != 1) return false;
    CColorSpace* colorSpace = GetColorSpace();
    return colorSpace == nullptr || colorSpace->GetComponentsPerPixel() == 1;
}

bool CImage::IsMonochrome() {
    CColorSpace* colorSpace = GetBitsPerComponent() > 1 ? GetColorSpace() : nullptr;
    return colorSpace != nullptr && colorSpace->IsMonochrome();
}

bool CImage::IsColor() {
    CColorSpace* colorSpace = GetBitsPerComponent() > 1 ? GetColorSpace() : nullptr;
    return colorSpace != nullptr && colorSpace->IsColor();
}

void CImage::ComputeDPI(const CTransformMatrix& transform, double& xDPI, double& yDPI,
                        bool includeMasks) const {
    const double inchesX = std::sqrt(transform.a * transform.a + transform.b * transform.b) / 72.0;
    const double inchesY = std::sqrt(transform.c * transform.c + transform.d * transform.d) / 72.0;
    double width = GetWidth(), height = GetHeight();
    if (includeMasks) {
        CObjectPtr mask = GetMask();
        if (!mask) mask = Lookup("SMask", nullptr);
        if (mask) {
            width = std::max(width, static_cast<double>(IntegerOf(Entry(mask, "Width"))));
            height = std::max(height, static_cast<double>(IntegerOf(Entry(mask, "Height"))));
        }
    }
    xDPI = width / inchesX;
    yDPI = height / inchesY;
}

double CImage::GetResolution(const ZAZ::CTransformMatrix& transform) const {
    double xDPI = 0, yDPI = 0;
    ComputeDPI(CTransformMatrix(transform), xDPI, yDPI, true);
    return std::min(xDPI, yDPI);
}

void CImage::SetWidth(int width) {
    SetEntry("Width", new CIntegerObject(width));
}

void CImage::SetHeight(int height) {
    SetEntry("Height", new CIntegerObject(height));
}

void CImage::SetBitsPerComponent(int bits) {
    SetEntry("BitsPerComponent", new CIntegerObject(bits));
}

void CImage::SetInterpolate(bool interpolate) {
    SetEntry("Interpolate", new CBooleanObject(interpolate));
}

void CImage::SetImageMask(bool mask) {
    if (!*this) return;
    SetEntry("ImageMask", new CBooleanObject(mask));
    (*this)->DeleteEntry("ColorSpace");
}

void CImage::SetColorSpace(const CObjectPtr& definition) {
    m_pColorSpace = nullptr;
    SetEntry("ColorSpace", definition);
}

void CImage::SetMask(const CObjectPtr& mask) {
    SetEntry("Mask", mask);
}

void CImage::SetSMask(const CObjectPtr& softMask) {
    SetEntry("SMask", softMask);
}

void CImage::SetMatte(const CObjectPtr& matte) {
    SetEntry("Matte", matte);
}

void CImage::SetOPI(const CObjectPtr& opi) {
    SetEntry("OPI", opi);
}

void CImage::SetIntent(const char* intent) {
    SetEntry("Intent", new CNameObject(intent));
}

void CImage::AddAlternate(const CObjectPtr& alternate) {
    if (!*this) return;
    CObjectPtr alternates = GetAlternates();
    if (!alternates) {
        alternates = new CArrayObject;
        SetEntry("Alternates", alternates);
    }
    alternates->Add(alternate);
}

bool CImage::SetSamples(ZAZ::IBasicStream<unsigned char>* data, const char* filter,
                        const CObjectPtr& decodeParms) {
    if (!*this) return false;
    if (!(*this)->Encode(data, filter, decodeParms)) return false;
    (*this)->DeleteEntry("Decode");
    m_samples = nullptr;
    return true;
}

bool CImage::Replace(ZAZ::IBasicStream<unsigned char>* samples, const CObjectPtr& colorSpace) {
    if (!SetSamples(samples, nullptr, CObjectPtr())) return false;
    SetBitsPerComponent(8);
    SetColorSpace(colorSpace);
    return true;
}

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

bool CImage::ConvertToBaseColorSpace() {
    CColorSpace* indexed = m_pDocument != nullptr ? GetColorSpace() : nullptr;
    if (indexed == nullptr) return false;
    if (indexed->GetType() != DOC::IColorSpace::eIndexed) return true;
    CColorSpace* base = indexed->GetBase();
    if (base == nullptr) return false;
    if (GetBitsPerComponent() == 1 && RelabelTwoColors(indexed)) return true;
    auto* device = dynamic_cast<DOC::IDeviceColorSpace*>(base);
    if (device == nullptr) return false;
    CConvertToBaseCSParameters parameters;
    parameters.m_pColorSpace = indexed;
    parameters.m_bitsPerComponent = GetBitsPerComponent();
    parameters.m_width = GetWidth();
    parameters.m_height = GetHeight();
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

bool CImage::ConvertPalette(int family) {
    CColorSpace* indexed = GetColorSpace();
    if (indexed == nullptr || indexed->GetType() != DOC::IColorSpace::eIndexed) return false;
    CColorSpace* base = indexed->GetBase();
    if (base == nullptr) return false;
    const char* target = kDeviceNames[family];
    if (std::strcmp(base->GetName(), target) == 0) return true;
    const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
    const int entry = base->GetComponentsPerPixel();
    const int count = entry > 0 ? static_cast<int>(lookup.size() / static_cast<std::size_t>(entry)) : 0;
    if (count == 0) return false;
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

// ---------------------------------------------------------------- bitonal

namespace {

bool IsOfType(CColorSpace* colorSpace, DOC::IColorSpace::TType type) {
    return colorSpace != nullptr && colorSpace->GetType() == type;
}

bool IsDeviceSpace(CColorSpace* colorSpace) {
    return IsOfType(colorSpace, DOC::IColorSpace::eDeviceGray) ||
           IsOfType(colorSpace, DOC::IColorSpace::eDeviceRGB) ||
           IsOfType(colorSpace, DOC::IColorSpace::eDeviceCMYK);
}

// Whether the palette of an Indexed space starts with black, then white.
bool IsBlackWhitePalette(CColorSpace* indexed) {
    double rgb[2][3] = {};
    return PaletteRGB(indexed, 0, rgb[0]) && PaletteRGB(indexed, 1, rgb[1]) && IsRGB(rgb[0], false) &&
           IsRGB(rgb[1], true);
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

// ---------------------------------------------------------------- resampling

namespace {

// Why the image's colour space keeps it from being resampled; null when
// nothing does.
const char* ResamplingRefusal(CColorSpace* colorSpace) {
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
    if (record.m_horizontalFactor == 1 && record.m_verticalFactor == 1) return true;
    if (bitonal) {
        CColorConversionParameters gray = widening;
        gray.m_bitsPerComponent = 8;
        gray.m_width = record.m_width;
        gray.m_height = record.m_height;
        filter = new CConvertToBitonalFilter(filter, &gray, method);
        if (!filter->IsValid()) return false;
    }
    if (!SetSamples(filter, nullptr, CObjectPtr())) return false;
    SetWidth(record.m_width);
    SetHeight(record.m_height);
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
    SetWidth(static_cast<int>((static_cast<long long>(record.m_width) + factor - 1) / factor));
    SetHeight(static_cast<int>((static_cast<long long>(record.m_height) + factor - 1) / factor));
    SetBitsPerComponent(8);
    SetColorSpace(new CNameObject("DeviceGray"));
    return true;
}

// ---------------------------------------------------------------- clipping

namespace {

// Rows or columns first <= i < end.
struct TSpan {
    long long first = 0;
    long long end = 0;

    bool IsEmpty() const { return end <= first; }
    long long Length() const { return end - first; }
    TSpan CutTo(long long size) const { return {std::max(first, 0LL), std::min(end, size)}; }
    // The same place in size pixels of a side of from pixels, covering
    // every pixel it touches; for a span cut to from.
    TSpan ScaledTo(long long from, long long size) const {
        return {first * size / from, (end * size + from - 1) / from};
    }
};

// Rows of pixels of bitsPerPixel bits, each row padded to whole bytes.
struct TPixelLayout {
    long long width = 0;
    long long height = 0;
    long long bitsPerPixel = 0;

    long long RowBytes() const { return (width * bitsPerPixel + 7) / 8; }
};

// Sets (on) or clears count bits of bytes from bit first, bits counted from
// the most significant one of the first byte; no other bit changes.
void SetBits(unsigned char* bytes, long long first, long long count, bool on) {
    const long long end = first + count;
    for (long long bit = first; bit < end;) {
        const long long offset = bit % 8;
        if (offset == 0 && end - bit >= 8) {
            const long long whole = (end - bit) / 8;
            std::memset(bytes + bit / 8, on ? 0xFF : 0, static_cast<std::size_t>(whole));
            bit += whole * 8;
            continue;
        }
        const long long taken = std::min(8 - offset, end - bit);
        const auto mask = static_cast<unsigned char>(((1 << taken) - 1) << (8 - offset - taken));
        unsigned char& byte = bytes[bit / 8];
        byte = static_cast<unsigned char>(on ? byte | mask : byte & ~mask);
        bit += taken;
    }
}

// Sets or clears count bits from bit offset of every pixel in columns and
// rows (rows from the top of the buffer), cut to the layout and to the rows
// the buffer holds.
void PaintPixels(std::vector<unsigned char>& samples, const TPixelLayout& layout, TSpan columns, TSpan rows,
                 long long offset, long long count, bool on) {
    const long long rowBytes = layout.RowBytes();
    if (rowBytes <= 0) return;
    const long long heldRows = static_cast<long long>(samples.size()) / rowBytes;
    columns = columns.CutTo(layout.width);
    rows = rows.CutTo(std::min(layout.height, heldRows));
    if (columns.IsEmpty() || rows.IsEmpty()) return;
    const long long pixel = layout.bitsPerPixel;
    for (long long row = rows.first; row < rows.end; ++row) {
        const long long start = row * rowBytes * 8 + columns.first * pixel;
        if (offset == 0 && count == pixel) {
            SetBits(samples.data(), start, columns.Length() * pixel, on);
            continue;
        }
        for (long long column = 0; column < columns.Length(); ++column)
            SetBits(samples.data(), start + column * pixel + offset, count, on);
    }
}

// Reads count bytes of input into output, or drops them without output;
// answers how many there were.
long long Pass(ZAZ::CBufferedInputStream& input, ZAZ::CBufferedOutputStream* output, long long count) {
    unsigned char chunk[ZAZ::kNeutralBufferSize];
    long long passed = 0;
    while (passed < count) {
        const auto wanted = static_cast<unsigned long>(std::min<long long>(count - passed, sizeof chunk));
        const unsigned long got = input.Read(chunk, wanted);
        if (output != nullptr && got > 0) output->Write(chunk, got);
        passed += static_cast<long long>(got);
        if (got < wanted) break;
    }
    return passed;
}

// The rows of the decoded samples, each read whole, with the columns kept
// written to output. The row in which the data end is filled with 255, with
// no more bytes than the data had, so that a claimed size costs only as far
// as data back it.
void CopyRectangle(ZAZ::CBufferedInputStream& input, ZAZ::CBufferedOutputStream& output,
                   const TPixelLayout& layout, TSpan columns, TSpan rows, long long bytesPerPixel) {
    const long long rowBytes = layout.RowBytes();
    const long long before = columns.first * bytesPerPixel;
    const long long kept = columns.Length() * bytesPerPixel;
    const long long after = rowBytes - columns.end * bytesPerPixel;
    if (Pass(input, nullptr, rows.first * rowBytes) < rows.first * rowBytes) return;
    for (long long row = rows.first; row < rows.end; ++row) {
        const long long copied = Pass(input, nullptr, before) == before ? Pass(input, &output, kept) : 0;
        const long long fill = std::min(kept - copied, input.Tell());
        for (long long filled = 0; filled < fill; ++filled) output.WriteChar(255);
        if (copied < kept || Pass(input, nullptr, after) < after) return;
    }
}

// The layout of a mask's samples; empty (width 0) when they are none an
// image can have.
TPixelLayout MaskLayout(const CImage& mask) {
    const long long bits = mask.IsImageMask() ? 1 : mask.GetBitsPerComponent();
    const TPixelLayout layout{mask.GetWidth(), mask.GetHeight(), bits};
    if (layout.width < 1 || layout.width > kMaxImageSide || layout.height < 1 ||
        layout.height > kMaxImageSide || bits < 1 || bits > kMaxBitsPerComponent)
        return {};
    return layout;
}

// A mask's place of the rectangle set (soft masks: opaque) or cleared
// (stencil masks: painted) in new samples; false when the mask has no
// samples or cannot take new ones.
bool PaintMask(CImage& mask, TSpan columns, TSpan rows, long long width, long long height, bool on) {
    IByteStream* samples = mask.GetSamples();
    const TPixelLayout layout = MaskLayout(mask);
    if (samples == nullptr || !samples->Reset() || layout.width == 0) return false;
    const long long bits = layout.bitsPerPixel;
    std::vector<unsigned char> bytes;
    unsigned char chunk[ZAZ::kNeutralBufferSize];
    while (const unsigned long got = samples->Read(chunk, sizeof chunk))
        bytes.insert(bytes.end(), chunk, chunk + got);
    PaintPixels(bytes, layout, columns.ScaledTo(width, layout.width), rows.ScaledTo(height, layout.height), 0,
                bits, on);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> painted =
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return mask.SetSamples(painted.Get(), nullptr, CObjectPtr());
}

// Up to count bytes of samples from their start; fewer when the data end.
std::vector<unsigned char> ReadSamples(IByteStream& samples, long long count) {
    std::vector<unsigned char> bytes;
    unsigned char chunk[ZAZ::kNeutralBufferSize];
    while (static_cast<long long>(bytes.size()) < count) {
        const auto wanted = static_cast<unsigned long>(
            std::min<long long>(count - static_cast<long long>(bytes.size()), sizeof chunk));
        const unsigned long got = samples.Read(chunk, wanted);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < wanted) break;
    }
    return bytes;
}

// Copies count bits from bit from of source to bit to of target, bits
// counted from the most significant one of the first byte.
void CopyBits(const unsigned char* source, long long from, unsigned char* target, long long to,
              long long count) {
    if (from % 8 == 0 && to % 8 == 0) {
        std::memcpy(target + to / 8, source + from / 8, static_cast<std::size_t>(count / 8));
        from += count / 8 * 8;
        to += count / 8 * 8;
        count %= 8;
    }
    for (long long i = 0; i < count; ++i) {
        const bool on = (source[(from + i) / 8] >> (7 - (from + i) % 8) & 1) != 0;
        SetBits(target, to + i, 1, on);
    }
}

// Cuts a mask to the place of the image's columns and data rows (from the
// top), scaled to the mask's size; a row the data lack is filled with ones,
// as the image's own, the padding of the others is zero. False when the mask has no samples or cannot take
// new ones.
bool ClipMask(CImage& mask, TSpan columns, TSpan dataRows, long long width, long long height) {
    IByteStream* samples = mask.GetSamples();
    const TPixelLayout layout = MaskLayout(mask);
    if (samples == nullptr || !samples->Reset() || layout.width == 0) return false;
    const TSpan maskColumns = columns.ScaledTo(width, layout.width);
    const TSpan maskRows = dataRows.ScaledTo(height, layout.height);
    const std::vector<unsigned char> bytes = ReadSamples(*samples, maskRows.end * layout.RowBytes());
    const TPixelLayout cut{maskColumns.Length(), maskRows.Length(), layout.bitsPerPixel};
    std::vector<unsigned char> clipped(static_cast<std::size_t>(cut.RowBytes() * cut.height), 0xFF);
    const long long heldRows = static_cast<long long>(bytes.size()) / layout.RowBytes();
    for (long long row = maskRows.first; row < std::min(maskRows.end, heldRows); ++row) {
        unsigned char* target = clipped.data() + (row - maskRows.first) * cut.RowBytes();
        std::memset(target, 0, static_cast<std::size_t>(cut.RowBytes()));
        CopyBits(bytes.data(), row * layout.RowBytes() * 8 + maskColumns.first * layout.bitsPerPixel, target,
                 0, maskColumns.Length() * layout.bitsPerPixel);
    }
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data =
        new ZAZ::CMemoryStream(clipped.data(), static_cast<unsigned long>(clipped.size()));
    if (!mask.SetSamples(data.Get(), nullptr, CObjectPtr())) return false;
    mask.SetWidth(static_cast<int>(cut.width));
    mask.SetHeight(static_cast<int>(cut.height));
    return true;
}

// Cuts the masks of an image cut to columns and data rows (from the top) of
// its width × height pixels; a mask that cannot be cut is removed, as it
// would be stretched over the cut image.
void ClipMasks(CImage& image, CImage softMask, CImage stencil, TSpan columns, TSpan dataRows, long long width,
               long long height) {
    if (softMask && !ClipMask(softMask, columns, dataRows, width, height)) image->DeleteEntry("SMask");
    if (stencil && stencil->IsStream() && !ClipMask(stencil, columns, dataRows, width, height))
        image->DeleteEntry("Mask");
}

// What else of an image shows the redacted place: its soft mask becomes
// opaque there and its stencil mask painted (a mask that cannot change is
// removed), and the alternate and OPI versions go.
void RedactMasks(CImage& image, CImage softMask, CImage stencil, TSpan columns, TSpan rows) {
    const long long width = image.GetWidth(), height = image.GetHeight();
    if (softMask && !PaintMask(softMask, columns, rows, width, height, true)) image->DeleteEntry("SMask");
    if (stencil && stencil->IsStream() && !PaintMask(stencil, columns, rows, width, height, false))
        image->DeleteEntry("Mask");
    image->DeleteEntry("Alternates");
    image->DeleteEntry("OPI");
}

bool IsRedactable(CColorSpace* colorSpace) {
    switch (colorSpace != nullptr ? colorSpace->GetType() : DOC::IColorSpace::eSeparation) {
        case DOC::IColorSpace::eSeparation:
        case DOC::IColorSpace::ePattern:
        case DOC::IColorSpace::eYCbCr:
            return false;
        default:
            return true;
    }
}

// Mirror columns, mirror rows and swap axes of orientations 2 to 8.
constexpr bool kOrientationFlags[7][3] = {
    {true, false, false}, {true, true, false}, {false, true, false}, {false, false, true},
    {true, false, true},  {true, true, true},  {false, true, true},
};

}  // namespace

bool CImage::Clip(int left, int top, int bottom, int right) {
    const long long width = GetWidth(), height = GetHeight();
    if (left == 0 && bottom == 0 && right == width && top == height) return false;
    if (GetBitsPerComponent() != 8) return false;
    TSpan columns{left, right}, rows{bottom, top};
    if (right == left) columns = {0, 1};
    if (top == bottom) rows = {0, 1};
    columns = columns.CutTo(width);
    rows = rows.CutTo(height);
    const long long components = ComponentsOf(GetColorSpace());
    IByteStream* samples = GetSamples();
    if (columns.IsEmpty() || rows.IsEmpty() || GetRowSize() == 0 || samples == nullptr || !samples->Reset())
        return false;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(CByteStreamPtr(samples), false, ZAZ::kNeutralBufferSize);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> clipped = new ZAZ::CMemoryStream(0, ZAZ::kNeutralBufferSize);
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(clipped.Get(), false, ZAZ::kNeutralBufferSize);
        // Rows of the data run from the top.
        const TSpan dataRows{height - rows.end, height - rows.first};
        CopyRectangle(*input, *output, {width, height, 8 * components}, columns, dataRows, components);
        if (!output->Flush()) return false;
    }
    clipped->Reset();
    if (!SetSamples(clipped.Get(), nullptr, CObjectPtr())) return false;
    SetWidth(static_cast<int>(columns.Length()));
    SetHeight(static_cast<int>(rows.Length()));
    ClipMasks(*this, GetSMask(), CImage(GetMask(), m_pDocument), columns,
              {height - rows.end, height - rows.first}, width, height);
    return true;
}

bool CImage::Redact(int top, int bottom, int left, int right, std::vector<unsigned char>& samples) {
    CColorSpace* colorSpace = *this ? GetColorSpace() : nullptr;
    const unsigned long long size = *this ? GetImageSize() : 0;
    if (size == 0 || samples.size() != size || !IsRedactable(colorSpace)) return false;
    const long long height = GetHeight();
    const long long bits = IsImageMask() ? 1 : GetBitsPerComponent();
    const long long components = IsImageMask() ? 1 : colorSpace->GetComponentsPerPixel();
    const TPixelLayout layout{GetWidth(), height, bits * components};
    // Rows of the buffer run from the top.
    const TSpan columns = TSpan{left, right}.CutTo(layout.width);
    const TSpan rows = TSpan{height - top, height - bottom}.CutTo(height);
    if (columns.IsEmpty() || rows.IsEmpty()) return true;
    PaintPixels(samples, layout, columns, rows, 0, layout.bitsPerPixel, false);
    // Black in CMYK is full black ink.
    if (IsOfType(colorSpace, DOC::IColorSpace::eDeviceCMYK))
        PaintPixels(samples, layout, columns, rows, 3 * bits, bits, true);
    RedactMasks(*this, GetSMask(), CImage(GetMask(), m_pDocument), columns, rows);
    return true;
}

ZAZ::CMemoryStream* CImage::ChangeOrientation(const unsigned char* pixels, int& width, int& height,
                                              int bitsPerComponent, int components,
                                              ZAZ::CTransformMatrix::TOrientation orientation) {
    if (pixels == nullptr || bitsPerComponent != 8 || width < 1 || height < 1 || components < 1 ||
        components > kMaxImageComponents)
        return nullptr;
    bool mirrorColumns = false, mirrorRows = false, swap = false;
    if (orientation >= 2 && orientation <= 8) {
        const bool* flags = kOrientationFlags[orientation - 2];
        mirrorColumns = flags[0];
        mirrorRows = flags[1];
        swap = flags[2];
    }
    const long long sourceWidth = width, sourceHeight = height, pixel = components;
    const long long targetWidth = swap ? sourceHeight : sourceWidth;
    const long long targetHeight = swap ? sourceWidth : sourceHeight;
    auto* stream = new ZAZ::CMemoryStream(0, ZAZ::kNeutralBufferSize);
    std::vector<unsigned char> row(static_cast<std::size_t>(targetWidth * pixel));
    for (long long y = 0; y < targetHeight; ++y) {
        for (long long x = 0; x < targetWidth; ++x) {
            long long column = swap ? y : x, line = swap ? x : y;
            if (swap ? mirrorRows : mirrorColumns) column = sourceWidth - 1 - column;
            if (swap ? mirrorColumns : mirrorRows) line = sourceHeight - 1 - line;
            std::memcpy(row.data() + x * pixel, pixels + (line * sourceWidth + column) * pixel,
                        static_cast<std::size_t>(pixel));
        }
        stream->Write(row.data(), static_cast<unsigned long>(row.size()));
    }
    stream->Reset();
    width = static_cast<int>(targetWidth);
    height = static_cast<int>(targetHeight);
    return stream;
}

bool CImage::Invert() {
    IByteStream* samples = *this ? GetSamples() : nullptr;
    if (samples == nullptr || !samples->Reset()) return false;
    const CByteStreamPtr inverted = new ZAZ::CInvertDecodeFilter(samples);
    return inverted->IsValid() && SetSamples(inverted, nullptr, CObjectPtr());
}

// ------------------------------------------------ image files through codecs

const char* const CImage::m_szFilterName[9] = {nullptr,          "DCTDecode",      "FlateDecode",
                                               "LZWDecode",      "CCITTFaxDecode", "CCITTFaxDecode",
                                               "CCITTFaxDecode", "JBIG2Decode",    "JPXDecode"};

namespace {

// Palettes of more entries cannot be indexed by 8-bit samples, the most an
// Indexed colour space takes.
constexpr int kMaxPaletteSize = 256;

// A new numbered stream in the file of owner, kept out of object streams;
// empty without a file.
CObjectPtr NewFileObject(const CObjectPtr& owner) {
    CFile* file = owner->GetFile();
    return file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
}

CObjectPtr NameArray(std::initializer_list<CObjectPtr> elements) {
    const CObjectPtr array = new CArrayObject;
    for (const CObjectPtr& element : elements) array->Add(element);
    return array;
}

// The palette as an Indexed colour space over DeviceGray (every entry grey)
// or DeviceRGB, its lookup a new Flate-compressed stream; empty when the
// lookup cannot be made.
CObjectPtr IndexedColorSpace(const CObjectPtr& owner, const unsigned char* palette, int size) {
    bool gray = true;
    for (int i = 0; i < size; ++i)
        gray = gray && palette[3 * i] == palette[3 * i + 1] && palette[3 * i] == palette[3 * i + 2];
    std::vector<unsigned char> lookup;
    for (int i = 0; i < size; ++i)
        lookup.insert(lookup.end(), palette + 3 * i, palette + 3 * i + (gray ? 1 : 3));
    const CObjectPtr lookupObject = NewFileObject(owner);
    const CByteStreamPtr data =
        new ZAZ::CMemoryStream(lookup.data(), static_cast<unsigned long>(lookup.size()));
    if (lookupObject == nullptr || !lookupObject->Encode(data, "FlateDecode", CObjectPtr()))
        return CObjectPtr();
    return NameArray({new CNameObject("Indexed"), new CNameObject(gray ? "DeviceGray" : "DeviceRGB"),
                      new CIntegerObject(std::min(size - 1, kMaxPaletteSize - 1)), lookupObject});
}

bool IsBlackAndWhite(const unsigned char* palette, int size) {
    static constexpr unsigned char kBlackWhite[] = {0, 0, 0, 255, 255, 255};
    return size == 2 && std::memcmp(palette, kBlackWhite, sizeof kBlackWhite) == 0;
}

// The device colour space of a codec's colour model; null for the models an
// image cannot take as they are.
const char* DeviceOfModel(TPDFColorSpace model) {
    switch (model) {
        case eColorGray:
        case eColorGrayAlpha:
            return "DeviceGray";
        case eColorRGB:
        case eColorRGBAlpha:
            return "DeviceRGB";
        case eColorCMYK:
        case eColorCMYKAlpha:
            return "DeviceCMYK";
        default:
            return nullptr;
    }
}

// Sets the dictionary entries of data a codec passed through; false for a
// compression no PDF filter decodes.
void DescribePassedThrough(CImage& image, const CCodec& codec) {
    CObject* dictionary = image.Get();
    switch (codec.GetCompression()) {
        case eCompressionDCT: {
            const int transform = codec.GetColorTransform();
            // The filter's default: YCbCr for three components only.
            if ((transform < 1) == (codec.GetComponentsPerPixel() == 3)) {
                const CObjectPtr parameters = new CDictionaryObject;
                parameters->AddEntry("ColorTransform", new CIntegerObject(transform > 0 ? 1 : 0));
                dictionary->AddEntry("DecodeParms", parameters);
            }
            if (codec.IsInvertedCMYK()) {
                const CObjectPtr decode = new CArrayObject;
                for (int i = 0; i < 4; ++i) {
                    decode->Add(new CRealObject(1.0));
                    decode->Add(new CRealObject(0.0));
                }
                dictionary->AddEntry("Decode", decode);
            }
            break;
        }
        case eCompressionG4: {
            const CObjectPtr parameters = new CDictionaryObject;
            parameters->AddEntry("K", new CIntegerObject(-1));
            parameters->AddEntry("Columns", new CIntegerObject(codec.GetWidth()));
            dictionary->AddEntry("DecodeParms", parameters);
            break;
        }
        default:
            break;
    }
    const TPDFCompression compression = codec.GetCompression();
    const bool named = compression > eCompressionNone && compression <= eCompressionJPX &&
                       compression != eCompressionG3 && compression != eCompressionG3_2D;
    if (named) dictionary->AddEntry("Filter", new CNameObject(CImage::m_szFilterName[compression]));
}

// A new image of the codec's size in the file of owner holding samples
// unfiltered; empty when it cannot be made.
CObjectPtr NewMaskImage(const CObjectPtr& owner, CDocument* document, const CCodec& codec,
                        IByteStream* samples, bool stencil) {
    const CObjectPtr object = NewFileObject(owner);
    if (object == nullptr) return object;
    CImage mask(object, document);
    mask.SetImage();
    mask.SetWidth(codec.GetWidth());
    mask.SetHeight(codec.GetHeight());
    if (stencil) {
        mask.SetImageMask(true);
        mask.SetBitsPerComponent(1);
    } else {
        mask.SetBitsPerComponent(codec.GetBitsPerComponent());
        mask.SetColorSpace(new CNameObject("DeviceGray"));
    }
    samples->Reset();
    return mask.SetSamples(samples, nullptr, CObjectPtr()) ? object : CObjectPtr();
}

}  // namespace

bool CImage::Read(CCodec* codec) {
    if (!*this) return false;
    SetImage();
    if (codec == nullptr) {
        SetWidth(0);
        SetHeight(0);
        SetBitsPerComponent(0);
        SetColorSpace(new CNameObject("DeviceGray"));
        m_xDPI = m_yDPI = 0;
        return false;
    }
    SetWidth(codec->GetWidth());
    SetHeight(codec->GetHeight());
    SetBitsPerComponent(codec->GetBitsPerComponent());
    if (const char* device = DeviceOfModel(codec->GetColorSpace())) {
        SetColorSpace(new CNameObject(device));
    } else if (codec->GetColorSpace() == eColorIndexed) {
        const int size = codec->GetPaletteSize();
        const unsigned char* palette = codec->GetPalette();
        if (palette == nullptr || size < 1 || size > kMaxPaletteSize) return false;
        if (codec->GetBitsPerComponent() == 1 && IsBlackAndWhite(palette, size)) {
            SetColorSpace(new CNameObject("DeviceGray"));
        } else {
            const CObjectPtr indexed = IndexedColorSpace(*this, palette, size);
            if (indexed == nullptr) return false;
            SetColorSpace(indexed);
        }
    } else {
        return false;
    }
    m_xDPI = codec->GetXDPI();
    m_yDPI = codec->GetYDPI();

    if (const CByteStreamPtr passed = codec->GetCompressedStream()) {
        passed->Reset();
        if (!(*this)->SetStreamObject(new CStreamObject(passed.Get()))) return false;
        DescribePassedThrough(*this, *codec);
        m_samples = nullptr;
        return true;
    }
    IByteStream* samples = codec->GetSamples();
    if (samples == nullptr) return false;
    const char* filter = std::strcmp(codec->GetName(), "PNG") == 0 ? "FlateDecode" : nullptr;
    CColorSpace* colorSpace = GetColorSpace();
    const int components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 1;
    const unsigned long long expected =
        (static_cast<unsigned long long>(codec->GetWidth()) * static_cast<unsigned long long>(components) *
             static_cast<unsigned long long>(codec->GetBitsPerComponent()) +
         7) /
        8 * static_cast<unsigned long long>(codec->GetHeight());
    samples->Reset();
    const CByteStreamPtr sized =
        new CImageSizeFilter(samples, (*this)->GetFile(), static_cast<unsigned long>(expected), colorSpace);
    if (!SetSamples(sized, filter, CObjectPtr())) return false;

    if (IByteStream* mask = codec->GetMask()) {
        const CObjectPtr stencil = NewMaskImage(*this, m_pDocument, *codec, mask, true);
        if (stencil == nullptr) return false;
        SetMask(stencil);
    }
    if (IByteStream* alpha = codec->GetSMask()) {
        const CObjectPtr softMask = NewMaskImage(*this, m_pDocument, *codec, alpha, false);
        if (softMask == nullptr) return false;
        if (codec->IsPremultipliedAlpha()) {
            const CObjectPtr matte = new CArrayObject;
            for (int i = 1; i < codec->GetComponentsPerPixel(); ++i) matte->Add(new CIntegerObject(0));
            softMask->AddEntry("Matte", matte);
        }
        SetSMask(softMask);
    }
    return true;
}

bool CImage::Read(ZAZ::IBasicStream<unsigned char>* file) {
    if (!*this || file == nullptr) return false;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(CByteStreamPtr(file), false, ZAZ::kNeutralBufferSize);
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec((*this)->GetFile(), input.Get());
    if (!codec || !codec->Open(input.Get())) return false;
    // Data a PDF filter decodes are stored as they are.
    codec->SetDecompress(false);
    const bool read = codec->SetPage(1) && Read(codec.get());
    codec->Close();
    return read;
}

namespace {

unsigned char ToByte(double value) {
    return static_cast<unsigned char>(std::clamp(value, 0.0, 1.0) * 255.0);
}

// How an image's samples become a codec page.
struct TWritePlan {
    CColorSpace* colorSpace = nullptr;
    int components = 0;    // of the image's colour space
    bool convert = false;  // colours go to RGB
    bool gray = false;     // with alpha: gray instead of RGB
    CImage softMask{CObjectPtr()};
};

// The colour space's family, that of the alternate for ICC-based spaces;
// false for an ICC-based space without alternate.
bool EffectiveType(CColorSpace* colorSpace, DOC::IColorSpace::TType& type) {
    type = colorSpace->GetType();
    if (type != DOC::IColorSpace::eICCBased) return true;
    CColorSpace* alternate = colorSpace->GetAlternate();
    if (alternate == nullptr) return false;
    type = alternate->GetType();
    return true;
}

// Fills the codec's palette with the colours of an Indexed space; false for
// an empty palette.
bool SetCodecPalette(CCodec& codec, CColorSpace* indexed) {
    CColorSpace* base = indexed->GetBase();
    const int entry = base != nullptr ? base->GetComponentsPerPixel() : 0;
    const int entries =
        entry > 0 ? static_cast<int>(indexed->GetLookup().size() / static_cast<std::size_t>(entry)) : 0;
    const int size = std::min(entries, kMaxPaletteSize);
    if (size < 1) return false;
    auto palette = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size) * 3);
    for (int i = 0; i < size; ++i) {
        DOC::CColor color;
        color.SetCount(1);
        color.m_components[0] = i;
        double rgb[3] = {};
        indexed->ColorToRGB(color, rgb);
        for (int c = 0; c < 3; ++c) palette[static_cast<std::size_t>(3 * i + c)] = ToByte(rgb[c]);
    }
    codec.SetPalette(palette.release());
    codec.SetPaletteSize(size);
    return true;
}

// Samples at 8 bits a component: narrowed or widened unless already so.
CByteStreamPtr EightBitSamples(IByteStream* samples, CColorSpace* colorSpace, int bits, int width,
                               int height) {
    if (bits == 8) return CByteStreamPtr(samples);
    CColorConversionParameters parameters;
    parameters.m_pColorSpace = colorSpace;
    parameters.m_bitsPerComponent = bits;
    parameters.m_width = width;
    parameters.m_height = height;
    return new CConvertTo8BPCFilter(samples, &parameters);
}

// Reads one row; the part the data lack is zero.
void ReadRow(IByteStream* samples, std::vector<unsigned char>& row) {
    const unsigned long got = samples->ReadAll(row.data(), static_cast<unsigned long>(row.size()));
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), 0);
}

// Sends the image's rows to the codec, converted pixel by pixel when colours
// change or alpha joins them; false when a row is refused.
bool WriteRows(CImage& image, CCodec& codec, TWritePlan& plan) {
    const int width = image.GetWidth(), height = image.GetHeight(), bits = image.GetBitsPerComponent();
    IByteStream* stored = image.GetSamples();
    if (stored == nullptr || !stored->Reset() || image.GetRowSize() == 0) return false;
    const bool perPixel = plan.convert || plan.softMask;
    const CByteStreamPtr samples =
        perPixel ? EightBitSamples(stored, plan.colorSpace, bits, width, height) : CByteStreamPtr(stored);
    CByteStreamPtr alpha;
    if (plan.softMask) {
        IByteStream* alphaStored = plan.softMask.GetSamples();
        if (alphaStored == nullptr || !alphaStored->Reset()) return false;
        alpha = EightBitSamples(alphaStored, plan.softMask.GetColorSpace(),
                                plan.softMask.GetBitsPerComponent(), width, height);
    }
    const auto pixels = static_cast<std::size_t>(width);
    const auto components = static_cast<std::size_t>(plan.components);
    std::vector<unsigned char> row(perPixel ? pixels * components : image.GetRowSize());
    std::vector<unsigned char> alphaRow(alpha ? pixels : 0);
    const std::size_t outputComponents = static_cast<std::size_t>(codec.GetComponentsPerPixel());
    std::vector<unsigned char> output(perPixel ? pixels * outputComponents : 0);
    for (int y = 0; y < height; ++y) {
        ReadRow(samples, row);
        if (!perPixel) {
            if (!codec.Encode(y, row.data())) return false;
            continue;
        }
        if (alpha) ReadRow(alpha, alphaRow);
        for (std::size_t x = 0; x < pixels; ++x) {
            DOC::CColor color;
            plan.colorSpace->Decode(&row[x * components], color);
            unsigned char* pixel = &output[x * outputComponents];
            if (plan.gray) {
                double gray = 0;
                plan.colorSpace->ColorToGray(color, gray);
                pixel[0] = ToByte(gray);
            } else {
                double rgb[3] = {};
                plan.colorSpace->ColorToRGB(color, rgb);
                for (int c = 0; c < 3; ++c) pixel[c] = ToByte(rgb[c]);
            }
            if (alpha) pixel[outputComponents - 1] = alphaRow[x];
        }
        if (!codec.Encode(y, output.data())) return false;
    }
    return true;
}

}  // namespace

bool CImage::Write(CCodec* codec) {
    if (!*this || codec == nullptr) return false;
    TWritePlan plan;
    plan.colorSpace = GetColorSpace();
    DOC::IColorSpace::TType type{};
    if (plan.colorSpace == nullptr || !EffectiveType(plan.colorSpace, type)) return false;
    const char* format = codec->GetName();
    const bool holdsCMYK = std::strcmp(format, "TIFF") == 0 || std::strcmp(format, "JPEG") == 0 ||
                           std::strcmp(format, "JPEG2000") == 0;
    plan.convert = type == DOC::IColorSpace::eLab || type == DOC::IColorSpace::eSeparation ||
                   type == DOC::IColorSpace::eDeviceN ||
                   (type == DOC::IColorSpace::eDeviceCMYK && !holdsCMYK);
    plan.softMask = GetSMask();
    if (plan.softMask && (plan.softMask.GetWidth() != GetWidth() || plan.softMask.GetHeight() != GetHeight()))
        plan.softMask = CImage(CObjectPtr());
    plan.components = plan.colorSpace->GetComponentsPerPixel();
    const int width = GetWidth(), height = GetHeight(), bits = GetBitsPerComponent();
    const bool indexed = plan.colorSpace->GetType() == DOC::IColorSpace::eIndexed;
    codec->SetWidth(width);
    codec->SetHeight(height);
    codec->SetBitsPerComponent(bits);
    codec->SetComponentsPerPixel(plan.components);
    codec->SetColorSpace(eColorGray);
    if (plan.softMask) {
        // A palette's colours, not its indices, go with the alpha.
        plan.gray = plan.components == 1 && !indexed;
        codec->SetBitsPerComponent(8);
        codec->SetColorSpace(plan.gray ? eColorGrayAlpha : eColorRGBAlpha);
        codec->SetComponentsPerPixel(plan.gray ? 2 : 4);
    } else if (indexed) {
        codec->SetColorSpace(eColorIndexed);
        if (!SetCodecPalette(*codec, plan.colorSpace)) return false;
    } else if (plan.convert) {
        codec->SetColorSpace(eColorRGB);
        codec->SetBitsPerComponent(8);
        codec->SetComponentsPerPixel(3);
    } else if (plan.components == 3) {
        codec->SetColorSpace(eColorRGB);
    } else if (plan.components == 4) {
        codec->SetColorSpace(eColorCMYK);
    }
    if (!codec->BeginPage()) return false;
    return WriteRows(*this, *codec, plan) && codec->EndPage();
}

namespace {

// Where the compression of stored data is decided: the only filter, or the
// one behind an ASCII85 stage, with its parameters.
enum class TFilterFound { eNone, eFound, eChain };

TFilterFound DecisiveFilter(const CObjectPtr& image, CObjectPtr& filter, CObjectPtr& parameters) {
    if (image == nullptr) return TFilterFound::eNone;
    const CObjectPtr filters = Entry(image, "Filter");
    if (filters == nullptr) return TFilterFound::eNone;
    const CObjectPtr decodeParms = Entry(image, "DecodeParms");
    if (!filters->IsArray()) {
        filter = filters;
        parameters = decodeParms;
        return TFilterFound::eFound;
    }
    int index = 0;
    if (filters->GetSize() == 2 && NameIs(filters.GetProxy()[0], "ASCII85Decode")) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: fix GetCompressionType semantics");
        index = 1;
    } else if (filters->GetSize() != 1) {
        return TFilterFound::eChain;
    }
    filter = filters.GetProxy()[index];
    parameters = IsArray(decodeParms) ? decodeParms.GetProxy()[index] : CObjectPtr();
    return TFilterFound::eFound;
}

bool IsCCITT(const CObjectPtr& filter) {
    return NameIs(filter, "CCITTFaxDecode") || NameIs(filter, "CCF");
}

// The compression an extension selects: DCT for ".jpg" and ".jpeg", LZW for
// ".tif" and ".tiff" (case as written), else still to be chosen by name.
TPDFCompression CompressionOfExtension(const char* fileName) {
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr) return eCompressionByName;
    for (const char* jpeg : {".jpg", ".jpeg"})
        if (std::strcmp(dot, jpeg) == 0) return eCompressionDCT;
    for (const char* tiff : {".tif", ".tiff"})
        if (std::strcmp(dot, tiff) == 0) return eCompressionLZW;
    return eCompressionByName;
}

// The /Filter name, or the last of a /Filter array.
CObjectPtr LastFilter(const CObjectPtr& image) {
    const CObjectPtr filters = Entry(image, "Filter");
    return IsArray(filters) && filters->GetSize() > 0 ? filters.GetProxy()[filters->GetSize() - 1] : filters;
}

// Whether /Decode maps every component as stored (absent, or each pair 0 1).
bool HasDefaultDecode(CImage& image) {
    const CObjectPtr decode = image.GetDecode();
    if (decode == nullptr) return true;
    if (!decode->IsArray()) return false;
    for (int i = 0; i < decode->GetSize(); ++i)
        if (decode.GetProxy()[i]->GetRealValue() != (i % 2 == 0 ? 0.0 : 1.0)) return false;
    return true;
}

// Whether the DCT data decode to the same colours in a JPEG reader: the
// filter's /ColorTransform, when given, is the default of the component
// count (YCbCr for three components only), which readers assume as well.
bool HasDefaultColorTransform(const CObjectPtr& image, int components) {
    const CObjectPtr filters = Entry(image, "Filter");
    const CObjectPtr decodeParms = Entry(image, "DecodeParms");
    const CObjectPtr parameters = IsArray(filters) && IsArray(decodeParms)
                                      ? decodeParms.GetProxy()[filters->GetSize() - 1]
                                      : decodeParms;
    const CObjectPtr transform = Entry(parameters, "ColorTransform");
    return transform == nullptr || IntegerOf(transform) == (components == 3 ? 1 : 0);
}

bool CanCopyJPEG(CImage& image, TPDFCompression compression) {
    if (compression != eCompressionDCT || image.IsImageMask() || image.GetMask() != nullptr ||
        Entry(image, "SMask") != nullptr || !NameIs(LastFilter(image), "DCTDecode") ||
        image.GetXDPI() != 72.0 || image.GetYDPI() != 72.0 || !HasDefaultDecode(image))
        return false;
    CColorSpace* colorSpace = image.GetColorSpace();
    DOC::IColorSpace::TType type{};
    if (colorSpace == nullptr || !EffectiveType(colorSpace, type)) return false;
    return (type == DOC::IColorSpace::eDeviceGray || type == DOC::IColorSpace::eDeviceRGB) &&
           HasDefaultColorTransform(image, colorSpace->GetComponentsPerPixel());
}

// Copies the stored DCT data, the filters before it undone.
bool CopyJPEG(CImage& image, IByteStream* out) {
    const CObjectPtr stored = image->GetStreamObject();
    CByteStreamPtr data = stored != nullptr ? CByteStreamPtr(stored->GetStream()) : CByteStreamPtr();
    if (data == nullptr || !data->IsValid() || !data->Reset()) return false;
    const CObjectPtr filters = Entry(image, "Filter");
    if (IsArray(filters)) {
        const CObjectPtr decodeParms = Entry(image, "DecodeParms");
        for (int i = 0; i + 1 < filters->GetSize(); ++i) {
            data = CFilter::CreateDecodeFilter(data, NameOf(filters.GetProxy()[i]), image,
                                               decodeParms.GetProxy()[i]);
            if (data == nullptr) return false;
        }
    }
    return out != nullptr && out->IsValid() && out->Copy(data.Get());
}

// The compression Compress gives an image without filter: name and
// parameters.
const char* ChosenFilter(CImage& image, CObjectPtr& parameters) {
    CColorSpace* colorSpace =
        image.IsImageMask() || Entry(image, "ColorSpace") == nullptr ? nullptr : image.GetColorSpace();
    const int components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 1;
    const int bits = image.GetBitsPerComponent();
    if (bits == 1 && components == 1) {
        parameters = new CDictionaryObject;
        parameters->AddEntry("K", new CIntegerObject(-1));
        parameters->AddEntry("Columns", new CIntegerObject(image.GetWidth()));
        return "CCITTFaxDecode";
    }
    const bool indexed = colorSpace != nullptr && colorSpace->GetType() == DOC::IColorSpace::eIndexed;
    // DCT codes gray, RGB and CMYK only.
    const bool dctComponents = components == 1 || components == 3 || components == 4;
    if (indexed || bits != 8 || image.GetWidth() < 16 || image.GetHeight() < 16 || !dctComponents)
        return "FlateDecode";
    return "DCTDecode";
}

// Stores the samples of an image without /Filter compressed by its kind.
bool CompressSamples(CImage& image) {
    if (Entry(image, "Filter") != nullptr) return true;
    CObjectPtr parameters;
    const char* filter = ChosenFilter(image, parameters);
    IByteStream* samples = image.GetSamples();
    return samples != nullptr && samples->Reset() && image.SetSamples(samples, filter, parameters);
}

}  // namespace

bool CImage::Write(ZAZ::IBasicStream<unsigned char>* out, const char* fileName, TPDFCompression compression) {
    if (!*this || fileName == nullptr) return false;
    if (compression == eCompressionByName) compression = CompressionOfExtension(fileName);
    if (CanCopyJPEG(*this, compression)) return CopyJPEG(*this, out);
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec((*this)->GetFile(), fileName);
    if (!codec || !codec->Create(out)) return false;
    codec->SetCompression(compression);
    codec->SetXDPI(m_xDPI);
    codec->SetYDPI(m_yDPI);
    const bool written = Write(codec.get());
    return codec->Close() && written;
}

bool CImage::Compress() {
    if (!*this) return false;
    CompressSamples(*this);
    const CObjectPtr mask = GetMask();
    if (mask != nullptr && mask->IsStream()) {
        CImage stencil(mask, m_pDocument);
        CompressSamples(stencil);
    }
    const CObjectPtr softMask = Entry(*this, "SMask");
    if (softMask != nullptr && softMask->IsStream() && Entry(softMask, "Filter") == nullptr) {
        CImage alpha(softMask, m_pDocument);
        IByteStream* samples = alpha.GetSamples();
        if (samples != nullptr && samples->Reset()) alpha.SetSamples(samples, "FlateDecode", CObjectPtr());
    }
    return true;
}

TPDFCompression CImage::GetCompressionType() const {
    CObjectPtr filter, parameters;
    switch (DecisiveFilter(*this, filter, parameters)) {
        case TFilterFound::eNone:
            return eCompressionNone;
        case TFilterFound::eChain:
            return eCompressionOther;
        case TFilterFound::eFound:
            break;
    }
    if (NameIs(filter, "DCTDecode") || NameIs(filter, "DCT")) return eCompressionDCT;
    if (NameIs(filter, "FlateDecode") || NameIs(filter, "Fl")) return eCompressionFlate;
    if (NameIs(filter, "LZWDecode") || NameIs(filter, "LZW")) return eCompressionLZW;
    if (NameIs(filter, "JBIG2Decode")) return eCompressionJBIG2;
    if (NameIs(filter, "JPXDecode")) return eCompressionJPX;
    if (!IsCCITT(filter)) return eCompressionOther;
    // K defaults to 0: one-dimensional Group 3.
    const CObjectPtr k = Entry(parameters, "K");
    const int kValue = IsInteger(k) ? IntegerOf(k) : 0;
    return kValue < 0 ? eCompressionG4 : kValue > 0 ? eCompressionG3_2D : eCompressionG3;
}

bool CImage::GetBlackIsOne() const {
    CObjectPtr filter, parameters;
    if (DecisiveFilter(*this, filter, parameters) != TFilterFound::eFound || !IsCCITT(filter)) return false;
    const CObjectPtr blackIs1 = Entry(parameters, "BlackIs1");
    return blackIs1 != nullptr && blackIs1->GetBooleanValue();
}

bool CImage::GetSMaskInData(CByteStreamPtr& colors, CByteStreamPtr& alpha) {
    if (!*this || IntegerOf(Entry(*this, "SMaskInData")) == 0) return false;
    const CObjectPtr bitsEntry = Lookup("BitsPerComponent", "BPC");
    if (bitsEntry != nullptr && IntegerOf(bitsEntry) != 8) return false;
    // The data as decoded, before /Decode maps them.
    const CByteStreamPtr samples = (*this)->GetDecodedStream();
    auto* decoder = dynamic_cast<ZAZ::CJPXDecodeFilter*>(samples.Get());
    if (decoder == nullptr || !decoder->IsValid()) return false;
    const ZAZ::CJPXParameters& parameters = decoder->GetParameters();
    const int channels = parameters.m_components;
    const int alphaChannel = parameters.m_opacityChannel;
    // Data naming no alpha channel have none to split off.
    if (channels < 2 || channels > kMaxImageComponents || alphaChannel < 0 || alphaChannel >= channels)
        return false;
    if (bitsEntry == nullptr) SetBitsPerComponent(parameters.m_bitsPerComponent);
    unsigned char colorFlags[kMaxImageComponents] = {};
    unsigned char alphaFlags[kMaxImageComponents] = {};
    for (int channel = 0; channel < channels; ++channel) {
        const bool isAlpha = channel == alphaChannel;
        alphaFlags[channel] = isAlpha ? 1 : 0;
        colorFlags[channel] = isAlpha ? 0 : 1;
    }
    colors = new CChannelFilter(samples, colorFlags, channels);
    alpha = new CChannelFilter(samples, alphaFlags, channels);
    return true;
}

CObjectPtr CAlternateImage::GetImage() const {
    return GetProxy()["Image"];
}

bool CAlternateImage::IsDefaultForPrinting() const {
    return BooleanOf(GetProxy()["DefaultForPrinting"]);
}

}  // namespace PDF
