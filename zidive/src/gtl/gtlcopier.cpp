// The copier of the assembly layer: copied pages given back as pages of the
// assembly layer, new pages, and the append of pages to the output.
#include "zidive/gtl/gtlcopier.h"

#include <memory>
#include <utility>

#include "gtl/gtlformfieldcopier.h"
#include "object/pdfvalueaccess.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfatransparency.h"

namespace PDF::GTL {

CCopier::CCopier(CInputDocument* input, COutputDocument* output, unsigned flags)
    : CSplMrgCopier(input, output, flags), m_pGtlOutput(output), m_pGtlInput(input) {
    if (input != nullptr && output != nullptr) Init(input, output);
}

// ---- Scalars: new objects of the output

CObjectPtr CCopier::OnBooleanObject(const CObjectPtr& source) {
    return CObjectPtr(new CBooleanObject(source->GetBooleanValue()));
}

// The whole value: the low 32 bits alone would change numbers past them.
// Small numbers and common names come from the values no file owns, which
// every holder shares: they never change, so sharing them is not sharing
// the input's objects, and it saves an allocation for most scalars copied.
CObjectPtr CCopier::OnIntegerObject(const CObjectPtr& source) {
    return CIntegerObject::Shared(source->Tell());
}

CObjectPtr CCopier::OnRealObject(const CObjectPtr& source) {
    return CObjectPtr(new CRealObject(source->GetRealValue()));
}

CObjectPtr CCopier::OnStringObject(const CObjectPtr& source) {
    return CObjectPtr(new CStringObject(source->GetStringValue()));
}

CObjectPtr CCopier::OnNameObject(const CObjectPtr& source) {
    const char* name = source->GetName();
    return CNameObject::Shared(name != nullptr ? name : "");
}

// ---- Pages

namespace {

// Annotations copied with pages stay in memory while they may still be moved
// into a separate annotation file.
class CAnnotationsAtOnce {
public:
    CAnnotationsAtOnce(bool& flag, bool value) : m_flag(flag), m_saved(std::exchange(flag, value)) {}
    ~CAnnotationsAtOnce() { m_flag = m_saved; }
    CAnnotationsAtOnce(const CAnnotationsAtOnce&) = delete;
    CAnnotationsAtOnce& operator=(const CAnnotationsAtOnce&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// Whether contents begins with the output's shared save stream, so that the
// page's content is already enclosed.
bool StartsWithSaveOp(const CObjectPtr& contents, const CObjectPtr& saveOp) {
    if (saveOp == nullptr || !IsArray(contents) || contents->GetSize() == 0) return false;
    const CObjectPtr first = contents->GetAt(0);
    return first != nullptr && first->GetObjNumber() == saveOp->GetObjNumber();
}

// With eAttachWidgets and fields in the output, the copier that attaches
// the widgets of copied pages to the fields copied before; the output's
// fields are committed first.
std::unique_ptr<CFormFieldCopier> WidgetCopier(unsigned flags, CInputDocument* input,
                                               COutputDocument* output) {
    if ((flags & eAttachWidgets) == 0 || !output->HasOwnFormFields()) return nullptr;
    output->PDF::CDocument::GetFormFields(false)->Commit();
    return std::make_unique<CFormFieldCopier>(input, output);
}

// Each widget of input page number whose field was copied before joins the
// output field made from it and the new page; a page that does not load
// stays without them. The fields hold the page's companion from then on.
void AttachWidgets(CFormFieldCopier& fields, CInputDocument& input, int number, COutputDocument& output,
                   const CObjectPtr& page) {
    const ZAZ::CObjectPtr<CPage_new> companion(new CPage_new());
    if (!companion->Load(page.Get(), &output)) return;
    const PDF::CPage source = input.PDF::CDocument::GetPage(number);
    const int count = source.GetAnnotCount();
    for (int index = 0; index < count; ++index) {
        CAnnotation* annotation = source.GetAnnot(index);
        if (annotation == nullptr || !annotation->IsWidget()) continue;
        const ZAZ::CObjectPtr<CWidgetAnnotation> widget =
            fields.CopyWidget(static_cast<CWidgetAnnotation*>(annotation), companion);
        if (widget != nullptr) companion->AddAnnot(widget.Get());
    }
}

}  // namespace

bool CCopier::CopyPages(int first, int last, ZAZ::CObjectArray<PDF::CObject*>& pages) {
    if (m_pGtlInput == nullptr || !m_pGtlInput->IsOpen() || !m_pGtlOutput->IsOpen()) return false;
    if (!OnSetupCopyPages(first, last, true)) return false;
    bool copied = true;
    const std::unique_ptr<CFormFieldCopier> fields = WidgetCopier(GetCopyFlags(), m_pGtlInput, m_pGtlOutput);
    {
        const CAnnotationsAtOnce atOnce(m_bStoreAnnotationsAtOnce, !m_pGtlOutput->SeparatesAnnotations());
        for (int number = first; number <= last; ++number) {
            const CObjectPtr page = OnDoCopyPage(number);
            copied = copied && page != nullptr;
            if (!copied) continue;
            pages.Add(page.Get());
            if (fields != nullptr) AttachWidgets(*fields, *m_pGtlInput, number, *m_pGtlOutput, page);
        }
    }
    return OnTeardownCopyPages(first, last) && copied;
}

ZAZ::CObjectPtr<CPage> CCopier::CopyPage(CPage& page) {
    if (m_pGtlInput == nullptr || !m_pGtlInput->IsOpen() || !m_pGtlOutput->IsOpen()) return nullptr;
    const int number = page.PageNo();
    if (number == 0 || !OnSetupCopyPages(number, number, true)) return nullptr;
    if ((GetCopyFlags() & eMergeOptionalContent) == 0 && m_pGtlInput->GetOCGCount() > 0) {
        const bool store = std::exchange(m_bStore, false);
        CopyOC(nullptr, false);
        m_bStore = store;
    }
    CObjectPtr copy;
    {
        const CAnnotationsAtOnce atOnce(m_bStoreAnnotationsAtOnce, !m_pGtlOutput->SeparatesAnnotations());
        copy = OnDoCopyPage(number);
    }
    if (copy != nullptr) {
        if (const auto fields = WidgetCopier(GetCopyFlags(), m_pGtlInput, m_pGtlOutput); fields != nullptr)
            AttachWidgets(*fields, *m_pGtlInput, number, *m_pGtlOutput, copy);
        // The embedded files the page brought along are listed in the output.
        CopyEmbeddedFiles(true);
    }
    OnTeardownCopyPages(number, number);
    if (copy == nullptr) return nullptr;
    const int state = StartsWithSaveOp(Entry(copy, "Contents"), m_pGtlOutput->PeekSaveOp()) ? eContentOpen
                                                                                            : eContentEnclose;
    const ZAZ::CObjectPtr<PDFDOC::CPage> output(new PDFDOC::CPage(m_pGtlOutput, PDF::CPage(copy)));
    return ZAZ::CObjectPtr<CPage>(new CPage(output, m_pGtlOutput, state));
}

ZAZ::CObjectPtr<CPage> CCopier::CreatePage(const CRect& mediaBox) {
    if (m_pGtlOutput == nullptr || !m_pGtlOutput->IsOpen()) return nullptr;
    ZAZ::CObjectPtr<DOC::IPage> made = m_pGtlOutput->AppendNewPage(mediaBox);
    auto* page = dynamic_cast<PDFDOC::CPage*>(made.Get());
    if (page == nullptr || page->Get() == nullptr) return nullptr;
    return ZAZ::CObjectPtr<CPage>(
        new CPage(ZAZ::CObjectPtr<PDFDOC::CPage>(page), m_pGtlOutput, eContentOpen));
}

namespace {

// A PDF/A-2 or -3 output whose output intent gives no usable profile needs a
// transparency group over a calibrated space on each page whose new content
// uses transparency.
bool NeedsPageGroup(CDocument& output) {
    const CCompliance& compliance = output.GetCompliance();
    if (!compliance.IsPDFA() || compliance.GetPart() < 2) return false;
    if (!output.IsOutputIntentDetermined()) output.DetermineOutputIntent();
    return output.GetOutputIntentColorSpace() == CDocument::eOutputIntentNone;
}

// The page's group with S /Transparency and CS space; its other entries,
// isolation and knockout among them, stay.
CObjectPtr TransparencyGroup(const CObjectPtr& old, const CObjectPtr& space) {
    const CObjectPtr group(new CDictionaryObject());
    const CObjectPtr entries = DirectValue(old);
    if (IsDictionary(entries))
        for (int at = entries->GetBegin(); at != entries->GetEnd(); at = entries->GetNext(at))
            group->AddEntry(entries->GetKey(at), entries->GetValue(at));
    group->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
    group->AddEntry("CS", space);
    return group;
}

}  // namespace

bool CCopier::AppendPage(CPage& page) {
    const CObjectPtr object = page.IsOpen() ? CObjectPtr(page.GetCorePage()) : CObjectPtr();
    if (object == nullptr || object->GetObjNumber() <= 0) return false;
    if (page.IsContentAdded() && NeedsPageGroup(*m_pGtlOutput)) {
        const CObjectPtr group = object->GetEntry("Group");
        if (!(NameIs(Entry(group, "S"), "Transparency") && Entry(group, "CS") != nullptr) &&
            CPDFATransparencyTest::OnPage(object)) {
            CColorSpace* rgb = m_pGtlOutput->CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceRGB);
            if (rgb != nullptr) object->AddEntry("Group", TransparencyGroup(group, *rgb));
        }
    }
    CMetadata* metadata = page.GetMetadata();
    const CObjectPtr xmp = metadata != nullptr ? metadata->StoreXmp(true) : CObjectPtr();
    if (xmp != nullptr)
        object->AddEntry("Metadata", xmp);
    else
        object->DeleteEntry("Metadata");
    if (!m_pGtlOutput->AddPage(page.GetCorePage())) return false;
    page.SetContentState(eContentClosed);
    return true;
}

}  // namespace PDF::GTL
