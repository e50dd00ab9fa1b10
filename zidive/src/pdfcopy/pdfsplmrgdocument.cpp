#include "zidive/pdfcopy/pdfsplmrgdocument.h"

#include <unordered_set>

#include "cvrndoc/doclcms.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfnavigation.h"
#include "zidive/file/pdffile.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kUnrenderedXFA = 0x80410117;  // "The file contains unrendered XFA fields."

// Sibling maps are keyed by the 8 bytes of the other document's address.
template <class TDocument>
int FindSibling(const ZAZ::CBasicMap& siblings, TDocument* document) {
    return siblings.GetIndex(&document, sizeof document);
}

CSiblingLock* SiblingAt(const ZAZ::CBasicMap& siblings, int index) {
    return static_cast<CSiblingLock*>(siblings.GetValue(index));
}

// Enters lock under document, releasing a lock the entry held before.
template <class TDocument>
void SetSibling(ZAZ::CBasicMap& siblings, TDocument* document, CSiblingLock* lock) {
    lock->OnAddRef();
    const int index = FindSibling(siblings, document);
    if (index >= 0) {
        SiblingAt(siblings, index)->OnRelease();
        siblings.SetValue(index, lock);
        return;
    }
    siblings.AddEntry(&document, sizeof document, lock);
}

// Calls unlink(lock) for every lock of the map under the lock's section,
// then releases the map's references and empties it.
template <class TUnlink>
void CutSiblings(ZAZ::CBasicMap& siblings, TUnlink unlink) {
    for (int i = siblings.GetBegin(); i < siblings.GetEnd(); i = siblings.GetNext(i)) {
        CSiblingLock* lock = SiblingAt(siblings, i);
        {
            ZAZ::CMonitor guard(lock->GetCriticalSection());
            unlink(*lock);
        }
        lock->OnRelease();
    }
    siblings.Clear();
}

// The component count of a gray, RGB or CMYK profile, 0 for other spaces.
int ProfileComponents(DOC::CCMS::TColorSpace space) {
    switch (space) {
        case DOC::CCMS::eGray:
            return 1;
        case DOC::CCMS::eRGB:
            return 3;
        case DOC::CCMS::eCMYK:
            return 4;
        default:
            return 0;
    }
}

// The object number of each element of an array, or of each item of a
// chain of dictionaries along Next; 0 for a direct value or a null.
std::vector<int> ArrayObjectNumbers(const CObjectPtr& array) {
    std::vector<int> numbers;
    for (int i = 0; IsArray(array) && i < array->GetSize(); ++i) {
        const CObjectPtr element = array->GetAt(i);
        numbers.push_back(element != nullptr ? element->GetObjNumber() : 0);
    }
    return numbers;
}

std::vector<int> ChainObjectNumbers(CObjectPtr item) {
    std::vector<int> numbers;
    std::unordered_set<const CObject*> seen;
    // A chain that loops ends where it comes back.
    while (IsDictionary(item) && seen.insert(item.Get()).second) {
        numbers.push_back(item->GetObjNumber());
        item = Entry(item, "Next");
    }
    return numbers;
}

}  // namespace

// ---- Clean-up tasks ------------------------------------------------------------

CClanupInputFileTask::CClanupInputFileTask(CSplMrgInputDocument* input, CSplMrgOutputDocument* output)
    : m_pInput(input), m_pOutput(output), m_pInputFile(input->GetFile()), m_pOutputFile(output->GetFile()) {
    const CObjectPtr catalog = input->GetCatalog();
    const CObjectPtr kids = Entry(Entry(catalog, "StructTreeRoot"), "K");
    if (IsArray(kids)) m_structElems = ArrayObjectNumbers(kids);
    m_outlineItems = ChainObjectNumbers(Entry(Entry(catalog, "Outlines"), "First"));
}

void CClanupInputFileTask::Execute() {
    if (const int number = m_pOutputFile != nullptr ? m_pOutputFile->GetInputFileNo(m_pInputFile) : -1;
        number >= 0)
        m_pOutput->GetDestinationManager().CloseInputFile(number);
    UnlockCopiedStructElems();
    StoreCopiedOutlineItems();
    if (m_pOutputFile != nullptr) m_pOutputFile->RemoveInputFile(m_pInputFile);
    m_pOutput->ForgetSibling(m_pInput);
}

// The input's top-level elements copied into the output are finished with
// their subtrees: the output no longer receives kids for them.
void CClanupInputFileTask::UnlockCopiedStructElems() {
    if (m_pOutputFile == nullptr) return;
    for (const int number : m_structElems)
        if (const CObjectPtr copy =
                number != 0 ? m_pOutputFile->GetOutputObject(m_pInputFile, number) : nullptr;
            copy != nullptr)
            UnlockStructElems(copy.Get());
}

// The closed input's copied items are finished: each top-level copy is
// written with its subtree, which then leaves memory. The root gets its
// dictionary first, so that the items written name their parent.
void CClanupInputFileTask::StoreCopiedOutlineItems() {
    m_pOutput->GetOutlinePlacement().Release(m_pInputFile);
    COutline* outline = m_pOutput->GetOutlines();
    if (m_pOutputFile == nullptr || outline == nullptr || !outline->HasChildren()) return;
    outline->GetObject(m_pOutput);
    for (const int number : m_outlineItems) {
        const CObjectPtr copy = number != 0 ? m_pOutputFile->GetOutputObject(m_pInputFile, number) : nullptr;
        auto* node = copy != nullptr
                         ? dynamic_cast<COutline*>(m_pOutput->GetSemanticObject(copy->GetObjNumber()))
                         : nullptr;
        if (node == nullptr) continue;
        node->Store(m_pOutput);
        node->UnloadChildren();
    }
}

void CCleanupTasks::Push(CTask* task) {
    ZAZ::CMonitor guard(GetCriticalSection());
    ZAZ::CThreadSafeQueue<CTask*>::Push(task);
}

CTask* CCleanupTasks::PopTask() {
    ZAZ::CMonitor guard(GetCriticalSection());
    return Pop();
}

void CCleanupTasks::Execute() {
    while (CTask* task = PopTask()) {
        task->Execute();
        delete task;
    }
}

void CCleanupTasks::Clear() {
    while (CTask* task = PopTask()) delete task;
}

// ---- Input documents -----------------------------------------------------------

CSplMrgInputDocument::CSplMrgInputDocument(ZAZ::CErrorContextPlug* plug) : CSplMrgDocument(plug) {}

CSplMrgInputDocument::~CSplMrgInputDocument() {
    RemoveSiblingData();
}

bool CSplMrgInputDocument::Open(IByteStream* pdf, IByteStream* fdf, const CTextString& password,
                                bool forUpdate, bool allowUnrenderedXfa) {
    ZAZ::CObjectArray<IByteStream*> annotations;
    if (fdf != nullptr) annotations.Add(fdf);
    if (!PDF::CDocument::Open(pdf, annotations, password, forUpdate)) return false;
    if (!allowUnrenderedXfa && GetXFANeedsRendering()) {
        ZAZ::IErrorContext::ReportError(GetFile(), new CError(kUnrenderedXFA, 0));
        PDF::CCreator::Close();
        return false;
    }
    m_complianceCode = GetCompliance().GetCode();
    NormalizeOptionalContent();
    SelectOutputIntent();
    return true;
}

// A default configuration with BaseState OFF says the same with base state
// ON: every group not listed as ON is listed as OFF.
void CSplMrgInputDocument::NormalizeOptionalContent() {
    const CObjectPtr properties = Entry(GetCatalog(), "OCProperties");
    const CObjectPtr configuration = Entry(properties, "D");
    if (!NameIs(Entry(configuration, "BaseState"), "OFF")) return;
    std::unordered_set<const CObject*> on;
    const CObjectPtr oldOn = Entry(configuration, "ON");
    for (int i = 0; IsArray(oldOn) && i < oldOn->GetSize(); ++i) on.insert(oldOn->GetAt(i).Get());

    configuration->DeleteEntry("BaseState");
    const CObjectPtr off(new CArrayObject());
    configuration->AddEntry("OFF", off);
    const CObjectPtr groups = Entry(properties, "OCGs");
    for (int i = 0; IsArray(groups) && i < groups->GetSize(); ++i) {
        const CObjectPtr group = groups->GetAt(i);
        if (!on.contains(group.Get())) off->Add(group);
    }
    configuration->DeleteEntry("ON");
    if (off->GetSize() == 0) configuration->DeleteEntry("OFF");
}

// The first PDF/A or PDF/X intent whose profile is gray, RGB or CMYK; its N
// is made to agree with the profile.
void CSplMrgInputDocument::SelectOutputIntent() {
    const CObjectPtr intents = Entry(GetCatalog(), "OutputIntents");
    for (int i = 0; IsArray(intents) && i < intents->GetSize(); ++i) {
        const CObjectPtr intent = intents->GetAt(i);
        const CObjectPtr subtype = Entry(intent, "S");
        if (!NameIs(subtype, "GTS_PDFA1") && !NameIs(subtype, "GTS_PDFX")) continue;
        const CObjectPtr profile = Entry(intent, "DestOutputProfile");
        const CByteStreamPtr data = profile != nullptr ? profile->GetDecodedStream() : nullptr;
        if (data == nullptr) continue;
        const DOC::ClcmsProfile icc(data.Get());
        const int components = icc.IsValid() ? ProfileComponents(icc.GetColorSpace()) : 0;
        if (components == 0) continue;
        const CObjectPtr count = Entry(profile, "N");
        if (!IsInteger(count) || count->GetIntegerValue() != components)
            profile->AddEntry("N", CObjectPtr(new CIntegerObject(components)));
        m_pOutputIntent = intent;
        return;
    }
}

bool CSplMrgInputDocument::Close() {
    if (!IsOpen()) return true;
    RemoveSiblingData();
    m_digests.Close();
    m_pOutputIntent = nullptr;
    return PDFDOC::CDocument::Close();
}

void CSplMrgInputDocument::RemoveSiblingData() {
    CutSiblings(m_siblings, [this](CSiblingLock& lock) {
        if (CSplMrgOutputDocument* output = lock.GetOutput()) output->ScheduleInputDocumentCleanup(this);
        lock.ClearInput();
    });
}

// ---- Output documents ----------------------------------------------------------

CSplMrgOutputDocument::CSplMrgOutputDocument(ZAZ::CErrorContextPlug* plug)
    : CSplMrgDocument(plug),
      m_pAcroForm(new CDictionaryObject()),
      m_pColorants(new CDictionaryObject()),
      m_pStructKids(new CArrayObject()),
      m_destinationManager(this) {
    SetCompliance(TPDFCompliance(0));
    m_digests.Init(this);
}

CSplMrgOutputDocument::~CSplMrgOutputDocument() {
    // A closed output deleted its tasks when it cut its links, and none can
    // be queued since; one never closed still has what its tasks work on.
    if (IsOpen()) m_cleanupTasks.Execute();
    RemoveSiblingData();
    m_cleanupTasks.Clear();
}

// The order matters: destinations are finished before the tasks of closed
// inputs run (which remove what still waits for their pages), and the links
// are cut only after everything the inputs' copies left is written. Each
// step goes on whatever an earlier one gave; only the final close decides
// the result.
bool CSplMrgOutputDocument::Close() {
    if (!IsOpen()) return true;
    m_digests.Close();
    m_destinationManager.Close();
    m_cleanupTasks.Execute();
    g_mergeHelpers->CloseOutputDocument(this);
    m_pOutputIntent = nullptr;
    m_pColorants = new CDictionaryObject();
    m_pSuitableGray = nullptr;
    StoreDestsTree();
    StoreOutline();
    StoreForm();
    StoreStructTree();
    StoreMarkInfo();
    FitCollection();
    RemoveSiblingData();
    // An input that closed on another thread after the tasks ran has queued
    // one more; with the links cut no input can queue any now. What such a
    // task would finish is finished above (destinations, structure), and the
    // destination manager and the file it would reach are closed below, so
    // it is deleted without running.
    m_cleanupTasks.Clear();
    m_objectMap.Clear();
    return PDFDOC::CDocument::Close();
}

// The catalog's Names gets the Dests tree when it has entries.
void CSplMrgOutputDocument::StoreDestsTree() {
    const CObjectPtr root = m_destsTree.Store(this);
    const CObjectPtr catalog = GetCatalog();
    if (root != nullptr && catalog != nullptr) {
        CObjectPtr names = Entry(catalog, "Names");
        if (!IsDictionary(names)) {
            names = new CDictionaryObject();
            catalog->AddEntry("Names", names);
        }
        names->AddEntry("Dests", root);
    }
    m_destsTree.Clear();
}

// As the merge has always done, PageMode is set only where the catalog has
// none: a mode the caller chose stays.
bool CSplMrgOutputDocument::AddOutlineItem(const unsigned short* title, int pageNo, double left,
                                           double bottom, double right, double top, double zoom, int type,
                                           int level, bool open) {
    if (title == nullptr || *title == 0) return ReportInvalidArgument(GetErrorContextPlug().Get(), "text");
    COutline* parent = OutlineParentAt(GetOutlines(), level, GetErrorContextPlug().Get());
    if (parent == nullptr) return false;
    const CObjectPtr destination = MakeDestination(pageNo, left, bottom, right, top, zoom, type);
    if (destination == nullptr) return ReportInvalidArgument(GetErrorContextPlug().Get(), "destination");
    const CObjectPtr dictionary = GetFile()->CreateObject(0, 0, kNoObjectStream);
    if (dictionary == nullptr) return false;
    dictionary->AddEntry("Dest", destination);
    dictionary->AddEntry("Title", CObjectPtr(new CStringObject(CTextString(title))));
    const ZAZ::CObjectPtr<COutlineItem> item(new COutlineItem(dictionary.Get(), this));
    item->SetOpen(open);
    parent->AddChild(item.Get());
    if (const CObjectPtr catalog = GetCatalog();
        catalog != nullptr && catalog->GetEntry("PageMode") == nullptr)
        catalog->AddEntry("PageMode", CObjectPtr(new CNameObject("UseOutlines")));
    return true;
}

// The copied items' dictionaries are unlocked first, so that the store
// writes them.
void CSplMrgOutputDocument::StoreOutline() {
    m_outlinePlacement.Clear();
    COutline* outline = GetOutlines();
    const CObjectPtr catalog = GetCatalog();
    if (outline != nullptr && catalog != nullptr && outline->HasChildren())
        if (PDF::CObject* root = outline->Store(this); root != nullptr)
            catalog->AddEntry("Outlines", CObjectPtr(root));
}

bool CSplMrgOutputDocument::IsFormOfCopies() const {
    return m_pAcroForm != nullptr && Entry(GetCatalog(), "AcroForm").Get() == m_pAcroForm.Get();
}

// Without asking for the tree where the answer is known: asking would read
// the copied fields into it.
bool CSplMrgOutputDocument::HasOwnFormFields() {
    if (Entry(GetCatalog(), "AcroForm") == nullptr || IsFormOfCopies()) return false;
    return HasFormFields() && !IsFormOfCopies();
}

// Cleared first: committing the loaded tree asks for it again. A form whose
// fields were created or copied on their own keeps them (the copies then
// come to the close as before); an empty one gives way.
void CSplMrgOutputDocument::OnGetFormFields() {
    if (!m_bFormFieldsCopied) return;
    m_bFormFieldsCopied = false;
    const CObjectPtr catalog = GetCatalog();
    if (catalog == nullptr || m_pAcroForm == nullptr || m_pFormFields->IsEmpty()) return;
    auto* loaded = dynamic_cast<CFormFieldRoot*>(GetLoadedFormFields());
    if (!IsFormOfCopies() && catalog->GetEntry("AcroForm") != nullptr &&
        (loaded == nullptr || loaded->GetChildCount() > 0))
        return;
    if (loaded != nullptr) loaded->CommitTree();
    ReleaseFormFields();
    m_pAcroForm->AddEntry("Fields", m_pFormFields->Link(nullptr));
    catalog->AddEntry("AcroForm", m_pAcroForm);
}

// The default resources chosen for the form were kept locked while more
// forms merged into them. The catalog gets the form only when fields were
// copied into it. A field tree read from it leaves what the host changed in
// the dictionaries, and goes: the records write them.
void CSplMrgOutputDocument::StoreForm() {
    if (IsFormOfCopies()) {
        if (auto* loaded = dynamic_cast<CFormFieldRoot*>(GetLoadedFormFields())) loaded->CommitTree();
        ReleaseFormFields();
    }
    if (m_pFormResources != nullptr && m_pFormResources->GetType() == eIndirect) {
        m_pFormResources->Unlock();
        m_pFormResources->Store(true);
    }
    m_pFormResources = nullptr;
    const CObjectPtr catalog = GetCatalog();
    if (!m_pFormFields->IsEmpty() && catalog != nullptr && m_pAcroForm != nullptr) {
        m_pAcroForm->AddEntry("Fields", m_pFormFields->Store(this, nullptr));
        catalog->AddEntry("AcroForm", m_pAcroForm);
    }
    m_pFormFields->Clear();
    m_pAcroForm = nullptr;
}

// The root gets the copied elements as /K and the finished parent tree;
// without elements no page is tagged, so the document gets neither root nor
// MarkInfo.
void CSplMrgOutputDocument::StoreStructTree() {
    const CObjectPtr root = m_pStructTreeRoot;
    const CObjectPtr catalog = GetCatalog();
    if (root != nullptr && m_pStructKids->GetSize() != 0) {
        UnlockStructElems(m_pStructKids.Get());
        root->AddEntry("K", m_pStructKids);
        if (const CObjectPtr tree = m_parentTree.Finalize(); tree != nullptr)
            root->AddEntry("ParentTree", tree);
        root->AddEntry("ParentTreeNextKey",
                       CObjectPtr(new CIntegerObject(m_parentTree.GetParentTreeNextKey())));
        if (const CObjectPtr roleMap = root->GetEntry("RoleMap");
            roleMap != nullptr && roleMap->GetType() == eIndirect) {
            roleMap->Unlock();
            roleMap->Store(true);
        }
        root->Unlock();
        root->Store(true);
        if (catalog != nullptr) catalog->AddEntry("StructTreeRoot", root);
    } else {
        if (root != nullptr) {
            root->Unlock();
            if (catalog != nullptr) catalog->DeleteEntry("StructTreeRoot");
        }
        m_bMarked = false;
    }
    m_pStructTreeRoot = nullptr;
    m_parentTree.Clear();
    m_pStructKids = new CArrayObject();
}

void CSplMrgOutputDocument::StoreMarkInfo() {
    const CObjectPtr catalog = GetCatalog();
    if (m_bMarked && catalog != nullptr) {
        const CObjectPtr info(new CDictionaryObject());
        info->AddEntry("Marked", CObjectPtr(new CBooleanObject(true)));
        catalog->AddEntry("MarkInfo", info);
    }
    m_bMarked = false;
}

// A portable collection survives only in a document without embedded files
// and with at most one page, and then loses an initial document that is
// not among its files. The rule reads inverted (a collection is its
// embedded files) but is kept as it stands.
void CSplMrgOutputDocument::FitCollection() {
    const CObjectPtr catalog = GetCatalog();
    const CObjectPtr collection = Entry(catalog, "Collection");
    if (collection == nullptr) return;
    // The page count first: counting the embedded files reads every page's
    // annotations.
    if (GetPageCount() > 1 || GetEmbeddedFilesTree().GetCount() > 0 || GetEmbeddedFilesCount() > 0) {
        catalog->DeleteEntry("Collection");
        return;
    }
    const CObjectPtr initial = Entry(collection, "D");
    if (initial != nullptr && GetEmbeddedFile(initial) == nullptr) collection->DeleteEntry("D");
}

CObjectPtr CSplMrgOutputDocument::CreateSaveOp() {
    if (m_pSaveOp != nullptr) return m_pSaveOp;
    CFile* file = GetFile();
    const CObjectPtr save = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (save == nullptr) return save;
    const CByteStreamPtr data(new ZAZ::CMemoryStream("q\n", 2));
    save->Encode(data.Get(), nullptr, CObjectPtr());
    save->Store(true);
    m_pSaveOp = save;
    return save;
}

void CSplMrgOutputDocument::ScheduleInputDocumentCleanup(CSplMrgInputDocument* input) {
    m_cleanupTasks.Push(new CClanupInputFileTask(input, this));
}

void CSplMrgOutputDocument::RemoveSiblingData() {
    CutSiblings(m_siblings, [](CSiblingLock& lock) { lock.ClearOutput(); });
    if (CFile* file = GetFile()) file->RemoveInputFiles();
}

void CSplMrgOutputDocument::ForgetSibling(CSplMrgInputDocument* input) {
    const int index = FindSibling(m_siblings, input);
    if (index < 0) return;
    CSiblingLock* lock = SiblingAt(m_siblings, index);
    m_siblings.Delete(&input, sizeof input);
    lock->OnRelease();
}

// ---- Linking -------------------------------------------------------------------

bool LinkDocuments(CSplMrgInputDocument& input, CSplMrgOutputDocument& output) {
    output.m_cleanupTasks.Execute();
    CFile* outputFile = output.GetFile();
    if (input.GetFile() == nullptr || outputFile == nullptr) return false;
    const int index = FindSibling(input.m_siblings, &output);
    // A lock whose output side is gone belonged to an output that ended at
    // this address; it is replaced.
    if (index >= 0 && SiblingAt(input.m_siblings, index)->GetOutput() != nullptr) return true;
    const ZAZ::CObjectPtr<CSiblingLock> lock(new CSiblingLock(&input, &output));
    SetSibling(input.m_siblings, &output, lock.Get());
    SetSibling(output.m_siblings, &input, lock.Get());
    return AssociateDocuments(input, output);
}

bool AssociateDocuments(CSplMrgInputDocument& input, CSplMrgOutputDocument& output) {
    CFile* outputFile = output.GetFile();
    if (outputFile == nullptr || !outputFile->AddInputFile(input.GetFile())) return false;
    g_mergeHelpers->AssociateDocuments(&input, &output);
    return true;
}

}  // namespace PDF
