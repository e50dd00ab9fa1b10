/*
 * Models an annotation that shows a file as an icon of fixed size, holding the file specification
 * and the icon's name between Load and Store. Whatever rectangle or point a caller gives, the
 * result is a box of 10 by 20 hung from its top left corner. File specifications, set or loaded,
 * are also registered with the document when there is one. Load leaves the annotation unmodified,
 * and Store then hands back the existing object until a setter marks a change.
 */
#include "zidive/annotation/pdffileattachmentannotation.h"

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

constexpr double kIconWidth = 10;
constexpr double kIconHeight = 20;

}  // namespace

CFileAttachmentAnnotation::CFileAttachmentAnnotation() : CMarkupAnnotation("FileAttachment") {
    SetFlags(GetFlags() | eFlagNoZoom | eFlagNoRotate);
}

bool CFileAttachmentAnnotation::SetAttachedFile(CEmbeddedFile* file) {
    if (file == nullptr || !file->IsValid()) return false;
    // The mark is set before Store runs, and it stays set if Store then gives no object.
    file->SetUsedInAnnot(true);
    const CObjectPtr fileSpec(file->Store(GetDocument()));
    if (fileSpec == nullptr) return false;
    if (GetDocument() != nullptr) GetDocument()->AddAnnotationFileSpec(fileSpec);
    m_pAttachedFile = fileSpec;
    MarkChanged(true);
    return true;
}

void CFileAttachmentAnnotation::SetIconName(const char* name) {
    if (name == nullptr) {
        m_iconName = "PushPin";
    } else {
        if (m_iconName == name) return;
        m_iconName = name;
    }
    MarkChanged(true);
}

void CFileAttachmentAnnotation::SetPosition(const ZAZ::CPoint& point) {
    const CRect rect = GetRect();
    if (rect.left == point.x && rect.bottom == point.y - kIconHeight) return;
    // The point is the top left corner: 100, 700 gives the rectangle 100, 680, 110, 700.
    SetRect(CRect(point.x, point.y - kIconHeight, point.x + kIconWidth, point.y));
}

bool CFileAttachmentAnnotation::Resize(const CRect& rect) {
    const CRect current = GetRect();
    const bool same = rect.left == current.left && rect.bottom == current.bottom &&
                      rect.right == current.right && rect.top == current.top;
    // Only the left and top edges of rect count. For 50, 50, 200, 300 the icon goes to 50, 280,
    // 60, 300, and nothing happens if its corner is already there.
    if (same || (rect.left == current.left && current.bottom == rect.top - kIconHeight)) return true;
    SetRect(CRect(rect.left, rect.top - kIconHeight, rect.left + kIconWidth, rect.top));
    return true;
}

bool CFileAttachmentAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    // Reset first, so that a failed load does not keep the file of an earlier one.
    m_pAttachedFile = nullptr;
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CObjectPtr attachment(dictionary);
    m_pAttachedFile = Entry(attachment, "FS");
    if (m_pAttachedFile != nullptr && GetDocument() != nullptr)
        GetDocument()->AddAnnotationFileSpec(m_pAttachedFile);
    m_iconName = NameOf(Entry(attachment, "Name"));
    SetModified(false);
    return true;
}

PDF::CObject* CFileAttachmentAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr attachment(stored);
    // Both entries go before they are written again, so a file or name that is now empty leaves no
    // old entry behind.
    attachment->DeleteEntry("FS");
    attachment->DeleteEntry("Name");
    if (m_pAttachedFile != nullptr) attachment->AddEntry("FS", m_pAttachedFile);
    if (!m_iconName.ToStringView().empty())
        attachment->AddEntry("Name", CObjectPtr(new CNameObject(static_cast<const char*>(m_iconName))));
    SetModified(false);
    return stored;
}

}  // namespace PDF
