#include "zidive/fdffile/fdffile.h"

#include <cstring>
#include <limits>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "zidive/fdffile/fdfcopier.h"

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
    if (std::memcmp(signature, "%FDF-", kSignatureLength) == 0) file = new CFdfFile(context);
    // XFDF files ("<?xml") open once their reader exists; until then they
    // are of no format known here.
    if (file == nullptr || !file->OnOpen(stream, update)) return nullptr;
    return file;
}

CFdfFile::CFdfFile(ZAZ::IErrorContext* context) : m_file(context) {}

CFdfFile::~CFdfFile() = default;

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

}  // namespace FDF
