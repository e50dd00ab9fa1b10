/*
 * Converts dates, rectangles and matrices to and from PDF objects. Assigning an object that does
 * not fit reports no error but leaves a fallback value: an invalid date, a rectangle of zeros or
 * the default matrix. The conversions back build a new string or array object on each call.
 */
#include "zidive/object/pdfvaluetypes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CObjectPtr RealArray(std::initializer_list<double> values) {
    CObjectPtr array = new CArrayObject;
    for (double value : values) array->Add(new CRealObject(value));
    return array;
}

// The number at index of an array, or fallback when the element is missing.
double NumberAt(CObject* array, int index, double fallback) {
    // Only a missing element gives the fallback; one of another type gives whatever its
    // GetRealValue answers.
    const CObjectPtr element = array->GetAt(index);
    return ZAZ::IsValidPointer(element.Get()) ? element->GetRealValue() : fallback;
}

}  // namespace

// ---------------------------------------------------------------- dates

CDate& CDate::operator=(const CObjectPtr& object) {
    if (ZAZ::IsValidPointer(object.Get()) && object->IsString()) return *this = object->GetStringValue();
    SetInvalid();
    return *this;
}

CDate& CDate::operator=(const CString& text) {
    char buffer[kMaxTextLength + 1] = {};
    // Longer text is cut at kMaxTextLength. The buffer has one byte more and starts zeroed, so the
    // copy stays terminated.
    if (!text.IsEmpty()) std::memcpy(buffer, text.GetData(), std::min(text.GetLength(), kMaxTextLength));
    if (!Set(buffer, ePDF)) SetInvalid();
    return *this;
}

CDate::operator CString() const {
    char buffer[kMaxTextLength + 1] = {};
    ToString(buffer, sizeof buffer, ePDF);
    return CString(buffer);
}

CDate::operator CObjectPtr() const {
    return new CStringObject(static_cast<CString>(*this));
}

// ---------------------------------------------------------------- rectangles

const CRect CRect::Null;

CRect::CRect(double left, double bottom, double right, double top) : ZAZ::CRect(left, bottom, right, top) {
    Normalize();
}

CRect& CRect::operator=(const CObjectPtr& object) {
    CObject* array = ZAZ::IsValidPointer(object.Get()) && object->IsArray() ? object.Get() : nullptr;
    double* sides[] = {&left, &bottom, &right, &top};
    // A short array is filled up with zeros: [10 20] sets left 10, bottom 20, right 0 and top 0
    // before Normalize runs.
    for (int i = 0; i < 4; ++i) *sides[i] = array != nullptr ? NumberAt(array, i, 0) : 0;
    Normalize();
    return *this;
}

// Takes the sides as they are, without the Normalize call of the other assignment.
CRect& CRect::operator=(const ZAZ::CRect& rect) {
    ZAZ::CRect::operator=(rect);
    return *this;
}

CRect::operator CObjectPtr() const {
    return RealArray({left, bottom, right, top});
}

// ---------------------------------------------------------------- matrices

const CTransformMatrix CTransformMatrix::Identity;

CTransformMatrix& CTransformMatrix::operator=(const CObjectPtr& object) {
    *this = CTransformMatrix();
    if (!ZAZ::IsValidPointer(object.Get()) || !object->IsArray() || object->GetSize() != 6) return *this;
    double* values[] = {&a, &b, &c, &d, &e, &f};
    // The value already in the matrix serves as fallback, so a missing element keeps its default.
    for (int i = 0; i < 6; ++i) *values[i] = NumberAt(object.Get(), i, *values[i]);
    return *this;
}

CTransformMatrix::operator CObjectPtr() const {
    return RealArray({a, b, c, d, e, f});
}

}  // namespace PDF
