#include "radeze/bsemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ZAZ::Math {
namespace {

TEST(EllipseTest, EllipticIntegralOfTheSecondKind) {
    constexpr double kHalfPi = std::numbers::pi / 2;
    EXPECT_DOUBLE_EQ(1.25, CEllipse::ellint_2(0, 1.25));  // a circle: arc length is the angle
    EXPECT_NEAR(1, CEllipse::ellint_2(1, kHalfPi), 1e-9);
    EXPECT_EQ(0, CEllipse::ellint_2(0.6, 0));
    EXPECT_DOUBLE_EQ(-CEllipse::ellint_2(0.6, 1.1), CEllipse::ellint_2(0.6, -1.1));
    // Quarter perimeter of the ellipse with semi-axes 1 and 0.8 (k = 0.6).
    EXPECT_NEAR(1.41808339445, CEllipse::ellint_2(0.6, kHalfPi), 1e-9);
}

TEST(EllipseTest, OutsideTheDomainGivesNoNumberInsteadOfThrowing) {
    EXPECT_TRUE(std::isnan(CEllipse::ellint_2(1.5, 1)));
    EXPECT_TRUE(std::isnan(CEllipse::ellint_2(NAN, 1)));
    EXPECT_TRUE(std::isnan(CEllipse::ellint_2(0.5, NAN)));
}

}  // namespace
}  // namespace ZAZ::Math
