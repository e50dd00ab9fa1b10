// PDF form XObjects seen through the format-neutral document model: one
// adapter for plain forms and transparency groups (forms whose Group has S
// Transparency). A form is a content owner, whose content generator writes
// it new content, and a context-dependent resource: it remembers the
// graphics state it was painted in and which parameters its content takes
// from there, which the content generator re-establishes before painting it.
//
// A form holds its stream object with a reference, but not its document; one
// thread at a time.
#pragma once

#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {

class CForm : public ZAZ::CObject,
              public IContent,
              public IContextDependentResource,
              public DOC::ITransparencyGroup {
public:
    // A form found in content whose resources are parentResources (may be
    // null), painted in state by content whose knockout setting is
    // parentKnockout. Its initial state is state with nothing marked set;
    // a transparency group's starts with the transparency parameters at
    // their initial values. The context dependency is undetermined: every
    // parameter, less those a group resets.
    CForm(PDF::CObject* form, CDocument* document, PDF::CObject* parentResources, const CGraphicsState& state,
          bool parentKnockout);
    // A form made new by the document: the document's initial state, no
    // context dependency.
    CForm(PDF::CObject* form, CDocument* document);
    ~CForm() override;

    bool OnIsValid() const override { return m_pForm != nullptr; }

    // Isolated and knockout from the Group of a transparency group; a plain
    // form is knockout when the content that painted it is.
    TOption GetOptions() const override;
    bool IsTransparencyGroup() const;
    // The colour space of the group's CS, borrowed from the document; null
    // without one.
    DOC::IColorSpace* GetColorSpace() override;
    // The form's own resources; without them, with create a new empty
    // dictionary of its own, else the resources of where it was found.
    PDF::CResources* GetResources(bool create) override;
    // Encodes content into the form's stream (Flate) and stores the form;
    // false when it has no stream object or the content cannot be encoded.
    bool SetContent(PDF::IByteStream* content) override;
    // Form content may set colours.
    bool IsColored() const override { return true; }
    bool IsKnockout() const override;
    // The decoded content; empty without stream object.
    PDF::CByteStreamPtr GetStream() override;

    const CGraphicsState* GetInitialGraphicsState() const override { return &m_initialState; }
    // Logs at info level while the dependency is undetermined.
    CGraphicsState::TParam GetContextDependency() const override;
    bool GetParentKnockout() const override { return m_bParentKnockout; }
    // Only a plain form takes knockout from its parent.
    bool GetKnockoutDependency() const override { return !IsTransparencyGroup(); }
    // Determines the dependency, and tells the document's form cache when
    // it changes.
    void SetContextDependency(CGraphicsState::TParam mask) override;
    // The dependency as it stands, without the record while undetermined.
    CGraphicsState::TParam GetDependencyMask() const { return m_contextDependency; }

    // BBox; all zero when absent.
    void GetBoundingBox(ZAZ::CRect& box) const override;
    // Matrix; the identity when absent or not six numbers.
    ZAZ::CTransformMatrix GetMatrix() const override;

    // A new resource extractor (pdfdoc/pdfdocresourceextractor.h) over the
    // resources of GetResources(false); empty without document.
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content extractor (pdfdoc/pdfdocextractor.h) from the state it was first painted in (empty
    // without a document).
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content generator (pdfdoc/pdfdocgenerator.h) that replaces the
    // form's content when it is released; a group's content inherits the
    // transparency parameters at their initial values.
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > GetContentGenerator(
        ZAZ::IErrorContext* context) override;
    // The document; empty without one.
    ZAZ::CObjectPtr<DOC::IResourceContainer> GetResourceContainer() override;
    // Nothing to complete yet; logged.
    void Finalize() override;

    const PDF::CObjectPtr& GetObject() const { return m_pForm; }
    CDocument* GetDocument() const { return m_pDocument; }
    // For the document that goes while the form may stay: the form lets go
    // of the document and of its PDF objects, and answers as a form without
    // object from then on.
    void ForgetDocument();

private:
    // The Group dictionary of a transparency group; null for a plain form.
    PDF::CObjectPtr GetTransparencyGroup() const;

    PDF::CObjectPtr m_pForm;
    CDocument* m_pDocument;  // not counted
    PDF::CResources m_resources;
    PDF::CResources m_parentResources;
    CGraphicsState m_initialState;
    CGraphicsState::TParam m_contextDependency;
    bool m_bDetermined;
    bool m_bParentKnockout;
};

}  // namespace PDFDOC
