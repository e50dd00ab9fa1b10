// A page of an input copied into the output as a group: a form XObject
// that holds the page's content, and carries the page's annotations,
// flattened appearances and structure elements to wherever it is placed.
#include <utility>
#include <vector>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfatransparency.h"

namespace PDF::GTL {

namespace {

// Forms made from pages are never put into object streams, as pages are not.
constexpr TObjStmCategory kFormCategory = 9;

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr TransparencyGroup() {
    const CObjectPtr group(new CDictionaryObject());
    group->AddEntry("S", Name("Transparency"));
    return group;
}

// A transparency group is undefined below PDF 1.4 and forbidden on forms of
// PDF/A-1: a form made there gets none.
bool AllowsTransparency(CDocument& output) {
    const CCompliance& compliance = output.GetCompliance();
    if (compliance.IsPDFA() && compliance.GetPart() == 1) return false;
    return output.GetFile() != nullptr && output.GetFile()->GetVersion() >= ZAZ::CMajorMinorVersion(1, 4);
}

class CSwitch {
public:
    CSwitch(bool& flag, bool value) : m_flag(flag), m_saved(std::exchange(flag, value)) {}
    ~CSwitch() { m_flag = m_saved; }
    CSwitch(const CSwitch&) = delete;
    CSwitch& operator=(const CSwitch&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

}  // namespace

ZAZ::CObjectPtr<CGroup> COutputDocument::CopyGroup(CPage& page, unsigned flags) {
    auto* input = dynamic_cast<CInputDocument*>(page.GetDocument());
    if (input == nullptr) return nullptr;
    m_bOutlinesCopiedWithPages = (flags & eCopyOutlineItems) != 0;
    return CCopier(input, this, flags).CopyGroup(page);
}

// Unlike a page copy, the range registers no page transform: destinations
// to the page wait until the group is placed. The range's set-up made the
// form, as the page's output object, and locked it; a page written into its
// node has no output object, and gets its form when copied.
ZAZ::CObjectPtr<CGroup> CCopier::CopyGroup(CPage& page) {
    if (m_pGtlInput == nullptr || !m_pGtlInput->IsOpen() || !m_pGtlOutput->IsOpen()) return nullptr;
    const int number = page.PageNo();
    if (number == 0 || !OnSetupCopyPages(number, number, false)) return nullptr;
    if ((GetCopyFlags() & eMergeOptionalContent) == 0 && m_pGtlInput->GetOCGCount() > 0) {
        const CSwitch store(m_bStore, false);
        CopyOC(nullptr, false);
    }
    const ZAZ::CObjectPtr<CGroup> group = OnDoCopyGroup(page);
    OnTeardownCopyPages(number, number);
    CopyEmbeddedFiles(true);
    if (group == nullptr) return nullptr;
    group->GetGroupObject()->Unlock();
    group->GetGroupObject()->Store(true);
    return group;
}

ZAZ::CObjectPtr<CGroup> CCopier::OnDoCopyGroup(CPage& page) {
    const int number = page.PageNo();
    const CPageScope scope(*this, number);
    Init(m_pGtlInput, m_pGtlOutput);
    const CObjectPtr source = m_pGtlInput->GetPageTree()->GetPage(number);
    if (source == nullptr) return nullptr;
    bool created = false;
    const CObjectPtr form =
        GetOutputFile()->CreateOutputObject(GetInputFile(), source->GetObjNumber(), created, kFormCategory);
    if (form == nullptr) return nullptr;
    if (created) form->Lock();
    form->AddEntry("Subtype", Name("Form"));
    const ZAZ::CObjectPtr<PDFDOC::CForm> adapter(new PDFDOC::CForm(form.Get(), m_pGtlOutput));
    const ZAZ::CObjectPtr<CGroup> group(
        new CGroup(adapter, eContentClosed, GetInputFileNo(), source->GetObjNumber(), true));
    {
        const CCopyGroupCICopier redirect(this, group.Get());
        CopyGroupAttributes(source, form);
        CopyGroupContent(source, form);
        if ((GetCopyFlags() & kCopyLogicalStructure) != 0) {
            const char* key = Entry(source, "StructParent") != nullptr ? "StructParent" : "StructParents";
            if (const CObjectPtr value = Entry(source, key); IsInteger(value))
                if (const CObjectPtr copy = OnCopyStructParent(value->GetIntegerValue(), source);
                    copy != nullptr)
                    form->AddEntry(key, copy);
        }
        CopyGroupAnnotations(source, *group);
        if ((GetCopyFlags() & kCopyAssociatedFiles) != 0)
            if (const CObjectPtr af = Entry(source, "AF"); af != nullptr) {
                m_pCurrentHolder = source;
                if (const CObjectPtr copy = Traverse(af, GetNextContext(GetPageContext(), "AF"), true);
                    copy != nullptr)
                    form->AddEntry("AF", copy);
            }
        ApplyPDFAGroupRule(form);
        FlattenGroupAnnotations(source, *group);
    }
    source->Unload();
    return group;
}

// BBox, Matrix, Resources and Group. The form's own coordinates are the
// page's logical ones: Matrix undoes the page's logical-to-raw transform.
void CCopier::CopyGroupAttributes(const CObjectPtr& source, const CObjectPtr& form) {
    const PDF::CPage page(source);
    CRect crop;
    page.GetCropBox(crop);
    form->AddEntry("BBox", crop);
    if (CTransformMatrix matrix = CPage::LtoRTransform(page); !matrix.IsIdentity() && matrix.Invert())
        form->AddEntry("Matrix", matrix);
    m_pCurrentHolder = source;
    if (const CObjectPtr resources = page.GetResources(); resources != nullptr)
        if (const CObjectPtr copy = Traverse(resources, GetNextContext(GetPageContext(), "Resources"), true);
            copy != nullptr)
            form->AddEntry("Resources", copy);
    if (!AllowsTransparency(*m_pGtlOutput)) return;
    if (const CObjectPtr group = Entry(source, "Group"); group != nullptr) {
        if (const CObjectPtr copy = Traverse(group, GetNextContext(GetPageContext(), "Group"), true);
            copy != nullptr)
            form->AddEntry("Group", copy);
    } else {
        form->AddEntry("Group", TransparencyGroup());
    }
}

// A single stream keeps its encoding; several are joined, decoded, into one
// Flate stream. A page without content becomes a form holding one space,
// since a form is a stream.
void CCopier::CopyGroupContent(const CObjectPtr& source, const CObjectPtr& form) {
    const CObjectPtr contents = Entry(source, "Contents");
    if (contents != nullptr && contents->IsStream() && !IsArray(contents)) {
        const CByteStreamPtr stored(contents->GetStream());
        const CByteStreamPtr bytes(new ZAZ::CMemoryStream());
        if (stored != nullptr) bytes->Copy(stored.Get());
        form->SetStreamObject(CObjectPtr(new CStreamObject(bytes.Get())));
        for (const char* key : {"Filter", "DecodeParms"})
            if (const CObjectPtr value = Entry(contents, key); value != nullptr)
                if (const CObjectPtr copy = Traverse(value, nullptr, true); copy != nullptr)
                    form->AddEntry(key, copy);
        return;
    }
    if (IsArray(contents))
        if (const CByteStreamPtr joined = PDF::CPage::GetContent(contents); joined != nullptr) {
            form->Encode(joined.Get(), "FlateDecode", CObjectPtr());
            return;
        }
    const CByteStreamPtr space(new ZAZ::CMemoryStream(" ", 1));
    form->Encode(space.Get(), nullptr, CObjectPtr());
}

// A widget is linked to its output field; a signed signature's never
// travels, an unsigned one's only with its own bit.
CObjectPtr CCopier::CopyGroupAnnotation(const CObjectPtr& annotation) {
    const CObjectPtr subtype = Entry(annotation, "Subtype");
    if (subtype == nullptr || !subtype->IsName() || NameIs(subtype, "Popup")) return CObjectPtr();
    const CSwitch atOnce(m_bStoreAnnotationsAtOnce, false);
    if (NameIs(subtype, "Widget")) {
        if (NameIs(GetInheritedAttr("FT", annotation), "Sig")) {
            if (IsDictionary(GetInheritedAttr("V", annotation)) ||
                (GetCopyFlags() & kCopyUnsignedSignatures) == 0)
                return CObjectPtr();
        } else if ((GetCopyFlags() & kCopyFormFields) == 0) {
            return CObjectPtr();
        }
        return OnFinalizeWidget(annotation);
    }
    const unsigned bit = NameIs(subtype, "Link") ? kCopyLinks : kCopyAnnotations;
    if ((GetCopyFlags() & bit) == 0) return CObjectPtr();
    return Traverse(annotation, GetAnnotationContext(), true);
}

// Copied annotations stay in memory, locked by the group, until it is
// placed on a page; the targets of replies come once, after the others.
void CCopier::CopyGroupAnnotations(const CObjectPtr& source, CGroup& group) {
    if ((GetCopyFlags() & (kCopyLinks | kCopyAnnotations | kCopyFormFields | kCopyUnsignedSignatures)) == 0)
        return;
    const CObjectPtr annotations = Entry(source, "Annots");
    const int count = IsArray(annotations) ? annotations->GetSize() : 0;
    std::vector<CObjectPtr> targets;
    m_pCurrentHolder = source;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr copy = CopyGroupAnnotation(annotations->GetAt(index));
        if (copy == nullptr) continue;
        group.AddAnnot(copy, false);
        if (const CObjectPtr popup = copy->GetEntry("Popup"); IsDictionary(popup))
            group.AddAnnot(popup, false);
        if (const CObjectPtr target = copy->GetEntry("IRT"); IsDictionary(target)) targets.push_back(target);
    }
    for (const CObjectPtr& target : targets) group.AddAnnot(target, true);
}

void CCopier::FlattenGroupAnnotations(const CObjectPtr& source, CGroup& group) {
    if ((GetCopyFlags() & kFlattenBits) == 0) return;
    const CObjectPtr annotations = Entry(source, "Annots");
    const int count = IsArray(annotations) ? annotations->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        CTransformMatrix matrix;
        if (const CObjectPtr appearance = FlattenAnnotation(PDF::CPage(source), index, matrix);
            appearance != nullptr)
            group.AddXObject(appearance, matrix);
    }
}

// A PDF/A-2 or later output without usable intent of its own takes the
// input's: a form that uses transparency gets a group over its profile.
void CCopier::ApplyPDFAGroupRule(const CObjectPtr& form) {
    const CCompliance& compliance = m_pGtlOutput->GetCompliance();
    if (!compliance.IsPDFA() || compliance.GetPart() < 2) return;
    if (!m_pGtlOutput->IsOutputIntentDetermined()) m_pGtlOutput->DetermineOutputIntent();
    if (m_pGtlOutput->GetOutputIntentColorSpace() != CDocument::eOutputIntentNone) return;
    const CObjectPtr& intent = m_pGtlInput->GetOutputIntent();
    if (intent == nullptr) return;
    const CObjectPtr group = Entry(form, "Group");
    if (NameIs(Entry(group, "S"), "Transparency") && Entry(group, "CS") != nullptr) return;
    if (!CPDFATransparencyTest::OnFormXObject(form)) return;
    const CObjectPtr profile = Traverse(Entry(intent, "DestOutputProfile"), nullptr, true);
    const CObjectPtr space = GetOutputFile()->CreateObject(0, 0, kFormCategory);
    if (profile == nullptr || space == nullptr) return;
    const CObjectPtr elements(new CArrayObject());
    elements->Add(Name("ICCBased"));
    elements->Add(profile);
    space->SetValueObject(elements);
    const CObjectPtr replaced = TransparencyGroup();
    replaced->AddEntry("CS", space);
    form->AddEntry("Group", replaced);
}

// ---- Structure redirected to the form

bool CCopyGroupCICopier::IsOnForm(const CObjectPtr& dictionary) const {
    const CObjectPtr page = Entry(dictionary, "Pg");
    const CObjectPtr& form = m_pGroup->GetGroupObject();
    return page != nullptr && form != nullptr && page->GetObjNumber() > 0 &&
           page->GetObjNumber() == form->GetObjNumber();
}

void CCopyGroupCICopier::TakePending() {
    if (m_pPending == nullptr) return;
    m_pPending->Lock();
    m_pGroup->AddStructElem(m_pPending);
    m_pPending = nullptr;
}

void CCopyGroupCICopier::SetStructElem(CObjectPtr inElem) {
    const int number = inElem != nullptr ? inElem->GetObjNumber() : 0;
    const CObjectPtr output = m_pCopier->GetOutputFile()->GetOutputObject(m_pCopier->GetInputFile(), number);
    m_pPending = output;
    if (output != nullptr && IsOnForm(output)) TakePending();
}

CObjectPtr CCopyGroupCICopier::Copy(CObjectPtr item) {
    const CObjectPtr copy = CContentItemCopier::Copy(std::move(item));
    if (IsDictionary(copy) && IsOnForm(copy)) {
        if (copy->GetObjNumber() > 0) copy->Lock();
        TakePending();
    }
    return copy;
}

CObjectPtr CCopyGroupCICopier::CopyMCID(int mcid) {
    const CObjectPtr reference(new CDictionaryObject());
    reference->AddEntry("Type", Name("MCR"));
    reference->AddEntry("Stm", m_pGroup->GetGroupObject());
    reference->AddEntry("MCID", CObjectPtr(new CIntegerObject(mcid)));
    return reference;
}

}  // namespace PDF::GTL
