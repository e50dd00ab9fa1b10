// A drawing target: writes one content stream into memory, operator by
// operator, keeps the resource dictionary the content names and a stack of
// records of the stroke and paints selected (CGraphicsStateEx), so that line
// settings and colours are written only when they change. It makes and owns
// the paths, strokes, paints, transparencies, tiling-pattern paints and forms
// its callers draw with, and finally puts its content into a page (a new
// Flate stream, its resources merged into the page's) or into a form XObject.
//
// A target on a page or form writes into its owner when it is destroyed. The
// target belongs to its creator and is used by one thread at a time; the
// document, page and form it was made for must outlive it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/content/pdfgraphicsresource.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

class CFont;
class CText;

class CGraphics {
public:
    // Content for AddToPage or SetToForm, in new resources.
    explicit CGraphics(CDocument* document);
    // Content for page, written when the target is destroyed. The page's
    // resources are made its own first when it inherits them, since other
    // pages share those.
    CGraphics(CPage* page, CDocument* document);
    // Content for form, written when the target is destroyed, in the form's
    // resources (made when it has none).
    CGraphics(CForm* form, CDocument* document);
    virtual ~CGraphics();
    CGraphics(const CGraphics&) = delete;
    CGraphics& operator=(const CGraphics&) = delete;

    // "q" and a copy of the current record; the stack grows as deep as the
    // caller nests.
    bool Save();
    // "Q" and the record below; false at the bottom, writing nothing.
    bool Restore();
    bool Transform(const CTransformMatrix& m);
    bool SetRenderingIntent(const char* intent);
    // Each a new ExtGState with the entries named and its "gs".
    bool SetSMask(const CObjectPtr& mask);
    bool SetTransferFunction(const CObjectPtr& function);
    bool SetTransferFunction2(const CObjectPtr& function);
    bool SetConversionFunctions(const CObjectPtr& undercolorRemoval, const CObjectPtr& blackGeneration);
    bool SetOverprint(bool stroking, bool nonStroking, bool mode);

    // Painting; a null path, image, form or shading gives false and writes
    // nothing, a null stroke or paint stands for the default one. With clip
    // the path also becomes the clipping path.
    bool StrokePath(CPath* path, CStroke* stroke, CPaint* paint, bool clip);
    bool FillPath(CPath* path, CPaint* paint, bool clip);
    bool StrokeAndFillPath(CPath* path, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint, bool clip);
    bool ClipPath(CPath* path);
    bool PaintImage(const CObjectPtr& image, CPaint* paint);
    // The image written into the content. False, writing nothing, when it
    // cannot be written inline (a value with references, data holding the
    // end marker), so that the caller paints it as an XObject instead.
    bool PaintInlineImage(const CObjectPtr& image, CPaint* paint);
    bool PaintForm(CForm* form, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint);
    bool FillWithShading(const CObjectPtr& shading);

    // Text at the origin in font at size 1, filled. False, writing nothing,
    // for a null font or a character the font has no code for. widths are
    // not used.
    bool ShowText(const unsigned short* text, const double* widths, CFont* font, CPaint* paint);
    // Text at (x, y): filled, stroked (only a stroke paint given) or both;
    // false for a null font. widths are not used.
    bool ShowText(double x, double y, const unsigned short* text, const double* widths, CFont* font,
                  double size, CPaint* fillPaint, CStroke* stroke, CPaint* strokePaint);
    // A text run with its text state in renderingMode; false for a null run
    // or font.
    bool ShowText(CText* run, CFont* font, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint,
                  unsigned int renderingMode);

    // Factories: the object belongs to the target.
    CForm* CreateForm(const CObjectPtr& object);
    CStroke* CreateStroke(double width, TPDFLineCap cap, TPDFLineJoin join, double miterLimit, int dashCount,
                          const double* dashArray, double dashPhase);
    CTransparency* CreateTransparency(double alpha, bool alphaIsShape, TPDFBlendMode mode);
    CPaint* CreatePaint(CColorSpace* space, const CColor& color, CTransparency* transparency);
    CPaint* CreatePaint(const CColor& color, double xStep, double yStep, CForm* form);
    CPaint* CreatePaint(double gray, CTransparency* transparency);
    CPaint* CreatePaint(double r, double g, double b, CTransparency* transparency);
    CPaint* CreatePaint(double c, double m, double y, double k, CTransparency* transparency);
    CPath* CreatePath(int capacity);
    // Fonts come from the font layer: null.
    CFont* CreateFont(const unsigned short*) { return nullptr; }

    // Writes the content so far into form (with the target's resources);
    // the target goes on drawing.
    void SetToForm(CForm* form);
    // Appends the content so far to page and merges the target's resources
    // into the page's. A name the page already uses for another object is
    // renamed in the target's content and resources first, and inherited
    // resources become the page's own before they change. The target goes on
    // drawing, and a second call appends everything again.
    void AddToPage(CPage& page);

    // What the drawing objects work with.
    CDocument* GetDocument() const { return m_pDocument; }
    CResources& GetResources() { return m_resources; }
    CGraphicsStateEx& GetState() { return m_aSaveStack[m_nLevel]; }
    CStroke* GetDefaultStroke() const { return m_pDefaultStroke.get(); }
    CPaint* GetDefaultPaint() const { return m_pDefaultPaint.get(); }
    // The content so far; null once destruction has begun.
    ZAZ::CBufferedOutputStream* GetStream() const { return m_pOutput.Get(); }
    // Content text through the serializer's formatter (numbers, "\n"): into a
    // buffer of kMaxFormatted bytes, which every format of the drawing
    // objects fits.
    static constexpr int kMaxFormatted = 512;
    void Write(const char* format, ...);
    void WriteBytes(const void* bytes, std::size_t length);
    // A name in PDF name syntax, with its slash.
    void WriteName(const char* name);
    // "/" and a name of the target's resources in category, remembered where
    // it is written so that AddToPage can rename it; nothing for null.
    void WriteResource(const char* category, const char* name);
    // "/name gs".
    void WriteGraphicsState(const char* name);

private:
    // Where the content names a resource.
    struct TNameUse {
        long long offset;
        std::string category;
        std::string name;
    };

    template <class T>
    T* Own(T* object);
    void CreateStream();
    CPaint* CreateDevicePaint(DOC::IColorSpace::TType kind, std::initializer_list<double> components,
                              CTransparency* transparency);
    bool PaintPath(CPath* path, bool closeInPaint, bool clip, const char* paintOperator);
    bool AddExtGState(const char* key, const CObjectPtr& value, const char* key2 = nullptr,
                      const CObjectPtr& value2 = CObjectPtr());
    // The string of the shown codes and "Tj", then "ET".
    void WriteText(const std::string& bytes);
    // Flushes and gives a reader over the content from its start.
    CByteStreamPtr Content();
    void WriteInto(CForm* form);
    // Renames the resources of the target that page's resources use for
    // other objects, in the content as well.
    void RenameClashes(const CObjectPtr& pageResources);

    std::vector<std::unique_ptr<CGraphicsResource>> m_aOwned;
    std::vector<CGraphicsStateEx> m_aSaveStack;
    std::vector<TNameUse> m_aNameUses;
    std::size_t m_nLevel = 0;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_pMemory;
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> m_pOutput;
    CPage* m_pPage = nullptr;
    CForm* m_pForm = nullptr;
    CDocument* m_pDocument;
    CResources m_resources;
    std::unique_ptr<CStroke> m_pDefaultStroke;
    std::unique_ptr<CPaint> m_pDefaultPaint;
};

}  // namespace PDF
