// The page copy of a merge: a range of input pages prepared, each page
// dictionary copied with its boxes, rotation, resources and entries into an
// output page, the pages appended to the output's page tree, and the
// document-level parts a page copy brings along (optional content and the
// output intent).
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bseerror.h"
#include "radeze/bsefile.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfatransparency.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// Page objects go into this object-stream category of the output.
constexpr TObjStmCategory kPageCategory = 9;

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

bool IsOneOf(const char* key, std::initializer_list<const char*> keys) {
    for (const char* listed : keys)
        if (KeyIs(key, listed)) return true;
    return false;
}

// The value itself for a reference to an array: such arrays are copied as
// direct arrays of the output page.
CObjectPtr DirectArray(const CObjectPtr& value) {
    if (value != nullptr && value->GetType() == eIndirect && IsArray(value)) return value->GetValueObject();
    return value;
}

// A rotation in 0 to 359 from a page's /Rotate and the copier's own. A
// value that is no multiple of 90 counts as 0; the sum is taken in 64 bits,
// as /Rotate may be any integer.
int NormalizedRotation(const CObjectPtr& rotate, int extra) {
    std::int64_t own = IsInteger(rotate) ? rotate->GetIntegerValue() : 0;
    if (own % 90 != 0) own = 0;
    const std::int64_t sum = (own + extra) % 360;
    return static_cast<int>(sum < 0 ? sum + 360 : sum);
}

bool IsTerminalWidget(const CObjectPtr& annotation) {
    return NameIs(Entry(annotation, "Subtype"), "Widget") && !IsArray(Entry(annotation, "Kids"));
}

CObjectPtr NewArray() {
    return CObjectPtr(new CArrayObject());
}

// The array under key of dictionary, a new empty one set there when absent.
CObjectPtr EnsureArray(const CObjectPtr& dictionary, const char* key) {
    CObjectPtr array = Entry(dictionary, key);
    if (IsArray(array)) return array;
    array = NewArray();
    dictionary->AddEntry(key, array);
    return array;
}

}  // namespace

// ------------------------------------------------------------ page ranges

bool CSplMrgCopier::IsRangeValid(int first, int& last) {
    const int count = GetInputDocument()->GetPageCount();
    if (count == 0) {
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kNoPages));
        return false;
    }
    if (last < 1 || last > count) last = count;
    if (first < 1 || first > count || last < first) {
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kNoSuchPage));
        return false;
    }
    return true;
}

bool CSplMrgCopier::CopyPages(int first, int last) {
    if (!GetInputDocument()->IsOpen() || !GetOutputDocument()->IsOpen()) return false;
    if (!IsRangeValid(first, last) || !OnSetupCopyPages(first, last, true)) return false;
    std::vector<CObjectPtr> pages;
    bool copied = true;
    for (int page = first; page <= last && copied; ++page) {
        pages.push_back(OnDoCopyPage(page));
        copied = pages.back() != nullptr;
    }
    // The teardown runs also after a failed page: the range's associations
    // must be forgotten either way.
    copied = OnTeardownCopyPages(first, last) && copied;
    return copied && AppendPages(pages);
}

bool CSplMrgCopier::AppendPages(std::vector<CObjectPtr>& pages) {
    CBTree* output = GetOutputDocument()->GetPageTree();
    for (CObjectPtr& page : pages)
        if (output->AddPage(page, -1) <= 0) return false;
    return true;
}

bool CSplMrgCopier::OnSetupCopyPages(int first, int last, bool withPageTransforms) {
    if (!GetInputDocument()->IsOpen() || !GetOutputDocument()->IsOpen()) return false;
    if (!BindDocuments()) return false;
    if (!OnCopyFileversion(~0U)) return false;
    // The input's digests are kept in blocks made on demand, so a file
    // naming a huge object number does not cost a table of that size.
    m_pSplMrgInput->GetDigests().Init(m_pSplMrgInput);
    m_pSplMrgOutput->GetDigests().Init(m_pSplMrgOutput);
    if ((m_nFlags & kCopyLogicalStructure) != 0) OnCopyLogicalStructure();
    ResetFormState();
    m_unkeyedPages.clear();
    std::unordered_set<int> numbers;
    for (int page = first; page <= last; ++page) SetUpPage(page, withPageTransforms, numbers);
    OnPrepareColorSpaceAdjustments();
    OnCopyNamedDestinations(first, last);
    if ((m_nFlags & (kCopyFormFields | kCopyUnsignedSignatures)) != 0) OnCopyFormFields(first, last);
    if ((m_nFlags & kCopyOptionalContent) != 0 && GetInputDocument()->GetOCGCount() > 0) {
        const bool store = std::exchange(m_bStore, false);
        if (!OnMergeOCProperties()) CopyOC(nullptr, false);
        m_bStore = store;
    }
    return true;
}

// Forgets what an earlier range made of the page and its annotations, so
// that they are copied anew, and makes the output page that references met
// in the range resolve to. A page written into its node has no number to
// find its output page by, and a page object listed again in the range is
// set up already, its references resolving to its first listing: each is
// copied into a page of its own, that nothing refers to (numbers: the page
// objects set up so far).
void CSplMrgCopier::SetUpPage(int number, bool withPageTransform, std::unordered_set<int>& numbers) {
    const CObjectPtr source = GetInputDocument()->GetPageTree()->GetPage(number);
    if (source == nullptr) return;
    const int objectNumber = source->GetObjNumber();
    if (objectNumber <= 0 || !numbers.insert(objectNumber).second) m_unkeyedPages.insert(number);
    if (objectNumber > 0 && m_unkeyedPages.contains(number)) return;
    m_pOutput->RemoveAssociation(m_pInput, source);
    const CObjectPtr annotations = source->GetEntry("Annots");
    if (annotations != nullptr && annotations->GetObjNumber() > 0)
        m_pOutput->RemoveAssociation(m_pInput, annotations);
    const int count = IsArray(annotations) ? annotations->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr annotation = annotations->GetAt(index);
        if (annotation == nullptr || annotation->GetObjNumber() <= 0 ||
            Entry(annotation, "Subtype") == nullptr)
            continue;
        bool forget = true;
        if (IsTerminalWidget(annotation)) {
            // A signed signature's widget keeps what it was copied to.
            if (!NameIs(GetInheritedAttr("FT", annotation), "Sig"))
                forget = (m_nFlags & kCopyFormFields) != 0;
            else
                forget = !IsDictionary(GetInheritedAttr("V", annotation)) &&
                         (m_nFlags & kCopyUnsignedSignatures) != 0;
        }
        if (forget) m_pOutput->RemoveAssociation(m_pInput, annotation);
        if (IsTerminalWidget(annotation)) OnSetupWidgetAnnot(annotation, number);
    }
    if (objectNumber <= 0) return;
    bool created = false;
    const CObjectPtr page =
        m_pOutput->CreateOutputObject(m_pInput, source->GetObjNumber(), created, kPageCategory);
    if (page == nullptr) return;
    page->Lock();
    if (!withPageTransform) return;
    CRect box;
    CPage(source).GetCropBox(box);
    m_pSplMrgOutput->GetDestinationManager().SetPageTransform(m_nInputFileNo, source->GetObjNumber(),
                                                              page->GetObjNumber(), page,
                                                              CTransformMatrix::Identity, 0, box);
}

// ------------------------------------------------------------- one page

CObjectPtr CSplMrgCopier::OnDoCopyPage(int number) {
    const CPageScope scope(*this, number);
    if (!BindDocuments()) return CObjectPtr();
    const CObjectPtr source = GetInputDocument()->GetPageTree()->GetPage(number);
    if (source == nullptr) return CObjectPtr();
    CBTree* tree = GetOutputDocument()->GetPageTree();
    CObjectPtr page = m_unkeyedPages.contains(number) ? tree->CreatePage() : tree->CreatePage(source);
    // A page written into its node is its own dictionary.
    const CObjectPtr entries = DirectValue(source);
    if (page == nullptr || !IsDictionary(entries)) return CObjectPtr();
    CopyPageAttributes(source, page);
    for (int position = entries->GetBegin(); position != entries->GetEnd();
         position = entries->GetNext(position)) {
        if (!CopyPageEntry(source, page, entries->GetKey(position), entries->GetValue(position))) {
            source->Unload();
            return CObjectPtr();
        }
    }
    if ((m_nFlags & kFlattenBits) != 0) DrawFlattenedAnnotations(number, source, page);
    SetPageGroup(page);
    source->Unload();
    return page;
}

// The boxes, rotation and resources the page has or inherits.
void CSplMrgCopier::CopyPageAttributes(const CObjectPtr& source, const CObjectPtr& page) {
    for (const char* key : {"CropBox", "MediaBox"})
        if (const CObjectPtr box = CPage::GetAttribute(source, key); box != nullptr)
            if (const CObjectPtr copy = Traverse(box, nullptr, true); copy != nullptr)
                page->AddEntry(key, copy);
    if (const int rotation = NormalizedRotation(CPage::GetAttribute(source, "Rotate"), m_nRotate);
        rotation != 0)
        page->AddEntry("Rotate", CObjectPtr(new CIntegerObject(rotation)));
    if (const CObjectPtr resources = CPage::GetAttribute(source, "Resources"); resources != nullptr) {
        m_pCurrentHolder = source;
        if (const CObjectPtr copy = Traverse(resources, g_aResources, true); copy != nullptr)
            page->AddEntry("Resources", copy);
    }
}

// One entry of the input page dictionary; false when the page must be
// abandoned, as its annotations were refused for the output's conformance.
bool CSplMrgCopier::CopyPageEntry(const CObjectPtr& source, const CObjectPtr& page, const char* key,
                                  const CObjectPtr& value) {
    if (key == nullptr || value == nullptr ||
        IsOneOf(key, {"CropBox", "MediaBox", "Parent", "Resources", "Rotate", "B", "Type", "DPart"}))
        return true;
    if (IsOneOf(key, {"StructParent", "StructParents"})) {
        if ((m_nFlags & kCopyLogicalStructure) == 0 || !IsInteger(value)) return true;
        if (const CObjectPtr copy = OnCopyStructParent(value->GetIntegerValue(), source); copy != nullptr)
            page->AddEntry(key, copy);
        return true;
    }
    CObjectPtr copy;
    if (KeyIs(key, "AF")) {
        if ((m_nFlags & kCopyAssociatedFiles) == 0) return true;
        copy = CopyPageValue(source, value, GetNextContext(g_aPage, key));
        if (copy != nullptr && copy->GetObjNumber() <= 0) {
            const CObjectPtr wrapped = m_pOutput->CreateObject(0, 0, kPageCategory);
            if (wrapped == nullptr) return true;
            wrapped->SetValueObject(copy);
            copy = wrapped;
        }
    } else if (KeyIs(key, "Contents")) {
        if ((m_nFlags & kSkipPageContent) != 0) return true;
        const CObjectPtr contents = DirectArray(value);
        const bool copies = contents->IsStream() || (IsArray(contents) && contents->GetSize() > 0);
        if (copies) copy = CopyPageValue(source, contents, GetNextContext(g_aPage, key));
    } else if (KeyIs(key, "Annots")) {
        // The refusal is this copy's own: an earlier page's must not abandon
        // this one.
        m_bAnnotationsRefused = false;
        copy = CopyPageValue(source, DirectArray(value), g_aAnnot);
        if (copy == nullptr && m_bAnnotationsRefused) return false;
    } else {
        copy = CopyPageValue(source, value, GetNextContext(g_aPage, key));
    }
    if (copy != nullptr) page->AddEntry(key, copy);
    return true;
}

CObjectPtr CSplMrgCopier::CopyPageValue(const CObjectPtr& source, const CObjectPtr& value,
                                        const CContext* context) {
    m_pCurrentHolder = source;
    CObjectPtr copy = Traverse(value, context, true);
    m_pCurrentHolder = nullptr;
    return copy;
}

// A PDF/A-2 or -3 output that takes its output intent from its inputs
// needs a transparency group over the intent's space on each page that
// uses transparency. The group's other entries (isolation, knockout) stay.
void CSplMrgCopier::SetPageGroup(const CObjectPtr& page) {
    const CCompliance& compliance = m_pSplMrgOutput->GetCompliance();
    if (!compliance.IsPDFA() || compliance.GetPart() <= 1 || m_pSplMrgOutput->GetOutputIntent() != nullptr ||
        m_pSplMrgInput->GetOutputIntent() == nullptr || m_pOutputIntentColorSpace == nullptr)
        return;
    const CObjectPtr group = Entry(page, "Group");
    if (NameIs(Entry(group, "S"), "Transparency") && Entry(group, "CS") != nullptr) return;
    if (!CPDFATransparencyTest::OnPage(page)) return;
    const CObjectPtr entries(new CDictionaryObject());
    const CObjectPtr old = DirectValue(group);
    if (IsDictionary(old))
        for (int position = old->GetBegin(); position != old->GetEnd(); position = old->GetNext(position))
            entries->AddEntry(old->GetKey(position), old->GetValue(position));
    entries->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
    entries->AddEntry("CS", m_pOutputIntentColorSpace);
    page->AddEntry("Group", entries);
}

// ------------------------------------------------------ optional content

bool CSplMrgCopier::CopyOC(const unsigned short* label, bool group) {
    if (!GetInputDocument()->IsOpen() || !GetOutputDocument()->IsOpen() || !OnCopyFileversion(0))
        return false;
    const CObjectPtr input = Entry(GetInputDocument()->GetCatalog(), "OCProperties");
    if (!IsDictionary(input)) return true;
    struct CRestore {
        CSplMrgCopier& copier;
        bool store;
        ~CRestore() { copier.m_bStore = store; }
    } restore{*this, std::exchange(m_bStore, false)};
    const CObjectPtr catalog = GetOutputDocument()->GetCatalog();
    CObjectPtr output = Entry(catalog, "OCProperties");
    if (!IsDictionary(output)) {
        output = m_pOutput->CreateObject(0, 0, kPageCategory);
        if (output == nullptr) return true;
        const CObjectPtr properties(new CDictionaryObject()), configuration(new CDictionaryObject());
        properties->AddEntry("OCGs", NewArray());
        configuration->AddEntry("OFF", NewArray());
        configuration->AddEntry("Order", NewArray());
        configuration->AddEntry("Name", CObjectPtr(new CStringObject(CTextString("Initial View"))));
        properties->AddEntry("D", configuration);
        output->SetValueObject(properties);
        catalog->AddEntry("OCProperties", output);
    }
    AppendOCArrays(input, output, {"OCGs", "Configs"});
    const CObjectPtr inputDefault = Entry(input, "D");
    CObjectPtr outputDefault = Entry(output, "D");
    if (!IsDictionary(inputDefault)) return true;
    if (!IsDictionary(outputDefault)) {
        outputDefault = CObjectPtr(new CDictionaryObject());
        output->AddEntry("D", outputDefault);
    }
    AppendOCArrays(inputDefault, outputDefault, {"AS", "RBGroups", "Locked"});
    EnsureArray(outputDefault, "OFF");
    AppendOCArrays(inputDefault, outputDefault, {"OFF"});
    AppendOCOrder(inputDefault, outputDefault, label, group);
    return true;
}

// Appends the copies of the elements of each input array to the output's.
void CSplMrgCopier::AppendOCArrays(const CObjectPtr& input, const CObjectPtr& output,
                                   std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const CObjectPtr from = Entry(input, key);
        if (!IsArray(from)) continue;
        const CObjectPtr to = EnsureArray(output, key);
        const int size = from->GetSize();
        for (int index = 0; index < size; ++index)
            if (const CObjectPtr copy = OnTraverse(from->GetAt(index)); copy != nullptr) to->Add(copy);
    }
}

// The output's Order is never created here: without one, nothing of the
// input's Order reaches the output.
void CSplMrgCopier::AppendOCOrder(const CObjectPtr& input, const CObjectPtr& output,
                                  const unsigned short* label, bool group) {
    const CObjectPtr from = Entry(input, "Order");
    CObjectPtr to = Entry(output, "Order");
    if (!IsArray(from) || !IsArray(to)) return;
    if (label != nullptr || group) {
        const CObjectPtr collection = NewArray();
        collection->Add(OCOrderLabel(label));
        to->Add(collection);
        to = collection;
    }
    const int size = from->GetSize();
    for (int index = 0; index < size; ++index)
        if (const CObjectPtr copy = OnTraverse(from->GetAt(index)); copy != nullptr) to->Add(copy);
}

// The given label, else the input's title, else its file name without
// folders, else an empty text.
CObjectPtr CSplMrgCopier::OCOrderLabel(const unsigned short* label) {
    CTextString text;
    if (label != nullptr) {
        text = label;
    } else if (CMetadata* metadata = GetInputDocument()->GetMetadata(); metadata != nullptr) {
        if (const std::size_t size = metadata->GetTitle(nullptr, 0); size > 1) {
            std::vector<unsigned short> title(size);
            if (metadata->GetTitle(title.data(), size) == size) text = title.data();
        }
    }
    if (text.GetLength() == 0) {
        if (const char* name = m_pInput != nullptr ? m_pInput->GetFileName() : nullptr; name != nullptr) {
            const ZAZ::CFile file(name, nullptr);
            if (const char* last = file.GetName(); last != nullptr) text = last;
        }
    }
    return CObjectPtr(new CStringObject(text));
}

// ------------------------------------------------------- output intent

bool CSplMrgCopier::OnCopyOutputIntent() {
    if (!BindDocuments() || m_pSplMrgOutput->GetOutputIntent() != nullptr) return false;
    const CObjectPtr& intent = m_pSplMrgInput->GetOutputIntent();
    if (intent == nullptr) return true;
    const CObjectPtr copy = Traverse(intent, g_aOutputIntent, true);
    const CObjectPtr profile = Entry(copy, "DestOutputProfile");
    const CByteStreamPtr data = profile != nullptr ? profile->GetDecodedStream() : CByteStreamPtr();
    if (data == nullptr) return false;
    const DOC::ClcmsProfile icc(data.Get());
    if (!icc.IsValid()) return false;
    // A refused intent stays in the output file, unreferenced.
    return m_pSplMrgOutput->SetOutputIntent(copy, icc.GetProfileICCversion(), icc.GetColorSpace());
}

}  // namespace PDF
