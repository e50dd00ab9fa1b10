#include "cvrntiff/tifpage.h"

#include "cvrntiff/tifdocument.h"

namespace TIFF {

CImage::CImage(CDocument* document)
    : m_dictionary(ZAZ::IsValidPointer(document) ? document->GetErrorContext() : nullptr),
      m_document(document) {}

CImage::~CImage() = default;

bool CImage::Read(long long offset) {
    return ZAZ::IsValidPointer(m_document) && m_dictionary.Read(m_document->GetInput(), offset);
}

bool CImage::Write() {
    if (m_dictionary.GetOffset() != 0) return true;
    return ZAZ::IsValidPointer(m_document) && m_dictionary.Write(m_document->GetOutput());
}

bool CPage::Write() {
    // A directory already in a file is linked already.
    if (m_dictionary.GetOffset() != 0) return true;
    return CImage::Write() && m_document->UpdateIFDOffset(m_dictionary.GetOffset());
}

}  // namespace TIFF
