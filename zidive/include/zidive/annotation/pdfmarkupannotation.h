// Markup annotations: the annotations that carry a comment by a person. The
// base keeps what all of them have, the author label (T), subject (Subj),
// rich text (RC), creation date, constant opacity (CA), intent (IT), the
// annotation replied to (IRT) with the reply type (RT), and the pop-up window
// (Popup) that shows the comment; its colour setter makes an existing
// appearance stream follow the new colour.
//
// A markup annotation and its pop-up refer to each other: the pop-up holds
// its parent; the parent knows the pop-up as a plain link (the page's list
// owns pop-ups) or, before it is resolved, as the Popup dictionary.
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bsegraphics.h"
#include "zidive/annotation/pdfannotation.h"

namespace PDF {

class CPopupAnnotation;

// How a markup annotation relates to its IRT annotation, named by
// g_aszPDFAnnotReplyType (null for none).
enum TPDFAnnotReplyType : int {
    ePDFAnnotReplyNone = 0,
    ePDFAnnotReplyR = 1,
    ePDFAnnotReplyGroup = 2,
};
constexpr int kPDFAnnotReplyTypes = 3;
extern const char* const g_aszPDFAnnotReplyType[kPDFAnnotReplyTypes];

class CMarkupAnnotation : public CAnnotation {
public:
    // The largest rich-text stream read: more is a decompression bomb, and
    // the rich text stays empty.
    static constexpr long long kMaxRichTextBytes = 16LL << 20;

    ~CMarkupAnnotation() override;

    bool IsMarkup() const override { return true; }

    // The texts compare as text strings: the same text in another encoding
    // changes nothing.
    const CString& GetTextLabel() const { return m_textLabel; }
    void SetTextLabel(const CString& label);
    const CString& GetRtString() const { return m_richText; }
    void SetRtString(const CString& richText);
    const CString& GetSubject() const { return m_subject; }
    void SetSubject(const CString& subject);
    double GetOpacity() const { return m_dOpacity; }
    void SetOpacity(double opacity);
    // Null while no valid date is set.
    const CDate* GetCreationDate() const { return m_creationDate.IsValid() ? &m_creationDate : nullptr; }
    // A user's date: also switches tracking on, so that attaching the
    // annotation to a page stamps its modification date.
    void SetCreationDate(const CDate& date);
    // The date of a PDF date string; marks dirty only.
    void SetCreationDate(const CObjectPtr& date);

    // The annotation replied to, resolved on first use through the document
    // (a loaded one keeps its own page); null when there is none. No
    // reference is added.
    CAnnotation* GetIrtAnnot();
    // Null also sets the reply type to none; an annotation turns none into
    // reply. Always a change.
    void SetIrtAnnot(CAnnotation* annotation);
    TPDFAnnotReplyType GetReplyType() const { return m_eReplyType; }
    const char* GetReplyTypeStr() const { return g_aszPDFAnnotReplyType[m_eReplyType]; }
    void SetReplyType(TPDFAnnotReplyType type);
    // Null sets none, "R" reply, "Group" group; other names change nothing.
    void SetReplyType(const char* name);
    // Null when there is none.
    const char* GetIntent() const;
    void SetIntent(const char* intent);

    // The pop-up, resolved on first use among the annotations of the page;
    // null when there is none or the Popup entry leads to no pop-up there.
    // None of these adds a reference.
    CPopupAnnotation* GetPopupAnnot();
    // The existing pop-up, else a new one at the right edge of the page's
    // crop box, added to the page; null without page.
    CPopupAnnotation* CreatePopupAnnot(bool open);
    // Sets the link only; the pop-up's parent is left as it is.
    void SetPopupAnnot(CPopupAnnotation* popup);
    // Takes the pop-up off its page and forgets it.
    void DeletePopupAnnot();

    // A changed colour also rewrites the settings of the old colour that
    // start in the first 255 bytes of the normal appearance into a new
    // stream; failures are logged and leave the appearance as it was.
    void SetColor(const CColor& color) override;
    // Scales the rectangle about its centre by the growth of rect's bounds
    // from before to after; marks nothing.
    void SetMinimumBoundingRectangle(const ZAZ::CRect& rect, const ZAZ::CTransformMatrix& before,
                                     const ZAZ::CTransformMatrix& after);

    // The markup entries, read after the base's; never fails on its own.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override = 0;
    // The markup entries, written after the base's.
    PDF::CObject* Store(CDocument* document) override = 0;

protected:
    explicit CMarkupAnnotation(const char* subtype) : CAnnotation(subtype) {}

private:
    friend class CPopupAnnotation;

    void LoadIrt(const CObjectPtr& dictionary);
    void LoadRichText(const CObjectPtr& value);
    bool SetText(CString& field, const CString& text);
    // Whether making popup the link counts as a change.
    bool PopupChanges(const CPopupAnnotation* popup) const;
    void ForgetPopup();
    CAnnotation* ResolveIrt();
    static bool HoldsChainTo(CAnnotation* annotation, const CAnnotation* target);
    CPopupAnnotation* ResolvePopup();
    void RewriteAppearanceColor(const CColor& previous);

    CString m_textLabel;
    CPopupAnnotation* m_pPopup = nullptr;
    CObjectPtr m_pPopupReference;
    // The Popup came from the primary annotation of the group: shared, not
    // written as the member's own.
    bool m_bPopupShared = false;
    double m_dOpacity = 1.0;
    CString m_richText;
    CDate m_creationDate;
    // Held when set by the caller or when the annotation replied to is on no
    // page; else found again through the document by m_pIrtReference.
    ZAZ::CObjectPtr<CAnnotation> m_pIrt;
    CObjectPtr m_pIrtReference;
    CString m_subject;
    TPDFAnnotReplyType m_eReplyType = ePDFAnnotReplyNone;
    CName m_intent;
};

// A markup annotation of a subtype without a model of its own (Caret,
// Sound), with the type code given.
class CGenericMarkupAnnotation : public CMarkupAnnotation {
public:
    CGenericMarkupAnnotation(const char* subtype, TPDFAnnotation type)
        : CMarkupAnnotation(subtype), m_eType(type) {}

    TPDFAnnotation GetType() const override { return m_eType; }
    // A loaded annotation is clean.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean annotation with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    const TPDFAnnotation m_eType;
};

// The pop-up window that shows the text of its parent markup annotation.
class CPopupAnnotation : public CAnnotation {
public:
    CPopupAnnotation() : CAnnotation("Popup") {}
    // A pop-up that goes while it has a parent leaves it its dictionary as
    // the parent's Popup entry.
    ~CPopupAnnotation() override;

    bool IsPopup() const override { return true; }
    TPDFAnnotation GetType() const override { return ePopup; }

    CMarkupAnnotation* GetParent() const { return m_pParent.Get(); }
    // Both sides are kept in step: the old parent forgets the pop-up, the new
    // one links to it.
    void SetParent(CMarkupAnnotation* parent);
    bool IsOpen() const { return m_bOpen; }
    void SetOpen(bool open);

    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean pop-up with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    friend class CMarkupAnnotation;

    CMarkupAnnotation* ResolveParent(const CObjectPtr& parent, CPage_new* page);

    ZAZ::CObjectPtr<CMarkupAnnotation> m_pParent;
    // A Parent that is no markup annotation of this model, written back as
    // read.
    CObjectPtr m_pParentReference;
    bool m_bOpen = false;
};

// The colour rewriting table of SetColor: each key is the operands of the
// old colour and an operator, its value the new colour's and operator.
// Colours other than of 1, 3 or 4 components add nothing.
void AddReplacement(ZAZ::CStringMap<char*>& table, const char* oldOperator, const CColor& oldColor,
                    const char* newOperator, const CColor& newColor);
void AddReplacements(ZAZ::CStringMap<char*>& table, const CColor& oldColor, const CColor& newColor);

}  // namespace PDF
