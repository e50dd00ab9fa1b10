// Groups of the assembly layer, and the pages and groups the output document
// makes.
#include <vector>

#include "object/pdfvalueaccess.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL {

// Makes the pages and form XObjects of an output document, and keeps what a group carries until it
// is drawn. A new group's form starts out locked, and the lock stands for "open": the box, the
// resources and the content are taken only under it, and adding the content ends it. Painting one
// group into another just records the pair with its matrix. The recorded groups and the held
// annotations are dealt with later, when the outer group is placed on a page.
ZAZ::CObjectPtr<CPage> COutputDocument::CreatePage(const CRect& mediaBox) {
    return CCopier(nullptr, this, 0).CreatePage(mediaBox);
}

ZAZ::CObjectPtr<CGroup> COutputDocument::CreateGroup(const CRect& bbox, bool transparency,
                                                     bool interactiveAllowed) {
    // A form is a stream, and PDF allows no stream inside an object stream.
    const CObjectPtr form =
        GetFile() != nullptr ? GetFile()->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (form == nullptr) return nullptr;
    form->Lock();
    form->AddEntry("Subtype", CObjectPtr(new CNameObject("Form")));
    form->AddEntry("BBox", bbox);
    if (transparency) {
        const CObjectPtr group(new CDictionaryObject());
        group->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
        form->AddEntry("Group", group);
    } else if (const CObjectPtr shared = GetDelayedTransparencyGroup(); shared != nullptr) {
        form->AddEntry("Group", shared);
    }
    const ZAZ::CObjectPtr<PDFDOC::CForm> adapter(new PDFDOC::CForm(form.Get(), this));
    // The source numbers of -1 mark a group copied from no page: PlaceOnPage registers a
    // destination transform only for a source page above 0.
    return ZAZ::CObjectPtr<CGroup>(new CGroup(adapter, eContentOpen, -1, -1, interactiveAllowed));
}

CGroup::CGroup(const ZAZ::CObjectPtr<PDFDOC::CForm>& form, int state, int sourceDocument, int sourcePage,
               bool interactiveAllowed)
    : CContent(state),
      m_pForm(form),
      m_pGroup(form != nullptr ? form->GetObject() : CObjectPtr()),
      m_pDocument(form != nullptr ? form->GetDocument() : nullptr),
      m_nSourceDocument(sourceDocument),
      m_nSourcePage(sourcePage),
      m_bInteractiveAllowed(interactiveAllowed) {}

bool CGroup::CanPaintGroup(CGroup& group) {
    if (!m_bInteractiveAllowed && HasInteractiveContent()) return false;
    return CContent::CanPaintGroup(group);
}

// Nothing moves to a page here. PlaceOnPage later goes through m_paintedGroups and multiplies each
// stored matrix by the outer group's placement.
void CGroup::PaintedGroup(CGroup& group, const CTransformMatrix& ctm) {
    m_paintedGroups.push_back({ZAZ::CObjectPtr<CGroup>(&group), ctm});
    group.MarkPainted();
}

CTransformMatrix CGroup::GetLtoRTransform() const {
    CTransformMatrix matrix;
    matrix = Entry(m_pGroup, "Matrix");
    return matrix;
}

// Succeeds once: the form is unlocked and stored at the end, so a second call, and any later
// CreateResources or SetBBox, is refused. Resources must therefore be set up first. If encoding
// fails the form stays locked and open. The second argument is ignored, since a form has a single
// content stream.
bool CGroup::AddContentStream(ZAZ::IBasicStream<unsigned char>* stream, bool) {
    if (m_pGroup == nullptr || !m_pGroup->IsLocked() || stream == nullptr) return false;
    if (!m_pGroup->Encode(stream, "FlateDecode", CObjectPtr())) return false;
    m_pGroup->Unlock();
    m_pGroup->Store(true);
    m_nState = eContentClosed;
    return true;
}

CObjectPtr CGroup::CreateResources() {
    if (m_pGroup == nullptr || !m_pGroup->IsLocked()) return CObjectPtr();
    CObjectPtr resources = m_pGroup->GetEntry("Resources");
    if (resources != nullptr) return resources;
    resources = new CDictionaryObject();
    m_pGroup->AddEntry("Resources", resources);
    return resources;
}

// Groups painted into groups were finished before: the graph has no cycle,
// but may be deep, so it is walked with a stack of its own.
bool CGroup::HasInteractiveContent() const {
    std::vector<const CGroup*> pending{this};
    while (!pending.empty()) {
        const CGroup* group = pending.back();
        pending.pop_back();
        if (group->HasOwnInteractiveContent()) return true;
        // A group painted in two places is visited twice, which does not change the answer.
        for (const CGroupRef& painted : group->m_paintedGroups) pending.push_back(painted.group.Get());
    }
    return false;
}

// Gives the box as the placing content sees it, after Matrix. For a copied page with crop box 0 0
// 612 792 and rotation 90, BBox holds those raw numbers and the result is 0 0 792 612.
void CGroup::GetBBox(CRect& rect) const {
    rect = Entry(m_pGroup, "BBox");
    const ZAZ::CTransformMatrix matrix = GetLtoRTransform();
    matrix.Transform(rect);
}

bool CGroup::SetBBox(const CRect& rect) {
    if (m_pGroup == nullptr || !m_pGroup->IsLocked()) return false;
    // The reverse of GetBBox: the caller's box goes back through Matrix before it is stored. A
    // matrix without an inverse leaves BBox as it was.
    ZAZ::CTransformMatrix inverse = GetLtoRTransform();
    if (!inverse.Invert()) return false;
    CRect box(rect.left, rect.bottom, rect.right, rect.top);
    inverse.Transform(box);
    m_pGroup->AddEntry("BBox", box);
    return true;
}

// An absent flag reads as false, so SetGroupFlag can clear one by deleting its key.
bool CGroup::GroupFlag(const char* key) const {
    const CObjectPtr flag = Entry(Entry(m_pGroup, "Group"), key);
    return flag != nullptr && flag->GetBooleanValue();
}

bool CGroup::SetGroupFlag(const char* key, bool value) {
    if (m_pGroup == nullptr || m_bPainted) return false;
    CObjectPtr group = m_pGroup->GetEntry("Group");
    if (group == nullptr) return false;
    // Attributes inside a form already written would never reach the file.
    if (!m_pGroup->IsLocked() && group->GetObjNumber() == 0) return false;
    auto* output = dynamic_cast<COutputDocument*>(m_pDocument);
    const CObjectPtr shared = output != nullptr ? output->PeekDelayedTransparencyGroup() : CObjectPtr();
    if (value && shared != nullptr && group->GetObjNumber() == shared->GetObjNumber()) {
        // A flag written into the shared attributes would change every group
        // made without transparency: this one takes attributes of its own,
        // upgraded with the shared ones. A form already written can no
        // longer take them.
        if (!m_pGroup->IsLocked()) return false;
        group = output->CreateOwnDelayedTransparencyGroup();
        if (group == nullptr) return false;
        m_pGroup->AddEntry("Group", group);
    }
    if (value)
        group->AddEntry(key, CObjectPtr(new CBooleanObject(true)));
    else
        group->DeleteEntry(key);
    return true;
}

void CGroup::AddXObject(const CObjectPtr& xobject, const CTransformMatrix& matrix) {
    m_xobjects.push_back({xobject, matrix});
}

void CGroup::AddAnnot(const CObjectPtr& annotation, bool unique) {
    if (annotation == nullptr) return;
    if (unique)
        for (const CObjectPtr& held : m_annotations)
            if (held.Get() == annotation.Get()) return;
    // One lock for each entry in the list keeps the annotation in memory; PlaceOnPage gives it
    // back with one Unlock.
    annotation->Lock();
    m_annotations.push_back(annotation);
}

}  // namespace PDF::GTL
