// Entries that several drawing annotations (squares, circles, lines,
// polygons, polylines, ink) read and write alike: numbers of arrays, the
// interior colour and the line endings.
#pragma once

#include "radeze/bsecoll.h"
#include "zidive/annotation/pdfannotation.h"

namespace PDF::Drawing {

// The number; 0 for none and for a value that is no number.
double RealOf(const CObjectPtr& value);
// The number at index of an array, as RealOf.
double RealAt(const CObjectPtr& array, int index);
// A new direct array of the values as reals.
CObjectPtr RealArray(const double* values, int count);
// The ending named at index of an array; None for a missing, empty or
// unknown name.
CAnnotation::TLineEnding EndingAt(const CObjectPtr& array, int index);
// LE when either ending is not None.
void StoreEndings(const CObjectPtr& dictionary, CAnnotation::TLineEnding start, CAnnotation::TLineEnding end);
// IC when the colour has components, unless the document is PDF/A-1 (null:
// no such rule).
void StoreInteriorColor(const CObjectPtr& dictionary, const CColor& interior, CDocument* document);

// Copies value into field when they differ; whether it did.
bool ChangeColor(CColor& field, const CColor& value);
// Takes the components away; whether there were any.
bool MakeTransparent(CColor& field);

// Maps each x, y pair of coordinates; a trailing odd value stays.
void MapPairs(ZAZ::CBasicArray<double>& coordinates, const ZAZ::CTransformMatrix& matrix);
// Each pair scaled from the rectangle from into to.
void ScalePairs(ZAZ::CBasicArray<double>& coordinates, const ZAZ::CRect& from, const ZAZ::CRect& to);
// The box of the coordinates grown by grow on every side.
CRect GrownBox(const ZAZ::CBasicArray<double>& coordinates, double grow);

// Below this a width, height or difference counts as none.
constexpr double kGeometryEpsilon = 1e-6;

}  // namespace PDF::Drawing
