/*
 * Presents a form XObject as a transparency group that can be read, filled and queried for its
 * options. A form met in content starts from the graphics state and resources around it, while one
 * made by CreateTransparencyGroup starts from the document's defaults. Options, colour space, box
 * and matrix are looked up in the dictionary at each call; only the resources are kept once found.
 * The form also records which state parameters its content depends on and tells the document when
 * that changes. After ForgetDocument the object still exists but has nothing left to read.
 */
#include "zidive/pdfdoc/pdfdocform.h"

#include "pdfdoc/pdfdocdefinitions.h"
#include "pdfdoc/pdfdocextractor.h"
#include "pdfdoc/pdfdocfailures.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc/pdfdocresourceextractor.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDFDOC {
namespace {

// Passes null through, so lookups can be chained, as in GetColorSpace, where a form that is no
// group simply yields no entry.
PDF::CObjectPtr EntryOf(const PDF::CObjectPtr& object, const char* key) {
    return object != nullptr ? object->GetEntry(key) : PDF::CObjectPtr();
}

bool IsDictionary(const PDF::CObjectPtr& object) {
    return object != nullptr && object->IsDictionary();
}

// A boolean entry that is true; false when absent or of another type.
bool IsTrue(const PDF::CObjectPtr& object, const char* key) {
    const PDF::CObjectPtr entry = EntryOf(object, key);
    return entry != nullptr && entry->IsBoolean() && entry->GetBooleanValue();
}

}  // namespace

CForm::CForm(PDF::CObject* form, CDocument* document, PDF::CObject* parentResources,
             const CGraphicsState& state, bool parentKnockout)
    : m_pForm(form),
      m_pDocument(document),
      m_resources(PDF::CObjectPtr()),
      m_parentResources(PDF::CObjectPtr(parentResources)),
      m_initialState(state),
      m_contextDependency(CGraphicsState::eAll),
      m_bDetermined(false),
      m_bParentKnockout(parentKnockout) {
    // The state comes from the surrounding content, so nothing in it counts as set by this form
    // yet.
    m_initialState.m_setMask = 0;
    if (!IsTransparencyGroup()) return;
    // A group composites its content as one: inside it, blend mode, alphas,
    // alpha source and soft mask start anew.
    m_initialState.Initialize(document, CGraphicsState::eGroupInitial);
    // The parameters just reset can no longer carry anything in from outside, so the dependency on
    // them is dropped: a group painted at alpha 0.5 begins exactly like one painted at alpha 1.
    // Other forms keep the full mask.
    m_contextDependency &= ~CGraphicsState::eGroupInitial;
}

// For a form just created, without surrounding content: it depends on no outside parameter, and
// that counts as determined, so GetContextDependency answers without a log record.
CForm::CForm(PDF::CObject* form, CDocument* document)
    : m_pForm(form),
      m_pDocument(document),
      m_resources(PDF::CObjectPtr()),
      m_parentResources(PDF::CObjectPtr()),
      m_initialState(document),
      m_contextDependency(0),
      m_bDetermined(true),
      m_bParentKnockout(false) {}

CForm::~CForm() = default;

// A Group dictionary with another S value, or with none, is treated as if there were no group.
PDF::CObjectPtr CForm::GetTransparencyGroup() const {
    const PDF::CObjectPtr group = EntryOf(m_pForm, "Group");
    if (!IsDictionary(group)) return PDF::CObjectPtr();
    const PDF::CObjectPtr subtype = group->GetEntry("S");
    return subtype != nullptr && subtype->NameIs("Transparency") ? group : PDF::CObjectPtr();
}

bool CForm::IsTransparencyGroup() const {
    return GetTransparencyGroup() != nullptr;
}

DOC::ITransparencyGroup::TOption CForm::GetOptions() const {
    const PDF::CObjectPtr group = GetTransparencyGroup();
    if (group == nullptr) return m_bParentKnockout ? eKnockout : TOption(0);
    return TOption((IsTrue(group, "I") ? eIsolated : 0) | (IsTrue(group, "K") ? eKnockout : 0));
}

bool CForm::IsKnockout() const {
    return (GetOptions() & eKnockout) != 0;
}

// Without a document the colour space would be the caller's to release.
DOC::IColorSpace* CForm::GetColorSpace() {
    const PDF::CObjectPtr definition = EntryOf(GetTransparencyGroup(), "CS");
    if (definition == nullptr || m_pDocument == nullptr) return nullptr;
    return PDF::CColorSpace::Create(m_pDocument, definition);
}

// The result is never null, but the resources it points to may be empty. It is the address of a
// member, so it must not outlive the form.
PDF::CResources* CForm::GetResources(bool create) {
    if (m_resources == nullptr) {
        const PDF::CObjectPtr own = EntryOf(m_pForm, "Resources");
        if (IsDictionary(own)) m_resources = own;
    }
    if (m_resources == nullptr && create && m_pForm != nullptr) {
        const PDF::CObjectPtr made = new PDF::CDictionaryObject();
        // The new dictionary is put into the form as well as kept here, so what callers add to it
        // ends up in the form. From then on the parent's resources are no longer consulted.
        m_pForm->AddEntry("Resources", made);
        m_resources = made;
    }
    // Older files let forms use the resources of the content they are in.
    return m_resources != nullptr ? &m_resources : &m_parentResources;
}

bool CForm::SetContent(PDF::IByteStream* content) {
    if (m_pForm == nullptr || !m_pForm->Encode(content, "FlateDecode", PDF::CObjectPtr())) return false;
    // A form still locked by its maker is stored when that releases it.
    m_pForm->Store(true);
    return true;
}

PDF::CByteStreamPtr CForm::GetStream() {
    return m_pForm != nullptr ? m_pForm->GetDecodedStream() : nullptr;
}

// Until SetContextDependency is called, the answer names each parameter that could matter, which
// may be too many but misses none.
CGraphicsState::TParam CForm::GetContextDependency() const {
    if (!m_bDetermined)
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Context dependency of form xobject ({:d} 0 obj) is requested but not yet determined. "
                      "Using conservative approximation.",
                      m_pForm != nullptr ? m_pForm->GetObjNumber() : 0);
    return m_contextDependency;
}

void CForm::SetContextDependency(CGraphicsState::TParam mask) {
    const CGraphicsState::TParam old = m_contextDependency;
    m_contextDependency = mask;
    m_bDetermined = true;
    // The members are updated first, so the document finds the new mask in the form and gets the
    // old one as an argument. Setting an equal mask only marks it as determined.
    if (m_pDocument != nullptr && mask != old) m_pDocument->OnDependencyChanged(*this, old);
}

void CForm::GetBoundingBox(ZAZ::CRect& box) const {
    PDF::CRect read;
    read = EntryOf(m_pForm, "BBox");
    box = read;
}

ZAZ::CTransformMatrix CForm::GetMatrix() const {
    PDF::CTransformMatrix matrix;
    matrix = EntryOf(m_pForm, "Matrix");
    return matrix;
}

ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > CForm::GetResourceExtractor(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    // Asks without creating, so that merely listing resources does not add an empty dictionary to
    // the form.
    return new CResourceExtractor(m_pDocument, m_pDocument, *GetResources(false), context);
}

ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > CForm::GetContentExtractor(ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    return new CContentExtractor(m_pDocument, m_pDocument, this, &m_initialState, context);
}

ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > CForm::GetContentGenerator(ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    // The generator writes to a fresh memory stream, so starting one leaves the form's present
    // content alone.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream =
        new ZAZ::CMemoryStream(0, CContentGenerator::kStreamBlockSize);
    const ZAZ::CObjectPtr<CContentGenerator> generator =
        new CContentGenerator(m_pDocument, this, context, stream.Get());
    generator->SetGSInherited(IsTransparencyGroup());
    return generator.Get();
}

ZAZ::CObjectPtr<DOC::IResourceContainer> CForm::GetResourceContainer() {
    return m_pDocument;
}

// Drops all that leads back into the document, the initial state included. Afterwards the
// extractors, the generator, the colour space and the stream come back null, and SetContent
// returns false.
void CForm::ForgetDocument() {
    m_pDocument = nullptr;
    m_pForm = nullptr;
    m_resources = PDF::CObjectPtr();
    m_parentResources = PDF::CObjectPtr();
    m_initialState = CGraphicsState();
}

void CForm::Finalize() {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: CForm::Finalize");
}

// ------------------------------------------------------------ new groups

CDocument::Ptr<DOC::ITransparencyGroup> CDocument::CreateTransparencyGroup(
    const ZAZ::CRect& boundingBox, const ZAZ::CTransformMatrix& matrix, DOC::IColorSpace* colorSpace,
    DOC::ITransparencyGroup::TOption options) {
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr form =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (form == nullptr) return nullptr;
    form->AddEntry("Type", NewName("XObject"));
    form->AddEntry("Subtype", NewName("Form"));
    form->AddEntry("FormType", PDF::CObjectPtr(new PDF::CIntegerObject(1)));
    form->AddEntry("BBox",
                   PDF::CRect(boundingBox.left, boundingBox.bottom, boundingBox.right, boundingBox.top));
    // Identity is what readers assume when Matrix is absent.
    if (!matrix.IsIdentity()) form->AddEntry("Matrix", PDF::CTransformMatrix(matrix));
    const PDF::CObjectPtr group = new PDF::CDictionaryObject();
    group->AddEntry("S", NewName("Transparency"));
    // A space of another document would blend the group in a space this
    // file does not have; the caller hears of it, and the group blends in
    // the space it is painted in.
    PDF::CColorSpace* space = colorSpace != nullptr ? OwnColorSpace(colorSpace) : nullptr;
    // A space that is not the document's own leaves CS out and is reported, but the group is still
    // made; without a space given, CS is left out silently.
    if (space != nullptr)
        group->AddEntry("CS", DefinitionOf(space));
    else if (colorSpace != nullptr)
        ReportNotImplemented(m_pPlug.Get(), kNotCopied);
    if ((options & DOC::ITransparencyGroup::eIsolated) != 0)
        group->AddEntry("I", PDF::CObjectPtr(new PDF::CBooleanObject(true)));
    if ((options & DOC::ITransparencyGroup::eKnockout) != 0)
        group->AddEntry("K", PDF::CObjectPtr(new PDF::CBooleanObject(true)));
    form->AddEntry("Group", group);
    return new CForm(form.Get(), this);
}

}  // namespace PDFDOC
