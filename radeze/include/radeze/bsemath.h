// Numeric special functions that the geometry of the upper layers needs.
#pragma once

namespace ZAZ::Math {

class CEllipse {
public:
    // Incomplete elliptic integral of the second kind, E(k, φ), the integral
    // of √(1 − k²·sin²θ) from 0 to φ: arc lengths along an ellipse of
    // eccentricity k. Reports nothing; |k| > 1 or a φ that is no number
    // gives a result that is no number.
    static double ellint_2(double k, double phi);
};

}  // namespace ZAZ::Math
