/*
 * Turns PDF array values into numbers and line endings, writes them back as entries, and does the
 * coordinate arithmetic that goes with them. Reading is lenient: a value of the wrong type gives 0
 * or no ending, not an error. The store functions return without touching the dictionary when
 * there is nothing to write, so an entry already there has to be deleted by the caller. The
 * functions for pairs take a flat array of x, y, x, y and rewrite it in place.
 */
#include "annotation/pdfdrawingentries.h"

#include "annotation/pdfapgenerator.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Drawing {

double RealOf(const CObjectPtr& value) {
    return value != nullptr && (value->IsInteger() || value->IsReal()) ? value->GetRealValue() : 0.0;
}

double RealAt(const CObjectPtr& array, int index) {
    return RealOf(array.GetProxy()[index]);
}

CObjectPtr RealArray(const double* values, int count) {
    const CObjectPtr array(new CArrayObject());
    for (int i = 0; i < count; ++i) array->Add(CObjectPtr(new CRealObject(values[i])));
    return array;
}

CAnnotation::TLineEnding EndingAt(const CObjectPtr& array, int index) {
    const char* name = NameOf(array.GetProxy()[index]);
    return name != nullptr ? LineEndingFromName(CName(name)) : CAnnotation::eLineEndingNone;
}

void StoreEndings(const CObjectPtr& dictionary, CAnnotation::TLineEnding start,
                  CAnnotation::TLineEnding end) {
    if (start == CAnnotation::eLineEndingNone && end == CAnnotation::eLineEndingNone) return;
    const CObjectPtr array(new CArrayObject());
    for (const CAnnotation::TLineEnding ending : {start, end}) {
        // An ending outside the table is written as entry 0, so the array keeps its two names and
        // the index stays in range.
        const bool known = ending >= 0 && ending < kLineEndings;
        array->Add(CObjectPtr(new CNameObject(g_aLineEndingStrings[known ? ending : 0])));
    }
    dictionary->AddEntry("LE", array);
}

void StoreInteriorColor(const CObjectPtr& dictionary, const CColor& interior, CDocument* document) {
    if (interior.m_count <= 0) return;
    if (document != nullptr) {
        const CCompliance& compliance = document->GetCompliance();
        if (compliance.IsPDFA() && compliance.GetPart() == 1) return;
    }
    dictionary->AddEntry("IC", interior);
}

bool ChangeColor(CColor& field, const CColor& value) {
    if (field == value) return false;
    field = value;
    return true;
}

bool MakeTransparent(CColor& field) {
    if (field.m_count <= 0) return false;
    // Only the count says whether there is a colour; the component values stay behind unused.
    field.m_count = 0;
    return true;
}

void MapPairs(ZAZ::CBasicArray<double>& coordinates, const ZAZ::CTransformMatrix& matrix) {
    for (int i = 0; i + 1 < coordinates.size(); i += 2) {
        // Both old values are read first, because the new y still needs the old x.
        const double x = coordinates[i], y = coordinates[i + 1];
        coordinates[i] = matrix.a * x + matrix.c * y + matrix.e;
        coordinates[i + 1] = matrix.b * x + matrix.d * y + matrix.f;
    }
}

void ScalePairs(ZAZ::CBasicArray<double>& coordinates, const ZAZ::CRect& from, const ZAZ::CRect& to) {
    // Both sides of from are divisors, so neither may be 0. With from 0 to 10 and to 100 to 120,
    // sx is 2 and an x of 5 becomes 110.
    const double sx = (to.right - to.left) / (from.right - from.left);
    const double sy = (to.top - to.bottom) / (from.top - from.bottom);
    for (int i = 0; i + 1 < coordinates.size(); i += 2) {
        coordinates[i] = to.left + (coordinates[i] - from.left) * sx;
        coordinates[i + 1] = to.bottom + (coordinates[i + 1] - from.bottom) * sy;
    }
}

CRect GrownBox(const ZAZ::CBasicArray<double>& coordinates, double grow) {
    ZAZ::CRect box;
    GetBBox(box, coordinates);
    CRect rect;
    rect = ZAZ::CRect(box.left - grow, box.bottom - grow, box.right + grow, box.top + grow);
    return rect;
}

}  // namespace PDF::Drawing
