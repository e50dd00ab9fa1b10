// PDF soft masks (the Mask dictionaries of graphics states) seen through the
// format-neutral document model: the dictionary joined with the
// transparency group that defines the mask, its optional transfer function
// and the matrix under which it applies. The matrix is the adapter's alone:
// it maps the space the mask is painted in to the space it was set in, and
// is written into no dictionary.
//
// The adapter answers from the dictionary when asked; its context is its
// group's. It holds the dictionary, the group and the function with a
// reference; one thread at a time.
#pragma once

#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocform.h"

namespace PDFDOC {

class CSoftMask : public ZAZ::CObject, public DOC::ISoftMask, private IContextDependentResource {
public:
    // dictionary may be null (the getters then answer defaults), group and
    // transfer may be null.
    CSoftMask(PDF::CObject* dictionary, const ZAZ::CTransformMatrix& matrix, CForm* group,
              CFunction* transfer);

    bool OnIsValid() const override { return m_pDictionary != nullptr; }

    ZAZ::CTransformMatrix GetMatrix() const override { return m_matrix; }
    // Borrowed; null without group.
    DOC::ITransparencyGroup* GetGroup() override { return m_pGroup.Get(); }
    // S: Luminosity or Alpha; anything else is logged and read as Alpha.
    TSubtype GetSubtype() const override;
    // Borrowed; null without one.
    DOC::IFunction* GetTransferFunction() override { return m_pTransfer.Get(); }
    // BC as it stands (0 for an element that is no number); false, backdrop
    // untouched, when BC is no array or longer than a colour holds.
    bool GetBackdropColor(DOC::CColor& backdrop) const override;
    // A new BC of the colour's components.
    void SetBackdropColor(const DOC::CColor& backdrop) override;
    // Stores the dictionary with what it references.
    void Finalize() override;

    // The group's answers; the group's info record while its dependency is
    // undetermined. Without group: no state, every parameter.
    const CGraphicsState* GetInitialGraphicsState() const override;
    CGraphicsState::TParam GetContextDependency() const override;
    bool GetKnockoutDependency() const override;
    bool GetParentKnockout() const override;

    const PDF::CObjectPtr& GetObject() const { return m_pDictionary; }
    CForm* GetForm() const { return m_pGroup.Get(); }
    // For the document that goes while the mask may stay: the mask and its
    // group let go of the document and their PDF objects, and answer as
    // without dictionary from then on.
    void ForgetDocument();

private:
    PDF::CObjectPtr m_pDictionary;
    ZAZ::CTransformMatrix m_matrix;
    ZAZ::CObjectPtr<CForm> m_pGroup;
    ZAZ::CObjectPtr<CFunction> m_pTransfer;
};

}  // namespace PDFDOC
