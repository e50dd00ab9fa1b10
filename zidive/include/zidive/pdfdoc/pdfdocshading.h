// PDF shadings seen through the format-neutral document model: function-based
// shadings (type 1), axial and radial gradients (types 2 and 3) and meshes
// (types 4 to 7), each an adapter over the shading's dictionary or stream.
//
// The adapters keep no copy of the shading's values: getters read the PDF
// object when asked (the PDF default for an absent entry, 0 for an element
// that is no number), setters write into it at once. They are made by the
// adapter document, read from PDF objects once per object
// (CResources::CreateShading) or created as new objects of its file. Each
// holds its PDF object, colour space and function with a reference, but not
// its document; one thread at a time.
#pragma once

#include "cvrndoc/docgraphics.h"
#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"
#include "zidive/pdfdoc/pdfdocfunction.h"

namespace PDFDOC {

class CShading : public ZAZ::CObject, public virtual DOC::IShading {
public:
    CShading(PDF::CObject* object, DOC::IColorSpace* colorSpace);

    bool OnIsValid() const override { return m_pObject != nullptr; }

    // A new reference to the colour space given at construction.
    ZAZ::CObjectPtr<DOC::IColorSpace> GetColorSpace() override;
    // As many components as the colour space has (at most
    // DOC::CColor::kMaxComponents), 0 for those the array lacks; false,
    // background untouched, when Background is no array.
    bool GetBackground(DOC::CColor& background) override;
    // False, box untouched, when BBox is no array.
    bool GetBoundingBox(ZAZ::CRect& box) override;
    bool GetAntiAlias() override;
    // The colour's own components, whatever the colour space.
    void SetBackground(const DOC::CColor& background) override;
    void SetBoundingBox(const ZAZ::CRect& box) override;
    // False removes the entry: no AntiAlias false is written.
    void SetAntiAlias(bool antiAlias) override;
    // Stores the object with what it references.
    void Finalize() override;

    // The shading's dictionary or stream.
    const PDF::CObjectPtr& GetObject() const { return m_pObject; }

protected:
    // The colour space's component count, bounded by what a colour holds.
    int ComponentCount() const;

    PDF::CObjectPtr m_pObject;
    ZAZ::CObjectPtr<DOC::IColorSpace> m_pColorSpace;
};

class CMeshShading : public CShading, public DOC::IMeshShading {
public:
    CMeshShading(PDF::CObject* object, DOC::IColorSpace* colorSpace) : CShading(object, colorSpace) {}

    // ShadingType as it stands; 0 when absent.
    TMeshType GetMeshType() override;
    int GetBitsPerCoordinate() override;
    int GetBitsPerComponent() override;
    int GetBitsPerFlag() override;
    // VerticesPerRow as it stands, read for lattice-form meshes only.
    int GetVerticesPerRow() override;
    // The coordinate ranges and one colour pair per component of the colour
    // space; false, nothing written, when Decode is no array.
    bool GetDecode(ZAZ::CPoint& minimum, ZAZ::CPoint& maximum, DOC::CColor& colorMinimum,
                   DOC::CColor& colorMaximum) const override;
    // The decoded data.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetStream() override;
    // One colour pair per component of colorMinimum.
    void SetDecode(const ZAZ::CPoint& minimum, const ZAZ::CPoint& maximum, const DOC::CColor& colorMinimum,
                   const DOC::CColor& colorMaximum) const override;
};

class CFunctionBasedShading : public CShading, public DOC::IFunctionBasedShading {
public:
    // function may be null.
    CFunctionBasedShading(PDF::CObject* object, DOC::IColorSpace* colorSpace, CFunction* function)
        : CShading(object, colorSpace), m_pFunction(function) {}

    // Domain [x0 x1 y0 y1] as left, right, bottom and top; 0 1 0 1 where
    // absent.
    void GetDomain(ZAZ::CRect& domain) override;
    ZAZ::CTransformMatrix GetMatrix() const override;
    // Borrowed; null when there is none.
    DOC::IFunction* GetFunction() override { return m_pFunction.Get(); }

private:
    ZAZ::CObjectPtr<CFunction> m_pFunction;
};

class CGradientShading : public CShading, public DOC::IGradientShading {
public:
    // function may be null.
    CGradientShading(PDF::CObject* object, DOC::IColorSpace* colorSpace, CFunction* function)
        : CShading(object, colorSpace), m_pFunction(function) {}

    // ShadingType as it stands; 0 when absent.
    TType GetType() override;
    DOC::IFunction* GetFunction() override { return m_pFunction.Get(); }
    // The layout follows the length of Coords, not the type: four numbers
    // are x0 y0 x1 y1, any other count x0 y0 r0 x1 y1 r1.
    void GetCoordinates(ZAZ::CPoint& start, ZAZ::CPoint& end) override;
    void GetDomain(double& start, double& end) override;
    void GetExtend(bool& start, bool& end) override;
    // Written only for Coords of exactly six elements; else left alone.
    void GetRadii(double& start, double& end) override;

private:
    ZAZ::CObjectPtr<CFunction> m_pFunction;
};

}  // namespace PDFDOC
