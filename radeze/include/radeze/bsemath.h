// Numeric special functions that the geometry of the upper layers needs,
// and the conversion of computed numbers to the integers files store.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ZAZ::Math {

// value truncated toward zero into [low, high] (by default the whole range
// of Integer): beyond them it is held at the nearer limit, and a value that
// is no number gives 0. Numbers read or computed from a file reach any
// magnitude, and converting a double beyond the target's range is undefined.
// Integers of up to 32 bits, whose limits a double holds exactly.
template <class Integer>
Integer TruncatedWithin(double value, Integer low = std::numeric_limits<Integer>::min(),
                        Integer high = std::numeric_limits<Integer>::max()) {
    static_assert(std::numeric_limits<Integer>::is_integer && sizeof(Integer) <= 4);
    if (std::isnan(value)) return 0;
    return static_cast<Integer>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

class CEllipse {
public:
    // Incomplete elliptic integral of the second kind, E(k, φ), the integral
    // of √(1 − k²·sin²θ) from 0 to φ: arc lengths along an ellipse of
    // eccentricity k. Reports nothing; |k| > 1 or a φ that is no number
    // gives a result that is no number. The Linux build evaluates the
    // standard library's closed form, the macOS build IntegrateSecondKind.
    static double ellint_2(double k, double phi);

    // E(k, φ) by adaptive Simpson integration (tolerance 1e-10, at most 20
    // halvings) over φ reduced to [−π/2, π/2], with E(φ + nπ) = E(φ) + 2n·E(π/2).
    // No number, without integrating, for |k| > 1 and a φ that is not finite.
    static double IntegrateSecondKind(double k, double phi);

    // The integration steps: Simpson's rule over [a, b] refined by halving
    // until the halves agree within 15·epsilon or depth runs out.
    static double AdaptiveSimpson(double a, double b, double k, double epsilon, int depth);
    static double Simpson(double a, double b, double k);
    static double Recurse(double a, double b, double k, double epsilon, double whole, int depth);
    // √(1 − k²·sin²θ).
    static double EllipticEIntegrand(double theta, double k);
};

}  // namespace ZAZ::Math
