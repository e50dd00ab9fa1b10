#include "zidive/pdfcopy/pdfsplmrgcopier.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "radeze/bseerror.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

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
const CContext g_aPieceInfo[] = {{"Calvorin AG", g_aCVAPieceInfo}, {nullptr, nullptr}};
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
    CObjectPtr node = dictionary;
    // Bounded, so that a /Parent cycle ends.
    for (int step = 0; step < kMaxInheritanceDepth && node != nullptr; ++step) {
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

bool CSplMrgCopier::Init(CSplMrgInputDocument* input, CSplMrgOutputDocument* output) {
    if (m_bBound) return true;
    if (input == nullptr || output == nullptr || !LinkDocuments(*input, *output)) return false;
    // Only the output knows the input file (LinkDocuments registered it):
    // either document may go first, on its own thread, and the sibling link
    // is what tells the other. The plain copier's binding would also make the
    // input file name the output file, which the input would then reach
    // after the output is gone.
    m_pInput = GetInputFile();
    m_pOutput = GetOutputFile();
    m_bBound = true;
    m_nInputFileNo = GetOutputFile()->GetInputFileNo(GetInputFile());
    return true;
}

bool CSplMrgCopier::OnCopyPage(int) {
    return false;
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

void CSplMrgCopier::OnAddContextInfo(ZAZ::CContextError* error) {
    if (error == nullptr) return;
    if (m_nCurrentPage != 0) error->GetProperties().Add("Page No.", m_nCurrentPage);
    CFile* file = GetInputFile();
    IByteStream* stream = file != nullptr ? file->GetInputStream() : nullptr;
    const char* name = stream != nullptr ? stream->GetFileName() : nullptr;
    if (name != nullptr) error->GetProperties().Add("Input File", name);
}

}  // namespace PDF
