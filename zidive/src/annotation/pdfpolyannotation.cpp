// The models of polygon, polyline and ink annotations; their appearances are
// in pdfdrawingappearance.cpp.
#include "zidive/annotation/pdfpolyannotation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "annotation/pdfapgenerator.h"
#include "annotation/pdfdrawingentries.h"
#include "object/pdfvalueaccess.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Room around a polyline for an ending's shape, in border widths.
constexpr double kEndingRoom = 9;

CColor Black() {
    CColor black;
    black.CreateRgbColor(0, 0, 0);
    return black;
}

bool SameRect(const ZAZ::CRect& one, const ZAZ::CRect& other) {
    return one.left == other.left && one.bottom == other.bottom && one.right == other.right &&
           one.top == other.top;
}

// Both sides must be longer than epsilon. The absolute values let a rectangle with swapped corners
// count as well.
bool HasArea(const ZAZ::CRect& rect, double epsilon) {
    return std::fabs(rect.right - rect.left) > epsilon && std::fabs(rect.top - rect.bottom) > epsilon;
}

// A new array of the pairs of coordinates as reals (a trailing odd value
// too).
CObjectPtr Coordinates(const ZAZ::CBasicArray<double>& values) {
    return Drawing::RealArray(values.begin(), values.size());
}

}  // namespace

// ---------------------------------------------------------------- polybase

CPolybaseAnnotation::CPolybaseAnnotation(const char* subtype) : CMarkupAnnotation(subtype) {
    ReplaceBorder(new CAnnotBorderStyle(this));
}

// Vertices lie in one flat list as x, y, x, y, which loading, transforming and storing rely on, so
// the two values are always added together.
void CPolybaseAnnotation::AddVertex(double x, double y) {
    m_vertices.push_back(x);
    m_vertices.push_back(y);
    MarkChanged(true);
}

void CPolybaseAnnotation::ClearVertices() {
    m_vertices.Clear();
    MarkChanged(true);
}

void CPolybaseAnnotation::SetInteriorColor(const CColor& color) {
    if (Drawing::ChangeColor(m_interior, color)) MarkChanged(true);
}

void CPolybaseAnnotation::SetInteriorColorTransparent() {
    if (Drawing::MakeTransparent(m_interior)) MarkChanged(true);
}

// A changed rectangle is written at the next Store, though it is no user
// change.
void CPolybaseAnnotation::FitVertices(double grow) {
    const CRect rect = Drawing::GrownBox(m_vertices, grow);
    // Without this check each call would mark the annotation for storing even if its box stayed
    // the same.
    if (SameRect(rect, GetRect())) return;
    SetRectAsIs(rect);
    MarkChanged(false);
}

// The identity succeeds without marking anything, and an invalid matrix fails before a vertex is
// touched. The box is fitted after the mapping because it is computed from the moved vertices.
bool CPolybaseAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    if (!matrix.IsValid()) return false;
    Drawing::MapPairs(m_vertices, matrix);
    AdjustBoundingBox();
    MarkChanged(false);
    return true;
}

bool CPolybaseAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    // Black is set ahead of the base Load, so that it cannot replace a colour the load brings in.
    // The call names CAnnotation because the markup version would also try to rewrite the
    // appearance.
    CAnnotation::SetColor(Black());
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CObjectPtr own(dictionary);
    const CObjectPtr vertices = Entry(own, "Vertices");
    const int count = IsArray(vertices) ? vertices->GetSize() : 0;
    m_vertices.Clear();
    // Only whole pairs are read: with 5 numbers the loop runs for 0 and 2, and the fifth is
    // dropped. An entry that is no array counts as 0 numbers and leaves the list empty.
    for (int i = 0; i < count - 1; i += 2) {
        m_vertices.push_back(Drawing::RealAt(vertices, i));
        m_vertices.push_back(Drawing::RealAt(vertices, i + 1));
    }
    m_interior = Entry(own, "IC");
    SetModified(false);
    return true;
}

PDF::CObject* CPolybaseAnnotation::Store(CDocument* document) {
    // The flag is tested before the base Store, because CMarkupAnnotation::Store clears it.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    dictionary->AddEntry("Vertices", Coordinates(m_vertices));
    // Removed before the interior colour is stored, so that a colour since made transparent does
    // not leave its old entry behind.
    dictionary->DeleteEntry("IC");
    Drawing::StoreInteriorColor(dictionary, m_interior, GetDocument());
    SetModified(false);
    return stored;
}

// ----------------------------------------------------------------- polygon

void CPolygonAnnotation::AdjustBoundingBox() {
    // The margin is the border width but at least 1: a width of 3 gives 3, a width of 0.5 gives 1.
    FitVertices(std::max(1.0, GetBorder()->m_dWidth));
}

// An equal rectangle succeeds with nothing rebuilt, and one that is too thin is refused before
// anything changes. If the current rectangle has no area there is no scale to derive, so the
// vertices stay and only the rectangle is set. The result is that of rebuilding the normal
// appearance.
bool CPolygonAnnotation::Resize(const CRect& rect) {
    const CRect current = GetRect();
    if (SameRect(rect, current)) return true;
    if (!HasArea(rect, Drawing::kGeometryEpsilon)) return false;
    if (HasArea(current, Drawing::kGeometryEpsilon)) Drawing::ScalePairs(Vertices(), current, rect);
    SetRect(rect);
    MarkChanged(true);
    return CreateAppearance(eAnnotAPNormal, nullptr, true);
}

// ---------------------------------------------------------------- polyline

void CPolyLineAnnotation::SetStartPointEnding(TLineEnding ending) {
    if (ending == m_eStartEnding) return;
    m_eStartEnding = ending;
    MarkChanged(true);
}

void CPolyLineAnnotation::SetEndPointEnding(TLineEnding ending) {
    if (ending == m_eEndEnding) return;
    m_eEndEnding = ending;
    MarkChanged(true);
}

void CPolyLineAnnotation::AdjustBoundingBox() {
    const double width = GetBorder()->m_dWidth;
    const bool endings = m_eStartEnding != eLineEndingNone || m_eEndEnding != eLineEndingNone;
    // With a border width of 2 and an ending at either side the margin is 2 + 9 * 2 = 20; without
    // endings it is 2.
    FitVertices(std::max(1.0, width) + (endings ? kEndingRoom * width : 0));
}

bool CPolyLineAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CPolybaseAnnotation::Load(dictionary, page)) return false;
    const CObjectPtr endings = Entry(CObjectPtr(dictionary), "LE");
    // The fields are assigned directly. The base Load has already cleared the modified flag, and
    // the setters would raise it again.
    m_eStartEnding = Drawing::EndingAt(endings, 0);
    m_eEndEnding = Drawing::EndingAt(endings, 1);
    return true;
}

PDF::CObject* CPolyLineAnnotation::Store(CDocument* document) {
    // This has to be asked before CPolybaseAnnotation::Store, which clears the flag; afterwards a
    // changed ending could no longer be told from an unchanged one.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CPolybaseAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    dictionary->DeleteEntry("LE");
    Drawing::StoreEndings(dictionary, m_eStartEnding, m_eEndEnding);
    SetModified(false);
    return stored;
}

// --------------------------------------------------------------------- ink

CInkAnnotation::CInkAnnotation() : CMarkupAnnotation("Ink") {
    ReplaceBorder(new CAnnotBorderStyle(this));
}

CInkAnnotation::~CInkAnnotation() {
    FreeStrokes();
}

void CInkAnnotation::FreeStrokes() {
    // The list holds plain pointers and owns the strokes, so each is deleted before the list is
    // cleared. The destructor, ClearInkList and Load all release them through here.
    for (int i = 0; i < m_strokes.size(); ++i) delete m_strokes[i];
    m_strokes.Clear();
}

// The strokes are added before the annotation is first stored, so adding
// one is no user change; it is still written at the next Store.
void CInkAnnotation::AddVerticesToInkList(TStroke&& coordinates) {
    // The coordinates are moved into a new stroke on the heap, which belongs to m_strokes from
    // then on. The caller's stroke should not be relied on afterwards.
    m_strokes.Add(new TStroke(std::move(coordinates)));
    MarkChanged(false);
}

void CInkAnnotation::ClearInkList() {
    FreeStrokes();
    MarkChanged(false);
}

void CInkAnnotation::AdjustBoundingBox() {
    ZAZ::CRect box;
    GetBBox(box, m_strokes);
    const double grow = std::max(1.0, GetBorder()->m_dWidth);
    CRect rect;
    rect = ZAZ::CRect(box.left - grow, box.bottom - grow, box.right + grow, box.top + grow);
    if (SameRect(rect, GetRect())) return;
    SetRectAsIs(rect);
    MarkChanged(false);
}

bool CInkAnnotation::Resize(const CRect& rect) {
    const CRect current = GetRect();
    if (SameRect(rect, current)) return true;
    if (!HasArea(rect, Drawing::kGeometryEpsilon)) return false;
    // Scaling needs a current rectangle with some width and height. Without one the strokes keep
    // their coordinates, though the new rectangle is still set and the appearance rebuilt.
    if (HasArea(current, Drawing::kGeometryEpsilon))
        for (int i = 0; i < m_strokes.size(); ++i) Drawing::ScalePairs(*m_strokes[i], current, rect);
    SetRect(rect);
    MarkChanged(true);
    return CreateAppearance(eAnnotAPNormal, nullptr, true);
}

bool CInkAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    if (!matrix.IsValid()) return false;
    for (int i = 0; i < m_strokes.size(); ++i) Drawing::MapPairs(*m_strokes[i], matrix);
    AdjustBoundingBox();
    MarkChanged(false);
    return true;
}

bool CInkAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    CAnnotation::SetColor(Black());
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CObjectPtr list = Entry(CObjectPtr(dictionary), "InkList");
    // Strokes from an earlier load are released first, so that loading again replaces them and
    // does not add to them.
    FreeStrokes();
    for (int i = 0; IsArray(list) && i < list->GetSize(); ++i) {
        const CObjectPtr element = list->GetAt(i);
        auto* stroke = new TStroke();
        // The stroke joins the list before it is filled, which makes the list its owner at once.
        // An element that is no array leaves an empty stroke, so strokes and InkList elements keep
        // the same indices.
        m_strokes.Add(stroke);
        for (int j = 0; IsArray(element) && j < element->GetSize(); ++j)
            stroke->push_back(Drawing::RealAt(element, j));
    }
    SetModified(false);
    return true;
}

PDF::CObject* CInkAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    dictionary->DeleteEntry("InkList");
    // With no strokes the entry is left out altogether, the old one having just been deleted.
    // Otherwise each stroke becomes its own array of reals, in list order.
    if (m_strokes.size() > 0) {
        const CObjectPtr list(new CArrayObject());
        for (int i = 0; i < m_strokes.size(); ++i) list->Add(Coordinates(*m_strokes[i]));
        dictionary->AddEntry("InkList", list);
    }
    SetModified(false);
    return stored;
}

}  // namespace PDF
