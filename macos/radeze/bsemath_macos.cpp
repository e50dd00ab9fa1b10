// The macOS body of the elliptic integral: its standard library has no
// special functions, so the integral is evaluated numerically.
#include "radeze/bsemath.h"

namespace ZAZ::Math {

double CEllipse::ellint_2(double k, double phi) {
    return IntegrateSecondKind(k, phi);
}

}  // namespace ZAZ::Math
