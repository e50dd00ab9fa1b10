#include "radeze/bsemath.h"

#include <cmath>
#include <limits>

namespace ZAZ::Math {

double CEllipse::ellint_2(double k, double phi) {
    // The standard function throws on |k| > 1 where the integrand has no real
    // root; callers expect a result that is no number instead.
    if (!(std::fabs(k) <= 1)) return std::numeric_limits<double>::quiet_NaN();
    return std::ellint_2(k, phi);
}

}  // namespace ZAZ::Math
