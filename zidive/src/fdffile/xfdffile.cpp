#include "zidive/fdffile/xfdffile.h"

#include <cstring>

#include "radeze/bselog.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/fdffile/fdfcopier.h"
#include "zidive/object/pdfevents.h"

namespace FDF {

namespace {

// Reported when the stream holds no well-formed XML document.
constexpr TPDFErrorCode kXfdfError = 0x80410813;

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

void LogPageProblem(bool missing) {
    if (missing)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Required attribute 'page' is missing.");
    else
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'page' has no value.");
}

}  // namespace

// -------------------------------------------------------------- annotations

bool CXfdfAnnotation::PageOf(const XML::CElement* element, long long& page, bool& missing) {
    const ZAZ::CObjectPtr<XML::CAttr> attribute(element != nullptr ? element->GetAttribute(Units(u"page"))
                                                                   : nullptr);
    missing = attribute == nullptr;
    int index = 0;
    if (missing || !attribute->GetIntContent(&index)) return false;
    // In 64 bits: the largest index of 32 bits has a successor, which is no
    // page of any document.
    page = static_cast<long long>(index) + 1;
    return true;
}

long long CXfdfAnnotation::GetPage() const {
    long long page = 0;
    bool missing = false;
    if (PageOf(m_element.Get(), page, missing)) return page;
    LogPageProblem(missing);
    return -1;
}

// --------------------------------------------------------------------- file

CXfdfFile::CXfdfFile(ZAZ::IErrorContext* context) : m_pErrorContext(context) {}

CXfdfFile::~CXfdfFile() = default;

bool CXfdfFile::OnOpen(PDF::IByteStream* stream, bool) {
    m_pPages.reset();
    m_pNamespace = nullptr;
    // The parse reports to no one: a failure is this file's one error.
    m_document =
        ZAZ::IsValidPointer(stream) ? new XML::CDocument(stream, nullptr, true, nullptr, nullptr) : nullptr;
    if (m_document == nullptr || !m_document->IsValid() || m_document->GetDocumentElement() == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "XFDF file is not valid.");
        ZAZ::IErrorContext::ReportError(m_pErrorContext, new PDF::CError(kXfdfError, 0));
        return false;
    }
    m_pNamespace = m_document->UriFromString(Units(kXfdfNamespace));
    m_stream = stream;
    m_bCreated = false;
    return true;
}

bool CXfdfFile::Create(PDF::IByteStream* stream) {
    m_pPages.reset();
    m_pNamespace = nullptr;
    m_document = new XML::CDocument(nullptr, nullptr);
    m_stream = stream;
    m_bCreated = true;
    return true;
}

// An exchange file read for a merge is the host's input: writing it back
// would change (or, read only, fail on) a file the host only gave to read.
bool CXfdfFile::Close() {
    m_pPages.reset();
    if (m_document == nullptr || m_stream == nullptr) return false;
    return !m_bCreated || m_document->Serialize(m_stream.Get());
}

bool CXfdfFile::GetFileSpec(PDF::CFileSpec& fileSpec) {
    if (m_pNamespace == nullptr) return false;
    const XML::CElement* root = m_document->GetDocumentElement();
    const XML::CElement* f =
        root != nullptr ? root->GetFirstChildElement(m_pNamespace, Units(u"f")) : nullptr;
    const ZAZ::CObjectPtr<XML::CAttr> href(f != nullptr ? f->GetAttribute(Units(u"href")) : nullptr);
    if (href == nullptr) return false;
    const unsigned short* name = href->GetTextContent();
    static const unsigned short kEmpty[] = {0};
    fileSpec.SetFileName(name != nullptr ? name : kEmpty, nullptr);
    return true;
}

const char* CXfdfFile::GetFdfFileName() const {
    const char* name = m_stream != nullptr && m_stream->IsFile() ? m_stream->GetFileName() : nullptr;
    return name != nullptr && name[0] != 0 ? name : nullptr;
}

const char* CXfdfFile::GetFileName() const {
    return !m_fileName.empty() ? m_fileName.c_str() : GetFdfFileName();
}

XML::CElement* CXfdfFile::GetAnnots() const {
    if (m_pNamespace == nullptr) return nullptr;
    const XML::CElement* root = m_document->GetDocumentElement();
    return root != nullptr ? root->GetFirstChildElement(m_pNamespace, Units(u"annots")) : nullptr;
}

// ---------------------------------------------------------- page annotations

const CXfdfFile::TElements* CXfdfFile::ElementsOfPage(long long page) {
    if (m_pPages == nullptr) {
        m_pPages = std::make_unique<std::unordered_map<long long, TElements>>();
        const XML::CElement* annots = GetAnnots();
        for (XML::CElement* element = annots != nullptr ? annots->GetFirstChildElement() : nullptr;
             element != nullptr; element = element->GetNextSiblingElement()) {
            long long index = 0;
            bool missing = false;
            // Logged once per file, as the index is built once.
            if (!CXfdfAnnotation::PageOf(element, index, missing))
                LogPageProblem(missing);
            else if (index >= 1)
                (*m_pPages)[index].emplace_back(element);
        }
    }
    const auto found = m_pPages->find(page);
    return found != m_pPages->end() ? &found->second : nullptr;
}

void CXfdfFile::CopyAnnotsForPage(int page, PDF::CDocument* document,
                                  ZAZ::CObjectArray<PDF::CObject*>& annotations) {
    // The caller may drop its reference to the file meanwhile.
    const ZAZ::CObjectPtr<CXfdfFile> self(this);
    const TElements* elements = document != nullptr ? ElementsOfPage(page) : nullptr;
    if (elements == nullptr) return;
    CCopier copier(document);
    for (const ZAZ::CObjectPtr<XML::CElement>& element : *elements) {
        const ZAZ::CObjectPtr<CXfdfAnnotation> annotation(new CXfdfAnnotation(element));
        if (const PDF::CObjectPtr made = annotation->Accept(copier); made != nullptr)
            annotations.Add(made.Get());
    }
}

}  // namespace FDF
