// Colour formulas shared by the built-in engine and the Neugebauer profile
// builder of the ICC engine, and the guards of both against calibration
// values that cannot serve as divisors.
#pragma once

#include <algorithm>
#include <cmath>

#include "cvrndoc/doccms.h"

namespace DOC::detail {

// The D50 white (0.9642, 1, 0.8251).
extern const double g_D50[3];
// The D65 white (0.9505, 1, 1.089).
extern const double g_D65[3];
// Linear sRGB to XYZ, rows X, Y, Z; and its inverse, rows R, G, B.
extern const double g_sRGBMatrix[3][3];
extern const double g_inverseSRGBMatrix[3][3];

// Copies a white point into `target`; one that cannot serve as a divisor
// (null, not finite, or X, Y or Z not above 0) is replaced by D50, logged.
void SanitizeWhitePoint(const double* whitePoint, double target[3]);
// A gamma not above 0 (or not finite) would divide by zero in the inverse
// curve: it becomes 1, logged.
double SanitizeGamma(double gamma);

// The r, g, b (each limited to 0 to 1) that the Neugebauer table gives for
// the ink amounts c, m, y, k in 0 to 1.
void NeugebauerRGB(const CCMS::TNeugebauerTable table, double c, double m, double y, double k, double rgb[3]);

inline double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The sRGB curve, encoded to linear and back.
inline double Linearize(double v) {
    return v < 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline double Encode(double v) {
    return v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The CIE Lab function and its inverse.
inline double LabF(double t) {
    return t >= 0.008856451679035631 ? std::pow(t, 1.0 / 3) : 7.787037037037037 * t + 0.13793103448275862;
}
inline double LabG(double t) {
    return t >= 0.20689655172413793 ? t * t * t : (t - 0.13793103448275862) * 0.12841854934601665;
}

// out = m · v for 3-vectors.
inline void Multiply3(const double m[3][3], const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

}  // namespace DOC::detail
