// The document's embedded files: the EmbeddedFiles name tree, the AF arrays
// of the catalog and the pages, and the sorted list of Filespec dictionaries.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

using CUTF16 = ZAZ::CBasicString<unsigned short>;

// Levels of Kids below the root of the EmbeddedFiles tree that are walked;
// real trees are a few levels deep, and a hostile chain of nested kids must
// neither exhaust memory nor take long.
constexpr int kMaxFileTreeDepth = 64;

// The chained Entry calls let a catalog without Names or EmbeddedFiles come out as a null pointer,
// which the lookup and the tree walk both take as no tree.
CObjectPtr EmbeddedFilesRoot(const CObjectPtr& catalog) {
    return Entry(Entry(catalog, "Names"), "EmbeddedFiles");
}

// Anything that is not a string gives an empty text. MakeRecord therefore stores hasText
// separately, since a missing value and an empty string look the same here.
CUTF16 TextOf(const CObjectPtr& value) {
    if (value == nullptr || !value->IsString()) return {};
    const CTextString text(CString(value->GetStringValue()));
    return CUTF16(static_cast<const unsigned short*>(text));
}

// How the list is ordered: which value of each entry, compared how.
enum class TSortKind { eText, eDate, eNumber };

// The defaults describe the order used when the collection gives no usable Sort: by file name, as
// text, ascending. ReadSortSettings overrides only what it can read.
struct TSortSettings {
    std::string key;  // the collection item's field when not fixedSource
    bool ascending = true;
    TSortKind kind = TSortKind::eText;
    // The value comes from the Filespec dictionary itself: source names it
    // (F, Desc, ModDate, CreationDate or Size).
    bool fixedSource = true;
    std::string source = "F";
};

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

TSortKind KindOfSubtype(std::string_view subtype) {
    if (IsOneOf(subtype, {"D", "ModDate", "CreationDate"})) return TSortKind::eDate;
    if (IsOneOf(subtype, {"N", "Size"})) return TSortKind::eNumber;
    return TSortKind::eText;
}

// Without Sort the list goes by file name, ascending; only the first key and
// direction of arrays count.
TSortSettings ReadSortSettings(const CObjectPtr& collection) {
    // Each early return below hands back the defaults plus whatever was read so far, so a Sort
    // with a direction but no key name still reverses the file name order.
    TSortSettings settings;
    const CObjectPtr sort = Entry(collection, "Sort");
    if (!IsDictionary(sort)) return settings;
    CObjectPtr key = sort->GetEntry("S");
    if (IsArray(key)) key = key->GetAt(0);
    CObjectPtr direction = sort->GetEntry("A");
    if (IsArray(direction)) direction = direction->GetAt(0);
    if (direction != nullptr) settings.ascending = direction->GetBooleanValue();
    const char* keyName = NameOf(key);
    if (keyName == nullptr) return settings;
    settings.key = keyName;
    // The sort key names a field of Schema, and the Subtype of that field decides both how values
    // are compared and where they come from.
    const char* subtypeName = NameOf(Entry(Entry(Entry(collection, "Schema"), keyName), "Subtype"));
    const std::string_view subtype = subtypeName != nullptr ? subtypeName : "";
    settings.kind = KindOfSubtype(subtype);
    // A key that is itself one of the fixed names wins over the field's subtype. Otherwise S, D
    // and N mean a value stored in each file's own collection item: a key Amount with subtype N
    // compares numbers found under CI/Amount. A key Bytes with subtype Size instead reads the size
    // of the embedded stream. With any other subtype, such as F, the source stays the file name.
    if (IsOneOf(settings.key, {"F", "Desc", "ModDate", "CreationDate", "Size"}))
        settings.source = settings.key;
    else if (IsOneOf(subtype, {"S", "D", "N"}))
        settings.fixedSource = false;
    else if (IsOneOf(subtype, {"Desc", "ModDate", "CreationDate", "Size"}))
        settings.source = subtype;
    return settings;
}

// One list entry with the value it is ordered by.
struct TSortRecord {
    // The record holds the Filespec itself, so the sorted list can be rebuilt from the records
    // alone.
    CObjectPtr fileSpec;
    // Only the member matching the sort kind is filled; the others keep their defaults and are not
    // compared.
    bool hasText = false;
    CUTF16 text;
    ZAZ::CTime time;
    double number = 0;
    // Filled for every kind, because RecordLess falls back to it on ties.
    CUTF16 fileName;
};

// Returns null when any step on the way to the value is missing; MakeRecord has to cope with that
// for each kind.
CObjectPtr SortValue(const TSortSettings& settings, const CObjectPtr& spec) {
    if (!settings.fixedSource) return Entry(Entry(spec, "CI"), settings.key.c_str());
    const std::string_view source = settings.source;
    if (source == "Desc") return Entry(spec, "Desc");
    // These values belong to the embedded stream, not to the Filespec, so they are read from its
    // Params. The stream under UF is preferred and the one under F is the fallback, as with the
    // names below.
    if (source == "ModDate" || source == "CreationDate" || source == "Size") {
        const CObjectPtr files = Entry(spec, "EF");
        CObjectPtr stream = Entry(files, "UF");
        if (stream == nullptr) stream = Entry(files, "F");
        return Entry(Entry(stream, "Params"), settings.source.c_str());
    }
    CObjectPtr name = Entry(spec, "UF");
    return name != nullptr ? name : Entry(spec, "F");
}

TSortRecord MakeRecord(const TSortSettings& settings, const CObjectPtr& spec) {
    TSortRecord record;
    record.fileSpec = spec;
    const CObjectPtr value = SortValue(settings, spec);
    switch (settings.kind) {
        case TSortKind::eText:
            record.hasText = value != nullptr && value->IsString();
            record.text = TextOf(value);
            break;
        case TSortKind::eDate: {
            CDate date;
            date = value;
            record.time = date.GetTime();
            break;
        }
        case TSortKind::eNumber:
            // A missing number counts as 0 and sorts among the real zeros.
            record.number = value != nullptr ? value->GetRealValue() : 0;
            break;
    }
    CFileSpec(spec).GetFileName(record.fileName, nullptr);
    return record;
}

// A strict weak ordering of every kind: numbers that are not a number come
// after all others, ties fall to the file name.
bool RecordLess(TSortKind kind, const TSortRecord& a, const TSortRecord& b) {
    switch (kind) {
        case TSortKind::eText:
            // Entries without a text come before those with one, even before an empty string.
            if (a.hasText != b.hasText) return !a.hasText;
            if (a.text != b.text) return a.text < b.text;
            break;
        case TSortKind::eDate:
            if (a.time != b.time) return a.time < b.time;
            break;
        case TSortKind::eNumber: {
            const bool aNaN = std::isnan(a.number);
            const bool bNaN = std::isnan(b.number);
            // When exactly one side is NaN, a is less only if b is the NaN. Two NaNs fall through
            // to the file name. Comparing NaN with < directly would break the ordering that
            // std::stable_sort requires.
            if (aNaN != bNaN) return bNaN;
            if (!aNaN && a.number != b.number) return a.number < b.number;
            break;
        }
    }
    return a.fileName < b.fileName;
}

}  // namespace

CObjectPtr CDocument::GetEmbeddedFile(const CString& key) const {
    // Once the in-memory tree has entries it alone answers; the tree in the catalog is searched
    // only while the in-memory one is empty.
    if (m_embeddedFilesTree.GetCount() > 0) return CObjectPtr(m_embeddedFilesTree[key]);
    const CObjectPtr root = EmbeddedFilesRoot(GetCatalog());
    return root != nullptr ? CNameTree(root).Lookup(key) : CObjectPtr();
}

CObjectPtr CDocument::GetEmbeddedFile(const CObjectPtr& key) const {
    if (key == nullptr || !key->IsString()) return {};
    return GetEmbeddedFile(key->GetStringValue());
}

// Compares object identity, not content. Without a Collection, or with one that has no D string,
// only a null fileSpec matches.
bool CDocument::IsInitialDocument(const CObjectPtr& fileSpec) const {
    const CObjectPtr collection = Entry(GetCatalog(), "Collection");
    if (collection == nullptr) return fileSpec == nullptr;
    return GetEmbeddedFile(collection->GetEntry("D")).Get() == fileSpec.Get();
}

// Iterative, entering each numbered node once and going no deeper than
// kMaxFileTreeDepth, so that cycles and long chains of Kids end quickly.
void CDocument::EnumerateEmbeddedFiles(const CObjectPtr& root) {
    // An explicit stack of nodes with their depth, the root being 0. A node at depth 64 is still
    // read, one at depth 65 is dropped.
    std::vector<std::pair<CObjectPtr, int>> pending{{root, 0}};
    std::unordered_set<const CObject*> entered;
    while (!pending.empty()) {
        auto [node, depth] = std::move(pending.back());
        pending.pop_back();
        if (!IsDictionary(node) || depth > kMaxFileTreeDepth) continue;
        // Only numbered nodes are remembered, as only they can be reached again through a
        // reference; nodes written in place are bounded by the depth limit.
        if (node->IsReference() && !entered.insert(node.Get()).second) continue;
        // A node with Names is treated as a leaf and its Kids are ignored. The array alternates
        // key and value, so the values sit at 1, 3, 5 and so on; in an array of 5 elements the
        // last key has no value and is skipped.
        if (const CObjectPtr names = node->GetEntry("Names"); names != nullptr) {
            for (int i = 1; IsArray(names) && i < names->GetSize(); i += 2)
                m_pEmbeddedFileList->Add(names->GetAt(i));
            continue;
        }
        const CObjectPtr kids = node->GetEntry("Kids");
        if (!IsArray(kids)) continue;
        // Pushed last first, so that kids are visited in array order.
        for (int i = kids->GetSize() - 1; i >= 0; --i) pending.emplace_back(kids->GetAt(i), depth + 1);
    }
}

void CDocument::AddAnnotationFiles() {
    const int pages = GetPageCount();
    for (int number = 1; number <= pages; ++number) {
        const CObjectPtr page = m_pPageTree->GetPage(number);
        const CObjectPtr annotations = Entry(page, "Annots");
        if (!IsArray(annotations)) continue;
        for (int i = 0; i < annotations->GetSize(); ++i) {
            const CObjectPtr spec = Entry(annotations->GetAt(i), "FS");
            if (spec == nullptr) continue;
            // Every FS value is recorded here, even one that only points to an external file; the
            // list takes only those with an EF dictionary. The map keeps the object next to its
            // address, so the address stays valid as a key after the page is unloaded.
            m_mapAnnotationFileSpecs.emplace(spec.Get(), spec);
            if (IsDictionary(spec) && IsDictionary(spec->GetEntry("EF"))) m_pEmbeddedFileList->Add(spec);
        }
        // A large document is not kept in memory page by page.
        if (page != nullptr) page->Unload();
    }
}

// The list is built on first use, which walks the whole name tree and all pages, and is sorted
// again whenever an addition has cleared the flag. The count is taken after sorting, because
// sorting can drop repeated entries.
int CDocument::GetEmbeddedFilesCount() {
    if (m_pEmbeddedFileList == nullptr) {
        m_pEmbeddedFileList = new CArrayObject();
        EnumerateEmbeddedFiles(EmbeddedFilesRoot(GetCatalog()));
        if (m_pPageTree != nullptr) AddAnnotationFiles();
    }
    if (!m_bEmbeddedFileListSorted) SortEmbeddedFiles();
    return m_pEmbeddedFileList->GetSize();
}

void CDocument::SortEmbeddedFiles() {
    // Set before the early return, so that a list of 0 or 1 entries also counts as sorted.
    m_bEmbeddedFileListSorted = true;
    const int count = m_pEmbeddedFileList->GetSize();
    if (count < 2) return;
    const TSortSettings settings = ReadSortSettings(Entry(GetCatalog(), "Collection"));
    std::vector<TSortRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) records.push_back(MakeRecord(settings, m_pEmbeddedFileList->GetAt(i)));
    std::stable_sort(records.begin(), records.end(), [&](const TSortRecord& a, const TSortRecord& b) {
        return RecordLess(settings.kind, a, b);
    });
    // Reversing the finished order also reverses the ties: sizes a=5, b=5, c=9 become c, b, a.
    if (!settings.ascending) std::reverse(records.begin(), records.end());
    CObjectPtr sorted(new CArrayObject());
    const CObject* previous = nullptr;
    for (const TSortRecord& record : records) {
        // A file of the tree that an annotation also names is listed once.
        if (record.fileSpec.Get() == previous) continue;
        previous = record.fileSpec.Get();
        sorted->Add(record.fileSpec);
    }
    // The list is replaced by a new array, so an index obtained before a sort may name another
    // file afterwards.
    m_pEmbeddedFileList = sorted;
}

// The index starts at 0 and follows the sorted order; outside the range the result is null.
CObjectPtr CDocument::GetEmbeddedFileNo(int index) {
    const int count = GetEmbeddedFilesCount();
    return index >= 0 && index < count ? m_pEmbeddedFileList->GetAt(index) : CObjectPtr();
}

bool CDocument::AddEmbeddedFile(CTextString& name, CObject* fileSpec, bool addToList) {
    if (!m_embeddedFilesTree.AddEntry2(name, fileSpec)) return false;
    if (addToList) {
        // Called for its side effect: it makes sure that the list exists before the next line adds
        // to it.
        GetEmbeddedFilesCount();
        m_pEmbeddedFileList->Add(CObjectPtr(fileSpec));
        // Sorted once when the list is next read, not at every addition.
        m_bEmbeddedFileListSorted = false;
    }
    m_bModified = true;
    return true;
}

// 0 stands for the catalog and 1 up to the page count for a page. Anything else, including -1 for
// no association, gives null.
CObjectPtr CDocument::AssociationTarget(int associate) {
    if (associate == 0) return GetCatalog();
    if (associate > 0 && m_pPageTree != nullptr && associate <= GetPageCount())
        return m_pPageTree->GetPage(associate);
    return {};
}

void CDocument::AddToAssociatedFiles(const CObjectPtr& target, const CObjectPtr& fileSpec) {
    CObjectPtr files = target->GetEntry("AF");
    // An AF entry that is missing or not an array is replaced by a new array object of its own.
    if (!IsArray(files)) {
        files = m_pFile->CreateObject(0, 0, m_aObjStmCategory[eObjStmEmbedded]);
        if (files == nullptr) return;
        target->AddEntry("AF", files);
        files->SetValueObject(CObjectPtr(new CArrayObject()));
    }
    files->Add(fileSpec);
    files->Store(true);
    // An array written in place has no object of its own to be saved, so the change has to be
    // marked on the page or catalog that contains it.
    if (!files->IsReference()) target->SetDirty(true);
    // The cached associations do not know the new entry; dropping them makes GetFileAssociation
    // rebuild the map.
    m_mapFileAssociations.reset();
}

bool CDocument::AddEmbeddedFile(const ZAZ::CObjectPtr<CEmbeddedFile>& file, int folder) {
    if (file == nullptr) return false;
    // An identifier means the file was already added, since it is set only at the end of this
    // method. A second call therefore succeeds without storing anything.
    if (!file->GetIdentifier().IsEmpty()) return true;
    const CCompliance& compliance = GetCompliance();
    if (compliance.IsPDFA() && compliance.GetPart() >= 3) {
        // For PDF/A part 3 and later, a file without an association is tied to the catalog.
        if (file->GetAssociate() == -1) file->SetAssociate(0);
    } else if (compliance.GetVersion().m_nMajor <= 1) {
        // Associated files came with PDF 2.0.
        file->SetAssociate(-1);
    }
    const int associate = file->GetAssociate();
    const CObjectPtr target = AssociationTarget(associate);
    // Checked before the file is stored, so a page number beyond the end, such as 12 in a document
    // of 10 pages, leaves the document unchanged.
    if (associate >= 0 && target == nullptr) return false;
    const CObjectPtr spec(file->Store(this));
    if (spec == nullptr) return false;
    if (target != nullptr) AddToAssociatedFiles(target, spec);
    CTextString key;
    // The folder number becomes a prefix of the key: report.txt in folder 3 is entered as
    // <3>report.txt, while folder 0 adds no prefix.
    if (folder != 0) key = ("<" + std::to_string(folder) + ">").c_str();
    key += static_cast<const unsigned short*>(file->GetFileName());
    const bool added = m_embeddedFilesTree.AddEntry2(key, spec.Get());
    file->SetIdentifier(key);
    m_bModified = true;
    return added;
}

void CDocument::MapFileAssociations() {
    // The map is created even if nothing is found, so that a document without associated files is
    // not scanned again at each query.
    m_mapFileAssociations.emplace();
    const auto list = [this](const CObjectPtr& files, int associate) {
        if (!IsArray(files)) return;
        for (int i = 0; i < files->GetSize(); ++i) {
            const CObjectPtr spec = files->GetAt(i);
            if (spec == nullptr) continue;
            auto [entry, added] = m_mapFileAssociations->try_emplace(spec.Get(), spec, associate);
            // The catalog wins; of the pages the last one.
            if (!added && entry->second.second != 0) entry->second.second = associate;
        }
    };
    // The catalog goes first, so its 0 is in place before any page is read. A file listed on pages
    // 2 and 5 ends up with 5; if the catalog lists it too, it stays 0.
    list(Entry(GetCatalog(), "AF"), 0);
    const int pages = GetPageCount();
    for (int number = 1; number <= pages; ++number) {
        const CObjectPtr page = m_pPageTree->GetPage(number);
        list(Entry(page, "AF"), number);
        if (page != nullptr) page->Unload();
    }
}

// Returns 0 for the catalog, a page number, or -1 when the file is not associated. The first call
// after a reset reads every page. Files are matched by object address.
int CDocument::GetFileAssociation(CObject* fileSpec) {
    if (!m_mapFileAssociations) MapFileAssociations();
    const auto found = m_mapFileAssociations->find(fileSpec);
    return found != m_mapFileAssociations->end() ? found->second.second : -1;
}

// Does not scan the pages itself: it knows the files found while GetEmbeddedFilesCount built the
// list and those passed to AddAnnotationFileSpec.
bool CDocument::IsAnnotationFileSpec(CObject* fileSpec) const {
    return m_mapAnnotationFileSpecs.count(fileSpec) > 0;
}

void CDocument::AddAnnotationFileSpec(const CObjectPtr& fileSpec) {
    if (fileSpec != nullptr) m_mapAnnotationFileSpecs.emplace(fileSpec.Get(), fileSpec);
}

bool CCreator::SetInitialDocument(const ZAZ::CObjectPtr<CEmbeddedFile>& file) {
    const CObjectPtr collection = Entry(GetCatalog(), "Collection");
    // An initial document that is already set is kept, and the call then returns false.
    if (!IsDictionary(collection) || collection->GetEntry("D") != nullptr || file == nullptr) return false;
    // The identifier is the file's key in the name tree. D stores this key rather than the
    // Filespec, and IsInitialDocument looks it up again, so the file must be added first.
    if (file->GetIdentifier().IsEmpty()) AddEmbeddedFile(file, 0);
    collection->AddEntry("D", CObjectPtr(new CStringObject(file->GetIdentifier())));
    return true;
}

// Drops everything derived from the document, so the next query reads it anew. Files registered
// through AddAnnotationFileSpec are forgotten too, unless the new scan finds them in a page's
// annotations.
void CDocument::ReleaseEmbeddedFileList() {
    m_pEmbeddedFileList = nullptr;
    m_bEmbeddedFileListSorted = false;
    m_mapAnnotationFileSpecs.clear();
    m_mapFileAssociations.reset();
}

}  // namespace PDF
