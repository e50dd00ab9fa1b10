/*
 * Converts dates, rectangles and matrices to and from PDF objects and checks the values that come
 * out. The objects come from Numbers or are made in place, and are assigned to a value that in
 * several checks still holds an earlier result, so leftovers would show. The inputs include short
 * arrays, objects of the wrong type and rotations outside the four quarter turns.
 */
#include "zidive/object/pdfvaluetypes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CObjectPtr Numbers(std::initializer_list<double> values) {
    CObjectPtr array = new CArrayObject;
    for (double value : values) array->Add(new CRealObject(value));
    return array;
}

std::string Text(const CDate& date) {
    return std::string(static_cast<CString>(date).ToStringView());
}

CDate DateOf(const std::string& text) {
    CDate date;
    // Assigns to an existing date, so the parsing behind operator= is what the table of cases runs
    // through.
    date = CString(text.c_str());
    return date;
}

TEST(Date, ReadsAndWritesThePDFForm) {
    struct Case {
        const char* read;
        const char* written;  // null: no date
    };
    const Case cases[] = {
        {"D:20240305140709+01'00", "D:20240305140709+01'00"},
        {"D:20240305140709Z", "D:20240305140709Z"},
        {"D:2024", "D:2024"},
        {"D:20240305140709+01'00'", "D:20240305140709+01'00"},  // older form with a closing quote
        {"20240305", "D:20240305"},                             // without prefix
        {"no date", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        const CDate date = DateOf(c.read);
        EXPECT_EQ(date.IsValid(), c.written != nullptr);
        // The text is compared only for a case that expects a date; for a null entry the check of
        // IsValid is the whole test.
        if (c.written != nullptr) {
            EXPECT_EQ(Text(date), c.written);
        }
    }

    // Only the first 39 bytes are read.
    EXPECT_EQ(Text(DateOf("D:20240305140709+01'00" + std::string(17, ' ') + "99")), "D:20240305140709+01'00");

    CDate fromObject;
    fromObject = CObjectPtr(new CStringObject(CString("D:19991231235959-05'30")));
    EXPECT_EQ(Text(fromObject), "D:19991231235959-05'30");
    EXPECT_EQ(CObjectPtr(fromObject)->GetStringValue(), CString("D:19991231235959-05'30"));
    // A name is not a string, even when its text would read as a date. The date held from the
    // check before must go too, so the result is invalid rather than 1999.
    fromObject = CObjectPtr(new CNameObject("D:2024"));
    EXPECT_FALSE(fromObject.IsValid());
}

TEST(Rect, NormalisesAndConverts) {
    // The corners come in the wrong order, so the constructor swaps 10 with 0 and 20 with 5.
    const CRect rect(10, 20, 0, 5);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 5);
    EXPECT_EQ(rect.right, 10);
    EXPECT_EQ(rect.top, 20);

    CRect read;
    // The missing fourth number reads as 0.
    read = Numbers({0, 0, 612});
    EXPECT_EQ(read.right, 612);
    EXPECT_EQ(read.top, 0);
    read = Numbers({612, 792, 0, 0});
    EXPECT_EQ(read.left, 0);
    EXPECT_EQ(read.top, 792);
    // An object that is not an array gives an empty rectangle and clears the 612 by 792 held until
    // now.
    read = CObjectPtr(new CDictionaryObject);
    EXPECT_TRUE(read.left == 0 && read.bottom == 0 && read.right == 0 && read.top == 0);

    CRect raw;
    // Assigning the base rectangle copies it as it is: left stays 5 although right is 1.
    raw = ZAZ::CRect(5, 5, 1, 1);
    EXPECT_EQ(raw.left, 5);

    const CObjectPtr written = CRect(0, 0, 612, 792);
    ASSERT_EQ(written->GetSize(), 4);
    EXPECT_TRUE(written->GetAt(0)->IsReal());
    EXPECT_EQ(written->GetAt(3)->GetRealValue(), 792);
}

TEST(Matrix, ConvertsSixNumberArraysAndRotations) {
    CTransformMatrix matrix;
    matrix = Numbers({2, 0, 0, 2, 10, 10});
    // With scale 2 and offset 10, each coordinate becomes 1 * 2 + 10 = 12.
    CPoint point(1, 1);
    matrix.Transform(point);
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 12);
    // Four numbers are no matrix. The result is the identity, so the offset of 10 from before must
    // not survive.
    matrix = Numbers({1, 0, 0, 1});
    EXPECT_TRUE(matrix.IsIdentity());
    CObjectPtr holes = Numbers({3, 0, 0, 0, 0, 0});
    // The null takes the place of d, which then reads as the identity's 1, while a is still taken
    // from the array.
    holes->SetAt(3, nullptr);
    matrix = holes;
    EXPECT_EQ(matrix.a, 3);
    EXPECT_EQ(matrix.d, 1);

    const CObjectPtr written = CTransformMatrix(1, 2, 3, 4, 5, 6);
    ASSERT_EQ(written->GetSize(), 6);
    EXPECT_EQ(written->GetAt(5)->GetRealValue(), 6);
    CTransformMatrix back;
    back = written;
    EXPECT_EQ(back.e, 5);

    const CRect page(0, 0, 612, 792);
    struct Case {
        int rotation;
        CTransformMatrix expected;
    };
    // Turns count modulo 360, so 450 acts as 90 and -90 as 270. The offsets bring the turned page
    // back to the origin: at 90 the corner (612, 0) lands on (0, 0). 45 is no quarter turn and
    // gives the default matrix, as 0 does.
    for (const Case& c : {Case{90, {0, -1, 1, 0, 0, 612}}, Case{450, {0, -1, 1, 0, 0, 612}},
                          Case{180, {-1, 0, 0, -1, 612, 792}}, Case{270, {0, 1, -1, 0, 792, 0}},
                          Case{-90, {0, 1, -1, 0, 792, 0}}, Case{45, {}}, Case{0, {}}}) {
        const CTransformMatrix rotated(c.rotation, page);
        EXPECT_TRUE(rotated.a == c.expected.a && rotated.b == c.expected.b && rotated.c == c.expected.c &&
                    rotated.d == c.expected.d && rotated.e == c.expected.e && rotated.f == c.expected.f)
            << c.rotation;
    }
}

}  // namespace
}  // namespace PDF
