// File attachments: an embedded file (its Filespec dictionary, FS) attached
// to a point of a page, placed in a rectangle of 10 by 20 whose upper-left
// corner is that point (the drawn icon is 20 by 20). Like notes, they
// neither zoom nor turn with the page.
#pragma once

#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

class CEmbeddedFile;

class CFileAttachmentAnnotation : public CMarkupAnnotation {
public:
    CFileAttachmentAnnotation();
    ~CFileAttachmentAnnotation() override = default;

    TPDFAnnotation GetType() const override { return eFileAttachment; }

    // The Filespec dictionary, or empty.
    const CObjectPtr& GetAttachedFile() const { return m_pAttachedFile; }
    // Marks the file as used by an annotation and stores it into the
    // annotation's document; false for a null or invalid file and when it
    // cannot be stored.
    bool SetAttachedFile(CEmbeddedFile* file);
    const CName& GetIconName() const { return m_iconName; }
    // Null sets "PushPin", and is always a change.
    void SetIconName(const char* name);

    void SetPosition(const ZAZ::CPoint& point);
    // Moves the icon's upper-left corner to rect's; always true.
    bool Resize(const CRect& rect) override;
    // Draws the icon of the name as the normal appearance under state,
    // whatever key is asked for, and sizes the rectangle to it; false only
    // without document or when no form can be made (pdfannoticons.cpp).
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean attachment with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    CObjectPtr m_pAttachedFile;
    CName m_iconName{"PushPin"};
};

}  // namespace PDF
