/*
 * Converts pixels between gray, RGB, CMYK, XYZ and Lab using profiles that hold a colour space,
 * white point, gammas, matrices and an ink table. CDefaultCMS builds the profiles and pairs two of
 * them in a CDefaultTransform, which works out its identity flag and white point matrix once, at
 * construction. TransformColor then takes the cheapest route that fits: a plain copy, integer
 * arithmetic between uncalibrated device spaces, or a floating-point trip through XYZ. On that
 * last route each pixel passes through ToXYZ, white point adaptation, FromXYZ and Store, except
 * where calibrated CMYK yields the wanted RGB directly.
 */
#include "cvrndoc/docdefaultcms.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "doccmscommon.h"

namespace DOC {

namespace {

// Exchange steps refuse pivots smaller than this.
constexpr double kMinPivot = 1e-8;
constexpr double kDefaultGamma = 2.2;
constexpr double kBradford[3][3] = {
    {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};

// Compares exactly, without tolerance: whites that differ only by rounding count as different and
// get an adaptation matrix.
bool Equal3(const double a[3], const double b[3]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

unsigned char ToByte(double v) {
    // Truncates rather than rounds, so 0.5 becomes 127 and only values of 1 or more reach 255.
    // Clamping comes before the cast because converting an out-of-range double to unsigned char is
    // undefined.
    return static_cast<unsigned char>(std::clamp(std::trunc(255 * v), 0.0, 255.0));
}

// The Bradford adaptation from one white to another (identity for equal
// whites, and for whites whose cone responses vanish).
CColorMatrix Adaptation(const double from[3], const double to[3]) {
    CColorMatrix identity;
    identity.m_m[0][0] = identity.m_m[1][1] = identity.m_m[2][2] = 1;
    if (Equal3(from, to)) return identity;
    CColorMatrix bradford;
    bradford = &kBradford[0][0];
    // Invert overwrites its matrix, and the forward matrix is still needed below.
    CColorMatrix inverse = bradford;
    if (!inverse.Invert()) return identity;
    double coneFrom[3], coneTo[3];
    detail::Multiply3(bradford.m_m, from, coneFrom);
    detail::Multiply3(bradford.m_m, to, coneTo);
    CColorMatrix scale;
    for (int i = 0; i < 3; ++i) {
        // A zero response cannot be scaled to the target, so the colours are left unadapted
        // instead of dividing by zero.
        if (coneFrom[i] == 0) return identity;
        scale.m_m[i][i] = coneTo[i] / coneFrom[i];
    }
    // Read from the right: XYZ goes to cone responses, each response is scaled by the ratio of the
    // two whites, and the result goes back to XYZ. The source white thereby lands on the target
    // white.
    return inverse * (scale * bradford);
}

bool FormatSuits(CCMS::TColorSpace space, CCMS::TColorFormat format) {
    if (format < CCMS::eFormatNone || format > CCMS::eFormatXYZ) return false;
    switch (space) {
        case CCMS::eGray:
            return format == CCMS::eFormatGray;
        case CCMS::eRGB:
            return format == CCMS::eFormatRGB || format == CCMS::eFormatBGRA;
        case CCMS::eCMYK:
            return format == CCMS::eFormatCMYK;
        case CCMS::eXYZ:
            return format == CCMS::eFormatXYZ;
        case CCMS::eLab:
            return format == CCMS::eFormatLab;
        // Spaces not listed above, such as eNone, accept any format that passed the range check.
        default:
            return true;
    }
}

int Gray(int r, int g, int b) {
    // Fixed-point luma with weights in 1/1024 and 512 added for rounding. The weights sum to 1023,
    // yet white still gives (1023 * 255 + 512) >> 10 = 255, so the result stays within a byte.
    return (306 * r + 601 * g + 116 * b + 512) >> 10;
}

// Pixels of 8-bit RGB read as R, G, B or B, G, R, A and written likewise.
struct CRGBLayout {
    // Any format other than BGRA is taken as RGB. TransformDevice relies on this when it builds a
    // layout for a gray or CMYK side and then leaves it unused.
    explicit CRGBLayout(CCMS::TColorFormat format) : bgra(format == CCMS::eFormatBGRA) {}
    int Size() const { return bgra ? 4 : 3; }
    void Read(const unsigned char* p, int rgb[3]) const {
        rgb[0] = p[bgra ? 2 : 0];
        rgb[1] = p[1];
        rgb[2] = p[bgra ? 0 : 2];
    }
    void Write(unsigned char* p, int r, int g, int b) const {
        p[bgra ? 2 : 0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[bgra ? 0 : 2] = static_cast<unsigned char>(b);
        // Read drops alpha, so the pixel is written opaque.
        if (bgra) p[3] = 255;
    }
    bool bgra;
};

void CMYKToRGB(const unsigned char* p, int rgb[3]) {
    const int k = 255 - p[3];
    // Each channel is the light left by its ink, scaled by the light left by black. C = 51 with K
    // = 128 gives k = 127 and red = 204 * 127 / 255 = 101.
    for (int i = 0; i < 3; ++i) rgb[i] = (255 - p[i]) * k / 255;
}

void RGBToCMYK(const int rgb[3], unsigned char* p) {
    const int k = 255 - std::max({rgb[0], rgb[1], rgb[2]});
    for (int i = 0; i < 3; ++i) {
        // Removes the shared black and stretches the rest over the remaining range. RGB 200, 100,
        // 50 gives K = 55 and C, M, Y = 0, 127, 191. Pure black would divide by zero, so it takes
        // the other branch and sets all four inks to 255.
        p[i] = static_cast<unsigned char>(k < 255 ? (255 - rgb[i] - k) * 255 / (255 - k) : 255 - rgb[i]);
    }
    p[3] = static_cast<unsigned char>(k);
}

}  // namespace

CColorVector& CColorVector::operator=(const double* values) {
    std::memcpy(m_v, values, sizeof m_v);
    return *this;
}

bool CColorVector::operator==(const CColorVector& other) const {
    return Equal3(m_v, other.m_v);
}

CColorMatrix& CColorMatrix::operator=(const double* values) {
    // Reads nine doubles row by row, so the argument must point to a full 3x3 block.
    std::memcpy(m_m, values, sizeof m_m);
    return *this;
}

bool CColorMatrix::operator==(const CColorMatrix& other) const {
    for (int i = 0; i < 3; ++i) {
        if (!Equal3(m_m[i], other.m_m[i])) return false;
    }
    return true;
}

void CColorMatrix::Multiply(CColorVector& target, const CColorVector& source) const {
    detail::Multiply3(m_m, source.m_v, target.m_v);
}

CColorMatrix CColorMatrix::operator*(const CColorMatrix& right) const {
    // The sums below add onto this matrix, so a default-constructed one has to start at zero.
    // Adaptation needs the same for the off-diagonal entries of its scale.
    CColorMatrix product;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) product.m_m[i][j] += m_m[i][k] * right.m_m[k][j];
        }
    }
    return product;
}

// One exchange step: reads the matrix as outputs = M * inputs, solves the given row for the input
// of the given column, and substitutes it in the other rows. Output and input thereby trade
// places. For y = 2a + 4b, exchanging y with a gives a = 0.5y - 2b, so the row 2, 4 becomes 0.5,
// -2. A refused pivot leaves the matrix untouched.
bool CColorMatrix::at(int row, int column) {
    const double pivot = m_m[row][column];
    if (std::fabs(pivot) < kMinPivot) return false;
    // The pivot row goes first because the other rows are updated from its new values.
    for (int j = 0; j < 3; ++j) {
        if (j != column) m_m[row][j] = -m_m[row][j] / pivot;
    }
    for (int i = 0; i < 3; ++i) {
        if (i == row) continue;
        for (int j = 0; j < 3; ++j) {
            if (j != column) m_m[i][j] += m_m[i][column] * m_m[row][j];
        }
        // Divided only after the inner loop, which still needs the old factor.
        m_m[i][column] /= pivot;
    }
    m_m[row][column] = 1 / pivot;
    return true;
}

// Inverts in place by exchanging all three outputs with inputs, each time on the largest entry
// left in an unused row and column, which limits rounding error.
bool CColorMatrix::Invert() {
    int pivotRow[3], pivotColumn[3];
    bool rowUsed[3] = {}, columnUsed[3] = {};
    for (int step = 0; step < 3; ++step) {
        int bestRow = -1, bestColumn = -1;
        // Starting below zero lets even a remainder of zeros select an entry, so the indices are
        // set and the step below can refuse it.
        double best = -1;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (rowUsed[i] || columnUsed[j] || std::fabs(m_m[i][j]) <= best) continue;
                best = std::fabs(m_m[i][j]);
                bestRow = i;
                bestColumn = j;
            }
        }
        // On failure earlier steps may already have changed the matrix, so callers must discard
        // it.
        if (!at(bestRow, bestColumn)) return false;
        rowUsed[bestRow] = columnUsed[bestColumn] = true;
        pivotRow[step] = bestRow;
        pivotColumn[step] = bestColumn;
    }
    // Row r_k now gives input c_k from the outputs r_l held in columns c_l.
    CColorMatrix inverse;
    // Undoes the row and column order left by the pivot choice. If the first pivot was row 0,
    // column 1, then m_m[0][1] belongs at inverse[1][0].
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            inverse.m_m[pivotColumn[k]][pivotRow[l]] = m_m[pivotRow[k]][pivotColumn[l]];
    }
    *this = inverse;
    return true;
}

CDefaultColorSpace::CDefaultColorSpace() {
    std::fill(std::begin(m_gamma), std::end(m_gamma), kDefaultGamma);
    m_whitePoint = detail::g_D65;
    m_RGBtoXYZ = &detail::g_sRGBMatrix[0][0];
    m_XYZtoRGB = &detail::g_inverseSRGBMatrix[0][0];
}

// Sets up an uncalibrated profile with D65 white and sRGB matrices. The other constructors
// delegate here first and then overwrite what they were given, so these values remain as defaults.
CDefaultProfile::CDefaultProfile(CCMS::TColorSpace colorSpace) : m_colorSpace(colorSpace) {
    std::fill(std::begin(m_gamma), std::end(m_gamma), kDefaultGamma);
    std::memcpy(m_whitePoint, detail::g_D65, sizeof m_whitePoint);
    std::memcpy(m_RGBtoXYZ, detail::g_sRGBMatrix, sizeof m_RGBtoXYZ);
    std::memcpy(m_XYZtoRGB, detail::g_inverseSRGBMatrix, sizeof m_XYZtoRGB);
    // XYZ counts as calibrated and is relative to D50, so converting between it and a D65 profile
    // involves an adaptation.
    if (colorSpace == CCMS::eXYZ) {
        m_bCalibrated = true;
        std::memcpy(m_whitePoint, detail::g_D50, sizeof m_whitePoint);
    }
}

CDefaultProfile::CDefaultProfile(double* whitePoint, double gamma) : CDefaultProfile(CCMS::eGray) {
    m_bCalibrated = true;
    detail::SanitizeWhitePoint(whitePoint, m_whitePoint);
    std::fill(std::begin(m_gamma), std::end(m_gamma), detail::SanitizeGamma(gamma));
}

CDefaultProfile::CDefaultProfile(double* matrix, double* whitePoint, double* gamma)
    : CDefaultProfile(CCMS::eRGB) {
    m_bCalibrated = true;
    detail::SanitizeWhitePoint(whitePoint, m_whitePoint);
    for (int i = 0; i < 3; ++i) {
        // A null gamma or matrix leaves the default from the delegated constructor in place.
        if (gamma != nullptr) m_gamma[i] = detail::SanitizeGamma(gamma[i]);
        // PDF order XA, YA, ZA, XB, ...: column i of the matrix.
        if (matrix != nullptr) {
            // Transposes the input: matrix[3], the X of the second primary, goes to row 0, column
            // 1.
            for (int row = 0; row < 3; ++row) m_RGBtoXYZ[row][i] = matrix[3 * i + row];
        }
    }
}

CDefaultProfile::CDefaultProfile(const CCMS::TNeugebauerTable table) : CDefaultProfile(CCMS::eCMYK) {
    // This flag makes ToXYZ use the ink table instead of the simple ink formula.
    m_bCalibrated = true;
    if (table != nullptr) std::memcpy(m_table, table, sizeof m_table);
}

CDefaultProfile::CDefaultProfile(double* whitePoint) : CDefaultProfile(CCMS::eLab) {
    m_bCalibrated = true;
    detail::SanitizeWhitePoint(whitePoint, m_whitePoint);
}

bool CDefaultProfile::IsEqual(CColorProfile* other) const {
    const auto* that = dynamic_cast<const CDefaultProfile*>(other);
    return that != nullptr && that->m_colorSpace == m_colorSpace;
}

int CDefaultProfile::GetComponents() const {
    // Indexed by TColorSpace, so the entries must follow the order of that enum; the range test
    // keeps other values from reading past the table. GetDefaultFormat works the same way.
    constexpr int kComponents[] = {0, 1, 3, 4, 3, 3};
    return m_colorSpace >= CCMS::eNone && m_colorSpace <= CCMS::eLab ? kComponents[m_colorSpace] : 0;
}

CCMS::TColorFormat CDefaultProfile::GetDefaultFormat() const {
    constexpr CCMS::TColorFormat kFormats[] = {CCMS::eFormatNone, CCMS::eFormatGray, CCMS::eFormatRGB,
                                               CCMS::eFormatCMYK, CCMS::eFormatXYZ,  CCMS::eFormatLab};
    return m_colorSpace >= CCMS::eNone && m_colorSpace <= CCMS::eLab ? kFormats[m_colorSpace]
                                                                     : CCMS::eFormatNone;
}

CDefaultTransform::CDefaultTransform(CColorProfile* input, CColorProfile* output,
                                     CCMS::TColorFormat inputFormat, CCMS::TColorFormat outputFormat)
    : m_pInput(dynamic_cast<const CDefaultProfile*>(input)),
      m_pOutput(dynamic_cast<const CDefaultProfile*>(output)),
      m_inputFormat(inputFormat),
      m_outputFormat(outputFormat) {
    // A null or foreign profile leaves a null pointer. Stopping here avoids dereferencing it, and
    // IsValid reports the failure later.
    if (m_pInput == nullptr || m_pOutput == nullptr) return;
    m_bIdentity = IsIdentity();
    m_whitePointMatrix = Adaptation(m_pInput->m_whitePoint, m_pOutput->m_whitePoint);
}

// Decides whether both profiles describe the same colours, so that pixels can be copied. It
// requires both pointers to be set.
bool CDefaultTransform::IsIdentity() const {
    const CDefaultProfile& in = *m_pInput;
    const CDefaultProfile& out = *m_pOutput;
    if (in.m_colorSpace != out.m_colorSpace || in.m_bCalibrated != out.m_bCalibrated) return false;
    // Uncalibrated profiles of one space differ in nothing that matters to a conversion.
    if (!in.m_bCalibrated) return true;
    switch (in.m_colorSpace) {
        case CCMS::eGray:
            return in.m_gamma[0] == out.m_gamma[0] && Equal3(in.m_whitePoint, out.m_whitePoint);
        case CCMS::eLab:
            return Equal3(in.m_whitePoint, out.m_whitePoint);
        case CCMS::eXYZ:
            return true;
        case CCMS::eRGB: {
            CColorMatrix a, b;
            a = &in.m_RGBtoXYZ[0][0];
            b = &out.m_RGBtoXYZ[0][0];
            return Equal3(in.m_gamma, out.m_gamma) && Equal3(in.m_whitePoint, out.m_whitePoint) && a == b;
        }
        default:
            // Ink tables are not compared, so calibrated CMYK to calibrated CMYK goes the general
            // way even with the same table.
            return false;
    }
}

bool CDefaultTransform::IsValid() const {
    // The null tests must come first, as the format tests dereference both profiles.
    return m_pInput != nullptr && m_pOutput != nullptr &&
           FormatSuits(m_pInput->m_colorSpace, m_inputFormat) &&
           FormatSuits(m_pOutput->m_colorSpace, m_outputFormat);
}

bool CDefaultTransform::TransformColor(const unsigned char* source, unsigned char* target, int count) {
    // A count of zero passes and succeeds without touching either buffer.
    if (source == nullptr || target == nullptr || count < 0 || !IsValid()) return false;
    const bool rgbPair = (m_inputFormat == CCMS::eFormatRGB || m_inputFormat == CCMS::eFormatBGRA) &&
                         (m_outputFormat == CCMS::eFormatRGB || m_outputFormat == CCMS::eFormatBGRA);
    // Equal colours are not enough for a copy: the layouts must match or differ only between RGB
    // and BGRA. Otherwise the device route is tried if neither side is calibrated, and
    // TransformGeneral runs only when that route declines the pair.
    if (m_bIdentity && (m_inputFormat == m_outputFormat || rgbPair)) {
        CopyIdentity(source, target, count);
    } else if (m_pInput->m_bCalibrated || m_pOutput->m_bCalibrated ||
               !TransformDevice(source, target, count)) {
        TransformGeneral(source, target, count);
    }
    return true;
}

void CDefaultTransform::CopyIdentity(const unsigned char* source, unsigned char* target, int count) const {
    if (m_inputFormat == m_outputFormat) {
        // Equal formats are copied byte for byte, which keeps BGRA alpha, and memmove allows
        // overlapping buffers.
        std::memmove(target, source, static_cast<std::size_t>(count) * GetFormatPixelSize(m_inputFormat));
        return;
    }
    // TransformColor lets only an RGB and BGRA pair get this far. BGRA 10, 20, 30, 128 becomes RGB
    // 30, 20, 10.
    const CRGBLayout in(m_inputFormat), out(m_outputFormat);
    int rgb[3];
    for (int i = 0; i < count; ++i) {
        in.Read(source + i * in.Size(), rgb);
        out.Write(target + i * out.Size(), rgb[0], rgb[1], rgb[2]);
    }
}

// The integer conversions between uncalibrated device spaces; false for the
// pairs they do not cover.
bool CDefaultTransform::TransformDevice(const unsigned char* source, unsigned char* target, int count) const {
    const CCMS::TColorSpace from = m_pInput->m_colorSpace, to = m_pOutput->m_colorSpace;
    const CRGBLayout in(m_inputFormat), out(m_outputFormat);
    int rgb[3];
    if (from == CCMS::eRGB && to == CCMS::eGray) {
        // Gray output takes one byte per pixel and is indexed by i, so only the source pointer
        // advances.
        for (int i = 0; i < count; ++i, source += in.Size()) {
            in.Read(source, rgb);
            target[i] = static_cast<unsigned char>(Gray(rgb[0], rgb[1], rgb[2]));
        }
    } else if (from == CCMS::eRGB && to == CCMS::eCMYK) {
        for (int i = 0; i < count; ++i, source += in.Size(), target += 4) {
            in.Read(source, rgb);
            RGBToCMYK(rgb, target);
        }
    } else if (from == CCMS::eCMYK && to == CCMS::eGray) {
        for (int i = 0; i < count; ++i, source += 4) {
            // Goes through RGB so that the same luma weights apply: C, M, Y, K of 51, 0, 0, 128
            // gives RGB 101, 127, 127 and gray 119.
            CMYKToRGB(source, rgb);
            target[i] = static_cast<unsigned char>(Gray(rgb[0], rgb[1], rgb[2]));
        }
    } else if (from == CCMS::eCMYK && to == CCMS::eRGB) {
        for (int i = 0; i < count; ++i, source += 4, target += out.Size()) {
            CMYKToRGB(source, rgb);
            out.Write(target, rgb[0], rgb[1], rgb[2]);
        }
    } else if (from == CCMS::eGray && to == CCMS::eRGB) {
        for (int i = 0; i < count; ++i, target += out.Size())
            out.Write(target, source[i], source[i], source[i]);
    } else if (from == CCMS::eGray && to == CCMS::eCMYK) {
        for (int i = 0; i < count; ++i, target += 4) {
            // Gray is printed with black ink alone: 200 becomes K = 55.
            target[0] = target[1] = target[2] = 0;
            target[3] = static_cast<unsigned char>(255 - source[i]);
        }
    } else {
        // Nothing has been written, and the pointers moved in the loops are local copies, so the
        // caller can start TransformGeneral from the first pixel.
        return false;
    }
    return true;
}

void CDefaultTransform::TransformGeneral(const unsigned char* source, unsigned char* target,
                                         int count) const {
    const int inSize = GetFormatPixelSize(m_inputFormat);
    const int outSize = GetFormatPixelSize(m_outputFormat);
    for (int i = 0; i < count; ++i, source += inSize, target += outSize) {
        double xyz[3];
        double values[3];
        // Stays zero unless FromXYZ produces CMYK.
        double black = 0;
        bool rgbDone = false;
        ToXYZ(source, xyz, rgbDone);
        if (rgbDone) {
            // A Neugebauer colour is already the uncalibrated RGB asked for.
            std::memcpy(values, xyz, sizeof values);
        } else {
            double adapted[3];
            // ToXYZ gives values relative to the input white, while FromXYZ expects them relative
            // to the output white.
            detail::Multiply3(m_whitePointMatrix.m_m, xyz, adapted);
            FromXYZ(adapted, values, black);
        }
        Store(values, black, target);
    }
}

// Decodes one pixel and converts it to XYZ by the input profile. A calibrated
// CMYK input converting to uncalibrated RGB gives that RGB at once.
void CDefaultTransform::ToXYZ(const unsigned char* p, double xyz[3], bool& rgbDone) const {
    using namespace detail;
    const CDefaultProfile& in = *m_pInput;
    // Components that the format does not supply stay zero.
    double c[4] = {};
    switch (m_inputFormat) {
        case CCMS::eFormatBGRA:
            c[0] = p[2] / 255.0, c[1] = p[1] / 255.0, c[2] = p[0] / 255.0;
            break;
        case CCMS::eFormatRGB:
            c[0] = p[0] / 255.0, c[1] = p[1] / 255.0, c[2] = p[2] / 255.0;
            break;
        case CCMS::eFormatCMYK:
            for (int i = 0; i < 4; ++i) c[i] = p[i] / 255.0;
            break;
        case CCMS::eFormatLab:
            // Lightness is stretched from 0..255 to 0..100, and a and b are stored with an offset
            // of 128, so bytes 255, 128, 128 mean L = 100 with a = b = 0.
            c[0] = p[0] * 100.0 / 255, c[1] = p[1] - 128.0, c[2] = p[2] - 128.0;
            break;
        case CCMS::eFormatXYZ: {
            unsigned short words[3];
            // Copied because p may not be aligned for 16-bit access; the words are in the
            // machine's byte order.
            std::memcpy(words, p, sizeof words);
            for (int i = 0; i < 3; ++i) c[i] = words[i] / 65535.0;
            break;
        }
        default:
            c[0] = p[0] / 255.0;
            break;
    }
    std::fill(xyz, xyz + 3, 0.0);
    switch (in.m_colorSpace) {
        case CCMS::eGray:
            if (in.m_bCalibrated) {
                const double t = std::pow(c[0], in.m_gamma[0]);
                // Scaling the white point keeps every gray level neutral under the profile's own
                // white.
                for (int i = 0; i < 3; ++i) xyz[i] = t * in.m_whitePoint[i];
            } else {
                xyz[1] = Linearize(c[0]);
                // These factors are X and Z of the D65 white for Y = 1, which matches the default
                // white point.
                xyz[0] = 0.9505 * xyz[1];
                xyz[2] = 1.089 * xyz[1];
            }
            break;
        case CCMS::eRGB:
            if (in.m_bCalibrated) {
                const double v[3] = {std::pow(c[0], in.m_gamma[0]), std::pow(c[1], in.m_gamma[1]),
                                     std::pow(c[2], in.m_gamma[2])};
                Multiply3(in.m_RGBtoXYZ, v, xyz);
            } else {
                const double v[3] = {Linearize(c[0]), Linearize(c[1]), Linearize(c[2])};
                Multiply3(g_sRGBMatrix, v, xyz);
            }
            break;
        case CCMS::eCMYK: {
            double rgb[3];
            if (in.m_bCalibrated) {
                NeugebauerRGB(in.m_table, c[0], c[1], c[2], c[3], rgb);
                // The table already yields uncalibrated RGB, so the trip to XYZ and back is
                // skipped, along with the adaptation. The xyz array then holds RGB, and rgbDone
                // tells the caller so.
                if (m_pOutput->m_colorSpace == CCMS::eRGB && !m_pOutput->m_bCalibrated) {
                    std::memcpy(xyz, rgb, sizeof rgb);
                    rgbDone = true;
                    return;
                }
            } else {
                // The same rule as CMYKToRGB in floating point: an ink of 0.2 with black 0.5
                // leaves 0.8 * 0.5 = 0.4.
                for (int i = 0; i < 3; ++i) rgb[i] = (1 - c[i]) * (1 - c[3]);
            }
            const double v[3] = {Linearize(rgb[0]), Linearize(rgb[1]), Linearize(rgb[2])};
            Multiply3(g_sRGBMatrix, v, xyz);
            break;
        }
        case CCMS::eXYZ:
            std::memcpy(xyz, c, 3 * sizeof(double));
            break;
        case CCMS::eLab: {
            // The standard CIE Lab inverse: L = 50 gives fy = 66 / 116, about 0.569, and a and b
            // shift it for X and Z. The results are scaled by the input white.
            const double fy = (c[0] + 16) / 116;
            xyz[0] = in.m_whitePoint[0] * LabG(fy + c[1] / 500);
            xyz[1] = in.m_whitePoint[1] * LabG(fy);
            xyz[2] = in.m_whitePoint[2] * LabG(fy - c[2] / 200);
            break;
        }
        default:
            break;
    }
}

// The output profile's values of an XYZ colour: gray in out[0], RGB, the
// C, M, Y of CMYK with its K in `black`, XYZ, or Lab.
void CDefaultTransform::FromXYZ(const double xyz[3], double out[3], double& black) const {
    using namespace detail;
    const CDefaultProfile& to = *m_pOutput;
    std::fill(out, out + 3, 0.0);
    switch (to.m_colorSpace) {
        case CCMS::eGray:
            // Gray depends on Y alone. Clamping comes first because pow of a negative base with a
            // fractional exponent is not a number.
            out[0] =
                to.m_bCalibrated ? std::pow(Clamp01(xyz[1]), 1 / to.m_gamma[0]) : Encode(Clamp01(xyz[1]));
            break;
        case CCMS::eRGB:
        case CCMS::eCMYK: {
            // CMYK output is derived from RGB with the uncalibrated encoding, whether or not its
            // profile has an ink table; the table serves only as input in ToXYZ.
            const bool calibrated = to.m_colorSpace == CCMS::eRGB && to.m_bCalibrated;
            Multiply3(to.m_XYZtoRGB, xyz, out);
            for (int i = 0; i < 3; ++i) {
                out[i] = calibrated ? std::pow(Clamp01(out[i]), 1 / to.m_gamma[i]) : Encode(Clamp01(out[i]));
            }
            if (to.m_colorSpace == CCMS::eRGB) break;
            // Under-colour removal: as much black as the darkest ink allows.
            const double inks[3] = {1 - out[0], 1 - out[1], 1 - out[2]};
            black = std::min({inks[0], inks[1], inks[2]});
            // RGB 0.8, 0.4, 0.2 has inks 0.2, 0.6, 0.8, so black is 0.2 and C, M, Y become 0, 0.5,
            // 0.75. Full black would divide by zero and gets no coloured ink, unlike in RGBToCMYK.
            for (int i = 0; i < 3; ++i) out[i] = black < 1 ? (inks[i] - black) / (1 - black) : 0;
            if (black >= 1) black = 1;
            break;
        }
        case CCMS::eXYZ:
            std::memcpy(out, xyz, 3 * sizeof(double));
            break;
        case CCMS::eLab: {
            // The white point components are divisors here, so none may be zero.
            const double fx = LabF(xyz[0] / to.m_whitePoint[0]);
            const double fy = LabF(xyz[1] / to.m_whitePoint[1]);
            const double fz = LabF(xyz[2] / to.m_whitePoint[2]);
            out[0] = std::clamp(116 * fy - 16, 0.0, 100.0);
            // The limits are those a byte can hold once Store adds 128.
            out[1] = std::clamp(500 * (fx - fy), -128.0, 127.0);
            out[2] = std::clamp(200 * (fy - fz), -128.0, 127.0);
            break;
        }
        default:
            break;
    }
}

// Encodes one pixel by the output format, truncating toward zero.
void CDefaultTransform::Store(const double v[3], double black, unsigned char* p) const {
    switch (m_outputFormat) {
        case CCMS::eFormatRGB:
            p[0] = ToByte(v[0]), p[1] = ToByte(v[1]), p[2] = ToByte(v[2]);
            break;
        case CCMS::eFormatBGRA:
            p[0] = ToByte(v[2]), p[1] = ToByte(v[1]), p[2] = ToByte(v[0]), p[3] = 255;
            break;
        case CCMS::eFormatCMYK:
            for (int i = 0; i < 3; ++i) p[i] = ToByte(v[i]);
            p[3] = ToByte(black);
            break;
        case CCMS::eFormatLab:
            // Reverses the scaling in ToXYZ: L = 100 gives 255, and L = 50 gives 127.5, cut to
            // 127.
            p[0] = static_cast<unsigned char>(std::clamp(std::trunc(v[0] * 255 / 100), 0.0, 255.0));
            p[1] = static_cast<unsigned char>(std::clamp(std::trunc(v[1] + 128), 0.0, 255.0));
            p[2] = static_cast<unsigned char>(std::clamp(std::trunc(v[2] + 128), 0.0, 255.0));
            break;
        case CCMS::eFormatXYZ: {
            // Values above 1 (a D65 Z of 1.089) are clamped rather than wrapped.
            unsigned short words[3];
            for (int i = 0; i < 3; ++i) {
                words[i] = static_cast<unsigned short>(std::clamp(std::trunc(65535 * v[i]), 0.0, 65535.0));
            }
            std::memcpy(p, words, sizeof words);
            break;
        }
        default:
            // Gray takes one byte, from the first value.
            p[0] = ToByte(v[0]);
            break;
    }
}

CDefaultCMS::CDefaultCMS(const TNeugebauerTable table) {
    // The table must be in place before the profiles are made, because CreateCMYKProfile reads it.
    if (table != nullptr) std::memcpy(m_table, table, sizeof m_table);
    m_pGrayProfile = CreateGrayProfile();
    m_pRGBProfile = CreatesRGBProfile();
    m_pCMYKProfile = CreateCMYKProfile();
    m_pXYZProfile = CreateXYZProfile();
}

CColorProfile* CDefaultCMS::CreateGrayProfile() {
    return new CDefaultProfile(eGray);
}

CColorProfile* CDefaultCMS::CreatesRGBProfile() {
    return new CDefaultProfile(eRGB);
}

CColorProfile* CDefaultCMS::CreateCMYKProfile() {
    // A zero first entry means that no table was supplied, and CMYK is then treated as an
    // uncalibrated device space.
    return m_table[0][0] != 0 ? new CDefaultProfile(m_table) : new CDefaultProfile(eCMYK);
}

CColorProfile* CDefaultCMS::CreateXYZProfile() {
    return new CDefaultProfile(eXYZ);
}

CColorProfile* CDefaultCMS::CreateCalGrayProfile(double* whitePoint, double gamma) {
    return new CDefaultProfile(whitePoint, gamma);
}

CColorProfile* CDefaultCMS::CreateCalRGBProfile(double* whitePoint, double* matrix, double* gamma) {
    // The constructor takes the matrix before the white point. Both are double*, so the compiler
    // would not notice a swap.
    return new CDefaultProfile(matrix, whitePoint, gamma);
}

CColorProfile* CDefaultCMS::CreateCalCMYKProfile(const TNeugebauerTable table) {
    return new CDefaultProfile(table);
}

CColorProfile* CDefaultCMS::CreateLabProfile(double* whitePoint) {
    // A lone double* selects the Lab constructor, whereas the table type in CreateCalCMYKProfile
    // selects the CMYK one.
    return new CDefaultProfile(whitePoint);
}

// Returns a new transform, or null if a profile is null or of another class, or if a format does
// not suit its profile. The rendering intent and both flags have no effect.
CColorTransform* CDefaultCMS::CreateTransform(CColorProfile* input, CColorProfile* output,
                                              TColorFormat inputFormat, TColorFormat outputFormat,
                                              TRenderingIntent, bool, bool) {
    if (dynamic_cast<CDefaultProfile*>(input) == nullptr ||
        dynamic_cast<CDefaultProfile*>(output) == nullptr) {
        return nullptr;
    }
    // Default formats are resolved before construction because IsValid checks the formats the
    // transform was given.
    if (inputFormat == eFormatDefault) inputFormat = input->GetDefaultFormat();
    if (outputFormat == eFormatDefault) outputFormat = output->GetDefaultFormat();
    auto* transform = new CDefaultTransform(input, output, inputFormat, outputFormat);
    if (transform->IsValid()) return transform;
    delete transform;
    return nullptr;
}

}  // namespace DOC
