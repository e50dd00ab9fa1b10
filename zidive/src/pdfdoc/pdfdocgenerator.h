// The document adapter's content generator: format-neutral operators and
// paints written as the PDF content of a page, form, tiling pattern or glyph
// procedure. It is the state-tracking content writer, told by each paint
// which pending parameters to set; the writer writes what changed before
// each painting operator.
//
// Refusals throw FatalError() (a const ZAZ::CError*, 0x8030FFFF) after an
// error-level log record, before anything of the refused operator is
// written: a paint without a colour space that can be written (or whose colour has not its components),
// colour that uncoloured content may not have, a number that is not finite,
// a value PDF has no operand for (a blend mode, cap, join or intent outside
// its kinds, a negative line width, more than 16 dash lengths, a flatness
// outside 0 to 100), an inline image the writer refuses, a pattern or soft
// mask of another document or implementation, an uncoloured pattern without
// the colour space of its tints, and a soft mask whose matrix has no inverse.
// A painting operator without a path, image, shading or form of this
// adapter (a form of another document included), or with a transfer function
// that is no function of this document, is reported (0x80300052) and
// skipped; so is a text fragment whose font is no font of this document, the
// fragments around it keeping their places.
//
// A text operator is one text object, closed on every exit: the numbers of
// all its fragments are checked first, so that one that is not finite
// refuses the operator with nothing of it written.
//
// A pattern is painted in a Pattern colour space: the document's own for a
// paint without colour space, otherwise one over the paint's colour space,
// whose components are the tints of an uncoloured pattern. A soft mask goes
// into a graphics-state dictionary, laid out where the CTM is its matrix's
// inverse; a mask already pending keeps its layout.
//
// A form is painted after the parameters its content takes from where it
// is painted are set as the form recorded them; a transparency group then
// gets the operator's overprint, intent and transparency, while a plain
// form, which has no group to apply them to, is painted without them (and
// logged when they are not the defaults or its knockout differs from the
// content's).
//
// The resources handed in must be adapters of the generator's document. The
// generator keeps its content owner and the document's error-context plug
// counted, the document and the error context borrowed. One thread at a
// time.
#pragma once

#include "content/pdfcontentgeneratorex.h"
#include "cvrndoc/doccontent.h"
#include "cvrndoc/docpath.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfgraphicsstate.h"

namespace PDFDOC {

class CForm;

class CContentGenerator : public ZAZ::CObject,
                          public PDF::CContentGeneratorEx,
                          public DOC::IGenerator<DOC::COperator> {
public:
    // The size of the blocks of the memory streams that owners give.
    static constexpr unsigned long kStreamBlockSize = 8192;

    // Writes into stream (referenced) over content's own resources, made
    // when it has none. content must be a counted object.
    CContentGenerator(CDocument* document, IContent* content, ZAZ::IErrorContext* context,
                      ZAZ::IBasicStream<unsigned char>* stream);
    // Ends the content and hands the stream to the content owner.
    ~CContentGenerator() override;

    // A generator into a new memory stream for content that inherits no
    // graphics state (a tiling pattern's cell, a glyph procedure), so that
    // every parameter is written at its first use.
    static ZAZ::CObjectPtr<CContentGenerator> CreateUninherited(CDocument* document, IContent* content,
                                                                ZAZ::IErrorContext* context);
    // Gives object the content " ", unencoded, until its generator writes it.
    static void SetPlaceholderContent(PDF::CObject& object);

    bool OnIsValid() const override { return true; }

    // Save, Restore (false without a Save: refused), ModifyTransform and the
    // painting operators, with the error context plugged into the
    // document's plug; None is ignored and unknown kinds are logged and
    // ignored.
    void Append(DOC::CTempOperator op) override;

    // The colour (or, in uncoloured content, nothing), alpha, soft mask,
    // blend mode, alpha source, overprint and smoothness of a paint.
    void SetFillPaint(const DOC::CPaint& paint);
    void SetStrokePaint(const DOC::CPaint& paint);
    // Nothing for a paint without colour space and pattern.
    void SetFillParams(const DOC::CFillParams& params);
    void SetStrokeParams(const DOC::CStrokeParams& params);
    // Every parameter of mask as state holds it.
    void SetGraphicsState(const CGraphicsState& state, CGraphicsState::TParam mask);
    void SetTransferFunctions(const DOC::CTransferFunction& functions);
    // Null: no soft mask.
    void SetSoftMask(const DOC::ISoftMask* mask);

    void PaintPath(const DOC::CPaintPathParams& params);
    void PaintImage(const DOC::CPaintImageParams& params);
    void PaintImageMask(const DOC::CPaintImageMaskParams& params);
    void PaintShading(const DOC::CPaintShadingParams& params);
    void PaintGroup(const DOC::CPaintGroupParams& params);
    void PaintText(const DOC::CPaintTextParams& params);

private:
    // Everything of fragment but its text, then the text.
    void PaintTextFragment(const DOC::CTextFragmentParams& fragment, PDF::CFont* font);
    // Tj of the strings as one, or TJ with the adjustments that are not 0.
    void ShowFragmentText(const DOC::CText& text);
    // The PDF font of a fragment's font when it is this document's; null,
    // after logging and reporting it, otherwise.
    PDF::CFont* FontOf(const DOC::IFont* font) const;
    void SetPaint(const DOC::CPaint& paint, bool stroke);
    void SetPaintColor(const DOC::CPaint& paint, bool stroke);
    // The refusals of a paint, before anything of it is set.
    void CheckPaint(const DOC::CPaint& paint) const;
    void CheckUncolored(const DOC::CPaint& paint) const;
    void CheckPattern(const DOC::CPaint& paint) const;
    // Nothing for null.
    void CheckSoftMask(const DOC::ISoftMask* mask) const;
    void SetOverprint(DOC::TOverprint overprint, bool stroke);
    void SetStrokeShape(const DOC::CStrokeShape& shape);
    // The pending transfer function of four function objects.
    void SetTransferObjects(const PDF::CObjectPtr (&functions)[4]);
    // The objects of the four transfer functions (null where there is none);
    // false, after reporting the argument, when one is no function of this
    // document: another document's would be written as a reference into its
    // file.
    bool GetTransferObjects(const DOC::CTransferFunction& functions, PDF::CObjectPtr (&objects)[4]) const;
    void WritePath(const ZAZ::CPath& vertices);
    // The overprint, intent and transparency of a shading or group: the
    // refusals first, then the pending values.
    void CheckCompositing(DOC::TOverprint overprint, DOC::TRenderingIntent intent,
                          const DOC::CTransparency& transparency) const;
    void SetCompositing(DOC::TOverprint overprint, DOC::TRenderingIntent intent,
                        const DOC::CTransparency& transparency);
    // Logs what a plain form cannot apply.
    void CheckPlainForm(const CForm& form, const DOC::CPaintGroupParams& params) const;
    void ReportInvalidArgument(const char* argument) const;
    // The image as an adapter of this document's kind; null, after reporting
    // the argument, for another.
    const CImageBase* ImageOf(const DOC::IImageBase* image) const;
    // "Do" of an image XObject, or the inline image; an inline image the
    // writer refuses is refused.
    void Draw(const CImageBase& image);

    // The document whose functions and fonts the content may use.
    const CResources* m_pDocumentResources;
    const PDF::CDocument* m_pPdfDocument;
    ZAZ::CObjectPtr<ZAZ::IObject> m_pContentObject;
    IContent* m_pContent;
    ZAZ::IErrorContext* m_pErrorContext;
    ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> m_pPlug;  // null when m_pErrorContext is the plug
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > m_pStream;
};

}  // namespace PDFDOC
