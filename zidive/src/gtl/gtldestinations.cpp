// Destinations to pages of the assembly layer, made from logical coordinates,
// and the output document's named destinations.
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL {

namespace {

// Wraps a plain double as a PDF number, so that an omitted coordinate can be held as an empty
// pointer in the same variable type.
CObjectPtr Real(double value) {
    return CObjectPtr(new CRealObject(value));
}

bool IsNull(const CObjectPtr& value) {
    return value == nullptr || value->GetType() == eNull;
}

// The array starts with the page object and the fit name. Each of the nulls is an operand left
// open, so FitH and FitV pass 1, while callers that have operands pass 0 and append them through
// the returned destination.
CDestination Destination(const CPage& page, const char* fit, int nulls) {
    const CObjectPtr array(new CArrayObject());
    array->Add(CObjectPtr(page.GetCorePage()));
    array->Add(CObjectPtr(new CNameObject(fit)));
    for (int i = 0; i < nulls; ++i) array->Add(CObjectPtr());
    return CDestination(array);
}

// Under a quarter turn each output coordinate follows one input: it is null
// where that input is.
void TransformPreservingNull(const CTransformMatrix& m, CObjectPtr& x, CObjectPtr& y) {
    // Both inputs are read in full before x is overwritten, because y may depend on the old x.
    const bool xNull = IsNull(x), yNull = IsNull(y);
    const double inX = xNull ? 0 : x->GetRealValue(), inY = yNull ? 0 : y->GetRealValue();
    // With a=0, b=1, c=-1, d=0, e=600, f=0 and x null, y=100: c ties the output x to y, giving
    // -100+600=500, while b ties the output y to the null x, so it stays null.
    const bool outXNull = (m.a != 0 && xNull) || (m.c != 0 && yNull);
    const bool outYNull = (m.b != 0 && xNull) || (m.d != 0 && yNull);
    x = outXNull ? CObjectPtr() : Real(m.a * inX + m.c * inY + m.e);
    y = outYNull ? CObjectPtr() : Real(m.b * inX + m.d * inY + m.f);
}

}  // namespace

CDestination CPage::CreateFitDestination(bool boundingBox) const {
    return Destination(*this, boundingBox ? "FitB" : "Fit", 0);
}

CDestination CPage::CreateFitHDestination(bool boundingBox) const {
    return Destination(*this, boundingBox ? "FitBH" : "FitH", 1);
}

CDestination CPage::CreateFitVDestination(bool boundingBox) const {
    return Destination(*this, boundingBox ? "FitBV" : "FitV", 1);
}

CDestination CPage::CreateFitRDestination(const ZAZ::CRect& rect) const {
    ZAZ::CRect raw = rect;
    GetLtoRTransform().ZAZ::CTransformMatrix::Transform(raw);
    const CDestination destination = Destination(*this, "FitR", 0);
    // FitR takes its operands in the order left, bottom, right, top, here read from the
    // transformed copy of the rectangle.
    for (const double side : {raw.left, raw.bottom, raw.right, raw.top}) destination->Add(Real(side));
    return destination;
}

CDestination CPage::CreateXYZDestination(const double* left, const double* top, const double* zoom) const {
    CObjectPtr x = left != nullptr ? Real(*left) : CObjectPtr();
    CObjectPtr y = top != nullptr ? Real(*top) : CObjectPtr();
    // Both coordinates go through together, since a quarter turn can make a given left the top
    // operand. The zoom is a scale, not a position, and is added untransformed.
    TransformLtoRPreservingNull(x, y);
    const CDestination destination = Destination(*this, "XYZ", 0);
    destination->Add(x);
    destination->Add(y);
    destination->Add(zoom != nullptr ? Real(*zoom) : CObjectPtr());
    return destination;
}

void CPage::TransformLtoRPreservingNull(CObjectPtr& x, CObjectPtr& y) const {
    TransformPreservingNull(GetLtoRTransform(), x, y);
}

// A quarter turn and a move always invert.
void CPage::TransformRtoLPreservingNull(const PDF::CPage& page, CObjectPtr& x, CObjectPtr& y) {
    // Inverts a local copy of the page's matrix and changes x and y in place.
    CTransformMatrix toLogical = LtoRTransform(page);
    toLogical.Invert();
    TransformPreservingNull(toLogical, x, y);
}

// Returns the name as a string object. The result is empty for a null name, an empty destination,
// a name already in the tree or an entry the tree refuses; an existing entry is not replaced.
CObjectPtr COutputDocument::CreateNamedDestination(const unsigned short* name,
                                                   const CDestination& destination) {
    if (name == nullptr || destination.IsEmpty()) return CObjectPtr();
    const CTextString key(name);
    COutputNameTree& tree = GetDestsTree();
    if (tree[key] != nullptr) return CObjectPtr();
    const CObjectPtr& object = destination.GetObject();
    // A positive number marks an indirect object, which is stored before the tree refers to it; a
    // direct array has no number and goes into the tree as it is.
    if (object->GetObjNumber() > 0) object->Store(true);
    if (!tree.AddEntry(key, object.Get())) return CObjectPtr();
    return CObjectPtr(new CStringObject(key));
}

}  // namespace PDF::GTL
