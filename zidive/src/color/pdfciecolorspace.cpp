/*
 * Builds the CalGray, CalRGB, Lab and ICCBased colour spaces from their PDF definitions and
 * converts colours through the colour engine. The constructors read the dictionary, replace white
 * points and gammas the engine cannot use, and only then create a profile from the values. Lab and
 * ICCBased create their transforms on demand, one slot of m_transforms per target format, before
 * they hand the pixels to the base class. Lab first re-encodes samples whose a* and b* range
 * differs from the engine's. ICCBased reconciles N, the Alternate entry and the profile while it
 * is constructed, and afterwards converts through the alternate whenever it has no profile.
 */
#include "zidive/color/pdfciecolorspace.h"

#include <algorithm>
#include <cmath>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The white of the profile connection space, for white points that are none.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
// Minimum and maximum of L*, a* and b* without a Range entry.
constexpr double kDefaultLabRange[6] = {0, 100, -100, 100, -100, 100};
// The Lab range of the engine's 8-bit pixels: a* and b* offset by 128.
constexpr double kEngineLabRange[6] = {0, 100, -128, 127, -128, 127};
// Profile streams are held in blocks of this size.
constexpr unsigned long kProfileBlockSize = 8192;

// The result points to one of the caller's string literals, so it outlives the temporary list; an
// index outside the list gives null.
const char* Colorant(std::initializer_list<const char*> names, int index) {
    return index >= 0 && index < static_cast<int>(names.size()) ? names.begin()[index] : nullptr;
}

// A value cut to 0 to 255; one that is no number gives 0.
unsigned char ClampedByte(double value) {
    // The comparisons come before the cast because casting a double that does not fit is
    // undefined. The cast truncates, so callers add 0.5 to round.
    return static_cast<unsigned char>(value >= 0 ? (value < 255 ? value : 255) : 0);
}

bool IsNumber(const CObjectPtr& value) {
    return value != nullptr && (value->IsInteger() || value->IsReal());
}

// Reads the elements of entry key into values when the entry is an array
// (or, with anyKind, whenever it is present); an absent element, and every
// element of an entry that is no array, reads as 0. False when nothing was
// read.
bool ReadNumbers(const CObjectPtr& dictionary, const char* key, double* values, int count, bool anyKind) {
    const CObjectPtr entry = dictionary.GetProxy()[key];
    // Returning here leaves the caller's defaults in values. An array that is too short does not:
    // a Gamma of [2.2] read with count 3 gives 2.2, 0, 0, and SanitizeGamma then turns both zeros
    // into 1.
    if (entry == nullptr || (!anyKind && !entry->IsArray())) return false;
    for (int i = 0; i < count; ++i) {
        const CObjectPtr element = entry->IsArray() ? entry.GetProxy()[i] : CObjectPtr();
        values[i] = element != nullptr ? element->GetRealValue() : 0.0;
    }
    return true;
}

bool IsUsablePositive(double value) {
    return std::isfinite(value) && value > 0;
}

// The colour formats an ICC-based space can have, with what leads to each:
// the profile's colour space, the alternate's kind, a component count (0:
// none), and the space that stands in without alternate.
struct CFormatRow {
    DOC::CCMS::TColorFormat format;
    DOC::CCMS::TColorSpace profileSpace;
    DOC::IColorSpace::TType kind;
    int components;
    const char* family;
};
// The Lab row has no component count of its own because three components without further evidence
// mean RGB.
constexpr CFormatRow kFormats[] = {
    {DOC::CCMS::eFormatGray, DOC::CCMS::eGray, DOC::IColorSpace::eDeviceGray, 1, "DeviceGray"},
    {DOC::CCMS::eFormatRGB, DOC::CCMS::eRGB, DOC::IColorSpace::eDeviceRGB, 3, "DeviceRGB"},
    {DOC::CCMS::eFormatCMYK, DOC::CCMS::eCMYK, DOC::IColorSpace::eDeviceCMYK, 4, "DeviceCMYK"},
    {DOC::CCMS::eFormatLab, DOC::CCMS::eLab, DOC::IColorSpace::eLab, 0, "Lab"},
};

// The row that test accepts; null for none.
template <class TTest>
const CFormatRow* FindFormat(TTest test) {
    const auto found = std::find_if(std::begin(kFormats), std::end(kFormats), test);
    return found != std::end(kFormats) ? found : nullptr;
}

DOC::CCMS::TColorFormat FormatOfCount(int components) {
    const CFormatRow* row = FindFormat([&](const CFormatRow& r) { return r.components == components; });
    // A count of 0 would match the Lab row, so it is ruled out here. 3 gives the RGB format; 2
    // matches no row and gives eFormatNone.
    return components > 0 && row != nullptr ? row->format : DOC::CCMS::eFormatNone;
}

// Reads WhitePoint and BlackPoint of dictionary; a white point the engine
// would divide by becomes D50. False when it did.
bool ReadPoints(const CObjectPtr& dictionary, CCIEPoints& points, bool anyKind) {
    // m_values holds the white point in elements 0 to 2 and the black point in 3 to 5.
    ReadNumbers(dictionary, "WhitePoint", points.m_values, 3, anyKind);
    ReadNumbers(dictionary, "BlackPoint", points.m_values + 3, 3, anyKind);
    // One bad component replaces the whole white point: 0.95, 0, 1.09 becomes D50, not a mix of
    // both. The black point is kept as read.
    if (std::all_of(points.m_values, points.m_values + 3, IsUsablePositive)) return true;
    std::copy_n(kD50, 3, points.m_values);
    return false;
}

// A gamma the engine's inverse curve would divide by becomes 1. False when
// it did.
bool SanitizeGamma(double& gamma) {
    if (IsUsablePositive(gamma)) return true;
    gamma = 1;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- points

void CCIEPoints::GetWhitePoint(DOC::CColor& white) const {
    std::copy_n(m_values, 3, white.m_components);
    white.m_count = 3;
}

void CCIEPoints::GetBlackPoint(DOC::CColor& black) const {
    std::copy_n(m_values + 3, 3, black.m_components);
    black.m_count = 3;
}

// ---------------------------------------------------------------- CalGray

CCalGrayColorSpace::CCalGrayColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {
    const CObjectPtr dictionary = Element(1);
    bool usable = ReadPoints(dictionary, m_points, false);
    const CObjectPtr gamma = dictionary.GetProxy()["Gamma"];
    // A Gamma of another kind is ignored and leaves the member's initial value.
    if (IsNumber(gamma)) m_dGamma = gamma->GetRealValue();
    // SanitizeGamma stands left of && so that it still runs when the white point was already bad;
    // the other way round the gamma would go to the engine unchecked.
    usable = SanitizeGamma(m_dGamma) && usable;
    if (!usable) ReportInvalid(document);
    // Comes after the repairs above, since the profile is computed from these values. An invalid
    // definition is reported but still yields a working set of numbers.
    if (m_pCMS != nullptr) m_pProfile = m_pCMS->CreateCalGrayProfile(m_points.m_values, m_dGamma);
    m_pixelFormat = DOC::CCMS::eFormatGray;
}

const char* CCalGrayColorSpace::GetColorantName(int index) const {
    return Colorant({"Gray"}, index);
}

void CCalGrayColorSpace::GetGamma(DOC::CColor& gamma) const {
    gamma.m_components[0] = m_dGamma;
    gamma.m_count = 1;
}

// ---------------------------------------------------------------- CalRGB

CCalRGBColorSpace::CCalRGBColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {
    const CObjectPtr dictionary = Element(1);
    bool usable = ReadPoints(dictionary, m_points, false);
    // An absent Gamma or Matrix keeps the members' initial values, while missing elements of a
    // short array become 0.
    ReadNumbers(dictionary, "Gamma", m_dGamma, 3, false);
    ReadNumbers(dictionary, "Matrix", m_dMatrix, 9, false);
    // The call comes first in the && so that the loop repairs all three gammas, even after one has
    // cleared usable.
    for (double& gamma : m_dGamma) usable = SanitizeGamma(gamma) && usable;
    if (!usable) ReportInvalid(document);
    if (m_pCMS != nullptr) m_pProfile = m_pCMS->CreateCalRGBProfile(m_points.m_values, m_dMatrix, m_dGamma);
    m_pixelFormat = DOC::CCMS::eFormatRGB;
}

const char* CCalRGBColorSpace::GetColorantName(int index) const {
    return Colorant({"Red", "Green", "Blue"}, index);
}

void CCalRGBColorSpace::GetGamma(DOC::CColor& gamma) const {
    std::copy_n(m_dGamma, 3, gamma.m_components);
    gamma.m_count = 3;
}

void CCalRGBColorSpace::GetMatrix(ZAZ::CSlice<double>& matrix) const {
    // A slice shorter than nine gets only the leading elements; a longer one keeps its tail
    // untouched.
    std::copy_n(m_dMatrix, std::min<std::size_t>(9, matrix.size()), matrix.data());
}

// ---------------------------------------------------------------- Lab

CLabColorSpace::CLabColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {
    const CObjectPtr dictionary = Element(1);
    // With anyKind, a WhitePoint that is present but no array reads as three zeros and so ends up
    // as D50. A Range of the wrong kind likewise becomes four zeros, which the width test below
    // rejects.
    bool usable = ReadPoints(dictionary, m_points, true);
    m_range.assign(std::begin(kDefaultLabRange), std::end(kDefaultLabRange));
    // The L* limits are fixed; Range gives those of a* and b*.
    ReadNumbers(dictionary, "Range", m_range.data() + 2, 4, true);
    // A range of no width maps every sample onto one value and divides by
    // zero on the way back.
    if (!(m_range[2] != m_range[3] && m_range[4] != m_range[5])) {
        // Both axes fall back together: a Range of [0 0 -50 50] also loses its valid b* limits.
        m_range.assign(std::begin(kDefaultLabRange), std::end(kDefaultLabRange));
        usable = false;
    }
    if (!usable) ReportInvalid(document);
    if (m_pCMS != nullptr) m_pProfile = m_pCMS->CreateLabProfile(m_points.m_values);
    m_pixelFormat = DOC::CCMS::eFormatLab;
    // For -128 to 127 the table would map each sample onto itself, so m_encoding stays empty,
    // which ForEngine takes as the sign to pass pixels through.
    if (std::equal(m_range.begin() + 2, m_range.end(), kEngineLabRange + 2)) return;
    // Only a* and b* need a table, as L* runs from 0 to 100 in both encodings.
    for (int c = 0; c < 2; ++c) {
        const double low = m_range[2 + 2 * c], high = m_range[3 + 2 * c];
        m_encoding[c].resize(256);
        // Decodes sample s to its a* or b* value, then adds the engine's offset of 128 and 0.5 for
        // rounding. With -100 to 100, sample 0 becomes 28, 128 stays 128 and 255 becomes 228.
        for (int s = 0; s < 256; ++s) m_encoding[c][s] = ClampedByte(low + (high - low) * s / 255 + 128.5);
    }
}

// Encodes a colour in this space's own range, not the engine's, because the pixel overloads that
// take the samples apply ForEngine themselves. L* 50 gives 0.5 * 255 + 0.5, so 128. Values outside
// the range are cut to its ends.
void CLabColorSpace::ToSamples(const DOC::CColor& color, unsigned char* samples) const {
    for (int i = 0; i < 3; ++i) {
        // The constructor keeps high different from low for a* and b*, so the division below has a
        // divisor other than 0.
        const double low = m_range[2 * i], high = m_range[2 * i + 1];
        samples[i] = ClampedByte((color.m_components[i] - low) / (high - low) * 255 + 0.5);
    }
}

// Returns either source itself or m_buffer, so the result must be used before the next call, which
// overwrites the buffer. A negative count gives null, which the conversions turn into false.
const unsigned char* CLabColorSpace::ForEngine(const unsigned char* source, int count) const {
    if (count < 0) return nullptr;
    if (m_encoding[0].empty()) return source;
    m_buffer.resize(PixelBytes(count, 3));
    // Walks whole pixels of three samples: L* is copied, a* and b* go through their tables.
    for (std::size_t i = 0; i < m_buffer.size(); i += 3) {
        m_buffer[i] = source[i];
        m_buffer[i + 1] = m_encoding[0][source[i + 1]];
        m_buffer[i + 2] = m_encoding[1][source[i + 2]];
    }
    return m_buffer.data();
}

// Converts the colour as a single 8-bit pixel, so it takes the same path as images and the results
// are multiples of 1/255.
bool CLabColorSpace::ColorToRGB(const DOC::CColor& color, double* rgb) const {
    unsigned char samples[3], bgra[4];
    ToSamples(color, samples);
    if (!ColorToRGB(samples, bgra, 1, DOC::CCMS::eFormatBGRA)) return false;
    // The pixel is stored blue first, so red comes from byte 2 and blue from byte 0; the alpha
    // byte is ignored. Bytes 0, 51, 255 give 1.0, 0.2, 0.0.
    for (int i = 0; i < 3; ++i) rgb[i] = bgra[2 - i] / 255.0;
    return true;
}

bool CLabColorSpace::ColorToCMYK(const DOC::CColor& color, double* cmyk) const {
    unsigned char samples[3], ink[4];
    // The samples go through the pixel overload below, which re-encodes them for the engine;
    // calling the base class directly would skip that step.
    ToSamples(color, samples);
    if (!ColorToCMYK(samples, ink, 1)) return false;
    for (int i = 0; i < 4; ++i) cmyk[i] = ink[i] / 255.0;
    return true;
}

bool CLabColorSpace::ColorToGray(const DOC::CColor& color, double& gray) const {
    unsigned char samples[3], level;
    ToSamples(color, samples);
    if (!ColorToGray(samples, &level, 1)) return false;
    gray = level / 255.0;
    return true;
}

// Fills the cache slot of format on first use. The slot does not record the target, so a given
// format must come with the same target profile in each call.
bool CLabColorSpace::PrepareTransform(DOC::CColorProfile* target, DOC::CCMS::TColorFormat format) const {
    if (m_pCMS == nullptr || format < 0 || format >= DOC::CCMS::kFormatCount) return false;
    // A reference, so that the assignment below lands in the cache. A failed creation leaves null
    // there and is tried again on the next call.
    DOC::CColorTransform*& transform = m_transforms[format];
    if (transform == nullptr)
        transform = m_pCMS->CreateTransform(m_pProfile, target, m_pixelFormat, format,
                                            DOC::CCMS::eRelativeColorimetric,
                                            m_pCMS->GetBlackPointCompensation(), false);
    return transform != nullptr;
}

bool CLabColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                DOC::CCMS::TColorFormat format) const {
    const unsigned char* pixels = ForEngine(source, count);
    // The order matters: pixels are re-encoded, then the transform is made, then the conversion
    // runs. The call names the base class because an unqualified one would come back to this
    // method without end.
    return pixels != nullptr && PrepareTransform(m_pCMS->GetRGBProfile(), format) &&
           DOC::CColorSpace::ColorToRGB(pixels, target, count, format);
}

bool CLabColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    const unsigned char* pixels = ForEngine(source, count);
    return pixels != nullptr && PrepareTransform(m_pCMS->GetCMYKProfile(), DOC::CCMS::eFormatCMYK) &&
           DOC::CColorSpace::ColorToCMYK(pixels, target, count);
}

bool CLabColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    const unsigned char* pixels = ForEngine(source, count);
    return pixels != nullptr && PrepareTransform(m_pCMS->GetGrayProfile(), DOC::CCMS::eFormatGray) &&
           DOC::CColorSpace::ColorToGray(pixels, target, count);
}

// Unlike the other conversions, this one delivers 16-bit values; the source is still 8-bit Lab and
// is re-encoded in the same way.
bool CLabColorSpace::ColorToXYZ(const unsigned char* source, unsigned short* target, int count) const {
    const unsigned char* pixels = ForEngine(source, count);
    return pixels != nullptr && PrepareTransform(m_pCMS->GetXYZProfile(), DOC::CCMS::eFormatXYZ) &&
           DOC::CColorSpace::ColorToXYZ(pixels, target, count);
}

const char* CLabColorSpace::GetColorantName(int index) const {
    return Colorant({"L*", "a*", "b*"}, index);
}

// ---------------------------------------------------------------- ICCBased

CICCBasedColorSpace::CICCBasedColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {
    // Later sources overrule earlier ones: N, then the alternate, then the profile. With N 4, an
    // RGB alternate and a CMYK profile, the count goes from 4 to 3 and back to 4, and the
    // alternate is dropped and derived anew.
    m_nComponents = StreamComponents();
    TakeAlternateEntry();
    const CObjectPtr stream = Element(1);
    if (m_pCMS != nullptr && stream != nullptr && stream->IsStream()) ReadProfile(*m_pCMS, stream);
    // Must come last, as it works from the pixel format and count that the steps above settled.
    if (m_pAlternate == nullptr) DeriveAlternate();
}

int CICCBasedColorSpace::StreamComponents() const {
    // Without a usable profile nothing vouches for N: only the counts of
    // gray, RGB and CMYK are believed, so a hostile N never sizes a pixel.
    const CObjectPtr n = Element(1).GetProxy()["N"];
    const int count = n != nullptr ? n->GetIntegerValue() : 0;
    return FormatOfCount(count) != DOC::CCMS::eFormatNone ? count : 0;
}

void CICCBasedColorSpace::TakeAlternateEntry() {
    const CObjectPtr alternate = Element(1).GetProxy()["Alternate"];
    // An entry that refers to this very object is ignored, since the space would otherwise lead
    // back to itself.
    if (alternate == nullptr || alternate.Get() == Get()) return;
    m_pAlternate = CreatePart(alternate);
    // The alternate's own count replaces N, so the two agree until a profile says otherwise.
    if (m_pAlternate != nullptr) m_nComponents = m_pAlternate->GetComponentsPerPixel();
}

void CICCBasedColorSpace::ReadProfile(DOC::CCMS& engine, const CObjectPtr& stream) {
    const CByteStreamPtr data = stream->GetDecodedStream();
    // Leaving here or below keeps N and the alternate as they are, and the space then works
    // without a profile.
    if (data == nullptr) return;
    m_pProfile = engine.CreateProfile(data.Get());
    if (m_pProfile == nullptr) return;
    if (m_pProfile->GetComponents() != m_nComponents) {
        m_nComponents = m_pProfile->GetComponents();
        // An alternate with another count would read pixels at the wrong stride. When the counts
        // were equal, the alternate already matches, as its count was taken over before.
        if (m_pAlternate != nullptr && m_pAlternate->GetComponentsPerPixel() != m_nComponents)
            m_pAlternate = nullptr;
    }
    const DOC::CCMS::TColorSpace space = m_pProfile->GetColorSpace();
    const CFormatRow* row = FindFormat([&](const CFormatRow& r) { return r.profileSpace == space; });
    // A profile whose colour space has no row can still take its format from the kind of the
    // alternate.
    if (row == nullptr && m_pAlternate != nullptr) {
        const TType kind = m_pAlternate->GetType();
        row = FindFormat([&](const CFormatRow& r) { return r.kind == kind; });
    }
    m_pixelFormat = row != nullptr ? row->format : DOC::CCMS::eFormatNone;
    // A profile the engine reads but cannot convert from is no use.
    m_transforms[DOC::CCMS::eFormatBGRA] =
        engine.CreateTransform(m_pProfile, engine.GetRGBProfile(), m_pixelFormat, DOC::CCMS::eFormatBGRA,
                               DOC::CCMS::eRelativeColorimetric, engine.GetBlackPointCompensation(), true);
    // The transform just made doubles as a test of the profile and as the cached one for BGRA
    // output.
    if (m_transforms[DOC::CCMS::eFormatBGRA] == nullptr) DropProfile();
    // Comes after the transform, so the engine sees eFormatNone when no row matched. From here on
    // the count decides, also after DropProfile: 4 components give CMYK.
    if (m_pixelFormat == DOC::CCMS::eFormatNone) m_pixelFormat = FormatOfCount(m_nComponents);
}

// Goes back to what the dictionary says, but here a believable N wins over the Alternate entry,
// unlike in the constructor. With N 3 and a Lab alternate the space ends up with a derived RGB
// one.
void CICCBasedColorSpace::DropProfile() {
    delete m_pProfile;
    // The conversions test this pointer to choose between profile and alternate, so it must not
    // keep the deleted address.
    m_pProfile = nullptr;
    m_pixelFormat = DOC::CCMS::eFormatNone;
    m_pAlternate = nullptr;
    m_nComponents = StreamComponents();
    if (m_nComponents == 0) TakeAlternateEntry();
}

void CICCBasedColorSpace::DeriveAlternate() {
    const DOC::CCMS::TColorFormat format =
        m_pixelFormat != DOC::CCMS::eFormatNone ? m_pixelFormat : FormatOfCount(m_nComponents);
    const CFormatRow* row = FindFormat([&](const CFormatRow& r) { return r.format == format; });
    // Neither format nor count is known, so there is no alternate; without a profile the
    // conversions then return false.
    if (row == nullptr) return;
    if (GetDocument() != nullptr) {
        m_pAlternate = GetDocument()->CreateColorSpace(row->kind);
        return;
    }
    // Without document the family's definition makes a space of its own.
    const CObjectPtr family(CNameObject::Shared(row->family));
    // A bare name is enough to define a device space, whereas Lab is defined by an array that
    // starts with its name.
    if (row->kind != eLab) {
        m_pAlternate = CreatePart(family);
        return;
    }
    const CObjectPtr lab(new CArrayObject);
    lab->Add(family);
    m_pAlternate = CreatePart(lab);
}

const char* CICCBasedColorSpace::GetColorantName(int index) const {
    // Names come from the alternate even when a profile does the converting.
    return m_pAlternate != nullptr ? m_pAlternate->GetColorantName(index) : nullptr;
}

bool CICCBasedColorSpace::Decode(const unsigned char* samples, DOC::CColor& color) const {
    return m_pAlternate != nullptr && m_pAlternate->Decode(samples, color);
}

ZAZ::CSlice<double> CICCBasedColorSpace::GetRange() const {
    return m_pAlternate != nullptr ? m_pAlternate->GetRange() : DOC::CColorSpace::GetRange();
}

DOC::CColorProfile* CICCBasedColorSpace::GetColorProfile() const {
    // The space's own profile comes first; the alternate's stands in only when there is none.
    if (m_pProfile != nullptr) return m_pProfile;
    return m_pAlternate != nullptr ? m_pAlternate->GetColorProfile() : nullptr;
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CICCBasedColorSpace::GetProfile() {
    // May be the alternate's profile, so a result does not prove that the stream held a usable
    // one.
    DOC::CColorProfile* profile = GetColorProfile();
    if (profile == nullptr) return nullptr;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, kProfileBlockSize));
    // Saving leaves the position at the end of the data, so the stream is rewound for the reader.
    // Failure of either step gives null.
    if (!profile->Save(stream.Get()) || !stream->Seek(0)) return nullptr;
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >(stream.Get());
}

// Also writes the entry into the stream's dictionary, so that the object and this space name the
// same alternate. The component count stays as it is, so the new alternate has to match it; null
// changes nothing.
void CICCBasedColorSpace::SetAlternate(CColorSpace* alternate) {
    if (alternate == nullptr) return;
    m_pAlternate = alternate;
    const CObjectPtr stream = Element(1);
    if (stream != nullptr) stream->AddEntry("Alternate", *alternate);
}

bool CICCBasedColorSpace::PrepareTransform(DOC::CColorProfile* target, DOC::CCMS::TColorFormat format) const {
    // Besides the missing profile, this rejects a format that could not index m_transforms.
    if (m_pProfile == nullptr || m_pCMS == nullptr || format < 0 || format >= DOC::CCMS::kFormatCount)
        return false;
    DOC::CColorTransform*& transform = m_transforms[format];
    const auto make = [&](DOC::CColorProfile* input) {
        return m_pCMS->CreateTransform(input, target, m_pixelFormat, format, DOC::CCMS::eRelativeColorimetric,
                                       m_pCMS->GetBlackPointCompensation(), true);
    };
    if (transform == nullptr) transform = make(m_pProfile);
    // When the engine cannot reach this target from the profile, the alternate's profile is tried
    // with the same pixel format. Its transform goes into the same slot, so later calls reuse it
    // without a new attempt.
    if (transform == nullptr && m_pAlternate != nullptr) transform = make(m_pAlternate->GetColorProfile());
    return transform != nullptr;
}

bool CICCBasedColorSpace::ColorToRGB(const DOC::CColor& color, double* rgb) const {
    // Without a profile the alternate does the whole conversion. Past this test an engine exists,
    // because the constructor calls ReadProfile only with one.
    if (m_pProfile == nullptr) return m_pAlternate != nullptr && m_pAlternate->ColorToRGB(color, rgb);
    return PrepareTransform(m_pCMS->GetRGBProfile(), DOC::CCMS::eFormatBGRA) &&
           DOC::CColorSpace::ColorToRGB(color, rgb);
}

bool CICCBasedColorSpace::ColorToCMYK(const DOC::CColor& color, double* cmyk) const {
    if (m_pProfile == nullptr) return m_pAlternate != nullptr && m_pAlternate->ColorToCMYK(color, cmyk);
    // The transform has to be in its slot before the base class converts; the qualified name also
    // keeps the call from returning here.
    return PrepareTransform(m_pCMS->GetCMYKProfile(), DOC::CCMS::eFormatCMYK) &&
           DOC::CColorSpace::ColorToCMYK(color, cmyk);
}

bool CICCBasedColorSpace::ColorToGray(const DOC::CColor& color, double& gray) const {
    if (m_pProfile == nullptr) return m_pAlternate != nullptr && m_pAlternate->ColorToGray(color, gray);
    return PrepareTransform(m_pCMS->GetGrayProfile(), DOC::CCMS::eFormatGray) &&
           DOC::CColorSpace::ColorToGray(color, gray);
}

bool CICCBasedColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                     DOC::CCMS::TColorFormat format) const {
    // The pixels go on unchanged, which works because the alternate reads the same number of
    // components per pixel.
    if (m_pProfile == nullptr)
        return m_pAlternate != nullptr && m_pAlternate->ColorToRGB(source, target, count, format);
    // For BGRA the slot was filled during construction; another format gets its transform on the
    // first call.
    return PrepareTransform(m_pCMS->GetRGBProfile(), format) &&
           DOC::CColorSpace::ColorToRGB(source, target, count, format);
}

bool CICCBasedColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    if (m_pProfile == nullptr)
        return m_pAlternate != nullptr && m_pAlternate->ColorToCMYK(source, target, count);
    return PrepareTransform(m_pCMS->GetCMYKProfile(), DOC::CCMS::eFormatCMYK) &&
           DOC::CColorSpace::ColorToCMYK(source, target, count);
}

bool CICCBasedColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    // As with the other targets, false means that there is neither a profile nor an alternate, or
    // that the conversion itself failed.
    if (m_pProfile == nullptr)
        return m_pAlternate != nullptr && m_pAlternate->ColorToGray(source, target, count);
    return PrepareTransform(m_pCMS->GetGrayProfile(), DOC::CCMS::eFormatGray) &&
           DOC::CColorSpace::ColorToGray(source, target, count);
}

}  // namespace PDF
