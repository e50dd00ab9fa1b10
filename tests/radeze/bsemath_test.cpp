#include "radeze/bsemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

namespace ZAZ::Math {
namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

// Both evaluations of E(k, φ): the closed form the Linux build uses and the
// integration the macOS build uses.
using TEvaluation = double (*)(double, double);
constexpr TEvaluation kEvaluations[] = {&CEllipse::ellint_2, &CEllipse::IntegrateSecondKind};

TEST(EllipseTest, EllipticIntegralOfTheSecondKind) {
    for (TEvaluation e : kEvaluations) {
        EXPECT_NEAR(1.25, e(0, 1.25), 1e-12);  // a circle: arc length is the angle
        EXPECT_NEAR(1, e(1, kHalfPi), 1e-9);
        EXPECT_EQ(0, e(0.6, 0));
        EXPECT_DOUBLE_EQ(-e(0.6, 1.1), e(0.6, -1.1));
        // Quarter perimeter of the ellipse with semi-axes 1 and 0.8 (k = 0.6).
        EXPECT_NEAR(1.41808339445, e(0.6, kHalfPi), 1e-9);
    }
}

TEST(EllipseTest, OutsideTheDomainGivesNoNumberInsteadOfThrowing) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (TEvaluation e : kEvaluations) {
        EXPECT_TRUE(std::isnan(e(1.5, 1)));
        EXPECT_TRUE(std::isnan(e(-1.01, 1)));
        EXPECT_TRUE(std::isnan(e(NAN, 1)));
        EXPECT_TRUE(std::isnan(e(0.5, NAN)));
    }
    EXPECT_TRUE(std::isnan(CEllipse::IntegrateSecondKind(0.5, kInfinity)));
    EXPECT_TRUE(std::isnan(CEllipse::IntegrateSecondKind(0.5, -kInfinity)));
}

// The integration agrees with mpmath's ellipe(φ, m = k²) and with the closed
// form over k in [0, 1] and φ in [−10, 10], beyond a quarter turn too.
TEST(EllipseTest, IntegrationAgreesWithMpmathAndTheClosedForm) {
    FILE* peer = popen(
        "python3 -c \"import mpmath\n"
        "for i in range(11):\n"
        "  for j in range(-20, 21):\n"
        "    k, phi = i / 10, j / 2\n"
        "    print(k, phi, mpmath.nstr(mpmath.ellipe(phi, k * k), 17))\"",
        "r");
    ASSERT_NE(peer, nullptr);
    double k = 0, phi = 0, expected = 0;
    int points = 0;
    while (std::fscanf(peer, "%lf %lf %lf", &k, &phi, &expected) == 3) {
        EXPECT_NEAR(CEllipse::IntegrateSecondKind(k, phi), expected, 1e-9) << "k " << k << " phi " << phi;
        EXPECT_NEAR(CEllipse::IntegrateSecondKind(k, phi), CEllipse::ellint_2(k, phi), 1e-9)
            << "k " << k << " phi " << phi;
        ++points;
    }
    pclose(peer);
    EXPECT_EQ(points, 11 * 41);
}

}  // namespace
}  // namespace ZAZ::Math
