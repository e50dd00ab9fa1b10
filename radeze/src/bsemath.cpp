#include "radeze/bsemath.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace ZAZ::Math {

namespace {

// The integration's tolerance and the halvings it may take: at most 2^20
// intervals per call.
constexpr double kTolerance = 1e-10;
constexpr int kMaxDepth = 20;

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

#ifndef __APPLE__
double CEllipse::ellint_2(double k, double phi) {
    // The standard function throws on |k| > 1 where the integrand has no real
    // root; callers expect a result that is no number instead.
    if (!(std::fabs(k) <= 1)) return kNoNumber;
    return std::ellint_2(k, phi);
}
#endif

double CEllipse::IntegrateSecondKind(double k, double phi) {
    // Outside the domain every interval would be halved down to the last
    // level before giving no number.
    if (!(std::fabs(k) <= 1) || !std::isfinite(phi)) return kNoNumber;
    if (phi == 0) return 0;
    // The integrand has period π, so whole half turns add the complete
    // integral twice each: a large φ costs and loses no more than a small one.
    const double rest = std::remainder(phi, std::numbers::pi);
    const double halfTurns = std::round((phi - rest) / std::numbers::pi);
    double result = rest == 0 ? 0 : AdaptiveSimpson(0, rest, k, kTolerance, kMaxDepth);
    if (halfTurns != 0)
        result += 2 * halfTurns * AdaptiveSimpson(0, std::numbers::pi / 2, k, kTolerance, kMaxDepth);
    return result;
}

double CEllipse::AdaptiveSimpson(double a, double b, double k, double epsilon, int depth) {
    return Recurse(a, b, k, epsilon, Simpson(a, b, k), depth);
}

double CEllipse::Simpson(double a, double b, double k) {
    const double middle = (a + b) * 0.5;
    return (b - a) / 6 *
           (EllipticEIntegrand(a, k) + 4 * EllipticEIntegrand(middle, k) + EllipticEIntegrand(b, k));
}

double CEllipse::Recurse(double a, double b, double k, double epsilon, double whole, int depth) {
    const double middle = (a + b) * 0.5;
    const double left = Simpson(a, middle, k);
    const double right = Simpson(middle, b, k);
    const double delta = left + right - whole;
    if (depth <= 0 || 15 * epsilon > std::fabs(delta)) return left + right + delta / 15;
    return Recurse(a, middle, k, epsilon / 2, left, depth - 1) +
           Recurse(middle, b, k, epsilon / 2, right, depth - 1);
}

double CEllipse::EllipticEIntegrand(double theta, double k) {
    const double sine = std::sin(theta);
    return std::sqrt(sine * sine * -(k * k) + 1);
}

}  // namespace ZAZ::Math
