// Dates, rectangles, vectors and matrices between their PDF forms and the
// calendar and geometric types of the base library.
//
// PDF forms: a date is a string "D:YYYYMMDDHHmmSSOHH'mm" with everything after
// the year optional; a rectangle is [left bottom right top]; a matrix is
// [a b c d e f]. All are plain values, copied freely.
#pragma once

#include "radeze/bsedate.h"
#include "radeze/bsegraphics.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

using CPoint = ZAZ::CPoint;

class CDate : public ZAZ::CDate {
public:
    // Text beyond this many bytes is not read, and no date is written longer.
    static constexpr int kMaxTextLength = 39;

    CDate() = default;
    CDate(const ZAZ::CDate& date) : ZAZ::CDate(date) {}

    // A string (also through a numbered object) read as a date; anything
    // else, and text that is no date, leave the date invalid.
    CDate& operator=(const CObjectPtr& object);
    CDate& operator=(const CString& text);

    operator CString() const;
    // A new string object.
    operator CObjectPtr() const;
};

class CRect : public ZAZ::CRect {
public:
    static const CRect Null;

    CRect() = default;
    // Normalised: left <= right and bottom <= top.
    CRect(double left, double bottom, double right, double top);

    // Elements 0 to 3 as numbers, a missing one (or any of a value that is no
    // array) as 0, then normalised.
    CRect& operator=(const CObjectPtr& object);
    // Copied as it is.
    CRect& operator=(const ZAZ::CRect& rect);

    // A new array of four reals.
    operator CObjectPtr() const;
};

class CVector {
public:
    CVector() = default;
    CVector(double x, double y) : x(x), y(y) {}

    double x = 0;
    double y = 0;
};

class CTransformMatrix : public ZAZ::CTransformMatrix {
public:
    static const CTransformMatrix Identity;

    CTransformMatrix() = default;
    CTransformMatrix(const ZAZ::CTransformMatrix& matrix) : ZAZ::CTransformMatrix(matrix) {}
    CTransformMatrix(double a, double b, double c, double d, double e, double f)
        : ZAZ::CTransformMatrix(a, b, c, d, e, f) {}
    // The matrix of a page rotated by a multiple of 90 degrees over rect;
    // any other angle gives the identity.
    CTransformMatrix(int rotation, const CRect& rect) : ZAZ::CTransformMatrix(rotation, rect) {}

    // An array of exactly six elements; anything else gives the identity. A
    // missing element keeps the identity's value.
    CTransformMatrix& operator=(const CObjectPtr& object);
    // A new array of six reals.
    operator CObjectPtr() const;

    void Transform(CPoint& point) const { ZAZ::CTransformMatrix::Transform(&point, 1); }
};

}  // namespace PDF
