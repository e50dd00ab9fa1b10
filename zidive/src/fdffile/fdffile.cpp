#include "zidive/fdffile/fdffile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/fdffile/fdfcopier.h"
#include "zidive/fdffile/fdfmerger.h"
#include "zidive/fdffile/xfdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace FDF {

namespace {

using PDF::CObjectPtr;

// The bytes that tell an exchange file's format.
constexpr unsigned long kSignatureLength = 5;
// Reported when a stream cannot be attached for writing.
constexpr TPDFErrorCode kNotCreated = 0x80410102;

CObjectPtr ValueOf(const CObjectPtr& value) {
    return value != nullptr && value->IsReference() ? value->GetValueObject() : value;
}

}  // namespace

// -------------------------------------------------------------- annotations

long long CFdfAnnotation::PageOf(const CObjectPtr& dictionary) {
    const CObjectPtr page = PDF::Entry(dictionary, "Page");
    if (!PDF::IsInteger(page)) return 1;
    // In 64 bits, so that the largest index of 32 bits has a successor; the
    // largest of 64 bits has none and is no page either.
    const long long index = page->Tell();
    return index < std::numeric_limits<long long>::max() ? index + 1 : 0;
}

long long CFdfAnnotation::GetPage() const {
    return PageOf(m_dictionary);
}

// ------------------------------------------------------------------ opening

ZAZ::CObjectPtr<CFile> CFile::OpenFdf(PDF::IByteStream* stream, ZAZ::IErrorContext* context, bool update) {
    if (!ZAZ::IsValidPointer(stream) || !stream->Reset()) return nullptr;
    char signature[kSignatureLength] = {};
    const unsigned long read = stream->ReadAll(reinterpret_cast<unsigned char*>(signature), kSignatureLength);
    stream->Reset();
    if (read != kSignatureLength) return nullptr;
    ZAZ::CObjectPtr<CFile> file;
    if (std::memcmp(signature, "%FDF-", kSignatureLength) == 0)
        file = new CFdfFile(context);
    else if (std::memcmp(signature, "<?xml", kSignatureLength) == 0)
        file = new CXfdfFile(context);
    if (file == nullptr || !file->OnOpen(stream, update)) return nullptr;
    return file;
}

CFdfFile::CFdfFile(ZAZ::IErrorContext* context) : m_file(context) {}

// Defined with the separation state, below.

bool CFdfFile::OnOpen(PDF::IByteStream* stream, bool update) {
    m_pPages.reset();
    return m_file.OpenFdf(stream, update);
}

bool CFdfFile::Create(PDF::IByteStream* stream) {
    m_pPages.reset();
    if (m_file.CreateFdf(stream)) return true;
    ZAZ::IErrorContext::ReportError(&m_file, new ZAZ::CError(kNotCreated));
    return false;
}

bool CFdfFile::Close() {
    m_pPages.reset();
    // The file layer writes the trailer when something was written, then
    // forgets the root, the table and both sides of every copier's link.
    return m_file.Close();
}

bool CFdfFile::GetFileSpec(PDF::CFileSpec& fileSpec) {
    const CObjectPtr fdf = PDF::Entry(ValueOf(m_file.GetRoot()), "FDF");
    if (!PDF::IsDictionary(fdf)) return false;
    fileSpec = fdf->GetEntry("F");
    return true;
}

const char* CFdfFile::GetFdfFileName() const {
    PDF::IByteStream* stream = m_file.GetInputStream();
    return ZAZ::IsValidPointer(stream) ? stream->GetFileName() : nullptr;
}

CObjectPtr CFdfFile::GetAnnots() {
    const CObjectPtr annots = ValueOf(PDF::Entry(PDF::Entry(ValueOf(m_file.GetRoot()), "FDF"), "Annots"));
    return PDF::IsArray(annots) ? annots : CObjectPtr();
}

// ---------------------------------------------------------- page annotations

const std::vector<CObjectPtr>* CFdfFile::AnnotsOfPage(long long page) {
    if (m_pPages == nullptr) {
        m_pPages = std::make_unique<std::unordered_map<long long, std::vector<CObjectPtr>>>();
        const CObjectPtr annots = GetAnnots();
        const int count = PDF::IsArray(annots) ? annots->GetSize() : 0;
        for (int index = 0; index < count; ++index) {
            const CObjectPtr entry = annots->GetAt(index);
            const CObjectPtr dictionary = ValueOf(entry);
            // Popups come in through their parents' Popup; a page before the
            // first is none.
            const long long page = CFdfAnnotation::PageOf(dictionary);
            if (PDF::IsDictionary(dictionary) && !PDF::NameIs(dictionary->GetEntry("Subtype"), "Popup") &&
                page >= 1)
                (*m_pPages)[page].push_back(entry);
            // Read again when copied: the index keeps the references only.
            if (entry != nullptr) entry->Unload();
        }
    }
    const auto found = m_pPages->find(page);
    return found != m_pPages->end() ? &found->second : nullptr;
}

void CFdfFile::CopyAnnotsForPage(int page, PDF::CDocument* document,
                                 ZAZ::CObjectArray<PDF::CObject*>& annotations) {
    // The caller may drop its reference to the file meanwhile.
    const ZAZ::CObjectPtr<CFdfFile> self(this);
    const std::vector<CObjectPtr>* entries = AnnotsOfPage(page);
    if (entries == nullptr || document == nullptr) return;
    CCopier copier(document, self);
    for (const CObjectPtr& entry : *entries) {
        const ZAZ::CObjectPtr<CFdfAnnotation> annotation(new CFdfAnnotation(entry));
        if (const CObjectPtr copy = annotation->Accept(copier); copy != nullptr) annotations.Add(copy.Get());
    }
}

// -------------------------------------------------- separating annotations

namespace {

// Exactly the markup subtypes an FDF file carries for its PDF; links,
// widgets, file attachments and popups of their own stay on the page.
constexpr std::array<std::string_view, 14> kSeparatedSubtypes = {
    "Text",     "Highlight", "FreeText", "Line",      "Square", "Circle", "Polygon",
    "PolyLine", "Underline", "Squiggly", "StrikeOut", "Stamp",  "Caret",  "Ink"};

bool IsSeparated(const CObjectPtr& annotation) {
    const char* subtype = PDF::NameOf(PDF::Entry(annotation, "Subtype"));
    return subtype != nullptr && std::find(kSeparatedSubtypes.begin(), kSeparatedSubtypes.end(), subtype) !=
                                     kSeparatedSubtypes.end();
}

// Whether two Annots entries are one annotation: the same numbered object,
// or the same direct dictionary. Direct annotations all have number 0, so
// numbers alone would take every direct entry for every other.
bool SameAnnotation(const CObjectPtr& a, const CObjectPtr& b) {
    if (a == nullptr || b == nullptr) return false;
    if (a.Get() == b.Get() || ValueOf(a).Get() == ValueOf(b).Get()) return true;
    const int number = a->GetObjNumber();
    return number != 0 && number == b->GetObjNumber();
}

bool IsListed(const ZAZ::CBasicArray<int>* indices, int index) {
    if (indices == nullptr) return true;
    const ZAZ::CBasicArray<int>& list = *indices;
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == index) return true;
    return false;
}

// The copy as an entry of the FDF file's Annots: a direct annotation becomes
// a numbered object, as the list holds references.
CObjectPtr NumberedCopy(PDF::CFile& file, const CObjectPtr& copy) {
    if (copy == nullptr || copy->GetObjNumber() != 0) return copy;
    CObjectPtr numbered = file.CreateObject(0, 0, CCopier::kCategory);
    if (numbered != nullptr) numbered->SetValueObject(copy);
    return numbered;
}

}  // namespace

struct CFdfFile::TSeparation {
    PDF::CDocument* source = nullptr;
    // The future Annots of the FDF dictionary.
    CObjectPtr annots;
    std::unique_ptr<CAnnotCopier> copier;
    bool remove = false;
};

CFdfFile::~CFdfFile() = default;

bool CFdfFile::StartSeparateAnnotations(PDF::CDocument* document, bool remove) {
    if (document == nullptr || document->GetFile() == nullptr || !document->GetFile()->IsOpen() ||
        document->GetPageTree() == nullptr)
        return false;
    auto separation = std::make_unique<TSeparation>();
    separation->source = document;
    separation->annots = new PDF::CArrayObject();
    separation->copier = std::make_unique<CAnnotCopier>(document->GetFile(), &m_file);
    separation->remove = remove;
    m_pSeparation = std::move(separation);
    return true;
}

bool CFdfFile::SeparateAnnotationsFromPage(const CObjectPtr& page, int pageNumber,
                                           const ZAZ::CBasicArray<int>* indices) {
    if (m_pSeparation == nullptr) return false;
    TSeparation& separation = *m_pSeparation;
    // The source's own page tree: a second tree would tag its pages anew.
    const CObjectPtr found = page != nullptr ? page : separation.source->GetPageTree()->GetPage(pageNumber);
    const CObjectPtr annots = ValueOf(PDF::Entry(found, "Annots"));
    const int count = PDF::IsArray(annots) ? annots->GetSize() : 0;
    const int listed = separation.annots->GetSize();
    std::vector<int> separated;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr entry = annots->GetAt(index);
        if (!IsListed(indices, index) || ValueOf(entry) == nullptr || ValueOf(entry)->GetType() == PDF::eNull)
            continue;
        if (!IsSeparated(ValueOf(entry))) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Annotation with index {:d} on page {:d} are dropped.",
                          index, pageNumber);
            continue;
        }
        AppendSeparated(entry, pageNumber);
        separated.push_back(index);
        if (const CObjectPtr popup = PDF::Entry(ValueOf(entry), "Popup"); popup != nullptr)
            for (int other = 0; other < count; ++other)
                if (SameAnnotation(annots->GetAt(other), popup)) separated.push_back(other);
    }
    // Written page by page, so that the FDF file never holds more than a
    // page's annotations in memory.
    for (int index = listed; index < separation.annots->GetSize(); ++index)
        separation.annots->GetAt(index)->Store(true);
    if (separation.remove && found != nullptr) RemoveSeparated(found, annots, separated);
    return true;
}

void CFdfFile::AppendSeparated(const CObjectPtr& entry, int pageNumber) {
    TSeparation& separation = *m_pSeparation;
    const CObjectPtr copy = NumberedCopy(m_file, separation.copier->CopyAnnot(entry));
    if (copy == nullptr) return;
    const CObjectPtr pageIndex(new PDF::CIntegerObject(pageNumber - 1));
    // The popup is listed right before its parent.
    if (const CObjectPtr popup = copy->GetEntry("Popup"); PDF::IsDictionary(ValueOf(popup))) {
        ValueOf(popup)->AddEntry("Page", pageIndex);
        separation.annots->Add(popup);
    }
    ValueOf(copy)->AddEntry("Page", pageIndex);
    separation.annots->Add(copy);
}

// Deletes exactly the separated entries (by index, from the last), and
// Annots with them when nothing else stays.
void CFdfFile::RemoveSeparated(const CObjectPtr& page, const CObjectPtr& annots,
                               std::vector<int>& separated) {
    std::sort(separated.begin(), separated.end());
    separated.erase(std::unique(separated.begin(), separated.end()), separated.end());
    for (auto index = separated.rbegin(); index != separated.rend(); ++index) annots->Delete(*index);
    if (PDF::IsArray(annots) && annots->GetSize() > 0)
        page->AddEntry("Annots", annots);
    else
        page->DeleteEntry("Annots");
}

bool CFdfFile::SeparateAnnotations(PDF::CFile*, PDF::CDocument* document, const TPageMap* pages) {
    if (!StartSeparateAnnotations(document, false)) return false;
    const int count = document->GetPageTree()->GetPageCount();
    for (int number = 1; number <= count; ++number) {
        const ZAZ::CBasicArray<int>* indices = pages != nullptr ? (*pages)[number] : nullptr;
        if (!SeparateAnnotationsFromPage(CObjectPtr(), number, indices)) return false;
    }
    EndSeparateAnnotations();
    return true;
}

void CFdfFile::EndSeparateAnnotations() {
    if (m_pSeparation == nullptr) return;
    PDF::CFile& source = *m_pSeparation->source->GetFile();
    const char* name = source.GetFileName();
    const PDF::CTextString fileName(name != nullptr ? name : "");
    // A new file draws its identifiers now, so that the PDF written later
    // carries the same.
    source.GetDocumentID();
    const auto& [first, second] = source.GetIdentifiers();
    const CObjectPtr ids(new PDF::CArrayObject());
    ids->Add(CObjectPtr(new PDF::CStringObject(first)));
    ids->Add(CObjectPtr(new PDF::CStringObject(second)));
    const CObjectPtr fdf(new PDF::CDictionaryObject());
    fdf->AddEntry("Annots", m_pSeparation->annots);
    fdf->AddEntry("F", CObjectPtr(new PDF::CStringObject(fileName)));
    fdf->AddEntry("ID", ids);
    const CObjectPtr root = m_file.CreateObject(0, 0, CCopier::kCategory);
    if (root == nullptr) return;
    const CObjectPtr entries(new PDF::CDictionaryObject());
    entries->AddEntry("FDF", fdf);
    root->SetValueObject(entries);
    m_file.SetRoot(root);
    root->Store(true);
}

}  // namespace FDF
