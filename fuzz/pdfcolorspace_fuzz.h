// The colour-space path that pdfcolorspace_fuzzer feeds: the input, behind a
// PDF header and before a catalog, opened as a file whose cross-reference
// table is rebuilt from the objects found, with a document over it; objects 1
// to 3 are then built as colour spaces, as numbered objects and through their
// direct values, keyed, walked along their bases and alternates, asked for
// their colorants, palettes, calibration, profiles and spot colorants, and
// made to decode and convert a colour and a row of samples (to RGB, CMYK,
// gray, XYZ and the alternate or base). Building and converting add no object
// to the file. A second request that does not give the first colour space, a
// key that does not fit its buffer, a colour of more than 32 components, a
// chain of parts that does not end, or a conversion that writes past its
// output aborts; so does anything the sanitizers see. Each colour space is
// then prepared for the format-neutral model by the document adapter's
// resources (tints become adapters, whose getters are all asked) and walked
// and converted again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pdfdocument_fuzz.h"
#include "pdffunction_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/color/pdfnchannelcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// Objects built and pixels converted per input: enough for every branch,
// few enough that an input stays fast.
inline constexpr int kMaxFuzzedColorSpaces = 3;
inline constexpr int kFuzzedColorPixels = 16;
// Parts are made before the spaces built on them, so no chain returns to a
// space; this only bounds the walk should one ever do so.
inline constexpr int kMaxFuzzedChain = 1000;
inline constexpr unsigned char kColorGuardByte = 0xA5;

inline void CheckKey(const CObjectPtr& definition) {
    char key[CColorSpace::kKeySize + 1];
    key[CColorSpace::kKeySize] = static_cast<char>(kColorGuardByte);
    if (CColorSpace::GetHash(definition, key, CColorSpace::kKeySize) &&
        (key[0] == '\0' || std::memchr(key, '\0', CColorSpace::kKeySize) == nullptr))
        std::abort();
    if (key[CColorSpace::kKeySize] != static_cast<char>(kColorGuardByte)) std::abort();
}

// Runs conv over a buffer of bytesPerPixel × pixels bytes and checks the
// guard behind it.
template <class TConversion>
void CheckRow(int bytesPerPixel, TConversion conv) {
    const std::size_t written = static_cast<std::size_t>(bytesPerPixel) * kFuzzedColorPixels;
    std::vector<unsigned char> output(written + 16, kColorGuardByte);
    conv(output.data());
    for (std::size_t i = written; i < output.size(); ++i)
        if (output[i] != kColorGuardByte) std::abort();
}

// Components per pixel of what ColorToAlternate writes: the base's entries
// of a palette, the alternate's of a tint, else the space's own.
inline int AlternateComponents(CColorSpace& colorSpace) {
    CColorSpace* target = nullptr;
    switch (colorSpace.GetType()) {
        case DOC::IColorSpace::eIndexed:
            target = colorSpace.GetBase();
            break;
        case DOC::IColorSpace::eSeparation:
        case DOC::IColorSpace::eDeviceN:
            target = colorSpace.GetAlternate();
            break;
        default:
            return colorSpace.GetComponentsPerPixel();
    }
    return target != nullptr ? target->GetComponentsPerPixel() : 0;
}

// Every byte of the palette, every colorant name, the calibration of the
// calibrated families, the profile's data and the spot colorants.
inline void Inspect(CColorSpace& colorSpace) {
    const ZAZ::CSlice<unsigned char> lookup = colorSpace.GetLookup();
    unsigned sum = 0;
    for (const unsigned char byte : lookup) sum += byte;
    for (int i = -1; i <= colorSpace.GetComponentsPerPixel(); ++i)
        if (const char* name = colorSpace.GetColorantName(i)) sum += static_cast<unsigned>(std::strlen(name));
    colorSpace.IsMonochrome();
    colorSpace.IsColor();
    DOC::CColor values;
    if (auto* calibrated = dynamic_cast<DOC::ICalibratedColorSpace*>(&colorSpace)) {
        calibrated->GetWhitePoint(values);
        calibrated->GetBlackPoint(values);
    }
    if (auto* icc = dynamic_cast<CICCBasedColorSpace*>(&colorSpace)) {
        const auto profile = icc->GetProfile();
        unsigned char buffer[256];
        while (profile != nullptr && profile->Read(buffer, sizeof buffer) > 0) sum += buffer[0];
    }
    if (auto* deviceN = dynamic_cast<CDeviceNColorSpace*>(&colorSpace)) {
        const auto spots = deviceN->GetSpotColorantExtractor();
        std::string name;
        for (int i = 0; i < kMaxFuzzedChain; ++i) {
            const auto spot = spots->GetNext();
            if (spot == nullptr) break;
            spot->GetName(name);
        }
    }
    if (auto* nchannel = dynamic_cast<CNChannelColorSpace*>(&colorSpace)) {
        if (nchannel->GetProcessColorSpace() != nullptr) sum += 1;
        for (int i = -1; i <= DOC::CColor::kMaxComponents; ++i)
            if (const char* name = nchannel->GetProcessColorantName(i))
                sum += static_cast<unsigned>(std::strlen(name));
    }
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
}

inline void Convert(CColorSpace& colorSpace) {
    const int components = colorSpace.GetComponentsPerPixel();
    if (components < 0 || components > DOC::CColor::kMaxComponents) std::abort();
    std::vector<unsigned char> samples(static_cast<std::size_t>(DOC::CColor::kMaxComponents) *
                                       kFuzzedColorPixels);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 53);
    DOC::CColor color;
    if (colorSpace.Decode(samples.data(), color) &&
        (color.m_count < 0 || color.m_count > DOC::CColor::kMaxComponents))
        std::abort();
    double rgb[3], cmyk[4], gray;
    colorSpace.ColorToRGB(color, rgb);
    colorSpace.ColorToCMYK(color, cmyk);
    colorSpace.ColorToGray(color, gray);
    const unsigned char* source = samples.data();
    CheckRow(4, [&](unsigned char* out) {
        colorSpace.ColorToRGB(source, out, kFuzzedColorPixels, DOC::CCMS::eFormatBGRA);
    });
    CheckRow(3, [&](unsigned char* out) {
        colorSpace.ColorToRGB(source, out, kFuzzedColorPixels, DOC::CCMS::eFormatRGB);
    });
    CheckRow(4, [&](unsigned char* out) { colorSpace.ColorToCMYK(source, out, kFuzzedColorPixels); });
    CheckRow(1, [&](unsigned char* out) { colorSpace.ColorToGray(source, out, kFuzzedColorPixels); });
    CheckRow(6, [&](unsigned char* out) {
        colorSpace.ColorToXYZ(source, reinterpret_cast<unsigned short*>(out), kFuzzedColorPixels);
    });
    CheckRow(AlternateComponents(colorSpace),
             [&](unsigned char* out) { colorSpace.ColorToAlternate(source, out, kFuzzedColorPixels); });
    Inspect(colorSpace);
}

inline void Walk(CColorSpace* colorSpace) {
    int steps = 0;
    for (CColorSpace* part = colorSpace; part != nullptr; part = part->GetBase()) {
        for (CColorSpace* alternate = part; alternate != nullptr; alternate = alternate->GetAlternate()) {
            if (++steps > kMaxFuzzedChain) std::abort();
            Convert(*alternate);
        }
    }
}

// The tint adapters a prepared space and its spot colorants hold.
inline void AskTints(CColorSpace* colorSpace) {
    auto* tinted = dynamic_cast<DOC::ITintColorSpace*>(colorSpace);
    if (tinted == nullptr) return;
    AskAdapter(tinted->GetTintTransform(), 0);
    auto* deviceN = dynamic_cast<CDeviceNColorSpace*>(colorSpace);
    if (deviceN == nullptr) return;
    const auto spots = deviceN->GetSpotColorantExtractor();
    for (int i = 0; i < kMaxFuzzedChain; ++i) {
        const auto spot = spots->GetNext();
        if (spot == nullptr) break;
        AskAdapter(spot->GetTintTransform(), 0);
    }
}

inline void Prepare(PDFDOC::CResources& resources, CColorSpace* colorSpace) {
    const ZAZ::CObjectPtr<CColorSpace> prepared = resources.CreateColorSpace(colorSpace, nullptr);
    AskTints(prepared.Get());
    Walk(prepared.Get());
}

// The colour spaces the input's objects 1 to 3 made.
inline int ReachPDFColorSpaces(const std::uint8_t* data, std::size_t size) {
    int reached = 0;
    WithFuzzedDocument(data, size, [&reached](CFile& file, CDocument& document) {
        const int objects = file.GetXRefTable().GetSize();
        PDFDOC::CResources resources;
        for (int number = 1; number <= kMaxFuzzedColorSpaces; ++number) {
            const CObjectPtr object = file.GetObject(number, 0);
            if (object == nullptr) continue;
            CheckKey(object);
            CheckKey(object->GetValueObject());
            CColorSpace* colorSpace = CColorSpace::Create(&document, object);
            if (CColorSpace::Create(&document, object) != colorSpace) std::abort();
            reached += colorSpace != nullptr ? 1 : 0;
            Walk(colorSpace);
            CColorSpace* direct = CColorSpace::Create(&document, object->GetValueObject());
            Walk(direct);
            Prepare(resources, colorSpace);
            Prepare(resources, direct);
        }
        if (file.GetXRefTable().GetSize() != objects) std::abort();
    });
    return reached;
}

inline int FuzzPDFColorSpace(const std::uint8_t* data, std::size_t size) {
    ReachPDFColorSpaces(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
