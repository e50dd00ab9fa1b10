// PDF patterns seen through the format-neutral document model: shading
// patterns (PatternType 2), which paint a shading, and tiling patterns
// (PatternType 1), which repeat a cell drawn by content of their own.
//
// A tiling pattern is a content owner, whose content generator writes its
// cell into its own resources, and a context-dependent resource: it keeps the
// graphics state in force where it was first used, with the transparency
// parameters (and, for an uncoloured pattern, the colours) reset, and the
// parameters its content reads from there. Until its content has been read
// that dependency is every parameter it does not reset itself.
//
// The adapters answer from the pattern object when asked (the PDF default
// for an absent entry). Each holds its pattern object (and a shading
// pattern its shading) with a reference, but not its document: no pattern
// may outlive the document it came from. One thread at a time.
#pragma once

#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {

class CPattern : public ZAZ::CObject, public virtual DOC::IPattern {
public:
    CPattern(PDF::CObject* pattern, CDocument* document);

    bool OnIsValid() const override { return m_pPattern != nullptr; }

    // Matrix; the identity when absent or not six numbers.
    ZAZ::CTransformMatrix GetMatrix() const override;
    // Stores the pattern object with what it references.
    void Finalize() override;

    const PDF::CObjectPtr& GetObject() const { return m_pPattern; }
    CDocument* GetDocument() const { return m_pDocument; }
    // For the document that goes while the pattern may stay: the pattern
    // lets go of the document and of its PDF objects, and answers as a
    // pattern without object from then on.
    virtual void ForgetDocument();

protected:
    PDF::CObjectPtr m_pPattern;
    CDocument* m_pDocument;  // not counted
};

class CShadingPattern : public CPattern, public DOC::IShadingPattern {
public:
    CShadingPattern(PDF::CObject* pattern, CDocument* document, DOC::IShading* shading);

    // A new reference to the shading given at construction.
    ZAZ::CObjectPtr<DOC::IShading> GetShading() override;

private:
    ZAZ::CObjectPtr<DOC::IShading> m_pShading;
};

class CTilingPattern : public CPattern,
                       public DOC::ITilingPattern,
                       public IContent,
                       public IContextDependentResource {
public:
    // A pattern used in state: see the file comment for what is reset.
    CTilingPattern(PDF::CObject* pattern, CDocument* document, const CGraphicsState& state);

    ZAZ::CTransformMatrix GetMatrix() const override { return CPattern::GetMatrix(); }
    // The pattern object is stored by SetContent: nothing is done; logged.
    void Finalize() override;

    // False only for PaintType 2.
    bool IsColored() const override;
    // TilingType 1, 2 or 3 as it stands; anything else is logged and read
    // as 1.
    TType GetTilingType() override;
    // BBox; all zero when absent.
    void GetBoundingBox(ZAZ::CRect& box) const override;
    // XStep and YStep; 0 where absent.
    void GetStepSize(ZAZ::CSize& step) const override;

    // The pattern's own resources, always the same wrapper; with create a
    // new empty dictionary is put under Resources when it has none.
    PDF::CResources* GetResources(bool create) override;
    // The decoded content; empty without pattern object.
    PDF::CByteStreamPtr GetStream() override;
    // Encodes content (Flate) in place of the pattern's, releases a lock on
    // the object and stores it with what it references; true.
    bool SetContent(PDF::IByteStream* content) override;
    bool IsKnockout() const override { return false; }
    // Determines the dependency; the last call wins.
    void SetContextDependency(CGraphicsState::TParam mask) override;

    const CGraphicsState* GetInitialGraphicsState() const override { return &m_initialState; }
    // Logs at info level while the dependency is undetermined.
    CGraphicsState::TParam GetContextDependency() const override;
    bool GetKnockoutDependency() const override { return false; }
    bool GetParentKnockout() const override { return false; }

    // A new resource extractor (pdfdoc/pdfdocresourceextractor.h) over the
    // resources of GetResources(false); empty without document.
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content extractor (pdfdoc/pdfdocextractor.h) from the state it was first painted in (empty
    // without a document).
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content generator (pdfdoc/pdfdocgenerator.h) that replaces the
    // cell's content when it is released; it inherits no graphics state, so
    // that every parameter is written at its first use. Empty without
    // document.
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > GetContentGenerator(
        ZAZ::IErrorContext* context) override;
    // The document; empty without one.
    ZAZ::CObjectPtr<DOC::IResourceContainer> GetResourceContainer() override;
    void ForgetDocument() override;

private:
    CGraphicsState m_initialState;
    PDF::CResources m_resources;
    CGraphicsState::TParam m_contextDependency;
    bool m_bDetermined;
};

}  // namespace PDFDOC
