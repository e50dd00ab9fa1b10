// Single parts of an input copied into the output by the copier of the
// assembly layer: an annotation to be put on a page later, an outline item
// with its subtree, the viewer settings and embedded files, the last under
// the PDF/A rules of the output.
#include <cstdarg>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL {

namespace {

int NumberOf(COutline* node) {
    const CObject* object = node != nullptr ? node->CSemanticObject::GetObject() : nullptr;
    return object != nullptr ? const_cast<CObject*>(object)->GetObjNumber() : 0;
}

// Keeps whether the open of an embedded document failed for its password.
class CPasswordWatch : public ZAZ::CErrorHandler {
public:
    static constexpr TPDFErrorCode kWrongPassword = 0x80410112;

    bool WrongPassword() const { return m_bWrongPassword; }

protected:
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        if (error->GetErrorCode() == kWrongPassword) m_bWrongPassword = true;
        keep = false;
    }
    void OnReport(TPDFErrorCode code, va_list) override {
        if (code == kWrongPassword) m_bWrongPassword = true;
    }

private:
    bool m_bWrongPassword = false;
};

}  // namespace

// ---- Annotations

ZAZ::CObjectPtr<CAnnotation> CCopier::CopyAnnotation(const ZAZ::CObjectPtr<CAnnotation>& annotation) {
    if (annotation == nullptr || m_pGtlInput == nullptr || !Init(m_pGtlInput, m_pGtlOutput)) return nullptr;
    CPage_new* on = annotation->GetPage();
    const ZAZ::CObjectPtr<PDFDOC::CPage> read =
        on != nullptr ? m_pGtlInput->GetPage(on->GetPageNo()) : nullptr;
    if (read == nullptr) return nullptr;
    const CPage source(read, m_pGtlInput, eContentClosed);
    CTransformMatrix toLogical = source.GetLtoRTransform();
    if (!toLogical.Invert()) return nullptr;
    const CObjectPtr dictionary(annotation->Store(m_pGtlInput));
    const CObjectPtr copy =
        dictionary != nullptr ? Traverse(dictionary, GetAnnotationContext(), false) : nullptr;
    if (copy == nullptr) return nullptr;
    ZAZ::CObjectPtr<CAnnotation> result(
        CAnnotation::Create(copy.Get(), static_cast<CDocument*>(m_pGtlOutput)));
    if (result == nullptr || !result->Transform(toLogical)) return nullptr;
    return result;
}

// ---- Outline

ZAZ::CObjectPtr<COutlineItem> CCopier::CopyOutlineTree(const ZAZ::CObjectPtr<COutlineItem>& item) {
    if (item == nullptr || m_pGtlInput == nullptr || !Init(m_pGtlInput, m_pGtlOutput)) return nullptr;
    const auto copyOf = [this](COutlineItem& input) {
        return NewOutlineItem(CObjectPtr(input.GetObject(m_pGtlInput)), GetSingleOutlineItemContext(),
                              input.IsOpen());
    };
    ZAZ::CObjectPtr<COutlineItem> root = copyOf(*item);
    if (root == nullptr) return root;
    struct CPending {
        COutlineItem* input;
        COutlineItem* output;
        int depth;
    };
    // Each input item's copy gets its children in order when the item is
    // taken from the stack, so the order of the walk does not matter.
    std::vector<CPending> pending{{item.Get(), root.Get(), 0}};
    std::unordered_set<int> visited{NumberOf(item.Get())};
    while (!pending.empty()) {
        const CPending current = pending.back();
        pending.pop_back();
        if (current.depth >= kMaxCopiedOutlineDepth) continue;
        COutlineItemArray& children = current.input->GetChildren();
        for (int index = 0; index < children.GetSize(); ++index) {
            COutlineItem* child = children[index];
            if (const int number = NumberOf(child); number > 0 && !visited.insert(number).second) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                               "Outline item {:d} is reached twice; its copy ends there.", number);
                return root;
            }
            const ZAZ::CObjectPtr<COutlineItem> copy = copyOf(*child);
            if (copy == nullptr) continue;
            current.output->AddChild(copy.Get());
            pending.push_back({child, copy.Get(), current.depth + 1});
        }
    }
    return root;
}

// ---- Viewer settings

CObjectPtr CCopier::CopyViewerSettings() {
    const CObjectPtr settings(new CDictionaryObject());
    if (m_pGtlInput == nullptr || !Init(m_pGtlInput, m_pGtlOutput)) return settings;
    const CObjectPtr catalog = m_pGtlInput->GetCatalog();
    if (!IsDictionary(catalog)) return settings;
    for (const char* key : {"PageLayout", "PageMode", "ViewerPreferences"})
        if (const CObjectPtr value = catalog->GetEntry(key); value != nullptr)
            if (const CObjectPtr copy = OnTraverse(value); copy != nullptr) settings->AddEntry(key, copy);
    return settings;
}

// ---- Embedded files

ZAZ::CObjectPtr<CEmbeddedFile> CCopier::CopyEmbeddedFile(const ZAZ::CObjectPtr<CEmbeddedFile>& file) {
    ZAZ::CObjectPtr<CEmbeddedFile> result(new CEmbeddedFile());
    const CObjectPtr fileSpec = file != nullptr ? file->GetObject() : CObjectPtr();
    if (fileSpec == nullptr || m_pGtlInput == nullptr || !Init(m_pGtlInput, m_pGtlOutput)) return result;
    CObjectPtr copy = m_pOutput->GetOutputObject(m_pInput, fileSpec->GetObjNumber());
    if (copy == nullptr) {
        // The Filespec dictionary stays in memory until it is registered; its
        // streams are written at once.
        const bool store = std::exchange(m_bStore, false);
        copy = OnTraverse(fileSpec);
        if (const CObjectPtr streams = Entry(copy, "EF"); IsDictionary(streams))
            for (int at = streams->GetBegin(); at != streams->GetEnd(); at = streams->GetNext(at))
                if (const CObjectPtr stream = streams->GetValue(at); stream != nullptr) stream->Store(true);
        m_bStore = store;
    }
    if (copy == nullptr) return result;
    if (fileSpec->GetUserData() != nullptr) copy->SetUserData(reinterpret_cast<void*>(1));
    result->Load(copy.Get(), m_pGtlOutput);
    return result;
}

bool CCopier::CopyEmbeddedFiles(bool registerOnly) {
    if (m_pGtlInput == nullptr || !Init(m_pGtlInput, m_pGtlOutput)) return false;
    const CContext* context = std::exchange(m_pContext, nullptr);
    const CObjectPtr tree = Entry(Entry(m_pGtlInput->GetCatalog(), "Names"), "EmbeddedFiles");
    const bool done = DoCopyEmbeddedFiles(tree.Get(), registerOnly);
    m_pContext = context;
    return done;
}

bool CCopier::DoCopyEmbeddedFiles(CObject* node, bool registerOnly) {
    struct CNode {
        CObjectPtr node;
        int depth;
    };
    // The walk keeps its own stack and reads each numbered node once: a kid
    // that names a node met before ends it.
    std::vector<CNode> pending{{CObjectPtr(node), 0}};
    std::unordered_set<int> seen;
    // The output files registered, by object number: read once, so that
    // each pair costs a lookup rather than a pass over every file.
    std::unordered_set<int> registered;
    if (registerOnly)
        for (int index = 0, count = m_pGtlOutput->GetEmbeddedFilesCount(); index < count; ++index)
            if (const CObjectPtr file = m_pGtlOutput->GetEmbeddedFileNo(index); file != nullptr)
                registered.insert(file->GetObjNumber());
    while (!pending.empty()) {
        const CNode current = pending.back();
        pending.pop_back();
        if (current.node == nullptr || current.depth > kMaxNameTreeDepth) continue;
        if (const int number = current.node->GetObjNumber(); number > 0 && !seen.insert(number).second) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Embedded files name tree node {:d} is reached twice.",
                           number);
            return false;
        }
        if (const CObjectPtr kids = Entry(current.node, "Kids"); IsArray(kids)) {
            // Pushed last to first, so that the kids are read in order.
            for (int index = kids->GetSize() - 1; index >= 0; --index)
                pending.push_back({kids->GetAt(index), current.depth + 1});
            continue;
        }
        const CObjectPtr names = Entry(current.node, "Names");
        if (!IsArray(names)) continue;
        // As the conformance has it: a PDF/A-1 output refuses any leaf, an
        // empty one too, in both modes, so that every single-page copy from
        // such an input logs the refusal.
        const CCompliance& compliance = m_pGtlOutput->GetCompliance();
        if (compliance.IsPDFA() && compliance.GetPart() == 1) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Cannot add embedded file to PDF/A-1.");
            return false;
        }
        for (int index = 0; index + 1 < names->GetSize(); index += 2)
            if (!CopyEmbeddedFileName(names->GetAt(index), names->GetAt(index + 1), registerOnly, registered))
                return false;
    }
    return true;
}

bool CCopier::CopyEmbeddedFileName(const CObjectPtr& name, const CObjectPtr& value, bool registerOnly,
                                   std::unordered_set<int>& registered) {
    const int number = value != nullptr ? value->GetObjNumber() : 0;
    const CObjectPtr copied = number > 0 ? m_pOutput->GetOutputObject(m_pInput, number) : CObjectPtr();
    CTextString text;
    if (name != nullptr && name->IsString()) text = StringOf(name);
    if (registerOnly) {
        // Listed as well, so that a later copy of the same page finds it.
        if (copied != nullptr && registered.insert(copied->GetObjNumber()).second)
            m_pGtlOutput->AddEmbeddedFile(text, copied.Get(), true);
        return true;
    }
    if (copied != nullptr || value == nullptr) return true;
    const CCompliance& compliance = m_pGtlOutput->GetCompliance();
    // Every embedded file is refused for PDF/A-3, as the conformance rules
    // of the output have it, whatever its relationship.
    if (compliance.IsPDFA() && compliance.GetPart() == 3) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Cannot add embedded file to PDF/A-3.");
        return false;
    }
    if (compliance.IsPDFA() && compliance.GetPart() == 2 && !AdmitsIntoPDFA2(value)) return false;
    const bool store = std::exchange(m_bStore, false);
    const CObjectPtr copy = OnTraverse(value);
    m_bStore = store;
    if (copy == nullptr) return true;
    copy->DeleteEntry("AFRelationship");
    copy->Store(true);
    if (name != nullptr && name->IsString() && IsDictionary(copy))
        m_pGtlOutput->AddEmbeddedFile(text, copy.Get(), false);
    return true;
}

// A PDF/A-2 output takes what a PDF/A-2 input embeds, and else only PDF/A-1
// and PDF/A-2 documents. An encrypted document is never one of them, so it
// is refused whether the empty password opens it or not.
bool CCopier::AdmitsIntoPDFA2(const CObjectPtr& value) {
    const CCompliance& inputCompliance = m_pGtlInput->GetCompliance();
    if (inputCompliance.IsPDFA() && inputCompliance.GetPart() == 2) return true;
    const ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
    if (!file->Load(value.Get(), m_pGtlInput) || file->GetStream() == nullptr) return false;
    file->GetStream()->Reset();
    CPasswordWatch watch;
    CDocument embedded(&watch);
    const bool opened = embedded.Open(file->GetStream(), CTextString(), false);
    const bool encrypted = opened ? embedded.IsEncrypted() : watch.WrongPassword();
    const CCompliance compliance = opened ? embedded.GetCompliance() : CCompliance(0);
    if (opened) embedded.Close();
    if (encrypted) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Cannot add encrypted PDF file to PDF/A-2.");
        return false;
    }
    if (!opened) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Cannot add non-pdf file to PDF/A-2.");
        return false;
    }
    if (compliance.IsPDFA() && compliance.GetPart() <= 2) return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Cannot add PDF/A-x file for x > 2 to PDF/A-2.");
    return false;
}

}  // namespace PDF::GTL
