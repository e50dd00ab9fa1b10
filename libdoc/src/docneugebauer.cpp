/*
 * Builds a CMYK output profile in memory from a table of ink colours. Two lut16 tag bodies are
 * appended byte by byte to one vector in the order the format fixes: header with input tables,
 * colour grid, output tables. The CMYK to Lab grid is computed from the table, the Lab to CMYK
 * grid from plain sRGB arithmetic. Both are written raw into a new profile, which is then saved
 * and reopened before it is wrapped for the caller.
 */
#include "docneugebauer.h"

#include <cmath>

#include "cvrndoc/doclcms.h"
#include "doccmscommon.h"
#include "doclcmsapi.h"

namespace DOC {

namespace detail {

namespace {

constexpr int kLab = 3;
constexpr int kCMYK = 4;
// Offset of the grid in a lut16 tag whose input tables have two entries.
constexpr int kTableEntries = 2;

// ICC data is big-endian, so the high byte goes first whatever the host's order. Bits above the
// low sixteen are lost, so callers must keep values within 0 to 65535.
void Put16(std::vector<unsigned char>& data, unsigned value) {
    data.push_back(static_cast<unsigned char>(value >> 8));
    data.push_back(static_cast<unsigned char>(value & 0xFF));
}

void Put32(std::vector<unsigned char>& data, std::uint32_t value) {
    Put16(data, value >> 16);
    Put16(data, value & 0xFFFF);
}

// Tag type, channel counts, grid size, identity matrix and the identity
// input tables.
void PutLutHeader(std::vector<unsigned char>& data, int inputs, int outputs) {
    // Clearing first lets one vector serve for both tags in turn.
    data.clear();
    Put32(data, cmsSigLut16Type);
    Put32(data, 0);
    data.push_back(static_cast<unsigned char>(inputs));
    data.push_back(static_cast<unsigned char>(outputs));
    data.push_back(kNeugebauerGridPoints);
    data.push_back(0);
    for (int row = 0; row < 3; ++row) {
        // The matrix is in signed 15.16 fixed point, where 0x10000 is 1.0.
        for (int column = 0; column < 3; ++column) Put32(data, row == column ? 0x10000 : 0);
    }
    Put16(data, kTableEntries);
    Put16(data, kTableEntries);
    for (int i = 0; i < inputs; ++i) {
        // Two entries, 0 and 0xFFFF, make a straight line when interpolated, so channel values
        // reach the grid unchanged.
        Put16(data, 0);
        Put16(data, 0xFFFF);
    }
}

void PutOutputTables(std::vector<unsigned char>& data, int outputs) {
    for (int i = 0; i < outputs; ++i) {
        Put16(data, 0);
        Put16(data, 0xFFFF);
    }
}

// One grid point of CMYK to Lab: the table's colour as whole Lab numbers in
// the ICC version 2 encoding.
void PutLabOfInks(std::vector<unsigned char>& data, const CCMS::TNeugebauerTable table,
                  const double inks[4]) {
    double rgb[3];
    NeugebauerRGB(table, inks[0], inks[1], inks[2], inks[3], rgb);
    const double linear[3] = {Linearize(rgb[0]), Linearize(rgb[1]), Linearize(rgb[2])};
    double xyz[3];
    Multiply3(g_sRGBMatrix, linear, xyz);
    const double fx = LabF(xyz[0]), fy = LabF(xyz[1]), fz = LabF(xyz[2]);
    // Truncation is toward zero, so -3.7 becomes -3. Clamping keeps the sums below from going
    // negative before the unsigned cast.
    const double L = std::clamp(std::trunc(116 * fy - 16), 0.0, 100.0);
    const double a = std::clamp(std::trunc(500 * (fx - fy)), -128.0, 127.0);
    const double b = std::clamp(std::trunc(200 * (fy - fz)), -128.0, 127.0);
    // In this encoding L 100 is 65280 (0xFF00), so L 50 gives 32640; a or b of 0 gives 32768 and
    // 127 gives 65280.
    Put16(data, static_cast<unsigned>(std::lround(L * 65280 / 100)));
    Put16(data, static_cast<unsigned>(std::lround((a + 128) * 256)));
    Put16(data, static_cast<unsigned>(std::lround((b + 128) * 256)));
}

// One grid point of Lab to CMYK.
void PutInksOfLab(std::vector<unsigned char>& data, double L, double a, double b) {
    const double fy = (L + 16) / 116;
    const double xyz[3] = {LabG(fy + a / 500), LabG(fy), LabG(fy - b / 200)};
    double rgb[3];
    Multiply3(g_inverseSRGBMatrix, xyz, rgb);
    for (double& v : rgb) v = Encode(Clamp01(v));
    // Black takes the share common to all three inks. For RGB 0.6, 0.4, 0.2 the complements are
    // 0.4, 0.6, 0.8, so black is 0.4 and the inks become 0, 0.33 and 0.67.
    const double black = std::min({1 - rgb[0], 1 - rgb[1], 1 - rgb[2]});
    double inks[4] = {0, 0, 0, black};
    // Full black would divide by zero; the other inks then stay 0.
    if (black < 1) {
        for (int i = 0; i < 3; ++i) inks[i] = (1 - rgb[i] - black) / (1 - black);
    }
    for (double ink : inks) Put16(data, static_cast<unsigned>(65535 * ink));
}

}  // namespace

void BuildNeugebauerA2B1(const CCMS::TNeugebauerTable table, std::vector<unsigned char>& data) {
    constexpr int n = kNeugebauerGridPoints;
    PutLutHeader(data, kCMYK, kLab);
    for (int c = 0; c < n; ++c) {
        for (int m = 0; m < n; ++m) {
            for (int y = 0; y < n; ++y) {
                for (int k = 0; k < n; ++k) {
                    // Dividing by 6 reaches full ink at index 6, which ties these loops to a grid
                    // of seven points. The last channel must vary fastest, as lut16 orders its
                    // grid.
                    const double inks[4] = {c / 6.0, m / 6.0, y / 6.0, k / 6.0};
                    PutLabOfInks(data, table, inks);
                }
            }
        }
    }
    PutOutputTables(data, kLab);
}

// Takes no ink table, so this direction is the same for every profile.
void BuildNeugebauerB2A1(std::vector<unsigned char>& data) {
    constexpr int n = kNeugebauerGridPoints;
    PutLutHeader(data, kLab, kCMYK);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Steps of 42.5 carry a and b from -128 at index 0 to 127 at index 6.
            for (int k = 0; k < n; ++k) PutInksOfLab(data, i * 100.0 / 6, j * 42.5 - 128, k * 42.5 - 128);
        }
    }
    PutOutputTables(data, kCMYK);
}

namespace {

// The profile as Little CMS reads it back: tags written raw cannot be read
// from the profile they were written into.
cmsHPROFILE Reopened(cmsHPROFILE profile) {
    // The first save only asks for the size, the second fills the buffer. The given profile is
    // closed even on failure, so callers must use only the result.
    cmsUInt32Number size = 0;
    std::vector<unsigned char> bytes;
    if (detail::Lcms2().cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        if (!detail::Lcms2().cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    // Must be read before the profile is closed.
    cmsContext context = detail::Lcms2().cmsGetProfileContextID(profile);
    detail::Lcms2().cmsCloseProfile(profile);
    // Little CMS copies the block when it opens it for reading, so the local buffer may go.
    return bytes.empty() ? nullptr
                         : detail::Lcms2().cmsOpenProfileFromMemTHR(context, bytes.data(),
                                                                    static_cast<cmsUInt32Number>(size));
}

}  // namespace

void* CreateNeugebauerProfile(const CCMS::TNeugebauerTable table, const char* description) {
    cmsHPROFILE profile = NewProfile(static_cast<cmsContext>(Clcms::GetContext()), cmsSigOutputClass,
                                     cmsSigCmykData, cmsSigLabData);
    if (profile == nullptr) return nullptr;
    std::vector<unsigned char> data;
    BuildNeugebauerA2B1(table, data);
    detail::Lcms2().cmsWriteRawTag(profile, cmsSigAToB1Tag, data.data(),
                                   static_cast<cmsUInt32Number>(data.size()));
    BuildNeugebauerB2A1(data);
    detail::Lcms2().cmsWriteRawTag(profile, cmsSigBToA1Tag, data.data(),
                                   static_cast<cmsUInt32Number>(data.size()));
    // Text tags must be set before reopening, which saves what the profile holds by then.
    cmsSetTextTags(profile, description);
    return Reopened(profile);
}

}  // namespace detail

CColorProfile* Clcms::CreateCalCMYKProfile(const TNeugebauerTable table) {
    // Must come first, since the calls below use the function table without checking it.
    if (!detail::LoadLcms2()) return nullptr;
    if (table == nullptr) return nullptr;
    void* profile = detail::CreateNeugebauerProfile(table, "CMYK neugebauer profile");
    return profile != nullptr ? new ClcmsProfile(profile) : nullptr;
}

}  // namespace DOC
