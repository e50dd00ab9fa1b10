/*
 * Checks that a color survives the trip between PDF number arrays, packed integers and its own
 * fixed component array. The count decides how many components take part, so the helper below
 * copies just that many and comparisons can name the expected values directly. A count of zero is
 * the empty color, which tests as false.
 */
#include "zidive/color/pdfcolor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pdffile_double.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;

std::vector<double> Components(const CColor& color) {
    return std::vector<double>(color.m_components, color.m_components + color.m_count);
}

TEST(Color, ReadsAndWritesPdfArrays) {
    const CColor red(Array({new CIntegerObject(1), new CIntegerObject(0), new CRealObject(0)}));
    EXPECT_EQ(Components(red), (std::vector<double>{1, 0, 0}));
    const CObjectPtr written = red;
    ASSERT_EQ(written->GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(written->GetAt(i)->IsReal());
    EXPECT_EQ(written->GetAt(0)->GetRealValue(), 1.0);
    EXPECT_EQ(CObjectPtr(CColor())->GetSize(), 0);

    for (const CObjectPtr& none : {CObjectPtr(new CNameObject("DeviceRGB")),
                                   CObjectPtr(new CIntegerObject(1)), CObjectPtr(), Array({})})
        EXPECT_FALSE(CColor(none));
    // Elements that are no numbers read as 0; at most 32 are kept.
    EXPECT_EQ(Components(CColor(Array({new CNameObject("x"), CObjectPtr()}))), (std::vector<double>{0, 0}));
    const CObjectPtr long_(new CArrayObject);
    for (int i = 0; i < 40; ++i) long_->Add(new CIntegerObject(i));
    const CColor cut(long_);
    EXPECT_EQ(cut.m_count, 32);
    EXPECT_EQ(cut.m_components[31], 31.0);

    // A count set from outside is brought into 0 to 32 on copying, so code that walks the
    // components by count stays inside the array.
    DOC::CColor outside;
    outside.m_count = 1000;
    EXPECT_EQ(CColor(outside).m_count, 32);
    outside.m_count = -3;
    EXPECT_FALSE(CColor(outside));
}

TEST(Color, PackedForms) {
    CColor color;
    // Red sits in the lowest byte, so 0x0000FF gives 1, 0, 0.
    color.SetRGB(0x0000FF);
    EXPECT_EQ(Components(color), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(color.GetRGB(), 0x0000FFu);
    EXPECT_EQ(color.GetCMYK(), 0u);
    color.SetRGB(CColor::kNoColor);
    EXPECT_FALSE(color);

    color.SetGray(0xFFFFFF);
    EXPECT_EQ(color.m_count, 1);
    EXPECT_EQ(color.m_components[0], 1.0);
    EXPECT_EQ(color.GetRGB(), 0xFFFFFFu);
    color.SetGray(CColor::kNoColor);
    EXPECT_FALSE(color);

    // Cyan sits in the highest byte and black in the lowest, so 0, 51, 102, 255 packs to
    // 0x003366FF.
    color.SetCMYK(0xFF000000u);
    EXPECT_EQ(Components(color), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(color.GetCMYK(), 0xFF000000u);
    EXPECT_EQ(color.GetRGB(), 0u);
    color.SetCMYK(0, 51, 102, 255);
    EXPECT_EQ(color.GetCMYK(), 0x003366FFu);

    CColor gray;
    gray.m_count = 1;
    gray.m_components[0] = 0.25;
    // Only black is set: 0.25 * 255 is 63.75, cut to 63 (0x3F), and 255 - 63 is 192 (0xC0).
    // GetGray repeats the same 0x3F in three bytes.
    EXPECT_EQ(gray.GetCMYK(), 0xC0u);
    EXPECT_EQ(gray.GetGray(), 0x3F3F3Fu);
    // Components outside 0 to 1 wrap within the byte; no number gives 0.
    gray.m_components[0] = -1.0 / 255;
    EXPECT_EQ(gray.GetGray(), 0xFFFFFFu);
    for (double wild : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        gray.m_components[0] = wild;
        EXPECT_EQ(gray.GetGray(), 0u);
    }
}

TEST(Color, ComparesCountsAndComponents) {
    CColor gray, rgb;
    gray.m_count = 1;
    gray.m_components[0] = 0.5;
    rgb.CreateRgbColor(0.5, 0.5, 0.5);
    EXPECT_NE(gray, rgb);
    EXPECT_EQ(CColor(), CColor());
    CColor same = rgb;
    same.m_components[5] = 9;  // beyond the count
    EXPECT_EQ(same, rgb);
    same.m_components[2] = std::numeric_limits<double>::quiet_NaN();
    // NaN equals nothing, so a color holding one differs even from itself.
    EXPECT_NE(same, same);
}

}  // namespace
}  // namespace PDF
