/*
 * Checks the two colour lookup tables built for a CMYK profile from the built-in ink table,
 * working on their raw bytes. The first test pins sizes, header fields and a few grid points. The
 * second compares both grids byte for byte with a numpy script. The last asks the engine for a
 * finished profile, inspects it through lcms2 and compares its two tags with those of the profile
 * kept as data. The helpers read big-endian 16-bit values, at positions counted from the two grid
 * offsets.
 */
#include "docneugebauer.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "support.h"

namespace DOC {
namespace {

using Bytes = std::vector<unsigned char>;

// Each input table has two 16-bit entries, so four of them take 4 * 4 = 16 bytes and the grid
// starts at byte 68. The 52 bytes include the two table entry counts.
constexpr std::size_t kA2B1Grid = 52 + 4 * 4;  // header and four input tables
// Three input tables here, so the grid starts at byte 64.
constexpr std::size_t kB2A1Grid = 52 + 3 * 4;

// Nothing checks the range: offset + 1 must lie inside data. The tests assert the table sizes
// before they read through this.
unsigned Word(const Bytes& data, std::size_t offset) {
    return data[offset] << 8 | data[offset + 1];
}

// The grid values of point `index` with `outputs` values each.
std::vector<unsigned> GridPoint(const Bytes& data, std::size_t grid, int outputs, int index) {
    std::vector<unsigned> values;
    // Points lie one after another with their outputs interleaved. Point 2400 with 3 outputs
    // starts at 68 + 2 * 7200 = 14468, the last 6 bytes of the A2B1 grid.
    for (int i = 0; i < outputs; ++i) values.push_back(Word(data, grid + 2 * (index * outputs + i)));
    return values;
}

// The range is half open, and `to` must not exceed the size of data. The digits are lower case
// because Python's hex() writes them so.
std::string Hex(const Bytes& data, std::size_t from, std::size_t to) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += {digits[data[i] >> 4], digits[data[i] & 15]};
    return text;
}

TEST(NeugebauerTest, TablesHaveTheirLayout) {
    Bytes a2b1, b2a1;
    detail::BuildNeugebauerA2B1(CCMS::g_builtInTable, a2b1);
    detail::BuildNeugebauerB2A1(b2a1);
    // 68 bytes up to the grid, 7^4 = 2401 points of 3 values (14406 bytes) and three output tables
    // of 4 bytes give 14486. For B2A1, 64 + 343 * 8 + 4 * 4 = 2824. A wrong size ends the test
    // here, before the fixed offsets are read.
    ASSERT_EQ(a2b1.size(), 14486u);
    ASSERT_EQ(b2a1.size(), 2824u);
    // Signature and four reserved zero bytes, then 4 inputs, 3 outputs, 7 grid steps per input and
    // a padding byte.
    EXPECT_EQ(Bytes(a2b1.begin(), a2b1.begin() + 12), Bytes({'m', 'f', 't', '2', 0, 0, 0, 0, 4, 3, 7, 0}));
    EXPECT_EQ(Bytes(b2a1.begin() + 8, b2a1.begin() + 12), Bytes({3, 4, 7, 0}));
    // Matrix elements are 32-bit fixed-point numbers with 16 fraction bits, so the upper word of
    // 1.0 is 1. Offset 16 is the upper word of the next element, e01.
    EXPECT_EQ(Word(a2b1, 12), 1u);  // e00 = 1.0
    EXPECT_EQ(Word(a2b1, 16), 0u);
    // Paper white measured without dividing out a white point, and black.
    EXPECT_EQ(GridPoint(a2b1, kA2B1Grid, 3, 0), std::vector<unsigned>({0xFF00, 0x7800, 0x7B00}));
    // With every ink at step 6 the index is 6 * 343 + 6 * 49 + 6 * 7 + 6 = 2400. L = 0 encodes as
    // 0, and a = b = 0 as 128 * 256 = 0x8000.
    EXPECT_EQ(GridPoint(a2b1, kA2B1Grid, 3, 2400), std::vector<unsigned>({0, 0x8000, 0x8000}));
    // L = 100, a = b = -0.5: no cyan, no black, little magenta and yellow.
    const std::vector<unsigned> white = GridPoint(b2a1, kB2A1Grid, 4, 6 * 49 + 3 * 7 + 3);
    // By the script's formulas red comes to about 1.19 here and is clipped to 1. That makes 1 -
    // red zero, and so both black, the minimum of the three, and cyan. Green and blue stay just
    // below 1 and leave small amounts of magenta and yellow.
    EXPECT_EQ(white[0], 0u);
    EXPECT_LT(white[1], 2500u);
    EXPECT_LT(white[2], 2500u);
    EXPECT_EQ(white[3], 0u);
}

// The grids beside the same formulas computed by numpy.
TEST(NeugebauerTest, GridsEqualNumpy) {
    if (!Testing::HasPython("numpy")) GTEST_SKIP() << "python3-numpy missing";
    // Each ink combination weighs in by the product of ink or 1 - ink over the four channels. At
    // point 3 * 343 = 1029 cyan is 0.5 and the rest 0, so paper and cyan count half each and green
    // is (1 + 0.682353) / 2. The first channel varies slowest. Rounding and truncation must match
    // the C++ side exactly, since the bytes are compared.
    const std::string script = R"(
import numpy as np
table = np.array([
    [1.000000, 1.000000, 1.000000], [0.000000, 0.682353, 0.937255], [0.925490, 0.000000, 0.549020],
    [1.000000, 0.949020, 0.000000], [0.137255, 0.121569, 0.125490], [0.180392, 0.188235, 0.572549],
    [0.000000, 0.650980, 0.313725], [0.000000, 0.054902, 0.137255], [0.929412, 0.109804, 0.141176],
    [0.137255, 0.000000, 0.000000], [0.105882, 0.098039, 0.000000], [0.211765, 0.211765, 0.223529],
    [0.000000, 0.000000, 0.003922], [0.000000, 0.070588, 0.000000], [0.133333, 0.000000, 0.000000],
    [0.000000, 0.000000, 0.000000]], dtype=np.float32).astype(np.float64)
inks = ['', 'c', 'm', 'y', 'k', 'cm', 'cy', 'ck', 'my', 'mk', 'yk', 'cmy', 'cmk', 'cyk', 'myk', 'cmyk']
M = [[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]]
Mi = [[3.241, -1.5374, -0.4986], [-0.9692, 1.876, 0.0416], [0.0556, -0.204, 1.057]]
def mul(m, v):
    return [m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] for i in range(3)]
g = np.arange(7) / 6.0
ink = dict(zip('cmyk', [a.ravel() for a in np.meshgrid(g, g, g, g, indexing='ij')]))
rgb = [np.zeros(2401) for _ in range(3)]
for row, names in enumerate(inks):
    w = np.ones(2401)
    for n in 'cmyk':
        w = w * (ink[n] if n in names else 1 - ink[n])
    for i in range(3):
        rgb[i] = rgb[i] + w * table[row][i]
lin = [np.where(v < 0.03928, v / 12.92, ((v + 0.055) / 1.055) ** 2.4) for v in (np.clip(c, 0, 1) for c in rgb)]
f = [np.where(t >= 0.008856451679035631, t ** (1 / 3), 7.787037037037037 * t + 0.13793103448275862)
     for t in mul(M, lin)]
L = np.clip(np.trunc(116 * f[1] - 16), 0, 100)
a = np.clip(np.trunc(500 * (f[0] - f[1])), -128, 127)
b = np.clip(np.trunc(200 * (f[1] - f[2])), -128, 127)
a2b1 = np.stack([np.rint(L * 65280 / 100), (a + 128) * 256, (b + 128) * 256], axis=1)
print(a2b1.astype('>u2').tobytes().hex())
i, j, k = [x.ravel() for x in np.meshgrid(np.arange(7), np.arange(7), np.arange(7), indexing='ij')]
L, a, b = i * 100.0 / 6, j * 42.5 - 128, k * 42.5 - 128
fy = (L + 16) / 116
def ginv(t):
    return np.where(t >= 0.20689655172413793, t * t * t, (t - 0.13793103448275862) * 0.12841854934601665)
xyz = [ginv(fy + a / 500), ginv(fy), ginv(fy - b / 200)]
rgb = [np.clip(v, 0, 1) for v in mul(Mi, xyz)]
rgb = [np.where(v <= 0.00304, 12.92 * v, 1.055 * v ** (1 / 2.4) - 0.055) for v in rgb]
K = np.minimum(np.minimum(1 - rgb[0], 1 - rgb[1]), 1 - rgb[2])
safe = np.where(K < 1, 1 - K, 1)
cmy = [np.where(K < 1, (1 - v - K) / safe, 0) for v in rgb]
b2a1 = np.trunc(65535 * np.stack(cmy + [K], axis=1))
print(b2a1.astype('>u2').tobytes().hex())
)";
    // A script that fails leaves both strings empty, and the comparisons below then fail too.
    std::istringstream output(Testing::RunPythonWithInput(script, ""));
    std::string a2b1Hex, b2a1Hex;
    output >> a2b1Hex >> b2a1Hex;
    Bytes a2b1, b2a1;
    detail::BuildNeugebauerA2B1(CCMS::g_builtInTable, a2b1);
    detail::BuildNeugebauerB2A1(b2a1);
    // Just the grids are compared: 2401 points of 6 bytes and 343 points of 8. Headers and the
    // input and output tables stay outside the range.
    EXPECT_EQ(Hex(a2b1, kA2B1Grid, kA2B1Grid + 2401 * 6), a2b1Hex);
    EXPECT_EQ(Hex(b2a1, kB2A1Grid, kB2A1Grid + 343 * 8), b2a1Hex);
}

// The raw data of one tag of a profile.
Bytes RawTag(void* profile, cmsTagSignature tag) {
    // Without a buffer the call returns the size alone. A tag that is not in the profile has size
    // 0 and gives an empty vector.
    const cmsUInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
    Bytes data(size);
    cmsReadRawTag(profile, tag, data.data(), size);
    return data;
}

TEST(NeugebauerTest, ProfileOfTheTable) {
    Clcms engine(nullptr, nullptr);
    const std::unique_ptr<CColorProfile> made(engine.CreateCalCMYKProfile(CCMS::g_builtInTable));
    ASSERT_NE(made, nullptr);
    // The cast is unchecked and relies on the engine making ClcmsProfile objects. `made` keeps the
    // ownership.
    auto* profile = static_cast<ClcmsProfile*>(made.get());
    EXPECT_STREQ(profile->TakeProductDesc(), "CMYK neugebauer profile");
    EXPECT_EQ(profile->GetDeviceClass(), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(profile->GetHandle()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(profile->GetHandle()), cmsSigLabData);
    // The major version is in the top byte and the minor one in the next four bits, so this is
    // 4.3.
    EXPECT_EQ(profile->GetProfileICCversion(), 0x4300000u);
    // Just the pair numbered 1 is stored, which serves relative colorimetric rendering, the intent
    // asked for below.
    for (cmsTagSignature absent : {cmsSigAToB0Tag, cmsSigBToA0Tag, cmsSigAToB2Tag, cmsSigBToA2Tag}) {
        EXPECT_FALSE(cmsIsTag(profile->GetHandle(), absent));
    }
    // An alias for the check further down. `transform` owns the object and, declared later, is
    // destroyed before the profile and the engine.
    CColorTransform* toRGB = nullptr;
    const std::unique_ptr<CColorTransform> transform(
        toRGB = engine.CreateTransform(profile, engine.GetRGBProfile(), CCMS::eFormatCMYK, CCMS::eFormatRGB,
                                       CCMS::eRelativeColorimetric, false, true));
    EXPECT_NE(toRGB, nullptr);

    // The built-in CMYK profile is this profile, kept as data.
    const std::unique_ptr<ClcmsProfile> builtIn(ClcmsProfile::CreateCMYKProfile());
    // Compared as bytes, so a change to the table or to the way the tags are built must be carried
    // over to the stored profile as well.
    EXPECT_EQ(RawTag(builtIn->GetHandle(), cmsSigAToB1Tag), RawTag(profile->GetHandle(), cmsSigAToB1Tag));
    EXPECT_EQ(RawTag(builtIn->GetHandle(), cmsSigBToA1Tag), RawTag(profile->GetHandle(), cmsSigBToA1Tag));
    EXPECT_EQ(builtIn->GetDeviceClass(), cmsSigOutputClass);
}

}  // namespace
}  // namespace DOC
