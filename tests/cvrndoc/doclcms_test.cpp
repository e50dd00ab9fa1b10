/*
 * Checks the colour-management wrapper around Little CMS at three levels: profiles on their own,
 * transforms built from them, and a comparison with the transicc tool. Profile tests push bytes
 * through memory streams, a stream of unknown length, or files, then look at what the parsed
 * profile reports or saves again. Transform tests go through one shared engine, which also
 * supplies the sRGB profile and the CMYK to BGRA transform as borrowed pointers; profiles and
 * transforms from its create calls go into unique_ptr. The comparison first saves built-in
 * profiles to disk, so that the wrapper and the tool start from the same files.
 */
#include "cvrndoc/doclcms.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "support.h"

namespace DOC {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR) / "icc";
// Profiles here come from installed packages, so tests that use them depend on the machine, unlike
// those that read kData.
const fs::path kSystemProfiles = "/usr/share/color/icc";

// A file that cannot be opened gives an empty vector, not an error, so callers that need the data
// assert on its size.
Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

ZAZ::CObjectPtr<ZAZ::CMemoryStream> MemoryStream(const Bytes& bytes) {
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
}

// An empty result stands for a failed save. The stream is rewound before reading, because ReadAll
// has to start at the first saved byte, not where writing stopped.
Bytes Saved(ClcmsProfile& profile) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream);
    if (!profile.Save(stream.Get())) return {};
    Bytes bytes(static_cast<std::size_t>(stream->GetLength()));
    stream->Reset();
    stream->ReadAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// A stream without length that hands out at most `chunk` bytes a read, and
// refuses writes.
class CTrickleStream : public ZAZ::CObject, public ZAZ::IBasicStream<unsigned char> {
public:
    // `endless`: the data repeat for ever.
    CTrickleStream(Bytes data, bool endless, unsigned long chunk = 1000)
        : m_data(std::move(data)), m_bEndless(endless), m_chunk(chunk) {}
    bool OnIsValid() const override { return true; }
    // A negative length tells the reader that the size is unknown, so it has to read until the
    // data stop.
    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override {
        m_position = 0;
        return true;
    }
    long long OnTell() const override { return static_cast<long long>(m_position); }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return 1000; }
    // Short reads are deliberate: 2,500 finite bytes with a chunk of 1,000 arrive as 1,000, 1,000
    // and 500, then 0 marks the end. The end test comes before the modulo, so empty finite data
    // never divide by zero; endless data must not be empty.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        unsigned long done = 0;
        for (; done < std::min(count, m_chunk); ++done, ++m_position) {
            if (m_position >= m_data.size() && !m_bEndless) break;
            buffer[done] = m_data[m_position % m_data.size()];
        }
        return done;
    }

private:
    Bytes m_data;
    bool m_bEndless;
    unsigned long m_chunk;
    std::size_t m_position = 0;
};

// The one engine whose transforms the tests make.
Clcms& Engine() {
    // Built on the first call and kept until the program exits, so the profiles and transforms
    // borrowed from it stay usable across tests.
    static Clcms engine(nullptr, nullptr);
    return engine;
}

TEST(LcmsProfileTest, SavedBuiltInProfilesAreStable) {
    // An ICC header keeps its creation time in bytes 24 to 35 as six big-endian 16-bit numbers. A
    // fixed time is what lets two separately created profiles save to identical bytes; the current
    // time would break that.
    const unsigned char date[] = {0x07, 0xE5, 0, 7, 0, 7, 0, 14, 0, 13, 0, 15};
    for (auto create : {&ClcmsProfile::CreatesRGBProfile, &ClcmsProfile::CreateCMYKProfile,
                        &ClcmsProfile::CreateGrayProfile}) {
        const std::unique_ptr<ClcmsProfile> first(create()), second(create());
        ASSERT_TRUE(first && second);
        const Bytes bytes = Saved(*first);
        // 128 bytes is the size of an ICC header, so passing this makes the header indexes below
        // valid.
        ASSERT_GT(bytes.size(), 128u);
        EXPECT_EQ(Saved(*first), bytes);
        EXPECT_EQ(Saved(*second), bytes);
        // Byte 8 is the major version and the high half of byte 9 the minor one: 0x02, 0x20 means
        // 2.2, which the reread profile must report as 0x2200000.
        EXPECT_EQ(bytes[8], 0x02);
        EXPECT_EQ(bytes[9], 0x20);
        EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 36), Bytes(std::begin(date), std::end(date)));
        // The temporary stream pointer is gone once the constructor returns, yet the profile is
        // still queried after that.
        ClcmsProfile reread(MemoryStream(bytes).Get());
        EXPECT_EQ(reread.GetProfileICCversion(), 0x2200000u);
        EXPECT_STREQ(reread.TakeProductDesc(), first->TakeProductDesc());
    }
}

TEST(LcmsProfileTest, DescriptionsAndEquality) {
    const std::unique_ptr<ClcmsProfile> cmyk(ClcmsProfile::CreateCMYKProfile());
    const char* description = cmyk->TakeProductDesc();
    EXPECT_STREQ(description, "CMYK built-in profile");
    // EXPECT_EQ on two char pointers compares addresses, not text, so the second call must hand
    // back the same buffer as the first.
    EXPECT_EQ(cmyk->TakeProductDesc(), description);
    EXPECT_EQ(cmyk->GetColorSpace(), CCMS::eCMYK);
    EXPECT_EQ(cmyk->GetDefaultFormat(), CCMS::eFormatCMYK);
    EXPECT_EQ(cmyk->GetComponents(), 4);

    // Descriptions compare by their first 79 bytes.
    auto described = [](const std::string& text) {
        auto* profile = ClcmsProfile::CreatesRGBProfile();
        // The text is set before anything asks for the description, so the profile cannot have
        // kept an earlier one.
        cmsSetTextTags(profile->GetHandle(), text.c_str());
        return std::unique_ptr<ClcmsProfile>(profile);
    };
    const std::string base(79, 'd');
    // The texts differ only in byte 80, past the compared part, so they count as equal. With the
    // letter in front they differ in byte 1.
    EXPECT_TRUE(described(base + "x")->IsEqual(described(base + "y").get()));
    EXPECT_FALSE(described("x" + base)->IsEqual(described("y" + base).get()));
    const std::unique_ptr<ClcmsProfile> gray(ClcmsProfile::CreateGrayProfile());
    EXPECT_FALSE(gray->IsEqual(cmyk.get()));
    // The cast selects the constructor that takes a void pointer; the stream test casts its null
    // to reach the stream constructor instead.
    ClcmsProfile none(static_cast<void*>(nullptr));
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetColorSpace(), CCMS::eNone);
    EXPECT_EQ(none.TakeProductDesc(), nullptr);
    EXPECT_FALSE(none.IsEqual(gray.get()));
}

TEST(LcmsProfileTest, StreamsWithoutLength) {
    const Bytes profile = ReadFile(kSystemProfiles / "ghostscript" / "esrgb.icc");
    // Makes sure that the profile cannot arrive in one go: at 1,000 bytes a read, more than 8,192
    // bytes take at least nine reads.
    ASSERT_GT(profile.size(), 8192u);
    const ZAZ::CObjectPtr<CTrickleStream> trickle(new CTrickleStream(profile, false));
    ClcmsProfile read(trickle.Get());
    EXPECT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetColorSpace(), CCMS::eRGB);
    // Data without end are refused at the size limit.
    const ZAZ::CObjectPtr<CTrickleStream> endless(new CTrickleStream(profile, true, 1 << 20));
    EXPECT_FALSE(ClcmsProfile(endless.Get()).IsValid());
    EXPECT_FALSE(ClcmsProfile(static_cast<ZAZ::IBasicStream<unsigned char>*>(nullptr)).IsValid());
}

TEST(LcmsProfileTest, SaveReportsWriteFailures) {
    const std::unique_ptr<ClcmsProfile> srgb(ClcmsProfile::CreatesRGBProfile());
    const ZAZ::CObjectPtr<CTrickleStream> readOnly(new CTrickleStream({}, false));
    EXPECT_FALSE(srgb->Save(readOnly.Get()));
    EXPECT_FALSE(srgb->SaveToFile("/nonexistent-folder/profile.icc"));
    const fs::path path = Testing::TempPath("saved.icc");
    ASSERT_TRUE(srgb->SaveToFile(path.c_str()));
    // Saving to a file and saving to a stream must produce the same bytes.
    EXPECT_EQ(ReadFile(path), Saved(*srgb));
    fs::remove(path);
}

TEST(LcmsProfileTest, DamagedProfilesAreRefusedQuickly) {
    for (const char* name : {"truncated.icc", "tag-past-end.icc", "cmy-space.icc", "claims-2gb.icc"}) {
        SCOPED_TRACE(name);
        // Started anew for each file, so the bound covers one damaged profile, loaded once from a
        // stream and once from its path.
        const auto start = std::chrono::steady_clock::now();
        const Bytes data = ReadFile(kData / name);
        // A missing file would read as empty and be refused as well, and the test would then pass
        // without touching the damage it is about.
        ASSERT_FALSE(data.empty());
        ClcmsProfile profile(MemoryStream(data).Get());
        // The profile goes in without a validity check, so the refusal may come from loading or
        // from here, but it must be a null result and not a crash.
        const std::unique_ptr<CColorTransform> transform(
            Engine().CreateTransform(&profile, Engine().GetRGBProfile(), CCMS::eFormatDefault,
                                     CCMS::eFormatRGB, CCMS::eRelativeColorimetric, false, true));
        EXPECT_EQ(transform, nullptr);
        ClcmsProfile fromFile((kData / name).c_str());
        const std::unique_ptr<CColorTransform> fileTransform(
            Engine().CreateTransform(&fromFile, Engine().GetRGBProfile(), CCMS::eFormatDefault,
                                     CCMS::eFormatRGB, CCMS::eRelativeColorimetric, false, true));
        EXPECT_EQ(fileTransform, nullptr);
        if (std::string(name) == "cmy-space.icc") {
            EXPECT_EQ(profile.GetColorSpace(), CCMS::eNone);
            EXPECT_EQ(fromFile.GetDefaultFormat(), CCMS::eFormatNone);
        }
        // A bound far above the time taken, which sanitizers and a busy machine
        // stretch: it fails a runaway, not a slow run.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

// Lives outside the test because the handler is passed as a plain function pointer, and a lambda
// with captures does not convert to one.
int g_hostMessages = 0;

TEST(LcmsProfileTest, HostErrorHandlerIsLeftAlone) {
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) { ++g_hostMessages; });
    const Bytes junk(200, 'x');
    ClcmsProfile ours(MemoryStream(junk).Get());
    EXPECT_FALSE(ours.IsValid());
    // Must be checked before the direct call below, which raises the count. That call opens the
    // same junk through Little CMS itself and proves that the handler is installed and that this
    // input does trigger it.
    EXPECT_EQ(g_hostMessages, 0);
    EXPECT_EQ(cmsOpenProfileFromMem(junk.data(), static_cast<cmsUInt32Number>(junk.size())), nullptr);
    EXPECT_GT(g_hostMessages, 0);
    // Null puts the library's default handler back, so later tests do not count into
    // g_hostMessages.
    cmsSetLogErrorHandler(nullptr);
}

// Lab values are relative to their white point: D65 Lab reaches D50 Lab
// through XYZ, adapted by Bradford (the values numpy's CIE formulas give),
// and comes back from it; white stays white.
TEST(LcmsEngineTest, LabProfilesAdaptTheirWhitePoint) {
    double d65[3] = {0.9505, 1.0, 1.089}, d50[3] = {0.9642, 1.0, 0.8251};
    const std::unique_ptr<CColorProfile> lab65(Engine().CreateLabProfile(d65));
    const std::unique_ptr<CColorProfile> lab50(Engine().CreateLabProfile(d50));
    ASSERT_NE(lab65, nullptr);
    ASSERT_NE(lab50, nullptr);
    const auto transform = [](CColorProfile* from, CColorProfile* to) {
        return std::unique_ptr<CColorTransform>(Engine().CreateTransform(
            from, to, CCMS::eFormatLab, CCMS::eFormatLab, CCMS::eRelativeColorimetric, false, false));
    };
    const std::unique_ptr<CColorTransform> to50 = transform(lab65.get(), lab50.get());
    const std::unique_ptr<CColorTransform> back = transform(lab50.get(), lab65.get());
    ASSERT_NE(to50, nullptr);
    ASSERT_NE(back, nullptr);
    // Three pixels of L, a, b, with L scaled from 0..100 to 0..255 and a and b shifted by 128: the
    // first is about L 50.2, a 20, b -30, and the last is white, L 100 with a and b 0.
    const unsigned char source[9] = {128, 148, 98, 204, 88, 138, 255, 128, 128};
    const double expected[9] = {127.29, 144.98, 97.76, 203.66, 88.75, 137.51, 255, 128, 128};
    unsigned char adapted[9] = {}, returned[9] = {};
    ASSERT_TRUE(to50->TransformColor(source, adapted, 3));
    // Starts from the adapted bytes, not from the source, so this is a true round trip and carries
    // the rounding of both steps.
    ASSERT_TRUE(back->TransformColor(adapted, returned, 3));
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(std::fabs(adapted[i] - expected[i]), 1.0) << i;
        // Rounded to bytes on the way there and on the way back.
        EXPECT_LE(std::abs(returned[i] - source[i]), 2) << i;
    }
}

TEST(LcmsEngineTest, CalibratedProfiles) {
    double d65[3] = {0.9505, 1.0, 1.089};
    double broken[3] = {0, 1, -1};
    // XYZ of red, green and blue, three numbers each. They add up to the white point d65: X is
    // 0.4124 + 0.3576 + 0.1805 = 0.9505, Y is 1.0 and Z is 1.089. Full RGB therefore lands on
    // white, which the last pixel below relies on.
    double matrix[9] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
    double gamma[3] = {2.2, 2.2, 2.2};
    // Neither the white point nor the gamma of 0 is usable. The description shows what replaces
    // them: D50 and a gamma of 1.
    const std::unique_ptr<CColorProfile> gray(Engine().CreateCalGrayProfile(broken, 0));
    ASSERT_NE(gray, nullptr);
    // The engine returns the base type, and this unchecked cast holds only while it creates
    // ClcmsProfile objects.
    EXPECT_STREQ(static_cast<ClcmsProfile*>(gray.get())->TakeProductDesc(),
                 "CalGray: WhitePoint [0.964, 1.000, 0.825], Gamma 1.000");
    const std::unique_ptr<CColorProfile> lab(Engine().CreateLabProfile(d65));
    EXPECT_STREQ(static_cast<ClcmsProfile*>(lab.get())->TakeProductDesc(),
                 "Lab: WhitePoint [0.951, 1.000, 1.089]");
    EXPECT_EQ(lab->GetColorSpace(), CCMS::eLab);

    const std::unique_ptr<CColorProfile> rgb(Engine().CreateCalRGBProfile(d65, matrix, gamma));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(static_cast<ClcmsProfile*>(rgb.get())->GetDeviceClass(), cmsSigDisplayClass);
    const std::unique_ptr<CColorTransform> toSRGB(
        Engine().CreateTransform(rgb.get(), Engine().GetRGBProfile(), CCMS::eFormatRGB, CCMS::eFormatRGB,
                                 CCMS::eRelativeColorimetric, false, true));
    ASSERT_NE(toSRGB, nullptr);
    const Bytes colours = {255, 0, 0, 255, 255, 255};
    Bytes out(6);
    ASSERT_TRUE(toSRGB->TransformColor(colours.data(), out.data(), 2));
    // Red may drift by a few steps on its way through the profiles, but white must come out
    // exactly.
    EXPECT_GE(out[0], 250);
    EXPECT_LE(out[1], 8);
    EXPECT_LE(out[2], 8);
    EXPECT_EQ(Bytes(out.begin() + 3, out.end()), Bytes({255, 255, 255}));
    EXPECT_NE(std::unique_ptr<CColorProfile>(Engine().CreateCalRGBProfile(broken, matrix, gamma)), nullptr);
}

TEST(LcmsEngineTest, TransformsRefuseWhatTheyCannotConvert) {
    const std::unique_ptr<CColorProfile> gray(Engine().CreateGrayProfile());
    CColorProfile* rgb = Engine().GetRGBProfile();
    // The intent is a plain int so that values outside the enumeration can be tried. ICC defines 0
    // to 3, so 4 must be refused.
    auto make = [&](CColorProfile* in, CCMS::TColorFormat from, int intent) {
        return std::unique_ptr<CColorTransform>(Engine().CreateTransform(
            in, rgb, from, CCMS::eFormatRGB, static_cast<CCMS::TRenderingIntent>(intent), false, true));
    };
    EXPECT_EQ(make(nullptr, CCMS::eFormatGray, 1), nullptr);
    EXPECT_EQ(make(gray.get(), CCMS::eFormatRGB, 1), nullptr);
    EXPECT_EQ(make(gray.get(), static_cast<CCMS::TColorFormat>(8), 1), nullptr);
    EXPECT_EQ(make(gray.get(), CCMS::eFormatGray, 4), nullptr);
    // The control case: the same gray profile with usable arguments works, so the refusals above
    // are not the profile's doing.
    EXPECT_NE(make(gray.get(), CCMS::eFormatDefault, 3), nullptr);

    // CMYK to BGRA makes every alpha byte opaque.
    CColorTransform* toBGRA = Engine().GetCMYKtoBGRATransform();
    ASSERT_NE(toBGRA, nullptr);
    const Bytes cmyk = {0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 40};
    // Starts at zero, so an alpha of 255 can only have been written by the transform.
    Bytes bgra(12, 0);
    ASSERT_TRUE(toBGRA->TransformColor(cmyk.data(), bgra.data(), 3));
    EXPECT_EQ(bgra[3], 255);
    EXPECT_EQ(bgra[7], 255);
    EXPECT_EQ(bgra[11], 255);
    // No ink at all is paper white.
    EXPECT_EQ(Bytes(bgra.begin(), bgra.begin() + 3), Bytes({255, 255, 255}));
    EXPECT_FALSE(toBGRA->TransformColor(nullptr, bgra.data(), 1));
}

// The oracle: 4,096 seeded colours through our transform and through
// Little CMS's transicc on the same profiles, relative colorimetric, without
// black-point compensation.
struct TOracleCase {
    const char* name;
    fs::path input, output;
};

// 8-bit Lab pixels in the ICC version 2 encoding: Little CMS writes them
// from its 16-bit numbers, where 0xFF00 is L = 100 or a = b = 127, as
// (w·65281 + 2^23) >> 24.
double LabOfByte(int channel, unsigned char v) {
    // Byte 204 is L = 80 on channel 0; on the other two, 128 is 0 and 98 is -30.
    return channel == 0 ? v * 100.0 / 255 : v - 128.0;
}
double ByteOfLab(int channel, double v) {
    // Clamped to 16 bits before the reduction to a byte. This is not the exact inverse of
    // LabOfByte: L = 100 gives the word 65280 and then byte 254, while LabOfByte reads 255 as 100.
    // The tolerance of 1 in the comparison absorbs that step.
    const double word =
        std::clamp(std::round(channel == 0 ? v * 65280 / 100 : (v + 128) * 256), 0.0, 65535.0);
    return std::floor((word * 65281 + 8388608) / 16777216);
}

// One channel's value as transicc reads or prints it, from our 8-bit value.
double ToolValue(cmsColorSpaceSignature space, int channel, unsigned char v) {
    // transicc takes ink as percentages, so a CMYK byte of 51 becomes 20; gray and RGB stay on the
    // 0 to 255 scale.
    switch (space) {
        case cmsSigCmykData:
            return v * 100.0 / 255;
        case cmsSigLabData:
            return LabOfByte(channel, v);
        default:
            return v;
    }
}
double ByteValue(cmsColorSpaceSignature space, int channel, double v) {
    // The way back from ToolValue. CMYK and RGB are clamped to the range of a byte but not
    // rounded, so a printed 20.1 percent becomes 51.255 and its fraction counts in the difference.
    switch (space) {
        case cmsSigCmykData:
            return std::clamp(v * 255 / 100, 0.0, 255.0);
        case cmsSigLabData:
            return ByteOfLab(channel, v);
        default:
            return std::clamp(v, 0.0, 255.0);
    }
}

// The largest difference between our bytes and transicc's values.
double CompareWithTransicc(const fs::path& inputPath, const fs::path& outputPath, bool optimize) {
    ClcmsProfile input(inputPath.c_str()), output(outputPath.c_str());
    // 1e9 is far above the tolerance, so a failure to load, convert or parse fails the caller's
    // check without a separate error path.
    if (!input.IsValid() || !output.IsValid()) return 1e9;
    const std::unique_ptr<CColorTransform> transform(
        Engine().CreateTransform(&input, &output, CCMS::eFormatDefault, CCMS::eFormatDefault,
                                 CCMS::eRelativeColorimetric, false, optimize));
    if (!transform) return 1e9;
    const cmsColorSpaceSignature from = cmsGetColorSpace(input.GetHandle());
    const cmsColorSpaceSignature to = cmsGetColorSpace(output.GetHandle());
    const int inChannels = input.GetComponents(), outChannels = output.GetComponents();
    constexpr int kColours = 4096;
    // The fixed seed gives the same colours in each run, since the standard defines the output of
    // this generator.
    std::mt19937 random(kColours);
    Bytes source(kColours * inChannels), target(kColours * outChannels);
    // The cast keeps the low 8 bits of each random number.
    for (unsigned char& v : source) v = static_cast<unsigned char>(random());
    transform->TransformColor(source.data(), target.data(), kColours);

    std::ostringstream text;
    for (int i = 0; i < kColours; ++i) {
        for (int c = 0; c < inChannels; ++c) text << ToolValue(from, c, source[i * inChannels + c]) << ' ';
        text << '\n';
    }
    // The -t1 option selects relative colorimetric, matching the transform above, and -n asks for
    // terse output that can be parsed as bare numbers. The quotes keep paths with spaces whole.
    std::istringstream values(Testing::RunWithInput(
        "transicc -t1 -n -i '" + inputPath.string() + "' -o '" + outputPath.string() + "'", text.str()));
    double worst = 0;
    for (std::size_t i = 0; i < target.size(); ++i) {
        double v;
        // Too few numbers, or text among them such as an error message, ends the comparison as a
        // failure.
        if (!(values >> v)) return 1e9;
        // Channels are interleaved: with four of them, index 6 is channel 2 of the second colour.
        const int channel = static_cast<int>(i % outChannels);
        worst = std::max(worst, std::fabs(ByteValue(to, channel, v) - target[i]));
    }
    return worst;
}

TEST(LcmsOracleTest, TransformsEqualTransicc) {
    if (!Testing::HasTool("transicc")) GTEST_SKIP() << "liblcms2-utils missing";
    const fs::path gs = kSystemProfiles / "ghostscript";
    // Without this package the whole test is skipped; a profile that is missing later, inside the
    // loop, counts as a failure.
    if (!fs::exists(gs / "default_cmyk.icc")) GTEST_SKIP() << "libgs-common missing";
    const fs::path srgb = Testing::TempPath("srgb.icc"), cmyk = Testing::TempPath("cmyk.icc"),
                   gray = Testing::TempPath("gray.icc"), lab = Testing::TempPath("lab.icc");
    // transicc reads profiles from files only, so the built-in ones are written out first.
    ASSERT_TRUE(std::unique_ptr<ClcmsProfile>(ClcmsProfile::CreatesRGBProfile())->SaveToFile(srgb.c_str()));
    ASSERT_TRUE(std::unique_ptr<ClcmsProfile>(ClcmsProfile::CreateCMYKProfile())->SaveToFile(cmyk.c_str()));
    ASSERT_TRUE(std::unique_ptr<ClcmsProfile>(ClcmsProfile::CreateGrayProfile())->SaveToFile(gray.c_str()));
    double d50[3] = {0.9642, 1.0, 0.8251};
    const std::unique_ptr<CColorProfile> labProfile(Engine().CreateLabProfile(d50));
    ASSERT_TRUE(labProfile->SaveToFile(lab.c_str()));
    const TOracleCase cases[] = {
        {"built-in CMYK to sRGB", cmyk, srgb},
        {"built-in sRGB to CMYK", srgb, cmyk},
        {"built-in gray to sRGB", gray, srgb},
        {"Lab to sRGB", lab, srgb},
        {"sRGB to Lab", srgb, lab},
        {"v2 CMYK (ghostscript) to sRGB", gs / "default_cmyk.icc", srgb},
        {"v4 CMYK (ghostscript) to v2 RGB", gs / "ps_cmyk.icc", gs / "default_rgb.icc"},
        {"v2 sRGB (icc-profiles-free) to v2 CMYK", kSystemProfiles / "sRGB.icc", gs / "default_cmyk.icc"},
        {"v4 RGB (colord) to gray", kSystemProfiles / "colord" / "AdobeRGB1998.icc", gray},
        {"sRGB to v4 CMYK", srgb, gs / "ps_cmyk.icc"},
        {"v2 gray (ghostscript) to Lab", gs / "default_gray.icc", lab},
    };
    for (const TOracleCase& c : cases) {
        if (!fs::exists(c.input) || !fs::exists(c.output)) {
            ADD_FAILURE() << c.name << ": a profile is missing";
            continue;
        }
        // Only the transform made without optimisation is held to the limit. The difference of the
        // optimised one is recorded with the test results and never fails the test.
        EXPECT_LE(CompareWithTransicc(c.input, c.output, false), 1.0) << c.name;
        RecordProperty(std::string(c.name) + " (optimised)",
                       std::to_string(CompareWithTransicc(c.input, c.output, true)));
    }
    // Missing profiles and failed comparisons do not leave the test early, so the loop still gets
    // here and removes the temporary files.
    for (const fs::path& path : {srgb, cmyk, gray, lab}) fs::remove(path);
}

}  // namespace
}  // namespace DOC
