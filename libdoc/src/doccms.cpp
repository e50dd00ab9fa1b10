/*
 * Picks a colour engine by name and manages what the engines share: four owned profiles and four
 * transforms between RGB or BGRA and CMYK. A choice that cannot be met falls through to the next,
 * ending in the default engine without a table, so a caller gets an engine whatever name it
 * passes. The transforms are made on first use and kept until the black point setting changes or
 * the engine is destroyed. The constants and helpers at the end do the arithmetic on white points,
 * gamma values and ink mixing.
 */
#include "cvrndoc/doccms.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cvrndoc/docdefaultcms.h"
#include "cvrndoc/doclcms.h"
#include "doccmscommon.h"
#include "doclcmsapi.h"
#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"

namespace DOC {

namespace {

// Engine names compare by this many characters at most.
constexpr std::size_t kEngineNameChars = 39;
// A table file line longer than this is read as several lines.
constexpr int kTableLineBytes = 160;
// One row for each combination of four inks, 2^4 = 16. The row order is that of kRowInks, which
// table files and the built-in table must follow: row 5, for example, has bits 3, cyan with
// magenta.
constexpr int kTableRows = 16;

// Ink bits of each Neugebauer row: C 1, M 2, Y 4, K 8.
constexpr int kRowInks[kTableRows] = {0, 1, 2, 4, 8, 3, 5, 9, 6, 10, 12, 7, 11, 13, 14, 15};

// The comparison is exact, so the name must already be in lower case.
bool IsIccEngineName(const char* lowered) {
    return std::strcmp(lowered, "lcms") == 0 || std::strcmp(lowered, "msicm") == 0;
}

// The ICC engine when Little CMS loads and the engine has both its RGB and
// CMYK profile, else null.
CCMS* CreateIccEngine(const char* sRGBProfilePath, const char* cmykProfilePath) {
    if (!detail::LoadLcms2()) return nullptr;
    std::unique_ptr<Clcms> engine(new Clcms(sRGBProfilePath, cmykProfilePath));
    // When a profile is unusable, the unique_ptr deletes the engine on return and the caller goes
    // on to its next choice.
    return engine->IsValid() ? engine.release() : nullptr;
}

// Rows of "%f, %f, %f" up to the first line that is not one, zeros after.
bool ReadTableFile(const char* path, CCMS::TNeugebauerTable table) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    // Rows that the file does not supply stay 0, 0, 0, which is black.
    std::memset(table, 0, sizeof(CCMS::TNeugebauerTable));
    char line[kTableLineBytes];
    for (int row = 0; row < kTableRows && std::fgets(line, sizeof line, file) != nullptr; ++row) {
        float r, g, b;
        // Each comma must directly follow its number, while the space after it is optional:
        // "1,0.5,0" is accepted, "1 , 0.5, 0" ends the table, and so does a blank line.
        if (std::sscanf(line, "%f, %f, %f", &r, &g, &b) != 3) break;
        table[row][0] = r;
        table[row][1] = g;
        table[row][2] = b;
    }
    std::fclose(file);
    // Success means only that the file could be opened; the number of rows read is not reported.
    return true;
}

}  // namespace

// The built-in table, each value the single-precision number nearest to the
// six decimals measured.
const CCMS::TNeugebauerTable CCMS::g_builtInTable = {
    {1.000000f, 1.000000f, 1.000000f}, {0.000000f, 0.682353f, 0.937255f}, {0.925490f, 0.000000f, 0.549020f},
    {1.000000f, 0.949020f, 0.000000f}, {0.137255f, 0.121569f, 0.125490f}, {0.180392f, 0.188235f, 0.572549f},
    {0.000000f, 0.650980f, 0.313725f}, {0.000000f, 0.054902f, 0.137255f}, {0.929412f, 0.109804f, 0.141176f},
    {0.137255f, 0.000000f, 0.000000f}, {0.105882f, 0.098039f, 0.000000f}, {0.211765f, 0.211765f, 0.223529f},
    {0.000000f, 0.000000f, 0.003922f}, {0.000000f, 0.070588f, 0.000000f}, {0.133333f, 0.000000f, 0.000000f},
    {0.000000f, 0.000000f, 0.000000f},
};

CCMS* CCMS::Create(const char* engine, const char* sRGBProfilePath, const char* cmykProfilePath) {
    if (engine != nullptr && *engine != 0) {
        char lowered[kEngineNameChars + 1] = {};
        // The copy stops one short of the zero-filled array, so a longer name is cut but still
        // terminated.
        std::strncpy(lowered, engine, kEngineNameChars);
        strlwr(lowered);
        if (IsIccEngineName(lowered)) {
            if (CCMS* icc = CreateIccEngine(sRGBProfilePath, cmykProfilePath)) return icc;
        }
        TNeugebauerTable table;
        // The name is tried as a path in its original spelling, because the lower-cased copy may
        // be cut and would miss files on case-sensitive systems. A readable file called
        // "neugebauer" or "none" therefore wins over the built-in meaning.
        if (ReadTableFile(engine, table)) return new CDefaultCMS(table);
        if (std::strcmp(lowered, "neugebauer") == 0) return new CDefaultCMS(g_builtInTable);
        if (std::strcmp(lowered, "none") == 0) return new CDefaultCMS(nullptr);
    }
    // Reached with a null or empty name, an unknown one, or an ICC name whose engine could not be
    // made above.
    if (CCMS* icc = CreateIccEngine(sRGBProfilePath, cmykProfilePath)) return icc;
    return new CDefaultCMS(nullptr);
}

void CCMS::GetWhitePointFromTemperature(double kelvin, double* whitePoint) {
    cmsCIExyY white{};
    // Little CMS gives the white as x, y, Y; y is a divisor below, so a zero is handled like a
    // failed call and gives D65.
    if (!detail::LoadLcms2() || !detail::Lcms2().cmsWhitePointFromTemp(&white, kelvin) || white.y == 0) {
        std::memcpy(whitePoint, detail::g_D65, sizeof detail::g_D65);
        return;
    }
    // Scales the chromaticity to XYZ with Y = 1. For x = 0.3127, y = 0.3290 this gives X = 0.9505
    // and Z = 0.3583 / 0.3290 = 1.089.
    whitePoint[0] = white.x / white.y;
    whitePoint[1] = 1;
    whitePoint[2] = (1 - white.x - white.y) / white.y;
}

CCMS::~CCMS() {
    DropCachedTransforms();
    delete m_pGrayProfile;
    delete m_pRGBProfile;
    delete m_pCMYKProfile;
    delete m_pXYZProfile;
}

// Works on the addresses of the members so that each is also set to null; GetCachedTransform takes
// null as the sign to build anew. Pointers handed out earlier dangle after this call.
void CCMS::DropCachedTransforms() {
    for (CColorTransform** cache : {&m_pRGBtoCMYK, &m_pCMYKtoRGB, &m_pBGRAtoCMYK, &m_pCMYKtoBGRA}) {
        delete *cache;
        *cache = nullptr;
    }
}

void CCMS::SetBlackPointCompensation(bool compensate) {
    if (compensate == m_bBlackPointCompensation) return;
    // The setting is fixed in a transform when it is made, so the cached ones must go. Callers
    // have to fetch their transforms again after a change.
    DropCachedTransforms();
    m_bBlackPointCompensation = compensate;
}

// The other arguments count only while the slot is empty, so each slot must always be used with
// the same profiles and formats. A null result is not remembered: the next call tries again. The
// engine keeps ownership of what is returned.
CColorTransform* CCMS::GetCachedTransform(CColorTransform*& cache, CColorProfile* input,
                                          CColorProfile* output, TColorFormat inputFormat,
                                          TColorFormat outputFormat) {
    if (cache == nullptr) {
        cache = CreateTransform(input, output, inputFormat, outputFormat, eRelativeColorimetric,
                                m_bBlackPointCompensation, true);
    }
    return cache;
}

CColorTransform* CCMS::GetRGBtoCMYKTransform() {
    return GetCachedTransform(m_pRGBtoCMYK, m_pRGBProfile, m_pCMYKProfile, eFormatRGB, eFormatCMYK);
}

CColorTransform* CCMS::GetCMYKtoRGBTransform() {
    return GetCachedTransform(m_pCMYKtoRGB, m_pCMYKProfile, m_pRGBProfile, eFormatCMYK, eFormatRGB);
}

// Uses the same profiles as the RGB transform but needs its own slot, since the pixel layout is
// part of a transform.
CColorTransform* CCMS::GetBGRAtoCMYKTransform() {
    return GetCachedTransform(m_pBGRAtoCMYK, m_pRGBProfile, m_pCMYKProfile, eFormatBGRA, eFormatCMYK);
}

CColorTransform* CCMS::GetCMYKtoBGRATransform() {
    return GetCachedTransform(m_pCMYKtoBGRA, m_pCMYKProfile, m_pRGBProfile, eFormatCMYK, eFormatBGRA);
}

int GetFormatPixelSize(CCMS::TColorFormat format) {
    // Bytes per pixel, indexed by the enum's value: the entries must stay in the order of
    // TColorFormat.
    constexpr int kSizes[] = {1, 1, 3, 4, 4, 3, 6};
    return format >= 0 && format < static_cast<int>(std::size(kSizes)) ? kSizes[format] : 0;
}

namespace detail {

const double g_D50[3] = {0.9642, 1.0, 0.8251};
const double g_D65[3] = {0.9505, 1.0, 1.089};
// Each row sums to the matching D65 component (0.4124 + 0.3576 + 0.1805 = 0.9505), so RGB 1, 1, 1
// lands on g_D65. Change the two together.
const double g_sRGBMatrix[3][3] = {
    {0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
// Rounded, so a round trip is not exact: D65 white gives a red of about 1.0002, just outside 0 to
// 1.
const double g_inverseSRGBMatrix[3][3] = {
    {3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};

void SanitizeWhitePoint(const double* whitePoint, double target[3]) {
    const bool usable = whitePoint != nullptr && std::isfinite(whitePoint[0]) &&
                        std::isfinite(whitePoint[1]) && std::isfinite(whitePoint[2]) && whitePoint[0] > 0 &&
                        whitePoint[1] > 0 && whitePoint[2] > 0;
    if (usable) {
        std::memcpy(target, whitePoint, 3 * sizeof(double));
        return;
    }
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "White point unusable, D50 used instead.");
    std::memcpy(target, g_D50, sizeof g_D50);
}

double SanitizeGamma(double gamma) {
    if (std::isfinite(gamma) && gamma > 0) return gamma;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Gamma {} unusable, 1 used instead.", gamma);
    return 1;
}

void NeugebauerRGB(const CCMS::TNeugebauerTable table, double c, double m, double y, double k,
                   double rgb[3]) {
    const double inks[4] = {c, m, y, k};
    rgb[0] = rgb[1] = rgb[2] = 0;
    for (int row = 0; row < kTableRows; ++row) {
        double weight = 1;
        for (int ink = 0; ink < 4; ++ink) {
            // Bit number and index into inks must agree: bit 0 is c, bit 3 is k. An ink missing
            // from the row contributes its uncovered part.
            weight *= (kRowInks[row] & (1 << ink)) != 0 ? inks[ink] : 1 - inks[ink];
        }
        for (int i = 0; i < 3; ++i) rgb[i] += weight * table[row][i];
    }
    // A table read from a file may hold values outside 0 to 1.
    for (int i = 0; i < 3; ++i) rgb[i] = Clamp01(rgb[i]);
}

}  // namespace detail

}  // namespace DOC
