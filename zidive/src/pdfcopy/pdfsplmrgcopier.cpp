#include "zidive/pdfcopy/pdfsplmrgcopier.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgprivate.h"

namespace PDF {

// ------------------------------------------------------------ the contexts

// The tables refer to each other (an annotation's /Parent is an annotation),
// so each is declared before any is defined.
const CContext g_aCatalog[] = {{"OpenAction", g_aOpenAction},
                               {"AA", g_aAdditionalAction},
                               {"AcroForm", g_aAcroForm},
                               {"PieceInfo", g_aPieceInfo},
                               {nullptr, nullptr}};
const CContext g_aAcroForm[] = {{"DR", g_aResources}, {nullptr, nullptr}};
const CContext g_aPieceInfo[] = {{kPrivatePieceInfo, g_aCVAPieceInfo}, {nullptr, nullptr}};
const CContext g_aCVAPieceInfo[] = {{"Private", g_aCVAPrivate}, {nullptr, nullptr}};
const CContext g_aPage[] = {{"Annots", g_aAnnot},        {"AA", g_aAdditionalAction},
                            {"Resources", g_aResources}, {"Group", g_aGroupAttrs},
                            {"Metadata", g_aMetadata},   {nullptr, nullptr}};
const CContext g_aAnnot[] = {{"Parent", g_aAnnot}, {"AP", g_aAppearances},
                             {"A", g_aAction},     {"AA", g_aAdditionalAction},
                             {"Popup", g_aAnnot},  {"IRT", g_aAnnot},
                             {"PA", g_aAction},    {"Dest", g_aDestination},
                             {"DR", g_aResources}, {"MK", g_aAppearanceCharacteristics},
                             {nullptr, nullptr}};
const CContext g_aWidgetAnnot[] = {{"Parent", g_aAnnot}, {"AP", g_aAppearances},
                                   {"A", g_aAction},     {"AA", g_aAdditionalAction},
                                   {"DR", g_aResources}, {"MK", g_aAppearanceCharacteristics},
                                   {nullptr, nullptr}};
const CContext g_aAppearances[] = {{"*", g_aAppearances}, {nullptr, nullptr}};
const CContext g_aAppearanceCharacteristics[] = {
    {"I", g_aXObject}, {"RI", g_aXObject}, {"IX", g_aXObject}, {nullptr, nullptr}};
const CContext g_aAction[] = {{"Next", g_aAction}, {nullptr, nullptr}};
const CContext g_aAdditionalAction[] = {{"*", g_aAction}, {nullptr, nullptr}};
const CContext g_aGoToAction[] = {{"D", g_aDestination}, {"Next", g_aAction}, {nullptr, nullptr}};
const CContext g_aHideAction[] = {{"Next", g_aAction}, {nullptr, nullptr}};
const CContext g_aSubmitFormAction[] = {{"Next", g_aAction}, {nullptr, nullptr}};
const CContext g_aResetFormAction[] = {{"Next", g_aAction}, {nullptr, nullptr}};
const CContext g_aSingleOutlineItem[] = {{"A", g_aAction}, {"Dest", g_aDestination}, {nullptr, nullptr}};
const CContext g_aSingleFormField[] = {{"AA", g_aAdditionalAction}, {nullptr, nullptr}};
const CContext g_aStructElem[] = {{"P", g_aStructElem}, {nullptr, nullptr}};
const CContext g_aResources[] = {
    {"Font", g_aFonts},           {"XObject", g_aXObjects},       {"ColorSpace", g_aColorSpaces},
    {"ProcSet", g_aProcSet},      {"Pattern", g_aPatterns},       {"Shading", g_aShadings},
    {"ExtGState", g_aExtGStates}, {"Properties", g_aPropertiess}, {nullptr, nullptr}};
const CContext g_aFonts[] = {{"*", g_aFont}, {nullptr, nullptr}};
const CContext g_aFont[] = {{"Resources", g_aResources}, {"CharProcs", g_aCharProcs}, {nullptr, nullptr}};
const CContext g_aCharProcs[] = {{"*", g_aCharProc}, {nullptr, nullptr}};
const CContext g_aXObjects[] = {{"*", g_aXObject}, {nullptr, nullptr}};
const CContext g_aImageXObject[] = {{"ColorSpace", g_aColorSpace},
                                    {"Mask", g_aMaskXObject},
                                    {"Alternates", g_aAlternate},
                                    {"SMask", g_aSMaskXObject},
                                    {nullptr, nullptr}};
const CContext g_aAlternate[] = {{"Image", g_aXObject}, {nullptr, nullptr}};
const CContext g_aFormXObject[] = {{"Resources", g_aResources}, {"Group", g_aGroupAttrs}, {nullptr, nullptr}};
const CContext g_aGroupAttrs[] = {{"CS", g_aColorSpace}, {nullptr, nullptr}};
const CContext g_aColorSpaces[] = {{"*", g_aColorSpace}, {nullptr, nullptr}};
const CContext g_aColorants[] = {{"*", g_aColorSpace}, {nullptr, nullptr}};
const CContext g_aDeviceNAttrs[] = {{"Colorants", g_aColorants}, {nullptr, nullptr}};
const CContext g_aPatterns[] = {{"*", g_aPattern}, {nullptr, nullptr}};
const CContext g_aPattern[] = {{"Resources", g_aResources}, {"Shading", g_aShading}, {nullptr, nullptr}};
const CContext g_aShadings[] = {{"*", g_aShading}, {nullptr, nullptr}};
const CContext g_aShading[] = {{"ColorSpace", g_aColorSpace}, {nullptr, nullptr}};
const CContext g_aExtGStates[] = {{"*", g_aExtGState}, {nullptr, nullptr}};
const CContext g_aExtGState[] = {{"SMask", g_aSMaskDict}, {nullptr, nullptr}};
const CContext g_aSMaskDict[] = {{"G", g_aXObject}, {nullptr, nullptr}};
const CContext g_aPropertiess[] = {{"*", g_aProperties}, {nullptr, nullptr}};
const CContext g_aOutputIntent[] = {{"DestOutputProfile", g_aICCProfile}, {nullptr, nullptr}};

const CContext g_aXObject[] = {{nullptr, nullptr}};
const CContext g_aMaskXObject[] = {{nullptr, nullptr}};
const CContext g_aSMaskXObject[] = {{nullptr, nullptr}};
const CContext g_aColorSpace[] = {{nullptr, nullptr}};
const CContext g_aICCProfile[] = {{nullptr, nullptr}};
const CContext g_aCharProc[] = {{nullptr, nullptr}};
const CContext g_aProcSet[] = {{nullptr, nullptr}};
const CContext g_aProperties[] = {{nullptr, nullptr}};
const CContext g_aMetadata[] = {{nullptr, nullptr}};
const CContext g_aDestination[] = {{nullptr, nullptr}};
const CContext g_aOpenAction[] = {{nullptr, nullptr}};
const CContext g_aCVAPrivate[] = {{nullptr, nullptr}};
const CContext g_aSignatureWidget[] = {{nullptr, nullptr}};
const CContext g_aParentOutlineItem[] = {{nullptr, nullptr}};

namespace {

bool KeyLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

// Searched by binary search: sorted in byte order.
template <std::size_t N>
bool Contains(const char* const (&keys)[N], const char* key) {
    return key != nullptr && std::binary_search(std::begin(keys), std::end(keys), key, KeyLess);
}

const char* const kInheritableFieldKeys[] = {"DA", "DV", "FT", "Ff", "MaxLen", "OH", "Opt", "Q", "V"};

}  // namespace

const char* const g_szNecessarilyWidgetKeys[18] = {
    "A", "AP", "AS", "BS", "Border", "C",    "Contents",     "F",       "H",
    "M", "MK", "NM", "OC", "P",      "Rect", "StructParent", "Subtype", "Type"};

bool IsNecessarilyWidgetKey(const char* key) {
    return Contains(g_szNecessarilyWidgetKeys, key);
}

// ------------------------------------------------------ inherited attributes

CObjectPtr GetInheritedAttr(const char* key, const CObjectPtr& dictionary) {
    // Real chains are short and walked without bookkeeping; past that, the
    // nodes met are remembered, so that a /Parent cycle ends where it comes
    // back.
    constexpr int kUncheckedSteps = 32;
    std::unordered_set<std::uintptr_t> seen;
    CObjectPtr node = dictionary;
    for (int step = 0; node != nullptr; ++step) {
        if (step >= kUncheckedSteps && !seen.insert(FieldNodeKey(node.Get())).second) break;
        CObjectPtr value = node->GetEntry(key);
        if (value != nullptr) return value;
        node = node->GetEntry("Parent");
    }
    return CObjectPtr();
}

CObjectPtr GetInheritableAttributes(const ZAZ::CObjectArray<CObject*>& chain, int count) {
    const CObjectPtr result(new CDictionaryObject());
    for (int index = 1; index < count; ++index) {
        CObject* element = chain[index];
        if (element == nullptr || !element->IsDictionary()) continue;
        const int end = element->GetEnd();
        for (int position = element->GetBegin(); position != end; position = element->GetNext(position)) {
            const char* key = element->GetKey(position);
            if (Contains(kInheritableFieldKeys, key)) result->AddEntry(key, element->GetValue(position));
        }
    }
    return result;
}

// ------------------------------------------------------------- the copier

namespace {

// The copy bit each flatten bit excludes, in the order they are applied.
constexpr struct {
    unsigned flatten, copy;
} kFlattenExcludes[] = {
    {CSplMrgCopier::kFlattenAnnotations, CSplMrgCopier::kCopyAnnotations},
    {CSplMrgCopier::kFlattenFormFields, CSplMrgCopier::kCopyFormFields},
    {CSplMrgCopier::kFlattenLinks, CSplMrgCopier::kCopyLinks},
    {CSplMrgCopier::kFlattenUnsignedSignatures, CSplMrgCopier::kCopyUnsignedSignatures},
};

unsigned ApplyFlattenBits(unsigned flags) {
    for (const auto& rule : kFlattenExcludes)
        if ((flags & rule.flatten) != 0) flags &= ~rule.copy;
    return flags;
}

}  // namespace

CSplMrgCopier::CSplMrgCopier(CSplMrgInputDocument* input, CSplMrgOutputDocument* output, unsigned flags)
    : CDocumentCopierT<CObjectCopier>(input, output),
      ZAZ::CBasicErrorContext(output != nullptr ? output->GetFile() : nullptr),
      m_nFlags(ApplyFlattenBits(flags)) {}

CSplMrgCopier::~CSplMrgCopier() = default;

bool CSplMrgCopier::Init(CSplMrgInputDocument* input, CSplMrgOutputDocument* output) {
    if (m_bBound) return true;
    if (input == nullptr || output == nullptr || !LinkDocuments(*input, *output)) return false;
    // Only the output knows the input file (LinkDocuments registered it):
    // either document may go first, on its own thread, and the sibling link
    // is what tells the other. The plain copier's binding would also make the
    // input file name the output file, which the input would then reach
    // after the output is gone.
    m_pSplMrgInput = input;
    m_pSplMrgOutput = output;
    m_pInput = input->GetFile();
    m_pOutput = output->GetFile();
    m_bBound = true;
    m_nInputFileNo = m_pOutput->GetInputFileNo(m_pInput);
    return true;
}

bool CSplMrgCopier::AssociateDocuments(CSplMrgInputDocument* input, CSplMrgOutputDocument* output) {
    return input != nullptr && output != nullptr && PDF::AssociateDocuments(*input, *output);
}

// ------------------------------------------------- parts not built yet

bool CSplMrgCopier::OnCopyPage(int) {
    return false;
}

bool CSplMrgCopier::OnCopyDocumentMetadata() {
    return m_bBound && CDocumentCopierT::OnCopyDocumentMetadata();
}

void CSplMrgCopier::CopyItem(const CObjectPtr& inputHolder, const CObjectPtr& outputHolder, const char* key) {
    static_cast<CSplMrgOutputDocument*>(GetOutputDocument())
        ->GetDestinationManager()
        .CopyItem(inputHolder, outputHolder, key, this);
}

CObjectPtr CSplMrgCopier::GetOutputCopy(int number) const {
    return GetOutputFile()->GetOutputObject(GetInputFile(), number);
}

const CContext* CSplMrgCopier::GetNextContext(const CContext* context, const char* key) const {
    if (context == nullptr || key == nullptr) return nullptr;
    for (; context->szKey != nullptr; ++context)
        if (std::strcmp(context->szKey, "*") == 0 || std::strcmp(context->szKey, key) == 0)
            return context->pNext;
    return nullptr;
}

CObjectPtr CSplMrgCopier::Traverse(const CObjectPtr& input, const CContext* context, bool store) {
    struct CRestore {
        CSplMrgCopier& copier;
        const CContext* context;
        bool store;
        ~CRestore() {
            copier.m_pContext = context;
            copier.m_bStore = store;
        }
    } restore{*this, std::exchange(m_pContext, context), std::exchange(m_bStore, store)};
    return OnTraverse(input);
}

// ------------------------------------------------------- indirect objects

namespace {

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

bool IsGoTo(const CObjectPtr& action) {
    return NameIs(Entry(action, "S"), "GoTo");
}

// Kept in memory after their copy: later steps still change them.
bool KeepsInMemory(const CContext* context) {
    return context == g_aSingleOutlineItem || context == g_aSingleFormField ||
           context == g_aParentOutlineItem || context == g_aStructElem || context == g_aMetadata;
}

// Input objects kept in an object stream go into this one of the output
// when the output's table keeps the copier's category out of them.
constexpr TObjStmCategory kCompressedCategory = 8;

}  // namespace

// Counts the fills under way, so that the one at the top of the copy fills
// what waited, and gives up the waiting objects when the copy throws.
class CSplMrgCopier::CFillScope {
public:
    explicit CFillScope(CSplMrgCopier& copier) : m_copier(copier) { ++m_copier.m_nFilling; }
    CFillScope(const CFillScope&) = delete;
    CFillScope& operator=(const CFillScope&) = delete;
    ~CFillScope() {
        if (--m_copier.m_nFilling == 0 && std::uncaught_exceptions() > m_nExceptions)
            m_copier.AbandonPending();
    }
    bool IsTop() const { return m_copier.m_nFilling == 1; }

private:
    CSplMrgCopier& m_copier;
    const int m_nExceptions = std::uncaught_exceptions();
};

TObjStmCategory CSplMrgCopier::NewObjectCategory(const CObjectPtr& reference) const {
    const TObjStmCategory category = GetOutputDocument()->GetObjStmCategory(m_category);
    if (category != kNoObjectStream || reference->GetObjStmCategory() == kNoObjectStream) return category;
    return m_category != kNoObjectStream ? m_category : kCompressedCategory;
}

const CContext* CSplMrgCopier::XObjectContext(const CObjectPtr& reference) const {
    const CObjectPtr subtype = reference->GetEntry("Subtype");
    if (NameIs(subtype, "Image")) return g_aImageXObject;
    if (NameIs(subtype, "Form")) return g_aFormXObject;
    if (NameIs(subtype, "PS")) return nullptr;
    if (IsInteger(reference->GetEntry("Width")) || IsInteger(reference->GetEntry("Height")))
        return g_aImageXObject;
    if (IsArray(reference->GetEntry("BBox"))) return g_aFormXObject;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to determine type of XObject.");
    return g_aXObject;
}

bool CSplMrgCopier::IsSharedContext(const CContext* context) const {
    if (context == g_aOutputIntent || context == g_aICCProfile) return true;
    return (m_nFlags & kOptimizeResources) != 0 &&
           (context == g_aFont || context == g_aImageXObject || context == g_aMaskXObject ||
            context == g_aSMaskXObject || context == g_aColorSpace);
}

// The output object of reference the shared way: an output object equal to
// it serves every input that has one, found by digest.
CObjectPtr CSplMrgCopier::SharedObject(const CObjectPtr& reference, TObjStmCategory category, bool& created) {
    created = false;
    const int number = reference->GetObjNumber();
    if (CObjectPtr existing = m_pOutput->GetOutputObject(m_pInput, number); existing != nullptr)
        return existing;
    COutputDigests& digests = m_pSplMrgOutput->GetDigests();
    const CDigestEntry* entry = m_pSplMrgInput->GetDigests().GetDigest(reference);
    if (entry != nullptr) {
        const unsigned digest = entry->nDigest;
        if (const int same = digests.GetSameObject(digest, reference); same >= 0) {
            m_pOutput->SetAssociation(m_pInput, number, same);
        } else {
            CObjectPtr copy = m_pOutput->CreateOutputObject(m_pInput, number, created, category);
            if (copy != nullptr && created) digests.SetDigest(copy->GetObjNumber(), digest);
            return copy;
        }
    }
    return m_pOutput->CreateOutputObject(m_pInput, number, created, category);
}

// An image copied before serves every later use but two: a soft mask keeps
// DeviceGray, and an image whose DeviceGray is adjusted loses it. Those
// uses take a second copy, made once.
CObjectPtr CSplMrgCopier::UsableCopy(const CObjectPtr& copy, const CContext* context,
                                     TObjStmCategory category, bool& created) {
    const bool gray = NameIs(copy->GetEntry("ColorSpace"), "DeviceGray");
    const bool other = (context == g_aSMaskXObject && !gray) ||
                       (context == g_aImageXObject && gray && m_bAdjustDeviceColorSpaces);
    if (!other) return copy;
    auto& alternatives = m_pSplMrgOutput->GetObjectMap();
    const int number = copy->GetObjNumber();
    if (CObject* alternative = alternatives.Get(number)) return CObjectPtr(alternative);
    CObjectPtr alternative = m_pOutput->CreateObject(0, 0, category);
    if (alternative == nullptr) return alternative;
    alternatives.Set(number, alternative.Get());
    created = true;
    return alternative;
}

CObjectPtr CSplMrgCopier::OnIndirectObject(const CObjectPtr& reference) {
    if (m_pOutput == nullptr || m_pSplMrgOutput == nullptr || reference == nullptr) return CObjectPtr();
    // The refined context holds for this object only: the next element of
    // an array is copied under the context the array had.
    struct CRestore {
        CSplMrgCopier& copier;
        const CContext* context;
        ~CRestore() { copier.m_pContext = context; }
    } restore{*this, m_pContext};
    const TObjStmCategory category = NewObjectCategory(reference);
    if (m_pContext == g_aXObject) m_pContext = XObjectContext(reference);
    bool created = false;
    CObjectPtr copy =
        IsSharedContext(m_pContext)
            ? SharedObject(reference, category, created)
            : m_pOutput->CreateOutputObject(m_pInput, reference->GetObjNumber(), created, category);
    if (copy != nullptr && !created) copy = UsableCopy(copy, m_pContext, category, created);
    // Locked: its copy is under way further up (a cycle) or waits.
    if (copy == nullptr || !created || copy->IsLocked()) return copy;
    FillOrDefer(reference, copy, m_pContext);
    return copy;
}

// Nested too deep (a long /Next or /Parent chain), the object waits, with
// the state its copy runs under, until the object at the top is done: the
// stack stays bounded whatever the input. Locked meanwhile, it is neither
// entered again nor written empty.
void CSplMrgCopier::FillOrDefer(const CObjectPtr& reference, const CObjectPtr& copy,
                                const CContext* context) {
    copy->Lock();
    const CPendingObject object{
        reference,         copy,           m_pCurrentHolder, context,
        m_pAnnotationPage, m_nCurrentPage, m_bStore,         m_bStoreAnnotationsAtOnce};
    if (m_nFilling >= kMaxNesting) {
        m_pending.push_back(object);
        return;
    }
    const CFillScope scope(*this);
    Fill(object);
    if (scope.IsTop()) FillPending();
}

void CSplMrgCopier::FillPending() {
    const CObjectPtr holder = m_pCurrentHolder;
    const CObjectPtr page = m_pAnnotationPage;
    const auto state = std::make_tuple(m_pContext, m_nCurrentPage, m_bStore, m_bStoreAnnotationsAtOnce);
    while (!m_pending.empty()) {
        const CPendingObject object = std::move(m_pending.back());
        m_pending.pop_back();
        m_pContext = object.context;
        m_pAnnotationPage = object.annotationPage;
        m_nCurrentPage = object.page;
        m_bStore = object.store;
        m_bStoreAnnotationsAtOnce = object.storeAnnotations;
        Fill(object);
    }
    m_pCurrentHolder = holder;
    m_pAnnotationPage = page;
    std::tie(m_pContext, m_nCurrentPage, m_bStore, m_bStoreAnnotationsAtOnce) = state;
}

void CSplMrgCopier::AbandonPending() {
    for (const CPendingObject& object : m_pending) object.target->Unlock();
    m_pending.clear();
}

// Copies the value and the stream of the locked target's source, then writes
// the target unless later steps still change it. The source holds its value,
// but for an array: the elements of a page's indirect /Annots belong to the
// page.
void CSplMrgCopier::Fill(const CPendingObject& object) {
    const CObjectPtr& target = object.target;
    try {
        const CObjectPtr value = object.source->GetValueObject();
        m_pCurrentHolder = IsArray(value) ? object.holder : object.source;
        target->SetValueObject(OnTraverse(value));
        m_pCurrentHolder = nullptr;
        target->SetStreamObject(OnTraverse(object.source->GetStreamObject()));
    } catch (...) {
        target->Unlock();
        throw;
    }
    target->Unlock();
    const CContext* context = object.context;
    if (m_bStore && !KeepsInMemory(context) && (context != g_aAnnot || m_bStoreAnnotationsAtOnce))
        target->Store(true);
    // Structure elements stay unwritten until the structure tree is done.
    if (context == g_aStructElem) target->Lock();
    if (target->IsDirty() && target->GetStreamObject() != nullptr) m_heldStreams.push_back(target);
    // The copy holds what the output still needs: the input object is read
    // again when next asked for, so a large graph is not held twice.
    object.source->Unload();
}

// ----------------------------------------------------------- dictionaries

namespace {

// The keys a context drops without condition.
struct CDroppedKeys {
    const CContext* context;
    std::initializer_list<const char*> keys;
};

const CDroppedKeys kDroppedKeys[] = {
    {g_aSingleOutlineItem, {"Parent", "First", "Last", "Prev", "Next", "Count"}},
    {g_aParentOutlineItem, {"Parent", "First", "Last", "Prev", "Next", "Count", "SE", "A", "Dest"}},
    {g_aSingleFormField, {"Parent", "Kids", "IC"}},
    {g_aCatalog,
     {"Pages", "PageLabels", "Names", "Dests", "Outlines", "Threads", "AcroForm", "SpiderInfo",
      "OutputIntents", "StructTreeRoot", "MarkInfo", "Lang"}},
    {g_aStructElem, {"ID", "Ref", "C"}},
    {g_aGoToAction, {"D"}},
    {g_aCVAPrivate, {"Stamps", "Fonts"}},
};

bool Lists(std::initializer_list<const char*> keys, const char* key) {
    return std::any_of(keys.begin(), keys.end(), [key](const char* listed) { return KeyIs(key, listed); });
}

}  // namespace

const CContext* CSplMrgCopier::DictionaryContext(const CObjectPtr& value) const {
    if (m_pContext == g_aAction) {
        const CObjectPtr type = value->GetEntry("S");
        if (NameIs(type, "GoTo")) return g_aGoToAction;
        if (NameIs(type, "SubmitForm")) return g_aSubmitFormAction;
        if (NameIs(type, "ResetForm")) return g_aResetFormAction;
        if (NameIs(type, "Hide")) return g_aHideAction;
    } else if (m_pContext == g_aAnnot && NameIs(value->GetEntry("Subtype"), "Widget") &&
               NameIs(GetInheritedAttr("FT", value), "Sig")) {
        return g_aSignatureWidget;
    }
    return m_pContext;
}

bool CSplMrgCopier::IsPDFA(int part) const {
    const CCompliance& compliance = m_pSplMrgOutput->GetCompliance();
    return compliance.IsPDFA() && compliance.GetPart() == part;
}

bool CSplMrgCopier::IsDroppedKey(const CContext* context, const char* key,
                                 const CObjectPtr& dictionary) const {
    for (const CDroppedKeys& dropped : kDroppedKeys)
        if (dropped.context == context && Lists(dropped.keys, key)) return true;
    const bool files = (m_nFlags & kCopyAssociatedFiles) != 0;
    if (context == g_aSingleFormField) return IsNecessarilyWidgetKey(key);
    if (context == g_aStructElem)
        return (KeyIs(key, "R") && dictionary->GetEntry("A") == nullptr) || (KeyIs(key, "AF") && !files);
    if (context == g_aExtGState) return KeyIs(key, "OPM") && m_bDropOverprintMode;
    if (context == g_aImageXObject || context == g_aFormXObject) return KeyIs(key, "AF") && !files;
    if (context != g_aAnnot) return false;
    if (KeyIs(key, "AF")) return !files;
    if (!KeyIs(key, "C") && !KeyIs(key, "IC")) return false;
    // PDF/A-1 allows annotation colours only in the colour space of an RGB
    // output intent.
    const CObjectPtr profile = Entry(m_pSplMrgOutput->GetOutputIntent(), "DestOutputProfile");
    return IsPDFA(1) && IntegerOf(Entry(profile, "N")) != 3;
}

bool CSplMrgCopier::IsDeferredEntry(const CContext* next, const CObjectPtr& value) const {
    return next == g_aDestination || (next == g_aAction && IsGoTo(value));
}

// The output object already made for value's input object, if any.
CObjectPtr CSplMrgCopier::CopyOutputAssociation(const CObjectPtr& value) {
    const int number = value != nullptr ? value->GetObjNumber() : 0;
    return number > 0 ? m_pOutput->GetOutputObject(m_pInput, number) : CObjectPtr();
}

CObjectPtr CSplMrgCopier::CopyEntry(const CContext* context, const char* key, const CObjectPtr& value,
                                    const CObjectPtr& holder) {
    const bool structure = (m_nFlags & kCopyLogicalStructure) != 0;
    if (m_pContext == g_aColorSpace) return OnColorSpace(value);
    if (KeyIs(key, "StructParent") || KeyIs(key, "StructParents")) {
        if (!structure || !IsInteger(value)) return CObjectPtr();
        const CObjectPtr copy = OnCopyStructParent(value->GetIntegerValue(), holder);
        if (context != g_aAnnot && holder != nullptr)
            m_perRangeAssociations.push_back(holder->GetObjNumber());
        return copy;
    }
    if (context == g_aStructElem) {
        if (KeyIs(key, "K")) return CObjectPtr(new CArrayObject());
        if (KeyIs(key, "P")) return CObjectPtr();
        if (KeyIs(key, "Pg")) {
            if (holder != nullptr) m_perRangeStructElems.push_back(holder->GetObjNumber());
            return CObjectPtr();
        }
    }
    if ((context == g_aHideAction && KeyIs(key, "T")) ||
        ((context == g_aSubmitFormAction || context == g_aResetFormAction) && KeyIs(key, "Fields")))
        return CopyFieldNames(value);
    if (context == g_aGoToAction && KeyIs(key, "SD"))
        return structure ? CopyOutputAssociation(value) : CObjectPtr();
    // An annotation belongs to the page whose /Annots it is copied from.
    if (context == g_aAnnot && KeyIs(key, "P")) return m_pAnnotationPage;
    return OnTraverse(value);
}

// An entry handed to the destination manager needs an output object to be
// set in: the copy of the holder whose value the dictionary is, or else the
// dictionary made indirect. A dictionary inside the holder's value (a page's
// direct /AA) is made indirect too, so that the holder's copy keeps its own
// value.
void CSplMrgCopier::SettleHolder(const CObjectPtr& dictionary, CObjectPtr& inputHolder,
                                 CObjectPtr& outputHolder, CObjectPtr& result) {
    if (outputHolder != nullptr) return;
    const bool holds = inputHolder != nullptr && inputHolder->GetValueObject() == dictionary;
    if (CObjectPtr existing = holds ? CopyOutputAssociation(inputHolder) : nullptr; existing != nullptr) {
        existing->SetValueObject(result);
        outputHolder = existing;
        return;
    }
    outputHolder = m_pOutput->CreateObject(0, 0, kNoObjectStream);
    if (outputHolder == nullptr) return;
    outputHolder->SetValueObject(result);
    result = outputHolder;
    inputHolder = dictionary;
}

void CSplMrgCopier::FinishDictionary(const CContext* context, const CObjectPtr& result) {
    AddDefaultColorSpaces(context, result);
    const char* subtype = context == g_aFormXObject ? "Form" : context == g_aImageXObject ? "Image" : nullptr;
    if (subtype != nullptr && !NameIs(result->GetEntry("Subtype"), subtype))
        result->AddEntry("Subtype", CObjectPtr(new CNameObject(subtype)));
}

CObjectPtr CSplMrgCopier::OnDictionaryObject(const CObjectPtr& value) {
    CObjectPtr inputHolder = std::exchange(m_pCurrentHolder, nullptr);
    const CContext* const entered = m_pContext;
    const CContext* const context = DictionaryContext(value);
    CObjectPtr entries(new CDictionaryObject());
    CObjectPtr result = entries;
    CObjectPtr outputHolder;
    // An output holder made here stays locked while its entries are copied:
    // a destination finished at once releases its holder, and were that the
    // last lock the holder would be written without the entries after it.
    CObjectPtr held;
    struct CUnlock {
        CObjectPtr& held;
        ~CUnlock() {
            if (held != nullptr) held->Unlock();
        }
    } unlock{held};
    // An annotation or additional-actions dictionary written inline becomes
    // an indirect object.
    if (inputHolder == nullptr && (context == g_aAnnot || context == g_aAdditionalAction)) {
        outputHolder = m_pOutput->CreateObject(0, 0, kNoObjectStream);
        if (outputHolder == nullptr) return outputHolder;
        outputHolder->SetValueObject(entries);
        result = outputHolder;
        inputHolder = value;
        outputHolder->Lock();
        held = outputHolder;
    }
    struct CRestore {
        CSplMrgCopier& copier;
        const CContext* context;
        ~CRestore() { copier.m_pContext = context; }
    } restore{*this, entered};
    // A widget copied as an annotation belongs to no field of the output.
    const bool fieldless =
        inputHolder != nullptr && m_fieldlessWidgets.count(FieldNodeKey(inputHolder.Get())) != 0;
    // The end is read again after each entry: a step may add to the source.
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        if (IsDroppedKey(context, key, value) || (fieldless && KeyIs(key, "Parent"))) continue;
        CObjectPtr entry = value->GetValue(position);
        if (context == g_aSingleOutlineItem && KeyIs(key, "SE")) {
            if ((m_nFlags & kCopyLogicalStructure) == 0) continue;
            if (CObjectPtr element = CopyOutputAssociation(entry); element != nullptr)
                entries->AddEntry(key, element);
            continue;
        }
        // Resource category dictionaries are copied as direct dictionaries.
        if (context == g_aResources && entry != nullptr && entry->GetType() == eIndirect)
            entry = entry->GetValueObject();
        const CContext* next = GetNextContext(context, key);
        if (next == g_aAppearances && entry != nullptr && entry->IsStream()) {
            // Appearance streams are copied anew for every page range.
            next = g_aFormXObject;
            if (entry->GetObjNumber() > 0) m_perRangeAssociations.push_back(entry->GetObjNumber());
        } else if (next == g_aOpenAction) {
            next = IsArray(entry) ? g_aDestination : IsDictionary(entry) ? g_aAction : next;
        }
        if (IsDeferredEntry(next, entry)) {
            SettleHolder(value, inputHolder, outputHolder, result);
            if (held == nullptr && outputHolder != nullptr && !outputHolder->IsLocked()) {
                outputHolder->Lock();
                held = outputHolder;
            }
            if (outputHolder != nullptr) CopyItem(inputHolder, outputHolder, key);
            continue;
        }
        m_pContext = next;
        if (CObjectPtr copy = CopyEntry(context, key, entry, inputHolder); copy != nullptr)
            entries->AddEntry(key, copy);
        m_pContext = entered;
    }
    FinishDictionary(context, entries);
    if (context == g_aStructElem) {
        LinkStructElem(inputHolder, entries);
        // Structure destinations into the element wait for its copy.
        m_pSplMrgOutput->GetDestinationManager().SetStructureElementCopy(
            inputHolder, CopyOutputAssociation(inputHolder), this);
    }
    return result;
}

// ----------------------------------------------------------------- arrays

// A widget is copied as a form field: a signed signature never, an unsigned
// one with kCopyUnsignedSignatures, any other with kCopyFormFields. Links
// are copied with kCopyLinks, the other annotations with kCopyAnnotations.
CObjectPtr CSplMrgCopier::CopyAnnotation(const CObjectPtr& annotation, bool& refused) {
    const CObjectPtr subtype = Entry(annotation, "Subtype");
    if (NameIs(subtype, "Widget")) {
        if (NameIs(GetInheritedAttr("FT", annotation), "Sig")) {
            if (IsDictionary(GetInheritedAttr("V", annotation))) return CObjectPtr();
            if ((m_nFlags & kCopyUnsignedSignatures) == 0) return CObjectPtr();
        } else if ((m_nFlags & kCopyFormFields) == 0) {
            return CObjectPtr();
        }
        return OnFinalizeWidget(annotation);
    }
    if (NameIs(subtype, "Link")) return (m_nFlags & kCopyLinks) != 0 ? OnTraverse(annotation) : CObjectPtr();
    if ((m_nFlags & kCopyAnnotations) == 0) return CObjectPtr();
    if (NameIs(subtype, "FileAttachment") && IsPDFA(3) && (m_nFlags & kCopyAssociatedFiles) == 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Cannot copy file attachment without copying associated files in PDF/A-3.");
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kFileAttachmentRefused));
        refused = true;
        return CObjectPtr();
    }
    return OnTraverse(annotation);
}

// A page's /Annots: the annotations the copy bits keep, each belonging to
// the holder's copy; null when none is kept, so that /Annots is dropped.
CObjectPtr CSplMrgCopier::CopyAnnotations(const CObjectPtr& annotations, const CObjectPtr& holder) {
    struct CRestore {
        CSplMrgCopier& copier;
        CObjectPtr page;
        ~CRestore() { copier.m_pAnnotationPage = page; }
    } restore{*this, std::exchange(m_pAnnotationPage, CopyOutputAssociation(holder))};
    CObjectPtr result(new CArrayObject());
    const int size = annotations->GetSize();
    for (int index = 0; index < size; ++index) {
        bool refused = false;
        CObjectPtr copy = CopyAnnotation(annotations->GetAt(index), refused);
        if (refused) {
            m_bAnnotationsRefused = true;
            return CObjectPtr();
        }
        if (copy != nullptr) result->Add(copy);
    }
    return result->GetSize() != 0 ? result : CObjectPtr();
}

// The actions of a /Next array but its GoTo actions, which are left out;
// null when none is left.
CObjectPtr CSplMrgCopier::CopyActions(const CObjectPtr& actions) {
    CObjectPtr result(new CArrayObject());
    const int size = actions->GetSize();
    for (int index = 0; index < size; ++index) {
        const CObjectPtr action = actions->GetAt(index);
        if (IsGoTo(action)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skip GoTo action in array.");
            continue;
        }
        if (CObjectPtr copy = OnTraverse(action); copy != nullptr) result->Add(copy);
    }
    return result->GetSize() != 0 ? result : CObjectPtr();
}

CObjectPtr CSplMrgCopier::OnArrayObject(const CObjectPtr& value) {
    const CObjectPtr holder = std::exchange(m_pCurrentHolder, nullptr);
    if (m_pContext == g_aAnnot) return CopyAnnotations(value, holder);
    if (m_pContext == g_aAction) return CopyActions(value);
    // Without associated files, a property list's Filespec dictionaries are
    // left out.
    if (m_pContext == g_aProperties && (m_nFlags & kCopyAssociatedFiles) == 0 &&
        NameIs(Entry(value->GetAt(0), "Type"), "Filespec"))
        return CObjectPtr(new CArrayObject());
    return CObjectCopier::OnArrayObject(value);
}

// ------------------------------------------------------------ the outline

CSplMrgOutlineCopier CSplMrgCopier::OutlineCopier() {
    return CSplMrgOutlineCopier(*this, GetInputDocument(), m_pInput, m_pSplMrgOutput, m_pOutput,
                                m_pSplMrgOutput->GetOutlinePlacement(),
                                (m_nFlags & kCopyLogicalStructure) != 0);
}

bool CSplMrgCopier::OnCopyOutlines(COutline* parent, int, int) {
    if (parent != nullptr && BindDocuments()) OutlineCopier().CopyRangeItems(parent);
    return true;
}

bool CSplMrgCopier::OnCopyOutlineItem(COutlinePath& path, const CObjectPtr& item, COutline* root) {
    return OutlineCopier().CopyPathItem(path, item, root);
}

bool CSplMrgCopier::CopyOutlines(int first, int last, int level) {
    if (!BindDocuments() || !OnCopyFileversion(~0U)) return false;
    return OutlineCopier().CopyPagesItems(first, last, level, this);
}

// A new output item over the copy of input, which is made anew. The copy is
// a numbered object: a direct input item's copy is made one.
ZAZ::CObjectPtr<COutlineItem> CSplMrgCopier::NewOutlineItem(const CObjectPtr& input, const CContext* context,
                                                            bool open) {
    m_pOutput->RemoveAssociation(m_pInput, input);
    CObjectPtr copy = Traverse(input, context, false);
    if (copy != nullptr && copy->GetObjNumber() <= 0) {
        const CObjectPtr numbered = m_pOutput->CreateObject(0, 0, kNoObjectStream);
        if (numbered != nullptr) numbered->SetValueObject(copy);
        copy = numbered;
    }
    if (copy == nullptr) return ZAZ::CObjectPtr<COutlineItem>();
    m_pSplMrgOutput->GetOutlinePlacement().Hold(m_pInput, copy);
    ZAZ::CObjectPtr<COutlineItem> item(new COutlineItem(copy.Get(), m_pSplMrgOutput));
    item->SetOpen(open);
    return item;
}

// ------------------------------------------------------- range teardown

bool CSplMrgCopier::OnTeardownCopyPages(int first, int last) {
    if ((m_nFlags & kCopyOutlineItems) != 0) OnCopyOutlines(m_pSplMrgOutput->GetOutlines(), first, last);
    for (const int number : m_perRangeAssociations) m_pOutput->RemoveAssociation(m_pInput, number);
    m_perRangeAssociations.clear();
    // Page-bound structure elements are finished with their range; a later
    // range that meets the same element copies it anew.
    for (const int number : m_perRangeStructElems) {
        ForgetPlacedKids(number);
        RemovePerRangeStructElems(m_pInput->GetObject(number, 0).Get(), m_pOutput, m_pInput);
    }
    m_perRangeStructElems.clear();
    g_mergeHelpers->OnTeardownCopyPages(this, first, last);
    // The fields are told once their widgets are on the copied pages.
    if (m_bFormFieldsCopied) m_pSplMrgOutput->NoteFormFieldsCopied();
    m_bFormFieldsCopied = false;
    m_pSplMrgOutput->GetDigests().Sort();
    DetachHeldStreams();
    return true;
}

// A copied stream shares the input's data until it is written. One that
// stays in memory after its range (page metadata, and whatever the store
// flag left) would read them from the input's file when the output is
// written, and the input may be closed and gone by then. It gets the bytes
// as they are stored, still encoded (the dictionary keeps its filters);
// bytes that cannot be read are missing from the copy as they would be
// from the written stream.
void CSplMrgCopier::DetachHeldStreams() {
    for (const CObjectPtr& copy : m_heldStreams) {
        if (!copy->IsDirty()) continue;  // written since
        const CObjectPtr data = copy->GetStreamObject();
        const auto* embedded = dynamic_cast<const CEmbeddedStreamObject*>(data.Get());
        if (embedded == nullptr || embedded->GetDataFile() != m_pInput) continue;
        const CByteStreamPtr stored(data->GetStream());
        const CByteStreamPtr bytes(new ZAZ::CMemoryStream());
        if (stored != nullptr) bytes->Copy(stored.Get());
        copy->SetStreamObject(CObjectPtr(new CStreamObject(bytes.Get())));
    }
    m_heldStreams.clear();
}

void CSplMrgCopier::OnAddContextInfo(ZAZ::CContextError* error) {
    if (error == nullptr) return;
    if (m_nCurrentPage != 0) error->GetProperties().Add("Page No.", m_nCurrentPage);
    CFile* file = GetInputFile();
    IByteStream* stream = file != nullptr ? file->GetInputStream() : nullptr;
    const char* name = stream != nullptr ? stream->GetFileName() : nullptr;
    if (name != nullptr) error->GetProperties().Add("Input File", name);
}

}  // namespace PDF
