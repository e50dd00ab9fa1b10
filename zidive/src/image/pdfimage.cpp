/*
 * Answers questions about an image dictionary, edits its entries and hands out its decoded samples
 * with the Decode array already applied. The getters read the dictionary on each call, while the
 * resolved colour space and the sample stream are cached and dropped when their setters replace
 * them. Row and image sizes come from the entries and the colour space together, with 0 standing
 * for dimensions that cannot be used. For JPEG 2000 data, making the decoder may fill in entries,
 * so colour space and samples can each ask for the other, which makes the order of caching matter.
 */
#include "zidive/image/pdfimage.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "image/pdfimagesupport.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilterinvert.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

using namespace ImageSupport;

namespace {

// A component's samples mapped linearly: sample × scale + offset, rounded
// and clamped to the sample's range.
struct TSampleMap {
    // The defaults leave a sample unchanged.
    double scale = 1.0;
    double offset = 0.0;

    int Apply(int sample, int maximum) const {
        // Adding 0.5 before floor rounds halves up: with scale 0.5 and offset 0, sample 5 gives
        // 2.5 and is stored as 3.
        const double mapped = std::floor(sample * scale + offset + 0.5);
        // Decode values beyond a double's range make infinite or undefined
        // results, which count as 0.
        if (!(mapped > 0)) return 0;
        // The comparison comes before the cast because converting a double outside int's range is
        // undefined; a huge positive value ends as maximum.
        return mapped >= maximum ? maximum : static_cast<int>(mapped);
    }
};

// Maps every sample through its component's map. Samples below 8 bits go
// through one byte table per phase (the component of a byte's first sample),
// restarting at each row, whose last byte may hold padding; 16-bit samples
// are mapped whole, a low byte that did not fit waiting for the next read.
class CDecodeMapFilter : public ZAZ::CBufferedDecodeFilter {
public:
    // Needs at least one map, since their count is used as a divisor, and a depth of 1, 2, 4, 8 or
    // 16; ApplyDecode checks both before making the filter.
    CDecodeMapFilter(IByteStream* source, int bits, unsigned long long rowSize,
                     const std::vector<TSampleMap>& maps)
        : CBufferedDecodeFilter(source, nullptr), m_bits(bits), m_rowSize(rowSize), m_maps(maps) {
        if (bits <= 8) BuildTables();
    }

    // Row offset and phase have to go back together with the stream, or the first bytes after a
    // reset would go through another component's map. A waiting low byte belongs to the old
    // position and is dropped.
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

    // Precomputes the result for each byte value at each phase, so that reading costs one lookup
    // per byte. With 4 bits and 3 components, phase 2 sends the high half of the byte through map
    // 2 and the low half through map (2 + 1) % 3 = 0.
    void BuildTables() {
        const int perByte = 8 / m_bits;
        const int maximum = (1 << m_bits) - 1;
        m_tables.resize(static_cast<std::size_t>(Components()) * 256);
        for (int phase = 0; phase < Components(); ++phase) {
            for (int byte = 0; byte < 256; ++byte) {
                int mapped = 0;
                for (int s = 0; s < perByte; ++s) {
                    // The first sample sits in the most significant bits: at 2 bits the shifts are
                    // 6, 4, 2 and 0.
                    const int shift = 8 - m_bits * (s + 1);
                    const int sample = (byte >> shift) & maximum;
                    mapped |= m_maps[(phase + s) % Components()].Apply(sample, maximum) << shift;
                }
                m_tables[static_cast<std::size_t>(phase) * 256 + byte] = static_cast<unsigned char>(mapped);
            }
        }
    }

    unsigned long ReadBytes(unsigned char* data, unsigned long size) {
        // How far the phase moves per byte. With 4 bits and 3 components it is 2 % 3 = 2, so the
        // bytes of a row start at components 0, 2, 1 and then 0 again.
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
            // Padding would otherwise shift the next row. Three 1-bit pixels of 3 components take
            // 9 bits in 2 bytes; carried on, the phase would be 1 at the second row instead of 0.
            if (++m_rowOffset == m_rowSize) {
                m_rowOffset = 0;
                m_phase = 0;
            }
        }
        return stored;
    }

    unsigned long ReadWords(unsigned char* data, unsigned long size) {
        unsigned long stored = 0;
        // The low half left over from the previous read has to come out before any new sample, or
        // the bytes would change places.
        if (m_pendingLow >= 0) {
            data[stored++] = static_cast<unsigned char>(m_pendingLow);
            m_pendingLow = -1;
        }
        while (stored < size) {
            const int high = m_input->ReadChar();
            // A sample needs both bytes; a single high byte at the end of the data produces no
            // output.
            const int low = high < 0 ? -1 : m_input->ReadChar();
            if (low < 0) {
                m_endOfData = true;
                break;
            }
            const int mapped = m_maps[m_phase].Apply(high << 8 | low, 0xFFFF);
            // No restart per row is needed here: 16-bit samples fill whole bytes, so a row has no
            // padding and ends with its last component.
            m_phase = (m_phase + 1) % Components();
            data[stored++] = static_cast<unsigned char>(mapped >> 8);
            // With an odd size only the high byte fits, and the low one is kept for the next call.
            if (stored < size)
                data[stored++] = static_cast<unsigned char>(mapped);
            else
                m_pendingLow = mapped & 0xFF;
        }
        return stored;
    }

    const int m_bits;
    // Bytes per row including padding; the count at which ReadBytes restarts the phase.
    const unsigned long long m_rowSize;
    const std::vector<TSampleMap> m_maps;
    // Holds 256 entries per component, indexed by phase × 256 + byte; stays empty for 16-bit
    // samples.
    std::vector<unsigned char> m_tables;
    unsigned long long m_rowOffset = 0;
    // The component whose map the next sample read goes through.
    int m_phase = 0;
    // A mapped low byte from 0 to 255, or -1 when none is waiting.
    int m_pendingLow = -1;
};

// The decode pair of every component when a sample means its value as
// stored: the index range for an Indexed space, else the colour space's
// range.
std::vector<std::pair<double, double>> DefaultDecode(CColorSpace* colorSpace, int components, int bits) {
    std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(components), {0.0, 1.0});
    if (colorSpace == nullptr) return ranges;
    if (colorSpace->GetType() == DOC::IColorSpace::eIndexed) {
        // Indexed samples are palette positions, not fractions: at 4 bits the default pair is 0 to
        // 15.
        ranges[0] = {0.0, static_cast<double>((1 << bits) - 1)};
        return ranges;
    }
    const ZAZ::CSlice<double> range = colorSpace->GetRange();
    // Components for which the colour space gives no full pair keep 0 to 1.
    for (int i = 0; i < components && 2 * static_cast<std::size_t>(i) + 1 < range.size(); ++i)
        ranges[i] = {range[2 * i], range[2 * i + 1]};
    return ranges;
}

// The number at index of an array; 0 for anything else.
double RealAt(const CObjectPtr& array, int index) {
    const CObjectPtr value = array.GetProxy()[index];
    return value != nullptr ? value->GetRealValue() : 0.0;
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

// The full key wins when both are present; a null abbreviation means there is no second key to
// try.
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
    // A missing depth counts as 1, which also suits stencil masks that leave it out.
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

// The caller's array must have room for kMaxImageComponents values, as longer Matte arrays are cut
// to that. Without an array, values and count stay untouched.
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
    // Filters are listed in the order they decode, so the last one yields the image samples.
    if (IsArray(filter)) filter = filter.GetProxy()[filter->GetSize() - 1];
    return NameIs(filter, "JPXDecode");
}

CColorSpace* CImage::MakeColorSpace(const CObjectPtr& definition) {
    if (m_pDocument != nullptr) return CColorSpace::Create(m_pDocument, definition);
    // Without a document the image itself holds the reference that keeps the returned raw pointer
    // alive, until a later call replaces it.
    m_ownColorSpace = CColorSpace::Create(nullptr, definition);
    return m_ownColorSpace.Get();
}

CColorSpace* CImage::DeviceGray() {
    if (m_pDocument != nullptr) return m_pDocument->CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    if (m_ownGray == nullptr) m_ownGray = CColorSpace::Create(nullptr, "DeviceGray");
    return m_ownGray.Get();
}

// Resolves the space once and caches it. The DeviceGray answers for masks and for missing
// definitions are not cached, so a definition that appears later is still found.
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
    // The abbreviation is tried only after JPEG 2000 data had their chance to supply the full
    // entry.
    if (!definition) definition = Lookup("CS", nullptr);
    if (definition) m_pColorSpace = MakeColorSpace(definition);
    return m_pColorSpace != nullptr ? m_pColorSpace : DeviceGray();
}

// The image keeps ownership of the stream, and every caller shares its read position, so reset it
// before reading from the start.
ZAZ::IBasicStream<unsigned char>* CImage::GetSamples() {
    if (m_samples == nullptr && *this) {
        // Cached before the decode array is read: resolving the colour space
        // of JPEG 2000 data may ask for the samples again.
        m_samples = (*this)->GetDecodedStream();
        // While this runs, a nested call gets the stream without the decode array; only the final
        // assignment puts the mapped one in the cache.
        if (m_samples != nullptr) m_samples = ApplyDecode(m_samples);
    }
    return m_samples.Get();
}

// Compares the decode array with the default pairs and picks the cheapest stream: the data as they
// are, a plain inversion, or a mapping per component.
CByteStreamPtr CImage::ApplyDecode(const CByteStreamPtr& decoded) {
    const CObjectPtr decode = GetDecode();
    if (!IsArray(decode) || decode->GetSize() < 2) return decoded;
    CColorSpace* colorSpace = GetColorSpace();
    const int bits = IsImageMask() ? 1 : GetBitsPerComponent();
    const int components = IsImageMask() ? 1 : ComponentsOf(colorSpace);
    const unsigned long long rowSize = GetRowSize();
    // A row size of 0 also rules out component counts beyond the limit, before anything is
    // allocated by them. Other depths pass through unmapped.
    if (rowSize == 0 || !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) return decoded;
    const auto defaults = DefaultDecode(IsImageMask() ? nullptr : colorSpace, components, bits);
    const int maximum = (1 << bits) - 1;
    // With 8 bits, default 0 to 1 and Decode 0.5 to 1, scale is 0.5 and offset 127.5: sample 0
    // becomes 128 and 255 stays 255.
    std::vector<TSampleMap> maps(static_cast<std::size_t>(components));
    bool identity = true, reversed = true;
    for (int i = 0; i < components; ++i) {
        const auto [low, high] = defaults[i];
        double min = low, max = high;
        // A component the array is too short for keeps its default pair, which rules out the
        // reversed case unless that pair has equal ends.
        if (2 * i + 1 < decode->GetSize()) {
            min = RealAt(decode, 2 * i);
            max = RealAt(decode, 2 * i + 1);
        }
        identity = identity && min == low && max == high;
        reversed = reversed && min == high && max == low;
        // A range of no width cannot be divided by; its samples all become 0.
        if (high == low) {
            maps[i] = {0.0, 0.0};
        } else {
            // The decoded value min + v × (max − min) / maximum, brought back
            // to a sample of the default range.
            maps[i] = {(max - min) / (high - low), (min - low) / (high - low) * maximum};
        }
    }
    if (identity) return decoded;
    // When every pair is swapped, v becomes maximum − v, which is the complement of its bits, so
    // neither tables nor row tracking are needed.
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
    // Rounds up to whole bytes: 10 pixels of 3 components at 1 bit are 30 bits and take 4 bytes.
    // The limits are checked first, and long long keeps the product from overflowing an int.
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
    // One-bit images answer false here and in IsColor as well; IsBitonal covers them.
    CColorSpace* colorSpace = GetBitsPerComponent() > 1 ? GetColorSpace() : nullptr;
    return colorSpace != nullptr && colorSpace->IsMonochrome();
}

bool CImage::IsColor() {
    CColorSpace* colorSpace = GetBitsPerComponent() > 1 ? GetColorSpace() : nullptr;
    return colorSpace != nullptr && colorSpace->IsColor();
}

void CImage::ComputeDPI(const CTransformMatrix& transform, double& xDPI, double& yDPI,
                        bool includeMasks) const {
    // The length of the transformed unit side in points, at 72 to the inch. For a = 144 and b = 0
    // that is 2 inches, so 600 pixels across give 300 DPI.
    const double inchesX = std::sqrt(transform.a * transform.a + transform.b * transform.b) / 72.0;
    const double inchesY = std::sqrt(transform.c * transform.c + transform.d * transform.d) / 72.0;
    double width = GetWidth(), height = GetHeight();
    // A mask finer than the image raises the size counted, so its detail is not lost from the
    // resolution. Mask is looked at before SMask.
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
    // The coarser of the two axes decides.
    return std::min(xDPI, yDPI);
}

void CImage::SetWidth(int width) {
    // The setters write the full key, which Lookup prefers, so an abbreviated entry left in the
    // dictionary no longer counts.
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
    // The ColorSpace entry goes whichever value mask has, so a caller that clears the flag must
    // set a colour space afterwards.
    SetEntry("ImageMask", new CBooleanObject(mask));
    (*this)->DeleteEntry("ColorSpace");
}

void CImage::SetColorSpace(const CObjectPtr& definition) {
    // The cached space belongs to the old definition; clearing it makes the next GetColorSpace
    // resolve the new one.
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

// Replaces the encoded data only. Width, height, depth and colour space stay as they are, so
// callers that change them set them after this succeeds.
bool CImage::SetSamples(ZAZ::IBasicStream<unsigned char>* data, const char* filter,
                        const CObjectPtr& decodeParms) {
    if (!*this) return false;
    // The data may themselves be a filter reading from the cached samples, as in Invert, so the
    // cache is kept until encoding is done. On failure Decode and the cache stay in place. On
    // success Decode must go, because GetSamples had already applied it: a reversed array left
    // behind would invert the new samples again.
    if (!(*this)->Encode(data, filter, decodeParms)) return false;
    (*this)->DeleteEntry("Decode");
    m_samples = nullptr;
    return true;
}

}  // namespace PDF
