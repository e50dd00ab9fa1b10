// Form fields copied from an input into the output one at a time, and the
// widgets of copied pages attached to them; default-appearance strings
// rewritten with a scaled font size, for widgets that a placement scales.
#pragma once

#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF::GTL {

// Always under the copy-flags word 0: a field brings its subtree of fields,
// never a widget, and the association of input and output objects in the
// output file is what finds earlier copies.
class CFormFieldCopier : public CCopier {
public:
    // Sub forms nested deeper are not copied: real forms nest a handful of
    // levels, and every level of a copy costs the output a walk over its
    // ancestors when it commits the inherited flags, and a level of
    // recursion when it stores the tree. The walk itself keeps its own
    // stack whatever the depth.
    static constexpr int kMaxCopiedFieldDepth = 256;

    // Widgets copied while the output separates its annotations into a file
    // of their own stay in memory until they are moved there.
    CFormFieldCopier(CInputDocument* input, COutputDocument* output) : CCopier(input, output, 0) {
        if (output != nullptr) m_bStoreAnnotationsAtOnce = !output->SeparatesAnnotations();
    }

    // A field of the output copied from field of the input, with copies of
    // all the fields below it and no widgets; the field made before when
    // field was copied into this output already. A sub form is added to
    // parent (may be null) under its identifier, a terminal field to
    // nothing. Empty for a field of the output, a field root that cannot be
    // made, a field of no known type, or a sub form parent refuses. A sub
    // form met again below itself, or below kMaxCopiedFieldDepth levels,
    // is left out with one log line.
    ZAZ::CObjectPtr<CFormField> CopyFormField(const ZAZ::CObjectPtr<CFormField>& field, CSubForm* parent);
    // A new widget of the output, copied from widget of an input page onto
    // page (of the output) and added to the output field made from its
    // field; empty when either document has no field root, the widget has
    // no field, its field was never copied (logged) or its copy is no
    // terminal field. The caller puts it on the page.
    ZAZ::CObjectPtr<CWidgetAnnotation> CopyWidget(CWidgetAnnotation* widget,
                                                  const ZAZ::CObjectPtr<CPage_new>& page);

private:
    // The copy of a sub form and the walk over its descendants.
    ZAZ::CObjectPtr<CFormField> CopySubForm(CSubForm& field, CSubForm* parent, CFormFieldRoot& root);
    // The copy of a terminal field with the form's default resources and
    // the field's effective default appearance; empty for an unknown type.
    ZAZ::CObjectPtr<CFormField> CopyTerminalField(CFormField& field);
    void CopyDefaultResources();
};

class CDACopier {
public:
    explicit CDACopier(double factor) : m_dFactor(factor) {}

    // A new string object: da with the size operand of its first Tf times
    // the factor, written with six decimals; da unchanged without a Tf that
    // has two operands before it.
    CObjectPtr Copy(const CString& da) const;

private:
    double m_dFactor;
};

}  // namespace PDF::GTL
