// Embedded and associated files of split/merge documents: the plain files a
// document lists, files added to an output as plain or document-associated
// files, and the copy of an input's associated files and EmbeddedFiles tree
// into the output.
#include <unordered_set>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// The catalog's AF array is written as a plain object of the file.
constexpr TObjStmCategory kAssociatedFilesCategory = 9;

}  // namespace

// ---- Documents -------------------------------------------------------------

void CSplMrgDocument::LoadPlainEmbeddedFiles() {
    if (m_bPlainEmbeddedFilesLoaded) return;
    const int count = GetEmbeddedFilesCount();
    for (int index = 0; index < count; ++index) {
        const ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
        // A Filespec dictionary that cannot be loaded is left out.
        if (file->Load(GetEmbeddedFileNo(index).Get(), this) && file->GetAssociate() < 0 &&
            !file->GetUsedInAnnot())
            m_plainEmbeddedFiles.Add(file.Get());
    }
    m_bPlainEmbeddedFilesLoaded = true;
}

int CSplMrgDocument::GetPlainEmbeddedFilesCount() {
    LoadPlainEmbeddedFiles();
    return m_plainEmbeddedFiles.size();
}

ZAZ::CObjectPtr<CEmbeddedFile> CSplMrgDocument::GetPlainEmbeddedFile(int index) {
    LoadPlainEmbeddedFiles();
    if (index < 0 || index >= m_plainEmbeddedFiles.size()) return {};
    return ZAZ::CObjectPtr<CEmbeddedFile>(m_plainEmbeddedFiles[index]);
}

bool CSplMrgDocument::AddEmbeddedOrAssociatedFile(const ZAZ::CObjectPtr<CEmbeddedFile>& file) {
    if (file == nullptr) return false;
    const CObjectPtr fileSpec(file->Store(this));
    if (fileSpec == nullptr) return false;
    if (file->GetAssociate() == 0) {
        const CObjectPtr catalog = GetCatalog();
        CObjectPtr files = Entry(catalog, "AF");
        if (!IsArray(files)) {
            files = GetFile()->CreateObject(0, 0, kAssociatedFilesCategory);
            if (files == nullptr) return false;
            files->SetValueObject(CObjectPtr(new CArrayObject()));
            catalog->AddEntry("AF", files);
        }
        files->Add(fileSpec);
        files->Store(true);
        if (!files->IsReference()) catalog->SetDirty(true);
    }
    CTextString name(static_cast<const unsigned short*>(file->GetFileName()));
    file->SetIdentifier(name);
    if (!AddEmbeddedFile(name, fileSpec.Get(), true)) return false;
    // Before the first query the list is read whole, this file included.
    if (m_bPlainEmbeddedFilesLoaded && file->GetAssociate() < 0 && !file->GetUsedInAnnot())
        m_plainEmbeddedFiles.Add(file.Get());
    return true;
}

// ---- Copier ----------------------------------------------------------------

bool CSplMrgCopier::CopyEmbeddedFiles(bool copyUncopied) {
    if (!BindDocuments() || !OnCopyFileversion(0)) return false;
    const CObjectPtr inCatalog = GetInputDocument()->GetCatalog();
    const CObjectPtr outCatalog = GetOutputDocument()->GetCatalog();
    if (const CObjectPtr files = Entry(inCatalog, "AF"); IsArray(files)) {
        for (int index = 0; index < files->GetSize(); ++index) {
            const CObjectPtr copy = Traverse(files->GetAt(index), nullptr, m_bStore);
            if (copy == nullptr) continue;
            CObjectPtr outFiles = Entry(outCatalog, "AF");
            if (!IsArray(outFiles)) {
                outFiles = CObjectPtr(new CArrayObject());
                outCatalog->AddEntry("AF", outFiles);
            }
            outFiles->Add(copy);
        }
    }
    const CContext* context = std::exchange(m_pContext, nullptr);
    const bool copied =
        OnCopyEmbeddedFiles(Entry(Entry(inCatalog, "Names"), "EmbeddedFiles").Get(), copyUncopied);
    m_pContext = context;
    return copied;
}

bool CSplMrgCopier::OnCopyEmbeddedFiles(CObject* node, bool copyUncopied) {
    struct CNode {
        CObjectPtr node;
        int depth;
    };
    // Walked with a stack of its own, each numbered node once: a kid naming
    // an ancestor ends there.
    std::vector<CNode> pending{{CObjectPtr(node), 0}};
    std::unordered_set<int> seen;
    while (!pending.empty()) {
        const CNode current = pending.back();
        pending.pop_back();
        if (!IsDictionary(current.node) || current.depth > kMaxNameTreeDepth) continue;
        if (const int number = current.node->GetObjNumber(); number > 0 && !seen.insert(number).second)
            continue;
        if (const CObjectPtr kids = Entry(current.node, "Kids"); IsArray(kids)) {
            // Pushed last to first, so the kids are read in order.
            for (int index = kids->GetSize() - 1; index >= 0; --index)
                pending.push_back({kids->GetAt(index), current.depth + 1});
            continue;
        }
        if (const CObjectPtr names = Entry(current.node, "Names"); IsArray(names))
            CopyEmbeddedFileNames(names, copyUncopied);
    }
    return true;
}

void CSplMrgCopier::CopyEmbeddedFileNames(const CObjectPtr& names, bool copyUncopied) {
    for (int index = 0; index + 1 < names->GetSize(); index += 2) {
        const CObjectPtr key = names->GetAt(index), value = names->GetAt(index + 1);
        const int number = value != nullptr ? value->GetObjNumber() : 0;
        CObjectPtr fileSpec = number > 0 ? m_pOutput->GetOutputObject(m_pInput, number) : CObjectPtr();
        if (fileSpec == nullptr && copyUncopied) fileSpec = OnTraverse(value);
        // Pairs without a string key or an output dictionary are passed over.
        if (key == nullptr || !key->IsString() || !IsDictionary(fileSpec)) continue;
        CTextString name;
        name = StringOf(key);
        GetOutputDocument()->AddEmbeddedFile(name, fileSpec.Get(), false);
    }
}

}  // namespace PDF
