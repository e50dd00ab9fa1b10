/*
 * Presents a PDF soft mask dictionary as the neutral soft mask and builds new ones. Subtype and
 * backdrop are read from the dictionary at each call, while the matrix, the group and the transfer
 * function are handed in at construction. Questions about the graphics state are passed on to the
 * group's form. CreateSoftMask checks its arguments before it creates an object, and after
 * ForgetDocument the dictionary is no longer reachable.
 */
#include "zidive/pdfdoc/pdfdocsoftmask.h"

#include <algorithm>

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {

CSoftMask::CSoftMask(PDF::CObject* dictionary, const ZAZ::CTransformMatrix& matrix, CForm* group,
                     CFunction* transfer)
    : m_pDictionary(dictionary), m_matrix(matrix), m_pGroup(group), m_pTransfer(transfer) {}

DOC::ISoftMask::TSubtype CSoftMask::GetSubtype() const {
    const PDF::CObjectPtr subtype = PDF::Entry(m_pDictionary, "S");
    if (PDF::NameIs(subtype, "Alpha")) return eAlpha;
    if (PDF::NameIs(subtype, "Luminosity")) return eLuminosity;
    const char* name = PDF::NameOf(subtype);
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "invalid soft mask subtype {}", name != nullptr ? name : "");
    // An unknown or missing subtype is logged and then treated as Alpha, so the caller gets a
    // usable value in each case.
    return eAlpha;
}

// A colour holds no more components than kMaxComponents: a longer BC is no
// backdrop this model can give.
bool CSoftMask::GetBackdropColor(DOC::CColor& backdrop) const {
    const PDF::CObjectPtr array = PDF::Entry(m_pDictionary, "BC");
    // The length is checked before SetCount, and a refused array leaves backdrop as it was. An
    // empty array is accepted and gives a colour of 0 components.
    if (!PDF::IsArray(array) || array->GetSize() > DOC::CColor::kMaxComponents) return false;
    const int count = array->GetSize();
    backdrop.SetCount(count);
    for (int i = 0; i < count; ++i) {
        const PDF::CObjectPtr element = array->GetAt(i);
        backdrop.m_components[i] = element != nullptr ? element->GetRealValue() : 0;
    }
    return true;
}

void CSoftMask::SetBackdropColor(const DOC::CColor& backdrop) {
    if (m_pDictionary == nullptr) return;
    const PDF::CObjectPtr array = new PDF::CArrayObject();
    const int count = std::clamp<int>(backdrop.m_count, 0, DOC::CColor::kMaxComponents);
    for (int i = 0; i < count; ++i) array->Add(new PDF::CRealObject(backdrop.m_components[i]));
    m_pDictionary->AddEntry("BC", array);
}

void CSoftMask::Finalize() {
    if (m_pDictionary != nullptr) m_pDictionary->Store(true);
}

// With the dictionary gone, SetBackdropColor and Finalize do nothing. The group is told too,
// because its form refers to the document as well.
void CSoftMask::ForgetDocument() {
    m_pDictionary = nullptr;
    if (m_pGroup != nullptr) m_pGroup->ForgetDocument();
}

const CGraphicsState* CSoftMask::GetInitialGraphicsState() const {
    return m_pGroup != nullptr ? m_pGroup->GetInitialGraphicsState() : nullptr;
}

CGraphicsState::TParam CSoftMask::GetContextDependency() const {
    // Without a group nothing is known about the content, so it is taken to depend on every
    // parameter.
    return m_pGroup != nullptr ? m_pGroup->GetContextDependency() : CGraphicsState::eAll;
}

bool CSoftMask::GetKnockoutDependency() const {
    return m_pGroup != nullptr && m_pGroup->GetKnockoutDependency();
}

bool CSoftMask::GetParentKnockout() const {
    return m_pGroup != nullptr && m_pGroup->GetParentKnockout();
}

CDocument::Ptr<DOC::ISoftMask> CDocument::CreateSoftMask(const ZAZ::CTransformMatrix& matrix,
                                                         DOC::ITransparencyGroup* group,
                                                         DOC::ISoftMask::TSubtype subtype,
                                                         DOC::IFunction* transfer) {
    // A group of another document would be written as a reference into
    // that document's file.
    auto* form = dynamic_cast<CForm*>(group);
    if (form == nullptr || form->GetObject() == nullptr || form->GetDocument() != this) {
        ReportNotImplemented(m_pPlug.Get(), "soft mask without a transparency group of this document");
        return nullptr;
    }
    // The transfer function is optional, so null has two meanings to keep apart: none was given,
    // which is fine, or the given one was not accepted, which ends the creation.
    CFunction* function = transfer != nullptr ? OwnFunction(transfer) : nullptr;
    if (transfer != nullptr && function == nullptr) {
        ReportInconsistentFunction();
        return nullptr;
    }
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object == nullptr) return nullptr;
    object->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("Mask")));
    object->AddEntry("G", form->GetObject());
    object->AddEntry("S", PDF::CObjectPtr(new PDF::CNameObject(
                              subtype == DOC::ISoftMask::eLuminosity ? "Luminosity" : "Alpha")));
    if (function != nullptr) object->AddEntry("TR", function->GetObject());
    // The matrix lives in the adapter alone; no entry of the dictionary records it.
    return new CSoftMask(object.Get(), matrix, form, function);
}

}  // namespace PDFDOC
