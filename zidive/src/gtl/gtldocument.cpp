// The input and output documents of the assembly layer and the operations of
// the output that are not page copies.
#include "zidive/gtl/gtldocument.h"

#include <memory>

#include "cvrndoc/doclcms.h"
#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmprepair.h"
#include "gtl/gtlformfieldcopier.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocform.h"

namespace PDF::GTL {

CInputDocument::CInputDocument(ZAZ::CErrorContextPlug* plug)
    : CSplMrgInputDocument(plug), m_textHelperCache(ZAZ::IErrorContext::GetErrorHandler(plug)) {
    // A subset font keeps its space glyph whenever it has a width.
    m_bKeepSpaceGlyph = true;
}

COutputDocument::COutputDocument(ZAZ::CErrorContextPlug* plug, bool separateAnnotations)
    : CSplMrgOutputDocument(plug), m_bSeparateAnnotations(separateAnnotations) {
    m_bKeepSpaceGlyph = true;
}

// Defaulted here, where PDF::Edit::CCopier is a complete type, as destroying the unique_ptr values
// of m_elementCopiers requires.
COutputDocument::~COutputDocument() = default;

bool COutputDocument::Close() {
    // Attributes that never became a transparency group's would be a Group
    // without S, which no reader accepts: left locked, they are never
    // written, and the groups' references to them read as null.
    m_pDelayedTransparencyGroup = nullptr;
    // The references and the element copiers, which were made with pointers to their inputs and to
    // this document, are dropped before the base class closes the output.
    m_ownDelayedTransparencyGroups.clear();
    m_elementCopiers.clear();
    return CSplMrgOutputDocument::Close();
}

// The input must fit both the compliance requested for the output and the one it has now. Both
// tests come before the merge, so a refused input does not reach it; a null input is refused as
// well.
bool COutputDocument::MergeCompliance(CInputDocument* input) {
    if (input == nullptr) return false;
    const CCompliance& theirs = input->GetCompliance();
    if (!m_requestedCompliance.CanMergeWith(theirs) || !GetCompliance().IsCompatibleWith(theirs))
        return false;
    CDocument::MergeCompliance(theirs.GetCode());
    return true;
}

// Replaces the three settings as a set: a key missing from settings is deleted from the catalog.
// Settings holding only PageMode therefore remove PageLayout and ViewerPreferences, and null
// settings remove all three. The values go in without being copied.
void COutputDocument::SetViewerSettings(PDF::CObject* settings) {
    const CObjectPtr catalog = GetCatalog();
    if (catalog == nullptr) return;
    for (const char* key : {"PageLayout", "PageMode", "ViewerPreferences"}) {
        const CObjectPtr value = settings != nullptr ? settings->GetEntry(key) : CObjectPtr();
        if (value != nullptr)
            catalog->AddEntry(key, value);
        else
            catalog->DeleteEntry(key);
    }
}

namespace {

// Whether text holds more than a byte-order mark.
bool HasText(const CTextString* text) {
    if (text == nullptr) return false;
    // The length counts the mark itself: a UTF-16 text of length 2 is only its mark and counts as
    // empty, while a UTF-8 text of length 4 has one byte after its 3-byte mark.
    const int bom = text->GetForm() == CTextString::eUTF8 ? 3 : text->IsUnicode() ? 2 : 0;
    return text->GetLength() > bom;
}

CObjectPtr StringObject(const CString& text) {
    return CObjectPtr(new CStringObject(text));
}

}  // namespace

// Builds a PDF/A output intent around the profile of an ICC-based colour space. It returns false
// without a decodable profile stream, a file or a valid profile, or when neither the caller nor
// the profile supplies the texts.
bool COutputDocument::SetOutputIntent(CICCBasedColorSpace* colorSpace, const CTextString* identifier,
                                      const CTextString* info, const CTextString* condition) {
    const CObjectPtr definition =
        colorSpace != nullptr ? static_cast<const CObjectPtr&>(*colorSpace) : CObjectPtr();
    // An ICCBased colour space is an array of its name and the profile stream, so the stream is at
    // index 1.
    const CObjectPtr stream = definition != nullptr ? definition->GetAt(1) : CObjectPtr();
    const CByteStreamPtr data = stream != nullptr ? stream->GetDecodedStream() : CByteStreamPtr();
    if (data == nullptr || GetFile() == nullptr) return false;
    DOC::ClcmsProfile profile(data.Get());
    if (!profile.IsValid()) return false;
    CTextString texts[3];
    // The caller's texts count only when identifier and info are both present. Otherwise all three
    // come from the profile's description, and a given condition is ignored too.
    if (HasText(identifier) && HasText(info)) {
        texts[0] = *identifier;
        texts[1] = *info;
        if (condition != nullptr) texts[2] = *condition;
    } else {
        if (HasText(identifier))
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Ignoring given output condition identifier because of missing info");
        const char* description = profile.TakeProductDesc();
        if (description == nullptr || *description == 0) return false;
        texts[0] = texts[1] = texts[2] = CTextString(description);
    }
    // The numbered object is created only after the profile and the texts have passed, so a
    // rejected call leaves no unused object in the file.
    const CObjectPtr intent = GetFile()->CreateObject(0, 0, kNoObjectStream);
    if (intent == nullptr) return false;
    const CObjectPtr entries(new CDictionaryObject());
    entries->AddEntry("Type", CObjectPtr(new CNameObject("OutputIntent")));
    entries->AddEntry("S", CObjectPtr(new CNameObject("GTS_PDFA1")));
    entries->AddEntry("OutputCondition", StringObject(texts[2]));
    entries->AddEntry("OutputConditionIdentifier", StringObject(texts[0]));
    entries->AddEntry("Info", StringObject(texts[1]));
    // This is the stream of the colour space itself, not a copy, so both share one embedded
    // profile.
    entries->AddEntry("DestOutputProfile", stream);
    intent->SetValueObject(entries);
    intent->Store(true);
    return CSplMrgOutputDocument::SetOutputIntent(intent, profile.GetProfileICCversion(),
                                                  profile.GetColorSpace());
}

// Replaces the parent tree of an existing structure tree; without a StructTreeRoot nothing is
// changed and the result is false. The next key is read before Finalize is called on the tree.
bool COutputDocument::SetParentTree(COutParentTree& tree) {
    const CObjectPtr root = Entry(GetCatalog(), "StructTreeRoot");
    if (root == nullptr) return false;
    root->DeleteEntry("ParentTree");
    root->DeleteEntry("ParentTreeNextKey");
    root->AddEntry("ParentTreeNextKey", CObjectPtr(new CIntegerObject(tree.GetParentTreeNextKey())));
    root->AddEntry("ParentTree", tree.Finalize());
    return true;
}

namespace {

// A new locked, numbered, empty group-attributes dictionary of file.
CObjectPtr NewDelayedGroup(CFile* file) {
    // A missing file or a failed creation gives an empty pointer, which both callers pass on.
    const CObjectPtr group = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (group == nullptr) return group;
    group->SetValueObject(CObjectPtr(new CDictionaryObject()));
    group->Lock();
    return group;
}

// The group must not be null. It gets its S entry before it is unlocked and stored, so it is a
// complete transparency group by the time it can be written.
void Upgrade(const CObjectPtr& group) {
    group->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
    group->Unlock();
    group->Store(true);
}

}  // namespace

// Made on first use and then shared: each call returns the same object until an upgrade or Close
// drops it, after which a new call starts another. A failed creation is tried again on the next
// call.
CObjectPtr COutputDocument::GetDelayedTransparencyGroup() {
    if (m_pDelayedTransparencyGroup == nullptr) m_pDelayedTransparencyGroup = NewDelayedGroup(GetFile());
    return m_pDelayedTransparencyGroup;
}

// Unlike the shared group, this is a new object for each call. It is remembered so that
// UpgradeDelayedTransparencyGroups reaches it; a group that is not upgraded stays locked.
CObjectPtr COutputDocument::CreateOwnDelayedTransparencyGroup() {
    const CObjectPtr group = NewDelayedGroup(GetFile());
    if (group != nullptr) m_ownDelayedTransparencyGroups.push_back(group);
    return group;
}

void COutputDocument::UpgradeDelayedTransparencyGroups() {
    if (m_pDelayedTransparencyGroup != nullptr) Upgrade(m_pDelayedTransparencyGroup);
    for (const CObjectPtr& group : m_ownDelayedTransparencyGroups) Upgrade(group);
    // Forgetting the groups keeps a second call from upgrading them again and leaves Close none of
    // them to drop.
    m_pDelayedTransparencyGroup = nullptr;
    m_ownDelayedTransparencyGroups.clear();
}

// ---- Copies

bool COutputDocument::AppendPage(CPage& page) {
    return CCopier(nullptr, this, 0).AppendPage(page);
}

bool COutputDocument::CopyPages(CInputDocument* input, int first, int last, unsigned flags,
                                ZAZ::CObjectArray<PDF::CObject*>& pages) {
    if (input == nullptr) return false;
    // Set anew by each call with an input, here and in CopyPage, so the flag reflects the latest
    // page copy and not the sum of all.
    m_bOutlinesCopiedWithPages = (flags & eCopyOutlineItems) != 0;
    return CCopier(input, this, flags).CopyPages(first, last, pages);
}

ZAZ::CObjectPtr<CPage> COutputDocument::CopyPage(CPage& page, unsigned flags) {
    m_bOutlinesCopiedWithPages = (flags & eCopyOutlineItems) != 0;
    // The input is taken from the page itself. It is null when the page's document is not a
    // CInputDocument, and the copier is then created without an input.
    auto* input = dynamic_cast<CInputDocument*>(page.GetDocument());
    return CCopier(input, this, flags).CopyPage(page);
}

ZAZ::CObjectPtr<CAnnotation> COutputDocument::CopyAnnotation(CInputDocument* input,
                                                             const ZAZ::CObjectPtr<CAnnotation>& annotation) {
    if (input == nullptr || annotation == nullptr) return nullptr;
    return CCopier(input, this, 0).CopyAnnotation(annotation);
}

ZAZ::CObjectPtr<COutlineItem> COutputDocument::CopyOutlineItem(CInputDocument* input,
                                                               const ZAZ::CObjectPtr<COutlineItem>& item,
                                                               unsigned flags) {
    // Set before the arguments are checked, so a call that copies nothing also counts as an
    // explicit outline copy.
    m_bOutlineItemsCopiedExplicitly = true;
    if (input == nullptr || item == nullptr) return nullptr;
    return CCopier(input, this, flags).CopyOutlineTree(item);
}

CObjectPtr COutputDocument::CopyViewerSettings(CInputDocument* input) {
    if (input == nullptr) return CObjectPtr();
    return CCopier(input, this, 0).CopyViewerSettings();
}

ZAZ::CObjectPtr<CEmbeddedFile> COutputDocument::CopyEmbeddedFile(CInputDocument* input,
                                                                 const ZAZ::CObjectPtr<CEmbeddedFile>& file) {
    if (input == nullptr || file == nullptr) return nullptr;
    return CCopier(input, this, 0).CopyEmbeddedFile(file);
}

ZAZ::CObjectPtr<CFormField> COutputDocument::CopyFormField(CInputDocument* input,
                                                           const ZAZ::CObjectPtr<CFormField>& field) {
    if (input == nullptr || field == nullptr) return nullptr;
    // With a null parent the copy is not hung into the output's field tree. A field copied earlier
    // comes back as the same object, so m_copiedFields, which holds a reference to each result,
    // can list it more than once.
    ZAZ::CObjectPtr<CFormField> copy = CFormFieldCopier(input, this).CopyFormField(field, nullptr);
    if (copy != nullptr) m_copiedFields.push_back(copy);
    return copy;
}

// The result is never null: without an input or metadata it is new metadata of the output with
// nothing copied into it.
ZAZ::CObjectPtr<CMetadata> COutputDocument::CopyMetadata(CInputDocument* input, CMetadata* metadata) {
    ZAZ::CObjectPtr<CMetadata> copy(new CMetadata(this, nullptr, static_cast<XMP::CPacket*>(nullptr)));
    if (input == nullptr || metadata == nullptr) return copy;
    if (const CObjectPtr info = metadata->GetInfo(false); info != nullptr) {
        const CObjectPtr copied = CCopier(input, this, 0).CopyInfo(info);
        const CObjectPtr target = copy->GetInfo(true);
        // When the copied Info is an indirect object, its value is taken, so the target holds the
        // entries themselves rather than a reference to a second object.
        if (copied != nullptr && target != nullptr)
            target->SetValueObject(copied->GetType() == eIndirect ? copied->GetValueObject() : copied);
    }
    if (XMP::CPacket* packet = metadata->GetXmp(false);
        packet != nullptr && packet->GetMetadata() != nullptr) {
        CXMPEnvironment* environment = GetXMPEnvironment();
        if (environment == nullptr) return copy;
        const ZAZ::CObjectPtr<XMP::CPacket> packetCopy(environment->CreatePacket());
        XMP::CCopier copier;
        // The XMP tree is rebuilt with the context and URI pool of the output's environment, not
        // those of the input's packet.
        packetCopy->SetMetadata(
            copier.Copy(*packet->GetMetadata(), environment->GetContext(), environment->GetUriPool()).Get());
        copy->SetXmp(packetCopy.Get());
    }
    // Producer and modification date are set last, because the copied Info and XMP would otherwise
    // replace these defaults with the input's values.
    copy->SetProducer(nullptr, CMetadata::eSetDefault);
    copy->SetModDate(nullptr, CMetadata::eSetDefault);
    return copy;
}

CColorSpace* COutputDocument::CopyColorSpace(CInputDocument* input, CColorSpace* colorSpace) {
    if (input == nullptr || colorSpace == nullptr) return nullptr;
    // The qualifier selects the base copier's version, which yields a plain object; Create then
    // turns it into a colour space of this document. The result is null when the copy fails.
    const CObjectPtr copy = CCopier(input, this, 0).CSplMrgCopier::CopyColorSpace(*colorSpace);
    return copy != nullptr ? CColorSpace::Create(this, copy) : nullptr;
}

PDF::Edit::CCopier& COutputDocument::ElementCopier(CInputDocument& input) {
    // One copier is kept per input, keyed by the input's address. The lookup inserts an empty slot
    // on first use and the reference fills it in place; the copiers live until Close, so later
    // elements of the same input go through the same one.
    std::unique_ptr<PDF::Edit::CCopier>& copier = m_elementCopiers[&input];
    if (copier == nullptr)
        copier = std::make_unique<PDF::Edit::CCopier>(
            ZAZ::IErrorContext::GetErrorHandler(GetErrorContextPlug().Get()), &input, this);
    return *copier;
}

ZAZ::CObjectPtr<PDF::Edit::CElement> COutputDocument::CopyContentElement(
    CInputDocument* input, const ZAZ::CObjectPtr<PDF::Edit::CElement>& element) {
    if (input == nullptr || element == nullptr) return nullptr;
    return ElementCopier(*input).CopyElement(element);
}

// The copy is returned only if its paint group is a form with an object behind it; otherwise the
// result is null, even though an element was copied.
ZAZ::CObjectPtr<PDF::Edit::CGroupElement> COutputDocument::CopyGroupElementWithoutContent(
    CInputDocument* input, const ZAZ::CObjectPtr<PDF::Edit::CGroupElement>& element) {
    if (input == nullptr || element == nullptr) return nullptr;
    ZAZ::CObjectPtr<PDF::Edit::CGroupElement> copy =
        ElementCopier(*input).CopyGroupElementWithoutContent(element);
    const DOC::CPaintGroupParams* params = copy != nullptr ? copy->GetOperator().GetPaintGroup() : nullptr;
    const auto* form =
        params != nullptr ? dynamic_cast<const PDFDOC::CForm*>(params->m_pGroup.Get()) : nullptr;
    if (form == nullptr || form->GetObject() == nullptr) return nullptr;
    // The form has no content yet. As with the delayed groups, the lock keeps it from being
    // written until it is released.
    form->GetObject()->Lock();
    return copy;
}

}  // namespace PDF::GTL
