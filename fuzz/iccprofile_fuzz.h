// The ICC profile path that iccprofile_fuzzer feeds and the regression test
// replays: the data are read as a profile from a memory stream, a row of
// pixels made of the same data is converted to sRGB in the profile's default
// format, and the profile is saved into a memory stream. Anything the
// sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "radeze/bsememorystream.h"

namespace DOC::Fuzzing {

// Pixels converted per input.
constexpr int kRowPixels = 64;

inline int FuzzProfile(const std::uint8_t* data, std::size_t size) {
    // One engine for every input: its built-in profiles cost more than a run.
    static Clcms* const engine = new Clcms(nullptr, nullptr);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> input(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    ClcmsProfile profile(input.Get());
    if (!profile.IsValid()) return 0;
    profile.GetComponents();
    profile.TakeProductDesc();
    const std::unique_ptr<CColorTransform> transform(
        engine->CreateTransform(&profile, engine->GetRGBProfile(), CCMS::eFormatDefault, CCMS::eFormatRGB,
                                CCMS::eRelativeColorimetric, true, true));
    if (transform) {
        const int pixelSize = GetFormatPixelSize(profile.GetDefaultFormat());
        std::vector<unsigned char> row(static_cast<std::size_t>(kRowPixels) *
                                       (pixelSize > 0 ? pixelSize : 1));
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = data[i % size];
        std::vector<unsigned char> rgb(3 * kRowPixels);
        transform->TransformColor(row.data(), rgb.data(), kRowPixels);
    }
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    profile.Save(output.Get());
    return 0;
}

}  // namespace DOC::Fuzzing
