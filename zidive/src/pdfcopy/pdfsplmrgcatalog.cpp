// Document-level settings of a merge: the input's claimed conformance, its
// catalog entries, information dictionary, metadata, output intent and
// viewer properties carried into the output, and the output's viewer
// properties set one by one.
#include <algorithm>
#include <cctype>
#include <climits>
#include <initializer_list>
#include <string>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"
#include "zidive/pdfcopy/pdfsplmrgprivate.h"

namespace PDF {

namespace {

// Whether content claiming input may join a document claiming output: the
// conformance layer's rule, one major PDF version. Two PDF/A claims of
// different parts merge into the plain version of the higher one, as the
// conformance merge combines them; a document that asked for a part refuses
// other parts before it copies.
bool Combines(const CCompliance& output, const CCompliance& input) {
    return output.IsCompatibleWith(input);
}

// The catalog a file names as its root, as a dictionary.
CObjectPtr CatalogOf(CFile* file) {
    const CObjectPtr root = file != nullptr ? file->GetRoot() : CObjectPtr();
    return IsDictionary(root) ? root : CObjectPtr();
}

bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (const std::string_view listed : keys)
        if (key == listed) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------- conformance

bool CSplMrgCopier::OnCopyFileversion(unsigned flags) {
    if (!BindDocuments()) return false;
    CCompliance claimed(m_pSplMrgInput->GetClaimedCompliance());
    // Accessible PDF/A needs its structure: copied without it, the input
    // claims what its content still meets.
    if (claimed.IsPDFA() && claimed.GetLevel() == CCompliance::eLevelA &&
        (flags & kCopyLogicalStructure) != 0 && (m_nFlags & kCopyLogicalStructure) == 0)
        claimed.SetCompliance(claimed.GetPart(),
                              claimed.GetPart() == 1 ? CCompliance::eLevelB : CCompliance::eLevelU);
    if (!Combines(m_pSplMrgOutput->GetCompliance(), claimed)) {
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kIncompatibleCompliance));
        return false;
    }
    m_pSplMrgOutput->MergeCompliance(claimed.GetCode());
    m_pSplMrgOutput->SetMinimalVersion(1, 4);
    return true;
}

// ----------------------------------------------------------------- catalog

bool CSplMrgCopier::OnCopyCatalog() {
    if (!BindDocuments()) return false;
    const CObjectPtr input = CatalogOf(m_pInput), output = m_pSplMrgOutput->GetCatalog();
    if (input == nullptr || output == nullptr) return output != nullptr;
    for (int position = input->GetBegin(); position != input->GetEnd(); position = input->GetNext(position)) {
        const std::string key = input->GetKey(position);
        if (!IsDroppedKey(g_aCatalog, key.c_str(), input)) CopyCatalogEntry(input, output, key.c_str());
    }
    return true;
}

// The copy of the input catalog's entry, set into the output catalog in
// place of the entry of that key; a null copy leaves the output's. An open
// action that is a destination or a GoTo action is set by the destination
// manager once its page is copied.
void CSplMrgCopier::CopyCatalogEntry(const CObjectPtr& input, const CObjectPtr& output, const char* key) {
    const CObjectPtr value = input->GetEntry(key);
    const CContext* next = GetNextContext(g_aCatalog, key);
    if (next == g_aOpenAction) {
        if (IsArray(value) || NameIs(Entry(value, "S"), "GoTo")) {
            CopyItem(input, output, key);
            return;
        }
        if (IsDictionary(value)) next = g_aAction;
    }
    if (const CObjectPtr copy = Traverse(value, next, true); copy != nullptr) {
        output->AddEntry(key, copy);
        output->SetDirty(true);
    }
}

// ------------------------------------------------------ the single copies

CObjectPtr CSplMrgCopier::CopyInfo(const CObjectPtr& info) {
    if (!GetInputDocument()->IsOpen() || !GetOutputDocument()->IsOpen() || !BindDocuments())
        return CObjectPtr();
    return Traverse(info, nullptr, true);
}

bool CSplMrgCopier::CopyDocumentMetadata() {
    return GetInputDocument()->IsOpen() && GetOutputDocument()->IsOpen() && OnCopyFileversion(0) &&
           OnCopyDocumentMetadata();
}

bool CSplMrgCopier::CopyOutputIntent() {
    return OnCopyFileversion(0) && OnCopyOutputIntent();
}

bool CSplMrgCopier::CopyViewerProperties() {
    return OnCopyFileversion(0) && OnCopyViewerProperties();
}

// ------------------------------------------------------- viewer properties

bool CSplMrgCopier::OnCopyViewerProperties() {
    if (!BindDocuments()) return false;
    const CObjectPtr input = CatalogOf(m_pInput), output = m_pSplMrgOutput->GetCatalog();
    if (input == nullptr || output == nullptr) return output != nullptr;
    CopyConfigurationNames(input, output);
    for (int position = input->GetBegin(); position != input->GetEnd(); position = input->GetNext(position)) {
        const std::string key = input->GetKey(position);
        if (IsOneOf(key, {"ViewerPreferences", "PageLayout", "PageMode", "OpenAction", "Collection"}))
            CopyCatalogEntry(input, output, key.c_str());
        else if (key == "PieceInfo")
            MergePieceInfo(input, output);
    }
    return true;
}

// The default optional-content configuration's name and list mode, when
// both documents have one.
void CSplMrgCopier::CopyConfigurationNames(const CObjectPtr& input, const CObjectPtr& output) {
    const CObjectPtr from = Entry(Entry(input, "OCProperties"), "D");
    const CObjectPtr to = Entry(Entry(output, "OCProperties"), "D");
    if (!IsDictionary(from) || !IsDictionary(to)) return;
    for (const char* key : {"Name", "ListMode"})
        if (const CObjectPtr value = from->GetEntry(key); value != nullptr)
            if (const CObjectPtr copy = Traverse(value, nullptr, true); copy != nullptr)
                to->AddEntry(key, copy);
}

// The input's page-piece dictionary becomes the output's when it has none;
// otherwise its entries join the output's, replacing those of their names,
// all but the library's private data, which its own merge keeps and which is
// never merged into an existing dictionary here.
void CSplMrgCopier::MergePieceInfo(const CObjectPtr& input, const CObjectPtr& output) {
    const CContext* context = GetNextContext(g_aCatalog, "PieceInfo");
    const CObjectPtr source = input->GetEntry("PieceInfo");
    const CObjectPtr target = output->GetEntry("PieceInfo");
    if (!IsDictionary(target)) {
        CopyCatalogEntry(input, output, "PieceInfo");
        return;
    }
    if (!IsDictionary(source)) return;
    for (int position = source->GetBegin(); position != source->GetEnd();
         position = source->GetNext(position)) {
        const std::string name = source->GetKey(position);
        if (name == kPrivatePieceInfo) {
            // The wording is the log's established text.
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Catalog PieceInfo \"{}\" is should be merged", name);
            continue;
        }
        const CObjectPtr copy =
            Traverse(source->GetValue(position), GetNextContext(context, name.c_str()), true);
        if (copy != nullptr) target->AddEntry(name.c_str(), copy);
    }
    output->SetDirty(true);
}

// ----------------------------------------- the output's viewer preferences

namespace {

// A decimal number as C reads one: leading white space, an optional sign
// and the digits that follow, 0 without any; held to the int range.
int ReadDecimal(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min<long long>(value, INT_MAX);
    return static_cast<int>(value);
}

CObjectPtr PreferenceValue(std::string_view name, std::string_view value) {
    if (IsOneOf(name, {"HideToolbar", "HideMenubar", "HideWindowUI", "FitWindow", "CenterWindow",
                       "DisplayDocTitle", "PickTrayByPDFSize"}))
        return CObjectPtr(new CBooleanObject(value == "true" || value == "TRUE" || value == "1"));
    if (name == "NumCopies") return CObjectPtr(new CIntegerObject(ReadDecimal(value)));
    if (name != "PrintPageRange") return CObjectPtr(new CNameObject(std::string(value).c_str()));
    const CObjectPtr range(new CArrayObject());
    for (std::size_t start = 0;;) {
        const std::size_t end = value.find_first_of(",;", start);
        range->Add(CObjectPtr(new CIntegerObject(ReadDecimal(value.substr(start, end - start)))));
        if (end == std::string_view::npos) return range;
        start = end + 1;
    }
}

}  // namespace

bool CSplMrgOutputDocument::SetViewerPreference(const char* name, const char* value) {
    const CObjectPtr catalog = GetCatalog();
    if (name == nullptr || catalog == nullptr) return true;
    const std::string_view key(name);
    if (key == "PageMode" || key == "PageLayout") {
        if (value == nullptr)
            catalog->DeleteEntry(name);
        else
            catalog->AddEntry(name, CObjectPtr(new CNameObject(value)));
    } else {
        CObjectPtr preferences = catalog->GetEntry("ViewerPreferences");
        if (value == nullptr) {
            if (IsDictionary(preferences)) preferences->DeleteEntry(name);
        } else {
            if (!IsDictionary(preferences)) {
                preferences = new CDictionaryObject();
                catalog->AddEntry("ViewerPreferences", preferences);
            }
            preferences->AddEntry(name, PreferenceValue(key, value));
        }
    }
    catalog->SetDirty(true);
    return true;
}

}  // namespace PDF
