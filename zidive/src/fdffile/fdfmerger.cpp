/*
 * Builds a new PDF page by page from an input document, and copies single annotations for an
 * exchange file. For a page, BeginPage creates the output page and copies what it holds except
 * Annots, an OnCopyPage override supplies the annotations, and EndPage adds the page to the tree
 * and unloads it. CMerger fills that gap through CPageMerge, which joins the page's own
 * annotations with those of the exchange files and replaces by name; CDocumentCopier fills it with
 * a chosen subset. CAnnotCopier serves the other direction: two flags decide which entries of an
 * annotation are copied, and they are saved and restored around each nested copy.
 */
#include "zidive/fdffile/fdfmerger.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/fdffile/fdfcopier.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace FDF {

using PDF::CObjectPtr;

namespace {

CObjectPtr ValueOf(const CObjectPtr& value) {
    return value != nullptr && value->IsReference() ? value->GetValueObject() : value;
}

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

// Keys the general loop in BeginPage must skip: the boxes, Resources and Rotate are copied there
// separately, and Annots is left to OnCopyPage. Parent leads up into the input's page tree, which
// must not be copied along with a page.
bool IsFramed(const char* key) {
    for (const char* framed : {"CropBox", "MediaBox", "Parent", "Resources", "Rotate", "Type", "Annots"})
        if (KeyIs(key, framed)) return true;
    return false;
}

// An annotation's NM as text; empty without.
std::u16string AnnotationName(const CObjectPtr& annotation) {
    const CObjectPtr name = PDF::Entry(ValueOf(annotation), "NM");
    if (name == nullptr || !name->IsString()) return std::u16string();
    PDF::CTextString text;
    text = name->GetStringValue();
    // The text is read as zero-terminated 16-bit units, so a name ends at its first zero unit.
    const auto* units = reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(text));
    return units != nullptr ? std::u16string(units) : std::u16string();
}

}  // namespace

// ------------------------------------------------------------ page frames

CObjectPtr CPageFrameCopier::BeginPage(int page, CObjectPtr& input) {
    Bind();
    PDF::CBTree* inputTree = m_pInputDocument->GetPageTree();
    PDF::CBTree* outputTree = m_pOutputDocument->GetPageTree();
    if (inputTree == nullptr || outputTree == nullptr) return CObjectPtr();
    // Handed back to the caller, which reads Annots from it and later passes it to EndPage.
    input = inputTree->GetPage(page);
    if (input == nullptr) return CObjectPtr();
    CObjectPtr output = outputTree->CreatePage(input);
    if (output == nullptr) return CObjectPtr();
    // Through references as they are: a shared resource dictionary stays
    // one object.
    for (const char* key : {"CropBox", "MediaBox", "Resources"}) {
        // A PDF page may inherit these three and Rotate from its parent nodes, so they are asked
        // for through GetAttribute instead of being read from the page's dictionary.
        const CObjectPtr value = PDF::CPage::GetAttribute(input, key);
        if (const CObjectPtr copy = value != nullptr ? OnTraverse(value) : CObjectPtr(); copy != nullptr)
            output->AddEntry(key, copy);
    }
    // The page's own rotation as it stands: the merger neither normalises
    // Rotate nor turns the page.
    const CObjectPtr rotate = PDF::CPage::GetAttribute(input, "Rotate");
    // Zero is the default rotation in PDF, so it is left out, as is a value that is no integer.
    if (PDF::IsInteger(rotate) && rotate->Tell() != 0) output->AddEntry("Rotate", OnTraverse(rotate));
    const CObjectPtr value = ValueOf(input);
    if (!PDF::IsDictionary(value)) return output;
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        if (IsFramed(key)) continue;
        // A null copy means that the entry is to be dropped, so nothing is added for it.
        if (const CObjectPtr copy = OnDictionaryElement(key, value->GetValue(position)); copy != nullptr)
            output->AddEntry(key, copy);
    }
    return output;
}

// Comes last for a page: both page objects are unloaded here, whether or not the tree accepted the
// new one, so all entries must be set before.
bool CPageFrameCopier::EndPage(const CObjectPtr& input, CObjectPtr& output) {
    const int added = m_pOutputDocument->GetPageTree()->AddPage(output, -1);
    input->Unload();
    output->Unload();
    return added > 0;
}

// ------------------------------------------------------------------ merger

// The annotations of one new page while exchange-file annotations join
// them. The page's own annotations keep their slots, identified by object
// and found by name, so that deleting a popup's slot never moves another
// one; the others follow them in the order they came.
class CMerger::CPageMerge {
public:
    // The array passed in already holds the output's copies, or is null when the page had no
    // Annots array. With a map, the page's own annotations and their popups are recorded under
    // source 0.
    CPageMerge(CMerger& merger, int page, const CObjectPtr& output, const CObjectPtr& annots)
        : m_merger(merger), m_nPage(page), m_output(output) {
        const int count = PDF::IsArray(annots) ? annots->GetSize() : 0;
        m_slots.reserve(static_cast<std::size_t>(count));
        for (int index = 0; index < count; ++index) {
            const CObjectPtr entry = annots->GetAt(index);
            m_slots.push_back(entry);
            if (m_merger.m_pMap == nullptr) continue;
            Record(entry, 0);
            Record(PDF::Entry(ValueOf(entry), "Popup"), 0);
        }
        // True for an empty array too, so that Finish still writes Annots for a page that had an
        // empty one.
        m_bHadAnnots = annots != nullptr;
    }

    // One exchange-file annotation from source (2 for the first file).
    void Add(CObjectPtr annotation, long source);
    // Sets the page's Annots: the slots left, then what was appended.
    void Finish();

private:
    // Maps an object number to the source it came from. Direct objects share number 0 and would
    // overwrite each other, so they are not recorded.
    void Record(const CObjectPtr& object, long source) {
        if (m_merger.m_pMap != nullptr && object != nullptr && object->GetObjNumber() > 0)
            (*m_merger.m_pMap)[object->GetObjNumber()] = source;
    }
    void Forget(const CObjectPtr& object) {
        if (m_merger.m_pMap != nullptr && object != nullptr) m_merger.m_pMap->erase(object->GetObjNumber());
    }
    void CreateAppearance(const CObjectPtr& annotation);
    // Binds the annotation to the new page and writes it.
    void Bind(const CObjectPtr& annotation);
    void IndexSlots();
    // Puts occupant (may be null) into slot, keeping the indices true.
    void Occupy(std::size_t slot, const CObjectPtr& occupant);
    // The slot holding object, or -1.
    long long SlotOf(const CObjectPtr& object) const;
    void RedirectReplies();

    CMerger& m_merger;
    int m_nPage;
    CObjectPtr m_output;
    bool m_bHadAnnots = false;
    // An entry becomes null when a replaced annotation's popup has no successor; Finish skips it.
    // Nothing is erased from the vector, since both indices hold positions in it.
    std::vector<CObjectPtr> m_slots;
    // Holds no null entries, and is not indexed by name: annotations placed here are not replaced
    // by later ones of the same name.
    std::vector<CObjectPtr> m_appended;
    // Built at the first named annotation: the slots by their occupant's
    // name (the first is the one replaced) and by its object.
    bool m_bIndexed = false;
    // The sets are ordered, so their first element is the lowest slot with that name. A set may be
    // left empty once its occupants have been replaced.
    std::unordered_map<std::u16string, std::set<std::size_t>> m_byName;
    std::unordered_map<int, std::size_t> m_byObject;
    // Replaced annotations by object number, with their replacements.
    std::unordered_map<int, CObjectPtr> m_replaced;
};

// A failure is logged and nothing more: the annotation still joins the page, without a new
// appearance.
void CMerger::CPageMerge::CreateAppearance(const CObjectPtr& annotation) {
    PDF::CDocument* document = m_merger.GetOutputDocument();
    const ZAZ::CObjectPtr<PDF::CAnnotation> model(PDF::CAnnotation::Create(annotation.Get(), document));
    if (model == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to create annotation for annotation object {:d} on page {:d}",
                       annotation->GetObjNumber(), m_nPage);
        return;
    }
    // Only markup annotations get an appearance here.
    if (!model->IsMarkup()) return;
    if (model->CreateAppearance(PDF::eAnnotAPNormal, nullptr, true))
        model->Store(document);
    else
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to create annotation appearance for annotation object {:d} on page {:d}",
                       annotation->GetObjNumber(), m_nPage);
}

// Page is the exchange file's page index; in the PDF the annotation refers to its page object
// through P instead.
void CMerger::CPageMerge::Bind(const CObjectPtr& annotation) {
    annotation->DeleteEntry("Page");
    annotation->AddEntry("P", m_output);
}

// Brings one annotation into its final state, stores it, and then finds its place: the slot of a
// page annotation with the same NM, or the end of the list. Anything that is no dictionary is
// ignored.
void CMerger::CPageMerge::Add(CObjectPtr annotation, long source) {
    if (!PDF::IsDictionary(ValueOf(annotation))) return;
    PDF::CFile* file = m_merger.GetOutputFile();
    // A direct dictionary of the file becomes an object of its own: the
    // page and a popup refer to it.
    if (!annotation->IsReference()) {
        const CObjectPtr object = file->CreateObject(0, 0, CCopier::kCategory);
        if (object == nullptr) return;
        object->SetValueObject(annotation);
        annotation = object;
    }
    // An annotation that brings its own AP keeps it. A missing one is made before the annotation
    // is stored below.
    if (annotation->GetEntry("AP") == nullptr) CreateAppearance(annotation);
    CObjectPtr popup = annotation->GetEntry("Popup");
    // A popup that is the annotation itself or no dictionary is none.
    if (popup == annotation || !PDF::IsDictionary(ValueOf(popup)) || !popup->IsReference()) popup = nullptr;
    // Annotation and popup are both bound before either is stored, so that what is written already
    // names the new page.
    Bind(annotation);
    if (popup != nullptr) Bind(popup);
    annotation->Store(true);
    Record(annotation, source);
    if (popup != nullptr) {
        popup->Store(true);
        Record(popup, source);
    }

    const std::u16string name = AnnotationName(annotation);
    // Without slots there is nothing to replace, and the index need not be built.
    if (!name.empty() && !m_slots.empty()) {
        IndexSlots();
        const auto named = m_byName.find(name);
        // Occupy can empty a set without removing its name, so finding the name is not enough.
        if (named != m_byName.end() && !named->second.empty()) {
            // With the same name in slots 1 and 4, slot 1 is replaced and slot 4 stays. The number
            // is copied because Occupy changes the set it comes from.
            const std::size_t slot = *named->second.begin();
            // A pointer of its own, not a reference into m_slots: the slot is overwritten below
            // while the old annotation is still needed for its popup.
            const CObjectPtr replaced = m_slots[slot];
            Forget(replaced);
            m_replaced[replaced->GetObjNumber()] = annotation;
            const CObjectPtr previous = PDF::Entry(ValueOf(replaced), "Popup");
            // With slots A, popup of A, C and a new B named like A, the result is B, popup of B,
            // C. If B has no popup, the second slot becomes null and C keeps its index.
            Occupy(slot, annotation);
            const long long popupSlot = previous != nullptr ? SlotOf(previous) : -1;
            if (popupSlot >= 0) {
                Forget(previous);
                Occupy(static_cast<std::size_t>(popupSlot), popup);
            } else if (popup != nullptr) {
                // The replaced annotation had no popup in a slot, so the new popup goes to the
                // end, apart from its parent.
                m_appended.push_back(popup);
            }
            return;
        }
    }
    m_appended.push_back(annotation);
    if (popup != nullptr) m_appended.push_back(popup);
}

// Runs once per page; from then on Occupy keeps both indices current. If an object is listed
// twice, emplace keeps its first slot.
void CMerger::CPageMerge::IndexSlots() {
    if (m_bIndexed) return;
    m_bIndexed = true;
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        const CObjectPtr& occupant = m_slots[slot];
        if (const std::u16string name = AnnotationName(occupant); !name.empty()) m_byName[name].insert(slot);
        if (occupant != nullptr && occupant->GetObjNumber() > 0)
            m_byObject.emplace(occupant->GetObjNumber(), slot);
    }
}

// The index finds the slot by number, and the occupant is then compared with the object itself.
// Direct objects have no number to look up and give -1.
long long CMerger::CPageMerge::SlotOf(const CObjectPtr& object) const {
    const auto found =
        object->GetObjNumber() > 0 ? m_byObject.find(object->GetObjNumber()) : m_byObject.end();
    return found != m_byObject.end() && m_slots[found->second] == object
               ? static_cast<long long>(found->second)
               : -1;
}

// The old occupant's keys are removed before the slot is overwritten, because its name and number
// are read through the slot. The object index is erased only if it points to this slot, as the
// same object may also be listed in another.
void CMerger::CPageMerge::Occupy(std::size_t slot, const CObjectPtr& occupant) {
    if (const CObjectPtr& old = m_slots[slot]; old != nullptr) {
        if (const std::u16string name = AnnotationName(old); !name.empty()) m_byName[name].erase(slot);
        if (const auto found = m_byObject.find(old->GetObjNumber());
            found != m_byObject.end() && found->second == slot)
            m_byObject.erase(found);
    }
    m_slots[slot] = occupant;
    if (occupant == nullptr) return;
    if (const std::u16string name = AnnotationName(occupant); !name.empty()) m_byName[name].insert(slot);
    if (occupant->GetObjNumber() > 0) m_byObject[occupant->GetObjNumber()] = slot;
}

void CMerger::CPageMerge::RedirectReplies() {
    // A replaced annotation stays in the file, unlisted; the replies that
    // named it answer its replacement instead.
    const auto redirect = [this](const CObjectPtr& annotation) {
        const CObjectPtr irt = PDF::Entry(ValueOf(annotation), "IRT");
        if (irt == nullptr) return;
        const auto found = m_replaced.find(irt->GetObjNumber());
        // A replacement may itself reply to the annotation it replaces; it is left alone, as it
        // would otherwise become a reply to itself.
        if (found == m_replaced.end() || found->second == annotation) return;
        annotation->AddEntry("IRT", found->second);
        // Annotations that came through Add were stored there, so the changed IRT has to be stored
        // again.
        annotation->Store(true);
    };
    for (const CObjectPtr& annotation : m_slots)
        if (annotation != nullptr) redirect(annotation);
    for (const CObjectPtr& annotation : m_appended) redirect(annotation);
}

// Call once, after the last Add: replies are redirected over the complete lists. A page that had
// no Annots and gained nothing gets none.
void CMerger::CPageMerge::Finish() {
    if (!m_replaced.empty()) RedirectReplies();
    if (!m_bHadAnnots && m_appended.empty()) return;
    const CObjectPtr annots(new PDF::CArrayObject());
    for (const CObjectPtr& annotation : m_slots)
        if (annotation != nullptr) annots->Add(annotation);
    for (const CObjectPtr& annotation : m_appended) annots->Add(annotation);
    m_output->AddEntry("Annots", annots);
}

CMerger::CMerger(ZAZ::IErrorContext* context, const ZAZ::CObjectArray<CFile*>& files)
    : CPageFrameCopier(context), m_files(files) {}

CMerger::CMerger(PDF::CDocument* input, PDF::CDocument* output, const ZAZ::CObjectArray<CFile*>& files)
    : CPageFrameCopier(input, output), m_files(files) {}

// The merger closes the exchange files it was given, so they must not be closed or needed
// elsewhere while it works, nor expected to be open afterwards.
CMerger::~CMerger() {
    for (int index = 0; index < m_files.size(); ++index)
        if (CFile* file = m_files[index]) file->Close();
    m_files.Clear();
}

bool CMerger::Open(PDF::IByteStream* stream, const PDF::CTextString& password) {
    // Kept because SaveAs needs it again to protect the copy and to test whether it carries the
    // owner's rights.
    m_password = password;
    return PDF::CDocumentCopier::Open(stream, password);
}

bool CMerger::OwnerPassword(PDF::CTextString& password) const {
    bool owner = false;
    PDF::CSecurityHandler* handler = GetInputFile()->GetHandler();
    // Authenticating is not enough, as the user password does that too; the owner flag must also
    // be set for the password to be reused as the owner's.
    if (handler != nullptr && handler->Authenticate(m_password, &owner) && owner) {
        password = m_password;
        return true;
    }
    // One nobody knows: an empty one would be the user password.
    unsigned char bytes[kOwnerPasswordBytes];
    // Without random bytes there is no owner password, and SaveAs gives up before it writes the
    // copy.
    if (!ZAZ::CLibrary::GetInstance()->GetSecureRandomBytes(bytes, sizeof bytes)) return false;
    // Each byte becomes two hexadecimal digits, the high half first: 0x3f gives index 3 and index
    // 15, hence "3f".
    std::string text;
    for (const unsigned char byte : bytes)
        text += "0123456789abcdef"[byte >> 4], text += "0123456789abcdef"[byte & 15];
    password = text.c_str();
    return true;
}

bool CMerger::SaveAs(const PDF::CByteStreamPtr& stream, TObjectNumberMap* map) {
    // The input's encryption (-2: its permissions, key length and methods)
    // under the password that opened it, so that the copy opens with it as
    // the input did and grants no more: the owner's rights only when that
    // password was the owner's. An input in clear stays in clear.
    PDF::CTextString user, owner;
    if (m_pInputDocument->IsOpen() && GetInputFile()->IsEncrypted()) {
        user = m_password;
        if (!OwnerPassword(owner)) return false;
    }
    // The caller's map is borrowed for this one save and may be null, in which case CPageMerge
    // records nothing. The pointer is cleared afterwards so that it cannot outlive the call.
    m_pMap = map;
    const bool saved = PDF::CDocumentCopier::SaveAs(stream, user, owner, -2, 128, nullptr, nullptr);
    m_pMap = nullptr;
    return saved;
}

bool CMerger::OnCopyPage(int page) {
    CObjectPtr input;
    CObjectPtr output = BeginPage(page, input);
    if (output == nullptr) return false;
    // The page's Annots becomes a new array of the copies, written with
    // the page: an indirect one would be written before the exchange-file
    // annotations join it.
    const CObjectPtr annots = ValueOf(input->GetEntry("Annots"));
    CPageMerge merge(*this, page, output, PDF::IsArray(annots) ? OnTraverse(annots) : CObjectPtr());
    // Numbers follow the position in the file list, and null files count too: with three files of
    // which the second is null, the sources are 2 and 4. Later files are added later, so they
    // replace what an earlier one put into a slot under the same name.
    long source = 2;
    for (int index = 0; index < m_files.size(); ++index, ++source) {
        CFile* file = m_files[index];
        if (file == nullptr) continue;
        ZAZ::CObjectArray<PDF::CObject*> list;
        file->CopyAnnotsForPage(page, GetOutputDocument(), list);
        for (int position = 0; position < list.size(); ++position)
            merge.Add(CObjectPtr(list[position]), source);
    }
    // Annots must be set before EndPage adds the page to the tree and unloads it.
    merge.Finish();
    return EndPage(input, output);
}

// ------------------------------------------------------- filtered document

CDocumentCopier::CDocumentCopier(PDF::CDocument* input, PDF::CDocument* output)
    : CPageFrameCopier(input, output) {}

// The indices are zero-based positions in a page's Annots and apply to each page copied until they
// are set again. Null and an empty list both mean no filter. They are sorted for the binary search
// in OnCopyPage.
void CDocumentCopier::SetAnnotIndices(const std::vector<int>* indices) {
    m_indices = indices != nullptr ? *indices : std::vector<int>();
    std::sort(m_indices.begin(), m_indices.end());
}

bool CDocumentCopier::OnCopyPage(int page) {
    CObjectPtr input;
    CObjectPtr output = BeginPage(page, input);
    if (output == nullptr) return false;
    const CObjectPtr annots = ValueOf(input->GetEntry("Annots"));
    const CObjectPtr kept(new PDF::CArrayObject());
    const int count = PDF::IsArray(annots) ? annots->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        // With indices 5 and 1, sorted to 1 and 5, a page of four annotations keeps just the one
        // at index 1; the 5 has no effect there.
        if (!m_indices.empty() && !std::binary_search(m_indices.begin(), m_indices.end(), index)) continue;
        if (const CObjectPtr copy = OnTraverse(annots->GetAt(index)); copy != nullptr) kept->Add(copy);
    }
    if (kept->GetSize() > 0) output->AddEntry("Annots", kept);
    return EndPage(input, output);
}

// ------------------------------------------------------ annotations to FDF

CAnnotCopier::CAnnotCopier(PDF::CFile* input, PDF::CFile* output)
    : PDF::CObjectCopier(input, output, PDF::kNoObjectStream) {
    // The copies are still changed after this: CFdfFile adds their Page entry and lists them, and
    // then stores them page by page.
    m_bStore = false;
}

// Copies in annotation mode, with AP kept for stamps alone. It is re-entered for a Popup, Parent
// or IRT, so the flags of the outer annotation are saved and put back; the popup of a stamp is
// judged by its own subtype.
PDF::CObjectPtr CAnnotCopier::CopyAnnot(const CObjectPtr& annotation) {
    const bool annotationMode = m_bAnnotation, keepAppearance = m_bKeepAppearance;
    m_bAnnotation = true;
    m_bKeepAppearance = PDF::NameIs(PDF::Entry(ValueOf(annotation), "Subtype"), "Stamp");
    CObjectPtr copy = OnTraverse(annotation);
    m_bAnnotation = annotationMode;
    m_bKeepAppearance = keepAppearance;
    return copy;
}

// The counterpart of CopyAnnot: copies with both flags off, so that no entry is dropped by the
// annotation rules, and then restores them.
PDF::CObjectPtr CAnnotCopier::Traverse(const CObjectPtr& object) {
    const bool annotationMode = std::exchange(m_bAnnotation, false);
    const bool keepAppearance = std::exchange(m_bKeepAppearance, false);
    CObjectPtr copy = OnTraverse(object);
    m_bAnnotation = annotationMode;
    m_bKeepAppearance = keepAppearance;
    return copy;
}

PDF::CObjectPtr CAnnotCopier::OnDictionaryObject(const CObjectPtr& value) {
    // Entries that give nothing are dropped rather than written as null.
    CObjectPtr copy = new PDF::CDictionaryObject();
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        if (const CObjectPtr entry = OnDictionaryElement(key, value->GetValue(position)); entry != nullptr)
            copy->AddEntry(key, entry);
    }
    return copy;
}

PDF::CObjectPtr CAnnotCopier::OnDictionaryElement(const char* key, const CObjectPtr& value) {
    if (!m_bAnnotation) return PDF::CObjectCopier::OnDictionaryElement(key, value);
    // P would pull the source page into the exchange file, and Page is set anew from the page
    // number by CFdfFile.
    if (KeyIs(key, "P") || KeyIs(key, "Page")) return CObjectPtr();
    // CMerger creates an appearance for markup annotations that arrive without one, so AP is kept
    // just for stamps.
    if (KeyIs(key, "AP") && !m_bKeepAppearance) return CObjectPtr();
    // These refer to other annotations, so the same rules must apply to them; otherwise their own
    // P would bring in the page after all.
    if (KeyIs(key, "Popup") || KeyIs(key, "Parent") || KeyIs(key, "IRT")) return CopyAnnot(value);
    const bool keepAppearance = m_bKeepAppearance;
    // The rules hold for the annotation's own keys alone. A dictionary nested in one of its values
    // may use a key such as P for something else, and must keep it.
    m_bAnnotation = false;
    CObjectPtr copy = PDF::CObjectCopier::OnDictionaryElement(key, value);
    // Known to have been true, since the first line of the method returns otherwise.
    m_bAnnotation = true;
    m_bKeepAppearance = keepAppearance;
    return copy;
}

}  // namespace FDF
