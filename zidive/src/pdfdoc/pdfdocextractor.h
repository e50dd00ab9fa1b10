// The operators of a page's, form's, tiling pattern's or glyph procedure's
// content, read lazily: the interpreter runs only until an operator is
// ready. At the end of the content the owner learns which parameters the
// content read without setting them.
//
// Each painting step becomes one operator whose resources are the
// document's adapters (paths, images, shadings, patterns, forms and groups,
// fonts, colour spaces, soft masks, transfer functions); a resource whose
// adapter cannot be made is reported by its maker and the operator comes
// without it. One thread at a time; the extractor keeps its content with a
// reference but not its document.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pdfdoc/pdfdocinterpreter.h"
#include "zidive/content/pdfelementsource.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {

class CContentExtractor : public ZAZ::CObject,
                          public CContentStreamParser,
                          public DOC::IExtractor<DOC::COperator>,
                          public IGraphicsOperators,
                          public PDF::Edit::IElementSource {
public:
    // What the extractor asks of its interpreter.
    static constexpr TOption kOption = 6;
    // Slots of the ring of pending operators; one stays free, so that equal
    // indexes mean empty. A content operator makes a few operators at most.
    static constexpr std::uint32_t kRingSize = 16;

    // Over content's stream, resources, matrix and colouring, starting
    // from initial (null: every parameter initialised, as for a page);
    // problems go to errorContext (not kept counted) through document's
    // plug while the extractor works.
    CContentExtractor(CDocument* document, CResources* documentResources, IContent* content,
                      const CGraphicsState* initial, ZAZ::IErrorContext* errorContext);
    ~CContentExtractor() override;

    bool OnIsValid() const override { return m_pContent != nullptr; }

    // The next operator; one of kind None after the last, also after an
    // error that ends the pass, before which the text shown so far comes.
    DOC::COperator GetNext() override;
    // Back to the first operator; pending ones are dropped.
    void Reset() override;

    // What element extraction asks of the interpreter.
    void SetParseAllElements(bool all) override { CContentStreamParser::SetParseAllElements(all); }
    PDF::COptionalContentMembership GetCurrentOcmBlock() const override {
        return CContentStreamParser::GetCurrentOcmBlock();
    }

    // The ring: AddOp takes op over; RemoveOp answers the oldest pending
    // operator, one of kind None when none is.
    void AddOp(DOC::CTempOperator op);
    DOC::COperator RemoveOp();

    // The functions the document makes of functions (four, any empty) in
    // place of target's.
    void SetTransferFunctions(DOC::CTransferFunction& target, const PDF::CObjectPtr* functions);
    // in as the model's paint, with the transparency of params; a pattern
    // paint gets smoothness. Left empty when it has neither colour space
    // nor pattern adapter.
    void SetPaint(DOC::CPaint& out, const CPaint& in, const CColorParams& params, double smoothness);
    // alpha with the blend mode, alpha source and soft mask of params; a
    // soft mask makes the content depend on its whole context.
    void SetTransparency(DOC::CTransparency& out, double alpha, const CColorParams& params);

    // The handler.
    void Save() override;
    void Restore() override;
    void ModifyTransform(const ZAZ::CTransformMatrix& matrix) override;
    // Soft masks reach the operators through each paint's transparency.
    void SetSoftMask(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&) override {}
    void PaintPath(PDF::CResources& resources, const ZAZ::CPath& path, const CPaint& fill,
                   TPDFFillRule fillRule, const CPaint& stroke, const DOC::CStrokeShape& shape, bool clip,
                   TPDFFillRule clipRule, double flatness, const CColorParams& colorParams,
                   double smoothness) override;
    void PaintImage(PDF::CResources& resources, PDF::CImage& image, bool overprint,
                    const CColorParams& colorParams, double alpha, bool inlineImage) override;
    void PaintImageMask(PDF::CResources& resources, PDF::CImage& image, const CPaint& fill,
                        const CColorParams& colorParams, double smoothness, bool inlineImage) override;
    void PaintForm(PDF::CResources& resources, const PDF::CObjectPtr& form,
                   const CGraphicsState& state) override;
    void PaintGroup(PDF::CResources& resources, const PDF::CObjectPtr& group, const CGraphicsState& state,
                    bool overprint, const CColorParams& colorParams, double alpha) override;
    void PaintShading(PDF::CResources& resources, const PDF::CObjectPtr& shading, bool overprint,
                      const CColorParams& colorParams, double alpha, double smoothness) override;
    // Opens the pending text.
    void BeginText(bool textKnockout) override;
    // Queues the pending text when it shows anything, else drops it.
    void EndText() override;
    void PaintText(PDF::CResources& resources, const CGraphicsState& state, PDF::CContentOperand* operands,
                   int count, const ZAZ::CTransformMatrix& textMatrix, const CTextParams& textParams,
                   const CPaint& fill, const CPaint& stroke, const DOC::CStrokeShape& shape, bool clip,
                   double flatness, const CColorParams& colorParams, double smoothness) override;
    // Hands the used-but-not-set mask to the content as its dependency.
    void End(const CGraphicsStateStack& stack) override;

    using CContentStreamParser::BeginText;

protected:
    // The text object being read; null outside one.
    std::unique_ptr<DOC::CPaintTextParams> m_pPendingText;

private:
    // The paints, shape and colour parameters of a path or text fragment.
    void SetPathParams(DOC::CPathParams& out, const CPaint& fill, const CPaint& stroke,
                       const DOC::CStrokeShape& shape, double flatness, const CColorParams& params,
                       double smoothness);
    // The resources dictionary of the content, empty without one.
    PDF::CObjectPtr ContentResources() const;

    std::array<DOC::COperator, kRingSize> m_ring;
    std::uint32_t m_read = 0;
    std::uint32_t m_write = 0;
    CResources* m_pDocumentResources;  // not counted
    CDocument* m_pAdapterDocument;     // not counted
    ZAZ::CObjectPtr<ZAZ::IObject> m_pContentObject;
    IContent* m_pContent;
    ZAZ::IErrorContext* m_pErrorContext;  // not counted
    // The pass has ended, normally or not; Reset starts it again.
    bool m_bEnded = false;
};

}  // namespace PDFDOC
