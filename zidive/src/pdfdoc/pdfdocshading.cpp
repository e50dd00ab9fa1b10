// The shading adapters, the document's factories of new shadings and the
// conversion of the shadings read from PDF.
#include "zidive/pdfdoc/pdfdocshading.h"

#include <algorithm>

#include "pdfdoc/pdfdocdefinitions.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfvaluetypes.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

// Coords of an axial shading: x0 y0 x1 y1; any other length is read as the
// radial x0 y0 r0 x1 y1 r1.
constexpr int kAxialCoordinates = 4;
// Only this exact length makes GetRadii read radii, while GetCoordinates needs just to know that
// the length is not the axial one.
constexpr int kRadialCoordinates = 6;

PDF::CObjectPtr Real(double value) {
    return PDF::CObjectPtr(new PDF::CRealObject(value));
}

PDF::CObjectPtr Boolean(bool value) {
    return PDF::CObjectPtr(new PDF::CBooleanObject(value));
}

// The null-safe reads of entries and elements: an absent object reads as
// null, its values as 0 and false.
PDF::CObjectPtr EntryOf(const PDF::CObjectPtr& object, const char* key) {
    return object != nullptr ? object->GetEntry(key) : PDF::CObjectPtr();
}

PDF::CObjectPtr ElementOf(const PDF::CObjectPtr& array, int index) {
    return array != nullptr ? array->GetAt(index) : PDF::CObjectPtr();
}

// An explicit PDF null counts as absent, as the PDF standard treats it. The fallback values and
// the test for a mesh's Function both rest on this.
bool IsPresent(const PDF::CObjectPtr& value) {
    return value != nullptr && value->GetType() != PDF::eNull;
}

int IntegerOf(const PDF::CObjectPtr& value) {
    return value != nullptr ? value->GetIntegerValue() : 0;
}

bool BooleanOf(const PDF::CObjectPtr& value) {
    return value != nullptr && value->GetBooleanValue();
}

int SizeOf(const PDF::CObjectPtr& array) {
    return array != nullptr ? array->GetSize() : 0;
}

// Element index as a number: 0 where the array lacks it or it is no number.
double NumberAt(const PDF::CObjectPtr& array, int index) {
    const PDF::CObjectPtr element = ElementOf(array, index);
    return element != nullptr ? element->GetRealValue() : 0;
}

// Element index, or fallback where the array lacks it.
double NumberAt(const PDF::CObjectPtr& array, int index, double fallback) {
    // The fallback stands in for a missing or null element only; an element of another type still
    // goes through GetRealValue. With fallback 1, [0 null] gives 1 at index 1.
    const PDF::CObjectPtr element = ElementOf(array, index);
    return IsPresent(element) ? element->GetRealValue() : fallback;
}

// The entry when it is an array; else null.
PDF::CObjectPtr ArrayEntry(const PDF::CObjectPtr& object, const char* key) {
    // An entry of the wrong type reads like a missing one, so the callers need a single null test
    // before they index into it.
    PDF::CObjectPtr entry = EntryOf(object, key);
    return entry != nullptr && entry->IsArray() ? entry : PDF::CObjectPtr();
}

// count components, the first at element first of array and the others
// step elements apart.
void ReadComponents(const PDF::CObjectPtr& array, int first, int step, int count, DOC::CColor& color) {
    // SetCount comes first and the loop trusts count, so the caller must keep it within
    // kMaxComponents, which ComponentCount does. An array that is too short leaves 0 in the
    // remaining components.
    color.SetCount(count);
    for (int i = 0; i < count; ++i) color.m_components[i] = NumberAt(array, first + step * i);
}

}  // namespace

// ------------------------------------------------------------------ CShading

CShading::CShading(PDF::CObject* object, DOC::IColorSpace* colorSpace)
    : m_pObject(object), m_pColorSpace(colorSpace) {}

ZAZ::CObjectPtr<DOC::IColorSpace> CShading::GetColorSpace() {
    return m_pColorSpace;
}

// A colour has room for kMaxComponents; more components would reach past it.
int CShading::ComponentCount() const {
    // Without a colour space the count is 0, so the readers of colours deliver a colour with no
    // components instead of failing.
    const int count = m_pColorSpace != nullptr ? m_pColorSpace->GetComponentsPerPixel() : 0;
    return std::clamp(count, 0, DOC::CColor::kMaxComponents);
}

// The colour space decides how many components are read, not the array: [1 0] in a space of three
// components gives 1 0 0. When there is no array the result is false and background keeps what the
// caller put there.
bool CShading::GetBackground(DOC::CColor& background) {
    const PDF::CObjectPtr array = ArrayEntry(m_pObject, "Background");
    if (array == nullptr) return false;
    ReadComponents(array, 0, 1, ComponentCount(), background);
    return true;
}

bool CShading::GetBoundingBox(ZAZ::CRect& box) {
    const PDF::CObjectPtr array = ArrayEntry(m_pObject, "BBox");
    if (array == nullptr) return false;
    // The array is turned into a rectangle by the assignment of PDF::CRect, hence the detour
    // through a local of that type. Like the background, box is left alone when the entry is
    // missing.
    PDF::CRect read;
    read = array;
    box = read;
    return true;
}

// A missing entry reads as false, which is why SetAntiAlias can delete the entry instead of
// writing false.
bool CShading::GetAntiAlias() {
    return BooleanOf(EntryOf(m_pObject, "AntiAlias"));
}

void CShading::SetBackground(const DOC::CColor& background) {
    if (m_pObject == nullptr) return;
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    // The count is that of the colour handed in, not of the shading's colour space, so the caller
    // must pass a colour that fits the space.
    const int count = std::clamp(background.GetCount(), 0, DOC::CColor::kMaxComponents);
    for (int i = 0; i < count; ++i) array->Add(Real(background.m_components[i]));
    m_pObject->AddEntry("Background", array);
}

void CShading::SetBoundingBox(const ZAZ::CRect& box) {
    if (m_pObject == nullptr) return;
    PDF::CRect written;
    written = box;
    m_pObject->AddEntry("BBox", written);
}

// False is the default of the entry, so it is expressed by removing it; this also undoes an
// earlier true.
void CShading::SetAntiAlias(bool antiAlias) {
    if (m_pObject == nullptr) return;
    if (antiAlias)
        m_pObject->AddEntry("AntiAlias", Boolean(true));
    else
        m_pObject->DeleteEntry("AntiAlias");
}

void CShading::Finalize() {
    if (m_pObject != nullptr) m_pObject->Store(true);
}

// -------------------------------------------------------------- CMeshShading

DOC::IMeshShading::TMeshType CMeshShading::GetMeshType() {
    // The enumerators are the ShadingType numbers themselves, as NewShadingObject writes them
    // unchanged, so a cast is enough. CreateShading makes this adapter for types 4 to 7 only.
    return static_cast<TMeshType>(IntegerOf(EntryOf(m_pObject, "ShadingType")));
}

int CMeshShading::GetBitsPerCoordinate() {
    return IntegerOf(EntryOf(m_pObject, "BitsPerCoordinate"));
}

int CMeshShading::GetBitsPerComponent() {
    return IntegerOf(EntryOf(m_pObject, "BitsPerComponent"));
}

// Reads 0 for a lattice-form mesh made by CreateMeshShading, which writes VerticesPerRow in place
// of this entry.
int CMeshShading::GetBitsPerFlag() {
    return IntegerOf(EntryOf(m_pObject, "BitsPerFlag"));
}

// Answers 0 for the other mesh types even when their dictionary carries the entry, so a stray
// value has no effect.
int CMeshShading::GetVerticesPerRow() {
    return GetMeshType() == eLatticeFormTriangles ? IntegerOf(EntryOf(m_pObject, "VerticesPerRow")) : 0;
}

// Decode lists pairs of minimum and maximum: x, y, then one pair for each component. With three
// components the minima are elements 4, 6 and 8 and the maxima 5, 7 and 9. The four outputs stay
// untouched when the result is false.
bool CMeshShading::GetDecode(ZAZ::CPoint& minimum, ZAZ::CPoint& maximum, DOC::CColor& colorMinimum,
                             DOC::CColor& colorMaximum) const {
    const PDF::CObjectPtr array = ArrayEntry(m_pObject, "Decode");
    if (array == nullptr) return false;
    minimum = ZAZ::CPoint(NumberAt(array, 0), NumberAt(array, 2));
    maximum = ZAZ::CPoint(NumberAt(array, 1), NumberAt(array, 3));
    ReadComponents(array, 4, 2, ComponentCount(), colorMinimum);
    ReadComponents(array, 5, 2, ComponentCount(), colorMaximum);
    return true;
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CMeshShading::GetStream() {
    return m_pObject != nullptr ? m_pObject->GetDecodedStream() : nullptr;
}

// Writes the layout GetDecode reads. The number of pairs comes from colorMinimum alone, so
// colorMaximum must hold as many components. The method can be const because it changes the
// dictionary and not the adapter's own fields.
void CMeshShading::SetDecode(const ZAZ::CPoint& minimum, const ZAZ::CPoint& maximum,
                             const DOC::CColor& colorMinimum, const DOC::CColor& colorMaximum) const {
    if (m_pObject == nullptr) return;
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    for (const double value : {minimum.x, maximum.x, minimum.y, maximum.y}) array->Add(Real(value));
    const int count = std::clamp(colorMinimum.GetCount(), 0, DOC::CColor::kMaxComponents);
    for (int i = 0; i < count; ++i) {
        array->Add(Real(colorMinimum.m_components[i]));
        array->Add(Real(colorMaximum.m_components[i]));
    }
    m_pObject->AddEntry("Decode", array);
}

// ----------------------------------------------------- CFunctionBasedShading

void CFunctionBasedShading::GetDomain(ZAZ::CRect& domain) {
    // The order is left, right, bottom, top, unlike the corner order of a BBox. Each element falls
    // back by itself to the unit square: [2 5] gives 2 to 5 across and 0 to 1 upwards.
    const PDF::CObjectPtr array = ArrayEntry(m_pObject, "Domain");
    domain.left = NumberAt(array, 0, 0);
    domain.right = NumberAt(array, 1, 1);
    domain.bottom = NumberAt(array, 2, 0);
    domain.top = NumberAt(array, 3, 1);
}

ZAZ::CTransformMatrix CFunctionBasedShading::GetMatrix() const {
    PDF::CTransformMatrix matrix;
    matrix = EntryOf(m_pObject, "Matrix");
    return matrix;
}

// ---------------------------------------------------------- CGradientShading

DOC::IGradientShading::TType CGradientShading::GetType() {
    return static_cast<TType>(IntegerOf(EntryOf(m_pObject, "ShadingType")));
}

void CGradientShading::GetCoordinates(ZAZ::CPoint& start, ZAZ::CPoint& end) {
    const PDF::CObjectPtr coords = ArrayEntry(m_pObject, "Coords");
    // The end point follows the start point directly in an axial array and comes after the start
    // radius in a radial one. [0 0 100 0] ends at elements 2 and 3, (100, 0); [50 50 0 60 70 40]
    // ends at elements 3 and 4, (60, 70). Missing Coords give (0, 0) for both points.
    const int second = SizeOf(coords) == kAxialCoordinates ? 2 : 3;
    start = ZAZ::CPoint(NumberAt(coords, 0), NumberAt(coords, 1));
    end = ZAZ::CPoint(NumberAt(coords, second), NumberAt(coords, second + 1));
}

// The range of the function's parameter from the start to the end of the gradient; each bound
// missing from the array takes its default, 0 or 1.
void CGradientShading::GetDomain(double& start, double& end) {
    const PDF::CObjectPtr array = ArrayEntry(m_pObject, "Domain");
    start = NumberAt(array, 0, 0);
    end = NumberAt(array, 1, 1);
}

// A missing array or element means no extension at that end, matching CreateGradientShading, which
// omits the entry when both flags are false.
void CGradientShading::GetExtend(bool& start, bool& end) {
    const PDF::CObjectPtr array = ArrayEntry(m_pObject, "Extend");
    start = BooleanOf(ElementOf(array, 0));
    end = BooleanOf(ElementOf(array, 1));
}

void CGradientShading::GetRadii(double& start, double& end) {
    const PDF::CObjectPtr coords = ArrayEntry(m_pObject, "Coords");
    // An axial shading has no radii, and the caller's variables are then not written at all. The
    // caller must give them a value beforehand.
    if (SizeOf(coords) != kRadialCoordinates) return;
    start = NumberAt(coords, 2);
    end = NumberAt(coords, 5);
}

// ------------------------------------------------------------------ creation

PDF::CObjectPtr CDocument::NewShadingObject(int type, PDF::CColorSpace* colorSpace) {
    // The part common to the factories: a new object in the document's file with its type and
    // colour space. Without a file, or when the file makes no object, the result is null and the
    // factory gives up in turn.
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object == nullptr) return object;
    object->AddEntry("ShadingType", PDF::CIntegerObject::Shared(type));
    object->AddEntry("ColorSpace", DefinitionOf(colorSpace));
    return object;
}

CDocument::Ptr<DOC::IMeshShading> CDocument::CreateMeshShading(DOC::IMeshShading::TMeshType type,
                                                               DOC::IColorSpace* colorSpace,
                                                               int bitsPerCoordinate, int bitsPerComponent,
                                                               int bitsPerFlag, int verticesPerRow,
                                                               TStream* data) {
    // A lattice row joins at least two vertices.
    if (type == DOC::IMeshShading::eLatticeFormTriangles && verticesPerRow < 2) return nullptr;
    PDF::CColorSpace* space = OwnColorSpace(colorSpace);
    // The colour space is checked before the object is made, so a refused call leaves no unused
    // object in the file.
    if (space == nullptr) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    const PDF::CObjectPtr object = NewShadingObject(type, space);
    if (object == nullptr) return nullptr;
    object->AddEntry("BitsPerCoordinate", PDF::CIntegerObject::Shared(bitsPerCoordinate));
    object->AddEntry("BitsPerComponent", PDF::CIntegerObject::Shared(bitsPerComponent));
    // Lattice-form meshes have rows instead of edge flags.
    if (type == DOC::IMeshShading::eLatticeFormTriangles)
        object->AddEntry("VerticesPerRow", PDF::CIntegerObject::Shared(verticesPerRow));
    else
        object->AddEntry("BitsPerFlag", PDF::CIntegerObject::Shared(bitsPerFlag));
    // Declared outside the condition because it holds the reference that keeps the substitute
    // stream alive until Encode has read it; data is only a plain pointer. Missing data is thus
    // encoded as an empty stream.
    ZAZ::CObjectPtr<TStream> empty;
    if (data == nullptr) data = empty = new ZAZ::CMemoryStream();
    // A mesh shading is a stream object: its vertices go compressed into the body, and the entries
    // added above tell a reader how to unpack them.
    if (!object->Encode(data, "FlateDecode", PDF::CObjectPtr())) return nullptr;
    return new CMeshShading(object.Get(), space);
}

CDocument::Ptr<DOC::IFunctionBasedShading> CDocument::CreateFunctionBasedShading(
    DOC::IColorSpace* colorSpace, const ZAZ::CRect& domain, const ZAZ::CTransformMatrix& matrix,
    DOC::IFunction* function) {
    PDF::CColorSpace* space = OwnColorSpace(colorSpace);
    CFunction* own = OwnFunction(function);
    if (space == nullptr || own == nullptr) {
        // One report at most: when both arguments are refused, only the colour space is named.
        space == nullptr ? ReportInconsistentColorSpace() : ReportInconsistentFunction();
        return nullptr;
    }
    // 1 is the ShadingType of a function-based shading; CreateShading maps it back to the same
    // adapter.
    const PDF::CObjectPtr object = NewShadingObject(1, space);
    if (object == nullptr) return nullptr;
    // A NaN differs from the default as well.
    if (!(domain.left == 0 && domain.bottom == 0 && domain.right == 1 && domain.top == 1)) {
        const PDF::CObjectPtr array(new PDF::CArrayObject());
        // The same order as GetDomain reads, with both horizontal bounds before the vertical ones.
        for (const double value : {domain.left, domain.right, domain.bottom, domain.top})
            array->Add(Real(value));
        object->AddEntry("Domain", array);
    }
    // The identity is the default of Matrix, so it is left out like the default domain.
    if (!matrix.IsIdentity()) object->AddEntry("Matrix", PDF::CTransformMatrix(matrix));
    object->AddEntry("Function", own->GetObject());
    return new CFunctionBasedShading(object.Get(), space, own);
}

CDocument::Ptr<DOC::IGradientShading> CDocument::CreateGradientShading(
    DOC::IGradientShading::TType type, DOC::IColorSpace* colorSpace, DOC::IFunction* function,
    const ZAZ::CPoint& start, const ZAZ::CPoint& end, double startRadius, double endRadius,
    double domainStart, double domainEnd, bool extendStart, bool extendEnd) {
    PDF::CColorSpace* space = OwnColorSpace(colorSpace);
    CFunction* own = OwnFunction(function);
    if (space == nullptr || own == nullptr) {
        space == nullptr ? ReportInconsistentColorSpace() : ReportInconsistentFunction();
        return nullptr;
    }
    // The type goes into the dictionary as its number, which GetType casts back.
    const PDF::CObjectPtr object = NewShadingObject(type, space);
    if (object == nullptr) return nullptr;
    object->AddEntry("Function", own->GetObject());
    const PDF::CObjectPtr coords(new PDF::CArrayObject());
    // The length of the array must fit the type, since GetCoordinates and GetRadii tell the two
    // forms apart by it. Both radii are dropped for an axial gradient.
    if (type == DOC::IGradientShading::eRadial) {
        for (const double value : {start.x, start.y, startRadius, end.x, end.y, endRadius})
            coords->Add(Real(value));
    } else {
        for (const double value : {start.x, start.y, end.x, end.y}) coords->Add(Real(value));
    }
    object->AddEntry("Coords", coords);
    // 0 to 1 is what GetDomain assumes without the entry. Written as a negated equality, the test
    // also lets a NaN through to the file rather than taking it for the default.
    if (!(domainStart == 0 && domainEnd == 1)) {
        const PDF::CObjectPtr array(new PDF::CArrayObject());
        array->Add(Real(domainStart));
        array->Add(Real(domainEnd));
        object->AddEntry("Domain", array);
    }
    // The entry holds both flags or is absent: extending only the end gives [false true].
    if (extendStart || extendEnd) {
        const PDF::CObjectPtr array(new PDF::CArrayObject());
        array->Add(Boolean(extendStart));
        array->Add(Boolean(extendEnd));
        object->AddEntry("Extend", array);
    }
    return new CGradientShading(object.Get(), space, own);
}

// ---------------------------------------------------------------- conversion

ZAZ::CObjectPtr<CShading> CResources::CreateShading(const PDF::CObjectPtr& object, CDocument* document,
                                                    ZAZ::IErrorContext* context) {
    // The address of the PDF object is the cache key, so uses of the same object share one
    // adapter. A cached adapter is returned before anything is read, and the context of the later
    // call plays no part.
    PDF::CObject* key = object.Get();
    if (CShading* cached = key != nullptr ? m_shadings.Get(key) : nullptr) return cached;
    const int type = IntegerOf(EntryOf(object, "ShadingType"));
    const ZAZ::CObjectPtr<PDF::CColorSpace> colorSpace =
        CreateColorSpace(PDF::CColorSpace::Create(document, EntryOf(object, "ColorSpace")), context);
    // The failures return before the cache is filled, so a shading that could not be converted is
    // tried afresh, and reported afresh, at the next request.
    if (colorSpace == nullptr) return nullptr;
    ZAZ::CObjectPtr<CShading> adapter;
    switch (type) {
        case 1:
        case 2:
        case 3: {
            // Types 1 to 3 get their colours from the function, so without one there is nothing to
            // convert.
            const ZAZ::CObjectPtr<CFunction> function = CreateFunction(EntryOf(object, "Function"), context);
            if (function == nullptr) return nullptr;
            if (type == 1)
                adapter = new CFunctionBasedShading(key, colorSpace.Get(), function.Get());
            else
                adapter = new CGradientShading(key, colorSpace.Get(), function.Get());
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7: {
            // The mesh interface has no place for the function that maps the
            // vertices' parameter to colours: a copy would paint the
            // parameter as colour components.
            if (IsPresent(EntryOf(object, "Function"))) {
                ReportNotImplemented(context, "mesh shading with function");
                return nullptr;
            }
            adapter = new CMeshShading(key, colorSpace.Get());
            break;
        }
        default:
            ReportNotImplemented(context, "unknown shading type");
            return nullptr;
    }
    // The key cannot be null here: a null object reads as type 0 and has left through the default
    // case.
    m_shadings.Set(key, adapter.Get());
    return adapter;
}

}  // namespace PDFDOC
