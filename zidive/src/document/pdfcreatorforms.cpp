// Forms and image dictionaries whose content lives elsewhere: the empty form
// of generated content, reference XObjects, PostScript forms, forms over
// external files, OPI proxies and alternate images.
#include <string>

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

// A PDF/A document refused something it may not hold.
constexpr TPDFErrorCode kConformanceConflict = 0x83410542;
// The memory stream holding a form's placeholder content.
constexpr unsigned long kPlaceholderBlockSize = 8192;

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

// One space, stored without a filter: the content of a form whose real
// content is elsewhere or still to be drawn.
void SetPlaceholderContent(const CObjectPtr& form) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> space(new ZAZ::CMemoryStream(0ul, kPlaceholderBlockSize));
    space->Write(reinterpret_cast<const unsigned char*>(" "), 1);
    space->Reset();
    form->Encode(space, nullptr, CObjectPtr());
}

// A new form stream: Type, Subtype (and Subtype2), FormType and BBox, in
// that order.
CObjectPtr NewForm(CFile* file, const char* subtype, const char* subtype2, const CRect& bbox) {
    const CObjectPtr form = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (form == nullptr) return form;
    form->AddEntry("Type", Name("XObject"));
    form->AddEntry("Subtype", Name(subtype));
    if (subtype2 != nullptr) form->AddEntry("Subtype2", Name(subtype2));
    form->AddEntry("FormType", CIntegerObject::Shared(1));
    form->AddEntry("BBox", static_cast<CObjectPtr>(bbox));
    return form;
}

CObjectPtr RealArray(std::initializer_list<double> values) {
    const CObjectPtr array(new CArrayObject());
    for (const double value : values) array->Add(CObjectPtr(new CRealObject(value)));
    return array;
}

}  // namespace

CObjectPtr CDocument::CreateForm(const CRect& bbox) {
    const CObjectPtr form = NewForm(m_pFile, "Form", nullptr, bbox);
    if (form != nullptr) SetPlaceholderContent(form);
    return form;
}

bool CCreator::AllowsOutsideContent(const char* what) {
    const CCompliance& compliance = GetCompliance();
    if (!compliance.IsPDFA()) return true;
    std::string level;
    compliance.GetDisplayName(level, false);
    ZAZ::IErrorContext::ReportError(
        GetFile(), new ZAZ::CError(kConformanceConflict, "msg",
                                   (std::string(what) + " are not allowed in " + level + ".").c_str()));
    return false;
}

CObjectPtr CCreator::CreateReferenceForm(CRect& bbox, const CObjectPtr& fileSpec, int page) {
    if (!AllowsOutsideContent("Reference XObjects")) return CObjectPtr();
    const CObjectPtr reference(new CDictionaryObject());
    reference->AddEntry("F", fileSpec);
    reference->AddEntry("Page", CIntegerObject::Shared(page));
    const CObjectPtr form = NewForm(GetFile(), "Form", nullptr, bbox);
    if (form == nullptr) return form;
    form->AddEntry("Ref", reference);
    SetPlaceholderContent(form);
    return form;
}

CObjectPtr CCreator::CreatePostScriptForm(CRect& bbox, ZAZ::IBasicStream<unsigned char>* code,
                                          const CObjectPtr& level1, bool asForm) {
    if (!AllowsOutsideContent("PostScript XObjects")) return CObjectPtr();
    const CObjectPtr form =
        asForm ? NewForm(GetFile(), "Form", "PS", bbox) : NewForm(GetFile(), "PS", nullptr, bbox);
    if (form == nullptr) return form;
    if (level1 != nullptr) form->AddEntry("Level1", level1);
    form->Encode(code, "FlateDecode", CObjectPtr());
    return form;
}

CObjectPtr CCreator::CreateFormFromFile(CRect& bbox, const CObjectPtr& fileSpec, const char* filter,
                                        const CObjectPtr& decodeParms) {
    if (!AllowsOutsideContent("Streams of external files")) return CObjectPtr();
    const CObjectPtr form = NewForm(GetFile(), "Form", nullptr, bbox);
    if (form == nullptr) return form;
    SetPlaceholderContent(form);
    form->AddEntry("F", fileSpec);
    if (filter != nullptr) form->AddEntry("FFilter", Name(filter));
    if (decodeParms != nullptr) form->AddEntry("FDecodeParms", decodeParms);
    return form;
}

CObjectPtr CCreator::CreateOPI(const char* fileName, int width, int height, double x1, double y1, double x2,
                               double y2, double x3, double y3, double x4, double y4) {
    if (!AllowsOutsideContent("OPI dictionaries")) return CObjectPtr();
    const CObjectPtr size(new CArrayObject());
    size->Add(CIntegerObject::Shared(width));
    size->Add(CIntegerObject::Shared(height));
    const CObjectPtr opi(new CDictionaryObject());
    opi->AddEntry("Type", Name("OPI"));
    opi->AddEntry("Version", CObjectPtr(new CRealObject(1.3)));
    opi->AddEntry("F", CObjectPtr(new CStringObject(CTextString(fileName != nullptr ? fileName : ""))));
    opi->AddEntry("Size", size);
    opi->AddEntry("Position", RealArray({x1, y1, x2, y2, x3, y3, x4, y4}));
    const CObjectPtr versions(new CDictionaryObject());
    versions->AddEntry("1.3", opi);
    return versions;
}

CObjectPtr CCreator::CreateAlternate(bool defaultForPrinting, const CObjectPtr& image,
                                     const CObjectPtr& optionalContent) {
    if (!AllowsOutsideContent("Alternate images")) return CObjectPtr();
    const CObjectPtr alternate(new CDictionaryObject());
    alternate->AddEntry("Image", image);
    if (defaultForPrinting) alternate->AddEntry("DefaultForPrinting", CObjectPtr(new CBooleanObject(true)));
    if (optionalContent != nullptr) alternate->AddEntry("OC", optionalContent);
    return alternate;
}

}  // namespace PDF
